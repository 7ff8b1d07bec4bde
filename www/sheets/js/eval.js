/* Formula evaluator: values, coercions, references, arrays and operators.
 * Adds to ZQX: E, UNSUP, Ref, FN (filled by the function library), isErr, isArrayLike, evaluate, evaluateTree,
 * evalNode, setDate1904, numOfText, num, str, bool, int, numText, compare, scalarOf, matrix, lift.
 * Values are numbers, strings, booleans, null (empty), error records {e}, Refs and arrays (lists of
 * equal-length rows). Errors travel by being thrown and become values where work goes element by
 * element; only UNSUP ever leaves evaluate, so the workbook can keep the value saved in the file.
 * Signatures the function library relies on: FN[name].f(args, ctx, nodes); scalarOf(v, ctx);
 * matrix(v, maxH, maxW); lift(fn, arity) wraps fn(values, ctx); new Ref(s, r1, c1, r2, c2, book). */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});

  const errRec = (text) => Object.freeze({ e: text });
  const E = Object.freeze({
    null: errRec('#NULL!'), div: errRec('#DIV/0!'), val: errRec('#VALUE!'), ref: errRec('#REF!'),
    name: errRec('#NAME?'), num: errRec('#NUM!'), na: errRec('#N/A'), spill: errRec('#SPILL!'),
    calc: errRec('#CALC!'),
  });

  // Thrown when a formula uses something the evaluator does not do.
  const UNSUP = Object.freeze({ name: 'UNSUP', message: 'Not supported by the formula engine' });

  ZQX.FN = ZQX.FN || {};
  const MAX_NAME_DEPTH = 30;

  let d1904 = false;
  function setDate1904(flag) {
    d1904 = !!flag;
  }

  // ---- references ----
  function Ref(s, r1, c1, r2, c2, book) {
    this.s = s;
    this.r1 = Math.min(r1, r2);
    this.r2 = Math.max(r1, r2);
    this.c1 = Math.min(c1, c2);
    this.c2 = Math.max(c1, c2);
    this.book = book;
  }
  Object.defineProperties(Ref.prototype, {
    h: { get() { return this.r2 - this.r1 + 1; } },
    w: { get() { return this.c2 - this.c1 + 1; } },
    single: { get() { return this.r1 === this.r2 && this.c1 === this.c2; } },
  });
  // The value of one cell of the reference's sheet.
  Ref.prototype.at = function (r, c) {
    const v = this.book.value(this.s, r, c);
    return v === undefined ? null : v;
  };

  function isErr(v) {
    return v !== null && typeof v === 'object' && typeof v.e === 'string';
  }

  function isArrayLike(v) {
    return Array.isArray(v) || (v instanceof Ref && !v.single);
  }

  const first = (m) => (m.length && m[0].length ? m[0][0] : null);
  const width = (m) => (m.length ? m[0].length : 0);

  // Runs fn; an error it throws becomes its result.
  function guard(fn) {
    try {
      return fn();
    } catch (e) {
      if (isErr(e)) return e;
      throw e;
    }
  }

  // ---- coercions ----
  // Text read as a number or a date in the workbook's date system, or null.
  function numOfText(t) {
    const s = String(t).trim();
    if (s === '') return null;
    const n = ZQX.parseNumber(s);
    if (n) return n.v;
    const d = ZQX.parseDate(s, d1904);
    return d ? d.v : null;
  }

  function num(v) {
    if (typeof v === 'number') return v;
    if (typeof v === 'string') {
      const n = numOfText(v);
      if (n === null) throw E.val;
      return n;
    }
    if (typeof v === 'boolean') return v ? 1 : 0;
    if (v == null) return 0;
    if (isErr(v)) throw v;
    if (Array.isArray(v)) return num(first(v));
    if (v instanceof Ref) return num(scalarOf(v));
    throw E.val;
  }

  function numText(v) {
    if (Number.isInteger(v) && Math.abs(v) < 1e21) return String(v);
    const s = String(Number(v.toPrecision(15)));
    const m = /^(-?[0-9.]+)e([+-])([0-9]+)$/.exec(s);
    return m ? m[1] + 'E' + m[2] + m[3].padStart(2, '0') : s;
  }

  function str(v) {
    if (typeof v === 'string') return v;
    if (typeof v === 'number') return numText(v);
    if (typeof v === 'boolean') return v ? 'TRUE' : 'FALSE';
    if (v == null) return '';
    if (isErr(v)) throw v;
    if (Array.isArray(v)) return str(first(v));
    if (v instanceof Ref) return str(scalarOf(v));
    throw E.val;
  }

  function bool(v) {
    if (typeof v === 'boolean') return v;
    if (typeof v === 'number') return v !== 0;
    if (typeof v === 'string') {
      const low = v.toLowerCase();
      if (low === 'true') return true;
      if (low === 'false') return false;
      throw E.val;
    }
    if (v == null) return false;
    if (isErr(v)) throw v;
    if (v instanceof Ref) return bool(scalarOf(v));
    throw E.val;
  }

  const int = (v) => Math.trunc(num(v));

  // ---- comparison: numbers < text < booleans; an empty side takes the other side's type ----
  const rank = (v) => (typeof v === 'number' ? 0 : typeof v === 'string' ? 1 : typeof v === 'boolean' ? 2 : 3);
  const blankLike = (o) => (typeof o === 'string' ? '' : typeof o === 'boolean' ? false : 0);

  function compare(a, b) {
    if (a == null && b == null) return 0;
    if (a == null) a = blankLike(b);
    if (b == null) b = blankLike(a);
    const ra = rank(a), rb = rank(b);
    if (ra !== rb) return ra - rb;
    if (ra === 1) {
      const x = a.toLowerCase(), y = b.toLowerCase();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ra === 3) return compare(a.e, b.e);
    return a < b ? -1 : a > b ? 1 : 0;
  }

  // ---- references as values ----
  // One value from anything: implicit intersection with the formula's row or column.
  function scalarOf(v, ctx) {
    if (v instanceof Ref) {
      if (v.single) return v.at(v.r1, v.c1);
      if (ctx && v.s === ctx.s) {
        if (v.c1 === v.c2 && ctx.r >= v.r1 && ctx.r <= v.r2) return v.at(ctx.r, v.c1);
        if (v.r1 === v.r2 && ctx.c >= v.c1 && ctx.c <= v.c2) return v.at(v.r1, ctx.c);
      }
      return v.at(v.r1, v.c1);
    }
    if (Array.isArray(v)) return first(v);
    return v === undefined ? null : v;
  }

  // A value as rows of values; a reference stops at its sheet's used area unless a size is given.
  function matrix(v, maxH, maxW) {
    if (Array.isArray(v)) return v;
    if (!(v instanceof Ref)) return [[v === undefined ? null : v]];
    const b = maxH == null || maxW == null ? v.book.bounds(v.s) : null;
    const r2 = maxH != null ? v.r1 + maxH - 1 : Math.min(v.r2, b.r2);
    const c2 = maxW != null ? v.c1 + maxW - 1 : Math.min(v.c2, b.c2);
    if (r2 < v.r1) return maxH != null ? [] : [[null]];
    const rows = [];
    for (let r = v.r1; r <= r2; r++) {
      if (c2 < v.c1) { rows.push([null]); continue; }
      const row = [];
      for (let c = v.c1; c <= c2; c++) row.push(v.at(r, c));
      rows.push(row);
    }
    return rows;
  }

  // Element (i, j) of a broadcast operand: one row or column repeats, beyond its size is #N/A.
  function pick(m, i, j) {
    const r = m.length === 1 ? 0 : i, c = width(m) === 1 ? 0 : j;
    return r < m.length && c < width(m) ? m[r][c] : E.na;
  }

  // fn over the elements of several operands read as arrays, each element computed on its own.
  function broadcast(list, fn) {
    const mats = list.map((v) => (v === undefined ? null : matrix(v)));
    let h = 0, w = 0;
    for (const m of mats) {
      if (!m) continue;
      h = Math.max(h, m.length);
      w = Math.max(w, width(m));
    }
    const out = [];
    for (let i = 0; i < h; i++) {
      const row = [];
      for (let j = 0; j < w; j++) row.push(guard(() => fn(mats.map((m) => m && pick(m, i, j)))));
      out.push(row);
    }
    return out;
  }

  // Wraps a function of single values so that it also takes arrays and ranges (then gives an array).
  // Arguments past the ones given, and empty ones, reach fn as null.
  function lift(fn, arity) {
    return function (args, ctx) {
      const list = [];
      for (let i = 0; i < Math.max(args.length, arity || 0); i++) list.push(args[i] === undefined ? null : args[i]);
      if (!list.some(isArrayLike)) return fn(list.map((a) => scalarOf(a, ctx)), ctx);
      const fixed = list.map((a) => (isArrayLike(a) ? undefined : scalarOf(a, ctx)));
      const arrays = list.map((a) => (isArrayLike(a) ? a : undefined));
      return broadcast(arrays, (els) => fn(els.map((x, k) => (arrays[k] === undefined ? fixed[k] : x)), ctx));
    };
  }

  // ---- operators ----
  function finite(n) {
    if (!Number.isFinite(n)) throw E.num;
    return n;
  }

  function op1(op, a, b) {
    if (isErr(a)) throw a;
    if (isErr(b)) throw b;
    switch (op) {
      case '+': return finite(num(a) + num(b));
      case '-': return finite(num(a) - num(b));
      case '*': return finite(num(a) * num(b));
      case '/': {
        const d = num(b);
        if (d === 0) throw E.div;
        return finite(num(a) / d);
      }
      case '^': {
        const x = num(a), y = num(b);
        if (x === 0 && y === 0) throw E.num;
        if (x === 0 && y < 0) throw E.div;
        return finite(Math.pow(x, y));
      }
      case '&': return str(a) + str(b);
      case '=': return compare(a, b) === 0;
      case '<>': return compare(a, b) !== 0;
      case '<': return compare(a, b) < 0;
      case '>': return compare(a, b) > 0;
      case '<=': return compare(a, b) <= 0;
      case '>=': return compare(a, b) >= 0;
      default: throw E.val;
    }
  }

  function binary(op, a, b, ctx) {
    if (isArrayLike(a) || isArrayLike(b)) return broadcast([a, b], (x) => op1(op, x[0], x[1]));
    return op1(op, scalarOf(a, ctx), scalarOf(b, ctx));
  }

  function unary(v, ctx, fn) {
    if (isArrayLike(v)) return matrix(v).map((row) => row.map((x) => guard(() => fn(x))));
    return fn(scalarOf(v, ctx));
  }

  function rangeOp(a, b) {
    if (isErr(a)) throw a;
    if (isErr(b)) throw b;
    if (!(a instanceof Ref) || !(b instanceof Ref) || a.s !== b.s) throw E.val;
    return new Ref(a.s, Math.min(a.r1, b.r1), Math.min(a.c1, b.c1), Math.max(a.r2, b.r2), Math.max(a.c2, b.c2), a.book);
  }

  // ---- tree walking ----
  function refValue(ref, ctx) {
    if (ref.sheet2 != null) throw UNSUP;
    let s = ctx.s;
    if (ref.sheet != null) {
      s = ctx.book.sheetIndex(ref.sheet);
      if (s < 0) throw E.ref;
    }
    const b = ref.b || ref.a;
    return new Ref(s, ref.a.r, ref.a.c, b.r, b.c, ctx.book);
  }

  function nameValue(text, ctx) {
    let s = ctx.s, name = text;
    const k = text.lastIndexOf('!');
    if (k >= 0) {
      const sheet = text.slice(0, k);
      s = ctx.book.sheetIndex(sheet[0] === "'" ? sheet.slice(1, -1).replace(/''/g, "'") : sheet);
      if (s < 0) throw E.name;
      name = text.slice(k + 1);
    }
    const f = ctx.book.nameFormula(name, s);
    if (f == null) throw E.name;
    const depth = ctx.depth || 0;
    if (depth >= MAX_NAME_DEPTH) throw E.ref;
    let tree;
    try {
      tree = ZQX.parse(f);
    } catch (e) {
      if (e && e.deep) throw E.calc;
      if (e && typeof e.parse === 'string') throw E.name;
      throw e;
    }
    return evalNode(tree, Object.assign({}, ctx, { depth: depth + 1 }));
  }

  function call(node, ctx) {
    const table = ZQX.FN;
    const fn = table && Object.prototype.hasOwnProperty.call(table, node.name) ? table[node.name] : null;
    if (!fn) throw UNSUP;
    const args = fn.lazy ? node.args : node.args.map((a) => guard(() => evalNode(a, ctx)));
    const v = fn.f(args, ctx, node.args);
    return v === undefined ? null : v;
  }

  function evalNode(node, ctx) {
    switch (node.t) {
      case 'num': case 'str': case 'bool': return node.v;
      case 'err': return { e: node.v };
      case 'miss': return null;
      case 'arr': return node.rows.map((row) => row.map((x) => (isErr(x) ? { e: x.e } : x)));
      case 'ref': return refValue(node.ref, ctx);
      case 'name': return nameValue(node.v, ctx);
      case 'struct': throw UNSUP;
      case 'neg': return unary(evalNode(node.x, ctx), ctx, (x) => 0 - num(x));
      case 'pct': return unary(evalNode(node.x, ctx), ctx, (x) => num(x) / 100);
      case 'at': {
        const v = evalNode(node.x, ctx);
        return v instanceof Ref ? scalarOf(v, ctx) : v;
      }
      case 'bin': {
        const a = evalNode(node.l, ctx);
        const b = evalNode(node.r, ctx);
        return node.op === ':' ? rangeOp(a, b) : binary(node.op, a, b, ctx);
      }
      case 'fn': return call(node, ctx);
      default: throw E.val;
    }
  }

  // Running out of stack shows as a RangeError, or as a failure to compile a regular expression on
  // the way; the message is the one thing they share.
  function isStackOverflow(e) {
    const m = e && typeof e.message === 'string' ? e.message : '';
    return m.includes('call stack') || m.includes('too much recursion');
  }

  // A number that is not finite is #NUM!; a shared error record is handed out as a copy.
  function cleanValue(v) {
    if (typeof v === 'number') return Number.isFinite(v) ? v : { e: '#NUM!' };
    if (isErr(v)) return { e: v.e };
    return v === undefined ? null : v;
  }

  // The value of a parsed formula (a null tree is one that did not parse).
  function evaluateTree(tree, ctx) {
    if (!tree) return { e: '#NAME?' };
    try {
      const v = evalNode(tree, ctx);
      if (v instanceof Ref) {
        return v.single ? cleanValue(v.at(v.r1, v.c1)) : matrix(v).map((row) => row.map(cleanValue));
      }
      if (Array.isArray(v)) return v.map((row) => row.map(cleanValue));
      return v == null ? 0 : cleanValue(v);
    } catch (e) {
      if (e === UNSUP) throw e;
      if (isErr(e)) return { e: e.e };
      return { e: isStackOverflow(e) ? '#CALC!' : '#VALUE!' };
    }
  }

  function evaluate(f, ctx) {
    let tree = null;
    try {
      tree = ZQX.parse(f);
    } catch (e) {
      if (e && e.deep) return { e: '#CALC!' };
      if (!(e && typeof e.parse === 'string')) return { e: isStackOverflow(e) ? '#CALC!' : '#VALUE!' };
    }
    return evaluateTree(tree, ctx);
  }

  Object.assign(ZQX, {
    E, UNSUP, Ref, isErr, isArrayLike, evaluate, evaluateTree, evalNode, setDate1904, numOfText, num, str, bool,
    int, numText, compare, scalarOf, matrix, lift,
  });
})();
