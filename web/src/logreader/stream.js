// Reading a log for the results page: the chunked parse of pasted text, or of a
// chat.log file read as a stream, each with the damage-over-time series gathered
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

// The most bytes decoded at a time. The file is read as a stream, in chunks of the
// browser's choosing (a megabyte or two in Chromium); on the page's own thread,
// where decoding a chunk is one task, larger chunks are cut to this size.
export const SLICE_BYTES = 1 << 20;

class NotUtf8 extends Error {}

// A file is decoded as UTF-8. The game client on Windows writes its log in the
// system's code page, so at the first byte sequence that is not valid UTF-8 the
// whole file is read again from the start as Windows-1252 (Latin-1 with the
// printable characters Windows adds in 0x80-0x9F). `sliceBytes: Infinity` decodes
// the chunks as they come; `yielding: false` runs the read without handing the
// thread back between chunks (both for a worker, where no page waits for it).
export async function readCombatLogFile(file, onProgress, { sliceBytes = SLICE_BYTES, yielding = true } = {}) {
  // A size below one byte would never get through the file.
  const options = { sliceBytes: sliceBytes >= 1 ? sliceBytes : SLICE_BYTES, yielding };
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

// The file's bytes from `start`, in pieces of at most `maxBytes`.
async function* chunksOf(file, start, maxBytes) {
  const reader = file.slice(start).stream().getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      if (value.length <= maxBytes) yield value;
      else for (let at = 0; at < value.length; at += maxBytes) yield value.subarray(at, Math.min(value.length, at + maxBytes));
    }
  } finally {
    // Stops the reading when the bytes turn out not to be UTF-8.
    reader.cancel().catch(() => {});
  }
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
  const take = (bytes, final) => {
    const piece = decode(bytes);
    if (piece.length) bytesPerChar = bytes.length / piece.length;
    if (blank) blank = !/\S/.test(piece);
    scanStamps(piece);
    if (final) lines.finish(piece);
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
    // The bytes after the last line feed so far. Chunks without a line feed wait
    // here, so a very long line is joined once rather than copied with every chunk.
    let carry = [];
    for await (const bytes of chunksOf(file, start, sliceBytes)) {
      read += bytes.length;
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
      // The line that the previous chunks left open, then the rest of this chunk's
      // complete lines, read where they lie.
      take(line, false);
      take(bytes.subarray(firstBreak + 1, lastBreak + 1), false);
      while (lines.ready()) {
        if (atBoundary(parser.step())) await yielder.yield();
      }
    }
    take(joinBytes(carry), true);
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
