// The feed: the lines of the chat log being followed, and the changes of the following's
// state, for any page that wants them (the log reader, the live meter), wherever they
// come from. In the desktop program the host follows the file and sends its events to
// every window that listens; in a browser the page that follows publishes here, to its
// own listeners and, over a BroadcastChannel named "orrim-log", to the pages of the
// same origin.
//
// What a listener hears:
//   lines({ lines, skipped, restart })  complete lines in order (see LiveLog.add)
//   reset()                             a new following session: start counting anew
//   status({ following, state, name, message, lines, again })
// A page that starts listening while a session runs first hears reset(), then the
// session's latest lines (up to 20,000), then the lines that follow them.
//
// On the channel: { type: 'lines', from, session, seq, lines, skipped, restart },
// { type: 'status', from, session, ...status }, { type: 'hello', from } (a page that
// opens late) and { type: 'recent', from, to, session, seq, lines, skipped, status }.

export const FEED_CHANNEL = 'orrim-log';
// What a session keeps for a page that opens late.
export const RECENT_LINES = 20000;
export const RECENT_BYTES = 4 << 20;

const pageId = Math.random().toString(36).slice(2) + Date.now().toString(36);

function bridge() {
  const b = typeof window !== 'undefined' ? window.__VEMMO__ : undefined;
  return typeof b?.invoke === 'function' && typeof b?.windows?.self === 'function' ? b : null;
}

// Batches of a session in order: a batch out of order asks for the session's recent
// lines again. Until those have come, batches wait.
class Sequencer {
  constructor(handlers, askRecent) {
    this.handlers = handlers;
    this.askRecent = askRecent;
    this.session = undefined;
    this.seq = 0;
    this.synced = false;
    this.waiting = [];
  }

  batch(b) {
    if (!this.synced) {
      this.waiting.push(b);
      return;
    }
    if (b.session !== this.session) {
      this.session = b.session;
      this.seq = 0;
      this.handlers.reset?.();
    }
    if (b.seq <= this.seq) return;
    if (b.seq !== this.seq + 1) {
      this.resync();
      return;
    }
    this.seq = b.seq;
    this.handlers.lines?.({ lines: b.lines, skipped: b.skipped || 0, restart: Boolean(b.restart) });
  }

  // A status of a session not seen yet: the session began (it may have no lines
  // yet), so counting starts anew now rather than at its first batch.
  status(s) {
    if (!this.synced || s?.session === undefined || s.session === null || s.session === this.session) return;
    this.session = s.session;
    this.seq = 0;
    this.handlers.reset?.();
  }

  recent(r) {
    this.session = r.session;
    this.seq = r.seq;
    this.synced = true;
    this.handlers.reset?.();
    if (r.lines?.length) this.handlers.lines?.({ lines: r.lines, skipped: r.skipped || 0, restart: false });
    const waiting = this.waiting;
    this.waiting = [];
    for (const b of waiting) this.batch(b);
  }

  resync() {
    this.synced = false;
    this.waiting = [];
    this.askRecent();
  }
}

// In a browser: what this page publishes reaches its own listeners directly.
const local = new Set();

// Listens to the feed; returns { close() }.
export function listenToLogFeed(handlers) {
  const host = bridge();
  return host ? listenToHost(host, handlers) : listenInBrowser(handlers);
}

// The host sends a batch's `count` lines as one text joined by line feeds: one string
// crosses into the page, not a thousand. Taken as a thousand strings each, a burst's
// batches held the desktop window's page for up to 60 ms at a time.
function hostBatch(payload) {
  const { text, count, ...batch } = payload;
  return { ...batch, lines: count ? text.split('\n') : [] };
}

