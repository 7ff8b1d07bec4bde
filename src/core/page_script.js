// Runs at the start of every document in every frame of the program's web view. It hands the pages'
// downloads to the shell (which asks where to save them) and forwards the shell's own shortcuts. It exposes
// nothing to the pages but its guard flag, and relies on nothing in them.
(function () {
  'use strict';
  if (window.__zqShell) return;
  window.__zqShell = 1;
  var href = String(location.href);
  if (!/^(https?:\/\/zqo\.localhost\/|zqo:)/i.test(href)) return;

  var PIECE_BYTES = 393216;
  var CHUNK_BYTES = 32768;

  function bridge(pathAndQuery) {
    return fetch('/__zq/' + pathAndQuery, { method: 'GET', cache: 'no-store' })
      .then(function (response) { return response.json(); })
      .catch(function () { return {}; });
  }

  // The pages' Share actions fall back to their download path, which ends in the Save dialog.
  ['share', 'canShare'].forEach(function (name) {
    try {
      Object.defineProperty(navigator, name, { value: undefined, configurable: true, writable: true });
    } catch (e) {}
  });

  function isFileAnchor(element) {
    return !!element && element.tagName === 'A' && element.hasAttribute('download') &&
      /^(blob|data):/i.test(element.href || '');
  }

  function urlSafeBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += CHUNK_BYTES) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK_BYTES));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function upload(blob) {
    var id = Math.random().toString(36).slice(2) + Date.now().toString(36);
    return blob.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      var offset = 0;
      function next() {
        var piece = bytes.subarray(offset, offset + PIECE_BYTES);
        offset += PIECE_BYTES;
        return bridge('part?id=' + id + '&d=' + urlSafeBase64(piece)).then(function (answer) {
          if (!answer || answer.ok !== true) throw new Error('could not pass the file on');
          return offset < bytes.length ? next() : id;
        });
      }
      return next();
    });
  }

  function saveAnchor(anchor) {
    var name = anchor.getAttribute('download') || 'file';
    fetch(anchor.href)
      .then(function (response) { return response.blob(); })
      .then(upload)
      .then(function (id) { return bridge('save?name=' + encodeURIComponent(name) + '&id=' + id); })
      .catch(function () {});
  }

  var originalClick = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (isFileAnchor(this)) {
      saveAnchor(this);
      return;
    }
    return originalClick.apply(this, arguments);
  };

  document.addEventListener('click', function (event) {
    var target = event.target;
    var anchor = target && target.closest ? target.closest('a') : null;
    if (!isFileAnchor(anchor)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    saveAnchor(anchor);
  }, true);

  document.addEventListener('keydown', function (event) {
    var ctrl = event.ctrlKey && !event.altKey && !event.metaKey;
    var key = String(event.key || '').toLowerCase();
    var command = null;
    if (ctrl && !event.shiftKey && key === 'o') command = 'open';
    else if (ctrl && event.shiftKey && key === 'h') command = 'home';
    else if (event.key === 'F11' && !event.ctrlKey) command = 'fullscreen';
    if (!command) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    bridge('cmd?c=' + command);
  }, true);
})();
