// Presses on the desk: a block's shield (or a text block's text) activates it, its bar selects it and (in the canvas layout) moves
// it, a handle resizes it, its buttons open its menu or its full editor; a press on the sheet or the desk
// around it leaves every block. A drag starts after 3 page units and is one undo step.
// Loaded after blocks.js. Uses canvas.blockMenu(id, button) and canvas.openFull(id) (menus.js) and
// canvas.grow(bottom) (canvas.js). Adds nothing of its own.
(function () {
  'use strict';
  var ZQU = window.ZQU;
  var C = ZQU.canvas;
  var G = ZQU.geo;
  var START_UNITS = 3;
  // The sheet grows while a dragged block comes this close to its bottom.
  var GROW_UNITS = 200;

  var desk = document.getElementById('desk');

  function blockOf(target) {
    var el = target.closest && target.closest('.blk');
    return el ? C.find(el.getAttribute('data-id')) : null;
  }

  function start(e, b, sides) {
    var from = { x: b.x, y: b.y, w: b.w, h: b.h };
    var x0 = e.clientX;
    var y0 = e.clientY;
    var moving = false;
    var el = C.els[b.id];
    var catcher = e.target;
    try { catcher.setPointerCapture(e.pointerId); } catch (err) { /* the window still reports the moves */ }

    function move(ev) {
      var dx = (ev.clientX - x0) / C.scale;
      var dy = (ev.clientY - y0) / C.scale;
      if (!moving) {
        if (Math.abs(dx) + Math.abs(dy) < START_UNITS) return;
        moving = true;
        C.takeUndo();
        desk.classList.add('dragging');
      }
      var at = sides
        ? G.resized(from, sides, dx, dy, { pageW: C.page.page.w, keepRatio: b.type === 'image' || ev.shiftKey })
        : G.moved(from, dx, dy, C.page.page.w);
      Object.assign(b, at);
      C.placeCanvas(el, b);
      C.grow(b.y + b.h + GROW_UNITS);
    }

    function up() {
      catcher.removeEventListener('pointermove', move);
      catcher.removeEventListener('pointerup', up);
      catcher.removeEventListener('pointercancel', up);
      if (!moving) return;
      desk.classList.remove('dragging');
      C.draw();
      C.changed();
    }

    catcher.addEventListener('pointermove', move);
    catcher.addEventListener('pointerup', up);
    catcher.addEventListener('pointercancel', up);
  }

  // Keys go to the page again (a frame or a text block may hold them).
  function takeKeys() {
    var el = document.activeElement;
    if (el && el !== document.body && el.blur) el.blur();
  }

  desk.addEventListener('pointerdown', function (e) {
    if (e.button > 0) return;
    var b = blockOf(e.target);
    if (!b) {
      // The sheet itself or the desk around it.
      if (!e.target.closest('#hint')) {
        C.deactivate();
        C.select(null);
      }
      return;
    }
    var handle = e.target.closest('.hd');
    if (e.target.closest('.txt')) {
      if (C.active !== b.id) C.activate(b.id, true);
    } else if (e.target.closest('.shield')) {
      // The press's own default would take the focus the block has just been given.
      e.preventDefault();
      C.activate(b.id);
    } else if (handle) {
      takeKeys();
      C.select(b.id);
      if (C.mode === 'canvas') {
        e.preventDefault();
        start(e, b, handle.getAttribute('data-h'));
      }
    } else if (e.target.closest('.bar') && !e.target.closest('button')) {
      if (C.active !== b.id) C.deactivate();
      takeKeys();
      C.select(b.id);
      if (C.mode === 'canvas') {
        e.preventDefault();
        start(e, b, null);
      }
    }
  });

  desk.addEventListener('click', function (e) {
    var b = blockOf(e.target);
    var btn = e.target.closest('.bar button');
    if (!b || !btn) return;
    if (btn.classList.contains('opts')) {
      C.select(b.id);
      C.blockMenu(b.id, btn);
    } else if (btn.classList.contains('open')) {
      C.openFull(b.id);
    }
  });
})();
