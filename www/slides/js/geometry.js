// The arithmetic of arranging elements on a slide: snapping a moved box to the slide's and the other
// elements' edges and centres, the angle a rotation handle gives, the box a resize handle gives (held still
// on the opposite side, also when the element is rotated), and the box a line's dragged end gives.
// Pure functions of plain numbers and records: nothing here touches the page.
// Loaded after slides.js. Adds to window.ZQSlides:
//   snapTargets(slide, skipId, W, H) → {xs, ys}    the lines a moving box may snap to
//   snapMove(box, targets, threshold) → {x, y, gx, gy}   the box's place snapped; gx, gy the guides or null
//   rotationAngle(centre, pointer, shift) → degrees 0 ≤ a < 360, one decimal
//   resizeBox(start, handle, dx, dy, opts) → {x, y, w, h}   opts: {keepRatio, min}
//   lineEnds(el) → {a: [x, y], b: [x, y]}          a line's start and end points
//   dragLineEnd(el, which, point, shift) → {x, y, w, h, flipH, flipV}   which: "a" (start) or "b" (end)
//   round1(v)
(function () {
  'use strict';
  var S = window.ZQSlides;
  var RIGHT_SNAP_DEG = 4;
  var SHIFT_STEP_DEG = 15;
  var LINE_STEP_DEG = 45;

  function round1(v) {
    return Math.round(v * 10) / 10;
  }

  function num(v) {
    var n = Number(v);
    return isFinite(n) ? n : 0;
  }

  function snapTargets(slide, skipId, W, H) {
    var xs = [0, W / 2, W];
    var ys = [0, H / 2, H];
    ((slide && slide.els) || []).forEach(function (el) {
      if (!el || el.id === skipId || el.type === 'ghost') return;
      var x = num(el.x);
      var y = num(el.y);
      var w = num(el.w);
      var h = num(el.h);
      xs.push(x, x + w / 2, x + w);
      ys.push(y, y + h / 2, y + h);
    });
    return { xs: xs, ys: ys };
  }

  // The nearest target to any of the three lines of the box along one axis; the first found wins a tie.
  function nearest(start, size, targets, threshold) {
    var best = null;
    var lines = [start, start + size / 2, start + size];
    for (var t = 0; t < targets.length; t++) {
      for (var i = 0; i < lines.length; i++) {
        var d = targets[t] - lines[i];
        if (Math.abs(d) < threshold && (!best || Math.abs(d) < Math.abs(best.d))) best = { d: d, at: targets[t] };
      }
    }
    return best;
  }

  function snapMove(box, targets, threshold) {
    var sx = nearest(box.x, box.w, targets.xs, threshold);
    var sy = nearest(box.y, box.h, targets.ys, threshold);
    return {
      x: round1(box.x + (sx ? sx.d : 0)),
      y: round1(box.y + (sy ? sy.d : 0)),
      gx: sx ? sx.at : null,
      gy: sy ? sy.at : null,
    };
  }

  function normalDeg(a) {
    var r = round1(((a % 360) + 360) % 360);
    return r >= 360 ? 0 : r;
  }

  // Straight up from the centre is 0°; Shift steps by 15°, otherwise a right angle pulls within 4°.
  function rotationAngle(centre, pointer, shift) {
    var a = Math.atan2(pointer.y - centre.y, pointer.x - centre.x) * 180 / Math.PI + 90;
    if (shift) {
      a = Math.round(a / SHIFT_STEP_DEG) * SHIFT_STEP_DEG;
    } else {
      var right = Math.round(a / 90) * 90;
      if (Math.abs(a - right) <= RIGHT_SNAP_DEG) a = right;
    }
    return normalDeg(a);
  }

  // handle: some of "n", "s", "e", "w" ("nw", "se" …). The pointer's movement is read along the element's
  // own axes; the side opposite the handle stays where it is on the screen.
  function resizeBox(start, handle, dx, dy, opts) {
    var o = opts || {};
    var min = o.min == null ? 6 : o.min;
    var t = num(start.rot) * Math.PI / 180;
    var cos = Math.cos(t);
    var sin = Math.sin(t);
    var along = dx * cos + dy * sin;
    var across = -dx * sin + dy * cos;
    var sx = handle.indexOf('e') >= 0 ? 1 : handle.indexOf('w') >= 0 ? -1 : 0;
    var sy = handle.indexOf('s') >= 0 ? 1 : handle.indexOf('n') >= 0 ? -1 : 0;
    var w0 = num(start.w);
    var h0 = num(start.h);
    var w = w0 + sx * along;
    var h = h0 + sy * across;
    if (sx && sy && o.keepRatio && w0 > 0 && h0 > 0) {
      if (Math.abs(w / w0 - 1) >= Math.abs(h / h0 - 1)) h = w * h0 / w0;
      else w = h * w0 / h0;
    }
    w = Math.max(min, w);
    h = Math.max(min, h);
    // The centre moves half the change of each dragged side, turned with the element.
    var lx = sx * (w - w0) / 2;
    var ly = sy * (h - h0) / 2;
    var cx = num(start.x) + w0 / 2 + lx * cos - ly * sin;
    var cy = num(start.y) + h0 / 2 + lx * sin + ly * cos;
    return { x: round1(cx - w / 2), y: round1(cy - h / 2), w: round1(w), h: round1(h) };
  }

  function lineEnds(el) {
    var x = num(el.x);
    var y = num(el.y);
    var w = num(el.w);
    var h = num(el.h);
    return {
      a: [el.flipH ? x + w : x, el.flipV ? y + h : y],
      b: [el.flipH ? x : x + w, el.flipV ? y : y + h],
    };
  }

  function dragLineEnd(el, which, point, shift) {
    var ends = lineEnds(el);
    var fixed = which === 'a' ? ends.b : ends.a;
    var moved = [point.x, point.y];
    if (shift) {
      var dx = moved[0] - fixed[0];
      var dy = moved[1] - fixed[1];
      var len = Math.hypot(dx, dy);
      var step = LINE_STEP_DEG * Math.PI / 180;
      var a = Math.round(Math.atan2(dy, dx) / step) * step;
      moved = [fixed[0] + len * Math.cos(a), fixed[1] + len * Math.sin(a)];
    }
    var start = which === 'a' ? moved : fixed;
    var end = which === 'a' ? fixed : moved;
    var x = Math.min(start[0], end[0]);
    var y = Math.min(start[1], end[1]);
    return {
      x: round1(x), y: round1(y),
      w: round1(Math.abs(end[0] - start[0])), h: round1(Math.abs(end[1] - start[1])),
      flipH: start[0] > end[0], flipV: start[1] > end[1],
    };
  }

  Object.assign(S, {
    round1: round1,
    snapTargets: snapTargets,
    snapMove: snapMove,
    rotationAngle: rotationAngle,
    resizeBox: resizeBox,
    lineEnds: lineEnds,
    dragLineEnd: dragLineEnd,
  });
})();
