// Damage over time: the amounts the parser counts, gathered per second of the log
// and then summed into buckets whose size suits the log's span. Seconds run from
// the log's first line-start timestamp, and a timestamp earlier than that one is
// read as past midnight, exactly as the elapsed time reads the last one.

export const KINDS = ['bow', 'melee', 'proc'];

// Bucket sizes in seconds, the smallest that keeps a log's span within MAX_BUCKETS.
const BUCKET_SIZES = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 14400];
export const MAX_BUCKETS = 120;

export function bucketSecondsFor(spanSeconds) {
  for (const size of BUCKET_SIZES) if (spanSeconds / size <= MAX_BUCKETS) return size;
  return BUCKET_SIZES.at(-1);
}

const digit = (line, i) => line.charCodeAt(i) - 48;

// Seconds of the "[hh:mm:ss]" that starts a line the parser has matched.
export const lineSeconds = (line) =>
  (digit(line, 1) * 10 + digit(line, 2)) * 3600 + (digit(line, 4) * 10 + digit(line, 5)) * 60 + digit(line, 7) * 10 + digit(line, 8);

export class DamageTimeline {
  constructor() {
    this.origin = null;
    this.size = 4096;
    this.bins = Object.fromEntries(KINDS.map((k) => [k, new Float64Array(this.size)]));
    this.end = 0; // one past the latest second that holds damage
    this.add = this.add.bind(this);
  }

  // The value in seconds of the log's first line-start timestamp.
  setOrigin(seconds) {
    this.origin = seconds;
  }

  #grow(needed) {
    let size = this.size;
    while (size <= needed) size *= 2;
    for (const k of KINDS) {
      const bigger = new Float64Array(size);
      bigger.set(this.bins[k]);
      this.bins[k] = bigger;
    }
    this.size = size;
  }

  add(kind, amount, line) {
    const t = this.#second(line);
    if (t >= this.size) this.#grow(t);
    this.bins[kind][t] += amount;
    if (t >= this.end) this.end = t + 1;
  }

  // Runs `fn` with more amounts counted ([kind, amount, line] each), then takes them
  // away again. The sums are of whole numbers, so taking away is exact.
  withAmounts(amounts, fn) {
    if (!amounts.length) return fn();
    const end = this.end;
    const at = amounts.map(([kind, amount, line]) => {
      this.add(kind, amount, line);
      return this.#second(line);
    });
    try {
      return fn();
    } finally {
      amounts.forEach(([kind, amount], i) => (this.bins[kind][at[i]] -= amount));
      this.end = end;
    }
  }

  // The second of the span a damage line falls in. Unchecked fields (99:99:99) can
  // still leave a time before the first one; such damage is kept at the start rather
  // than lost from the sums.
  #second(line) {
    let t = lineSeconds(line) - (this.origin ?? 0);
    if (t < 0) t += 86400;
    return t < 0 ? 0 : t;
  }

  // Buckets across the span: the elapsed time or, when damage lies beyond it, up to
  // that damage. x holds each bucket's start in seconds after the first timestamp.
  series(elapsedMinutes) {
    const span = Math.max(this.end, Math.round(Math.max(0, elapsedMinutes) * 60));
    const bucket = bucketSecondsFor(span);
    const count = Math.max(1, Math.ceil(span / bucket));
    const out = { origin: this.origin ?? 0, bucketSeconds: bucket, x: [] };
    for (let i = 0; i < count; i++) out.x.push(i * bucket);
    for (const k of KINDS) {
      const sums = new Array(count).fill(0);
      const bins = this.bins[k];
      for (let t = 0; t < this.end; t++) if (bins[t]) sums[Math.floor(t / bucket)] += bins[t];
      out[k] = sums;
    }
    return out;
  }
}
