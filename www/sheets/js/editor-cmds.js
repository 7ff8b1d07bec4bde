/* Commands of the sheet editor page that the keyboard, the context menu and the grid's handles use:
 * clearing, fill down and right, the fill handle, sorting the current region, rows and columns (insert,
 * delete, hide, sizes, fitting), number formats by key, toggling bold, italic and underline, selecting
 * the region, whole rows and columns, and today's date and time.
 * Adds to ZQX.page: region(), hasHeadings(g), clearSel(what), fillDown(), fillRight(), fillTo(src, dest),
 * fillDownAuto(), sortRegion(desc), rowColItems(), insertItems(), deleteItems(), resizeLines(axis, i, px),
 * autofit(axis, list), growRows(s, r1, r2), toggle(prop), setFormat(code), CUR, selectAll(), selectLines(rows), todayText(),
 * nowText(). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var MAXC = 16384;
  var MAX_ROWS = 5000;
  var MAX_COLS = 1000;
  var FIT_COLS = 201;
  var REGION_ROUNDS = 2000;

  var filled = function (cell) {
    return !!cell && ((cell.v !== null && cell.v !== undefined && cell.v !== '') || cell.f !== undefined);
  };

  function lang() {
    return (navigator.language || 'en-IN');
  }

  // The page's currency symbol, from the web view's language.
  P.CUR = (function () {
    var tag = lang();
    var low = tag.toLowerCase();
    if (/-(us|ca|au|nz|sg|hk)$/.test(low)) return '$';
    if (/-gb$/.test(low)) return '£';
    if (/-jp$/.test(low)) return '¥';
    var l = low.split('-')[0];
    if (['de', 'fr', 'es', 'it', 'nl', 'pt', 'fi', 'el', 'sk', 'sl', 'et', 'lv', 'lt'].indexOf(l) >= 0 && !/-(br|ch)$/.test(low)) return '€';
    return '₹';
  })();

  function sel() { return P.grid.sel; }

  // ---- the current region and its headings ----

  P.region = function () {
    var g = P.range();
    var sh = P.sheet();
    var single = g.r1 === g.r2 && g.c1 === g.c2;
    var m = sh.mergeAt(g.r1, g.c1);
    if (m && m.r1 === g.r1 && m.c1 === g.c1 && m.r2 === g.r2 && m.c2 === g.c2) single = true;
    if (!single) {
      if (sel().wholeCols) return { r1: 0, c1: g.c1, r2: Math.max(0, sh.dataBounds().r2), c2: g.c2 };
      return g;
    }
    var at = function (r, c) { return r >= 0 && c >= 0 && filled(sh.cells.get(r * MAXC + c)); };
    var b = { r1: g.r1, c1: g.c1, r2: g.r1, c2: g.c1 };
    for (var n = 0; n < REGION_ROUNDS; n++) {
      var grew = false;
      var c, r;
      for (c = b.c1 - 1; c <= b.c2 + 1 && b.r1 > 0; c++) if (at(b.r1 - 1, c)) { b.r1--; grew = true; break; }
      for (c = b.c1 - 1; c <= b.c2 + 1; c++) if (at(b.r2 + 1, c)) { b.r2++; grew = true; break; }
      for (r = b.r1 - 1; r <= b.r2 + 1 && b.c1 > 0; r++) if (at(r, b.c1 - 1)) { b.c1--; grew = true; break; }
      for (r = b.r1 - 1; r <= b.r2 + 1; r++) if (at(r, b.c2 + 1)) { b.c2++; grew = true; break; }
      if (!grew) break;
    }
    return b;
  };

  P.hasHeadings = function (g) {
    if (g.r2 <= g.r1) return false;
    var sh = P.sheet();
    var book = P.book;
    var found = false;
    var c2 = Math.min(g.c2, g.c1 + MAX_COLS);
    for (var c = g.c1; c <= c2; c++) {
      var top = sh.cells.get(g.r1 * MAXC + c);
      var next = sh.cells.get((g.r1 + 1) * MAXC + c);
      if (filled(top) && typeof top.v !== 'string') return false;
      if (!filled(top)) continue;
      if (filled(next) && typeof next.v !== 'string') found = true;
      var bt = (book.styles[sh.styleAt(g.r1, c)] || {}).b;
      var bn = (book.styles[sh.styleAt(g.r1 + 1, c)] || {}).b;
      if (bt && !bn) found = true;
    }
    return found;
  };

  // ---- contents, fill and sort ----

  P.clearSel = function (what) {
    var g = P.range();
    P.change(function (book, snap) { book.clear(snap.s, [g], what); });
  };

  function dataLimited(g) {
    var out = Object.assign({}, g);
    var b = P.sheet().bounds();
    if (sel().wholeCols) out.r2 = Math.max(g.r1, Math.min(g.r2, b.r2));
    if (sel().wholeRows) out.c2 = Math.max(g.c1, Math.min(g.c2, b.c2));
    return out;
  }

  // Copies a source line exactly over the rest of the area (formulas moved), as one step.
  function copyOver(src, dest) {
    P.change(function (book, snap) {
      var clip = book.copy(snap.s, src);
      book.paste(snap.s, dest, clip, 'all');
    });
  }

  P.fillDown = function () {
    var g = dataLimited(P.range());
    if (g.r1 === g.r2) {
      if (g.r1 === 0) return;
      copyOver({ r1: g.r1 - 1, c1: g.c1, r2: g.r1 - 1, c2: g.c2 }, g);
    } else {
      copyOver({ r1: g.r1, c1: g.c1, r2: g.r1, c2: g.c2 }, { r1: g.r1 + 1, c1: g.c1, r2: g.r2, c2: g.c2 });
    }
  };

  P.fillRight = function () {
    var g = dataLimited(P.range());
    if (g.c1 === g.c2) {
      if (g.c1 === 0) return;
      copyOver({ r1: g.r1, c1: g.c1 - 1, r2: g.r2, c2: g.c1 - 1 }, g);
    } else {
      copyOver({ r1: g.r1, c1: g.c1, r2: g.r2, c2: g.c1 }, { r1: g.r1, c1: g.c1 + 1, r2: g.r2, c2: g.c2 });
    }
  };

  // The fill handle: series and copies in the dragged direction; the filled area is selected.
  P.fillTo = function (src, dest) {
    P.change(function (book, snap) { book.fill(snap.s, src, dest); });
    P.selectRange(dest, sel().r, sel().c);
  };

  // Double-click on the fill square: down as far as the longer filled run beside the selection.
  P.fillDownAuto = function () {
    var g = P.range();
    var sh = P.sheet();
    var run = function (c) {
      if (c < 0 || c >= MAXC) return 0;
      var n = 0;
      while (filled(sh.cells.get((g.r2 + 1 + n) * MAXC + c)) && n < ZQX.MAXR) n++;
      return n;
    };
    var n = Math.max(run(g.c1 - 1), run(g.c2 + 1));
    if (!n) return;
    var dest = { r1: g.r1, c1: g.c1, r2: g.r2 + n, c2: g.c2 };
    P.fillTo(g, dest);
  };

  P.sortRegion = function (desc) {
    var g = P.region();
    if (g.r1 === g.r2) {
      ZQ.toast('Select the data to sort.');
      return;
    }
    var c = Math.max(g.c1, Math.min(g.c2, sel().c));
    var headings = P.hasHeadings(g);
    P.change(function (book, snap) { book.sort(snap.s, g, [{ c: c, desc: desc }], headings); });
    ZQ.toast('Sorted ' + ZQX.rangeStr(g) + (headings ? ' (first row kept as headings)' : ''));
  };

  // ---- rows and columns ----

  function count(n, one) {
    return n === 1 ? one : n + ' ' + one + 's';
  }

  function lines() {
    var g = P.range();
    return {
      g: g,
      rows: Math.min(g.r2 - g.r1 + 1, MAX_ROWS),
      cols: Math.min(g.c2 - g.c1 + 1, MAX_COLS),
    };
  }

  function insert(axis, below) {
    var l = lines();
    var g = l.g;
    var n = axis === 'r' ? l.rows : l.cols;
    var at = axis === 'r' ? (below ? g.r1 + l.rows : g.r1) : (below ? g.c1 + l.cols : g.c1);
    var whole = axis === 'r' ? sel().wholeRows : sel().wholeCols;
    P.change(function (book, snap) { book.shift(snap.s, axis, at, n); });
    var area = axis === 'r'
      ? { r1: at, r2: at + n - 1, c1: whole ? 0 : g.c1, c2: whole ? MAXC - 1 : g.c2 }
      : { c1: at, c2: at + n - 1, r1: whole ? 0 : g.r1, r2: whole ? ZQX.MAXR - 1 : g.r2 };
    P.selectRange(area);
  }

  function remove(axis) {
    var l = lines();
    var g = l.g;
    var n = axis === 'r' ? l.rows : l.cols;
    var at = axis === 'r' ? g.r1 : g.c1;
    P.change(function (book, snap) { book.shift(snap.s, axis, at, -n); });
    if (axis === 'r') P.grid.select(at, sel().c);
    else P.grid.select(sel().r, at);
  }

  function hide(axis, hidden) {
    var g = P.range();
    var a = axis === 'r' ? g.r1 : g.c1;
    var b = axis === 'r' ? Math.min(g.r2, g.r1 + MAX_ROWS - 1) : Math.min(g.c2, g.c1 + MAX_COLS - 1);
    if (!hidden) {
      a = Math.max(0, a - 1);
      b = Math.min((axis === 'r' ? ZQX.MAXR : MAXC) - 1, b + 1);
    }
    P.change(function (book, snap) { book.setHidden(snap.s, axis, a, b, hidden); });
  }

  P.insertItems = function () {
    var l = lines();
    return [
      { t: 'Insert ' + count(l.rows, 'row') + ' above', f: function () { insert('r', false); } },
      { t: 'Insert ' + count(l.rows, 'row') + ' below', f: function () { insert('r', true); } },
      { t: 'Insert ' + count(l.cols, 'column') + ' left', f: function () { insert('c', false); } },
      { t: 'Insert ' + count(l.cols, 'column') + ' right', f: function () { insert('c', true); } },
    ];
  };

  P.deleteItems = function () {
    var l = lines();
    return [
      { t: 'Delete ' + count(l.rows, 'row'), danger: true, f: function () { remove('r'); } },
      { t: 'Delete ' + count(l.cols, 'column'), danger: true, f: function () { remove('c'); } },
    ];
  };

  function sizeDialog(axis) {
    var g = P.range();
    var sh = P.sheet();
    var rows = axis === 'r';
    var now = rows ? sh.rowH(g.r1) : sh.colW(g.c1);
    var shown = rows ? Math.round(now * 0.75 * 4) / 4 : Math.round((now - 5) / 7 * 100) / 100;
    return ZQ.ui.form({
      title: rows ? 'Row height' : 'Column width',
      intro: rows ? 'In points, as in Excel (the default is 15).' : 'In characters, as in Excel (the default is 8.43).',
      fields: [{ k: 'v', label: rows ? 'Height' : 'Width', value: String(Math.max(0, shown)), type: 'number' }],
      ok: 'Apply',
    }).then(function (got) {
      if (!got) return;
      var n = Number(String(got.v).replace(',', '.'));
      if (!(n >= 0 && n <= (rows ? 409 : 255))) return;
      if (rows) {
        var r2 = Math.min(g.r2, g.r1 + MAX_ROWS);
        P.change(function (book, snap) { book.setRowHeight(snap.s, g.r1, r2, Math.round(n * 4 / 3)); });
      } else {
        var c2 = sel().wholeRows ? g.c1 : g.c2;
        P.change(function (book, snap) { book.setColWidth(snap.s, g.c1, c2, Math.round(n * 7 + 5)); });
      }
    });
  }

  P.rowColItems = function () {
    var l = lines();
    var wholeCols = sel().wholeCols, wholeRows = sel().wholeRows;
    var items = [];
    if (!wholeCols) {
      items.push(
        { t: 'Insert ' + count(l.rows, 'row') + ' above', f: function () { insert('r', false); } },
        { t: 'Insert ' + count(l.rows, 'row') + ' below', f: function () { insert('r', true); } });
    }
    if (!wholeRows) {
      items.push(
        { t: 'Insert ' + count(l.cols, 'column') + ' left', f: function () { insert('c', false); } },
        { t: 'Insert ' + count(l.cols, 'column') + ' right', f: function () { insert('c', true); } });
    }
    items.push('-');
    if (!wholeCols) items.push({ t: 'Delete ' + count(l.rows, 'row'), danger: true, f: function () { remove('r'); } });
    if (!wholeRows) items.push({ t: 'Delete ' + count(l.cols, 'column'), danger: true, f: function () { remove('c'); } });
    items.push('-');
    if (!wholeCols) {
      items.push(
        { t: 'Hide ' + count(l.rows, 'row'), f: function () { hide('r', true); } },
        { t: 'Unhide rows', f: function () { hide('r', false); } });
    }
    if (!wholeRows) {
      items.push(
        { t: 'Hide ' + count(l.cols, 'column'), f: function () { hide('c', true); } },
        { t: 'Unhide columns', f: function () { hide('c', false); } });
    }
    items.push('-');
    if (!wholeCols) items.push({ t: 'Row height…', f: function () { sizeDialog('r'); } });
    if (!wholeRows) {
      items.push(
        { t: 'Column width…', f: function () { sizeDialog('c'); } },
        { t: 'Fit columns to contents', f: function () {
          var g = P.range();
          var list = [];
          for (var c = g.c1; c <= Math.min(g.c2, g.c1 + FIT_COLS - 1); c++) list.push(c);
          P.autofit('c', list);
        } });
    }
    return items;
  };

  // A dragged header edge: every selected whole column (row) takes the size when the edge is one of them.
  P.resizeLines = function (axis, i, px) {
    var g = P.range();
    var whole = axis === 'r' ? sel().wholeRows : sel().wholeCols;
    var a = i, b = i;
    if (whole && (axis === 'r' ? i >= g.r1 && i <= g.r2 : i >= g.c1 && i <= g.c2)) {
      a = axis === 'r' ? g.r1 : g.c1;
      b = axis === 'r' ? Math.min(g.r2, g.r1 + MAX_ROWS) : g.c2;
    }
    P.change(function (book, snap) {
      if (axis === 'r') book.setRowHeight(snap.s, a, b, px);
      else book.setColWidth(snap.s, a, b, px);
    });
  };

  function fitWidth(sh, c) {
    var book = P.book;
    var widest = -1;
    var merged = function (r) {
      var m = sh.mergeAt(r, c);
      return m && (m.r1 !== m.r2 || m.c1 !== m.c2);
    };
    sh.keysIn(0, c, sh.bounds().r2, c).forEach(function (k) {
      var cell = sh.cells.get(k);
      if (!filled(cell)) return;
      var r = Math.floor(k / MAXC);
      var st = book.styles[cell.s || 0] || {};
      if (st.wrap || merged(r)) return;
      var text = book.shownText(cell);
      var font = ZQX.fontCss(st);
      text.split('\n').forEach(function (line) {
        widest = Math.max(widest, P.grid.measure(font, line) + 9 * (st.indent || 0));
      });
    });
    return widest < 0 ? null : Math.ceil(widest + 10);
  }

  function fitHeight(sh, r, skipMerged) {
    var book = P.book;
    var h = sh.defH;
    sh.keysIn(r, 0, r, sh.bounds().c2).forEach(function (k) {
      var cell = sh.cells.get(k);
      if (!filled(cell)) return;
      var c = k - r * MAXC;
      var m = skipMerged && sh.mergeAt(r, c);
      if (m && (m.r1 !== m.r2 || m.c1 !== m.c2)) return;
      var st = book.styles[cell.s || 0] || {};
      var font = ZQX.fontCss(st);
      var lineH = Math.round((Number(st.sz) > 0 ? Number(st.sz) : 11) * 4 / 3 * 1.22);
      var text = book.shownText(cell);
      var n = 0;
      if (st.wrap) text.split('\n').forEach(function (line) { n += Math.max(1, P.grid.wrap(font, line, sh.colW(c) - 6).length); });
      else n = text.split('\n').length;
      h = Math.max(h, n * lineH + 5);
    });
    return h;
  }

  P.autofit = function (axis, list) {
    var sh = P.sheet();
    var sizes = list.map(function (i) { return [i, axis === 'r' ? fitHeight(sh, i) : fitWidth(sh, i)]; })
      .filter(function (p) { return p[1] != null; });
    if (!sizes.length) return;
    P.change(function (book, snap) {
      sizes.forEach(function (p) {
        if (axis === 'r') book.setRowHeight(snap.s, p[0], p[0], p[1]);
        else book.setColWidth(snap.s, p[0], p[0], p[1]);
      });
    });
  };

  // Rows of sheet s that hold more lines than they show (a typed line break, or wrapped text) grow to
  // show them all, as a step of their own. Rows never shrink here; hidden rows and merged cells are
  // left as they are.
  P.growRows = function (s, r1, r2) {
    var sh = P.book.sheets[s];
    var grow = [];
    var last = Math.min(r2, r1 + MAX_ROWS, sh.bounds().r2);
    for (var r = r1; r <= last; r++) {
      var now = sh.rowH(r);
      var need = now > 0 ? fitHeight(sh, r, true) : 0;
      if (need > now) grow.push([r, need]);
    }
    if (!grow.length) return;
    P.change(function (book) {
      grow.forEach(function (p) { book.setRowHeight(s, p[0], p[0], p[1]); });
    });
  };

  // ---- looks by key ----

  P.toggle = function (prop) {
    var a = P.active();
    var st = P.book.styles[P.sheet().styleAt(a.r, a.c)] || {};
    var changes = {};
    changes[prop] = !st[prop];
    var g = P.range();
    var s = P.grid.s;
    P.change(function (book, snap) { book.format(snap.s, [g], changes); });
    if (prop === 'wrap' && changes.wrap) P.growRows(s, g.r1, g.r2);
  };

  P.setFormat = function (code) {
    var g = P.range();
    P.change(function (book, snap) { book.format(snap.s, [g], { nf: code }); });
  };

  // ---- selecting ----

  P.selectAll = function () {
    var g = P.range();
    var region = P.region();
    var single = region.r1 === region.r2 && region.c1 === region.c2;
    var same = region.r1 === g.r1 && region.c1 === g.c1 && region.r2 === g.r2 && region.c2 === g.c2;
    if (single || same) P.selectRange({ r1: 0, c1: 0, r2: ZQX.MAXR - 1, c2: MAXC - 1 }, sel().r, sel().c);
    else P.selectRange(region, sel().r, sel().c);
  };

  P.selectLines = function (rows) {
    var g = P.range();
    var s = sel();
    if (rows) P.selectRange({ r1: g.r1, c1: 0, r2: g.r2, c2: MAXC - 1 }, s.r, s.c);
    else P.selectRange({ r1: 0, c1: g.c1, r2: ZQX.MAXR - 1, c2: g.c2 }, s.r, s.c);
  };

  P.todayText = function () {
    return ZQX.format(ZQX.todaySerial(), ZQX.LOC.shortDate, false).t;
  };

  P.nowText = function () {
    var d = new Date();
    return d.getHours() + ':' + ('0' + d.getMinutes()).slice(-2);
  };
})();
