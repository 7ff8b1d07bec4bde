/* The workbook's stored form: the plain data kept in the spreadsheet record and in undo snapshots.
 * Adds to Book: toJSON, loadJSON, sheetJSON, sheetFromJSON, Book.fromJSON.
 * Nothing of the stored form is shared with the live model (cells are copied both ways), so a form can
 * be loaded twice or kept while the workbook goes on changing. Cells, rows and columns are listed by
 * ascending key, so equal workbooks give equal forms. Reading checks every part and fills
 * defaults, because the form comes back from storage. Needs book.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book, Sheet } = ZQX;

  // Plain data through JSON: small structures (rules, drawings, merges) copied deeply.
  const copy = (v) => (v === undefined ? null : JSON.parse(JSON.stringify(v)));

  // A cell without recalculation bookkeeping ("_" fields other than _typed) or undefined fields.
  function storedCell(cell) {
    const out = {};
    for (const k in cell) {
      const v = cell[k];
      if (v === undefined || (k.charCodeAt(0) === 95 && k !== '_typed')) continue;
      out[k] = v;
    }
    if (out.v === undefined) out.v = null;
    return out;
  }

  const byKey = (a, b) => a[0] - b[0];

  function pairs(map) {
    const out = [];
    for (const [k, v] of map) out.push([k, copy(v)]);
    return out.sort(byKey);
  }

  // forUndo leaves out the selection: restoring a snapshot keeps the sheet's current selection.
  Book.prototype.sheetJSON = function (sh, forUndo) {
    const cells = new Array(sh.cells.size);
    let i = 0;
    for (const [k, cell] of sh.cells) cells[i++] = [k, storedCell(cell)];
    cells.sort(byKey);
    return {
      id: sh.id, name: sh.name, cells, cols: pairs(sh.cols), rows: pairs(sh.rows), merges: copy(sh.merges),
      freeze: copy(sh.freeze), defW: sh.defW, defH: sh.defH, grid: sh.grid, headings: sh.headings,
      tab: copy(sh.tab), zoom: sh.zoom, hidden: sh.hidden, src: copy(sh.src), touched: sh.touched,
      origName: sh.origName, sel: forUndo ? null : copy(sh.sel), cf: copy(sh.cf), af: copy(sh.af),
      drawings: copy(sh.drawings), drawingSrc: copy(sh.drawingSrc), drawDeleted: sh.drawDeleted,
      kind: sh.kind, veryHidden: sh.veryHidden,
    };
  };

  Book.prototype.toJSON = function (forUndo) {
    return {
      v: 1, name: this.name, sheets: this.sheets.map((sh) => this.sheetJSON(sh, forUndo)),
      styles: copy(this.styles), names: copy(this.names), d1904: this.d1904, active: this.active,
      theme: copy(this.theme), source: this.source, log: copy(this.log), fileInfo: copy(this.fileInfo),
    };
  };

  const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const num = (v, def) => (typeof v === 'number' && Number.isFinite(v) ? v : def);
  const list = (v) => (Array.isArray(v) ? v : []);
  const isIndex = (k, max) => Number.isInteger(k) && k >= 0 && k < max;
  const isArea = (m) => isObj(m) && ['r1', 'c1', 'r2', 'c2'].every((p) => Number.isInteger(m[p]));

  function readPairs(src, max) {
    const map = new Map();
    for (const p of list(src)) {
      if (Array.isArray(p) && isIndex(p[0], max) && isObj(p[1])) map.set(p[0], copy(p[1]));
    }
    return map;
  }

  Book.prototype.sheetFromJSON = function (j) {
    j = isObj(j) ? j : {};
    const sh = new Sheet(typeof j.name === 'string' && j.name ? j.name : 'Sheet1',
      typeof j.id === 'string' && j.id ? j.id : undefined);
    const maxKey = ZQX.MAXR * ZQX.MAXC;
    for (const p of list(j.cells)) {
      if (!Array.isArray(p) || !isIndex(p[0], maxKey) || !isObj(p[1])) continue;
      sh.cells.set(p[0], storedCell(p[1]));
    }
    sh.cols = readPairs(j.cols, ZQX.MAXC);
    sh.rows = readPairs(j.rows, ZQX.MAXR);
    sh.merges = list(j.merges).filter(isArea).map(copy);
    sh.freeze = isObj(j.freeze) ? { r: num(j.freeze.r, 0), c: num(j.freeze.c, 0) } : { r: 0, c: 0 };
    sh.defW = num(j.defW, 64);
    sh.defH = num(j.defH, 20);
    sh.grid = j.grid !== false;
    sh.headings = j.headings !== false;
    sh.tab = j.tab == null ? null : copy(j.tab);
    sh.zoom = num(j.zoom, 100);
    sh.hidden = !!j.hidden;
    sh.veryHidden = !!j.veryHidden;
    sh.kind = typeof j.kind === 'string' ? j.kind : null;
    sh.src = isObj(j.src) ? copy(j.src) : null;
    sh.touched = !!j.touched;
    sh.origName = typeof j.origName === 'string' ? j.origName : null;
    sh.sel = j.sel == null ? null : copy(j.sel);
    sh.cf = list(j.cf).filter(isObj).map(copy);
    sh.af = isObj(j.af) && typeof j.af.ref === 'string' ? { ref: j.af.ref, cols: isObj(j.af.cols) ? copy(j.af.cols) : {} } : null;
    sh.drawings = list(j.drawings).filter(isObj).map(copy);
    sh.drawingSrc = isObj(j.drawingSrc) ? copy(j.drawingSrc) : null;
    sh.drawDeleted = !!j.drawDeleted;
    return sh;
  };

  Book.prototype.loadJSON = function (j, keepHistory) {
    j = isObj(j) ? j : {};
    const sels = new Map(this.sheets.map((sh) => [sh.id, sh.sel]));
    this.name = typeof j.name === 'string' && j.name ? j.name : 'Spreadsheet';
    this.sheets = list(j.sheets).map((sj) => this.sheetFromJSON(sj));
    if (!this.sheets.length) this.sheets.push(new Sheet('Sheet1'));
    if (keepHistory) {
      for (const sh of this.sheets) if (sh.sel == null && sels.has(sh.id)) sh.sel = sels.get(sh.id);
    }
    this.styles = list(j.styles).filter(isObj).map(copy);
    this.reindexStyles();
    this.names = list(j.names).filter((n) => isObj(n) && typeof n.name === 'string' && typeof n.f === 'string')
      .map((n) => ({ name: n.name, f: n.f, sheet: Number.isInteger(n.sheet) ? n.sheet : null, hidden: !!n.hidden }));
    this.d1904 = !!j.d1904;
    this.active = isIndex(j.active, this.sheets.length) ? j.active : 0;
    this.theme = Array.isArray(j.theme) ? copy(j.theme) : null;
    this.source = j.source == null ? null : j.source;
    this.log = list(j.log).filter(isObj).map(copy);
    this.fileInfo = isObj(j.fileInfo) ? copy(j.fileInfo) : null;
    this.circular = null;
    this._deps = null;
    this._chg = new Map();
    if (!keepHistory) {
      this.undoStack = [];
      this.redoStack = [];
    }
  };

  Book.fromJSON = function (j) {
    const book = new Book();
    book.loadJSON(j);
    book.recalc();
    return book;
  };
})();
