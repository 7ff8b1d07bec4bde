// Platform services of a page. Loaded after store.js. Adds to window.ZQ:
//   native.shareFile, saveFile, printPage, printPdf, makePdf, openUrl, version, windows, onBack,
//   native.incoming {pending, clear, next, toFiles}, native.blobToBase64, native.fileName
//   toast(msg, ms)   a short notice at the bottom of the page
// Files leave the page only as downloads; in the program the shell turns each into its Save dialog.
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var INCOMING = 'zq-office-incoming';

  // Offers a file for download through an anchor click, the one path the shell's page script catches.
  function offer(blob, name, keepMs) {
    try {
      var url = URL.createObjectURL(blob);
      var a = document.createElement('a');
      a.href = url;
      a.download = name;
      a.style.display = 'none';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, keepMs || 5000);
    } catch (e) { /* a download never reports failure */ }
  }

  // A record's name as a file name: the characters no file system takes become "_".
  function fileName(name, ext, fallback) {
    var base = String(name == null ? '' : name).trim() || fallback || 'file';
    var dot = ext ? (String(ext).charAt(0) === '.' ? '' : '.') + ext : '';
    return base.replace(/[\\/:*?"<>|]/g, '_') + dot;
  }

  function readWaitingList() {
    var list;
    try { list = JSON.parse(sessionStorage.getItem(INCOMING) || '[]'); } catch (e) { return []; }
    if (list && !Array.isArray(list)) list = [list];
    return (list || []).filter(function (entry) { return entry && entry.name; });
  }

  function defaultName() {
    return ZQ.app === 'pdf' ? 'Document.pdf' : 'document.docx';
  }

  function toFile(entry) {
    if (entry.idb) {
      if (!ZQ.handoff || !ZQ.handoff.file) return Promise.reject(new Error('Could not read ' + entry.name));
      return ZQ.handoff.file(entry);
    }
    var unreadable = new Error('Could not read ' + (entry.name || defaultName()));
    if (!entry.url) return Promise.reject(unreadable);
    return fetch(entry.url).then(function (response) {
      if (!response.ok) throw unreadable;
      return response.blob();
    }).catch(function () {
      throw unreadable;
    }).then(function (blob) {
      return new File([blob], entry.name || defaultName(), {
        type: entry.mime || blob.type || 'application/octet-stream',
      });
    });
  }

  function resolved(v) {
    return Promise.resolve(v);
  }

  ZQ.native = {
    shareFile: function (blob, name) {
      offer(blob, name);
      return resolved('downloaded');
    },
    saveFile: function (blob, name) {
      offer(blob, name);
      return resolved('Downloaded ' + name);
    },
    printPage: function (title) {
      var was = document.title;
      try {
        if (title) document.title = title;
        window.print();
      } catch (e) { /* printing never reports failure */ }
      document.title = was;
      return resolved();
    },
    // The shell opens no second window, so a PDF meant for printing leaves as a download.
    printPdf: function (blob, title) {
      offer(blob, (title || 'Document') + '.pdf', 60000);
      return resolved();
    },
    makePdf: function () {
      return Promise.reject(new Error('Unknown call: pdf'));
    },
    openUrl: function (url) {
      try { window.open(url, '_blank', 'noopener'); } catch (e) { /* nothing to open */ }
      return resolved();
    },
    version: function () { return resolved(''); },
    windows: {
      available: function () { return resolved(false); },
      focus: function () { return resolved(false); },
      open: function () { return resolved(false); },
      shows: function () {},
    },
    onBack: function () {},
    incoming: {
      pending: function () {
        return resolved(ZQ.handoff ? ZQ.handoff.pending() : readWaitingList());
      },
      clear: function () {
        if (ZQ.handoff && ZQ.handoff.clear) return resolved(ZQ.handoff.clear());
        try { sessionStorage.removeItem(INCOMING); } catch (e) { /* nothing was waiting */ }
        return resolved(0);
      },
      next: function () {
        return resolved(ZQ.handoff && ZQ.handoff.next ? ZQ.handoff.next() : false);
      },
      toFiles: function (entries) {
        var files = [];
        return entries.reduce(function (chain, entry) {
          return chain.then(function () { return toFile(entry); }).then(function (f) { files.push(f); });
        }, resolved()).then(function () { return files; });
      },
    },
    blobToBase64: function (blob) {
      return new Promise(function (resolve, reject) {
        var reader = new FileReader();
        reader.onload = function () {
          var url = String(reader.result);
          resolve(url.slice(url.indexOf(',') + 1));
        };
        reader.onerror = function () { reject(reader.error); };
        reader.readAsDataURL(blob);
      });
    },
    fileName: fileName,
  };

  var toastEl = null;
  var toastTimer = 0;

  // One notice at a time: a new message replaces the text and restarts the timer; an empty one hides it.
  ZQ.toast = function (msg, ms) {
    if (!toastEl) {
      toastEl = document.createElement('div');
      toastEl.id = 'zqToast';
      toastEl.setAttribute('role', 'status');
      toastEl.style.cssText = 'position:fixed;left:50%;bottom:84px;transform:translateX(-50%);max-width:88vw;' +
        'box-sizing:border-box;padding:10px 16px;border-radius:10px;background:rgba(17,24,39,.94);color:#fff;' +
        'font:14px/1.4 system-ui,-apple-system,"Segoe UI",sans-serif;text-align:center;pointer-events:none;' +
        'box-shadow:0 6px 24px rgba(0,0,0,.28);z-index:2147483000;opacity:0;transition:opacity .2s';
      document.body.appendChild(toastEl);
    }
    clearTimeout(toastTimer);
    if (!msg) {
      toastEl.style.transition = 'none';
      toastEl.style.opacity = '0';
      return;
    }
    toastEl.textContent = String(msg);
    toastEl.style.transition = 'opacity .2s';
    toastEl.style.opacity = '1';
    toastTimer = setTimeout(function () { toastEl.style.opacity = '0'; }, ms || 3200);
  };
})();
