// Pointer gestures on the pages, one tool at a time: selecting, moving and resizing mark-ups; pen and
// marker strokes; the eraser; marking text by dragging over it; drawing shapes; placing text boxes, notes,
// pictures and stamps; and, in read mode, a click that picks a mark-up. Previews are drawn in the page's
// UI layer in view space; every finished gesture is one undo step at most.
// Loaded after pdfview.js, pdftools.js and pdfselect.js, before editor.js, which calls init(ed).
// Adds to window.ZQ:
//   pdfGesture.init(ed)
//   pdfGesture.charAt(rects, x) → the offset in a run of character boxes nearest to x (pure)
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var P = ZQ.pdf;
  var T = ZQ.pdfTools;
  var SVGNS = 'http://www.w3.org/2000/svg';
  var MOVED_TOUCH = 6;
  var MOVED_MOUSE = 3;
  var POINT_SPACING = 0.7;
  var SIMPLIFY = 0.35;
  var SELECT_TOL = 8;
  var ERASE_TOL = 6;
  var TEXT_TOL = 4;
  var SMALLEST_AREA = 3;
  var PENCIL_TOAST_MS = 2500;
  var FINGERS_ANY_TOOL = { select: true, place: true, text: true, note: true };

  // The offset before the first character whose middle lies right of x.
  function charAt(rects, x) {
    for (var k = 0; k < rects.length; k++) if (x < rects[k].left + rects[k].width / 2) return k;
    return rects.length;
  }

  function charRects(node) {
    var out = [];
    var r = document.createRange();
    for (var k = 0; k < node.length; k++) {
      r.setStart(node, k);
      r.setEnd(node, k + 1);
      out.push(r.getBoundingClientRect());
    }
    return out;
  }

  function init(ed) {
    var scroller = document.getElementById('view');
    var g = null;           // the running gesture
    var pointers = {};
    var pencilSeen = false;

    function z() {
      return ed.view.zoom();
    }

    // ---- text under the pointer ----

    // The text node and offset nearest to a screen point on a page's text layer: the piece under it, or
    // the nearest piece on the same line within two line heights of it; null when there is no text there.
    function textAt(i, cx, cy) {
      var l = ed.view.layers(i);
      if (!l || !l.text) return null;
      var best = null;
      var bestGap = Infinity;
      Array.prototype.forEach.call(l.text.querySelectorAll('span'), function (span) {
        var node = span.firstChild;
        if (!node || node.nodeType !== 3 || !node.length) return;
        var r = span.getBoundingClientRect();
        if (cy < r.top - 2 || cy > r.bottom + 2) return;
        var gap = cx < r.left ? r.left - cx : cx > r.right ? cx - r.right : 0;
        if (gap < bestGap && gap <= 2 * r.height) {
          bestGap = gap;
          best = node;
        }
      });
      if (!best) return null;
      return { node: best, offset: charAt(charRects(best), cx) };
    }

    function rangeBetween(a, b) {
      var r = document.createRange();
      r.setStart(a.node, a.offset);
      r.collapse(true);
      if (r.comparePoint(b.node, b.offset) >= 0) r.setEnd(b.node, b.offset);
      else r.setStart(b.node, b.offset);
      return r;
    }

    // ---- previews ----

    function preview(i, markup) {
      clearPreview();
      var l = ed.view.layers(i);
      if (!l || !l.ui) return;
      var grp = document.createElementNS(SVGNS, 'g');
      grp.setAttribute('class', 'pre');
      grp.innerHTML = markup;
      l.ui.appendChild(grp);
      g.previewOn = i;
    }

    function clearPreview() {
      if (!g || g.previewOn == null) return;
      var l = ed.view.layers(g.previewOn);
      var old = l && l.ui && l.ui.querySelector('.pre');
      if (old) old.remove();
      g.previewOn = null;
    }

    function boxSvg(b, c) {
      return '<rect x="' + b[0] + '" y="' + b[1] + '" width="' + b[2] + '" height="' + b[3] + '" fill="' + c + '" fill-opacity="0.3" stroke="' + c +
        '" stroke-width="1" vector-effect="non-scaling-stroke" stroke-dasharray="4 3"/>';
    }

    function area(a, b) {
      return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1])];
    }

    // ---- each tool ----

    function textRange(ev) {
      if (!g.from) return null;
      var j = ed.view.pageAt(ev.clientX, ev.clientY);
      var to = j >= 0 ? textAt(j, ev.clientX, ev.clientY) : null;
      if (!to) return null;
      var r = rangeBetween(g.from, to);
      return r.collapsed ? null : r;
    }

    var TOOLS = {
      select: {
        press: function (pt) {
          var h = ed.handleAt(g.i, pt);
          if (h) {
            // The mark-up's own corner follows the pointer, wherever on the handle it was pressed.
            g.mode = 'resize';
            g.handle = h.name;
            g.grab = [pt[0] - h.at[0] + h.inset, pt[1] - h.at[1] + h.inset];
            g.orig = ed.get(g.i, ed.sel.id);
            return;
          }
          var k = T.topHit(ed.marks(g.i), pt[0], pt[1], SELECT_TOL / z());
          if (k < 0) {
            ed.drop();
            return;
          }
          g.mode = 'move';
          g.orig = ed.marks(g.i)[k];
          ed.select(g.i, g.orig.id);
        },
        drag: function (pt) {
          if (!g.orig) return;
          if (!g.stepped) {
            ed.history.step();
            g.stepped = true;
          }
          ed.hideSelBar();
          ed.put(g.i, g.mode === 'resize' ? T.resized(g.orig, g.handle, pt[0] - g.grab[0], pt[1] - g.grab[1])
            : T.moved(g.orig, pt[0] - g.start[0], pt[1] - g.start[1]));
        },
        release: function () {
          if (g.stepped) ed.history.changed();
          if (ed.sel) ed.showSelection();
        },
      },
      ink: {
        press: function (pt, ev) {
          g.pts = [pt];
          g.last = [ev.clientX, ev.clientY];
        },
        drag: function (pt, ev) {
          var events = ev.getCoalescedEvents ? ev.getCoalescedEvents() : [];
          (events.length ? events : [ev]).forEach(function (e) {
            if (Math.hypot(e.clientX - g.last[0], e.clientY - g.last[1]) <= POINT_SPACING) return;
            g.last = [e.clientX, e.clientY];
            g.pts.push(ed.view.toView(g.i, e.clientX, e.clientY));
          });
          var c = ZQ.pdfMarks.hex(ed.colour(g.tool));
          preview(g.i, '<path d="' + P.inkPath(g.pts) + '" fill="none" stroke="' + c + '" stroke-width="' + ed.width(g.tool) +
            '" stroke-opacity="' + (g.tool === 'marker' ? 0.4 : 1) + '" stroke-linecap="round" stroke-linejoin="round"/>');
        },
        release: function () {
          var pts = T.simplify(g.pts, SIMPLIFY / z()).map(function (p) { return [P.round2(p[0]), P.round2(p[1])]; });
          ed.add(g.i, { t: 'ink', pts: pts, c: ed.colour(g.tool), w: ed.width(g.tool), o: g.tool === 'marker' ? 0.4 : 1 });
        },
        cancel: true,
      },
      eraser: {
        press: function (pt) { erase(g.i, pt); },
        drag: function (pt, ev) {
          var j = ed.view.pageAt(ev.clientX, ev.clientY);
          if (j >= 0) erase(j, ed.view.toView(j, ev.clientX, ev.clientY));
        },
        release: function () { if (g.stepped) ed.history.changed(); },
      },
      mark: {
        press: function (pt, ev) { g.from = textAt(g.i, ev.clientX, ev.clientY); },
        drag: function (pt, ev) {
          var c = ZQ.pdfMarks.hex(ed.colour(g.tool));
          var r = textRange(ev);
          var boxes = r ? ZQ.pdfSelect.viewBoxes(Array.prototype.slice.call(r.getClientRects()), function (x, y) {
            return ed.view.toView(g.i, x, y);
          }, ed.view.size(g.i)) : [];
          preview(g.i, (boxes.length ? boxes : [area(g.start, pt)]).map(function (b) { return boxSvg(b, c); }).join(''));
        },
        release: function (pt, ev) {
          if (!g.moved) {
            var k = T.topHit(ed.marks(g.i), pt[0], pt[1], TEXT_TOL / z());
            if (k >= 0) {
              ed.setTool('select');
              ed.select(g.i, ed.marks(g.i)[k].id);
            }
            return;
          }
          var r = textRange(ev);
          if (r && ed.markRange(r, g.tool)) return;
          var b = area(g.start, pt).map(P.round2);
          if (b[2] >= SMALLEST_AREA && b[3] >= SMALLEST_AREA) ed.add(g.i, { t: g.tool, rects: [b], c: ed.colour(g.tool) });
        },
      },
      shape: {
        drag: function (pt) {
          var a = T.shape(g.tool, g.start, pt, ed.width(g.tool), ed.colour(g.tool));
          preview(g.i, ZQ.pdfMarks.one(a).svg);
        },
        release: function (pt) {
          ed.add(g.i, T.shape(g.tool, g.start, g.moved ? pt : g.start, ed.width(g.tool), ed.colour(g.tool)), { select: true });
        },
      },
      tap: {
        release: function (pt) {
          if (g.moved) return;
          if (g.tool === 'text') ed.editText(g.i, null, pt);
          else if (g.tool === 'note') ed.editNote(g.i, null, pt);
          else if (g.tool === 'place') ed.place(g.i, pt);
        },
      },
    };

    var KIND = { select: 'select', pen: 'ink', marker: 'ink', eraser: 'eraser', hl: 'mark', ul: 'mark', st: 'mark',
      rect: 'shape', oval: 'shape', line: 'shape', arrow: 'shape', text: 'tap', note: 'tap', place: 'tap' };

    function erase(i, pt) {
      var k = T.topHit(ed.marks(i), pt[0], pt[1], ERASE_TOL / z());
      if (k < 0) return;
      if (!g.stepped) {
        ed.history.step();
        g.stepped = true;
      }
      ed.remove(i, ed.marks(i)[k].id, { noStep: true });
    }

    // ---- the gesture ----

    // A stroke the system cancels is dropped; every other gesture ends as released. The handlers read
    // the gesture from g until they return.
    function end(ev, cancelled) {
      if (!g || ev.pointerId !== g.id) return;
      var handler = TOOLS[g.kind];
      clearPreview();
      ed.busy = false;
      try {
        if (handler.release && !(cancelled && handler.cancel)) handler.release(ed.view.toView(g.i, ev.clientX, ev.clientY), ev);
      } finally {
        g = null;
      }
    }

    scroller.addEventListener('pointerdown', function (ev) {
      pointers[ev.pointerId] = true;
      if (g && Object.keys(pointers).length > 1) {
        // A second finger pinches or scrolls: the gesture under way stops where it is.
        clearPreview();
        if (g.stepped) ed.history.changed();
        g = null;
        ed.busy = false;
        return;
      }
      if (ed.tool === 'read' || ev.button !== 0 || g) return;
      var kind = KIND[ed.tool];
      if (!kind) return;
      if (ev.pointerType === 'pen' && !pencilSeen) {
        pencilSeen = true;
        ZQ.toast('Apple Pencil draws; fingers scroll', PENCIL_TOAST_MS);
      }
      if (ev.pointerType === 'touch' && pencilSeen && !FINGERS_ANY_TOOL[ed.tool]) return;
      var i = ed.view.pageAt(ev.clientX, ev.clientY);
      if (i < 0) {
        if (ed.tool === 'select') ed.drop();
        return;
      }
      ev.preventDefault();
      var sel = window.getSelection();
      if (sel) sel.removeAllRanges();
      try { scroller.setPointerCapture(ev.pointerId); } catch (e) { /* the gesture still runs */ }
      var pt = ed.view.toView(i, ev.clientX, ev.clientY);
      g = { id: ev.pointerId, kind: kind, tool: ed.tool, i: i, start: pt, client: [ev.clientX, ev.clientY], moved: false,
        far: ev.pointerType === 'touch' ? MOVED_TOUCH : MOVED_MOUSE, previewOn: null };
      ed.busy = true;
      if (TOOLS[kind].press) TOOLS[kind].press(pt, ev);
    });

    scroller.addEventListener('pointermove', function (ev) {
      if (!g || ev.pointerId !== g.id) return;
      if (!g.moved && Math.hypot(ev.clientX - g.client[0], ev.clientY - g.client[1]) <= g.far) return;
      g.moved = true;
      var handler = TOOLS[g.kind];
      if (handler.drag) handler.drag(ed.view.toView(g.i, ev.clientX, ev.clientY), ev);
    });

    function lift(ev, cancelled) {
      delete pointers[ev.pointerId];
      end(ev, cancelled);
    }
    scroller.addEventListener('pointerup', function (ev) { lift(ev, false); });
    scroller.addEventListener('pointercancel', function (ev) { lift(ev, true); });

    // Read mode: a click that is not a text selection picks the mark-up under it, opening a note.
    scroller.addEventListener('click', function (ev) {
      if (ed.tool !== 'read') return;
      var s = window.getSelection();
      if (s && !s.isCollapsed && s.toString().trim()) return;
      var i = ed.view.pageAt(ev.clientX, ev.clientY);
      if (i < 0) {
        ed.drop();
        return;
      }
      var pt = ed.view.toView(i, ev.clientX, ev.clientY);
      var k = T.topHit(ed.marks(i), pt[0], pt[1], TEXT_TOL / z());
      if (k < 0) {
        ed.drop();
        return;
      }
      var a = ed.marks(i)[k];
      ed.select(i, a.id);
      if (a.t === 'note') ed.editNote(i, a);
    });

    scroller.addEventListener('dblclick', function (ev) {
      if (!ed.sel || (ed.tool !== 'read' && ed.tool !== 'select')) return;
      var a = ed.get(ed.sel.i, ed.sel.id);
      if (!a || (a.t !== 'text' && a.t !== 'note')) return;
      var pt = ed.view.toView(ed.sel.i, ev.clientX, ev.clientY);
      if (!T.hit(a, pt[0], pt[1], TEXT_TOL / z())) return;
      if (a.t === 'text') ed.editText(ed.sel.i, a);
      else ed.editNote(ed.sel.i, a);
    });
  }

  ZQ.pdfGesture = { init: init, charAt: charAt };
})();
