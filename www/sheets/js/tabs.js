/* Sheet tabs of the editor page: the tab menu (rename, duplicate, move, tab colour, grid lines, hide,
 * delete), renaming by double-click, the menu by right-click, a long touch or a second tap, and moving
 * a sheet by dragging its tab.
 * Adds to ZQX: sheetNameProblem(book, i, name) → message or null. Adds to ZQX.page: tabMenu(s, at),
 * renameSheet(s). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var HOLD_MS = 520;
  var DRAG_PX = 6;
  var BAD_NAME = 'A sheet name can have up to 31 characters and can’t use \\ / ? * [ ] : or start or end with an apostrophe.';

  ZQX.sheetNameProblem = function (book, i, name) {
    if (name.length > 31 || /[\\/?*[\]:]/.test(name) || name[0] === "'" || name[name.length - 1] === "'") return BAD_NAME;
    var low = name.toLowerCase();
    for (var k = 0; k < book.sheets.length; k++) {
      if (k !== i && book.sheets[k].name.toLowerCase() === low) return 'There is already a sheet called “' + name + '”.';
    }
    return null;
  };

  function visibleCount() {
    return P.book.sheets.filter(function (sh) { return !sh.hidden; }).length;
  }

  P.renameSheet = function (s) {
    var sh = P.book.sheets[s];
    return ZQ.ui.form({ title: 'Rename sheet', fields: [{ k: 'name', label: 'Name', value: sh.name }], ok: 'Rename' }).then(function (got) {
      var name = got && got.name.trim();
      if (!name || name === sh.name) return;
      var problem = ZQX.sheetNameProblem(P.book, s, name);
      if (problem) {
        ZQ.toast(problem, 4000);
        return;
      }
      P.change(function (book) { book.renameSheet(s, name); });
    });
  };

  // Moves sheet s to position `to` and shows it there.
  function move(s, to) {
    if (P.grid.s !== s) P.showSheet(s);
    P.change(function (book) {
      book.moveSheet(s, to);
      P.grid.setSheet(to);
      book.active = to;
    });
    P.selected();
  }

  function hide(s) {
    P.change(function (book) {
      book._touchBook();
      book.sheets[s].hidden = true;
    });
    if (s === P.grid.s) {
      var first = P.book.sheets.findIndex(function (sh) { return !sh.hidden; });
      if (first >= 0) P.showSheet(first);
    }
    P.tabs();
  }

  function remove(s) {
    var sh = P.book.sheets[s];
    ZQ.ui.confirm('Delete “' + sh.name + '”?',
      'The sheet and everything on it will be removed. Formulas that use it will show #REF!. You can undo this.', 'Delete', true)
      .then(function (yes) {
        if (!yes) return;
        // The grid moves off the sheet before it goes, and keeps showing the same sheet after.
        if (P.grid.s === s) P.showSheet(P.book.sheets.findIndex(function (x, i) { return i !== s && !x.hidden; }));
        var after = P.grid.s > s ? P.grid.s - 1 : P.grid.s;
        P.change(function (book) {
          book.deleteSheet(s);
          P.grid.setSheet(after);
          book.active = after;
        });
        P.tabs();
        P.selected();
        P.emit('sheet');
      });
  }

  function setTab(s, color) {
    P.change(function (book) {
      var sh = book.sheets[s];
      book._touchSheet(sh);
      sh.tab = color;
    });
  }

  function visibleNeighbour(s, d) {
    for (var i = s + d; i >= 0 && i < P.book.sheets.length; i += d) if (!P.book.sheets[i].hidden) return i;
    return -1;
  }

  P.tabMenu = function (s, at) {
    var sh = P.book.sheets[s];
    var left = visibleNeighbour(s, -1), right = visibleNeighbour(s, 1);
    var colours = [{ t: 'No colour', on: !sh.tab, f: function () { setTab(s, null); } }].concat(
      P.PALETTE[1].concat(P.PALETTE[2]).map(function (c) {
        return { html: '<i class="swatch" style="background:' + c + '"></i>' + c, on: sh.tab === c, f: function () { setTab(s, c); } };
      }));
    ZQX.popup.open(at, [
      { t: 'Rename…', f: function () { P.renameSheet(s); } },
      { t: 'Duplicate', f: function () {
        P.change(function (book) { book.duplicateSheet(s); });
        P.showSheet(s + 1);
      } },
      { t: 'Move left', disabled: left < 0, f: function () { move(s, left); } },
      { t: 'Move right', disabled: right < 0, f: function () { move(s, right); } },
      { t: 'Tab colour…', sub: colours },
      { t: 'Show gridlines', on: sh.grid, f: function () {
        P.change(function (book) {
          var target = book.sheets[s];
          book._touchSheet(target);
          target.grid = !target.grid;
        });
      } },
      '-',
      { t: 'Hide sheet', disabled: visibleCount() < 2, f: function () { hide(s); } },
      { t: 'Delete sheet', danger: true, disabled: visibleCount() < 2, f: function () { remove(s); } },
    ]);
  };

  // ---- pointer gestures on the tabs ----

  function tabOf(e) {
    var tab = e.target.closest && e.target.closest('.tab');
    return tab ? { el: tab, s: Number(tab.getAttribute('data-s')) } : null;
  }

  function bind() {
    var host = P.$('tabs');
    var press = null; // {s, x, y, id, type, timer, dragging, wasActive}
    var lastInput = 'mouse';

    host.addEventListener('contextmenu', function (e) {
      var t = tabOf(e);
      if (!t) return;
      e.preventDefault();
      if (lastInput !== 'mouse') return; // a held touch has opened the menu already
      if (P.ed && !P.commit(null)) return;
      P.tabMenu(t.s, t.el);
    });
    host.addEventListener('dblclick', function (e) {
      var t = tabOf(e);
      if (!t || lastInput !== 'mouse') return;
      if (P.ed && !P.commit(null)) return;
      P.renameSheet(t.s);
    });
    host.addEventListener('pointerdown', function (e) {
      var t = tabOf(e);
      lastInput = e.pointerType || 'mouse';
      if (!t || e.button > 0) return;
      press = { s: t.s, el: t.el, x: e.clientX, y: e.clientY, id: e.pointerId, type: lastInput, wasActive: t.s === P.grid.s };
      if (lastInput === 'touch') {
        press.timer = setTimeout(function () {
          if (!press) return;
          press.held = true;
          P.tabMenu(press.s, press.el);
        }, HOLD_MS);
      }
    });
    host.addEventListener('pointermove', function (e) {
      if (!press || e.pointerId !== press.id) return;
      var far = Math.abs(e.clientX - press.x) > DRAG_PX || Math.abs(e.clientY - press.y) > DRAG_PX;
      if (press.type !== 'mouse') {
        if (far && press.timer) clearTimeout(press.timer);
        return;
      }
      if (!press.dragging && far) {
        press.dragging = true;
        try { host.setPointerCapture(e.pointerId); } catch (err) { /* capture is only a help */ }
      }
      if (!press.dragging) return;
      var under = document.elementFromPoint(e.clientX, e.clientY);
      var tab = under && under.closest && under.closest('#tabs .tab');
      host.querySelectorAll('.tab.drop').forEach(function (el) { if (el !== tab) el.classList.remove('drop'); });
      if (tab && tab !== press.el) tab.classList.add('drop');
    });
    var end = function (e) {
      if (!press || e.pointerId !== press.id) return;
      var p = press;
      press = null;
      if (p.timer) clearTimeout(p.timer);
      var drop = host.querySelector('.tab.drop');
      host.querySelectorAll('.tab.drop').forEach(function (el) { el.classList.remove('drop'); });
      if (p.dragging) {
        if (drop && e.type === 'pointerup') {
          var to = Number(drop.getAttribute('data-s'));
          if (to !== p.s) {
            if (P.ed && !P.commit(null)) return;
            move(p.s, to);
          }
        }
        // The click that follows a drag does not switch sheets.
        var stop = function (ev) { ev.stopImmediatePropagation(); };
        host.addEventListener('click', stop, true);
        setTimeout(function () { host.removeEventListener('click', stop, true); }, 0);
        return;
      }
      // A second tap on the shown tab opens its menu with touch or pen.
      if (p.type !== 'mouse' && !p.held && p.wasActive && e.type === 'pointerup') P.tabMenu(p.s, p.el);
    };
    host.addEventListener('pointerup', end);
    host.addEventListener('pointercancel', end);
  }

  P.on('start', bind);
})();
