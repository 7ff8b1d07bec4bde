// Drawing tables made in the presentations editor: a grid of plain-text cells filling the element's box,
// coloured from one table colour (header row, banded or even body rows, a bold first column), with the
// text colour chosen for contrast on each fill.
// Loaded after draw.js. Adds to window.ZQSlides:
//   drawers.table              draws a table element
//   tableColumns(el)           the column width fractions, summing to 1
//   mixToWhite(hex, t)         a colour moved toward white by t (0..1)
//   textOn(hex)                "#1F1F1F" on light fills, "#FFFFFF" on dark ones
(function () {
  'use strict';
  var S = window.ZQSlides;
  var FALLBACK = '#2563EB';

  function num(v) {
    var n = Number(v);
    return isFinite(n) ? n : 0;
  }

  function rgb(hex) {
    var m = /^#?([0-9a-f]{6})/i.exec(String(hex || ''));
    var v = m ? parseInt(m[1], 16) : 0x2563eb;
    return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
  }

  function hexOf(c) {
    return '#' + c.map(function (x) { return ('0' + Math.round(x).toString(16)).slice(-2); }).join('').toUpperCase();
  }

  function mixToWhite(hex, t) {
    return hexOf(rgb(hex).map(function (x) { return x + (255 - x) * t; }));
  }

  function luminance(hex) {
    var lin = rgb(hex).map(function (x) {
      var s = x / 255;
      return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
  }

  function textOn(hex) {
    return luminance(hex) > 0.45 ? '#1F1F1F' : '#FFFFFF';
  }

  function tableColumns(el) {
    var cols = Array.isArray(el.cells) && Array.isArray(el.cells[0]) ? el.cells[0].length : 0;
    var given = Array.isArray(el.colW) && el.colW.length === cols ? el.colW.map(function (w) { return Math.max(num(w), 0.0001); }) : null;
    var widths = given || Array.apply(null, Array(cols)).map(function () { return 1; });
    var sum = widths.reduce(function (a, w) { return a + w; }, 0) || 1;
    return widths.map(function (w) { return w / sum; });
  }

  function drawTable(el, node) {
    node.classList.add('tbl');
    var rows = Array.isArray(el.cells) ? el.cells.filter(Array.isArray) : [];
    var base = S.safeColour(S.col(el.color || 'accent')) || FALLBACK;
    if (!/^#[0-9a-f]{6}/i.test(base)) base = FALLBACK;
    var table = document.createElement('table');
    var theme = (S.deck && S.deck.theme) || {};
    table.style.fontFamily = S.fontStack(theme.body);
    table.style.fontSize = (num(el.size) || 16) + 'px';
    table.style.textAlign = S.alignCss(el.align);
    var group = document.createElement('colgroup');
    tableColumns(el).forEach(function (f) {
      var c = document.createElement('col');
      c.style.width = (f * 100) + '%';
      group.appendChild(c);
    });
    table.appendChild(group);
    var height = (100 / Math.max(rows.length, 1)) + '%';
    rows.forEach(function (cells, r) {
      var tr = table.insertRow();
      tr.style.height = height;
      var header = el.header && r === 0;
      var i = el.header ? r - 1 : r;
      var fill = header ? base : mixToWhite(base, el.banded ? (i % 2 ? 0.9 : 0.78) : 0.86);
      cells.forEach(function (text, c) {
        var td = tr.insertCell();
        td.textContent = text == null ? '' : String(text);
        td.style.background = fill;
        td.style.color = textOn(fill);
        if (header || (el.firstCol && c === 0)) td.style.fontWeight = '700';
      });
    });
    node.appendChild(table);
  }

  S.drawers.table = drawTable;
  Object.assign(S, { tableColumns: tableColumns, mixToWhite: mixToWhite, textOn: textOn });
})();
