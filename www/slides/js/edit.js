// Changing the deck in the editor: every change runs through mutate() as one undo step and is drawn and
// saved; undo and redo; the slide operations (a new slide from a layout, duplicate, delete, move up and
// down); going from slide to slide; the New slide menu with its layout previews; and the keyboard.
// Loaded after the engine, stage.js, menus.js and saving.js. Adds to window.ZQSlides:
//   mutate(op, light)   ends any editing, takes an undo entry, runs op(), redraws, saves
//   pushUndo(), dropUndo(), undo(), redo(), canUndo(), canRedo()
//   ACT                 action name → function, run by buttons carrying data-act
//   goTo(i), redrawAll(), insertSlide(slide)
//   endEditing          ends typing or cell editing (later scripts set it; nothing to end yet)
//   bindEditing()       the buttons, the New slide menu, the thumbnails' clicks and the keyboard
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

  function redrawLight() {
    S.renderStage();
    S.redrawThumb(S.cur);
    if (S.renderInspector) S.renderInspector();
  }

  function redrawAll() {
    S.renderStage();
    S.renderThumbs();
    if (S.renderInspector) S.renderInspector();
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
    if (S.renderInspector) S.renderInspector();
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

  function moveSlide(step) {
    var to = S.cur + step;
    if (to < 0 || to >= S.deck.slides.length) return;
    mutate(function () {
      var slides = S.deck.slides;
      var moved = slides.splice(S.cur, 1)[0];
      slides.splice(to, 0, moved);
      S.cur = to;
    });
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
    return false;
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
      if (li) goTo(Array.prototype.indexOf.call(this.children, li));
    });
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
    redrawAll: redrawAll,
    bindEditing: bind,
  });
})();
