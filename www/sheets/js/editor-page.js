/* The sheet editor page: its state and the helpers every part of the page uses.
 * Adds to ZQX: page = {
 *   state: id, rec, book, grid, ed (the edit in progress or null), clip (own clipboard or null),
 *     dirty, touch (last input was touch without a keyboard), embed;
 *   $(id); on(event, fn) / emit(event)   events "change" (the workbook changed), "select", "sheet";
 *   snap() the selection as an undo record keeps it; range(); sheet(); active();
 *   change(fn, opts) runs fn(book, snap) as one undo step and brings the page up to date → fn's result;
 *   undo(), redo(); restoreSel(sel); selectRange(g, r, c); showSheet(s, keepEdit);
 *   dropClip(keep); status(); nameBox(); goTo(text); setZoom(z); zoomBy(f); zoomMenu(); tabs() }.
 * The parts in editor-save.js, editor-edit.js, editor-clip.js, editor-cmds.js and editor-keys.js add
 * their own members; editor.js starts the page. */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var MAXC = 16384;
  var ZOOM_STEPS = [50, 75, 100, 125, 150, 200];

  var P = ZQX.page = {
    id: null,
    rec: null,
    book: null,
    grid: null,
    ed: null,
    clip: null,
    dirty: false,
    touch: false,
    embed: false,
  };
  var listeners = {};
  var circularShown = false;

  P.$ = function (id) { return document.getElementById(id); };

  P.on = function (name, fn) {
    (listeners[name] = listeners[name] || []).push(fn);
  };

  P.emit = function (name, arg) {
    (listeners[name] || []).forEach(function (fn) {
      try { fn(arg); } catch (e) { if (window.console) console.error(e); }
    });
  };

  P.sheet = function () { return P.book.sheets[P.grid.s]; };

  P.snap = function () {
    var sel = P.grid.sel;
    var snap = { s: P.grid.s, r: sel.r, c: sel.c, fr: sel.fr, fc: sel.fc, wholeRows: !!sel.wholeRows, wholeCols: !!sel.wholeCols };
    if (sel.g) snap.g = { r1: sel.g.r1, c1: sel.g.c1, r2: sel.g.r2, c2: sel.g.c2 };
    return snap;
  };

  P.range = function () { return P.grid.range(); };

  P.active = function () {
    var sel = P.grid.sel;
    var m = P.sheet().mergeAt(sel.r, sel.c);
    return m ? { r: m.r1, c: m.c1 } : { r: sel.r, c: sel.c };
  };

  function topRecord() {
    var stack = P.book.undoStack;
    return stack[stack.length - 1] || null;
  }

  function afterChange(opts) {
    if (!opts || !opts.keepClip) P.dropClip();
    P.grid.refresh();
    P.grid.draw();
    P.tabs();
    P.emit('change');
    P.status();
    P.nameBox();
    P.showFormula();
    if (P.book.circular && !circularShown) {
      circularShown = true;
      ZQ.toast('A formula refers to its own cell (a circular reference), so it shows 0.', 4500);
    }
  }

  // Every change to the workbook goes through here, as one undo step.
  P.change = function (fn, opts) {
    var snap = P.snap();
    var before = topRecord();
    var result;
    try {
      result = P.book.op(function () { return fn(P.book, snap); }, snap);
    } catch (e) {
      ZQ.toast('Could not do that: ' + (e && e.message ? e.message : String(e)), 4000);
      P.grid.refresh();
      P.grid.draw();
      return undefined;
    }
    afterChange(opts);
    if (topRecord() !== before) P.markDirty();
    return result;
  };

  function history(which) {
    if (P.ed) P.cancelEdit();
    var rec = P.book[which]();
    if (!rec) return false;
    if (P.grid.s >= P.book.sheets.length) P.showSheet(0);
    afterChange();
    if (rec.sel) P.restoreSel(rec.sel);
    P.markDirty();
    return true;
  }

  P.undo = function () { return history('undo'); };
  P.redo = function () { return history('redo'); };

  P.restoreSel = function (sel) {
    if (sel.s !== P.grid.s && sel.s < P.book.sheets.length) P.showSheet(sel.s, false);
    var next = { r: sel.r, c: sel.c, fr: sel.fr, fc: sel.fc, wholeRows: !!sel.wholeRows, wholeCols: !!sel.wholeCols };
    if (sel.g) next.g = Object.assign({}, sel.g);
    P.grid.sel = next;
    P.grid.reveal(sel.wholeCols ? -1 : sel.r, sel.wholeRows ? -1 : sel.c);
    P.grid.draw();
    P.selected();
  };

  P.selectRange = function (g, r, c) {
    P.grid.selectRange(g, r == null ? null : { r: r, c: c });
  };

  // The selection changed: the name box, status line and whoever listens follow it.
  P.selected = function () {
    P.nameBox();
    P.status();
    P.showFormula();
    P.emit('select');
  };

  P.showSheet = function (s, keepEdit) {
    if (s === P.grid.s) return;
    if (P.ed && !keepEdit) P.commit(null);
    P.grid.setSheet(s);
    P.book.active = s;
    P.tabs();
    P.selected();
    P.emit('sheet');
    P.viewChanged();
  };

  // Own clipboard's marquee; a cut is forgotten with it, a copy stays pasteable.
  P.dropClip = function (keep) {
    if (P.grid.clip) {
      P.grid.clip = null;
      P.grid.draw();
    }
    if (P.clip && P.clip.cut && !keep) P.clip = null;
  };

  // ---- status line ----

  function general(x) {
    return ZQX.numText(Number(x.toPrecision(15)));
  }

  P.statusText = function () {
    var g = P.range();
    var sh = P.sheet();
    var single = g.r1 === g.r2 && g.c1 === g.c2;
    var merged = sh.mergeAt(g.r1, g.c1);
    if (merged && merged.r1 === g.r1 && merged.c1 === g.c1 && merged.r2 === g.r2 && merged.c2 === g.c2) single = true;
    if (!single) {
      var b = sh.bounds();
      var r2 = Math.min(g.r2, b.r2), c2 = Math.min(g.c2, b.c2);
      var count = 0, nums = 0, sum = 0;
      if (r2 >= g.r1 && c2 >= g.c1) {
        sh.keysIn(g.r1, g.c1, r2, c2).forEach(function (k) {
          var cell = sh.cells.get(k);
          var v = cell && cell.v;
          if (v === null || v === undefined || v === '') return;
          count++;
          if (typeof v === 'number') {
            nums++;
            sum += v;
          }
        });
      }
      if (nums) return 'Sum ' + general(sum) + ' · Average ' + general(sum / nums) + ' · Count ' + count;
      return 'Count ' + count;
    }
    var circ = P.book.circular;
    if (circ) {
      var where = ZQX.addr(circ.r, circ.c);
      if (circ.s !== P.grid.s && P.book.sheets[circ.s]) where = P.book.sheets[circ.s].name + '!' + where;
      return 'Circular reference: ' + where;
    }
    return '';
  };

  P.status = function () {
    var el = P.$('stat');
    var t = P.statusText();
    el.textContent = t;
    el.hidden = !t;
  };

  // ---- name box ----

  P.nameBox = function () {
    var box = P.$('nameBox');
    if (document.activeElement === box) return;
    var g = P.range();
    var sh = P.sheet();
    var m = sh.mergeAt(P.grid.sel.r, P.grid.sel.c);
    var one = (g.r1 === g.r2 && g.c1 === g.c2) ||
      (m && m.r1 === g.r1 && m.c1 === g.c1 && m.r2 === g.r2 && m.c2 === g.c2);
    box.value = one ? ZQX.addr(P.grid.sel.r, P.grid.sel.c) : ZQX.rangeStr(g);
  };

  function unquote(name) {
    return name.charAt(0) === "'" && name.length > 1 && name.slice(-1) === "'" ? name.slice(1, -1).replace(/''/g, "'") : name;
  }

  // A place typed in the name box as a sheet and an area, or null.
  function place(text, depth) {
    var t = String(text).trim();
    var s = P.grid.s;
    var bang = t.lastIndexOf('!');
    if (bang > 0) {
      var name = unquote(t.slice(0, bang).trim());
      s = P.book.sheetIndex(name);
      if (s < 0) return { missing: name };
      t = t.slice(bang + 1).trim();
    }
    var g = ZQX.parseRange(t);
    if (g) return { s: s, g: g };
    if (bang < 0 && !depth) {
      var f = P.book.nameFormula(t, P.grid.s);
      if (f && /^\s*(?:(?:'(?:[^']|'')+'|[^!'=()+\-*/,\s]+)!)?\$?[A-Za-z]{1,3}\$?\d+(?::\$?[A-Za-z]{1,3}\$?\d+)?\s*$/.test(f)) {
        return place(f.replace(/^=/, ''), 1);
      }
    }
    return null;
  }

  P.goTo = function (text) {
    var at = place(text, 0);
    if (!at) {
      ZQ.toast('Type a cell like B12, a range like A1:D20, or Sheet2!A1.');
      return false;
    }
    if (at.missing != null) {
      ZQ.toast('There is no sheet called “' + at.missing + '”.');
      return false;
    }
    if (at.s !== P.grid.s) P.showSheet(at.s);
    P.selectRange(at.g, at.g.r1, at.g.c1);
    P.selected();
    return true;
  };

  // ---- zoom ----

  P.setZoom = function (z) {
    P.grid.setZoom(z);
    P.zoomShown();
  };

  P.zoomBy = function (f) {
    P.setZoom(P.grid.z * f);
  };

  P.zoomShown = function () {
    P.$('zoomV').textContent = Math.round(P.grid.z * 100) + '%';
  };

  P.zoomMenu = function () {
    var now = Math.round(P.grid.z * 100);
    ZQX.popup.open(P.$('zoomV'), ZOOM_STEPS.map(function (p) {
      return { t: p + '%', on: p === now, f: function () { P.setZoom(p / 100); } };
    }));
  };

  // ---- sheet tabs: one per visible sheet; a click shows it ----

  P.tabs = function () {
    var host = P.$('tabs');
    var html = '';
    P.book.sheets.forEach(function (sh, i) {
      if (sh.hidden) return;
      var on = i === P.grid.s;
      var color = sh.tab ? ZQX.resolveColor(sh.tab, P.book.theme) : null;
      html += '<button type="button" role="tab" class="tab' + (on ? ' on' : '') + '" data-s="' + i + '" aria-selected="' + on + '">' +
        ZQ.esc(sh.name) + (color ? '<i class="tab-color" style="background:' + ZQ.esc(color) + '"></i>' : '') + '</button>';
    });
    if (host.innerHTML !== html) host.innerHTML = html;
    var on = host.querySelector('.tab.on');
    if (on && on.scrollIntoView) on.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  };
})();
