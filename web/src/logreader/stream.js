// Reading a log for the results page: the chunked parse of pasted text, or of a
// chat.log read as a stream of bytes, each with the damage-over-time series gathered
// in the same pass. The record and the elapsed minutes are those the parser gives
// for the same text.
import {
  CHUNK_LINES, LINE_CAP, LineReader, ScoutLogParser, computeElapsedMinutesFromLog, finalizeScoutLogResult,
  firstLineStamp, lastLineStamp, makeYielder, runChunked, stampSeconds,
} from './parser.js';
import { DamageTimeline } from './timeline.js';
import { FightLog } from './fights.js';
import { LogReadError, blobSource } from './sources.js';
import { sniff } from './lines.js';

// The damage chart's timeline and the fights, both fed by the parser's hooks.
function gatherers(parser) {
  const timeline = new DamageTimeline();
  const fights = new FightLog();
  const hooks = {
    onDamage: (kind, amount, line, crit) => {
      timeline.add(kind, amount, line);
      fights.damage(kind, amount, crit);
    },
    onLine: (line) => fights.line(line),
  };
  if (parser) Object.assign(parser, hooks);
  return { timeline, fights, hooks };
}

// `fightData`: the fights' damage per second (FightLog.from makes the fights of it
// for any gap).
export async function readCombatLogText(text, onProgress, { signal } = {}) {
  const source = text == null ? '' : String(text);
  const { timeline, fights, hooks } = gatherers();
  const first = firstLineStamp(source);
  if (first) timeline.setOrigin(stampSeconds(first));
  const { result, skippedLines } = await runChunked(source, onProgress, { ...hooks, signal });
  const elapsedMinutes = computeElapsedMinutesFromLog(source);
  return { result, elapsedMinutes, series: timeline.series(elapsedMinutes), skippedLines, fightData: fights.toJSON() };
}

// The most bytes decoded at a time. The file is read as a stream, in chunks of the
// browser's choosing (a megabyte or two in Chromium); on the page's own thread,
// where decoding a chunk is one task, larger chunks are cut to this size.
export const SLICE_BYTES = 1 << 20;

class NotUtf8 extends Error {}

// A file is decoded as UTF-8, or as UTF-16 when it starts with that byte order mark.
// The game client on Windows writes its log in the system's code page, so at the
// first byte sequence that is not valid UTF-8 the whole file is read again from the
// start as Windows-1252 (Latin-1 with the printable characters Windows adds in
// 0x80-0x9F). `sliceBytes: Infinity` decodes the chunks as they come; `yielding:
// false` runs the read without handing the thread back between chunks (both for a
// worker, where no page waits for it). An aborted `signal` stops the read.
export async function readCombatLogFile(file, onProgress, options) {
  return readCombatLogSource(blobSource(file), onProgress, options);
}

export async function readCombatLogSource(source, onProgress, { sliceBytes = SLICE_BYTES, yielding = true, signal, lineCap = LINE_CAP } = {}) {
  // A size below one byte would never get through the file.
  const options = { sliceBytes: sliceBytes >= 1 ? sliceBytes : SLICE_BYTES, yielding, signal, lineCap };
  signal?.throwIfAborted();
  const opened = await source.open({ signal });
  try {
    return await readAs(source.name, opened, null, onProgress, options);
  } catch (err) {
    if (!(err instanceof NotUtf8)) throw err;
    return readAs(source.name, opened, 'windows-1252', onProgress, options);
  }
}

const LINE_FEED = 10;

const concat = (a, b) => {
  const out = new Uint8Array(a.length + b.length);
  out.set(a);
  out.set(b, a.length);
  return out;
};

