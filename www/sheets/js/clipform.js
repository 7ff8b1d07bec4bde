/* The forms a copied block takes on the system clipboard, and reading what other programs put there.
 * Adds to ZQX: clipText(book, s, g), clipHtml(book, s, g), parseClipText(text), parseClipHtml(html),
 * sameClipText(a, b).
 * The text form has one line per row and tabs between cells, each cell as it is shown (General numbers
 * as plain numbers); a cell holding a tab, line break or quote is quoted with its quotes doubled. The HTML
 * form is a table whose cells carry the looks other spreadsheet programs read back. Needs core.js,
 * numfmt.js, book.js and ops-data.js (shownText); parseClipHtml needs the page's DOMParser. */
(function () {
  'use strict';
  var ZQX = window.ZQX = window.ZQX || {};
  var MAXC = 16384;

  // The block that is really copied: whole rows and columns stop at the sheet's used area.
  function used(book, s, g) {
    var b = book.sheets[s].bounds();
    return { r1: g.r1, c1: g.c1, r2: Math.max(g.r1, Math.min(g.r2, b.r2)), c2: Math.max(g.c1, Math.min(g.c2, b.c2)) };
  }

  function quoted(t) {
    return /[\t\r\n"]/.test(t) ? '"' + t.replace(/"/g, '""') + '"' : t;
  }

  function clipText(book, s, g) {
    var sh = book.sheets[s];
    var a = used(book, s, g);
    var lines = [];
    for (var r = a.r1; r <= a.r2; r++) {
      var cells = [];
      for (var c = a.c1; c <= a.c2; c++) cells.push(quoted(book.shownText(sh.cells.get(r * MAXC + c))));
      lines.push(cells.join('\t'));
    }
    return lines.join('\n');
  }

  function escHtml(s) {
    return String(s).replace(/[&<>"]/g, function (ch) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[ch];
    });
  }

  var ALIGN = { left: 'left', center: 'center', centerContinuous: 'center', right: 'right', justify: 'justify', fill: 'left', distributed: 'left' };
  var VALIGN = { top: 'top', center: 'middle', bottom: 'bottom' };

  function cellCss(book, st, cell, shown) {
    var css = [];
    var font = st.font || 'Calibri';
    css.push('font-family:' + (/[\s,]/.test(font) ? "'" + font.replace(/'/g, '') + "'" : font));
    css.push('font-size:' + (st.sz || 11) + 'pt');
    if (st.b) css.push('font-weight:bold');
    if (st.i) css.push('font-style:italic');
    var lines = [];
    if (st.u) lines.push('underline');
    if (st.st) lines.push('line-through');
    if (lines.length) css.push('text-decoration:' + lines.join(' '));
    var color = shown.color || ZQX.resolveColor(st.color, book.theme);
    if (color) css.push('color:' + color);
    var fill = ZQX.resolveColor(st.fill, book.theme);
    if (fill) css.push('background:' + fill);
    var v = cell ? cell.v : null;
    var h = st.h && ALIGN[st.h] ? ALIGN[st.h] : typeof v === 'number' ? 'right'
      : typeof v === 'boolean' || (v && typeof v === 'object') ? 'center' : '';
    if (h) css.push('text-align:' + h);
    if (st.v && VALIGN[st.v]) css.push('vertical-align:' + VALIGN[st.v]);
    if (st.wrap) css.push('white-space:normal');
    if (st.nf && st.nf !== 'General') css.push("mso-number-format:'" + st.nf.replace(/\\/g, '\\\\').replace(/'/g, "\\'") + "'");
    return css.join(';');
  }

  function clipHtml(book, s, g) {
    var sh = book.sheets[s];
    var a = used(book, s, g);
    var covered = new Set();
    var spans = new Map();
    sh.merges.forEach(function (m) {
      if (m.r1 < a.r1 || m.c1 < a.c1 || m.r2 > a.r2 || m.c2 > a.c2) return;
      spans.set(m.r1 * MAXC + m.c1, m);
      for (var r = m.r1; r <= m.r2; r++) {
        for (var c = m.c1; c <= m.c2; c++) if (r !== m.r1 || c !== m.c1) covered.add(r * MAXC + c);
      }
    });
    var rows = [];
    for (var r = a.r1; r <= a.r2; r++) {
      var tds = [];
      for (var c = a.c1; c <= a.c2; c++) {
        var k = r * MAXC + c;
        if (covered.has(k)) continue;
        var cell = sh.cells.get(k);
        var st = book.styles[sh.styleAt(r, c)] || {};
        var nf = st.nf || 'General';
        var v = cell ? cell.v : null;
        var shown = typeof v === 'number' && nf === 'General' ? { t: ZQX.numText(v), color: null }
          : ZQX.format(v, nf, book.d1904);
        var m = spans.get(k);
        var span = m ? (m.r2 > m.r1 ? ' rowspan="' + (m.r2 - m.r1 + 1) + '"' : '') + (m.c2 > m.c1 ? ' colspan="' + (m.c2 - m.c1 + 1) + '"' : '') : '';
        tds.push('<td' + span + ' style="' + escHtml(cellCss(book, st, cell, shown)) + '">' +
          escHtml(book.shownText(cell)).replace(/\r\n|\n|\r/g, '<br>') + '</td>');
      }
      rows.push('<tr>' + tds.join('') + '</tr>');
    }
    var cols = [];
    for (var cc = a.c1; cc <= a.c2; cc++) cols.push('<col width="' + sh.colW(cc) + '">');
    return '<table style="border-collapse:collapse">' + cols.join('') + '<tbody>' + rows.join('') + '</tbody></table>';
  }

  // Tab-separated text: a field starting with a quote runs to its closing quote ("" is a quote) and may
  // hold tabs and line breaks. A text with neither tab nor line break is one cell as it stands.
  function parseClipText(text) {
    text = String(text == null ? '' : text);
    if (!/[\t\r\n]/.test(text)) return [[text]];
    text = text.replace(/(\r\n|\n|\r)$/, '');
    var rows = [];
    var row = [];
    var i = 0;
    var n = text.length;
    for (;;) {
      var field;
      if (text.charAt(i) === '"') {
        var j = i + 1;
        var out = '';
        for (;;) {
          var q = text.indexOf('"', j);
          if (q < 0) { out += text.slice(j); j = n; break; }
          out += text.slice(j, q);
          if (text.charAt(q + 1) === '"') { out += '"'; j = q + 2; } else { j = q + 1; break; }
        }
        // Text after the closing quote belongs to the same field (a quote that only opened a word).
        var tail = j;
        while (tail < n && !/[\t\r\n]/.test(text.charAt(tail))) tail++;
        field = tail > j ? text.slice(i, tail) : out;
        i = tail;
      } else {
        var e = i;
        while (e < n && !/[\t\r\n]/.test(text.charAt(e))) e++;
        field = text.slice(i, e);
        i = e;
      }
      row.push(field);
      if (i >= n) break;
      var ch = text.charAt(i);
      if (ch === '\t') {
        i++;
        if (i >= n) { row.push(''); break; }
        continue;
      }
      rows.push(row);
      row = [];
      i += ch === '\r' && text.charAt(i + 1) === '\n' ? 2 : 1;
      if (i >= n) { row = null; break; }
    }
    if (row) rows.push(row);
    return rows;
  }

  function cellText(td) {
    // Line breaks written as <br> stay; every other run of white space is one space, as a browser shows it.
    var parts = [];
    (function walk(node) {
      node.childNodes.forEach(function (ch) {
        if (ch.nodeType === 3) parts.push(ch.nodeValue.replace(/[ \t\r\n]+/g, ' '));
        else if (ch.nodeName === 'BR') parts.push('\n');
        else if (ch.nodeType === 1 && !/^(STYLE|SCRIPT)$/.test(ch.nodeName)) {
          walk(ch);
          if (/^(P|DIV)$/.test(ch.nodeName)) parts.push('\n');
        }
      });
    })(td);
    return parts.join('').replace(/\u00a0/g, ' ').replace(/ *\n */g, '\n').replace(/^[ \n]+|[ \n]+$/g, '');
  }

  // The first table of an HTML clipboard as rows of texts, spans spread out with the covered cells empty;
  // null when there is no table.
  function parseClipHtml(html) {
    if (!html || !/<table/i.test(html)) return null;
    var doc = new DOMParser().parseFromString(html, 'text/html');
    var table = doc.querySelector('table');
    if (!table) return null;
    var grid = [];
    var trs = Array.prototype.filter.call(table.querySelectorAll('tr'), function (tr) { return tr.closest('table') === table; });
    trs.forEach(function (tr, r) {
      if (!grid[r]) grid[r] = [];
      var c = 0;
      Array.prototype.forEach.call(tr.children, function (td) {
        if (td.nodeName !== 'TD' && td.nodeName !== 'TH') return;
        while (grid[r][c] !== undefined) c++;
        var rs = Math.max(1, Math.min(5000, parseInt(td.getAttribute('rowspan'), 10) || 1));
        var cs = Math.max(1, Math.min(1000, parseInt(td.getAttribute('colspan'), 10) || 1));
        for (var i = 0; i < rs; i++) {
          if (!grid[r + i]) grid[r + i] = [];
          for (var j = 0; j < cs; j++) grid[r + i][c + j] = i === 0 && j === 0 ? cellText(td) : '';
        }
        c += cs;
      });
    });
    var width = grid.reduce(function (w, row) { return Math.max(w, row ? row.length : 0); }, 0);
    if (!width) return null;
    return grid.map(function (row) {
      var out = [];
      for (var j = 0; j < width; j++) out.push(row && row[j] !== undefined ? row[j] : '');
      return out;
    });
  }

  // Two clipboard texts are the same copy when they differ only in line endings or one trailing line break.
  function sameClipText(a, b) {
    var norm = function (t) { return String(t == null ? '' : t).replace(/\r\n?/g, '\n').replace(/\n$/, ''); };
    return norm(a) === norm(b);
  }

  ZQX.clipText = clipText;
  ZQX.clipHtml = clipHtml;
  ZQX.parseClipText = parseClipText;
  ZQX.parseClipHtml = parseClipHtml;
  ZQX.sameClipText = sameClipText;
})();
