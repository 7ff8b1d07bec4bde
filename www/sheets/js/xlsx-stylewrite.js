/* Writing workbook styles into a styles part: each style becomes a cell format, reusing the file's own
 * format when the style still is one, else a variation of the format it was derived from; differential
 * formats for conditional formats; colours as colour elements.
 * Adds to ZQX.ooxml: StyleWriter, FMT_IDS, colorAttrs.
 * Fonts, fills and borders are shared: a new element whose markup equals an existing one is not added
 * again. Needs core.js (resolveColor), xlsx-xml.js and xlsx-styles.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const X = ZQX.ooxml;
  const { kid, kids, attr, make, numAttr } = X;

  const FMT_IDS = { '0': 1, '0.00': 2, '#,##0': 3, '#,##0.00': 4, '0%': 9, '0.00%': 10, '0.00E+00': 11, '# ?/?': 12,
    '# ??/??': 13, 'h:mm AM/PM': 18, 'h:mm:ss AM/PM': 19, 'h:mm': 20, 'h:mm:ss': 21, 'mm:ss': 45, '[h]:mm:ss': 46,
    'mmss.0': 47, '##0.0E+0': 48, '@': 49 };
  const ORDER = ['numFmts', 'fonts', 'fills', 'borders', 'cellStyleXfs', 'cellXfs', 'cellStyles', 'dxfs', 'tableStyles', 'colors', 'extLst'];
  const FONT_ORDER = ['b', 'i', 'strike', 'condense', 'extend', 'outline', 'shadow', 'u', 'vertAlign', 'sz', 'color', 'name',
    'family', 'charset', 'scheme', 'extLst'];
  const ALIGN = [['h', 'horizontal'], ['v', 'vertical'], ['wrap', 'wrapText'], ['indent', 'indent'], ['rot', 'textRotation'], ['shrink', 'shrinkToFit']];

  // Attributes of a colour element for a colour descriptor.
  function colorAttrs(c) {
    if (!c) return { indexed: 64 };
    if (c[0] === '#') return { rgb: 'FF' + c.slice(1).toUpperCase() };
    let m = /^theme:(\d+)(?::(-?[\d.]+))?$/.exec(c);
    if (m) return m[2] ? { theme: m[1], tint: m[2] } : { theme: m[1] };
    m = /^indexed:(\d+)$/.exec(c);
    return m ? { indexed: m[1] } : { indexed: 64 };
  }

  const serialize = (el) => new XMLSerializer().serializeToString(el);
  const unset = (v) => v === undefined || v === null || v === false || v === '';
  const same = (a, b) => (unset(a) && unset(b)) || a === b;
  const bdKey = (bd) => JSON.stringify(['l', 'r', 't', 'b'].map((e) => (bd && bd[e] ? [bd[e].s, bd[e].c || null] : null)));

  // A list of elements (fonts, fills, borders, dxfs) that new entries join or reuse by markup.
  function Shared(parent, local) {
    this.parent = parent;
    this.local = local;
    this.els = kids(parent, local);
    this.keys = null;
  }

  Shared.prototype.add = function (el) {
    if (!this.keys) this.keys = new Map(this.els.map((e, i) => [serialize(e), i]).reverse());
    const k = serialize(el);
    if (this.keys.has(k)) return this.keys.get(k);
    this.parent.appendChild(el);
    this.els.push(el);
    this.keys.set(k, this.els.length - 1);
    return this.els.length - 1;
  };

  // `fresh`: the package is new, so file links (_xf, _base) of the styles point nowhere. `palette`: for a
  // package without a theme part, the theme colours (the workbook's, or [] for the standard ones) that
  // theme colour references are worked out with, since a reader would have nothing to look them up in;
  // null when the package has a theme.
  function StyleWriter(doc, fresh, palette) {
    this.doc = doc;
    const root = (this.root = doc.documentElement);
    const box = (local) => kid(root, local) || X.place(root, make(root, local), ORDER);
    this.numFmtsEl = box('numFmts');
    this.fmts = X.readNumFmts(root);
    this.fonts = new Shared(box('fonts'), 'font');
    this.fills = new Shared(box('fills'), 'fill');
    this.borders = new Shared(box('borders'), 'border');
    this.xfsEl = box('cellXfs');
    this.xfs = kids(this.xfsEl, 'xf');
    this.nXf = this.xfs.length;
    this.dxfsEl = null;
    this.dxfs = null;
    this.fresh = !!fresh;
    this.palette = palette || null;
    this.ca = (c) => this.colorAttrs(c);
    this.cache = new Map();
    this.nextFmt = Math.max(163, ...Array.from(this.fmts.keys())) + 1;
  }

  StyleWriter.prototype.colorAttrs = function (c) {
    if (this.palette && /^theme:/.test(c || '')) return colorAttrs(ZQX.resolveColor(c, this.palette, null));
    return colorAttrs(c);
  };

  StyleWriter.prototype.validXf = function (i) {
    return !this.fresh && Number.isInteger(i) && i >= 0 && i < this.nXf;
  };

  StyleWriter.prototype.numFmtId = function (code, baseId) {
    if (!code || code === 'General') return 0;
    if (X.fmtCode(this.fmts, baseId) === code) return baseId;
    if (FMT_IDS[code] !== undefined) return FMT_IDS[code];
    for (const [id, c] of this.fmts) if (c === code) return id;
    const id = this.nextFmt++;
    this.fmts.set(id, code);
    this.numFmtsEl.appendChild(make(this.numFmtsEl, 'numFmt', { numFmtId: id, formatCode: code }));
    return id;
  };

  // `ca` turns a colour descriptor into colour attributes (the writer's colorAttrs).
  function fontEl(parent, base, st, ca) {
    const el = base ? base.cloneNode(true) : make(parent, 'font');
    const was = X.readFont(base);
    const renamed = (st.font || null) !== (was.font || null);
    const fresh = {};
    if (st.b) fresh.b = make(el, 'b');
    if (st.i) fresh.i = make(el, 'i');
    if (st.st) fresh.strike = make(el, 'strike');
    if (st.u) fresh.u = make(el, 'u', st.u === 'double' ? { val: 'double' } : null);
    if (st.sz) fresh.sz = make(el, 'sz', { val: st.sz });
    if (st.color) fresh.color = make(el, 'color', ca(st.color));
    if (st.font) fresh.name = make(el, 'name', { val: st.font });
    const replaced = new Set(['b', 'i', 'strike', 'u', 'sz', 'color', 'name']);
    if (renamed) ['scheme', 'family', 'charset'].forEach((k) => replaced.add(k));
    const keep = kids(el).filter((k) => !replaced.has(k.localName));
    for (const k of kids(el)) el.removeChild(k);
    for (const local of FONT_ORDER) {
      if (fresh[local]) el.appendChild(fresh[local]);
      for (const k of keep) if (k.localName === local) el.appendChild(k);
    }
    for (const k of keep) if (!FONT_ORDER.includes(k.localName)) el.appendChild(k);
    return el;
  }

  function fillEl(parent, color, ca) {
    const fill = make(parent, 'fill');
    const pf = fill.appendChild(make(fill, 'patternFill', { patternType: 'solid' }));
    pf.appendChild(make(pf, 'fgColor', ca(color)));
    pf.appendChild(make(pf, 'bgColor', { indexed: 64 }));
    return fill;
  }

  function edgeEl(parent, local, edge, ca) {
    const el = make(parent, local, edge ? { style: edge.s } : null);
    if (edge) el.appendChild(make(el, 'color', ca(edge.c)));
    return el;
  }

  function borderEl(parent, base, bd, ca) {
    const el = base ? base.cloneNode(true) : make(parent, 'border');
    const gone = new Set(['left', 'right', 'start', 'end', 'top', 'bottom']);
    const rest = kids(el).filter((k) => !gone.has(k.localName));
    for (const k of kids(el)) el.removeChild(k);
    for (const [key, local] of [['l', 'left'], ['r', 'right'], ['t', 'top'], ['b', 'bottom']]) el.appendChild(edgeEl(el, local, bd[key], ca));
    if (!rest.some((k) => k.localName === 'diagonal')) el.appendChild(make(el, 'diagonal'));
    for (const k of rest) el.appendChild(k);
    return el;
  }

  // The cell format index for workbook style i.
  StyleWriter.prototype.xf = function (book, i) {
    if (!i) return 0;
    if (this.cache.has(i)) return this.cache.get(i);
    const st = book.styles[i];
    let out = 0;
    if (st && this.validXf(st._xf)) out = st._xf;
    else if (st) out = this.newXf(st);
    this.cache.set(i, out);
    return out;
  };

  StyleWriter.prototype.newXf = function (st) {
    const baseIx = this.validXf(st._base) ? st._base : 0;
    const baseEl = this.xfs[baseIx];
    const xf = baseEl ? baseEl.cloneNode(true) : make(this.xfsEl, 'xf', { numFmtId: 0, fontId: 0, fillId: 0, borderId: 0, xfId: 0 });
    const ids = { fontId: numAttr(baseEl, 'fontId', 0), fillId: numAttr(baseEl, 'fillId', 0), borderId: numAttr(baseEl, 'borderId', 0),
      numFmtId: numAttr(baseEl, 'numFmtId', 0) };

    const baseFontEl = this.fonts.els[ids.fontId];
    const bf = X.readFont(baseFontEl);
    if (!['b', 'i', 'u', 'st', 'sz', 'color', 'font'].every((k) => same(st[k], bf[k]))) {
      ids.fontId = this.fonts.add(fontEl(this.fonts.parent, baseFontEl, st, this.ca));
    }
    const baseFill = X.readFill(this.fills.els[ids.fillId], false);
    if (!same(st.fill, baseFill)) ids.fillId = st.fill ? this.fills.add(fillEl(this.fills.parent, st.fill, this.ca)) : 0;
    const baseBd = X.readBorder(this.borders.els[ids.borderId]);
    if (bdKey(st.bd) !== bdKey(baseBd)) {
      ids.borderId = st.bd ? this.borders.add(borderEl(this.borders.parent, this.borders.els[ids.borderId], st.bd, this.ca)) : 0;
    }
    ids.numFmtId = this.numFmtId(st.nf, ids.numFmtId);

    for (const [k, v] of Object.entries(ids)) xf.setAttribute(k, String(v));
    const apply = { fontId: 'applyFont', fillId: 'applyFill', borderId: 'applyBorder', numFmtId: 'applyNumberFormat' };
    for (const [k, a] of Object.entries(apply)) {
      if (ids[k]) xf.setAttribute(a, '1');
      else xf.removeAttribute(a);
    }
    let al = kid(xf, 'alignment');
    if (!al) al = make(xf, 'alignment');
    for (const [key, name] of ALIGN) {
      const v = st[key];
      if (unset(v)) al.removeAttribute(name);
      else al.setAttribute(name, v === true ? '1' : String(v));
    }
    if (al.attributes.length && !al.parentNode) xf.insertBefore(al, xf.firstChild);
    else if (!al.attributes.length && al.parentNode) xf.removeChild(al);
    if (al.attributes.length) xf.setAttribute('applyAlignment', '1');
    else xf.removeAttribute('applyAlignment');
    this.xfsEl.appendChild(xf);
    this.xfs.push(xf);
    return this.xfs.length - 1;
  };

  // The differential format index for a rule's format {b, i, u, st, color, fill, nf, bd}.
  StyleWriter.prototype.dxf = function (f) {
    if (!this.dxfs) {
      this.dxfsEl = kid(this.root, 'dxfs') || X.place(this.root, make(this.root, 'dxfs'), ORDER);
      this.dxfs = new Shared(this.dxfsEl, 'dxf');
    }
    const el = make(this.dxfsEl, 'dxf');
    if (f.b || f.i || f.st || f.u || f.color) {
      const font = el.appendChild(make(el, 'font'));
      if (f.b) font.appendChild(make(font, 'b'));
      if (f.i) font.appendChild(make(font, 'i'));
      if (f.st) font.appendChild(make(font, 'strike'));
      if (f.u) font.appendChild(make(font, 'u', f.u === 'double' ? { val: 'double' } : null));
      if (f.color) font.appendChild(make(font, 'color', this.colorAttrs(f.color)));
    }
    if (f.nf && f.nf !== 'General') {
      el.appendChild(make(el, 'numFmt', { numFmtId: this.numFmtId(f.nf, -1), formatCode: f.nf }));
    }
    if (f.fill) {
      const fill = el.appendChild(make(el, 'fill'));
      const pf = fill.appendChild(make(fill, 'patternFill', { patternType: 'solid' }));
      pf.appendChild(make(pf, 'fgColor', this.colorAttrs(f.fill)));
      pf.appendChild(make(pf, 'bgColor', this.colorAttrs(f.fill)));
    }
    if (f.bd) {
      const b = el.appendChild(make(el, 'border'));
      for (const [key, local] of [['l', 'left'], ['r', 'right'], ['t', 'top'], ['b', 'bottom']]) if (f.bd[key]) b.appendChild(edgeEl(b, local, f.bd[key], this.ca));
    }
    return this.dxfs.add(el);
  };

  StyleWriter.prototype.finish = function () {
    const count = (el, local) => el && el.setAttribute('count', String(kids(el, local).length));
    count(this.numFmtsEl, 'numFmt');
    if (!kids(this.numFmtsEl, 'numFmt').length) this.root.removeChild(this.numFmtsEl);
    count(this.fonts.parent, 'font');
    count(this.fills.parent, 'fill');
    count(this.borders.parent, 'border');
    count(this.xfsEl, 'xf');
    count(this.dxfsEl, 'dxf');
    return X.toXml(this.doc);
  };

  Object.assign(X, { StyleWriter, FMT_IDS, colorAttrs });
})();
