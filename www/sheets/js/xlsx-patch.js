/* Writing a changed sheet back into the worksheet part it came from: only what the program edits is
 * rewritten (tab colour, the first sheet view, dimension, columns, merges, auto filter, drawing link,
 * conditional formats and the cell data); what it does not edit stays, moved along when rows or columns
 * were inserted or deleted, together with the sheet's tables, comments and note shapes.
 * Adds to ZQX.ooxml: replay, shiftedSheet, patchSheet, markSelected, replayChart, SHEET_ORDER.
 * Needs formula.js, ops-shift.js (shiftSqref), xlsx-xml.js, xlsx-sheetread.js, xlsx-sheetwrite.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const X = ZQX.ooxml;
  const { kid, kids, attr, esc, unent } = X;
  const MAXC = 16384;

  const ORDER = ['sheetPr', 'dimension', 'sheetViews', 'sheetFormatPr', 'cols', 'sheetData', 'sheetCalcPr', 'sheetProtection',
    'protectedRanges', 'scenarios', 'autoFilter', 'sortState', 'dataConsolidate', 'customSheetViews', 'mergeCells', 'phoneticPr',
    'conditionalFormatting', 'dataValidations', 'hyperlinks', 'printOptions', 'pageMargins', 'pageSetup', 'headerFooter', 'rowBreaks',
    'colBreaks', 'customProperties', 'cellWatches', 'ignoredErrors', 'smartTags', 'drawing', 'legacyDrawing', 'legacyDrawingHF',
    'drawingHF', 'picture', 'oleObjects', 'controls', 'webPublishItems', 'tableParts', 'extLst'];

  // A formula text (or, with `sqref`, a list of areas of the owner sheet) moved through the workbook's
  // change log, oldest first, with each sheet's name as it was at that step. own: {id, name} of the
  // sheet holding the text, with its name in the file; null for texts whose references all name a sheet.
  function replay(book, text, own, sqref) {
    if (!text || !book.log || !book.log.length) return text;
    let name = own ? own.name : null;
    for (const e of book.log) {
      if (e.k === 'ren') {
        if (!sqref) text = ZQX.renameSheetIn(text, e.from, e.to);
        if (own && e.id === own.id) name = e.to;
      } else if (e.k === 'del') {
        if (!sqref) text = ZQX.dropSheetIn(text, e.name);
      } else if (e.k === 'r' || e.k === 'c') {
        if (!sqref) text = ZQX.shiftFormula(text, name, e.name, e.k, e.at, e.n);
        else if (own && e.id === own.id) text = ZQX.shiftSqref(text, name, e.k, e.at, e.n);
      }
      if (!text) return '';
    }
    return text;
  }

  const shiftedSheet = (book, sh) => (book.log || []).some((e) => (e.k === 'r' || e.k === 'c') && e.id === sh.id);
  const ownOf = (sh) => ({ id: sh.id, name: sh.origName || sh.name });

  // ---- what the program does not edit ----

  const KEPT = ['dataValidations', 'hyperlinks', 'ignoredErrors', 'protectedRanges', 'extLst'];
  const FORMULAS = new Set(['formula', 'formula1', 'formula2']);

  function dropUp(el, root) {
    let p = el.parentNode;
    p.removeChild(el);
    while (p && p !== root && !kids(p).length) {
      const up = p.parentNode;
      up.removeChild(p);
      p = up;
    }
  }

  function replayKept(root, book, own) {
    const mainNs = root.namespaceURI;
    const area = (t) => replay(book, t, own, true);
    const gone = [];
    for (const box of KEPT.flatMap((l) => kids(root, l))) {
      for (const el of [box].concat(X.desc(box, '*'))) {
        for (const name of ['sqref', 'ref']) {
          if (name === 'ref' && el.localName !== 'hyperlink' && el.localName !== 'protectedRange') continue;
          const v = attr(el, name);
          if (v === null) continue;
          const moved = area(v);
          if (!moved) gone.push(el);
          else if (moved !== v) el.setAttribute(name, moved);
        }
        const local = el.localName;
        if (local === 'sqref' && !kids(el).length) {
          const moved = area(el.textContent.trim());
          if (!moved) gone.push(el.parentNode);
          else if (moved !== el.textContent.trim()) el.textContent = moved;
        } else if ((FORMULAS.has(local) || (local === 'f' && el.namespaceURI !== mainNs)) && !kids(el).length) {
          const f = el.textContent;
          const moved = replay(book, f, own, false);
          if (moved !== f) el.textContent = moved;
        }
      }
    }
    for (const el of gone) if (el.parentNode) dropUp(el, root);
    for (const box of KEPT.flatMap((l) => kids(root, l)).concat(...KEPT.map((l) => X.desc(root, l)))) {
      if (box.hasAttribute('count')) box.setAttribute('count', String(kids(box).length));
    }
  }

  // ---- related parts ----

  function columnNames(sh, g) {
    const names = [];
    const seen = new Set();
    for (let c = g.c1; c <= g.c2; c++) {
      const cell = sh.cells.get(g.r1 * MAXC + c);
      let t = '';
      if (cell && typeof cell.v === 'string') t = cell.v;
      else if (cell && typeof cell.v === 'number') t = ZQX.numText(cell.v);
      if (t === '') t = 'Column' + (c - g.c1 + 1);
      let name = t, n = 1;
      while (seen.has(name.toLowerCase())) name = t + ++n;
      seen.add(name.toLowerCase());
      names.push(name);
    }
    return names;
  }

  // A column name as the table part holds it: line breaks and other control characters as _xHHHH_
  // escapes, the way Excel writes a header typed with a line break.
  const columnNameX = (name) => X.toX(name).replace(/[\t\n\r]/g, (ch) => '_x' + ch.charCodeAt(0).toString(16).padStart(4, '0') + '_');

  // Moves a table with the sheet and names its columns after the header cells. Header cells that do
  // not hold text are written as the column's name (into `headers`, key → text).
  async function patchTable(pkg, book, sh, path, headers) {
    const text = await pkg.text(path);
    if (!text) return;
    const doc = X.parseXml(text, path);
    const t = doc.documentElement;
    const own = ownOf(sh);
    let changed = false;
    for (const el of [t, kid(t, 'autoFilter')]) {
      const ref = attr(el, 'ref');
      const moved = ref && replay(book, ref, own, true);
      if (moved && moved !== ref) {
        el.setAttribute('ref', moved);
        changed = true;
      }
    }
    const g = ZQX.parseRange(attr(t, 'ref') || '');
    const cols = kid(t, 'tableColumns');
    if (g && cols && attr(t, 'headerRowCount') !== '0') {
      const names = columnNames(sh, g);
      const old = kids(cols, 'tableColumn');
      const nameOf = (el) => X.unX(attr(el, 'name') || '');
      if (old.length !== names.length || old.some((el, i) => nameOf(el) !== names[i])) {
        const pool = old.slice();
        let next = old.reduce((m, el) => Math.max(m, X.numAttr(el, 'id', 0)), 0);
        const list = names.map((name, i) => {
          const hit = pool.findIndex((el) => nameOf(el).toLowerCase() === name.toLowerCase());
          const el = hit >= 0 ? pool.splice(hit, 1)[0] : old.length === names.length ? old[i] : X.make(cols, 'tableColumn', { id: ++next });
          el.setAttribute('name', columnNameX(name));
          return el;
        });
        for (const el of old) cols.removeChild(el);
        for (const el of list) cols.appendChild(el);
        cols.setAttribute('count', String(list.length));
        changed = true;
      }
      names.forEach((name, i) => {
        const k = g.r1 * MAXC + g.c1 + i;
        const cell = sh.cells.get(k);
        if (!cell || typeof cell.v !== 'string' || cell.v === '') headers.set(k, name);
      });
    }
    if (changed) pkg.put(path, X.toXml(doc));
  }

  // A cell position moved with the sheet, or null when its row or column was deleted.
  function movedCell(book, own, r, c) {
    const g = ZQX.parseRange(replay(book, ZQX.addr(r, c), own, true));
    return g ? { r: g.r1, c: g.c1 } : null;
  }

  async function patchComments(pkg, book, sh, path) {
    const text = await pkg.text(path);
    if (!text) return;
    const own = ownOf(sh);
    const out = text.replace(/<((?:[\w.-]+:)?)comment\b([^>]*?)\sref="([^"]*)"([\s\S]*?)<\/\1comment>/g, (m, p, a, ref, rest) => {
      const moved = replay(book, ref, own, true);
      return moved ? '<' + p + 'comment' + a + ' ref="' + moved + '"' + rest + '</' + p + 'comment>' : '';
    });
    if (out !== text) pkg.put(path, out);
  }

  // Note shapes of the legacy drawing: their Row and Column move with the cells; a note whose cell
  // went goes too. VML is not always well-formed XML, so it is edited as text.
  async function patchNotes(pkg, book, sh, path) {
    const text = await pkg.text(path);
    if (!text) return;
    const own = ownOf(sh);
    const out = text.replace(/<((?:[\w.-]+:)?)shape\b[\s\S]*?<\/\1shape>/g, (shape) => {
      const rm = /<((?:[\w.-]+:)?)Row>\s*(\d+)\s*<\/\1Row>/.exec(shape);
      const cm = /<((?:[\w.-]+:)?)Column>\s*(\d+)\s*<\/\1Column>/.exec(shape);
      if (!rm || !cm) return shape;
      const to = movedCell(book, own, Number(rm[2]), Number(cm[2]));
      if (!to) return '';
      return shape.replace(rm[0], '<' + rm[1] + 'Row>' + to.r + '</' + rm[1] + 'Row>').replace(cm[0], '<' + cm[1] + 'Column>' + to.c + '</' + cm[1] + 'Column>');
    });
    if (out !== text) pkg.put(path, out);
  }

  // ---- the sheet part ----

  // Patches the sheet's part. w: {sw, sst, rels (the sheet's relationships), drawingRid, dynCm (the
  // cell metadata index of dynamic arrays, or null)}.
  async function patchSheet(pkg, book, s, w) {
    const sh = book.sheets[s];
    const path = sh.src.path;
    const { rest } = X.splitSheetData(await pkg.text(path));
    const doc = X.parseXml(rest, path);
    const root = doc.documentElement;
    const p = root.prefix ? root.prefix + ':' : '';
    const rNs = Array.from(root.attributes).find((a) => a.name === 'xmlns:r');
    const wrap = '<w xmlns' + (p ? ':' + root.prefix : '') + '="' + root.namespaceURI + '" xmlns:r="' + (rNs ? rNs.value : X.NS.r) + '">';
    const frag = (markup) => (markup ? kids(X.parseXml(wrap + markup + '</w>', path).documentElement) : []);
    const put = (local, markup) => X.replaceKid(root, local, frag(markup)[0] || null, ORDER);

    let pr = kid(root, 'sheetPr');
    if (sh.tab) {
      if (!pr) pr = X.place(root, X.make(root, 'sheetPr'), ORDER);
      for (const o of kids(pr, 'tabColor')) pr.removeChild(o);
      pr.insertBefore(frag(X.colorXml(sh.tab, p, 'tabColor', w.sw))[0], pr.firstChild);
    } else if (pr) {
      for (const o of kids(pr, 'tabColor')) pr.removeChild(o);
    }

    const views = kid(root, 'sheetViews');
    const view = kid(views, 'sheetView');
    if (!view) {
      put('sheetViews', X.viewXml(book, s, p));
    } else {
      X.setAttrs(view, { tabSelected: book.active === s ? '1' : null, showGridLines: sh.grid ? null : '0',
        showRowColHeaders: sh.headings ? null : '0', zoomScale: sh.zoom && sh.zoom !== 100 ? sh.zoom : null });
      // A split window (two or four panes that scroll apart) is not edited here: it stays, with the
      // selections of its other panes, unless the sheet is frozen now.
      const pane = kid(view, 'pane');
      const frozen = sh.freeze && (sh.freeze.r || sh.freeze.c);
      const split = pane && !frozen && !/frozen/i.test(attr(pane, 'state') || '') ? attr(pane, 'activePane') || 'topLeft' : null;
      const old = kids(view).filter((k) => k.localName === 'selection' ? !split || (attr(k, 'pane') || 'topLeft') === split : k.localName === 'pane' && !split);
      for (const o of old) view.removeChild(o);
      const last = split ? kids(view).filter((k) => k.localName === 'pane' || k.localName === 'selection').pop() : null;
      const first = last ? last.nextSibling : view.firstChild;
      for (const n of frag(X.viewKids(sh, p, split))) view.insertBefore(n, first);
    }
    for (const other of kids(views, 'sheetView').slice(1)) other.removeAttribute('tabSelected');

    put('dimension', '<' + p + 'dimension ref="' + X.dimension(sh) + '"/>');
    put('cols', X.colsXml(book, s, w.sw, p));
    put('mergeCells', X.mergesXml(sh, p));
    put('autoFilter', X.filterXml(sh, p));
    if (w.drawingRid) put('drawing', '<' + p + 'drawing r:id="' + w.drawingRid + '"/>');
    const rules = frag(X.rulesXml(book, s, w.sw, p));
    const oldRules = kids(root, 'conditionalFormatting');
    const anchor = oldRules[0] || null;
    for (const el of rules) {
      if (anchor) root.insertBefore(el, anchor);
      else X.place(root, el, ORDER);
    }
    for (const o of oldRules) root.removeChild(o);

    replayKept(root, book, ownOf(sh));

    const headers = new Map();
    const shifted = shiftedSheet(book, sh);
    for (const r of w.rels) {
      if (r.external || !pkg.has(r.path)) continue;
      if (r.kind === 'table') await patchTable(pkg, book, sh, r.path, headers);
      else if (shifted && r.kind === 'comments') await patchComments(pkg, book, sh, r.path);
      else if (shifted && r.kind === 'vmlDrawing') await patchNotes(pkg, book, sh, r.path);
    }

    const data = X.cellsXml(book, s, { p, sw: w.sw, sst: w.sst, headers: headers.size ? headers : null, dynCm: w.dynCm || null });
    const xml = X.toXml(doc);
    const empty = '<' + p + 'sheetData/>';
    const at = xml.indexOf(empty);
    if (at < 0) throw new Error(X.DAMAGED + ' (' + path + ')');
    pkg.put(path, xml.slice(0, at) + '<' + p + 'sheetData>' + data + '</' + p + 'sheetData>' + xml.slice(at + empty.length));
  }

  // An untouched sheet's part as it is, with the tabSelected mark only on the active sheet.
  function markSelected(text, selected) {
    const m = /<((?:[\w.-]+:)?)sheetView\b[^>]*?>/.exec(text);
    if (!m) return text;
    const has = /\stabSelected\s*=\s*"(1|true)"/.test(m[0]);
    if (has === selected) return text;
    const bare = m[0].replace(/\stabSelected\s*=\s*"[^"]*"/, '');
    const tag = selected ? bare.replace(/^<((?:[\w.-]+:)?)sheetView/, '$&' + ' tabSelected="1"') : bare;
    return text.slice(0, m.index) + tag + text.slice(m.index + m[0].length);
  }

  // Chart formulas in a chart part, moved through the change log.
  function replayChart(book, text) {
    return text.replace(/<((?:[\w.-]+:)?)f>([^<]*)<\/\1f>/g, (m, p, f) => {
      const moved = replay(book, unent(f), null, false);
      return moved === unent(f) ? m : '<' + p + 'f>' + esc(moved) + '</' + p + 'f>';
    });
  }

  Object.assign(X, { replay, shiftedSheet, patchSheet, markSelected, replayChart, SHEET_ORDER: ORDER });
})();
