// The spreadsheets list page: what is its own on the shared list page (../js/filelist.js): workbook
// records, their rows and search, new, opening a file, share, save, duplicate, rename, delete and settings.
// Loaded last, after the store, the hand-off, the services, the duplicate check, the list search, the
// workbook engine with its file readers and writer, sheetstore.js, listsearch.js, popup.js, settings.js
// and filelist.js.
// Adds to window.ZQ:
//   sheetList.refresh()               reads the records again and redraws
//   sheetList.newSheet()              makes a blank workbook and opens it
//   sheetList.openFiles(files)        opens one file, or adds several without opening
//   sheetList.openDocFile(file, stay) opens (or with stay, only adds) one file → its record or null
// The shared list page adds window.zqCommand ("new" makes a new spreadsheet).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQX = window.ZQX;
  var ONLY = 'Only Excel .xlsx and .csv files can be opened.';
  var TAKES = /\.(xlsx|xlsm|csv|tsv|xls)$/i;

  var $ = function (id) { return document.getElementById(id); };
  var plural = ZQ.fileList.plural;

  function editorAddress(id) {
    return 'editor.html?id=' + encodeURIComponent(id);
  }

  function meta(e, m) {
    return plural(e.sheets || 1, 'sheet', 'sheets') + ' · ' + (e.updated ? ZQ.ui.when(e.updated) : '') +
      (m ? ' · ' + plural(m.count, 'match', 'matches') : '');
  }

  function share(e, how) {
    return ZQ.ui.exportDoc({ id: e.id, name: e.name }, how);
  }

  // ---- opening files ----

  function extOf(name) {
    var m = /\.([^.]+)$/.exec(String(name || '').toLowerCase());
    return m ? m[1] : '';
  }

  function refusal(name) {
    var ext = extOf(name);
    if (ext === 'xls') return 'Old .xls files (Excel 97–2003) can’t be opened. Open it in Excel or Numbers and export it as .xlsx first.';
    if (ext === 'numbers' || ext === 'ods') return 'Only Excel .xlsx and .csv files can be opened. Export this file as .xlsx first.';
    if (['xlsx', 'xlsm', 'csv', 'tsv', 'txt'].indexOf(ext) < 0) return ONLY;
    return '';
  }

  function baseName(name) {
    return String(name || '').replace(/\.[^.]*$/, '').trim();
  }

  function readText(file) {
    return file.text ? file.text() : new Response(file).text();
  }

  function readBytes(file) {
    return (file.arrayBuffer ? file.arrayBuffer() : new Response(file).arrayBuffer()).then(function (b) { return new Uint8Array(b); });
  }

  // The workbook of a file, and the bytes to keep beside it (an Excel package) or null.
  function importFile(file) {
    var ext = extOf(file.name);
    var name = baseName(file.name) || 'Spreadsheet';
    if (ext === 'xlsx' || ext === 'xlsm') {
      return readBytes(file).then(function (bytes) {
        return Promise.resolve(ZQX.importXlsx(bytes)).then(function (book) {
          book.source = 'x' + Date.now().toString(36) + Math.random().toString(36).slice(2, 7);
          book.fileInfo = Object.assign({}, book.fileInfo, { ext: ext });
          book.name = name;
          return { book: book, bytes: bytes };
        });
      });
    }
    return readText(file).then(function (text) {
      // The reader finds the separator itself: commas, semicolons or tabs.
      var book = ZQX.importCSV(text, name);
      book.name = name;
      return { book: book, bytes: null };
    });
  }

  function decide(file) {
    return ZQ.docs.list().then(function (list) { return ZQ.dedupe.check(file, list, 'spreadsheet'); });
  }

  function marks(result) {
    return ZQ.dedupe.mark(result);
  }

  function visibleSheets(book) {
    return book.sheets.filter(function (sh) { return !sh.hidden; }).length;
  }

  // Resolves to the record opened or added, or null when nothing was done.
  function openDocFile(file, stay) {
    var refused = refusal(file.name);
    if (refused) return ZQ.ui.message('', refused).then(function () { return null; });
    return decide(file).then(function (result) {
      if (!result || !result.act) return null;
      if (result.act === 'open') {
        if (result.same) ZQ.toast('Already here: opened your copy of ' + file.name);
        if (!stay) ZQ.go(editorAddress(result.rec.id));
        return result.rec;
      }
      if (!stay) ZQ.toast('Opening ' + file.name + '…', 20000);
      return importFile(file).then(function (got) {
        var book = got.book;
        var rec;
        var oldSrc = null;
        if (result.act === 'replace') {
          rec = Object.assign({}, result.rec);
          oldSrc = rec.src;
          book.name = rec.name || book.name;
        } else {
          rec = { id: ZQ.docs.uid() };
        }
        Object.assign(rec, marks(result));
        var keep = got.bytes ? ZQ.srcs.put(book.source, got.bytes) : Promise.resolve();
        return keep.then(function () { return ZQ.sheetFiles.store(rec, book); }).then(function () {
          if (oldSrc && oldSrc !== book.source) {
            return ZQ.db.all('docs').then(function (rows) {
              var used = rows.some(function (r) { return r.src === oldSrc; });
              return used ? null : ZQ.srcs.remove(oldSrc);
            });
          }
          return null;
        }).then(function () {
          var n = visibleSheets(book);
          if (!stay) {
            ZQ.toast(n === 1 ? 'Opened 1 sheet' : 'Opened ' + n + ' sheets');
            ZQ.go(editorAddress(rec.id));
          }
          return rec;
        });
      });
    }).catch(function (error) {
      ZQ.toast('');
      return ZQ.ui.fail(error, 'Could not open ' + file.name + ': ').then(function () { return null; });
    });
  }

  // ---- settings ----

  function openSettings() {
    ZQ.settings.open({
      note: 'With Ask when closing, unsaved changes ask Save or Don’t Save when you close a spreadsheet.',
      logo: $('logoTpl').innerHTML,
      about: 'Spreadsheets are kept only on this device. Nothing is uploaded.',
      version: true,
    });
  }

  var page = ZQ.fileList.start({
    one: 'spreadsheet',
    many: 'spreadsheets',
    badge: 'XLSX',
    entry: ZQ.sheetSearch.entry,
    filter: ZQ.sheetSearch.filter,
    meta: meta,
    address: function (e) { return editorAddress(e.id); },
    empty: { title: 'No spreadsheets yet', lines: ['Start a new one, or open an Excel or CSV file', 'from Files, Mail or WhatsApp.'] },
    create: function () { return ZQ.sheetFiles.create(); },
    rename: function (e, name) { return ZQ.sheetFiles.rename(e.id, name); },
    remove: function (e) { return ZQ.sheetFiles.remove(e.id); },
    duplicate: function (e) { return ZQ.sheetFiles.duplicate(e.id); },
    share: share,
    shareFailed: function () { return 'Could not make the Excel file: '; },
    openFile: openDocFile,
    addingMs: 20000,
    takes: function (name) { return TAKES.test(String(name || '')); },
    refuse: ONLY,
    menu: ZQ.fileList.popupMenu,
    settings: openSettings,
  });

  ZQ.sheetList = { refresh: page.refresh, newSheet: page.newFile, openFiles: page.openFiles, openDocFile: openDocFile };
})();
