'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFormula, makeBook, evalIn } = require('./fakebook.js');

const Z = loadFormula();
const err = (e) => ({ e });

// A few functions of the shape the library gives them, for the call machinery.
Z.FN.TSUM = { f: (args) => Z.nums(args).reduce((a, b) => a + b, 0) };
Z.FN.TABS = { f: Z.lift(([n]) => Math.abs(Z.num(n))) };
Z.FN.TPAIR = { f: Z.lift(([a, b]) => (b === null ? 'none' : Z.str(a) + Z.str(b)), 2) };
Z.FN.TISNUM = { f: Z.lift(([v]) => typeof v === 'number') };
Z.FN.TIFERR = {
  lazy: true,
  f: (nodes, ctx) => {
    try {
      const v = Z.evalNode(nodes[0], ctx);
      return Z.isErr(v) ? Z.evalNode(nodes[1], ctx) : v;
    } catch (e) {
      if (Z.isErr(e)) return Z.evalNode(nodes[1], ctx);
      throw e;
    }
  },
};
Z.FN.TARGS = { f: (args) => args.map((a) => (a instanceof Z.Ref ? 'ref' : a === null ? 'null' : Z.isErr(a) ? a.e : typeof a)).join(',') };
Z.FN.TONE = { f: (args, ctx) => Z.scalarOf(args[0], ctx) };
Z.FN.TNOTHING = { f: () => undefined };
Z.FN.TNAN = { f: () => NaN };
Z.FN.TBROKEN = { f: () => null.x };
Z.FN.TSHARED = { f: () => Z.E.na };

const book = makeBook({
  Sheet1: {
    A1: 1, A2: 2, A3: 3, A4: '5', A5: 'abc', A6: true, A7: err('#N/A'), A8: '', A9: ' 7 ',
    B1: 10, B2: 20, B3: 30, C1: '=A1+A2', C2: '=A4*2', D1: '=Sheet2!A1', D2: "='Sheet 3'!B2",
  },
  Sheet2: { A1: 100, B1: 200 },
  'Sheet 3': { B2: 'three' },
}, [
  { name: 'Rate', f: '0.25', sheet: null },
  { name: 'Rate', f: '0.5', sheet: 1 },
  { name: 'Pair', f: 'Sheet1!$B$1:$B$3', sheet: null },
  { name: 'Self', f: 'Self+1', sheet: null },
  { name: 'Broken', f: 'SUM(1,', sheet: null },
  { name: 'Double', f: 'Rate*2', sheet: null },
  { name: 'Here', f: 'A1', sheet: null },
]);
const ev = (f, at, s) => evalIn(book, f, at, s);

test('results of references, empties and values', () => {
  const cases = [
    ['Z99', null], ['Z99+0', 0], ['Z99&""', ''], ['A8', ''], ['A1', 1], ['A7', err('#N/A')],
    ['C1', 3], ['C2', 10], ['D1', 100], ['D2', 'three'], ['TNOTHING()', 0], ['TNAN()', err('#NUM!')],
    ['B1:B3', [[10], [20], [30]]], ['A1:B2', [[1, 10], [2, 20]]], ['Sheet2!A1:B1', [[100, 200]]],
    ['A:A', [[1], [2], [3], ['5'], ['abc'], [true], [err('#N/A')], [''], [' 7 ']]],
  ];
  for (const [f, want] of cases) assert.deepEqual(ev(f), want, f);
  const shared = ev('TSHARED()');
  assert.deepEqual(shared, err('#N/A'));
  assert.notEqual(shared, Z.E.na, 'a shared error record is handed out as a copy');
  shared.e = 'x';
  assert.equal(Z.E.na.e, '#N/A');
});

