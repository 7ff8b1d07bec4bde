/* The auto filter, conditional-format rule lists and drawings of a sheet.
 * Adds to ZQX: filterTest. Adds to Book: setFilter, filterColumn, applyFilter, shownText, addRule,
 * clearRules, replaceRules, addDrawing, updateDrawing, deleteDrawing.
 * Changes run inside `op` (undo.js) after a sheet snapshot. Filter criteria per column: {vals, blank},
 * {custom: [{op, val}], and} or {raw} (kept for the file, lets every row through). Needs book.js,
 * undo.js, numfmt.js, input.js, evalhelp.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book } = ZQX;
  const MAXC = 16384;

  const blank = (v) => v === null || v === undefined || v === '';

  Book.prototype.shownText = function (cell) {
    if (!cell || blank(cell.v)) return '';
    const nf = (this.styles[cell.s || 0] || {}).nf;
    if (typeof cell.v === 'number' && (!nf || nf === 'General')) return ZQX.numText(cell.v);
    return ZQX.format(cell.v, nf || 'General', this.d1904).t;
  };

  // * is any run of characters and ? one character; the whole text must match, case ignored.
  function pattern(p) {
    const src = p.split('').map((ch) => (ch === '*' ? '[\\s\\S]*' : ch === '?' ? '[\\s\\S]' : ch.replace(/[\\^$.+()[\]{}|/]/g, '\\$&')));
    return new RegExp('^' + src.join('') + '$', 'i');
  }

  const ORDER = { greaterThan: (d) => d > 0, lessThan: (d) => d < 0, greaterThanOrEqual: (d) => d >= 0, lessThanOrEqual: (d) => d <= 0 };

  function comparison(book, { op, val }) {
    const want = val == null ? '' : String(val);
    const low = want.toLowerCase();
    const parsed = want.trim() === '' ? null : ZQX.parseNumber(want);
    const n = parsed ? parsed.v : null;
    if (op === 'equal' || op === 'notEqual') {
      let eq;
      if (/[*?]/.test(want)) {
        const re = pattern(want);
        eq = (cell) => re.test(book.shownText(cell)) || (!!cell && !blank(cell.v) && re.test(String(cell.v)));
      } else {
        eq = (cell) => (n !== null && cell && typeof cell.v === 'number' ? cell.v === n : book.shownText(cell).toLowerCase() === low);
      }
      return op === 'equal' ? eq : (cell) => !eq(cell);
    }
    const holds = ORDER[op];
    if (!holds) return () => true;
    if (n !== null) return (cell) => !!cell && typeof cell.v === 'number' && holds(cell.v - n);
    return (cell) => {
      const t = book.shownText(cell).toLowerCase();
      return holds(t < low ? -1 : t > low ? 1 : 0);
    };
  }

  // A test of one cell (or null) for a column criterion.
  function filterTest(book, crit) {
    if (!crit || crit.raw !== undefined) return () => true;
    if (Array.isArray(crit.vals)) {
      const set = new Set(crit.vals.map((v) => String(v).toLowerCase()));
      return (cell) => {
        const t = book.shownText(cell);
        return t === '' ? !!crit.blank : set.has(t.toLowerCase());
      };
    }
    if (Array.isArray(crit.custom) && crit.custom.length) {
      const tests = crit.custom.map((c) => comparison(book, c));
      return crit.and ? (cell) => tests.every((t) => t(cell)) : (cell) => tests.some((t) => t(cell));
    }
    return () => true;
  }

  // ---- auto filter ----

  function setRowHidden(sh, r, hidden) {
    const e = sh.rows.get(r);
    if (!!(e && e.hidden) === hidden) return;
    const next = Object.assign({}, e);
    if (hidden) next.hidden = true;
    else delete next.hidden;
    if (Object.keys(next).length) sh.rows.set(r, next);
    else sh.rows.delete(r);
  }

  function showAll(sh) {
    const g = sh.af && ZQX.parseRange(sh.af.ref);
    if (g) for (let r = g.r1 + 1; r <= g.r2; r++) setRowHidden(sh, r, false);
  }

  Book.prototype.setFilter = function (s, g) {
    const sh = this.sheets[s];
    this._touchSheet(sh);
    showAll(sh);
    sh.af = g ? { ref: ZQX.rangeStr(g), cols: {} } : null;
  };

  Book.prototype.filterColumn = function (s, c, crit) {
    const sh = this.sheets[s];
    if (!sh.af) return;
    this._touchSheet(sh);
    const cols = Object.assign({}, sh.af.cols);
    if (crit) cols[c] = crit;
    else delete cols[c];
    sh.af = { ref: sh.af.ref, cols };
    this.applyFilter(s);
  };

  Book.prototype.applyFilter = function (s) {
    const sh = this.sheets[s];
    const g = sh.af && ZQX.parseRange(sh.af.ref);
    if (!g) return;
    this._touchSheet(sh);
    const filled = (r) => {
      for (let c = g.c1; c <= g.c2; c++) {
        const cell = sh.cells.get(r * MAXC + c);
        if (cell && !blank(cell.v)) return true;
      }
      return false;
    };
    while (g.r2 + 1 < ZQX.MAXR && filled(g.r2 + 1)) g.r2++;
    sh.af = { ref: ZQX.rangeStr(g), cols: sh.af.cols };
    const tests = Object.keys(sh.af.cols).map(Number).filter((c) => c >= g.c1 && c <= g.c2)
      .map((c) => [c, filterTest(this, sh.af.cols[c])]);
    // Rows past the last one holding data are left alone, so a filter over whole columns stays cheap.
    const last = Math.min(g.r2, sh.dataBounds().r2);
    for (let r = g.r1 + 1; r <= last; r++) {
      setRowHidden(sh, r, !tests.every(([c, test]) => test(sh.cells.get(r * MAXC + c) || null)));
    }
  };

  // ---- conditional-format rules ----

  Book.prototype.addRule = function (s, rule) {
    const sh = this.sheets[s];
    this._touchSheet(sh);
    const low = sh.cf.reduce((m, x) => (typeof x.pri === 'number' ? Math.min(m, x.pri) : m), 1);
    sh.cf = [Object.assign({}, rule, { pri: Math.min(low - 1, 0) })].concat(sh.cf);
  };

  const overlaps = (a, g) => a.r1 <= g.r2 && a.r2 >= g.r1 && a.c1 <= g.c2 && a.c2 >= g.c1;

  // What is left of area a outside g: up to four rectangles above, below, left and right of g.
  function subtract(a, g) {
    if (!overlaps(a, g)) return [a];
    const out = [];
    if (a.r1 < g.r1) out.push({ r1: a.r1, c1: a.c1, r2: g.r1 - 1, c2: a.c2 });
    if (a.r2 > g.r2) out.push({ r1: g.r2 + 1, c1: a.c1, r2: a.r2, c2: a.c2 });
    const r1 = Math.max(a.r1, g.r1), r2 = Math.min(a.r2, g.r2);
    if (a.c1 < g.c1) out.push({ r1, c1: a.c1, r2, c2: g.c1 - 1 });
    if (a.c2 > g.c2) out.push({ r1, c1: g.c2 + 1, r2, c2: a.c2 });
    return out;
  }

  Book.prototype.clearRules = function (s, g) {
    const sh = this.sheets[s];
    if (!g) {
      const n = sh.cf.length;
      if (n) {
        this._touchSheet(sh);
        sh.cf = [];
      }
      return n;
    }
    let touched = 0;
    const next = [];
    for (const rule of sh.cf) {
      const areas = String(rule.sqref || '').split(/\s+/).map(ZQX.parseRange).filter(Boolean);
      if (!areas.some((a) => overlaps(a, g))) {
        next.push(rule);
        continue;
      }
      touched++;
      const rest = [].concat(...areas.map((a) => subtract(a, g)));
      if (rest.length) next.push(Object.assign({}, rule, { sqref: rest.map(ZQX.rangeStr).join(' ') }));
    }
    if (touched) {
      this._touchSheet(sh);
      sh.cf = next;
    }
    return touched;
  };

  Book.prototype.replaceRules = function (s, list) {
    const sh = this.sheets[s];
    this._touchSheet(sh);
    sh.cf = (list || []).map((rule) => Object.assign({}, rule));
  };

  // ---- drawings ----

  Book.prototype.addDrawing = function (s, d) {
    const sh = this.sheets[s];
    this._touchSheet(sh);
    sh.drawings = sh.drawings.concat([Object.assign({}, d, { id: ZQX.newDrawingId(), idx: null, dirty: true })]);
    return sh.drawings.length - 1;
  };

  Book.prototype.updateDrawing = function (s, i, changes) {
    const sh = this.sheets[s];
    const old = sh.drawings[i];
    if (!old) return;
    this._touchSheet(sh);
    const next = Object.assign({}, old, changes);
    if ('anchor' in changes && JSON.stringify(changes.anchor) !== JSON.stringify(old.anchor)) next.moved = true;
    if ('chart' in changes) next.dirty = true;
    sh.drawings = sh.drawings.slice();
    sh.drawings[i] = next;
  };

  Book.prototype.deleteDrawing = function (s, i) {
    const sh = this.sheets[s];
    if (!sh.drawings[i]) return;
    this._touchSheet(sh);
    sh.drawings = sh.drawings.filter((d, j) => j !== i);
    sh.drawDeleted = true;
  };

  ZQX.filterTest = filterTest;
})();
