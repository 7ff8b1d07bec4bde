// Tables in the document editor: the table menu (a grid to pick a size, then the row and column
// commands), the floating table bar over the table around the caret, Tab between cells, and Backspace and
// Delete around tables as a word processor has them (cells never merge, a table goes only when selected
// whole). Loaded after tableops.js and blocks.js. Adds to ZQ.docEd:
//   tables(env) → {toggleMenu(), closeMenu(), menuOpen(), run(op), insert(rows, cols), tab(back),
//                  deleteKey(forward), place()}
//     env {ed, desk, sel, changed}; op: a table operation's name (tableops.js); tab and deleteKey return
//     true when they took the key
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;
  var T = D.tableOps;
  var GRID = 8;
  var BAR_GAP = 6;
  var EDGE = 4;
  var SIDE = 8;
  var BLUR_MS = 150;

  var $ = function (id) { return document.getElementById(id); };

  function tables(env) {
    var ed = env.ed;
    var sel = env.sel;
    var menu = $('tblMenu');
    var grid = $('tblGrid');
    var label = $('tblLabel');
    var button = $('bTable');
    var bar = $('tblBar');
    var frame = 0;

    function cellAtCaret() {
      var r = sel.range();
      return r ? T.cellOf(r.startContainer, ed) : null;
    }

    function afterChange(target) {
      if (target) sel.caretAtStart(target);
      else ed.focus({ preventScroll: true });
      env.changed();
      place();
    }

    // ---- the operations ----

    function run(op) {
      sel.restore();
      var cell = cellAtCaret();
      if (!cell) return false;
      afterChange(T[op](T.context(cell)));
      return true;
    }

    function insert(rowCount, colCount) {
      D.blocks.insert(env, T.html(rowCount, colCount), 'td');
      place();
    }

    // The whole content of a cell is selected; a cell holding one paragraph selects that paragraph's text.
    function selectCell(cell) {
      var r = document.createRange();
      var only = cell.children.length === 1 && cell.firstElementChild.localName === 'p' ? cell.firstElementChild : cell;
      r.selectNodeContents(only);
      sel.select(r);
    }

    function tab(back) {
      var r = sel.range();
      if (!r) return false;
      var cell = T.cellOf(r.startContainer, ed);
      if (!cell) return false;
      var li = (r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentNode).closest('li');
      if (li && cell.contains(li)) return false;
      var ctx = T.context(cell);
      var all = T.cells(ctx.table);
      var at = all.indexOf(cell);
      if (back) {
        if (at > 0) selectCell(all[at - 1]);
        return true;
      }
      if (at < all.length - 1) {
        selectCell(all[at + 1]);
        return true;
      }
      var rows = T.rows(ctx.table);
      var lastRow = rows[rows.length - 1];
      afterChange(T.rowBelow({ row: lastRow, table: ctx.table, col: 0 }));
      return true;
    }

    // ---- Backspace and Delete ----

    function atEdge(el, r, forward) {
      var part = D.textBefore(el, r, forward);
      return part.text === '' && !part.solid;
    }

    function topOf(container, offset) {
      if (container === ed) return ed.childNodes[Math.min(offset, ed.childNodes.length - 1)] || null;
      var n = container;
      while (n && n.parentNode !== ed) n = n.parentNode;
      return n;
    }

    function topsTouched(r) {
      var first = topOf(r.startContainer, r.startOffset);
      var last = topOf(r.endContainer, r.endOffset);
      var found = [];
      for (var n = first; n; n = n.nextSibling) {
        if (n.nodeType === 1 && r.intersectsNode(n)) found.push(n);
        if (n === last) break;
      }
      return found;
    }

    function deleteKey(forward) {
      var r = sel.range();
      if (!r) return false;
      if (!r.collapsed) {
        var tops = topsTouched(r);
        if (tops.length !== 1 || tops[0].localName !== 'table') return false;
        var table = tops[0];
        var a = T.cellOf(r.startContainer, ed);
        if (a && a === T.cellOf(r.endContainer, ed)) return false;
        var chosen = T.cells(table).filter(function (c) { return r.intersectsNode(c); });
        if (!chosen.length) return false;
        afterChange(T.deleteCells(table, chosen));
        return true;
      }
      var cell = T.cellOf(r.startContainer, ed);
      if (cell) {
        if (!atEdge(cell, r, forward)) return false;
        if (!forward) {
          var ctx = T.context(cell);
          var rowEmpty = T.rows(ctx.table).length && ctx.row.cells[0] === cell &&
            Array.prototype.every.call(ctx.row.cells, T.isEmptyCell);
          if (rowEmpty) afterChange(T.delRow(ctx));
        }
        return true;
      }
      var top = topOf(r.startContainer, r.startOffset);
      if (!top || top.nodeType !== 1) return false;
      var next = forward ? top.nextElementSibling : top.previousElementSibling;
      if (!next || next.localName !== 'table' || !atEdge(top, r, forward)) return false;
      var whole = document.createRange();
      whole.selectNode(next);
      sel.select(whole);
      ZQ.toast('Table selected. Press ' + (forward ? 'Delete' : 'Backspace') + ' again to remove it.');
      return true;
    }

    // ---- the menu ----

    function buildGrid() {
      var squares = [];
      for (var r = 1; r <= GRID; r++) {
        for (var c = 1; c <= GRID; c++) {
          squares.push('<button type="button" class="sq" data-r="' + r + '" data-c="' + c + '" aria-label="' + r + ' × ' + c + '"></button>');
        }
      }
      grid.innerHTML = squares.join('');
    }

    function mark(rowCount, colCount) {
      Array.prototype.forEach.call(grid.children, function (sq) {
        sq.classList.toggle('on', Number(sq.getAttribute('data-r')) <= rowCount && Number(sq.getAttribute('data-c')) <= colCount);
      });
      label.textContent = rowCount ? 'Insert table: ' + rowCount + ' × ' + colCount : 'Insert table';
    }

    function menuOpen() {
      return !menu.hidden;
    }

    function closeMenu() {
      if (!menuOpen()) return;
      menu.hidden = true;
      button.setAttribute('aria-expanded', 'false');
      button.classList.remove('on');
      place();
    }

    function openMenu() {
      mark(0, 0);
      menu.hidden = false;
      button.setAttribute('aria-expanded', 'true');
      button.classList.add('on');
      var b = button.getBoundingClientRect();
      var w = menu.offsetWidth;
      menu.style.top = Math.round(b.bottom + 4) + 'px';
      menu.style.left = Math.round(Math.max(SIDE, Math.min(b.left, window.innerWidth - SIDE - w))) + 'px';
      place();
    }

    function toggleMenu() {
      if (menuOpen()) closeMenu();
      else openMenu();
    }

    buildGrid();
    grid.addEventListener('mouseover', function (e) {
      var sq = e.target.closest('.sq');
      if (sq) mark(Number(sq.getAttribute('data-r')), Number(sq.getAttribute('data-c')));
    });
    grid.addEventListener('mouseleave', function () { mark(0, 0); });
    menu.addEventListener('mousedown', function (e) { e.preventDefault(); });
    menu.addEventListener('click', function (e) {
      var sq = e.target.closest('.sq');
      var item = e.target.closest('[data-op]');
      if (!sq && !item) return;
      closeMenu();
      if (sq) insert(Number(sq.getAttribute('data-r')), Number(sq.getAttribute('data-c')));
      else if (!run(item.getAttribute('data-op'))) ZQ.ui.message('', 'Put the cursor inside a table first.');
    });
    document.addEventListener('mousedown', function (e) {
      if (menuOpen() && !menu.contains(e.target) && !button.contains(e.target)) closeMenu();
    }, true);

    // ---- the bar ----

    function placeNow() {
      frame = 0;
      var cell = document.activeElement === ed && !menuOpen() && !document.body.classList.contains('printing') ? cellAtCaret() : null;
      if (!cell) {
        bar.hidden = true;
        return;
      }
      var table = cell.closest('table');
      bar.hidden = false;
      var t = table.getBoundingClientRect();
      var d = env.desk.getBoundingClientRect();
      var h = bar.offsetHeight;
      var w = bar.offsetWidth;
      var top = t.top - BAR_GAP - h;
      if (top < d.top + EDGE) top = t.bottom + BAR_GAP;
      top = Math.max(d.top + EDGE, Math.min(top, d.bottom - EDGE - h));
      var left = Math.max(SIDE, Math.min(t.left, window.innerWidth - SIDE - w));
      bar.style.top = Math.round(top) + 'px';
      bar.style.left = Math.round(left) + 'px';
    }

    function place() {
      if (!frame) frame = requestAnimationFrame(placeNow);
    }

    bar.addEventListener('mousedown', function (e) { e.preventDefault(); });
    bar.addEventListener('click', function (e) {
      var b = e.target.closest('[data-op]');
      if (b) run(b.getAttribute('data-op'));
    });
    document.addEventListener('selectionchange', place);
    env.desk.addEventListener('scroll', place, { passive: true });
    window.addEventListener('resize', place);
    ed.addEventListener('input', place);
    ed.addEventListener('blur', function () { setTimeout(place, BLUR_MS); });
    ed.addEventListener('focus', place);

    return {
      toggleMenu: toggleMenu,
      closeMenu: closeMenu,
      menuOpen: menuOpen,
      run: run,
      insert: insert,
      tab: tab,
      deleteKey: deleteKey,
      place: place,
    };
  }

  D.tables = tables;
})();
