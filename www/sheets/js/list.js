// The spreadsheets list page: the records, search, new, open, files handed over, share, save, duplicate,
// rename, delete and settings. Loaded last, after the store, the hand-off, the services, the duplicate
// check, the workbook engine with its file readers and writer, sheetstore.js, listsearch.js, popup.js and
// settings.js.
// Adds to window.ZQ:
//   sheetList.refresh()               reads the records again and redraws
//   sheetList.newSheet()              makes a blank workbook and opens it
//   sheetList.openFiles(files)        opens one file, or adds several without opening
//   sheetList.openDocFile(file, stay) opens (or with stay, only adds) one file → its record or null
// Adds window.zqCommand ("new" makes a new spreadsheet).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQX = window.ZQX;
  var esc = ZQ.esc;
  var SEARCH_WAIT_MS = 120;
  var MANY = 40;
  var ONLY = 'Only Excel .xlsx and .csv files can be opened.';

  var $ = function (id) { return document.getElementById(id); };
  var entries = [];
  var cache = {}; // id → {updated, entry}: a record's normalised text is worked out once per change
  var drawn = 0;
  var searchTimer = 0;

  function plural(n, one, many) {
    return n === 1 ? '1 ' + one : n + ' ' + many;
  }

  function entryOf(rec) {
    var hit = cache[rec.id];
    if (hit && hit.updated === rec.updated) return hit.entry;
    var e = ZQ.sheetSearch.entry(rec);
    cache[rec.id] = { updated: rec.updated, entry: e };
    return e;
  }

  function refresh() {
    var ticket = ++drawn;
    return ZQ.docs.list().then(function (rows) {
      if (ticket !== drawn) return;
      entries = rows.filter(function (r) { return r && r.id != null && String(r.id).indexOf('zqu') !== 0; }).map(entryOf);
      draw();
    });
  }

  function editorAddress(id) {
    return 'editor.html?id=' + encodeURIComponent(id);
  }

  var ICON_SHARE = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true"><g fill="none" stroke="currentColor" ' +
    'stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M12 15V4M8 8l4-4 4 4"/>' +
    '<path d="M6 11H5a1 1 0 0 0-1 1v7a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-7a1 1 0 0 0-1-1h-1"/></g></svg>';
  var ICON_MORE = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true"><g fill="currentColor">' +
    '<circle cx="5.5" cy="12" r="1.7"/><circle cx="12" cy="12" r="1.7"/><circle cx="18.5" cy="12" r="1.7"/></g></svg>';
  var BADGE = '<svg class="badge" viewBox="0 0 40 48" aria-hidden="true"><path d="M5 0h22l13 13v30a5 5 0 0 1-5 5H5a5 5 0 0 1-5-5V5a5 5 0 0 1 5-5z"/>' +
    '<path class="fold" d="M27 0v8a5 5 0 0 0 5 5h8z"/><text x="20" y="38" text-anchor="middle" font-size="10">XLSX</text></svg>';

  function rowHtml(e, m) {
    var meta = plural(e.sheets || 1, 'sheet', 'sheets') + ' · ' + (e.updated ? ZQ.ui.when(e.updated) : '') +
      (m ? ' · ' + plural(m.count, 'match', 'matches') : '');
    return '<li class="row" data-id="' + esc(e.id) + '">' +
      '<a class="open" href="' + esc(editorAddress(e.id)) + '">' + BADGE +
      '<span class="txt"><span class="name">' + (m ? m.name : esc(e.name)) + '</span>' +
      (m && m.snippet ? '<span class="snip">' + m.snippet + '</span>' : '') +
      '<span class="meta">' + esc(meta) + '</span></span></a>' +
      '<button class="act share" type="button" title="Share" aria-label="Share ' + esc(e.name) + '">' + ICON_SHARE + '</button>' +
      '<button class="act more" type="button" title="More" aria-label="More for ' + esc(e.name) + '">' + ICON_MORE + '</button></li>';
  }

  function emptyHtml(query) {
    if (query) return '<p class="none">' + esc('Nothing matches “' + query + '”.') + '</p>';
    return $('logoTpl').innerHTML + '<h3>No spreadsheets yet</h3><p>Start a new one, or open an Excel or CSV file' +
      '<br>from Files, Mail or WhatsApp.</p>';
  }

  function draw() {
    var query = $('q').value.trim();
    var searching = !!ZQ.sheetSearch.normalise(query);
    var found = searching ? ZQ.sheetSearch.filter(entries, query) : entries.map(function (e) { return { e: e }; });
    $('secT').textContent = searching ? 'Results' : 'Recent';
    $('secN').textContent = found.length ? '· ' + found.length : '';
    $('list').innerHTML = found.map(function (r) { return rowHtml(r.e, r.m); }).join('');
    var empty = $('empty');
    empty.hidden = found.length > 0;
    empty.innerHTML = found.length ? '' : emptyHtml(query);
  }

  function findEntry(id) {
    for (var i = 0; i < entries.length; i++) if (String(entries[i].id) === id) return entries[i];
    return null;
  }

  function failed(prefix) {
    return function (error) { return ZQ.ui.fail(error, prefix); };
  }

  function share(e, how) {
    return ZQ.ui.exportDoc({ id: e.id, name: e.name }, how).catch(failed('Could not make the Excel file: '));
  }

  function rename(e) {
    return ZQ.ui.form({ title: 'Rename', fields: [{ k: 'name', label: 'Name', value: e.name }], ok: 'Rename' })
      .then(function (got) {
        var name = got && got.name.trim();
        if (!name || name === e.name) return null;
        return ZQ.sheetFiles.rename(e.id, name).then(refresh);
      }).catch(failed('Could not rename: '));
  }

  function remove(e) {
    var who = e.name ? '“' + e.name + '”' : 'This spreadsheet';
    return ZQ.ui.confirm('Delete spreadsheet?', who + ' will be removed from this app. Copies you saved or shared stay where they are.',
      'Delete', true).then(function (yes) {
      if (!yes) return null;
      return ZQ.sheetFiles.remove(e.id).then(refresh);
    }).catch(failed('Could not delete: '));
  }

  function duplicate(e) {
    return ZQ.sheetFiles.duplicate(e.id).then(function (copy) {
      ZQ.toast('Made “' + copy.name + '”');
      return refresh();
    }).catch(failed('Could not duplicate: '));
  }

  function more(e, button) {
    ZQX.popup.open(button, [
      { t: 'Open', f: function () { location.href = editorAddress(e.id); } },
      { t: 'Share…', f: function () { share(e, 'share'); } },
      { t: 'Save to Files', f: function () { share(e, 'save'); } },
      { t: 'Duplicate', f: function () { duplicate(e); } },
      { t: 'Rename', f: function () { rename(e); } },
      '-',
      { t: 'Delete', danger: true, f: function () { remove(e); } },
    ]);
  }

  function newSheet() {
    return ZQ.sheetFiles.create().then(function (rec) {
      location.href = editorAddress(rec.id);
    }).catch(failed('Could not make a new spreadsheet: '));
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
        if (!stay) location.href = editorAddress(result.rec.id);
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
            location.href = editorAddress(rec.id);
          }
          return rec;
        });
      });
    }).catch(function (error) {
      ZQ.toast('');
      return ZQ.ui.fail(error, 'Could not open ' + file.name + ': ').then(function () { return null; });
    });
  }

  // Several files are added without opening any of them.
  function addFiles(files) {
    var added = 0;
    return files.reduce(function (chain, file, i) {
      return chain.then(function () {
        ZQ.toast('Adding ' + (i + 1) + ' of ' + files.length + ': ' + file.name + '…', 20000);
        return openDocFile(file, true).then(function (rec) { if (rec) added++; });
      });
    }, Promise.resolve()).then(function () {
      var msg = added === files.length ? (added === 1 ? 'Added 1 file' : 'Added ' + added + ' files')
        : 'Added ' + added + ' of ' + files.length + ' files';
      ZQ.toast(msg, 4000);
      return refresh();
    });
  }

  function openFiles(files) {
    files = Array.prototype.slice.call(files || []);
    return files.length === 1 ? openDocFile(files[0], false) : addFiles(files);
  }

  // Files handed over by the home page or the shell: this page's kinds are taken, the rest go on.
  var TAKES = /\.(xlsx|xlsm|csv|tsv|xls)$/i;
  function takeIncoming() {
    return ZQ.handoff.take({
      accepts: function (name) { return TAKES.test(String(name || '')); },
      open: function (files, more) {
        return files.length === 1 && !more ? openDocFile(files[0], false) : addFiles(files);
      },
      refuse: ONLY,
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

  // ---- page ----

  function bind() {
    $('q').addEventListener('input', function () {
      clearTimeout(searchTimer);
      if (entries.length > MANY) searchTimer = setTimeout(draw, SEARCH_WAIT_MS);
      else draw();
    });
    $('list').addEventListener('click', function (ev) {
      var li = ev.target.closest('.row');
      var e = li && findEntry(li.getAttribute('data-id'));
      if (!e) return;
      ev.preventDefault();
      var act = ev.target.closest('.act');
      if (act && act.classList.contains('share')) share(e, 'share');
      else if (act) more(e, act);
      else location.href = editorAddress(e.id);
    });
    $('bNew').addEventListener('click', newSheet);
    $('bOpen').addEventListener('click', function () { $('fileIn').click(); });
    $('fileIn').addEventListener('change', function () {
      var files = Array.prototype.slice.call(this.files || []);
      this.value = '';
      if (files.length) openFiles(files);
    });
    $('bSettings').addEventListener('click', openSettings);
    document.addEventListener('keydown', function (e) {
      if (e.key === 'Escape' && ZQ.ui.closeTop()) e.preventDefault();
    });
    window.addEventListener('pageshow', function (e) {
      if (!e.persisted) return;
      refresh();
      takeIncoming();
    });
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'visible') refresh();
    });
  }

  // "?new=1" makes a new spreadsheet once: the parameter leaves the address first, so going back
  // to this page does not make another.
  function takeNewParam() {
    var params = new URLSearchParams(location.search);
    if (params.get('new') !== '1') return false;
    params.delete('new');
    var rest = params.toString();
    history.replaceState(null, '', location.pathname + (rest ? '?' + rest : '') + location.hash);
    return true;
  }

  window.zqCommand = function (name) {
    if (name === 'new') newSheet();
  };

  ZQ.sheetList = { refresh: refresh, newSheet: newSheet, openFiles: openFiles, openDocFile: openDocFile };

  bind();
  ZQ.theme.sync();
  if (takeNewParam()) newSheet();
  else refresh().catch(failed('Could not read the spreadsheets: ')).then(takeIncoming);
})();
