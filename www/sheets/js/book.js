/* Workbook model: sheets, cells, the shared style table, defined names, the lookups the evaluator reads
 * through, typing into a cell and replacing cells.
 * Adds to ZQX: Book, Sheet, STYLE_KEYS, styleKey, newSheetId, newDrawingId, lowerBound.
 * Cells are plain objects that are replaced, never changed in place (recalculation alone writes the
 * worked-out value and fields starting with "_"), so undo records can keep the old objects.
 * Code that fills `sheet.cells` or `sheet.merges` directly (the file readers) calls `sheet.changed()`
 * afterwards and `book.recalc()` when done. Needs core.js, numfmt.js, input.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const MAXC = 16384;

  const STYLE_KEYS = ['b', 'i', 'u', 'st', 'sz', 'color', 'font', 'fill', 'h', 'v', 'wrap', 'indent', 'rot', 'nf',
    'bd', 'shrink', 'lock', 'hide'];
  const EDGES = ['t', 'b', 'l', 'r', 'd'];
  const DEFAULT_STYLE = { font: 'Calibri', sz: 11 };

  // Borders written with a fixed order of edges and fields, so equal borders give equal keys.
  function borderKey(bd) {
    if (!bd || typeof bd !== 'object') return null;
    return EDGES.map((e) => (bd[e] ? [bd[e].s || null, bd[e].c || null] : null));
  }

  function styleKey(st) {
    const vals = STYLE_KEYS.map((k) => {
      const v = st[k];
      if (v === undefined || v === null) return null;
      return k === 'bd' ? borderKey(v) : v;
    });
    vals.push(st._xf == null ? null : st._xf, st._base == null ? null : st._base);
    return JSON.stringify(vals);
  }

  let idCounter = 0;
  const newSheetId = () => 's' + Date.now().toString(36) + (idCounter++).toString(36);

  function newDrawingId() {
    let s = 'd' + Date.now().toString(36);
    for (let i = 0; i < 4; i++) s += String.fromCharCode(97 + Math.floor(Math.random() * 26));
    return s;
  }

  const hasValue = (cell) => cell.v !== null && cell.v !== undefined;

  // ---- Sheet ----

  function Sheet(name, id) {
    this.id = id || newSheetId();
    this.name = name;
    this.cells = new Map();
    this.cols = new Map();
    this.rows = new Map();
    this.merges = [];
    this.freeze = { r: 0, c: 0 };
    this.defW = 64;
    this.defH = 20;
    this.grid = true;
    this.headings = true;
    this.tab = null;
    this.zoom = 100;
    this.hidden = false;
    this.veryHidden = false;
    this.kind = null;
    this.src = null;
    this.touched = false;
    this.origName = null;
    this.sel = null;
    this.cf = [];
    this.af = null;
    this.drawings = [];
    this.drawingSrc = null;
    this.drawDeleted = false;
    this._b = null; // cached bounds
    this._db = null; // cached data bounds
    this._ix = null; // cached column index of cell keys (see keysIn)
  }

  Sheet.prototype.colW = function (c) {
    const e = this.cols.get(c);
    if (e && e.hidden) return 0;
    return e && e.w != null ? e.w : this.defW;
  };

  Sheet.prototype.rowH = function (r) {
    const e = this.rows.get(r);
    if (e && e.hidden) return 0;
    return e && e.h != null ? e.h : this.defH;
  };

  // The style a position shows: its cell's, else its row's, else its column's.
  Sheet.prototype.styleAt = function (r, c) {
    const cell = this.cells.get(r * MAXC + c);
    if (cell) return cell.s || 0;
    return this.lineStyle(r, c);
  };

  // The style an empty position takes from its row or column.
  Sheet.prototype.lineStyle = function (r, c) {
    const row = this.rows.get(r);
    if (row && row.s != null) return row.s;
    const col = this.cols.get(c);
    return col && col.s != null ? col.s : 0;
  };

  Sheet.prototype.mergeAt = function (r, c) {
    for (const m of this.merges) {
      if (r >= m.r1 && r <= m.r2 && c >= m.c1 && c <= m.c2) return m;
    }
    return null;
  };

  function scanBounds(sh, dataOnly) {
    let r2 = -1, c2 = -1;
    for (const [k, cell] of sh.cells) {
      if (dataOnly && !hasValue(cell) && cell.f === undefined) continue;
      const r = Math.floor(k / MAXC), c = k - r * MAXC;
      if (r > r2) r2 = r;
      if (c > c2) c2 = c;
    }
    if (!dataOnly) {
      for (const m of sh.merges) {
        if (m.r2 > r2) r2 = m.r2;
        if (m.c2 > c2) c2 = m.c2;
      }
    }
    return { r2, c2 };
  }

  Sheet.prototype.bounds = function () {
    return this._b || (this._b = scanBounds(this, false));
  };

  Sheet.prototype.dataBounds = function () {
    return this._db || (this._db = scanBounds(this, true));
  };

  // Forgets what was worked out from the cells and merges, after they were changed directly.
  Sheet.prototype.changed = function () {
    this._b = this._db = this._ix = null;
  };

  // Puts a cell (null empties the position) and keeps the cached bounds right without a rescan
  // where it can. Records nothing for undo: see Book._setCell.
  Sheet.prototype.put = function (k, cell) {
    const old = this.cells.get(k);
    const r = Math.floor(k / MAXC), c = k - r * MAXC;
    if (cell) {
      this.cells.set(k, cell);
      if (!old) this._ix = null;
      const b = this._b;
      if (b && (r > b.r2 || c > b.c2)) this._b = { r2: Math.max(r, b.r2), c2: Math.max(c, b.c2) };
      const db = this._db;
      if (db && (hasValue(cell) || cell.f !== undefined)) {
        if (r > db.r2 || c > db.c2) this._db = { r2: Math.max(r, db.r2), c2: Math.max(c, db.c2) };
      } else if (db && old && (r === db.r2 || c === db.c2)) {
        this._db = null;
      }
    } else if (old) {
      this.cells.delete(k);
      this._ix = null;
      if (this._b && (r === this._b.r2 || c === this._b.c2)) this._b = null;
      if (this._db && (r === this._db.r2 || c === this._db.c2)) this._db = null;
    }
  };

  // Keys of the cells inside an area. A large area is looked up through a column index (built on
  // demand, dropped when a cell appears or goes), so a whole-column reference costs what its data costs.
  Sheet.prototype.keysIn = function (r1, c1, r2, c2) {
    const out = [];
    const area = (r2 - r1 + 1) * (c2 - c1 + 1);
    if (area <= Math.max(this.cells.size, 64)) {
      for (let r = r1; r <= r2; r++) {
        for (let c = c1; c <= c2; c++) if (this.cells.has(r * MAXC + c)) out.push(r * MAXC + c);
      }
    } else if (this.cells.size <= 4096) {
      for (const k of this.cells.keys()) {
        const r = Math.floor(k / MAXC), c = k - r * MAXC;
        if (r >= r1 && r <= r2 && c >= c1 && c <= c2) out.push(k);
      }
    } else {
      const ix = this._ix || (this._ix = buildIndex(this));
      for (let i = lowerBound(ix.cols, c1); i < ix.cols.length && ix.cols[i] <= c2; i++) {
        const c = ix.cols[i], rows = ix.rows.get(c);
        for (let j = lowerBound(rows, r1); j < rows.length && rows[j] <= r2; j++) out.push(rows[j] * MAXC + c);
      }
    }
    return out;
  };

  function buildIndex(sh) {
    const rows = new Map();
    for (const k of sh.cells.keys()) {
      const r = Math.floor(k / MAXC), c = k - r * MAXC;
      let list = rows.get(c);
      if (!list) rows.set(c, (list = []));
      list.push(r);
    }
    for (const list of rows.values()) list.sort((a, b) => a - b);
    return { cols: Array.from(rows.keys()).sort((a, b) => a - b), rows };
  }

  // First index in a sorted list whose item is at least x.
  function lowerBound(list, x) {
    let lo = 0, hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid] < x) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // ---- Book ----

  function Book() {
    this.sheets = [];
    this.styles = [Object.assign({}, DEFAULT_STYLE)];
    this.names = [];
    this.d1904 = false;
    this.active = 0;
    this.theme = null;
    this.source = null;
    this.log = [];
    this.name = 'Spreadsheet';
    this.fileInfo = null;
    this.gen = 0;
    this.undoStack = [];
    this.redoStack = [];
    this.circular = null;
    this._styleIx = null;
    this._rec = null; // the undo record of the step running now
    this._deps = null; // the dependency graph (recalc.js)
    this._chg = new Map(); // sheet → Map(key → the cell before this round of changes)
    this._full = false; // the next recalculation rebuilds everything
    this._calc = false;
    this.reindexStyles();
  }

  Book.blank = function (name) {
    const book = new Book();
    if (name) book.name = name;
    book.sheets.push(new Sheet('Sheet1'));
    return book;
  };

  // ---- styles ----

  Book.prototype.reindexStyles = function () {
    if (!this.styles.length) this.styles.push(Object.assign({}, DEFAULT_STYLE));
    this._styleIx = new Map();
    this.styles.forEach((st, i) => {
      const k = styleKey(st);
      if (!this._styleIx.has(k)) this._styleIx.set(k, i);
    });
  };

  Book.prototype.style = function (obj) {
    const k = styleKey(obj);
    const hit = this._styleIx.get(k);
    if (hit !== undefined) return hit;
    const st = {};
    for (const p of Object.keys(obj)) if (obj[p] !== undefined) st[p] = obj[p];
    this.styles.push(st);
    this._styleIx.set(k, this.styles.length - 1);
    return this.styles.length - 1;
  };

  const unset = (v) => v === null || v === undefined || v === false || v === '';
  const sameProp = (a, b) => a === b || (unset(a) && unset(b)) ||
    (typeof a === 'object' && typeof b === 'object' && JSON.stringify(borderKey(a)) === JSON.stringify(borderKey(b)));

  Book.prototype.restyle = function (idx, changes) {
    const src = this.styles[idx] || this.styles[0];
    const from = this.styles[idx] ? idx : 0;
    if (Object.keys(changes).every((k) => sameProp(src[k], changes[k]))) return from;
    const st = Object.assign({}, src);
    delete st._xf;
    delete st._base;
    const base = src._xf != null ? src._xf : src._base;
    if (base != null) st._base = base;
    for (const k of Object.keys(changes)) {
      if (unset(changes[k])) delete st[k];
      else st[k] = changes[k];
    }
    if (st.bd && !EDGES.some((e) => st.bd[e])) delete st.bd;
    return this.style(st);
  };

  // ---- lookups for the evaluator ----

  Book.prototype.sheetIndex = function (name) {
    const low = String(name).toLowerCase();
    for (let i = 0; i < this.sheets.length; i++) if (this.sheets[i].name.toLowerCase() === low) return i;
    return -1;
  };

  Book.prototype.sheetCount = function () {
    return this.sheets.length;
  };

  Book.prototype.bounds = function (s) {
    const sh = this.sheets[s];
    return sh ? sh.bounds() : { r2: -1, c2: -1 };
  };

  Book.prototype.keysIn = function (s, r1, c1, r2, c2) {
    const sh = this.sheets[s];
    return sh ? sh.keysIn(r1, c1, r2, c2) : [];
  };

  Book.prototype.nameFormula = function (name, s) {
    const low = String(name).toLowerCase();
    let global = null;
    for (const n of this.names) {
      if (String(n.name).toLowerCase() !== low) continue;
      if (n.sheet === s) return n.f;
      if (n.sheet == null && global === null) global = n.f;
    }
    return global;
  };

  Book.prototype.cellAt = function (s, r, c) {
    const sh = this.sheets[s];
    return (sh && sh.cells.get(r * MAXC + c)) || null;
  };

  Book.prototype.isFormula = function (s, r, c) {
    const cell = this.cellAt(s, r, c);
    return !!cell && cell.f !== undefined;
  };

  Book.prototype.formulaAt = function (s, r, c) {
    const cell = this.cellAt(s, r, c);
    return cell && cell.f !== undefined ? cell.f : null;
  };

  // ---- typing and replacing cells ----

  Book.prototype.input = function (s, r, c, text) {
    const sh = this.sheets[s];
    const old = sh.cells.get(r * MAXC + c);
    const st = old ? old.s || 0 : sh.styleAt(r, c);
    const nf = (this.styles[st] || {}).nf;
    text = text == null ? '' : String(text);
    let cell;
    if (nf === '@' && text !== '') {
      cell = { v: text, s: st };
    } else {
      const p = ZQX.parseInput(text, this.d1904);
      if (p.f !== undefined) {
        cell = { f: p.f, v: null, s: st, _typed: 1 };
      } else {
        cell = { v: p.v === undefined ? null : p.v, s: st };
        if (p.nf && (!nf || nf === 'General')) cell.s = this.restyle(st, { nf: p.nf });
      }
    }
    return this.putCell(s, r, c, cell);
  };

  // Replaces a cell; a cell with no value, formula or style empties the position. Returns what was stored.
  Book.prototype.putCell = function (s, r, c, cell) {
    const sh = this.sheets[s];
    let out = null;
    if (cell) {
      out = {};
      for (const k of Object.keys(cell)) if (cell[k] !== undefined) out[k] = cell[k];
      if (out.v === undefined) out.v = null;
      if (!out.s) delete out.s;
      if (out.v === null && out.f === undefined && !out.s) out = null;
    }
    this._setCell(sh, r * MAXC + c, out);
    return out;
  };

  Book.prototype.text = function (limit) {
    const max = limit == null ? 20000 : limit;
    const parts = [];
    let len = 0;
    const add = (t) => {
      parts.push(t);
      len += t.length + 1;
      return len > max;
    };
    for (const sh of this.sheets) {
      if (add(sh.name)) break;
      let full = false;
      for (const cell of sh.cells.values()) {
        if (typeof cell.v === 'string' && cell.v !== '' && add(cell.v)) { full = true; break; }
      }
      if (full) break;
    }
    return parts.join(' ').slice(0, max);
  };

  // Helpers shared by the operation scripts.
  Book.prototype.sheetById = function (id) {
    return this.sheets.find((sh) => sh.id === id) || null;
  };

  Object.assign(ZQX, { Book, Sheet, STYLE_KEYS, styleKey, newSheetId, newDrawingId, lowerBound });
})();
