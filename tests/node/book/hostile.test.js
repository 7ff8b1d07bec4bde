'use strict';
// Workbooks built to hurt: ranges over a whole sheet whose used area reaches its last cell, and
// formulas nested far deeper than anyone writes. Each must finish quickly with the right value.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Z, book, val, type } = require('./helpers.js');

// Sheet1 holds 5,000 numbers in column D, a text, a boolean and numbers in A1, B2 and XFD1048576.
function wholeSheetBook() {
  const data = { A1: 1, B2: 2, E3: 'text', F4: 'TRUE', XFD1048576: 3 };
  for (let i = 0; i < 5000; i++) data['D' + (i + 3)] = i % 7;
  const numbers = [1, 2, 3];
  for (let i = 0; i < 5000; i++) numbers.push(i % 7);
  return { b: book({ Sheet1: data, Totals: {}, Err: { A1: 5, XFD1048576: '#N/A' } }), numbers, filled: 5005 };
}

test('aggregates over a whole sheet visit only the cells that exist', { timeout: 60000 }, () => {
  const { b, numbers, filled } = wholeSheetBook();
  const sum = (list) => list.reduce((a, x) => a + x, 0);
  const all = 1048576 * 16384;
  const cases = [
    ['SUM(Sheet1!A:XFD)', sum(numbers)],
    ['SUM(Sheet1!1:1048576)', sum(numbers)],
    ['SUM(Sheet1!A1:XFD1048576)', sum(numbers)],
    ['SUM(Sheet1!A1:XFD1048576)+0', sum(numbers)],
    ['COUNT(Sheet1!A1:XFD1048576)', numbers.length],
    ['COUNT(Sheet1!A:XFD,Sheet1!1:1048576)', 2 * numbers.length],
    ['COUNTA(Sheet1!A:XFD)', filled],
    ['COUNTBLANK(Sheet1!A:XFD)', all - filled],
    ['AVERAGE(Sheet1!A:XFD)', sum(numbers) / numbers.length],
    ['SUMPRODUCT(Sheet1!A:XFD)', sum(numbers)],
    ['SUMPRODUCT(Sheet1!A:XFD,Sheet1!1:1048576)', sum(numbers.map((x) => x * x))],
    ['SUMPRODUCT(Sheet1!A:XFD,Sheet1!A:XFC)', { e: '#VALUE!' }],
    ['COUNTIF(Sheet1!A:XFD,">2")', numbers.filter((x) => x > 2).length],
    ['COUNTIF(Sheet1!A:XFD,"")', all - filled],
    ['COUNTIF(Sheet1!A:XFD,"<>3")', all - numbers.filter((x) => x === 3).length],
    ['COUNTIFS(Sheet1!A:XFD,">0",Sheet1!A:XFD,"<3")', numbers.filter((x) => x > 0 && x < 3).length],
    ['SUMIF(Sheet1!A:XFD,">2")', sum(numbers.filter((x) => x > 2))],
    ['SUMIFS(Sheet1!A:XFD,Sheet1!A:XFD,"<>4")', sum(numbers.filter((x) => x !== 4))],
    ['AVERAGEIF(Sheet1!A:XFD,">=5")', sum(numbers.filter((x) => x >= 5)) / numbers.filter((x) => x >= 5).length],
    ['MAXIFS(Sheet1!A:XFD,Sheet1!A:XFD,"<6")', 5],
    ['SUM(Err!A:XFD)', { e: '#N/A' }],
    ['SUMPRODUCT(Err!A:XFD)', { e: '#N/A' }],
    ['SUMIF(Err!A:XFD,">0")', 5],
  ];
  b.op(() => cases.forEach(([f], i) => b.input(1, i, 0, '=' + f)));
  cases.forEach(([f, want], i) => assert.deepEqual(b.value(1, i, 0), want, f));
  // A change works the totals out again as quickly.
  type(b, 'XFD1', '1000');
  assert.equal(b.value(1, 0, 0), sum(numbers) + 1000);
  assert.equal(b.value(1, 10, 0), sum(numbers.map((x) => x * x)) + 1000 * 1000);
});

test('formulas nested too deeply to follow show #CALC! and leave the workbook working', () => {
  const deep = [
    '('.repeat(5000) + '1' + ')'.repeat(5000),
    'SUM('.repeat(5000) + 'A1' + ')'.repeat(5000),
    '1' + '+1'.repeat(100000),
    '-'.repeat(100000) + 'A1',
  ];
  const cells = { A1: 2, C1: '=A1*10' };
  deep.forEach((f, i) => { cells['B' + (i + 1)] = '=' + f; });
  const b = book({ Sheet1: cells });
  deep.forEach((f, i) => assert.deepEqual(val(b, 'B' + (i + 1)), { e: '#CALC!' }, f.slice(0, 12)));
  type(b, 'A1', '3');
  assert.equal(val(b, 'C1'), 30);
  assert.equal(Z.check(deep[0]), 'Formula error');
});
