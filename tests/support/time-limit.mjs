// Loaded into every test file (node --test --import): a test that runs longer than
// ORRIM_TEST_LIMIT_S seconds is named on standard error and its process is ended.
// The clock runs on a thread of its own, so a test stuck in an endless loop, which
// never gives the event loop back, is caught and named as well as one left waiting.
import { afterEach, beforeEach } from 'node:test';
import { Worker } from 'node:worker_threads';

const limitSeconds = Number(process.env.ORRIM_TEST_LIMIT_S || 300);

const watchdog = new Worker(
  `
  const { parentPort, workerData } = require('node:worker_threads');
  const fs = require('node:fs');
  let timer = null;
  parentPort.on('message', (m) => {
    clearTimeout(timer);
    if (!m.test) return;
    timer = setTimeout(() => {
      fs.writeSync(2, '\\nTEST HUNG: "' + m.test + '" in ' + m.file + ' ran longer than ' +
        workerData.limitSeconds + ' s; its process is ended\\n');
      process.kill(process.pid, 'SIGKILL');
    }, workerData.limitSeconds * 1000);
  });
  `,
  { eval: true, workerData: { limitSeconds } },
);
watchdog.unref();

const file = process.argv[1] ?? '';
beforeEach((t) => watchdog.postMessage({ test: t.name, file }));
afterEach(() => watchdog.postMessage({}));
