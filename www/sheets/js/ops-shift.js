/* Inserting and deleting rows and columns, and rewriting the formulas of the whole workbook.
 * Adds to ZQX: shiftSqref. Adds to Book: shift, _rewriteFormulas, _rewriteCharts.
 * `shift` runs inside `op` (undo.js) with a snapshot of the sheet and of the names and change log;
 * formulas on other sheets and charts elsewhere are recorded as they change. Needs book.js, undo.js,
 * formula.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book } = ZQX;
  const MAXC = 16384;

  // Each area of a space-separated list moved as references of sheet `name`; areas that vanish are
  // dropped and "$" signs removed. '' when nothing is left.
  function shiftSqref(sqref, name, axis, at, n) {
    const out = [];
    for (const part of String(sqref || '').split(/\s+/)) {
      if (!part) continue;
      const moved = ZQX.shiftFormula(part, name, name, axis, at, n);
      if (!/#REF!/i.test(moved)) out.push(moved.replace(/\$/g, ''));
    }
    return out.join(' ');
  }

  // A copy of a cell with another formula; recalculation works it out again.
  function withFormula(cell, f) {
    const out = Object.assign({}, cell, { f });
    delete out.spill;
    return out;
  }

  // fn(text, name of the sheet holding it, sheet index) → new text, for every formula of every sheet
  // but those in `skip` (a sheet whose cells the caller rebuilds itself).
  Book.prototype._rewriteFormulas = function (fn, skip) {
    this.sheets.forEach((sh, i) => {
      if (sh === skip) return;
      const changed = [];
      for (const [k, cell] of sh.cells) {
        if (cell.f === undefined) continue;
        const f = fn(cell.f, sh.name, i, k);
        if (f !== cell.f) changed.push([k, withFormula(cell, f)]);
      }
      for (const [k, cell] of changed) this._setCell(sh, k, cell);
    });
  };

  const CHART_REFS = [['name'], ['cat'], ['val']];

  // fn(text) → new text for every reference of every chart (series names, categories and values, the
  // title's cell and the source range) on the given sheets (all by default); changed drawings are
  // replaced after a sheet snapshot.
  Book.prototype._rewriteCharts = function (fn, sheets) {
    for (const sh of sheets || this.sheets) {
      sh.drawings.forEach((d, i) => {
        if (!d.chart) return;
        const chart = rewriteChart(d.chart, fn);
        if (chart === d.chart) return;
        this._touchSheet(sh);
        sh.drawings[i] = Object.assign({}, d, { chart });
      });
    }
  };

  function rewriteChart(chart, fn) {
    let changed = false;
    const text = (t) => {
      if (typeof t !== 'string' || !t) return t;
      const out = fn(t);
      if (out !== t) changed = true;
      return out;
    };
    const series = (chart.series || []).map((sr) => {
      const next = Object.assign({}, sr);
      for (const [field] of CHART_REFS) {
        if (sr[field] && sr[field].f) next[field] = Object.assign({}, sr[field], { f: text(sr[field].f) });
      }
      return next;
    });
    const out = Object.assign({}, chart, { series });
    if (chart.titleRef) out.titleRef = text(chart.titleRef);
    if (chart.range) out.range = text(chart.range);
    return changed ? out : chart;
  }

  // ---- shift ----

  // New index of row or column i: -1 when deleted or pushed off the sheet.
  function mover(at, n, max) {
    if (n > 0) return (i) => (i < at ? i : i + n < max ? i + n : -1);
    const end = at - n;
    return (i) => (i < at ? i : i < end ? -1 : i + n);
  }

  function moveCorner(p, idx, off, at, n) {
    if (!p || typeof p[idx] !== 'number') return false;
    if (n > 0) {
      if (p[idx] < at) return false;
      p[idx] += n;
      return true;
    }
    const end = at - n;
    if (p[idx] >= end) p[idx] += n;
    else if (p[idx] >= at) {
      p[idx] = at;
      p[off] = 0;
    } else return false;
    return true;
  }

  Book.prototype.shift = function (s, axis, at, n) {
    if (!n) return;
    const sh = this.sheets[s];
    const name = sh.name;
    const rows = axis === 'r';
    const max = rows ? ZQX.MAXR : MAXC;
    const move = mover(at, n, max);
    this._touchSheet(sh);
    this._touchBookLite();

    // Cells, with their formulas, array areas and spill marks.
    const newKey = (k) => {
      const r = Math.floor(k / MAXC), c = k - r * MAXC;
      const i = move(rows ? r : c);
      return i < 0 ? -1 : rows ? i * MAXC + c : r * MAXC + i;
    };
    const cells = new Map();
    for (const [k, cell] of sh.cells) {
      const nk = newKey(k);
      if (nk < 0) continue;
      let next = cell;
      if (cell.f !== undefined) {
        const f = ZQX.shiftFormula(cell.f, name, name, axis, at, n);
        if (f !== cell.f) next = withFormula(cell, f);
      }
      if (cell.arr) {
        const arr = shiftSqref(cell.arr, name, axis, at, n);
        if (arr !== cell.arr) {
          next = Object.assign({}, next);
          if (arr) next.arr = arr;
          else delete next.arr;
        }
      }
      if (cell.sp !== undefined) {
        const sp = newKey(cell.sp);
        if (sp < 0) {
          if (cell.s) cells.set(nk, { v: null, s: cell.s });
          continue;
        }
        if (sp !== cell.sp) next = Object.assign({}, next, { sp });
      }
      cells.set(nk, next);
    }
    sh.cells = cells;

    // Row or column entries; inserted ones take the style of the one before.
    const map = rows ? sh.rows : sh.cols;
    const lines = new Map();
    for (const [i, e] of map) {
      const ni = move(i);
      if (ni >= 0) lines.set(ni, e);
    }
    const before = map.get(at - 1);
    if (n > 0 && before && before.s != null) {
      for (let i = at; i < Math.min(at + n, max); i++) lines.set(i, { s: before.s });
    }
    if (rows) sh.rows = lines;
    else sh.cols = lines;

    // Merges, conditional formats and the auto filter move as areas of this sheet.
    sh.merges = sh.merges.map((m) => ZQX.parseRange(shiftSqref(ZQX.rangeStr(m), name, axis, at, n)))
      .filter((m) => m && (m.r1 !== m.r2 || m.c1 !== m.c2));
    sh.cf = sh.cf.map((rule) => {
      const sqref = shiftSqref(rule.sqref, name, axis, at, n);
      if (!sqref) return null;
      const out = Object.assign({}, rule, { sqref });
      if (Array.isArray(rule.f)) out.f = rule.f.map((f) => ZQX.shiftFormula(f, name, name, axis, at, n));
      else if (typeof rule.f === 'string') out.f = ZQX.shiftFormula(rule.f, name, name, axis, at, n);
      return out;
    }).filter(Boolean);
    if (sh.af) {
      const ref = shiftSqref(sh.af.ref, name, axis, at, n);
      if (!ref) {
        sh.af = null;
      } else {
        const cols = {};
        for (const c of Object.keys(sh.af.cols || {})) {
          const nc = rows ? Number(c) : move(Number(c));
          if (nc >= 0) cols[nc] = sh.af.cols[c];
        }
        sh.af = { ref, cols };
      }
    }

    // Drawings anchored to cells move with them.
    const [idx, off] = rows ? ['row', 'rowOff'] : ['col', 'colOff'];
    sh.drawings = sh.drawings.map((d) => {
      if (!d.anchor) return d;
      const anchor = JSON.parse(JSON.stringify(d.anchor));
      const a = moveCorner(anchor.from, idx, off, at, n);
      const b = moveCorner(anchor.to, idx, off, at, n);
      return a || b ? Object.assign({}, d, { anchor, moved: true }) : d;
    });

    // Formulas elsewhere, charts, names and the log.
    this._rewriteFormulas((f, own) => ZQX.shiftFormula(f, own, name, axis, at, n), sh);
    this._rewriteCharts((f) => ZQX.shiftFormula(f, null, name, axis, at, n));
    this.names = this.names.map((nm) => {
      const own = nm.sheet != null && this.sheets[nm.sheet] ? this.sheets[nm.sheet].name : null;
      const f = ZQX.shiftFormula(nm.f, own, name, axis, at, n);
      return f === nm.f ? nm : Object.assign({}, nm, { f });
    });
    this.log = this.log.concat([{ k: axis, id: sh.id, name, at, n }]);
    this._structural(sh);
  };

  ZQX.shiftSqref = shiftSqref;
})();
