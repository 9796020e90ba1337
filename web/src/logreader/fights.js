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
// Where the log reader keeps the gap; the meter reads it there.
export const FIGHT_GAP_KEY = 'lr_gap';
export const MIN_FIGHT_GAP = 5;
export const MAX_FIGHT_GAP = 120;
// The meter's "recent" damage per second looks back this far in log time.
export const RECENT_SPAN = 10;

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
    // Damage per second of log time, oldest first: { t, bow, melee, proc, hits,
    // crits } (hits and crits of the bow and melee).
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

  // An amount counted on the line whose timestamp came last; `crit` for a bow or
  // melee hit: whether it was a critical one (procs pass nothing).
  damage(kind, amount, crit) {
    if (this.clock === null) return;
    let last = this.seconds.at(-1);
    if (!last || last.t !== this.clock) {
      last = { t: this.clock, bow: 0, melee: 0, proc: 0, hits: 0, crits: 0 };
      this.seconds.push(last);
    }
    last[kind] += amount;
    if (kind !== 'proc') {
      last.hits = (last.hits || 0) + 1;
      if (crit) last.crits = (last.crits || 0) + 1;
    }
  }

  // The fights for a gap, the current (latest) one first. Each: start (seconds of log
  // time; its time of day is start % 86400), duration (seconds from the first to the
  // last damage), damage, dps (null for a fight of one second), bow, melee, proc,
  // hits and crits (bow and melee), critRate (percent of the hits; 0 without hits),
  // and ended (the log has gone on `gap` seconds past its last damage).
  fights(gap) {
    const out = [];
    let f = null;
    for (const s of this.seconds) {
      if (!f || s.t - f.end >= gap) {
        f = { start: s.t, end: s.t, bow: 0, melee: 0, proc: 0, hits: 0, crits: 0 };
        out.push(f);
      }
      f.end = s.t;
      f.bow += s.bow;
      f.melee += s.melee;
      f.proc += s.proc;
      f.hits += s.hits || 0;
      f.crits += s.crits || 0;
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
        hits: x.hits,
        crits: x.crits,
        critRate: x.hits > 0 ? (x.crits / x.hits) * 100 : 0,
        ended: this.clock - x.end >= gap,
      };
    });
  }

  // Damage per second over the last `span` seconds of log time of a fight (one of
  // fights()): up to the log's latest timestamp while the fight runs, up to its last
  // damage once it has ended, so an ended fight keeps the figure it finished with.
  // Over a fight younger than `span` the time it has lasted; null when that is none.
  recentDps(fight, span = RECENT_SPAN) {
    if (!fight) return null;
    const to = fight.ended ? fight.start + fight.duration : this.clock;
    const from = Math.max(fight.start, to - span);
    const seconds = to - from;
    if (!(seconds > 0)) return null;
    let damage = 0;
    for (let i = this.seconds.length - 1; i >= 0; i--) {
      const s = this.seconds[i];
      if (s.t > to) continue;
      // The window opens after `from` unless that is the fight's first second.
      if (s.t < fight.start || (s.t <= from && from > fight.start)) break;
      damage += s.bow + s.melee + s.proc;
    }
    return damage / seconds;
  }

  // Runs `fn` with one more line and its amounts counted, then forgets them.
  withLine(line, amounts, fn) {
    const { clock, prev } = this;
    const count = this.seconds.length;
    const last = count ? { ...this.seconds[count - 1] } : null;
    this.line(line);
    for (const [kind, amount, , crit] of amounts) this.damage(kind, amount, crit);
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
