'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFormula } = require('./fakebook.js');

const Z = loadFormula();
const kinds = (f) => Z.tokenize(f).filter((t) => t.t !== 'ws').map((t) => [t.t, t.s]);

test('tokens keep every character so the text round-trips exactly', () => {
  const texts = [
    'SUM(A1 ,B2)', '  =1+ 2\t\n', '"unclosed', '"a""b"&"c"', 'Sheet1!A1:B2', "'My sheet'!A1", "'It''s'!A1",
    'Sheet1:Sheet3!A1', 'Table1[[#This Row],[Col]]+1', '#N/A+#div/0!', '{1,-2;"x",TRUE}', '€$~`|\u00a0?',
    'LOG10 (100)', '_xlfn._xlws.SORT(A1:A3)', 'a1:b2+$c$3', '#bogus', "'unterminated", 'Table1[unclosed',
    '1.e5+.5E-3', '\u{1F600}+1', '',
  ];
  for (const f of texts) assert.equal(Z.tokenize(f).map((t) => t.s).join(''), f, f);
});

test('tokenizing decides between references, names, functions and numbers', () => {
  const cases = [
    ['LOG10(100)', [['func', 'LOG10'], ['(', '('], ['num', '100'], [')', ')']]],
    ['LOG10 (100)', [['func', 'LOG10'], ['(', '('], ['num', '100'], [')', ')']]],
    ['A1B', [['name', 'A1B']]],
    ['DAYS360(A1)', [['func', 'DAYS360'], ['(', '('], ['ref', 'A1'], [')', ')']]],
    ['Sheet1!Total', [['name', 'Sheet1!Total']]],
    ["'My sheet'!Total", [['name', "'My sheet'!Total"]]],
    ['A1.5', [['name', 'A1.5']]],
    ['A1?', [['name', 'A1?']]],
    ['1:3', [['ref', '1:3']]],
    ['1:3.5', [['num', '1'], ['op', ':'], ['num', '3.5']]],
    ['1:2e3', [['num', '1'], ['op', ':'], ['num', '2e3']]],
    ['A:C', [['ref', 'A:C']]],
    ['XFD1+XFE1', [['ref', 'XFD1'], ['op', '+'], ['name', 'XFE1']]],
    ['A1048576+A1048577+A0', [['ref', 'A1048576'], ['op', '+'], ['name', 'A1048577'], ['op', '+'], ['name', 'A0']]],
    ['A1 B1', [['ref', 'A1'], ['name', 'B1']]],
    ['(A1)B1', [['(', '('], ['ref', 'A1'], [')', ')'], ['name', 'B1']]],
    ['Tbl1[Col]', [['struct', 'Tbl1[Col]']]],
    ['[@Col]*2', [['struct', '[@Col]'], ['op', '*'], ['num', '2']]],
    ['T[[a],[b]]+1', [['struct', 'T[[a],[b]]'], ['op', '+'], ['num', '1']]],
    ['true+FALSE', [['bool', 'true'], ['op', '+'], ['bool', 'FALSE']]],
    ['TRUE()', [['func', 'TRUE'], ['(', '('], [')', ')']]],
    ['1<=2<>3>=4', [['num', '1'], ['op', '<='], ['num', '2'], ['op', '<>'], ['num', '3'], ['op', '>='], ['num', '4']]],
    ['#ref!', [['err', '#ref!']]],
    ['Data!#REF!', [['ref', 'Data!#REF!']]],
    ['#x', [['bad', '#'], ['name', 'x']]],
    ['$', [['bad', '$']]],
    ['x\\y', [['name', 'x\\y']]],
    ['é1+1', [['name', 'é1'], ['op', '+'], ['num', '1']]],
    ['{1;2}', [['{', '{'], ['num', '1'], [';', ';'], ['num', '2'], ['}', '}']]],
    ['@A1:A3', [['op', '@'], ['ref', 'A1:A3']]],
  ];
  for (const [f, want] of cases) assert.deepEqual(kinds(f), want, f);
});

