// Record store of a page. Adds to window.ZQ:
//   APPS        the editors and their databases (key, name, one, badge, upper, db, stores {store: key path})
//   app         the editor whose folder holds this page ("" on the home page)
//   db          get/all/put/del on this page's editor database; db.of(key) the same for any editor's
//   kv          get(k, d)/set(k, v) on the kv store
//   docs        list/get/save/remove/uid on the docs store
//   esc, uid    HTML escaping and record identifiers
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};

  // One database per editor, version 1. Whichever page opens a database first creates all of its stores.
  ZQ.APPS = [
    { key: 'universal', name: 'Universal pages', one: 'Universal page', badge: 'ZQU', db: 'zq-universal',
      stores: { docs: 'id', assets: 'k', kv: 'k' } },
    { key: 'doc', name: 'Documents', one: 'document', badge: 'DOCX', db: 'zq-writer',
      stores: { docs: 'id', kv: 'k' } },
    { key: 'sheets', name: 'Spreadsheets', one: 'spreadsheet', badge: 'XLSX', db: 'zq-sheets',
      stores: { docs: 'id', books: 'k', src: 'k', kv: 'k' } },
    { key: 'slides', name: 'Presentations', one: 'presentation', badge: 'PPTX', db: 'zq-slides',
      stores: { docs: 'id', decks: 'k', src: 'k', kv: 'k' } },
    { key: 'pdf', name: 'PDFs', one: 'PDF', badge: 'PDF', db: 'zq-pdf', upper: true,
      stores: { docs: 'id', edits: 'k', src: 'k', kv: 'k' } },
  ];

  function appFor(key) {
    for (var i = 0; i < ZQ.APPS.length; i++) if (ZQ.APPS[i].key === key) return ZQ.APPS[i];
    return null;
  }

  // The editor folder is the second-to-last segment of the page's path ("/doc/editor.html" → "doc").
  function folderOfPage() {
    var parts = typeof location === 'undefined' ? [] : location.pathname.split('/');
    var key = parts.length >= 3 ? parts[parts.length - 2] : '';
    return appFor(key) ? key : '';
  }

  function openDatabase(row) {
    return new Promise(function (resolve, reject) {
      var request = window.indexedDB.open(row.db, 1);
      request.onupgradeneeded = function () {
        var db = request.result;
        Object.keys(row.stores).forEach(function (name) {
          if (!db.objectStoreNames.contains(name)) db.createObjectStore(name, { keyPath: row.stores[name] });
        });
      };
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = function () { reject(request.error); };
    });
  }

  // One operation, one transaction on one store; it settles only once the transaction has finished.
  function run(db, store, mode, issue) {
    return new Promise(function (resolve, reject) {
      var tx = db.transaction(store, mode);
      var request = issue(tx.objectStore(store));
      // Asking for the commit now, rather than when the request's answer comes back, lets a write
      // issued while the page is going away still reach the disk.
      if (mode === 'readwrite' && typeof tx.commit === 'function') tx.commit();
      tx.oncomplete = function () { resolve(request.result); };
      tx.onerror = function () { reject(tx.error || request.error); };
      tx.onabort = function () { reject(tx.error || request.error || new Error('The change was not stored')); };
    });
  }

  var connections = {};

  // The store operations of one editor's database. The page keeps a single connection per database,
  // opened on first use; a failed open fails every operation with its error.
  function storeOf(key) {
    var row = appFor(key);
    function connect() {
      if (!row) return Promise.reject(new Error('This page has no database'));
      if (!connections[key]) {
        connections[key] = Promise.resolve().then(function () { return openDatabase(row); });
        connections[key].then(function (db) {
          // A connection the browser closed (storage cleared) is opened again on the next operation.
          db.onclose = function () { delete connections[key]; };
        }, function () {});
      }
      return connections[key];
    }
    function op(store, mode, issue) {
      return connect().then(function (db) { return run(db, store, mode, issue); });
    }
    return {
      get: function (store, k) { return op(store, 'readonly', function (s) { return s.get(k); }); },
      all: function (store) { return op(store, 'readonly', function (s) { return s.getAll(); }); },
      put: function (store, value) { return op(store, 'readwrite', function (s) { return s.put(value); }); },
      del: function (store, k) { return op(store, 'readwrite', function (s) { return s.delete(k); }); },
    };
  }

  ZQ.app = folderOfPage();
  ZQ.db = storeOf(ZQ.app);
  ZQ.db.of = storeOf;

  ZQ.kv = {
    get: function (k, d) {
      return ZQ.db.get('kv', k).then(function (r) { return r ? r.v : d; });
    },
    set: function (k, v) {
      return ZQ.db.put('kv', { k: k, v: v }).then(function () { return v; });
    },
  };

  ZQ.uid = function (prefix) {
    return (prefix == null ? '' : String(prefix)) + Date.now().toString(36) + Math.random().toString(36).slice(2, 7);
  };

  ZQ.docs = {
    list: function () {
      return ZQ.db.all('docs').then(function (rows) {
        return rows.sort(function (a, b) { return (b.updated || 0) - (a.updated || 0); });
      });
    },
    get: function (id) { return ZQ.db.get('docs', id); },
    save: function (r) {
      r.updated = Date.now();
      if (!r.created) r.created = r.updated;
      return ZQ.db.put('docs', r).then(function () { return r; });
    },
    remove: function (id) { return ZQ.db.del('docs', id); },
    uid: function () { return ZQ.uid('d'); },
  };

  var ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  ZQ.esc = function (s) {
    return s == null ? '' : String(s).replace(/[&<>"']/g, function (c) { return ESCAPES[c]; });
  };
})();
