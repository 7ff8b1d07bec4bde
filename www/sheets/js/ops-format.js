/* Editing operations on the contents and looks of areas: clearing, formatting and borders.
 * Adds to Book: eachIn, clear, format, border.
 * Each runs inside `op` (undo.js) and changes cells through _setCell; row and column styles are
 * changed after a sheet snapshot. Areas are range records {r1, c1, r2, c2}. Needs book.js, undo.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book } = ZQX;
  const MAXC = 16384;
  const EVERY_POSITION = 200000;

  const wholeCols = (g) => g.r1 === 0 && g.r2 === ZQX.MAXR - 1;
  const wholeRows = (g) => g.c1 === 0 && g.c2 === MAXC - 1;
  const holdsNothing = (cell) => (cell.v === null || cell.v === undefined) && cell.f === undefined && cell.sp === undefined;

  // A copy of a cell with another style; null when nothing would be left.
  function withStyle(cell, s) {
    const out = Object.assign({}, cell);
    if (s) out.s = s;
    else delete out.s;
    return !s && holdsNothing(out) ? null : out;
  }

  Book.prototype.eachIn = function (sh, g, all, fn) {
    if (all && (g.r2 - g.r1 + 1) * (g.c2 - g.c1 + 1) <= EVERY_POSITION) {
      for (let r = g.r1; r <= g.r2; r++) {
        for (let c = g.c1; c <= g.c2; c++) fn(r, c, sh.cells.get(r * MAXC + c) || null);
      }
      return;
    }
    const b = sh.bounds();
    const r2 = Math.min(g.r2, b.r2), c2 = Math.min(g.c2, b.c2);
    if (r2 < g.r1 || c2 < g.c1) return;
    const keys = sh.keysIn(g.r1, g.c1, r2, c2).sort((x, y) => x - y);
    for (const k of keys) {
      const cell = sh.cells.get(k);
      const r = Math.floor(k / MAXC);
      if (cell) fn(r, k - r * MAXC, cell);
    }
  };

  // Row or column entries of a whole-row or whole-column area without their own style.
  function dropLineStyles(book, sh, g) {
    const lines = wholeCols(g) ? [sh.cols, g.c1, g.c2] : wholeRows(g) ? [sh.rows, g.r1, g.r2] : null;
    if (!lines) return;
    const [map, a, b] = lines;
    for (const [i, e] of map) {
      if (i < a || i > b || e.s == null) continue;
      book._touchSheet(sh);
      const next = Object.assign({}, e);
      delete next.s;
      if (Object.keys(next).length) map.set(i, next);
      else map.delete(i);
    }
  }

  Book.prototype.clear = function (s, ranges, what) {
    const sh = this.sheets[s];
    for (const g of ranges) {
      this.eachIn(sh, g, false, (r, c, cell) => {
        if (cell.sp !== undefined && what === 'contents') return;
        let next = null;
        if (what === 'formats') next = withStyle(cell, 0);
        else if (what === 'contents' && cell.s) next = { v: null, s: cell.s };
        this._setCell(sh, r * MAXC + c, next);
      });
      if (what !== 'contents') dropLineStyles(this, sh, g);
      if (what === 'all') {
        const inside = (m) => m.r1 >= g.r1 && m.r2 <= g.r2 && m.c1 >= g.c1 && m.c2 <= g.c2;
        if (sh.merges.some(inside)) {
          this._touchSheet(sh);
          sh.merges = sh.merges.filter((m) => !inside(m));
          this._structural(sh);
        }
      }
    }
  };

  Book.prototype.format = function (s, ranges, changes) {
    const sh = this.sheets[s];
    const memo = new Map();
    const next = (idx) => {
      let n = memo.get(idx);
      if (n === undefined) {
        const ch = typeof changes === 'function' ? changes(this.styles[idx] || this.styles[0], idx) : changes;
        memo.set(idx, (n = this.restyle(idx, ch || {})));
      }
      return n;
    };
    const restyleCell = (r, c, cell) => {
      const old = cell.s || 0, ns = next(old);
      if (ns !== old) this._setCell(sh, r * MAXC + c, withStyle(cell, ns));
    };
    for (const g of ranges) {
      if (wholeCols(g) || wholeRows(g)) {
        this._touchSheet(sh);
        const [map, a, b] = wholeCols(g) ? [sh.cols, g.c1, g.c2] : [sh.rows, g.r1, Math.min(g.r2, g.r1 + 5000)];
        for (let i = a; i <= b; i++) {
          const e = Object.assign({}, map.get(i));
          const ns = next(e.s == null ? 0 : e.s);
          if (ns) e.s = ns;
          else delete e.s;
          if (Object.keys(e).length) map.set(i, e);
          else map.delete(i);
        }
        this.eachIn(sh, g, false, restyleCell);
        continue;
      }
      this.eachIn(sh, g, true, (r, c, cell) => {
        if (cell) return restyleCell(r, c, cell);
        const ns = next(sh.lineStyle(r, c));
        if (ns) this._setCell(sh, r * MAXC + c, { v: null, s: ns });
      });
    }
  };

  // ---- borders ----

  const EDGES = ['t', 'b', 'l', 'r', 'd'];

  // The edges a kind of border changes at one position: edge → line, or null to remove it.
  function edgesFor(kind, top, bottom, left, right, line) {
    const e = {};
    switch (kind) {
      case 'none': for (const k of EDGES) e[k] = null; break;
      case 'all': e.t = e.b = e.l = e.r = line; break;
      case 'outer':
        if (top) e.t = line;
        if (bottom) e.b = line;
        if (left) e.l = line;
        if (right) e.r = line;
        break;
      case 'inner':
        if (!top) e.t = line;
        if (!bottom) e.b = line;
        if (!left) e.l = line;
        if (!right) e.r = line;
        break;
      case 'top': if (top) e.t = line; break;
      case 'bottom': if (bottom) e.b = line; break;
      case 'left': if (left) e.l = line; break;
      case 'right': if (right) e.r = line; break;
      case 'thickBottom': if (bottom) e.b = Object.assign({}, line, { s: 'medium' }); break;
      case 'doubleBottom': if (bottom) e.b = Object.assign({}, line, { s: 'double' }); break;
      case 'topBottom':
        if (top) e.t = line;
        if (bottom) e.b = line;
        break;
      default: break;
    }
    return e;
  }

  Book.prototype.border = function (s, g, kind, color, line) {
    const sh = this.sheets[s];
    const base = { s: line || 'thin' };
    if (color) base.c = color;
    const memo = new Map();
    const apply = (r, c, edit) => {
      const k = r * MAXC + c;
      const cell = sh.cells.get(k);
      const st = cell ? cell.s || 0 : sh.lineStyle(r, c);
      const sig = st + JSON.stringify(edit);
      let ns = memo.get(sig);
      if (ns === undefined) {
        const bd = Object.assign({}, (this.styles[st] || {}).bd);
        for (const e of Object.keys(edit)) {
          if (edit[e]) bd[e] = edit[e];
          else delete bd[e];
        }
        memo.set(sig, (ns = this.restyle(st, { bd: Object.keys(bd).length ? bd : null })));
      }
      if (ns === st) return;
      this._setCell(sh, k, cell ? withStyle(cell, ns) : { v: null, s: ns });
    };
    const r2 = Math.min(g.r2, g.r1 + 9999), c2 = Math.min(g.c2, g.c1 + 999);
    for (let r = g.r1; r <= r2; r++) {
      for (let c = g.c1; c <= c2; c++) {
        const edit = edgesFor(kind, r === g.r1, r === r2, c === g.c1, c === c2, base);
        if (Object.keys(edit).length) apply(r, c, edit);
      }
    }
    if (kind !== 'none') return;
    // The neighbours outside draw on the same lines.
    for (let c = g.c1; c <= c2; c++) {
      if (g.r1 > 0) apply(g.r1 - 1, c, { b: null });
      if (r2 + 1 < ZQX.MAXR) apply(r2 + 1, c, { t: null });
    }
    for (let r = g.r1; r <= r2; r++) {
      if (g.c1 > 0) apply(r, g.c1 - 1, { r: null });
      if (c2 + 1 < MAXC) apply(r, c2 + 1, { l: null });
    }
  };
})();
