// Where shapes sit and what outline they have in a PowerPoint file: boxes through group transforms, the
// preset geometries this editor draws, and freeform geometry turned into SVG path data in a 0..1 box by
// evaluating the file's shape guides.
// Loaded after ../js/ooxml.js and slides.js. Adds to window.ZQSlides.pptx:
//   IDENTITY                       the transform of a shape outside any group
//   mapBox(xfrm, tr) → {x, y, w, h, rot, flipH, flipV} | null   (units, rounded to 0.1)
//   groupTransform(grpSpPr, tr) → the transform of the group's children
//   kindOf(prst, connector)        the kind a preset is drawn as
//   custPaths(custGeom, ext) → [{d, fill, stroke}] | null
(function () {
  'use strict';
  var S = window.ZQSlides;
  var P = S.pptx = S.pptx || {};
  var X = window.ZQ.ooxml;
  var kid = X.kid, kids = X.kids, attr = X.attr, numAttr = X.numAttr;
  var EMU = 12700;
  var IDENTITY = { sx: 1, sy: 1, tx: 0, ty: 0 };

  var KINDS = {
    rect: 'rect', snip1Rect: 'rect', snip2SameRect: 'rect', flowChartProcess: 'rect', textBox: 'rect', wedgeRectCallout: 'rect',
    roundRect: 'roundRect', round1Rect: 'roundRect', round2SameRect: 'roundRect', flowChartAlternateProcess: 'roundRect',
    plaque: 'roundRect', wedgeRoundRectCallout: 'roundRect',
    ellipse: 'ellipse', flowChartConnector: 'ellipse',
    triangle: 'triangle', rtTriangle: 'triangle',
    diamond: 'diamond', flowChartDecision: 'diamond',
    rightArrow: 'rightArrow',
    chevron: 'chevron', homePlate: 'chevron',
    star5: 'star5',
    line: 'line', straightConnector1: 'line', bentConnector2: 'line', bentConnector3: 'line', curvedConnector3: 'line',
  };

  function kindOf(prst, connector) {
    return KINDS[prst] || (connector ? 'line' : 'rect');
  }

  var r1 = function (v) { return Math.round(v * 10) / 10; };

  function mapBox(xfrm, tr) {
    if (!xfrm) return null;
    var off = kid(xfrm, 'off');
    var ext = kid(xfrm, 'ext');
    if (!off && !ext) return null;
    var t = tr || IDENTITY;
    var rot = (numAttr(xfrm, 'rot', 0) / 60000) % 360;
    if (rot < 0) rot += 360;
    return {
      x: r1((numAttr(off, 'x', 0) * t.sx + t.tx) / EMU),
      y: r1((numAttr(off, 'y', 0) * t.sy + t.ty) / EMU),
      w: r1(numAttr(ext, 'cx', 0) * t.sx / EMU),
      h: r1(numAttr(ext, 'cy', 0) * t.sy / EMU),
      rot: r1(rot) % 360,
      flipH: X.isTrue(attr(xfrm, 'flipH')),
      flipV: X.isTrue(attr(xfrm, 'flipV')),
    };
  }

  // A group's own rotation and flips are not applied: its children keep their own.
  function groupTransform(grpSpPr, tr) {
    var t = tr || IDENTITY;
    var x = kid(grpSpPr, 'xfrm');
    if (!x) return t;
    var off = kid(x, 'off'), ext = kid(x, 'ext'), chOff = kid(x, 'chOff'), chExt = kid(x, 'chExt');
    var cx = numAttr(chExt, 'cx', 0), cy = numAttr(chExt, 'cy', 0);
    var kx = cx ? numAttr(ext, 'cx', 0) / cx : 1;
    var ky = cy ? numAttr(ext, 'cy', 0) / cy : 1;
    return {
      sx: t.sx * kx,
      sy: t.sy * ky,
      tx: t.sx * (numAttr(off, 'x', 0) - numAttr(chOff, 'x', 0) * kx) + t.tx,
      ty: t.sy * (numAttr(off, 'y', 0) - numAttr(chOff, 'y', 0) * ky) + t.ty,
    };
  }

  // ---- freeform geometry ----

  var DEG = Math.PI / 180 / 60000;

  function guideEnv(w, h) {
    var ss = Math.min(w, h);
    var env = {
      w: w, h: h, l: 0, t: 0, r: w, b: h, hc: w / 2, vc: h / 2, ss: ss, ls: Math.max(w, h),
      cd2: 10800000, cd4: 5400000, cd8: 2700000, '3cd4': 16200000, '3cd8': 8100000, '5cd8': 13500000, '7cd8': 18900000,
    };
    [2, 3, 4, 5, 6, 8, 10, 12, 32].forEach(function (n) { env['wd' + n] = w / n; env['hd' + n] = h / n; });
    [2, 4, 6, 8, 16, 32].forEach(function (n) { env['ssd' + n] = ss / n; });
    return env;
  }

  function formula(fmla, env) {
    var parts = String(fmla || '').trim().split(/\s+/);
    var v = function (i) {
      var s = parts[i];
      if (s === undefined) return 0;
      if (Object.prototype.hasOwnProperty.call(env, s)) return env[s];
      var n = Number(s);
      return isFinite(n) ? n : 0;
    };
    var a = v(1), b = v(2), c = v(3);
    switch (parts[0]) {
      case 'val': return a;
      case '*/': return c === 0 ? 0 : a * b / c;
      case '+-': return a + b - c;
      case '+/': return c === 0 ? 0 : (a + b) / c;
      case '?:': return a > 0 ? b : c;
      case 'abs': return Math.abs(a);
      case 'at2': return Math.atan2(b, a) / DEG;
      case 'cat2': return a * Math.cos(Math.atan2(c, b));
      case 'sat2': return a * Math.sin(Math.atan2(c, b));
      case 'cos': return a * Math.cos(b * DEG);
      case 'sin': return a * Math.sin(b * DEG);
      case 'tan': return a * Math.tan(b * DEG);
      case 'max': return Math.max(a, b);
      case 'min': return Math.min(a, b);
      case 'mod': return Math.sqrt(a * a + b * b + c * c);
      case 'pin': return b < a ? a : b > c ? c : b;
      case 'sqrt': return Math.sqrt(Math.max(a, 0));
      default: return 0;
    }
  }

  function evalGuides(list, env) {
    kids(list, 'gd').forEach(function (gd) {
      var name = attr(gd, 'name');
      if (name) env[name] = formula(attr(gd, 'fmla'), env);
    });
  }

  var r5 = function (v) { return Math.round(v * 100000) / 100000; };

  function pathData(pathEl, env, W, H) {
    var val = function (s) {
      if (s == null) return 0;
      if (Object.prototype.hasOwnProperty.call(env, s)) return env[s];
      var n = Number(s);
      return isFinite(n) ? n : 0;
    };
    var pt = function (el) { return { x: val(attr(el, 'x')), y: val(attr(el, 'y')) }; };
    var out = [];
    var cur = { x: 0, y: 0 };
    var drew = false;
    var put = function (p) { return r5(p.x / W) + ' ' + r5(p.y / H); };
    kids(pathEl).forEach(function (cmd) {
      var pts = kids(cmd, 'pt').map(pt);
      switch (cmd.localName) {
        case 'moveTo':
          if (pts[0]) { cur = pts[0]; out.push('M' + put(cur)); }
          break;
        case 'lnTo':
          if (pts[0]) { cur = pts[0]; out.push('L' + put(cur)); drew = true; }
          break;
        case 'cubicBezTo':
          if (pts.length >= 3) { out.push('C' + pts.slice(0, 3).map(put).join(' ')); cur = pts[2]; drew = true; }
          break;
        case 'quadBezTo':
          if (pts.length >= 2) { out.push('Q' + pts.slice(0, 2).map(put).join(' ')); cur = pts[1]; drew = true; }
          break;
        case 'arcTo': {
          var wR = val(attr(cmd, 'wR')), hR = val(attr(cmd, 'hR'));
          var st = val(attr(cmd, 'stAng')) * DEG, sw = val(attr(cmd, 'swAng')) * DEG;
          if (!wR || !hR) {
            out.push('L' + put(cur));
            drew = true;
            break;
          }
          var a1 = Math.atan2(wR * Math.sin(st), hR * Math.cos(st));
          var a2 = Math.atan2(wR * Math.sin(st + sw), hR * Math.cos(st + sw));
          var cx = cur.x - wR * Math.cos(a1), cy = cur.y - hR * Math.sin(a1);
          var end = { x: cx + wR * Math.cos(a2), y: cy + hR * Math.sin(a2) };
          var large = Math.abs(sw) > Math.PI ? 1 : 0;
          var sweep = sw > 0 ? 1 : 0;
          out.push('A' + r5(wR / W) + ' ' + r5(hR / H) + ' 0 ' + large + ' ' + sweep + ' ' + put(end));
          cur = end;
          drew = true;
          break;
        }
        case 'close':
          out.push('Z');
          break;
        default:
          break;
      }
    });
    return drew ? out.join(' ') : null;
  }

  // ext: the shape's extent in EMU, for paths that give no size of their own.
  function custPaths(cust, ext) {
    if (!cust) return null;
    var out = [];
    kids(kid(cust, 'pathLst'), 'path').forEach(function (p) {
      var W = numAttr(p, 'w', 0) || (ext && ext.cx) || 1;
      var H = numAttr(p, 'h', 0) || (ext && ext.cy) || 1;
      var env = guideEnv(W, H);
      evalGuides(kid(cust, 'avLst'), env);
      evalGuides(kid(cust, 'gdLst'), env);
      var d = pathData(p, env, W, H);
      if (d) out.push({ d: d, fill: attr(p, 'fill') !== 'none', stroke: attr(p, 'stroke') !== 'false' && attr(p, 'stroke') !== '0' });
    });
    return out.length ? out : null;
  }

  Object.assign(P, { IDENTITY: IDENTITY, mapBox: mapBox, groupTransform: groupTransform, kindOf: kindOf, custPaths: custPaths, formula: formula, guideEnv: guideEnv });
})();
