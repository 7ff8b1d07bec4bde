// The elements of a PowerPoint shape tree: shapes and lines, pictures, graphic frames (tables, diagrams,
// embedded objects, charts), groups and alternate-content blocks, read into element records. On a slide
// each element keeps its own XML, the relationships it uses and a snapshot of itself, so export can write
// back whatever this editor did not change; anything that cannot be read is kept as a ghost.
// Loaded after pptx-theme.js, pptx-geometry.js and pptx-text.js. Adds to window.ZQSlides.pptx:
//   readTree(tree, env) → Promise of element records
//   env: {part, ctx, layout ({phs, doc} of the layout part or null), mode ("slide", "decor" or "diagram"),
//         tr (group transform), picture(path) → Promise of a picture key | null, readPart(path), ext}
//   relmapOf(el, part), PICTURE_LABEL
(function () {
  'use strict';
  var S = window.ZQSlides;
  var P = S.pptx = S.pptx || {};
  var X = window.ZQ.ooxml;
  var kid = X.kid, kids = X.kids, attr = X.attr, numAttr = X.numAttr;
  var PICTURE_LABEL = 'Picture in a format this editor cannot show (it stays in the file)';
  var EMPTY_GHOSTS = { dt: 1, ftr: 1, sldNum: 1, hdr: 1 };

  function round1(v) {
    return Math.round(v * 10) / 10;
  }

  function hintOf(typeAttr) {
    var t = typeAttr || 'body';
    if (/title/i.test(t)) return /subTitle/.test(t) ? 'Click to add subtitle' : 'Click to add title';
    switch (t) {
      case 'pic': return 'Picture placeholder';
      case 'tbl': return 'Table placeholder';
      case 'chart': return 'Chart placeholder';
      case 'media': return 'Media placeholder';
      default: return 'Click to add text';
    }
  }

  function serialize(el) {
    return new XMLSerializer().serializeToString(el);
  }

  // Every relationship an element's XML refers to, by id.
  function relmapOf(el, part) {
    var map = {};
    var rels = (part && part.rels) || [];
    var all = [el].concat(X.desc(el, '*'));
    all.forEach(function (n) {
      Array.from(n.attributes || []).forEach(function (a) {
        if (!a.namespaceURI || !/relationships$/.test(a.namespaceURI)) return;
        var rel = rels.filter(function (r) { return r.id === a.value; })[0];
        if (!rel) return;
        map[rel.id] = rel.external ? { type: rel.type, ext: rel.target } : { type: rel.type, target: rel.path };
      });
    });
    return map;
  }

  function nvOf(el) {
    return kids(el).filter(function (k) { return /^nv/.test(k.localName); })[0] || null;
  }

  function phOf(el) {
    var ph = X.path(nvOf(el), 'nvPr', 'ph');
    if (!ph) return null;
    return { el: ph, typeAttr: attr(ph, 'type'), type: P.phType(attr(ph, 'type')), idx: attr(ph, 'idx') };
  }

  // The layout's and the master's placeholders a slide placeholder inherits from.
  function phSources(ph, env) {
    var lay = env.layout && env.layout.phs ? env.layout.phs : [];
    var layoutPh = null;
    if (ph.idx != null) layoutPh = lay.filter(function (p) { return p.idx === ph.idx; })[0] || null;
    if (!layoutPh) layoutPh = lay.filter(function (p) { return p.type === ph.type; })[0] || null;
    var type = layoutPh ? layoutPh.type : ph.type;
    var masterPh = env.ctx.phs.filter(function (p) { return p.type === type; })[0] || null;
    return { layout: layoutPh && layoutPh.el, master: masterPh && masterPh.el, type: type };
  }

  function spPrOf(el) {
    return el ? kid(el, 'spPr') : null;
  }

  function masterStyle(type, ctx) {
    if (/title/i.test(type)) return ctx.styles.title;
    if (type === 'body') return ctx.styles.body;
    return ctx.styles.other;
  }

  function listsOf(own, src, ctx, env) {
    var lists = [X.path(own, 'txBody', 'lstStyle')];
    if (src) {
      lists.push(X.path(src.layout, 'txBody', 'lstStyle'), X.path(src.master, 'txBody', 'lstStyle'), masterStyle(src.type, ctx));
    }
    lists.push(env.defaultTextStyle);
    return lists.filter(Boolean);
  }

  function bodyPrsOf(own, src) {
    var out = [X.path(own, 'txBody', 'bodyPr')];
    if (src) out.push(X.path(src.layout, 'txBody', 'bodyPr'), X.path(src.master, 'txBody', 'bodyPr'));
    return out.filter(Boolean);
  }

  function ghost(el, env, preview) {
    var g = { id: S.uid(), type: 'ghost', x: 0, y: 0, w: 0, h: 0, rot: 0, preview: preview || null };
    return withOrigin(g, el, env);
  }

  function withOrigin(rec, el, env) {
    if (env.mode !== 'slide') return rec;
    rec.raw = serialize(el);
    rec.relmap = relmapOf(el, env.part);
    var nv = nvOf(el);
    rec.spid = numAttr(kid(nv, 'cNvPr'), 'id', 0);
    if (env.inGroup) rec.inGroup = true;
    rec._o = S.snapOf(rec);
    return rec;
  }

  function placeFields(rec, ph, src, box, env) {
    rec.ph = { type: ph.typeAttr, idx: ph.idx };
    rec.phLayout = env.layoutPath || null;
    var lbox = null;
    [src.layout, src.master].some(function (e) {
      lbox = P.mapBox(X.path(spPrOf(e), 'xfrm'), null);
      return !!lbox;
    });
    rec.phBox = lbox ? { x: lbox.x, y: lbox.y, w: lbox.w, h: lbox.h } : { x: box.x, y: box.y, w: box.w, h: box.h };
  }

  function geometryOf(spPr, src) {
    var prst = kid(spPr, 'prstGeom');
    var cust = kid(spPr, 'custGeom');
    if (!prst && !cust && src) {
      var lsp = spPrOf(src.layout);
      prst = kid(lsp, 'prstGeom');
      if (!prst) cust = kid(lsp, 'custGeom');
    }
    return { prst: prst, cust: cust };
  }

  function hasText(txBody) {
    return X.desc(txBody, 't').some(function (t) { return t.textContent.length > 0; });
  }

  function textColourOverride(el, txBody, style, env, fill) {
    if (X.desc(txBody, 'solidFill').length) return null;
    if (env.mode === 'diagram' && fill) return window.ZQ.dml.luminance(fill) > 0.55 ? '#' + env.ctx.scheme.dk1 : '#' + env.ctx.scheme.lt1;
    var ref = kid(style, 'fontRef');
    return ref ? P.colourIn(ref, env.ctx, null) : null;
  }

  function readShape(el, env) {
    var ph = phOf(el);
    if (ph && env.mode === 'decor') return [];
    var src = ph ? phSources(ph, env) : null;
    var spPr = spPrOf(el);
    var ownX = kid(spPr, 'xfrm');
    var box = ownX ? P.mapBox(ownX, env.tr) : null;
    if (!box && src) {
      box = P.mapBox(X.path(spPrOf(src.layout), 'xfrm'), null) || P.mapBox(X.path(spPrOf(src.master), 'xfrm'), null);
    }
    if (!box) return [ghost(el, env)];
    var style = kid(el, 'style');
    var connector = el.localName === 'cxnSp';
    var geo = geometryOf(spPr, src);
    var ext = ownX ? { cx: numAttr(kid(ownX, 'ext'), 'cx', 0), cy: numAttr(kid(ownX, 'ext'), 'cy', 0) } : null;
    var cust = geo.cust ? P.custPaths(geo.cust, ext) : null;
    var kind = cust ? 'cust' : P.kindOf(attr(geo.prst, 'prst') || (connector ? 'line' : 'rect'), connector);
    var fill = P.shapeFill(spPr, style, env.ctx);
    var line = P.shapeLine(spPr, style, env.ctx);
    var txBody = kid(el, 'txBody');
    var textual = hasText(txBody);
    if (!ph && !textual && !fill.fill && !line.stroke && !fill.grad) return [ghost(el, env)];
    if (kind === 'line' && !line.stroke) return [ghost(el, env)];
    if (ph && EMPTY_GHOSTS[ph.typeAttr] && !textual) return [ghost(el, env)];
    var rec = {
      id: S.uid(), type: 'shape', x: box.x, y: box.y, w: box.w, h: box.h, rot: box.rot, kind: kind,
      txBox: X.isTrue(attr(X.path(nvOf(el), 'cNvSpPr'), 'txBox')), fill: kind === 'line' ? null : fill.fill,
      stroke: line.stroke, strokeW: line.stroke ? line.strokeW : 0, arrowStart: line.arrowStart, arrowEnd: line.arrowEnd,
      html: null, role: ph ? (/title/i.test(ph.typeAttr || '') ? 'title' : 'body') : null, font: null, size: 18, color: null,
      bold: false, italic: false, underline: false, align: 'l', valign: 't', lineH: 1.2, hint: ph ? hintOf(ph.typeAttr) : '',
    };
    if (box.flipH) rec.flipH = true;
    if (box.flipV) rec.flipV = true;
    if (cust) {
      rec.cust = cust;
      rec.custXml = serialize(geo.cust);
    }
    if (fill.grad && kind !== 'line') rec.grad = fill.grad;
    if (kind !== 'line') {
      var lists = listsOf(el, src, env.ctx, env);
      var bodyPrs = bodyPrsOf(el, src);
      var auto = X.path(el, 'txBody', 'bodyPr', 'normAutofit');
      var scale = numAttr(auto, 'fontScale', 100000) / 100000;
      var text = P.readText(txBody, lists, bodyPrs, env.ctx, { scale: scale, colour: textColourOverride(el, txBody, style, env, rec.fill) });
      Object.assign(rec, {
        html: text.html, size: text.base.size, font: text.base.font, color: text.base.color, bold: text.base.bold,
        italic: text.base.italic, underline: text.base.underline, valign: text.anchor, lineH: text.lineH,
      });
      if (ph && env.mode === 'slide') rec.inh = P.inheritance(lists, bodyPrs, env.ctx);
    }
    if (ph && env.mode === 'slide') placeFields(rec, ph, src, box, env);
    var out = [withOrigin(rec, el, env)];
    if (env.mode === 'diagram') return splitDiagramText(rec, el, env);
    return out;
  }

  // A diagram shape whose text box is turned or sized apart from it: the text goes on a copy of its own.
  function splitDiagramText(rec, el, env) {
    var tx = kid(el, 'txXfrm');
    var tbox = tx ? P.mapBox(tx, env.tr) : null;
    if (!tbox || !rec.html || !hasText(kid(el, 'txBody'))) return [rec];
    var turned = Math.abs(((tbox.rot + rec.rot) % 360 + 360) % 360) > 0.5 && Math.abs(((tbox.rot + rec.rot) % 360 + 360) % 360 - 360) > 0.5;
    var moved = Math.abs(tbox.w - rec.w) > 1 || Math.abs(tbox.h - rec.h) > 1;
    if (!turned && !moved && !rec.rot) return [rec];
    var text = Object.assign({}, rec, {
      id: S.uid(), kind: 'rect', fill: null, stroke: null, strokeW: 0, arrowStart: false, arrowEnd: false,
      x: tbox.x, y: tbox.y, w: tbox.w, h: tbox.h, rot: round1(((rec.rot + tbox.rot) % 360 + 360) % 360),
    });
    delete text.grad;
    delete text.cust;
    delete text.custXml;
    delete text.flipH;
    delete text.flipV;
    rec.html = null;
    return [rec, text];
  }

  async function readPicture(el, env) {
    var ph = phOf(el);
    if (ph && env.mode === 'decor') return [];
    var src = ph ? phSources(ph, env) : null;
    var ownX = X.path(el, 'spPr', 'xfrm');
    var box = ownX ? P.mapBox(ownX, env.tr) : null;
    if (!box && src) box = P.mapBox(X.path(spPrOf(src.layout), 'xfrm'), null) || P.mapBox(X.path(spPrOf(src.master), 'xfrm'), null);
    if (!box) return [ghost(el, env)];
    var blipFill = kid(el, 'blipFill');
    var blip = kid(blipFill, 'blip');
    var rid = X.relAttr(blip, 'embed');
    var rel = rid ? env.part.rels.filter(function (r) { return r.id === rid && !r.external; })[0] : null;
    var key = rel ? await env.picture(rel.path) : null;
    var rec;
    if (key) {
      rec = { id: S.uid(), type: 'image', x: box.x, y: box.y, w: box.w, h: box.h, rot: box.rot, src: key };
      var sr = kid(blipFill, 'srcRect');
      if (sr) {
        var crop = { l: numAttr(sr, 'l', 0) / 100000, t: numAttr(sr, 't', 0) / 100000, r: numAttr(sr, 'r', 0) / 100000, b: numAttr(sr, 'b', 0) / 100000 };
        if (crop.l || crop.t || crop.r || crop.b) rec.crop = crop;
      }
      var amt = X.desc(blip, 'alphaModFix')[0];
      if (amt) rec.opacity = Math.round(numAttr(amt, 'amt', 100000) / 1000) / 100;
    } else {
      rec = { id: S.uid(), type: 'frame', x: box.x, y: box.y, w: box.w, h: box.h, rot: box.rot, preview: { label: PICTURE_LABEL } };
    }
    if (box.flipH) rec.flipH = true;
    if (box.flipV) rec.flipV = true;
    if (ph && env.mode === 'slide') placeFields(rec, ph, src, box, env);
    return [withOrigin(rec, el, env)];
  }

  function tablePreview(tbl) {
    var grid = kid(tbl, 'tblGrid');
    var pr = kid(tbl, 'tblPr');
    return {
      rows: kids(tbl, 'tr').map(function (tr) {
        return kids(tr, 'tc').map(function (tc) { return P.paragraphsText(kid(tc, 'txBody')).trim(); });
      }),
      colW: kids(grid, 'gridCol').map(function (g) { return numAttr(g, 'w', 1); }),
      header: attr(pr, 'firstRow') === '1', banded: attr(pr, 'bandRow') === '1',
    };
  }

  async function diagramPreview(gd, env) {
    var ids = kid(gd, 'relIds');
    var rels = env.part.rels;
    var drawingPath = null;
    var dm = X.relAttr(ids, 'dm');
    var dataRel = dm ? rels.filter(function (r) { return r.id === dm && !r.external; })[0] : null;
    if (dataRel) {
      var data = await env.readPart(dataRel.path);
      var relId = data ? attr(X.desc(data.doc.documentElement, 'dataModelExt')[0], 'relId') : null;
      var drawingRel = relId ? rels.filter(function (r) { return r.id === relId && !r.external; })[0] : null;
      if (drawingRel) drawingPath = drawingRel.path;
    }
    if (!drawingPath) {
      var any = rels.filter(function (r) { return r.kind === 'diagramDrawing' && !r.external; })[0];
      if (any) drawingPath = any.path;
    }
    var drawing = drawingPath ? await env.readPart(drawingPath) : null;
    var tree = drawing ? X.desc(drawing.doc.documentElement, 'spTree')[0] : null;
    if (!tree) return null;
    var els = await readTree(tree, Object.assign({}, env, { part: drawing, mode: 'diagram', tr: P.IDENTITY, inGroup: false }));
    return els.length ? els : null;
  }

  // Pictures PowerPoint keeps of an embedded object, placed relative to the frame.
  async function objectPreview(gd, env, box) {
    var pics = X.desc(gd, 'pic');
    if (!pics.length) return null;
    var fallback = X.desc(gd, 'Fallback')[0];
    if (fallback) pics = X.desc(fallback, 'pic');
    var els = [];
    for (var i = 0; i < pics.length && i < 1; i++) {
      var got = await readPicture(pics[i], Object.assign({}, env, { mode: 'decor' }));
      got.forEach(function (e) {
        e.x = 0; e.y = 0; e.w = box.w; e.h = box.h;
        els.push(e);
      });
    }
    return els.length && els[0].type === 'image' ? els : null;
  }

  async function readFrame(el, env) {
    var box = P.mapBox(kid(el, 'xfrm'), env.tr);
    if (!box) return [ghost(el, env)];
    var gd = X.path(el, 'graphic', 'graphicData');
    var uri = String(attr(gd, 'uri') || '');
    var preview;
    if (/\/table/.test(uri) && kid(gd, 'tbl')) {
      preview = tablePreview(kid(gd, 'tbl'));
    } else if (/diagram/.test(uri)) {
      var els = await diagramPreview(gd, env).catch(function () { return null; });
      preview = els ? { els: els } : { label: 'SmartArt' };
    } else if (/\/ole/.test(uri)) {
      var pics = await objectPreview(gd, env, box).catch(function () { return null; });
      preview = pics ? { els: pics } : { label: 'Embedded object' };
    } else {
      preview = { label: /chart/.test(uri) ? 'Chart' : 'Embedded object' };
    }
    var rec = { id: S.uid(), type: 'frame', x: box.x, y: box.y, w: box.w, h: box.h, rot: 0, preview: preview };
    return [withOrigin(rec, el, env)];
  }

  async function readAlternate(el, env) {
    var choice = kid(el, 'Fallback') || kid(el, 'Choice');
    var inner = choice ? await readTree(choice, Object.assign({}, env, { mode: env.mode === 'slide' ? 'static' : env.mode })) : [];
    if (env.mode !== 'slide') return inner;
    return [ghost(el, env, inner.length ? inner : null)];
  }

  async function readGroup(el, env, top) {
    var tr = P.groupTransform(kid(el, 'grpSpPr'), env.tr);
    var inner = await readTree(el, Object.assign({}, env, { tr: tr, inGroup: true }), true);
    if (env.mode !== 'slide' || !top || !inner.length) return inner;
    var key = S.uid();
    inner.forEach(function (e) { e.grp = { key: key, n: inner.length }; });
    inner[0].grp.raw = serialize(el);
    inner[0].grp.relmap = relmapOf(el, env.part);
    return inner;
  }

  async function readOne(el, env, nested) {
    switch (el.localName) {
      case 'sp': case 'cxnSp': return readShape(el, env);
      case 'pic': return readPicture(el, env);
      case 'graphicFrame': return readFrame(el, env);
      case 'grpSp': return readGroup(el, env, !nested);
      case 'AlternateContent': return readAlternate(el, env);
      default: return env.mode === 'slide' ? [ghost(el, env)] : [];
    }
  }

  async function readTree(tree, env, nested) {
    var out = [];
    var list = kids(tree).filter(function (k) {
      return ['nvGrpSpPr', 'grpSpPr', 'extLst'].indexOf(k.localName) < 0;
    });
    for (var i = 0; i < list.length; i++) {
      var got;
      try {
        got = await readOne(list[i], env, nested);
      } catch (e) {
        console.warn('Kept a shape without showing it', e);
        got = env.mode === 'slide' ? [ghost(list[i], env)] : [];
      }
      got.forEach(function (g) { if (env.mode === 'slide' || g.type !== 'ghost') out.push(g); });
    }
    return out;
  }

  Object.assign(P, { readTree: readTree, relmapOf: relmapOf, PICTURE_LABEL: PICTURE_LABEL, hintOf: hintOf });
})();