test('token values', () => {
  const [s] = Z.tokenize('"say ""hi"""');
  assert.deepEqual([s.t, s.v], ['str', 'say "hi"']);
  assert.equal(Z.tokenize('"open')[0].v, 'open');
  assert.equal(Z.tokenize('#n/a')[0].v, '#N/A');
  assert.equal(Z.tokenize('#name?')[0].v, '#NAME?');
  assert.equal(Z.tokenize('#GETTING_DATA')[0].v, '#GETTING_DATA');
  assert.equal(Z.tokenize('.5e2')[0].v, 50);
  assert.equal(Z.tokenize('1.')[0].v, 1);
  assert.equal(Z.tokenize('_xlfn._xlws.sort(')[0].v, 'SORT');
  assert.equal(Z.tokenize('_xlws.filter(')[0].v, 'FILTER');
  assert.equal(Z.tokenize('_XLFN.STDEV.S(')[0].v, 'STDEV.S');
  assert.equal(Z.tokenize('false')[0].v, false);
  assert.equal(Z.tokenize('Sheet1!Total')[0].v, 'Sheet1!Total');
});

test('reference records', () => {
  const ref = (f) => Z.tokenize(f)[0].ref;
  const p = (r, c, ca = false, ra = false) => ({ r, c, ca, ra });
  const MR = Z.MAXR - 1, MC = Z.MAXC - 1;
  const cases = [
    ['B3', { sheet: null, sheet2: null, kind: 'cell', a: p(2, 1), b: null }],
    ['$B$3', { sheet: null, sheet2: null, kind: 'cell', a: p(2, 1, true, true), b: null }],
    ['B5:A1', { sheet: null, sheet2: null, kind: 'range', a: p(4, 1), b: p(0, 0) }],
    ['Sheet1!A1:$B2', { sheet: 'Sheet1', sheet2: null, kind: 'range', a: p(0, 0), b: p(1, 1, true, false) }],
    ["'It''s'!A1", { sheet: "It's", sheet2: null, kind: 'cell', a: p(0, 0), b: null }],
    ['Sheet1:Sheet3!A1', { sheet: 'Sheet1', sheet2: 'Sheet3', kind: 'cell', a: p(0, 0), b: null }],
    ['$C:A', { sheet: null, sheet2: null, kind: 'cols', a: p(0, 2, true, true), b: p(MR, 0, false, true) }],
    ['3:$5', { sheet: null, sheet2: null, kind: 'rows', a: p(2, 0, true, false), b: p(4, MC, true, true) }],
    ['Data.2026!#REF!', { sheet: 'Data.2026', sheet2: null, kind: 'bad', a: null, b: null }],
  ];
  for (const [f, want] of cases) assert.deepEqual(ref(f), want, f);
});

test('a reference after a value is not a reference', () => {
  assert.deepEqual(kinds('"x"A1'), [['str', '"x"'], ['name', 'A1']]);
  assert.deepEqual(kinds('1 A1'), [['num', '1'], ['name', 'A1']]);
  assert.deepEqual(kinds('SUM(A1)'), [['func', 'SUM'], ['(', '('], ['ref', 'A1'], [')', ')']]);
});

test('refText writes references back', () => {
  const cases = ['A1', '$A$1', 'B5:A1', 'Sheet1!A1:B2', "'My sheet'!A1", "'It''s'!$A1", 'Sheet1:Sheet3!A1',
    "'A1':'R2C3'!C4", '$A:C', 'B:B', '3:$5', "'TRUE'!#REF!", 'Data.2026!XFD1048576'];
  for (const f of cases) assert.equal(Z.refText(Z.tokenize(f)[0].ref), f, f);
  assert.equal(Z.refText(Z.tokenize('a1:b$2')[0].ref), 'A1:B$2');
});

test('quoteSheet', () => {
  const cases = [
    ['Sheet1', 'Sheet1'], ['Data.2026', 'Data.2026'], ['_x', '_x'], ['Überblick', 'Überblick'],
    ['A1', "'A1'"], ['xfd12', "'xfd12'"], ['R1C1', "'R1C1'"], ['rc', "'rc'"], ['R2C', "'R2C'"],
    ['TRUE', "'TRUE'"], ['false', "'false'"], ['My sheet', "'My sheet'"], ["It's", "'It''s'"],
    ['2026', "'2026'"], ['a-b', "'a-b'"], ['', "''"], ['ABCD1', 'ABCD1'],
  ];
  for (const [name, want] of cases) assert.equal(Z.quoteSheet(name), want, name);
});
