/* Reading the styles and theme parts of a workbook file: colours, fonts, fills, borders, number formats,
 * cell formats (one workbook style each) and the differential formats of conditional formats.
 * Adds to ZQX.ooxml: readColor, readFont, readFill, readBorder, readNumFmts, readStyles, readTheme, fmtCode.
 * Needs core.js (BUILTIN) and xlsx-xml.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const X = ZQX.ooxml;
  const { kid, kids, attr, isTrue, numAttr } = X;

  // A colour element as a colour descriptor: "#RRGGBB", "theme:N[:tint]", "indexed:N", or null.
  function readColor(el) {
    if (!el || isTrue(attr(el, 'auto'))) return null;
    const rgb = attr(el, 'rgb');
    if (rgb && /^[0-9A-Fa-f]{6,8}$/.test(rgb)) return '#' + rgb.slice(-6).toUpperCase();
    const theme = attr(el, 'theme');
    if (theme !== null && /^\d+$/.test(theme)) {
      const t = Math.round(numAttr(el, 'tint', 0) * 1e6) / 1e6;
      return 'theme:' + Number(theme) + (t ? ':' + t : '');
    }
    const ix = attr(el, 'indexed');
    if (ix !== null && /^\d+$/.test(ix) && Number(ix) < 64) return 'indexed:' + Number(ix);
    return null;
  }

  // A child flag such as <b/> or <b val="0"/>.
  function flag(el, local) {
    const k = kid(el, local);
    if (!k) return false;
    const v = attr(k, 'val');
    return v === null || isTrue(v);
  }

  function readFont(el) {
    const f = {};
    if (!el) return f;
    if (flag(el, 'b')) f.b = true;
    if (flag(el, 'i')) f.i = true;
    if (flag(el, 'strike')) f.st = true;
    const u = kid(el, 'u');
    if (u) {
      const v = attr(u, 'val') || 'single';
      if (v === 'double' || v === 'doubleAccounting') f.u = 'double';
      else if (v !== 'none') f.u = true;
    }
    const sz = numAttr(kid(el, 'sz'), 'val', NaN);
    if (Number.isFinite(sz) && sz > 0) f.sz = sz;
    const color = readColor(kid(el, 'color'));
    if (color) f.color = color;
    const name = attr(kid(el, 'name'), 'val') || attr(kid(el, 'rFont'), 'val');
    if (name) f.font = name;
    return f;
  }

  // A fill's colour, or null for no fill. In differential formats a pattern without a type is solid
  // and its background colour is the one shown.
  function readFill(el, differential) {
    if (!el) return null;
    const pf = kid(el, 'patternFill');
    if (pf) {
      const type = attr(pf, 'patternType') || (differential ? 'solid' : 'none');
      if (type === 'none') return null;
      const fg = readColor(kid(pf, 'fgColor'));
      const bg = readColor(kid(pf, 'bgColor'));
      if (differential) return bg || fg;
      if (type === 'solid') return fg || bg || '#000000';
      return fg || bg;
    }
    const gf = kid(el, 'gradientFill');
    if (gf) {
      const stop = kid(gf, 'stop');
      return stop ? readColor(kid(stop, 'color')) : null;
    }
    return null;
  }

  const EDGES = [['l', 'left', 'start'], ['r', 'right', 'end'], ['t', 'top'], ['b', 'bottom']];

  function readBorder(el) {
    const bd = {};
    if (!el) return null;
    for (const [key, ...names] of EDGES) {
      const e = names.map((n) => kid(el, n)).find((x) => x && attr(x, 'style') && attr(x, 'style') !== 'none');
      if (!e) continue;
      const edge = { s: attr(e, 'style') };
      const c = readColor(kid(e, 'color'));
      if (c) edge.c = c;
      bd[key] = edge;
    }
    return Object.keys(bd).length ? bd : null;
  }

  function readNumFmts(root) {
    const out = new Map();
    for (const el of kids(kid(root, 'numFmts'), 'numFmt')) {
      const id = numAttr(el, 'numFmtId', NaN);
      const code = attr(el, 'formatCode');
      if (Number.isInteger(id) && code !== null) out.set(id, code);
    }
    return out;
  }

  function fmtCode(fmts, id) {
    if (fmts.has(id)) return fmts.get(id);
    return ZQX.BUILTIN[id] || 'General';
  }

  const ALIGN = [['horizontal', 'h', (v) => (v === 'general' ? null : v)], ['vertical', 'v', (v) => (v === 'bottom' ? null : v)],
    ['wrapText', 'wrap', (v) => (isTrue(v) ? true : null)], ['indent', 'indent', (v) => (Number(v) > 0 ? Number(v) : null)],
    ['textRotation', 'rot', (v) => (Number(v) ? Number(v) : null)], ['shrinkToFit', 'shrink', (v) => (isTrue(v) ? true : null)]];

  function readAlignment(el, out) {
    if (!el) return;
    for (const [name, key, fn] of ALIGN) {
      const v = attr(el, name);
      const x = v === null ? null : fn(v);
      if (x !== null) out[key] = x;
    }
  }

  // The styles part: cell formats as workbook styles (in file order, `_xf` = index) and the
  // differential formats. `minor` is the theme's body font, for fonts that name none.
  function readStyles(doc, minor) {
    const root = doc ? doc.documentElement : null;
    const fmts = readNumFmts(root);
    const fonts = kids(kid(root, 'fonts'), 'font').map(readFont);
    const fills = kids(kid(root, 'fills'), 'fill').map((el) => readFill(el, false));
    const borders = kids(kid(root, 'borders'), 'border').map(readBorder);
    const styles = kids(kid(root, 'cellXfs'), 'xf').map((xf, i) => {
      const st = Object.assign({}, fonts[numAttr(xf, 'fontId', 0)] || {});
      const fill = fills[numAttr(xf, 'fillId', 0)];
      if (fill) st.fill = fill;
      const bd = borders[numAttr(xf, 'borderId', 0)];
      if (bd) st.bd = bd;
      const nf = fmtCode(fmts, numAttr(xf, 'numFmtId', 0));
      if (nf !== 'General') st.nf = nf;
      readAlignment(kid(xf, 'alignment'), st);
      if (!st.font) st.font = minor || 'Calibri';
      st._xf = i;
      return st;
    });
    if (!styles.length) styles.push({ font: minor || 'Calibri', sz: 11 });
    const dxfs = kids(kid(root, 'dxfs'), 'dxf').map((el) => {
      const f = readFont(kid(el, 'font'));
      const d = {};
      for (const k of ['b', 'i', 'u', 'st', 'color']) if (f[k]) d[k] = f[k];
      const fill = readFill(kid(el, 'fill'), true);
      if (fill) d.fill = fill;
      const nfEl = kid(el, 'numFmt');
      if (nfEl && attr(nfEl, 'formatCode') !== null) d.nf = attr(nfEl, 'formatCode');
      else if (nfEl) d.nf = fmtCode(fmts, numAttr(nfEl, 'numFmtId', 0));
      if (d.nf === 'General') delete d.nf;
      const bd = readBorder(kid(el, 'border'));
      if (bd) d.bd = bd;
      return d;
    });
    return { styles, dxfs, fmts };
  }

  const THEME_ORDER = ['lt1', 'dk1', 'lt2', 'dk2', 'accent1', 'accent2', 'accent3', 'accent4', 'accent5', 'accent6',
    'hlink', 'folHlink'];

  // Theme colours in theme-index order (null when any is missing) and the Latin typefaces.
  function readTheme(doc) {
    const out = { colors: null, minor: null, major: null };
    if (!doc) return out;
    const te = X.path(doc.documentElement, 'themeElements');
    const scheme = kid(te, 'clrScheme');
    const colors = THEME_ORDER.map((name) => {
      const el = kid(scheme, name);
      const srgb = kid(el, 'srgbClr');
      if (srgb && /^[0-9A-Fa-f]{6}$/.test(attr(srgb, 'val') || '')) return '#' + attr(srgb, 'val').toUpperCase();
      const sys = kid(el, 'sysClr');
      if (sys && /^[0-9A-Fa-f]{6}$/.test(attr(sys, 'lastClr') || '')) return '#' + attr(sys, 'lastClr').toUpperCase();
      return null;
    });
    if (colors.every(Boolean)) out.colors = colors;
    const fs = kid(te, 'fontScheme');
    out.minor = attr(X.path(fs, 'minorFont', 'latin'), 'typeface') || null;
    out.major = attr(X.path(fs, 'majorFont', 'latin'), 'typeface') || null;
    return out;
  }

  Object.assign(X, { readColor, readFont, readFill, readBorder, readNumFmts, readStyles, readTheme, fmtCode });
})();
