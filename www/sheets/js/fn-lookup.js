/* Worksheet functions: looking values up in tables, picking parts of references, building references
 * from numbers and text, and the sizes and positions of references.
 * Adds to ZQX.FN the names of the table below. Needs fn-base.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const { E, UNSUP, Ref, str, bool, int, lift, scalarOf, matrix, isErr, isRef, lookupIndex, xfind, flat,
    given, transpose } = ZQX;

  // name → [implementation, fewest arguments, most arguments, 'lazy' for argument nodes]
  const FUNCTIONS = {
    VLOOKUP: [(args, ctx, nodes) => tableLookup(args, ctx, nodes, true), 3, 4],
    HLOOKUP: [(args, ctx, nodes) => tableLookup(args, ctx, nodes, false), 3, 4],
    LOOKUP: [lookup, 2, 3],
    MATCH: [match, 2, 3],
    XMATCH: [xmatch, 2, 4],
    XLOOKUP: [xlookup, 3, 6, 'lazy'],
    INDEX: [index, 1, 4],
    OFFSET: [offset, 3, 5],
    INDIRECT: [indirect, 1, 2],
    ROW: [(args, ctx) => position(args, ctx, true), 0, 1],
    COLUMN: [(args, ctx) => position(args, ctx, false), 0, 1],
    ROWS: [([v]) => sizeOf(v)[0], 1, 1],
    COLUMNS: [([v]) => sizeOf(v)[1], 1, 1],
    ADDRESS: [lift(address, 5), 2, 5],
    TRANSPOSE: [([v]) => transpose(matrix(v)), 1, 1],
    HYPERLINK: [hyperlink, 1, 2],
  };

  const dims = (m) => [m.length, m.length ? m[0].length : 0];

  // Full height and width: a reference's own, an array's, 1 × 1 for a single value.
  function sizeOf(v) {
    if (isErr(v)) throw v;
    return isRef(v) ? [v.h, v.w] : Array.isArray(v) ? dims(v) : [1, 1];
  }

  function keyOf(x, ctx) {
    const k = scalarOf(x, ctx);
    if (isErr(k)) throw k;
    return k;
  }

  // The first column (or row) of a table, cut at the sheet's used area.
  function firstLine(table, vertical) {
    const m = matrix(table);
    return vertical ? m.map((row) => row[0]) : m[0];
  }

  // An optional flag whose default is TRUE when left out, but which counts as FALSE when written empty
  // (VLOOKUP(x, t, 2,) asks for an exact match).
  function flagArg(v, nodes, i, ctx) {
    if (nodes.length <= i) return true;
    return given(nodes, i) && bool(scalarOf(v, ctx));
  }

  function tableLookup([x, table, col, approx], ctx, nodes, vertical) {
    const key = keyOf(x, ctx);
    const k = int(scalarOf(col, ctx));
    if (k < 1) throw E.val;
    const [h, w] = sizeOf(table);
    if (k > (vertical ? w : h)) throw E.ref;
    const i = lookupIndex(firstLine(table, vertical), key, flagArg(approx, nodes, 3, ctx) ? 1 : 0);
    if (i < 0) throw E.na;
    if (isRef(table)) return vertical ? table.at(table.r1 + i, table.c1 + k - 1) : table.at(table.r1 + k - 1, table.c1 + i);
    const m = matrix(table);
    return vertical ? m[i][k - 1] : m[k - 1][i];
  }

  function lookup([x, keys, results], ctx) {
    const key = keyOf(x, ctx);
    let ks, rs;
    if (results != null) {
      ks = flat(keys);
      rs = flat(results);
    } else {
      const m = matrix(keys);
      const [h, w] = dims(m);
      ks = h >= w ? m.map((row) => row[0]) : m[0];
      rs = h >= w ? m.map((row) => row[w - 1]) : m[h - 1];
    }
    const i = lookupIndex(ks, key, 1);
    if (i < 0 || i >= rs.length) throw E.na;
    return rs[i];
  }

  // The match type's sign is the search mode; left out it is 1, written empty 0.
  function match([x, range, type], ctx, nodes) {
    const key = keyOf(x, ctx);
    const [h, w] = sizeOf(range);
    if (h > 1 && w > 1) throw E.na;
    let mode = 1;
    if (nodes.length > 2) mode = given(nodes, 2) ? Math.sign(ZQX.num(scalarOf(type, ctx))) : 0;
    const i = lookupIndex(flat(range), key, mode);
    if (i < 0) throw E.na;
    return i + 1;
  }

  function searchArgs(mode, search, ctx) {
    const m = mode == null ? 0 : int(scalarOf(mode, ctx));
    const s = search == null ? 1 : int(scalarOf(search, ctx));
    if (![-1, 0, 1, 2].includes(m) || ![-2, -1, 1, 2].includes(s)) throw E.val;
    return [m, s];
  }

  function xmatch([x, arr, mode, search], ctx) {
    const key = keyOf(x, ctx);
    return xfind(flat(arr), key, ...searchArgs(mode, search, ctx)) + 1;
  }

  // The look array is searched along its first column, or its first row when it is one row of
  // several columns; the result is the matching row (or column) of the return range or array.
  function xlookup(nodes, ctx) {
    const ev = (i) => (given(nodes, i) ? ZQX.evalNode(nodes[i], ctx) : null);
    const key = keyOf(ev(0), ctx);
    const look = ev(1), ret = ev(2);
    const [lh, lw] = sizeOf(look);
    const vertical = lh > 1 || lw === 1;
    const [rh, rw] = sizeOf(ret);
    if (vertical ? rh !== lh : rw !== lw) throw E.val;
    let i;
    try {
      i = xfind(firstLine(look, vertical), key, ...searchArgs(ev(4), ev(5), ctx));
    } catch (e) {
      if (isErr(e) && e.e === '#N/A' && given(nodes, 3)) return ev(3);
      throw e;
    }
    if (isRef(ret)) {
      return vertical ? new Ref(ret.s, ret.r1 + i, ret.c1, ret.r1 + i, ret.c2, ret.book)
        : new Ref(ret.s, ret.r1, ret.c1 + i, ret.r2, ret.c1 + i, ret.book);
    }
    const m = matrix(ret);
    const line = vertical ? [m[i]] : m.map((row) => [row[i]]);
    return dims(line)[0] * dims(line)[1] === 1 ? line[0][0] : line;
  }

  // Row and column from 1; 0 means the whole column or row. One index into a one-row source is the
  // column, and the only row or column of a source is taken whole. A reference gives a reference, an
  // array an array or a value.
  function index([src, row, col, area], ctx) {
    if (area != null && int(scalarOf(area, ctx)) !== 1) throw E.ref;
    const [h, w] = sizeOf(src);
    let r = row == null ? 0 : int(scalarOf(row, ctx));
    let c = col == null ? 0 : int(scalarOf(col, ctx));
    if (r < 0 || c < 0) throw E.val;
    if (h === 1 && col == null) [r, c] = [1, r];
    if (r > h || c > w) throw E.ref;
    if (h === 1 && r === 0) r = 1;
    if (w === 1 && c === 0) c = 1;
    if (isRef(src)) {
      return new Ref(src.s, r ? src.r1 + r - 1 : src.r1, c ? src.c1 + c - 1 : src.c1,
        r ? src.r1 + r - 1 : src.r2, c ? src.c1 + c - 1 : src.c2, src.book);
    }
    const m = matrix(src);
    if (r && c) return m[r - 1][c - 1];
    if (r) return [m[r - 1]];
    if (c) return m.map((line) => [line[c - 1]]);
    return m;
  }

  function offset([ref, rows, cols, height, width], ctx) {
    if (!isRef(ref)) throw E.val;
    const r1 = ref.r1 + int(scalarOf(rows, ctx)), c1 = ref.c1 + int(scalarOf(cols, ctx));
    const h = height == null ? ref.h : int(scalarOf(height, ctx));
    const w = width == null ? ref.w : int(scalarOf(width, ctx));
    if (h < 1 || w < 1 || r1 < 0 || c1 < 0 || r1 + h > ZQX.MAXR || c1 + w > ZQX.MAXC) throw E.ref;
    return new Ref(ref.s, r1, c1, r1 + h - 1, c1 + w - 1, ref.book);
  }

  // Text that is exactly one reference, or one name whose value is a reference.
  function indirect([text, a1], ctx) {
    if (a1 != null && !bool(scalarOf(a1, ctx))) throw UNSUP;
    const toks = ZQX.tokenize(str(scalarOf(text, ctx)).trim());
    if (toks.length !== 1) throw E.ref;
    const tok = toks[0];
    if (tok.t === 'ref' && tok.ref.kind !== 'bad') return ZQX.evalNode({ t: 'ref', ref: tok.ref }, ctx);
    if (tok.t !== 'name') throw E.ref;
    let v;
    try {
      v = ZQX.evalNode({ t: 'name', v: tok.v }, ctx);
    } catch (e) {
      if (isErr(e)) throw E.ref;
      throw e;
    }
    if (!isRef(v)) throw E.ref;
    return v;
  }

  const MAX_ROWS_LISTED = 100000;

  function position(args, ctx, rows) {
    if (!args.length) return (rows ? ctx.r : ctx.c) + 1;
    const ref = args[0];
    if (!isRef(ref)) throw E.val;
    if (ref.single) return (rows ? ref.r1 : ref.c1) + 1;
    const lo = rows ? ref.r1 : ref.c1;
    const hi = Math.min(rows ? ref.r2 : ref.c2, lo + (rows ? MAX_ROWS_LISTED : ZQX.MAXC) - 1);
    const list = [];
    for (let k = lo; k <= hi; k++) list.push(k + 1);
    return rows ? list.map((n) => [n]) : [list];
  }

  // ADDRESS's abs argument: the dollar before the column and before the row; the a1 argument is
  // ignored.
  const DOLLARS = { 1: ['$', '$'], 2: ['', '$'], 3: ['$', ''], 4: ['', ''] };

  function address([row, col, abs, , sheet]) {
    const r = int(row), c = int(col);
    const kind = abs === null ? 1 : int(abs);
    if (r < 1 || c < 1 || r > ZQX.MAXR || c > ZQX.MAXC || !DOLLARS[kind]) throw E.val;
    const [dc, dr] = DOLLARS[kind];
    const cellText = dc + ZQX.colName(c - 1) + dr + r;
    return sheet === null ? cellText : ZQX.quoteSheet(str(sheet)) + '!' + cellText;
  }

  // No link is opened from a cell: the cell shows the name, or the link's text.
  function hyperlink([link, name], ctx, nodes) {
    if (given(nodes, 1)) return scalarOf(name, ctx);
    return str(scalarOf(link, ctx));
  }

  ZQX.defineFunctions(FUNCTIONS);
})();
