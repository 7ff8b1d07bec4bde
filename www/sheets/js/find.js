/* Find and replace on the sheet editor page: the find bar under the formula row, matches in the shown
 * sheet or every visible sheet, next and previous in sheet, row and column order, replacing in the
 * active cell or in every match as one undo step.
 * Adds to ZQX: findMatches(book, sheets, q, opts) → [{s, r, c}], replaceIn(text, q, to, opts) → text.
 * Adds to ZQX.page: openFind(replace), closeFind(), findState. */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var MAXC = 16384;

  function cellTexts(book, cell) {
    var out = [book.shownText(cell)];
    if (cell.f !== undefined) out.push('=' + cell.f);
    return out;
  }

  function holds(cell) {
    return !!cell && (cell.f !== undefined || (cell.v !== null && cell.v !== undefined && cell.v !== ''));
  }

  ZQX.findMatches = function (book, sheets, q, opts) {
    var out = [];
    if (!q) return out;
    var needle = opts.matchCase ? q : q.toLowerCase();
    sheets.forEach(function (s) {
      var sh = book.sheets[s];
      var b = sh.bounds();
      if (b.r2 < 0 || b.c2 < 0) return;
      sh.keysIn(0, 0, b.r2, b.c2).forEach(function (k) {
        var cell = sh.cells.get(k);
        if (!holds(cell) || cell.sp !== undefined) return;
        var hit = cellTexts(book, cell).some(function (t) {
          var text = opts.matchCase ? t : t.toLowerCase();
          return opts.whole ? text === needle : text.indexOf(needle) >= 0;
        });
        if (hit) out.push({ s: s, r: Math.floor(k / MAXC), c: k % MAXC });
      });
    });
    return out;
  };

  // Every occurrence replaced literally (or the whole text when it equals q with `whole`).
  ZQX.replaceIn = function (text, q, to, opts) {
    if (!q) return text;
    if (opts.whole) return (opts.matchCase ? text === q : text.toLowerCase() === q.toLowerCase()) ? to : text;
    if (opts.matchCase) return text.split(q).join(to);
    var low = text.toLowerCase(), needle = q.toLowerCase();
    var out = '', from = 0, at;
    while ((at = low.indexOf(needle, from)) >= 0) {
      out += text.slice(from, at) + to;
      from = at + needle.length;
    }
    return out + text.slice(from);
  };

  var F = P.findState = { matches: [], at: -1 };
  var bar = null;

  function el(id) { return document.getElementById(id); }

  function opts() {
    return { matchCase: el('fCase').checked, whole: el('fWhole').checked };
  }

  function searchedSheets() {
    if (!el('fAll').checked) return [P.grid.s];
    var list = [];
    P.book.sheets.forEach(function (sh, i) { if (!sh.hidden && sh.kind !== 'other') list.push(i); });
    return list;
  }

  function count(n) {
    return n === 1 ? '1 match' : n ? n + ' matches' : 'No matches';
  }

  function search() {
    var q = el('findQ').value;
    F.matches = ZQX.findMatches(P.book, searchedSheets(), q, opts());
    F.at = -1;
    el('findMsg').textContent = q ? count(F.matches.length) : '';
  }

  var order = function (m) { return [m.s, m.r, m.c]; };
  function after(a, b) {
    for (var i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] > b[i];
    return false;
  }

  function go(back) {
    var list = F.matches;
    if (!list.length) return;
    var here = [P.grid.s, P.grid.sel.r, P.grid.sel.c];
    var i;
    if (back) {
      for (i = list.length - 1; i >= 0 && !after(here, order(list[i])); i--);
      if (i < 0) i = list.length - 1;
    } else {
      for (i = 0; i < list.length && !after(order(list[i]), here); i++);
      if (i >= list.length) i = 0;
    }
    F.at = i;
    var m = list[i];
    if (m.s !== P.grid.s) P.showSheet(m.s);
    P.grid.select(m.r, m.c);
    P.selected();
    el('findMsg').textContent = (i + 1) + ' of ' + list.length;
  }

  function replacement(s, r, c) {
    var cell = P.book.cellAt(s, r, c);
    if (!holds(cell)) return null;
    var text = cell.f !== undefined ? '=' + cell.f : P.book.shownText(cell);
    var next = ZQX.replaceIn(text, el('findQ').value, el('replQ').value, opts());
    return next === text ? null : next;
  }

  function replaceOne() {
    var a = P.active();
    var s = P.grid.s;
    var next = replacement(s, a.r, a.c);
    if (next != null) P.change(function (book) { book.input(s, a.r, a.c, next); });
    search();
    go(false);
  }

  function replaceAll() {
    search();
    var edits = F.matches.map(function (m) { return { m: m, t: replacement(m.s, m.r, m.c) }; })
      .filter(function (e) { return e.t != null; });
    if (edits.length) {
      P.change(function (book) {
        edits.forEach(function (e) { book.input(e.m.s, e.m.r, e.m.c, e.t); });
      });
    }
    ZQ.toast(edits.length === 1 ? '1 replacement' : edits.length + ' replacements');
    search();
  }

  function build() {
    bar = document.createElement('div');
    bar.id = 'findBar';
    bar.className = 'findbar';
    bar.hidden = true;
    bar.setAttribute('role', 'search');
    bar.innerHTML =
      '<div class="row"><input id="findQ" type="text" placeholder="Find" aria-label="Find" autocomplete="off" spellcheck="false">' +
      '<button id="findPrev" class="fb" type="button" title="Previous (Shift+Enter)" aria-label="Previous">↑</button>' +
      '<button id="findNext" class="fb" type="button" title="Next (Enter)" aria-label="Next">↓</button>' +
      '<span id="findMsg" class="msg" role="status"></span></div>' +
      '<div id="replRow" class="row" hidden><input id="replQ" type="text" placeholder="Replace with" aria-label="Replace with" autocomplete="off" spellcheck="false">' +
      '<button id="replOne" class="fb" type="button">Replace</button><button id="replAll" class="fb" type="button">All</button></div>' +
      '<div class="row"><label><input id="fCase" type="checkbox">Match case</label><label><input id="fWhole" type="checkbox">Whole cell</label>' +
      '<label><input id="fAll" type="checkbox">All sheets</label><label><input id="fRepl" type="checkbox">Replace</label></div>' +
      '<span class="grow"></span><button id="findClose" class="fb" type="button" title="Close (Esc)" aria-label="Close">✕</button>';
    var fx = P.$('fx');
    fx.parentNode.insertBefore(bar, fx.nextSibling);
    el('findQ').addEventListener('input', search);
    ['fCase', 'fWhole', 'fAll'].forEach(function (id) { el(id).addEventListener('change', search); });
    el('fRepl').addEventListener('change', function () { el('replRow').hidden = !el('fRepl').checked; });
    el('findNext').addEventListener('click', function () { go(false); });
    el('findPrev').addEventListener('click', function () { go(true); });
    el('replOne').addEventListener('click', replaceOne);
    el('replAll').addEventListener('click', replaceAll);
    el('findClose').addEventListener('click', P.closeFind);
    bar.addEventListener('keydown', function (e) {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        P.closeFind();
      } else if (e.key === 'Enter' && e.target.id === 'findQ') {
        e.preventDefault();
        e.stopPropagation();
        go(e.shiftKey);
      } else if (e.key === 'Enter' && e.target.id === 'replQ') {
        e.preventDefault();
        e.stopPropagation();
        replaceOne();
      }
    });
  }

  P.openFind = function (replace) {
    if (P.ed && !P.commit(null)) return;
    if (!bar) build();
    bar.hidden = false;
    if (replace) el('fRepl').checked = true;
    el('replRow').hidden = !el('fRepl').checked;
    var q = el('findQ');
    q.focus();
    q.select();
    search();
  };

  P.closeFind = function () {
    if (!bar || bar.hidden) return;
    bar.hidden = true;
    P.focusGrid();
  };
})();
