// Spreadsheet records. Loaded after store.js and native.js. Adds to window.ZQ:
//   books.get(id) → the stored workbook or null;  books.put(id, book);  books.remove(id)
//   srcs.get(k) → the kept file's bytes or null;  srcs.put(k, bytes);  srcs.remove(k)   (kept as base64)
//   sheetFiles.blankName(date)       "Spreadsheet 3 Mar"
//   sheetFiles.create(name)          a blank workbook stored as a new record → the list record
//   sheetFiles.store(rec, book)      writes the workbook record, then the list record made from it → rec;
//                                    the list record's `saved` is the time of this save of the contents
//   sheetFiles.readable(stored)      whether a stored workbook (or a draft's) has the shape of one
//   sheetFiles.duplicate(id, name)   a copy under a new id (name: NAME + " copy") → the new list record
//   sheetFiles.rename(id, name)      the list record and the stored workbook's name
//   sheetFiles.remove(id)            the list record, the workbook, its draft, work kept by a closing editor
//                                    and, when no other record uses it, the kept file
//   sheetFiles.fileName(book)        the name of the .xlsx (or .xlsm) offered for a workbook
//   sheetFiles.load(id)              {rec, book} rebuilt and recalculated (needs ZQX.Book); a damaged
//                                    workbook record fails with DAMAGED rather than opening as a blank one
//   ui.exportDoc(rec, "share" | "save")  the workbook as an Excel file, without opening it
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var CHUNK = 0x8000;
  var NOT_FOUND = 'This spreadsheet was not found.';
  var DAMAGED = 'Its stored copy is damaged and can’t be read.';

  function toBase64(bytes) {
    var u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    var parts = [];
    for (var i = 0; i < u8.length; i += CHUNK) {
      parts.push(String.fromCharCode.apply(null, u8.subarray(i, i + CHUNK)));
    }
    return btoa(parts.join(''));
  }

  function fromBase64(b64) {
    var bin = atob(b64);
    var u8 = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) u8[i] = bin.charCodeAt(i);
    return u8;
  }

  ZQ.books = {
    get: function (id) {
      return ZQ.db.get('books', id).then(function (r) { return r && r.book ? r.book : null; });
    },
    put: function (id, book) { return ZQ.db.put('books', { k: id, book: book }); },
    remove: function (id) { return ZQ.db.del('books', id); },
  };

  ZQ.srcs = {
    get: function (k) {
      if (!k) return Promise.resolve(null);
      return ZQ.db.get('src', k).then(function (r) { return r && typeof r.b64 === 'string' ? fromBase64(r.b64) : null; });
    },
    put: function (k, bytes) { return ZQ.db.put('src', { k: k, b64: toBase64(bytes) }); },
    remove: function (k) { return ZQ.db.del('src', k); },
  };

  function blankName(date) {
    var d = date || new Date();
    var day;
    try {
      day = d.toLocaleDateString([], { day: 'numeric', month: 'short' });
    } catch (e) {
      day = d.getDate() + ' ' + ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][d.getMonth()];
    }
    return 'Spreadsheet ' + day;
  }

  // The list record's own fields follow the workbook: name, sheet count, searchable text, kept file.
  // `saved` changes only when the contents are written, unlike `updated`, which a rename also moves: an
  // editor tells by it whether the contents changed elsewhere, and whether a recovery draft is still newer.
  function store(rec, book) {
    return Promise.resolve().then(function () {
      var stored = book.toJSON();
      var fields = { name: book.name, sheets: book.sheets.length, text: book.text(), src: book.source || null };
      return ZQ.books.put(rec.id, stored).then(function () {
        Object.assign(rec, fields);
        rec.saved = Date.now();
        return ZQ.docs.save(rec);
      });
    });
  }

  function readable(stored) {
    return !!stored && typeof stored === 'object' && Array.isArray(stored.sheets);
  }

  function create(name) {
    var book = window.ZQX.Book.blank(name || blankName());
    return store({ id: ZQ.docs.uid() }, book);
  }

  function duplicate(id, name) {
    return Promise.all([ZQ.docs.get(id), ZQ.books.get(id)]).then(function (found) {
      var rec = found[0];
      var stored = found[1];
      if (!rec || !stored) throw new Error(NOT_FOUND);
      var copy = {};
      Object.keys(rec).forEach(function (k) { copy[k] = rec[k]; });
      copy.id = ZQ.docs.uid();
      copy.name = name || (rec.name || 'Spreadsheet') + ' copy';
      delete copy.created;
      delete copy.srcHash;
      delete copy.srcName;
      var book = JSON.parse(JSON.stringify(stored));
      book.name = copy.name;
      return ZQ.books.put(copy.id, book).then(function () { return ZQ.docs.save(copy); });
    });
  }

  function rename(id, name) {
    return Promise.all([ZQ.docs.get(id), ZQ.books.get(id)]).then(function (found) {
      if (!found[0]) throw new Error(NOT_FOUND);
      var writes = [];
      if (found[1]) {
        found[1].name = name;
        writes.push(ZQ.books.put(id, found[1]));
      }
      found[0].name = name;
      return Promise.all(writes).then(function () { return ZQ.docs.save(found[0]); });
    });
  }

  // Duplicates share their kept file; it goes with the last record that uses it.
  function remove(id) {
    try { localStorage.removeItem('zq-sheets-draft:' + id); } catch (e) { /* nothing kept */ }
    return ZQ.docs.get(id).then(function (rec) {
      var key = rec && rec.src;
      var gone = [ZQ.books.remove(id), ZQ.docs.remove(id), ZQ.db.del('kv', 'draft:' + id), ZQ.db.del('kv', 'seen-notshown:' + id)];
      return Promise.all(gone).then(function () {
        if (!key) return null;
        return ZQ.db.all('docs').then(function (rows) {
          var used = rows.some(function (r) { return r.src === key; });
          return used ? null : ZQ.srcs.remove(key);
        });
      });
    });
  }

  function load(id) {
    return Promise.all([ZQ.docs.get(id), ZQ.books.get(id)]).then(function (found) {
      if (!found[0] || !found[1]) throw new Error(NOT_FOUND);
      if (!readable(found[1])) throw new Error(DAMAGED);
      var book = window.ZQX.Book.fromJSON(found[1]);
      if (found[0].name) book.name = found[0].name;
      return { rec: found[0], book: book };
    });
  }

  function fileName(book) {
    var ext = book.fileInfo && book.fileInfo.ext === 'xlsm' && book.source ? 'xlsm' : 'xlsx';
    return ZQ.native.fileName(book.name, ext, 'Spreadsheet');
  }

  // The package is written into the kept original when there is one, so what the editor does not edit stays.
  function exportDoc(rec, how) {
    return load(rec.id).then(function (got) {
      var book = got.book;
      return ZQ.srcs.get(book.source).then(function (bytes) {
        return window.ZQX.exportXlsx(book, bytes);
      }).then(function (blob) {
        var name = fileName(book);
        if (how === 'share') return ZQ.native.shareFile(blob, name, book.name);
        return ZQ.native.saveFile(blob, name).then(function (msg) {
          if (msg) ZQ.toast(msg, 3500);
          return msg;
        });
      });
    });
  }

  ZQ.sheetFiles = {
    NOT_FOUND: NOT_FOUND,
    DAMAGED: DAMAGED,
    blankName: blankName,
    create: create,
    store: store,
    readable: readable,
    duplicate: duplicate,
    rename: rename,
    remove: remove,
    load: load,
    fileName: fileName,
    toBase64: toBase64,
    fromBase64: fromBase64,
  };
  ZQ.ui = ZQ.ui || {};
  ZQ.ui.exportDoc = exportDoc;
})();