// One read of the whole file in one encoding; null: the encoding its start announces.
async function readAs(name, opened, forced, onProgress, { sliceBytes, yielding, signal, lineCap }) {
  const report = typeof onProgress === 'function' ? onProgress : () => {};
  const { size } = opened;
  const lines = new LineReader('', { cap: lineCap });
  const parser = new ScoutLogParser('', lines);
  const { timeline, fights } = gatherers(parser);
  const yielder = yielding ? makeYielder() : { yield: async () => {}, close() {} };
  const turn = async () => {
    await yielder.yield();
    signal?.throwIfAborted();
  };

  // Line-start timestamps: the first and the last of the text, looked for in each
  // piece as it comes in. A piece starts at the start of a line.
  let first = null;
  let last = null;
  const scanStamps = (piece) => {
    if (first === null) {
      const m = firstLineStamp(piece, lineCap);
      if (!m) return;
      first = stampSeconds(m);
      timeline.setOrigin(first);
      last = stampSeconds(lastLineStamp(piece, m.index, piece.length, lineCap));
    } else {
      const m = lastLineStamp(piece, 0, piece.length, lineCap);
      if (m) last = stampSeconds(m);
    }
  };

  // Nothing but white space, as a pasted text the page would not read at all.
  let blank = true;
  const seen = (text) => {
    if (blank) blank = !/\S/.test(text);
  };

  // The line not yet ended by a line feed: its parts, kept while they stay within
  // the cap (plus one, for a carriage return before the line feed). Past that the
  // line is dropped and the rest of it passed over up to its line feed: a file of
  // one endless line is never held whole. Lines that end within a piece are left to
  // the line reader, which skips those over the cap.
  let open = [];
  let openChars = 0;
  let skipping = false;
  let skippedHere = 0;
  const extend = (text) => {
    if (!text) return;
    seen(text);
    if (skipping) return;
    if (openChars + text.length > lineCap + 1) {
      open = [];
      openChars = 0;
      skipping = true;
      return;
    }
    open.push(text);
    openChars += text.length;
  };
  // The open line ended by `end` (its last part, or the file's end): the whole line,
  // or none when it was dropped, counted as skipped.
  const closeOpen = (end) => {
    seen(end);
    const dropped = skipping;
    const line = dropped ? null : open.join('') + end;
    open = [];
    openChars = 0;
    skipping = false;
    if (dropped) skippedHere++;
    return line;
  };

  const feed = (piece) => {
    scanStamps(piece);
    lines.feed(piece);
  };
  // Decoded text in: complete lines to the line reader, the rest kept open.
  const textIn = (text) => {
    const firstBreak = text.indexOf('\n');
    if (firstBreak < 0) {
      extend(text);
      return;
    }
    const lastBreak = text.lastIndexOf('\n');
    // A dropped line still counts as a line: an empty one.
    feed(closeOpen(text.slice(0, firstBreak + 1)) ?? '\n');
    const middle = text.slice(firstBreak + 1, lastBreak + 1);
    seen(middle);
    feed(middle);
    extend(text.slice(lastBreak + 1));
  };

  // Bytes read so far and bytes per character of the latest piece: what is read
  // but not yet parsed is taken off the fraction the bar shows.
  let read = 0;
  let bytesPerChar = 1;
  let shown = 0;
  const whole = Number.isFinite(size) ? Math.max(1, size) : Infinity;
  const fraction = () => {
    const pending = (lines.unread() + openChars) * bytesPerChar;
    shown = Math.max(shown, Math.min(0.99, (read - pending) / whole));
    return shown;
  };
  let reported = 0;
  const reportNow = () => {
    reported = fraction();
    report(reported);
  };
  let consumed = 0;
  // Whether the line steps just taken reached a chunk boundary: report (unless an
  // absorbed critical line stepped over it) and give the page its turn.
  const atBoundary = (used) => {
    consumed += used;
    if (used === 0 || consumed % CHUNK_LINES >= used) return false;
    if (consumed % CHUNK_LINES === 0) reportNow();
    return true;
  };

  // The decoder is chosen by the file's first bytes: a byte order mark, if any.
  let decoder = null;
  let encoding = null;
  let head = new Uint8Array(0);
  // Only UTF-8 can turn out to be something else; the other decoders take any byte.
  const newDecoder = () => new TextDecoder(encoding, { fatal: encoding === 'utf-8', ignoreBOM: true });
  const begin = (bytes) => {
    const sniffed = sniff(bytes);
    encoding = forced ?? sniffed.encoding;
    decoder = newDecoder();
    return bytes.subarray(sniffed.skip);
  };
  // In UTF-8 and Windows-1252 a line feed is the byte 10 and no other character holds
  // that byte, so the rest of a skipped line is passed over byte by byte: not decoded
  // (and not looked at for its encoding), which would only make garbage of it.
  const bytewise = () => encoding !== 'utf-16le' && encoding !== 'utf-16be';
  const skippedBytes = (bytes) => {
    if (!blank) return;
    for (const b of bytes) {
      if (b === 32 || (b >= 9 && b <= 13)) continue;
      // Past ASCII a byte may belong to a white-space character: let the decoder say.
      blank = b < 128 ? false : !/\S/.test(new TextDecoder(encoding).decode(bytes));
      return;
    }
  };
  // The part of `bytes` that follows the end of the line being skipped, or null when
  // the line goes on past them.
  const passOver = (bytes) => {
    const end = bytes.indexOf(LINE_FEED);
    skippedBytes(end < 0 ? bytes : bytes.subarray(0, end));
    if (end < 0) return null;
    feed(closeOpen('\n') ?? '\n');
    // Whatever the decoder held of a character cut off where the skipping began
    // belongs to the skipped line.
    decoder = newDecoder();
    return bytes.subarray(end + 1);
  };
  const decode = (bytes, final) => {
    try {
      const text = decoder.decode(bytes, { stream: !final });
      if (text.length) bytesPerChar = bytes.length / text.length;
      return text;
    } catch (err) {
      if (err instanceof TypeError) throw new NotUtf8(`${name} is not UTF-8`);
      throw err;
    }
  };

  try {
    for await (const bytes of opened.chunks(sliceBytes)) {
      signal?.throwIfAborted();
      read += bytes.length;
      let piece = bytes;
      if (!decoder) {
        // Copied: a piece is only good until the next one is read.
        head = concat(head, bytes);
        if (head.length < 3) continue;
        piece = begin(head);
      }
      if (skipping && bytewise()) piece = passOver(piece);
      if (piece) textIn(decode(piece, false));
      while (lines.ready()) {
        if (atBoundary(parser.step())) await turn();
      }
      if (Math.floor(fraction() * 100) > Math.floor(reported * 100)) reportNow();
      await turn();
    }
    if (read < size) throw LogReadError.cutShort(name, read, size);
    if (decoder && skipping && bytewise()) decoder = newDecoder();
    textIn(decode(decoder ? new Uint8Array(0) : begin(head), true));
    const lastLine = closeOpen('');
    lines.finish(lastLine ?? '');
    if (lastLine) scanStamps(lastLine);
    for (;;) {
      const used = parser.step();
      if (used === 0) break;
      if (atBoundary(used)) await turn();
    }
  } finally {
    yielder.close();
  }
  report(1);

  let diff = first === null ? 0 : last - first;
  if (diff < 0) diff += 86400;
  const elapsedMinutes = diff / 60;
  return {
    result: finalizeScoutLogResult(parser.result),
    elapsedMinutes,
    series: timeline.series(elapsedMinutes),
    blank,
    skippedLines: lines.skipped + skippedHere,
    fightData: fights.toJSON(),
  };
}
