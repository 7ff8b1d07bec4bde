/* Markup generated for a sheet when a workbook is written: cell data (as text, since it can be very
 * large), columns, the sheet view with frozen panes and selection, the auto filter, merges and
 * conditional formats, a whole new worksheet part, and the shared strings part.
 * Adds to ZQX.ooxml: StringWriter, cellsXml, colsXml, viewXml, viewKids, filterXml, mergesXml, rulesXml,
 * dimension, newSheetXml, colorXml, isDynamicArray(cell). Every function takes `p`, the namespace prefix of the part ("" or "x:").
 * Needs core.js, formula.js, xlsx-xml.js, xlsx-read.js (readStrings), xlsx-stylewrite.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const X = ZQX.ooxml;
  const { esc, escAttr, toX } = X;
  const MAXC = 16384;

  // Cell and string text as markup. A CR is written as a reference: written as it is, a reader would
  // take it (with a following LF) for a plain line end.
  const textXml = (s) => esc(toX(s)).replace(/\r/g, '&#13;');

  // ---- shared strings ----

  // The package's own list stays first and unchanged; new texts are appended.
  function StringWriter(text) {
    this.text = text;
    const entries = X.readStrings(text);
    this.entries = entries.length;
    this.plain = new Map();
    this.richMap = new Map();
    entries.forEach((e, i) => {
      if (typeof e === 'string') {
        if (!this.plain.has(e)) this.plain.set(e, i);
      } else if (!this.richMap.has(e.rich)) {
        this.richMap.set(e.rich, i);
      }
    });
    this.added = [];
    this.refs = 0;
    this.prefix = text ? (/<([\w.-]+:)?sst\b/.exec(text) || [])[1] || '' : '';
  }

  StringWriter.prototype.index = function (text, rich) {
    this.refs++;
    const map = rich ? this.richMap : this.plain;
    const key = rich || text;
    let i = map.get(key);
    if (i !== undefined) return i;
    i = this.entries + this.added.length;
    map.set(key, i);
    const p = this.prefix;
    if (rich) {
      this.added.push(rich);
    } else {
      const keep = /^\s|\s$|[\n\r]/.test(text) ? ' xml:space="preserve"' : '';
      this.added.push('<' + p + 'si><' + p + 't' + keep + '>' + textXml(text) + '</' + p + 't></' + p + 'si>');
    }
    return i;
  };

  StringWriter.prototype.xml = function () {
    const unique = this.entries + this.added.length;
    const counts = ' count="' + Math.max(this.refs, unique) + '" uniqueCount="' + unique + '"';
    if (!this.text) {
      return X.DECL + '<sst xmlns="' + X.NS.main + '"' + counts + '>' + this.added.join('') + '</sst>';
    }
    const open = /<([\w.-]+:)?sst\b([^>]*?)(\/?)>/.exec(this.text);
    if (!open) throw new Error(X.DAMAGED + ' (the shared strings)');
    const attrs = open[2].replace(/\s(count|uniqueCount)\s*=\s*"[^"]*"/g, '');
    const tag = '<' + (open[1] || '') + 'sst' + attrs + counts + '>';
    const close = '</' + (open[1] || '') + 'sst>';
    const head = this.text.slice(0, open.index);
    if (open[3]) return head + tag + this.added.join('') + close + this.text.slice(open.index + open[0].length);
    const end = this.text.lastIndexOf(close);
    const body = this.text.slice(open.index + open[0].length, end < 0 ? this.text.length : end);
    const tail = end < 0 ? close : this.text.slice(end);
    return head + tag + body + this.added.join('') + tail;
  };

  // ---- cells ----

  function numText(v) {
    if (!Number.isFinite(v)) return '0';
    return Object.is(v, -0) ? '0' : String(v);
  }

  function cellXml(book, sh, k, cell, ctx) {
    const p = ctx.p;
    const r = Math.floor(k / MAXC), c = k - r * MAXC;
    let x = '<' + p + 'c r="' + ZQX.addr(r, c) + '"';
    const xf = cell.s ? ctx.sw.xf(book, cell.s) : 0;
    if (xf) x += ' s="' + xf + '"';
    let v = cell.v;
    let f = cell.f !== undefined && cell.sp === undefined ? cell.f : undefined;
    if (ctx.headers && ctx.headers.has(k)) {
      v = ctx.headers.get(k);
      f = undefined;
    }
    let t = '', body = '';
    if (f !== undefined) {
      let area = cell.arr || null;
      if (!area && cell.spill) area = ZQX.rangeStr({ r1: r, c1: c, r2: r + cell.spill.h - 1, c2: c + cell.spill.w - 1 });
      body = '<' + p + 'f' + (area ? ' t="array" ref="' + area + '"' : '') + '>' + textXml(ZQX.toFile(f)) + '</' + p + 'f>';
      // A dynamic array points at the package's cell metadata entry that says so.
      if (area && X.isDynamicArray(cell) && ctx.dynCm) x += ' cm="' + ctx.dynCm + '"';
    }
    if (cell.vm) x += ' vm="' + escAttr(cell.vm) + '"';
    if (typeof v === 'number') {
      body += '<' + p + 'v>' + numText(v) + '</' + p + 'v>';
    } else if (typeof v === 'boolean') {
      t = 'b';
      body += '<' + p + 'v>' + (v ? 1 : 0) + '</' + p + 'v>';
    } else if (v !== null && typeof v === 'object' && typeof v.e === 'string') {
      t = 'e';
      body += '<' + p + 'v>' + esc(v.e) + '</' + p + 'v>';
    } else if (typeof v === 'string') {
      if (f !== undefined) {
        t = 'str';
        body += '<' + p + 'v>' + textXml(v) + '</' + p + 'v>';
      } else {
        t = 's';
        const rich = cell.rich && ctx.headers && ctx.headers.has(k) ? null : cell.rich;
        body += '<' + p + 'v>' + ctx.sst.index(v, rich || null) + '</' + p + 'v>';
      }
    }
    if (t) x += ' t="' + t + '"';
    return body ? x + '>' + body + '</' + p + 'c>' : x + '/>';
  }

  const outlineXml = (e) => (e.lvl ? ' outlineLevel="' + e.lvl + '"' : '') + (e.fold ? ' collapsed="1"' : '');

  function rowOpen(book, r, e, ctx) {
    let x = '<' + ctx.p + 'row r="' + (r + 1) + '"';
    if (e && e.h != null) x += ' ht="' + ZQX.pxToPt(e.h) + '" customHeight="1"';
    if (e && e.hidden) x += ' hidden="1"';
    if (e && e.s) x += ' s="' + ctx.sw.xf(book, e.s) + '" customFormat="1"';
    return x + (e ? outlineXml(e) : '');
  }

  // The rows of sheetData. ctx: {p, sw (StyleWriter), sst (StringWriter), headers (key → text) or null,
  // dynCm (the cell metadata index that marks dynamic arrays) or null}.
  function cellsXml(book, s, ctx) {
    const sh = book.sheets[s];
    const keys = Array.from(sh.cells.keys());
    if (ctx.headers) for (const k of ctx.headers.keys()) if (!sh.cells.has(k)) keys.push(k);
    keys.sort((a, b) => a - b);
    const lines = Array.from(sh.rows.keys()).sort((a, b) => a - b);
    const out = [];
    let li = 0;
    const emptyRow = (r) => out.push(rowOpen(book, r, sh.rows.get(r), ctx) + '/>');
    for (let i = 0; i < keys.length;) {
      const r = Math.floor(keys[i] / MAXC);
      while (li < lines.length && lines[li] < r) emptyRow(lines[li++]);
      if (li < lines.length && lines[li] === r) li++;
      out.push(rowOpen(book, r, sh.rows.get(r), ctx) + '>');
      for (; i < keys.length && Math.floor(keys[i] / MAXC) === r; i++) out.push(cellXml(book, sh, keys[i], sh.cells.get(keys[i]) || { v: null }, ctx));
      out.push('</' + ctx.p + 'row>');
    }
    while (li < lines.length) emptyRow(lines[li++]);
    return out.join('');
  }

  // The box of all existing cells, "A1" when there are none.
  function dimension(sh) {
    let r1 = Infinity, c1 = Infinity, r2 = -1, c2 = -1;
    for (const k of sh.cells.keys()) {
      const r = Math.floor(k / MAXC), c = k - r * MAXC;
      if (r < r1) r1 = r;
      if (r > r2) r2 = r;
      if (c < c1) c1 = c;
      if (c > c2) c2 = c;
    }
    return r2 < 0 ? 'A1' : ZQX.rangeStr({ r1, c1, r2, c2 });
  }

  // ---- columns, view, filter, merges ----

  function colsXml(book, s, sw, p) {
    const sh = book.sheets[s];
    const idx = Array.from(sh.cols.keys()).sort((a, b) => a - b);
    const out = [];
    for (let i = 0; i < idx.length;) {
      const e = sh.cols.get(idx[i]);
      let j = i;
      const like = (o) => o && (o.w ?? null) === (e.w ?? null) && !!o.hidden === !!e.hidden && (o.s || 0) === (e.s || 0) &&
        (o.lvl || 0) === (e.lvl || 0) && !!o.fold === !!e.fold;
      while (j + 1 < idx.length && idx[j + 1] === idx[j] + 1 && like(sh.cols.get(idx[j + 1]))) j++;
      let x = '<' + p + 'col min="' + (idx[i] + 1) + '" max="' + (idx[j] + 1) + '" width="' + ZQX.pxToChars(e.w != null ? e.w : sh.defW) + '"';
      if (e.s) x += ' style="' + sw.xf(book, e.s) + '"';
      if (e.hidden) x += ' hidden="1"';
      if (e.w != null) x += ' customWidth="1"';
      out.push(x + outlineXml(e) + '/>');
      i = j + 1;
    }
    return out.length ? '<' + p + 'cols>' + out.join('') + '</' + p + 'cols>' : '';
  }

  // The pane and selections of a sheet view. `splitPane`: the active pane of a split (not frozen)
  // window the view keeps, which the selection then belongs to.
  function viewKids(sh, p, splitPane) {
    const at = sh.sel && Number.isInteger(sh.sel.r) && Number.isInteger(sh.sel.c) ? ZQX.addr(sh.sel.r, sh.sel.c) : 'A1';
    const fr = (sh.freeze && sh.freeze.r) || 0, fc = (sh.freeze && sh.freeze.c) || 0;
    const sel = (pane) => '<' + p + 'selection' + (pane ? ' pane="' + pane + '"' : '') + ' activeCell="' + at + '" sqref="' + at + '"/>';
    if (!fr && !fc) return sel(splitPane && splitPane !== 'topLeft' ? splitPane : null);
    const active = fr && fc ? 'bottomRight' : fr ? 'bottomLeft' : 'topRight';
    let x = '<' + p + 'pane' + (fc ? ' xSplit="' + fc + '"' : '') + (fr ? ' ySplit="' + fr + '"' : '') + ' topLeftCell="' +
      ZQX.addr(fr, fc) + '" activePane="' + active + '" state="frozen"/>';
    if (fr && fc) x += '<' + p + 'selection pane="topRight"/><' + p + 'selection pane="bottomLeft"/>';
    return x + sel(active);
  }

  function viewXml(book, s, p) {
    const sh = book.sheets[s];
    let x = '<' + p + 'sheetView workbookViewId="0"';
    if (book.active === s) x += ' tabSelected="1"';
    if (!sh.grid) x += ' showGridLines="0"';
    if (!sh.headings) x += ' showRowColHeaders="0"';
    if (sh.zoom && sh.zoom !== 100) x += ' zoomScale="' + sh.zoom + '" zoomScaleNormal="' + sh.zoom + '"';
    return '<' + p + 'sheetViews>' + x + '>' + viewKids(sh, p) + '</' + p + 'sheetView></' + p + 'sheetViews>';
  }

  function filterXml(sh, p) {
    const g = sh.af && ZQX.parseRange(sh.af.ref);
    if (!g) return '';
    let x = '<' + p + 'autoFilter ref="' + ZQX.rangeStr(g) + '">';
    const cols = Object.keys(sh.af.cols || {}).map(Number).filter((c) => c >= g.c1 && c <= g.c2).sort((a, b) => a - b);
    for (const c of cols) {
      const crit = sh.af.cols[c];
      const id = c - g.c1;
      if (crit.raw !== undefined) {
        const doc = X.parseXml(crit.raw, 'a filter');
        doc.documentElement.setAttribute('colId', String(id));
        x += new XMLSerializer().serializeToString(doc.documentElement);
      } else if (Array.isArray(crit.custom)) {
        x += '<' + p + 'filterColumn colId="' + id + '"><' + p + 'customFilters' + (crit.and ? ' and="1"' : '') + '>' +
          crit.custom.map((cf) => '<' + p + 'customFilter' + (cf.op && cf.op !== 'equal' ? ' operator="' + escAttr(cf.op) + '"' : '') +
            ' val="' + escAttr(cf.val == null ? '' : cf.val) + '"/>').join('') + '</' + p + 'customFilters></' + p + 'filterColumn>';
      } else if (Array.isArray(crit.vals)) {
        x += '<' + p + 'filterColumn colId="' + id + '"><' + p + 'filters' + (crit.blank ? ' blank="1"' : '') + '>' +
          crit.vals.map((v) => '<' + p + 'filter val="' + escAttr(v) + '"/>').join('') + '</' + p + 'filters></' + p + 'filterColumn>';
      }
    }
    return x + '</' + p + 'autoFilter>';
  }

  function mergesXml(sh, p) {
    if (!sh.merges.length) return '';
    return '<' + p + 'mergeCells count="' + sh.merges.length + '">' +
      sh.merges.map((m) => '<' + p + 'mergeCell ref="' + ZQX.rangeStr(m) + '"/>').join('') + '</' + p + 'mergeCells>';
  }

  // ---- conditional formats ----

  // A colour element; `sw` (the style writer) decides how theme colours are written.
  const colorXml = (c, p, tag, sw) => '<' + p + (tag || 'color') + ' ' +
    Object.entries(sw ? sw.colorAttrs(c) : X.colorAttrs(c)).map(([k, v]) => k + '="' + v + '"').join(' ') + '/>';
  const cfvoXml = (t, p) => '<' + p + 'cfvo type="' + escAttr(t && t.t ? t.t : 'min') + '"' +
    (t && t.v != null && t.v !== '' ? ' val="' + escAttr(t.v) + '"' : '') + '/>';
  const formulas = (rule) => (Array.isArray(rule.f) ? rule.f : typeof rule.f === 'string' ? [rule.f] : null);
  const VISUAL = new Set(['colorScale', 'dataBar', 'iconSet']);

  function textFormula(rule) {
    const area = ZQX.parseRange(String(rule.sqref || '').split(/\s+/)[0]) || { r1: 0, c1: 0 };
    const tl = ZQX.addr(area.r1, area.c1);
    const q = '"' + String(rule.text || '').replace(/"/g, '""') + '"';
    switch (rule.type) {
      case 'containsText': return 'NOT(ISERROR(SEARCH(' + q + ',' + tl + ')))';
      case 'notContainsText': return 'ISERROR(SEARCH(' + q + ',' + tl + '))';
      case 'beginsWith': return 'LEFT(' + tl + ',LEN(' + q + '))=' + q;
      case 'endsWith': return 'RIGHT(' + tl + ',LEN(' + q + '))=' + q;
      case 'containsBlanks': return 'LEN(TRIM(' + tl + '))=0';
      case 'notContainsBlanks': return 'LEN(TRIM(' + tl + '))>0';
      case 'containsErrors': return 'ISERROR(' + tl + ')';
      case 'notContainsErrors': return 'NOT(ISERROR(' + tl + '))';
      default: return null;
    }
  }

  function newRule(rule, pri, sw, p) {
    const type = rule.type || 'expression';
    let a = ' type="' + escAttr(type) + '"';
    if (!VISUAL.has(type) && rule.dxf && Object.keys(rule.dxf).length) a += ' dxfId="' + sw.dxf(rule.dxf) + '"';
    a += ' priority="' + pri + '"';
    if (rule.stop) a += ' stopIfTrue="1"';
    let op = rule.op;
    if (type === 'containsText') op = 'containsText';
    if (type === 'notContainsText') op = 'notContains';
    if (type === 'beginsWith') op = 'beginsWith';
    if (type === 'endsWith') op = 'endsWith';
    if (op) a += ' operator="' + escAttr(op) + '"';
    if (['containsText', 'notContainsText', 'beginsWith', 'endsWith'].includes(type)) a += ' text="' + escAttr(rule.text || '') + '"';
    if (type === 'top10') {
      a += ' rank="' + (rule.rank || 10) + '"' + (rule.percent ? ' percent="1"' : '') + (rule.bottom ? ' bottom="1"' : '');
    }
    if (type === 'aboveAverage') {
      if (rule.above === false) a += ' aboveAverage="0"';
      if (rule.equal) a += ' equalAverage="1"';
      if (rule.std) a += ' stdDev="' + rule.std + '"';
    }
    if (type === 'timePeriod' && rule.period) a += ' timePeriod="' + escAttr(rule.period) + '"';
    const tf = textFormula(rule);
    const fs = tf ? [tf] : formulas(rule) || [];
    let body = fs.map((f) => '<' + p + 'formula>' + esc(ZQX.toFile(f)) + '</' + p + 'formula>').join('');
    if (type === 'colorScale' && rule.scale) {
      body += '<' + p + 'colorScale>' + rule.scale.map((pt) => cfvoXml(pt, p)).join('') +
        rule.scale.map((pt) => colorXml(pt.color || '#FFFFFF', p, null, sw)).join('') + '</' + p + 'colorScale>';
    }
    if (type === 'dataBar' && rule.bar) {
      body += '<' + p + 'dataBar' + (rule.bar.hide ? ' showValue="0"' : '') + '>' + cfvoXml(rule.bar.min, p) + cfvoXml(rule.bar.max, p) +
        colorXml(rule.bar.color || '#638EC6', p, null, sw) + '</' + p + 'dataBar>';
    }
    if (type === 'iconSet' && rule.icons) {
      const ic = rule.icons;
      body += '<' + p + 'iconSet iconSet="' + escAttr(ic.set || '3TrafficLights1') + '"' + (ic.reverse ? ' reverse="1"' : '') +
        (ic.hide ? ' showValue="0"' : '') + '>' + (ic.cfvo || []).map((t) => cfvoXml(t, p)).join('') + '</' + p + 'iconSet>';
    }
    return '<' + p + 'cfRule' + a + (body ? '>' + body + '</' + p + 'cfRule>' : '/>');
  }

  // A rule read from the file: its own markup, with the new priority and its current formulas.
  function keptRule(rule, pri) {
    const doc = X.parseXml(rule.raw, 'a conditional format');
    const el = doc.documentElement;
    el.setAttribute('priority', String(pri));
    const fs = formulas(rule);
    if (fs) {
      const old = X.kids(el, 'formula');
      const before = X.kids(el).find((k) => k.localName !== 'formula') || null;
      for (const o of old) el.removeChild(o);
      for (const f of fs) {
        const fe = X.make(el, 'formula');
        fe.appendChild(doc.createTextNode(ZQX.toFile(f)));
        el.insertBefore(fe, before);
      }
    }
    return new XMLSerializer().serializeToString(el);
  }

  // Every conditionalFormatting element of a sheet, in priority order, one per range.
  function rulesXml(book, s, sw, p) {
    const sh = book.sheets[s];
    const rules = sh.cf.map((rule, i) => ({ rule, i })).filter((x) => x.rule && x.rule.sqref);
    rules.sort((a, b) => (a.rule.pri || 0) - (b.rule.pri || 0) || a.i - b.i);
    const groups = new Map();
    rules.forEach(({ rule }, n) => {
      const sqref = String(rule.sqref).trim();
      const xml = rule.raw ? keptRule(rule, n + 1) : newRule(rule, n + 1, sw, p);
      if (!groups.has(sqref)) groups.set(sqref, []);
      groups.get(sqref).push(xml);
    });
    let out = '';
    for (const [sqref, list] of groups) {
      out += '<' + p + 'conditionalFormatting sqref="' + escAttr(sqref) + '">' + list.join('') + '</' + p + 'conditionalFormatting>';
    }
    return out;
  }

  // ---- a new worksheet part ----

  function newSheetXml(book, s, ctx, drawingRid) {
    const sh = book.sheets[s];
    const p = '';
    let x = X.DECL + '<worksheet xmlns="' + X.NS.main + '" xmlns:r="' + X.NS.r + '">';
    if (sh.tab) x += '<sheetPr>' + colorXml(sh.tab, p, 'tabColor', ctx.sw) + '</sheetPr>';
    x += '<dimension ref="' + dimension(sh) + '"/>' + viewXml(book, s, p);
    x += '<sheetFormatPr defaultRowHeight="' + ZQX.pxToPt(sh.defH) + '"' + (sh.defW !== 64 ? ' defaultColWidth="' + ZQX.pxToChars(sh.defW) + '"' : '') + '/>';
    x += colsXml(book, s, ctx.sw, p);
    x += '<sheetData>' + cellsXml(book, s, ctx) + '</sheetData>';
    x += filterXml(sh, p) + mergesXml(sh, p) + rulesXml(book, s, ctx.sw, p);
    x += '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>';
    if (drawingRid) x += '<drawing r:id="' + drawingRid + '"/>';
    return x + '</worksheet>';
  }

  // A formula whose result spills as it is worked out (not a fixed area typed with Ctrl+Shift+Enter), or
  // one a file marked so.
  const isDynamicArray = (cell) => cell.f !== undefined && cell.sp === undefined && (cell.dyn || (!cell.arr && !!cell.spill));

  Object.assign(X, { isDynamicArray, StringWriter, cellsXml, colsXml, viewXml, viewKids, filterXml, mergesXml, rulesXml, dimension, newSheetXml, colorXml });
})();
