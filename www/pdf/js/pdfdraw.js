// Drawing pages: one queue for every drawing of the page (pages, thumbnails, the organiser), at most two
// at a time with thumbnails in at most one of the two; the pages drawn last keep their decoded pictures,
// older ones let go, and everything is let go a while after drawing stops. Loaded after pdfengine.js.
// Adds to window.ZQ.pdf:
//   render(entry, canvas, scale, {dpr, low, maxPx, forms, fresh}) → {done, cancel}; done resolves true
//          once the canvas shows the page, false when the drawing was cancelled; `fresh` when the canvas
//          shows no picture yet (nothing to keep on screen meanwhile)
//   pixelSize(w, h, k, limit) → {w, h}   a page of w × h points at k pixels a point, within limit pixels
//   busy() → whether a drawing runs or waits
//   CANVAS_LIMIT
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var P = ZQ.pdf = ZQ.pdf || {};

  var SLOTS = 2;
  var LOW_SLOTS = 1;
  var WARM = 6;
  var LET_GO_MS = 15000;
  var CHECK_MS = 5000;
  var CANVAS_LIMIT = 12000000;
  var MAX_RATIO = 3;

  // ---- the queue ----

  var waiting = [];
  var running = 0;
  var runningLow = 0;

  function pump() {
    while (running < SLOTS && waiting.length) {
      var at = -1;
      for (var i = 0; i < waiting.length; i++) {
        if (!waiting[i].low) {
          at = i;
          break;
        }
      }
      if (at < 0) {
        if (runningLow >= LOW_SLOTS) return;
        at = 0;
      }
      var job = waiting.splice(at, 1)[0];
      running++;
      if (job.low) runningLow++;
      job.start();
    }
  }

  // A place in the queue; its promise gives the function that frees the slot again.
  function queue(low) {
    var job = { low: !!low };
    job.promise = new Promise(function (resolve) {
      job.start = function () {
        var freed = false;
        resolve(function free() {
          if (freed) return;
          freed = true;
          running--;
          if (job.low) runningLow--;
          lastDrawing = Date.now();
          pump();
        });
      };
    });
    waiting.push(job);
    pump();
    return job;
  }

  function leaveQueue(job) {
    var at = waiting.indexOf(job);
    if (at >= 0) waiting.splice(at, 1);
    return at >= 0;
  }

  function busy() {
    return running > 0 || waiting.length > 0;
  }

  // ---- memory ----

  var warm = [];  // [{k, page}], the page drawn last at the end
  var lastDrawing = 0;
  var letGoTimer = 0;

  function drawn(key, i, page) {
    var k = key + '#' + i;
    warm = warm.filter(function (w) { return w.k !== k; });
    warm.push({ k: k, page: page });
    while (warm.length > WARM) warm.shift().page.cleanup();
    watchIdle();
  }

  function watchIdle() {
    if (letGoTimer) return;
    letGoTimer = setTimeout(function check() {
      letGoTimer = 0;
      if (busy() || Date.now() - lastDrawing < LET_GO_MS) {
        letGoTimer = setTimeout(check, busy() ? CHECK_MS : LET_GO_MS - (Date.now() - lastDrawing));
        return;
      }
      warm = [];
      P.eachOpen(function (doc) { doc.cleanup().catch(function () {}); });
    }, LET_GO_MS);
  }

  // ---- drawing ----

  function pixelSize(w, h, k, limit) {
    var pw = Math.max(1, Math.round(w * k));
    var ph = Math.max(1, Math.round(h * k));
    var area = pw * ph;
    if (area > limit) {
      var f = Math.sqrt(limit / area);
      pw = Math.max(1, Math.floor(pw * f));
      ph = Math.max(1, Math.floor(ph * f));
    }
    return { w: pw, h: ph };
  }

  function whiten(canvas, size) {
    canvas.width = size.w;
    canvas.height = size.h;
    var ctx = canvas.getContext('2d', { alpha: false });
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, size.w, size.h);
    return ctx;
  }

  function isCancel(e) {
    return e && e.name === 'RenderingCancelledException';
  }

  // The page is drawn into a canvas of its own and copied over when it is ready, so the old picture
  // stays on screen until then (no white flash while zooming); a canvas without a picture is drawn into
  // at once.
  function drawPage(entry, canvas, k, opts, state) {
    return P.page(entry.s, entry.i).then(function (page) {
      if (state.cancelled) return false;
      var vp = page.getViewport({ scale: 1 });
      var size = pixelSize(vp.width, vp.height, k, opts.maxPx || CANVAS_LIMIT);
      var off = opts.fresh ? canvas : document.createElement('canvas');
      var ctx = whiten(off, size);
      state.task = page.render({
        canvasContext: ctx,
        viewport: vp,
        transform: [size.w / vp.width, 0, 0, size.h / vp.height, 0, 0],
        annotationMode: opts.forms === false ? P.lib.AnnotationMode.ENABLE : P.lib.AnnotationMode.ENABLE_FORMS,
      });
      return state.task.promise.then(function () {
        if (off !== canvas) {
          canvas.width = size.w;
          canvas.height = size.h;
          canvas.getContext('2d').drawImage(off, 0, 0);
        }
        drawn(entry.s, entry.i, page);
        return true;
      }).finally(function () {
        if (off === canvas) return;
        off.width = 0;
        off.height = 0;
      });
    });
  }

  function render(entry, canvas, scale, opts) {
    opts = opts || {};
    var ratio = Math.min(MAX_RATIO, opts.dpr || window.devicePixelRatio || 1);
    var k = scale * ratio;
    if (entry.s == null) {
      whiten(canvas, pixelSize(entry.w || P.A4.w, entry.h || P.A4.h, k, opts.maxPx || CANVAS_LIMIT));
      return { done: Promise.resolve(true), cancel: function () {} };
    }
    var state = { cancelled: false, task: null };
    var job = queue(opts.low);
    var settle = null;
    var done = new Promise(function (resolve, reject) {
      settle = resolve;
      job.promise.then(function (free) {
        if (state.cancelled) {
          free();
          return false;
        }
        return drawPage(entry, canvas, k, opts, state).then(function (ok) {
          free();
          return ok;
        }, function (e) {
          free();
          if (state.cancelled || isCancel(e)) return false;
          throw e;
        });
      }).then(resolve, reject);
    });
    return {
      done: done,
      cancel: function () {
        state.cancelled = true;
        if (leaveQueue(job)) settle(false);
        if (state.task) state.task.cancel();
      },
    };
  }

  Object.assign(P, {
    render: render,
    pixelSize: pixelSize,
    busy: busy,
    CANVAS_LIMIT: CANVAS_LIMIT,
  });
})();
