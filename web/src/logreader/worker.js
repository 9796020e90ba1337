// The log reader's worker: reads, decodes and parses a chosen chat.log off the
// page's thread and posts the page its progress, then the record. The page only
// moves its bar meanwhile (see file-reader.js).
import { readCombatLogSource } from './stream.js';
import { sourceFrom } from './sources.js';

self.onmessage = async ({ data }) => {
  self.postMessage({ type: 'started' });
  // The bar shows whole percents: a report is passed on when it moves that figure,
  // which spares the page a message every 750 lines of a long log.
  let shown = -1;
  const onProgress = (value) => {
    const percent = Math.floor(value * 100);
    if (percent === shown) return;
    shown = percent;
    self.postMessage({ type: 'progress', value });
  };
  try {
    // Chunks decoded as they come, and no turns to hand out: no page waits here.
    const source = sourceFrom(data.source ?? { kind: 'file', file: data.file });
    const read = await readCombatLogSource(source, onProgress, { sliceBytes: Infinity, yielding: false });
    self.postMessage({ type: 'done', read });
  } catch (err) {
    const { code, read, size } = err ?? {};
    self.postMessage({ type: 'error', code, read, size, message: String(err?.message ?? err) });
  }
};
