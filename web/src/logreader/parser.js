// Combat log parser for the Scout: the player's bow shots, melee attacks, the
// critical lines that follow them, misses and damage procs, read from the text of
// the game client's chat log. Pure computation, no page access; the results page
// (view.js) runs the asynchronous form and renders what it returns.

const STAMP = String.raw`^\[\d{2}:\d{2}:\d{2}\]\s+`;

const MISS = /you\s+miss/i;
const SHOT = new RegExp(STAMP + String.raw`You shoot\b`, 'i');
const ATTACK = new RegExp(STAMP + String.raw`You attack\b`, 'i');
const CRITICAL = new RegExp(STAMP + String.raw`You critical(?:ly)? hit\b`, 'i');
const OWN_HIT = new RegExp(STAMP + String.raw`You hit\b`, 'i');
const DA_MARKER = /\bextra\s+damage!/i;
const DA_AMOUNT = /\bfor\s+(\d+)\s+extra\s+damage!/i;
const CRIT_EXTRA = /\bfor an additional\s+(\d+)\s+damage!/i;
const DAMAGE = /\b(?:hits?\s+for|hit\s+for|for)\s+(\d+)(?:\s+\([-+]?\d+\))?\s+damage!/i;

// Timestamps at the start of the text or right after any line terminator (line
// feed, carriage return, U+2028, U+2029): exactly where "^" matches in multi-line mode.
export const LINE_STAMP = /^\[(\d{2}):(\d{2}):(\d{2})\]/m;

export const CHUNK_LINES = 750;

// The longest line read, in characters, line break not counted. Real chat lines stay
// under a kilobyte; anything longer is not the game's, and a file of one endless line
// must not be gathered into one string (the whole file at once). A longer line is
// skipped whole, as if it were empty: it matches no rule, and its timestamps count
// neither for the elapsed time nor for the chart. The parse of a text and the read of
// a file skip the same lines, so their figures stay the same.
export const LINE_CAP = 64 * 1024;

// The largest damage figure read as an amount. No hit in the game comes anywhere
// near it, and with it no sum can leave the range where doubles count whole numbers
// exactly (up to 2^53): a line that counts an amount of eight digits is at least 40
// characters long ("[00:00:00] You hit for 99999999 damage!" and its line break),
// so even the longest string a JavaScript engine holds (2^31 characters) sums to
// less than 2^31 / 40 x 10^8, about 5.4 x 10^15. A longer figure is garbage, not
// damage: the line is read as if it carried no amount at all.
export const MAX_AMOUNT = 99999999;
const MAX_DIGITS = String(MAX_AMOUNT).length;

function readAmount(digits) {
  let i = 0;
  while (i < digits.length - 1 && digits.charCodeAt(i) === 48) i++;
  if (digits.length - i > MAX_DIGITS) return null;
  return Number(digits.slice(i));
}

export function createScoutLogResult() {
  const block = () => ({ events: 0, hits: 0, misses: 0, total: 0, critCount: 0, critRate: 0 });
  return {
    totalDamage: 0,
    critCount: 0,
    critRate: 0,
    playerMisses: 0,
    bow: block(),
    melee: block(),
    proc: { total: 0, da: 0, dd: 0 },
  };
}

const rate = (part, whole) => (whole > 0 ? (part / whole) * 100 : 0);

export function finalizeScoutLogResult(result) {
  result.bow.critRate = rate(result.bow.critCount, result.bow.hits);
  result.melee.critRate = rate(result.melee.critCount, result.melee.hits);
  result.critRate = rate(result.critCount, result.bow.hits + result.melee.hits);
  return result;
}

// The damage amount of a line, or null when it has none (or only a figure too
// long to be damage, see MAX_AMOUNT).
export function parseDamageFromLine(line) {
  const m = DAMAGE.exec(String(line ?? ''));
  return m ? readAmount(m[1]) : null;
}

// The extra amount of a critical line; 0 when the line names none.
export function parseAdditionalZ(line) {
  const m = CRIT_EXTRA.exec(String(line ?? ''));
  return (m && readAmount(m[1])) || 0;
}

const asText = (text) => (text == null ? '' : String(text));

