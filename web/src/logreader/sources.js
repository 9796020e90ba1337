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

// The most bytes of a file read at a time.
const READ_BYTES = 1 << 20;

// The bytes of `blob` from `start` up to `end`, in pieces of at most `maxBytes`. Each
// piece is only good until the next is asked for: the reading reuses one buffer
// where it can. A File whose file on disk has changed since it was chosen gives no
// more bytes.
async function* blobChunks(blob, start, end, maxBytes, name) {
  const part = blob.slice(start, end);
  const pieces = fillsOurBuffer() ? fromStream(part.stream().getReader({ mode: 'byob' })) : fromSlices(part);
  try {
    for await (const bytes of pieces) {
      if (bytes.length <= maxBytes) yield bytes;
      else for (let i = 0; i < bytes.length; i += maxBytes) yield bytes.subarray(i, Math.min(bytes.length, i + maxBytes));
    }
  } catch (err) {
    // Whatever the browser calls it (WebKit says "not found" of a file that was only
    // written to), the file is no longer the one chosen.
    throw err?.name === 'AbortError' ? err : changed(name);
  }
}

// Whether a blob's stream can fill a buffer of ours (Chromium's can): nothing is then
// left behind for the collector, however long the file. Asked of an empty blob,
// since merely making the stream of a file sets WebKit reading all of it.
let byob = null;
function fillsOurBuffer() {
  if (byob === null) {
    try {
      new Blob([]).stream().getReader({ mode: 'byob' }).releaseLock();
      byob = true;
    } catch (_) {
      byob = false;
    }
  }
  return byob;
}

async function* fromStream(reader) {
  let buffer = new ArrayBuffer(READ_BYTES);
  try {
    for (;;) {
      const { done, value } = await reader.read(new Uint8Array(buffer));
      if (done) return;
      yield value;
      buffer = value.buffer;
    }
  } finally {
    reader.cancel().catch(() => {});
  }
}

// Elsewhere (WebKit) a slice at a time: WebKit's stream of a file runs ahead of its
// reader, and its network process holds what the reader has not taken yet (a
// quarter of a 1 GB file, measured). Each slice's memory is given back as soon as
// the reader is done with it (transferring a buffer detaches it), rather than when
// the collector comes round: tens of megabytes sooner on a long file.
async function* fromSlices(blob) {
  for (let at = 0; at < blob.size; at += READ_BYTES) {
    const bytes = new Uint8Array(await blob.slice(at, at + READ_BYTES).arrayBuffer());
    // A file that has become shorter gives a short slice, or none at all.
    const short = bytes.length < Math.min(READ_BYTES, blob.size - at);
    yield bytes;
    if (typeof bytes.buffer.transfer === 'function') bytes.buffer.transfer(0);
    if (short) return;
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

// A log the desktop host serves: its current bytes, asked for a slice at a time
// ("Range: bytes=a-b", answered 206 with the file's size in Content-Range). WebKit
// does not hold back a custom scheme's reply for a page that reads it slowly, so a
// whole-body read of a file of hundreds of megabytes would pile up in the web
// process; one slice at a time keeps it to a slice, and each slice's memory is given
// back as soon as the reader is done with it (transferring a buffer detaches it)
// rather than when the collector comes round. A server that ignores Range answers
// 200 with the whole file, which is then streamed as it comes. The size the file has
// at the first answer is the size of the read; fewer bytes than that (a slice that
// comes back short, a body that breaks off, or 416 for a slice past the end) mean
// the file got shorter meanwhile. 404: the host no longer knows the token (another
// file was chosen since).
const RANGE_BYTES = READ_BYTES;

export function urlSource(url, name = 'chat.log') {
  const request = async (signal, from, to) => {
    const response = await fetch(url, { cache: 'no-store', signal, headers: { Range: `bytes=${from}-${to}` } });
    if (response.status === 404) throw new LogReadError('gone', `${name} is no longer offered by the host`);
    if (response.status !== 416 && (!response.ok || !response.body)) {
      throw new LogReadError('failed', `${name}: HTTP ${response.status}`);
    }
    return response;
  };
  const slice = (signal, at, size) => request(signal, at, Math.min(size, at + RANGE_BYTES) - 1);
  // The size of the whole file, as an answer gives it.
  const sizeOf = (response) => {
    const whole =
      response.status === 200
        ? Number(response.headers.get('content-length'))
        : Number((response.headers.get('content-range') || '').split('/')[1]);
    return Number.isSafeInteger(whole) && whole >= 0 ? whole : Infinity;
  };
  // A whole-file answer, streamed up to `size` bytes; resolves to the bytes read.
  async function* streamed(response, size, maxBytes, counted) {
    const reader = response.body.getReader();
    try {
      while (counted.bytes < size) {
        let next;
        try {
          next = await reader.read();
        } catch (err) {
          // A body that breaks off: the file got shorter while the host was sending it.
          if (err?.name === 'AbortError') throw err;
          return;
        }
        if (next.done) return;
        const bytes = next.value.length > size - counted.bytes ? next.value.subarray(0, size - counted.bytes) : next.value;
        counted.bytes += bytes.length;
        for (let i = 0; i < bytes.length; i += maxBytes) yield bytes.subarray(i, Math.min(bytes.length, i + maxBytes));
      }
    } finally {
      reader.cancel().catch(() => {});
    }
  }
  return {
    name,
    async open({ signal } = {}) {
      let first = await request(signal, 0, RANGE_BYTES - 1);
      const size = sizeOf(first);
      return {
        size,
        async *chunks(maxBytes) {
          let response = first ?? (await request(signal, 0, RANGE_BYTES - 1));
          first = null;
          let at = 0;
          while (at < size) {
            if (response.status === 416) {
              response.body?.cancel().catch(() => {});
              break;
            }
            if (response.status === 200) {
              const counted = { bytes: 0 };
              yield* streamed(response, size, maxBytes, counted);
              at = counted.bytes;
              if (size === Infinity) return;
              break;
            }
            const want = Math.min(size, at + RANGE_BYTES) - at;
            let buffer;
            try {
              buffer = await response.arrayBuffer();
            } catch (err) {
              if (err?.name === 'AbortError') throw err;
              break;
            }
            const got = Math.min(buffer.byteLength, want);
            const bytes = new Uint8Array(buffer, 0, got);
            for (let i = 0; i < got; i += maxBytes) yield bytes.subarray(i, Math.min(got, i + maxBytes));
            at += got;
            if (typeof buffer.transfer === 'function') buffer.transfer(0);
            if (got < want || at >= size) break;
            response = await slice(signal, at, size);
          }
          if (at < size) throw LogReadError.cutShort(name, at, size);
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
