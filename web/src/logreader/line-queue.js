// Followed lines waiting to be counted into a LiveLog. A small batch that finds nothing
// waiting (what the game writes as it plays: a few lines at a time) is counted at
// once, for the shortest way from the file to the page. Anything larger (a burst, a
// late window's recent lines) is worked through a slice a task so the page keeps
// answering: counted in the message that brought it, a burst's batches, which come
// faster than they are counted, were handled back to back for 100 ms and more.
// `afterSlice` runs after every slice.
export const LINES_PER_TASK = 700;
export const IMMEDIATE_LINES = 200;

export class LineQueue {
  constructor(live, afterSlice) {
    this.live = live;
    this.afterSlice = afterSlice;
    this.queue = [];
    this.working = false;
  }

  // Whether lines are still waiting.
  get pending() {
    return this.queue.length > 0;
  }

  push(lines, skipped = 0) {
    this.queue.push({ lines, skipped });
    if (this.working) return;
    this.working = true;
    if (lines.length <= IMMEDIATE_LINES && this.queue.length === 1) this.work();
    else setTimeout(() => this.work(), 0);
  }

  clear() {
    this.queue.length = 0;
  }

  work() {
    this.working = false;
    let budget = LINES_PER_TASK;
    while (this.queue.length && budget > 0) {
      const batch = this.queue[0];
      const take = batch.lines.length <= budget ? batch.lines : batch.lines.slice(0, budget);
      this.live.add(take, batch.skipped);
      batch.skipped = 0;
      budget -= take.length;
      if (take === batch.lines) this.queue.shift();
      else batch.lines = batch.lines.slice(take.length);
    }
    this.afterSlice();
    if (this.queue.length) {
      this.working = true;
      setTimeout(() => this.work(), 0);
    }
  }
}
