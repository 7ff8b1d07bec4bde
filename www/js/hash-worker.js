// Worker that fingerprints one file for dedupe.js: receives {buf} (the file's bytes, handed over) and
// answers {hex} (SHA-256, 64 lower-case hex digits) or {error} (a message). Adds nothing to any namespace.
(function () {
  'use strict';

  function hex(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; i++) out += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return out;
  }

  self.onmessage = function (e) {
    var buf = e.data && e.data.buf;
    var subtle = self.crypto && self.crypto.subtle;
    if (!(buf instanceof ArrayBuffer)) {
      self.postMessage({ error: 'No bytes to fingerprint' });
      return;
    }
    if (!subtle) {
      self.postMessage({ error: 'No digest in this worker' });
      return;
    }
    subtle.digest('SHA-256', buf).then(function (digest) {
      self.postMessage({ hex: hex(new Uint8Array(digest)) });
    }, function (error) {
      self.postMessage({ error: String(error && error.message || error) });
    });
  };
})();
