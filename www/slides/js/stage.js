// The editor's views of the deck: the stage (the current slide in edit mode, fitted to its area and
// zoomed), the zoom chip and pinch zoom, and the slide thumbnails. Thumbnails are drawn after the stage,
// a few at a time while the page is idle, so a long deck shows its first slide as fast as a short one.
// The views never change the deck.
// Loaded after draw.js and pinch.js; the page holds #stageArea > #stageBox, #zoomChip (#bZOut, #zoomPct,
// #bZIn) and #thumbs. Adds to window.ZQSlides:
//   scale, zoom                   the stage's scale (fit × zoom) and the person's zoom (1..6)
//   renderStage(), fitStage()     draw the current slide (with #selLayer over it for the selection frame);
//                                 fit both to the area again
//   setZoom(z, at)                zoom keeping the slide point under `at` ({x, y} in the page) in place
//   stepZoom(dir)                 ×1.25 (dir 1), ÷1.25 (dir −1) or the whole slide (0)
//   renderThumbs(), redrawThumb(i), thumbSoon(i), markCurrent(), thumbsDrawn() → a promise
//   bindViews()                   the zoom chip, pinch, panning and refitting as the window changes
//   afterStage                    a function a later script may set, called with the slide node after drawing;
//                                 cancelDrag, likewise, is called when a pinch begins (a drag gives way to it)
(function () {
  'use strict';
  var S = window.ZQSlides;
  var ZQ = window.ZQ;
  var NARROW_PX = 899;
  var THUMB_W = 148;
  var THUMB_NARROW_W = 112;
  var ZOOM_MIN = 1;
  var ZOOM_MAX = 6;
  var ZOOM_STEP = 1.25;
  var SNAP_BACK = 1.05;
  var THUMB_WAIT_MS = 250;
  var BATCH_MS = 10;

  var $ = function (id) { return document.getElementById(id); };

  S.scale = 1;
  S.zoom = 1;

  function narrow() {
    return window.innerWidth <= NARROW_PX;
  }

  // ---- the stage ----

  function renderStage() {
    var deck = S.deck;
    var box = $('stageBox');
    var slide = S.renderSlide(deck.slides[S.cur], 'edit');
    slide.id = 'stageSlide';
    // The selection frame and the guides sit on a layer of their own over the slide, so handles at the
    // slide's edge are not cut off with the slide's overflow.
    var layer = document.createElement('div');
    layer.id = 'selLayer';
    layer.className = 'sel-layer';
    layer.style.width = deck.w + 'px';
    layer.style.height = deck.h + 'px';
    box.replaceChildren(slide, layer);
    fitStage();
    if (S.afterStage) S.afterStage(slide);
    if (S.drawSelection) S.drawSelection();
  }

  function fitStage() {
    var deck = S.deck;
    var area = $('stageArea');
    var box = $('stageBox');
    var slide = $('stageSlide');
    if (!deck || !slide) return;
    var st = getComputedStyle(area);
    var availW = Math.max(area.clientWidth - parseFloat(st.paddingLeft) - parseFloat(st.paddingRight), 1);
    var availH = narrow() ? Infinity : Math.max(area.clientHeight - parseFloat(st.paddingTop) - parseFloat(st.paddingBottom), 1);
    var fit = Math.max(0.05, Math.min(availW / deck.w, availH / deck.h));
    S.scale = fit * S.zoom;
    box.style.width = deck.w * S.scale + 'px';
    box.style.height = deck.h * S.scale + 'px';
    slide.style.transform = 'scale(' + S.scale + ')';
    var layer = $('selLayer');
    if (layer) layer.style.transform = 'scale(' + S.scale + ')';
    box.style.setProperty('--hs', 10 / S.scale + 'px');
    showZoom();
  }

  function showZoom() {
    $('zoomPct').textContent = Math.round(S.zoom * 100) + '%';
    $('bZOut').disabled = S.zoom <= ZOOM_MIN;
    $('bZIn').disabled = S.zoom >= ZOOM_MAX;
  }

  // The slide point under `at` (page coordinates; the area's centre without one) stays where it is.
  function setZoom(z, at) {
    var area = $('stageArea');
    var box = $('stageBox');
    var next = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
    var r = area.getBoundingClientRect();
    var px = at ? at.x - r.left : area.clientWidth / 2;
    var py = at ? at.y - r.top : area.clientHeight / 2;
    var sx = (area.scrollLeft + px - box.offsetLeft) / S.scale;
    var sy = (area.scrollTop + py - box.offsetTop) / S.scale;
    S.zoom = next;
    fitStage();
    if (next === ZOOM_MIN) {
      area.scrollLeft = 0;
      area.scrollTop = 0;
    } else {
      area.scrollLeft = sx * S.scale + box.offsetLeft - px;
      area.scrollTop = sy * S.scale + box.offsetTop - py;
    }
  }

  function stepZoom(dir) {
    setZoom(dir > 0 ? S.zoom * ZOOM_STEP : dir < 0 ? S.zoom / ZOOM_STEP : 1);
  }

  // Two fingers or Ctrl with the wheel: the zoom follows the gesture from where it began, and snaps back
  // to the whole slide when it ends just above it.
  function bindPinch() {
    var startZoom = 1;
    ZQ.pinch($('stageArea'), {
      begin: function () {
        if (S.cancelDrag) S.cancelDrag();
        startZoom = S.zoom;
        return true;
      },
      move: function (ratio, x, y) { setZoom(startZoom * ratio, { x: x, y: y }); },
      end: function (ratio, x, y) {
        if (startZoom * ratio < SNAP_BACK) setZoom(1);
        else setZoom(startZoom * ratio, { x: x, y: y });
      },
    });
  }

  // Dragging an empty part of a zoomed-in stage moves it.
  function bindPan() {
    var area = $('stageArea');
    var pan = null;
    area.addEventListener('pointerdown', function (e) {
      if (e.button !== 0 || S.zoom <= ZOOM_MIN || e.target.closest('.el:not(.decor), .sel-h, #zoomChip')) return;
      pan = { x: e.clientX, y: e.clientY, left: area.scrollLeft, top: area.scrollTop, id: e.pointerId };
      area.setPointerCapture(e.pointerId);
    });
    area.addEventListener('pointermove', function (e) {
      if (!pan || e.pointerId !== pan.id) return;
      area.scrollLeft = pan.left - (e.clientX - pan.x);
      area.scrollTop = pan.top - (e.clientY - pan.y);
    });
    function stop(e) {
      if (pan && e.pointerId === pan.id) pan = null;
    }
    area.addEventListener('pointerup', stop);
    area.addEventListener('pointercancel', stop);
  }

  // ---- thumbnails ----

  var queue = [];
  var batchTimer = 0;
  var waiting = [];
  var thumbTimer = 0;
  var thumbWidthNow = 0;

  function thumbWidth() {
    return narrow() ? THUMB_NARROW_W : THUMB_W;
  }

  function thumbNode(i) {
    return $('thumbs').children[i] || null;
  }

  function drawThumb(i) {
    var li = thumbNode(i);
    var slide = S.deck.slides[i];
    if (!li || !slide) return;
    var frame = li.querySelector('.tframe');
    frame.replaceChildren(S.scaledSlide(slide, thumbWidthNow, 'static'));
    li.classList.add('drawn');
  }

  function settleWaiting() {
    if (queue.length) return;
    var done = waiting;
    waiting = [];
    done.forEach(function (resolve) { resolve(); });
    if (window.performance && performance.mark) performance.mark('zq-thumbs-drawn');
  }

  // A few thumbnails per turn of the page, so typing and scrolling never wait for them.
  function drawBatch() {
    batchTimer = 0;
    var until = performance.now() + BATCH_MS;
    while (queue.length && performance.now() < until) drawThumb(queue.shift());
    if (queue.length) batchTimer = setTimeout(drawBatch, 0);
    else settleWaiting();
  }

  function thumbsDrawn() {
    if (!queue.length && !batchTimer) return Promise.resolve();
    return new Promise(function (resolve) { waiting.push(resolve); });
  }

  // The current slide first, then the rest in order.
  function queueAll() {
    var n = S.deck.slides.length;
    queue = [];
    for (var i = 0; i < n; i++) queue.push(i);
    if (S.cur > 0 && S.cur < n) {
      queue.splice(S.cur, 1);
      queue.unshift(S.cur);
    }
    clearTimeout(batchTimer);
    // Only once the stage's frame is on its way: thumbnails never hold up the slide being edited.
    batchTimer = -1;
    requestAnimationFrame(function () {
      if (batchTimer === -1) batchTimer = setTimeout(drawBatch, 0);
    });
  }

  function renderThumbs() {
    var deck = S.deck;
    thumbWidthNow = thumbWidth();
    var height = Math.round(deck.h * thumbWidthNow / deck.w * 100) / 100;
    var list = $('thumbs');
    var items = deck.slides.map(function (slide, i) {
      var li = document.createElement('li');
      li.className = 'thumb';
      li.tabIndex = 0;
      li.setAttribute('role', 'option');
      li.setAttribute('aria-label', 'Slide ' + (i + 1));
      li.innerHTML = '<span class="tnum">' + (i + 1) + '</span><div class="tframe" style="width:' + thumbWidthNow +
        'px;height:' + height + 'px"></div>';
      return li;
    });
    list.replaceChildren.apply(list, items);
    markCurrent();
    queueAll();
  }

  function redrawThumb(i) {
    if (queue.indexOf(i) >= 0) return;
    drawThumb(i);
  }

  // After typing, the current slide's thumbnail follows a moment after the last change.
  function thumbSoon(i) {
    clearTimeout(thumbTimer);
    thumbTimer = setTimeout(function () { redrawThumb(i); }, THUMB_WAIT_MS);
  }

  function markCurrent() {
    Array.prototype.forEach.call($('thumbs').children, function (li, i) {
      var on = i === S.cur;
      li.classList.toggle('cur', on);
      li.setAttribute('aria-selected', String(on));
    });
  }

  function bind() {
    $('bZIn').addEventListener('click', function () { stepZoom(1); });
    $('bZOut').addEventListener('click', function () { stepZoom(-1); });
    $('zoomPct').addEventListener('click', function () { stepZoom(0); });
    bindPinch();
    bindPan();
    var wasNarrow = narrow();
    window.addEventListener('resize', function () {
      if (!S.deck) return;
      fitStage();
      if (narrow() !== wasNarrow) {
        wasNarrow = narrow();
        renderThumbs();
      }
    });
    if (window.ResizeObserver) new ResizeObserver(function () { if (S.deck) fitStage(); }).observe($('stageArea'));
  }

  Object.assign(S, {
    renderStage: renderStage,
    fitStage: fitStage,
    setZoom: setZoom,
    stepZoom: stepZoom,
    renderThumbs: renderThumbs,
    redrawThumb: redrawThumb,
    thumbSoon: thumbSoon,
    markCurrent: markCurrent,
    thumbsDrawn: thumbsDrawn,
    bindViews: bind,
  });
})();
