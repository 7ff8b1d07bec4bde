/* Worksheet functions: conditions and choices (IF and friends, which evaluate only the arguments they
 * need), logical combinations, and information about values, errors, formulas and sheets.
 * Adds to ZQX.FN the names of the table below. Needs fn-base.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const { E, ANY, num, bool, lift, scalarOf, matrix, allValues, isErr, isArrayLike, isRef, compare } = ZQX;

  // name → [implementation, fewest arguments, most arguments, 'lazy' for argument nodes]
  const FUNCTIONS = {
    IF: [ifFn, 1, 3, 'lazy'],
    IFS: [ifs, 2, ANY, 'lazy'],
    IFERROR: [(nodes, ctx) => replaceErrors(nodes, ctx, () => true), 2, 2, 'lazy'],
    IFNA: [(nodes, ctx) => replaceErrors(nodes, ctx, isNA), 2, 2, 'lazy'],
    SWITCH: [switchFn, 3, ANY, 'lazy'],
    CHOOSE: [choose, 2, ANY, 'lazy'],
    AND: [(args) => logicals(args).every(Boolean), 1, ANY],
    OR: [(args) => logicals(args).some(Boolean), 1, ANY],
    XOR: [(args) => logicals(args).filter(Boolean).length % 2 === 1, 1, ANY],
    NOT: [lift(([v]) => !bool(v)), 1, 1],
    TRUE: [() => true, 0, 0],
    FALSE: [() => false, 0, 0],
    ISBLANK: [lift(([v]) => v === null), 1, 1],
    ISNUMBER: [lift(([v]) => typeof v === 'number'), 1, 1],
    ISTEXT: [lift(([v]) => typeof v === 'string'), 1, 1],
    ISNONTEXT: [lift(([v]) => typeof v !== 'string'), 1, 1],
    ISLOGICAL: [lift(([v]) => typeof v === 'boolean'), 1, 1],
    ISEVEN: [lift(([v]) => parity(v) === 0), 1, 1],
    ISODD: [lift(([v]) => parity(v) === 1), 1, 1],
    ISREF: [([v]) => isRef(v), 1, 1],
    ISERROR: [(nodes, ctx) => testError(nodes, ctx, () => true), 1, 1, 'lazy'],
    ISERR: [(nodes, ctx) => testError(nodes, ctx, (e) => !isNA(e)), 1, 1, 'lazy'],
    ISNA: [(nodes, ctx) => testError(nodes, ctx, isNA), 1, 1, 'lazy'],
    NA: [() => { throw E.na; }, 0, 0],
    'ERROR.TYPE': [errorType, 1, 1, 'lazy'],
    TYPE: [type, 1, 1],
    ISFORMULA: [([r]) => !!refArg(r).book.isFormula(r.s, r.r1, r.c1), 1, 1],
    FORMULATEXT: [formulaText, 1, 1],
    SHEET: [sheet, 0, 1],
    SHEETS: [(args, ctx) => (isRef(args[0]) ? 1 : ctx.book.sheetCount()), 0, 1],
  };

  const isNA = (e) => e.e === '#N/A';
  const evalArg = (node, ctx) => ZQX.evalNode(node, ctx);

  // A value or the error its evaluation threw (UNSUP is passed on).
  function valueOrError(node, ctx) {
    try {
      return evalArg(node, ctx);
    } catch (e) {
      if (isErr(e)) return e;
      throw e;
    }
  }

  // ---- IF ----
  // A branch that is left out gives TRUE or FALSE; one written empty gives 0.
  function branch(nodes, i, absent, ctx) {
    if (i >= nodes.length) return absent;
    return nodes[i].t === 'miss' ? 0 : evalArg(nodes[i], ctx);
  }

  const width = (m) => (m.length ? m[0].length : 0);

  // Element (i, j) of a broadcast operand: one row or column repeats, beyond its size is #N/A.
  function pick(m, i, j) {
    const r = m.length === 1 ? 0 : i, c = width(m) === 1 ? 0 : j;
    return r < m.length && c < width(m) ? m[r][c] : E.na;
  }

  function ifFn(nodes, ctx) {
    const test = evalArg(nodes[0], ctx);
    if (isArrayLike(test)) return ifEach(matrix(test), nodes, ctx);
    const t = scalarOf(test, ctx);
    if (isErr(t)) throw t;
    return bool(t) ? branch(nodes, 1, true, ctx) : branch(nodes, 2, false, ctx);
  }

  // An array of tests picks element by element; a branch is evaluated only when some element needs it.
  function ifEach(tests, nodes, ctx) {
    const flags = tests.map((row) => row.map((t) => {
      if (isErr(t)) return t;
      try {
        return bool(t);
      } catch (e) {
        if (isErr(e)) return e;
        throw e;
      }
    }));
    const needs = (want) => flags.some((row) => row.some((f) => f === want));
    const side = (want, i) => {
      if (!needs(want)) return [[null]];
      const v = branchValue(nodes, i, want, ctx);
      return isArrayLike(v) ? matrix(v) : [[scalarOf(v, ctx)]];
    };
    const yes = side(true, 1), no = side(false, 2);
    const h = Math.max(flags.length, yes.length, no.length);
    const w = Math.max(width(flags), width(yes), width(no));
    const out = [];
    for (let i = 0; i < h; i++) {
      const row = [];
      for (let j = 0; j < w; j++) {
        const f = pick(flags, i, j);
        row.push(isErr(f) ? f : pick(f ? yes : no, i, j));
      }
      out.push(row);
    }
    return out;
  }

  function branchValue(nodes, i, absent, ctx) {
    try {
      return branch(nodes, i, absent, ctx);
    } catch (e) {
      if (isErr(e)) return e;
      throw e;
    }
  }

  function ifs(nodes, ctx) {
    if (nodes.length % 2) throw E.val;
    for (let i = 0; i < nodes.length; i += 2) {
      const t = scalarOf(evalArg(nodes[i], ctx), ctx);
      if (isErr(t)) throw t;
      if (bool(t)) return evalArg(nodes[i + 1], ctx);
    }
    throw E.na;
  }

  // ---- IFERROR and IFNA ----
  // An error (thrown or a value) that `hit` accepts gives the alternative; in an array or a range
  // each such element becomes the alternative's single value. A reference without errors stays one.
  function replaceErrors(nodes, ctx, hit) {
    const alt = () => evalArg(nodes[1], ctx);
    const v = valueOrError(nodes[0], ctx);
    if (isErr(v)) {
      if (hit(v)) return alt();
      throw v;
    }
    if (isArrayLike(v)) {
      const m = matrix(v);
      if (!m.some((row) => row.some((x) => isErr(x) && hit(x)))) return v;
      const one = scalarOf(alt(), ctx);
      return m.map((row) => row.map((x) => (isErr(x) && hit(x) ? one : x)));
    }
    const x = scalarOf(v, ctx);
    return isErr(x) && hit(x) ? alt() : v;
  }

  // ---- choices ----
  const kindOf = (v) => (v === null ? 'empty' : typeof v);

  // The first case equal to the value and of its type; a value left over is the default.
  function switchFn(nodes, ctx) {
    const v = scalarOf(evalArg(nodes[0], ctx), ctx);
    if (isErr(v)) throw v;
    let i = 1;
    for (; i + 1 < nodes.length; i += 2) {
      const c = scalarOf(evalArg(nodes[i], ctx), ctx);
      if (kindOf(c) === kindOf(v) && compare(c, v) === 0) return evalArg(nodes[i + 1], ctx);
    }
    if (i < nodes.length) return evalArg(nodes[i], ctx);
    throw E.na;
  }

  function choose(nodes, ctx) {
    const i = Math.floor(num(scalarOf(evalArg(nodes[0], ctx), ctx)));
    if (i < 1 || i >= nodes.length) throw E.val;
    return evalArg(nodes[i], ctx);
  }

  // ---- AND, OR, XOR ----
  // From ranges and arrays only booleans and numbers count; typed arguments go through bool.
  function logicals(args) {
    const out = [];
    for (const a of args) {
      if (isRef(a) || Array.isArray(a)) {
        for (const v of allValues([a])) {
          if (isErr(v)) throw v;
          if (typeof v === 'boolean') out.push(v);
          else if (typeof v === 'number') out.push(v !== 0);
        }
      } else {
        out.push(bool(a));
      }
    }
    if (!out.length) throw E.val;
    return out;
  }

  // ---- information ----
  const parity = (v) => ((Math.floor(num(v)) % 2) + 2) % 2;

  function testError(nodes, ctx, hit) {
    const v = valueOrError(nodes[0], ctx);
    const one = (x) => isErr(x) && hit(x);
    if (isArrayLike(v)) return matrix(v).map((row) => row.map(one));
    return one(scalarOf(v, ctx));
  }

  const ERROR_CODES = { '#NULL!': 1, '#DIV/0!': 2, '#VALUE!': 3, '#REF!': 4, '#NAME?': 5, '#NUM!': 6, '#N/A': 7 };

  function errorType(nodes, ctx) {
    const x = scalarOf(valueOrError(nodes[0], ctx), ctx);
    if (!isErr(x)) throw E.na;
    return ERROR_CODES[x.e] || 8;
  }

  function type([v]) {
    if (isArrayLike(v)) return 64;
    const x = scalarOf(v);
    if (isErr(x)) return 16;
    return typeof x === 'string' ? 2 : typeof x === 'boolean' ? 4 : 1;
  }

  function refArg(r) {
    if (!isRef(r)) throw E.val;
    return r;
  }

  // Of the reference's top-left cell.
  function formulaText([r]) {
    const f = refArg(r).book.formulaAt(r.s, r.r1, r.c1);
    if (f == null) throw E.na;
    return '=' + f;
  }

  // The sheet number of a reference, of a sheet named by text, or of the formula's own sheet.
  function sheet(args, ctx) {
    if (!args.length || args[0] === null) return ctx.s + 1;
    const v = args[0];
    if (isRef(v)) return v.s + 1;
    if (typeof v !== 'string') throw E.val;
    const i = ctx.book.sheetIndex(v);
    if (i < 0) throw E.na;
    return i + 1;
  }

  ZQX.defineFunctions(FUNCTIONS);
})();
