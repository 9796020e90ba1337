// The lint step: ESLint over the project's JavaScript (eslint.config.js) and
// clang-format's check of the host's C++ (.clang-format). Each checked file is
// one result; the closing "# pass N" / "# fail M" lines are counted by
// scripts/test like any other suite's. Exits non-zero when a file fails.
//   node scripts/lint.mjs
import { execFileSync, spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
process.chdir(root);

let passed = 0;
let failed = 0;

// Warnings count as failures: a warning nobody has to fix is soon one of hundreds.
const eslint = new ESLint({ cwd: root });
const results = await eslint.lintFiles(['.']);
for (const r of results) {
  if (r.errorCount + r.warningCount === 0) passed++;
  else failed++;
}
const report = await (await eslint.loadFormatter('stylish')).format(results);
if (report) console.log(report);
console.log(`eslint: ${results.length} files, ${results.filter((r) => r.errorCount + r.warningCount > 0).length} with problems`);

const cxx = execFileSync('git', ['ls-files', '-z', '--', 'host/*.cpp', 'host/*.hpp', 'host/*.h', 'host/*.cc'], { encoding: 'utf8' })
  .split('\0')
  .filter(Boolean);
let unformatted = 0;
for (const file of cxx) {
  const run = spawnSync('clang-format', ['--dry-run', '--Werror', file], { encoding: 'utf8' });
  if (run.error) throw run.error;
  if (run.status === 0) {
    passed++;
  } else {
    failed++;
    unformatted++;
    console.log(`clang-format: ${file} differs from .clang-format (run clang-format -i ${file})`);
    console.log(run.stderr.split('\n').slice(0, 12).join('\n'));
  }
}
console.log(`clang-format: ${cxx.length} files, ${unformatted} not formatted`);

console.log(`# pass ${passed}`);
console.log(`# fail ${failed}`);
process.exit(failed ? 1 : 0);