test('arithmetic and its coercions', () => {
  const cases = [
    ['1+2*3', 7], ['(1+2)*3', 9], ['7-10', -3], ['2^10', 1024], ['-2^2', 4], ['2^3^2', 64], ['2^-1', 0.5],
    ['50%', 0.5], ['200%%', 0.02], ['-A1', -1], ['--A4', 5], ['+"3"', '3'],
    ['"5"+1', 6], ['A4+1', 6], ['A9+1', 8], ['TRUE+TRUE', 2], ['A6*3', 3], ['Z99*5+1', 1], ['"1e3"/10', 100],
    ['" "+1', err('#VALUE!')], ['""+1', err('#VALUE!')], ['"abc"*1', err('#VALUE!')], ['A5+1', err('#VALUE!')],
    ['"$12.50"+0', 12.5], ['"12%"*1', 0.12], ['"(5)"+0', -5],
    ['1/0', err('#DIV/0!')], ['1/Z99', err('#DIV/0!')], ['"abc"/0', err('#DIV/0!')], ['0/5', 0],
    ['0^0', err('#NUM!')], ['0^-1', err('#DIV/0!')], ['(-8)^(1/3)', err('#NUM!')], ['(-8)^3', -512],
    ['10^400', err('#NUM!')], ['1e300*1e300', err('#NUM!')], ['-1e308-1e308', err('#NUM!')], ['1e308/1e-308', err('#NUM!')],
  ];
  for (const [f, want] of cases) assert.deepEqual(ev(f), want, f);
});

test('text read as a date follows the workbook date system', () => {
  const want = Z.parseDate('1/2/2026', false).v;
  assert.equal(ev('"1/2/2026"+0'), want);
  Z.setDate1904(true);
  try {
    assert.equal(ev('"1/2/2026"+0'), Z.parseDate('1/2/2026', true).v);
    assert.equal(ev('"1/2/2026"+0'), want - 1462);
  } finally {
    Z.setDate1904(false);
  }
});

test('concatenation, comparison and number text', () => {
  const cases = [
    ['"a"&"b"', 'ab'], ['1&2', '12'], ['TRUE&FALSE', 'TRUEFALSE'], ['Z99&"x"', 'x'], ['0.1+0.2&""', '0.3'],
    ['1/3&""', '0.333333333333333'], ['1E-7&""', '1E-07'], ['1.5E+21&""', '1.5E+21'], ['123456789012&""', '123456789012'],
    ['-0.5&""', '-0.5'], ['2^70&""', '1.18059162071741E+21'], ['1e20&""', '100000000000000000000'],
    ['"abc"<1', false], ['TRUE>"zzz"', true], ['"a"="A"', true], ['"a"<"B"', true], ['"B"<"a"', false],
    ['FALSE<TRUE', true], ['1<"0"', true], ['Z99=0', true], ['Z99=""', true], ['Z99=FALSE', true], ['Z99<1', true],
    ['Z99=Z98', true], ['A8=Z99', true], ['1=1', true], ['1<>1', false], ['2>=2', true], ['"b"<="B"', true],
    ['"ä"="Ä"', true], ['"10"<"9"', true],
  ];
  for (const [f, want] of cases) assert.deepEqual(ev(f), want, f);
});

test('errors: the left operand wins, constants and propagation', () => {
  const cases = [
    ['#N/A+1', err('#N/A')], ['#N/A+#DIV/0!', err('#N/A')], ['1+#DIV/0!', err('#DIV/0!')], ['A7&"x"', err('#N/A')],
    ['(1/0)+NoSuchName', err('#DIV/0!')], ['NoSuchName+(1/0)', err('#NAME?')], ['#ref!', err('#REF!')],
    ['Nope!A1', err('#REF!')], ['Data!#REF!', err('#REF!')], ['#GETTING_DATA', err('#GETTING_DATA')],
    ['-#NUM!', err('#NUM!')], ['#NULL!%', err('#NULL!')], ['A7=A7', err('#N/A')], ['1+', err('#NAME?')],
    ['SUM(1', err('#NAME?')], ['TBROKEN()', err('#VALUE!')], ['TSUM(1,1/0)', err('#DIV/0!')],
  ];
  for (const [f, want] of cases) assert.deepEqual(ev(f), want, f);
});

test('UNSUP leaves evaluate only for what the engine does not do', () => {
  for (const f of ['NOSUCHFN(1)', 'Table1[Col]', 'Sheet1:Sheet2!A1', 'TSUM(1,NOSUCHFN(2))', 'TIFERR(NOSUCHFN(1),0)',
    '1+[@x]', 'Rate+SUMX(1)']) {
    assert.throws(() => ev(f), (e) => e === Z.UNSUP, f);
  }
  assert.deepEqual(ev('TIFERR(1/0,"alt")'), 'alt');
  assert.deepEqual(ev('TIFERR(Nope!A1,"alt")'), 'alt');
});

