// The desktop host's side of choosing a chat.log: its own file chooser, files dropped
// on the main window, and the route that serves the chosen file's current bytes. The
// page uses them only in the desktop main window, and only once the host has shown
// that it serves chosen files; elsewhere it keeps to what the web view offers.

const ROUTE = '/__host/log-file/';

function bridgeParts() {
  const bridge = typeof window !== 'undefined' ? window.__VEMMO__ : undefined;
  if (typeof bridge?.invoke !== 'function') return null;
  let self = null;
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

// A host that serves chosen files refuses a token it never gave; one that does not
// know the route answers with the tool page, as for any other unknown path.
async function hostServesFiles() {
  try {
    const response = await fetch(`${ROUTE}0`, { cache: 'no-store' });
    response.body?.cancel().catch(() => {});
    return !response.ok;
  } catch (_) {
    return false;
  }
}

// `present`: this is a desktop window. `ready` resolves to whether the host chooses
// and serves files here (also kept in `offered`); then `choose()` shows its chooser
// and resolves to the chosen file or null, and `onDrop(fn)` hears of files dropped
// on the window (or of { error } when a drop could not be taken).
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
  if (parts?.self?.label === 'main') {
    host.ready = hostServesFiles().then((offered) => (host.offered = offered));
  }
  return host;
}
