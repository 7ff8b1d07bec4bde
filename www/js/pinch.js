// Pinch zoom of one element instead of the whole page. Loading it stops the page as a whole from zooming.
// Adds to window.ZQ:
//   pinch(element, {begin(x, y), move(ratio, x, y), end(ratio, x, y)}) → {active}
//     two-finger pinches and Ctrl + wheel (also a touchpad pinch) over the element become zoom steps;
//     ratio is the size now against the size when the gesture began, x, y a point in page coordinates;
//     begin may return false to ignore the gesture.
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};

  document.documentElement.style.touchAction = 'pan-x pan-y';
  document.addEventListener('touchmove', function (e) {
    if (e.touches.length > 1) e.preventDefault();
  }, { passive: false });
  document.addEventListener('wheel', function (e) {
    if (e.ctrlKey) e.preventDefault();
  }, { passive: false });

  var WHEEL_END_MS = 200;
  var LINE_PX = 16;

  function touchPoint(touches) {
    var a = touches[0];
    var b = touches[1];
    return {
      x: (a.pageX + b.pageX) / 2,
      y: (a.pageY + b.pageY) / 2,
      d: Math.hypot(a.pageX - b.pageX, a.pageY - b.pageY),
    };
  }

  // The zoom step of one wheel event: e^(0.008 × d), d the upward distance in pixels clamped to ±25.
  function wheelFactor(e) {
    var d = -e.deltaY * (e.deltaMode === 1 ? LINE_PX : 1);
    return Math.exp(0.008 * Math.max(-25, Math.min(25, d)));
  }

  ZQ.pinch = function (el, handlers) {
    var state = { active: false };
    var kind = '';  // "touch" or "wheel" while a gesture runs
    var ratio = 1;
    var start = 0;
    var at = { x: 0, y: 0 };
    var wheelTimer = 0;

    function begin(x, y) {
      return !handlers.begin || handlers.begin(x, y) !== false;
    }
    function move() {
      if (handlers.move) handlers.move(ratio, at.x, at.y);
    }
    function finish() {
      kind = '';
      state.active = false;
      if (handlers.end) handlers.end(ratio, at.x, at.y);
    }

    el.addEventListener('touchstart', function (e) {
      if (kind || e.touches.length !== 2) return;
      var p = touchPoint(e.touches);
      if (!p.d || !begin(p.x, p.y)) return;
      kind = 'touch';
      state.active = true;
      start = p.d;
      ratio = 1;
      at = { x: p.x, y: p.y };
      e.preventDefault();
    }, { passive: false });

    el.addEventListener('touchmove', function (e) {
      if (kind !== 'touch' || e.touches.length < 2) return;
      var p = touchPoint(e.touches);
      ratio = p.d / start;
      at = { x: p.x, y: p.y };
      e.preventDefault();
      move();
    }, { passive: false });

    function touchGone(e) {
      if (kind === 'touch' && e.touches.length < 2) finish();
    }
    el.addEventListener('touchend', touchGone);
    el.addEventListener('touchcancel', touchGone);

    el.addEventListener('wheel', function (e) {
      if (!e.ctrlKey) return;
      e.preventDefault();
      if (kind === 'touch') return;
      if (!kind) {
        if (!begin(e.pageX, e.pageY)) return;
        kind = 'wheel';
        state.active = true;
        ratio = 1;
      }
      at = { x: e.pageX, y: e.pageY };
      ratio *= wheelFactor(e);
      move();
      clearTimeout(wheelTimer);
      wheelTimer = setTimeout(finish, WHEEL_END_MS);
    }, { passive: false });

    return state;
  };
})();
