/* Formula parser: tokens to a tree of plain objects for the evaluator.
 * Adds to ZQX: parse, check.
 * Nodes: num/str/bool/err {v}; ref {ref}; name {v}; struct {v}; fn {name, args}; bin {op, l, r};
 * neg/pct/at {x}; arr {rows}; miss. Trees are cached by formula text and frozen, because one tree
 * is shared by every cell that holds the same text. A failure throws {parse: message}; a formula
 * nested deeper than the parser reads fails so too, marked `deep` (the evaluator shows it as #CALC!),
 * so hostile text never runs the page out of stack. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});

  const MSG_EARLY = 'The formula ends too early';
  const MSG_BRACKET = 'A bracket is missing';
  const MSG_ERROR = 'Formula error';
  const CACHE_MAX = 20000;
  // Brackets and function calls nested deeper than this are refused: far beyond what people write
  // (64 levels of functions), well within the stack of the recursive descent below.
  const MAX_NEST = 256;
  const cache = new Map();

  // Binary levels, loosest first; prefix, postfix and ":" are handled below them.
  const LEVELS = [['=', '<>', '<', '>', '<=', '>='], ['&'], ['+', '-'], ['*', '/'], ['^']];

  function fail(message) {
    throw { parse: message };
  }

  function failDeep() {
    throw { parse: MSG_ERROR, deep: true };
  }

  function Parser(toks) {
    this.toks = toks;
    this.i = 0;
    this.nest = 0;
  }

  // Reads what stands inside a bracket or a function call one level deeper.
  Parser.prototype.inner = function (body) {
    if (++this.nest > MAX_NEST) failDeep();
    const x = body();
    this.nest--;
    return x;
  };

  Parser.prototype.peek = function () {
    return this.toks[this.i];
  };

  Parser.prototype.isOp = function (ops) {
    const t = this.toks[this.i];
    return t !== undefined && t.t === 'op' && ops.includes(t.s);
  };

  Parser.prototype.binary = function (level) {
    if (level === LEVELS.length) return this.prefix();
    let l = this.binary(level + 1);
    while (this.isOp(LEVELS[level])) {
      const op = this.toks[this.i++].s;
      l = { t: 'bin', op, l, r: this.binary(level + 1) };
    }
    return l;
  };

  // Prefix operators bind looser than "%" (-1% is -(1%)); a run of them is read in a loop.
  Parser.prototype.prefix = function () {
    const ops = [];
    while (this.isOp(['-', '+', '@'])) ops.push(this.toks[this.i++].s);
    let x = this.range();
    while (this.isOp(['%'])) { this.i++; x = { t: 'pct', x }; }
    for (let j = ops.length - 1; j >= 0; j--) {
      if (ops[j] === '-') x = { t: 'neg', x };
      else if (ops[j] === '@') x = { t: 'at', x };
    }
    return x;
  };

  Parser.prototype.range = function () {
    let l = this.primary();
    while (this.isOp([':'])) {
      this.i++;
      l = { t: 'bin', op: ':', l, r: this.primary() };
    }
    return l;
  };

  Parser.prototype.close = function () {
    const t = this.peek();
    if (t === undefined) fail(MSG_BRACKET);
    if (t.t !== ')') fail(MSG_ERROR);
    this.i++;
  };

  Parser.prototype.primary = function () {
    const tok = this.toks[this.i++];
    if (tok === undefined) fail(MSG_EARLY);
    switch (tok.t) {
      case 'num': case 'str': case 'bool': case 'err': return { t: tok.t, v: tok.v };
      case 'ref': return tok.ref.kind === 'bad' ? { t: 'err', v: '#REF!' } : { t: 'ref', ref: tok.ref };
      case 'name': return { t: 'name', v: tok.v };
      case 'struct': return { t: 'struct', v: tok.s };
      case '(': {
        const x = this.inner(() => this.binary(0));
        this.close();
        return x;
      }
      case '{': return this.array();
      case 'func': return this.inner(() => this.call(tok.v));
      default: return fail(MSG_ERROR);
    }
  };

  Parser.prototype.call = function (name) {
    const open = this.toks[this.i++];
    if (!open || open.t !== '(') fail(MSG_ERROR);
    const args = [];
    const next = this.peek();
    if (next && next.t === ')') { this.i++; return { t: 'fn', name, args }; }
    for (;;) {
      const t = this.peek();
      args.push(t && (t.t === ',' || t.t === ')') ? { t: 'miss' } : this.binary(0));
      const sep = this.peek();
      if (sep && sep.t === ',') { this.i++; continue; }
      this.close();
      return { t: 'fn', name, args };
    }
  };

  Parser.prototype.element = function () {
    let tok = this.toks[this.i++];
    if (tok === undefined) fail(MSG_EARLY);
    let sign = 1;
    if (tok.t === 'op' && tok.s === '-') {
      sign = -1;
      tok = this.toks[this.i++];
      if (tok === undefined) fail(MSG_EARLY);
      if (tok.t !== 'num') fail(MSG_ERROR);
    }
    switch (tok.t) {
      case 'num': return sign * tok.v;
      case 'str': case 'bool': return tok.v;
      case 'err': return { e: tok.v };
      default: return fail(MSG_ERROR);
    }
  };

  Parser.prototype.array = function () {
    const rows = [[]];
    for (;;) {
      rows[rows.length - 1].push(this.element());
      const sep = this.toks[this.i++];
      if (sep === undefined) fail(MSG_BRACKET);
      if (sep.t === ',') continue;
      if (sep.t === ';') { rows.push([]); continue; }
      if (sep.t !== '}') fail(MSG_ERROR);
      break;
    }
    if (rows.some((r) => r.length !== rows[0].length)) fail(MSG_ERROR);
    return { t: 'arr', rows };
  };

  // Freezes a tree without recursion (a long chain such as 1+1+…+1 is as deep as it is long), going
  // by the node kinds rather than by every key: every formula of a workbook passes here once.
  function deepFreeze(tree) {
    const todo = [tree];
    while (todo.length) {
      const n = todo.pop();
      switch (n.t) {
        case 'bin': todo.push(n.l, n.r); break;
        case 'neg': case 'pct': case 'at': todo.push(n.x); break;
        case 'fn': for (const a of n.args) todo.push(a); Object.freeze(n.args); break;
        case 'ref':
          Object.freeze(n.ref.a);
          if (n.ref.b) Object.freeze(n.ref.b);
          Object.freeze(n.ref);
          break;
        case 'arr':
          for (const row of n.rows) {
            for (const v of row) if (v && typeof v === 'object') Object.freeze(v);
            Object.freeze(row);
          }
          Object.freeze(n.rows);
          break;
        default: break;
      }
      Object.freeze(n);
    }
    return tree;
  }

  function read(f) {
    const p = new Parser(ZQX.tokenize(f).filter((t) => t.t !== 'ws'));
    const tree = p.binary(0);
    const left = p.peek();
    if (left) fail('Something is wrong near \u201c' + left.s + '\u201d');
    return tree;
  }

  function parse(f) {
    f = f == null ? '' : String(f);
    const hit = cache.get(f);
    if (hit) return hit;
    let tree;
    try {
      tree = read(f);
    } catch (e) {
      // Called with little stack left (deep inside a recalculation), even a modest nesting can run
      // out of it; that formula cannot be read here either.
      if (e instanceof RangeError) failDeep();
      throw e;
    }
    if (cache.size > CACHE_MAX) cache.clear();
    cache.set(f, deepFreeze(tree));
    return tree;
  }

  function check(f) {
    try {
      parse(f);
      return '';
    } catch (e) {
      return e && typeof e.parse === 'string' ? e.parse : MSG_ERROR;
    }
  }

  Object.assign(ZQX, { parse, check });
})();
