// The log reader's worker: reads, decodes and parses an opened chat.log off the
// page's thread and posts the page its progress, then the record. The page only
// moves its bar meanwhile (see file-reader.js).
import { readCombatLogFile } from './stream.js';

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
    const read = await readCombatLogFile(data.file, onProgress, { sliceBytes: Infinity, yielding: false });
    self.postMessage({ type: 'done', read });
  } catch (err) {
    self.postMessage({ type: 'error', message: String(err?.message ?? err) });
  }
};
