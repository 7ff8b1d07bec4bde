// Where printed pages start, and the faint marks drawn there in the page's margins. The document is one
// continuous page on screen; these positions are the same ones printing cuts at. Everything here only
// reads positions the engine has already laid out. Loaded after timing.js. Adds to ZQ.docEd:
//   pageStarts(ed, textHeight, units) → [px]  the top of every page after the first, in CSS px at zoom 1
//     from the top of ed; units {offset, visual}: engine units per CSS px of layout offsets and of boxes
//   pageMarks(view) → {schedule(), draw(), forget()}
//     view {ed, page, box (the marks' holder), units()}; the marks are hidden while the body has "nobreaks"
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var D = ZQ.docEd;
  var SLACK = 0.5;
  var MAX_ROUNDS = 20000;
  var A4_RATIO = 841.9 / 595.3;
  var MARK_WAIT_MS = 900;
  var MARK_QUIET_MS = 600;
  var MARK_IDLE_MS = 1500;

  function pageStarts(ed, ch, units) {
    var edTop = ed.getBoundingClientRect().top;
    var offset = units.offset || 1;
    var visual = units.visual || 1;
    function top(el) { return el.offsetTop / offset; }
    function bottom(el) { return (el.offsetTop + el.offsetHeight) / offset; }
    function box(el) {
      var r = el.getBoundingClientRect();
      return { top: (r.top - edTop) / visual, bottom: (r.bottom - edTop) / visual };
    }

    // The top of the first line (or picture) inside el that ends below the limit, or null.
    function lineSplit(el, limit) {
      var best = null;
      var doc = el.ownerDocument;
      var walker = doc.createTreeWalker(el, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
      var range = doc.createRange();
      while (walker.nextNode()) {
        var n = walker.currentNode;
        var rects;
        if (n.nodeType === 1) {
          if (n.localName !== 'img') continue;
          rects = [n.getBoundingClientRect()];
        } else {
          if (!/\S/.test(n.data)) continue;
          range.selectNodeContents(n);
          rects = range.getClientRects();
        }
        var first = null;
        for (var i = 0; i < rects.length; i++) {
          var r = rects[i];
          if (!r.height) continue;
          var t = (r.top - edTop) / visual;
          var b = (r.bottom - edTop) / visual;
          if (first === null) first = t;
          if (b > limit + SLACK && (best === null || t < best)) best = t;
        }
        if (best !== null && first !== null && first > limit) break;
      }
      return best;
    }

    function splitTable(table, limit) {
      var rows = table.rows;
      for (var i = 0; i < rows.length; i++) {
        var r = box(rows[i]);
        if (r.bottom > limit + SLACK) return r.top;
      }
      return limit;
    }

    function splitList(list, limit) {
      for (var item = list.firstElementChild; item; item = item.nextElementSibling) {
        if (item.localName !== 'li') continue;
        var r = box(item);
        if (r.bottom <= limit + SLACK) continue;
        if (r.top >= limit) return r.top;
        var line = lineSplit(item, limit);
        return line === null ? r.top : line;
      }
      return limit;
    }

    function splitPoint(block, limit) {
      var tag = block.localName;
      if (tag === 'hr' || block.classList.contains('keep')) return top(block);
      if (tag === 'table') return splitTable(block, limit);
      if (tag === 'ul' || tag === 'ol') return splitList(block, limit);
      var line = lineSplit(block, limit);
      return line === null ? top(block) : line;
    }

    var starts = [];
    var current = 0;
    var rounds = 0;
    var block = ed.firstElementChild;
    while (block && rounds++ < MAX_ROUNDS) {
      var limit = current + ch;
      var t = top(block);
      if (block.localName === 'hr' && block.classList.contains('pb') && t < limit) {
        current = bottom(block);
        starts.push(current);
        block = block.nextElementSibling;
        continue;
      }
      if (bottom(block) <= limit + SLACK) {
        block = block.nextElementSibling;
        continue;
      }
      var start = t >= limit ? t : splitPoint(block, limit);
      // Nothing would move to the next page: cut at the full page height so the count always advances.
      if (start <= current + 1) start = limit;
      starts.push(start);
      current = start;
    }
    return starts;
  }

  function pageMarks(view) {
    var signature = '';
    var key = '';
    var drawn = false;
    var timer = D.timing.later(MARK_WAIT_MS, MARK_QUIET_MS, MARK_IDLE_MS, draw);

    function draw() {
      if (document.body.classList.contains('nobreaks') || document.body.classList.contains('pdfmode')) return;
      var units = view.units();
      var page = view.page;
      var ed = view.ed;
      var style = getComputedStyle(page);
      var width = page.clientWidth / units.offset;
      var height = width * A4_RATIO;
      var mt = parseFloat(style.paddingTop) || 0;
      var ch = height - mt - (parseFloat(style.paddingBottom) || 0);
      if (ch <= 50) return;
      var sig = [ed.offsetHeight, ed.childElementCount, Math.round(width), Math.round(ch)].join(',');
      if (sig === signature && drawn) return;
      signature = sig;
      var starts = pageStarts(ed, ch, units);
      var k = Math.round(mt) + ':' + starts.map(Math.round).join(',');
      drawn = true;
      if (k === key) return;
      key = k;
      place(view.box, mt, starts);
    }

    function place(box, mt, starts) {
      box.style.top = mt + 'px';
      while (box.children.length > starts.length) box.lastElementChild.remove();
      while (box.children.length < starts.length) {
        var mark = document.createElement('div');
        mark.className = 'pmark';
        var label = document.createElement('span');
        label.textContent = 'Page ' + (box.children.length + 2);
        mark.appendChild(label);
        box.appendChild(mark);
      }
      starts.forEach(function (s, i) {
        var at = s.toFixed(1) + 'px';
        var mark = box.children[i];
        if (mark.style.top !== at) mark.style.top = at;
      });
    }

    function forget() {
      signature = '';
      key = '';
    }

    return {
      schedule: function () { timer.start(); },
      draw: draw,
      forget: forget,
      redraw: function () {
        forget();
        timer.cancel();
        draw();
      },
    };
  }

  D.pageStarts = pageStarts;
  D.pageMarks = pageMarks;
})();
