/* Saving a workbook as an .xlsx (or .xlsm) package: into the package it was opened from, so that
 * untouched sheets go back byte for byte and everything the program does not edit stays, or into a new
 * minimal package.
 * Adds to ZQX: exportXlsx. Adds to ZQX.ooxml: buildPackage (the package before it is zipped), skeleton.
 * Needs the workbook scripts, xlsx-xml.js, xlsx-read.js, xlsx-styles.js, xlsx-stylewrite.js,
 * xlsx-sheetwrite.js, xlsx-patch.js, xlsx-drawing.js, charts-xml.js and JSZip. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const X = ZQX.ooxml;
  const { kid, kids, attr, make, NS, REL, DECL } = X;

  const CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.';
  const TYPES = {
    workbook: CT + 'sheet.main+xml', worksheet: CT + 'worksheet+xml', styles: CT + 'styles+xml', sharedStrings: CT + 'sharedStrings+xml',
    sheetMetadata: CT + 'sheetMetadata+xml', core: 'application/vnd.openxmlformats-package.core-properties+xml', app: 'application/vnd.openxmlformats-officedocument.extended-properties+xml',
  };
  const XLSM_MIME = 'application/vnd.ms-excel.sheet.macroEnabled.12';
  const WB_ORDER = ['fileVersion', 'fileSharing', 'workbookPr', 'workbookProtection', 'bookViews', 'sheets', 'functionGroups',
    'externalReferences', 'definedNames', 'calcPr', 'oleSize', 'customWorkbookViews', 'pivotCaches', 'smartTagPr', 'smartTagTypes',
    'webPublishing', 'fileRecoveryPr', 'webPublishObjects', 'extLst'];

  const MIN_STYLES = DECL + '<styleSheet xmlns="' + NS.main + '"><fonts count="1"><font><sz val="11"/><color theme="1"/>' +
    '<name val="Calibri"/><family val="2"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill>' +
    '<fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/>' +
    '</border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
    '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs><cellStyles count="1">' +
    '<cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles><dxfs count="0"/></styleSheet>';
  // Cell metadata with one entry, "a dynamic array": cells whose formula spills point at it with cm="1".
  const DYNAMIC_METADATA = DECL + '<metadata xmlns="' + NS.main + '" ' +
    'xmlns:xda="http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray"><metadataTypes count="1">' +
    '<metadataType name="XLDAPR" minSupportedVersion="120000" copy="1" pasteAll="1" pasteValues="1" merge="1" splitFirst="1" ' +
    'rowColShift="1" clearFormats="1" clearComments="1" assign="1" coerce="1" cellMeta="1"/></metadataTypes>' +
    '<futureMetadata name="XLDAPR" count="1"><bk><extLst><ext uri="{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}">' +
    '<xda:dynamicArrayProperties fDynamic="1" fCollapsed="0"/></ext></extLst></bk></futureMetadata>' +
    '<cellMetadata count="1"><bk><rc t="1" v="0"/></bk></cellMetadata></metadata>';
  const EMPTY_STRINGS = DECL + '<sst xmlns="' + NS.main + '" count="0" uniqueCount="0"></sst>';

  const isoNow = () => new Date().toISOString().replace(/\.\d+Z$/, 'Z');

  function skeleton() {
    const zip = new JSZip();
    const now = isoNow();
    zip.file('[Content_Types].xml', DECL + '<Types xmlns="' + NS.ct + '">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/xl/workbook.xml" ContentType="' + TYPES.workbook + '"/>' +
      '<Override PartName="/xl/styles.xml" ContentType="' + TYPES.styles + '"/>' +
      '<Override PartName="/xl/sharedStrings.xml" ContentType="' + TYPES.sharedStrings + '"/>' +
      '<Override PartName="/docProps/core.xml" ContentType="' + TYPES.core + '"/>' +
      '<Override PartName="/docProps/app.xml" ContentType="' + TYPES.app + '"/></Types>');
    zip.file('_rels/.rels', DECL + '<Relationships xmlns="' + NS.rels + '">' +
      '<Relationship Id="rId1" Type="' + REL + 'officeDocument" Target="xl/workbook.xml"/>' +
      '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>' +
      '<Relationship Id="rId3" Type="' + REL + 'extended-properties" Target="docProps/app.xml"/></Relationships>');
    zip.file('docProps/core.xml', DECL + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" ' +
      'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">' +
      '<dcterms:created xsi:type="dcterms:W3CDTF">' + now + '</dcterms:created><dcterms:modified xsi:type="dcterms:W3CDTF">' + now +
      '</dcterms:modified></cp:coreProperties>');
    zip.file('docProps/app.xml', DECL + '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">' +
      '<Application>RE Zivare</Application></Properties>');
    zip.file('xl/workbook.xml', DECL + '<workbook xmlns="' + NS.main + '" xmlns:r="' + NS.r + '"><workbookPr/><bookViews>' +
      '<workbookView xWindow="0" yWindow="0" windowWidth="16000" windowHeight="10000"/></bookViews><sheets/><calcPr calcId="191029"/></workbook>');
    zip.file('xl/_rels/workbook.xml.rels', DECL + '<Relationships xmlns="' + NS.rels + '">' +
      '<Relationship Id="rId1" Type="' + REL + 'styles" Target="styles.xml"/>' +
      '<Relationship Id="rId2" Type="' + REL + 'sharedStrings" Target="sharedStrings.xml"/></Relationships>');
    zip.file('xl/styles.xml', MIN_STYLES);
    zip.file('xl/sharedStrings.xml', EMPTY_STRINGS);
    return new X.Pkg(zip);
  }

  // The part a workbook relationship of this kind points to, made (with relationship and content
  // type) when the package has none.
  async function ensurePart(pkg, wbPath, rels, kind, file, type, content) {
    const hit = rels.find((r) => r.kind === kind && !r.external && pkg.has(r.path));
    if (hit) return { path: hit.path, made: false };
    const path = X.resolve(wbPath, file);
    rels.splice(0, rels.length, ...rels.filter((r) => r.kind !== kind));
    rels.push({ id: X.freeRid(rels), type: REL + kind, kind, target: X.relative(wbPath, path), path });
    await pkg.setType(path, type);
    pkg.put(path, content);
    return { path, made: true };
  }

  // The sheet element's relationship-id attribute: its namespace and prefix as the workbook uses them.
  function ridName(wb) {
    for (const el of X.desc(wb, 'sheet')) {
      for (const a of Array.from(el.attributes)) {
        if (a.localName === 'id' && a.namespaceURI && /relationships$/.test(a.namespaceURI)) return { ns: a.namespaceURI, q: a.name };
      }
    }
    const decl = Array.from(wb.attributes).find((a) => a.prefix === 'xmlns' && /officeDocument\/relationships$|ooxml\/officeDocument\/relationships$/.test(a.value));
    return decl ? { ns: decl.value, q: decl.localName + ':id' } : { ns: NS.r, q: 'r:id' };
  }

  function writeNames(book, wb) {
    const old = kid(wb, 'definedNames');
    if (old) wb.removeChild(old);
    const list = book.names.filter((n) => n.name !== '_xlnm._FilterDatabase' && (n.sheet == null || n.sheet < book.sheets.length));
    book.sheets.forEach((sh, i) => {
      const g = sh.af && ZQX.parseRange(sh.af.ref);
      if (!g) return;
      const abs = '$' + ZQX.colName(g.c1) + '$' + (g.r1 + 1) + ':$' + ZQX.colName(g.c2) + '$' + (g.r2 + 1);
      list.push({ name: '_xlnm._FilterDatabase', f: ZQX.quoteSheet(sh.name) + '!' + abs, sheet: i, hidden: true });
    });
    if (!list.length) return;
    const box = X.place(wb, make(wb, 'definedNames'), WB_ORDER);
    for (const n of list) {
      const el = box.appendChild(make(box, 'definedName', { name: n.name, localSheetId: n.sheet == null ? null : n.sheet, hidden: n.hidden ? 1 : null }));
      el.appendChild(wb.ownerDocument.createTextNode(ZQX.toFile(n.f)));
    }
  }

  // The cell metadata index (1-based, as cells' cm attributes count) that marks a formula as a dynamic
  // array, from the package's metadata part; null when it has none.
  async function dynamicCm(pkg, rels) {
    const rel = rels.find((r) => r.kind === 'sheetMetadata' && !r.external && pkg.has(r.path));
    const doc = rel ? await pkg.xml(rel.path) : null;
    if (!doc) return null;
    const root = doc.documentElement;
    const type = kids(kid(root, 'metadataTypes'), 'metadataType').findIndex((el) => attr(el, 'name') === 'XLDAPR') + 1;
    if (!type) return null;
    const at = kids(kid(root, 'cellMetadata'), 'bk').findIndex((bk) => X.desc(bk, 'rc').some((rc) => attr(rc, 't') === String(type)));
    return at < 0 ? null : at + 1;
  }

  function ensureKid(wb, local) {
    return kid(wb, local) || X.place(wb, make(wb, local), WB_ORDER);
  }

  async function buildPackage(book, sourceBytes) {
    const fresh = !sourceBytes;
    const pkg = fresh ? skeleton() : await X.Pkg.open(sourceBytes);
    const rootRels = await pkg.rels('');
    const office = rootRels.find((r) => r.kind === 'officeDocument' && !r.external);
    if (!office || !pkg.has(office.path)) throw new Error('The workbook part is missing.');
    const wbPath = office.path;
    const wbDoc = await pkg.xml(wbPath);
    const wb = wbDoc.documentElement;
    const rels = (await pkg.rels(wbPath)).slice();

    const styles = await ensurePart(pkg, wbPath, rels, 'styles', 'styles.xml', TYPES.styles, MIN_STYLES);
    // Without a theme part, theme colours are written as the colours they stand for.
    const themed = rels.some((r) => r.kind === 'theme' && !r.external && pkg.has(r.path));
    const sw = new X.StyleWriter(await pkg.xml(styles.path), fresh, themed ? null : book.theme || []);
    const strings = await ensurePart(pkg, wbPath, rels, 'sharedStrings', 'sharedStrings.xml', TYPES.sharedStrings, EMPTY_STRINGS);
    const sst = new X.StringWriter(await pkg.text(strings.path));
    let dynCm = await dynamicCm(pkg, rels);
    // A package without cell metadata gets the entry when a formula spills, or Excel would read the
    // formula as a fixed array typed with Ctrl+Shift+Enter.
    const hasMetadata = rels.some((r) => r.kind === 'sheetMetadata' && !r.external && pkg.has(r.path));
    if (dynCm === null && !hasMetadata && book.sheets.some((sh) => sh.touched || !sh.src)
      && book.sheets.some((sh) => [...sh.cells.values()].some(X.isDynamicArray))) {
      await ensurePart(pkg, wbPath, rels, 'sheetMetadata', 'metadata.xml', TYPES.sheetMetadata, DYNAMIC_METADATA);
      dynCm = 1;
    }

    const oldSheets = kids(kid(wb, 'sheets'), 'sheet');
    let maxId = oldSheets.reduce((m, el) => Math.max(m, X.numAttr(el, 'sheetId', 0)), 0);
    for (const sh of book.sheets) if (sh.src && sh.src.sheetId > maxId) maxId = sh.src.sheetId;
    const writtenCharts = new Set();
    const entries = [];
    for (let s = 0; s < book.sheets.length; s++) {
      const sh = book.sheets[s];
      const rel = sh.src && rels.find((r) => r.id === sh.src.rid && r.path && sh.src.path && r.path.toLowerCase() === sh.src.path.toLowerCase());
      if (rel && pkg.has(rel.path)) {
        entries.push({ sh, rid: rel.id, sheetId: sh.src.sheetId });
        if (sh.kind === 'other') continue;
        const sheetRels = (await pkg.rels(rel.path)).slice();
        const count = sheetRels.length;
        const shifted = X.shiftedSheet(book, sh);
        let drawingRid = null;
        if (X.drawingsChanged(sh, shifted)) {
          noteCharts(sh, writtenCharts);
          drawingRid = await X.writeDrawing(pkg, book, s, rel.path, sheetRels);
        }
        if (sh.touched || drawingRid || shifted) {
          await X.patchSheet(pkg, book, s, { sw, sst, rels: sheetRels, drawingRid, dynCm });
        } else {
          const text = await pkg.text(rel.path);
          const marked = X.markSelected(text, book.active === s);
          if (marked !== text) pkg.put(rel.path, marked);
        }
        if (sheetRels.length !== count) pkg.writeRels(rel.path, sheetRels);
      } else {
        const path = pkg.free((n) => 'xl/worksheets/sheet' + n + '.xml');
        const rid = X.freeRid(rels);
        rels.push({ id: rid, type: REL + 'worksheet', kind: 'worksheet', target: X.relative(wbPath, path), path });
        await pkg.setType(path, TYPES.worksheet);
        const sheetRels = [];
        pkg.put(path, '');
        noteCharts(sh, writtenCharts);
        const drawingRid = await X.writeDrawing(pkg, book, s, path, sheetRels);
        pkg.put(path, X.newSheetXml(book, s, { p: '', sw, sst, headers: null, dynCm }, drawingRid));
        if (sheetRels.length) pkg.writeRels(path, sheetRels);
        entries.push({ sh, rid, sheetId: ++maxId });
      }
    }

    // Sheets of the package that are gone.
    const kept = new Set(entries.map((e) => e.rid));
    for (const el of oldSheets) {
      const rid = X.relAttr(el, 'id');
      if (kept.has(rid)) continue;
      const rel = rels.find((r) => r.id === rid);
      if (!rel) continue;
      if (rel.path) {
        pkg.remove(rel.path);
        pkg.remove(X.relsPath(rel.path));
        await pkg.dropType('/' + rel.path);
      }
      rels.splice(rels.indexOf(rel), 1);
    }

    const sheetsEl = ensureKid(wb, 'sheets');
    const rid = ridName(wb);
    for (const el of kids(sheetsEl)) sheetsEl.removeChild(el);
    for (const e of entries) {
      const state = e.sh.veryHidden ? 'veryHidden' : e.sh.hidden ? 'hidden' : null;
      const el = sheetsEl.appendChild(make(sheetsEl, 'sheet', { name: e.sh.name, sheetId: e.sheetId, state }));
      el.setAttributeNS(rid.ns, rid.q, e.rid);
    }
    writeNames(book, wb);
    const view = kid(ensureKid(wb, 'bookViews'), 'workbookView') || kid(wb, 'bookViews').appendChild(make(kid(wb, 'bookViews'), 'workbookView'));
    view.setAttribute('activeTab', String(book.active));
    if (view.hasAttribute('firstSheet')) view.setAttribute('firstSheet', '0');
    const calc = ensureKid(wb, 'calcPr');
    calc.setAttribute('fullCalcOnLoad', '1');
    if (!calc.hasAttribute('calcId')) calc.setAttribute('calcId', '191029');
    const pr = kid(wb, 'workbookPr') || (book.d1904 ? ensureKid(wb, 'workbookPr') : null);
    if (pr && book.d1904) pr.setAttribute('date1904', '1');
    else if (pr) pr.removeAttribute('date1904');

    for (const r of rels.filter((x) => x.kind === 'calcChain')) {
      if (r.path) {
        pkg.remove(r.path);
        await pkg.dropType('/' + r.path);
      }
      rels.splice(rels.indexOf(r), 1);
    }

    if (book.log && book.log.length) {
      for (const path of pkg.paths()) {
        if (!/(^|\/)charts\/chart[^/]*\.xml$/i.test(path) || writtenCharts.has(path.toLowerCase())) continue;
        const text = await pkg.text(path);
        const moved = X.replayChart(book, text);
        if (moved !== text) pkg.put(path, moved);
      }
    }

    pkg.put(styles.path, sw.finish());
    pkg.put(strings.path, sst.xml());
    pkg.put(wbPath, X.toXml(wbDoc));
    pkg.writeRels(wbPath, rels);
    const core = rootRels.find((r) => r.kind === 'core-properties' && pkg.has(r.path));
    if (core) {
      const text = await pkg.text(core.path);
      const now = isoNow();
      const out = text.replace(/(<(?:[\w.-]+:)?modified\b[^>]*>)[^<]*(<\/)/, '$1' + now + '$2');
      if (out !== text) pkg.put(core.path, out);
    }
    const types = await pkg.types();
    pkg.writeTypes();
    const wbType = types.overrides.find((o) => o.part.replace(/^\//, '').toLowerCase() === wbPath.toLowerCase());
    pkg.mime = wbType && /macroEnabled/i.test(wbType.type) ? XLSM_MIME : ZQX.XLSX_MIME;
    return pkg;
  }

  // Chart parts that this save writes from the workbook's charts (their formulas are current).
  function noteCharts(sh, set) {
    for (const d of sh.drawings) if (d.kind === 'chart' && d.dirty && d.part) set.add(d.part.toLowerCase());
  }

  async function exportXlsx(book, sourceBytes) {
    const pkg = await buildPackage(book, sourceBytes || null);
    return pkg.zip.generateAsync({ type: 'blob', mimeType: pkg.mime, compression: 'DEFLATE', compressionOptions: { level: 6 } });
  }

  ZQX.exportXlsx = exportXlsx;
  Object.assign(X, { buildPackage, skeleton });
})();
