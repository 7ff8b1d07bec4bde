// Reading a PowerPoint file's look: the colour context of each slide master (its theme's colour scheme and
// fonts, its colour map, its fill, line and background styles, its text styles and placeholders), and the
// fills, outlines and backgrounds of shapes and slides resolved through it.
// Loaded after ../js/ooxml.js and ../js/dmlcolour.js. Adds to window.ZQSlides.pptx:
//   masterContext(pkg, part, readPart) → the master's context (below);  defaultContext()
//   colourIn(el, ctx, ph)          the colour an element holds, ph the style reference's colour
//   shapeFill(spPr, style, ctx) → {fill, grad};  shapeLine(spPr, style, ctx) → {stroke, strokeW, arrowStart, arrowEnd}
//   background(bgEl, ctx, part) → {color, grad, image (package path), tile} | null
// A part is {path, doc, rels} as the reader loads it. A context: {scheme, map, major, minor, fills, lines,
// bgFills, theme (part), styles {title, body, other}, phs [{type, typeAttr, idx, el}], master (part)}.
(function () {
  'use strict';
  var S = window.ZQSlides;
  var P = S.pptx = S.pptx || {};
  var X = window.ZQ.ooxml;
  var D = window.ZQ.dml;
  var kid = X.kid, kids = X.kids, attr = X.attr, numAttr = X.numAttr;
  var FILLS = ['noFill', 'solidFill', 'gradFill', 'blipFill', 'pattFill', 'grpFill'];

  function defaultContext() {
    return {
      scheme: Object.assign({}, D.DEFAULT_SCHEME), map: Object.assign({}, D.DEFAULT_MAP), major: 'Calibri Light', minor: 'Calibri',
      fills: [], lines: [], bgFills: [], theme: null, styles: {}, phs: [], master: null,
    };
  }

  function colourIn(el, ctx, ph) {
    return D.colour(el, { scheme: ctx.scheme, map: ctx.map, ph: ph ? String(ph).replace('#', '').slice(0, 6) : null });
  }

  // Normalised placeholder type: missing → body, ctrTitle → title, subTitle and obj → body.
  function phType(t) {
    if (!t || t === 'subTitle' || t === 'obj') return 'body';
    if (t === 'ctrTitle') return 'title';
    return t;
  }

  function placeholdersOf(doc) {
    var out = [];
    var tree = X.path(doc && doc.documentElement, 'cSld', 'spTree');
    (function walk(el) {
      kids(el).forEach(function (n) {
        if (n.localName === 'grpSp') return walk(n);
        var nv = kids(n).filter(function (k) { return /^nv/.test(k.localName); })[0];
        var ph = X.path(nv, 'nvPr', 'ph');
        if (!ph) return;
        var typeAttr = attr(ph, 'type');
        out.push({ type: phType(typeAttr), typeAttr: typeAttr, idx: attr(ph, 'idx'), el: n });
      });
    })(tree);
    return out;
  }

  // The master's context: theme colours and fonts, colour map, style lists, text styles, placeholders.
  async function masterContext(pkg, master, readPart) {
    var ctx = defaultContext();
    ctx.master = master;
    var themeRel = master.rels.filter(function (r) { return r.kind === 'theme' && !r.external; })[0];
    var theme = themeRel ? await readPart(themeRel.path) : null;
    ctx.theme = theme;
    var root = theme && theme.doc && theme.doc.documentElement;
    var elements = kid(root, 'themeElements');
    kids(kid(elements, 'clrScheme')).forEach(function (entry) {
      var c = kids(entry)[0];
      if (!c) return;
      var v = c.localName === 'sysClr' ? attr(c, 'lastClr') : attr(c, 'val');
      if (v && /^[0-9a-f]{6}$/i.test(v)) ctx.scheme[entry.localName] = v.toUpperCase();
    });
    var fonts = kid(elements, 'fontScheme');
    var major = X.path(fonts, 'majorFont', 'latin');
    var minor = X.path(fonts, 'minorFont', 'latin');
    if (attr(major, 'typeface')) ctx.major = attr(major, 'typeface');
    if (attr(minor, 'typeface')) ctx.minor = attr(minor, 'typeface');
    var fmt = kid(elements, 'fmtScheme');
    ctx.fills = kids(kid(fmt, 'fillStyleLst'));
    ctx.lines = kids(kid(fmt, 'lnStyleLst'));
    ctx.bgFills = kids(kid(fmt, 'bgFillStyleLst'));
    var mroot = master.doc && master.doc.documentElement;
    var clrMap = kid(mroot, 'clrMap');
    if (clrMap) Array.from(clrMap.attributes).forEach(function (a) { if (!/^xmlns/.test(a.name)) ctx.map[a.localName] = a.value; });
    var tx = kid(mroot, 'txStyles');
    ctx.styles = { title: kid(tx, 'titleStyle'), body: kid(tx, 'bodyStyle'), other: kid(tx, 'otherStyle') };
    ctx.phs = placeholdersOf(master.doc);
    return ctx;
  }

  // A theme style of a fill reference: {colour, grad, image, tile}; idx 0 is none.
  function styleFill(ref, ctx, part) {
    var idx = numAttr(ref, 'idx', 0);
    var ph = colourIn(ref, ctx, null);
    if (!idx) return null;
    var style = idx >= 1001 ? ctx.bgFills[idx - 1001] : ctx.fills[idx - 1];
    if (!style) return { colour: ph, grad: null };
    return fillElement(style, ctx, ph, part || ctx.theme);
  }

  function fillElement(f, ctx, ph, part) {
    switch (f.localName) {
      case 'noFill': return { colour: null, grad: null };
      case 'solidFill': return { colour: colourIn(f, ctx, ph), grad: null };
      case 'gradFill': {
        var grad = D.gradient(f, { scheme: ctx.scheme, map: ctx.map, ph: ph ? ph.slice(1, 7) : null });
        return { colour: grad ? grad.stops[0].c : null, grad: grad };
      }
      case 'blipFill': {
        var blip = kid(f, 'blip');
        var rid = X.relAttr(blip, 'embed');
        var rel = part && rid ? part.rels.filter(function (r) { return r.id === rid && !r.external; })[0] : null;
        return { colour: ph, grad: null, image: rel ? rel.path : null, tile: !!kid(f, 'tile') };
      }
      default: return { colour: null, grad: null };
    }
  }

  function ownFill(spPr) {
    return kids(spPr).filter(function (k) { return FILLS.indexOf(k.localName) >= 0; })[0] || null;
  }

  function shapeFill(spPr, style, ctx) {
    var own = ownFill(spPr);
    if (own) {
      if (own.localName === 'solidFill') return { fill: colourIn(own, ctx, null), grad: null };
      if (own.localName === 'gradFill') {
        var g = fillElement(own, ctx, null, null);
        return { fill: g.colour, grad: g.grad };
      }
      return { fill: null, grad: null };
    }
    var ref = kid(style, 'fillRef');
    var themed = ref ? styleFill(ref, ctx) : null;
    if (!themed) return { fill: null, grad: null };
    return { fill: themed.colour || null, grad: themed.grad || null };
  }

  function arrowOn(end) {
    var t = attr(end, 'type');
    return !!end && t !== null && t !== 'none';
  }

  function shapeLine(spPr, style, ctx) {
    var ln = kid(spPr, 'ln');
    var ref = kid(style, 'lnRef');
    var refIdx = numAttr(ref, 'idx', 0);
    var themeLine = refIdx > 0 ? ctx.lines[refIdx - 1] : null;
    var out = { stroke: null, strokeW: 0, arrowStart: arrowOn(kid(ln, 'headEnd')), arrowEnd: arrowOn(kid(ln, 'tailEnd')) };
    if (kid(ln, 'noFill')) return out;
    var colour = null;
    if (kid(ln, 'solidFill')) colour = colourIn(kid(ln, 'solidFill'), ctx, null);
    else if (kid(ln, 'gradFill')) colour = fillElement(kid(ln, 'gradFill'), ctx, null, null).colour;
    if (!colour && refIdx > 0) {
      var ph = colourIn(ref, ctx, null);
      if (themeLine && kid(themeLine, 'noFill')) return out;
      colour = themeLine && kid(themeLine, 'solidFill') ? colourIn(kid(themeLine, 'solidFill'), ctx, ph) : ph;
    }
    if (!colour) return out;
    var w = numAttr(ln, 'w', null);
    if (w === null) w = numAttr(themeLine, 'w', 12700);
    out.stroke = colour;
    out.strokeW = Math.round(w / 12700 * 100) / 100;
    return out;
  }

  // A cSld background: bgPr (solid, gradient, picture) or bgRef (a theme background style).
  function background(bg, ctx, part) {
    if (!bg) return null;
    var pr = kid(bg, 'bgPr');
    var got = null;
    if (pr) {
      var f = ownFill(pr);
      got = f ? fillElement(f, ctx, null, part) : null;
    } else if (kid(bg, 'bgRef')) {
      got = styleFill(kid(bg, 'bgRef'), ctx);
    }
    if (!got) return null;
    if (got.image) return { color: null, grad: null, image: got.image, tile: !!got.tile };
    return { color: got.colour || null, grad: got.grad || null, image: null, tile: false };
  }

  Object.assign(P, {
    defaultContext: defaultContext, masterContext: masterContext, colourIn: colourIn, phType: phType,
    placeholdersOf: placeholdersOf, shapeFill: shapeFill, shapeLine: shapeLine, background: background, styleFill: styleFill,
  });
})();
