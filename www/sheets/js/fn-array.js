/* Worksheet functions whose result is an array that spills into the neighbouring cells: sequences,
 * distinct lines, sorting and filtering.
 * Adds to ZQX.FN the names of the table below. Needs fn-base.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const { E, ANY, num, bool, int, scalarOf, matrix, isErr, sortCmp, flat, given, transpose } = ZQX;

  // name → [implementation, fewest arguments, most arguments]
  const FUNCTIONS = {
    SEQUENCE: [sequence, 0, 4],
    UNIQUE: [unique, 1, 3],
    SORT: [sort, 1, 4],
    SORTBY: [sortby, 2, ANY],
    FILTER: [filter, 2, 3],
  };

  const MAX_VALUES = 1000000;

  const numArg = (v, dflt, ctx) => (v == null ? dflt : num(scalarOf(v, ctx)));
  const intArg = (v, dflt, ctx) => (v == null ? dflt : int(scalarOf(v, ctx)));
  const flagArg = (v, ctx) => v != null && bool(scalarOf(v, ctx));

  function sequence([rows, cols, start, step], ctx) {
    const h = intArg(rows, 1, ctx), w = intArg(cols, 1, ctx);
    const first = numArg(start, 1, ctx), by = numArg(step, 1, ctx);
    if (h < 1 || w < 1) throw E.calc;
    if (h * w > MAX_VALUES) throw E.num;
    const out = [];
    for (let i = 0; i < h; i++) {
      const row = [];
      for (let j = 0; j < w; j++) row.push(first + by * (i * w + j));
      out.push(row);
    }
    return out;
  }

  // Rows, or columns (as rows) when by_col is set; and back.
  const linesOf = (v, byCol) => (byCol ? transpose(matrix(v)) : matrix(v));
  const fromLines = (lines, byCol) => (byCol ? transpose(lines) : lines);

  // Lines compare by their values, text without regard to case.
  function lineKey(line) {
    return JSON.stringify(line.map((v) => {
      if (v === null) return 'z';
      if (isErr(v)) return 'e' + v.e;
      return typeof v === 'string' ? 's' + v.toLowerCase() : (typeof v)[0] + String(v);
    }));
  }

  function unique([arr, byCol, once], ctx) {
    const cols = flagArg(byCol, ctx);
    const lines = linesOf(arr, cols);
    const counts = new Map();
    const firsts = [];
    for (const line of lines) {
      const k = lineKey(line);
      if (!counts.has(k)) firsts.push([k, line]);
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    const kept = firsts.filter(([k]) => !flagArg(once, ctx) || counts.get(k) === 1).map(([, line]) => line);
    if (!kept.length) throw E.calc;
    return fromLines(kept, cols);
  }

  // A stable sort on one element of each line; a negative order reverses the whole comparison.
  function sort([arr, idx, order, byCol], ctx) {
    const cols = flagArg(byCol, ctx);
    const lines = linesOf(arr, cols);
    const k = intArg(idx, 1, ctx);
    if (k < 1 || k > lines[0].length) throw E.val;
    const sign = numArg(order, 1, ctx) < 0 ? -1 : 1;
    return fromLines(lines.slice().sort((a, b) => sign * sortCmp(a[k - 1], b[k - 1])), cols);
  }

  // Rows ordered by each key in turn (each flattened, one value per row); ties keep their order.
  function sortby([arr, ...rest], ctx) {
    const rows = matrix(arr);
    const keys = [];
    for (let i = 0; i < rest.length; i += 2) {
      const by = flat(rest[i]);
      if (by.length !== rows.length) throw E.val;
      keys.push([by, numArg(rest[i + 1], 1, ctx) < 0 ? -1 : 1]);
    }
    const order = rows.map((row, i) => i);
    order.sort((a, b) => {
      for (const [by, sign] of keys) {
        const c = sortCmp(by[a], by[b]);
        if (c) return sign * c;
      }
      return 0;
    });
    return order.map((i) => rows[i]);
  }

  // An include column as tall as the array keeps rows, an include row as wide keeps columns.
  function filter([arr, include, ifEmpty], ctx, nodes) {
    const m = matrix(arr), inc = matrix(include);
    const h = m.length, w = h ? m[0].length : 0;
    const ih = inc.length, iw = ih ? inc[0].length : 0;
    let kept;
    if (iw === 1 && ih === h) kept = m.filter((row, i) => bool(inc[i][0]));
    else if (ih === 1 && iw === w) kept = transpose(transpose(m).filter((col, j) => bool(inc[0][j])));
    else throw E.val;
    if (kept.length && kept[0].length) return kept;
    if (given(nodes, 2)) return ifEmpty;
    throw E.calc;
  }

  ZQX.defineFunctions(FUNCTIONS);
})();
