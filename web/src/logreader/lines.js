// Bytes of a chat log as they are appended, turned into complete lines by the file
// reader's rules: UTF-16 when the file starts with its byte order mark, otherwise
// UTF-8, falling back to Windows-1252 for the rest of the file at the first slice that
// is not valid UTF-8. A line ends at a line feed (a carriage return before it is
// dropped); the text after the last line feed waits for its line feed. A line still
// open past what any line within the cap can take is never gathered: it comes out as
// an empty line and is counted. The desktop host follows a file by the same rules.
import { LINE_CAP } from './parser.js';

// Byte order marks, longest first, and what they announce.
const BOMS = [
  [[0xef, 0xbb, 0xbf], 'utf-8'],
  [[0xff, 0xfe], 'utf-16le'],
  [[0xfe, 0xff], 'utf-16be'],
];

// The encoding the first bytes of a file announce, and the length of the mark.
export function sniff(head) {
  for (const [bytes, encoding] of BOMS) {
    if (head.length >= bytes.length && bytes.every((b, i) => head[i] === b)) return { encoding, skip: bytes.length };
  }
  return { encoding: 'utf-8', skip: 0 };
}

const concat = (parts, total) => {
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
};

export class ByteLines {
  constructor(encoding = 'utf-8', { cap = LINE_CAP } = {}) {
    this.cap = cap;
    this.reset(encoding);
  }

  reset(encoding) {
    this.encoding = encoding;
    this.wide = encoding === 'utf-16le' || encoding === 'utf-16be';
    this.unit = this.wide ? 2 : 1;
    // Bytes any line within the cap can take: three a character in UTF-8, two in
    // UTF-16, and a carriage return; the parser applies the exact cap.
    this.capBytes = this.wide ? 2 * this.cap + 2 : 3 * this.cap + 1;
    this.partial = [];
    this.partialBytes = 0;
    this.skipping = false;
    this.skipped = 0;
    this.odd = null;
  }

  #lineFeed(bytes, from, backwards) {
    if (!this.wide) return backwards ? bytes.lastIndexOf(10) : bytes.indexOf(10, from);
    const be = this.encoding === 'utf-16be';
    const [hi, lo] = be ? [0, 10] : [10, 0];
    if (backwards) {
      for (let i = bytes.length - 2; i >= from; i -= 2) if (bytes[i] === hi && bytes[i + 1] === lo) return i;
      return -1;
    }
    for (let i = from; i + 1 < bytes.length; i += 2) if (bytes[i] === hi && bytes[i + 1] === lo) return i;
    return -1;
  }

  #hold(rest) {
    if (!rest.length || this.skipping) return;
    if (this.partialBytes + rest.length > this.capBytes) {
      this.partial = [];
      this.partialBytes = 0;
      this.skipping = true;
      return;
    }
    this.partial.push(rest.slice()); // the reader may reuse its buffer
    this.partialBytes += rest.length;
  }

  #decode(bytes) {
    if (this.encoding === 'utf-8') {
      try {
        return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
      } catch (err) {
        if (!(err instanceof TypeError)) throw err;
        this.encoding = 'windows-1252';
      }
    }
    return new TextDecoder(this.encoding, { ignoreBOM: true }).decode(bytes);
  }

  // The complete lines the next bytes finish.
  push(bytes) {
    if (this.wide) {
      if (this.odd !== null) {
        bytes = concat([Uint8Array.of(this.odd), bytes], bytes.length + 1);
        this.odd = null;
      }
      if (bytes.length % 2) {
        this.odd = bytes[bytes.length - 1];
        bytes = bytes.subarray(0, bytes.length - 1);
      }
    }
    const out = [];
    let start = 0;
    if (this.skipping) {
      const end = this.#lineFeed(bytes, 0, false);
      if (end < 0) return out;
      this.skipping = false;
      this.skipped++;
      out.push('');
      start = end + this.unit;
    }
    const last = this.#lineFeed(bytes, start, true);
    if (last < start) {
      this.#hold(bytes.subarray(start));
      return out;
    }
    const body = bytes.subarray(start, last);
    const region = this.partialBytes ? concat([...this.partial, body], this.partialBytes + body.length) : body;
    this.partial = [];
    this.partialBytes = 0;
    for (const line of this.#decode(region).split('\n')) out.push(line.endsWith('\r') ? line.slice(0, -1) : line);
    this.#hold(bytes.subarray(last + this.unit));
    return out;
  }

  // Lines given out empty for their length since the last call.
  takeSkipped() {
    const n = this.skipped;
    this.skipped = 0;
    return n;
  }
}
