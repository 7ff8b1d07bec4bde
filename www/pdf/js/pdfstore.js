// The PDF editor's own records beside the list: each PDF's edits, and the original files, stored once as
// they were opened and never changed, shared by every PDF that uses them. Loaded after store.js.
// Adds to window.ZQ:
//   b64.to(bytes) → base64 text;  b64.from(text) → bytes (at once);  b64.decode(text) → promise of bytes,
//                   long texts decoded without holding up the page
//   edits.get(id) → the edit record or undefined;  edits.put(id, rec) (a copy with k = id);  edits.remove(id)
//   srcs.get(k) → promise of the original's bytes (a copy of its own), or null when none is stored
//   srcs.put(k, bytes);  srcs.remove(k);  srcs.uid() → "s…";  srcs.prune(keys)  removes those no PDF uses
//   srcs.cached() → {keys, bytes, slot}   what the memory cache holds (oldest first) and the hand-off slot's key
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};

  // Decoded originals kept in memory: pdf.js keeps its own copy of an opened file, so a few hundred MB
  // kept twice would be too much.
  var CACHE_TOTAL = 80000000;
  var CACHE_ONE = 30000000;
  var AT_ONCE = 4000000;
  var SLICE = 4194304;  // a multiple of 4, so each slice decodes on its own
  var CHUNK = 0x8000;

  // ---- base64 ----

  function toBase64(bytes) {
    var u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    var parts = [];
    for (var i = 0; i < u8.length; i += CHUNK) parts.push(String.fromCharCode.apply(null, u8.subarray(i, i + CHUNK)));
    return btoa(parts.join(''));
  }

  function fromBase64(text) {
    var bin = atob(String(text).replace(/\s+/g, ''));
    var u8 = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) u8[i] = bin.charCodeAt(i);
    return u8;
  }

  function pause() {
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
  }

  function bySlices(text) {
    var clean = String(text).replace(/\s+/g, '');
    var parts = [];
    var total = 0;
    function step(at) {
      if (at >= clean.length) return Promise.resolve();
      var part = fromBase64(clean.slice(at, at + SLICE));
      parts.push(part);
      total += part.length;
      return pause().then(function () { return step(at + SLICE); });
    }
    return step(0).then(function () {
      var out = new Uint8Array(total);
      var at = 0;
      parts.forEach(function (p) { out.set(p, at); at += p.length; });
      return out;
    });
  }

  // Short texts at once; long ones (samples carried as base64) by the web view through a data address,
  // else by the platform's own decoder, else in slices with a pause after each.
  function decode(text) {
    if (String(text).length < AT_ONCE) return Promise.resolve().then(function () { return fromBase64(text); });
    return fetch('data:application/octet-stream;base64,' + text).then(function (r) {
      if (!r.ok) throw new Error('not decoded');
      return r.arrayBuffer();
    }).then(function (buf) {
      return new Uint8Array(buf);
    }).catch(function () {
      if (typeof Uint8Array.fromBase64 === 'function') {
        try { return Uint8Array.fromBase64(String(text).replace(/\s+/g, '')); } catch (e) { /* decoded in slices */ }
      }
      return bySlices(text);
    });
  }

  ZQ.b64 = { to: toBase64, from: fromBase64, decode: decode };

  // ---- edit records ----

  ZQ.edits = {
    get: function (id) {
      return ZQ.db.get('edits', id).then(function (r) {
        if (!r) return r;
        var rec = Object.assign({}, r);
        delete rec.k;
        return rec;
      });
    },
    put: function (id, rec) { return ZQ.db.put('edits', Object.assign({}, rec, { k: id })); },
    remove: function (id) { return ZQ.db.del('edits', id); },
  };

  // ---- originals ----

  var cache = new Map();  // key → bytes, oldest first
  var cachedBytes = 0;
  var slot = null;        // {k, bytes}: a file just stored that was too big to cache, for the read that follows

  function drop(k) {
    var had = cache.get(k);
    if (had) {
      cachedBytes -= had.length;
      cache.delete(k);
    }
  }

  // Keeps the bytes by the cache rules; says whether they were kept.
  function remember(k, bytes) {
    drop(k);
    if (bytes.length > CACHE_ONE) return false;
    cache.set(k, bytes);
    cachedBytes += bytes.length;
    while (cachedBytes > CACHE_TOTAL) drop(cache.keys().next().value);
    return true;
  }

  function readBlob(blob) {
    return (blob.arrayBuffer ? blob.arrayBuffer() : new Response(blob).arrayBuffer()).then(function (buf) {
      return new Uint8Array(buf);
    });
  }

  function get(k) {
    if (!k) return Promise.resolve(null);
    if (slot && slot.k === k) {
      var handed = slot.bytes;
      slot = null;
      return Promise.resolve(handed);
    }
    var kept = cache.get(k);
    if (kept) {
      cache.delete(k);
      cache.set(k, kept);
      return Promise.resolve(kept.slice());
    }
    return ZQ.db.get('src', k).then(function (r) {
      if (!r) return null;
      if (r.blob) return readBlob(r.blob);
      if (typeof r.b64 === 'string') return decode(r.b64);
      return null;
    }).then(function (bytes) {
      if (!bytes) return null;
      return remember(k, bytes) ? bytes.slice() : bytes;
    });
  }

  // The caller may hand its bytes on (pdf.js takes the buffer it is given), so the cache keeps a copy.
  function put(k, bytes) {
    var u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    var blob = new Blob([u8], { type: 'application/pdf' });
    return ZQ.db.put('src', { k: k, blob: blob }).then(function () {
      if (slot && slot.k === k) slot = null;
      if (u8.length > CACHE_ONE) {
        drop(k);
        slot = { k: k, bytes: u8 };
      } else {
        remember(k, u8.slice());
      }
    });
  }

  function remove(k) {
    drop(k);
    if (slot && slot.k === k) slot = null;
    return ZQ.db.del('src', k);
  }

  // Every list record counts, a Universal page's blocks too: an original goes when nothing lists it.
  function prune(keys) {
    var wanted = (keys || []).filter(Boolean);
    if (!wanted.length) return Promise.resolve();
    return ZQ.db.all('docs').then(function (rows) {
      var used = {};
      rows.forEach(function (r) {
        (Array.isArray(r && r.srcs) ? r.srcs : []).forEach(function (k) { used[k] = true; });
      });
      return Promise.all(wanted.filter(function (k) { return !used[k]; }).map(function (k) {
        return remove(k).catch(function () {});
      }));
    }).catch(function () {});
  }

  ZQ.srcs = {
    get: get,
    put: put,
    remove: remove,
    prune: prune,
    uid: function () { return ZQ.uid('s'); },
    cached: function () { return { keys: Array.from(cache.keys()), bytes: cachedBytes, slot: slot ? slot.k : null }; },
  };
})();
