// The desktop host's side of choosing a chat.log: its own file chooser, files dropped
// on the main window, and the route that serves the chosen file's current bytes. The
// host offers them to its main window only; elsewhere the page keeps to what the web
// view offers.

const ROUTE = '/__host/log-file/';

function bridgeParts() {
  const bridge = typeof window !== 'undefined' ? window.__VEMMO__ : undefined;
  if (typeof bridge?.invoke !== 'function') return null;
  let self;
  try {
    self = bridge.windows?.self?.() ?? null;
  } catch (_) {
    self = null;
  }
  return { bridge, self };
}

// What the page keeps of a file the host chose: the address of its bytes, its name
// and its size when it was chosen.
function chosenFrom({ token, name, size }) {
  return {
    kind: 'url',
    url: new URL(ROUTE + encodeURIComponent(String(token)), window.location.href).href,
    name: String(name || 'chat.log'),
    size: Number(size) || 0,
  };
}

// `present`: this is a desktop window. `offered`: the host chooses and serves files
// here (its main window); then `choose()` shows its chooser and resolves to the
// chosen file or null, and `onDrop(fn)` hears of files dropped on the window (or of
// { error } when a drop could not be taken). `ready` resolves to `offered`.
export function hostLogFiles() {
  const parts = bridgeParts();
  const host = {
    present: Boolean(parts),
    offered: false,
    ready: Promise.resolve(false),
    async choose() {
      const picked = await parts.bridge.invoke('log.choose');
      return picked ? chosenFrom(picked) : null;
    },
    onDrop(fn) {
      parts.self.listen('log://dropped', (event) => {
        const payload = event?.payload;
        if (payload?.error) fn({ error: String(payload.error) });
        else if (payload?.token != null) fn(chosenFrom(payload));
      });
    },
  };
  host.offered = parts?.self?.label === 'main';
  host.ready = Promise.resolve(host.offered);
  return host;
}
