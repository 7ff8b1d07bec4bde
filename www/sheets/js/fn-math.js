/* Worksheet functions: sums, rounding, arithmetic, trigonometry, random numbers, number bases and
 * Roman numerals. Adds to ZQX.FN the names of the table below. Needs fn-base.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const { E, ANY, num, str, int, nums, matrix, useSize, isErr, numFn, lift, sig15, roundWith, roundDigits,
    isRef, matchedValues, maskedValues, occupied, valueAt } = ZQX;

  // name → [implementation, fewest arguments, most arguments]
  const FUNCTIONS = {
    SUM: [sum, 1, ANY],
    SUMSQ: [sumsq, 1, ANY],
    PRODUCT: [product, 1, ANY],
    SUMIF: [sumif, 2, 3],
    SUMIFS: [sumifs, 3, ANY],
    SUMPRODUCT: [sumproduct, 1, ANY],
    ROUND: [numFn(([n, d]) => roundDigits(num(n), num(d)), 2), 2, 2],
    ROUNDUP: [numFn(([n, d]) => roundWith(num(n), num(d), Math.ceil), 2), 2, 2],
    ROUNDDOWN: [numFn(([n, d]) => roundWith(num(n), num(d), Math.floor), 2), 2, 2],
    TRUNC: [numFn(([n, d]) => roundWith(num(n), num(d), Math.floor), 2), 1, 2],
    INT: [numFn(([n]) => Math.floor(num(n))), 1, 1],
    MOD: [numFn(mod, 2), 2, 2],
    QUOTIENT: [numFn(quotient, 2), 2, 2],
    ABS: [numFn(([n]) => Math.abs(num(n))), 1, 1],
    SIGN: [numFn(([n]) => Math.sign(num(n)) || 0), 1, 1],
    EXP: [numFn(([n]) => Math.exp(num(n))), 1, 1],
    SQRT: [numFn(sqrt), 1, 1],
    LN: [numFn(([n]) => Math.log(positive(n))), 1, 1],
    LOG10: [numFn(([n]) => Math.log10(positive(n))), 1, 1],
    LOG: [numFn(log, 2), 1, 2],
    POWER: [numFn(power, 2), 2, 2],
    PI: [() => Math.PI, 0, 0],
    RAND: [() => Math.random(), 0, 0],
    RANDBETWEEN: [numFn(randBetween, 2), 2, 2],
    CEILING: [numFn(ceiling, 2), 1, 2],
    FLOOR: [numFn(floor, 2), 1, 2],
    'CEILING.MATH': [numFn(ceilingMath, 3), 1, 3],
    'CEILING.PRECISE': [numFn(ceilingMath, 3), 1, 3],
    'ISO.CEILING': [numFn(ceilingMath, 3), 1, 3],
    'FLOOR.MATH': [numFn(floorMath, 3), 1, 3],
    'FLOOR.PRECISE': [numFn(floorMath, 3), 1, 3],
    MROUND: [numFn(mround, 2), 2, 2],
    EVEN: [numFn(([n]) => awayFromZero(num(n), (x) => Math.ceil(x / 2) * 2)), 1, 1],
    ODD: [numFn(([n]) => awayFromZero(num(n), (x) => Math.ceil((x - 1) / 2) * 2 + 1)), 1, 1],
    FACT: [numFn(fact), 1, 1],
    COMBIN: [numFn(combin, 2), 2, 2],
    PERMUT: [numFn(permut, 2), 2, 2],
    GCD: [gcdOf, 1, ANY],
    LCM: [lcmOf, 1, ANY],
    DEGREES: [trig((x) => (x * 180) / Math.PI), 1, 1],
    RADIANS: [trig((x) => (x * Math.PI) / 180), 1, 1],
    SIN: [trig(Math.sin), 1, 1],
    COS: [trig(Math.cos), 1, 1],
    TAN: [trig(Math.tan), 1, 1],
    ASIN: [trig(Math.asin), 1, 1],
    ACOS: [trig(Math.acos), 1, 1],
    ATAN: [trig(Math.atan), 1, 1],
    SINH: [trig(Math.sinh), 1, 1],
    COSH: [trig(Math.cosh), 1, 1],
    TANH: [trig(Math.tanh), 1, 1],
    ATAN2: [numFn(atan2, 2), 2, 2],
    DEC2BIN: [lift(dec2bin, 2), 1, 2],
    BIN2DEC: [numFn(([t]) => fromBase(t, 2, /^[01]{1,10}$/)), 1, 1],
    DEC2HEX: [lift(dec2hex, 2), 1, 2],
    HEX2DEC: [numFn(([t]) => fromBase(t, 16, /^[0-9a-f]{1,10}$/i)), 1, 1],
    ROMAN: [lift(roman), 1, 1],
    ARABIC: [numFn(arabic), 1, 1],
  };

  // ---- sums ----
  const total = (list) => list.reduce((a, b) => a + b, 0);

  function sum(args) {
    return total(nums(args));
  }

  function sumsq(args) {
    return total(nums(args).map((x) => x * x));
  }

  function product(args) {
    const list = nums(args);
    return list.length ? list.reduce((a, b) => a * b, 1) : 0;
  }

  // Numbers of the matched cells; an error among them is thrown.
  function sumThrowing(values) {
    let s = 0;
    for (const v of values) {
      if (isErr(v)) throw v;
      if (typeof v === 'number') s += v;
    }
    return s;
  }

  function sumif([range, crit, values], ctx) {
    return sumThrowing(matchedValues(range, crit, values, ctx));
  }

  function sumifs([values, ...rest]) {
    return sumThrowing(maskedValues(values, rest));
  }

  const cell = (m, i, j) => (m[i] !== undefined && m[i][j] !== undefined ? m[i][j] : null);
  const dims = (m) => [m.length, m.length ? m[0].length : 0];

  function sumproduct(args) {
    const lead = args[0];
    const offs = isRef(lead) ? occupied(args, lead.h, lead.w) : null;
    if (offs) return sparseSumproduct(args, offs);
    let mats = args.map((a) => matrix(a));
    const [h0, w0] = dims(mats[0]);
    if (mats.some((m) => dims(m)[0] !== h0 || dims(m)[1] !== w0)) {
      if (!args.every((a) => isRef(a) && a.h === lead.h && a.w === lead.w)) throw E.val;
      const sizes = args.map(useSize);
      const h = Math.max(...sizes.map((s) => s.h)), w = Math.max(...sizes.map((s) => s.w));
      mats = args.map((a) => matrix(a, h, w));
    }
    const [h, w] = dims(mats[0]);
    let s = 0;
    for (let i = 0; i < h; i++) {
      for (let j = 0; j < w; j++) s += productAt(mats.map((m) => cell(m, i, j)));
    }
    return s;
  }

  // Large areas of references: only positions where a cell exists can add anything, in the same
  // order (row by row) as the whole area, so the first error met is the same.
  function sparseSumproduct(args, offs) {
    const lead = args[0];
    if (!args.every((a) => a.h === lead.h && a.w === lead.w)) throw E.val;
    const w = lead.w;
    let s = 0;
    for (const o of offs) {
      const i = Math.floor(o / w), j = o - i * w;
      s += productAt(args.map((a) => valueAt(a, i, j)));
    }
    return s;
  }

  // The product of one position's values: text, booleans and empties count as 0; an error is thrown.
  function productAt(values) {
    let p = 1;
    for (const v of values) {
      if (isErr(v)) throw v;
      p *= typeof v === 'number' ? v : 0;
    }
    return p;
  }

  // ---- arithmetic ----
  function mod([a, b]) {
    const n = num(a), d = num(b);
    if (d === 0) throw E.div;
    const r = n - d * Math.floor(n / d);
    return Math.abs(r) < 1e-12 ? 0 : toDigitsOf(r, Math.max(Math.abs(n), Math.abs(r)));
  }

  // r rounded to 15 significant digits counted at the magnitude of the dividend (or of r when that is
  // larger), so that the digits lost in n − d × floor(n / d) do not show: MOD(5.1, 1) is 0.1, not
  // 0.0999999999999996.
  function toDigitsOf(r, size) {
    const k = 14 - Math.floor(Math.log10(size));
    const p = 10 ** Math.abs(k);
    return k >= 0 ? Math.round(r * p) / p : Math.round(r / p) * p;
  }

  function quotient([a, b]) {
    const n = num(a), d = num(b);
    if (d === 0) throw E.div;
    return Math.trunc(n / d) || 0;
  }

  function sqrt([v]) {
    const n = num(v);
    if (n < 0) throw E.num;
    return Math.sqrt(n);
  }

  function positive(v) {
    const n = num(v);
    if (n <= 0) throw E.num;
    return n;
  }

  function log([v, b]) {
    const n = positive(v);
    if (b === null) return Math.log10(n);
    const base = positive(b);
    if (base === 1) throw E.div;
    return Math.log(n) / Math.log(base);
  }

  function power([a, b]) {
    const x = num(a), y = num(b);
    if (x === 0 && y === 0) throw E.num;
    if (x === 0 && y < 0) throw E.div;
    return Math.pow(x, y);
  }

  function randBetween([a, b]) {
    const lo = Math.ceil(num(a)), hi = Math.floor(num(b));
    if (lo > hi) throw E.num;
    return lo + Math.floor(Math.random() * (hi - lo + 1));
  }

  // ---- rounding to multiples ----
  const orOne = (s) => (s === null ? 1 : num(s));

  function ceiling([a, b]) {
    const n = num(a), s = orOne(b);
    if (s === 0) return 0;
    if (n > 0 && s < 0) throw E.num;
    return Math.ceil(sig15(n / s)) * s || 0;
  }

  function floor([a, b]) {
    const n = num(a), s = orOne(b);
    if (s === 0) throw E.div;
    if (n > 0 && s < 0) throw E.num;
    return Math.floor(sig15(n / s)) * s || 0;
  }

  function stepOf(b) {
    const s = b === null ? 0 : Math.abs(num(b));
    return s === 0 ? 1 : s;
  }

  const modeSet = (m) => m !== null && num(m) !== 0;

  function ceilingMath([a, b, m]) {
    const n = num(a), s = stepOf(b);
    const q = sig15(n / s);
    return (n < 0 && modeSet(m) ? Math.floor(q) : Math.ceil(q)) * s || 0;
  }

  function floorMath([a, b, m]) {
    const n = num(a), s = stepOf(b);
    const q = sig15(n / s);
    return (n < 0 && modeSet(m) ? Math.ceil(q) : Math.floor(q)) * s || 0;
  }

  function mround([a, b]) {
    const n = num(a), s = num(b);
    if (s === 0 || n === 0) return 0;
    if ((n > 0) !== (s > 0)) throw E.num;
    const q = Math.abs(n / s);
    const r = (q - Math.floor(q) >= 0.5 ? Math.floor(q) + 1 : Math.floor(q)) * Math.abs(s);
    const x = Math.abs(r) < 1e21 ? Number(r.toFixed(10)) : r;
    return n < 0 ? -x : x;
  }

  function awayFromZero(n, up) {
    const r = up(Math.abs(n));
    return n < 0 ? -r : r;
  }

  // ---- counting ----
  function fact([v]) {
    const n = Math.floor(num(v));
    if (n < 0) throw E.num;
    let r = 1;
    for (let i = 2; i <= n && Number.isFinite(r); i++) r *= i;
    return r;
  }

  function pairOf(a, b) {
    const n = Math.floor(num(a)), k = Math.floor(num(b));
    if (n < 0 || k < 0 || k > n) throw E.num;
    return [n, k];
  }

  function combin([a, b]) {
    const [n, k0] = pairOf(a, b);
    const k = Math.min(k0, n - k0);
    let r = 1;
    for (let i = 1; i <= k && Number.isFinite(r); i++) r = (r * (n - k + i)) / i;
    return Math.round(r);
  }

  function permut([a, b]) {
    const [n, k] = pairOf(a, b);
    let r = 1;
    for (let i = 0; i < k && Number.isFinite(r); i++) r *= n - i;
    return r;
  }

  function wholeNums(args) {
    return nums(args).map((x) => {
      const n = Math.floor(x);
      if (n < 0) throw E.num;
      return n;
    });
  }

  function gcd2(a, b) {
    while (b) [a, b] = [b, a % b];
    return a;
  }

  function gcdOf(args) {
    return wholeNums(args).reduce(gcd2, 0);
  }

  function lcmOf(args) {
    const list = wholeNums(args);
    if (list.some((n) => n === 0)) return 0;
    const r = list.reduce((a, b) => (a / gcd2(a, b)) * b, 1);
    if (!Number.isFinite(r)) throw E.num;
    return r;
  }

  // ---- trigonometry ----
  function trig(fn) {
    return numFn(([v]) => fn(num(v)));
  }

  function atan2([a, b]) {
    const x = num(a), y = num(b);
    if (x === 0 && y === 0) throw E.div;
    return Math.atan2(y, x);
  }

  // ---- number bases ----
  // Pads to `places` when given: fewer places than digits, or a negative count, is #NUM!.
  function pad(digits, places) {
    if (places === null) return digits;
    const p = Math.trunc(num(places));
    if (p < digits.length || p > 10) throw E.num;
    return digits.padStart(p, '0');
  }

  function dec2bin([v, places]) {
    const n = int(v);
    if (n < -512 || n > 511) throw E.num;
    return n < 0 ? (1024 + n).toString(2) : pad(n.toString(2), places);
  }

  function dec2hex([v, places]) {
    const n = int(v);
    const half = 2 ** 39;
    if (n < -half || n >= half) throw E.num;
    return n < 0 ? (2 * half + n).toString(16).toUpperCase() : pad(n.toString(16).toUpperCase(), places);
  }

  // Ten digits with the top bit set are negative (two's complement of that width).
  function fromBase(t, base, re) {
    const s = str(t);
    if (!re.test(s)) throw E.num;
    const n = parseInt(s, base);
    const top = base ** 10;
    return s.length === 10 && n >= top / 2 ? n - top : n;
  }

  // ---- Roman numerals ----
  const ROMAN = [[1000, 'M'], [900, 'CM'], [500, 'D'], [400, 'CD'], [100, 'C'], [90, 'XC'], [50, 'L'],
    [40, 'XL'], [10, 'X'], [9, 'IX'], [5, 'V'], [4, 'IV'], [1, 'I']];
  const LETTERS = { I: 1, V: 5, X: 10, L: 50, C: 100, D: 500, M: 1000 };

  function roman([v]) {
    let n = int(v);
    if (n < 0 || n > 3999) throw E.val;
    let out = '';
    for (const [k, s] of ROMAN) {
      while (n >= k) {
        out += s;
        n -= k;
      }
    }
    return out;
  }

  function arabic([t]) {
    const s = str(t).trim().toUpperCase();
    let n = 0;
    for (let i = 0; i < s.length; i++) {
      const k = LETTERS[s[i]];
      if (!k) throw E.val;
      n += i + 1 < s.length && LETTERS[s[i + 1]] > k ? -k : k;
    }
    return n;
  }

  ZQX.defineFunctions(FUNCTIONS);
})();
