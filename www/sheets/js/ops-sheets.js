/* Sheet management: adding, deleting, renaming, moving and duplicating sheets.
 * Adds to Book: uniqueName, addSheet, deleteSheet, renameSheet, moveSheet, duplicateSheet.
 * Each runs inside `op` (undo.js) after a snapshot of the whole workbook. Defined names scoped to a
 * sheet hold its index, so every change of order moves them along. Needs book.js, bookjson.js,
 * undo.js, ops-shift.js, formula.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book, Sheet } = ZQX;

  const isVisible = (sh) => !sh.hidden && !sh.veryHidden && sh.kind !== 'other';

  Book.prototype._nameTaken = function (name, except) {
    const low = String(name).toLowerCase();
    return this.sheets.some((sh) => sh !== except && sh.name.toLowerCase() === low);
  };

  Book.prototype.uniqueName = function (base) {
    if (!this._nameTaken(base)) return base;
    const stem = String(base).replace(/ \(\d+\)$/, '');
    for (let n = 2; ; n++) {
      const name = stem + ' (' + n + ')';
      if (!this._nameTaken(name)) return name;
    }
  };

  // Scope indexes of sheet-scoped names after the sheet order changed: map(old index) → new index or −1.
  function rescope(book, map) {
    book.names = book.names
      .map((n) => (n.sheet == null ? n : Object.assign({}, n, { sheet: map(n.sheet) })))
      .filter((n) => n.sheet == null || n.sheet >= 0);
  }

  Book.prototype.addSheet = function (at, name) {
    this._touchBook();
    let text = name;
    if (!text) {
      let n = this.sheets.length + 1;
      while (this._nameTaken('Sheet' + n)) n++;
      text = 'Sheet' + n;
    }
    const sh = new Sheet(this.uniqueName(text));
    sh.touched = true;
    const i = at == null || at < 0 || at > this.sheets.length ? this.sheets.length : at;
    this.sheets.splice(i, 0, sh);
    rescope(this, (k) => (k >= i ? k + 1 : k));
    return sh;
  };

  Book.prototype.deleteSheet = function (i) {
    const sh = this.sheets[i];
    if (!sh) return false;
    if (isVisible(sh) && !this.sheets.some((x) => x !== sh && isVisible(x))) return false;
    this._touchBook();
    this.sheets.splice(i, 1);
    rescope(this, (k) => (k === i ? -1 : k > i ? k - 1 : k));
    this._rewriteFormulas((f) => ZQX.dropSheetIn(f, sh.name));
    this.names = this.names.map((n) => {
      const f = ZQX.dropSheetIn(n.f, sh.name);
      return f === n.f ? n : Object.assign({}, n, { f });
    });
    this._rewriteCharts((f) => ZQX.dropSheetIn(f, sh.name));
    this.log = this.log.concat([{ k: 'del', id: sh.id, name: sh.name }]);
    if (this.active > i || this.active >= this.sheets.length) this.active = Math.max(0, this.active - 1);
    return true;
  };

  // A name already used by another sheet is refused, since formulas could not tell the two apart.
  Book.prototype.renameSheet = function (i, to) {
    const sh = this.sheets[i];
    const name = to == null ? '' : String(to);
    if (!sh || !name || name === sh.name || this._nameTaken(name, sh)) return false;
    this._touchBook();
    const from = sh.name;
    sh.name = name;
    sh.touched = true;
    this._rewriteFormulas((f) => ZQX.renameSheetIn(f, from, name));
    this.names = this.names.map((n) => {
      const f = ZQX.renameSheetIn(n.f, from, name);
      return f === n.f ? n : Object.assign({}, n, { f });
    });
    this._rewriteCharts((f) => ZQX.renameSheetIn(f, from, name));
    this.log = this.log.concat([{ k: 'ren', id: sh.id, from, to: name }]);
    return true;
  };

  Book.prototype.moveSheet = function (i, j) {
    const n = this.sheets.length;
    if (i < 0 || i >= n || j < 0 || j >= n || i === j) return;
    this._touchBook();
    const order = this.sheets.map((sh, k) => k);
    const [moved] = order.splice(i, 1);
    order.splice(j, 0, moved);
    const where = new Map(order.map((old, k) => [old, k]));
    this.sheets = order.map((k) => this.sheets[k]);
    rescope(this, (k) => where.get(k));
    this.active = j;
  };

  Book.prototype.duplicateSheet = function (i) {
    const src = this.sheets[i];
    if (!src) return null;
    this._touchBook();
    const sh = this.sheetFromJSON(this.sheetJSON(src));
    sh.id = ZQX.newSheetId();
    sh.name = this.uniqueName(src.name + ' (2)');
    sh.src = null;
    sh.drawingSrc = null;
    sh.drawDeleted = false;
    sh.origName = null;
    sh.touched = true;
    const rename = (f) => ZQX.renameSheetIn(f, src.name, sh.name);
    for (const [k, cell] of sh.cells) {
      if (cell.f === undefined) continue;
      const f = rename(cell.f);
      if (f !== cell.f) sh.cells.set(k, Object.assign({}, cell, { f }));
    }
    sh.drawings = sh.drawings
      .filter((d) => d.kind === 'chart' && d.chart && d.chart.type && d.chart.type !== 'unknown')
      .map((d) => Object.assign({}, d, { id: ZQX.newDrawingId(), idx: null, part: null, dirty: true }));
    this.sheets.splice(i + 1, 0, sh);
    rescope(this, (k) => (k > i ? k + 1 : k));
    this._rewriteCharts(rename, [sh]);
    return sh;
  };
})();
