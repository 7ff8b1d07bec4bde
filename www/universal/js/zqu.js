// The .zqu package: a Universal page and everything on it in one zip file: the page's layout, each block's
// editor records exactly as the editors store them, their original files and the pictures. Opening a package
// gives the page, every block, every record and every picture new ids, so one file opened twice gives two
// independent pages. Loaded after pagestore.js and zipstream.js.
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
  var B64_VALUE = (function () {
    var values = new Uint8Array(128);
    var letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    for (var i = 0; i < letters.length; i++) values[letters.charCodeAt(i)] = i;
    return values;
  })();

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

  // Base64 of bytes that come in pieces of any length: a group of three cut between two pieces is completed
  // from the next one, so no piece is copied.
  function piecesToBase64(chunks) {
    var out = [];
    var carry = [];
    chunks.forEach(function (chunk) {
      var from = 0;
      if (carry.length) {
        from = Math.min(3 - carry.length, chunk.length);
        carry = carry.concat(Array.prototype.slice.call(chunk.subarray(0, from)));
        if (carry.length < 3) return;
        out.push(btoa(String.fromCharCode.apply(null, carry)));
        carry = [];
      }
      var whole = from + Math.floor((chunk.length - from) / 3) * 3;
      out.push(toBase64(chunk.subarray(from, whole)));
      carry = Array.prototype.slice.call(chunk.subarray(whole));
    });
    if (carry.length) out.push(btoa(String.fromCharCode.apply(null, carry)));
    return out.join('');
  }

  // Base64 text as bytes, decoded straight into one array.
  function base64Bytes(b64) {
    var pad = /==$/.test(b64) ? 2 : /=$/.test(b64) ? 1 : 0;
    var bytes = new Uint8Array(Math.max(0, Math.floor(b64.length / 4) * 3 - pad));
    var at = 0;
    for (var i = 0; i + 3 < b64.length; i += 4) {
      var n = (B64_VALUE[b64.charCodeAt(i)] << 18) | (B64_VALUE[b64.charCodeAt(i + 1)] << 12) |
        (B64_VALUE[b64.charCodeAt(i + 2)] << 6) | B64_VALUE[b64.charCodeAt(i + 3)];
      bytes[at++] = n >> 16;
      if (at < bytes.length) bytes[at++] = (n >> 8) & 0xff;
      if (at < bytes.length) bytes[at++] = n & 0xff;
    }
    return bytes;
  }

  function blobBytes(blob) {
    return blob.arrayBuffer().then(function (buf) { return new Uint8Array(buf); });
  }

  // A turn of the page's event loop after a block with files lets the page draw, and lets the collector
  // free that block's files before the next block's are read.
  function turn() {
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
  }

  function inOrder(list, step) {
    return list.reduce(function (chain, item, i) {
      return chain.then(function () { return step(item, i); });
    }, Promise.resolve());
  }

  // ---- packing ----

  // Folders are written as empty entries where they first receive a file. Every entry carries the page's
  // own time, so packing an unchanged page gives the same bytes. Each addition resolves once its entry is
  // written, so a block's files are let go before the next block's are read.
  function packageWriter(date) {
    var zip = ZQU.zip.writer(date);
    var folders = {};
    function add(name, source, store) {
      var steps = name.split('/');
      for (var i = 1; i < steps.length; i++) {
        var folder = steps.slice(0, i).join('/') + '/';
        if (folders[folder]) continue;
        folders[folder] = true;
        zip.folder(folder);
      }
      return zip.add(name, source, store);
    }
    return { add: add, finish: zip.finish };
  }

  function originalSource(original) {
    if (typeof original.b64 === 'string') return base64Bytes(original.b64);
    if (original.blob instanceof Blob) return original.blob;
    return null;
  }

  function packPart(w, block, copy, listed) {
    return ZQU.parts.collect(block.type, block.ref).then(function (part) {
      if (!part) return null;
      var folder = 'components/' + safeName(block.id) + '/';
      var files = [];
      return w.add(folder + 'part.json', JSON.stringify({ app: part.app, docs: part.docs, main: part.main })).then(function () {
        return inOrder(part.src, function (original) {
          var source = originalSource(original);
          if (!source) return null;
          var file = 'src/' + safeName(original.k) + '.' + (ORIGINAL_EXT[part.app] || 'bin');
          files.push({ k: original.k, file: file });
          return w.add(folder + file, source);
        });
      }).then(function () {
        copy.part = folder;
        listed.push({ block: block.id, app: part.app, name: part.docs.name || '', path: folder });
        return files.length ? w.add(folder + 'src.json', JSON.stringify(files)) : null;
      });
    });
  }

  function packPicture(w, block, copy) {
    return ZQU.assets.get(block.asset).then(function (asset) {
      if (!asset || typeof asset.b64 !== 'string') return null;
      var name = 'assets/' + safeName(asset.k) + '.' + (PICTURE_EXT[asset.mime] || 'bin');
      copy.assetFile = name;
      return w.add(name, base64Bytes(asset.b64));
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
    return w.add('mimetype', MIME, true).then(function () {
      return inOrder(page.blocks || [], function (block) {
        if (!isObject(block)) return null;
        var copy = Object.assign({}, block);
        delete copy.ref;
        blocks.push(copy);
        if (ZQU.KINDS.indexOf(block.type) >= 0 && block.ref) return packPart(w, block, copy, listed).then(turn);
        if (block.type === 'image' && block.asset) return packPicture(w, block, copy).then(turn);
        return null;
      });
    }).then(function () {
      return w.add('layout.json', JSON.stringify({ page: page.page || { w: ZQU.PAGE_W }, blocks: blocks }, null, 1));
    }).then(function () {
      return w.add('manifest.json', JSON.stringify({
        format: FORMAT, version: VERSION, title: page.name || UNTITLED,
        created: page.created || now, updated: page.updated || now, generator: 'Tarvel', parts: listed,
      }, null, 1));
    }).then(function () {
      return w.finish(MIME);
    }).then(function (blob) {
      return asFile(blob, fileName(page));
    });
  }

  // ---- reading a package ----

  function asBlob(input) {
    if (input instanceof Blob) return Promise.resolve(input);
    if (input instanceof Uint8Array || input instanceof ArrayBuffer) return Promise.resolve(new Blob([input]));
    return Promise.reject(failure(NOT_ZQU));
  }

  // A zip's first bytes: a local file header, or the end record of an empty zip.
  function looksLikeZip(blob) {
    return blob.slice(0, 4).arrayBuffer().then(function (buf) {
      var b = new Uint8Array(buf);
      return b.length === 4 && b[0] === 0x50 && b[1] === 0x4b && ((b[2] === 3 && b[3] === 4) || (b[2] === 5 && b[3] === 6));
    });
  }

  function outsidePackage(name) {
    return /^[\\/]/.test(name) || /^[A-Za-z]:/.test(name) || name.split(/[\\/]/).indexOf('..') >= 0;
  }

  // Before anything is unpacked: how many entries, where they claim to be, and how much they say they hold.
  // Returns the entries by name.
  function checkDirectory(entries) {
    if (entries.length > LIMITS.entries) throw failure(TOO_MANY);
    var byName = Object.create(null);
    var total = 0;
    entries.forEach(function (e) {
      if (outsidePackage(e.name)) throw failure(OUTSIDE);
      if (e.name in byName) throw failure(DAMAGED);
      byName[e.name] = e;
      total += e.size;
    });
    if (total > LIMITS.bytes) throw failure(TOO_BIG);
    return byName;
  }

  function openPackage(blob) {
    return ZQU.zip.directory(blob).catch(function () { return null; }).then(function (entries) {
      if (entries) return { blob: blob, entries: checkDirectory(entries) };
      return looksLikeZip(blob).then(function (zipLike) {
        throw failure(zipLike ? DAMAGED : NOT_ZQU);
      });
    });
  }

  // An entry's bytes in pieces, or null when there is no such entry. Reading stops as soon as an entry
  // gives more than its declared size, so a package whose sizes lie never fills the memory.
  function readEntry(pkg, name) {
    var entry = pkg.entries[name];
    if (!entry || /\/$/.test(name)) return Promise.resolve(null);
    return ZQU.zip.read(pkg.blob, entry).catch(function (error) {
      throw failure(error && error.code === 'big' ? TOO_BIG : DAMAGED);
    });
  }

  // Text entries that are missing, damaged or not JSON read as null; only a lying size stops everything.
  function readJson(pkg, name) {
    return readEntry(pkg, name).then(function (got) {
      if (!got) return null;
      var decoder = new TextDecoder('utf-8');
      var text = got.chunks.map(function (c) { return decoder.decode(c, { stream: true }); }).join('') + decoder.decode();
      try {
        return JSON.parse(text);
      } catch (e) {
        return null;
      }
    }, tolerateDamage);
  }

  function readBase64(pkg, name) {
    return readEntry(pkg, name).then(function (got) {
      return got ? piecesToBase64(got.chunks) : null;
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

  // The originals src.json lists; one that names a file outside its folder refuses the whole package.
  function originalsListed(list) {
    if (!Array.isArray(list)) return [];
    list.forEach(function (item) {
      if (isObject(item) && item.file != null && !ORIGINAL_FILE.test(String(item.file))) throw failure(OUTSIDE);
    });
    return list.filter(function (item) {
      return isObject(item) && typeof item.k === 'string' && item.k && item.file != null;
    });
  }

  function readPart(pkg, folder, type) {
    return readJson(pkg, folder + 'part.json').then(function (stored) {
      if (!isObject(stored) || stored.app !== type || !isObject(stored.docs)) return null;
      return readJson(pkg, folder + 'src.json').then(function (list) {
        var part = { app: type, docs: stored.docs, main: isObject(stored.main) ? stored.main : null, src: [] };
        return { part: part, originals: originalsListed(list) };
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
  // change what another record keeps. One original at a time, so a page of many is never held whole.
  function placeOriginal(part, k, b64, wrote) {
    return ZQU.rec.get(part.app, 'src', k).then(function (stored) {
      if (!stored) return k;
      return sameOriginal(stored, b64).then(function (same) {
        if (same) return null;
        var key = ZQU.uid(k.charAt(0));
        part.docs = rekey(part.docs, k, key);
        part.main = rekey(part.main, k, key);
        return key;
      });
    }).then(function (key) {
      if (!key) return null;
      wrote.push({ app: part.app, store: 'src', key: key });
      return ZQU.rec.put(part.app, 'src', { k: key, b64: b64 });
    });
  }

  // The originals first, then the main record and the list record under a new id.
  function unpackPart(pkg, folder, type, wrote) {
    return readPart(pkg, folder, type).then(function (found) {
      if (!found) return null;
      return inOrder(found.originals, function (item) {
        return readBase64(pkg, folder + item.file).then(function (b64) {
          return b64 == null ? null : placeOriginal(found.part, item.k, b64, wrote);
        });
      }).then(function () {
        var part = found.part;
        var id = ZQU.uid('zqu');
        if (ZQU.MAIN[part.app] && part.main) wrote.push({ app: part.app, store: ZQU.MAIN[part.app], key: id });
        wrote.push({ app: part.app, store: 'docs', key: id });
        return ZQU.parts.write(part, id);
      });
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
      return unpackPart(pkg, folder, block.type, wrote).then(function (id) {
        if (id) block.ref = id;
        return block;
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
      return unpackBlock(pkg, given, wrote).then(function (block) {
        page.blocks.push(block);
        return block.ref || block.asset ? turn() : null;
      });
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
    return asBlob(input).then(openPackage).then(function (pkg) {
      return readHeader(pkg).then(function (head) { return build(pkg, head, fallbackName, wrote); });
    }).catch(function (error) {
      return undo(wrote).then(function () { throw error; });
    });
  }

  ZQU.zqu = { pack: pack, unpack: unpack, MIME: MIME, fileName: fileName, LIMITS: LIMITS };
})();