function listenToHost(host, handlers) {
  const self = host.windows.self();
  let closed = false;
  const unlisteners = [];
  const askRecent = () =>
    host.invoke('log.follow_recent').then(
      (r) => !closed && seq.recent(r),
      (err) => console.warn('Could not read the followed chat.log:', err),
    );
  const seq = new Sequencer(handlers, askRecent);
  const status = (s) => {
    seq.status(s);
    handlers.status?.(s);
  };
  for (const [event, fn] of [
    ['log://lines', (e) => seq.batch(hostBatch(e.payload))],
    ['log://follow', () => host.invoke('log.follow_state').then(status, () => {})],
  ]) {
    Promise.resolve(self.listen(event, (e) => !closed && fn(e))).then((off) => unlisteners.push(off));
  }
  host
    .invoke('log.follow_listen', undefined, { on: true })
    .then(() => Promise.all([host.invoke('log.follow_state').then(status), askRecent()]))
    .catch((err) => console.warn('Could not listen to the followed chat.log:', err));
  return {
    close() {
      closed = true;
      for (const off of unlisteners) if (typeof off === 'function') off();
      host.invoke('log.follow_listen', undefined, { on: false }).catch(() => {});
    },
  };
}

function listenInBrowser(handlers) {
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(FEED_CHANNEL) : null;
  const seq = new Sequencer(handlers, () => {
    if (publisher) seq.recent(publisher.recent());
    else channel?.postMessage({ type: 'hello', from: pageId });
  });
  const listener = {
    lines: (b) => seq.batch(b),
    status: (s) => {
      seq.status(s);
      handlers.status?.(s);
    },
  };
  local.add(listener);
  if (channel) {
    channel.onmessage = ({ data }) => {
      if (!data || data.from === pageId) return;
      if (data.type === 'lines') listener.lines(data);
      else if (data.type === 'status') listener.status(data);
      else if (data.type === 'recent' && data.to === pageId) {
        seq.recent(data);
        if (data.status) listener.status(data.status);
      }
    };
  }
  if (publisher) {
    seq.recent(publisher.recent());
    listener.status({ ...publisher.status });
  } else {
    // Nothing yet; a page of the origin that follows answers the hello.
    seq.recent({ session: undefined, seq: 0, lines: [] });
    channel?.postMessage({ type: 'hello', from: pageId });
  }
  return {
    close() {
      local.delete(listener);
      channel?.close();
    },
  };
}

// The page's own publishing, in a browser: one session at a time.
let publisher = null;

class Publisher {
  constructor() {
    this.channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(FEED_CHANNEL) : null;
    this.session = `${pageId}-${Date.now().toString(36)}`;
    this.seq = 0;
    this.ring = [];
    this.ringBytes = 0;
    this.skipped = 0;
    this.status = { following: false, state: 'stopped', name: null, message: '', lines: 0, again: null };
    if (this.channel) {
      this.channel.onmessage = ({ data }) => {
        if (data?.type !== 'hello' || data.from === pageId) return;
        this.channel.postMessage({ type: 'recent', from: pageId, to: data.from, ...this.recent(), status: this.status });
      };
    }
  }

  recent() {
    return { session: this.session, seq: this.seq, lines: this.ring.slice(), skipped: this.skipped };
  }

  lines(lines, skipped, restart) {
    for (const line of lines) {
      this.ring.push(line);
      this.ringBytes += line.length;
    }
    let drop = 0;
    while (this.ring.length - drop > RECENT_LINES || (this.ringBytes > RECENT_BYTES && this.ring.length - drop > 1)) {
      this.ringBytes -= this.ring[drop++].length;
    }
    if (drop) this.ring.splice(0, drop);
    this.skipped += skipped;
    this.status.lines += lines.length;
    const batch = { type: 'lines', from: pageId, session: this.session, seq: ++this.seq, lines, skipped, restart };
    for (const l of local) l.lines(batch);
    this.channel?.postMessage(batch);
  }

  setStatus(status) {
    Object.assign(this.status, status);
    const message = { type: 'status', from: pageId, session: this.session, ...this.status };
    for (const l of local) l.status({ ...this.status });
    this.channel?.postMessage(message);
  }

  close() {
    this.channel?.close();
  }
}

// Starts a new session of this page's own publishing: { lines(lines, skipped,
// restart), setStatus(status), close() }.
export function publishLogFeed() {
  publisher?.close();
  publisher = new Publisher();
  return publisher;
}
