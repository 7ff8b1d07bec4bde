/* Editing operations on the sheet's layout: column widths, row heights, hiding, merging.
 * Adds to Book: setColWidth, setRowHeight, setHidden, merge, unmerge.
 * Each runs inside `op` (undo.js) after a sheet snapshot. Needs book.js, undo.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book } = ZQX;
  const MAXC = 16384;

  const overlaps = (m, g) => m.r1 <= g.r2 && m.r2 >= g.r1 && m.c1 <= g.c2 && m.c2 >= g.c1;

  // Sets the size of entries a … b of a row or column map; 0 hides instead, any other size un-hides.
  function setSize(book, s, map, field, a, b, px) {
    const sh = book.sheets[s];
    book._touchSheet(sh);
    const size = Math.max(0, Math.round(px));
    for (let i = Math.min(a, b); i <= Math.max(a, b); i++) {
      const e = Object.assign({}, sh[map].get(i));
      if (size === 0) {
        e.hidden = true;
      } else {
        e[field] = size;
        delete e.hidden;
      }
      sh[map].set(i, e);
    }
  }

  Book.prototype.setColWidth = function (s, c1, c2, px) {
    setSize(this, s, 'cols', 'w', c1, c2, px);
  };

  Book.prototype.setRowHeight = function (s, r1, r2, px) {
    setSize(this, s, 'rows', 'h', r1, r2, px);
  };

  Book.prototype.setHidden = function (s, axis, a, b, hidden) {
    const sh = this.sheets[s];
    const [map, field] = axis === 'r' ? [sh.rows, 'h'] : [sh.cols, 'w'];
    this._touchSheet(sh);
    for (let i = Math.min(a, b); i <= Math.max(a, b); i++) {
      const e = Object.assign({}, map.get(i));
      if (hidden) {
        e.hidden = true;
      } else {
        delete e.hidden;
        if (e[field] === 0) delete e[field];
      }
      if (Object.keys(e).length) map.set(i, e);
      else map.delete(i);
    }
  };

  const hasContent = (cell) => !!cell && cell.sp === undefined && (cell.f !== undefined || (cell.v !== null && cell.v !== undefined));

  // What stays of a cell whose content goes: its style, or nothing.
  const styleOnly = (cell) => (cell.s ? { v: null, s: cell.s } : null);

  Book.prototype.merge = function (s, g, across) {
    const sh = this.sheets[s];
    const areas = [];
    if (across) for (let r = g.r1; r <= g.r2; r++) areas.push({ r1: r, c1: g.c1, r2: r, c2: g.c2 });
    else areas.push({ r1: g.r1, c1: g.c1, r2: g.r2, c2: g.c2 });
    this._touchSheet(sh);
    for (const a of areas) {
      if (a.r1 === a.r2 && a.c1 === a.c2) continue;
      sh.merges = sh.merges.filter((m) => !overlaps(m, a));
      let keep = null;
      this.eachIn(sh, a, false, (r, c, cell) => {
        if (!keep && hasContent(cell)) keep = { k: r * MAXC + c, cell };
      });
      const tlKey = a.r1 * MAXC + a.c1;
      this.eachIn(sh, a, false, (r, c, cell) => {
        const k = r * MAXC + c;
        if (keep && k === keep.k && k === tlKey) return;
        if (cell.f !== undefined || cell.sp !== undefined || (cell.v !== null && cell.v !== undefined)) {
          this._setCell(sh, k, styleOnly(cell));
        }
      });
      if (keep && keep.k !== tlKey) {
        const tl = sh.cells.get(tlKey);
        const moved = Object.assign({}, keep.cell);
        for (const f of Object.keys(moved)) if (f[0] === '_' && f !== '_typed') delete moved[f];
        delete moved.spill;
        if (tl && tl.s) moved.s = tl.s;
        this._setCell(sh, tlKey, moved);
      }
      sh.merges.push(a);
    }
    this._structural(sh);
  };

  Book.prototype.unmerge = function (s, g) {
    const sh = this.sheets[s];
    if (!sh.merges.some((m) => overlaps(m, g))) return;
    this._touchSheet(sh);
    sh.merges = sh.merges.filter((m) => !overlaps(m, g));
    this._structural(sh);
  };
})();
