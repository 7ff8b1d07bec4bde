/* Worksheet functions: loans and annuities (payment, present and future value, periods, rate and the
 * interest and principal parts of a payment), net present value, internal rate of return, straight-line
 * depreciation and effective and nominal rates.
 * Adds to ZQX.FN the names of the table below. Needs fn-base.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const { E, ANY, num, nums, scalarOf, numFn } = ZQX;

  // name → [implementation, fewest arguments, most arguments]
  const FUNCTIONS = {
    PMT: [numFn((a) => pmt(...numbers(a)), 5), 3, 5],
    PV: [numFn(pv, 5), 3, 5],
    FV: [numFn((a) => fv(...numbers(a)), 5), 3, 5],
    NPER: [numFn(nper, 5), 3, 5],
    RATE: [numFn(rate, 6), 3, 6],
    IPMT: [numFn(ipmt, 6), 4, 6],
    PPMT: [numFn(ppmt, 6), 4, 6],
    NPV: [npv, 2, ANY],
    IRR: [irr, 1, 2],
    SLN: [numFn(sln, 3), 3, 3],
    EFFECT: [numFn(([r, n]) => (1 + num(r) / periods(n)) ** periods(n) - 1, 2), 2, 2],
    NOMINAL: [numFn(([r, n]) => periods(n) * ((1 + num(r)) ** (1 / periods(n)) - 1), 2), 2, 2],
  };

  // The arguments as numbers (missing ones 0); a type counts as 1 when it is not zero, so the last
  // of a five-argument list is read that way.
  function numbers(args) {
    const out = args.map((v) => num(v));
    if (out.length === 5) out[4] = out[4] ? 1 : 0;
    return out;
  }

  const MAX_STEPS = 100;
  const CLOSE = 1e-10;

  // (1 + r)^n and (1 + r)^n − 1, the second without the cancellation of subtracting 1 when r is small.
  function growth(r, n) {
    if (r <= -1) {
      const g = (1 + r) ** n;
      return [g, g - 1];
    }
    const e = n * Math.log1p(r);
    return [Math.exp(e), Math.expm1(e)];
  }

  function pmt(r, n, p, f, t) {
    if (n === 0) throw E.num;
    if (r === 0) return -(p + f) / n;
    const [g, g1] = growth(r, n);
    return (-r * (p * g + f)) / ((1 + r * t) * g1);
  }

  function fv(r, n, payment, p, t) {
    if (r === 0) return -(p + payment * n);
    const [g, g1] = growth(r, n);
    return -(p * g + (payment * (1 + r * t) * g1) / r);
  }

  function pv(args) {
    const [r, n, payment, f, t] = numbers(args);
    if (r === 0) return -(f + payment * n);
    const [q, q1] = growth(r, n);
    return -(f + (payment * (1 + r * t) * q1) / r) / q;
  }

  function nper(args) {
    const [r, payment, p, f, t] = numbers(args);
    if (r === 0) {
      if (payment === 0) throw E.num;
      return -(p + f) / payment;
    }
    const z = (payment * (1 + r * t)) / r;
    const x = (z - f) / (p + z);
    if (!(x > 0)) throw E.num;
    return Math.log(x) / Math.log(1 + r);
  }

  // Newton's method with a numerical slope; the guess defaults to 10%.
  function rate([n0, pmt0, pv0, fv0, t0, guess]) {
    const [n, payment, p, f, t] = numbers([n0, pmt0, pv0, fv0, t0]);
    const value = (r) => {
      if (r === 0) return p + payment * n + f;
      const [g, g1] = growth(r, n);
      return p * g + (payment * (1 + r * t) * g1) / r + f;
    };
    let r = guess === null ? 0.1 : num(guess);
    for (let i = 0; i < MAX_STEPS; i++) {
      const y = value(r);
      const slope = (value(r + 1e-7) - y) / 1e-7;
      if (slope === 0 || !Number.isFinite(slope)) throw E.num;
      const next = r - y / slope;
      if (!Number.isFinite(next)) throw E.num;
      if (Math.abs(next - r) < CLOSE) return next;
      r = next;
    }
    throw E.num;
  }

  // The interest part of payment `per`: the balance after per − 1 payments times the rate.
  function ipmt(args) {
    const [r, per, n, p, f, t0] = args.map((v) => num(v));
    const t = t0 ? 1 : 0;
    if (per < 1 || per > n) throw E.num;
    if (per === 1 && t === 1) return 0;
    const balance = fv(r, per - 1, pmt(r, n, p, f, t), p, t);
    return (t === 1 ? balance / (1 + r) : balance) * r;
  }

  function ppmt(args) {
    const [r, , n, p, f, t] = args.map((v) => num(v));
    return pmt(r, n, p, f, t ? 1 : 0) - ipmt(args);
  }

  function npv([r0, ...values], ctx) {
    const r = num(scalarOf(r0, ctx));
    if (r === -1) throw E.div;
    let s = 0;
    nums(values).forEach((v, i) => {
      s += v / (1 + r) ** (i + 1);
    });
    return ZQX.finiteNum(s);
  }

  // Newton's method on the net present value with its exact derivative.
  function irr([values, guess], ctx) {
    const list = nums([values]);
    let r = guess == null ? 0.1 : num(scalarOf(guess, ctx));
    for (let i = 0; i < MAX_STEPS; i++) {
      let y = 0, dy = 0;
      list.forEach((v, k) => {
        y += v / (1 + r) ** k;
        dy -= (k * v) / (1 + r) ** (k + 1);
      });
      if (dy === 0 || !Number.isFinite(dy) || !Number.isFinite(y)) throw E.num;
      const next = r - y / dy;
      if (!Number.isFinite(next)) throw E.num;
      if (Math.abs(next - r) < CLOSE) return next;
      r = next;
    }
    throw E.num;
  }

  function sln([cost, salvage, life]) {
    const n = num(life);
    if (n === 0) throw E.div;
    return (num(cost) - num(salvage)) / n;
  }

  function periods(v) {
    const n = Math.floor(num(v));
    if (n < 1) throw E.num;
    return n;
  }

  ZQX.defineFunctions(FUNCTIONS);
})();
