/* Starts the sheet editor page: reads the record named by the address's `id`, shows the workbook in the
 * grid, and wires the grid, the title bar, the formula row, the bottom bar and the appearance.
 * Adds to ZQX.page: showBook(), rename(), exportFile(how), pageMenu(), sheetsMenu(), addSheet().
 * Loaded last: the other editor scripts have added their parts and listen for the "start" event. */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var NOT_SHOWN_MS = 6000;
  var IMAGE_TYPES = { png: 'image/png', gif: 'image/gif', svg: 'image/svg+xml', jpg: 'image/jpeg', jpeg: 'image/jpeg',
    webp: 'image/webp', bmp: 'image/bmp' };

  P.showBook = function () {
    P.grid.setBook(P.book);
    P.title();
    P.tabs();
    P.zoomShown();
    P.selected();
    P.emit('sheet');
  };

  P.title = function () {
    var name = P.book.name || 'Spreadsheet';
    P.$('docName').textContent = name;
    document.title = name;
  };

  P.rename = function () {
    return ZQ.ui.form({ title: 'Rename', fields: [{ k: 'name', label: 'Name', value: P.book.name }], ok: 'Rename' }).then(function (got) {
      var name = got && got.name.trim();
      if (!name) return;
      P.book.name = name;
      P.rec.name = name;
      P.title();
      return P.save({ asked: true });
    });
  };

  // The workbook as an Excel file, written into the kept original when there is one.
  P.exportFile = function (how) {
    if (P.ed && !P.commit(null)) return Promise.resolve();
    var book = P.book;
    return ZQ.srcs.get(book.source).then(function (bytes) {
      return ZQX.exportXlsx(book, bytes);
    }).then(function (blob) {
      var name = ZQ.sheetFiles.fileName(book);
      if (how === 'share') return ZQ.native.shareFile(blob, name, book.name);
      return ZQ.native.saveFile(blob, name).then(function (msg) { if (msg) ZQ.toast(msg, 3500); });
    }).catch(function (error) {
      return ZQ.ui.fail(error, 'Could not make the Excel file: ');
    });
  };

  // ---- page menu, sheets list and new sheets ----

  var THEME_NAMES = { auto: 'Automatic', light: 'Light', dark: 'Dark' };
  var THEME_NEXT = { auto: 'light', light: 'dark', dark: 'auto' };

  function toggleAutosave() {
    P.autosave = !P.autosave;
    ZQ.kv.set('autosave', P.autosave).catch(function () {});
    ZQ.toast(P.autosave ? 'Autosave on' : 'Autosave off: save with Save or ' + P.MOD + 'S');
    if (P.dirty) P.markDirty();
  }

  function removeBook() {
    ZQ.ui.confirm('Delete spreadsheet?', 'It will be removed from this app. Copies you saved or shared stay where they are.', 'Delete', true)
      .then(function (yes) {
        if (!yes) return null;
        P.dirty = false;
        return P.dropDraft().then(function () { return ZQ.sheetFiles.remove(P.id); }).then(function () {
          location.href = 'index.html';
        });
      }).catch(function (error) { return ZQ.ui.fail(error, 'Could not delete: '); });
  }

  function duplicateBook() {
    var keep = P.dirty ? P.save({ asked: true }) : Promise.resolve(true);
    keep.then(function (ok) {
      if (!ok) return null;
      return ZQ.sheetFiles.duplicate(P.id).then(function (copy) {
        location.href = 'editor.html?id=' + encodeURIComponent(copy.id);
      });
    }).catch(function (error) { return ZQ.ui.fail(error, 'Could not duplicate: '); });
  }

  P.pageMenu = function () {
    var sh = P.sheet();
    ZQX.popup.open(P.$('bMore'), [
      { t: 'Autosave: ' + (P.autosave ? 'On' : 'Off'), f: toggleAutosave },
      { t: 'Appearance: ' + THEME_NAMES[ZQ.theme.get()], f: function () {
        ZQ.theme.set(THEME_NEXT[ZQ.theme.get()]).then(function (v) { ZQ.toast('Appearance: ' + THEME_NAMES[v]); });
      } },
      { t: 'Rename', f: P.rename },
      { t: 'Print or save as PDF', k: P.MOD + 'P', f: P.print },
      { t: 'Share this sheet as CSV', f: P.shareCSV },
      { t: 'Show gridlines', on: sh.grid, f: function () {
        P.change(function (book, snap) {
          var target = book.sheets[snap.s];
          book._touchSheet(target);
          target.grid = !target.grid;
        });
      } },
      { t: 'Duplicate', f: duplicateBook },
      '-',
      { t: 'Delete this spreadsheet', danger: true, f: removeBook },
    ]);
  };

  P.sheetsMenu = function () {
    ZQX.popup.open(P.$('bSheets'), P.book.sheets.map(function (sh, i) {
      return {
        t: (sh.hidden ? '(hidden) ' : '') + sh.name,
        on: i === P.grid.s,
        f: function () {
          if (sh.hidden && sh.kind === 'other') {
            ZQ.toast('This sheet holds a chart, which is kept in the file but can’t be shown here.');
            return;
          }
          if (sh.hidden) {
            P.change(function (book) {
              book._touchBook();
              book.sheets[i].hidden = false;
              book.sheets[i].veryHidden = false;
            });
          }
          P.showSheet(i);
        },
      };
    }));
  };

  P.addSheet = function () {
    if (P.ed && !P.commit(null)) return;
    var at = P.grid.s + 1;
    P.change(function (book) { book.addSheet(at); });
    P.showSheet(at);
  };

  // ---- opening ----

  function loadPictures() {
    var paths = [];
    P.book.sheets.forEach(function (sh) {
      sh.drawings.forEach(function (d) {
        // Files name them "pic"; pictures made here are "picture".
        if ((d.kind === 'pic' || d.kind === 'picture') && d.img && paths.indexOf(d.img) < 0) paths.push(d.img);
      });
    });
    if (!paths.length || !P.book.source || !window.JSZip) return Promise.resolve();
    return ZQ.srcs.get(P.book.source).then(function (bytes) {
      if (!bytes) return null;
      return window.JSZip.loadAsync(bytes).then(function (zip) {
        return Promise.all(paths.map(function (path) {
          var part = zip.file(path.replace(/^\//, ''));
          var ext = String((/\.([a-z0-9]+)$/i.exec(path) || [])[1]).toLowerCase();
          var type = IMAGE_TYPES[ext];
          var show = function (url) {
            if (!url) return;
            var img = new Image();
            img.onload = function () { P.grid.draw(); };
            img.src = url;
            P.grid.images.set(path, img);
          };
          if (!part) return null;
          if (type) return part.async('base64').then(function (b64) { show('data:' + type + ';base64,' + b64); });
          // Metafiles and TIFF pictures are decoded into the bitmaps they carry; others keep their frame.
          var decode = ext === 'emf' || ext === 'wmf' ? ZQ.metafileToDataUrl : ext === 'tif' || ext === 'tiff' ? ZQ.tiffToDataUrl : null;
          if (!decode) return null;
          return part.async('uint8array').then(function (bytes) { return decode(bytes); }).then(show);
        }));
      });
    }).catch(function () {});
  }

  function tellNotShown() {
    var note = P.book.fileInfo && P.book.fileInfo.notShown;
    if (!note) return Promise.resolve();
    var key = 'seen-notshown:' + P.id;
    return ZQ.kv.get(key, false).then(function (seen) {
      if (seen) return null;
      ZQ.toast(note, NOT_SHOWN_MS);
      return ZQ.kv.set(key, true);
    }).catch(function () {});
  }

  function open() {
    return ZQ.sheetFiles.load(P.id).then(function (got) {
      P.rec = got.rec;
      P.book = got.book;
      P.showBook();
      P.setState('Saved', '');
      P.focusGrid();
      loadPictures();
      return tellNotShown().then(P.offerDraft);
    }, function (error) {
      var msg = error && error.message === ZQ.sheetFiles.NOT_FOUND ? error.message : 'Could not open this spreadsheet: ' + (error && error.message);
      return ZQ.ui.message('', msg).then(P.goBack);
    });
  }

  // ---- wiring ----

  function buildGrid() {
    P.grid = new ZQX.Grid(P.$('grid'), {
      onSelect: function () { P.selected(); },
      beforeSelect: function () {
        return P.ed ? P.commit(null) : true;
      },
      onPointer: function () {
        if (P.grid.touchUI) P.keyboardUsed = false;
        if (!P.ed) P.focusGrid();
      },
      onEdit: function (how) {
        if (P.ed) return;
        P.startEdit(null, 'edit');
        if (how === 'tap') P.editorTapped();
      },
      onPointRef: function (hit, final, start) { return P.pointRef(hit, final, start); },
      onContext: function (hit, point) { P.contextMenu(point, hit); },
      onFilter: function (c) { if (P.filterMenu) P.filterMenu(c); },
      onFill: function (src, dest) { P.fillTo(src, dest); },
      onFillDown: function () { P.fillDownAuto(); },
      onResize: function (axis, i, size) { P.resizeLines(axis, i, size); },
      onAutofit: function (axis, i) { P.autofit(axis, [i]); },
      onDrawing: function (i, how, at) { P.drawingMenu(i, how, at); },
      onDrawingChange: function (i, anchor) {
        P.change(function (book, snap) { book.updateDrawing(snap.s, i, { anchor: anchor }); });
      },
      onZoom: function () {
        P.zoomShown();
        P.placeEditor();
        P.viewChanged();
      },
    });
    P.grid.dark = document.documentElement.classList.contains('dark');
    P.grid.scroller.addEventListener('scroll', function () { if (P.ed) P.placeEditor(); }, { passive: true });
  }

  function bindChrome() {
    var $ = P.$;
    $('bBack').addEventListener('click', function () { P.leave(P.goBack); });
    $('docName').addEventListener('click', P.rename);
    $('bSave').addEventListener('click', function () {
      P.save({ asked: true }).then(function (ok) { if (ok) ZQ.toast('Saved'); });
    });
    $('bShare').addEventListener('click', function () { P.exportFile('share'); });
    $('bFiles').addEventListener('click', function () { P.exportFile('save'); });
    $('bMore').addEventListener('click', function () { P.pageMenu(); });
    $('bFx').addEventListener('click', P.functionList);
    $('stat').addEventListener('click', function () {
      var text = $('stat').textContent;
      if (!text) return;
      var done = function () { ZQ.toast('Copied: ' + text); };
      if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, done);
      else done();
    });
    $('zoomOut').addEventListener('click', function () { P.zoomBy(1 / 1.15); });
    $('zoomIn').addEventListener('click', function () { P.zoomBy(1.15); });
    $('zoomV').addEventListener('click', P.zoomMenu);
    $('bAddSheet').addEventListener('click', P.addSheet);
    $('bSheets').addEventListener('click', P.sheetsMenu);
    $('tabs').addEventListener('click', function (e) {
      var tab = e.target.closest('.tab');
      if (!tab) return;
      var s = Number(tab.getAttribute('data-s'));
      if (s === P.grid.s) return;
      // A formula waiting for a reference stays open, so cells of the other sheet can be pointed.
      var field = P.ed && P.editField();
      var pointing = field && ZQX.fx.canPoint(field.value, field.selectionStart, P.ed.point);
      if (pointing) {
        P.ed.via = 'bar';
        P.showSheet(s, true);
        P.placeEditor();
        P.$('fbar').focus({ preventScroll: true });
        return;
      }
      if (P.ed && !P.commit(null)) return;
      P.showSheet(s);
      P.focusGrid();
    });
    // Buttons of the chrome never keep the focus: keys go on reaching the grid.
    document.addEventListener('pointerup', function (e) {
      if (!P.ed && e.target.closest && e.target.closest('.tbar button, .bbar button') && !ZQX.popup.isOpen() && !document.querySelector('.sheet-bg')) {
        setTimeout(P.focusGrid, 0);
      }
    });
    document.addEventListener('zq-theme', function (e) {
      if (!P.grid) return;
      P.grid.dark = !!(e.detail && e.detail.dark);
      P.grid.draw();
    });
  }

  function start() {
    var params = new URLSearchParams(location.search);
    P.id = params.get('id') || '';
    P.embed = params.get('embed') === '1';
    if (P.embed) document.body.classList.add('embed');
    buildGrid();
    bindChrome();
    P.emit('start');
    ZQ.theme.sync();
    ZQ.kv.get('autosave', false).then(function (v) { P.autosave = !!v; }, function () {}).then(open);
  }

  start();
})();
