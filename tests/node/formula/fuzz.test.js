'use strict';
// Random and broken formula text through the tokenizer, the parser, the rewrites and the evaluator.
// The generator is seeded, so a failure names a seed and a formula that reproduce it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFormula, makeBook, evalIn } = require('./fakebook.js');

const Z = loadFormula();

Z.FN.TSUM = { f: (args) => Z.nums(args).reduce((a, b) => a + b, 0) };
Z.FN.TABS = { f: Z.lift(([n]) => Math.abs(Z.num(n))) };
Z.FN.TJOIN = { f: (args) => Z.allValues(args).map(Z.str).join('') };
Z.FN.TIF = {
  lazy: true,
  f: ([test, yes, no], ctx) => (Z.bool(Z.scalarOf(Z.evalNode(test, ctx), ctx)) ? (yes ? Z.evalNode(yes, ctx) : true) : (no ? Z.evalNode(no, ctx) : false)),
};
const KNOWN_FNS = Object.keys(Z.FN);

function mulberry32(seed) {
  return function () {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function generator(rnd) {
  const int = (n) => Math.floor(rnd() * n);
  const pick = (list) => list[int(list.length)];
  const cell = () => (rnd() < 0.2 ? '$' : '') + Z.colName(pick([0, 1, 2, 3, 25, 26, 16383])) + (rnd() < 0.2 ? '$' : '') + pick([1, 2, 3, 4, 10, 1048576]);
  const sheet = () => pick(['', '', '', 'Sheet1!', 'Data!', "'My data'!", 'Nope!', 'Sheet1:Data!']);
  const leaves = [
    () => pick(['0', '1', '2.5', '.5', '1e3', '1E-7', '100', '3', '-1', '1e308']),
    () => pick(['""', '"a"', '"5"', '" 5 "', '"abc"', '"1/2/2026"', '"TRUE"', '"a""b"', '"*"']),
    () => pick(['TRUE', 'false']),
    () => pick(Z.ERRS),
    () => sheet() + cell(),
    () => sheet() + cell() + ':' + cell(),
    () => sheet() + pick(['A:A', 'B:$C', '1:1', '$2:3']),
    () => pick(['Rate', 'Pair', 'Self', 'Broken', 'Missing', 'Data!Local', 'Tbl[Col]', '[@x]']),
    () => '{' + pick(['1,2;3,4', '1', '"a",TRUE', '-1,#N/A', '1,2,3']) + '}',
  ];
  function expr(depth) {
    if (depth <= 0 || rnd() < 0.3) return pick(leaves)();
    switch (int(6)) {
      case 0: return expr(depth - 1) + pick(['+', '-', '*', '/', '^', '&', '=', '<>', '<', '>', '<=', '>=', ':']) + expr(depth - 1);
      case 1: return pick(['-', '+', '@', '--']) + expr(depth - 1);
      case 2: return expr(depth - 1) + '%';
      case 3: return '(' + expr(depth - 1) + ')';
      default: {
        const args = [];
        for (let i = int(4); i > 0; i--) args.push(rnd() < 0.15 ? '' : expr(depth - 1));
        return pick(KNOWN_FNS.concat(['NOSUCH', 'sum', '_xlfn.TSUM'])) + '(' + args.join(pick([',', ', ', ' ,'])) + ')';
      }
    }
  }
  const junk = '()+-*/^&=<>%:@!,;{}"\'#$[]~?.\\ \t\nAaZz019_é\u00a0\u{1F600}';
  function mutate(f) {
    let s = f;
    for (let n = int(4); n > 0; n--) {
      const at = int(s.length + 1);
      const r = rnd();
      if (r < 0.4) s = s.slice(0, at) + s.slice(at + 1);
      else if (r < 0.8) s = s.slice(0, at) + pick([...junk]) + s.slice(at);
      else s = s.slice(0, at) + s.slice(at, at + 3).split('').reverse().join('') + s.slice(at + 3);
    }
    return s;
  }
  function soup() {
    let s = '';
    for (let n = int(25); n > 0; n--) s += pick([...junk]);
    return s;
  }
  return () => {
    const r = rnd();
    if (r < 0.45) return expr(4);
    if (r < 0.85) return mutate(expr(4));
    return soup();
  };
}

const book = makeBook({
  Sheet1: { A1: 1, A2: '2', A3: 'x', B1: true, B2: { e: '#N/A' }, C1: '=A1+A2', C2: '=C3', C3: '=C2', D1: '=TSUM(A:A)' },
  Data: { A1: 10, B3: 'y' },
  'My data': { A1: 5 },
}, [
  { name: 'Rate', f: '0.5', sheet: null },
  { name: 'Pair', f: 'Sheet1!$A$1:$A$3', sheet: null },
  { name: 'Self', f: 'Self*2', sheet: null },
  { name: 'Broken', f: '1+', sheet: null },
  { name: 'Local', f: 'A1*3', sheet: 1 },
  { name: 'Deep', f: 'NOSUCH(1)', sheet: null },
]);

function isValue(v) {
  if (v === null || typeof v === 'string' || typeof v === 'boolean') return true;
  if (typeof v === 'number') return Number.isFinite(v);
  return !!v && typeof v === 'object' && Z.ERRS.includes(v.e) && Object.keys(v).length === 1;
}

function checkResult(f, v) {
  if (Array.isArray(v)) {
    assert.ok(v.length > 0, `empty array from ${JSON.stringify(f)}`);
    for (const row of v) {
      assert.equal(row.length, v[0].length, `ragged array from ${JSON.stringify(f)}`);
      for (const x of row) assert.ok(isValue(x), `bad element ${JSON.stringify(x)} from ${JSON.stringify(f)}`);
    }
  } else {
    assert.ok(isValue(v), `bad value ${JSON.stringify(v)} from ${JSON.stringify(f)}`);
  }
}

// UNSUP is only for an unknown function, a structured reference, a 3-D reference, or a name whose
// formula has one of those.
function mayBeUnsupported(f) {
  return Z.tokenize(f).some((t) => (t.t === 'func' && !Object.prototype.hasOwnProperty.call(Z.FN, t.v)) || t.t === 'struct' ||
    (t.t === 'ref' && t.ref.sheet2 != null) || (t.t === 'name' && /deep/i.test(t.s)));
}

test('random formulas never break the tokenizer, parser, rewrites or evaluator', () => {
  for (const seed of [1, 2, 3, 4, 5, 6, 7, 8]) {
    const next = generator(mulberry32(seed));
    for (let i = 0; i < 600; i++) {
      const f = next();
      const where = `seed ${seed}: ${JSON.stringify(f)}`;
      const toks = Z.tokenize(f);
      assert.equal(toks.map((t) => t.s).join(''), f, where);
      let parsed = true;
      try {
        Z.parse(f);
      } catch (e) {
        parsed = false;
        assert.equal(typeof e.parse, 'string', where);
        assert.equal(Z.check(f), e.parse, where);
      }
      if (parsed) assert.equal(Z.check(f), '', where);
      for (const out of [Z.moveFormula(f, 1, -1), Z.moveFormula(f, -3, 2), Z.shiftFormula(f, 'Sheet1', 'Sheet1', 'r', 1, 2),
        Z.shiftFormula(f, 'Sheet1', 'Data', 'c', 0, -1), Z.renameSheetIn(f, 'Data', "It's new"), Z.dropSheetIn(f, 'Data'),
        Z.toFile(f), Z.fromFile(f)]) {
        assert.equal(typeof out, 'string', where);
      }
      assert.equal(Z.moveFormula(f, 0, 0), f, where);
      assert.equal(Z.rewrite(f, () => undefined), f, where);
      if (!/_xl/i.test(f)) assert.equal(Z.fromFile(Z.toFile(f)), f, where);
      for (const at of ['A1', 'E2']) {
        let v;
        try {
          v = evalIn(book, f, at);
        } catch (e) {
          assert.equal(e, Z.UNSUP, `${where} threw ${e && e.stack}`);
          assert.ok(parsed && mayBeUnsupported(f), `${where} gave UNSUP`);
          continue;
        }
        checkResult(f, v);
        if (!parsed) assert.deepEqual(v, { e: '#NAME?' }, where);
      }
    }
  }
});

test('moved and shifted formulas still parse when the original did', () => {
  const next = generator(mulberry32(99));
  for (let i = 0; i < 1500; i++) {
    const f = next();
    if (Z.check(f) !== '') continue;
    for (const out of [Z.moveFormula(f, 2, 3), Z.moveFormula(f, -5, -5), Z.shiftFormula(f, 'Sheet1', 'Sheet1', 'r', 0, -3),
      Z.shiftFormula(f, 'Sheet1', 'Sheet1', 'c', 2, 4), Z.renameSheetIn(f, 'Data', 'A1'), Z.dropSheetIn(f, 'My data')]) {
      assert.equal(Z.check(out), '', `${JSON.stringify(f)} became ${JSON.stringify(out)}`);
    }
  }
});
