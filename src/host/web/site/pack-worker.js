// Reads packs for the page, in a worker: libarchive.js's WebAssembly build
// of libarchive (libarchive/, from the npm package, MIT licence), driven
// here header by header so that a pass keeps the bounds the native reader
// keeps (src/pc/dos_pack.h): headers read, bytes decompressed, the bytes a
// member is held up to, the bytes kept on the way. The request comes from
// page.js; the answer goes back to the program's dos_pack_web.cpp.
//
// A request: { id, bytes, target, packsInside, memberLimit, passBytes,
// maxHeaders, cacheBytes, extensions, name }. `target` -1 lists the pack,
// -2 only tells whether the bytes are one, N reads member N.
// The answer: { id, status: "ok" | "nopack" | "failed", error, stop,
// entries: [{ path (bytes), type (0 other, 1 directory, 2 regular), size,
// data (bytes, when read), pack }] }.
import libarchive from './libarchive/libarchive.js';

const kFile = 0x8000;
const kDirectory = 0x4000;
const kMaxPathBytes = 4097;  // one past what the tree takes: longer is left out there
const kLocale = 'en_US.UTF-8';

// Its messages go nowhere: what matters comes back in the answer.
const ready = libarchive({ print: () => {}, printErr: () => {} });

function cString(m, text) {
  const bytes = new TextEncoder().encode(text);
  const at = m._malloc(bytes.length + 1);
  m.HEAPU8.set(bytes, at);
  m.HEAPU8[at + bytes.length] = 0;
  return at;
}

function bytesAt(m, at, cap) {
  let end = at;
  while (end - at < cap && m.HEAPU8[end] !== 0) {
    end++;
  }
  return m.HEAPU8.slice(at, end);
}

function errorOf(m, archive) {
  const at = m._archive_error_string(archive);
  return at === 0 ? null : new TextDecoder().decode(bytesAt(m, at, 512));
}

// Where passing over a member is a seek in the pack (each member on its own,
// nothing compressed around them): ZIP, LZH, a plain TAR, ISO 9660. In any
// other pack a member passed over is decompressed, and counts.
function skipIsSeek(b) {
  const at = (offset, text) => [...text].every((c, i) => b[offset + i] === c.charCodeAt(0));
  return (at(0, 'PK') && (b[2] === 3 || b[2] === 5 || b[2] === 7)) ||
         ((at(2, '-lh') || at(2, '-lz')) && b[6] === 0x2d) || at(257, 'ustar') ||
         at(32769, 'CD001');
}

function hasPackName(path, extensions) {
  let start = path.length;
  while (start > 0 && path[start - 1] !== 0x2f && path[start - 1] !== 0x5c) {
    start--;
  }
  const name = String.fromCharCode(...path.subarray(start)).toUpperCase();
  const dot = name.lastIndexOf('.');
  return dot > 0 && extensions.includes(name.substring(dot + 1));
}

// Whether the bytes at `at` are a pack libarchive reads.
function recognise(m, at, size, locale) {
  const archive = m._archive_open(at, size, 0, locale);
  const pack = errorOf(m, archive) === null;
  m._archive_close(archive);
  return pack;
}

function pass(m, request) {
  const answer = { status: 'ok', error: null, stop: null, entries: [] };
  const size = request.bytes.length;
  const source = m._malloc(Math.max(size, 1));
  m.HEAPU8.set(request.bytes, source);
  const locale = cString(m, kLocale);
  const archive = m._archive_open(source, size, 0, locale);
  const seek = skipIsSeek(request.bytes);
  try {
    const opened = errorOf(m, archive);
    if (opened !== null) {
      return { status: 'nopack', error: opened, stop: null, entries: [] };
    }
    if (request.target === -2) {
      return answer;
    }
    const listing = request.target === -1;
    let used = 0;  // bytes decompressed in this pass
    let kept = 0;  // bytes of members read on the way in a listing
    const stop = (reason) => {
      if (listing) {
        answer.stop = reason;
      } else {
        answer.status = 'failed';
        answer.error = reason;
      }
    };
    for (let ordinal = 0; listing || ordinal <= request.target; ordinal++) {
      if (ordinal >= request.maxHeaders) {
        stop('more than ' + request.maxHeaders + ' members');
        break;
      }
      const e = m._get_next_entry(archive);
      if (e === 0) {
        // The end, or a header that could not be read.
        const error = errorOf(m, archive);
        if (error !== null || !listing) {
          stop(error || 'damaged');
        }
        break;
      }
      let pathAt = m._archive_entry_pathname(e);
      if (pathAt === 0) {
        pathAt = m._archive_entry_pathname_utf8(e);
      }
      const type = m._archive_entry_filetype(e) & 0xf000;
      const entry = {
        path: pathAt === 0 ? new Uint8Array(0) : bytesAt(m, pathAt, kMaxPathBytes),
        type: type === kDirectory ? 1 : type === kFile ? 2 : 0,
        // The low 32 bits of the size are all this build of libarchive
        // gives; a member past the bounds is read up to them only.
        size: m._archive_entry_size(e) >>> 0,
        data: null,
        pack: false,
      };
      answer.entries.push(entry);
      let want = -1;  // bytes to read, or -1 to pass over the member
      if (entry.type === 2 && !listing && ordinal === request.target) {
        // As far as the bounds reach: the rest reads as an error.
        want = Math.min(entry.size, request.memberLimit, Math.max(0, request.passBytes - used));
      } else if (entry.type === 2 && listing && entry.size <= request.memberLimit) {
        const inside = request.packsInside && hasPackName(entry.path, request.extensions);
        if (inside || kept + entry.size <= request.cacheBytes) {
          want = entry.size;
        }
      }
      if (want < 0) {
        if (!seek) {
          used += entry.size;
          if (used > request.passBytes) {
            stop('too much to decompress');
            break;
          }
        }
        if (m._archive_read_data_skip(archive) !== 0) {
          stop(errorOf(m, archive) || 'damaged');
          break;
        }
        continue;
      }
      used += want;
      if (used > request.passBytes) {
        stop('too much to decompress');
        break;
      }
      const at = m._get_filedata(archive, want);
      if (at < 0 || at === 0) {
        stop(errorOf(m, archive) || 'damaged');
        break;
      }
      entry.data = m.HEAPU8.slice(at, at + want);
      kept += want;
      if (listing && hasPackName(entry.path, request.extensions)) {
        entry.pack = recognise(m, at, want, locale);
      }
      m._free(at);
    }
    return answer;
  } finally {
    m._archive_close(archive);
    m._free(locale);
    m._free(source);
  }
}

self.onmessage = async (event) => {
  const request = event.data;
  let answer;
  try {
    answer = pass(await ready, request);
  } catch (error) {
    answer = { status: 'failed', error: 'the pack reader failed: ' + error, stop: null,
               entries: [] };
  }
  answer.id = request.id;
  const transfer = answer.entries.filter((e) => e.data !== null).map((e) => e.data.buffer);
  self.postMessage(answer, transfer);
};
