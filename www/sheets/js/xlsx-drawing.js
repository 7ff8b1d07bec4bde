/* The drawing part of a sheet: reading its anchors as the sheet's drawings (charts, pictures, shapes) and
 * writing it back: anchors moved, deleted and reordered, changed charts regenerated and new charts added.
 * Adds to ZQX: xlsxPictures. Adds to ZQX.ooxml: readDrawing, writeDrawing, drawingsChanged, anchorOf.
 * Drawings keep `idx`, their position among the anchors of the part they came from: the file's package is
 * never replaced, so the position stays good for every later save. Needs xlsx-xml.js, charts-xml.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const X = ZQX.ooxml;
  const { kid, kids, attr, desc } = X;

  const ANCHORS = ['twoCellAnchor', 'oneCellAnchor', 'absoluteAnchor'];
  const DRAWING_TYPE = 'application/vnd.openxmlformats-officedocument.drawing+xml';
  const CHART_TYPE = 'application/vnd.openxmlformats-officedocument.drawingml.chart+xml';
  const CHART_URI = 'http://schemas.openxmlformats.org/drawingml/2006/chart';
  const DEFAULT_EXT = { cx: 4572000, cy: 2743200 };

  const int = (el) => {
    const n = el ? Math.round(Number(el.textContent.trim())) : 0;
    return Number.isFinite(n) ? n : 0;
  };

  function marker(el) {
    return { col: int(kid(el, 'col')), colOff: int(kid(el, 'colOff')), row: int(kid(el, 'row')), rowOff: int(kid(el, 'rowOff')) };
  }

  const size = (el) => ({ cx: X.numAttr(el, 'cx', 0), cy: X.numAttr(el, 'cy', 0) });

  // An anchor element as the drawing's anchor record; its kind shows in which members it has.
  function anchorOf(el) {
    const a = {};
    if (el.localName === 'absoluteAnchor') {
      const pos = kid(el, 'pos');
      a.pos = { x: X.numAttr(pos, 'x', 0), y: X.numAttr(pos, 'y', 0) };
      a.ext = size(kid(el, 'ext'));
      return a;
    }
    a.from = marker(kid(el, 'from'));
    if (el.localName === 'twoCellAnchor') {
      a.to = marker(kid(el, 'to'));
      const editAs = attr(el, 'editAs');
      if (editAs) a.editAs = editAs;
    } else {
      a.ext = size(kid(el, 'ext'));
    }
    return a;
  }

  const kindOfAnchor = (a) => (a.pos ? 'absoluteAnchor' : a.to ? 'twoCellAnchor' : 'oneCellAnchor');

  async function readDrawing(pkg, path, sh, ctx) {
    const doc = await pkg.xml(path);
    const rels = await pkg.rels(path);
    sh.drawingSrc = { path };
    const anchors = kids(doc.documentElement).filter((el) => ANCHORS.includes(el.localName));
    for (let idx = 0; idx < anchors.length; idx++) {
      const el = anchors[idx];
      const body = kids(el).find((k) => !['from', 'to', 'pos', 'ext', 'clientData'].includes(k.localName));
      const nv = body ? desc(body, 'cNvPr')[0] : null;
      const d = { id: ZQX.newDrawingId(), kind: 'shape', anchor: anchorOf(el), name: attr(nv, 'name') || '', idx, dirty: false, moved: false };
      const chartEl = body && body.localName === 'graphicFrame' ? desc(body, 'chart')[0] : null;
      if (chartEl) {
        const rel = rels.find((r) => r.id === X.relAttr(chartEl, 'id'));
        const text = rel && !rel.external ? await pkg.text(rel.path) : null;
        d.kind = 'chart';
        d.part = rel ? rel.path : null;
        d.chart = text ? ZQX.Charts.parseXml(text) : { type: 'unknown', series: [] };
        if (d.chart.type === 'unknown') ctx.note('some chart types');
      } else if (body && body.localName === 'pic') {
        const blip = desc(body, 'blip')[0];
        const rel = blip && rels.find((r) => r.id === X.relAttr(blip, 'embed'));
        d.kind = 'pic';
        d.img = rel && !rel.external ? rel.path : null;
      } else {
        ctx.note('shapes and text boxes');
      }
      sh.drawings.push(d);
    }
  }

  // ---- writing ----

  function markerXml(tag, m) {
    return '<xdr:' + tag + '><xdr:col>' + (m.col | 0) + '</xdr:col><xdr:colOff>' + (m.colOff | 0) + '</xdr:colOff><xdr:row>' +
      (m.row | 0) + '</xdr:row><xdr:rowOff>' + (m.rowOff | 0) + '</xdr:rowOff></xdr:' + tag + '>';
  }

  const extXml = (e) => '<xdr:ext cx="' + Math.round(e.cx) + '" cy="' + Math.round(e.cy) + '"/>';

  // The position members of an anchor element in markup.
  function placeXml(a) {
    if (a.pos) return '<xdr:pos x="' + Math.round(a.pos.x) + '" y="' + Math.round(a.pos.y) + '"/>' + extXml(a.ext || DEFAULT_EXT);
    if (a.to) return markerXml('from', a.from) + markerXml('to', a.to);
    return markerXml('from', a.from || { col: 0, row: 0 }) + extXml(a.ext || DEFAULT_EXT);
  }

  const WRAP = '<w xmlns:xdr="' + X.NS.xdr + '" xmlns:a="' + X.NS.a + '" xmlns:c="' + X.NS.c + '" xmlns:r="' + X.NS.r + '">';

  function fragment(markup) {
    const doc = X.parseXml(WRAP + markup + '</w>', 'a new drawing');
    return kids(doc.documentElement);
  }

  // Sets an anchor element's position members to the record's, when the kinds agree.
  function moveAnchor(el, a) {
    if (el.localName !== kindOfAnchor(a)) return;
    const fresh = fragment(placeXml(a));
    const old = kids(el).filter((k) => ['from', 'to', 'pos', 'ext'].includes(k.localName));
    const at = old[0] || el.firstChild;
    for (const n of fresh) el.insertBefore(n, at);
    for (const o of old) el.removeChild(o);
  }

  function chartAnchorXml(a, shapeId, n, rid) {
    const tag = a.pos ? 'absoluteAnchor' : a.to ? 'twoCellAnchor' : 'oneCellAnchor';
    return '<xdr:' + tag + (tag === 'twoCellAnchor' ? ' editAs="oneCell"' : '') + '>' + placeXml(a) +
      '<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="' + shapeId + '" name="Chart ' + n + '"/>' +
      '<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm>' +
      '<a:graphic><a:graphicData uri="' + CHART_URI + '"><c:chart r:id="' + rid + '"/></a:graphicData></a:graphic>' +
      '</xdr:graphicFrame><xdr:clientData/></xdr:' + tag + '>';
  }

  // Writes the sheet's drawing part. Returns the id of a relationship made from the sheet to a new
  // drawing part (the sheet then needs a drawing element), else null.
  async function writeDrawing(pkg, book, s, sheetPath, sheetRels) {
    const sh = book.sheets[s];
    let path = sh.drawingSrc && pkg.has(sh.drawingSrc.path) ? sh.drawingSrc.path : null;
    let newRid = null;
    if (!path) {
      if (!sh.drawings.some((d) => d.kind === 'chart' && d.chart)) return null;
      path = pkg.free((n) => 'xl/drawings/drawing' + n + '.xml');
      pkg.put(path, X.DECL + '<xdr:wsDr xmlns:xdr="' + X.NS.xdr + '" xmlns:a="' + X.NS.a + '"></xdr:wsDr>');
      await pkg.setType(path, DRAWING_TYPE);
      newRid = X.freeRid(sheetRels);
      sheetRels.push({ id: newRid, type: X.REL + 'drawing', kind: 'drawing', target: X.relative(sheetPath, path), path });
    }
    const doc = await pkg.xml(path);
    const root = doc.documentElement;
    const anchors = kids(root).filter((el) => ANCHORS.includes(el.localName));
    const rels = (await pkg.rels(path)).slice();
    let relsChanged = false;
    let shapeId = desc(root, 'cNvPr').reduce((m, el) => Math.max(m, X.numAttr(el, 'id', 0)), 1);
    let chartNo = desc(root, 'graphicFrame').length;
    const out = [];
    for (const d of sh.drawings) {
      const old = d.idx != null ? anchors[d.idx] : null;
      if (old) {
        if (d.anchor && (d.moved || d.dirty)) moveAnchor(old, d.anchor);
        if (d.kind === 'chart' && d.dirty && d.part && d.chart && d.chart.type !== 'unknown') {
          pkg.put(d.part, ZQX.Charts.toXml(d.chart, book, s));
        }
        out.push(old);
      } else if (d.kind === 'chart' && d.chart && d.chart.type !== 'unknown') {
        const part = pkg.free((n) => 'xl/charts/chart' + n + '.xml');
        pkg.put(part, ZQX.Charts.toXml(d.chart, book, s));
        await pkg.setType(part, CHART_TYPE);
        const rid = X.freeRid(rels);
        rels.push({ id: rid, type: X.REL + 'chart', kind: 'chart', target: X.relative(path, part), path: part });
        relsChanged = true;
        out.push(fragment(chartAnchorXml(d.anchor || {}, ++shapeId, ++chartNo, rid))[0]);
      }
    }
    for (const el of anchors) root.removeChild(el);
    for (const el of out) root.appendChild(el);
    pkg.put(path, X.toXml(doc));
    if (relsChanged) pkg.writeRels(path, rels);
    return newRid;
  }

  // Whether the sheet's drawing part must be written again.
  function drawingsChanged(sh, shifted) {
    if (sh.drawDeleted) return true;
    if (shifted && sh.drawings.length) return true;
    return sh.drawings.some((d) => d.idx == null || d.moved || d.dirty);
  }

  const PICTURE_TYPES = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', bmp: 'image/bmp',
    webp: 'image/webp', svg: 'image/svg+xml' };

  // The pictures of a kept package that a page can show, as blobs by part path (the `img` of picture
  // drawings). Formats browsers cannot draw (EMF, WMF, TIFF) are left out.
  async function xlsxPictures(bytes, paths) {
    const out = new Map();
    const pkg = await X.Pkg.open(bytes);
    for (const p of new Set(paths)) {
      const type = PICTURE_TYPES[String(p).split('.').pop().toLowerCase()];
      const name = type && pkg.name(p);
      if (name) out.set(p, new Blob([await pkg.zip.file(name).async('uint8array')], { type }));
    }
    return out;
  }

  ZQX.xlsxPictures = xlsxPictures;
  Object.assign(X, { readDrawing, writeDrawing, drawingsChanged, anchorOf });
})();
