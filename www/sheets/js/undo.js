/* Undo and redo: every change runs as one step through `op`, which keeps a record of what the step
 * replaced and recalculates afterwards.
 * Adds to Book: op, undo, redo, and the recording hooks _setCell, _touchSheet, _touchBook,
 * _touchBookLite, _structural.
 * A record {cells, sheets, book, names, log, styles, sel} holds, the first time each thing is touched
 * in the step: the old cell objects (Map sheet id → Map key → cell, or null for an empty position),
 * whole-sheet snapshots (Map sheet id → stored form as JSON text), a whole-workbook snapshot, the defined names and change log as
 * text, and the styles the step added to the table ({count} before it; its inverse {add: the styles}),
 * so that undo gives back exactly the workbook before the step.
 * Once a sheet is snapshotted its cells are not recorded; once the workbook is, nothing else is.
 * Applying a record restores the workbook, then names and log, then sheets, then cells, and gives back
 * the inverse record (the present state of the same things). Needs book.js, bookjson.js, recalc.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book } = ZQX;

  const MAX_STEPS = 200;
  const MAX_CHARS = 60000000;
  const CELL_CHARS = 60;

  // Notes a changed position for the next recalculation, keeping the cell it had before the round.
  Book.prototype._noteChange = function (sh, k, old) {
    let m = this._chg.get(sh);
    if (!m) this._chg.set(sh, (m = new Map()));
    if (!m.has(k)) m.set(k, old);
  };

  Book.prototype._setCell = function (sh, k, cell) {
    const old = sh.cells.get(k) || null;
    if (old === cell) return;
    const rec = this._rec;
    if (rec && !rec.book && !rec.sheets.has(sh.id)) {
      let m = rec.cells.get(sh.id);
      if (!m) rec.cells.set(sh.id, (m = new Map()));
      if (!m.has(k)) m.set(k, old);
    }
    this._noteChange(sh, k, old);
    sh.put(k, cell || null);
    sh.touched = true;
  };

  Book.prototype._touchSheet = function (sh) {
    const rec = this._rec;
    if (rec && !rec.book && !rec.sheets.has(sh.id)) rec.sheets.set(sh.id, JSON.stringify(this.sheetJSON(sh, true)));
    sh.touched = true;
  };

  Book.prototype._touchBook = function () {
    const rec = this._rec;
    if (rec && !rec.book) rec.book = JSON.stringify(this.toJSON(true));
  };

  Book.prototype._touchBookLite = function () {
    const rec = this._rec;
    if (rec && !rec.book && rec.names == null) {
      rec.names = JSON.stringify(this.names);
      rec.log = JSON.stringify(this.log);
    }
  };

  // Cells, merges or sheets were changed wholesale: the next recalculation rebuilds everything.
  Book.prototype._structural = function (sh) {
    if (sh) sh.changed();
    this._full = true;
  };

  const newRecord = (sel) => ({ cells: new Map(), sheets: new Map(), book: null, names: null, log: null, styles: null, sel });
  const isEmpty = (rec) => !rec.cells.size && !rec.sheets.size && !rec.book && rec.names == null;

  function size(rec) {
    let n = rec.book ? rec.book.length : 0;
    for (const m of rec.cells.values()) n += m.size * CELL_CHARS;
    for (const t of rec.sheets.values()) n += t ? t.length : 0;
    if (rec.names != null) n += rec.names.length + rec.log.length;
    if (rec.styles && rec.styles.add) n += JSON.stringify(rec.styles.add).length;
    return n;
  }

  // Keeps the newest records: at most MAX_STEPS, and no more than MAX_CHARS together, but always one.
  function trim(stack) {
    let total = 0;
    for (let i = stack.length - 1; i >= 0; i--) {
      total += size(stack[i]);
      const count = stack.length - i;
      if (i < stack.length - 1 && (total > MAX_CHARS || count > MAX_STEPS)) {
        stack.splice(0, i + 1);
        return;
      }
    }
  }

  Book.prototype.op = function (fn, sel) {
    if (this._rec) return fn();
    const rec = (this._rec = newRecord(sel));
    const styleCount = this.styles.length;
    const seal = () => {
      this._rec = null;
      if (!rec.book && this.styles.length > styleCount) rec.styles = { count: styleCount };
    };
    let result;
    try {
      result = fn();
    } catch (e) {
      // A step that failed half way is taken back whole.
      seal();
      if (!isEmpty(rec)) this._apply(rec);
      this._run();
      throw e;
    }
    seal();
    if (!isEmpty(rec)) {
      this.undoStack.push(rec);
      this.redoStack = [];
      trim(this.undoStack);
    }
    this._run();
    return result;
  };

  function move(book, from, to) {
    const rec = from.pop();
    if (!rec) return null;
    const inverse = book._apply(rec);
    to.push(inverse);
    trim(to);
    book._run();
    return rec;
  }

  Book.prototype.undo = function () {
    return move(this, this.undoStack, this.redoStack);
  };

  Book.prototype.redo = function () {
    return move(this, this.redoStack, this.undoStack);
  };

  Book.prototype._apply = function (rec) {
    const inv = newRecord(rec.sel);
    if (rec.book) inv.book = JSON.stringify(this.toJSON(true));
    if (rec.names != null) {
      inv.names = JSON.stringify(this.names);
      inv.log = JSON.stringify(this.log);
    }
    for (const id of rec.sheets.keys()) {
      const sh = this.sheetById(id);
      inv.sheets.set(id, sh ? JSON.stringify(this.sheetJSON(sh, true)) : null);
    }
    for (const [id, m] of rec.cells) {
      const sh = this.sheetById(id);
      const now = new Map();
      for (const k of m.keys()) now.set(k, sh ? sh.cells.get(k) || null : null);
      inv.cells.set(id, now);
    }
    if (rec.styles) {
      inv.styles = rec.styles.add ? { count: this.styles.length } : { add: this.styles.slice(rec.styles.count) };
      if (rec.styles.add) this.styles = this.styles.concat(rec.styles.add);
      else this.styles = this.styles.slice(0, rec.styles.count);
      this.reindexStyles();
    }

    if (rec.book) this.loadJSON(JSON.parse(rec.book), true);
    if (rec.names != null) {
      this.names = JSON.parse(rec.names);
      this.log = JSON.parse(rec.log);
    }
    for (const [id, text] of rec.sheets) {
      const i = this.sheets.findIndex((sh) => sh.id === id);
      if (i < 0 || text == null) continue;
      const sh = this.sheetFromJSON(JSON.parse(text));
      sh.sel = this.sheets[i].sel;
      this.sheets[i] = sh;
    }
    for (const [id, m] of rec.cells) {
      const sh = this.sheetById(id);
      if (!sh) continue;
      for (const [k, cell] of m) {
        this._noteChange(sh, k, sh.cells.get(k) || null);
        sh.put(k, cell);
      }
      sh.touched = true;
    }
    if (rec.book || rec.sheets.size || rec.names != null) this._full = true;
    return inv;
  };
})();
