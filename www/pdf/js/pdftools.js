// The mark-up tools' rules as pure functions over annotation records, in a page's view space (points):
// the tool preferences and their defaults, merging text boxes into lines, simplifying strokes, hit
// testing, the boxes of mark-ups, moving and resizing them, shapes from a drag, the width of a text box,
// where a picture or stamp lands, and which pictures an edit record still uses. Nothing here touches the
// page. Loaded after pdfgeom.js. Adds to window.ZQ:
//   pdfTools.prefs(stored) → the tool preferences, stored values over the defaults field by field
//   pdfTools.PALETTE, WIDTHS (per tool), STAMPS [{label, c}], NOTE (icon side), STAMP_SIZE
//   pdfTools.mergeBoxes(boxes) → merged [x, y, w, h] boxes, one per stretch of a text line
//   pdfTools.simplify(points, tolerance) → the points a stroke keeps
//   pdfTools.box(a) → [x, y, w, h];  hit(a, x, y, tol);  topHit(list, x, y, tol) → index or -1
//   pdfTools.moved(a, dx, dy) → a moved copy;  resized(a, handle, x, y) → a resized copy
//   pdfTools.shape(tool, from, to, width, colour, tapped) → the record of a drawn shape
//   pdfTools.textWidth(text, size, x, pageWidth) → a text box's wrapping width
//   pdfTools.picturePlace(size, at, page, field) → {x, y, w, h};  stampPlace(box, at) → {x, y}
//   pdfTools.usedPictures(imgs, texts) → imgs without the keys none of the texts mention
//   pdfTools.countMarks(ann, pages) → the number of mark-ups on those pages
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var P = ZQ.pdf;

  var DEFAULTS = {
    c: { hl: '#ffd400', ul: '#e5332a', st: '#e5332a', pen: '#1f3fbf', marker: '#ffd400', text: '#111111', note: '#ffb000',
      rect: '#e5332a', oval: '#e5332a', line: '#e5332a', arrow: '#e5332a' },
    w: { pen: 2, marker: 12, rect: 2, oval: 2, line: 2, arrow: 2 },
    size: 14,
    keepFields: true,
    forms: true,
  };
  var PALETTE = ['#ffd400', '#6be36b', '#4aa8ff', '#ff6fa8', '#e5332a', '#ff8c1a', '#1f3fbf', '#111111'];
  var WIDTHS = { pen: [1, 2, 4], rect: [1, 2, 4], oval: [1, 2, 4], line: [1, 2, 4], arrow: [1, 2, 4], marker: [8, 14, 22] };
  var STAMPS = [
    { label: 'APPROVED', c: '#15803d' }, { label: 'REVIEWED', c: '#1f3fbf' }, { label: 'REPORTED', c: '#1f3fbf' },
    { label: 'VERIFIED', c: '#15803d' }, { label: 'DRAFT', c: '#64748b' }, { label: 'FINAL', c: '#1f3fbf' },
    { label: 'CONFIDENTIAL', c: '#dc2626' }, { label: 'REJECTED', c: '#dc2626' }, { label: null, c: '#1f3fbf' },
    { label: 'URGENT', c: '#dc2626' },
  ];
  var NOTE = 22;
  var STAMP_SIZE = 16;
  var TAP_SHAPE = { w: 120, h: 80, dx: 90, dy: -60 };
  var SMALLEST_SHAPE = 4;
  var DEEP_FROM = 30;
  var TEXT_MAX = 420;
  var TEXT_MIN = 20;
  var R = P.round2;

  function prefs(stored) {
    var s = stored && typeof stored === 'object' ? stored : {};
    var out = JSON.parse(JSON.stringify(DEFAULTS));
    ['c', 'w'].forEach(function (k) {
      if (s[k] && typeof s[k] === 'object') Object.keys(s[k]).forEach(function (t) { out[k][t] = s[k][t]; });
    });
    ['size', 'keepFields', 'forms'].forEach(function (k) { if (s[k] !== undefined) out[k] = s[k]; });
    return out;
  }

  // ---- text lines ----

  // Boxes that overlap by more than half the smaller height and touch or nearly touch along the line
  // become one; the result is one box per stretch of text on a line.
  function mergeBoxes(boxes) {
    var sorted = boxes.slice().sort(function (a, b) {
      return (a[1] + a[3] / 2) - (b[1] + b[3] / 2) || a[0] - b[0];
    });
    var out = [];
    sorted.forEach(function (b) {
      var last = out[out.length - 1];
      if (last) {
        var overlap = Math.min(last[1] + last[3], b[1] + b[3]) - Math.max(last[1], b[1]);
        var big = Math.max(last[3], b[3]);
        if (overlap > Math.min(last[3], b[3]) / 2 && b[0] <= last[0] + last[2] + 0.8 * big && b[0] + b[2] >= last[0] - 2) {
          var x = Math.min(last[0], b[0]);
          var y = Math.min(last[1], b[1]);
          last[2] = Math.max(last[0] + last[2], b[0] + b[2]) - x;
          last[3] = Math.max(last[1] + last[3], b[1] + b[3]) - y;
          last[0] = x;
          last[1] = y;
          return;
        }
      }
      out.push(b.slice());
    });
    return out.map(function (b) { return b.map(R); });
  }

  // ---- strokes ----

  function segmentDistance(px, py, a, b) {
    var dx = b[0] - a[0];
    var dy = b[1] - a[1];
    var len = dx * dx + dy * dy;
    var t = len ? Math.max(0, Math.min(1, ((px - a[0]) * dx + (py - a[1]) * dy) / len)) : 0;
    return Math.hypot(px - (a[0] + t * dx), py - (a[1] + t * dy));
  }

  // Ramer–Douglas–Peucker: the point farthest from the chord stays when it is farther than the
  // tolerance, and each half is simplified in turn; the ends always stay.
  function simplify(points, tolerance) {
    if (points.length < 3) return points.slice();
    var keep = new Array(points.length);
    keep[0] = keep[points.length - 1] = true;
    var spans = [[0, points.length - 1]];
    while (spans.length) {
      var s = spans.pop();
      var far = -1;
      var most = tolerance;
      for (var i = s[0] + 1; i < s[1]; i++) {
        var d = segmentDistance(points[i][0], points[i][1], points[s[0]], points[s[1]]);
        if (d > most) {
          most = d;
          far = i;
        }
      }
      if (far < 0) continue;
      keep[far] = true;
      spans.push([s[0], far], [far, s[1]]);
    }
    return points.filter(function (p, i) { return keep[i]; });
  }

  // ---- boxes and hits ----

  function box(a) {
    switch (a.t) {
      case 'hl':
      case 'ul':
      case 'st': {
        var pts = [];
        P.boxesOf(a).forEach(function (r) { pts.push([r[0], r[1]], [r[0] + r[2], r[1] + r[3]]); });
        return pts.length ? P.bounds(pts) : [0, 0, 0, 0];
      }
      case 'ink': {
        var ink = P.pointsOf(a);
        if (!ink.length) return [0, 0, 0, 0];
        var b = P.bounds(ink);
        var half = (a.w || 1) / 2;
        return [b[0] - half, b[1] - half, b[2] + 2 * half, b[3] + 2 * half];
      }
      case 'line':
      case 'arrow':
        return P.bounds([[a.x1, a.y1], [a.x2, a.y2]]);
      case 'text':
        return [a.x, a.y, a.w, P.textBox(a).h];
      case 'note':
        return [a.x, a.y, NOTE, NOTE];
      default:
        return [a.x, a.y, a.w, a.h];
    }
  }

  function inside(r, x, y, grow) {
    return x >= r[0] - grow && x <= r[0] + r[2] + grow && y >= r[1] - grow && y <= r[1] + r[3] + grow;
  }

  function hit(a, x, y, tol) {
    switch (a.t) {
      case 'ink': {
        var p = P.pointsOf(a);
        var reach = (a.w || 1) / 2 + tol;
        if (p.length === 1) return Math.hypot(x - p[0][0], y - p[0][1]) <= reach;
        for (var i = 1; i < p.length; i++) if (segmentDistance(x, y, p[i - 1], p[i]) <= reach) return true;
        return false;
      }
      case 'line':
      case 'arrow':
        return segmentDistance(x, y, [a.x1, a.y1], [a.x2, a.y2]) <= (a.w || 1) / 2 + tol;
      case 'hl':
      case 'ul':
      case 'st':
        return P.boxesOf(a).some(function (r) { return inside(r, x, y, tol); });
      case 'rect':
      case 'oval': {
        var b = box(a);
        if (!inside(b, x, y, tol)) return false;
        if (a.fill || b[2] < DEEP_FROM || b[3] < DEEP_FROM) return true;
        var edge = tol + (a.lw || 1);
        return Math.min(x - b[0], b[0] + b[2] - x, y - b[1], b[1] + b[3] - y) <= edge;
      }
      default:
        return inside(box(a), x, y, tol);
    }
  }

  function topHit(list, x, y, tol) {
    for (var i = (list || []).length - 1; i >= 0; i--) if (list[i] && hit(list[i], x, y, tol)) return i;
    return -1;
  }

  // ---- changing one ----

  function copy(a) {
    return JSON.parse(JSON.stringify(a));
  }

  function moved(a, dx, dy) {
    var b = copy(a);
    if (b.rects) b.rects = P.boxesOf(b).map(function (r) { return [R(r[0] + dx), R(r[1] + dy), r[2], r[3]]; });
    if (b.pts) b.pts = P.pointsOf(b).map(function (p) { return [R(p[0] + dx), R(p[1] + dy)]; });
    ['x', 'x1', 'x2'].forEach(function (k) { if (typeof b[k] === 'number') b[k] = R(b[k] + dx); });
    ['y', 'y1', 'y2'].forEach(function (k) { if (typeof b[k] === 'number') b[k] = R(b[k] + dy); });
    return b;
  }

  // handle: "end1" or "end2" for a line's ends, else the frame's bottom-right corner.
  function resized(a, handle, x, y) {
    var b = copy(a);
    switch (a.t) {
      case 'line':
      case 'arrow':
        if (handle === 'end1') {
          b.x1 = R(x);
          b.y1 = R(y);
        } else {
          b.x2 = R(x);
          b.y2 = R(y);
        }
        return b;
      case 'ink': {
        var o = box(a);
        var sx = o[2] > 0 ? Math.max(0.05, (x - o[0]) / o[2]) : 1;
        var sy = o[3] > 0 ? Math.max(0.05, (y - o[1]) / o[3]) : 1;
        b.pts = P.pointsOf(a).map(function (p) { return [R(o[0] + (p[0] - o[0]) * sx), R(o[1] + (p[1] - o[1]) * sy)]; });
        return b;
      }
      case 'text':
        b.w = R(Math.max(TEXT_MIN, x - a.x));
        return b;
      case 'img':
      case 'stamp': {
        var k = Math.max(0.05, (x - a.x) / a.w);
        b.w = R(a.w * k);
        b.h = R(a.h * k);
        if (a.t === 'stamp') b.size = R(a.size * k);
        return b;
      }
      case 'rect':
      case 'oval':
        b.w = R(Math.max(8, x - a.x));
        b.h = R(Math.max(8, y - a.y));
        return b;
      default:
        return b;
    }
  }

  // A tap, or a shape too small to be meant, gives a shape of the usual size at the point.
  function shape(tool, from, to, width, colour) {
    var dx = to[0] - from[0];
    var dy = to[1] - from[1];
    if (tool === 'line' || tool === 'arrow') {
      var end = Math.hypot(dx, dy) < SMALLEST_SHAPE ? [from[0] + TAP_SHAPE.dx, from[1] + TAP_SHAPE.dy] : to;
      return { t: tool, x1: R(from[0]), y1: R(from[1]), x2: R(end[0]), y2: R(end[1]), c: colour, w: width };
    }
    var small = Math.abs(dx) < SMALLEST_SHAPE || Math.abs(dy) < SMALLEST_SHAPE;
    var b = small ? [from[0], from[1], TAP_SHAPE.w, TAP_SHAPE.h] : [Math.min(from[0], to[0]), Math.min(from[1], to[1]), Math.abs(dx), Math.abs(dy)];
    return { t: tool, x: R(b[0]), y: R(b[1]), w: R(b[2]), h: R(b[3]), c: colour, lw: width, fill: false };
  }

  // The widest typed line plus a little, within the page's right edge and never wider than 420.
  function textWidth(text, size, x, pageWidth) {
    var widest = TEXT_MIN;
    String(text).split('\n').forEach(function (line) { widest = Math.max(widest, P.measure(line, size)); });
    return R(Math.max(TEXT_MIN, Math.min(widest + 4, pageWidth - x - 6, TEXT_MAX)));
  }

  function keepIn(v, size, room) {
    return Math.max(0, Math.min(v, room - size));
  }

  // size {w, h} in points; at [x, y] the tap; page {w, h}; field [x, y, w, h] a signature field's box.
  function picturePlace(size, at, page, field) {
    var w = size.w;
    var h = size.h;
    var x;
    var y;
    if (field) {
      var k = Math.min(field[2] / w, field[3] / h);
      w *= k;
      h *= k;
      x = field[0] + (field[2] - w) / 2;
      y = field[1] + (field[3] - h) / 2;
    } else {
      var down = Math.min(1, page.w * 0.8 / w);
      w *= down;
      h *= down;
      x = at[0] - w / 2;
      y = at[1] - h / 2;
    }
    return { x: R(keepIn(x, w, page.w)), y: R(keepIn(y, h, page.h)), w: R(w), h: R(h) };
  }

  function stampPlace(b, at) {
    return { x: R(Math.max(0, at[0] - b.w / 2)), y: R(Math.max(0, at[1] - b.h / 2)) };
  }

  // A picture stays while an annotation, or a state undo or redo can bring back, names its key.
  function usedPictures(imgs, texts) {
    var out = {};
    Object.keys(imgs || {}).forEach(function (k) {
      var quoted = JSON.stringify(k);
      if (texts.some(function (t) { return t.indexOf(quoted) >= 0; })) out[k] = imgs[k];
    });
    return out;
  }

  // Mark-ups kept for page entries that are gone (undo may bring a page back) are not counted.
  function countMarks(ann, pages) {
    var n = 0;
    (pages || []).forEach(function (e) {
      var list = e && ann && ann[e.u];
      if (Array.isArray(list)) n += list.filter(Boolean).length;
    });
    return n;
  }

  ZQ.pdfTools = {
    prefs: prefs,
    PALETTE: PALETTE,
    WIDTHS: WIDTHS,
    STAMPS: STAMPS,
    NOTE: NOTE,
    STAMP_SIZE: STAMP_SIZE,
    mergeBoxes: mergeBoxes,
    simplify: simplify,
    box: box,
    hit: hit,
    topHit: topHit,
    moved: moved,
    resized: resized,
    shape: shape,
    textWidth: textWidth,
    picturePlace: picturePlace,
    stampPlace: stampPlace,
    usedPictures: usedPictures,
    countMarks: countMarks,
  };
})();
