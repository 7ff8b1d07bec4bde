'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFormula } = require('./fakebook.js');

const Z = loadFormula();
const LAST_ROW = Z.MAXR, LAST_COL = Z.colName(Z.MAXC - 1);

test('a rewrite that changes nothing returns the very same text', () => {
  const texts = ['SUM(A1 ,B2)', 'sum( a1 , "A1" )', '$A$1*2', "'My sheet'!A1", 'Data!Total'];
  for (const f of texts) {
    assert.equal(Z.rewrite(f, () => undefined), f);
    assert.equal(Z.rewrite(f, (r) => r), f, 'an equal record keeps the spelling');
    assert.equal(Z.moveFormula(f, 0, 0), f);
    assert.equal(Z.shiftFormula(f, 'Other', 'Sheet1', 'r', 0, 3), f);
  }
  assert.equal(Z.moveFormula('SUM(a1 ,  B2)', 1, 0), 'SUM(A2 ,  B3)', 'spacing survives a change');
});

test('rewrite: null writes #REF! with the sheet, a record writes its text', () => {
  assert.equal(Z.rewrite('A1+Sheet2!B2+"A1"', () => null), '#REF!+Sheet2!#REF!+"A1"');
  assert.equal(Z.rewrite("SUM('My sheet'!A1:B2)", () => null), "SUM('My sheet'!#REF!)");
  assert.equal(Z.rewrite('A1+B2', (r) => (r.a.c === 1 ? Object.assign(r, { sheet: 'X Y' }) : undefined)), "A1+'X Y'!B2");
  let seen = 0;
  Z.rewrite('Data!#REF!+A1', () => { seen++; });
  assert.equal(seen, 1, 'a written #REF! reference is not handed out');
  const f = 'A1';
  Z.rewrite(f, (r) => { r.a.r = 99; });
  assert.equal(Z.tokenize(f)[0].ref.a.r, 0, 'fn gets a copy');
});

test('moveFormula', () => {
  const cases = [
    ['A1+$A$1+A$1+$A1', 1, 1, 'B2+$A$1+B$1+$A2'],
    ['A1', -1, 0, '#REF!'],
    ['SUM(A1:B2)', 0, -1, 'SUM(#REF!)'],
    ['Sheet2!A1:B2', 2, 0, 'Sheet2!A3:B4'],
    ['Sheet2!A1', -1, 0, 'Sheet2!#REF!'],
    ['Sheet1:Sheet3!A1', 1, 0, 'Sheet1:Sheet3!A2'],
    ['A:B', 5, 1, 'B:C'],
    ['$A:B', 5, 1, '$A:C'],
    ['3:4', 1, 7, '4:5'],
    ['3:$4', 1, 7, '4:$4'],
    [`${LAST_COL}:${LAST_COL}`, 0, 1, '#REF!'],
    [`${LAST_ROW}:${LAST_ROW}`, 1, 0, '#REF!'],
    ['A1', Z.MAXR - 1, Z.MAXC - 1, `${LAST_COL}${LAST_ROW}`],
    ['A1', Z.MAXR, 0, '#REF!'],
    ['"A1"&A1&Total', 1, 0, '"A1"&A2&Total'],
    ['$A$1', 3, 3, '$A$1'],
  ];
  for (const [f, dr, dc, want] of cases) assert.equal(Z.moveFormula(f, dr, dc), want, `${f} by ${dr},${dc}`);
});

test('shiftFormula: inserting rows and columns', () => {
  const rows = [
    ['A5', 'A7'], ['A4', 'A4'], ['A1:A5', 'A1:A7'], ['A1:A4', 'A1:A4'], ['A5:A9', 'A7:A11'], ['$A$5', '$A$7'],
    ['B:B', 'B:B'], ['5:6', '7:8'], ['1:5', '1:7'], ['A5:A1', 'A7:A1'], [`A1:A${LAST_ROW}`, `A1:A${LAST_ROW}`],
    [`A${LAST_ROW}`, '#REF!'], [`A${LAST_ROW - 1}:A${LAST_ROW}`, '#REF!'],
  ];
  for (const [f, want] of rows) assert.equal(Z.shiftFormula(f, 'S', 'S', 'r', 4, 2), want, f);
  const cols = [['E1', 'G1'], ['D1', 'D1'], ['A1:E1', 'A1:G1'], ['5:5', '5:5'], ['E:F', 'G:H'], ['C:E', 'C:G'],
    [`A:${LAST_COL}`, `A:${LAST_COL}`]];
  for (const [f, want] of cols) assert.equal(Z.shiftFormula(f, 'S', 'S', 'c', 4, 2), want, f);
});

