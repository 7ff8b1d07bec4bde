// Files handed from one page to the editor that opens them. Adds to window.ZQ:
//   handoff.kindOf(name)   the editor key for a file name ("doc", "sheets", …) or null
//   handoff.give(files)    keeps the files in the hand-off database and makes them the waiting list;
//                          resolves to the editor of the first listed file, or null
//   handoff.pending()      the waiting list
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var LIST = 'zq-office-incoming';
  var KINDS = {
    zqu: 'universal',
    docx: 'doc', txt: 'doc', text: 'doc', rtf: 'doc', md: 'doc', markdown: 'doc', json: 'doc', xml: 'doc',
    html: 'doc', htm: 'doc', yaml: 'doc', yml: 'doc', ini: 'doc', cfg: 'doc', conf: 'doc', log: 'doc',
    xlsx: 'sheets', xlsm: 'sheets', csv: 'sheets', tsv: 'sheets',
    pptx: 'slides',
    pdf: 'pdf',
  };

  function kindOf(name) {
    var m = /\.([^.]+)$/.exec(String(name || '').toLowerCase());
    return m && Object.prototype.hasOwnProperty.call(KINDS, m[1]) ? KINDS[m[1]] : null;
  }

  function openFiles() {
    return new Promise(function (resolve, reject) {
      var request = window.indexedDB.open('zq-handoff', 1);
      request.onupgradeneeded = function () {
        if (!request.result.objectStoreNames.contains('files')) request.result.createObjectStore('files');
      };
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = function () { reject(request.error); };
    });
  }

  function keep(db, file, key) {
    return new Promise(function (resolve, reject) {
      var tx = db.transaction('files', 'readwrite');
      tx.objectStore('files').put(file, key);
      tx.oncomplete = function () { resolve(); };
      tx.onerror = function () { reject(tx.error); };
      tx.onabort = function () { reject(tx.error || new Error('The file was not kept')); };
    });
  }

  function pending() {
    var list;
    try { list = JSON.parse(sessionStorage.getItem(LIST) || '[]'); } catch (e) { return []; }
    if (list && !Array.isArray(list)) list = [list];
    return (list || []).filter(function (entry) { return entry && entry.name; });
  }

  function writeList(entries) {
    try {
      if (entries.length) sessionStorage.setItem(LIST, JSON.stringify(entries));
      else sessionStorage.removeItem(LIST);
    } catch (e) { /* without session storage nothing is carried */ }
  }

  function give(files) {
    var chosen = Array.prototype.filter.call(files, function (f) { return kindOf(f.name); });
    if (!chosen.length) {
      writeList([]);
      return Promise.resolve(null);
    }
    return openFiles().then(function (db) {
      var entries = [];
      return chosen.reduce(function (chain, file) {
        return chain.then(function () {
          var key = Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
          return keep(db, file, key).then(function () {
            entries.push({ name: file.name, size: file.size, mime: file.type || '', idb: key });
          });
        });
      }, Promise.resolve()).then(function () {
        db.close();
        writeList(entries);
        return kindOf(entries[0].name);
      });
    });
  }

  ZQ.handoff = { kindOf: kindOf, give: give, pending: pending };
})();
