// A log read as it grows: lines come in batches (complete lines, in order) and the
// figures are those of parsing all the lines so far in one pass, however the batches
// cut them. The parser's state carries over from batch to batch: the last player
// action, and the last line, held back while the next line may still turn its hit
// into a critical one; the snapshot counts that line as if the text ended there,
// exactly as the one-pass parse of the text so far does. The fights and the damage
// chart are gathered in the same pass.
import {
  LINE_CAP, LineReader, ScoutLogParser, finalizeScoutLogResult, firstLineStamp, lastLineStamp, stampSeconds,
} from './parser.js';
import { DamageTimeline } from './timeline.js';
import { FightLog } from './fights.js';

export class LiveLog {
  constructor({ lineCap = LINE_CAP } = {}) {
    this.cap = lineCap;
    this.clear();
  }

  clear() {
    this.reader = new LineReader('', { cap: this.cap });
    this.parser = new ScoutLogParser('', this.reader);
    this.timeline = new DamageTimeline();
    this.fightLog = new FightLog();
    this.parser.onDamage = (kind, amount, line, crit) => {
      this.timeline.add(kind, amount, line);
      this.fightLog.damage(kind, amount, crit);
    };
    this.parser.onLine = (line) => this.fightLog.line(line);
    this.first = null; // seconds of the first and the last line-start timestamp
    this.last = null;
    this.fed = 0; // lines given to the parser, and lines it has stepped past
    this.consumed = 0;
    this.lastLine = null;
    this.lineCount = 0;
    this.skippedBefore = 0; // lines the source left empty for their length
  }

  // More lines (none of them holding a line feed); `skipped` of them were left empty
  // by the source for their length.
  add(lines, skipped = 0) {
    this.lineCount += lines.length;
    this.skippedBefore += skipped;
    if (!lines.length) return;
    const piece = `${lines.join('\n')}\n`;
    if (this.first === null) {
      const m = firstLineStamp(piece, this.cap);
      if (m) {
        this.first = stampSeconds(m);
        this.timeline.setOrigin(this.first);
        this.last = stampSeconds(lastLineStamp(piece, m.index, piece.length, this.cap));
      }
    } else {
      const m = lastLineStamp(piece, 0, piece.length, this.cap);
      if (m) this.last = stampSeconds(m);
    }
    this.reader.feed(piece);
    this.fed += lines.length;
    this.lastLine = lines[lines.length - 1];
    while (this.reader.ready()) this.consumed += this.parser.step();
  }

  elapsedMinutes() {
    if (this.first === null) return 0;
    let diff = this.last - this.first;
    if (diff < 0) diff += 86400;
    return diff / 60;
  }

  // Runs `fn(result, amounts, held)` with the held-back line, if any, read as the
  // text's last line: `result` a copy of the figures with that line counted,
  // `amounts` what it adds ([kind, amount, line, crit]), `held` the line (or '' when
  // it is over the cap, null when no line is held), and `heldSkipped`.
  withHeldLine(fn) {
    const result = structuredClone(this.parser.result);
    const amounts = [];
    let heldSkipped = 0;
    let held = null;
    if (this.fed > this.consumed) {
      held = this.lastLine;
      const reader = new LineReader(held, { cap: this.cap });
      const mini = new ScoutLogParser('', reader);
      mini.result = result;
      mini.last = this.parser.last;
      mini.onDamage = (kind, amount, line, crit) => amounts.push([kind, amount, line, crit]);
      while (mini.step() > 0);
      heldSkipped = reader.skipped;
      if (heldSkipped) held = '';
    }
    return fn(result, amounts, held, heldSkipped);
  }

  // The fights of all lines so far for `gap`, the current one first; `fn(fights,
  // fightLog)` runs while the held-back line counts.
  withFights(gap, fn = (fights) => fights) {
    if (this.fed <= this.consumed) return fn(this.fightLog.fights(gap), this.fightLog);
    return this.withHeldLine((result, amounts, held) =>
      this.fightLog.withLine(held, amounts, () => fn(this.fightLog.fights(gap), this.fightLog)),
    );
  }

  // What a meter shows: the current (latest) fight for `gap`, or null, and its
  // damage per second over the last seconds of log time (see FightLog.recentDps).
  current(gap) {
    return this.withFights(gap, (fights, log) => {
      const fight = fights[0] ?? null;
      return { fight, recent: fight ? log.recentDps(fight) : null };
    });
  }

  // The figures of all lines so far: { result, elapsedMinutes, series, fights (for
  // `gap`), skippedLines, lines }.
  snapshot(gap) {
    return this.withHeldLine((result, amounts, held, heldSkipped) => {
      const elapsedMinutes = this.elapsedMinutes();
      const series = this.timeline.withAmounts(amounts, () => this.timeline.series(elapsedMinutes));
      const fights = held === null ? this.fightLog.fights(gap) : this.fightLog.withLine(held, amounts, () => this.fightLog.fights(gap));
      return {
        result: finalizeScoutLogResult(result),
        elapsedMinutes,
        series,
        fights,
        skippedLines: this.skippedBefore + this.reader.skipped + heldSkipped,
        lines: this.lineCount,
      };
    });
  }
}
