/* Printing and CSV on the sheet editor page: the "Print or save as PDF" dialog, each printed area as an
 * HTML table with the sheet's widths, heights, merges, fonts, colours, alignment and borders, handed to
 * the platform's print service; and the shown sheet offered as a CSV file.
 * Adds to ZQX: printArea(book, s) → range or null, printTable(book, s, g, opts) → HTML.
 * Adds to ZQX.page: print(), shareCSV(). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var MAXC = 16384;
  var MAX_ROWS = 20001;
  var MAX_COLS = 501;
  var MARGIN_PT = 36;
  var PAPER = { a4: [595.3, 841.9], letter: [612, 792], legal: [612, 1008] };
  var BORDER_W = { medium: 2, thick: 3, double: 3 };
  var BORDER_S = { dashed: 'dashed', mediumDashed: 'dashed', dotted: 'dotted', hair: 'dotted', double: 'double' };

  function filled(cell) {
    return !!cell && cell.v !== null && cell.v !== undefined && cell.v !== '';
  }

  // From A1 to the last row and column with data, a merge, or a cell with a border or a fill.
  ZQX.printArea = function (book, s) {
    var sh = book.sheets[s];
    var r2 = -1, c2 = -1;
    sh.cells.forEach(function (cell, k) {
      var st = book.styles[cell.s || 0] || {};
      if (filled(cell) || cell.f !== undefined || st.bd || st.fill) {
        r2 = Math.max(r2, Math.floor(k / MAXC));
        c2 = Math.max(c2, k % MAXC);
      }
    });
    sh.merges.forEach(function (m) {
      r2 = Math.max(r2, m.r2);
      c2 = Math.max(c2, m.c2);
    });
    return r2 < 0 ? null : { r1: 0, c1: 0, r2: r2, c2: c2 };
  };

  function borderCss(edge, theme) {
    if (!edge) return null;
    var w = BORDER_W[edge.s] || 1;
    return w + 'px ' + (BORDER_S[edge.s] || 'solid') + ' ' + (ZQX.resolveColor(edge.c, theme) || '#000');
  }

  function cellCss(book, cell, st, grid) {
    var css = ['font-family:' + ZQX.familyOf(st.font || 'Calibri'), 'font-size:' + (Number(st.sz) || 11) + 'pt'];
    if (st.b) css.push('font-weight:bold');
    if (st.i) css.push('font-style:italic');
    var deco = [];
    if (st.u) deco.push('underline');
    if (st.st) deco.push('line-through');
    if (deco.length) css.push('text-decoration:' + deco.join(' '));
    var fill = ZQX.resolveColor(st.fill, book.theme);
    if (fill) css.push('background:' + fill);
    var v = cell ? cell.v : null;
    var h = st.h;
    if (!h || h === 'general') h = typeof v === 'number' ? 'right' : typeof v === 'boolean' || (v && typeof v === 'object') ? 'center' : 'left';
    if (h === 'centerContinuous') h = 'center';
    if (h === 'fill' || h === 'distributed') h = 'left';
    css.push('text-align:' + h);
    css.push('vertical-align:' + (st.v === 'top' ? 'top' : st.v === 'center' ? 'middle' : 'bottom'));
    var pad = 3 + 9 * (Number(st.indent) || 0);
    css.push(h === 'right' ? 'padding-right:' + pad + 'px' : 'padding-left:' + pad + 'px');
    var bd = st.bd || {};
    var sides = { t: 'top', b: 'bottom', l: 'left', r: 'right' };
    Object.keys(sides).forEach(function (k) {
      var line = borderCss(bd[k], book.theme) || (grid ? '0.5pt solid #d0d0d0' : null);
      if (line) css.push('border-' + sides[k] + ':' + line);
    });
    return css;
  }

  ZQX.printTable = function (book, s, g, opts) {
    var sh = book.sheets[s];
    var rows = [], cols = [];
    for (var r = g.r1; r <= g.r2 && rows.length < MAX_ROWS; r++) if (sh.rowH(r) > 0) rows.push(r);
    for (var c = g.c1; c <= g.c2 && cols.length < MAX_COLS; c++) if (sh.colW(c) > 0) cols.push(c);
    var rowAt = new Map(rows.map(function (x, i) { return [x, i]; }));
    var colAt = new Map(cols.map(function (x, i) { return [x, i]; }));
    var covered = new Set();
    var spans = new Map();
    sh.merges.forEach(function (m) {
      var rs = rows.filter(function (x) { return x >= m.r1 && x <= m.r2; });
      var cs = cols.filter(function (x) { return x >= m.c1 && x <= m.c2; });
      if (!rs.length || !cs.length) return;
      spans.set(rs[0] * MAXC + cs[0], [rs.length, cs.length]);
      rs.forEach(function (x) { cs.forEach(function (y) { if (x !== rs[0] || y !== cs[0]) covered.add(x * MAXC + y); }); });
    });
    var width = 0;
    var colgroup = cols.map(function (x) {
      var w = sh.colW(x);
      width += w;
      return '<col style="width:' + w + 'px">';
    }).join('');
    var body = rows.map(function (x) {
      var tds = cols.map(function (y) {
        var k = x * MAXC + y;
        if (covered.has(k)) return '';
        var cell = sh.cells.get(k);
        var st = Object.assign({}, book.styles[0], book.styles[sh.styleAt(x, y)]);
        var css = cellCss(book, cell, st, opts.grid);
        var text = '';
        if (cell && cell.v !== null && cell.v !== undefined) {
          var out = ZQX.format(cell.v, st.nf || 'General', book.d1904);
          text = out.t;
          var color = out.color || ZQX.resolveColor(st.color, book.theme);
          if (color) css.push('color:' + color);
        } else if (st.color) {
          css.push('color:' + ZQX.resolveColor(st.color, book.theme));
        }
        css.push(st.wrap || text.indexOf('\n') >= 0 ? 'white-space:pre-wrap' : 'white-space:pre;overflow:hidden');
        var span = spans.get(k);
        var attrs = span ? (span[0] > 1 ? ' rowspan="' + span[0] + '"' : '') + (span[1] > 1 ? ' colspan="' + span[1] + '"' : '') : '';
        return '<td' + attrs + ' style="' + ZQ.esc(css.join(';')) + '">' + ZQ.esc(text) + '</td>';
      }).join('');
      return '<tr style="height:' + sh.rowH(x) + 'px">' + tds + '</tr>';
    }).join('');
    var scale = opts.fitPx && width > opts.fitPx ? opts.fitPx / width : 1;
    return '<table class="print-table" style="table-layout:fixed;border-collapse:collapse;width:' + width + 'px' +
      (scale < 1 ? ';zoom:' + scale.toFixed(4) : '') + '"><colgroup>' + colgroup + '</colgroup><tbody>' + body + '</tbody></table>';
  };

  function multiCell() {
    var g = P.range();
    return g.r1 !== g.r2 || g.c1 !== g.c2;
  }

  function doPrint(o) {
    var book = P.book;
    var list = o.what === 'book'
      ? book.sheets.map(function (sh, i) { return i; }).filter(function (i) { return !book.sheets[i].hidden && book.sheets[i].kind !== 'other'; })
      : [P.grid.s];
    var size = PAPER[o.paper] || PAPER.a4;
    var pageW = o.land ? size[1] : size[0], pageH = o.land ? size[0] : size[1];
    var fitPx = o.fit ? (pageW - 2 * MARGIN_PT) * 96 / 72 : 0;
    var parts = [];
    list.forEach(function (s) {
      var g = o.what === 'sel' ? P.range() : ZQX.printArea(book, s);
      if (!g) return;
      var head = o.what === 'book' && list.length > 1 ? '<h2 class="print-head">' + ZQ.esc(book.sheets[s].name) + '</h2>' : '';
      parts.push('<section class="print-sheet">' + head + ZQX.printTable(book, s, g, { grid: o.grid, fitPx: fitPx }) + '</section>');
    });
    if (!parts.length) {
      ZQ.toast('There is nothing to print on this sheet.');
      return;
    }
    var area = P.$('printArea');
    area.innerHTML = '<style>@page{size:' + pageW + 'pt ' + pageH + 'pt;margin:' + MARGIN_PT + 'pt}</style>' + parts.join('');
    document.body.classList.add('printing');
    var done = function () {
      setTimeout(function () {
        area.innerHTML = '';
        document.body.classList.remove('printing');
      }, 1000);
    };
    Promise.resolve().then(function () {
      return ZQ.native.printPage(book.name, { top: MARGIN_PT, right: MARGIN_PT, bottom: MARGIN_PT, left: MARGIN_PT }, { w: pageW, h: pageH });
    }).then(done, function (error) {
      done();
      if (!ZQ.ui.isCancel(error)) ZQ.ui.message('', String(error && error.message || error));
    });
  }

  P.print = function () {
    if (P.ed && !P.commit(null)) return;
    var us = /^en-us/i.test(navigator.language || '');
    var what = [['sheet', 'This sheet'], ['book', 'Every sheet']];
    if (multiCell()) what.splice(1, 0, ['sel', 'The selected cells']);
    var body = document.createElement('div');
    body.className = 'form print-form';
    body.innerHTML =
      '<label class="field"><span>Print</span><select id="prWhat">' + what.map(function (w) { return '<option value="' + w[0] + '">' + w[1] + '</option>'; }).join('') + '</select></label>' +
      '<label class="field"><span>Paper</span><select id="prPaper"><option value="a4">A4</option><option value="letter">Letter</option><option value="legal">Legal</option></select></label>' +
      '<label class="check"><input id="prLand" type="checkbox"> Landscape</label>' +
      '<label class="check"><input id="prFit" type="checkbox" checked> Fit all columns on one page width</label>' +
      '<label class="check"><input id="prGrid" type="checkbox"> Print grid lines</label>' +
      '<p class="msg note">The print window also offers “Save as PDF”.</p>';
    body.querySelector('#prPaper').value = us ? 'letter' : 'a4';
    ZQ.ui.sheet({
      title: 'Print or save as PDF',
      body: body,
      buttons: [{ t: 'Cancel' }, { t: 'Print…', cls: 'primary', f: function (panel) {
        var o = {
          what: body.querySelector('#prWhat').value,
          paper: body.querySelector('#prPaper').value,
          land: body.querySelector('#prLand').checked,
          fit: body.querySelector('#prFit').checked,
          grid: body.querySelector('#prGrid').checked,
        };
        panel.close();
        doPrint(o);
      } }],
    });
  };

  P.shareCSV = function () {
    if (P.ed && !P.commit(null)) return Promise.resolve();
    var book = P.book;
    var sh = P.sheet();
    var base = book.sheets.length > 1 ? (book.name || 'Spreadsheet') + ' - ' + sh.name : book.name;
    var name = ZQ.native.fileName(base, 'csv', 'Spreadsheet');
    return Promise.resolve().then(function () {
      var blob = new Blob([ZQX.exportCSV(book, P.grid.s)], { type: 'text/csv' });
      return ZQ.native.shareFile(blob, name, book.name);
    }).catch(function (error) { return ZQ.ui.fail(error); });
  };
})();
