/* Formula dependencies: which areas each formula reads, and which formulas read a given cell.
 * Adds to ZQX: Deps.
 * One node per formula cell holds its parse tree and the areas it reads (found in the tree, through
 * defined names too). A reverse index answers "who reads these cells": single cells by key, narrow
 * areas under each of their columns, wide areas in one list. Removed entries are only flagged and are
 * swept out once they outnumber the live ones. Formulas whose result can change with nothing they
 * name changing are volatile and worked out at every recalculation. Needs core.js, parse.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const MAXC = 16384;
  const NARROW = 32; // areas at most this many columns wide are filed under each column
  const NAME_DEPTH = 30;

  const VOLATILE = new Set(['RAND', 'RANDBETWEEN', 'NOW', 'TODAY', 'OFFSET', 'INDIRECT']);
  // Functions that read one range at the size of another (the sum range of SUMIF).
  const RESIZING = new Set(['SUMIF', 'AVERAGEIF']);

  function Deps(book) {
    this.book = book;
    this.sheets = book.sheets.map(() => ({ nodes: new Map(), pt: new Map(), cols: new Map(), wide: [], live: 0, dead: 0 }));
    this.vol = new Set();
    this.cyc = new Set();
    this.sheetIx = new Map(book.sheets.map((sh, i) => [sh.name.toLowerCase(), i]));
  }

  // ---- reading a tree ----

  // An entry of the reverse index: the area node reads (isArea: the area its array result would fill).
  function entry(node, s, r1, c1, r2, c2, isArea) {
    return { node, s, r1: Math.min(r1, r2), c1: Math.min(c1, c2), r2: Math.max(r1, r2), c2: Math.max(c1, c2), dead: false, isArea };
  }

  // Adds to node.reads the areas the tree reads when evaluated in sheet s.
  Deps.prototype.scan = function (tree, s, node, depth) {
    const out = node.reads;
    switch (tree.t) {
      case 'ref': {
        const rf = tree.ref;
        if (rf.sheet2 != null) return;
        let si = s;
        if (rf.sheet != null) {
          si = this.sheetIx.get(String(rf.sheet).toLowerCase());
          if (si === undefined) return;
        }
        const b = rf.b || rf.a;
        out.push(entry(node, si, rf.a.r, rf.a.c, b.r, b.c, false));
        return;
      }
      case 'name': this.scanName(tree.v, s, node, depth); return;
      case 'fn': {
        if (VOLATILE.has(tree.name)) node.vol = true;
        const from = out.length;
        for (const a of tree.args) this.scan(a, s, node, depth);
        if (RESIZING.has(tree.name)) grow(out, from);
        return;
      }
      case 'bin': {
        const from = out.length;
        this.scan(tree.l, s, node, depth);
        this.scan(tree.r, s, node, depth);
        if (tree.op === ':') cover(out, from);
        return;
      }
      case 'neg': case 'pct': case 'at': this.scan(tree.x, s, node, depth); return;
      default: return;
    }
  };

  // A name reads what its formula reads, in the context of the cell that uses it.
  Deps.prototype.scanName = function (text, s, node, depth) {
    if (depth >= NAME_DEPTH) return;
    let scope = s, name = text;
    const k = text.lastIndexOf('!');
    if (k >= 0) {
      const sheet = text.slice(0, k);
      const si = this.sheetIx.get((sheet[0] === "'" ? sheet.slice(1, -1).replace(/''/g, "'") : sheet).toLowerCase());
      if (si === undefined) return;
      scope = si;
      name = text.slice(k + 1);
    }
    const f = this.book.nameFormula(name, scope);
    if (f == null) return;
    let tree;
    try {
      tree = ZQX.parse(f);
    } catch (e) {
      return;
    }
    this.scan(tree, s, node, depth + 1);
  };

  // Every area read from index `from` on grows to the largest height and width among them.
  function grow(areas, from) {
    let h = 1, w = 1;
    for (let i = from; i < areas.length; i++) {
      h = Math.max(h, areas[i].r2 - areas[i].r1 + 1);
      w = Math.max(w, areas[i].c2 - areas[i].c1 + 1);
    }
    for (let i = from; i < areas.length; i++) {
      const a = areas[i];
      a.r2 = Math.min(ZQX.MAXR - 1, Math.max(a.r2, a.r1 + h - 1));
      a.c2 = Math.min(MAXC - 1, Math.max(a.c2, a.c1 + w - 1));
    }
  }

  // The range operator reads the box around both sides, whatever functions produce them.
  function cover(areas, from) {
    if (areas.length - from < 2) return;
    const box = Object.assign({}, areas[from]);
    for (let i = from + 1; i < areas.length; i++) {
      const a = areas[i];
      if (a.s !== box.s) return;
      box.r1 = Math.min(box.r1, a.r1);
      box.c1 = Math.min(box.c1, a.c1);
      box.r2 = Math.max(box.r2, a.r2);
      box.c2 = Math.max(box.c2, a.c2);
    }
    areas.length = from;
    areas.push(box);
  }

  // ---- nodes ----

  // What a formula too deeply nested to read or to follow evaluates to.
  const TOO_DEEP = Object.freeze({ t: 'err', v: '#CALC!' });

  // A node for the formula cell at key k of sheet s; a formula that does not parse reads nothing.
  Deps.prototype.add = function (s, k, cell) {
    const r = Math.floor(k / MAXC);
    const node = { s, k, r, c: k - r * MAXC, cell, tree: null, reads: [], area: null, vol: false, d: 0,
      t: 0, ti: 0, tl: 0, on: false, self: false, p: null, pi: 0, sum: null }; // t … sum: for recalc.js
    try {
      node.tree = ZQX.parse(cell.f);
      this.scan(node.tree, s, node, 0);
    } catch (e) {
      node.tree = e && (e.deep || e instanceof RangeError) ? TOO_DEEP : null;
      node.reads.length = 0;
    }
    for (const e of node.reads) this.file(e);
    this.sheets[s].nodes.set(k, node);
    if (node.vol) this.vol.add(node);
    cell._n = node;
    return node;
  };

  Deps.prototype.node = function (s, k) {
    const g = this.sheets[s];
    return g ? g.nodes.get(k) : undefined;
  };

  Deps.prototype.remove = function (s, k) {
    const g = this.sheets[s];
    const node = g && g.nodes.get(k);
    if (!node) return null;
    g.nodes.delete(k);
    for (const e of node.reads) this.unfile(e);
    if (node.area) this.unfile(node.area);
    this.vol.delete(node);
    this.cyc.delete(node);
    return node;
  };

  // The area an array result of the node would cover: changes there can unblock or block it.
  Deps.prototype.setArea = function (node, r1, c1, r2, c2) {
    const a = node.area;
    if (a && a.r1 === r1 && a.c1 === c1 && a.r2 === r2 && a.c2 === c2) return;
    if (a) this.unfile(a);
    node.area = r1 == null ? null : this.file(entry(node, node.s, r1, c1, r2, c2, true));
  };

  // ---- reverse index ----

  Deps.prototype.file = function (e) {
    const g = this.sheets[e.s];
    g.live++;
    if (e.r1 === e.r2 && e.c1 === e.c2) {
      const k = e.r1 * MAXC + e.c1;
      const hit = g.pt.get(k);
      if (hit === undefined) g.pt.set(k, e);
      else if (Array.isArray(hit)) hit.push(e);
      else g.pt.set(k, [hit, e]);
    } else if (e.c2 - e.c1 < NARROW) {
      for (let c = e.c1; c <= e.c2; c++) {
        const list = g.cols.get(c);
        if (list) list.push(e);
        else g.cols.set(c, [e]);
      }
    } else {
      g.wide.push(e);
    }
    return e;
  };

  Deps.prototype.unfile = function (e) {
    e.dead = true;
    const g = this.sheets[e.s];
    g.live--;
    if (++g.dead > 1024 && g.dead > g.live) sweep(g);
  };

  function sweep(g) {
    for (const [k, hit] of g.pt) {
      if (Array.isArray(hit)) {
        const keep = hit.filter((e) => !e.dead);
        if (!keep.length) g.pt.delete(k);
        else g.pt.set(k, keep.length === 1 ? keep[0] : keep);
      } else if (hit.dead) {
        g.pt.delete(k);
      }
    }
    for (const [c, list] of g.cols) {
      const keep = list.filter((e) => !e.dead);
      if (keep.length) g.cols.set(c, keep);
      else g.cols.delete(c);
    }
    g.wide = g.wide.filter((e) => !e.dead);
    g.dead = 0;
  }

  // Calls visit(node, entry) for every live entry of sheet s that holds one of the keys; a node may
  // come more than once. Keys are grouped by column, so an area is tested once per changed column.
  Deps.prototype.readers = function (s, keys, visit) {
    const g = this.sheets[s];
    if (!g) return;
    for (const k of keys) {
      const hit = g.pt.get(k);
      if (hit === undefined) continue;
      if (Array.isArray(hit)) {
        for (const e of hit) if (!e.dead) visit(e.node, e);
      } else if (!hit.dead) {
        visit(hit.node, hit);
      }
    }
    if (!g.cols.size && !g.wide.length) return;
    const byCol = new Map();
    for (const k of keys) {
      const r = Math.floor(k / MAXC), c = k - r * MAXC;
      const rows = byCol.get(c);
      if (rows) rows.push(r);
      else byCol.set(c, [r]);
    }
    for (const rows of byCol.values()) if (rows.length > 1) rows.sort((a, b) => a - b);
    const hits = (rows, e) => {
      const i = ZQX.lowerBound(rows, e.r1);
      return i < rows.length && rows[i] <= e.r2;
    };
    for (const [c, rows] of byCol) {
      const list = g.cols.get(c);
      if (!list) continue;
      for (const e of list) if (!e.dead && hits(rows, e)) visit(e.node, e);
    }
    if (!g.wide.length) return;
    const cols = Array.from(byCol.keys()).sort((a, b) => a - b);
    for (const e of g.wide) {
      if (e.dead) continue;
      for (let i = ZQX.lowerBound(cols, e.c1); i < cols.length && cols[i] <= e.c2; i++) {
        if (hits(byCol.get(cols[i]), e)) { visit(e.node, e); break; }
      }
    }
  };

  // Calls visit(entry) for every live area entry (not single cells) of sheet s.
  Deps.prototype.eachArea = function (s, visit) {
    const g = this.sheets[s];
    if (!g) return;
    const seen = new Set();
    for (const list of g.cols.values()) {
      for (const e of list) {
        if (e.dead || seen.has(e)) continue;
        seen.add(e);
        visit(e);
      }
    }
    for (const e of g.wide) if (!e.dead) visit(e);
  };

  ZQX.Deps = Deps;
})();
