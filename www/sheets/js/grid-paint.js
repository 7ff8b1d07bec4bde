/* Painting the grid view: up to four regions (scrolling cells, frozen rows, frozen columns, frozen
 * corner), each with grid lines, fills, text, borders, filter buttons and the selection; then drawings,
 * frozen-pane lines and headers. Only visible cells are painted.
 * Adds to Grid: paint. Needs grid.js, grid-text.js, core.js (resolveColor, colName). */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const G = ZQX.Grid.prototype;
  const MAXC = ZQX.MAXC;
  const PAD = 3;
  const INDENT = 9;
  const BLUE = '#2f63cf';
  const HEADS = {
    light: { bg: '#f3f5fa', label: '#4b5567', line: '#d6dbe4', selBg: '#dde8ff', selLabel: '#1d3f8c', corner: '#c4ccdb' },
    dark: { bg: '#16213a', label: '#9fb0cf', line: '#2a3a5c', selBg: '#22386a', selLabel: '#e8eefb', corner: '#3b4d72' },
  };
  const CF_KEYS = ['color', 'b', 'i', 'u', 'st', 'nf', 'fill'];
  const blank = (v) => v === null || v === undefined || v === '';

  // A style with a conditional format laid over it.
  function overlay(st, cf) {
    const out = Object.assign({}, st);
    for (const k of CF_KEYS) if (cf[k] !== undefined && cf[k] !== null) out[k] = cf[k];
    if (cf.bd) out.bd = Object.assign({}, st.bd, cf.bd);
    return out;
  }

  G._color = function (desc, def) {
    if (!desc) return def || null;
    let c = this._colors.get(desc);
    if (c === undefined) {
      c = ZQX.resolveColor(desc, this.book.theme, null);
      this._colors.set(desc, c);
    }
    return c || def || null;
  };

  G._fontOf = function (si) {
    let f = this._styleFonts.get(si);
    if (!f) {
      f = ZQX.fontCss(this.book.styles[si] || this.book.styles[0]);
      this._styleFonts.set(si, f);
    }
    return f;
  };

  G._cfAt = function (r, c) {
    if (!this._hasCF) return null;
    const k = r * MAXC + c;
    let out = this._cf.get(k);
    if (out === undefined) {
      try {
        out = ZQX.CF.forCell(this.book, this.s, r, c) || null;
      } catch (e) {
        out = null;
      }
      this._cf.set(k, out);
    }
    return out;
  };

  // Device pixel of a view position.
  G._d = function (v) {
    return Math.round(v * this._Z);
  };

  // Paints the view. After scrolling alone (`scrolled`) by whole device pixels, what is still in view
  // is moved and only the strip that came in is painted.
  G.paint = function (scrolled) {
    const sh = this.sheet();
    if (!sh || !this.vw || !this.vh) return;
    if (this._raf) {
      cancelAnimationFrame(this._raf);
      this._raf = 0;
    }
    let full = !scrolled || this._full || !this._last;
    this._full = false;
    const ctx = this.ctx;
    const z = this.z;
    const Z = (this._Z = z * this.dpr);
    this._cf = new Map();
    this._hasCF = !!(sh.cf && sh.cf.length && ZQX.CF && ZQX.CF.forCell);

    const W = this.vw / z, H = this.vh / z;
    const sx = this.scrollX(), sy = this.scrollY();
    const ext = this.extent;
    let grown = false;
    if (this.rows.at(sy + H) >= ext.r - 30 && ext.r < ZQX.MAXR) {
      ext.r = Math.min(ZQX.MAXR, ext.r + 100);
      grown = true;
    }
    if (this.cols.at(sx + W) >= ext.c - 8 && ext.c < MAXC) {
      ext.c = Math.min(MAXC, ext.c + 20);
      grown = true;
    }
    if (grown) this._extentChanged();
    const hw = this.hw, hh = this.hh;
    const fz = this._frozen();
    const range = this.range();

    const scrollRows = { r0: Math.max(fz.fr, this.rows.at(sy + fz.fh)), r1: this.rows.at(sy + H - hh), oy: hh - sy, y: hh + fz.fh, h: H - hh - fz.fh, fixR: false, top: fz.fr };
    const scrollCols = { c0: Math.max(fz.fc, this.cols.at(sx + fz.fw)), c1: this.cols.at(sx + W - hw), ox: hw - sx, x: hw + fz.fw, w: W - hw - fz.fw, look: fz.fc, fixC: false };
    const frozenRows = fz.fr ? { r0: 0, r1: fz.fr - 1, oy: hh, y: hh, h: Math.min(fz.fh, H - hh), fixR: true, top: 0 } : null;
    const frozenCols = fz.fc ? { c0: 0, c1: fz.fc - 1, ox: hw, x: hw, w: Math.min(fz.fw, W - hw), look: 0, fixC: true } : null;
    const regions = [[scrollRows, scrollCols], [frozenRows, scrollCols], [scrollRows, frozenCols], [frozenRows, frozenCols]];
    this._fillSq = this._fillSpot(range, fz);

    const key = [Z, this.vw, this.vh, hw, hh, fz.fr, fz.fc, sx, this.canvas.width, this.canvas.height].join(' ');
    const last = this._last;
    this._last = { key, sy };
    const dy = !full && last.key === key ? (sy - last.sy) * Z : NaN;
    if (dy === 0) return;
    full = full || !this._canShift(dy, fz, scrollRows);
    if (full) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
      for (const [rv, cv] of regions) {
        if (rv && cv) this._paintRegion(Object.assign({}, rv, cv), range, null);
      }
      this._paintDrawings(fz, null);
    } else {
      this._shift(Math.round(dy), fz, [scrollCols, frozenCols].map((cv) => cv && Object.assign({}, scrollRows, cv)), range);
    }

    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#9aa3b2';
    const lw = Math.max(1, Math.round(1.2 * this.dpr));
    if (fz.fc) ctx.fillRect(this._d(hw + fz.fw) - 1, 0, lw, this.canvas.height);
    if (fz.fr) ctx.fillRect(0, this._d(hh + fz.fh) - 1, this.canvas.width, lw);
    this._paintHeaders(fz, range, scrollRows, scrollCols, frozenRows, frozenCols);
    this._paintGuide();
    if (this._placeHandles) this._placeHandles();
    if (this._placeFrame) this._placeFrame();
  };

  // Moves the scrolling rows (with the frozen columns beside them and the row headers) by dy device
  // pixels and paints the strip that came into view, with a margin for lines, borders and the fill
  // square that reach over from the rows next to it.
  G._shift = function (dy, fz, regions, range) {
    const ctx = this.ctx, canvas = this.canvas;
    const cw = canvas.width, ch = canvas.height;
    const top = this._d(this.hh + fz.fh);
    const keep = ch - top - Math.abs(dy);
    const margin = Math.ceil(16 * this.dpr);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (keep > 0) ctx.drawImage(canvas, 0, top + Math.max(dy, 0), cw, keep, 0, top + Math.max(-dy, 0), cw, keep);
    const strip = dy > 0 ? { x0: 0, y0: Math.max(top, ch - dy - margin), x1: cw, y1: ch } : { x0: 0, y0: top, x1: cw, y1: Math.min(ch, top - dy + margin) };
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(strip.x0, strip.y0, strip.x1 - strip.x0, strip.y1 - strip.y0);
    for (const R of regions) if (R) this._paintRegion(R, range, strip);
    this._paintDrawings(fz, strip);
  };

  // ---- One region ----

  // Paints one region, or the part of it inside `clip` (device px).
  G._paintRegion = function (R, range, clip) {
    if (R.w <= 0 || R.h <= 0 || R.r1 < R.r0 || R.c1 < R.c0) return;
    const ctx = this.ctx, sh = this.sheet();
    R.dx0 = this._d(R.x);
    R.dy0 = this._d(R.y);
    R.dx1 = this._d(R.x + R.w);
    R.dy1 = this._d(R.y + R.h);
    if (clip) {
      R.dx0 = Math.max(R.dx0, clip.x0);
      R.dy0 = Math.max(R.dy0, clip.y0);
      R.dx1 = Math.min(R.dx1, clip.x1);
      R.dy1 = Math.min(R.dy1, clip.y1);
      if (R.dx1 <= R.dx0 || R.dy1 <= R.dy0) return;
      R.r0 = Math.max(R.r0, this.rows.at(R.dy0 / this._Z - R.oy));
      R.r1 = Math.min(R.r1, this.rows.at(R.dy1 / this._Z - R.oy));
    }
    R.X = (c) => R.ox + this.cols.pos(c);
    R.Y = (r) => R.oy + this.rows.pos(r);
    // Merged areas that show in the region, and the positions they cover there.
    R.merges = [];
    R.covered = new Map();
    for (const m of sh.merges) {
      if (m.r1 > R.r1 || m.r2 < R.r0 - 1 || m.c1 > R.c1 || m.c2 < R.c0 - 1) continue;
      R.merges.push(m);
      for (let r = Math.max(m.r1, R.r0 - 1); r <= Math.min(m.r2, R.r1); r++) {
        for (let c = Math.max(m.c1, R.c0 - 1); c <= Math.min(m.c2, R.c1); c++) R.covered.set(r * MAXC + c, m);
      }
    }
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(R.dx0, R.dy0, R.dx1 - R.dx0, R.dy1 - R.dy0);
    ctx.clip();
    if (sh.grid) this._paintLines(R);
    this._paintFills(R);
    ctx.setTransform(this._Z, 0, 0, this._Z, 0, 0);
    this._paintTexts(R);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    this._paintBorders(R);
    if (sh.af) this._paintFilterButtons(R);
    this._paintSelection(R, range);
    ctx.restore();
  };

  G._paintLines = function (R) {
    const ctx = this.ctx;
    ctx.fillStyle = '#dadce0';
    ctx.beginPath();
    for (let c = Math.max(0, R.c0 - 1); c <= R.c1; c++) {
      if (this.cols.size(c) > 0) ctx.rect(this._d(R.X(c + 1)), R.dy0, 1, R.dy1 - R.dy0);
    }
    for (let r = Math.max(0, R.r0 - 1); r <= R.r1; r++) {
      if (this.rows.size(r) > 0) ctx.rect(R.dx0, this._d(R.Y(r + 1)), R.dx1 - R.dx0, 1);
    }
    ctx.fill();
  };

  // A fill covers the cell with the grid lines on its edges, as spreadsheets show filled cells.
  G._fillBox = function (x, y, w, h, color) {
    const ctx = this.ctx;
    const a = this._d(x), b = this._d(y);
    ctx.fillStyle = color;
    ctx.fillRect(a, b, this._d(x + w) - a + 1, this._d(y + h) - b + 1);
  };

  // Fills from one row above and one column left of the region, whose covered grid lines reach into it.
  G._paintFills = function (R) {
    const ctx = this.ctx, sh = this.sheet(), styles = this.book.styles;
    for (let r = Math.max(R.top, R.r0 - 1); r <= R.r1; r++) {
      const h = this.rows.size(r);
      if (!h) continue;
      const y = R.Y(r);
      for (let c = Math.max(R.look, R.c0 - 1); c <= R.c1; c++) {
        const w = this.cols.size(c);
        const k = r * MAXC + c;
        if (!w || R.covered.has(k)) continue;
        const cell = sh.cells.get(k);
        const st = styles[cell ? cell.s || 0 : sh.lineStyle(r, c)] || styles[0];
        const cf = this._cfAt(r, c);
        const fill = (cf && cf.fill) || st.fill;
        if (fill) {
          const color = this._color(fill);
          if (color) this._fillBox(R.X(c), y, w, h, color);
        }
        if (cf && cf.bar) this._paintBar(R.X(c), y, w, h, cf.bar);
      }
    }
    for (const m of R.merges) {
      const x = R.X(m.c1), y = R.Y(m.r1);
      const w = this.cols.pos(m.c2 + 1) - this.cols.pos(m.c1), h = this.rows.pos(m.r2 + 1) - this.rows.pos(m.r1);
      const st = styles[sh.styleAt(m.r1, m.c1)] || styles[0];
      const cf = this._cfAt(m.r1, m.c1);
      const color = this._color((cf && cf.fill) || st.fill);
      if (color) {
        this._fillBox(x, y, w, h, color);
      } else {
        const a = this._d(x), b = this._d(y);
        ctx.fillStyle = '#ffffff';
        ctx.fillRect(a + 1, b + 1, this._d(x + w) - a - 1, this._d(y + h) - b - 1);
      }
    }
  };

  function mixWhite(hex, t) {
    const n = parseInt(hex.slice(1, 7), 16);
    const ch = (v) => Math.round(v + (255 - v) * t).toString(16).padStart(2, '0');
    return '#' + ch(n >> 16) + ch((n >> 8) & 255) + ch(n & 255);
  }

  // A data bar: a gradient from its colour towards white, outlined in its colour.
  G._paintBar = function (x, y, w, h, bar) {
    const ctx = this.ctx, Z = this._Z;
    const color = this._color(bar.color, '#638EC6');
    const len = Math.max(0, (w - 4) * Math.max(0, Math.min(1, Number(bar.f) || 0)));
    if (!len || h <= 4) return;
    const a = (x + 2) * Z, b = (y + 2) * Z, bw = len * Z, bh = (h - 4) * Z;
    const grad = ctx.createLinearGradient(a, 0, a + bw, 0);
    grad.addColorStop(0, color);
    grad.addColorStop(1, /^#[0-9a-f]{6}$/i.test(color) ? mixWhite(color, 0.85) : '#ffffff');
    ctx.fillStyle = grad;
    ctx.fillRect(a, b, bw, bh);
    ctx.strokeStyle = color;
    ctx.lineWidth = 1;
    ctx.strokeRect(Math.round(a) + 0.5, Math.round(b) + 0.5, Math.round(bw) - 1, Math.round(bh) - 1);
  };

  // ---- Text ----

  // Text of the region's cells, of the 12 columns before it (text flowing in from the left) and, in
  // the scrolling columns, of the 12 after it (right-aligned or centred text flowing in from the right).
  G._paintTexts = function (R) {
    const sh = this.sheet(), styles = this.book.styles;
    const look = Math.max(R.look, R.c0 - 12);
    const ahead = R.fixC ? R.c1 : Math.min(MAXC - 1, R.c1 + 12);
    const anyMerges = sh.merges.length > 0;
    this._forgetText();
    for (let r = R.r0; r <= R.r1; r++) {
      const h = this.rows.size(r);
      if (!h) continue;
      const y = R.Y(r);
      for (let c = look; c <= ahead; c++) {
        const k = r * MAXC + c;
        const cell = sh.cells.get(k);
        if (!cell || blank(cell.v)) continue;
        if ((c < R.c0 || c > R.c1) && typeof cell.v !== 'string') continue;
        if (c > R.c1 && !/^(right|center|centerContinuous)$/.test((styles[cell.s || 0] || {}).h)) continue;
        const w = this.cols.size(c);
        if (!w) continue;
        if (R.covered.has(k) || (anyMerges && (c < R.c0 || c > R.c1) && sh.mergeAt(r, c))) continue;
        this._paintText(R, r, c, cell, R.X(c), y, w, h, false);
      }
    }
    for (const m of R.merges) {
      const cell = sh.cells.get(m.r1 * MAXC + m.c1);
      if (!cell || blank(cell.v)) continue;
      const w = this.cols.pos(m.c2 + 1) - this.cols.pos(m.c1), h = this.rows.pos(m.r2 + 1) - this.rows.pos(m.r1);
      if (w > 0 && h > 0) this._paintText(R, m.r1, m.c1, cell, R.X(m.c1), R.Y(m.r1), w, h, true);
    }
  };

  // Nothing stops text flowing over this position.
  G._emptyAt = function (r, c) {
    const sh = this.sheet();
    const cell = sh.cells.get(r * MAXC + c);
    if (cell && (!blank(cell.v) || cell.f !== undefined)) return false;
    return !(sh.merges.length && sh.mergeAt(r, c));
  };

  // Hides the grid line at the left of column c in row box y…y+h, under text flowing over it.
  G._hideLine = function (c, x, y, h, r) {
    const sh = this.sheet(), ctx = this.ctx, Z = this._Z;
    const cell = sh.cells.get(r * MAXC + c);
    const st = this.book.styles[cell ? cell.s || 0 : sh.lineStyle(r, c)] || {};
    const cf = this._cfAt(r, c);
    ctx.fillStyle = this._cfill = this._color((cf && cf.fill) || st.fill, '#ffffff');
    const a = this._d(x), b = this._d(y), e = this._d(y + h);
    if (e - b > 1) ctx.fillRect(a / Z, (b + 1) / Z, 1 / Z, (e - b - 1) / Z);
  };

  // What a cell shows in a given room: text, colour, width and whether it holds line breaks. Kept per
  // cell object (cells are replaced when they change) while value, style and room stay the same.
  G._shown = function (cell, st, font, room) {
    const hit = this._texts.get(cell);
    if (hit && hit.v === cell.v && hit.st === st && hit.room === room && hit.font === font) return hit;
    const out = ZQX.gridCellText(cell.v, st.nf, this.book.d1904, room, (t) => this.measure(font, t));
    const shown = {
      v: cell.v, st, room, font, t: out.t, color: out.color || this._color(st.color, '#000000'),
      tw: out.t ? this.measure(font, out.t) : 0, multi: /[\r\n]/.test(out.t),
    };
    this._texts.set(cell, shown);
    return shown;
  };

  // Canvas state set only when it changes; forgotten wherever something else may have changed it.
  G._setText = function (font, color, baseline) {
    const ctx = this.ctx;
    if (this._cfont !== font) ctx.font = this._cfont = font;
    if (this._cfill !== color) ctx.fillStyle = this._cfill = color;
    if (this._cbase !== baseline) ctx.textBaseline = this._cbase = baseline;
  };

  G._forgetText = function () {
    this._cfont = this._cfill = this._cbase = '';
  };

  G._paintText = function (R, r, c, cell, x, y, w, h, merged) {
    const ctx = this.ctx, book = this.book;
    const si = cell.s || 0;
    const base = book.styles[si] || book.styles[0];
    const cf = this._cfAt(r, c);
    const st = cf ? overlay(base, cf) : base;
    if (cf && cf.icon && ZQX.CF.drawIcon) {
      const size = Math.min(h - 4, 16);
      if (size > 0) {
        ZQX.CF.drawIcon(ctx, cf.icon, x + 2, y + (h - size) / 2, size);
        this._forgetText();
        x += size + 2;
        w -= size + 2;
      }
      if (cf.icon.only) return;
    }
    if (cf && cf.bar && cf.bar.only) return;
    const font = cf ? ZQX.fontCss(st) : this._fontOf(si);
    this._useFont(font);
    const size = (Number(st.sz) > 0 ? Number(st.sz) : 11) * 4 / 3;
    const indent = (Number(st.indent) || 0) * INDENT;
    const room = w - 2 * PAD - indent;
    const shown = this._shown(cell, st, font, room);
    const text = shown.t;
    if (!text) return;
    const v = cell.v;
    const isNum = typeof v === 'number';
    let ha = st.h;
    if (!ha || ha === 'general') ha = isNum ? 'right' : typeof v === 'string' ? 'left' : 'center';
    else if (ha === 'centerContinuous') ha = 'center';
    else if (ha !== 'right' && ha !== 'center') ha = 'left';
    const va = st.v === 'center' ? 'center' : st.v === 'top' || st.v === 'justify' || st.v === 'distributed' ? 'top' : 'bottom';
    const place = (tw) => (ha === 'right' ? x + w - PAD - tw - indent : ha === 'center' ? x + (w - tw) / 2 : x + PAD + indent);
    if (st.wrap || shown.multi) {
      const lines = st.wrap ? this.wrap(font, text, room) : text.split(/\r\n|\r|\n/);
      const lh = Math.round(size * 1.22);
      const block = lines.length * lh;
      const top = va === 'top' ? y + 2 : va === 'center' ? y + (h - block) / 2 : y + h - 2 - block;
      ctx.save();
      ctx.beginPath();
      ctx.rect(x, y, w, h);
      ctx.clip();
      this._forgetText();
      this._setText(font, shown.color, 'middle');
      lines.forEach((line, i) => {
        const tw = this.measure(font, line);
        const tx = place(tw), ly = top + i * lh;
        ctx.fillText(line, tx, ly + lh / 2);
        this._decorate(st, tx, ly + (lh - size) / 2, tw, size);
      });
      ctx.restore();
      this._forgetText();
      return;
    }
    const tw = shown.tw;
    let left = x, right = x + w;
    if (!isNum && !merged && tw > room) {
      // Text flows over empty neighbours until it fits, within the view.
      if (ha !== 'right') {
        const need = ha === 'left' ? x + PAD + indent + tw : x + (w + tw) / 2;
        for (let cc = c + 1; right < need && right < R.x + R.w && cc < MAXC && this._emptyAt(r, cc); cc++) {
          const cw = this.cols.size(cc);
          if (cw) this._hideLine(cc, right, y, h, r);
          right += cw;
        }
      }
      if (ha !== 'left') {
        const need = ha === 'right' ? x + w - PAD - indent - tw : x + (w - tw) / 2;
        for (let cc = c - 1; left > need && left > R.x && cc >= 0 && this._emptyAt(r, cc); cc--) {
          if (this.cols.size(cc)) this._hideLine(cc + 1, left, y, h, r);
          left -= this.cols.size(cc);
        }
      }
    }
    const tx = place(tw);
    if (right <= R.x || left >= R.x + R.w || tx + tw <= R.x) return;
    let ty, top, baseline;
    if (va === 'top') {
      baseline = 'top';
      ty = top = y + 2;
    } else if (va === 'center') {
      baseline = 'middle';
      ty = y + h / 2;
      top = ty - size / 2;
    } else {
      baseline = 'bottom';
      ty = y + h - 3;
      top = ty - size;
    }
    const clip = tx < left || tx + tw > right || top < y || top + size > y + h;
    if (clip) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(left, y, right - left, h);
      ctx.clip();
      this._forgetText();
    }
    this._setText(font, shown.color, baseline);
    ctx.fillText(text, tx, ty);
    this._decorate(st, tx, top, tw, size);
    if (clip) {
      ctx.restore();
      this._forgetText();
    }
  };

  // Underline (single or double) and strike-through of a line of text whose em box starts at top.
  G._decorate = function (st, x, top, tw, size) {
    if (!st.u && !st.st) return;
    const ctx = this.ctx;
    const thick = Math.max(0.8, size / 16);
    if (st.u) {
      ctx.fillRect(x, top + 0.98 * size, tw, thick);
      if (st.u === 'double' || st.u === 'doubleAccounting') ctx.fillRect(x, top + 0.98 * size + 2, tw, thick);
    }
    if (st.st) ctx.fillRect(x, top + 0.55 * size, tw, thick);
  };

  // ---- Borders ----

  G._paintBorders = function (R) {
    const sh = this.sheet(), styles = this.book.styles;
    for (let r = Math.max(R.top, R.r0 - 1); r <= R.r1; r++) {
      const h = this.rows.size(r);
      if (!h) continue;
      for (let c = Math.max(R.look, R.c0 - 1); c <= R.c1; c++) {
        const w = this.cols.size(c);
        if (!w) continue;
        const k = r * MAXC + c;
        const cell = sh.cells.get(k);
        let bd = (styles[cell ? cell.s || 0 : sh.lineStyle(r, c)] || {}).bd;
        const cf = this._cfAt(r, c);
        if (cf && cf.bd) bd = Object.assign({}, bd, cf.bd);
        const m = R.covered.get(k) || ((r < R.r0 || c < R.c0) && sh.merges.length ? sh.mergeAt(r, c) : null);
        if (!bd && !m) continue;
        const x = R.X(c), y = R.Y(r);
        if (!m) {
          this._cellBorders(bd, x, y, w, h, null);
          continue;
        }
        // Inside a merged area only its outer edges show; positions without their own edge take the
        // top-left cell's.
        const tl = (styles[sh.styleAt(m.r1, m.c1)] || {}).bd || {};
        const own = bd || {};
        const pick = (e, on) => (on ? own[e] || tl[e] : null);
        this._cellBorders({ t: pick('t', r === m.r1), b: pick('b', r === m.r2), l: pick('l', c === m.c1), r: pick('r', c === m.c2) }, x, y, w, h);
      }
    }
  };

  G._cellBorders = function (bd, x, y, w, h) {
    const a = this._d(x), b = this._d(y), a2 = this._d(x + w), b2 = this._d(y + h);
    if (bd.t) this._edge(bd.t, true, b, a, a2);
    if (bd.b) this._edge(bd.b, true, b2, a, a2);
    if (bd.l) this._edge(bd.l, false, a, b, b2);
    if (bd.r) this._edge(bd.r, false, a2, b, b2);
  };

  // One edge in device pixels: `at` is the grid line's pixel across the edge, from…to along it. Widths
  // keep their screen size at any zoom; line ends grow by half the width so corners close.
  G._edge = function (spec, horiz, at, from, to) {
    const kind = spec && spec.s && ZQX.BORDER_LINES[spec.s];
    if (!kind) return;
    const ctx = this.ctx, dpr = this.dpr;
    ctx.fillStyle = ctx.strokeStyle = this._color(spec.c, '#000000');
    const lw = Math.max(1, Math.round(kind.w * dpr));
    const e0 = Math.floor(lw / 2), e1 = lw - e0;
    const rect = (p, q, len, thick) => (horiz ? ctx.fillRect(p, q, len, thick) : ctx.fillRect(q, p, thick, len));
    if (kind.double) {
      const one = Math.max(1, Math.round(dpr));
      rect(from - one, at - one - Math.floor(one / 2), to - from + 2 * one + 1, one);
      rect(from - one, at + one - Math.floor(one / 2), to - from + 2 * one + 1, one);
    } else if (kind.dash) {
      const mid = at - e0 + lw / 2;
      ctx.setLineDash(kind.dash.map((d) => d * dpr));
      ctx.lineWidth = lw;
      ctx.beginPath();
      if (horiz) {
        ctx.moveTo(from, mid);
        ctx.lineTo(to + 1, mid);
      } else {
        ctx.moveTo(mid, from);
        ctx.lineTo(mid, to + 1);
      }
      ctx.stroke();
      ctx.setLineDash([]);
    } else {
      rect(from - e0, at - e0, to - from + e0 + e1, lw);
    }
  };

  // ---- Filter buttons ----

  G._paintFilterButtons = function (R) {
    const sh = this.sheet();
    const g = ZQX.parseRange(sh.af.ref || '');
    if (!g || g.r1 < R.r0 || g.r1 > R.r1) return;
    const ctx = this.ctx, Z = this._Z;
    const h = this.rows.size(g.r1);
    const y = R.Y(g.r1);
    const cols = sh.af.cols || {};
    ctx.setTransform(Z, 0, 0, Z, 0, 0);
    for (let c = Math.max(g.c1, R.c0); c <= Math.min(g.c2, R.c1); c++) {
      const w = this.cols.size(c);
      const size = Math.min(16, h - 2, w - 2);
      if (size < 4) continue;
      const bx = R.X(c) + w - 2 - size, by = y + h - 2 - size;
      const on = !!cols[c];
      ctx.fillStyle = on ? '#dde8ff' : '#f3f4f6';
      ctx.fillRect(bx, by, size, size);
      ctx.strokeStyle = on ? BLUE : '#9aa3b2';
      ctx.lineWidth = 1 / Z;
      ctx.strokeRect(bx + 0.5 / Z, by + 0.5 / Z, size - 1 / Z, size - 1 / Z);
      ctx.fillStyle = on ? BLUE : '#4b5567';
      ctx.beginPath();
      const cx = bx + size / 2, cy = by + size / 2, u = size / 16;
      if (on) {
        ctx.moveTo(cx - 5 * u, cy - 4 * u);
        ctx.lineTo(cx + 5 * u, cy - 4 * u);
        ctx.lineTo(cx + 1 * u, cy + 1 * u);
        ctx.lineTo(cx + 1 * u, cy + 5 * u);
        ctx.lineTo(cx - 1 * u, cy + 4 * u);
        ctx.lineTo(cx - 1 * u, cy + 1 * u);
      } else {
        ctx.moveTo(cx - 4 * u, cy - 2 * u);
        ctx.lineTo(cx + 4 * u, cy - 2 * u);
        ctx.lineTo(cx, cy + 3 * u);
      }
      ctx.closePath();
      ctx.fill();
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
  };

  // ---- Selection, references, marquee ----

  // Device box of an area in a region, cut to a little beyond the region so huge areas stay cheap.
  G._regionBox = function (R, g) {
    if (g.r2 < R.r0 - 1 || g.r1 > R.r1 + 1 || g.c2 < R.c0 - 1 || g.c1 > R.c1 + 1) return null;
    const cut = (v, lo, hi) => Math.max(lo - 8, Math.min(hi + 8, v));
    const tx1 = this._d(R.X(g.c1)), ty1 = this._d(R.Y(g.r1));
    return {
      x1: cut(tx1, R.dx0, R.dx1), x2: cut(this._d(R.X(g.c2 + 1)), R.dx0, R.dx1),
      y1: cut(ty1, R.dy0, R.dy1), y2: cut(this._d(R.Y(g.r2 + 1)), R.dy0, R.dy1), tx1, ty1,
    };
  };

  // An outline centred on the grid lines round a device box, `px` screen pixels wide. Dashes start at
  // the area's own corner, wherever the box was cut, so they stay in place as the view scrolls.
  G._outline = function (b, px, color, dash) {
    const ctx = this.ctx, dpr = this.dpr;
    const lw = Math.max(1, Math.round(px * dpr));
    const off = lw % 2 ? 0.5 : 0;
    ctx.strokeStyle = color;
    ctx.lineWidth = lw;
    if (!dash) {
      ctx.strokeRect(b.x1 + off, b.y1 + off, b.x2 - b.x1, b.y2 - b.y1);
      return;
    }
    ctx.setLineDash(dash.map((d) => d * dpr));
    const x1 = b.x1 + off, x2 = b.x2 + off, y1 = b.y1 + off, y2 = b.y2 + off;
    const line = (ax, ay, bx, by, phase) => {
      ctx.lineDashOffset = phase;
      ctx.beginPath();
      ctx.moveTo(ax, ay);
      ctx.lineTo(bx, by);
      ctx.stroke();
    };
    line(x1, y1, x2, y1, b.x1 - b.tx1);
    line(x1, y2, x2, y2, b.x1 - b.tx1);
    line(x1, y1, x1, y2, b.y1 - b.ty1);
    line(x2, y1, x2, y2, b.y1 - b.ty1);
    ctx.setLineDash([]);
    ctx.lineDashOffset = 0;
  };

  G._paintSelection = function (R, g) {
    const ctx = this.ctx, sh = this.sheet(), dpr = this.dpr;
    if (this.editRefs) {
      for (const ref of this.editRefs) {
        const b = ref && ref.g && this._regionBox(R, ref.g);
        if (!b) continue;
        ctx.fillStyle = ref.color + '1f';
        ctx.fillRect(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
        this._outline(b, 1.5, ref.color);
      }
    }
    if (this.clip && this.clip.s === this.s && this.clip.g) {
      const b = this._regionBox(R, this.clip.g);
      if (b) this._outline(b, 2, BLUE, [5, 3]);
    }
    if (!this.hideSel) {
      const b = this._regionBox(R, g);
      if (b) {
        const s = this.sel;
        const m = sh.mergeAt(s.r, s.c);
        const act = m || { r1: s.r, c1: s.c, r2: s.r, c2: s.c };
        const multi = g.r1 !== act.r1 || g.r2 !== act.r2 || g.c1 !== act.c1 || g.c2 !== act.c2;
        const ab = this._regionBox(R, act);
        if (multi) {
          ctx.fillStyle = 'rgba(47,99,207,0.13)';
          ctx.beginPath();
          ctx.rect(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
          if (ab) ctx.rect(ab.x1, ab.y1, ab.x2 - ab.x1, ab.y2 - ab.y1);
          ctx.fill('evenodd');
        }
        this._outline(b, 2, BLUE);
        if (multi && ab) this._outline(ab, 1, BLUE);
      }
      const spot = this._fillSq;
      if (spot && spot.fixC === !!R.fixC && spot.fixR === !!R.fixR) {
        const q = Math.round(7 * dpr), one = Math.max(1, Math.round(dpr));
        const qx = Math.round(spot.x * dpr) - Math.floor(q / 2), qy = Math.round(spot.y * dpr) - Math.floor(q / 2);
        ctx.fillStyle = '#ffffff';
        ctx.fillRect(qx - one, qy - one, q + 2 * one, q + 2 * one);
        ctx.fillStyle = BLUE;
        ctx.fillRect(qx, qy, q, q);
      }
    }
    if (this.fillPreview) {
      const b = this._regionBox(R, this.fillPreview);
      if (b) this._outline(b, 1.5, '#5b6b86', [4, 3]);
    }
  };

  // ---- Headers ----

  G._paintHeaders = function (fz, g, scrollRows, scrollCols, frozenRows, frozenCols) {
    const hw = this.hw, hh = this.hh;
    if (!hw && !hh) return;
    const ctx = this.ctx, Z = this._Z, dpr = this.dpr;
    const k = this.dark ? HEADS.dark : HEADS.light;
    const W = this.vw / this.z, H = this.vh / this.z;
    const dw = this.canvas.width, dh = this.canvas.height;
    const bar = Math.max(1, Math.round(2 * dpr));
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = k.bg;
    ctx.fillRect(0, 0, dw, this._d(hh));
    ctx.fillRect(0, 0, this._d(hw), dh);
    ctx.fillStyle = k.line;
    if (hh) ctx.fillRect(0, this._d(hh) - 1, dw, 1);
    if (hw) ctx.fillRect(this._d(hw) - 1, 0, 1, dh);
    const labels = [];
    // Column headers.
    for (const cv of [frozenCols, scrollCols]) {
      if (!cv || !hh) continue;
      const x0 = this._d(cv.x), x1 = this._d(Math.min(W, cv.x + cv.w));
      for (let c = cv.c0; c <= cv.c1; c++) {
        const w = this.cols.size(c);
        if (!w) continue;
        const x = cv.ox + this.cols.pos(c);
        const a = Math.max(x0, this._d(x)), b = Math.min(x1, this._d(x + w));
        if (b <= a) continue;
        const on = c >= g.c1 && c <= g.c2;
        if (on) {
          ctx.fillStyle = k.selBg;
          ctx.fillRect(a, 0, b - a, this._d(hh));
          ctx.fillStyle = BLUE;
          ctx.fillRect(a, this._d(hh) - bar, b - a, bar);
        }
        ctx.fillStyle = k.line;
        if (this._d(x + w) < x1 + 1) ctx.fillRect(this._d(x + w), 0, 1, this._d(hh));
        if (w > 8) labels.push([ZQX.colName(c), x + w / 2, hh / 2, on, cv.x, cv.x + cv.w]);
      }
    }
    // Row headers.
    for (const rv of [frozenRows, scrollRows]) {
      if (!rv || !hw) continue;
      const y0 = this._d(rv.y), y1 = this._d(Math.min(H, rv.y + rv.h));
      for (let r = rv.r0; r <= rv.r1; r++) {
        const h = this.rows.size(r);
        if (!h) continue;
        const y = rv.oy + this.rows.pos(r);
        const a = Math.max(y0, this._d(y)), b = Math.min(y1, this._d(y + h));
        if (b <= a) continue;
        const on = r >= g.r1 && r <= g.r2;
        if (on) {
          ctx.fillStyle = k.selBg;
          ctx.fillRect(0, a, this._d(hw), b - a);
          ctx.fillStyle = BLUE;
          ctx.fillRect(this._d(hw) - bar, a, bar, b - a);
        }
        ctx.fillStyle = k.line;
        if (this._d(y + h) < y1 + 1) ctx.fillRect(0, this._d(y + h), this._d(hw), 1);
        if (h > 8) labels.push([String(r + 1), hw / 2, y + h / 2, on, null, null, rv.y, rv.y + rv.h]);
      }
    }
    // Corner box with its triangle.
    ctx.fillStyle = k.bg;
    ctx.fillRect(0, 0, this._d(hw) - 1, this._d(hh) - 1);
    if (hw && hh) {
      ctx.fillStyle = k.corner;
      ctx.beginPath();
      ctx.moveTo(this._d(hw - 4), this._d(hh - 13));
      ctx.lineTo(this._d(hw - 4), this._d(hh - 4));
      ctx.lineTo(this._d(hw - 13), this._d(hh - 4));
      ctx.closePath();
      ctx.fill();
    }
    ctx.setTransform(Z, 0, 0, Z, 0, 0);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    for (const [t, x, y, on, cx0, cx1, ry0, ry1] of labels) {
      ctx.save();
      ctx.beginPath();
      if (cx0 != null) ctx.rect(cx0, 0, cx1 - cx0, hh);
      else ctx.rect(0, ry0, hw, ry1 - ry0);
      ctx.clip();
      ctx.font = (on ? '600 ' : '') + '11px system-ui, sans-serif';
      ctx.fillStyle = on ? k.selLabel : k.label;
      ctx.fillText(t, x, y + 0.5);
      ctx.restore();
    }
    ctx.textAlign = 'left';
    this._forgetText();
  };

  // The dashed guide line while a column or row is being resized.
  G._paintGuide = function () {
    const g = this.resizeGuide;
    if (!g) return;
    const ctx = this.ctx, dpr = this.dpr;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.strokeStyle = BLUE;
    ctx.lineWidth = Math.max(1, Math.round(dpr));
    ctx.setLineDash([4 * dpr, 3 * dpr]);
    ctx.beginPath();
    const p = this._d(g.at) + 0.5;
    if (g.axis === 'c') {
      ctx.moveTo(p, 0);
      ctx.lineTo(p, this.canvas.height);
    } else {
      ctx.moveTo(0, p);
      ctx.lineTo(this.canvas.width, p);
    }
    ctx.stroke();
    ctx.setLineDash([]);
  };
})();
