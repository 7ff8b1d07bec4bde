/* Recalculation: formulas worked out in dependency order, array results spilled, cycles caught.
 * Adds to Book: recalc, value, and the internal _run (after each step), _compute and their helpers.
 * A run works out only what is dirty: the formulas changed since the last run, everything that reads
 * a changed cell (found through the dependency graph, deps.js), volatile formulas, formulas caught in
 * a cycle, and formulas whose areas were cut at a sheet edge that moved. `recalc()` marks everything.
 * The dirty formulas are ordered by Tarjan's strongly connected components over "reads", so each
 * formula runs after what it reads and deep chains need no deep recursion; the cells of a cycle run in
 * sheet and key order, and the read that closes a cycle gets the cell's stored value. Reading a dirty
 * formula that has not run yet (a dependency the graph could not see) works it out first.
 * Array results spill into free neighbouring cells; when spills appear where nothing was before, the
 * formulas reading those cells run once more. Needs book.js, deps.js, eval.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { Book, Deps } = ZQX;
  const MAXC = 16384;

  // ---- values of formulas ----

  function clean(v) {
    if (typeof v === 'number') return Number.isFinite(v) ? v : { e: '#NUM!' };
    if (v !== null && typeof v === 'object' && typeof v.e === 'string') return { e: v.e };
    return v === undefined ? null : v;
  }

  // A formula that is SUM of one area: the reference record of that area, else null.
  function sumArea(tree) {
    if (!tree || tree.t !== 'fn' || tree.name !== 'SUM' || tree.args.length !== 1) return null;
    const a = tree.args[0];
    return a.t === 'ref' && a.ref.sheet2 == null ? a.ref : null;
  }

  const sameValue = (a, b) => a === b || (a != null && b != null && typeof a === 'object' && typeof b === 'object' && a.e === b.e);
  const sameSpill = (a, b) => (!a && !b) || (!!a && !!b && a.h === b.h && a.w === b.w);

  // The area a formula cell filled last time: its spill, or the fixed area of an array formula.
  function filledArea(cell, k) {
    const r = Math.floor(k / MAXC), c = k - r * MAXC;
    if (cell.spill) return { r1: r, c1: c, r2: r + cell.spill.h - 1, c2: c + cell.spill.w - 1 };
    if (cell.arr) {
      const g = ZQX.parseRange(cell.arr);
      if (g) return { r1: r, c1: c, r2: r + g.r2 - g.r1, c2: c + g.c2 - g.c1 };
    }
    return null;
  }

  function signature(book) {
    return (book.d1904 ? '1' : '0') + book.sheets.map((sh) => sh.name).join('\u0001') + '\u0002' +
      JSON.stringify(book.names);
  }

  // ---- a run ----

  function Pass(book, deps) {
    this.book = book;
    this.deps = deps;
    this.gen = book.gen;
    this.dirty = [];
    this.frontier = new Map();
    this.index = null;
    this.skipAreas = false;
    this.quiet = false; // every formula is dirty anyway: nothing to spread
  }

  Pass.prototype.push = function (s, k) {
    const list = this.frontier.get(s);
    if (list) list.push(k);
    else this.frontier.set(s, [k]);
  };

  Pass.prototype.pushArea = function (s, a, except) {
    for (let r = a.r1; r <= a.r2; r++) {
      for (let c = a.c1; c <= a.c2; c++) if (r * MAXC + c !== except) this.push(s, r * MAXC + c);
    }
  };

  Pass.prototype.mark = function (node) {
    if (node.d === this.gen) return;
    node.d = this.gen;
    node.cell._d = this.gen;
    this.dirty.push(node);
    if (this.quiet) return;
    this.push(node.s, node.k);
    const a = filledArea(node.cell, node.k);
    if (a) this.pushArea(node.s, a, node.k);
  };

  // Everything that reads the cells in the frontier, and what reads those, becomes dirty.
  Pass.prototype.spread = function () {
    const visit = (node, e) => {
      if (node.d !== this.gen && !(this.skipAreas && e.isArea)) this.mark(node);
    };
    while (this.frontier.size) {
      const batch = this.frontier;
      this.frontier = new Map();
      for (const [s, keys] of batch) this.deps.readers(s, keys, visit);
    }
  };

  // Formulas reading an area that a sheet's moved edge cuts differently now.
  Pass.prototype.edges = function (before) {
    this.book.sheets.forEach((sh, s) => {
      const a = before[s], b = sh.bounds();
      if (!a || (a.r2 === b.r2 && a.c2 === b.c2)) return;
      const lowR = Math.min(a.r2, b.r2), lowC = Math.min(a.c2, b.c2);
      this.deps.eachArea(s, (e) => {
        if (!e.isArea && ((a.r2 !== b.r2 && e.r2 > lowR) || (a.c2 !== b.c2 && e.c2 > lowC))) this.mark(e.node);
      });
    });
  };

  // Dirty formulas not yet worked out, by sheet and column, sorted by row: what an area read depends on.
  Pass.prototype.buildIndex = function () {
    const ix = new Map();
    for (const n of this.dirty) {
      let sheet = ix.get(n.s);
      if (!sheet) ix.set(n.s, (sheet = new Map()));
      const list = sheet.get(n.c);
      if (list) list.push(n);
      else sheet.set(n.c, [n]);
    }
    const out = new Map();
    for (const [s, sheet] of ix) {
      const cols = Array.from(sheet.keys()).sort((a, b) => a - b);
      const byCol = new Map();
      for (const c of cols) {
        const nodes = sheet.get(c).sort((a, b) => a.r - b.r);
        byCol.set(c, { rs: nodes.map((n) => n.r), nodes });
      }
      out.set(s, { cols, byCol });
    }
    return out;
  };

  Pass.prototype.pending = function (n) {
    return n !== undefined && n.d === this.gen && n.cell._g !== this.gen;
  };

  const NONE = [];

  // The dirty formulas, not yet worked out, that a node reads.
  Pass.prototype.preds = function (v) {
    let out = NONE;
    const add = (n) => {
      if (out === NONE) out = [];
      out.push(n);
    };
    for (const e of v.reads) {
      if (e.r1 === e.r2 && e.c1 === e.c2) {
        const n = this.deps.sheets[e.s].nodes.get(e.r1 * MAXC + e.c1);
        if (this.pending(n)) add(n);
        continue;
      }
      if (!this.index) this.index = this.buildIndex();
      const sheet = this.index.get(e.s);
      if (!sheet) continue;
      for (let i = ZQX.lowerBound(sheet.cols, e.c1); i < sheet.cols.length && sheet.cols[i] <= e.c2; i++) {
        const col = sheet.byCol.get(sheet.cols[i]);
        for (let j = ZQX.lowerBound(col.rs, e.r1); j < col.rs.length && col.rs[j] <= e.r2; j++) {
          if (this.pending(col.nodes[j])) add(col.nodes[j]);
        }
      }
    }
    return out;
  };

  // Tarjan's algorithm without recursion; each component is worked out as soon as it is complete,
  // which is after every component it reads. A formula reading nothing pending is worked out at once.
  Pass.prototype.evaluate = function () {
    const gen = this.gen, stack = [], frames = [];
    this.book._sums = new Map();
    let counter = 0;
    const open = (v, p) => {
      v.t = gen;
      v.ti = v.tl = counter++;
      v.on = true;
      v.self = false;
      v.p = p;
      v.pi = 0;
      stack.push(v);
      frames.push(v);
    };
    for (const root of this.dirty) {
      if (root.t === gen || root.cell._g === gen) continue;
      const p = this.preds(root);
      if (p === NONE) {
        root.t = gen;
        this.component([root]);
        continue;
      }
      open(root, p);
      while (frames.length) {
        const v = frames[frames.length - 1];
        if (v.pi < v.p.length) {
          const w = v.p[v.pi++];
          if (w === v) v.self = true;
          else if (w.t !== gen) { if (w.cell._g !== gen) open(w, this.preds(w)); }
          else if (w.on && w.ti < v.tl) v.tl = w.ti;
          continue;
        }
        frames.pop();
        v.p = NONE;
        if (frames.length) {
          const u = frames[frames.length - 1];
          if (v.tl < u.tl) u.tl = v.tl;
        }
        if (v.tl !== v.ti) continue;
        const comp = [];
        let w;
        do {
          w = stack.pop();
          w.on = false;
          comp.push(w);
        } while (w !== v);
        this.component(comp);
      }
    }
  };

  Pass.prototype.component = function (comp) {
    const cyclic = comp.length > 1 || comp[0].self;
    if (comp.length > 1) comp.sort((a, b) => a.s - b.s || a.k - b.k);
    for (const n of comp) {
      if (n.cell._g !== this.gen) this.book._compute(n.s, n.k, n.cell);
      if (cyclic) this.deps.cyc.add(n);
      else this.deps.cyc.delete(n);
    }
  };

  // ---- Book ----

  Book.prototype.recalc = function () {
    this._full = true;
    this._run();
  };

  // The whole graph anew: every formula is dirty.
  function buildAll(book, pass, spilled) {
    const deps = pass.deps;
    pass.quiet = true;
    book.sheets.forEach((sh, s) => {
      sh.cells.forEach((cell, k) => {
        if (cell.f !== undefined) pass.mark(deps.add(s, k, cell));
        else if (cell.sp !== undefined) spilled.push(s, k);
      });
    });
  }

  // The changes since the last run: nodes replaced, changed cells and emptied spills as the frontier.
  function applyChanges(book, pass) {
    const deps = pass.deps;
    for (const [sh, changes] of book._chg) {
      const s = book.sheets.indexOf(sh);
      if (s < 0) continue;
      for (const [k, old] of changes) {
        const cur = sh.cells.get(k);
        const isF = cur !== undefined && cur.f !== undefined;
        const node = deps.node(s, k);
        if (isF && node && old && old.f === cur.f && sameValue(old.v, cur.v) && old.arr === cur.arr &&
            sameSpill(old.spill, cur.spill)) {
          node.cell = cur; // the same formula in a new cell object (a format change)
          cur._n = node;
          continue;
        }
        if (node) deps.remove(s, k);
        if (!isF && old && old.f === undefined && cur && sameValue(old.v, cur.v) && old.sp === cur.sp) continue;
        if (isF) pass.mark(deps.add(s, k, cur));
        pass.push(s, k);
        const a = old && old.f !== undefined ? filledArea(old, k) : null;
        if (a) {
          // The old spill goes now; a new formula here spills again when it runs.
          pass.pushArea(s, a, k);
          book._dropSpill(sh, k, a, Infinity);
        }
      }
    }
    for (const n of deps.vol) pass.mark(n);
    for (const n of deps.cyc) pass.mark(n);
  }

  Book.prototype._run = function () {
    let deps = this._deps;
    const sig = signature(this);
    const full = this._full || !deps || deps.sig !== sig || deps.sheetObjs.length !== this.sheets.length ||
      deps.sheetObjs.some((sh, i) => sh !== this.sheets[i]);
    this._full = false;
    if (!full && !this._chg.size && !deps.vol.size && !deps.cyc.size) return;
    const runGen = this.gen + 1;
    this.gen = runGen;
    this._runGen = runGen;
    const spilled = [];
    let before;
    if (full) {
      deps = this._deps = new Deps(this);
      deps.sig = sig;
      deps.sheetObjs = this.sheets.slice();
      before = this.sheets.map((sh) => sh.bounds());
    } else {
      before = deps.bounds;
    }
    this._spillNew = [];
    this._calc = true;
    this.circular = null;
    ZQX.setDate1904(this.d1904);
    try {
      const pass = new Pass(this, deps);
      if (full) {
        buildAll(this, pass, spilled);
      } else {
        applyChanges(this, pass);
        pass.edges(before);
        pass.spread();
      }
      this._chg = new Map();
      const start = this.sheets.map((sh) => sh.bounds());
      pass.evaluate();
      this._sweepSpills(spilled, runGen);
      const grown = this._spillNew;
      if (grown.length || this.sheets.some((sh, s) => sh.bounds() !== start[s])) {
        this.gen++;
        const again = new Pass(this, deps);
        again.skipAreas = true;
        for (let i = 0; i < grown.length; i += 2) again.push(grown[i], grown[i + 1]);
        again.edges(start);
        again.spread();
        again.evaluate();
      }
    } finally {
      this._calc = false;
      this._spillNew = null;
      this._sums = null;
      this._chg = new Map();
      deps.bounds = this.sheets.map((sh) => sh.bounds());
    }
  };

  // Spilled cells found when the graph was built that no formula wrote in this run.
  Book.prototype._sweepSpills = function (spilled, runGen) {
    for (let i = 0; i < spilled.length; i += 2) {
      const sh = this.sheets[spilled[i]], k = spilled[i + 1];
      const cell = sh.cells.get(k);
      if (cell && cell.sp !== undefined && !(cell._sg >= runGen)) this._unspill(sh, k, cell);
    }
  };

  // ---- reading and working out cells ----

  Book.prototype.value = function (s, r, c) {
    const sh = this.sheets[s];
    if (sh === undefined) return null;
    const k = r * MAXC + c;
    let cell = sh.cells.get(k);
    if (cell === undefined) return null;
    if (this._calc) {
      if (cell._d === this.gen) {
        if (cell._g !== this.gen) this._compute(s, k, cell);
      } else if (cell.sp !== undefined) {
        const a = sh.cells.get(cell.sp);
        if (a !== undefined && a._d === this.gen && a._g !== this.gen) {
          this._compute(s, cell.sp, a);
          cell = sh.cells.get(k);
          if (cell === undefined) return null;
        }
      }
    }
    const v = cell.v;
    return v === undefined ? null : v;
  };

  Book.prototype._compute = function (s, k, cell) {
    const r = Math.floor(k / MAXC), c = k - r * MAXC;
    if (cell._busy) {
      if (!this.circular) this.circular = { s, r, c };
      this._sums = null; // a stale value may now be read: running sums stop for this run
      return;
    }
    const sh = this.sheets[s];
    const node = cell._n && cell._n.cell === cell ? cell._n : null;
    const before = filledArea(cell, k);
    const ctx = { book: this, s, r, c };
    let v;
    cell._busy = true;
    try {
      if (cell.x) delete cell.x;
      if (!node) v = ZQX.evaluate(cell.f, ctx);
      else if (this._sums && ZQX.FN.SUM && (node.sum || (node.sum = sumArea(node.tree)))) v = this._runningSum(node, ctx);
      else v = ZQX.evaluateTree(node.tree, ctx);
    } catch (e) {
      if (e !== ZQX.UNSUP) throw e;
      cell.x = 1;
      v = this._kept(sh, k, cell);
    } finally {
      cell._busy = false;
    }
    if (Array.isArray(v)) {
      v = this._spill(sh, s, k, cell, node, v);
    } else {
      if (cell.spill) delete cell.spill;
      if (node) this._deps.setArea(node, null);
    }
    if (before) this._dropSpill(sh, k, before, this.gen);
    cell.v = v === undefined ? null : v;
    cell._g = this.gen;
  };

  // SUM of one area from running sums kept during a run, per sheet, first row and columns: growing
  // totals (SUM($A$1:A2), SUM($A$1:A3), …) read each cell once instead of once per total. The
  // numbers, the first error (which is the result) and the order of addition are those of SUM, which
  // adds the numbers of the area row by row, cut at the sheet's used area.
  Book.prototype._runningSum = function (node, ctx) {
    const ref = node.sum;
    const si = ref.sheet == null ? ctx.s : this.sheetIndex(ref.sheet);
    if (si < 0) return { e: '#REF!' };
    const b = ref.b || ref.a;
    const lim = this.bounds(si);
    const r1 = Math.min(ref.a.r, b.r), c1 = Math.min(ref.a.c, b.c);
    const r2 = Math.min(Math.max(ref.a.r, b.r), lim.r2), c2 = Math.min(Math.max(ref.a.c, b.c), lim.c2);
    if (r2 < r1 || c2 < c1) return 0;
    // Running totals visit every position of the area; past what the sheet holds, SUM's visit of the
    // cells that exist is the cheaper way (a whole sheet of a few cells).
    if ((r2 - r1 + 1) * (c2 - c1 + 1) > this.sheets[si].cells.size + 4096) return ZQX.evaluateTree(node.tree, ctx);
    const key = si + ':' + r1 + ':' + c1 + ':' + c2;
    let acc = this._sums.get(key);
    if (!acc) this._sums.set(key, (acc = { totals: [], err: null, errRow: Infinity }));
    while (acc.totals.length <= r2 - r1) {
      const n = acc.totals.length, r = r1 + n;
      let t = n ? acc.totals[n - 1] : 0, err = null;
      for (let c = c1; c <= c2; c++) {
        const v = this.value(si, r, c);
        if (typeof v === 'number') t += v;
        else if (err === null && v !== null && typeof v === 'object' && typeof v.e === 'string') err = v;
      }
      if (!this._sums) return ZQX.evaluateTree(node.tree, ctx); // a cycle was met while reading
      if (acc.totals.length !== n) continue; // a formula worked out on the way went further already
      if (err && acc.err === null) {
        acc.err = err;
        acc.errRow = r;
      }
      acc.totals.push(t);
    }
    if (acc.errRow <= r2) return { e: acc.err.e };
    return clean(acc.totals[r2 - r1]);
  };

  // The value a formula the evaluator cannot work out keeps: the one saved, the last array result of
  // an array formula (at first, the values the file put in its area), #NAME? for one typed here.
  Book.prototype._kept = function (sh, k, cell) {
    const a = cell.arr ? filledArea(cell, k) : null;
    if (a && !cell._last) {
      cell._last = [];
      for (let r = a.r1; r <= a.r2; r++) {
        const row = [];
        for (let c = a.c1; c <= a.c2; c++) {
          const other = r * MAXC + c === k ? cell : sh.cells.get(r * MAXC + c);
          row.push(other && other.v !== undefined ? other.v : null);
        }
        cell._last.push(row);
      }
    }
    if (a) return cell._last;
    if (cell.v != null) return cell.v;
    return cell._typed ? { e: '#NAME?' } : null;
  };

  // Whether a spill of the formula at k may write at position p (holding ex).
  Book.prototype._free = function (sh, k, ex) {
    if (ex === undefined) return true;
    if (ex.f !== undefined) return false;
    if (ex.sp === k) return true;
    if (ex.sp !== undefined) {
      // Another formula's spill: free only when that formula is gone or is about to run again.
      const o = sh.cells.get(ex.sp);
      if (o === undefined || o.f === undefined) return true;
      return o._d >= this._runGen && !(o._g >= this._runGen) && !(ex._sg >= this._runGen);
    }
    return ex.v === null || ex.v === undefined;
  };

  Book.prototype._spill = function (sh, s, k, cell, node, m) {
    const r0 = Math.floor(k / MAXC), c0 = k - r0 * MAXC;
    const fixed = cell.arr ? filledArea(cell, k) : null;
    const h = fixed ? fixed.r2 - r0 + 1 : m.length;
    const w = fixed ? fixed.c2 - c0 + 1 : m.length ? m[0].length : 0;
    const at = (i, j) => {
      const row = m[i];
      if (!row || j >= row.length) return fixed ? { e: '#N/A' } : 0;
      const v = row[j];
      return v === null || v === undefined ? (fixed ? null : 0) : v;
    };
    if (h <= 1 && w <= 1) {
      if (cell.spill) delete cell.spill;
      if (node) this._deps.setArea(node, null);
      return h && w ? at(0, 0) : 0;
    }
    if (node) this._deps.setArea(node, r0, c0, Math.min(r0 + h, ZQX.MAXR) - 1, Math.min(c0 + w, MAXC) - 1);
    if (!fixed && !this._spillFits(sh, k, r0, c0, h, w)) {
      if (cell.spill) delete cell.spill;
      return { e: '#SPILL!' };
    }
    const gen = this.gen;
    for (let i = 0; i < h && r0 + i < ZQX.MAXR; i++) {
      for (let j = 0; j < w && c0 + j < MAXC; j++) {
        if (i === 0 && j === 0) continue;
        const pk = (r0 + i) * MAXC + c0 + j;
        const ex = sh.cells.get(pk);
        if (ex !== undefined && ex.f !== undefined) continue;
        const v = at(i, j);
        if (ex !== undefined && ex.sp === k) {
          ex.v = v;
          ex._sg = gen;
          continue;
        }
        const nc = { v, sp: k, _sg: gen };
        const st = ex !== undefined ? ex.s || 0 : sh.lineStyle(r0 + i, c0 + j);
        if (st) nc.s = st;
        sh.put(pk, nc);
        this._spillNew.push(s, pk);
      }
    }
    cell.spill = { h, w };
    cell._last = m;
    return at(0, 0);
  };

  Book.prototype._spillFits = function (sh, k, r0, c0, h, w) {
    if (r0 + h > ZQX.MAXR || c0 + w > MAXC) return false;
    for (let i = 0; i < h; i++) {
      for (let j = 0; j < w; j++) {
        if ((i || j) && !this._free(sh, k, sh.cells.get((r0 + i) * MAXC + c0 + j))) return false;
      }
    }
    for (const g of sh.merges) {
      const r1 = Math.max(g.r1, r0), r2 = Math.min(g.r2, r0 + h - 1);
      const c1 = Math.max(g.c1, c0), c2 = Math.min(g.c2, c0 + w - 1);
      if (r1 <= r2 && c1 <= c2 && (r1 !== r2 || c1 !== c2 || r1 !== r0 || c1 !== c0)) return false;
    }
    return true;
  };

  // Removes the cells of area a spilled from k that were not written in generation `since` or later.
  Book.prototype._dropSpill = function (sh, k, a, since) {
    for (let r = a.r1; r <= a.r2; r++) {
      for (let c = a.c1; c <= a.c2; c++) {
        const pk = r * MAXC + c;
        if (pk === k) continue;
        const cell = sh.cells.get(pk);
        if (cell !== undefined && cell.sp === k && !(cell._sg >= since)) this._unspill(sh, pk, cell);
      }
    }
  };

  // A spilled cell goes; a style of its own that its row or column would not give stays behind.
  Book.prototype._unspill = function (sh, pk, cell) {
    const r = Math.floor(pk / MAXC);
    const st = cell.s || 0;
    sh.put(pk, st && st !== sh.lineStyle(r, pk - r * MAXC) ? { v: null, s: st } : null);
  };
})();
