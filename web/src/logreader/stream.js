// Reading a log for the results page: the chunked parse of pasted text, or of a
// chat.log file read slice by slice, each with the damage-over-time series gathered
// in the same pass. The record and the elapsed minutes are those the parser gives
// for the same text.
import {
  CHUNK_LINES, LINE_STAMP, LineReader, ScoutLogParser, computeElapsedMinutesFromLog, finalizeScoutLogResult,
  lastLineStamp, makeYielder, runChunked, stampSeconds,
} from './parser.js';
import { DamageTimeline } from './timeline.js';

export async function readCombatLogText(text, onProgress) {
  const source = text == null ? '' : String(text);
  const timeline = new DamageTimeline();
  const first = LINE_STAMP.exec(source);
  if (first) timeline.setOrigin(stampSeconds(first));
  const result = await runChunked(source, onProgress, timeline.add);
  const elapsedMinutes = computeElapsedMinutesFromLog(source);
  return { result, elapsedMinutes, series: timeline.series(elapsedMinutes) };
}

// Bytes read from a file at a time.
export const SLICE_BYTES = 1 << 20;

class NotUtf8 extends Error {}

// A file is decoded as UTF-8. The game client on Windows writes its log in the
// system's code page, so at the first byte sequence that is not valid UTF-8 the
// whole file is read again from the start as Windows-1252 (Latin-1 with the
// printable characters Windows adds in 0x80-0x9F).
export async function readCombatLogFile(file, onProgress, { sliceBytes = SLICE_BYTES } = {}) {
  try {
    return await readFileAs(file, 'utf-8', onProgress, sliceBytes);
  } catch (err) {
    if (!(err instanceof NotUtf8)) throw err;
    return readFileAs(file, 'windows-1252', onProgress, sliceBytes);
  }
}

async function readFileAs(file, encoding, onProgress, sliceBytes) {
  const report = typeof onProgress === 'function' ? onProgress : () => {};
  const decoder = new TextDecoder(encoding, { fatal: encoding === 'utf-8' });
  const decode = (bytes, stream) => {
    try {
      return decoder.decode(bytes, { stream });
    } catch (err) {
      if (err instanceof TypeError) throw new NotUtf8(`${file.name} is not UTF-8`);
      throw err;
    }
  };
  const size = file.size;
  const lines = new LineReader('');
  const parser = new ScoutLogParser('', lines);
  const timeline = new DamageTimeline();
  parser.onDamage = timeline.add;
  const yielder = makeYielder();

  // Line-start timestamps: the first and the last of the text, found as text comes
  // in. `scanned` is how much of the reader's text has been searched.
  const firstStamp = new RegExp(LINE_STAMP.source, 'gm');
  let first = null;
  let last = null;
  let scanned = 0;
  const scanStamps = () => {
    const text = lines.text;
    // Back by a timestamp's length, for one that the previous slice cut.
    const from = Math.max(0, scanned - 10);
    if (first === null) {
      firstStamp.lastIndex = from;
      const m = firstStamp.exec(text);
      if (m) {
        first = stampSeconds(m);
        timeline.setOrigin(first);
      }
    }
    if (first !== null) {
      const m = lastLineStamp(text, from, text.length);
      if (m) last = stampSeconds(m);
    }
    scanned = text.length;
  };

  // Bytes read so far, and bytes per character of the latest slice: what is read
  // but not yet parsed is taken off the fraction the bar shows.
  let read = 0;
  let bytesPerChar = 1;
  let shown = 0;
  const fraction = () => {
    const pending = (lines.text.length - lines.pos) * bytesPerChar;
    shown = Math.max(shown, Math.min(0.99, (read - pending) / Math.max(1, size)));
    return shown;
  };
  let consumed = 0;
  // Nothing but white space, as a pasted text the page would not read at all.
  let blank = true;
  // Whether the line steps just taken reached a chunk boundary: report (unless an
  // absorbed critical line stepped over it) and give the page its turn.
  const atBoundary = (used) => {
    consumed += used;
    if (used === 0 || consumed % CHUNK_LINES >= used) return false;
    if (consumed % CHUNK_LINES === 0) report(fraction());
    return true;
  };

  try {
    // Pieces without a line feed wait here, so a very long line is joined once
    // rather than copied again with every slice.
    let waiting = [];
    for (let at = 0; at < size; at += sliceBytes) {
      const bytes = new Uint8Array(await file.slice(at, Math.min(size, at + sliceBytes)).arrayBuffer());
      read = Math.min(size, at + sliceBytes);
      const piece = decode(bytes, true);
      if (piece.length) bytesPerChar = bytes.length / piece.length;
      if (blank) blank = !/\S/.test(piece);
      if (piece.indexOf('\n') < 0) {
        waiting.push(piece);
        continue;
      }
      const before = lines.text.length - lines.pos;
      lines.feed(waiting.join('') + piece);
      waiting = [];
      // Everything before was searched; what stays of it now opens the text.
      scanned = before;
      scanStamps();
      const text = lines.text;
      const lastBreak = text.lastIndexOf('\n');
      const breakBefore = lastBreak > 0 ? text.lastIndexOf('\n', lastBreak - 1) : -1;
      while (lines.ready(lastBreak, breakBefore)) {
        if (atBoundary(parser.step())) await yielder.yield();
      }
    }
    const before = lines.text.length - lines.pos;
    const tail = decode(new Uint8Array(0), false);
    if (blank) blank = !/\S/.test(tail);
    lines.feed(waiting.join('') + tail);
    scanned = before;
    scanStamps();
    for (;;) {
      const used = parser.step();
      if (used === 0) break;
      if (atBoundary(used)) await yielder.yield();
    }
  } finally {
    yielder.close();
  }
  report(1);

  let diff = first === null ? 0 : last - first;
  if (diff < 0) diff += 86400;
  const elapsedMinutes = diff / 60;
  return { result: finalizeScoutLogResult(parser.result), elapsedMinutes, series: timeline.series(elapsedMinutes), blank };
}
