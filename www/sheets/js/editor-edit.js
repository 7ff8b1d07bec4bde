/* Typing into cells on the sheet editor page: the in-cell editor laid over the cell and the formula bar
 * that mirrors it, formula help while typing (completion list, argument hint, coloured reference boxes),
 * pointing at cells to build references, committing and cancelling.
 * Adds to ZQX.page: startEdit(initial, mode, viaBar, selectAll), commit(move, fillSelection) → true when
 * the edit ended, cancelEdit(), editKey(e) (keys while editing), pointRef(hit, final, start),
 * editField(), showFormula() (the bar while not editing), placeEditor(), editorTapped(). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var MAXC = 16384;
  var FILL_ROWS = 5001;
  var FILL_COLS = 501;
  var BAR_MAX = 120;
  var TAP_GUARD_MS = 450;
  var MOVES = { down: [1, 0], up: [-1, 0], right: [0, 1], left: [0, -1] };
  var ARROWS = { ArrowDown: [1, 0], ArrowUp: [-1, 0], ArrowRight: [0, 1], ArrowLeft: [0, -1] };

  var ac = { names: [], at: 0, start: 0 }; // the completion list shown now

  function cellEd() { return P.$('cellEd'); }
  function fbar() { return P.$('fbar'); }

  P.editField = function () {
    return P.ed && P.ed.via === 'bar' ? fbar() : cellEd();
  };

  function styleAt(s, r, c) {
    var sh = P.book.sheets[s];
    return P.book.styles[sh.styleAt(r, c)] || P.book.styles[0] || {};
  }

  function growBar() {
    var bar = fbar();
    bar.style.height = '';
    if (bar.scrollHeight > bar.clientHeight + 1) bar.style.height = Math.min(BAR_MAX, bar.scrollHeight + 2) + 'px';
  }

  // The formula bar while no cell is being edited shows the active cell's editor text.
  P.showFormula = function () {
    if (P.ed) return;
    var a = P.active();
    var sh = P.sheet();
    var cell = sh.cells.get(a.r * MAXC + a.c);
    var nf = styleAt(P.grid.s, a.r, a.c).nf;
    fbar().value = cell && cell.sp !== undefined ? '' : ZQX.editText(cell, nf, P.book.d1904);
    growBar();
  };

  // ---- the in-cell editor's place and looks ----

  P.placeEditor = function () {
    var ed = P.ed;
    var box = cellEd();
    if (!ed || P.grid.s !== ed.s) {
      box.hidden = true;
      return;
    }
    var g = P.grid;
    var z = g.z;
    var st = styleAt(ed.s, ed.r, ed.c);
    var rc = g.rect(ed.r, ed.c);
    var left = Math.max(rc.x, g.hw * z);
    var top = Math.max(rc.y, g.hh * z);
    var maxW = Math.max(rc.w, g.vw - left);
    var maxH = Math.max(rc.h, g.vh - top);
    var pt = Number(st.sz) > 0 ? Number(st.sz) : 11;
    var font = ZQX.fontCss(st);
    var lineH = Math.round(pt * 4 / 3 * 1.22);
    var lines = box.value.split('\n');
    var w, h;
    if (st.wrap) {
      w = rc.w;
      var n = 0;
      lines.forEach(function (line) { n += Math.max(1, g.wrap(font, line, rc.w / z - 6).length); });
      h = n * lineH * z + 4;
    } else {
      var widest = 0;
      lines.forEach(function (line) { widest = Math.max(widest, g.measure(font, line)); });
      w = (widest + 12) * z;
      h = lines.length * lineH * z + 4;
    }
    var fill = ZQX.resolveColor(st.fill, P.book.theme);
    var color = ZQX.resolveColor(st.color, P.book.theme) || '#000000';
    if (!fill && /^#?f{6}$/i.test(color.replace('#', ''))) color = '#000000';
    var s = box.style;
    s.left = left + 'px';
    s.top = top + 'px';
    s.minWidth = Math.min(rc.w, maxW) + 'px';
    s.width = Math.min(Math.max(w, rc.w), maxW) + 'px';
    s.height = Math.min(Math.max(h, rc.h), maxH) + 'px';
    s.font = (st.i ? 'italic ' : '') + (st.b ? 'bold ' : '') + (pt * 4 / 3 * z).toFixed(2) + 'px/' + (lineH * z).toFixed(2) + 'px ' + ZQX.familyOf(st.font);
    s.textDecoration = [st.u ? 'underline' : '', st.st ? 'line-through' : ''].join(' ').trim() || 'none';
    s.color = color;
    s.background = fill || '#ffffff';
    s.whiteSpace = st.wrap ? 'pre-wrap' : 'pre';
    box.hidden = false;
  };

  // ---- formula help ----

  function isFormula(text) {
    return text.charAt(0) === '=';
  }

  function hidePopups() {
    P.$('ac').hidden = true;
    P.$('hint').hidden = true;
    ac.names = [];
  }

  // Pop-ups sit under the field being typed in, or above it when there is no room, inside the window.
  function placePopup(el) {
    var field = P.editField();
    var r = field.getBoundingClientRect();
    el.style.left = '0px';
    el.style.top = '0px';
    var w = el.offsetWidth, h = el.offsetHeight;
    var x = Math.max(6, Math.min(r.left, window.innerWidth - w - 6));
    var y = r.bottom + 3;
    if (y + h > window.innerHeight - 6 && r.top - h - 3 >= 6) y = r.top - h - 3;
    el.style.left = Math.round(x) + 'px';
    el.style.top = Math.round(Math.max(6, Math.min(y, window.innerHeight - h - 6))) + 'px';
  }

  function drawList() {
    var el = P.$('ac');
    el.innerHTML = ac.names.map(function (n, i) {
      var help = ZQX.FN_HELP[n];
      return '<div class="ac-i' + (i === ac.at ? ' on' : '') + '" role="option" data-i="' + i + '"><b>' + n + '</b>' +
        (help ? '<span>' + ZQ.esc(help[1]) + '</span>' : '') + '</div>';
    }).join('');
    el.hidden = false;
    placePopup(el);
  }

  function drawHint(call) {
    var parts = ZQX.fx.hintParts(call.name, call.arg);
    var el = P.$('hint');
    var args = parts.args.map(function (a, i) {
      return i === parts.current ? '<i>' + ZQ.esc(a) + '</i>' : ZQ.esc(a);
    }).join(', ');
    el.innerHTML = '<b>' + ZQ.esc(parts.name) + '(</b>' + args + '<b>)</b>' +
      (parts.desc ? '<span class="desc">' + ZQ.esc(parts.desc) + '</span>' : '');
    el.hidden = false;
    placePopup(el);
  }

  // Boxes on the grid for the references typed; each takes the next colour, those on other sheets too.
  function refBoxes(text) {
    if (!isFormula(text)) return null;
    var shown = P.sheet().name.toLowerCase();
    var own = P.book.sheets[P.ed.s].name.toLowerCase();
    var colors = ZQX.REF_COLORS;
    var out = [];
    ZQX.fx.refsOf(text).forEach(function (t, i) {
      var ref = t.ref;
      var color = colors[i % colors.length];
      if (ref.sheet2 != null) return;
      var on = ref.sheet == null ? own === shown : String(ref.sheet).toLowerCase() === shown;
      if (!on) return;
      var b = ref.b || ref.a;
      out.push({ g: { r1: Math.min(ref.a.r, b.r), c1: Math.min(ref.a.c, b.c), r2: Math.max(ref.a.r, b.r), c2: Math.max(ref.a.c, b.c) }, color: color });
    });
    return out.length ? out : null;
  }

  function help() {
    var field = P.editField();
    var text = field.value;
    P.grid.editRefs = refBoxes(text);
    P.grid.draw();
    if (!isFormula(text) || document.activeElement !== field) {
      hidePopups();
      return;
    }
    var caret = field.selectionStart;
    var word = field.selectionEnd === caret ? ZQX.fx.wordAt(text, caret) : null;
    var names = word ? ZQX.fx.complete(word.word) : [];
    if (names.length) {
      P.$('hint').hidden = true;
      // The same list for the same word keeps its highlight.
      if (names.join() !== ac.names.join() || word.start !== ac.start) ac.at = 0;
      ac.names = names;
      ac.start = word.start;
      drawList();
      return;
    }
    P.$('ac').hidden = true;
    ac.names = [];
    var call = ZQX.fx.callAt(text, caret);
    if (call && ZQX.FN_HELP[call.name]) drawHint(call);
    else P.$('hint').hidden = true;
  }

  // Puts text into both fields, with the caret in the one being typed in.
  function setText(text, caret, selectAll) {
    var field = P.editField();
    cellEd().value = text;
    fbar().value = text;
    growBar();
    P.placeEditor();
    if (selectAll) field.setSelectionRange(0, text.length);
    else field.setSelectionRange(caret, caret);
    help();
  }

  function acceptCompletion() {
    var field = P.editField();
    var done = ZQX.fx.accept(field.value, field.selectionStart, ac.start, ac.names[ac.at]);
    hidePopups();
    setText(done.text, done.caret);
  }

  // ---- starting an edit ----

  P.startEdit = function (initial, mode, viaBar, selectAll) {
    if (P.ed) return;
    var a = P.active();
    var s = P.grid.s;
    var sh = P.sheet();
    var cell = sh.cells.get(a.r * MAXC + a.c);
    var orig = ZQX.editText(cell, styleAt(s, a.r, a.c).nf, P.book.d1904);
    var text = initial != null ? String(initial) : orig;
    if (cell && cell.sp !== undefined) {
      orig = '';
      if (initial == null) text = '';
      var anchor = sh.cells.get(cell.sp);
      if (anchor && anchor.f !== undefined) {
        ZQ.toast('This cell shows a result that spills from ' + ZQX.addr(ZQX.keyR(cell.sp), ZQX.keyC(cell.sp)) + '. Typing here replaces it.');
      }
    }
    P.ed = { r: a.r, c: a.c, s: s, mode: mode || 'edit', orig: orig, via: viaBar ? 'bar' : 'cell', point: null, pointAt: null, pointFrom: null };
    P.grid.editing = true;
    P.$('fxNo').hidden = false;
    P.$('fxOk').hidden = false;
    document.body.classList.add('editing');
    P.grid.reveal(a.r, a.c);
    var field = P.editField();
    cellEd().value = text;
    fbar().value = text;
    P.placeEditor();
    growBar();
    field.focus({ preventScroll: true });
    if (selectAll) field.setSelectionRange(0, text.length);
    else field.setSelectionRange(text.length, text.length);
    help();
  };

  // A tap opened the editor: the tap itself must not land in it.
  P.editorTapped = function () {
    var box = cellEd();
    box.style.pointerEvents = 'none';
    setTimeout(function () { box.style.pointerEvents = ''; }, TAP_GUARD_MS);
  };

  function endEdit() {
    P.ed = null;
    P.grid.editing = false;
    P.grid.editRefs = null;
    P.grid.draw();
    cellEd().hidden = true;
    P.$('fxNo').hidden = true;
    P.$('fxOk').hidden = true;
    document.body.classList.remove('editing');
    hidePopups();
  }

  P.cancelEdit = function () {
    if (!P.ed) return;
    var s = P.ed.s;
    endEdit();
    if (P.grid.s !== s) P.showSheet(s);
    P.showFormula();
    P.focusGrid();
  };

  // ---- committing ----

  function isMulti(g, sh) {
    if (g.r1 === g.r2 && g.c1 === g.c2) return false;
    var m = sh.mergeAt(g.r1, g.c1);
    return !(m && m.r1 === g.r1 && m.c1 === g.c1 && m.r2 === g.r2 && m.c2 === g.c2);
  }

  // The next active cell inside the selection: down and up run along columns, right and left along
  // rows, wrapping to the next column or row and back to the start; covered parts of merges are skipped.
  function stepInside(g, r, c, dr, dc, sh) {
    var h = g.r2 - g.r1 + 1, w = g.c2 - g.c1 + 1;
    var n = h * w;
    var i = dr ? (c - g.c1) * h + (r - g.r1) : (r - g.r1) * w + (c - g.c1);
    var d = dr || dc;
    for (var k = 0; k < Math.min(n, 100000); k++) {
      i = ((i + d) % n + n) % n;
      var nr = dr ? g.r1 + (i % h) : g.r1 + Math.floor(i / w);
      var nc = dr ? g.c1 + Math.floor(i / h) : g.c1 + (i % w);
      var m = sh.mergeAt(nr, nc);
      if (!m || (m.r1 === nr && m.c1 === nc)) return { r: nr, c: nc };
    }
    return { r: r, c: c };
  }

  P.moveActive = function (dir) {
    var d = MOVES[dir];
    if (!d) return;
    var g = P.range();
    var sh = P.sheet();
    if (isMulti(g, sh)) {
      var sel = P.grid.sel;
      var next = stepInside(g, sel.r, sel.c, d[0], d[1], sh);
      P.grid.selectRange(g, next);
    } else {
      P.grid.move(d[0], d[1], false);
    }
  };

  function wraps(s, r, c) {
    var sh = P.book.sheets[s];
    return !!(P.book.styles[sh.styleAt(r, c)] || {}).wrap;
  }

  function typedNumberWidens(s, r, c) {
    var sh = P.book.sheets[s];
    var cell = sh.cells.get(r * MAXC + c);
    if (!cell || typeof cell.v !== 'number' || cell.f !== undefined) return;
    var col = sh.cols.get(c);
    if (col && col.w != null) return;
    var st = P.book.styles[cell.s || 0] || {};
    if (!st.nf || st.nf === 'General') return;
    var shown = ZQX.format(cell.v, st.nf, P.book.d1904).t;
    var need = Math.ceil(P.grid.measure(ZQX.fontCss(st), shown) + 10);
    if (need > sh.colW(c)) P.change(function (book) { book.setColWidth(s, c, c, need); });
  }

  P.commit = function (move, fillSelection) {
    var ed = P.ed;
    if (!ed) return true;
    var field = P.editField();
    var text = field.value;
    if (isFormula(text) && text.length > 1) {
      text = ZQX.fx.closeBrackets(text);
      var problem = ZQX.check(text.slice(1));
      if (problem) {
        ZQ.toast('There’s a problem with this formula: ' + problem, 4000);
        field.focus();
        return false;
      }
    }
    var typedIn = false;
    if (text !== ed.orig || fillSelection) {
      var g = P.range();
      var multi = fillSelection && P.grid.s === ed.s && isMulti(g, P.sheet());
      P.change(function (book) {
        if (!multi) {
          book.input(ed.s, ed.r, ed.c, text);
          var nf = isFormula(text) && !styleAt(ed.s, ed.r, ed.c).nf && ZQX.formulaFormat(text, ZQX.LOC.shortDate);
          if (nf) book.format(ed.s, [{ r1: ed.r, c1: ed.c, r2: ed.r, c2: ed.c }], { nf: nf });
          return;
        }
        var r2 = Math.min(g.r2, g.r1 + FILL_ROWS - 1), c2 = Math.min(g.c2, g.c1 + FILL_COLS - 1);
        var formula = isFormula(text) && text.length > 1 ? text.slice(1) : null;
        for (var r = g.r1; r <= r2; r++) {
          for (var c = g.c1; c <= c2; c++) {
            var own = formula === null ? text : '=' + ZQX.moveFormula(formula, r - ed.r, c - ed.c);
            book.input(ed.s, r, c, own);
          }
        }
      }, { keepClip: true });
      typedIn = !multi;
    }
    var fromCell = ed.via === 'cell';
    endEdit();
    if (P.grid.s !== ed.s) P.showSheet(ed.s);
    if (typedIn) typedNumberWidens(ed.s, ed.r, ed.c);
    if (typedIn && !isFormula(text) && (text.indexOf('\n') >= 0 || wraps(ed.s, ed.r, ed.c))) P.growRows(ed.s, ed.r, ed.r);
    if (move) P.moveActive(move);
    P.showFormula();
    if (move && fromCell && P.touchOnly() && (move === 'down' || move === 'right')) {
      P.startEdit(null, 'edit', false, true);
      return true;
    }
    P.focusGrid();
    return true;
  };

  // ---- pointing at cells ----

  function insertRef(r1, c1, r2, c2) {
    var ed = P.ed;
    var field = P.editField();
    var g = { r1: Math.min(r1, r2), c1: Math.min(c1, c2), r2: Math.max(r1, r2), c2: Math.max(c1, c2) };
    var ref = ZQX.rangeStr(g);
    if (P.grid.s !== ed.s) ref = ZQX.quoteSheet(P.sheet().name) + '!' + ref;
    var text = field.value;
    var caret = field.selectionStart;
    var start = caret, end = field.selectionEnd;
    if (ed.point && ed.point.end === caret) start = ed.point.start;
    var next = text.slice(0, start) + ref + text.slice(end);
    ed.point = { start: start, end: start + ref.length };
    field.focus({ preventScroll: true });
    setText(next, ed.point.end);
  }

  // A press on the grid while a formula is typed inserts the cell pressed; dragging makes it a range
  // from the pressed cell. Returns true when the press became a reference.
  var pressed = null;
  P.pointRef = function (hit, final, first) {
    var ed = P.ed;
    if (!ed || !hit || hit.area !== 'cell') return false;
    if (first) {
      var field = P.editField();
      if (!ZQX.fx.canPoint(field.value, field.selectionStart, ed.point)) return false;
      pressed = { r: hit.r, c: hit.c };
    }
    var from = pressed || hit;
    insertRef(from.r, from.c, hit.r, hit.c);
    ed.pointAt = { r: hit.r, c: hit.c };
    ed.pointFrom = { r: from.r, c: from.c };
    if (final) pressed = null;
    return true;
  };

  // Arrow keys in "enter" mode point from the cell pointed last (first from the edited cell).
  function keyPoint(d, extend) {
    var ed = P.ed;
    var field = P.editField();
    if (!ZQX.fx.canPoint(field.value, field.selectionStart, ed.point)) return false;
    var at = ed.pointAt || (P.grid.s === ed.s ? { r: ed.r, c: ed.c } : { r: P.grid.sel.r, c: P.grid.sel.c });
    var next = { r: Math.max(0, Math.min(ZQX.MAXR - 1, at.r + d[0])), c: Math.max(0, Math.min(MAXC - 1, at.c + d[1])) };
    var from = extend ? ed.pointFrom || at : next;
    insertRef(from.r, from.c, next.r, next.c);
    ed.pointAt = next;
    ed.pointFrom = from;
    P.grid.reveal(next.r, next.c);
    return true;
  }

  // ---- keys while editing ----

  function toggleStyle(prop) {
    var ed = P.ed;
    var on = !styleAt(ed.s, ed.r, ed.c)[prop];
    var changes = {};
    changes[prop] = on;
    P.change(function (book) {
      book.format(ed.s, [{ r1: ed.r, c1: ed.c, r2: ed.r, c2: ed.c }], changes);
    }, { keepClip: true });
    P.placeEditor();
  }

  function insertAtCaret(s) {
    var field = P.editField();
    var a = field.selectionStart, b = field.selectionEnd;
    setText(field.value.slice(0, a) + s + field.value.slice(b), a + s.length);
  }

  // Returns true when the key was handled.
  P.editKey = function (e) {
    var ed = P.ed;
    var ctrl = e.ctrlKey || e.metaKey;
    var plain = !ctrl && !e.altKey && !e.shiftKey;
    var key = e.key;
    if (ctrl && !e.altKey && !e.shiftKey && /^[biu]$/i.test(key)) {
      toggleStyle(key.toLowerCase());
      return true;
    }
    if (ac.names.length && !P.$('ac').hidden) {
      if (key === 'ArrowDown' || key === 'ArrowUp') {
        ac.at = (ac.at + (key === 'ArrowDown' ? 1 : ac.names.length - 1)) % ac.names.length;
        drawList();
        return true;
      }
      if ((key === 'Tab' || key === 'Enter') && plain) {
        acceptCompletion();
        return true;
      }
      if (key === 'Escape') {
        hidePopups();
        return true;
      }
    }
    if (key === 'Enter' && (e.altKey || (e.ctrlKey && e.metaKey))) {
      insertAtCaret('\n');
      return true;
    }
    switch (key) {
      case 'Enter':
        if (ctrl) P.commit(null, true);
        else P.commit(e.shiftKey ? 'up' : 'down');
        return true;
      case 'Tab':
        P.commit(e.shiftKey ? 'left' : 'right');
        return true;
      case 'Escape':
        P.cancelEdit();
        return true;
      case 'F2':
        ed.mode = ed.mode === 'enter' ? 'edit' : 'enter';
        return true;
      case 'F4': {
        var field = P.editField();
        var done = ZQX.fx.cycleRef(field.value, field.selectionStart);
        if (done) setText(done.text, done.caret);
        return true;
      }
      default:
        break;
    }
    if (ARROWS[key] && ed.mode === 'enter' && !ctrl && !e.altKey) {
      var d = ARROWS[key];
      if (isFormula(P.editField().value) && keyPoint(d, e.shiftKey)) return true;
      if (!e.shiftKey) {
        P.commit(null);
        if (!P.ed) P.grid.move(d[0], d[1], false);
        return true;
      }
    }
    return false;
  };

  // ---- the fields' own events ----

  function onInput(e) {
    var field = e.target;
    var other = field === fbar() ? cellEd() : fbar();
    if (!P.ed) {
      // Typing into the formula bar starts an edit through it.
      if (field !== fbar()) return;
      var text = field.value, caret = field.selectionStart;
      P.startEdit(text, 'edit', true);
      field.setSelectionRange(caret, caret);
      help();
      return;
    }
    other.value = field.value;
    P.ed.point = null;
    P.ed.pointAt = null;
    P.ed.pointFrom = null;
    growBar();
    P.placeEditor();
    help();
  }

  function bind() {
    [cellEd(), fbar()].forEach(function (field) {
      field.addEventListener('input', onInput);
      field.addEventListener('keyup', function (e) {
        if (P.ed && /^(Arrow|Home|End|Page)/.test(e.key)) help();
      });
      field.addEventListener('click', function () { if (P.ed) help(); });
    });
    // A press in the formula bar moves the edit there; in the cell editor, back to the cell.
    fbar().addEventListener('focus', function () { if (P.ed) P.ed.via = 'bar'; });
    cellEd().addEventListener('focus', function () { if (P.ed) P.ed.via = 'cell'; });
    P.$('ac').addEventListener('pointerdown', function (e) {
      var item = e.target.closest('.ac-i');
      e.preventDefault();
      if (!item) return;
      ac.at = Number(item.getAttribute('data-i'));
      acceptCompletion();
    });
    P.$('fxNo').addEventListener('click', function () { P.cancelEdit(); });
    P.$('fxOk').addEventListener('click', function () { P.commit(null); });
    [P.$('fxNo'), P.$('fxOk')].forEach(function (b) {
      b.addEventListener('pointerdown', function (e) { e.preventDefault(); });
    });
    window.addEventListener('resize', function () {
      if (P.ed) {
        P.placeEditor();
        help();
      }
    });
  }

  P.on('start', bind);
})();
