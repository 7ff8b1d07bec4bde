// The .zqu package: a Universal page and everything on it in one pkg, the page's layout, each block's editor
// records exactly as the editors store them, their original files and the pictures. Opening a package gives
// the page, every block, every record and every picture new ids, so one file opened twice gives two
// independent pages. Loaded after JSZip and pagestore.js.
// Adds to window.ZQU:
//   zqu.pack(page) → the package as a file object (the blocks' editors have written what they hold)
//   zqu.unpack(file | bytes, fallbackName) → the new page record, saved; a refused or failed file leaves
//                    nothing stored
//   zqu.MIME, zqu.fileName(page)
//   zqu.LIMITS     the most a package may hold: entries, blocks and unpacked bytes
(function () {
  'use strict';
  var ZQU = window.ZQU;

  var MIME = 'application/vnd.zq.universal+zip';
  var FORMAT = 'zq-universal';
  var VERSION = 1;
  var UNTITLED = 'Untitled page';
  var NOT_ZQU = 'This is not an ZQ Universal file.';
  var NEWER = 'This file was made by a newer version of Tarvel. Update the app to open it.';
  var DAMAGED = 'This file is damaged or incomplete, so it can’t be opened.';
  var OUTSIDE = 'This file names parts outside its package, so it is not opened.';
  var TOO_BIG = 'This file would unpack to more than Tarvel can hold, so it is not opened.';
  var TOO_MANY = 'This file holds more parts than a page can, so it is not opened.';
  var LIMITS = { entries: 20000, blocks: 1000, bytes: 1024 * 1024 * 1024 };
  var BACKGROUNDS = ['dots', 'grid', 'plain'];
  var ORIGINAL_EXT = { sheets: 'xlsx', slides: 'pptx', pdf: 'pdf' };
  var PICTURE_EXT = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/webp': 'webp',
    'image/svg+xml': 'svg', 'image/heic': 'heic' };
  var PICTURE_TYPE = { png: 'image/png', jpg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp',
    svg: 'image/svg+xml', heic: 'image/heic' };
  // Entry names this package's own writer makes; anything else in a layout is refused.
  var PART_PATH = /^components\/[A-Za-z0-9_-]+\/$/;
  var ORIGINAL_FILE = /^src\/[A-Za-z0-9_-]+\.[A-Za-z0-9]+$/;
  var ASSET_FILE = /^assets\/[A-Za-z0-9_-]+\.[A-Za-z0-9]+$/;
  var B64_CHUNK = 0x6000;  // a multiple of 3, so each piece encodes on its own
  var BLOB_STEP = 4 * 1024 * 1024;

  function failure(msg) {
    return new Error(msg);
  }

  function isObject(v) {
    return !!v && typeof v === 'object' && !Array.isArray(v);
  }

  function safeName(s) {
    return String(s).replace(/[^A-Za-z0-9_-]/g, '_');
  }

  function fileName(page) {
    var name = String((page && page.name) || UNTITLED).replace(/[\\/:*?"<>|]+/g, '_').trim();
    return (name || UNTITLED) + '.zqu';
  }

  function toBase64(bytes) {
    var pieces = [];
    for (var i = 0; i < bytes.length; i += B64_CHUNK) {
      pieces.push(btoa(String.fromCharCode.apply(null, bytes.subarray(i, i + B64_CHUNK))));
    }
    return pieces.join('');
  }

  function blobBytes(blob) {
    return blob.arrayBuffer().then(function (buf) { return new Uint8Array(buf); });
  }

  function inOrder(list, step) {
    return list.reduce(function (chain, item, i) {
      return chain.then(function () { return step(item, i); });
    }, Promise.resolve());
  }

  // ---- packing ----

  // Folders are written as empty entries where they first receive a file. Every entry carries the page's
  // own time, so packing an unchanged page gives the same bytes.
  function packageWriter(date) {
    var zip = new window.JSZip();
    var folders = {};
    function add(name, data, opts) {
      var steps = name.split('/');
      for (var i = 1; i < steps.length; i++) {
        var folder = steps.slice(0, i).join('/') + '/';
        if (folders[folder]) continue;
        folders[folder] = true;
        zip.file(folder, null, { dir: true, date: date, createFolders: false });
      }
      zip.file(name, data, Object.assign({ date: date, createFolders: false }, opts));
    }
    return { zip: zip, add: add };
  }

  function addOriginal(add, name, original) {
    if (typeof original.b64 === 'string') {
      add(name, original.b64, { base64: true });
      return Promise.resolve(true);
    }
    if (original.blob && typeof original.blob.arrayBuffer === 'function') {
      return blobBytes(original.blob).then(function (bytes) {
        add(name, bytes, { binary: true });
        return true;
      });
    }
    return Promise.resolve(false);
  }

  function packPart(w, block, copy, listed) {
    return ZQU.parts.collect(block.type, block.ref).then(function (part) {
      if (!part) return null;
      var folder = 'components/' + safeName(block.id) + '/';
      w.add(folder + 'part.json', JSON.stringify({ app: part.app, docs: part.docs, main: part.main }));
      var files = [];
      return inOrder(part.src, function (original) {
        var file = 'src/' + safeName(original.k) + '.' + (ORIGINAL_EXT[part.app] || 'bin');
        return addOriginal(w.add, folder + file, original).then(function (added) {
          if (added) files.push({ k: original.k, file: file });
        });
      }).then(function () {
        if (files.length) w.add(folder + 'src.json', JSON.stringify(files));
        copy.part = folder;
        listed.push({ block: block.id, app: part.app, name: part.docs.name || '', path: folder });
      });
    });
  }

  function packPicture(w, block, copy) {
    return ZQU.assets.get(block.asset).then(function (asset) {
      if (!asset || typeof asset.b64 !== 'string') return;
      var name = 'assets/' + safeName(asset.k) + '.' + (PICTURE_EXT[asset.mime] || 'bin');
      w.add(name, asset.b64, { base64: true });
      copy.assetFile = name;
    });
  }

  // The zip is written out in pieces gathered into blobs, so the package is never held twice as one array.
  function generate(zip) {
    return new Promise(function (resolve, reject) {
      var blobs = [];
      var pending = [];
      var size = 0;
      zip.generateInternalStream({
        type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 6 },
      }).on('data', function (chunk) {
        pending.push(chunk);
        size += chunk.length;
        if (size >= BLOB_STEP) {
          blobs.push(new Blob(pending));
          pending = [];
          size = 0;
        }
      }).on('error', reject).on('end', function () {
        blobs.push(new Blob(pending));
        resolve(new Blob(blobs, { type: MIME }));
      }).resume();
    });
  }

  function asFile(blob, name) {
    return typeof File === 'function' ? new File([blob], name, { type: MIME }) : blob;
  }

  function pack(page) {
    var now = Date.now();
    var w = packageWriter(new Date(page.updated || now));
    var blocks = [];
    var listed = [];
    w.add('mimetype', MIME, { compression: 'STORE' });
    return inOrder(page.blocks || [], function (block) {
      if (!isObject(block)) return null;
      var copy = Object.assign({}, block);
      delete copy.ref;
      blocks.push(copy);
      if (ZQU.KINDS.indexOf(block.type) >= 0 && block.ref) return packPart(w, block, copy, listed);
      if (block.type === 'image' && block.asset) return packPicture(w, block, copy);
      return null;
    }).then(function () {
      w.add('layout.json', JSON.stringify({ page: page.page || { w: ZQU.PAGE_W }, blocks: blocks }, null, 1));
      w.add('manifest.json', JSON.stringify({
        format: FORMAT, version: VERSION, title: page.name || UNTITLED,
        created: page.created || now, updated: page.updated || now, generator: 'Tarvel', parts: listed,
      }, null, 1));
      return generate(w.zip);
    }).then(function (blob) {
      return asFile(blob, fileName(page));
    });
  }

  // ---- reading a package ----

  function bytesOf(input) {
    if (input instanceof Uint8Array) return Promise.resolve(input);
    if (input instanceof ArrayBuffer) return Promise.resolve(new Uint8Array(input));
    if (input && typeof input.arrayBuffer === 'function') return blobBytes(input);
    return Promise.reject(failure(NOT_ZQU));
  }

  // A zip's first bytes: a local file header, or the end record of an empty zip.
  function looksLikeZip(bytes) {
    return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b &&
      ((bytes[2] === 3 && bytes[3] === 4) || (bytes[2] === 5 && bytes[3] === 6));
  }

  function openZip(bytes) {
    return Promise.resolve().then(function () {
      return window.JSZip.loadAsync(bytes);
    }).catch(function () {
      throw failure(looksLikeZip(bytes) ? DAMAGED : NOT_ZQU);
    });
  }

  // The names and sizes the zip's central directory lists, read here because the zip reader quietly folds
  // "a/../b" into "b" and keeps only one of two entries of one name. Null when there is no directory.
  function directoryOf(bytes) {
    var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    var end = bytes.length - 22;
    var stop = Math.max(0, end - 65535);
    while (end >= stop && view.getUint32(end, true) !== 0x06054b50) end--;
    if (end < stop) return null;
    var count = view.getUint16(end + 10, true);
    var at = view.getUint32(end + 16, true);
    var decoder = new TextDecoder('utf-8');
    var entries = [];
    for (var i = 0; i < count; i++) {
      if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) return null;
      var length = view.getUint16(at + 28, true);
      entries.push({ name: decoder.decode(bytes.subarray(at + 46, at + 46 + length)), size: view.getUint32(at + 24, true) });
      at += 46 + length + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    }
    return entries;
  }

  function outsidePackage(name) {
    return /^[\\/]/.test(name) || /^[A-Za-z]:/.test(name) || name.split(/[\\/]/).indexOf('..') >= 0;
  }

  // Before anything is unpacked: how many entries, where they claim to be, and how much they say they hold.
  // Returns the size each entry declares, by name.
  function checkDirectory(entries) {
    if (entries.length > LIMITS.entries) throw failure(TOO_MANY);
    var declared = Object.create(null);
    var total = 0;
    entries.forEach(function (e) {
      if (outsidePackage(e.name)) throw failure(OUTSIDE);
      if (e.name in declared) throw failure(DAMAGED);
      declared[e.name] = e.size;
      total += e.size;
    });
    if (total > LIMITS.bytes) throw failure(TOO_BIG);
    return declared;
  }

  function openPackage(bytes) {
    var entries = directoryOf(bytes);
    var declared = entries ? checkDirectory(entries) : null;
    return openZip(bytes).then(function (zip) {
      if (!declared) throw failure(DAMAGED);
      return { zip: zip, declared: declared };
    });
  }

  // An entry's bytes, or null when there is no such entry. Unpacking stops as soon as an entry gives more
  // than its declared size, so a package whose sizes lie never fills the memory.
  function readEntry(pkg, name) {
    var entry = pkg.zip.file(name);
    if (!entry) return Promise.resolve(null);
    var declared = name in pkg.declared ? pkg.declared[name] : 0;
    return new Promise(function (resolve, reject) {
      var chunks = [];
      var got = 0;
      var settled = false;
      var stream = entry.internalStream('uint8array');
      function settle(error, value) {
        if (settled) return;
        settled = true;
        chunks = null;
        if (error) reject(failure(error));
        else resolve(value);
      }
      stream.on('data', function (chunk) {
        if (settled) return;
        got += chunk.length;
        if (got > declared) {
          stream.pause();
          settle(TOO_BIG);
          return;
        }
        chunks.push(chunk);
      }).on('error', function () {
        settle(DAMAGED);
      }).on('end', function () {
        if (got !== declared) return settle(DAMAGED);
        var bytes = chunks.length === 1 ? chunks[0] : new Uint8Array(got);
        if (chunks.length !== 1) {
          var at = 0;
          chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
        }
        settle(null, bytes);
      }).resume();
    });
  }

  // Text entries that are missing, damaged or not JSON read as null; only a lying size stops everything.
  function readJson(pkg, name) {
    return readEntry(pkg, name).then(function (bytes) {
      if (!bytes) return null;
      try {
        return JSON.parse(new TextDecoder('utf-8').decode(bytes));
      } catch (e) {
        return null;
      }
    }, tolerateDamage);
  }

  function readBase64(pkg, name) {
    return readEntry(pkg, name).then(function (bytes) {
      return bytes ? toBase64(bytes) : null;
    }, tolerateDamage);
  }

  function tolerateDamage(error) {
    if (error && error.message === DAMAGED) return null;
    throw error;
  }

  function readHeader(pkg) {
    return readJson(pkg, 'manifest.json').then(function (manifest) {
      return readJson(pkg, 'layout.json').then(function (layout) {
        if (!isObject(manifest) || !isObject(layout) || manifest.format !== FORMAT) throw failure(NOT_ZQU);
        var version = manifest.version == null ? 1 : Number(manifest.version);
        if (version > VERSION) throw failure(NEWER);
        var blocks = Array.isArray(layout.blocks) ? layout.blocks.filter(isObject) : [];
        if (blocks.length > LIMITS.blocks) throw failure(TOO_MANY);
        blocks.forEach(checkBlockPaths);
        return { manifest: manifest, layout: layout, blocks: blocks };
      });
    });
  }

  function checkBlockPaths(block) {
    var bad = (block.part != null && !PART_PATH.test(String(block.part))) ||
      (block.assetFile != null && !ASSET_FILE.test(String(block.assetFile)));
    if (bad) throw failure(OUTSIDE);
  }

  // ---- unpacking ----

  function pageSettings(given) {
    var settings = { w: ZQU.PAGE_W, bg: 'dots' };
    if (!isObject(given)) return settings;
    var w = Number(given.w);
    if (isFinite(w) && w > 0) settings.w = w;
    if (BACKGROUNDS.indexOf(given.bg) >= 0) settings.bg = given.bg;
    return settings;
  }

  // Every string equal to `from`, and every property named `from`, becomes `to`.
  function rekey(value, from, to) {
    if (typeof value === 'string') return value === from ? to : value;
    if (Array.isArray(value)) return value.map(function (v) { return rekey(v, from, to); });
    if (!isObject(value)) return value;
    var out = {};
    Object.keys(value).forEach(function (k) { out[k === from ? to : k] = rekey(value[k], from, to); });
    return out;
  }

  function readOriginals(pkg, folder, list) {
    var found = [];
    if (!Array.isArray(list)) return Promise.resolve(found);
    list.forEach(function (item) {
      if (isObject(item) && item.file != null && !ORIGINAL_FILE.test(String(item.file))) throw failure(OUTSIDE);
    });
    return inOrder(list, function (item) {
      if (!isObject(item) || typeof item.k !== 'string' || !item.k || item.file == null) return null;
      return readBase64(pkg, folder + item.file).then(function (b64) {
        if (b64 != null) found.push({ k: item.k, b64: b64 });
      });
    }).then(function () { return found; });
  }

  function readPart(pkg, folder, type) {
    return readJson(pkg, folder + 'part.json').then(function (stored) {
      if (!isObject(stored) || stored.app !== type || !isObject(stored.docs)) return null;
      return readJson(pkg, folder + 'src.json').then(function (list) {
        return readOriginals(pkg, folder, list);
      }).then(function (src) {
        return { app: type, docs: stored.docs, main: isObject(stored.main) ? stored.main : null, src: src };
      });
    });
  }

  function sameOriginal(stored, b64) {
    if (typeof stored.b64 === 'string') return Promise.resolve(stored.b64 === b64);
    if (stored.blob && typeof stored.blob.arrayBuffer === 'function') {
      return blobBytes(stored.blob).then(function (bytes) { return toBase64(bytes) === b64; });
    }
    return Promise.resolve(false);
  }

  // Originals keep their keys, so copies of one page share them. A key already holding other bytes is
  // never written over: this part's records are pointed at a new key instead, so opening a file can't
  // change what another record keeps.
  function placeOriginals(part, wrote) {
    var fresh = [];
    return inOrder(part.src, function (original) {
      return ZQU.rec.get(part.app, 'src', original.k).then(function (stored) {
        if (!stored) return true;
        return sameOriginal(stored, original.b64).then(function (same) {
          if (same) return false;
          var key = ZQU.uid(original.k.charAt(0));
          part.docs = rekey(part.docs, original.k, key);
          part.main = rekey(part.main, original.k, key);
          original.k = key;
          return true;
        });
      }).then(function (write) {
        if (!write) return;
        fresh.push(original);
        wrote.push({ app: part.app, store: 'src', key: original.k });
      });
    }).then(function () {
      part.src = fresh;
      return part;
    });
  }

  function writePart(part, wrote) {
    return placeOriginals(part, wrote).then(function () {
      var id = ZQU.uid('zqu');
      if (ZQU.MAIN[part.app] && part.main) wrote.push({ app: part.app, store: ZQU.MAIN[part.app], key: id });
      wrote.push({ app: part.app, store: 'docs', key: id });
      return ZQU.parts.write(part, id);
    });
  }

  function unpackBlock(pkg, given, wrote) {
    var block = Object.assign({}, given);
    var folder = block.part;
    var assetFile = block.assetFile;
    // What tied a block to records and files where it was packed means nothing here.
    ['part', 'assetFile', 'ref', 'linked', 'take', 'asset'].forEach(function (k) { delete block[k]; });
    block.id = ZQU.uid('b');
    if (ZQU.KINDS.indexOf(block.type) >= 0 && folder != null) {
      return readPart(pkg, folder, block.type).then(function (part) {
        if (!part) return block;
        return writePart(part, wrote).then(function (id) {
          block.ref = id;
          return block;
        });
      });
    }
    if (block.type === 'image' && assetFile != null) {
      return readBase64(pkg, assetFile).then(function (b64) {
        if (b64 == null) return block;
        var key = ZQU.uid('a');
        var ext = String(assetFile).split('.').pop().toLowerCase();
        wrote.push({ app: 'universal', store: 'assets', key: key });
        return ZQU.assets.put(key, b64, PICTURE_TYPE[ext] || 'application/octet-stream').then(function () {
          block.asset = key;
          return block;
        });
      });
    }
    return Promise.resolve(block);
  }

  function build(pkg, head, fallbackName, wrote) {
    var title = typeof head.manifest.title === 'string' ? head.manifest.title.trim() : '';
    var page = ZQU.pages.blank(title || String(fallbackName || '').trim());
    page.page = pageSettings(head.layout.page);
    var created = Number(head.manifest.created);
    page.created = isFinite(created) && created > 0 ? created : Date.now();
    return inOrder(head.blocks, function (given) {
      return unpackBlock(pkg, given, wrote).then(function (block) { page.blocks.push(block); });
    }).then(function () {
      wrote.push({ app: 'universal', store: 'docs', key: page.id });
      return ZQU.pages.save(page);
    });
  }

  function undo(wrote) {
    return inOrder(wrote.slice().reverse(), function (w) {
      return ZQU.rec.del(w.app, w.store, w.key).catch(function () {});
    });
  }

  function unpack(input, fallbackName) {
    var wrote = [];
    return bytesOf(input).then(openPackage).then(function (pkg) {
      return readHeader(pkg).then(function (head) { return build(pkg, head, fallbackName, wrote); });
    }).catch(function (error) {
      return undo(wrote).then(function () { throw error; });
    });
  }

  ZQU.zqu = { pack: pack, unpack: unpack, MIME: MIME, fileName: fileName, LIMITS: LIMITS };
})();
