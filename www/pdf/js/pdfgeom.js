// Geometry shared by the PDF page view and the finished PDF, so that what is drawn on screen and what is
// written into the file agree: measuring and wrapping text, the boxes of text boxes and stamps, rounded
// frames, pen strokes, arrow heads and the page's view space. Needs nothing loaded first (a canvas for
// measuring text is made on first use). Adds to window.ZQ.pdf:
//   A4 {w, h}, FONT, LINE, ASC        blank page size (pt), the text face, line height and first baseline (× size)
//   measure(text, size, bold)         width in points
//   wrap(text, size, width, bold)     the lines, broken where the screen and the file both break them
//   wrapWith(measure, text, size, width, bold)   the same with any measure
//   textBox(a) → {lines, h};  stampBox(label, size) → {w, h}
//   roundRect(x, y, w, h, r), inkPath(points)   SVG path data
//   arrowHead(a) → [[x, y], [x, y]]
//   viewToPdf(transform) → the matrix taking view space to the page's own space (inverse of the viewport's)
//   apply(m, x, y) → [x, y];  bounds(points) → [x, y, w, h]
//   colour(c) → [r, g, b] in 0…1 ("#rrggbb" or "rrggbb"; anything else black);  round2(v)  to 0.01
//   boxesOf(a), pointsOf(a)   a text mark's boxes and a stroke's points, only those that are boxes and points
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var P = ZQ.pdf = ZQ.pdf || {};

  var FONT = 'Helvetica, Arial, sans-serif';
  var LINE = 1.25;
  var ASC = 0.86;

  function round2(v) {
    return Math.round(v * 100) / 100;
  }

  var measurer = null;
  function measure(text, size, bold) {
    if (!measurer) measurer = document.createElement('canvas').getContext('2d');
    measurer.font = (bold ? 'bold ' : '') + size + 'px ' + FONT;
    return measurer.measureText(String(text)).width;
  }

  // The longest start of a word that fits, at least one character.
  function fittingStart(word, size, width, bold, m) {
    var lo = 1;
    var hi = word.length;
    while (lo < hi) {
      var mid = Math.ceil((lo + hi) / 2);
      if (m(word.slice(0, mid), size, bold) <= width) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  function wrapParagraph(text, size, width, bold, m) {
    var lines = [];
    var line = '';
    var pieces = text.match(/\s+|\S+/g) || [];
    pieces.forEach(function (piece) {
      if (/^\s/.test(piece)) {
        line += piece;
        return;
      }
      var tried = line + piece;
      if (line.replace(/\s+$/, '') && m(tried.replace(/\s+$/, ''), size, bold) > width) {
        lines.push(line.replace(/\s+$/, ''));
        line = piece;
      } else {
        line = tried;
      }
      // One word wider than the line is broken after its longest start that fits.
      while (line.length > 1 && m(line, size, bold) > width) {
        var keep = fittingStart(line, size, width, bold, m);
        lines.push(line.slice(0, keep));
        line = line.slice(keep);
      }
    });
    lines.push(line);
    return lines;
  }

  function wrapWith(m, text, size, width, bold) {
    var out = [];
    String(text == null ? '' : text).split('\n').forEach(function (para) {
      if (!(width > 0)) out.push(para);
      else out.push.apply(out, wrapParagraph(para, size, width, bold, m));
    });
    return out;
  }

  function wrap(text, size, width, bold) {
    return wrapWith(measure, text, size, width, bold);
  }

  function textBox(a) {
    var lines = wrap(a.text, a.size, a.w);
    return { lines: lines, h: Math.max(1, lines.length) * a.size * LINE + a.size * 0.2 };
  }

  function stampBox(label, size) {
    return { w: measure(label, size, true) + size * 1.4, h: size * 1.9 };
  }

  function n(v) {
    return String(round2(v));
  }

  function roundRect(x, y, w, h, r) {
    r = Math.max(0, Math.min(r, w / 2, h / 2));
    return 'M' + n(x + r) + ' ' + n(y) + 'H' + n(x + w - r) + 'Q' + n(x + w) + ' ' + n(y) + ' ' + n(x + w) + ' ' + n(y + r) +
      'V' + n(y + h - r) + 'Q' + n(x + w) + ' ' + n(y + h) + ' ' + n(x + w - r) + ' ' + n(y + h) +
      'H' + n(x + r) + 'Q' + n(x) + ' ' + n(y + h) + ' ' + n(x) + ' ' + n(y + h - r) +
      'V' + n(y + r) + 'Q' + n(x) + ' ' + n(y) + ' ' + n(x + r) + ' ' + n(y) + 'Z';
  }

  // Straight segments for one or two points (a lone point becomes a dot), else quadratic curves through
  // the midpoints, each middle point the control of its curve.
  function inkPath(points) {
    var p = (points || []).map(function (q) { return [round2(q[0]), round2(q[1])]; });
    if (!p.length) return '';
    if (p.length === 1) return 'M' + n(p[0][0]) + ' ' + n(p[0][1]) + 'L' + n(p[0][0] + 0.01) + ' ' + n(p[0][1]);
    if (p.length === 2) return 'M' + n(p[0][0]) + ' ' + n(p[0][1]) + 'L' + n(p[1][0]) + ' ' + n(p[1][1]);
    var d = 'M' + n(p[0][0]) + ' ' + n(p[0][1]);
    for (var i = 1; i < p.length - 1; i++) {
      var mx = (p[i][0] + p[i + 1][0]) / 2;
      var my = (p[i][1] + p[i + 1][1]) / 2;
      d += 'Q' + n(p[i][0]) + ' ' + n(p[i][1]) + ' ' + n(mx) + ' ' + n(my);
    }
    var last = p[p.length - 1];
    return d + 'L' + n(last[0]) + ' ' + n(last[1]);
  }

  function arrowHead(a) {
    var angle = Math.atan2(a.y2 - a.y1, a.x2 - a.x1);
    var len = Math.max(8, (a.w || 0) * 4);
    return [angle + 0.45, angle - 0.45].map(function (t) {
      return [a.x2 - len * Math.cos(t), a.y2 - len * Math.sin(t)];
    });
  }

  function viewToPdf(t) {
    var det = t[0] * t[3] - t[1] * t[2];
    return [t[3] / det, -t[1] / det, -t[2] / det, t[0] / det,
      (t[2] * t[5] - t[3] * t[4]) / det, (t[1] * t[4] - t[0] * t[5]) / det];
  }

  function apply(m, x, y) {
    return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
  }

  function bounds(points) {
    var xs = points.map(function (p) { return p[0]; });
    var ys = points.map(function (p) { return p[1]; });
    var x = Math.min.apply(null, xs);
    var y = Math.min.apply(null, ys);
    return [x, y, Math.max.apply(null, xs) - x, Math.max.apply(null, ys) - y];
  }

  function colour(c) {
    var m = /^#?([0-9a-f]{6})$/i.exec(String(c == null ? '' : c).trim());
    if (!m) return [0, 0, 0];
    var v = parseInt(m[1], 16);
    return [(v >> 16 & 255) / 255, (v >> 8 & 255) / 255, (v & 255) / 255];
  }

  // Records may come from a damaged or older store: what is not a box or a point is not drawn.
  function boxesOf(a) {
    return Array.isArray(a.rects) ? a.rects.filter(function (r) { return Array.isArray(r) && r.length >= 4; }) : [];
  }

  function pointsOf(a) {
    return Array.isArray(a.pts) ? a.pts.filter(function (p) { return Array.isArray(p) && p.length >= 2; }) : [];
  }

  Object.assign(P, {
    boxesOf: boxesOf,
    pointsOf: pointsOf,
    A4: { w: 595.28, h: 841.89 },
    FONT: FONT,
    LINE: LINE,
    ASC: ASC,
    measure: measure,
    wrap: wrap,
    wrapWith: wrapWith,
    textBox: textBox,
    stampBox: stampBox,
    roundRect: roundRect,
    inkPath: inkPath,
    arrowHead: arrowHead,
    viewToPdf: viewToPdf,
    apply: apply,
    bounds: bounds,
    colour: colour,
    round2: round2,
  });
})();
