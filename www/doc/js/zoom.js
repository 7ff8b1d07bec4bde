// Zoom of the document page: the zoom list, steps, pinching and the units the engine measures in.
// Loaded after pages.js. Adds to ZQ.docEd:
//   pageZoom(view) → {set(value, remember), step(dir), layout(), value(), scale(), units(), restore(value),
//                     afterLayout(fn)}
//     view {desk, wrap (what a pinch transforms), page, list (the zoom select), remember(value), laidOut()}
//     value: "fit", "page" or a number as text; the scale in use is clamped to 0.2…4 (three decimals)
//     afterLayout(fn): fn runs after every layout, once the units are measured (the picture handles are
//     placed again at the new size)
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var D = ZQ.docEd;
  var PAGE_PX = 595.3 * 96 / 72;
  var STEPS = [0.5, 0.67, 0.75, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4];
  var PINCH_MIN = 0.25;

  function clamp(v, lo, hi) {
    return Math.min(hi, Math.max(lo, v));
  }

  // A measured unit is 1 or the scale, whichever is nearer, so rounding never adds up over many pages.
  function snap(measured, scale) {
    return Math.abs(measured - 1) <= Math.abs(measured - scale) ? 1 : scale;
  }

  function pageZoom(view) {
    var value = '1';
    var scale = 1;
    var units = { offset: 1, visual: 1 };
    var afterLayout = [];
    var desk = view.desk;
    var page = view.page;
    var list = view.list;

    function padding(el) {
      var s = getComputedStyle(el);
      return {
        x: (parseFloat(s.paddingLeft) || 0) + (parseFloat(s.paddingRight) || 0),
        y: (parseFloat(s.paddingTop) || 0) + (parseFloat(s.paddingBottom) || 0),
      };
    }

    function scaleFor(v) {
      var pad = padding(desk);
      var availW = desk.clientWidth - pad.x - 2;
      var availH = desk.clientHeight - pad.y;
      var s;
      if (v === 'fit') s = availW / PAGE_PX;
      else if (v === 'page') s = Math.min(availW / PAGE_PX, availH / (PAGE_PX * 1.414));
      else s = Number(v) || 1;
      return Math.round(clamp(s, 0.2, 4) * 1000) / 1000;
    }

    function measure() {
      var cssWidth = PAGE_PX;
      units = {
        offset: snap(page.offsetWidth / cssWidth, scale),
        visual: snap(page.getBoundingClientRect().width / cssWidth, scale),
      };
    }

    function layout() {
      page.classList.add('scaled');
      scale = scaleFor(value);
      page.style.zoom = Math.abs(scale - 1) < 0.001 ? '' : String(scale);
      measure();
      if (view.laidOut) view.laidOut();
      afterLayout.forEach(function (fn) { fn(); });
    }

    // The list shows the value; a value it lacks gets the one extra entry, reused for the next such value.
    function showInList() {
      if (!list) return;
      var extra = list.querySelector('option[data-extra]');
      var found = Array.prototype.some.call(list.options, function (o) { return !o.hasAttribute('data-extra') && o.value === value; });
      if (found) {
        if (extra) extra.remove();
      } else {
        if (!extra) {
          extra = document.createElement('option');
          extra.setAttribute('data-extra', '');
          list.appendChild(extra);
        }
        extra.value = value;
        extra.textContent = Math.round(scale * 100) + '%';
      }
      list.value = value;
    }

    function set(v, remember) {
      value = String(v);
      layout();
      showInList();
      if (remember !== false && view.remember) view.remember(value);
    }

    // The middle of the view stays where it was.
    function step(dir) {
      var next = null;
      if (dir > 0) {
        for (var i = 0; i < STEPS.length; i++) if (STEPS[i] > scale + 0.01) { next = STEPS[i]; break; }
      } else {
        for (var j = STEPS.length - 1; j >= 0; j--) if (STEPS[j] < scale - 0.01) { next = STEPS[j]; break; }
      }
      if (next === null) return;
      var fx = (desk.scrollLeft + desk.clientWidth / 2) / (desk.scrollWidth || 1);
      var fy = (desk.scrollTop + desk.clientHeight / 2) / (desk.scrollHeight || 1);
      set(String(next));
      desk.scrollLeft = fx * desk.scrollWidth - desk.clientWidth / 2;
      desk.scrollTop = fy * desk.scrollHeight - desk.clientHeight / 2;
    }

    // A pinch moves and scales the page as a picture; the page is laid out once, when the fingers lift.
    var pinch = null;
    function pinchBegin(x, y) {
      if (document.body.classList.contains('printing')) return false;
      var r = page.getBoundingClientRect();
      var w = view.wrap.getBoundingClientRect();
      pinch = {
        scale: scale, x: x, y: y,
        fx: (x - window.scrollX - r.left) / (r.width || 1),
        fy: (y - window.scrollY - r.top) / (r.height || 1),
      };
      view.wrap.style.transformOrigin = (x - window.scrollX - w.left) + 'px ' + (y - window.scrollY - w.top) + 'px';
      return true;
    }
    function pinchMove(ratio, x, y) {
      if (!pinch) return;
      var next = clamp(pinch.scale * ratio, PINCH_MIN, 4);
      view.wrap.style.transform = 'translate(' + (x - pinch.x) + 'px,' + (y - pinch.y) + 'px) scale(' + next / pinch.scale + ')';
    }
    function pinchEnd(ratio, x, y) {
      if (!pinch) return;
      var was = pinch;
      pinch = null;
      view.wrap.style.transform = '';
      view.wrap.style.transformOrigin = '';
      var next = Math.round(clamp(was.scale * ratio, PINCH_MIN, 4) * 100) / 100;
      if (Math.abs(next - was.scale) < 0.01) return;
      set(String(next));
      var r = page.getBoundingClientRect();
      desk.scrollLeft += r.left + was.fx * r.width - (x - window.scrollX);
      desk.scrollTop += r.top + was.fy * r.height - (y - window.scrollY);
    }
    if (ZQ.pinch) ZQ.pinch(desk, { begin: pinchBegin, move: pinchMove, end: pinchEnd });

    var resizeTimer = 0;
    window.addEventListener('resize', function () {
      clearTimeout(resizeTimer);
      resizeTimer = setTimeout(layout, 120);
    });

    if (list) {
      list.addEventListener('change', function () {
        set(list.value);
        if (view.chosen) view.chosen();
      });
    }

    return {
      set: set,
      step: step,
      layout: layout,
      value: function () { return value; },
      scale: function () { return scale; },
      units: function () { return units; },
      afterLayout: function (fn) { afterLayout.push(fn); },
      // Back to a value without remembering it (after printing).
      restore: function (v) { set(v, false); },
      // Printing lays the page out unzoomed: both units are 1 until the zoom is put back.
      unzoom: function () {
        page.style.zoom = '';
        units = { offset: 1, visual: 1 };
      },
    };
  }

  D.pageZoom = pageZoom;
  D.ZOOM_STEPS = STEPS;
})();
