// Shape geometry as SVG markup: the outline of every built-in kind, freeform paths, lines with their
// arrowheads, gradient paints and mirrored shapes. Pure functions of an element (and the open deck's theme
// through col): no page access. Colours, path data and ids from a record are checked before they are
// written, so a record cannot put anything into the page but its shape.
// Loaded after slides.js. Adds to window.ZQSlides:
//   safeColour(c)        a CSS colour when c is a plain one (#hex or a colour word), else null
//   outline(kind, w, h)  the SVG element(s) of a kind's outline in a w × h box, without paint
//   linePlan(el)         {x1, y1, x2, y2, heads: [[tip, left, right]…], cap} of a line element
//   shapeSvg(el, gid)    the whole <svg> of a shape element; gid names its gradient
(function () {
  'use strict';
  var S = window.ZQSlides;
  var PLAIN_COLOUR = /^(#[0-9a-f]{3}|#[0-9a-f]{6}|#[0-9a-f]{8}|[a-z]{3,20})$/i;
  var PATH_DATA = /^[MmLlHhVvCcSsQqTtAaZz0-9eE.,+\-\s]*$/;
  var ARROW_MIN = 9;

  function safeColour(c) {
    return typeof c === 'string' && PLAIN_COLOUR.test(c) ? c : null;
  }

  function num(v) {
    var n = Number(v);
    return isFinite(n) ? n : 0;
  }

  function fmt(v) {
    return String(Math.round(v * 100) / 100);
  }

  function points(list) {
    return list.map(function (p) { return fmt(p[0]) + ',' + fmt(p[1]); }).join(' ');
  }

  function polygon(list) {
    return '<polygon points="' + points(list) + '"/>';
  }

  function star(w, h) {
    var list = [];
    for (var i = 0; i < 10; i++) {
      var a = (-90 + 36 * i) * Math.PI / 180;
      var r = i % 2 ? 0.38 : 1;
      list.push([w / 2 + Math.cos(a) * w / 2 * r, 0.52 * h + Math.sin(a) * 0.52 * h * r]);
    }
    return polygon(list);
  }

  function outline(kind, w, h) {
    var a;
    switch (kind) {
      case 'roundRect':
        a = Math.min(w, h) * 0.16667;
        return '<rect width="' + fmt(w) + '" height="' + fmt(h) + '" rx="' + fmt(a) + '" ry="' + fmt(a) + '"/>';
      case 'ellipse':
        return '<ellipse cx="' + fmt(w / 2) + '" cy="' + fmt(h / 2) + '" rx="' + fmt(w / 2) + '" ry="' + fmt(h / 2) + '"/>';
      case 'triangle':
        return polygon([[w / 2, 0], [w, h], [0, h]]);
      case 'diamond':
        return polygon([[w / 2, 0], [w, h / 2], [w / 2, h], [0, h / 2]]);
      case 'rightArrow':
        a = Math.min(0.5 * h, w);
        return polygon([[0, h / 4], [w - a, h / 4], [w - a, 0], [w, h / 2], [w - a, h], [w - a, 0.75 * h], [0, 0.75 * h]]);
      case 'chevron':
        a = 0.5 * Math.min(w, h);
        return polygon([[0, 0], [w - a, 0], [w, h / 2], [w - a, h], [0, h], [a, h / 2]]);
      case 'star5':
        return star(w, h);
      default:
        return '<rect width="' + fmt(w) + '" height="' + fmt(h) + '"/>';
    }
  }

  // The line runs corner to corner; an arrow end pulls the stroke back so its butt end hides in the head.
  function linePlan(el) {
    var w = Math.max(num(el.w), 0);
    var h = Math.max(num(el.h), 0);
    var sw = num(el.strokeW);
    var x1 = el.flipH ? w : 0;
    var x2 = el.flipH ? 0 : w;
    var y1 = el.flipV ? h : 0;
    var y2 = el.flipV ? 0 : h;
    var len = Math.hypot(x2 - x1, y2 - y1);
    var L = Math.max(3.2 * sw, ARROW_MIN);
    var plan = { x1: x1, y1: y1, x2: x2, y2: y2, heads: [], L: L, cap: 'round' };
    if (!len || !(el.arrowStart || el.arrowEnd)) return plan;
    var ux = (x2 - x1) / len;
    var uy = (y2 - y1) / len;
    function head(tx, ty, dir) {
      var bx = tx - dir * ux * L;
      var by = ty - dir * uy * L;
      return [[tx, ty], [bx - uy * L / 2, by + ux * L / 2], [bx + uy * L / 2, by - ux * L / 2]];
    }
    plan.cap = 'butt';
    if (el.arrowStart) {
      plan.heads.push(head(x1, y1, -1));
      plan.x1 = x1 + ux * 0.8 * L;
      plan.y1 = y1 + uy * 0.8 * L;
    }
    if (el.arrowEnd) {
      plan.heads.push(head(x2, y2, 1));
      plan.x2 = x2 - ux * 0.8 * L;
      plan.y2 = y2 - uy * 0.8 * L;
    }
    return plan;
  }

  function svgOpen(w, h, style) {
    return '<svg xmlns="http://www.w3.org/2000/svg" width="' + fmt(Math.max(w, 1)) + '" height="' + fmt(Math.max(h, 1)) +
      '" overflow="visible"' + (style ? ' style="' + style + '"' : '') + '>';
  }

  function lineSvg(el) {
    var stroke = safeColour(S.col(el.stroke));
    var sw = num(el.strokeW);
    var w = Math.max(num(el.w), 0);
    var h = Math.max(num(el.h), 0);
    if (!stroke || sw <= 0) return svgOpen(w, h) + '</svg>';
    var p = linePlan(el);
    var out = svgOpen(w, h) + '<line x1="' + fmt(p.x1) + '" y1="' + fmt(p.y1) + '" x2="' + fmt(p.x2) + '" y2="' + fmt(p.y2) +
      '" stroke="' + stroke + '" stroke-width="' + fmt(sw) + '" stroke-linecap="' + p.cap + '"/>';
    p.heads.forEach(function (tri) { out += '<polygon points="' + points(tri) + '" fill="' + stroke + '"/>'; });
    return out + '</svg>';
  }

  function gradientDef(grad, gid, w, h) {
    var stops = (Array.isArray(grad.stops) ? grad.stops : []).map(function (s) {
      var c = safeColour(S.col(s && s.c));
      return c ? '<stop offset="' + fmt(Math.min(100, Math.max(0, num(s.p)))) + '%" stop-color="' + c + '"/>' : '';
    }).join('');
    if (grad.radial) {
      return '<radialGradient id="' + gid + '" cx="' + fmt(num(grad.cx) / 100) + '" cy="' + fmt(num(grad.cy) / 100) +
        '" r="0.75">' + stops + '</radialGradient>';
    }
    return '<linearGradient id="' + gid + '" gradientUnits="userSpaceOnUse" x1="0" y1="' + fmt(h / 2) + '" x2="' + fmt(w) +
      '" y2="' + fmt(h / 2) + '" gradientTransform="rotate(' + fmt(num(grad.ang)) + ' ' + fmt(w / 2) + ' ' + fmt(h / 2) + ')">' +
      stops + '</linearGradient>';
  }

  function paintAttrs(fill, stroke, sw) {
    var a = ' fill="' + (fill || 'none') + '"';
    if (stroke && sw > 0) a += ' stroke="' + stroke + '" stroke-width="' + fmt(sw) + '"';
    return a + ' stroke-linejoin="round"';
  }

  // Freeform paths hold 0..1 coordinates: scaled to the box, the stroke keeps its width.
  function customPaths(el, w, h, fill, stroke, sw) {
    var sx = w || 0.001;
    var sy = h || 0.001;
    var paths = (Array.isArray(el.cust) ? el.cust : []).filter(function (p) {
      return p && typeof p.d === 'string' && PATH_DATA.test(p.d);
    }).map(function (p) {
      var f = p.fill === false ? null : fill;
      var s = p.stroke === false ? null : stroke;
      return '<path d="' + p.d + '" vector-effect="non-scaling-stroke"' + paintAttrs(f, s, sw) + '/>';
    });
    return '<g transform="scale(' + fmt(sx) + ' ' + fmt(sy) + ')">' + paths.join('') + '</g>';
  }

  function shapeSvg(el, gid) {
    if (el.kind === 'line') return lineSvg(el);
    var w = Math.max(num(el.w), 0);
    var h = Math.max(num(el.h), 0);
    var fill = safeColour(S.col(el.fill));
    var stroke = safeColour(S.col(el.stroke));
    var sw = num(el.strokeW);
    var defs = '';
    if (fill && el.grad && typeof el.grad === 'object') {
      defs = '<defs>' + gradientDef(el.grad, gid, w, h) + '</defs>';
      fill = 'url(#' + gid + ')';
    }
    var flip = el.flipH || el.flipV ? 'transform:scale(' + (el.flipH ? -1 : 1) + ',' + (el.flipV ? -1 : 1) + ')' : '';
    var body = el.kind === 'cust' ? customPaths(el, w, h, fill, stroke, sw)
      : outline(el.kind, w, h).replace(/\/>$/, paintAttrs(fill, stroke, sw) + '/>');
    return svgOpen(w, h, flip) + defs + body + '</svg>';
  }

  Object.assign(S, {
    safeColour: safeColour,
    outline: outline,
    linePlan: linePlan,
    shapeSvg: shapeSvg,
  });
})();
