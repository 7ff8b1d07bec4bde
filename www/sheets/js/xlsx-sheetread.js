/* Reading one worksheet part into a sheet: the sheet's look (tab colour, default sizes, view, frozen
 * panes, selection), columns, rows, cells with shared and array formulas, merges, the auto filter and
 * conditional formats. The cell data is read with text patterns straight from the part's text, because
 * it can be very large; the rest of the part goes through the DOM.
 * Adds to ZQX.ooxml: readSheet, readRule, cellValue, itemText, splitSheetData.
 * Needs core.js, formula.js, xlsx-xml.js, xlsx-styles.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const X = ZQX.ooxml;
  const { kid, kids, attr, isTrue, numAttr, unent, unX } = X;
  const MAXC = 16384;

  // ---- cell data with text patterns ----

  const F_RE = /<(?:[\w.-]+:)?f\b([^>]*?)(?:\/>|>([\s\S]*?)<\/(?:[\w.-]+:)?f>)/;
  const IS_RE = /<(?:[\w.-]+:)?is\b[^>]*?(?:\/>|>([\s\S]*?)<\/(?:[\w.-]+:)?is>)/;
  const T_RE = /<(?:[\w.-]+:)?t\b[^>]*?(?:\/>|>([\s\S]*?)<\/(?:[\w.-]+:)?t>)/g;
  const RPH_RE = /<(?:[\w.-]+:)?rPh\b[\s\S]*?<\/(?:[\w.-]+:)?rPh>/g;

  // Line ends as an XML parser reads them: CR LF and a lone CR written as such are one LF (a CR written
  // as a character reference stays). Text read with patterns must do the same, or a header typed with a
  // line break in Excel ("Handle↵Bars", stored with CR LF) would not match the table column named after it.
  const eol = (s) => (s.indexOf('\r') < 0 ? s : s.replace(/\r\n?/g, '\n'));

  // Text of the t elements of a string item, outside phonetic runs.
  function itemText(inner) {
    if (inner.indexOf('rPh') >= 0) inner = inner.replace(RPH_RE, '');
    let out = '';
    T_RE.lastIndex = 0;
    let m;
    while ((m = T_RE.exec(inner))) if (m[1]) out += m[1];
    return unX(unent(eol(out)));
  }

  // "B12" → [row, column], or null.
  function cellRef(s) {
    let c = 0, i = 0;
    for (; i < s.length; i++) {
      const ch = s.charCodeAt(i);
      if (ch >= 65 && ch <= 90) c = c * 26 + ch - 64;
      else if (ch >= 97 && ch <= 122) c = c * 26 + ch - 96;
      else break;
    }
    const r = Number(s.slice(i)) - 1;
    return i > 0 && i <= 3 && Number.isInteger(r) && r >= 0 && r < ZQX.MAXR && c - 1 < MAXC ? [r, c - 1] : null;
  }

  function isoSerial(text, d1904) {
    const m = /^(-?\d{4,})-(\d\d)-(\d\d)(?:T(\d\d):(\d\d)(?::(\d\d(?:\.\d+)?))?)?/.exec(text) ||
      /^()()()T?(\d\d):(\d\d)(?::(\d\d(?:\.\d+)?))?/.exec(text);
    if (!m) return null;
    const day = m[1] ? ZQX.partsToSerial(Number(m[1]), Number(m[2]), Number(m[3]), d1904) : 0;
    const secs = (Number(m[4] || 0) * 3600) + (Number(m[5] || 0) * 60) + Number(m[6] || 0);
    return day + secs / 86400;
  }

  // The value of a cell from its type, <v> text and inline string.
  function cellValue(t, vText, inner, ctx) {
    switch (t) {
      case 's': {
        const item = ctx.strings[parseInt(vText, 10)];
        return item === undefined ? '' : item;
      }
      case 'str': return vText === null ? '' : unX(unent(eol(vText)));
      case 'inlineStr': {
        const m = IS_RE.exec(inner);
        return m && m[1] ? itemText(m[1]) : '';
      }
      case 'b': return vText === null ? null : vText.trim() === '1' || vText.trim() === 'true';
      case 'e': return { e: vText ? unent(vText).trim() : '#N/A' };
      case 'd': return vText ? isoSerial(vText.trim(), ctx.d1904) : null;
      default: {
        if (vText === null || vText === '') return null;
        const n = Number(vText);
        return Number.isFinite(n) ? n : unX(unent(eol(vText)));
      }
    }
  }

  // Where the child element <p + local> of a cell's markup starts, or -1.
  function childAt(inner, tag) {
    let i = inner.indexOf(tag);
    while (i >= 0) {
      const ch = inner.charCodeAt(i + tag.length);
      if (ch === 62 || ch === 47 || ch <= 32) return i;
      i = inner.indexOf(tag, i + 1);
    }
    return -1;
  }

  // The text of a cell's <v> element: null when there is none.
  function valueText(inner, p) {
    const at = childAt(inner, '<' + p + 'v');
    if (at < 0) return null;
    const gt = inner.indexOf('>', at);
    if (gt < 0 || inner.charCodeAt(gt - 1) === 47) return '';
    const end = inner.indexOf('</' + p + 'v>', gt);
    return end < 0 ? '' : inner.slice(gt + 1, end);
  }

  // The attributes of a cell's start tag that matter here. Most writers put plain name="value" pairs;
  // anything else goes through the general attribute reader.
  function cellAttrs(a, out) {
    out.r = null;
    out.s = 0;
    out.t = 'n';
    out.cm = false;
    out.vm = null;
    if (a.indexOf("'") >= 0 || /\s=|=\s/.test(a)) {
      const at = X.attrs(a);
      out.r = at.r === undefined ? null : at.r;
      out.s = Number(at.s) || 0;
      if (at.t !== undefined) out.t = at.t;
      out.cm = at.cm !== undefined;
      if (at.vm !== undefined) out.vm = at.vm;
      return;
    }
    let i = 0;
    for (;;) {
      const eq = a.indexOf('="', i);
      if (eq < 0) return;
      const end = a.indexOf('"', eq + 2);
      if (end < 0) return;
      let st = eq;
      while (st > 0 && a.charCodeAt(st - 1) > 32) st--;
      const name = a.slice(st, eq);
      if (name === 'r') out.r = a.slice(eq + 2, end);
      else if (name === 's') out.s = Number(a.slice(eq + 2, end)) || 0;
      else if (name === 't') out.t = a.slice(eq + 2, end);
      else if (name === 'cm') out.cm = true;
      else if (name === 'vm') out.vm = a.slice(eq + 2, end);
      i = end + 1;
    }
  }

  // The attributes of a start tag as name → value. Writers put plain name="value" pairs, read here by
  // hand; anything else (single quotes, spaces around "=", entities) goes through the general reader.
  function tagAttrs(a) {
    if (a.indexOf("'") >= 0 || a.indexOf('&') >= 0 || /\s=|=\s/.test(a)) return X.attrs(a);
    const out = {};
    let i = 0;
    for (;;) {
      const eq = a.indexOf('="', i);
      if (eq < 0) return out;
      const end = a.indexOf('"', eq + 2);
      if (end < 0) return out;
      let st = eq;
      while (st > 0 && a.charCodeAt(st - 1) > 32) st--;
      out[a.slice(st, eq)] = a.slice(eq + 2, end);
      i = end + 1;
    }
  }

  // A row's or column's group: its outline level (1-7) as `lvl`, and `fold` when the group it closes
  // is collapsed. Not edited here, only kept for writing back.
  function outline(level, collapsed, e) {
    const n = Number(level);
    if (Number.isInteger(n) && n > 0 && n <= 7) e.lvl = n;
    if (isTrue(collapsed)) e.fold = true;
  }

  function readRow(a, sh, row, nStyles) {
    const at = tagAttrs(a);
    const r = at.r !== undefined && /^\d+$/.test(at.r) ? Number(at.r) - 1 : row + 1;
    if (r < 0 || r >= ZQX.MAXR) return r;
    const e = {};
    if (at.ht !== undefined) {
      const h = ZQX.ptToPx(Number(at.ht) || 0);
      if (isTrue(at.customHeight) || Math.abs(h - sh.defH) > 1) e.h = h;
    }
    if (isTrue(at.hidden)) e.hidden = true;
    outline(at.outlineLevel, at.collapsed, e);
    if (isTrue(at.customFormat) && at.s !== undefined) {
      const s = Number(at.s);
      if (s > 0 && s < nStyles) e.s = s;
    }
    if (Object.keys(e).length) sh.rows.set(r, e);
    return r;
  }

  // Rows and cells of the sheetData text, scanned by hand: it can hold millions of cells.
  function readCells(text, sh, ctx) {
    const shared = new Map();
    const arrays = [];
    const nStyles = ctx.nStyles;
    const ca = {};
    let row = -1, col = -1;
    let i = 0;
    for (;;) {
      const lt = text.indexOf('<', i);
      if (lt < 0) break;
      const next = text.charCodeAt(lt + 1);
      if (next === 33) {
        const close = text.startsWith('<!--', lt) ? text.indexOf('-->', lt) : text.indexOf('>', lt);
        if (close < 0) break;
        i = close + 1;
        continue;
      }
      const gt = text.indexOf('>', lt);
      if (gt < 0) break;
      i = gt + 1;
      if (next === 47 || next === 63) continue;
      const self = text.charCodeAt(gt - 1) === 47;
      let k = lt + 1;
      while (k < gt) {
        const ch = text.charCodeAt(k);
        if (ch <= 32 || ch === 47) break;
        k++;
      }
      const qname = text.slice(lt + 1, k);
      const colon = qname.indexOf(':');
      const local = colon < 0 ? qname : qname.slice(colon + 1);
      const a = text.slice(k, self ? gt - 1 : gt);
      if (local === 'row') {
        row = readRow(a, sh, row, nStyles);
        col = -1;
        continue;
      }
      if (local !== 'c') continue;
      cellAttrs(a, ca);
      let r = row, c = col + 1;
      const pos = ca.r !== null ? cellRef(ca.r) : null;
      if (pos) [r, c] = pos;
      col = c;
      let inner = '';
      if (!self) {
        const close = '</' + qname + '>';
        const end = text.indexOf(close, i);
        if (end < 0) break;
        inner = text.slice(i, end);
        i = end + close.length;
      }
      if (r < 0 || r >= ZQX.MAXR || c >= MAXC) continue;
      const key = r * MAXC + c;
      const cell = { v: null };
      if (ca.s > 0 && ca.s < nStyles) cell.s = ca.s;
      // Value metadata (a picture placed in the cell, a linked data type): the value is only its
      // stand-in, and the link is written back with it.
      if (ca.vm !== null && /^\d+$/.test(ca.vm)) cell.vm = ca.vm;
      if (inner) {
        const p = colon < 0 ? '' : qname.slice(0, colon + 1);
        const v = cellValue(ca.t, valueText(inner, p), inner, ctx);
        if (v !== null && typeof v === 'object' && v.rich !== undefined) {
          cell.v = v.text;
          cell.rich = v.rich;
        } else {
          cell.v = v;
        }
        const fAt = childAt(inner, '<' + p + 'f');
        if (fAt >= 0) readFormula(formulaOf(inner, fAt, p), cell, r, c, key, ca.cm, shared, arrays);
      }
      if (cell.v === null && cell.f === undefined && !cell.s) continue;
      sh.cells.set(key, cell);
    }
    for (const [k, g] of arrays) {
      for (let rr = g.r1; rr <= g.r2; rr++) {
        for (let cc = g.c1; cc <= g.c2; cc++) {
          const pk = rr * MAXC + cc;
          const other = sh.cells.get(pk);
          if (pk !== k && other && other.f === undefined) other.sp = k;
        }
      }
    }
  }

  // The attribute text and body of a cell's formula element starting at `at` (prefix p), as the
  // matches of F_RE; the pattern itself only where the element is not written the usual way.
  function formulaOf(inner, at, p) {
    const gt = inner.indexOf('>', at);
    if (gt < 0) return F_RE.exec(inner);
    const start = at + 2 + p.length;
    if (inner.charCodeAt(gt - 1) === 47) return [null, inner.slice(start, gt - 1), undefined];
    const end = inner.indexOf('</' + p + 'f>', gt);
    return end < 0 ? F_RE.exec(inner) : [null, inner.slice(start, gt), inner.slice(gt + 1, end)];
  }

  function readFormula(fm, cell, r, c, k, cm, shared, arrays) {
    if (!fm) return;
    const at = tagAttrs(fm[1]);
    const body = fm[2] === undefined ? '' : unent(eol(fm[2]));
    let f = null;
    if (at.t === 'dataTable') return;
    if (at.t === 'shared' && at.si !== undefined) {
      if (body.trim() !== '') {
        shared.set(at.si, { f: body, r, c });
        f = body;
      } else {
        const base = shared.get(at.si);
        if (base) f = ZQX.moveFormula(base.f, r - base.r, c - base.c);
      }
    } else if (body.trim() !== '') {
      f = body;
      if (at.t === 'array' && at.ref) {
        const g = ZQX.parseRange(at.ref);
        if (g) {
          cell.arr = ZQX.rangeStr(g);
          if (cm) cell.dyn = true;
          arrays.push([k, g]);
        }
      }
    }
    if (f === null) return;
    cell.f = ZQX.fromFile(f.replace(/^=/, ''));
  }

  // ---- the rest of the part through the DOM ----

  // Cuts the part into its sheetData text and the rest, with an empty sheetData in its place.
  function splitSheetData(text) {
    const open = /<([\w.-]+:)?sheetData\b[^>]*?(\/?)>/.exec(text);
    if (!open) return { data: '', rest: text };
    const start = open.index + open[0].length;
    if (open[2]) return { data: '', rest: text };
    const close = '</' + (open[1] || '') + 'sheetData>';
    const end = text.indexOf(close, start);
    if (end < 0) return { data: text.slice(start), rest: text.slice(0, open.index) + '<' + (open[1] || '') + 'sheetData/>' };
    return { data: text.slice(start, end), rest: text.slice(0, open.index) + '<' + (open[1] || '') + 'sheetData/>' + text.slice(end + close.length) };
  }

  function readLook(root, sh) {
    const tab = ZQX.ooxml.readColor(X.path(root, 'sheetPr', 'tabColor'));
    if (tab) sh.tab = tab;
    const fp = kid(root, 'sheetFormatPr');
    if (fp) {
      const dh = numAttr(fp, 'defaultRowHeight', NaN);
      if (Number.isFinite(dh)) sh.defH = ZQX.ptToPx(dh) || 20;
      const dw = numAttr(fp, 'defaultColWidth', NaN);
      const base = numAttr(fp, 'baseColWidth', NaN);
      if (Number.isFinite(dw)) sh.defW = ZQX.colPx(dw);
      else if (Number.isFinite(base)) sh.defW = Math.ceil((base * 7 + 5) / 8) * 8;
    }
    const view = X.path(root, 'sheetViews', 'sheetView');
    if (view) {
      const g = attr(view, 'showGridLines');
      if (g === '0' || g === 'false') sh.grid = false;
      const hd = attr(view, 'showRowColHeaders');
      if (hd === '0' || hd === 'false') sh.headings = false;
      const z = numAttr(view, 'zoomScale', 0);
      if (z >= 10 && z <= 400) sh.zoom = z;
      const pane = kid(view, 'pane');
      if (pane && /frozen/i.test(attr(pane, 'state') || '')) {
        sh.freeze = { r: Math.max(0, Math.round(numAttr(pane, 'ySplit', 0))), c: Math.max(0, Math.round(numAttr(pane, 'xSplit', 0))) };
      }
      const sels = kids(view, 'selection');
      const active = sels.length ? attr(sels[sels.length - 1], 'activeCell') : null;
      const p = active && ZQX.parseAddr(active);
      if (p) sh.sel = { r: p.r, c: p.c, fr: p.r, fc: p.c };
    }
  }

  function readCols(root, sh, nStyles) {
    for (const el of kids(kid(root, 'cols'), 'col')) {
      const min = numAttr(el, 'min', 0), max = Math.min(numAttr(el, 'max', min), MAXC);
      if (min < 1 || max < min) continue;
      const e = {};
      const width = numAttr(el, 'width', NaN);
      if (Number.isFinite(width)) {
        const w = ZQX.colPx(width);
        if (isTrue(attr(el, 'customWidth')) || Math.abs(w - sh.defW) > 1) e.w = w;
      }
      if (isTrue(attr(el, 'hidden'))) e.hidden = true;
      outline(attr(el, 'outlineLevel'), attr(el, 'collapsed'), e);
      const s = numAttr(el, 'style', 0);
      if (s > 0 && s < nStyles) e.s = s;
      if (!Object.keys(e).length) continue;
      for (let c = min - 1; c < max; c++) sh.cols.set(c, Object.assign({}, e));
    }
  }

  function readMerges(root, sh) {
    for (const el of kids(kid(root, 'mergeCells'), 'mergeCell')) {
      const g = ZQX.parseRange(attr(el, 'ref') || '');
      if (g && (g.r1 !== g.r2 || g.c1 !== g.c2)) sh.merges.push(g);
    }
  }

  const serialize = (el) => new XMLSerializer().serializeToString(el);

  // The auto filter, its criteria by absolute column: value lists, custom comparisons, or kept raw.
  function readFilter(root, sh) {
    const el = kid(root, 'autoFilter');
    const g = el && ZQX.parseRange(attr(el, 'ref') || '');
    if (!g) return;
    const cols = {};
    for (const fc of kids(el, 'filterColumn')) {
      const c = g.c1 + numAttr(fc, 'colId', 0);
      const filters = kid(fc, 'filters');
      const custom = kid(fc, 'customFilters');
      if (filters && !kids(filters, 'dateGroupItem').length) {
        cols[c] = { vals: kids(filters, 'filter').map((f) => attr(f, 'val') || ''), blank: isTrue(attr(filters, 'blank')) };
      } else if (custom) {
        const list = kids(custom, 'customFilter').map((f) => ({ op: attr(f, 'operator') || 'equal', val: attr(f, 'val') || '' }));
        cols[c] = { custom: list, and: isTrue(attr(custom, 'and')) };
      } else {
        cols[c] = { raw: serialize(fc) };
      }
    }
    sh.af = { ref: ZQX.rangeStr(g), cols };
  }

  // ---- conditional formats ----

  const cfvo = (el) => ({ t: attr(el, 'type') || 'num', v: attr(el, 'val') });

  // One cfRule element as a rule record (the dxfs of the styles part give its format).
  function readRule(el, sqref, dxfs) {
    const type = attr(el, 'type') || 'expression';
    const rule = { sqref, type, pri: numAttr(el, 'priority', 0), raw: serialize(el) };
    if (isTrue(attr(el, 'stopIfTrue'))) rule.stop = true;
    const op = attr(el, 'operator');
    if (op) rule.op = op;
    const f = kids(el, 'formula').map((x) => ZQX.fromFile(x.textContent.replace(/^=/, '')));
    if (f.length) rule.f = f;
    const text = attr(el, 'text');
    if (text !== null) rule.text = text;
    if (type === 'top10') {
      rule.rank = numAttr(el, 'rank', 10);
      if (isTrue(attr(el, 'percent'))) rule.percent = true;
      if (isTrue(attr(el, 'bottom'))) rule.bottom = true;
    }
    if (type === 'aboveAverage') {
      if (attr(el, 'aboveAverage') === '0' || attr(el, 'aboveAverage') === 'false') rule.above = false;
      if (isTrue(attr(el, 'equalAverage'))) rule.equal = true;
      const std = numAttr(el, 'stdDev', 0);
      if (std) rule.std = std;
    }
    const period = attr(el, 'timePeriod');
    if (period) rule.period = period;
    const dxfId = attr(el, 'dxfId');
    if (dxfId !== null && /^\d+$/.test(dxfId)) {
      rule.dxfId = Number(dxfId);
      if (dxfs[rule.dxfId]) rule.dxf = Object.assign({}, dxfs[rule.dxfId]);
    }
    const cs = kid(el, 'colorScale');
    if (cs) {
      const colors = kids(cs, 'color').map(ZQX.ooxml.readColor);
      rule.scale = kids(cs, 'cfvo').map((x, i) => Object.assign(cfvo(x), { color: colors[i] || null }));
    }
    const db = kid(el, 'dataBar');
    if (db) {
      const pts = kids(db, 'cfvo').map(cfvo);
      rule.bar = { min: pts[0] || { t: 'min', v: null }, max: pts[1] || { t: 'max', v: null },
        color: ZQX.ooxml.readColor(kid(db, 'color')) || '#638EC6' };
      if (attr(db, 'showValue') === '0' || attr(db, 'showValue') === 'false') rule.bar.hide = true;
    }
    const is = kid(el, 'iconSet');
    if (is) {
      rule.icons = { set: attr(is, 'iconSet') || '3TrafficLights1', cfvo: kids(is, 'cfvo').map(cfvo) };
      if (isTrue(attr(is, 'reverse'))) rule.icons.reverse = true;
      if (attr(is, 'showValue') === '0' || attr(is, 'showValue') === 'false') rule.icons.hide = true;
    }
    return rule;
  }

  function readRules(root, sh, dxfs) {
    for (const cf of kids(root, 'conditionalFormatting')) {
      const sqref = (attr(cf, 'sqref') || '').trim().replace(/\$/g, '');
      if (!sqref) continue;
      for (const el of kids(cf, 'cfRule')) sh.cf.push(readRule(el, sqref, dxfs));
    }
  }

  // Reads the worksheet text into sh. ctx: {strings, nStyles, dxfs, d1904, note(word)}.
  function readSheet(text, sh, ctx) {
    const { data, rest } = splitSheetData(text);
    const doc = X.parseXml(rest, sh.src ? sh.src.path : 'a worksheet');
    const root = doc.documentElement;
    readLook(root, sh);
    readCols(root, sh, ctx.nStyles);
    readCells(data, sh, ctx);
    readMerges(root, sh);
    readFilter(root, sh);
    readRules(root, sh, ctx.dxfs);
    const ext = kid(root, 'extLst');
    if (kid(root, 'dataValidations') || (ext && X.desc(ext, 'dataValidations').length)) ctx.note('drop-down lists');
    sh.changed();
    return root;
  }

  Object.assign(X, { readSheet, readRule, cellValue, itemText, splitSheetData });
})();
