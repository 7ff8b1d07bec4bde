/* Worksheet functions: counts, averages, extremes, conditional aggregates, spread, ranks, percentiles,
 * correlation and the SUBTOTAL and AGGREGATE dispatchers.
 * Adds to ZQX.FN the names of the table below. Needs fn-base.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const { E, UNSUP, ANY, num, int, nums, numOfText, scalarOf, criterion, refValues,
    allValues, isErr, isRef, flat, matchedValues, maskedValues } = ZQX;

  // name → [implementation, fewest arguments, most arguments]
  const FUNCTIONS = {
    AVERAGE: [(args) => mean(nums(args)), 1, ANY],
    AVERAGEA: [(args) => mean(nums(args, { a: true })), 1, ANY],
    MIN: [(args) => least(nums(args)), 1, ANY],
    MAX: [(args) => most(nums(args)), 1, ANY],
    MINA: [(args) => least(nums(args, { a: true })), 1, ANY],
    MAXA: [(args) => most(nums(args, { a: true })), 1, ANY],
    COUNT: [count, 1, ANY],
    COUNTA: [counta, 1, ANY],
    COUNTBLANK: [countblank, 1, 1],
    COUNTIF: [countif, 2, 2],
    COUNTIFS: [countifs, 2, ANY],
    AVERAGEIF: [([r, c, v], ctx) => mean(numbersThrowing(matchedValues(r, c, v, ctx))), 2, 3],
    AVERAGEIFS: [([v, ...rest]) => mean(numbersOf(maskedValues(v, rest))), 3, ANY],
    MAXIFS: [([v, ...rest]) => most(numbersOf(maskedValues(v, rest))), 3, ANY],
    MINIFS: [([v, ...rest]) => least(numbersOf(maskedValues(v, rest))), 3, ANY],
    MEDIAN: [(args) => median(nums(args)), 1, ANY],
    MODE: [mode, 1, ANY],
    'MODE.SNGL': [mode, 1, ANY],
    STDEV: [(args) => Math.sqrt(variance(nums(args), true)), 1, ANY],
    'STDEV.S': [(args) => Math.sqrt(variance(nums(args), true)), 1, ANY],
    STDEVP: [(args) => Math.sqrt(variance(nums(args), false)), 1, ANY],
    'STDEV.P': [(args) => Math.sqrt(variance(nums(args), false)), 1, ANY],
    VAR: [(args) => variance(nums(args), true), 1, ANY],
    'VAR.S': [(args) => variance(nums(args), true), 1, ANY],
    VARP: [(args) => variance(nums(args), false), 1, ANY],
    'VAR.P': [(args) => variance(nums(args), false), 1, ANY],
    LARGE: [([a, k], ctx) => kth(nums([a]), k, ctx, true), 2, 2],
    SMALL: [([a, k], ctx) => kth(nums([a]), k, ctx, false), 2, 2],
    RANK: [(args, ctx) => rank(args, ctx, false), 2, 3],
    'RANK.EQ': [(args, ctx) => rank(args, ctx, false), 2, 3],
    'RANK.AVG': [(args, ctx) => rank(args, ctx, true), 2, 3],
    PERCENTILE: [([a, p], ctx) => percentileInc(nums([a]), scalarNum(p, ctx)), 2, 2],
    'PERCENTILE.INC': [([a, p], ctx) => percentileInc(nums([a]), scalarNum(p, ctx)), 2, 2],
    'PERCENTILE.EXC': [([a, p], ctx) => percentileExc(nums([a]), scalarNum(p, ctx)), 2, 2],
    QUARTILE: [([a, q], ctx) => quartileInc(nums([a]), scalarNum(q, ctx)), 2, 2],
    'QUARTILE.INC': [([a, q], ctx) => quartileInc(nums([a]), scalarNum(q, ctx)), 2, 2],
    'QUARTILE.EXC': [([a, q], ctx) => quartileExc(nums([a]), scalarNum(q, ctx)), 2, 2],
    GEOMEAN: [geomean, 1, ANY],
    HARMEAN: [harmean, 1, ANY],
    AVEDEV: [avedev, 1, ANY],
    DEVSQ: [(args) => devsq(someNums(args)), 1, ANY],
    CORREL: [([a, b]) => correl(paired(a, b)), 2, 2],
    PEARSON: [([a, b]) => correl(paired(a, b)), 2, 2],
    SLOPE: [([ys, xs]) => line(paired(xs, ys)).slope, 2, 2],
    INTERCEPT: [([ys, xs]) => line(paired(xs, ys)).intercept, 2, 2],
    FORECAST: [forecast, 3, 3],
    'FORECAST.LINEAR': [forecast, 3, 3],
    SUBTOTAL: [subtotal, 2, ANY],
    AGGREGATE: [aggregate, 3, ANY],
  };

  // ---- basic aggregates ----
  const total = (list) => list.reduce((a, b) => a + b, 0);

  function mean(list) {
    if (!list.length) throw E.div;
    return total(list) / list.length;
  }

  const least = (list) => (list.length ? list.reduce((a, b) => (b < a ? b : a)) : 0);
  const most = (list) => (list.length ? list.reduce((a, b) => (b > a ? b : a)) : 0);

  const scalarNum = (v, ctx) => num(scalarOf(v, ctx));

  const numbersOf = (values) => values.filter((v) => typeof v === 'number');

  function numbersThrowing(values) {
    for (const v of values) if (isErr(v)) throw v;
    return numbersOf(values);
  }

  // Numbers for functions that have no answer without any: none is #NUM!.
  function someNums(args) {
    const list = nums(args);
    if (!list.length) throw E.num;
    return list;
  }

  // ---- counting ----
  function count(args) {
    let n = 0;
    for (const a of args) {
      if (isRef(a) || Array.isArray(a)) {
        for (const v of allValues([a])) if (typeof v === 'number') n++;
      } else if (typeof a === 'number' || typeof a === 'boolean' || (typeof a === 'string' && numOfText(a) !== null)) {
        n++;
      }
    }
    return n;
  }

  // Empty text counts in an array and as a typed argument, but not in a reference.
  function counta(args) {
    let n = 0;
    for (const a of args) {
      if (isRef(a)) {
        for (const v of refValues(a)) if (v != null && v !== '') n++;
      } else if (Array.isArray(a)) {
        for (const v of flat(a)) if (v != null) n++;
      } else if (a != null) {
        n++;
      }
    }
    return n;
  }

  function countblank([range]) {
    if (!isRef(range)) throw E.val;
    return range.h * range.w - counta([range]);
  }

  // Positions not read are empty; they count when the criteria match an empty cell.
  function countif([range, crit], ctx) {
    const test = criterion(scalarOf(crit, ctx));
    const matched = matchedValues(range, test, null, ctx);
    return matched.length + (test(null) ? matched.unread : 0);
  }

  function countifs(args) {
    if (args.length % 2) throw E.val;
    const tests = [];
    for (let k = 0; k < args.length; k += 2) tests.push(args[k], criterion(scalarOf(args[k + 1])));
    const matched = maskedValues(args[0], tests);
    return matched.length + (tests.every((t, k) => k % 2 === 0 || t(null)) ? matched.unread : 0);
  }

  // ---- middle and spread ----
  const sorted = (list) => list.slice().sort((a, b) => a - b);

  function median(list) {
    if (!list.length) throw E.num;
    const s = sorted(list), h = s.length >> 1;
    return s.length % 2 ? s[h] : (s[h - 1] + s[h]) / 2;
  }

  // The value that first reaches the highest count, which must be at least 2.
  function mode(args) {
    const counts = new Map();
    let best = null, top = 1;
    for (const x of nums(args)) {
      const c = (counts.get(x) || 0) + 1;
      counts.set(x, c);
      if (c > top) {
        top = c;
        best = x;
      }
    }
    if (best === null) throw E.na;
    return best;
  }

  function devsq(list) {
    const m = total(list) / list.length;
    return total(list.map((x) => (x - m) * (x - m)));
  }

  function variance(list, sample) {
    const n = list.length;
    if (n < (sample ? 2 : 1)) throw E.div;
    return devsq(list) / (sample ? n - 1 : n);
  }

  function geomean(args) {
    const list = someNums(args);
    if (list.some((x) => x <= 0)) throw E.num;
    return Math.exp(total(list.map(Math.log)) / list.length);
  }

  function harmean(args) {
    const list = someNums(args);
    if (list.some((x) => x <= 0)) throw E.num;
    return list.length / total(list.map((x) => 1 / x));
  }

  function avedev(args) {
    const list = someNums(args);
    const m = total(list) / list.length;
    return total(list.map((x) => Math.abs(x - m))) / list.length;
  }

  // ---- order statistics ----
  function kth(list, k, ctx, largest) {
    const n = Math.ceil(scalarNum(k, ctx));
    if (n < 1 || n > list.length) throw E.num;
    const s = sorted(list);
    return largest ? s[s.length - n] : s[n - 1];
  }

  function rank([x, ref, order], ctx, average) {
    const v = scalarNum(x, ctx);
    const list = nums([ref]);
    if (!list.includes(v)) throw E.na;
    const up = order != null && scalarNum(order, ctx) !== 0;
    const before = list.filter((y) => (up ? y < v : y > v)).length;
    return average ? before + 1 + (list.filter((y) => y === v).length - 1) / 2 : before + 1;
  }

  // Linear interpolation at position h of the sorted numbers.
  function at(s, h) {
    const lo = Math.floor(h);
    return lo + 1 < s.length ? s[lo] + (h - lo) * (s[lo + 1] - s[lo]) : s[lo];
  }

  function percentileInc(list, p) {
    if (!list.length || p < 0 || p > 1) throw E.num;
    return at(sorted(list), p * (list.length - 1));
  }

  function percentileExc(list, p) {
    const n = list.length;
    const h = p * (n + 1) - 1;
    if (!n || h < 0 || h > n - 1) throw E.num;
    return at(sorted(list), h);
  }

  function quartileInc(list, q) {
    const k = Math.trunc(q);
    if (k < 0 || k > 4) throw E.num;
    return percentileInc(list, k / 4);
  }

  function quartileExc(list, q) {
    const k = Math.trunc(q);
    if (k < 1 || k > 3) throw E.num;
    return percentileExc(list, k / 4);
  }

  // ---- pairs: correlation and the least-squares line ----
  // Both sides flattened; positions where both hold numbers.
  function paired(xs, ys) {
    const a = flat(xs), b = flat(ys);
    if (a.length !== b.length) throw E.na;
    const x = [], y = [];
    for (let i = 0; i < a.length; i++) {
      if (typeof a[i] === 'number' && typeof b[i] === 'number') {
        x.push(a[i]);
        y.push(b[i]);
      }
    }
    return { x, y };
  }

  function moments({ x, y }) {
    const n = x.length;
    if (!n) throw E.div;
    const mx = total(x) / n, my = total(y) / n;
    let sxx = 0, syy = 0, sxy = 0;
    for (let i = 0; i < n; i++) {
      sxx += (x[i] - mx) * (x[i] - mx);
      syy += (y[i] - my) * (y[i] - my);
      sxy += (x[i] - mx) * (y[i] - my);
    }
    return { mx, my, sxx, syy, sxy };
  }

  function correl(p) {
    const m = moments(p);
    if (m.sxx === 0 || m.syy === 0) throw E.div;
    return m.sxy / Math.sqrt(m.sxx * m.syy);
  }

  function line(p) {
    const m = moments(p);
    if (m.sxx === 0) throw E.div;
    const slope = m.sxy / m.sxx;
    return { slope, intercept: m.my - slope * m.mx };
  }

  function forecast([x, ys, xs], ctx) {
    const v = scalarNum(x, ctx);
    const l = line(paired(xs, ys));
    return l.intercept + l.slope * v;
  }

  // ---- SUBTOTAL and AGGREGATE ----
  // Function numbers 1-11 over the argument list; opts as for nums (skipErr).
  const BY_NUMBER = {
    1: (args, o) => mean(nums(args, o)),
    2: (args) => count(args),
    3: (args) => counta(args),
    4: (args, o) => most(nums(args, o)),
    5: (args, o) => least(nums(args, o)),
    6: (args, o) => {
      const list = nums(args, o);
      return list.length ? list.reduce((a, b) => a * b, 1) : 0;
    },
    7: (args, o) => Math.sqrt(variance(nums(args, o), true)),
    8: (args, o) => Math.sqrt(variance(nums(args, o), false)),
    9: (args, o) => total(nums(args, o)),
    10: (args, o) => variance(nums(args, o), true),
    11: (args, o) => variance(nums(args, o), false),
  };

  function subtotal([k, ...refs], ctx) {
    const n = int(scalarOf(k, ctx));
    const fn = (n >= 1 && n <= 11) || (n >= 101 && n <= 111) ? BY_NUMBER[n % 100] : null;
    if (!fn) throw E.val;
    return fn(refs, {});
  }

  const SKIP_ERRORS = [2, 3, 6, 7];

  function aggregate([k, options, ...rest], ctx) {
    const n = int(scalarOf(k, ctx));
    const opt = int(scalarOf(options, ctx));
    if (opt < 0 || opt > 7) throw E.val;
    const o = { skipErr: SKIP_ERRORS.includes(opt) };
    if (BY_NUMBER[n]) return BY_NUMBER[n](rest, o);
    if (n === 12) return median(nums(rest, o));
    if (n < 14 || n > 17) throw UNSUP;
    if (rest.length < 2) throw E.val;
    const list = nums([rest[0]], o);
    const arg = rest[1];
    switch (n) {
      case 14: return kth(list, arg, ctx, true);
      case 15: return kth(list, arg, ctx, false);
      case 16: return percentileInc(list, scalarNum(arg, ctx));
      default: return quartileInc(list, scalarNum(arg, ctx));
    }
  }

  ZQX.defineFunctions(FUNCTIONS);
})();