test('arrays and broadcasting', () => {
  const cases = [
    ['{1,2,3}*{10;20}', [[10, 20, 30], [20, 40, 60]]],
    ['{1,2}+{1,2,3}', [[2, 4, err('#N/A')]]],
    ['{1;2}+{1,2;3,4;5,6}', [[2, 3], [5, 6], [err('#N/A'), err('#N/A')]]],
    ['{1,2,3}+1', [[2, 3, 4]]],
    ['B1:B3*2', [[20], [40], [60]]],
    ['B1:B3+{1,2}', [[11, 12], [21, 22], [31, 32]]],
    ['A1:A3=2', [[false], [true], [false]]],
    ['A5:A7+1', [[err('#VALUE!')], [2], [err('#N/A')]]],
    ['{1,0}/{0,1}', [[err('#DIV/0!'), 0]]],
    ['-{1,"a"}', [[-1, err('#VALUE!')]]],
    ['{50,"x"}%', [[0.5, err('#VALUE!')]]],
    ['-B1:B2', [[-10], [-20]]],
    ['{"a","b"}&"!"', [['a!', 'b!']]],
    ['{1,#N/A}', [[1, err('#N/A')]]],
    ['C1:C2*1', [[3], [10]]],
  ];
  for (const [f, want] of cases) assert.deepEqual(ev(f), want, f);
});

test('implicit intersection', () => {
  const tall = makeBook({ Sheet1: { A1: 'a1', A5: 'a5', A10: 'a10', C1: 'c1', E1: 'e1' }, Other: { A5: 'other' } });
  const cases = [
    ['@A1:A10', 'B5', 'a5'], ['@A1:A10', 'B20', 'a1'], ['@A1:A10', 'A5', 'a5'],
    ['@A1:J1', 'C7', 'c1'], ['@A1:J1', 'L7', 'a1'], ['@A1:E10', 'E5', 'a1'],
    ['@Other!A1:A10', 'B5', 0], ['@A1', 'B5', 'a1'], ['@{9,8}', 'A1', [[9, 8]]], ['@5', 'A1', 5],
    ['TONE(A1:A10)', 'B5', 'a5'], ['TONE(A1:A10)', 'B11', 'a1'], ['TABS(A1:A10)', 'B5', [[err('#VALUE!')], [0], [0], [0], [err('#VALUE!')], [0], [0], [0], [0], [err('#VALUE!')]]],
  ];
  for (const [f, at, want] of cases) assert.deepEqual(evalIn(tall, f, at), want, `${f} in ${at}`);
  assert.deepEqual(Z.scalarOf([]), null);
  assert.deepEqual(Z.scalarOf([[]]), null);
});

test('the range operator', () => {
  const cases = [
    ['TSUM(A1:B1:A3)', 66], ['TSUM(Pair:A1)', 66], ['TSUM(B3:A1)', 66],
    ['A1:{1}', err('#VALUE!')], ['A1:(Sheet2!A1)', err('#VALUE!')], ['Rate:A1', err('#VALUE!')], ['A1:(1/0)', err('#DIV/0!')],
  ];
  for (const [f, want] of cases) assert.deepEqual(ev(f), want, f);
});

test('defined names', () => {
  const cases = [
    ['Rate*4', 'A1', 0, 1], ['Rate*4', 'A1', 1, 2], ['Sheet2!Rate*4', 'A1', 0, 2], ['Sheet1!Rate*4', 'A1', 1, 1],
    ["'Sheet 3'!Rate", 'A1', 0, 0.25], ['rate', 'A1', 0, 0.25], ['Double', 'A1', 0, 0.5], ['Double', 'A1', 1, 1],
    ['TSUM(Pair)', 'A1', 0, 60], ['Pair', 'A1', 0, [[10], [20], [30]]], ['Here', 'A1', 1, 100],
    ['Self', 'A1', 0, err('#REF!')], ['Broken', 'A1', 0, err('#NAME?')], ['Missing', 'A1', 0, err('#NAME?')],
    ['Nope!Rate', 'A1', 0, err('#NAME?')],
  ];
  for (const [f, at, s, want] of cases) assert.deepEqual(ev(f, at, s), want, `${f} on sheet ${s}`);
});

