/* Copy, paste and cut-and-paste of cell blocks.
 * Adds to Book: copy, paste, move.
 * A clipboard record {s, sheetId, r, c, h, w, cells, merges, widths, book} holds per position the
 * value, formula (not for spilled cells), rich text and the style object shown, and `spilled` for a
 * cell that shows a result spilling from a formula inside the block; `moveFormulas: false` pastes
 * formulas as written. paste and move run inside `op` (undo.js). Needs book.js, undo.js,
 * ops-shift.js, formula.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book } = ZQX;
  const MAXC = 16384;

  const copyValue = (v) => (v !== null && typeof v === 'object' ? { e: v.e } : v === undefined ? null : v);
  const overlaps = (m, g) => m.r1 <= g.r2 && m.r2 >= g.r1 && m.c1 <= g.c2 && m.c2 >= g.c1;

  const within = (k, g) => {
    const r = Math.floor(k / MAXC), c = k % MAXC;
    return r >= g.r1 && r <= g.r2 && c >= g.c1 && c <= g.c2;
  };

  Book.prototype.copy = function (s, g) {
    const sh = this.sheets[s];
    const b = sh.bounds();
    const h = Math.max(1, Math.min(g.r2, b.r2) - g.r1 + 1);
    const w = Math.max(1, Math.min(g.c2, b.c2) - g.c1 + 1);
    const cells = [];
    for (let i = 0; i < h; i++) {
      const row = [];
      for (let j = 0; j < w; j++) {
        const r = g.r1 + i, c = g.c1 + j;
        const cell = sh.cells.get(r * MAXC + c);
        const st = sh.styleAt(r, c);
        const item = { v: cell ? copyValue(cell.v) : null, style: st ? this.styles[st] || null : null };
        if (cell && cell.f !== undefined && cell.sp === undefined) item.f = cell.f;
        if (cell && cell.sp !== undefined && within(cell.sp, g)) item.spilled = true;
        if (cell && cell.rich) item.rich = cell.rich;
        row.push(item);
      }
      cells.push(row);
    }
    const merges = sh.merges
      .filter((m) => m.r1 >= g.r1 && m.c1 >= g.c1 && m.r2 < g.r1 + h && m.c2 < g.c1 + w)
      .map((m) => ({ r1: m.r1 - g.r1, c1: m.c1 - g.c1, r2: m.r2 - g.r1, c2: m.c2 - g.c1 }));
    const widths = [];
    for (let j = 0; j < w; j++) {
      const e = sh.cols.get(g.c1 + j);
      widths.push(e && e.w != null ? e.w : null);
    }
    return { s, sheetId: sh.id, r: g.r1, c: g.c1, h, w, cells, merges, widths, book: this };
  };

  // The cell a clipboard position becomes at (r, c) in the given mode, from the existing cell ex.
  function pasted(sh, src, ex, r, c, mode, f, styleOf) {
    switch (mode) {
      case 'formats': {
        const s = styleOf(src.style);
        const next = ex ? Object.assign({}, ex) : { v: null };
        if (s) next.s = s;
        else delete next.s;
        return next;
      }
      case 'values': return { v: copyValue(src.v), s: sh.styleAt(r, c) };
      case 'formulas': {
        const next = { v: src.spilled ? null : copyValue(src.v), s: sh.styleAt(r, c) };
        if (f !== undefined) Object.assign(next, { f, _typed: 1 });
        if (src.rich) next.rich = src.rich;
        return next;
      }
      default: {
        // A result of a formula that comes along is left for that formula to spill again.
        const next = { v: src.spilled ? null : copyValue(src.v), s: styleOf(src.style) };
        if (f !== undefined) Object.assign(next, { f, _typed: 1 });
        if (src.rich) next.rich = src.rich;
        return next;
      }
    }
  }

  const empty = (cell) => (cell.v === null || cell.v === undefined) && cell.f === undefined && !cell.s && cell.sp === undefined;

  Book.prototype.paste = function (s, target, clip, mode) {
    const sh = this.sheets[s];
    const th = target.r2 - target.r1 + 1, tw = target.c2 - target.c1 + 1;
    const tile = th % clip.h === 0 && tw % clip.w === 0 && (th > clip.h || tw > clip.w);
    const ny = tile ? th / clip.h : 1, nx = tile ? tw / clip.w : 1;
    const memo = new Map();
    const styleOf = (obj) => {
      if (!obj) return 0;
      let i = memo.get(obj);
      if (i === undefined) {
        const st = Object.assign({}, obj);
        if (clip.book !== this) {
          delete st._xf;
          delete st._base;
        }
        memo.set(obj, (i = this.style(st)));
      }
      return i;
    };
    const rMax = Math.min(target.r1 + ny * clip.h, ZQX.MAXR) - 1;
    const cMax = Math.min(target.c1 + nx * clip.w, MAXC) - 1;
    for (let by = 0; by < ny; by++) {
      for (let bx = 0; bx < nx; bx++) {
        const r0 = target.r1 + by * clip.h, c0 = target.c1 + bx * clip.w;
        if (r0 > rMax || c0 > cMax) continue;
        const block = { r1: r0, c1: c0, r2: Math.min(r0 + clip.h - 1, rMax), c2: Math.min(c0 + clip.w - 1, cMax) };
        if ((mode === 'all' || mode === 'formulas') && sh.merges.some((m) => overlaps(m, block))) {
          this._touchSheet(sh);
          sh.merges = sh.merges.filter((m) => !overlaps(m, block));
          this._structural(sh);
        }
        for (let r = block.r1; r <= block.r2; r++) {
          for (let c = block.c1; c <= block.c2; c++) {
            const i = r - r0, j = c - c0;
            const src = clip.cells[i][j];
            let f = src.f;
            if (f !== undefined && clip.moveFormulas !== false) f = ZQX.moveFormula(f, r - clip.r - i, c - clip.c - j);
            const next = pasted(sh, src, sh.cells.get(r * MAXC + c), r, c, mode, f, styleOf);
            if (!next.s) delete next.s;
            this._setCell(sh, r * MAXC + c, empty(next) ? null : next);
          }
        }
        if (mode === 'all' && clip.merges.length) {
          this._touchSheet(sh);
          for (const m of clip.merges) {
            const g = { r1: r0 + m.r1, c1: c0 + m.c1, r2: r0 + m.r2, c2: c0 + m.c2 };
            if (g.r2 <= rMax && g.c2 <= cMax) sh.merges.push(g);
          }
          this._structural(sh);
        }
      }
    }
    return { r1: target.r1, c1: target.c1, r2: rMax, c2: cMax };
  };

  // ---- cut and paste ----

  const sameName = (a, b) => a != null && b != null && String(a).toLowerCase() === String(b).toLowerCase();
  const boxed = (ref) => ref.kind === 'cell' || ref.kind === 'range';

  function inside(ref, g) {
    const b = ref.b || ref.a;
    return Math.min(ref.a.r, b.r) >= g.r1 && Math.max(ref.a.r, b.r) <= g.r2 &&
      Math.min(ref.a.c, b.c) >= g.c1 && Math.max(ref.a.c, b.c) <= g.c2;
  }

  function shifted(ref, dr, dc) {
    for (const p of [ref.a, ref.b]) {
      if (!p) continue;
      p.r += dr;
      p.c += dc;
      if (p.r < 0 || p.r >= ZQX.MAXR || p.c < 0 || p.c >= MAXC) return null;
    }
    return ref;
  }

  Book.prototype.move = function (clip, s, r0, c0) {
    const src = this.sheetById(clip.sheetId);
    if (!src) return null;
    const dst = this.sheets[s];
    const block = { r1: clip.r, c1: clip.c, r2: clip.r + clip.h - 1, c2: clip.c + clip.w - 1 };
    const dr = r0 - clip.r, dc = c0 - clip.c;
    const across = src !== dst;
    // Formulas of the block keep pointing where they did; references wholly inside move with it.
    const own = (f) => ZQX.rewrite(f, (ref) => {
      if (ref.sheet2 != null) return undefined;
      const onSrc = ref.sheet == null || sameName(ref.sheet, src.name);
      if (onSrc && boxed(ref) && inside(ref, block)) {
        if (across && ref.sheet != null) ref.sheet = dst.name;
        return shifted(ref, dr, dc);
      }
      if (across && ref.sheet == null) {
        ref.sheet = src.name;
        return ref;
      }
      return undefined;
    });
    const cells = clip.cells.map((row) => row.map((x) => (x.f === undefined ? x : Object.assign({}, x, { f: own(x.f) }))));

    for (const k of src.keysIn(block.r1, block.c1, block.r2, block.c2)) this._setCell(src, k, null);
    const within = (m) => m.r1 >= block.r1 && m.r2 <= block.r2 && m.c1 >= block.c1 && m.c2 <= block.c2;
    if (src.merges.some(within)) {
      this._touchSheet(src);
      src.merges = src.merges.filter((m) => !within(m));
      this._structural(src);
    }
    const area = this.paste(s, { r1: r0, c1: c0, r2: r0 + clip.h - 1, c2: c0 + clip.w - 1 },
      Object.assign({}, clip, { cells, moveFormulas: false }), 'all');

    // Every other formula whose reference lies wholly inside the block follows it.
    const di = this.sheets.indexOf(dst);
    this._rewriteFormulas((f, ownName, i, k) => {
      const r = Math.floor(k / MAXC), c = k - r * MAXC;
      if (i === di && r >= area.r1 && r <= area.r2 && c >= area.c1 && c <= area.c2) return f;
      return ZQX.rewrite(f, (ref) => {
        if (ref.sheet2 != null || !boxed(ref)) return undefined;
        if (!sameName(ref.sheet == null ? ownName : ref.sheet, src.name) || !inside(ref, block)) return undefined;
        if (across) ref.sheet = dst.name;
        return shifted(ref, dr, dc);
      });
    });
    return area;
  };
})();
