// Mark-ups drawn on screen: each annotation record as SVG in its page's view space, split between the
// layer blended with multiply (highlights and see-through strokes, so the text shows through) and the
// layer over it. Pure functions over records; loaded after store.js (ZQ.esc) and pdfgeom.js.
// Adds to window.ZQ:
//   pdfMarks.svg(list, imgs) → {mul, ann}   the SVG markup of a page's mark-ups, in drawing order
//   pdfMarks.one(a, imgs) → {layer: "mul" | "ann", svg}
//   pdfMarks.hex(c)         "#rrggbb" for a record's colour (black when it is not one)
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var P = ZQ.pdf;
  var esc = ZQ.esc;
  var NOTE = 22;
  // The pictures the finished PDF can hold, and nothing that would fetch.
  var PICTURE_URL = /^data:image\/(png|jpe?g);base64,[a-z0-9+/=\s]+$/i;

  function hex(c) {
    var m = /^#?([0-9a-f]{6})$/i.exec(String(c == null ? '' : c).trim());
    return m ? '#' + m[1].toLowerCase() : '#000000';
  }

  function num(v) {
    return String(P.round2(Number(v) || 0));
  }

  function band(x, y, w) {
    return '<line x1="' + num(x) + '" y1="' + num(y) + '" x2="' + num(x + w) + '" y2="' + num(y) + '"';
  }

  function textLines(a) {
    var lines = P.textBox(a).lines;
    return lines.map(function (line, k) {
      return '<text x="' + num(a.x) + '" y="' + num(a.y + a.size * P.ASC + k * a.size * P.LINE) + '" font-family="' +
        esc(P.FONT) + '" font-size="' + num(a.size) + '" fill="' + hex(a.c) + '" xml:space="preserve" style="white-space:pre">' +
        esc(line || ' ') + '</text>';
    }).join('');
  }

  function one(a, imgs) {
    var c = hex(a.c);
    switch (a.t) {
      case 'hl':
        return { layer: 'mul', svg: P.boxesOf(a).map(function (r) {
          return '<rect x="' + num(r[0]) + '" y="' + num(r[1]) + '" width="' + num(r[2]) + '" height="' + num(r[3]) +
            '" fill="' + c + '" fill-opacity="0.38"/>';
        }).join('') };
      case 'ul':
      case 'st':
        return { layer: 'ann', svg: P.boxesOf(a).map(function (r) {
          var t = Math.max(0.8, r[3] * 0.07);
          var y = a.t === 'ul' ? r[1] + r[3] - t / 2 : r[1] + r[3] * 0.55 + t / 2;
          return band(r[0], y, r[2]) + ' stroke="' + c + '" stroke-width="' + num(t) + '"/>';
        }).join('') };
      case 'ink': {
        var o = a.o == null ? 1 : Number(a.o);
        return { layer: o < 1 ? 'mul' : 'ann', svg: '<path d="' + P.inkPath(P.pointsOf(a)) + '" fill="none" stroke="' + c +
          '" stroke-width="' + num(a.w || 1) + '" stroke-opacity="' + num(o) + '" stroke-linecap="round" stroke-linejoin="round"/>' };
      }
      case 'rect':
      case 'oval': {
        var paint = ' fill="' + (a.fill ? c : 'none') + '"' + (a.fill ? ' fill-opacity="0.25"' : '') + ' stroke="' + c +
          '" stroke-width="' + num(a.lw || 1) + '"/>';
        return { layer: 'ann', svg: a.t === 'rect'
          ? '<rect x="' + num(a.x) + '" y="' + num(a.y) + '" width="' + num(a.w) + '" height="' + num(a.h) + '"' + paint
          : '<ellipse cx="' + num(a.x + a.w / 2) + '" cy="' + num(a.y + a.h / 2) + '" rx="' + num(a.w / 2) + '" ry="' + num(a.h / 2) + '"' + paint };
      }
      case 'line':
      case 'arrow': {
        var stroke = ' stroke="' + c + '" stroke-width="' + num(a.w || 1) + '" stroke-linecap="round" stroke-linejoin="round" fill="none"/>';
        var svg = '<line x1="' + num(a.x1) + '" y1="' + num(a.y1) + '" x2="' + num(a.x2) + '" y2="' + num(a.y2) + '"' + stroke;
        if (a.t === 'arrow') {
          var h = P.arrowHead(a);
          svg += '<path d="M' + num(h[0][0]) + ' ' + num(h[0][1]) + 'L' + num(a.x2) + ' ' + num(a.y2) + 'L' + num(h[1][0]) + ' ' + num(h[1][1]) + '"' + stroke;
        }
        return { layer: 'ann', svg: svg };
      }
      case 'text':
        return { layer: 'ann', svg: textLines(a) };
      case 'stamp':
        return { layer: 'ann', svg: '<path d="' + P.roundRect(a.x, a.y, a.w, a.h, a.h * 0.18) + '" fill="' + c +
          '" fill-opacity="0.06" stroke="' + c + '" stroke-width="' + num(Math.max(1.5, a.size * 0.12)) + '"/>' +
          '<text x="' + num(a.x + a.w / 2) + '" y="' + num(a.y + a.h / 2 + a.size * 0.35) + '" text-anchor="middle" font-weight="bold" font-family="' +
          esc(P.FONT) + '" font-size="' + num(a.size) + '" fill="' + c + '">' + esc(a.label) + '</text>' };
      case 'img': {
        var url = imgs && imgs[a.img];
        if (!url || !PICTURE_URL.test(url)) return { layer: 'ann', svg: '' };
        return { layer: 'ann', svg: '<image href="' + esc(url) + '" x="' + num(a.x) + '" y="' + num(a.y) + '" width="' + num(a.w) +
          '" height="' + num(a.h) + '" preserveAspectRatio="none"/>' };
      }
      case 'note':
        return { layer: 'ann', svg: '<g transform="translate(' + num(a.x) + ' ' + num(a.y) + ')"><rect width="' + NOTE + '" height="' + NOTE +
          '" rx="4" fill="' + c + '" stroke="rgba(0,0,0,.35)" stroke-width="0.8"/><g stroke="rgba(0,0,0,.55)" stroke-width="1.4" stroke-linecap="round">' +
          '<path d="M5 7.5h12M5 11.5h12M5 15.5h7"/></g></g>' };
      default:
        return { layer: 'ann', svg: '' };
    }
  }

  function svg(list, imgs) {
    var out = { mul: '', ann: '' };
    (list || []).forEach(function (a) {
      if (!a) return;
      var got = one(a, imgs);
      out[got.layer] += got.svg;
    });
    return out;
  }

  ZQ.pdfMarks = { svg: svg, one: one, hex: hex };
})();
