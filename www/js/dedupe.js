// Duplicate detection for files opened in a list page. Loaded after ui.js. Adds to window.ZQ:
//   dedupe.check(file, list, kind, opts) → {hash, name, act, rec, same}
//                        act "open", "replace", "new", or null when the person closed the question;
//                        opts.noReplace leaves out the "Replace" choice
//   dedupe.hash(file)    the SHA-256 fingerprint of the file's bytes, 64 lower-case hex digits
//   dedupe.mark(result)  {srcHash, srcName} to store on the record made from the file
//   dedupe.match(hash, name, list) → {rec, same} | null   the record an opened file matches
//   dedupe.sha256(bytes) the page's own digest (used where the web view offers none)
//   dedupe.changed(ts, now)  "3 Mar 09:30", "3 Mar 2023 09:30": the date shown in the question
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};

  // Larger files go to the worker, so the page stays responsive while a big scan is fingerprinted.
  var WORKER_ABOVE = 8000000;
  var WORKER_MS = 120000;
  // The page's own digest gives the page its thread back after this many bytes.
  var YIELD_BYTES = 2 * 1024 * 1024;
  var PRODUCT = 'RE Zivare';

  var workerUrl = null;
  try {
    var me = typeof document !== 'undefined' && document.currentScript;
    if (me && me.src) workerUrl = new URL('hash-worker.js', me.src).href;
  } catch (e) { /* without its address the worker is not used */ }

  // ---- SHA-256 (FIPS 180-4) ----

  var K = new Uint32Array([
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
  ]);

  // Runs the compression function over the 64-byte blocks of `bytes` from `at` to `end`.
  function blocks(H, W, bytes, at, end) {
    for (; at < end; at += 64) {
      for (var i = 0; i < 16; i++) {
        var j = at + i * 4;
        W[i] = (bytes[j] << 24) | (bytes[j + 1] << 16) | (bytes[j + 2] << 8) | bytes[j + 3];
      }
      for (i = 16; i < 64; i++) {
        var x = W[i - 15];
        var y = W[i - 2];
        var s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
        var s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
        W[i] = (W[i - 16] + s0 + W[i - 7] + s1) | 0;
      }
      var a = H[0], b = H[1], c = H[2], d = H[3], e = H[4], f = H[5], g = H[6], h = H[7];
      for (i = 0; i < 64; i++) {
        var S1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
        var t1 = (h + S1 + ((e & f) ^ (~e & g)) + K[i] + W[i]) | 0;
        var S0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
        var t2 = (S0 + ((a & b) ^ (a & c) ^ (b & c))) | 0;
        h = g;
        g = f;
        f = e;
        e = (d + t1) | 0;
        d = c;
        c = b;
        b = a;
        a = (t1 + t2) | 0;
      }
      H[0] = (H[0] + a) | 0;
      H[1] = (H[1] + b) | 0;
      H[2] = (H[2] + c) | 0;
      H[3] = (H[3] + d) | 0;
      H[4] = (H[4] + e) | 0;
      H[5] = (H[5] + f) | 0;
      H[6] = (H[6] + g) | 0;
      H[7] = (H[7] + h) | 0;
    }
  }

  function hex(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; i++) out += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return out;
  }

  function pause() {
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
  }

  // The page's own SHA-256 of an ArrayBuffer or byte array; yields to the page after every YIELD_BYTES.
  function sha256(data) {
    var bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
    var H = new Int32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
    var W = new Int32Array(64);
    var whole = bytes.length - bytes.length % 64;
    var at = 0;
    function step() {
      var end = Math.min(whole, at + YIELD_BYTES);
      blocks(H, W, bytes, at, end);
      at = end;
      if (at < whole) return pause().then(step);
      // The last bytes, the 1 bit, zeros and the length in bits as a 64-bit big-endian number.
      var rest = bytes.length - whole;
      var tail = new Uint8Array(rest < 56 ? 64 : 128);
      tail.set(bytes.subarray(whole));
      tail[rest] = 0x80;
      var n = tail.length;
      var high = Math.floor(bytes.length / 0x20000000);
      var low = (bytes.length * 8) >>> 0;
      tail[n - 8] = high >>> 24;
      tail[n - 7] = high >>> 16;
      tail[n - 6] = high >>> 8;
      tail[n - 5] = high;
      tail[n - 4] = low >>> 24;
      tail[n - 3] = low >>> 16;
      tail[n - 2] = low >>> 8;
      tail[n - 1] = low;
      blocks(H, W, tail, 0, n);
      var out = new Uint8Array(32);
      for (var i = 0; i < 8; i++) {
        out[i * 4] = H[i] >>> 24;
        out[i * 4 + 1] = H[i] >>> 16;
        out[i * 4 + 2] = H[i] >>> 8;
        out[i * 4 + 3] = H[i];
      }
      return hex(out);
    }
    return Promise.resolve().then(step);
  }

  // ---- fingerprints ----

  function readBytes(file) {
    if (file && typeof file.arrayBuffer === 'function') return file.arrayBuffer();
    return new Promise(function (resolve, reject) {
      var reader = new FileReader();
      reader.onload = function () { resolve(reader.result); };
      reader.onerror = function () { reject(reader.error); };
      reader.readAsArrayBuffer(file);
    });
  }

  function subtle() {
    var c = typeof crypto !== 'undefined' ? crypto : null;
    return c && c.subtle && typeof c.subtle.digest === 'function' ? c.subtle : null;
  }

  // In the page: the web view's digest when it offers one, else the page's own.
  function inPage(buf) {
    var digest = subtle();
    if (!digest) return sha256(buf);
    return digest.digest('SHA-256', buf).then(function (d) { return hex(new Uint8Array(d)); }, function () {
      return sha256(buf);
    });
  }

  function workerUsable() {
    return !!workerUrl && typeof Worker === 'function' && window.isSecureContext === true;
  }

  // In a worker of its own; the buffer is handed over, not copied. Rejects on any failure or after
  // WORKER_MS, and the worker ends either way.
  function inWorker(buf) {
    return new Promise(function (resolve, reject) {
      var worker = new Worker(workerUrl);
      var timer = setTimeout(function () { done(new Error('The fingerprint took too long')); }, WORKER_MS);
      function done(error, value) {
        clearTimeout(timer);
        worker.terminate();
        if (error) reject(error);
        else resolve(value);
      }
      worker.onmessage = function (e) {
        var answer = e.data || {};
        if (typeof answer.hex === 'string' && /^[0-9a-f]{64}$/.test(answer.hex)) done(null, answer.hex);
        else done(new Error(answer.error || 'The worker gave no fingerprint'));
      };
      worker.onerror = function (e) {
        if (e && e.preventDefault) e.preventDefault();
        done(new Error((e && e.message) || 'The worker failed'));
      };
      worker.onmessageerror = function () { done(new Error('The worker could not answer')); };
      worker.postMessage({ buf: buf }, [buf]);
    });
  }

  function hash(file) {
    return readBytes(file).then(function (buf) {
      if (buf.byteLength <= WORKER_ABOVE || !workerUsable()) return inPage(buf);
      return Promise.resolve().then(function () { return inWorker(buf); }).catch(function () {
        // The first buffer went to the worker: read the file again.
        return readBytes(file).then(inPage);
      });
    });
  }

  // ---- matching ----

  function folded(s) {
    return String(s == null ? '' : s).trim().toLowerCase();
  }

  function withoutExtension(name) {
    return String(name).replace(/\.[^.]*$/, '');
  }

  // The record an opened file matches: first by fingerprint; then by the name it was opened under, or,
  // for a record made before fingerprints existed, by its own name against the file's name without
  // its extension. Records of Universal pages never match.
  function match(hash, name, list) {
    var rows = (list || []).filter(function (r) {
      return r && r.id != null && String(r.id).indexOf('zqu') !== 0;
    });
    for (var i = 0; i < rows.length; i++) {
      if (rows[i].srcHash && rows[i].srcHash === hash) return { rec: rows[i], same: true };
    }
    var n = folded(name);
    var b = withoutExtension(n);
    if (!n) return null;
    for (i = 0; i < rows.length; i++) {
      var r = rows[i];
      if (r.srcName ? folded(r.srcName) === n : !r.srcHash && b !== '' && folded(r.name) === b) {
        return { rec: r, same: false };
      }
    }
    return null;
  }

  function two(n) {
    return (n < 10 ? '0' : '') + n;
  }

  function changed(ts, now) {
    var d = new Date(ts);
    var shape = { day: 'numeric', month: 'short' };
    if (d.getFullYear() !== new Date(now == null ? Date.now() : now).getFullYear()) shape.year = 'numeric';
    var time;
    try {
      time = d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
    } catch (e) {
      time = two(d.getHours()) + ':' + two(d.getMinutes());
    }
    return d.toLocaleDateString([], shape) + ' ' + time;
  }

  // An editor inside a block of a Universal page: each block keeps its own record.
  function embedded() {
    if (typeof ZQ.embed === 'boolean') return ZQ.embed;
    try {
      return /(^|&)embed=1(&|$)/.test(location.search.slice(1)) && window.parent !== window;
    } catch (e) {
      return false;
    }
  }

  function ask(name, rec, canReplace) {
    var esc = ZQ.esc;
    var text = '“' + name + '” is already in ' + PRODUCT + ' as “' + (rec.name || withoutExtension(name)) + '”' +
      (rec.updated ? ', last changed ' + changed(rec.updated) : '') + ', but this file is different.';
    var note = 'Replacing keeps one copy, with this file\'s contents; changes made to the copy here are lost.';
    return new Promise(function (resolve) {
      var act = null;
      function choice(t, cls, value) {
        return { t: esc(t), cls: cls, f: function (panel) { act = value; panel.close(); } };
      }
      var buttons = [choice('Keep both', '', 'new')];
      if (canReplace) buttons.push(choice('Replace', 'danger', 'replace'));
      buttons.push(choice('Open the copy here', 'primary', 'open'));
      ZQ.ui.sheet({
        title: 'Already in ' + PRODUCT,
        body: '<p class="msg">' + esc(text) + '</p><p class="note">' + esc(note) + '</p>',
        buttons: buttons,
        onClose: function () { resolve(act); },
      });
    });
  }

  function check(file, list, kind, opts) {
    var name = file && file.name != null ? String(file.name) : '';
    return hash(file).then(function (fingerprint) {
      var result = { hash: fingerprint, name: name, act: 'new', rec: null, same: false };
      if (embedded()) return result;
      var found = match(fingerprint, name, list);
      if (!found) return result;
      result.rec = found.rec;
      if (found.same) {
        result.act = 'open';
        result.same = true;
        return result;
      }
      return ask(name, found.rec, !(opts && opts.noReplace)).then(function (act) {
        result.act = act;
        return result;
      });
    });
  }

  function mark(result) {
    return { srcHash: result.hash, srcName: result.name };
  }

  ZQ.dedupe = {
    check: check,
    hash: hash,
    mark: mark,
    match: match,
    sha256: sha256,
    changed: changed,
  };
})();
