// Writing a deck back into the PowerPoint file it was opened from: every part and element the editor did
// not touch stays byte for byte as it was; slides whose signature changed are rebuilt from their own XML,
// each element's kept XML patched only where it changed and new elements written fresh; slides added,
// duplicated, moved and deleted are put in order in the presentation, its sections and custom shows.
// Loaded after pptx-xml.js, pptx-write.js and pptx-read.js (its messages). Adds to window.ZQSlides:
//   buildFromSource(deck) → Promise of the file's bytes, or null when the original or its layouts are gone
//   pptx.patchRaw(el, node, job)   one element's kept XML brought up to date (exposed for tests)
(function () {
  'use strict';
  var S = window.ZQSlides;
  var P = S.pptx = S.pptx || {};
  var X = window.ZQ.ooxml;
  var kid = X.kid, kids = X.kids, attr = X.attr;
  var REL = P.REL;
  var KEEP_IN_TREE = ['nvGrpSpPr', 'grpSpPr', 'extLst'];
  var FILLS = ['noFill', 'solidFill', 'gradFill', 'blipFill', 'pattFill', 'grpFill'];
  var BEFORE_LINE = ['effectLst', 'effectDag', 'scene3d', 'sp3d', 'extLst'];
  var MOVE_FIELDS = ['x', 'y', 'w', 'h', 'rot', 'flipH', 'flipV', 'phLayout'];
  var TEXT_FIELDS = ['html', 'size', 'font', 'color', 'bold', 'italic', 'underline', 'align', 'lineH', 'valign'];
  var SNAP = ['crop', 'x', 'y', 'w', 'h', 'rot', 'flipH', 'flipV', 'fill', 'stroke', 'strokeW', 'arrowStart', 'arrowEnd', 'kind', 'html',
    'size', 'font', 'color', 'bold', 'italic', 'underline', 'align', 'valign', 'lineH', 'src', 'ph', 'phLayout'];

  function same(a, b) {
    return JSON.stringify(a === undefined ? null : a) === JSON.stringify(b === undefined ? null : b);
  }

  function changed(el, fields) {
    var o = el._o || {};
    return fields.some(function (k) { return !same(el[k], o[k]); });
  }

  function unchanged(el) {
    return el.type === 'ghost' || (!!el._o && !changed(el, SNAP));
  }

  function fragment(markup, what) {
    return X.parseXml('<w ' + P.NS_DECL + '>' + markup + '</w>', what || 'a new element');
  }

  function nodeOf(doc, markup) {
    return P.adopt(doc, kids(fragment(markup).documentElement)[0]);
  }

  // ---- relationships of a slide being written ----

  // job: {pkg, path, rels (the slide's new list), doc, media, slide, onLayout}
  function relFor(job, rel) {
    var found = job.rels.filter(function (r) {
      if (rel.ext != null) return r.external && r.target === rel.ext && r.type === rel.type;
      return !r.external && r.path === rel.target;
    })[0];
    if (found) return found.id;
    var id = X.freeRid(job.rels);
    if (rel.ext != null) job.rels.push({ id: id, type: rel.type, kind: X.relKind(rel.type), target: rel.ext, external: true, path: null });
    else job.rels.push({ id: id, type: rel.type, kind: X.relKind(rel.type), target: X.relative(job.path, rel.target), path: rel.target });
    return id;
  }

  function remap(node, relmap, job) {
    [node].concat(X.desc(node, '*')).forEach(function (n) {
      Array.from(n.attributes || []).forEach(function (a) {
        if (!a.namespaceURI || !/relationships$/.test(a.namespaceURI)) return;
        var rel = relmap && relmap[a.value];
        if (rel) n.setAttributeNS(a.namespaceURI, a.name, relFor(job, rel));
      });
    });
  }

  async function imageRel(job, key) {
    var path = await job.media.add(key);
    return path ? relFor(job, { type: REL + 'image', target: path }) : null;
  }

  // ---- patching kept XML ----

  function place(parent, el, afterNames) {
    var after = null;
    kids(parent).forEach(function (k) { if (afterNames.indexOf(k.localName) >= 0) after = k; });
    parent.insertBefore(el, after ? after.nextSibling : parent.firstChild);
  }

  function setXfrm(spPr, el, doc) {
    var fresh = nodeOf(doc, P.xfrmXml(el));
    var old = kid(spPr, 'xfrm');
    if (old) spPr.replaceChild(fresh, old);
    else spPr.insertBefore(fresh, spPr.firstChild);
  }

  async function patchRaw(el, node, job) {
    var doc = node.ownerDocument;
    if (el.type === 'ghost') return node;
    var nv = kids(node).filter(function (k) { return /^nv/.test(k.localName); })[0];
    var cNvPr = kid(nv, 'cNvPr');
    if (cNvPr) cNvPr.setAttribute('id', String(job.id));
    var moved = !!el.inGroup || changed(el, MOVE_FIELDS);
    if (node.localName === 'graphicFrame') {
      var gx = kid(node, 'xfrm');
      if (moved && gx) {
        var fresh = nodeOf(doc, P.xfrmXml(Object.assign({}, el, { rot: 0 }), 'p:xfrm'));
        kids(gx).forEach(function (k) { gx.removeChild(k); });
        kids(fresh).forEach(function (k) { gx.appendChild(k); });
      }
      return node;
    }
    if (changed(el, ['ph'])) {
      var ph = X.path(nv, 'nvPr', 'ph');
      if (ph && el.ph) {
        if (el.ph.type) ph.setAttribute('type', el.ph.type); else ph.removeAttribute('type');
        if (el.ph.idx != null) ph.setAttribute('idx', el.ph.idx); else ph.removeAttribute('idx');
      }
    }
    var spPr = kid(node, 'spPr');
    if (!spPr) {
      spPr = doc.createElementNS(X.NS.p, 'p:spPr');
      node.insertBefore(spPr, nv ? nv.nextSibling : node.firstChild);
    }
    if (moved) {
      if (el.ph && P.sitsInLayout(el, job.slide.layout === el.phLayout)) {
        if (kid(spPr, 'xfrm')) spPr.removeChild(kid(spPr, 'xfrm'));
      } else {
        setXfrm(spPr, el, doc);
      }
    }
    if (el.type === 'image') {
      var blipFill = kid(node, 'blipFill');
      var blip = kid(blipFill, 'blip');
      if (blip && changed(el, ['src'])) {
        var rid = await imageRel(job, el.src);
        if (rid) {
          blip.setAttributeNS(X.NS.r, 'r:embed', rid);
          kids(blip, 'extLst').forEach(function (k) { blip.removeChild(k); });
        }
      }
      if (blipFill && changed(el, ['crop'])) {
        kids(blipFill, 'srcRect').forEach(function (k) { blipFill.removeChild(k); });
        var c = el.crop;
        if (c && (c.l || c.t || c.r || c.b)) {
          var rect = nodeOf(doc, '<a:srcRect l="' + Math.round((c.l || 0) * 100000) + '" t="' + Math.round((c.t || 0) * 100000) + '" r="' +
            Math.round((c.r || 0) * 100000) + '" b="' + Math.round((c.b || 0) * 100000) + '"/>');
          blipFill.insertBefore(rect, blip ? blip.nextSibling : blipFill.firstChild);
        }
      }
      return node;
    }
    if (el.type !== 'shape') return node;
    if (changed(el, ['kind'])) {
      var geo = nodeOf(doc, el.kind === 'line' ? '<a:prstGeom prst="line"><a:avLst/></a:prstGeom>' : P.geometryXml(el));
      var oldGeo = kid(spPr, 'prstGeom') || kid(spPr, 'custGeom');
      if (oldGeo) spPr.replaceChild(geo, oldGeo);
      else place(spPr, geo, ['xfrm']);
    }
    if (el.kind !== 'line' && changed(el, ['fill'])) {
      kids(spPr).filter(function (k) { return FILLS.indexOf(k.localName) >= 0; }).forEach(function (k) { spPr.removeChild(k); });
      place(spPr, nodeOf(doc, P.fillXml(el)), ['xfrm', 'custGeom', 'prstGeom']);
    }
    if (changed(el, ['stroke', 'strokeW', 'arrowStart', 'arrowEnd'])) {
      var ln = nodeOf(doc, P.lineXml(el));
      var oldLn = kid(spPr, 'ln');
      if (oldLn) spPr.replaceChild(ln, oldLn);
      else {
        var before = kids(spPr).filter(function (k) { return BEFORE_LINE.indexOf(k.localName) >= 0; })[0];
        spPr.insertBefore(ln, before || null);
      }
    }
    if (el.kind !== 'line' && el.html != null && changed(el, TEXT_FIELDS)) {
      var tx = kid(node, 'txBody');
      if (!tx) {
        tx = nodeOf(doc, '<p:txBody><a:bodyPr/><a:lstStyle/></p:txBody>');
        node.appendChild(tx);
      }
      var bodyPr = kid(tx, 'bodyPr');
      if (changed(el, ['valign']) && bodyPr) bodyPr.setAttribute('anchor', el.valign === 'ctr' || el.valign === 'b' ? el.valign : 't');
      if (changed(el, ['html'])) {
        var auto = kid(bodyPr, 'normAutofit');
        if (auto) {
          auto.removeAttribute('fontScale');
          auto.removeAttribute('lnSpcReduction');
        }
      }
      kids(tx, 'p').forEach(function (p) { tx.removeChild(p); });
      kids(fragment(P.parasXml(el, !!el.ph), 'text').documentElement).forEach(function (p) { tx.appendChild(P.adopt(doc, p)); });
    }
    return node;
  }

  // ---- one slide ----

  var EMPTY_SLIDE = '<p:sld ' + P.NS_DECL + '><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>' +
    '<p:grpSpPr/></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>';

  function freshFallback(el) {
    var pv = el.preview || {};
    var rows = el.type === 'table' ? el.cells : pv.rows;
    var lines = Array.isArray(rows) ? rows.map(function (r) { return (r || []).join('   |   '); })
      : [el.type === 'chart' ? (el.chart && el.chart.title) || 'Chart' : pv.label || 'Object'];
    return S.mkText({ x: el.x, y: el.y, w: el.w, h: el.h, size: 14, color: '#333333', font: 'Arial',
      html: lines.map(function (l) { return '<div class="p">' + P.escText(l) + '</div>'; }).join('') });
  }

  async function rebuildSlide(ctx, slide, path, reuse) {
    var pkg = ctx.pkg;
    var hasOrig = slide.orig && ctx.originalXml.has(slide.orig);
    var doc = X.parseXml(hasOrig ? ctx.originalXml.get(slide.orig) : X.DECL + EMPTY_SLIDE, path);
    var root = doc.documentElement;
    var rels = (hasOrig ? ctx.originalRels.get(slide.orig) : []).filter(function (r) {
      return r.kind !== 'slideLayout' && (reuse || r.kind !== 'notesSlide');
    }).map(function (r) { return Object.assign({}, r); });
    var layout = ctx.available.indexOf(slide.layout) >= 0 ? slide.layout : ctx.available[0];
    var job = { pkg: pkg, path: path, rels: rels, doc: doc, media: ctx.media, slide: slide };
    relFor(job, { type: REL + 'slideLayout', target: layout });
    var cSld = kid(root, 'cSld');
    var tree = kid(cSld, 'spTree');
    kids(tree).forEach(function (k) { if (KEEP_IN_TREE.indexOf(k.localName) < 0) tree.removeChild(k); });
    var tail = kid(tree, 'extLst');
    var els = slide.els || [];
    var taken = { 1: true };
    var ids = els.map(function (el) {
      var id = Number(el.spid) || 0;
      if (id > 1 && !taken[id] && el.type !== 'ghost') {
        taken[id] = true;
        return id;
      }
      return 0;
    });
    var next = Math.max.apply(null, [1].concat(Object.keys(taken).map(Number))) + 1;
    ids = ids.map(function (id, i) { return id || els[i].type === 'ghost' ? id : next++; });
    for (var i = 0; i < els.length; i++) {
      var el = els[i];
      var node = null;
      if (el.grp && el.grp.raw && el.grp.n > 1) {
        var run = els.slice(i, i + el.grp.n);
        if (run.length === el.grp.n && run.every(function (e) { return e.grp && e.grp.key === el.grp.key && unchanged(e); })) {
          node = nodeOf(doc, el.grp.raw);
          remap(node, el.grp.relmap, job);
          tree.insertBefore(node, tail);
          i += el.grp.n - 1;
          continue;
        }
      }
      job.id = ids[i];
      if (el.raw) {
        node = nodeOf(doc, el.raw);
        remap(node, el.relmap, job);
        node = await patchRaw(el, node, job);
      } else if (el.type === 'image') {
        var rid = await imageRel(job, el.src);
        if (rid) node = nodeOf(doc, P.pictureXml(el, ids[i], rid));
      } else if (el.type === 'shape') {
        node = nodeOf(doc, P.shapeXml(el, ids[i], { placeholder: !!el.ph, onLayout: slide.layout === el.phLayout }));
      } else if (el.type === 'table' || el.type === 'chart' || el.type === 'frame') {
        node = nodeOf(doc, P.shapeXml(freshFallback(el), ids[i], {}));
      }
      if (node) tree.insertBefore(node, tail);
    }
    var obg = slide._obg || {};
    if (!hasOrig || !same(slide.bg, obg.bg) || !same(slide.bgImage, obg.bgImage)) {
      kids(cSld, 'bg').forEach(function (k) { cSld.removeChild(k); });
      var bgXml = null;
      if (slide.bgImage) {
        var bgRid = await imageRel(job, slide.bgImage);
        if (bgRid) bgXml = '<p:bg><p:bgPr><a:blipFill dpi="0" rotWithShape="1"><a:blip r:embed="' + bgRid + '"/><a:srcRect/><a:stretch><a:fillRect/></a:stretch></a:blipFill><a:effectLst/></p:bgPr></p:bg>';
      }
      if (!bgXml && P.hexOf(slide.bg)) bgXml = '<p:bg><p:bgPr>' + P.solidXml(slide.bg) + '<a:effectLst/></p:bgPr></p:bg>';
      if (bgXml) cSld.insertBefore(nodeOf(doc, bgXml), cSld.firstChild);
    }
    if (slide.hideMaster) root.setAttribute('showMasterSp', '0');
    else root.removeAttribute('showMasterSp');
    var timing = kid(root, 'timing');
    if (timing) {
      var present = {};
      X.desc(tree, 'cNvPr').forEach(function (c) { present[attr(c, 'id')] = true; });
      if (X.desc(timing, 'spTgt').some(function (t) { return !present[attr(t, 'spid')]; })) root.removeChild(timing);
    }
    pkg.put(path, X.toXml(doc));
    pkg.writeRels(path, rels);
  }

  // ---- the presentation ----

  function sectionsOf(root) {
    return X.desc(root, 'section').filter(function (s) { return kid(s, 'sldIdLst'); });
  }

  // Each slide keeps its section; a new one joins the section of the slide before it; none goes back.
  function rewriteSections(root, order, sectionOfId) {
    var sections = sectionsOf(root);
    if (!sections.length) return;
    var lists = sections.map(function () { return []; });
    var at = 0;
    order.forEach(function (o) {
      var own = sectionOfId[o.id];
      if (own != null && own >= at) at = own;
      lists[at].push(o.id);
    });
    sections.forEach(function (s, i) {
      var list = kid(s, 'sldIdLst');
      kids(list).forEach(function (k) { list.removeChild(k); });
      lists[i].forEach(function (id) {
        var e = list.ownerDocument.createElementNS(list.namespaceURI, list.prefix ? list.prefix + ':sldId' : 'sldId');
        e.setAttribute('id', String(id));
        list.appendChild(e);
      });
    });
  }

  async function loadOriginal(deck) {
    var bytes = S.sources[deck.source];
    if (!bytes && window.ZQ.srcs) bytes = await window.ZQ.srcs.get(deck.source).catch(function () { return null; });
    if (bytes) S.sources[deck.source] = bytes;
    return bytes || null;
  }

  async function buildFromSource(deck) {
    var bytes = deck && deck.source ? await loadOriginal(deck) : null;
    if (!bytes) return null;
    var pkg = await X.Pkg.open(bytes, P.MESSAGES);
    var office = (await pkg.rels('')).filter(function (r) { return r.kind === 'officeDocument' && !r.external; })[0];
    var presPath = office && pkg.has(office.path) ? office.path : 'ppt/presentation.xml';
    var presDoc = await pkg.xml(presPath);
    if (!presDoc) return null;
    var pres = { path: presPath, doc: presDoc, rels: (await pkg.rels(presPath)).slice() };
    await pkg.types();
    var root = presDoc.documentElement;
    var sldIdLst = kid(root, 'sldIdLst');
    var originals = kids(sldIdLst, 'sldId').map(function (e) {
      var rid = X.relAttr(e, 'id');
      var rel = pres.rels.filter(function (r) { return r.id === rid && !r.external; })[0];
      return { rid: rid, id: Number(attr(e, 'id')) || 0, path: rel ? rel.path : null };
    }).filter(function (o) { return o.path && pkg.has(o.path); });
    var available = (deck.layoutOrder || []).filter(function (p) { return pkg.has(p); });
    if (!available.length) return null;
    var ctx = { pkg: pkg, available: available, originalXml: new Map(), originalRels: new Map(),
      media: new P.Media(pkg, function (n, ext) { return 'ppt/media/zqimage' + n + '.' + ext; }) };
    for (var k = 0; k < originals.length; k++) {
      ctx.originalXml.set(originals[k].path, await pkg.text(originals[k].path));
      ctx.originalRels.set(originals[k].path, (await pkg.rels(originals[k].path)).slice());
    }
    var sectionOfId = {};
    sectionsOf(root).forEach(function (s, i) { X.desc(s, 'sldId').forEach(function (e) { sectionOfId[attr(e, 'id')] = i; }); });
    var used = {};
    var order = [];
    var maxId = Math.max.apply(null, [255].concat(originals.map(function (o) { return o.id; })));
    for (var i = 0; i < deck.slides.length; i++) {
      var slide = deck.slides[i];
      var orig = originals.filter(function (o) { return o.path === slide.orig; })[0];
      var reuse = !!orig && !used[orig.path];
      var path = reuse ? orig.path : pkg.free(function (n) { return 'ppt/slides/slide' + n + '.xml'; });
      if (reuse) used[orig.path] = true;
      var untouched = !!orig && slide._sig && S.sigOf(slide) === slide._sig;
      if (untouched && !reuse) {
        pkg.put(path, ctx.originalXml.get(orig.path));
        pkg.writeRels(path, ctx.originalRels.get(orig.path).filter(function (r) { return r.kind !== 'notesSlide'; }));
      } else if (!untouched) {
        await rebuildSlide(ctx, slide, path, reuse);
      }
      if (reuse) {
        order.push({ id: orig.id, rid: orig.rid, path: path });
      } else {
        var rid = X.freeRid(pres.rels);
        pres.rels.push({ id: rid, type: REL + 'slide', kind: 'slide', target: X.relative(presPath, path), path: path });
        order.push({ id: ++maxId, rid: rid, path: path, fresh: true });
        await pkg.setType(path, P.TYPES.slide);
      }
    }
    var gone = originals.filter(function (o) { return !used[o.path]; });
    for (var g = 0; g < gone.length; g++) {
      var rels = ctx.originalRels.get(gone[g].path);
      var notes = rels.filter(function (r) { return r.kind === 'notesSlide' && !r.external; });
      for (var n = 0; n < notes.length; n++) {
        pkg.remove(notes[n].path);
        pkg.remove(X.relsPath(notes[n].path));
        await pkg.dropType(notes[n].path);
      }
      pkg.remove(gone[g].path);
      pkg.remove(X.relsPath(gone[g].path));
      await pkg.dropType(gone[g].path);
    }
    var goneRids = gone.map(function (o) { return o.rid; });
    pres.rels = pres.rels.filter(function (r) { return goneRids.indexOf(r.id) < 0; });
    if (!sldIdLst) {
      sldIdLst = presDoc.createElementNS(X.NS.p, 'p:sldIdLst');
      var after = kid(root, 'handoutMasterIdLst') || kid(root, 'notesMasterIdLst') || kid(root, 'sldMasterIdLst');
      root.insertBefore(sldIdLst, after ? after.nextSibling : root.firstChild);
    }
    kids(sldIdLst).forEach(function (e) { sldIdLst.removeChild(e); });
    order.forEach(function (o) {
      var e = presDoc.createElementNS(sldIdLst.namespaceURI, sldIdLst.prefix ? sldIdLst.prefix + ':sldId' : 'sldId');
      e.setAttribute('id', String(o.id));
      e.setAttributeNS(X.NS.r, 'r:id', o.rid);
      sldIdLst.appendChild(e);
    });
    rewriteSections(root, order, sectionOfId);
    X.desc(root, 'custShow').forEach(function (show) {
      X.desc(show, 'sld').forEach(function (s) { if (goneRids.indexOf(X.relAttr(s, 'id')) >= 0) s.parentNode.removeChild(s); });
    });
    // The same slides in the same order leave the presentation part as it was.
    var reordered = gone.length || order.length !== originals.length || order.some(function (o, i) { return o.rid !== originals[i].rid; });
    if (reordered) {
      pkg.put(presPath, X.toXml(presDoc));
      pkg.writeRels(presPath, pres.rels);
    }
    var app = await pkg.text('docProps/app.xml');
    if (reordered && app && /<Slides>\d*<\/Slides>/.test(app)) pkg.put('docProps/app.xml', app.replace(/<Slides>\d*<\/Slides>/, '<Slides>' + order.length + '</Slides>'));
    await P.writeNotes(pkg, deck, order.map(function (o) { return o.path; }), pres);
    return P.finish(pkg);
  }

  P.patchRaw = patchRaw;
  S.buildFromSource = buildFromSource;
})();