// Lines of the text, split at "\r?\n" only: a lone carriage return stays inside its
// line, an empty text is one empty line and a closing line break leaves a last
// empty line. Reading ahead by one line is what lets a hit absorb its critical.
//
// Text read from a file comes in pieces (feed), each ending with a line break, then
// the text after the last break (finish). Lines never span two pieces, so a piece
// is read where it lies, never joined to the text before it.
//
// A line longer than the cap comes out as an empty line and is counted in `skipped`.
export class LineReader {
  constructor(text, { cap = LINE_CAP } = {}) {
    this.cap = cap;
    this.skipped = 0;
    this.text = text;
    this.pos = 0;
    this.done = false;
    this.ahead = null;
    this.pieces = []; // fed and not yet reached
    this.first = 0; // index in pieces of the next one to read
    this.piecesChars = 0; // their length together
    this.beforeLast = -1; // in text: the line break before its last one
  }

  #read() {
    if (this.done) return null;
    const { text, pos } = this;
    const nl = text.indexOf('\n', pos);
    if (nl < 0) {
      if (this.first < this.pieces.length) {
        // Every piece but the last ends with a line break, so nothing is left here.
        this.#nextPiece();
        return this.#read();
      }
      this.done = true;
      this.pos = text.length;
      return this.#line(pos, text.length);
    }
    this.pos = nl + 1;
    return this.#line(pos, nl > pos && text.charCodeAt(nl - 1) === 13 ? nl - 1 : nl);
  }

  #line(from, to) {
    if (to - from <= this.cap) return this.text.slice(from, to);
    this.skipped++;
    return '';
  }

  #nextPiece() {
    const piece = this.pieces[this.first];
    this.pieces[this.first++] = undefined;
    if (this.first === this.pieces.length) {
      this.pieces.length = 0;
      this.first = 0;
    }
    this.piecesChars -= piece.length;
    this.text = piece;
    this.pos = 0;
    this.beforeLast = piece.lastIndexOf('\n', piece.length - 2);
  }

  // The next line, or null after the last.
  next() {
    if (this.ahead !== null) {
      const line = this.ahead;
      this.ahead = null;
      return line;
    }
    return this.#read();
  }

  // More text: a piece that ends with a line break. Empty pieces are left out.
  feed(piece) {
    if (!piece) return;
    this.pieces.push(piece);
    this.piecesChars += piece.length;
  }

  // The text after the last line break, possibly empty: the last line.
  finish(tail) {
    this.pieces.push(tail);
  }

  // Characters fed and not yet read.
  unread() {
    return this.text.length - this.pos + this.piecesChars;
  }

  // Whether a step, before finish, has every line it may look at: the line it
  // visits and, unless that line was read ahead already, the line after it. The
  // text and every piece hold complete lines only.
  ready() {
    if (this.pos >= this.text.length && this.first < this.pieces.length) this.#nextPiece();
    const inText = this.pos < this.text.length;
    const queued = this.pieces.length - this.first;
    if (this.ahead !== null) return inText || queued > 0;
    return (inText && (queued > 0 || this.pos <= this.beforeLast)) || queued > 1;
  }

  // The line after the current one without consuming it; "" past the last line.
  peek() {
    if (this.ahead === null) this.ahead = this.#read();
    return this.ahead ?? '';
  }
}

// Number of lines the reader will produce for a text, counted over [from, to).
function countBreaks(text, from, to) {
  let n = 0;
  for (let i = text.indexOf('\n', from); i >= 0 && i < to; i = text.indexOf('\n', i + 1)) n++;
  return n;
}

// One pass over the lines. step() visits one line (two when a hit absorbs the
// critical line after it) and returns how many it consumed, 0 at the end. The
// parser's whole state is `result`, `last` and the line reader's position, so a run
// can stop after any step and go on when more lines have been fed.
export class ScoutLogParser {
  constructor(text, lines = new LineReader(text)) {
    this.lines = lines;
    this.result = createScoutLogResult();
    this.last = null; // lastPlayerAction: null, 'bow' or 'melee'
    // Told of every amount counted: (kind 'bow' | 'melee' | 'proc', amount, the
    // line that carries it, which starts with its timestamp, and for a bow or melee
    // hit whether a critical line turned it into a critical one).
    this.onDamage = null;
    // Told of every line read, in order, before what it counts (an absorbed critical
    // line after the amount of its hit).
    this.onLine = null;
  }

