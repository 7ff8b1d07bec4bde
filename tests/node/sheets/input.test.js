'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('../load-scripts.js');

loadScripts('sheets/js/core.js', 'sheets/js/numfmt.js', 'sheets/js/input.js');
const Z = globalThis.ZQX;

const YEAR = new Date().getFullYear();
const serial = (y, m, d) => Z.partsToSerial(y, m, d, false);

function withOrder(md, fn) {
  const saved = Z.LOC.md;
  Z.setDateOrder(md);
  try {
    fn();
  } finally {
    Z.setDateOrder(saved);
  }
}

function checkInput(rows, d1904 = false) {
  for (const [s, want] of rows) assert.deepStrictEqual(Z.parseInput(s, d1904), want, JSON.stringify(s));
}

test('formulas, forced text, booleans, errors and plain text', () => {
  checkInput([
    [null, { v: null }], [undefined, { v: null }], ['', { v: null }],
    ['=A1+1', { f: 'A1+1' }], ['=', { v: '=', nf: null }], ["'0123", { v: '0123', text: true }], ["'", { v: '', text: true }],
    ["'=A1", { v: '=A1', text: true }], ['TRUE', { v: true, nf: null }], [' false ', { v: false, nf: null }],
    ['True', { v: true, nf: null }], [' #n/a ', { v: { e: '#N/A' }, nf: null }], ['#div/0!', { v: { e: '#DIV/0!' }, nf: null }],
    ['#SPILL!', { v: '#SPILL!', nf: null }], ['abc', { v: 'abc', nf: null }], ['  x ', { v: '  x ', nf: null }],
    ['   ', { v: '   ', nf: null }], ['13:00 pm', { v: '13:00 pm', nf: null }], ['31/02/2026', { v: '31/02/2026', nf: null }],
  ]);
});

test('numbers: signs, parentheses, currency, grouping, percent, exponent', () => {
  const table = [
    ['12', 12, null], ['-5', -5, null], ['+5', 5, null], ['1.5', 1.5, null], ['.5', 0.5, null], ['1.', 1, null],
    [' 42 ', 42, null], ['007', 7, null], ['-0', 0, null], ['12%', 0.12, '0%'], ['-12.5%', -0.125, '0.0%'],
    ['.5%', 0.005, '0.0%'], ['1.23456789012%', 0.0123456789012, '0.0000000000%'], ['(1,234.50)', -1234.5, '#,##0.00'],
    ['-(5)', -5, null], ['(5)%', -0.05, '0%'], ['$12.5', 12.5, '"$"#,##0.00'], ['$12', 12, '"$"#,##0'],
    ['-$12.5', -12.5, '"$"#,##0.00'], ['$-12.5', -12.5, '"$"#,##0.00'], ['($12.50)', -12.5, '"$"#,##0.00'],
    ['( $ 12 )', -12, '"$"#,##0'], ['12 €', 12, '"€"#,##0'], ['₹ 1,00,000', 100000, '"₹"#,##0'], ['£5.255', 5.255, '"£"#,##0.00'],
    ['¥100', 100, '"¥"#,##0'], ['1,234', 1234, '#,##0'], ['1,234,567.891', 1234567.891, '#,##0.000'],
    ['12,34,567', 1234567, '#,##0'], ['1e5', 100000, '0.00E+00'], ['1.5E-3', 0.0015, '0.00E+00'], ['-1e3', -1000, '0.00E+00'],
    ['--5', -5, null],
  ];
  for (const [s, v, nf] of table) {
    assert.deepStrictEqual(Z.parseNumber(s), { v, nf }, s);
    assert.deepStrictEqual(Z.parseInput(s), { v, nf }, s);
  }
  for (const s of ['1,2', '1234,567', '(5', '5)', '$5$', '1 2', '5-', '1.2.3', 'e5', '1e', '1e400', '%', '$', '()', '']) {
    assert.strictEqual(Z.parseNumber(s), null, s);
  }
});

