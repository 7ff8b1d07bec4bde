/* The fill handle's series and sorting rows.
 * Adds to ZQX: seriesFor. Adds to Book: fill, sort.
 * Both run inside `op` (undo.js) and write only the positions whose cell changes. Needs book.js,
 * undo.js, formula.js, numfmt.js, evalhelp.js (sortCmp). */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book } = ZQX;
  const MAXC = 16384;

  const round15 = (x) => Number(x.toPrecision(15));
  const NUMBERED = /^(.*?)(\d+)(\D*)$/;

  function nameLists() {
    const short = (list) => list.map((x) => x.slice(0, 3));
    return [ZQX.MONTHS, short(ZQX.MONTHS), ZQX.DAYS, short(ZQX.DAYS)];
  }

  function caseLike(text, model) {
    if (model === model.toUpperCase() && model !== model.toLowerCase()) return text.toUpperCase();
    if (model === model.toLowerCase() && model !== model.toUpperCase()) return text.toLowerCase();
    return text;
  }

  // The series a sequence of source cells continues: a function of the step i (1, 2, … away from the
  // source) giving the value, or null when the source cells repeat. sign is −1 filling up or left;
  // isDate tells whether a lone number is shown as a date.
  function seriesFor(cells, sign, isDate) {
    const n = cells.length;
    if (cells.some((c) => !c || c.f !== undefined)) return null;
    const vals = cells.map((c) => c.v);
    if (vals.every((v) => typeof v === 'number')) {
      if (n === 1) return isDate ? (i) => vals[0] + sign * i : null;
      const step = (vals[n - 1] - vals[0]) / (n - 1);
      const base = sign > 0 ? vals[n - 1] : vals[0];
      return (i) => round15(base + sign * step * i);
    }
    if (!vals.every((v) => typeof v === 'string')) return null;
    const parts = vals.map((v) => NUMBERED.exec(v));
    if (parts.every((m) => m && m[1] === parts[0][1] && m[3] === parts[0][3])) {
      const nums = parts.map((m) => Number(m[2]));
      const step = n === 1 ? 1 : (nums[n - 1] - nums[0]) / (n - 1);
      const base = sign > 0 ? nums[n - 1] : nums[0];
      const width = parts[0][2].length;
      return (i) => {
        const x = Math.round(base + sign * step * i);
        return parts[0][1] + (x < 0 ? '-' : '') + String(Math.abs(x)).padStart(width, '0') + parts[0][3];
      };
    }
    for (const list of nameLists()) {
      const low = list.map((x) => x.toLowerCase());
      const idx = vals.map((v) => low.indexOf(v.toLowerCase()));
      if (idx.some((x) => x < 0)) continue;
      const len = list.length;
      let step = 1;
      if (n > 1) {
        let total = 0;
        for (let k = 1; k < n; k++) total += (idx[k] - idx[k - 1] + len) % len;
        step = Math.round(total / (n - 1)) || 1;
      }
      const base = sign > 0 ? idx[n - 1] : idx[0];
      return (i) => caseLike(list[(((base + sign * step * i) % len) + len) % len], vals[0]);
    }
    return null;
  }

  Book.prototype.fill = function (s, src, dest) {
    const sh = this.sheets[s];
    let dir;
    if (dest.r2 > src.r2) dir = 'down';
    else if (dest.r1 < src.r1) dir = 'up';
    else if (dest.c2 > src.c2) dir = 'right';
    else if (dest.c1 < src.c1) dir = 'left';
    else return;
    const vertical = dir === 'down' || dir === 'up';
    const sign = dir === 'down' || dir === 'right' ? 1 : -1;
    const n = vertical ? src.r2 - src.r1 + 1 : src.c2 - src.c1 + 1;
    const count = { down: dest.r2 - src.r2, up: src.r1 - dest.r1, right: dest.c2 - src.c2, left: src.c1 - dest.c1 }[dir];
    const [a, b] = vertical ? [src.c1, src.c2] : [src.r1, src.r2];
    for (let line = a; line <= b; line++) {
      const pos = (t) => (vertical ? [src.r1 + t, line] : [line, src.c1 + t]);
      const cells = [];
      for (let t = 0; t < n; t++) {
        const [r, c] = pos(t);
        cells.push(sh.cells.get(r * MAXC + c) || null);
      }
      const first = cells[0];
      const nf = first ? (this.styles[first.s || 0] || {}).nf : null;
      const series = seriesFor(cells, sign, !!nf && ZQX.isDateFormat(nf));
      for (let i = 1; i <= count; i++) {
        const t = sign > 0 ? (i - 1) % n : n - 1 - ((i - 1) % n);
        const [sr, sc] = pos(t);
        const [r, c] = vertical ? [sign > 0 ? src.r2 + i : src.r1 - i, line] : [line, sign > 0 ? src.c2 + i : src.c1 - i];
        if (r < 0 || c < 0 || r >= ZQX.MAXR || c >= MAXC) break;
        const from = cells[t];
        const next = { v: null };
        const st = sh.styleAt(sr, sc);
        if (st) next.s = st;
        if (series) {
          next.v = series(i);
        } else if (from) {
          next.v = from.v !== null && typeof from.v === 'object' ? { e: from.v.e } : from.v === undefined ? null : from.v;
          if (from.f !== undefined) Object.assign(next, { f: ZQX.moveFormula(from.f, r - sr, c - sc), _typed: 1 });
          if (from.rich) next.rich = from.rich;
        }
        const empty = next.v === null && next.f === undefined && !next.s;
        this._setCell(sh, r * MAXC + c, empty ? null : next);
      }
    }
  };

  // ---- sort ----

  const blank = (v) => v === null || v === undefined || v === '';

  Book.prototype.sort = function (s, g, keys, header) {
    const sh = this.sheets[s];
    const first = g.r1 + (header ? 1 : 0);
    const last = Math.min(g.r2, sh.dataBounds().r2);
    if (last - first < 1) return;
    const c2 = Math.min(g.c2, sh.bounds().c2);
    const rows = [];
    for (let r = first; r <= last; r++) {
      const row = new Map();
      for (let c = g.c1; c <= c2; c++) {
        const cell = sh.cells.get(r * MAXC + c);
        if (cell) row.set(c, cell);
      }
      rows.push({ r, row });
    }
    const valueOf = (x, c) => {
      const cell = x.row.get(c);
      return cell ? cell.v : null;
    };
    rows.sort((x, y) => {
      for (const k of keys) {
        const a = valueOf(x, k.c), b = valueOf(y, k.c);
        const ea = blank(a), eb = blank(b);
        if (ea || eb) {
          if (ea && eb) continue;
          return ea ? 1 : -1;
        }
        const d = ZQX.sortCmp(a, b);
        if (d) return k.desc ? -d : d;
      }
      return 0;
    });
    rows.forEach((src, i) => {
      const r = first + i;
      if (src.r === r) return;
      for (let c = g.c1; c <= c2; c++) {
        const cell = src.row.get(c);
        let next = cell || null;
        if (cell && cell.sp !== undefined) next = cell.s ? { v: null, s: cell.s } : null;
        else if (cell && cell.f !== undefined) {
          next = Object.assign({}, cell, { f: ZQX.moveFormula(cell.f, r - src.r, 0) });
          delete next.spill;
        }
        if (next !== (sh.cells.get(r * MAXC + c) || null)) this._setCell(sh, r * MAXC + c, next);
      }
    });
  };

  ZQX.seriesFor = seriesFor;
})();