  step() {
    const line = this.lines.next();
    if (line === null) return 0;
    if (this.onLine) this.onLine(line);
    const r = this.result;

    if (MISS.test(line)) {
      r.playerMisses++;
      if (this.last) r[this.last].misses++;
      this.last = null;
      return 1;
    }

    const kind = SHOT.test(line) ? 'bow' : ATTACK.test(line) ? 'melee' : null;
    if (kind) {
      const block = r[kind];
      block.events++;
      this.last = kind;
      const amount = parseDamageFromLine(line);
      if (amount === null) return 1;
      block.hits++;
      this.last = null;
      const next = this.lines.peek();
      if (CRITICAL.test(next)) {
        this.lines.next();
        const total = amount + parseAdditionalZ(next);
        block.total += total;
        r.totalDamage += total;
        block.critCount++;
        r.critCount++;
        if (this.onDamage) this.onDamage(kind, total, line, true);
        if (this.onLine) this.onLine(next);
        return 2;
      }
      block.total += amount;
      r.totalDamage += amount;
      if (this.onDamage) this.onDamage(kind, amount, line, false);
      return 1;
    }

    if (OWN_HIT.test(line)) {
      if (DA_MARKER.test(line)) {
        const m = DA_AMOUNT.exec(line);
        const amount = m ? readAmount(m[1]) : null;
        if (amount !== null) {
          r.proc.total += amount;
          r.proc.da += amount;
          r.totalDamage += amount;
          if (this.onDamage) this.onDamage('proc', amount, line);
        }
      } else {
        const amount = parseDamageFromLine(line);
        if (amount !== null) {
          r.proc.total += amount;
          r.proc.dd += amount;
          r.totalDamage += amount;
          if (this.onDamage) this.onDamage('proc', amount, line);
        }
      }
    }
    return 1;
  }
}

export function parseCombatLogMixed(text) {
  const parser = new ScoutLogParser(asText(text));
  while (parser.step() > 0);
  return finalizeScoutLogResult(parser.result);
}

// Hands control back to the event loop, so the page repaints and handles input
// between chunks. A chain of zero-delay timers would do it too, but browsers clamp
// nested timers to about 4 ms, which over the 1,333 yields of a million-line log
// adds more than five seconds of idling. Where the page has scheduler.yield (made
// for exactly this) it is used; otherwise a message to a channel port, a fresh task
// with no clamp; under Node, which drains a port's messages in one go, setImmediate.
export function makeYielder() {
  const scheduler = globalThis.scheduler;
  if (scheduler && typeof scheduler.yield === 'function') {
    return { yield: () => scheduler.yield(), close() {} };
  }
  const immediate = globalThis.setImmediate;
  if (typeof immediate === 'function') {
    return { yield: () => new Promise((resolve) => immediate(resolve)), close() {} };
  }
  if (typeof MessageChannel !== 'function') {
    return { yield: () => new Promise((resolve) => setTimeout(resolve, 0)), close() {} };
  }
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()();
  return {
    yield: () =>
      new Promise((resolve) => {
        waiting.push(resolve);
        channel.port2.postMessage(0);
      }),
    close() {
      channel.port1.close();
      channel.port2.close();
    },
  };
}

// Characters counted for line breaks between two yields, so that counting the
// lines of a huge text does not hold the page either.
const COUNT_SLICE = 1 << 20;

export async function parseCombatLogMixedAsync(text, onProgress) {
  return (await runChunked(asText(text), onProgress)).result;
}

