// Zip files written and read one entry at a time over file objects, with the web view's own deflate
// (CompressionStream / DecompressionStream, "deflate-raw"): a large package never has to sit in the page's
// memory whole, and reading an entry stops as soon as it gives more than the zip's directory says it holds.
// Loaded before zqu.js. Adds to window.ZQU:
//   zip.writer(date) → {add(name, source, store), folder(name), finish(type)}   entries in the order added;
//                      source is a file object, bytes or text; deflated unless `store`; every entry carries
//                      `date`; finish → the zip as a file object of that type
//   zip.directory(file) → [{name, method, flags, crc, packed, size, at}] from the central directory, or
//                      null when the file has none that can be read
//   zip.read(file, entry) → the entry's bytes as a list of pieces {chunks, size}; fails with code "big" when
//                      it unpacks to more than its declared size, "damaged" when it is cut short, fails its
//                      check sum, or is stored in a way this reader does not read
//   zip.crc32(bytes, crc)  the zip check sum, continued from crc (0 to start)
(function () {
  'use strict';
  var ZQU = window.ZQU = window.ZQU || {};

  var LOCAL = 0x04034b50;
  var CENTRAL = 0x02014b50;
  var END = 0x06054b50;
  var UTF8_NAMES = 0x0800;
  var ENCRYPTED = 0x0001;
  var MAX_OFFSET = 0xffffffff;
  var MAX_ENTRIES = 0xffff;
  var END_SEARCH = 22 + 0xffff;  // the end record, after which only its comment may follow
  var INFLATE_SLICE = 0x4000;

  var TABLE = (function () {
    var t = new Uint32Array(256);
    for (var n = 0; n < 256; n++) {
      var c = n;
      for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c >>> 0;
    }
    return t;
  })();

  function crc32(bytes, crc) {
    var c = (crc ^ 0xffffffff) >>> 0;
    for (var i = 0; i < bytes.length; i++) c = TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function failure(code, msg) {
    var error = new Error(msg);
    error.code = code;
    return error;
  }

  // ---- writing ----

  // MS-DOS time and date, in UTC, from 1980 on.
  function dosStamp(date) {
    var d = date.getUTCFullYear() < 1980 ? new Date(Date.UTC(1980, 0, 1)) : date;
    return {
      time: (d.getUTCHours() << 11) | (d.getUTCMinutes() << 5) | (d.getUTCSeconds() >> 1),
      date: ((d.getUTCFullYear() - 1980) << 9) | ((d.getUTCMonth() + 1) << 5) | d.getUTCDate(),
    };
  }

  function header(size, fill) {
    var bytes = new Uint8Array(size);
    fill(new DataView(bytes.buffer));
    return bytes;
  }

  function writer(date) {
    var stamp = dosStamp(date || new Date());
    var pieces = [];
    var central = [];
    var offset = 0;
    var count = 0;
    var chain = Promise.resolve();

    function record(name, method, crc, packed, size, dir) {
      var nameBytes = new TextEncoder().encode(name);
      if (offset + 30 + nameBytes.length + packed > MAX_OFFSET || count + 1 > MAX_ENTRIES) {
        throw failure('big', 'This page is too large to pack into one file.');
      }
      var local = header(30, function (v) {
        v.setUint32(0, LOCAL, true);
        v.setUint16(4, method ? 20 : 10, true);
        v.setUint16(6, UTF8_NAMES, true);
        v.setUint16(8, method, true);
        v.setUint16(10, stamp.time, true);
        v.setUint16(12, stamp.date, true);
        v.setUint32(14, crc, true);
        v.setUint32(18, packed, true);
        v.setUint32(22, size, true);
        v.setUint16(26, nameBytes.length, true);
      });
      central.push(header(46, function (v) {
        v.setUint32(0, CENTRAL, true);
        v.setUint16(4, 20, true);
        v.setUint16(6, method ? 20 : 10, true);
        v.setUint16(8, UTF8_NAMES, true);
        v.setUint16(10, method, true);
        v.setUint16(12, stamp.time, true);
        v.setUint16(14, stamp.date, true);
        v.setUint32(16, crc, true);
        v.setUint32(20, packed, true);
        v.setUint32(24, size, true);
        v.setUint16(28, nameBytes.length, true);
        v.setUint32(38, dir ? 0x10 : 0, true);
        v.setUint32(42, offset, true);
      }), nameBytes);
      pieces.push(local, nameBytes);
      offset += 30 + nameBytes.length + packed;
      count++;
    }

    // Bytes already in memory go to the compressor at once; a file object is streamed through it, its check
    // sum and size taken on the way, so a large original is never read whole. The packed bytes stay a file
    // object either way.
    function addBytes(name, bytes, store) {
      var crc = crc32(bytes, 0);
      if (store) {
        record(name, 0, crc, bytes.length, bytes.length, false);
        pieces.push(bytes);
        return Promise.resolve();
      }
      var deflate = new CompressionStream('deflate-raw');
      var input = deflate.writable.getWriter();
      input.write(bytes).catch(function () {});
      input.close().catch(function () {});
      return new Response(deflate.readable).blob().then(function (packed) {
        record(name, 8, crc, packed.size, bytes.length, false);
        pieces.push(packed);
      });
    }

    function addBlob(name, blob, store) {
      var crc = 0;
      var size = 0;
      var body = blob.stream().pipeThrough(new TransformStream({
        transform: function (chunk, out) {
          crc = crc32(chunk, crc);
          size += chunk.length;
          out.enqueue(chunk);
        },
      }));
      if (!store) body = body.pipeThrough(new CompressionStream('deflate-raw'));
      return new Response(body).blob().then(function (packed) {
        record(name, store ? 0 : 8, crc, packed.size, size, false);
        pieces.push(packed);
      });
    }

    function addNow(name, source, store) {
      if (source instanceof Blob) return addBlob(name, source, store);
      return addBytes(name, typeof source === 'string' ? new TextEncoder().encode(source) : source, store);
    }

    function add(name, source, store) {
      chain = chain.then(function () { return addNow(name, source, store); });
      return chain;
    }

    function folder(name) {
      chain = chain.then(function () { record(name, 0, 0, 0, 0, true); });
      return chain;
    }

    function finish(type) {
      return chain.then(function () {
        var size = central.reduce(function (n, b) { return n + b.length; }, 0);
        var end = header(22, function (v) {
          v.setUint32(0, END, true);
          v.setUint16(8, count, true);
          v.setUint16(10, count, true);
          v.setUint32(12, size, true);
          v.setUint32(16, offset, true);
        });
        return new Blob(pieces.concat(central, [end]), { type: type || '' });
      });
    }

    return { add: add, folder: folder, finish: finish };
  }

  // ---- reading ----

  function bytesAt(blob, from, to) {
    return blob.slice(from, to).arrayBuffer().then(function (buf) { return new Uint8Array(buf); });
  }

  function directory(blob) {
    var tailFrom = Math.max(0, blob.size - END_SEARCH);
    return bytesAt(blob, tailFrom, blob.size).then(function (tail) {
      var v = new DataView(tail.buffer);
      var at = tail.length - 22;
      while (at >= 0 && v.getUint32(at, true) !== END) at--;
      if (at < 0) return null;
      var count = v.getUint16(at + 10, true);
      var size = v.getUint32(at + 12, true);
      var start = v.getUint32(at + 16, true);
      if (start + size > tailFrom + at) return null;
      return bytesAt(blob, start, start + size).then(function (dir) {
        return entriesOf(dir, count);
      });
    });
  }

  function entriesOf(dir, count) {
    var v = new DataView(dir.buffer);
    var decoder = new TextDecoder('utf-8');
    var entries = [];
    var at = 0;
    for (var i = 0; i < count; i++) {
      if (at + 46 > dir.length || v.getUint32(at, true) !== CENTRAL) return null;
      var nameLength = v.getUint16(at + 28, true);
      if (at + 46 + nameLength > dir.length) return null;
      entries.push({
        name: decoder.decode(dir.subarray(at + 46, at + 46 + nameLength)),
        flags: v.getUint16(at + 8, true),
        method: v.getUint16(at + 10, true),
        crc: v.getUint32(at + 16, true),
        packed: v.getUint32(at + 20, true),
        size: v.getUint32(at + 24, true),
        at: v.getUint32(at + 42, true),
      });
      at += 46 + nameLength + v.getUint16(at + 30, true) + v.getUint16(at + 32, true);
    }
    return entries;
  }

  function damaged() {
    return failure('damaged', 'damaged');
  }

  // Where the entry's data starts: after its local header, whose name and extra field may differ in length
  // from the directory's.
  function dataOf(blob, entry) {
    if (entry.flags & ENCRYPTED || (entry.method !== 0 && entry.method !== 8)) return Promise.reject(damaged());
    return bytesAt(blob, entry.at, entry.at + 30).then(function (local) {
      var v = new DataView(local.buffer);
      if (local.length < 30 || v.getUint32(0, true) !== LOCAL) throw damaged();
      var start = entry.at + 30 + v.getUint16(26, true) + v.getUint16(28, true);
      if (start + entry.packed > blob.size) throw damaged();
      return blob.slice(start, start + entry.packed);
    });
  }

  // The packed bytes go to the inflater a slice at a time, and each slice is inflated only as its output is
  // read: a slice can't unpack to more than about a thousand times its size before the count stops it.
  function inflate(packed) {
    var inflater = new DecompressionStream('deflate-raw');
    var input = inflater.writable.getWriter();
    for (var i = 0; i < packed.length; i += INFLATE_SLICE) input.write(packed.subarray(i, i + INFLATE_SLICE)).catch(function () {});
    input.close().catch(function () {});
    return inflater.readable.getReader();
  }

  function read(blob, entry) {
    return dataOf(blob, entry).then(function (data) {
      return data.arrayBuffer();
    }).then(function (buf) {
      var packed = new Uint8Array(buf);
      if (entry.method === 0) {
        if (packed.length !== entry.size || crc32(packed, 0) !== entry.crc) throw damaged();
        return { chunks: [packed], size: packed.length };
      }
      var reader = inflate(packed);
      var chunks = [];
      var size = 0;
      var crc = 0;
      function next() {
        return reader.read().then(function (step) {
          if (step.done) {
            if (size !== entry.size || crc !== entry.crc) throw damaged();
            return { chunks: chunks, size: size };
          }
          size += step.value.length;
          if (size > entry.size) {
            reader.cancel().catch(function () {});
            throw failure('big', 'big');
          }
          crc = crc32(step.value, crc);
          chunks.push(step.value);
          return next();
        }, function () {
          throw damaged();
        });
      }
      return next();
    });
  }

  ZQU.zip = { writer: writer, directory: directory, read: read, crc32: crc32 };
})();
