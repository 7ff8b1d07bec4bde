/* The auto filter on the sheet editor page: the Filter toggle and the column menu under a filter button
 * (sorting by the column, a condition with a value, or a check list of the column's shown texts).
 * Adds to ZQX: filterValues(book, sheet, af, c) → {list: [{t, n}], blanks}, naturalCmp(a, b).
 * Adds to ZQX.page: toggleFilter(), filterMenu(c). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var MAXC = 16384;
  var LIST_MAX = 3000;
  var CONDS = [
    ['', 'No condition'], ['equal', 'Equals'], ['notEqual', 'Does not equal'], ['greaterThan', 'Greater than'],
    ['lessThan', 'Less than'], ['greaterThanOrEqual', 'Greater than or equal to'], ['lessThanOrEqual', 'Less than or equal to'],
    ['contains', 'Contains'], ['notContains', 'Does not contain'], ['begins', 'Begins with'], ['ends', 'Ends with'],
  ];

  var numberish = function (t) {
    var s = t.replace(/[^0-9.\-]/g, '');
    return s !== '' && isFinite(Number(s)) ? Number(s) : null;
  };

  ZQX.naturalCmp = function (a, b) {
    var x = numberish(a), y = numberish(b);
    if (x !== null && y !== null && x !== y) return x - y;
    return a.localeCompare(b, undefined, { numeric: true, sensitivity: 'base' });
  };

  // The distinct shown texts of column c in rows that pass the other columns' criteria.
  ZQX.filterValues = function (book, sh, af, c) {
    var g = ZQX.parseRange(af.ref);
    var others = Object.keys(af.cols).map(Number).filter(function (k) { return k !== c; })
      .map(function (k) { return [k, ZQX.filterTest(book, af.cols[k])]; });
    var seen = new Map();
    var blanks = 0;
    var last = Math.min(g.r2, sh.dataBounds().r2);
    for (var r = g.r1 + 1; r <= last; r++) {
      var pass = others.every(function (o) { return o[1](sh.cells.get(r * MAXC + o[0]) || null); });
      if (!pass) continue;
      var t = book.shownText(sh.cells.get(r * MAXC + c) || null);
      if (t === '') {
        blanks++;
        continue;
      }
      var key = t.toLowerCase();
      var e = seen.get(key);
      if (e) e.n++;
      else seen.set(key, { t: t, n: 1 });
    }
    var list = Array.from(seen.values()).sort(function (a, b) { return ZQX.naturalCmp(a.t, b.t); }).slice(0, LIST_MAX);
    return { list: list, blanks: blanks };
  };

  P.toggleFilter = function () {
    var sh = P.sheet();
    if (sh.af) {
      P.change(function (book, snap) { book.setFilter(snap.s, null); });
      ZQ.toast('Filter removed');
      return;
    }
    var g = P.region();
    if (g.r1 === g.r2) {
      ZQ.toast('Select a table of data with a heading row first.');
      return;
    }
    P.change(function (book, snap) { book.setFilter(snap.s, g); });
    ZQ.toast('Filter on: tap the buttons in the heading row');
  };

  function hiddenCount(sh) {
    var g = ZQX.parseRange(sh.af.ref);
    var n = 0;
    for (var r = g.r1 + 1; r <= g.r2; r++) if (sh.rowH(r) === 0 && (sh.rows.get(r) || {}).hidden) n++;
    return n;
  }

  // The form's labels are laid out by class rules that outrank the hidden attribute, so they are shown
  // and hidden through their own display.
  function show(el, on) {
    el.style.display = on ? '' : 'none';
  }

  function toCustom(op, v) {
    if (op === 'contains') return { op: 'equal', val: '*' + v + '*' };
    if (op === 'notContains') return { op: 'notEqual', val: '*' + v + '*' };
    if (op === 'begins') return { op: 'equal', val: v + '*' };
    if (op === 'ends') return { op: 'equal', val: '*' + v };
    return { op: op, val: v };
  }

  function fromCustom(c) {
    var v = String(c.val == null ? '' : c.val);
    var m;
    if ((m = /^\*(.*)\*$/.exec(v)) && m[1]) return [c.op === 'notEqual' ? 'notContains' : 'contains', m[1]];
    if (c.op === 'equal' && (m = /^(.+)\*$/.exec(v))) return ['begins', m[1]];
    if (c.op === 'equal' && (m = /^\*(.+)$/.exec(v))) return ['ends', m[1]];
    return [c.op, v];
  }

  function apply(s, c, crit) {
    P.change(function (book) { book.filterColumn(s, c, crit); });
    var n = hiddenCount(P.book.sheets[s]);
    ZQ.toast(n === 1 ? '1 row hidden by the filter' : n ? n + ' rows hidden by the filter' : 'All rows shown');
  }

  P.filterMenu = function (c) {
    var sh = P.sheet();
    if (!sh.af) return;
    var s = P.grid.s;
    var g = ZQX.parseRange(sh.af.ref);
    var crit = sh.af.cols[c];
    var head = P.book.shownText(sh.cells.get(g.r1 * MAXC + c) || null);
    var title = head !== '' ? head : 'Column ' + ZQX.colName(c);
    var vals = ZQX.filterValues(P.book, sh, sh.af, c);
    var custom = crit && crit.custom && crit.custom[0] ? fromCustom(crit.custom[0]) : ['', ''];
    var ticked = crit && crit.vals ? new Set(crit.vals.map(function (v) { return String(v).toLowerCase(); })) : null;
    var body = document.createElement('div');
    body.className = 'form filter-form';
    body.innerHTML =
      '<div class="filter-sort"><button type="button" class="btn" data-sort="0">A → Z</button><button type="button" class="btn" data-sort="1">Z → A</button></div>' +
      '<label class="field"><span>Condition</span><select id="fltCond">' + CONDS.map(function (x) { return '<option value="' + x[0] + '">' + x[1] + '</option>'; }).join('') + '</select></label>' +
      '<label class="field" id="fltValRow"><span>Value</span><input id="fltVal" type="text" autocomplete="off"></label>' +
      '<div id="fltPick"><input id="fltSearch" type="search" placeholder="Search" aria-label="Search">' +
      '<div class="filter-list" id="fltList"></div></div>';
    var cond = body.querySelector('#fltCond');
    var val = body.querySelector('#fltVal');
    cond.value = custom[0];
    val.value = custom[1];
    var rows = [{ t: '(Select all)', all: true }].concat(vals.list);
    if (vals.blanks) rows.push({ t: '(Blanks)', n: vals.blanks, blank: true });
    var list = body.querySelector('#fltList');
    list.innerHTML = rows.map(function (x, i) {
      var on = x.all ? !ticked : x.blank ? !ticked || !!crit.blank : !ticked || ticked.has(x.t.toLowerCase());
      return '<label class="check" data-i="' + i + '"><input type="checkbox"' + (on ? ' checked' : '') + '> <span>' + ZQ.esc(x.t) + '</span>' +
        (x.n ? '<em>' + x.n + '</em>' : '') + '</label>';
    }).join('');
    var boxes = Array.prototype.slice.call(list.querySelectorAll('input'));
    boxes[0].addEventListener('change', function () { boxes.forEach(function (b) { b.checked = boxes[0].checked; }); });
    body.querySelector('#fltSearch').addEventListener('input', function () {
      var q = this.value.toLowerCase();
      list.querySelectorAll('label').forEach(function (l, i) { show(l, !(i > 0 && q && rows[i].t.toLowerCase().indexOf(q) < 0)); });
    });
    var showMode = function () {
      show(body.querySelector('#fltValRow'), !!cond.value);
      show(body.querySelector('#fltPick'), !cond.value);
    };
    cond.addEventListener('change', showMode);
    showMode();
    var run = function (panel) {
      panel.close();
      if (cond.value) {
        apply(s, c, { custom: [toCustom(cond.value, val.value)] });
        return;
      }
      var picked = rows.filter(function (x, i) { return i > 0 && !x.blank && boxes[i].checked; }).map(function (x) { return x.t; });
      var blank = vals.blanks ? boxes[rows.length - 1].checked : false;
      var all = picked.length === vals.list.length && (!vals.blanks || blank);
      apply(s, c, all ? null : { vals: picked, blank: blank });
    };
    var buttons = [{ t: 'Cancel' }];
    if (crit) buttons.push({ t: 'Clear', f: function (panel) { panel.close(); apply(s, c, null); } });
    buttons.push({ t: 'Apply', cls: 'primary', f: run });
    var panel = ZQ.ui.sheet({ title: title, body: body, buttons: buttons });
    val.addEventListener('keydown', function (e) {
      if (e.key === 'Enter') {
        e.preventDefault();
        run(panel);
      }
    });
    body.querySelectorAll('[data-sort]').forEach(function (b) {
      b.addEventListener('click', function () {
        panel.close();
        P.change(function (book) { book.sort(s, g, [{ c: c, desc: b.getAttribute('data-sort') === '1' }], true); });
      });
    });
  };
})();
