// Fights: stretches of the player's own damage, as a meter counts them. A fight
// begins with a line that counts damage and ends once the log's own timestamps show
// `gap` seconds without one; a later damage line begins the next fight. Time runs on
// the timestamps that start the lines, midnight crossed as the elapsed time crosses
// it: a timestamp earlier than the one before is read as the next day.
//
// Fed in the same pass as the parser (its onLine and onDamage), FightLog keeps the
// damage per second of log time, which is all the fights need: the table can be
// worked out again for any gap, and a log of many hours keeps a few thousand entries.

export const DEFAULT_FIGHT_GAP = 15;
export const MIN_FIGHT_GAP = 5;
export const MAX_FIGHT_GAP = 120;

// A gap as typed, or null when it is not a whole number of seconds in range.
export function fightGapFrom(value) {
  const n = typeof value === 'number' ? value : Number(String(value ?? '').trim() || NaN);
  return Number.isInteger(n) && n >= MIN_FIGHT_GAP && n <= MAX_FIGHT_GAP ? n : null;
}

const START_STAMP = /^\[(\d{2}):(\d{2}):(\d{2})\]/;
const DAY = 86400;

export class FightLog {
  constructor() {
    this.clock = null; // seconds of log time at the latest line-start timestamp
    this.prev = null; // that timestamp's seconds of the day
    // Damage per second of log time, oldest first: { t, bow, melee, proc }.
    this.seconds = [];
  }

  // Every line, in order: its timestamp, when it starts with one, moves the clock.
  line(line) {
    const m = START_STAMP.exec(line);
    if (!m) return;
    const s = Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]);
    if (this.prev === null) {
      this.clock = s;
    } else {
      let step = s - this.prev;
      if (step < 0) step += DAY;
      this.clock += step;
    }
    this.prev = s;
  }

  // An amount counted on the line whose timestamp came last.
  damage(kind, amount) {
    if (this.clock === null) return;
    const last = this.seconds.at(-1);
    if (last && last.t === this.clock) last[kind] += amount;
    else this.seconds.push({ t: this.clock, bow: 0, melee: 0, proc: 0, [kind]: amount });
  }

  // The fights for a gap, the current (latest) one first. Each: start (seconds of log
  // time; its time of day is start % 86400), duration (seconds from the first to the
  // last damage), damage, dps (null for a fight of one second), bow, melee, proc,
  // and ended (the log has gone on `gap` seconds past its last damage).
  fights(gap) {
    const out = [];
    let f = null;
    for (const s of this.seconds) {
      if (!f || s.t - f.end >= gap) {
        f = { start: s.t, end: s.t, bow: 0, melee: 0, proc: 0 };
        out.push(f);
      }
      f.end = s.t;
      f.bow += s.bow;
      f.melee += s.melee;
      f.proc += s.proc;
    }
    return out.reverse().map((x) => {
      const duration = x.end - x.start;
      const damage = x.bow + x.melee + x.proc;
      return {
        start: x.start,
        duration,
        damage,
        dps: duration > 0 ? damage / duration : null,
        bow: x.bow,
        melee: x.melee,
        proc: x.proc,
        ended: this.clock - x.end >= gap,
      };
    });
  }

  // Runs `fn` with one more line and its amounts counted, then forgets them.
  withLine(line, amounts, fn) {
    const { clock, prev } = this;
    const count = this.seconds.length;
    const last = count ? { ...this.seconds[count - 1] } : null;
    this.line(line);
    for (const [kind, amount] of amounts) this.damage(kind, amount);
    try {
      return fn();
    } finally {
      this.clock = clock;
      this.prev = prev;
      this.seconds.length = count;
      if (last) this.seconds[count - 1] = last;
    }
  }

  // What a worker sends the page: the fights can be worked out from it for any gap.
  toJSON() {
    return { clock: this.clock, prev: this.prev, seconds: this.seconds };
  }

  static from(data) {
    const log = new FightLog();
    if (data) Object.assign(log, { clock: data.clock, prev: data.prev, seconds: data.seconds ?? [] });
    return log;
  }
}
