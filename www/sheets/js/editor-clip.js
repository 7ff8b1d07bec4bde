/* Copy, cut and paste on the sheet editor page, with the system clipboard (text and HTML, to and from
 * other spreadsheet programs), and the context menu of the cells.
 * Adds to ZQX.page: copy(cut) → {text, html}, paste(mode, sys) with sys {text, html} or null,
 * pasteFromMenu(mode), copyFromMenu(cut), contextMenu(point, hit), MOD (the shortcut prefix shown).
 * The system's copy, cut and paste events reach the page through the hidden field that holds the focus
 * while no cell is edited; the menu reads the clipboard through the asynchronous clipboard interface. */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var MAX_PASTE = 2000000;

  P.MOD = /Mac|iPhone|iPad/.test(navigator.platform || '') ? '⌘' : 'Ctrl+';

  function wholeLines(g) {
    return (g.r1 === 0 && g.r2 === ZQX.MAXR - 1) || (g.c1 === 0 && g.c2 === ZQX.MAXC - 1);
  }

  P.copy = function (cut) {
    var g = P.range();
    var s = P.grid.s;
    var clip = P.book.copy(s, g);
    var text = ZQX.clipText(P.book, s, g);
    var html = ZQX.clipHtml(P.book, s, g);
    P.clip = { clip: clip, text: text, html: html, cut: !!cut };
    P.grid.clip = { s: s, g: { r1: clip.r, c1: clip.c, r2: clip.r + clip.h - 1, c2: clip.c + clip.w - 1 } };
    P.grid.draw();
    ZQ.toast(cut ? 'Cut — choose where to paste it' : 'Copied');
    return { text: text, html: html };
  };

  // Where a paste goes: the selection, or its top-left cell when whole rows or columns are selected.
  function target() {
    var g = P.range();
    return wholeLines(g) ? { r1: g.r1, c1: g.c1, r2: g.r1, c2: g.c1 } : g;
  }

  function pasteOwn(mode) {
    var own = P.clip;
    var t = target();
    var s = P.grid.s;
    var area;
    if (own.cut) {
      area = P.change(function (book) { return book.move(own.clip, s, t.r1, t.c1); });
      P.clip = null;
      P.grid.clip = null;
    } else {
      area = P.change(function (book) { return book.paste(s, t, own.clip, mode || 'all'); }, { keepClip: true });
    }
    if (area) P.selectRange(area);
  }

  function rowsOf(sys) {
    return (sys.html && ZQX.parseClipHtml(sys.html)) || ZQX.parseClipText(sys.text || '');
  }

  // Cells from another program are typed in one by one from the selection's top-left, as one step.
  function pasteSystem(sys, mode) {
    var rows = rowsOf(sys);
    var count = 0;
    rows.forEach(function (row) { count += row.length; });
    if (count > MAX_PASTE) {
      ZQ.toast('That is too much to paste at once.');
      return;
    }
    var t = target();
    var s = P.grid.s;
    var h = Math.min(rows.length, ZQX.MAXR - t.r1);
    var w = 0;
    var area = P.change(function (book) {
      for (var i = 0; i < h; i++) {
        var row = rows[i];
        var n = Math.min(row.length, ZQX.MAXC - t.c1);
        if (n > w) w = n;
        for (var j = 0; j < n; j++) {
          var text = row[j];
          if (mode === 'values' && text.charAt(0) === '=') text = "'" + text;
          var k = (t.r1 + i) * ZQX.MAXC + t.c1 + j;
          if (text === '' && !book.sheets[s].cells.has(k)) continue;
          book.input(s, t.r1 + i, t.c1 + j, text);
        }
      }
      return { r1: t.r1, c1: t.c1, r2: t.r1 + Math.max(h, 1) - 1, c2: t.c1 + Math.max(w, 1) - 1 };
    });
    if (area) P.selectRange(area);
  }

  // The own clipboard is pasted when the system's text is absent or is the text of that copy.
  P.paste = function (mode, sys) {
    if (P.ed) return;
    var hasText = sys && ((sys.text && sys.text.length) || (sys.html && sys.html.length));
    if (P.clip && (!hasText || ZQX.sameClipText(sys.text, P.clip.text))) {
      if (mode === 'formats' && P.clip.cut) return;
      pasteOwn(mode);
      return;
    }
    if (hasText) {
      if (mode === 'formats') return;
      pasteSystem(sys, mode);
      return;
    }
    if (!P.clip) ZQ.toast('Paste was not allowed.');
  };

  // ---- the system clipboard ----

  function writeSystem(data) {
    var done = false;
    var sink = P.$('sink');
    // Stopped here so that the page's own copy handler does not take this copy again as a plain copy
    // (a cut from the menu would turn into a copy).
    var onCopy = function (e) {
      e.clipboardData.setData('text/plain', data.text);
      e.clipboardData.setData('text/html', data.html);
      e.preventDefault();
      e.stopPropagation();
      done = true;
    };
    document.addEventListener('copy', onCopy, true);
    try {
      sink.focus({ preventScroll: true });
      document.execCommand('copy');
    } catch (e) { /* the asynchronous interface below tries again */ }
    document.removeEventListener('copy', onCopy, true);
    if (done || !navigator.clipboard) return;
    if (window.ClipboardItem && navigator.clipboard.write) {
      navigator.clipboard.write([new ClipboardItem({
        'text/plain': new Blob([data.text], { type: 'text/plain' }),
        'text/html': new Blob([data.html], { type: 'text/html' }),
      })]).catch(function () {});
    } else if (navigator.clipboard.writeText) {
      navigator.clipboard.writeText(data.text).catch(function () {});
    }
  }

  P.copyFromMenu = function (cut) {
    writeSystem(P.copy(cut));
  };

  function readSystem() {
    var cb = navigator.clipboard;
    if (!cb) return Promise.reject(new Error('no clipboard'));
    if (cb.read) {
      return cb.read().then(function (items) {
        var out = { text: '', html: '' };
        return Promise.all(items.map(function (item) {
          var parts = [];
          if (item.types.indexOf('text/html') >= 0) {
            parts.push(item.getType('text/html').then(function (b) { return b.text(); }).then(function (t) { out.html = out.html || t; }));
          }
          if (item.types.indexOf('text/plain') >= 0) {
            parts.push(item.getType('text/plain').then(function (b) { return b.text(); }).then(function (t) { out.text = out.text || t; }));
          }
          return Promise.all(parts);
        })).then(function () { return out; });
      }, function (error) {
        if (!cb.readText) throw error;
        return cb.readText().then(function (t) { return { text: t, html: '' }; });
      });
    }
    return cb.readText().then(function (t) { return { text: t, html: '' }; });
  }

  P.pasteFromMenu = function (mode) {
    readSystem().then(function (sys) {
      P.paste(mode, sys);
    }, function () {
      P.paste(mode, null);
    });
  };

  function fromSink(e) {
    return !P.ed && (e.target === P.$('sink') || e.target === document.body) && !document.querySelector('.sheet-bg');
  }

  function bindClipboard() {
    document.addEventListener('copy', function (e) {
      if (!fromSink(e)) return;
      var data = P.copy(false);
      e.clipboardData.setData('text/plain', data.text);
      e.clipboardData.setData('text/html', data.html);
      e.preventDefault();
    });
    document.addEventListener('cut', function (e) {
      if (!fromSink(e)) return;
      var data = P.copy(true);
      e.clipboardData.setData('text/plain', data.text);
      e.clipboardData.setData('text/html', data.html);
      e.preventDefault();
    });
    document.addEventListener('paste', function (e) {
      if (!fromSink(e)) return;
      e.preventDefault();
      var cd = e.clipboardData;
      P.paste('all', cd ? { text: cd.getData('text/plain'), html: cd.getData('text/html') } : null);
    });
  }

  // ---- context menu ----

  P.contextMenu = function (point, hit) {
    if (P.ed && !P.commit(null)) return;
    var g = P.range();
    var sh = P.sheet();
    var single = g.r1 === g.r2 && g.c1 === g.c2;
    var own = P.clip;
    var items = [
      { t: 'Cut', k: P.MOD + 'X', f: function () { P.copyFromMenu(true); } },
      { t: 'Copy', k: P.MOD + 'C', f: function () { P.copyFromMenu(false); } },
      { t: 'Paste', k: P.MOD + 'V', f: function () { P.pasteFromMenu('all'); } },
      { t: 'Paste values only', f: function () { P.pasteFromMenu('values'); } },
    ];
    if (own && !own.cut) items.push({ t: 'Paste formatting only', f: function () { P.pasteFromMenu('formats'); } });
    items.push('-');
    var sel = P.grid.sel;
    if (sel.wholeRows || sel.wholeCols || (hit && hit.area !== 'cell')) {
      items = items.concat(P.rowColItems());
    } else {
      var m = sh.mergeAt(g.r1, g.c1);
      if (m && m.r1 === g.r1 && m.c1 === g.c1 && m.r2 === g.r2 && m.c2 === g.c2) single = true;
      items.push(
        { t: 'Insert…', sub: P.insertItems() },
        { t: 'Delete…', sub: P.deleteItems() },
        { t: 'Clear contents', k: '⌫', f: function () { P.clearSel('contents'); } },
        { t: 'Clear formatting', f: function () { P.clearSel('formats'); } });
      if (!(single && g.r1 === 0)) items.push({ t: 'Fill down', f: function () { P.fillDown(); } });
      if (!(single && g.c1 === 0)) items.push({ t: 'Fill right', f: function () { P.fillRight(); } });
      items.push(
        { t: 'Sort A → Z', f: function () { P.sortRegion(false); } },
        { t: 'Sort Z → A', f: function () { P.sortRegion(true); } });
      if (P.grid.touchUI) items.push('-', { t: 'Edit cell', f: function () { P.startEdit(null, 'edit'); } });
    }
    ZQX.popup.open(point, items, { onClose: function () { if (!P.ed) P.focusGrid(); } });
  };

  P.on('start', bindClipboard);
})();
