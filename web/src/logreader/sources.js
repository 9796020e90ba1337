// Where the bytes of a chosen chat.log come from: a File picked or dropped in the
// page, a File System Access handle (the file as it is at each read), or the desktop
// host, which serves the file the user chose in its own dialog. Each is described by
// a plain object the log reader's worker can be sent (sourceFrom turns it into a
// source), and every failure comes out as a LogReadError the page can put into words.

// Why a read of the chosen file failed, in terms the page can put into words:
// "changed" (the file is no longer the one that was chosen, so its bytes cannot be
// had), "gone" (it can no longer be opened at all), "cut-short" (it ended before
// the size it had when the read began; `read` and `size` say how far it came) and
// "failed" (anything else).
export class LogReadError extends Error {
  constructor(code, message, details = {}) {
    super(message);
    this.name = 'LogReadError';
    this.code = code;
    Object.assign(this, details);
  }

  static cutShort(name, read, size) {
    return new LogReadError('cut-short', `${name} ended after ${read} of its ${size} bytes`, { read, size });
  }
}

const changed = (name) => new LogReadError('changed', `${name} changed after it was chosen`);

// What the browser throws when a chosen file cannot be had as it was.
function fileError(err, name) {
  if (err instanceof LogReadError || err?.name === 'AbortError') return err;
  if (err?.name === 'NotReadableError') return changed(name);
  if (err?.name === 'NotFoundError') return new LogReadError('gone', `${name} is no longer there`);
  return err;
}

// The bytes of `blob` from `start` up to `end`, in pieces of at most `maxBytes`. A
// file's stream breaks off once the file on disk is not the one the File stands for
// any more (Chromium says no more than "network error").
async function* blobChunks(blob, start, end, maxBytes, name) {
  if (start >= end) return;
  const reader = blob.slice(start, end).stream().getReader();
  try {
    for (;;) {
      let next;
      try {
        next = await reader.read();
      } catch (err) {
        throw err?.name === 'AbortError' ? err : changed(name);
      }
      const { done, value } = next;
      if (done) return;
      if (value.length <= maxBytes) yield value;
      else for (let at = 0; at < value.length; at += maxBytes) yield value.subarray(at, Math.min(value.length, at + maxBytes));
    }
  } finally {
    // Stops the reading when the bytes turn out not to be UTF-8, or the read is cut off.
    reader.cancel().catch(() => {});
  }
}

// Sources of a log's bytes. open() resolves to the size the log has as the read
// begins and chunks(maxBytes), its bytes up to that size in pieces of at most
// maxBytes; a read that has to start again (in another encoding) calls chunks again.

// A File or Blob: the bytes it had when it was chosen. Once the file on disk has
// changed the browser refuses them.
export function blobSource(file) {
  const name = file.name || 'chat.log';
  return {
    name,
    async open() {
      const size = file.size;
      return {
        size,
        async *chunks(maxBytes) {
          try {
            yield* blobChunks(file, 0, size, maxBytes, name);
          } catch (err) {
            throw fileError(err, name);
          }
        },
      };
    },
  };
}

// The more failures in a row, with no byte read between them, before a file that
// keeps changing under the read is given up.
const MAX_REOPENS = 4;

// A File System Access handle: the file as it is when the read begins. The game
// appends to its log all the time, and the browser refuses a snapshot's bytes once
// the file has changed; the read then takes a fresh snapshot and goes on where it
// was. Appended bytes leave the ones read unchanged; a file that is now shorter
// than what was read has been cut short.
export function handleSource(handle) {
  const name = handle.name || 'chat.log';
  const snapshot = async () => {
    try {
      return await handle.getFile();
    } catch (err) {
      throw fileError(err, name);
    }
  };
  return {
    name,
    async open() {
      let file = await snapshot();
      const size = file.size;
      return {
        size,
        async *chunks(maxBytes) {
          let at = 0;
          let failures = 0;
          while (at < size) {
            try {
              for await (const bytes of blobChunks(file, at, size, maxBytes, name)) {
                at += bytes.length;
                failures = 0;
                yield bytes;
              }
              if (at < size) throw LogReadError.cutShort(name, at, size);
            } catch (err) {
              const why = fileError(err, name);
              if (!(why instanceof LogReadError) || why.code !== 'changed' || ++failures > MAX_REOPENS) throw why;
              file = await snapshot();
              if (file.size < at) throw LogReadError.cutShort(name, file.size, size);
            }
          }
        },
      };
    },
  };
}

// A log the desktop host serves: its current bytes, streamed, with the size it has
// when the request starts as the Content-Length. 404: the host no longer knows the
// token (another file was chosen since).
export function urlSource(url, name = 'chat.log') {
  const request = async (signal) => {
    const response = await fetch(url, { cache: 'no-store', signal });
    if (response.status === 404) throw new LogReadError('gone', `${name} is no longer offered by the host`);
    if (!response.ok || !response.body) throw new LogReadError('failed', `${name}: HTTP ${response.status}`);
    return response;
  };
  return {
    name,
    async open({ signal } = {}) {
      let response = await request(signal);
      const declared = Number(response.headers.get('content-length'));
      const size = Number.isSafeInteger(declared) && declared >= 0 ? declared : Infinity;
      return {
        size,
        async *chunks(maxBytes) {
          const reader = (response ?? (await request(signal))).body.getReader();
          response = null;
          let at = 0;
          try {
            while (at < size) {
              let next;
              try {
                next = await reader.read();
              } catch (err) {
                // A body that breaks off before its declared length: the file got
                // shorter while the host was sending it.
                if (err?.name === 'AbortError' || at === 0) throw err;
                throw LogReadError.cutShort(name, at, size);
              }
              const { done, value } = next;
              if (done) break;
              // Bytes past the size the read began with are not part of this read.
              const bytes = value.length > size - at ? value.subarray(0, size - at) : value;
              at += bytes.length;
              for (let i = 0; i < bytes.length; i += maxBytes) yield bytes.subarray(i, Math.min(bytes.length, i + maxBytes));
            }
          } finally {
            reader.cancel().catch(() => {});
          }
        },
      };
    },
  };
}

// The source a description names: { kind: 'file', file }, { kind: 'handle', handle }
// or { kind: 'url', url, name }; a bare { file } is a file.
export function sourceFrom(spec) {
  if (spec?.kind === 'handle') return handleSource(spec.handle);
  if (spec?.kind === 'url') return urlSource(spec.url, spec.name);
  return blobSource(spec.file);
}
