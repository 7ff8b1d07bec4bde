// Operations on a document table: the cell context around the caret, rows and columns added and
// deleted, whole tables removed, and selected cells deleted as a word processor does (whole rows, whole
// columns, else emptied). Cells that span columns are counted by their spans. Each operation changes the
// table in place and returns the element that should get the caret. Loaded after docsel.js. Adds to
// ZQ.docEd.tableOps:
//   cellOf(node, root) → the cell around node inside root, or null
//   context(cell) → {cell, row, table, col}   col: the sum of the spans of the cells before it in its row
//   rows(table), cells(table)   this table's rows and cells (not those of tables inside it)
//   cellAt(row, col) → the cell whose span covers col, or null
//   html(rows, cols) → a new table's HTML
//   rowAbove(ctx), rowBelow(ctx), colLeft(ctx), colRight(ctx), delRow(ctx), delCol(ctx), delTable(ctx)
//   deleteCells(table, cells), isEmptyCell(cell)
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;
  var NEW_CELL = '<td><p><br></p></td>';

  function cellOf(node, root) {
    for (var n = node; n && n !== root; n = n.parentNode) {
      if (n.nodeType === 1 && (n.localName === 'td' || n.localName === 'th')) return n;
    }
    return null;
  }

  function spanOf(cell) {
    return Math.max(1, parseInt(cell.getAttribute('colspan'), 10) || 1);
  }

  function setSpan(cell, n) {
    if (n > 1) cell.setAttribute('colspan', String(n));
    else cell.removeAttribute('colspan');
  }

  function context(cell) {
    var row = cell.parentNode;
    var col = 0;
    for (var c = row.firstElementChild; c && c !== cell; c = c.nextElementSibling) if (/^t[dh]$/.test(c.localName)) col += spanOf(c);
    return { cell: cell, row: row, table: row.closest('table'), col: col };
  }

  function rows(table) {
    return Array.prototype.slice.call(table.rows);
  }

  function rowCells(row) {
    return Array.prototype.slice.call(row.cells);
  }

  function cells(table) {
    return rows(table).reduce(function (all, row) { return all.concat(rowCells(row)); }, []);
  }

  function cellAt(row, col) {
    var x = 0;
    var list = rowCells(row);
    for (var i = 0; i < list.length; i++) {
      var s = spanOf(list[i]);
      if (col < x + s) return list[i];
      x += s;
    }
    return null;
  }

  function newCell(doc) {
    var holder = doc.createElement('tbody');
    holder.innerHTML = '<tr>' + NEW_CELL + '</tr>';
    return holder.firstChild.firstChild;
  }

  function html(rowCount, colCount) {
    var row = '<tr>' + new Array(colCount + 1).join(NEW_CELL) + '</tr>';
    return '<table><tbody>' + new Array(rowCount + 1).join(row) + '</tbody></table><p><br></p>';
  }

  // Without their widths the columns share the table's width equally.
  function dropWidths(table) {
    Array.prototype.slice.call(table.children).forEach(function (el) {
      if (el.localName === 'colgroup' || el.localName === 'col') el.remove();
    });
  }

  function delTable(ctx) {
    var p = ctx.table.ownerDocument.createElement('p');
    p.appendChild(ctx.table.ownerDocument.createElement('br'));
    ctx.table.parentNode.replaceChild(p, ctx.table);
    return p;
  }

  function addRow(ctx, below) {
    var doc = ctx.row.ownerDocument;
    var row = doc.createElement('tr');
    rowCells(ctx.row).forEach(function (c) {
      var fresh = newCell(doc);
      setSpan(fresh, spanOf(c));
      row.appendChild(fresh);
    });
    ctx.row.parentNode.insertBefore(row, below ? ctx.row.nextSibling : ctx.row);
    return row.cells[0];
  }

  function addColumn(ctx, right) {
    var doc = ctx.row.ownerDocument;
    rows(ctx.table).forEach(function (row) {
      var at = cellAt(row, ctx.col);
      var fresh = newCell(doc);
      if (!at) row.appendChild(fresh);
      else row.insertBefore(fresh, right ? at.nextSibling : at);
    });
    dropWidths(ctx.table);
    return null;
  }

  function delRow(ctx) {
    var all = rows(ctx.table);
    if (all.length <= 1) return delTable(ctx);
    var at = all.indexOf(ctx.row);
    var next = all[at + 1] || all[at - 1];
    ctx.row.remove();
    return next.cells[0] || next;
  }

  // A column goes from every row: a cell spanning it becomes narrower, a cell of its own is removed.
  function narrow(table, cols) {
    rows(table).forEach(function (row) {
      cols.forEach(function (col) {
        var cell = cellAt(row, col);
        if (!cell) return;
        var s = spanOf(cell);
        if (s > 1) setSpan(cell, s - 1);
        else cell.remove();
      });
      if (!row.cells.length) row.remove();
    });
    dropWidths(table);
  }

  function firstCell(table) {
    var all = cells(table);
    return all[0] || null;
  }

  function delCol(ctx) {
    var wide = rows(ctx.table).some(function (row) { return row.cells.length > 1; });
    if (!wide) return delTable(ctx);
    narrow(ctx.table, [ctx.col]);
    if (!ctx.table.rows.length) return delTable(ctx);
    return firstCell(ctx.table);
  }

  function isEmptyCell(cell) {
    return !/\S/.test(cell.textContent.replace(/\u200b/g, '')) && !cell.querySelector('img, table');
  }

  function deleteCells(table, chosen) {
    var ctx = { table: table };
    var all = cells(table);
    var picked = new Set(chosen);
    if (all.every(function (c) { return picked.has(c); })) return delTable(ctx);

    var allRows = rows(table);
    var touched = allRows.filter(function (row) { return rowCells(row).some(function (c) { return picked.has(c); }); });
    var wholeRows = touched.every(function (row) { return rowCells(row).every(function (c) { return picked.has(c); }); });
    if (wholeRows) {
      var lastAt = allRows.indexOf(touched[touched.length - 1]);
      var keep = allRows[lastAt + 1] || allRows[allRows.indexOf(touched[0]) - 1];
      touched.forEach(function (row) { row.remove(); });
      if (!keep) return delTable(ctx);
      return keep.cells[0] || keep;
    }

    var cols = [];
    chosen.forEach(function (c) {
      var col = context(c).col;
      if (cols.indexOf(col) < 0) cols.push(col);
    });
    cols.sort(function (a, b) { return b - a; });
    var wholeCols = allRows.every(function (row) {
      return cols.every(function (col) {
        var c = cellAt(row, col);
        return !c || picked.has(c);
      });
    });
    if (wholeCols) {
      narrow(table, cols);
      if (!table.rows.length) return delTable(ctx);
      return firstCell(table);
    }

    chosen.forEach(function (c) { c.innerHTML = '<p><br></p>'; });
    return chosen[0];
  }

  D.tableOps = {
    cellOf: cellOf,
    context: context,
    rows: rows,
    cells: cells,
    cellAt: cellAt,
    html: html,
    rowAbove: function (ctx) { return addRow(ctx, false); },
    rowBelow: function (ctx) { return addRow(ctx, true); },
    colLeft: function (ctx) { return addColumn(ctx, false); },
    colRight: function (ctx) { return addColumn(ctx, true); },
    delRow: delRow,
    delCol: delCol,
    delTable: delTable,
    deleteCells: deleteCells,
    isEmptyCell: isEmptyCell,
  };
})();
