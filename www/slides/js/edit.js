// Changing the deck in the editor: every change runs through mutate() as one undo step and is drawn and
// saved; undo and redo; the slide operations (a new slide from a layout, duplicate, delete, move up and
// down, dragging thumbnails); going from slide to slide; the New slide menu with its layout previews; and
// the keyboard (the selected element's keys are elements.js's, the keys while typing typing.js's).
// Loaded after the engine, stage.js, menus.js and saving.js. Adds to window.ZQSlides:
//   mutate(op, light)   ends any editing, takes an undo entry, runs op(), redraws, saves
//   pushUndo(), dropUndo(), undo(), redo(), canUndo(), canRedo()
//   ACT                 action name → function, run by buttons carrying data-act (given the button)
//   goTo(i), redrawAll(), redrawLight(), insertSlide(slide), moveSlideTo(from, to)
//   endEditing          ends typing or cell editing (typing.js sets it)
//   bindEditing()       the buttons, the New slide menu, the thumbnails' clicks and drags, and the keyboard;
//                       then the stage's own scripts loaded after this one (selection, elements, typing,
//                       text tools, notes) bind theirs
(function () {
  'use strict';
  var S = window.ZQSlides;
  var ZQ = window.ZQ;
  var UNDO_LIMIT = 80;
  var PREVIEW_W = 120;
  var DELETED = 'Slide deleted. Ctrl+Z brings it back.';

  var $ = function (id) { return document.getElementById(id); };
  var undoStack = [];
  var redoStack = [];

  S.endEditing = S.endEditing || function () {};

  // ---- undo ----

  function entry() {
    return JSON.stringify({ deck: S.deck, cur: S.cur });
  }

  function showUndo() {
    $('bUndo').disabled = !undoStack.length;
    $('bRedo').disabled = !redoStack.length;
  }

  function pushUndo() {
    undoStack.push(entry());
    if (undoStack.length > UNDO_LIMIT) undoStack.shift();
    redoStack = [];
    showUndo();
  }

  function dropUndo() {
    undoStack.pop();
    showUndo();
  }

  // The name is not part of the history: a rename stays when changes before it are undone.
  function restore(text) {
    var was = JSON.parse(text);
    var name = S.deck.name;
    S.deck = was.deck;
    S.deck.name = name;
    S.cur = Math.max(0, Math.min(was.cur, S.deck.slides.length - 1));
    S.selId = null;
    redrawAll();
    if (S.renderNotes) S.renderNotes();
    S.save();
  }

  function undo() {
    S.endEditing();
    if (!undoStack.length) return;
    redoStack.push(entry());
    restore(undoStack.pop());
  }

  function redo() {
    S.endEditing();
    if (!redoStack.length) return;
    undoStack.push(entry());
    restore(redoStack.pop());
  }

  // ---- drawing after a change ----

  function panels() {
    if (S.renderInspector) S.renderInspector();
    if (S.updateToolbar) S.updateToolbar();
  }

  function redrawLight() {
    S.renderStage();
    S.redrawThumb(S.cur);
    panels();
    showUndo();
  }

  function redrawAll() {
    S.renderStage();
    S.renderThumbs();
    panels();
    showUndo();
  }

  function mutate(op, light) {
    S.endEditing();
    pushUndo();
    op();
    if (light) redrawLight();
    else redrawAll();
    S.save();
  }

  // ---- slides ----

  function goTo(i) {
    var n = S.deck.slides.length;
    if (!n) return;
    S.endEditing();
    S.selId = null;
    S.cur = Math.max(0, Math.min(i, n - 1));
    S.renderStage();
    S.markCurrent();
    panels();
    if (S.renderNotes) S.renderNotes();
    var li = $('thumbs').children[S.cur];
    if (li && li.scrollIntoView) li.scrollIntoView({ block: 'nearest' });
  }

  function insertSlide(slide) {
    mutate(function () {
      S.deck.slides.splice(S.cur + 1, 0, slide);
      S.cur += 1;
      S.selId = null;
    });
  }

  // A copy gets new ids for itself and its elements; it keeps the slide part it was read from.
  function copySlide(slide) {
    var copy = S.clone(slide);
    copy.id = S.uid();
    (copy.els || []).forEach(function (el) { el.id = S.uid(); });
    return copy;
  }

  function deleteSlide() {
    mutate(function () {
      S.deck.slides.splice(S.cur, 1);
      if (!S.deck.slides.length) S.deck.slides.push(S.deck.layouts ? S.defaultSlide() : S.newSlide('blank'));
      S.cur = Math.min(S.cur, S.deck.slides.length - 1);
      S.selId = null;
    });
    ZQ.toast(DELETED);
  }

  function moveSlideTo(from, to) {
    var n = S.deck.slides.length;
    if (from === to || from < 0 || to < 0 || from >= n || to >= n) return;
    mutate(function () {
      var slides = S.deck.slides;
      slides.splice(to, 0, slides.splice(from, 1)[0]);
      S.cur = to;
      S.selId = null;
    });
  }

  function moveSlide(step) {
    moveSlideTo(S.cur, S.cur + step);
  }

  // ---- dragging thumbnails ----

  var DRAG_PX = 5;
  var thumbDrag = null; // {from, x, y, id, on, mark}
  var dragged = false;

  function dropMark(e) {
    var hit = document.elementFromPoint(e.clientX, e.clientY);
    var li = hit && hit.closest ? hit.closest('#thumbs .thumb') : null;
    if (!li) return null;
    var r = li.getBoundingClientRect();
    var sideways = window.innerWidth <= 899;
    var after = sideways ? e.clientX > r.left + r.width / 2 : e.clientY > r.top + r.height / 2;
    return { li: li, i: Array.prototype.indexOf.call($('thumbs').children, li), after: after };
  }

  function showMark(mark) {
    Array.prototype.forEach.call($('thumbs').querySelectorAll('.drop-before, .drop-after'), function (li) {
      li.classList.remove('drop-before', 'drop-after');
    });
    if (mark) mark.li.classList.add(mark.after ? 'drop-after' : 'drop-before');
  }

  function bindThumbDrag() {
    var list = $('thumbs');
    list.addEventListener('pointerdown', function (e) {
      var li = e.target.closest('.thumb');
      if (!li || e.button !== 0 || !e.isPrimary) return;
      thumbDrag = { from: Array.prototype.indexOf.call(list.children, li), x: e.clientX, y: e.clientY, id: e.pointerId, on: false, mark: null };
    });
    list.addEventListener('pointermove', function (e) {
      if (!thumbDrag || e.pointerId !== thumbDrag.id) return;
      if (!thumbDrag.on) {
        if (Math.hypot(e.clientX - thumbDrag.x, e.clientY - thumbDrag.y) < DRAG_PX) return;
        thumbDrag.on = true;
        list.setPointerCapture(e.pointerId);
        list.classList.add('dragging');
      }
      thumbDrag.mark = dropMark(e);
      showMark(thumbDrag.mark);
    });
    function end(e, drop) {
      if (!thumbDrag || e.pointerId !== thumbDrag.id) return;
      var d = thumbDrag;
      thumbDrag = null;
      showMark(null);
      list.classList.remove('dragging');
      if (!d.on) return;
      dragged = true;
      setTimeout(function () { dragged = false; }, 0);
      if (!drop || !d.mark) return;
      var to = d.mark.i + (d.mark.after ? 1 : 0);
      if (to > d.from) to -= 1;
      moveSlideTo(d.from, to);
    }
    list.addEventListener('pointerup', function (e) { end(e, true); });
    list.addEventListener('pointercancel', function (e) { end(e, false); });
  }

  // ---- the New slide menu ----

  function layoutChoices() {
    var deck = S.deck;
    if (deck.layouts) {
      var order = Array.isArray(deck.layoutOrder) ? deck.layoutOrder : Object.keys(deck.layouts);
      return order.filter(function (p) { return deck.layouts[p]; }).map(function (p) {
        return { name: deck.layouts[p].name || 'Layout', make: function () { return S.slideFromLayout(p); } };
      });
    }
    return S.LAYOUTS.map(function (l) {
      return { name: l.name, make: function () { return S.newSlide(l.key); } };
    });
  }

  function newSlideMenu(button) {
    var list = document.createElement('div');
    list.className = 'layouts';
    var choices = layoutChoices();
    choices.forEach(function (c, i) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'layout-pick';
      b.setAttribute('role', 'menuitem');
      b.setAttribute('data-i', String(i));
      b.appendChild(S.scaledSlide(c.make(), PREVIEW_W, 'edit'));
      var name = document.createElement('span');
      name.textContent = c.name;
      b.appendChild(name);
      list.appendChild(b);
    });
    list.addEventListener('click', function (e) {
      var b = e.target.closest('.layout-pick');
      if (!b) return;
      S.closeMenus();
      insertSlide(choices[Number(b.getAttribute('data-i'))].make());
    });
    if (S.openMenu(button, list)) list.querySelector('button').focus();
  }

  var ACT = {
    newSlide: function () { insertSlide(S.defaultSlide()); },
    dupSlide: function () {
      var copy = copySlide(S.deck.slides[S.cur]);
      mutate(function () {
        S.deck.slides.splice(S.cur + 1, 0, copy);
        S.cur += 1;
        S.selId = null;
      });
    },
    delSlide: deleteSlide,
    slideUp: function () { moveSlide(-1); },
    slideDown: function () { moveSlide(1); },
    undo: undo,
    redo: redo,
  };

  // ---- the keyboard ----

  function inField(target) {
    var t = target && target.closest ? target : null;
    return !!(t && (t.closest('input, select, textarea') || t.isContentEditable));
  }

  // Keys with Ctrl (or the Meta key): saving and printing always, the rest outside fields.
  function commandKey(e) {
    var k = e.key.toLowerCase();
    if (k === 's' && !e.shiftKey) return S.saveDoc(false);
    if (k === 'p' && !e.shiftKey) return S.print();
    if (inField(e.target)) return false;
    if (k === 'z' && !e.shiftKey) return undo();
    if ((k === 'z' && e.shiftKey) || k === 'y') return redo();
    if (k === 'm') return ACT.newSlide();
    if (k === '=' || k === '+') return S.stepZoom(1);
    if (k === '-' || k === '_') return S.stepZoom(-1);
    if (k === '0') return S.stepZoom(0);
    // Without the system clipboard's interface no paste event comes: the element clipboard is used here.
    if (k === 'v' && S.selId == null && !navigator.clipboard && S.clip && S.clip()) return S.pasteElement();
    return false;
  }

  // The show's keys: F5 from the first slide, Shift+F5 or Ctrl+Enter from this one, Alt+F5 or
  // Ctrl+Alt+Enter the presenter view (once the slideshow script has set S.present).
  function showKey(e) {
    if (!S.present) return false;
    var ctrl = e.ctrlKey || e.metaKey;
    var enter = e.key === 'Enter' && ctrl && !e.shiftKey;
    if ((e.key === 'F5' && e.altKey && !ctrl) || (enter && e.altKey)) S.present('pv', S.cur);
    else if ((e.key === 'F5' && e.shiftKey && !ctrl && !e.altKey) || (enter && !e.altKey && !inField(e.target))) S.present('show', S.cur);
    else if (e.key === 'F5' && !e.shiftKey && !ctrl && !e.altKey) S.present('show', 0);
    else return false;
    return true;
  }

  function slideKey(e) {
    if (inField(e.target) || S.selId != null) return false;
    var step = { PageDown: 1, PageUp: -1, ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[e.key];
    if (step) {
      var keep = document.activeElement && document.activeElement.closest && document.activeElement.closest('#thumbs');
      goTo(S.cur + step);
      if (keep) $('thumbs').children[S.cur].focus();
      return true;
    }
    if (e.key === 'Home') return goTo(0), true;
    if (e.key === 'End') return goTo(S.deck.slides.length - 1), true;
    return false;
  }

  function onKey(e) {
    if (!S.deck || S.showing || e.defaultPrevented) return;
    if (e.key === 'Escape' && ZQ.ui.closeTop()) {
      e.preventDefault();
    } else if (showKey(e)) {
      e.preventDefault();
    } else if (S.elementKey && S.elementKey(e)) {
      e.preventDefault();
    } else if ((e.ctrlKey || e.metaKey) && !e.altKey) {
      if (commandKey(e) !== false) e.preventDefault();
    } else if (!e.ctrlKey && !e.metaKey && !e.altKey && slideKey(e)) {
      e.preventDefault();
    }
  }

  function bind() {
    document.addEventListener('click', function (e) {
      var b = e.target.closest('[data-act]');
      if (!b || b.disabled || !S.deck) return;
      var act = ACT[b.getAttribute('data-act')];
      if (act) act(b);
    });
    $('bNewSlide').addEventListener('click', function () { newSlideMenu(this); });
    $('thumbs').addEventListener('click', function (e) {
      var li = e.target.closest('.thumb');
      if (li && !dragged) goTo(Array.prototype.indexOf.call(this.children, li));
    });
    $('thumbs').addEventListener('dblclick', function (e) {
      var li = e.target.closest('.thumb');
      if (li && S.present) S.present('show', Array.prototype.indexOf.call(this.children, li));
    });
    bindThumbDrag();
    $('thumbs').addEventListener('keydown', function (e) {
      var li = e.target.closest('.thumb');
      if (li && (e.key === 'Enter' || e.key === ' ')) {
        e.preventDefault();
        goTo(Array.prototype.indexOf.call(this.children, li));
      }
    });
    // Toolbar buttons leave the focus where it was (text being typed keeps its selection).
    $('toolbar').addEventListener('mousedown', function (e) {
      if (e.target.closest('button')) e.preventDefault();
    });
    document.addEventListener('keydown', onKey);
    ['bindSelection', 'bindElements', 'bindTyping', 'bindTextTools', 'bindNotes'].forEach(function (b) {
      if (S[b]) S[b]();
    });
    showUndo();
  }

  Object.assign(S, {
    mutate: mutate,
    pushUndo: pushUndo,
    dropUndo: dropUndo,
    undo: undo,
    redo: redo,
    canUndo: function () { return undoStack.length > 0; },
    canRedo: function () { return redoStack.length > 0; },
    ACT: ACT,
    goTo: goTo,
    insertSlide: insertSlide,
    moveSlideTo: moveSlideTo,
    redrawAll: redrawAll,
    redrawLight: redrawLight,
    bindEditing: bind,
  });
})();