test('times: 24-hour and 12-hour clocks, seconds, hours past a day', () => {
  const table = [
    ['9:30', 9.5 / 24, 'h:mm'], ['9:30 pm', 21.5 / 24, 'h:mm AM/PM'], ['9:30PM', 21.5 / 24, 'h:mm AM/PM'],
    ['9:30 a', 9.5 / 24, 'h:mm AM/PM'], ['12:00 am', 0, 'h:mm AM/PM'], ['12:00 pm', 0.5, 'h:mm AM/PM'],
    ['10:30:45', (10 * 3600 + 30 * 60 + 45) / 86400, 'h:mm:ss'], ['0:00:30.5', 30.5 / 86400, 'h:mm:ss'],
    ['6:45:30 AM', (6 * 3600 + 45 * 60 + 30) / 86400, 'h:mm:ss AM/PM'], ['25:30', 1.0625, 'h:mm'], ['99:00', 99 / 24, 'h:mm'],
  ];
  for (const [s, v, nf] of table) assert.deepStrictEqual(Z.parseTime(s), { v, nf }, s);
  for (const s of ['13:00 pm', '0:30 am', '10:61', '10:30:60', '100:00', '9', '9:', ':30', '9:30 x', '9:30:1:2']) {
    assert.strictEqual(Z.parseTime(s), null, s);
  }
});

test('dates in the day-first order', () => {
  withOrder(false, () => {
    const table = [
      ['2026-03-15', serial(2026, 3, 15), 'yyyy-mm-dd'], ['2026/3/5', serial(2026, 3, 5), 'yyyy-mm-dd'],
      ['2026.3.5', serial(2026, 3, 5), 'yyyy-mm-dd'], ['4/5/2026', serial(2026, 5, 4), 'dd/mm/yyyy'],
      ['4-5-26', serial(2026, 5, 4), 'dd/mm/yyyy'], ['4.5.2026', serial(2026, 5, 4), 'dd/mm/yyyy'],
      ['4/5', serial(YEAR, 5, 4), 'd-mmm'], ['1/1/29', serial(2029, 1, 1), 'dd/mm/yyyy'], ['1/1/30', serial(1930, 1, 1), 'dd/mm/yyyy'],
      ['15 Mar 2026', serial(2026, 3, 15), 'd-mmm-yyyy'], ['15-Mar-26', serial(2026, 3, 15), 'd-mmm-yy'],
      ['15 March', serial(YEAR, 3, 15), 'd-mmm'], ['5 Sept. 2026', serial(2026, 9, 5), 'd-mmm-yyyy'],
      ['5 sep, 2026', serial(2026, 9, 5), 'd-mmm-yyyy'], ['Mar 15, 2026', serial(2026, 3, 15), 'mmm d, yyyy'],
      ['March 15 2026', serial(2026, 3, 15), 'mmm d, yyyy'], ['Mar 15', serial(YEAR, 3, 15), 'mmm-d'],
      ['Mar 45', serial(1945, 3, 1), 'mmm-yy'], ['Mar 2026', serial(2026, 3, 1), 'mmm-yy'], ['march 2026', serial(2026, 3, 1), 'mmm-yy'],
      ['29/2/1900', 60, 'dd/mm/yyyy'], ['29/2/2024', serial(2024, 2, 29), 'dd/mm/yyyy'], ['31/12/9999', 2958465, 'dd/mm/yyyy'],
      ['1 Jan 2026 10:30', serial(2026, 1, 1) + 10.5 / 24, 'd-mmm-yyyy h:mm'],
      ['15/3/2026 6:00 pm', serial(2026, 3, 15) + 0.75, 'dd/mm/yyyy h:mm AM/PM'],
      ['9:30', 9.5 / 24, 'h:mm'],
    ];
    for (const [s, v, nf] of table) assert.deepStrictEqual(Z.parseDate(s, false), { v, nf }, s);
    for (const s of ['31/02/2026', '29/2/2023', '13/13/2026', '0/5/2026', '4.5', 'Ma 15', 'Mars 15', 'Jan 32, 2026',
      '15 Foo 2026', '2026-02-30', '1/1/202', '15/3/2026 25:99', 'Mar', '12', '']) {
      assert.strictEqual(Z.parseDate(s, false), null, s);
    }
  });
});

test('dates in the month-first order and in the 1904 system', () => {
  withOrder(true, () => {
    assert.deepStrictEqual(Z.parseInput('4/5'), { v: serial(YEAR, 4, 5), nf: 'mmm-d' });
    assert.deepStrictEqual(Z.parseInput('4/5/2026'), { v: serial(2026, 4, 5), nf: 'm/d/yyyy' });
    assert.deepStrictEqual(Z.parseInput('2/29/1900'), { v: 60, nf: 'm/d/yyyy' });
    assert.strictEqual(Z.parseDate('13/1/2026', false), null);
  });
  assert.deepStrictEqual(Z.parseDate('1904-01-01', true), { v: 0, nf: 'yyyy-mm-dd' });
  assert.deepStrictEqual(Z.parseDate('2023-03-15', true), { v: 43538, nf: 'yyyy-mm-dd' });
  assert.strictEqual(Z.parseDate('1903-12-31', true), null);
  assert.strictEqual(Z.parseDate('29/2/1900', true), null);
});

