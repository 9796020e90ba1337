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

// Bytes read from a file at a time: on the page's own thread, where decoding a
// slice is one task, a small slice; in a worker, where nothing waits for the
// thread, slices large enough that the cost of each read hardly counts.
export const SLICE_BYTES = 1 << 20;
export const WORKER_SLICE_BYTES = 8 << 20;

class NotUtf8 extends Error {}

// A file is decoded as UTF-8. The game client on Windows writes its log in the
// system's code page, so at the first byte sequence that is not valid UTF-8 the
// whole file is read again from the start as Windows-1252 (Latin-1 with the
// printable characters Windows adds in 0x80-0x9F). `yielding: false` runs the read
// without handing the thread back between chunks (for a worker, where there is no
// page to keep answering).
export async function readCombatLogFile(file, onProgress, { sliceBytes = SLICE_BYTES, yielding = true } = {}) {
  const options = { sliceBytes, yielding };
  try {
    return await readFileAs(file, 'utf-8', onProgress, options);
  } catch (err) {
    if (!(err instanceof NotUtf8)) throw err;
    return readFileAs(file, 'windows-1252', onProgress, options);
  }
}

const LINE_FEED = 10;
const UTF8_BOM = [0xef, 0xbb, 0xbf];

function joinBytes(parts) {
  if (parts.length === 1) return parts[0];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

async function startsWithBom(file) {
  const bytes = new Uint8Array(await file.slice(0, UTF8_BOM.length).arrayBuffer());
  return bytes.length === UTF8_BOM.length && UTF8_BOM.every((b, i) => bytes[i] === b);
}

async function readFileAs(file, encoding, onProgress, { sliceBytes, yielding }) {
  const report = typeof onProgress === 'function' ? onProgress : () => {};
  // Bytes are decoded in pieces cut at line feeds, which in either encoding never
  // fall inside a character, so each piece is decoded on its own. A byte order mark
  // counts only at the very start of the file, where it is skipped.
  const utf8 = encoding === 'utf-8';
  const decoder = new TextDecoder(encoding, { fatal: utf8, ignoreBOM: true });
  const decode = (bytes) => {
    try {
      return decoder.decode(bytes);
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
  const yielder = yielding ? makeYielder() : { yield: async () => {}, close() {} };

  // Line-start timestamps: the first and the last of the text, looked for in each
  // piece as it comes in. A piece starts at the start of a line.
  let first = null;
  let last = null;
  const scanStamps = (piece) => {
    if (first === null) {
      const m = LINE_STAMP.exec(piece);
      if (!m) return;
      first = stampSeconds(m);
      timeline.setOrigin(first);
      last = stampSeconds(lastLineStamp(piece, m.index));
    } else {
      const m = lastLineStamp(piece, 0);
      if (m) last = stampSeconds(m);
    }
  };

  // Nothing but white space, as a pasted text the page would not read at all.
  let blank = true;
  // Bytes read so far, bytes of the last line not complete yet, and bytes per
  // character of the latest piece: what is read but not yet parsed is taken off
  // the fraction the bar shows.
  let read = 0;
  let carryBytes = 0;
  let bytesPerChar = 1;
  const take = (bytes, last) => {
    const piece = decode(bytes);
    if (piece.length) bytesPerChar = bytes.length / piece.length;
    if (blank) blank = !/\S/.test(piece);
    scanStamps(piece);
    if (last) lines.finish(piece);
    else lines.feed(piece);
  };
  let shown = 0;
  const fraction = () => {
    const pending = lines.unread() * bytesPerChar + carryBytes;
    shown = Math.max(shown, Math.min(0.99, (read - pending) / Math.max(1, size)));
    return shown;
  };
  let consumed = 0;
  // Whether the line steps just taken reached a chunk boundary: report (unless an
  // absorbed critical line stepped over it) and give the page its turn.
  const atBoundary = (used) => {
    consumed += used;
    if (used === 0 || consumed % CHUNK_LINES >= used) return false;
    if (consumed % CHUNK_LINES === 0) report(fraction());
    return true;
  };

  try {
    const start = utf8 && (await startsWithBom(file)) ? UTF8_BOM.length : 0;
    read = start;
    // The next slice is asked for before the current one is parsed, so the file is
    // read while the text before it is parsed.
    const readSlice = (at) => {
      const pending = file.slice(at, Math.min(size, at + sliceBytes)).arrayBuffer();
      // Left behind when the bytes turn out not to be UTF-8: not an error of its own.
      pending.catch(() => {});
      return pending;
    };
    let next = start < size ? readSlice(start) : null;
    // The bytes after the last line feed so far. Slices without a line feed wait
    // here, so a very long line is joined once rather than copied with every slice.
    let carry = [];
    for (let at = start; at < size; at += sliceBytes) {
      const bytes = new Uint8Array(await next);
      next = at + sliceBytes < size ? readSlice(at + sliceBytes) : null;
      read = Math.min(size, at + sliceBytes);
      const firstBreak = bytes.indexOf(LINE_FEED);
      if (firstBreak < 0) {
        carry.push(bytes);
        carryBytes += bytes.length;
        continue;
      }
      const lastBreak = bytes.lastIndexOf(LINE_FEED);
      carry.push(bytes.subarray(0, firstBreak + 1));
      const line = joinBytes(carry);
      carry = lastBreak + 1 < bytes.length ? [bytes.slice(lastBreak + 1)] : [];
      carryBytes = bytes.length - lastBreak - 1;
      // The line that the previous slices left open, then the rest of this slice's
      // complete lines, read where they lie.
      take(line, false);
      take(bytes.subarray(firstBreak + 1, lastBreak + 1), false);
      while (lines.ready()) {
        if (atBoundary(parser.step())) await yielder.yield();
      }
    }
    take(joinBytes(carry.length ? carry : [new Uint8Array(0)]), true);
    carryBytes = 0;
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
