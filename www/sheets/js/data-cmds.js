/* Data commands of the sheet toolbar: AutoSum, the Data menu (sorting, custom sort, removing duplicate
 * rows, fill, find and replace) and freezing panes. The auto filter is in filter.js.
 * Adds to ZQX: autoSumRange(sheet, r, c) → range or null, duplicateRows(book, sheet, g, headings) → [row].
 * Adds to ZQX.page: sumMenu(at), dataMenu(at), customSort(), removeDuplicates(), freezeMenu(at). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var MAXC = 16384;
  var SUM_COLS = 501;
  var FNS = [['SUM', 'Sum'], ['AVERAGE', 'Average'], ['COUNT', 'Count numbers'], ['MAX', 'Max'], ['MIN', 'Min']];

  var isNum = function (cell) { return !!cell && typeof cell.v === 'number'; };
  var filled = function (cell) {
    return !!cell && ((cell.v !== null && cell.v !== undefined && cell.v !== '') || cell.f !== undefined);
  };

  // The run of numbers above the cell (past one missing cell right above), else the run to its left.
  ZQX.autoSumRange = function (sh, r, c) {
    var at = function (rr, cc) { return sh.cells.get(rr * MAXC + cc); };
    var top = r - 1;
    if (top >= 0 && !at(top, c)) top--;
    var end = top;
    while (top >= 0 && isNum(at(top, c))) top--;
    if (end >= 0 && top < end) return { r1: top + 1, c1: c, r2: end, c2: c };
    var left = c - 1;
    while (left >= 0 && isNum(at(r, left))) left--;
    if (left < c - 1) return { r1: r, c1: left + 1, r2: r, c2: c - 1 };
    return null;
  };

  function autoSum(fn) {
    var g = P.range();
    var sh = P.sheet();
    if (g.r1 === g.r2 && g.c1 === g.c2) {
      if (P.ed) P.cancelEdit();
      var range = ZQX.autoSumRange(sh, g.r1, g.c1);
      if (range) P.startEdit('=' + fn + '(' + ZQX.rangeStr(range) + ')', 'enter');
      else {
        P.startEdit('=' + fn + '()', 'enter');
        var field = P.editField();
        field.setSelectionRange(field.value.length - 1, field.value.length - 1);
      }
      return;
    }
    if (P.ed && !P.commit(null)) return;
    var puts = [];
    for (var c = g.c1; c <= Math.min(g.c2, g.c1 + SUM_COLS - 1); c++) {
      var nums = sh.keysIn(g.r1, c, g.r2, c).some(function (k) { return isNum(sh.cells.get(k)); });
      if (!nums) continue;
      var lastEmpty = g.r2 > g.r1 && !filled(sh.cells.get(g.r2 * MAXC + c));
      var r = lastEmpty ? g.r2 : g.r2 + 1;
      var span = { r1: g.r1, c1: c, r2: lastEmpty ? g.r2 - 1 : g.r2, c2: c };
      puts.push([r, c, '=' + fn + '(' + ZQX.rangeStr(span) + ')']);
    }
    if (!puts.length) return;
    P.change(function (book, snap) { puts.forEach(function (p) { book.input(snap.s, p[0], p[1], p[2]); }); });
  }

  P.sumMenu = function (at) {
    var items = FNS.map(function (f) { return { t: f[1], f: function () { autoSum(f[0]); } }; });
    items.push('-', { t: 'All functions…', f: function () { P.functionList(); } });
    ZQX.popup.open(at, items);
  };

  // ---- sorting and duplicates ----

  // A heading is named as the cell shows it (a date as a date, TRUE in capitals).
  function columnName(g, c, headings) {
    var head = headings ? P.book.shownText(P.sheet().cells.get(g.r1 * MAXC + c) || null) : '';
    return head !== '' ? head : 'Column ' + ZQX.colName(c);
  }

  P.customSort = function () {
    var g = P.region();
    if (g.r1 === g.r2) {
      ZQ.toast('Select the data to sort.');
      return;
    }
    var body = document.createElement('div');
    body.className = 'form';
    var order = '<option value="0">A → Z, smallest first</option><option value="1">Z → A, largest first</option>';
    body.innerHTML = '<p class="msg">Sorting ' + ZQ.esc(ZQX.rangeStr(g)) + '.</p>' +
      '<label class="check"><input id="sortHead" type="checkbox"> The first row has headings</label>' +
      '<label class="field"><span>Sort by</span><select id="sortBy"></select></label>' +
      '<label class="field"><span>Order</span><select id="sortDir">' + order + '</select></label>' +
      '<label class="field"><span>Then by</span><select id="sortThen"></select></label>' +
      '<label class="field"><span>Order</span><select id="sortDir2">' + order + '</select></label>';
    var head = body.querySelector('#sortHead');
    head.checked = P.hasHeadings(g);
    var by = body.querySelector('#sortBy'), then = body.querySelector('#sortThen');
    var fill = function () {
      var keep = [by.value, then.value];
      var opts = '';
      for (var c = g.c1; c <= g.c2; c++) opts += '<option value="' + c + '">' + ZQ.esc(columnName(g, c, head.checked)) + '</option>';
      by.innerHTML = opts;
      then.innerHTML = '<option value="">(none)</option>' + opts;
      by.value = keep[0] || String(Math.max(g.c1, Math.min(g.c2, P.grid.sel.c)));
      then.value = keep[1] || '';
    };
    fill();
    head.addEventListener('change', fill);
    ZQ.ui.sheet({
      title: 'Sort',
      body: body,
      buttons: [{ t: 'Cancel' }, { t: 'Sort', cls: 'primary', f: function (panel) {
        var keys = [{ c: Number(by.value), desc: body.querySelector('#sortDir').value === '1' }];
        if (then.value !== '') keys.push({ c: Number(then.value), desc: body.querySelector('#sortDir2').value === '1' });
        var headings = head.checked;
        panel.close();
        P.change(function (book, snap) { book.sort(snap.s, g, keys, headings); });
      } }],
    });
  };

  function sameKey(v) {
    if (v === null || v === undefined || v === '') return 'e:';
    if (typeof v === 'string') return 's:' + v.toLowerCase();
    if (typeof v === 'object') return 'x:' + JSON.stringify(v);
    return typeof v + ':' + String(v);
  }

  // Rows of the range that repeat an earlier row exactly (text without regard to case).
  ZQX.duplicateRows = function (book, sh, g, headings) {
    var seen = new Set();
    var out = [];
    for (var r = g.r1 + (headings ? 1 : 0); r <= g.r2; r++) {
      var parts = [];
      for (var c = g.c1; c <= g.c2; c++) {
        var cell = sh.cells.get(r * MAXC + c);
        parts.push(sameKey(cell ? cell.v : null));
      }
      var key = JSON.stringify(parts);
      if (seen.has(key)) out.push(r);
      else seen.add(key);
    }
    return out;
  };

  P.removeDuplicates = function () {
    var g = P.region();
    if (g.r1 === g.r2) {
      ZQ.toast('Select the data first.');
      return;
    }
    var headings = P.hasHeadings(g);
    ZQ.ui.confirm('Remove duplicates?', 'Rows of ' + ZQX.rangeStr(g) + ' that repeat an earlier row exactly will be removed' +
      (headings ? ' (the first row is kept as headings)' : ''), 'Remove').then(function (yes) {
      if (!yes) return;
      var drop = ZQX.duplicateRows(P.book, P.sheet(), g, headings);
      if (!drop.length) {
        ZQ.toast('No duplicate rows found.');
        return;
      }
      var gone = new Set(drop);
      P.change(function (book, snap) {
        // Kept rows move up in order through the clipboard (formulas move by their row distance).
        var to = g.r1 + (headings ? 1 : 0);
        for (var r = to; r <= g.r2; r++) {
          if (gone.has(r)) continue;
          if (r !== to) {
            var clip = book.copy(snap.s, { r1: r, c1: g.c1, r2: r, c2: g.c2 });
            book.paste(snap.s, { r1: to, c1: g.c1, r2: to, c2: g.c2 }, clip, 'all');
          }
          to++;
        }
        if (to <= g.r2) book.clear(snap.s, [{ r1: to, c1: g.c1, r2: g.r2, c2: g.c2 }], 'all');
      });
      ZQ.toast(drop.length === 1 ? '1 duplicate row removed' : drop.length + ' duplicate rows removed');
    });
  };

  P.dataMenu = function (at) {
    ZQX.popup.open(at, [
      { t: 'Sort A → Z', f: function () { P.sortRegion(false); } },
      { t: 'Sort Z → A', f: function () { P.sortRegion(true); } },
      { t: 'Custom sort…', f: P.customSort },
      '-',
      { t: 'Remove duplicates…', f: P.removeDuplicates },
      { t: 'Fill down', k: P.MOD + 'D', f: P.fillDown },
      { t: 'Fill right', k: P.MOD + 'R', f: P.fillRight },
      '-',
      { t: 'Find and replace…', f: function () { P.openFind(true); } },
    ]);
  };

  // ---- freezing ----

  P.freezeMenu = function (at) {
    var sh = P.sheet();
    var a = P.grid.sel;
    var set = function (r, c) {
      P.change(function (book, snap) {
        var target = book.sheets[snap.s];
        book._touchSheet(target);
        target.freeze = { r: r, c: c };
      });
    };
    var items = [];
    if (sh.freeze && (sh.freeze.r || sh.freeze.c)) items.push({ t: 'No frozen panes', f: function () { set(0, 0); } });
    items.push(
      { t: 'Freeze top row', f: function () { set(1, 0); } },
      { t: 'Freeze first column', f: function () { set(0, 1); } });
    if (a.r || a.c) items.push({ t: 'Freeze rows and columns above and left of ' + ZQX.addr(a.r, a.c), f: function () { set(a.r, a.c); } });
    items.push({ t: 'Freeze up to row ' + (a.r + 1), f: function () { set(a.r + 1, 0); } });
    ZQX.popup.open(at, items);
  };
})();
