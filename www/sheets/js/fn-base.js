/* Function library groundwork: how the group scripts declare their worksheet functions, and the
 * rounding, number checks and small readers several groups share.
 * Adds to ZQX: defineFunctions, ANY, numFn, finiteNum, sig15, roundWith, roundDigits, flat, d1904Of,
 * isRef, given, matchedValues, maskedValues, transpose.
 * A group script lists its functions in one table: name → [implementation, fewest arguments, most
 * arguments (ANY for no limit), 'lazy' when it takes the argument nodes]. A call with another number
 * of arguments is #VALUE!. Needs eval.js and evalhelp.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const { E, Ref, lift, matrix, scalarOf, criterion, ifsMask, sameSizes, useSize, occupied, valueAt } = ZQX;

  const ANY = Infinity;

  function defineFunctions(table) {
    for (const name of Object.keys(table)) {
      const [f, min, max, kind] = table[name];
      ZQX.FN[name] = {
        f(args, ctx, nodes) {
          if (args.length < min || args.length > max) throw E.val;
          return f(args, ctx, nodes);
        },
        lazy: kind === 'lazy',
      };
    }
  }

  // A number that is not finite is #NUM!; other values pass.
  function finiteNum(v) {
    if (typeof v === 'number' && !Number.isFinite(v)) throw E.num;
    return v;
  }

  // An element-wise function whose numeric results must be finite.
  function numFn(fn, arity) {
    return lift((a, ctx) => finiteNum(fn(a, ctx)), arity);
  }

  const sig15 = (x) => (Number.isFinite(x) && x !== 0 ? Number(x.toPrecision(15)) : x);

  const scaleBy = (x, d) => (d >= 0 ? x * 10 ** d : x / 10 ** -d);
  const unscale = (x, d) => (d >= 0 ? x / 10 ** d : x * 10 ** -d);

  // |n| × 10^d rounded to 15 significant digits, turned whole by `how`, scaled back with n's sign.
  // Past 2^52 a double is already whole.
  function roundWith(n, d, how) {
    d = Math.max(-400, Math.min(400, Math.trunc(d)));
    const scaled = scaleBy(Math.abs(n), d);
    if (!Number.isFinite(scaled)) return n;
    const x = sig15(scaled);
    const r = x >= 2 ** 52 ? x : how(x);
    if (r === 0) return 0;
    const back = unscale(r, d);
    return n < 0 ? -back : back;
  }

  // Halves away from zero: the fraction is exact once subtracted from the whole part.
  const halfUp = (x) => {
    const f = Math.floor(x);
    return x - f >= 0.5 ? f + 1 : f;
  };
  const roundDigits = (n, d) => roundWith(n, d, halfUp);

  const flat = (v) => [].concat(...matrix(v));

  const d1904Of = (ctx) => !!(ctx && ctx.book && ctx.book.d1904);

  const isRef = (v) => v instanceof Ref;

  // Whether argument i was written with something in it (F(1,) leaves the second one empty).
  const given = (nodes, i) => !!nodes && i < nodes.length && nodes[i].t !== 'miss';

  const cell = (m, i, j) => (m[i] !== undefined && m[i][j] !== undefined ? m[i][j] : null);

  // Positions of a reference's full size that were not read: all empty. 0 for arrays and values.
  const unreadOf = (lead, read) => (lead instanceof Ref ? lead.h * lead.w - read : 0);

  // SUMIF, AVERAGEIF and COUNTIF: the values beside the cells of `range` that meet the criterion (a
  // value or a test), within the range's used size; `values` (the range itself when null) is read at
  // that size from its top-left corner. The list's `unread` counts the positions of the range that
  // were not looked at because they are empty in both (a criterion matching empties matches them).
  function matchedValues(range, crit, values, ctx) {
    const { h, w } = useSize(range);
    const test = typeof crit === 'function' ? crit : criterion(scalarOf(crit, ctx));
    const out = [];
    const offs = occupied(values == null ? [range] : [range, values], h, w);
    if (offs) {
      for (const o of offs) {
        const i = Math.floor(o / w), j = o - i * w;
        const v = valueAt(range, i, j);
        if (test(v)) out.push(values == null ? v : valueAt(values, i, j));
      }
      out.unread = unreadOf(range, offs.length);
      return out;
    }
    const keys = matrix(range, h, w);
    const vals = values == null ? keys : matrix(values, h, w);
    for (let i = 0; i < h; i++) {
      for (let j = 0; j < w; j++) if (test(cell(keys, i, j))) out.push(cell(vals, i, j));
    }
    out.unread = unreadOf(range, h * w);
    return out;
  }

  // The *IFS functions: the values of `values` where every (range, criterion) pair of `rest` holds;
  // `unread` as for matchedValues, counted on `values`.
  function maskedValues(values, rest) {
    if (rest.length % 2) throw E.val;
    const { h, w } = useSize(values);
    const pairs = [];
    for (let k = 0; k < rest.length; k += 2) pairs.push([rest[k], rest[k + 1]]);
    const out = [];
    const offs = occupied([values, ...pairs.map((p) => p[0])], h, w);
    if (offs) {
      sameSizes(pairs, values);
      const tests = pairs.map(([, crit]) => (typeof crit === 'function' ? crit : criterion(scalarOf(crit))));
      for (const o of offs) {
        const i = Math.floor(o / w), j = o - i * w;
        if (tests.every((test, p) => test(valueAt(pairs[p][0], i, j)))) out.push(valueAt(values, i, j));
      }
      out.unread = unreadOf(values, offs.length);
      return out;
    }
    const mask = ifsMask(pairs, h, w, values);
    const vals = matrix(values, h, w);
    for (let i = 0; i < h; i++) {
      for (let j = 0; j < w; j++) if (mask[i][j]) out.push(cell(vals, i, j));
    }
    out.unread = unreadOf(values, h * w);
    return out;
  }

  // Rows and columns swapped.
  function transpose(m) {
    const h = m.length, w = h ? m[0].length : 0;
    const out = [];
    for (let j = 0; j < w; j++) {
      const row = [];
      for (let i = 0; i < h; i++) row.push(m[i][j]);
      out.push(row);
    }
    return out;
  }

  Object.assign(ZQX, {
    defineFunctions, ANY, numFn, finiteNum, sig15, roundWith, roundDigits, flat, d1904Of, isRef, given,
    matchedValues, maskedValues, transpose,
  });
})();