test('names nest up to 30 deep', () => {
  const names = [];
  for (let i = 0; i < 31; i++) names.push({ name: 'Lvl_' + i, f: i === 30 ? '7' : 'Lvl_' + (i + 1), sheet: null });
  const b = makeBook({ Sheet1: {} }, names);
  assert.deepEqual(evalIn(b, 'Lvl_1'), 7, '30 names deep');
  assert.deepEqual(evalIn(b, 'Lvl_0'), err('#REF!'), '31 names deep');
});

test('function calls get evaluated arguments, errors as values', () => {
  const cases = [
    ['TARGS(1,"a",TRUE,,A1,A1:A2,{1},1/0,Nope!A1)', 'number,string,boolean,null,ref,ref,object,#DIV/0!,#REF!'],
    ['TARGS()', ''], ['tsum(1,2)', 3], ['_xlfn.TSUM(1,2)', 3], ['TSUM(A1:A6)', 6], ['TSUM(A1:A6,"4",TRUE)', 11],
    ['TSUM(A1:A7)', err('#N/A')], ['TSUM("x")', err('#VALUE!')],
    ['TISNUM(1/0)', false], ['TABS(-2)', 2], ['TABS(#N/A)', err('#N/A')], ['TABS(A5)', err('#VALUE!')],
    ['TABS({-1,"x";-3,#NULL!})', [[1, err('#VALUE!')], [3, err('#NULL!')]]], ['TABS(-B1:B2)', [[10], [20]]],
    ['TPAIR(1)', 'none'], ['TPAIR(1,)', 'none'], ['TPAIR("a",{1,2})', [['a1', 'a2']]],
    ['TPAIR({"a";"b"},{1,2})', [['a1', 'a2'], ['b1', 'b2']]], ['TPAIR({"a","b","c"},{1,2})', [['a1', 'b2', err('#N/A')]]],
  ];
  for (const [f, want] of cases) assert.deepEqual(ev(f), want, f);
});

test('too deep nesting gives #CALC!', () => {
  const deep = '('.repeat(30000) + '1' + ')'.repeat(30000);
  assert.deepEqual(ev(deep), err('#CALC!'));
  const cells = {};
  for (let i = 1; i < 40000; i++) cells['A' + i] = `=A${i + 1}+1`;
  cells.A40000 = 1;
  const chain = makeBook({ Sheet1: cells });
  assert.deepEqual(evalIn(chain, 'A1+0', 'B1'), err('#CALC!'));
  assert.deepEqual(evalIn(chain, 'A39990', 'B1'), 11, 'a short chain still works');
});

test('numText', () => {
  const cases = [
    [0, '0'], [-0, '0'], [42, '42'], [-7, '-7'], [1e20, '100000000000000000000'], [1e21, '1E+21'],
    [0.1 + 0.2, '0.3'], [1 / 3, '0.333333333333333'], [2 / 3, '0.666666666666667'], [1e-7, '1E-07'],
    [1.5e21, '1.5E+21'], [-1.5e-10, '-1.5E-10'], [123456.7, '123456.7'], [1234567890123456.7, '1234567890123460'],
    [1e100, '1E+100'], [0.000001, '0.000001'],
  ];
  for (const [v, want] of cases) assert.equal(Z.numText(v), want, String(v));
});

