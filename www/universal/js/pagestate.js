// The page being edited: its record, the choices of the moment (layout, selected and active block), saving
// half a second after the last change, flushing everything a block holds, and undo and redo of the block
// list. Loaded after pagestore.js and geometry.js, before the rest of the page editor's scripts.
// Adds to window.ZQU:
//   canvas                 the editor's shared state: page, mode ("canvas" | "flow"), scale, selected,
//                          active (block ids or null), els {id: element}; canvas.js adds draw()
//   canvas.find(id)        the block record
//   canvas.state(text)     the save state line
//   canvas.changed()       marks a change: the page is saved 500 ms after the last one
//   canvas.saveNow()       saves at once (after the save in flight) → true | false
//   canvas.onFlush(fn)     fn() → promise: run by every flush (frames writing, text read back)
//   canvas.flush()         every block writes what it holds, then the page is saved
//   canvas.takeUndo()      keeps the block list as it is now, before a change
//   canvas.undo(), canvas.redo(), canvas.history() → {undo, redo} counts
//   canvas.everySnapshot(fn)  fn(blocks) for the block list of every undo and redo step
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQU = window.ZQU;
  var SAVE_MS = 500;
  var UNDO_MAX = 60;

  var C = ZQU.canvas = {
    page: null,
    mode: 'canvas',
    scale: 1,
    selected: null,
    active: null,
    els: {},
    draw: function () {},
  };

  var timer = 0;
  var saving = Promise.resolve(true);
  var flushers = [];
  var undoStack = [];
  var redoStack = [];

  C.find = function (id) {
    var list = (C.page && C.page.blocks) || [];
    for (var i = 0; i < list.length; i++) if (list[i].id === id) return list[i];
    return null;
  };

  C.state = function (text) {
    var el = document.getElementById('state');
    el.textContent = text;
    el.className = 'state' + (text === 'Not saved' ? ' err' : text === 'Saved' ? '' : ' busy');
  };

  // One save at a time: a save waits for the one before it, and a failed one is tried again by the next change.
  C.saveNow = function () {
    clearTimeout(timer);
    timer = 0;
    function run() {
      return ZQU.pages.save(C.page).then(function () {
        if (!timer) C.state('Saved');
        return true;
      }, function (error) {
        C.state('Not saved');
        ZQ.toast('Could not save: ' + (error && error.message ? error.message : String(error)));
        return false;
      });
    }
    saving = saving.then(run, run);
    return saving;
  };

  C.changed = function () {
    C.state('Saving…');
    clearTimeout(timer);
    timer = setTimeout(C.saveNow, SAVE_MS);
  };

  C.onFlush = function (fn) {
    flushers.push(fn);
  };

  // Failures of one block never keep the page from being saved.
  C.flush = function () {
    return Promise.all(flushers.map(function (fn) {
      return Promise.resolve().then(fn).catch(function () {});
    })).then(C.saveNow);
  };

  // ---- undo and redo of the block list ----

  function snapshot() {
    return JSON.stringify(C.page.blocks || []);
  }

  function showHistory() {
    document.getElementById('bUndo').disabled = !undoStack.length;
    document.getElementById('bRedo').disabled = !redoStack.length;
  }

  C.takeUndo = function () {
    undoStack.push(snapshot());
    if (undoStack.length > UNDO_MAX) undoStack.shift();
    redoStack = [];
    showHistory();
  };

  function restore(from, to) {
    if (!from.length) return false;
    to.push(snapshot());
    C.page.blocks = JSON.parse(from.pop());
    if (C.restored) C.restored();
    C.draw();
    C.changed();
    showHistory();
    return true;
  }

  C.undo = function () { return restore(undoStack, redoStack); };
  C.redo = function () { return restore(redoStack, undoStack); };
  C.history = function () { return { undo: undoStack.length, redo: redoStack.length }; };

  // A record a frame reports is written into every step, so undo never loses it.
  C.everySnapshot = function (fn) {
    [undoStack, redoStack].forEach(function (stack) {
      for (var i = 0; i < stack.length; i++) {
        var blocks = JSON.parse(stack[i]);
        fn(blocks);
        stack[i] = JSON.stringify(blocks);
      }
    });
  };
})();
