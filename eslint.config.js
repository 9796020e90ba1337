// Lint of the project's JavaScript: the recommended rules everywhere, React's
// hooks rules for the Atlas application, the globals of the environment each
// folder really runs in, and the import rules that keep the layers apart (no
// import cycles; content and its generators never import the pages).
import js from '@eslint/js';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import importX from 'eslint-plugin-import-x';

export default [
  // What git ignores: build trees, bundles, screenshots, test artifacts.
  {
    ignores: ['build/**', 'build-*/**', 'dist/**', '.cache/**', 'shots/**', 'tests/**/artifacts/**', '**/node_modules/**'],
  },
  js.configs.recommended,
  {
    files: ['**/*.{js,mjs,jsx}'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    plugins: { 'import-x': importX },
    settings: {
      'import-x/extensions': ['.js', '.mjs', '.jsx'],
      'import-x/resolver': { node: { extensions: ['.js', '.mjs', '.jsx'] } },
    },
    rules: {
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
      // `const { dropped, ...kept } = x` leaves a member out on purpose, and a
      // caught error named `_` is one the code means to ignore.
      'no-unused-vars': ['error', { ignoreRestSiblings: true, caughtErrorsIgnorePattern: '^_' }],
    },
  },
  // Pages: the tool page and the Atlas run in the browser; the log reader's
  // file worker in a worker.
  {
    files: ['web/**/*.{js,jsx}'],
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    files: ['web/src/logreader/worker.js'],
    languageOptions: { globals: { ...globals.worker } },
  },
  {
    files: ['web/atlas/src/**/*.{js,jsx}'],
    ...reactHooks.configs.flat.recommended,
  },
  {
    files: ['**/*.cjs'],
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node } },
  },
  // Build scripts, content, generators, tests and benchmarks run in Node (the
  // page tests and benchmarks also hand functions to the browser to run there).
  {
    files: ['web/*.mjs', 'data/**/*.{js,mjs}', 'scripts/**/*.{js,mjs}', 'eslint.config.js'],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    files: ['tests/**/*.{js,mjs}'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  // Content, its world model and its generators never use the pages.
  {
    files: ['data/**/*.{js,mjs}'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [{ group: ['**/web/**', '**/tests/**'], message: 'data/ must not import the pages or the tests' }] }],
    },
  },
];
