// Reading a chosen chat.log for the page: in a worker, so that the page's thread
// only moves the progress bar, or on the page's thread itself where a worker cannot
// start (no workers, or its script not served). The record and the series are the
// same either way; from the worker, the page hears of the progress reports that
// change the whole percent its bar shows.
import { readCombatLogSource } from './stream.js';
import { LogReadError, sourceFrom } from './sources.js';

export const WORKER_SCRIPT = 'logreader-worker.js';

// The worker's script lies beside the page script that holds this module.
const pageScript = typeof document !== 'undefined' ? document.currentScript?.src : undefined;

function workerUrl() {
  const base = pageScript || (typeof document !== 'undefined' ? document.baseURI : undefined);
  return base ? new URL(WORKER_SCRIPT, base).href : WORKER_SCRIPT;
}

// `spec` describes the source (see sourceFrom): a File, a File System Access handle
// or a URL. An aborted `signal` ends the read at once: the worker is stopped.
export function readLogFile(spec, onProgress, { scriptUrl = workerUrl(), signal } = {}) {
  const report = typeof onProgress === 'function' ? onProgress : () => {};
  const source = spec instanceof Blob ? { kind: 'file', file: spec } : spec;
  const here = () => readCombatLogSource(sourceFrom(source), report, { signal });
  if (signal?.aborted) return Promise.reject(signal.reason);
  if (typeof Worker !== 'function') return here();
  let worker;
  try {
    worker = new Worker(scriptUrl);
  } catch (err) {
    console.warn('The log is read on the page: no worker:', err);
    return here();
  }
  return new Promise((resolve, reject) => {
    let started = false;
    const stop = () => {
      worker.onmessage = worker.onerror = worker.onmessageerror = null;
      worker.terminate();
      signal?.removeEventListener('abort', abort);
    };
    const abort = () => {
      stop();
      reject(signal.reason);
    };
    signal?.addEventListener('abort', abort, { once: true });
    // Before the worker has taken the file, a failure means it could not start: the
    // file is read here instead. After that it is a failure of the read itself.
    const fail = (what) => {
      stop();
      if (started) {
        reject(new Error(what));
      } else {
        console.warn(`The log is read on the page: ${what}`);
        here().then(resolve, reject);
      }
    };
    worker.onmessage = ({ data }) => {
      if (data.type === 'started') started = true;
      else if (data.type === 'progress') report(data.value);
      else if (data.type === 'done') {
        stop();
        resolve(data.read);
      } else if (data.type === 'error') {
        stop();
        const { code, message, read, size } = data;
        reject(code ? new LogReadError(code, message, { read, size }) : new Error(message));
      }
    };
    worker.onerror = (e) => {
      e.preventDefault();
      fail(e.message || 'the log reader worker stopped');
    };
    worker.onmessageerror = () => fail('the log reader worker could not be told of the file');
    worker.postMessage({ source });
  });
}
