/* The grid view of one sheet: cells painted on a canvas that lies over a native scrolling element,
 * whose only child is an empty spacer as large as the sheet's extent. The view never changes the
 * cells: edits are reported to the owner through the callbacks, and the owner refreshes the view.
 * Adds to ZQX: Grid.
 *
 *   const grid = new ZQX.Grid(host, { onSelect(sel, range), beforeSelect(), onPointer(), onEdit(how),
 *     onPointRef(hit, final, start), onContext(hit, point, long), onFilter(column), onFill(src, dest),
 *     onFillDown(), onResizing(edge), onResize(axis, index, size), onAutofit(axis, index),
 *     onDrawing(index, how, at), onDrawingChange(index, anchor), onHandleEnd(), onZoom(z) });
 *
 * Units: "sheet px" are the workbook's pixels; "host px" are CSS pixels from the host's top-left
 * (sheet px × zoom). Ranges are {r1, c1, r2, c2}; axes are "r" (rows) and "c" (columns).
 *   hit(x, y): x, y in host px → {r, c, area: "cell" | "col" | "row" | "corner", x, y} with x, y the
 *     point in sheet px from the sheet's top-left corner (as if nothing were frozen or scrolled).
 *   rect(r, c, noMerge) → {x, y, w, h} in host px (the whole merged area unless noMerge).
 *   onContext point, onDrawing's `at`: {x, y} in client (viewport) px.
 *   onResizing({axis, index, size}) while a header edge is dragged (null when it ends).
 *   onDrawing(-1) when no drawing is selected any more.
 *   selectRange(g, active, noReveal): a third argument true leaves the scroll position alone.
 * State the owner may set before `draw()`: editRefs [{g, color}] or null, clip {s, g} or null, dark,
 * editing, hideSel, images (picture path → loaded image); scrolling alone reuses what was painted, so
 * a change of any of them needs draw(). Selection, zoom and scroll are the grid's.
 * setBook and setSheet do not call onSelect; every other change of the selection does. The scrolling
 * element is `scroller` (its scroll events tell when the view moves under an open cell editor); a
 * sheet longer than a browser can hold maps the scroller's positions onto its own (ZQX.ScrollMap),
 * so the view's position is read with scrollX() and scrollY() and set with scrollTo(x, y), in sheet px.
 * Scripts, in order: grid-text.js, grid.js, grid-paint.js, grid-drawings.js, grid-input.js; styles and
 * the Carlito and Caladea fonts in css/grid.css. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const HEAD_H = 22;
  const ZOOM_MIN = 0.4;
  const ZOOM_MAX = 3;
  const clamp = (v, a, b) => Math.max(a, Math.min(b, v));
  const overlaps = (m, g) => m.r1 <= g.r2 && m.r2 >= g.r1 && m.c1 <= g.c2 && m.c2 >= g.c1;
  const inside = (m, g) => m.r1 >= g.r1 && m.r2 <= g.r2 && m.c1 >= g.c1 && m.c2 <= g.c2;
  const filled = (cell) => !!cell && ((cell.v !== null && cell.v !== undefined && cell.v !== '') || cell.f !== undefined);

  function el(tag, cls, parent) {
    const e = document.createElement(tag);
    e.className = cls;
    if (parent) parent.appendChild(e);
    return e;
  }

  function Grid(host, options) {
    this.host = host;
    this.opt = options || {};
    this.book = null;
    this.s = -1;
    this.z = 1;
    this.sel = { r: 0, c: 0, fr: 0, fc: 0, wholeCols: false, wholeRows: false };
    this.extent = { r: 200, c: 40 };
    this.drawSel = -1;
    this.editRefs = null;
    this.clip = null;
    this.dark = false;
    this.touchUI = false;
    this.editing = false;
    this.hideSel = false;
    this.fillPreview = null;
    this.resizeGuide = null;
    this.images = new Map();
    this.chartCache = new Map();
    this.widths = new Map();
    this._texts = new WeakMap();
    this.rows = new ZQX.GridAxis(20, [], ZQX.MAXR);
    this.cols = new ZQX.GridAxis(64, [], ZQX.MAXC);
    this.hw = 0; // row header width, sheet px
    this.hh = 0; // column header height, sheet px
    this.vw = 0; // view size, host px
    this.vh = 0;
    this.dpr = 1;
    this._mx = new ZQX.ScrollMap(); // scroll positions, content px
    this._my = new ZQX.ScrollMap();
    this._raf = 0;
    this._full = true; // the next frame paints everything, not only what scrolling brought in
    this._last = null; // what the last frame showed, for shifting it on the next scroll
    this._mfont = '';
    this._fontsAsked = new Set();

    host.classList.add('zg');
    this.scroller = el('div', 'zg-scroll', host);
    this.scroller.tabIndex = -1; // focus stays with the page's own fields, arrow keys with its keyboard map
    this.spacer = el('div', 'zg-spacer', this.scroller);
    this.canvas = el('canvas', 'zg-canvas', host);
    this.layer = el('div', 'zg-layer', host);
    this.ctx = this.canvas.getContext('2d');
    this._mctx = document.createElement('canvas').getContext('2d');

    this.scroller.addEventListener('scroll', () => this._frame(), { passive: true });
    // Size changes of the host, and changes of the pixel ratio (which come with a window resize).
    if (typeof ResizeObserver === 'function') new ResizeObserver(() => this.layout()).observe(host);
    window.addEventListener('resize', () => this.layout());
    if (document.fonts && document.fonts.addEventListener) {
      document.fonts.addEventListener('loadingdone', () => {
        this._newWidths();
        this.draw();
      });
    }
    if (this._initDrawings) this._initDrawings();
    if (this._initInput) this._initInput();
    this.layout();
  }

  const G = Grid.prototype;

  // Calls the owner's callback of that name, if it gave one.
  G._call = function (name, ...args) {
    const f = this.opt[name];
    return f ? f.apply(null, args) : undefined;
  };

  G.sheet = function () {
    return this.book && this.book.sheets[this.s];
  };

  // ---- Workbook and sheet ----

  G.setBook = function (book) {
    this.book = book;
    this.s = -1;
    this.chartCache.clear();
    this.setSheet(clamp(book.active || 0, 0, book.sheets.length - 1));
  };

  G.setSheet = function (s) {
    const old = this.sheet();
    if (old) old.sel = Object.assign({}, this.sel, { sx: this.scrollX(), sy: this.scrollY() });
    this.s = s;
    const sh = this.sheet();
    if (!sh) return;
    this.z = clamp((Number(sh.zoom) || 100) / 100, ZOOM_MIN, ZOOM_MAX);
    this.drawSel = -1;
    this.fillPreview = null;
    this.resizeGuide = null;
    const saved = sh.sel;
    const num = (v, d) => (Number.isInteger(v) && v >= 0 ? v : d);
    if (saved && typeof saved === 'object') {
      const r = Math.min(num(saved.r, 0), ZQX.MAXR - 1), c = Math.min(num(saved.c, 0), ZQX.MAXC - 1);
      this.sel = {
        r, c, fr: Math.min(num(saved.fr, r), ZQX.MAXR - 1), fc: Math.min(num(saved.fc, c), ZQX.MAXC - 1),
        wholeCols: !!saved.wholeCols, wholeRows: !!saved.wholeRows,
      };
      if (saved.g && typeof saved.g === 'object') this.sel.g = Object.assign({}, saved.g);
    } else {
      this.sel = { r: 0, c: 0, fr: 0, fc: 0, wholeCols: false, wholeRows: false };
    }
    this.refresh(true);
    if (saved && typeof saved.sx === 'number') {
      this.scrollTo(saved.sx, saved.sy);
    } else {
      this.scrollTo(0, 0);
      this.reveal(this.sel.r, this.sel.c);
    }
    if (this._placeFrame) this._placeFrame();
    this.paint();
  };

  function sizes(map, field, def) {
    const out = [];
    for (const [i, e] of map) {
      const px = e.hidden ? 0 : e[field] != null ? e[field] : def;
      if (px !== def) out.push([i, Math.max(0, px)]);
    }
    return out;
  }

  // Rebuilds the row and column positions and the scrollable extent from the sheet.
  G.refresh = function (full) {
    const sh = this.sheet();
    if (!sh) {
      // The shown sheet went (an undone sheet insertion): show the nearest one.
      if (this.book && this.book.sheets.length) this.setSheet(Math.min(Math.max(0, this.s), this.book.sheets.length - 1));
      return;
    }
    this.rows = new ZQX.GridAxis(sh.defH, sizes(sh.rows, 'h', sh.defH), ZQX.MAXR);
    this.cols = new ZQX.GridAxis(sh.defW, sizes(sh.cols, 'w', sh.defW), ZQX.MAXC);
    this._styleFonts = new Map();
    this._colors = new Map();
    this._texts = new WeakMap();
    const b = sh.bounds();
    const sel = this.sel;
    const ext = this.extent;
    ext.r = Math.min(ZQX.MAXR, Math.max(full ? 0 : ext.r, b.r2 + 60, Math.max(sel.r, sel.fr) + 60, 100, sh.freeze.r + 1));
    ext.c = Math.min(ZQX.MAXC, Math.max(full ? 0 : ext.c, b.c2 + 12, Math.max(sel.c, sel.fc) + 12, 26, sh.freeze.c + 1));
    this._extentChanged();
    this.draw();
  };

  // Header sizes and the spacer follow the extent.
  G._extentChanged = function () {
    const sh = this.sheet();
    const digits = String(Math.max(this.extent.r, 999)).length;
    this.hh = sh.headings ? HEAD_H : 0;
    this.hw = sh.headings ? Math.max(34, 8 * digits + 14) : 0;
    this._fitScroll();
  };

  // The spacer takes the content's size, capped where the scroller's positions are mapped.
  G._fitScroll = function () {
    this._syncScroll();
    const w = this._mx.resize((this.hw + this.cols.pos(this.extent.c)) * this.z, this.vw);
    const h = this._my.resize((this.hh + this.rows.pos(this.extent.r)) * this.z, this.vh);
    this.spacer.style.width = Math.ceil(w) + 'px';
    this.spacer.style.height = Math.ceil(h) + 'px';
    this._putScroll();
  };

  // Puts the scroller where the view's position maps, when it stands elsewhere.
  G._putScroll = function () {
    const sc = this.scroller;
    for (const [m, prop] of [[this._mx, 'scrollLeft'], [this._my, 'scrollTop']]) {
      const t = m.target(m.at);
      if (Math.abs(sc[prop] - t) >= 0.5) sc[prop] = t;
      m.native = sc[prop];
      if (!m.mapped()) m.at = m.native; // the browser clamps to what its content allows
    }
  };

  // Takes in a move of the scroller by the person (wheel, touch, scroll bars) or by the browser.
  G._syncScroll = function () {
    const sc = this.scroller;
    let moved = false;
    for (const [m, prop] of [[this._mx, 'scrollLeft'], [this._my, 'scrollTop']]) {
      const p = sc[prop];
      if (!m.follow(p)) continue;
      moved = true;
      const t = m.target(m.at);
      if (Math.abs(t - p) >= 0.5) {
        sc[prop] = t;
        m.native = sc[prop];
      }
    }
    return moved;
  };

  // Scrolls the view so that sheet point (x, y) is at its top-left (headers aside); null leaves an axis.
  G.scrollTo = function (x, y) {
    this._syncScroll();
    const bx = this._mx.at, by = this._my.at;
    if (x != null) this._mx.moveTo(x * this.z);
    if (y != null) this._my.moveTo(y * this.z);
    if (this._mx.at === bx && this._my.at === by) return;
    const nx = this.scroller.scrollLeft, ny = this.scroller.scrollTop;
    this._putScroll();
    // A mapped move too small to move the scroller fires no scroll event of its own.
    if (this.scroller.scrollLeft === nx && this.scroller.scrollTop === ny) this.scroller.dispatchEvent(new Event('scroll'));
    this._frame();
  };

  // Fits the canvas to the view; a change of size repaints at once.
  G.layout = function () {
    const vw = this.scroller.clientWidth, vh = this.scroller.clientHeight;
    const dpr = clamp(window.devicePixelRatio || 1, 1, 3);
    const changed = vw !== this.vw || vh !== this.vh || dpr !== this.dpr;
    this.vw = vw;
    this.vh = vh;
    this.dpr = dpr;
    if (changed && this.sheet()) this._fitScroll();
    if (changed) {
      this.canvas.width = Math.max(1, Math.round(vw * dpr));
      this.canvas.height = Math.max(1, Math.round(vh * dpr));
      this.canvas.style.width = vw + 'px';
      this.canvas.style.height = vh + 'px';
      this.layer.style.width = vw + 'px';
      this.layer.style.height = vh + 'px';
    }
    if (this.book && changed) this.paint();
    else this.draw();
  };

  // Paints in the next animation frame; calls before it coalesce.
  G.draw = function () {
    this._full = true;
    this._frame();
  };

  // A frame for scrolling alone may move what is painted and paint only what came into view.
  G._frame = function () {
    if (this._raf) return;
    this._raf = requestAnimationFrame(() => {
      this._raf = 0;
      this.paint(true);
    });
  };

  G.scrollX = function () {
    this._syncScroll();
    return this._mx.at / this.z;
  };

  G.scrollY = function () {
    this._syncScroll();
    return this._my.at / this.z;
  };

  // Where the fill square sits (host px), or null: at the bottom-right corner of the selection when
  // that corner shows, not while editing, after touch input or for whole rows or columns.
  G._fillSpot = function (g, fz) {
    const s = this.sel;
    if (this.hideSel || this.editing || this.touchUI || s.wholeCols || s.wholeRows) return null;
    const fixC = g.c2 < fz.fc, fixR = g.r2 < fz.fr;
    const x = this.hw + this.cols.pos(g.c2 + 1) - (fixC ? 0 : this.scrollX());
    const y = this.hh + this.rows.pos(g.r2 + 1) - (fixR ? 0 : this.scrollY());
    const left = this.hw + (fixC ? 0 : fz.fw), top = this.hh + (fixR ? 0 : fz.fh);
    if (x < left || y < top || x > this.vw / this.z || y > this.vh / this.z) return null;
    return { x: x * this.z, y: y * this.z, fixC, fixR };
  };

  // Moving the painted rows gives what a full paint would only at a whole number of device pixels per
  // sheet pixel (elsewhere rounding to device pixels can fall either way), by whole device pixels and
  // over less than half the view, with no guide line across it and no drawing fixed by the frozen rows
  // reaching into the rows that move.
  G._canShift = function (dy, fz, rows) {
    if (Math.abs(this._Z - Math.round(this._Z)) > 1e-9) return false;
    if (!Number.isFinite(dy) || Math.abs(dy - Math.round(dy)) > 1e-6 || Math.abs(dy) > (rows.h * this._Z) / 2) return false;
    if (this.resizeGuide || this._dragBox) return false;
    if (!fz.fr) return true;
    return !this.sheet().drawings.some((d, i) => {
      if (d.kind !== 'chart' && d.kind !== 'pic' && d.kind !== 'picture') return false;
      const b = this._viewBox(i, fz);
      return b.top === this.hh && b.y + b.h > this.hh + fz.fh;
    });
  };

  // ---- Zoom ----

  G.setZoom = function (z, anchor) {
    z = clamp(Number(z) || 1, ZOOM_MIN, ZOOM_MAX);
    if (Math.abs(z - this.z) < 0.001) return;
    const a = anchor || { x: this.vw / 2, y: this.vh / 2 };
    const px = a.x / this.z - this.hw + this.scrollX();
    const py = a.y / this.z - this.hh + this.scrollY();
    this.z = z;
    const sh = this.sheet();
    if (sh) sh.zoom = Math.round(z * 100);
    this._extentChanged();
    this.scrollTo(px + this.hw - a.x / z, py + this.hh - a.y / z);
    this._call('onZoom', z);
    this.paint();
  };

  // ---- Geometry ----

  G._frozen = function () {
    const f = this.sheet().freeze;
    const fr = Math.min(f.r || 0, this.extent.r), fc = Math.min(f.c || 0, this.extent.c);
    return { fr, fc, fw: this.cols.pos(fc), fh: this.rows.pos(fr) };
  };

  // View position (sheet px from the view's top-left) of column c's left edge and row r's top edge.
  G._colX = function (c, fz) {
    return this.hw + this.cols.pos(c) - (c < fz.fc ? 0 : this.scrollX());
  };

  G._rowY = function (r, fz) {
    return this.hh + this.rows.pos(r) - (r < fz.fr ? 0 : this.scrollY());
  };

  // The box of an area in view sheet px.
  G._box = function (g, fz) {
    fz = fz || this._frozen();
    const x = this._colX(g.c1, fz), y = this._rowY(g.r1, fz);
    return {
      x, y,
      w: this.cols.pos(g.c2 + 1) - this.cols.pos(g.c1),
      h: this.rows.pos(g.r2 + 1) - this.rows.pos(g.r1),
    };
  };

  G.rect = function (r, c, noMerge) {
    const m = noMerge ? null : this.sheet().mergeAt(r, c);
    const b = this._box(m || { r1: r, c1: c, r2: r, c2: c });
    const z = this.z;
    return { x: b.x * z, y: b.y * z, w: b.w * z, h: b.h * z };
  };

  // Row or column under a view position, frozen parts first.
  G._rowAtY = function (vy, fz) {
    const y = vy - this.hh;
    if (y < fz.fh) return this.rows.at(Math.max(0, y));
    return this.rows.at(y + this.scrollY());
  };

  G._colAtX = function (vx, fz) {
    const x = vx - this.hw;
    if (x < fz.fw) return this.cols.at(Math.max(0, x));
    return this.cols.at(x + this.scrollX());
  };

  G.hit = function (x, y) {
    const fz = this._frozen();
    const vx = x / this.z, vy = y / this.z;
    const r = this._rowAtY(vy, fz), c = this._colAtX(vx, fz);
    const inHead = vy < this.hh, inSide = vx < this.hw;
    const area = inHead && inSide ? 'corner' : inHead ? 'col' : inSide ? 'row' : 'cell';
    const sx = vx - this.hw < fz.fw ? 0 : this.scrollX();
    const sy = vy - this.hh < fz.fh ? 0 : this.scrollY();
    return { r, c, area, x: vx - this.hw + sx, y: vy - this.hh + sy };
  };

  // Scrolls the least amount that shows the cell whole in the scrolling part; r or c below 0 leaves
  // that direction alone. Grows the extent when the cell comes near it.
  G.reveal = function (r, c) {
    const sh = this.sheet();
    if (!sh) return;
    const ext = this.extent;
    let grown = false;
    if (r >= ext.r - 40 && ext.r < ZQX.MAXR) {
      ext.r = Math.min(ZQX.MAXR, Math.max(ext.r, r + 60));
      grown = true;
    }
    if (c >= ext.c - 10 && ext.c < ZQX.MAXC) {
      ext.c = Math.min(ZQX.MAXC, Math.max(ext.c, c + 12));
      grown = true;
    }
    if (grown) this._extentChanged();
    const fz = this._frozen();
    const W = this.vw / this.z, H = this.vh / this.z;
    if (r >= fz.fr) {
      const top = this.rows.pos(r), bot = top + this.rows.size(r);
      const sy = this.scrollY(), room = H - this.hh - fz.fh;
      let ny = sy;
      if (top < sy + fz.fh || room <= 0) ny = top - fz.fh;
      else if (bot > sy + fz.fh + room) ny = Math.min(top - fz.fh, bot - fz.fh - room);
      if (ny !== sy) this.scrollTo(null, Math.max(0, ny));
    }
    if (c >= fz.fc) {
      const left = this.cols.pos(c), right = left + this.cols.size(c);
      const sx = this.scrollX(), room = W - this.hw - fz.fw;
      let nx = sx;
      if (left < sx + fz.fw || room <= 0) nx = left - fz.fw;
      else if (right > sx + fz.fw + room) nx = Math.min(left - fz.fw, right - fz.fw - room);
      if (nx !== sx) this.scrollTo(Math.max(0, nx), null);
    }
    this.draw();
  };

  // ---- Selection ----

  G.expandMerges = function (g) {
    const out = { r1: g.r1, c1: g.c1, r2: g.r2, c2: g.c2 };
    const merges = this.sheet().merges;
    let grown = true;
    while (grown) {
      grown = false;
      for (const m of merges) {
        if (!overlaps(m, out) || inside(m, out)) continue;
        out.r1 = Math.min(out.r1, m.r1);
        out.c1 = Math.min(out.c1, m.c1);
        out.r2 = Math.max(out.r2, m.r2);
        out.c2 = Math.max(out.c2, m.c2);
        grown = true;
      }
    }
    return out;
  };

  G.range = function () {
    const s = this.sel;
    if (s.g) return Object.assign({}, s.g);
    const g = { r1: Math.min(s.r, s.fr), c1: Math.min(s.c, s.fc), r2: Math.max(s.r, s.fr), c2: Math.max(s.c, s.fc) };
    if (s.wholeCols) {
      g.r1 = 0;
      g.r2 = ZQX.MAXR - 1;
    }
    if (s.wholeRows) {
      g.c1 = 0;
      g.c2 = ZQX.MAXC - 1;
    }
    return this.expandMerges(g);
  };

  G._changed = function (r, c) {
    if (r != null) this.reveal(r, c);
    this.draw();
    this._call('onSelect', Object.assign({}, this.sel), this.range());
  };

  G.select = function (r, c, extend) {
    r = clamp(r | 0, 0, ZQX.MAXR - 1);
    c = clamp(c | 0, 0, ZQX.MAXC - 1);
    if (extend) {
      this.sel = Object.assign({}, this.sel, { fr: r, fc: c });
      delete this.sel.g;
    } else {
      const m = this.sheet().mergeAt(r, c);
      if (m) {
        r = m.r1;
        c = m.c1;
      }
      this.sel = { r, c, fr: r, fc: c, wholeCols: false, wholeRows: false };
    }
    this._changed(r, c);
  };

  // Selects an area with the given active cell (default its top-left corner).
  G.selectRange = function (g, active, noReveal) {
    const R = ZQX.MAXR - 1, C = ZQX.MAXC - 1;
    const box = {
      r1: clamp(Math.min(g.r1, g.r2), 0, R), c1: clamp(Math.min(g.c1, g.c2), 0, C),
      r2: clamp(Math.max(g.r1, g.r2), 0, R), c2: clamp(Math.max(g.c1, g.c2), 0, C),
    };
    const a = active || { r: box.r1, c: box.c1 };
    const r = clamp(a.r, box.r1, box.r2), c = clamp(a.c, box.c1, box.c2);
    const wholeCols = box.r1 === 0 && box.r2 === R, wholeRows = box.c1 === 0 && box.c2 === C;
    const fr = r === box.r2 ? box.r1 : box.r2, fc = c === box.c2 ? box.c1 : box.c2;
    this.sel = { r, c, fr, fc, wholeCols, wholeRows };
    const cornerOk = (r === box.r1 || r === box.r2) && (c === box.c1 || c === box.c2);
    if (!cornerOk) this.sel.g = box;
    if (noReveal) this._changed();
    else this._changed(wholeCols ? -1 : r, wholeRows ? -1 : c);
  };

  // One step along an axis from i, over hidden rows or columns; stays put at the sheet's edge.
  function step(axis, i, d) {
    if (!d) return i;
    const dir = d > 0 ? 1 : -1;
    let j = clamp(i + d, 0, axis.limit - 1);
    while (j > 0 && j < axis.limit - 1 && axis.size(j) === 0) j += dir;
    return axis.size(j) === 0 ? i : j;
  }

  G.move = function (dr, dc, extend) {
    const s = this.sel;
    if (!extend) {
      let r = s.r, c = s.c;
      const m = this.sheet().mergeAt(r, c);
      if (m && dr > 0) r = m.r2;
      if (m && dc > 0) c = m.c2;
      this.select(step(this.rows, r, dr), step(this.cols, c, dc));
      return;
    }
    if ((dr && s.wholeCols) || (dc && s.wholeRows)) return;
    // The far corner leaves from the edge of the range on its side; steps repeat while merged areas
    // keep the range as it was.
    const before = JSON.stringify(this.range());
    const g = this.range();
    let fr = s.fr, fc = s.fc;
    if (dr > 0 && fr >= s.r) fr = g.r2;
    if (dr < 0 && fr <= s.r) fr = g.r1;
    if (dc > 0 && fc >= s.c) fc = g.c2;
    if (dc < 0 && fc <= s.c) fc = g.c1;
    for (let n = 0; n < 1000; n++) {
      const nr = step(this.rows, fr, dr), nc = step(this.cols, fc, dc);
      if (nr === fr && nc === fc) break;
      fr = nr;
      fc = nc;
      this.sel = Object.assign({}, s, { fr, fc });
      delete this.sel.g;
      if (JSON.stringify(this.range()) !== before) break;
    }
    this.sel = Object.assign({}, s, { fr, fc });
    delete this.sel.g;
    this._changed(fr, fc);
  };

  // Ctrl+arrow: to the end of a run of filled cells, or to the next filled cell, or to the data's edge.
  G.jump = function (dr, dc, extend) {
    const sh = this.sheet();
    const s = this.sel;
    const from = extend ? { r: s.fr, c: s.fc } : { r: s.r, c: s.c };
    const db = sh.dataBounds();
    const vertical = dr !== 0;
    const d = vertical ? Math.sign(dr) : Math.sign(dc);
    if (!d) return;
    const cur = vertical ? from.r : from.c;
    const limit = Math.max(vertical ? db.r2 : db.c2, cur);
    const at = (i) => filled(sh.cells.get(vertical ? i * ZQX.MAXC + from.c : from.r * ZQX.MAXC + i));
    const ok = (i) => i >= 0 && i <= limit;
    let target = cur;
    if (ok(cur + d)) {
      if (at(cur) && at(cur + d)) {
        target = cur + d;
        while (ok(target + d) && at(target + d)) target += d;
      } else {
        let j = cur + d;
        while (ok(j) && !at(j)) j += d;
        target = ok(j) ? j : d < 0 ? 0 : limit;
      }
    }
    const r = vertical ? target : from.r, c = vertical ? from.c : target;
    this.select(r, c, extend);
  };

  // ---- Text ----

  G.measure = function (font, text) {
    const k = font + '\n' + text;
    let w = this.widths.get(k);
    if (w === undefined) {
      if (this.widths.size > 20000) this.widths.clear();
      if (this._mfont !== font) {
        this._mctx.font = font;
        this._mfont = font;
      }
      w = this._mctx.measureText(text).width;
      this.widths.set(k, w);
    }
    return w;
  };

  // Text widths are measured again (web fonts arrived).
  G._newWidths = function () {
    this.widths.clear();
    this._texts = new WeakMap();
  };

  G.wrap = function (font, text, width) {
    return ZQX.gridWrap((t) => this.measure(font, t), text, width);
  };

  // Asks the browser for a carried web font the first time a font needs it; widths are measured again
  // when it arrives.
  G._useFont = function (font) {
    if (this._fontsAsked.has(font)) return;
    this._fontsAsked.add(font);
    if (!document.fonts || !/Carlito|Caladea/.test(font)) return;
    document.fonts.load(font).then(() => {
      this._newWidths();
      this.draw();
    }, () => {});
  };

  ZQX.Grid = Grid;
})();