test('shiftFormula: deleting rows', () => {
  const cases = [
    ['A5', 'A3'], ['A3', '#REF!'], ['A4', '#REF!'], ['A2', 'A2'], ['A1:A10', 'A1:A8'], ['A3:A4', '#REF!'],
    ['A2:A3', 'A2:A2'], ['A3:A10', 'A3:A8'], ['A1:A2', 'A1:A2'], ['A10:A3', 'A8:A3'], ['3:4', '#REF!'],
    ['2:6', '2:4'], ['C:D', 'C:D'], ['SUM(A1:A2,A3,A9)', 'SUM(A1:A2,#REF!,A7)'],
  ];
  for (const [f, want] of cases) assert.equal(Z.shiftFormula(f, 'S', 'S', 'r', 2, -2), want, f);
});

test('shiftFormula only touches references to the changed sheet', () => {
  assert.equal(Z.shiftFormula('A5+Data!A5+Other!A5', 'Data', 'Data', 'r', 0, 1), 'A6+Data!A6+Other!A5');
  assert.equal(Z.shiftFormula('A5+Data!A5', 'Other', 'Data', 'r', 0, 1), 'A5+Data!A6');
  assert.equal(Z.shiftFormula('A5+data!A5', 'Other', 'DATA', 'r', 0, 1), 'A5+data!A6', 'sheet names ignore case');
  assert.equal(Z.shiftFormula('Data:Other!A5', 'Data', 'Data', 'r', 0, 1), 'Data:Other!A5', '3-D left alone');
  assert.equal(Z.shiftFormula('A5+Data!A5', '\u0000', 'Data', 'r', 0, 1), 'A5+Data!A6', 'no owning sheet');
});

test('renameSheetIn', () => {
  const cases = [
    ['Data!A1', "'My data'!A1"],
    ["'Data'!A1:B2", "'My data'!A1:B2"],
    ['Data:Other!A1+Other:Data!B2', "'My data':Other!A1+Other:'My data'!B2"],
    ['Data!Total+Data!A1', "'My data'!Total+'My data'!A1"],
    ["'Data'!Total", "'My data'!Total"],
    ['MyData!A1+MyData!Total', 'MyData!A1+MyData!Total'],
    ['"Data!A1"&A1', '"Data!A1"&A1'],
    ['data!A1', "'My data'!A1"],
    ['Other!A1', 'Other!A1'],
  ];
  for (const [f, want] of cases) assert.equal(Z.renameSheetIn(f, 'Data', 'My data'), want, f);
  const same = 'SUM(Other!A1 , 2)';
  assert.equal(Z.renameSheetIn(same, 'Data', 'X'), same);
});

test('dropSheetIn', () => {
  const cases = [
    ['SUM(Data!A1:A3)', 'SUM(Data!#REF!)'],
    ["'My data'!A1+A1", "'My data'!#REF!+A1"],
    ['Other:Data!A1', 'Data!#REF!'],
    ['Other!A1', 'Other!A1'],
  ];
  cases.forEach(([f, want], i) => assert.equal(Z.dropSheetIn(f, i === 1 ? 'My data' : 'Data'), want, f));
});

test('file prefixes of function names', () => {
  assert.equal(Z.toFile('IFS(A1>0,1)'), '_xlfn.IFS(A1>0,1)');
  assert.equal(Z.fromFile('_xlfn.IFS(A1>0,1)'), 'IFS(A1>0,1)');
  assert.equal(Z.toFile('stdev.s(A1:A3)+SUM(1)'), '_xlfn.stdev.s(A1:A3)+SUM(1)');
  assert.equal(Z.toFile('_xlfn.XLOOKUP(1,A:A,B:B)'), '_xlfn.XLOOKUP(1,A:A,B:B)');
  assert.equal(Z.toFile('_xlws.SORT(A1:A3)'), '_xlfn._xlws.SORT(A1:A3)');
  const plain = 'SUM(A1, "IFS(")';
  assert.equal(Z.toFile(plain), plain);
  assert.equal(Z.fromFile('_xlfn._xlws.SORT(A1:A3)+_XLFN.CONCAT("_xlfn.x")'), 'SORT(A1:A3)+CONCAT("_xlfn.x")');
  for (const f of ['IFS(1,2)', 'SORTBY(A1:A3,B1:B3)', 'CEILING.MATH(2.5)']) assert.equal(Z.fromFile(Z.toFile(f)), f);
});
