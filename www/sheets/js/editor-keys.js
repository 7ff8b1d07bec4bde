/* The keyboard of the sheet editor page: the page keys (save, print, find), the grid's keys, a selected
 * chart's or picture's keys, and typing that starts an edit. Keys while a cell is edited go to
 * editor-edit.js (editKey). "Ctrl" is Ctrl or the Meta key.
 * Adds to ZQX.page: gridKey(e) → true when handled, focusGrid(), touchOnly(), keyboardUsed. */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var ARROWS = { ArrowDown: [1, 0], ArrowUp: [-1, 0], ArrowRight: [0, 1], ArrowLeft: [0, -1] };
  var FORMAT_KEYS = { Digit5: '0%', Digit1: '#,##0.00', Digit3: 'd-mmm-yy' };

  P.keyboardUsed = false;

  // The hidden field holds the focus while no cell is edited, so keys and the clipboard reach the page.
  P.focusGrid = function () {
    var sink = P.$('sink');
    if (document.activeElement !== sink) sink.focus({ preventScroll: true });
  };

  // The last input was touch and no keyboard has been used since.
  P.touchOnly = function () {
    return P.grid.touchUI && !P.keyboardUsed;
  };

  function pageRows() {
    var sh = P.sheet();
    return Math.max(1, Math.floor(P.grid.vh / P.grid.z / sh.defH) - 2);
  }

  function drawingKey(e) {
    var g = P.grid;
    var i = g.drawSel;
    var s = g.s;
    var d = ARROWS[e.key];
    if (e.key === 'Delete' || e.key === 'Backspace') {
      g.selectDrawing(-1);
      P.change(function (book) { book.deleteDrawing(s, i); });
    } else if (e.key === 'Escape') {
      g.selectDrawing(-1);
    } else if (e.key === 'Enter') {
      P.chartDialog(i);
    } else if (d) {
      var step = e.shiftKey ? 10 : 2;
      var old = P.sheet().drawings[i];
      var box = g.drawBox(old);
      var moved = Object.assign({}, box, { x: Math.max(0, box.x + d[1] * step), y: Math.max(0, box.y + d[0] * step) });
      P.change(function (book) { book.updateDrawing(s, i, { anchor: g.anchorFor(moved, old.anchor) }); });
    }
    // A selected drawing takes every other key too: printable keys do nothing.
    return true;
  }

  // Returns true when the key was handled on the grid.
  P.gridKey = function (e) {
    var g = P.grid;
    var ctrl = e.ctrlKey || e.metaKey;
    var shift = e.shiftKey;
    var key = e.key;
    if (g.drawSel >= 0 && !ctrl) return drawingKey(e);
    var d = ARROWS[key];
    if (d && !e.altKey) {
      if (ctrl) g.jump(d[0], d[1], shift);
      else g.move(d[0], d[1], shift);
      return true;
    }
    if (ctrl && shift && FORMAT_KEYS[e.code]) {
      P.setFormat(FORMAT_KEYS[e.code]);
      return true;
    }
    if (ctrl && shift && e.code === 'Digit4') {
      P.setFormat('"' + P.CUR + '"#,##0.00');
      return true;
    }
    if (ctrl && (key === ':' || (shift && (key === ';' || e.code === 'Semicolon')))) {
      P.startEdit(P.nowText(), 'enter');
      return true;
    }
    if (ctrl && key === ';') {
      P.startEdit(P.todayText(), 'enter');
      return true;
    }
    switch (key) {
      case 'Enter':
        if (ctrl || e.altKey) return false;
        P.moveActive(shift ? 'up' : 'down');
        return true;
      case 'Tab':
        if (ctrl || e.altKey) return false;
        P.moveActive(shift ? 'left' : 'right');
        return true;
      case 'Home':
        if (ctrl) {
          g.select(0, 0, shift);
          // A1 may lie in frozen panes, which revealing leaves alone: the sheet goes back to its start.
          g.scrollTo(0, 0);
        } else {
          g.select(shift ? g.sel.fr : g.sel.r, 0, shift);
        }
        return true;
      case 'End':
        if (!ctrl) return false;
        var b = P.sheet().dataBounds();
        g.select(Math.max(0, b.r2), Math.max(0, b.c2), shift);
        return true;
      case 'PageDown':
      case 'PageUp':
        var sign = key === 'PageDown' ? 1 : -1;
        if (e.altKey) g.move(0, 10 * sign, shift);
        else g.move(pageRows() * sign, 0, shift);
        return true;
      case 'F2':
        P.startEdit(null, 'edit');
        return true;
      case 'Escape':
        P.dropClip();
        if (P.closeFind) P.closeFind();
        return true;
      case 'Delete':
      case 'Backspace':
        if (ctrl) return false;
        P.clearSel('contents');
        return true;
      case ' ':
        if (ctrl) {
          P.selectLines(false);
          return true;
        }
        if (shift) {
          P.selectLines(true);
          return true;
        }
        break;
      default:
        break;
    }
    if (ctrl && !e.altKey) {
      switch (key.toLowerCase()) {
        case 'z':
          if (shift) P.redo();
          else P.undo();
          return true;
        case 'y':
          P.redo();
          return true;
        case 'b': case 'i': case 'u':
          if (shift) return false;
          P.toggle(key.toLowerCase());
          return true;
        case 'a':
          P.selectAll();
          return true;
        case 'd':
          P.fillDown();
          return true;
        case 'r':
          P.fillRight();
          return true;
        case '=': case '+':
          P.zoomBy(1.1);
          return true;
        case '-':
          P.zoomBy(1 / 1.1);
          return true;
        case '0':
          P.setZoom(1);
          return true;
        default:
          return false;
      }
    }
    // Any printable key starts an edit with empty text; the key goes into the editor.
    if (key.length === 1 && !ctrl && !e.altKey && !e.isComposing) {
      P.startEdit(key, 'enter');
      return true;
    }
    return false;
  };

  function pageKey(e) {
    var ctrl = e.ctrlKey || e.metaKey;
    if (!ctrl || e.altKey || e.shiftKey) return false;
    switch (e.key.toLowerCase()) {
      case 's':
        P.save({ asked: true }).then(function (ok) { if (ok) ZQ.toast('Saved'); });
        return true;
      case 'p':
        window.zqCommand('print');
        return true;
      case 'f':
        if (P.openFind) P.openFind();
        return true;
      default:
        return false;
    }
  }

  function onKey(e) {
    if (document.querySelector('.sheet-bg')) {
      if (e.key === 'Escape' && ZQ.ui.closeTop()) e.preventDefault();
      return;
    }
    if (ZQX.popup.isOpen()) {
      if (e.key === 'Escape') ZQX.popup.close();
      e.preventDefault();
      return;
    }
    var t = e.target;
    var field = t === P.$('cellEd') || t === P.$('fbar');
    if (!field) P.keyboardUsed = true;
    if (pageKey(e)) {
      e.preventDefault();
      return;
    }
    if (!P.book) return;
    if (P.ed && field) {
      if (P.editKey(e)) e.preventDefault();
      return;
    }
    if (t === P.$('fbar') && e.key === 'Escape') {
      P.showFormula();
      P.focusGrid();
      e.preventDefault();
      return;
    }
    var inField = t && t !== P.$('sink') && (/^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName) || t.isContentEditable);
    if (inField) return;
    if (P.gridKey(e)) e.preventDefault();
  }

  // Keys of an input method arrive as text in the hidden field: that text starts an edit.
  function onSinkText(e) {
    var sink = e.target;
    if (e.type === 'input' && e.isComposing) return;
    var text = sink.value;
    sink.value = '';
    if (!text || P.ed || !P.book) return;
    P.startEdit(text, 'enter');
  }

  function bind() {
    document.addEventListener('keydown', onKey);
    var sink = P.$('sink');
    sink.addEventListener('input', onSinkText);
    sink.addEventListener('compositionend', onSinkText);
    P.$('nameBox').addEventListener('keydown', function (e) {
      if (e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        if (P.goTo(this.value)) P.focusGrid();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        P.focusGrid();
        P.nameBox();
      }
    });
    P.$('nameBox').addEventListener('focus', function () {
      if (P.ed) {
        P.commit(null);
        this.focus();
      }
      this.select();
    });
    P.$('nameBox').addEventListener('blur', function () { P.nameBox(); });
  }

  P.on('start', bind);
})();