test('coercion helpers', () => {
  const ref = new Z.Ref(0, 0, 0, 1, 0, book);
  const table = [
    // value, num, str, bool
    [3.5, 3.5, '3.5', true], [0, 0, '0', false], ['  12 ', 12, '  12 ', 'VALUE'], ['true', 'VALUE', 'true', true],
    ['FALSE', 'VALUE', 'FALSE', false], ['', 'VALUE', '', 'VALUE'], [true, 1, 'TRUE', true], [false, 0, 'FALSE', false],
    [null, 0, '', false], [[[7, 8]], 7, '7', 'VALUE'], [[], 0, '', 'VALUE'], [ref, 1, '1', true],
  ];
  const run = (fn, v) => {
    try { return fn(v); } catch (e) { return e === Z.E.val ? 'VALUE' : e; }
  };
  for (const [v, n, s, b] of table) {
    assert.deepEqual(run(Z.num, v), n, `num ${JSON.stringify(v)}`);
    assert.deepEqual(run(Z.str, v), s, `str ${JSON.stringify(v)}`);
    assert.deepEqual(run(Z.bool, v), b, `bool ${JSON.stringify(v)}`);
  }
  const e = err('#N/A');
  for (const fn of [Z.num, Z.str, Z.bool]) assert.throws(() => fn(e), (x) => x === e);
  assert.equal(Z.int(-2.7), -2);
  assert.equal(Z.int('3.9'), 3);
});

test('compare orders numbers, text and booleans', () => {
  const cases = [
    [null, null, 0], [null, '', 0], [null, 'a', -1], [null, false, 0], [null, true, -1], [null, 0, 0], [null, -1, 1],
    [1, 'a', -1], ['a', false, -1], [1e9, '', -1], ['abc', 'ABC', 0], ['a', 'b', -1], ['Z', 'a', 1],
    [false, true, -1], [true, true, 0], [2, 10, -1], [err('#N/A'), err('#N/A'), 0],
  ];
  for (const [a, b, want] of cases) {
    assert.equal(Math.sign(Z.compare(a, b)), want, `${JSON.stringify(a)} vs ${JSON.stringify(b)}`);
    assert.equal(Math.sign(Z.compare(b, a)), -want || 0);
  }
});

test('matrix reads references within the used area or at a given size', () => {
  const b = makeBook({ Sheet1: { A1: 1, B2: 2 }, Empty: {} });
  const R = (s, r1, c1, r2, c2) => new Z.Ref(s, r1, c1, r2, c2, b);
  assert.deepEqual(Z.matrix(R(0, 0, 0, Z.MAXR - 1, Z.MAXC - 1)), [[1, null], [null, 2]]);
  assert.deepEqual(Z.matrix(R(0, 0, 0, 2, 0), 3, 2), [[1, null], [null, 2], [null, null]]);
  assert.deepEqual(Z.matrix(R(0, 5, 0, 9, 0)), [[null]], 'no rows');
  assert.deepEqual(Z.matrix(R(0, 5, 0, 9, 0), 0, 1), [], 'no rows asked');
  assert.deepEqual(Z.matrix(R(0, 0, 4, 1, 6)), [[null], [null]], 'rows without columns');
  assert.deepEqual(Z.matrix(R(1, 0, 0, 9, 9)), [[null]]);
  assert.deepEqual(Z.matrix(5), [[5]]);
  assert.deepEqual(Z.matrix(null), [[null]]);
  const arr = [[1, 2]];
  assert.equal(Z.matrix(arr, 5, 5), arr);
  const r = R(0, 3, 2, 1, 0);
  assert.deepEqual([r.r1, r.c1, r.r2, r.c2, r.h, r.w, r.single], [1, 0, 3, 2, 3, 3, false]);
  assert.equal(R(0, 2, 2, 2, 2).single, true);
});

test('multi-cell references read only what they need', () => {
  const cells = {};
  for (let i = 1; i <= 50; i++) cells['A' + i] = i;
  const b = makeBook({ Sheet1: cells });
  b.reads = 0;
  assert.deepEqual(evalIn(b, 'TSUM(A:A)', 'C1'), 1275);
  assert.ok(b.reads <= 60, `${b.reads} reads for 50 cells`);
  b.reads = 0;
  assert.equal(evalIn(b, 'A:A*2', 'C1').length, 50);
  assert.ok(b.reads <= 60);
});

test('the function table may be replaced after the evaluator has loaded', () => {
  const old = Z.FN;
  Z.FN = { TWICE: { f: ([x]) => Z.num(x) * 2 } };
  try {
    assert.equal(ev('TWICE(21)'), 42);
    assert.throws(() => ev('TSUM(1)'), (e) => e === Z.UNSUP);
  } finally {
    Z.FN = old;
  }
  assert.throws(() => ev('CONSTRUCTOR(1)'), (e) => e === Z.UNSUP, 'object prototype names are not functions');
});