test('typed input takes numbers before dates: 1.5 is never a date', () => {
  withOrder(false, () => {
    checkInput([['1.5', { v: 1.5, nf: null }], ['4/5', { v: serial(YEAR, 5, 4), nf: 'd-mmm' }],
      ['Mar 2026', { v: serial(2026, 3, 1), nf: 'mmm-yy' }], ['9:30 pm', { v: 21.5 / 24, nf: 'h:mm AM/PM' }],
      ['12%', { v: 0.12, nf: '0%' }]]);
  });
});

test('editor text for stored cells', () => {
  withOrder(false, () => {
    const d = serial(2023, 3, 15);
    const table = [
      [null, null, ''], [{ v: null }, null, ''], [{ f: 'SUM(A1:A3)', v: 6 }, null, '=SUM(A1:A3)'], [{ v: true }, null, 'TRUE'],
      [{ v: { e: '#REF!' } }, null, '#REF!'], [{ v: 12 }, 'General', '12'], [{ v: 0.1 + 0.2 }, null, '0.3'],
      [{ v: 1 / 3 }, null, '0.333333333333333'], [{ v: 1e21 }, null, '1E+21'], [{ v: 1.23e-7 }, '0.00', '1.23E-7'],
      [{ v: 0.25 }, '0%', '25%'], [{ v: 0.0725 }, '0.00%', '7.25%'], [{ v: d }, 'dd-mmm-yyyy', '15/03/2023'],
      [{ v: d + 0.75 }, 'dd-mmm-yyyy', '15/03/2023 18:00:00'], [{ v: d + 0.75 }, 'd/m/yyyy h:mm', '15/03/2023 18:00:00'],
      [{ v: 0.75 }, 'h:mm', '18:00:00'], [{ v: 0.75 }, 'h:mm AM/PM', '6:00:00 PM'], [{ v: d }, 'mmm-yy', '15/03/2023'],
      [{ v: 1.5 }, '[h]:mm', '36:00:00'], [{ v: d + 0.5 }, 'hh:mm', '12:00:00'],
      [{ v: '12' }, 'General', "'12"], [{ v: '12' }, '@', '12'], [{ v: 'TRUE' }, null, "'TRUE"], [{ v: '#N/A' }, null, "'#N/A"],
      [{ v: '=A1' }, null, "'=A1"], [{ v: '4/5' }, null, "'4/5"], [{ v: "'quoted" }, null, "''quoted"], [{ v: 'plain' }, null, 'plain'],
      [{ v: ' 12 ' }, null, "' 12 "], [{ v: '' }, null, ''],
    ];
    for (const [cell, nf, want] of table) assert.strictEqual(Z.editText(cell, nf, false), want, JSON.stringify([cell, nf]));
  });
});

test('editor text types back to the same value', () => {
  withOrder(false, () => {
    const cells = [
      [{ v: 'plain' }, null], [{ v: '12' }, null], [{ v: "'x" }, null], [{ v: '=1+2' }, null], [{ v: 'FALSE' }, null],
      [{ v: '1,234' }, null], [{ v: '15 Mar 2026' }, null], [{ v: 1234.5678 }, '#,##0.00'], [{ v: -0.000123 }, null],
      [{ v: 0.125 }, '0.0%'], [{ v: serial(2023, 3, 15) }, 'd mmm yyyy'], [{ v: serial(2023, 3, 15) + 0.75 }, 'dd/mm/yyyy hh:mm'],
      [{ v: 0.75 }, 'h:mm AM/PM'], [{ v: 1e21 }, null], [{ v: true }, null], [{ v: { e: '#DIV/0!' } }, null],
    ];
    for (const [cell, nf] of cells) {
      const back = Z.parseInput(Z.editText(cell, nf, false), false);
      assert.deepStrictEqual(back.v, cell.v, JSON.stringify([cell, nf]));
    }
  });
});
