// Utility classes of the tool page, compiled at build time (no runtime, no network).
const path = require('path');
module.exports = {
  content: [
    path.join(__dirname, 'index.html'),
    path.join(__dirname, 'sections/**/*.html'),
    path.join(__dirname, 'src/**/*.js'),
  ],
  theme: {
    extend: {
      fontFamily: {
        sans: ['Inter', 'system-ui', 'sans-serif'],
        display: ['Cinzel', 'Gelasio', 'Georgia', 'serif'],
      },
      colors: {
        obsidian: { 950: '#070b14', 900: '#0d1322', 850: '#121b2f', 800: '#18233d' },
        arcane: { 500: '#60a5fa', 400: '#7dd3fc', 300: '#93c5fd' },
        ember: { 500: '#f59e0b', 400: '#fbbf24' },
      },
      boxShadow: {
        glow: '0 0 0 1px rgba(125,211,252,.18), 0 18px 60px rgba(2,6,23,.5)',
      },
    },
  },
  plugins: [],
};