// The chunked run: resolves to the finalised record and the number of lines skipped
// for their length. `onDamage` and `onLine`, when given, are the parser's hooks; an
// aborted `signal` stops the run at its next turn with the signal's reason.
export async function runChunked(source, onProgress, { onDamage = null, onLine = null, signal } = {}) {
  const report = typeof onProgress === 'function' ? onProgress : () => {};
  const yielder = makeYielder();
  const turn = async () => {
    await yielder.yield();
    signal?.throwIfAborted();
  };
  try {
    signal?.throwIfAborted();
    let lineTotal = 1;
    for (let from = 0; from < source.length; from += COUNT_SLICE) {
      if (from > 0) await turn();
      lineTotal += countBreaks(source, from, Math.min(source.length, from + COUNT_SLICE));
    }

    const parser = new ScoutLogParser(source);
    parser.onDamage = onDamage;
    parser.onLine = onLine;
    let consumed = 0;
    for (;;) {
      const used = parser.step();
      if (used === 0) break;
      consumed += used;
      if (consumed % CHUNK_LINES < used) {
        // A boundary that an absorbed critical line steps over passes without a
        // report, but the page still gets its turn: otherwise a log in which every
        // boundary falls that way (one line, then shot and critical pairs) would
        // hold the page for its whole length.
        if (consumed % CHUNK_LINES === 0) report(Math.min(0.99, consumed / lineTotal));
        await turn();
      }
    }
    report(1);
    return { result: finalizeScoutLogResult(parser.result), skippedLines: parser.lines.skipped };
  } finally {
    yielder.close();
  }
}

// Minutes between the first and the last timestamp that starts a line; one pass
// over midnight is taken into account, longer spans are not detectable.
export function computeElapsedMinutesFromLog(text) {
  const source = asText(text);
  const first = firstLineStamp(source);
  if (!first) return 0;
  const last = lastLineStamp(source, first.index);
  let diff = stampSeconds(last) - stampSeconds(first);
  if (diff < 0) diff += 86400;
  return diff / 60;
}

export const stampSeconds = (m) => Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]);

// Whether the line that holds position i, as the parser cuts lines (at line feeds),
// is within the cap: a timestamp in a skipped line does not count.
function inReadLine(text, i, cap) {
  const start = i === 0 ? 0 : text.lastIndexOf('\n', i - 1) + 1;
  let end = text.indexOf('\n', i);
  if (end < 0) end = text.length;
  else if (end > start && text.charCodeAt(end - 1) === 13) end--;
  return end - start <= cap ? -1 : start;
}

// The first line-start timestamp of the text (a match of LINE_STAMP whose index is
// where it stands in the text), or null.
export function firstLineStamp(text, cap = LINE_CAP) {
  const re = new RegExp(LINE_STAMP.source, 'gm');
  for (let m = re.exec(text); m; m = re.exec(text)) {
    if (inReadLine(text, m.index, cap) < 0) return m;
    const next = text.indexOf('\n', m.index);
    if (next < 0) return null;
    re.lastIndex = next + 1;
  }
  return null;
}

const isTerminator = (c) => c === 10 || c === 13 || c === 0x2028 || c === 0x2029;
const FIRST_STAMP_BLOCK = 256;
const STAMP_BLOCK = 1 << 16;

// The last line-start timestamp before `to` and not before `floor`, or null. The
// first timestamp (at `floor`) is always there to be found.
export function lastLineStamp(text, floor, to = text.length, cap = LINE_CAP) {
  for (;;) {
    const m = lastStampIn(text, floor, to);
    if (!m) return null;
    const skippedFrom = inReadLine(text, m.index, cap);
    if (skippedFrom < 0) return m;
    // Nothing in the skipped line counts: look before it.
    if (skippedFrom <= floor) return null;
    to = skippedFrom;
  }
}

// Searched block by block from the end so that a long log costs only its trailing
// lines; the first block is small, as the last line usually has one.
function lastStampIn(text, floor, to) {
  const re = new RegExp(LINE_STAMP.source, 'gm');
  for (let end = to, block = FIRST_STAMP_BLOCK; end > floor; end -= block, block = Math.min(2 * block, STAMP_BLOCK)) {
    const start = Math.max(floor, end - block);
    // The block plus the length of a timestamp, for one that starts inside it.
    const part = text.slice(start, Math.min(text.length, end + 10));
    // The block's first position starts a line only if the text says so.
    const opensLine = start === 0 || isTerminator(text.charCodeAt(start - 1));
    let last = null;
    re.lastIndex = 0;
    for (let m = re.exec(part); m && m.index < end - start; m = re.exec(part)) {
      if (m.index > 0 || opensLine) last = m;
    }
    if (last) {
      last.index += start;
      return last;
    }
  }
  return null;
}
