// Starting and stopping the following of chat.log. In the desktop program the host
// follows the file the user picks in its own chooser (or the one it remembers), and
// its lines reach the page through the feed (feed.js). In a browser with the File
// System Access API the page follows a file handle itself: it asks for the file at
// least every 250 ms, reads what was appended, and publishes the lines to the feed.
// Elsewhere there is no following.
import { ByteLines, sniff } from './lines.js';
import { publishLogFeed } from './feed.js';

export const POLL_MS = 250;
// Bytes read from the file in one task, and lines in one batch of the feed.
const SLICE_BYTES = 256 << 10;
const BATCH_LINES = 1000;
// The last bytes read: a file written anew since the last look no longer holds them.
const TAIL_BYTES = 64;

export const UNAVAILABLE_TITLE =
  'Following chat.log needs the Orrim Tools desktop program or a Chromium-based browser (Chrome, Edge, Opera).';

// What the page's file pickers offer.
export const PICKER_OPTIONS = {
  multiple: false,
  types: [{ description: 'Chat log', accept: { 'text/plain': ['.log', '.txt'] } }],
};

function hostBridge() {
  const b = typeof window !== 'undefined' ? window.__VEMMO__ : undefined;
  return typeof b?.invoke === 'function' && b?.windows?.self?.()?.label === 'main' ? b : null;
}

// How this page can follow: { kind: 'host' | 'browser' | null, start(options),
// stop() }. start({ again, whole }) resolves to { name } or null when the user
// cancelled; it rejects with a message the page can show.
export function logFollowing() {
  const host = hostBridge();
  if (host) {
    return {
      kind: 'host',
      async start({ again = false, whole = false } = {}) {
        return host.invoke('log.follow', undefined, { again, whole });
      },
      stop: () => host.invoke('log.unfollow'),
    };
  }
  if (typeof window !== 'undefined' && typeof window.showOpenFilePicker === 'function') {
    let follower = null;
    return {
      kind: 'browser',
      async start({ whole = false } = {}) {
        let handle;
        try {
          [handle] = await window.showOpenFilePicker(PICKER_OPTIONS);
        } catch (err) {
          if (err?.name === 'AbortError') return null;
          throw err;
        }
        follower?.stop('');
        follower = new HandleFollower(handle, { whole });
        await follower.start();
        return { name: follower.name };
      },
      async stop() {
        follower?.stop('');
        follower = null;
      },
    };
  }
  return { kind: null, start: async () => null, stop: async () => {} };
}

// What the browser throws when a file changed between the snapshot and its read.
const STALE = new Set(['NotReadableError', 'NotFoundError']);

// The next slice of a backlog is read once the page has had a moment with nothing to
// do, by then it has counted the lines of the slice before (at the latest after a
// second): read ahead of the counting, a burst piled up in memory and the page's
// garbage collections held it for 60-75 ms.
const nextSlice = () =>
  new Promise((resolve) => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(() => resolve(), { timeout: 1000 });
    else setTimeout(resolve, 0);
  });

// Follows a File System Access handle: the file as it is at each look.
export class HandleFollower {
  constructor(handle, { whole = false, pollMs = POLL_MS } = {}) {
    this.handle = handle;
    this.name = handle.name || 'chat.log';
    this.whole = whole;
    this.pollMs = pollMs;
    this.offset = 0;
    this.tail = new Uint8Array(0);
    this.timer = null;
    this.stopped = false;
    this.gone = false;
    this.feed = publishLogFeed();
    this.lines = null;
  }

  async start() {
    const file = await this.handle.getFile();
    await this.#begin(file, this.whole);
    this.#status('following', '');
    try {
      await this.#read(file, false);
    } catch (err) {
      if (!STALE.has(err?.name)) throw err;
    }
    this.#schedule();
  }

  stop(message = '') {
    if (this.stopped) return;
    this.stopped = true;
    clearTimeout(this.timer);
    this.#status('stopped', message);
  }

  #status(state, message) {
    this.feed.setStatus({ following: state !== 'stopped', state, name: this.name, message });
  }

  async #begin(file, fromStart) {
    const sniffed = sniff(new Uint8Array(await file.slice(0, 3).arrayBuffer()));
    this.lines = new ByteLines(sniffed.encoding);
    this.offset = fromStart ? sniffed.skip : Math.max(file.size, sniffed.skip);
    this.tail = new Uint8Array(0);
  }

  #schedule() {
    if (!this.stopped) this.timer = setTimeout(() => this.#look(), this.pollMs);
  }

  async #look() {
    try {
      let file;
      try {
        file = await this.handle.getFile();
      } catch (err) {
        if (err?.name === 'NotFoundError') {
          this.gone = true;
          this.#status('waiting', `Waiting for ${this.name} to come back`);
          return;
        }
        if (err?.name === 'TypeMismatchError') return this.stop(`${this.name} has become a folder \u2014 following stopped`);
        if (err?.name === 'NotAllowedError' || err?.name === 'SecurityError')
          return this.stop(`${this.name} cannot be read (permission denied) \u2014 following stopped`);
        if (STALE.has(err?.name)) return; // being written: the next look
        return this.stop(`${this.name} cannot be read (${err?.message ?? err}) \u2014 following stopped`);
      }
      if (this.gone) {
        this.gone = false;
        await this.#begin(file, true);
        this.#status('following', `${this.name} is back \u2014 reading it from the start`);
        await this.#read(file, true);
      } else {
        await this.#read(file, false);
      }
    } catch (err) {
      // The snapshot taken went stale under the read (the game wrote on): the next
      // look takes a fresh one, and says so if the file is gone.
      if (!STALE.has(err?.name)) this.stop(`${this.name} cannot be read (${err?.message ?? err}) \u2014 following stopped`);
    } finally {
      this.#schedule();
    }
  }

  // Whether the file still holds the last bytes read where they were.
  async #holdsTail(file) {
    if (!this.tail.length) return true;
    if (file.size < this.offset) return false;
    const now = new Uint8Array(await file.slice(this.offset - this.tail.length, this.offset).arrayBuffer());
    return now.length === this.tail.length && now.every((b, i) => b === this.tail[i]);
  }

  async #read(file, restart) {
    if (this.stopped) return;
    if (file.size < this.offset || !(await this.#holdsTail(file))) {
      await this.#begin(file, true);
      restart = true;
      this.#status('following', `${this.name} got shorter \u2014 reading it again from the start`);
    }
    if (restart) this.feed.lines([], 0, true);
    while (this.offset < file.size && !this.stopped) {
      const end = Math.min(file.size, this.offset + SLICE_BYTES);
      const bytes = new Uint8Array(await file.slice(this.offset, end).arrayBuffer());
      if (!bytes.length) break;
      this.offset += bytes.length;
      this.tail = bytes.slice(Math.max(0, bytes.length - TAIL_BYTES));
      const lines = this.lines.push(bytes);
      const skipped = this.lines.takeSkipped();
      for (let i = 0; i < lines.length; i += BATCH_LINES) {
        this.feed.lines(lines.slice(i, i + BATCH_LINES), i === 0 ? skipped : 0, false);
      }
      if (this.offset < file.size) await nextSlice();
    }
  }
}
