// The PDF page view: the pages one under another in a scrolling view, built for PDFs of thousands of
// pages. Every page starts as an empty placeholder of its size; its layers (the drawn page and its
// mark-ups) are made when it comes near the screen and taken away when it is far; near pages are found
// by binary search over the pages' positions. Zoom, fitting the width, pinching, the current page; the
// pages' selectable text, and points taken between the screen and a page's view space.
// Loaded after the PDF engine, pdfdraw.js and pinch.js. Adds to window.ZQ:
//   pdfView.create({scroller, marks(entry) → {mul, ann}, forms, text, onCurrent(i, n), onDrawn(i),
//     onZoom(z, fitting), onLayers(i), keep(i)}) → view; forms false draws form fields with their
//     appearances (a page without its own field overlay); text true lays the page's text over it as
//     selectable text; onLayers(i) runs when a page's layers are made; keep(i) true keeps a far page's
//     layers (the page of the selected mark-up):
//     build(pages) → promise          (re)builds the view for these page entries
//     zoomTo(z, anchor), zoomIn(), zoomOut(), fit(), zoom(), fitting()
//     current(), count(), goTo(i), redrawMarks(i), redrawAll()
//     entry(i), size(i) → {w, h} view space;  layers(i) → {el, leaf, ui, text} or null when not made
//     pageAt(clientX, clientY) → the index of the page under a screen point, or -1
//     toView(i, clientX, clientY) → [x, y];  toScreen(i, x, y) → [clientX, clientY]
//     shown(entry, size) → {w, h}   a page's shown size in points (its crop, turned by its rotation)
//     near(top, height, tops, heights) → {from, to}   (pure; exposed for its tests)
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var P = ZQ.pdf;

  var DRAW_AT_ONCE = 2;
  var PAGE_PIXELS = 8000000;
  var ALL_PIXELS = 48000000;
  var NEAR_ABOVE = 1.2;
  var NEAR_BELOW = 2.2;
  var KEEP_ABOVE = 2.5;
  var KEEP_BELOW = 3.5;
  var SIZES_UP_FRONT = 300;
  var MIN_ZOOM = 0.2;
  var MAX_ZOOM = 6;
  var MAX_FIT = 2.2;
  var SIDE = 14;
  var GAP = 30;
  var STEP = 1.25;

  function clamp(v, lo, hi) {
    return Math.max(lo, Math.min(hi, v));
  }

  function turnOf(entry) {
    return (((Number(entry.r) || 0) % 360) + 360) % 360;
  }

  function shown(entry, size) {
    var c = Array.isArray(entry.c) && entry.c[2] > 0 && entry.c[3] > 0 ? entry.c : null;
    var w = c ? c[2] : size.w;
    var h = c ? c[3] : size.h;
    var side = turnOf(entry) % 180 !== 0;
    return { w: side ? h : w, h: side ? w : h };
  }

  // The first index whose value passes, over values that pass from some index on.
  function firstWhere(n, passes) {
    var lo = 0;
    var hi = n;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (passes(mid)) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }

  // The pages that reach into [top, top + height]: from the first whose bottom is below the top to the
  // last whose top is above the bottom.
  function near(top, height, tops, heights) {
    var n = tops.length;
    var from = firstWhere(n, function (i) { return tops[i] + heights[i] >= top; });
    var to = firstWhere(n, function (i) { return tops[i] > top + height; }) - 1;
    return { from: from, to: to };
  }

  function create(opts) {
    var scroller = opts.scroller;
    var inner = document.createElement('div');
    inner.className = 'pv-pages';
    scroller.appendChild(inner);

    var views = [];
    var tops = [];
    var heights = [];
    var Z = 1;
    var fitting = true;
    var currentIndex = 0;
    var nearSet = {};
    var drawingNow = 0;
    var frame = 0;
    var generation = 0;

    // ---- layout ----

    function shownPx(v) {
      var s = shown(v.entry, v.size);
      return { w: s.w * Z, h: s.h * Z };
    }

    function fitZoom() {
      var widest = 100;
      views.forEach(function (v) { widest = Math.max(widest, shown(v.entry, v.size).w); });
      return clamp((scroller.clientWidth - 2 * SIDE) / widest, MIN_ZOOM, MAX_FIT);
    }

    // The sheet is the whole page at the zoom, placed so the centre of its shown part sits at the centre
    // of the clip, and turned by the added rotation about that centre.
    function placeSheet(v) {
      if (!v.leaf) return;
      var c = Array.isArray(v.entry.c) && v.entry.c[2] > 0 && v.entry.c[3] > 0 ? v.entry.c : [0, 0, v.size.w, v.size.h];
      var box = shownPx(v);
      var cx = (c[0] + c[2] / 2) * Z;
      var cy = (c[1] + c[3] / 2) * Z;
      var s = v.leaf.style;
      s.width = v.size.w * Z + 'px';
      s.height = v.size.h * Z + 'px';
      s.left = (box.w / 2 - cx) + 'px';
      s.top = (box.h / 2 - cy) + 'px';
      s.transformOrigin = cx + 'px ' + cy + 'px';
      s.transform = turnOf(v.entry) ? 'rotate(' + turnOf(v.entry) + 'deg)' : '';
      var tlw = v.text && v.text.parentNode;
      if (tlw) {
        tlw.style.width = v.size.w + 'px';
        tlw.style.height = v.size.h + 'px';
        tlw.style.transform = 'scale(' + Z + ')';
      }
    }

    // Every page's box at the zoom, one under another and centred; keeps the tops and heights.
    function positions() {
      var width = SIDE * 2;
      views.forEach(function (v) { width = Math.max(width, shownPx(v).w + SIDE * 2); });
      var full = Math.max(width, scroller.clientWidth);
      var y = SIDE;
      var boxes = views.map(function (v, i) {
        var box = shownPx(v);
        tops[i] = y;
        heights[i] = box.h;
        var at = { top: y, left: Math.max(SIDE, (full - box.w) / 2), w: box.w, h: box.h };
        y += box.h + GAP;
        return at;
      });
      inner.style.width = width + 'px';
      inner.style.height = (y - GAP + SIDE) + 'px';
      return boxes;
    }

    function boxStyle(b) {
      return 'top:' + b.top + 'px;left:' + b.left + 'px;width:' + b.w + 'px;height:' + b.h + 'px';
    }

    function layout() {
      positions().forEach(function (b, i) {
        views[i].el.style.cssText = boxStyle(b);
        placeSheet(views[i]);
      });
    }

    // ---- sizes ----

    // Short PDFs read every page's size; a long one reads the first page of each original and gives that
    // size to all its pages until each page is shown.
    function readSizes(pages) {
      if (pages.length <= SIZES_UP_FRONT) {
        return Promise.all(pages.map(function (e) {
          return P.baseSize(e).then(function (s) { return { size: s, exact: true }; });
        }));
      }
      var firsts = {};
      pages.forEach(function (e) {
        if (e.s != null && !firsts[e.s]) firsts[e.s] = P.baseSize({ s: e.s, i: 0 });
      });
      return Promise.all(pages.map(function (e) {
        if (e.s == null) return P.baseSize(e).then(function (s) { return { size: s, exact: true }; });
        return firsts[e.s].then(function (s) { return { size: s, exact: e.i === 0 }; });
      }));
    }

    // A page whose size was guessed takes its own; a page above the current one that changes height
    // moves what is on screen by as much, so the page being read stays put.
    function checkSize(v) {
      if (v.exact || v.checking) return;
      v.checking = true;
      var made = generation;
      P.baseSize(v.entry).then(function (s) {
        if (made !== generation) return;
        v.exact = true;
        if (Math.abs(s.w - v.size.w) < 0.5 && Math.abs(s.h - v.size.h) < 0.5) return;
        var before = shownPx(v).h;
        v.size = s;
        var change = shownPx(v).h - before;
        layout();
        if (v.index < currentIndex) scroller.scrollTop += change;
        v.drawnZ = 0;
        schedule();
      }, function () { v.checking = false; });
    }

    // ---- layers ----

    function makeLayers(v) {
      if (v.leaf) return;
      v.el.innerHTML = '<div class="pv-clip"></div><span class="pv-n">' + (v.index + 1) + '</span>';
      v.clip = v.el.firstChild;
      var leaf = document.createElement('div');
      leaf.className = 'pv-leaf';
      var marks = opts.marks ? opts.marks(v.entry) : { mul: '', ann: '' };
      var box = '0 0 ' + v.size.w + ' ' + v.size.h;
      leaf.innerHTML = '<canvas class="pv-canvas"></canvas>' +
        '<svg class="pv-mul" viewBox="' + box + '" preserveAspectRatio="none" aria-hidden="true">' + marks.mul + '</svg>' +
        '<svg class="pv-ann" viewBox="' + box + '" preserveAspectRatio="none" aria-hidden="true">' + marks.ann + '</svg>' +
        (opts.text ? '<div class="pv-tlw"><div class="textLayer"></div></div>' : '') +
        '<svg class="pv-ui" viewBox="' + box + '" preserveAspectRatio="none" aria-hidden="true"></svg>';
      v.clip.appendChild(leaf);
      v.leaf = leaf;
      v.canvas = leaf.firstChild;
      v.ui = leaf.querySelector('.pv-ui');
      v.text = leaf.querySelector('.textLayer');
      v.textMade = false;
      placeSheet(v);
      checkSize(v);
      if (opts.onLayers) opts.onLayers(v.index);
    }

    // The page's text at scale 1, transparent and selectable, in a wrapper scaled by the zoom; a page
    // taken away meanwhile gets nothing, and a failure lets the next time near try again.
    function makeText(v) {
      if (!v.text || v.textMade || v.entry.s == null) return;
      v.textMade = true;
      var layer = v.text;
      Promise.all([P.page(v.entry.s, v.entry.i), P.text(v.entry.s, v.entry.i)]).then(function (got) {
        if (v.text !== layer) return null;
        var task = P.lib.renderTextLayer({ textContentSource: got[1], container: layer, viewport: got[0].getViewport({ scale: 1 }) });
        return task.promise.then(function () {
          var end = document.createElement('div');
          end.className = 'endOfContent';
          layer.appendChild(end);
        });
      }).catch(function () {
        if (v.text === layer) {
          layer.textContent = '';
          v.textMade = false;
        }
      });
    }

    function release(v) {
      if (v.task) v.task.cancel();
      v.task = null;
      if (v.canvas) {
        v.canvas.width = 0;
        v.canvas.height = 0;
      }
      v.drawnZ = 0;
      v.el.classList.remove('drawn');
    }

    function dropLayers(v) {
      if (!v.leaf) return;
      release(v);
      v.el.textContent = '';
      v.leaf = null;
      v.clip = null;
      v.canvas = null;
      v.ui = null;
      v.text = null;
    }

    function redrawMarks(i) {
      var v = views[i];
      if (!v || !v.leaf || !opts.marks) return;
      var marks = opts.marks(v.entry);
      v.leaf.querySelector('.pv-mul').innerHTML = marks.mul;
      v.leaf.querySelector('.pv-ann').innerHTML = marks.ann;
    }

    function redrawAll() {
      views.forEach(function (v, i) { redrawMarks(i); });
    }

    // ---- points between the screen and a page ----

    // The page's box on screen has the centre of its shown part at its middle, turned by the added
    // rotation: a screen point is taken from that middle, turned back and scaled to points.
    function shownCentre(v) {
      var c = Array.isArray(v.entry.c) && v.entry.c[2] > 0 && v.entry.c[3] > 0 ? v.entry.c : [0, 0, v.size.w, v.size.h];
      return [c[0] + c[2] / 2, c[1] + c[3] / 2];
    }

    function toView(i, cx, cy) {
      var v = views[i];
      var r = v.el.getBoundingClientRect();
      var dx = cx - (r.left + r.width / 2);
      var dy = cy - (r.top + r.height / 2);
      var a = -turnOf(v.entry) * Math.PI / 180;
      var c = shownCentre(v);
      return [c[0] + (dx * Math.cos(a) - dy * Math.sin(a)) / Z, c[1] + (dx * Math.sin(a) + dy * Math.cos(a)) / Z];
    }

    function toScreen(i, x, y) {
      var v = views[i];
      var r = v.el.getBoundingClientRect();
      var c = shownCentre(v);
      var dx = (x - c[0]) * Z;
      var dy = (y - c[1]) * Z;
      var a = turnOf(v.entry) * Math.PI / 180;
      return [r.left + r.width / 2 + dx * Math.cos(a) - dy * Math.sin(a), r.top + r.height / 2 + dx * Math.sin(a) + dy * Math.cos(a)];
    }

    function pageAt(cx, cy) {
      if (!views.length) return -1;
      var r = inner.getBoundingClientRect();
      var y = cy - r.top;
      var k = Math.max(0, firstWhere(views.length, function (i) { return tops[i] > y; }) - 1);
      var box = views[k].el.getBoundingClientRect();
      return cx >= box.left && cx <= box.right && cy >= box.top && cy <= box.bottom ? k : -1;
    }

    // ---- drawing ----

    function drawnPixels() {
      var total = 0;
      views.forEach(function (v) { if (v.drawnZ && v.canvas) total += v.canvas.width * v.canvas.height; });
      return total;
    }

    // Past the budget, drawn pages that are not near go, the farthest from the current page first.
    function keepBudget() {
      var total = drawnPixels();
      if (total <= ALL_PIXELS) return;
      var far = views.filter(function (v) { return v.drawnZ && !nearSet[v.index]; }).sort(function (a, b) {
        return Math.abs(b.index - currentIndex) - Math.abs(a.index - currentIndex);
      });
      for (var k = 0; k < far.length && total > ALL_PIXELS; k++) {
        total -= far[k].canvas.width * far[k].canvas.height;
        release(far[k]);
      }
    }

    function draw(v) {
      var at = Z;
      var made = generation;
      drawingNow++;
      v.task = P.render(v.entry, v.canvas, at, { maxPx: PAGE_PIXELS, fresh: !v.drawnZ, forms: opts.forms });
      var task = v.task;
      task.done.then(function (ok) {
        if (made !== generation || v.task !== task) return;
        v.task = null;
        if (!ok) return;
        v.drawnZ = at;
        v.el.classList.add('drawn');
        // The text comes once the picture shows: reading it must not hold up the drawing.
        makeText(v);
        if (opts.onDrawn) opts.onDrawn(v.index);
      }, function (e) {
        if (v.task === task) v.task = null;
        if (window.console) console.warn('A page could not be drawn', e);
      }).then(function () {
        if (made !== generation) return;
        drawingNow--;
        keepBudget();
        schedule();
      });
    }

    function schedule() {
      var wanted = Object.keys(nearSet).map(Number).map(function (i) { return views[i]; }).filter(function (v) {
        return v && v.leaf && !v.task && v.drawnZ !== Z;
      }).sort(function (a, b) { return Math.abs(a.index - currentIndex) - Math.abs(b.index - currentIndex); });
      // What is being read comes first: until the current page has a picture, it draws alone.
      var reading = views[currentIndex];
      var alone = function () { return reading && reading.task && !reading.drawnZ; };
      while (drawingNow < DRAW_AT_ONCE && wanted.length && !alone()) draw(wanted.shift());
    }

    // ---- where the view is ----

    function update() {
      frame = 0;
      if (!views.length) return;
      var top = scroller.scrollTop;
      var h = scroller.clientHeight || 1;
      var probe = top + h * 0.4;
      var cur = Math.max(0, firstWhere(views.length, function (i) { return tops[i] > probe; }) - 1);
      if (cur !== currentIndex) {
        currentIndex = cur;
        if (opts.onCurrent) opts.onCurrent(cur, views.length);
      }
      var range = near(top - h * NEAR_ABOVE, h * (1 + NEAR_ABOVE + NEAR_BELOW), tops, heights);
      var keep = near(top - h * KEEP_ABOVE, h * (1 + KEEP_ABOVE + KEEP_BELOW), tops, heights);
      var next = {};
      for (var i = range.from; i <= range.to; i++) next[i] = true;
      Object.keys(nearSet).forEach(function (k) {
        var v = views[k];
        if (!next[k] && v && v.task) {
          v.task.cancel();
          v.task = null;
        }
      });
      views.forEach(function (v, k) {
        if (v.leaf && (k < keep.from || k > keep.to) && !(opts.keep && opts.keep(k))) dropLayers(v);
      });
      nearSet = next;
      Object.keys(nearSet).forEach(function (k) {
        makeLayers(views[k]);
        if (views[k].drawnZ) makeText(views[k]);
      });
      schedule();
    }

    function soon() {
      if (!frame) frame = requestAnimationFrame(update);
    }

    // ---- zoom ----

    function zoomTo(z, anchor) {
      z = clamp(z, MIN_ZOOM, MAX_ZOOM);
      if (Math.abs(z - Z) < 0.001) return;
      var ax = anchor ? anchor.x : scroller.clientWidth / 2;
      var ay = anchor ? anchor.y : scroller.clientHeight / 2;
      var left = (scroller.scrollLeft + ax) * z / Z - ax;
      var top = (scroller.scrollTop + ay) * z / Z - ay;
      Z = z;
      layout();
      scroller.scrollLeft = left;
      scroller.scrollTop = top;
      update();
    }

    function told() {
      if (opts.onZoom) opts.onZoom(Z, fitting);
    }

    function fit() {
      fitting = true;
      zoomTo(fitZoom());
      told();
    }

    function zoomBy(f) {
      fitting = false;
      zoomTo(Z * f);
      told();
    }

    // While the fingers move the pages are scaled as a picture; the zoom happens when they lift.
    function pinchable() {
      if (!ZQ.pinch) return;
      var start = 1;
      ZQ.pinch(scroller, {
        begin: function () {
          start = Z;
          return views.length > 0;
        },
        move: function (ratio, x, y) {
          var r = clamp(start * ratio, MIN_ZOOM, MAX_ZOOM) / start;
          var rect = scroller.getBoundingClientRect();
          inner.style.transformOrigin = (x - rect.left + scroller.scrollLeft) + 'px ' + (y - rect.top + scroller.scrollTop) + 'px';
          inner.style.transform = 'scale(' + r + ')';
        },
        end: function (ratio, x, y) {
          inner.style.transform = '';
          var rect = scroller.getBoundingClientRect();
          fitting = false;
          zoomTo(start * ratio, { x: x - rect.left, y: y - rect.top });
          told();
        },
      });
    }

    // ---- building ----

    function cancelAll() {
      generation++;
      drawingNow = 0;
      views.forEach(function (v) {
        if (v.task) v.task.cancel();
        if (v.canvas) {
          v.canvas.width = 0;
          v.canvas.height = 0;
        }
      });
    }

    function build(pages) {
      cancelAll();
      var made = generation;
      return readSizes(pages).then(function (sizes) {
        if (made !== generation) return;
        views = pages.map(function (entry, i) {
          return { entry: entry, index: i, size: sizes[i].size, exact: sizes[i].exact, el: null, clip: null, leaf: null,
            canvas: null, drawnZ: 0, task: null };
        });
        tops = [];
        heights = [];
        nearSet = {};
        currentIndex = 0;
        // One batch of bare placeholders already in place, inserted at once: one layout, not thousands.
        if (fitting) Z = fitZoom();
        inner.innerHTML = positions().map(function (b, i) {
          return '<div class="pv-page" data-i="' + i + '" style="' + boxStyle(b) + '"></div>';
        }).join('');
        var els = inner.children;
        views.forEach(function (v, k) { v.el = els[k]; });
        told();
        if (opts.onCurrent) opts.onCurrent(0, views.length);
        update();
      });
    }

    function goTo(i) {
      var k = clamp(i, 0, views.length - 1);
      scroller.scrollTop = tops[k] - 10;
      update();
    }

    scroller.addEventListener('scroll', soon, { passive: true });
    window.addEventListener('resize', function () {
      if (!views.length) return;
      if (fitting && Math.abs(fitZoom() - Z) > 0.01) {
        zoomTo(fitZoom());
        told();
      } else {
        layout();
        soon();
      }
    });
    pinchable();

    return {
      build: build,
      zoomTo: function (z, anchor) {
        fitting = false;
        zoomTo(z, anchor);
        told();
      },
      zoomIn: function () { zoomBy(STEP); },
      zoomOut: function () { zoomBy(1 / STEP); },
      fit: fit,
      zoom: function () { return Z; },
      fitting: function () { return fitting; },
      current: function () { return currentIndex; },
      count: function () { return views.length; },
      goTo: goTo,
      redrawMarks: redrawMarks,
      redrawAll: redrawAll,
      entry: function (i) { return views[i] && views[i].entry; },
      size: function (i) { return views[i] && views[i].size; },
      layers: function (i) {
        var v = views[i];
        return v && v.leaf ? { el: v.el, leaf: v.leaf, ui: v.ui, text: v.text } : null;
      },
      pageAt: pageAt,
      toView: toView,
      toScreen: toScreen,
    };
  }

  ZQ.pdfView = { create: create, shown: shown, near: near };
})();
