'use strict';
// The toolbar's number-format commands: one decimal more or fewer, the label of a code, font size steps.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

loadScripts('sheets/js/core.js', 'sheets/js/numfmt.js', 'sheets/js/nfcmds.js');
const ZQX = globalThis.ZQX;

test('one decimal more or fewer', () => {
  const cases = [
    // [code, value, more, expected]
    ['General', 3.14159, true, '0.000000'],
    ['General', 3.14159, false, '0.0000'],
    ['General', 12, true, '0.0'],
    ['General', 'text', true, '0.0'],
    ['General', 1 / 3, true, '0.00000000000'],
    ['0.0%', 0.5, false, '0%'],
    ['0.00%', 0.5, false, '0.0%'],
    ['0%', 0.5, false, '0%'],
    ['#,##0', 5, true, '#,##0.0'],
    ['#,##0.00', 5, true, '#,##0.000'],
    ['#,##0;[Red](#,##0)', 5, true, '#,##0.0;[Red](#,##0.0)'],
    ['0.00 "kg"', 5, false, '0.0 "kg"'],
    ['0 "u.0"', 5, true, '0.0 "u.0"'],
    ['"₹"#,##0.00', 5, false, '"₹"#,##0.0'],
    ['dd/mm/yyyy', 45000, true, 'dd/mm/yyyy'],
    ['@', 'x', true, '@'],
  ];
  for (const [code, value, more, want] of cases) {
    assert.equal(ZQX.nfDecimals(code, value, more), want, `${code} ${value} ${more ? 'more' : 'fewer'}`);
  }
});

test('the toolbar label of a code', () => {
  const cases = [
    [undefined, 'General'], ['General', 'General'], ['#,##0.00', 'Number'], ['"$"#,##0.00', 'Currency'],
    ['0.00%', 'Percentage'], ['0%', 'Percentage'], ['@', 'Text'], ['dd/mm/yyyy', 'Short date'],
    ['d-mmm-yy', 'Date'], ['h:mm', 'Time'], ['[h]:mm:ss', 'Time'], ['"€"#,##0', 'Currency'],
    ['0.0E+00', 'Scientific'], ['0.000', 'Number'], ['dd/mm/yyyy h:mm', 'Date and time'],
  ];
  for (const [code, want] of cases) assert.equal(ZQX.nfLabel(code, '$', 'dd/mm/yyyy'), want, String(code));
});

test('font sizes step through the list, then by four up and by one down', () => {
  const cases = [[11, true, 12], [12, true, 14], [72, true, 76], [80, true, 84], [7, true, 8], [13, true, 14],
    [11, false, 10], [8, false, 6], [6, false, 5], [2, false, 1], [1, false, 1], [100, false, 72], [13, false, 12]];
  for (const [size, up, want] of cases) assert.equal(ZQX.nextSize(size, up), want, `${size} ${up}`);
});

test('a typed formula that starts with a date or time function suggests that format', () => {
  const cases = [
    ['=TODAY()', 'dd/mm/yyyy'],
    ['= today() + 7', 'dd/mm/yyyy'],
    ['=DATE(2025,1,31)', 'dd/mm/yyyy'],
    ['=EOMONTH(A1,1)', 'dd/mm/yyyy'],
    ['=NOW()', 'dd/mm/yyyy h:mm'],
    ['=TIME(9,30,0)', 'h:mm AM/PM'],
    ['=YEAR(TODAY())', null],
    ['=A1+TODAY()', null],
    ['=DATEVALUE("1/1/2025")', null],
    ['=TODAYS()', null],
    ['TODAY()', 'dd/mm/yyyy'],
    ['', null],
  ];
  for (const [formula, want] of cases) assert.equal(ZQX.formulaFormat(formula, 'dd/mm/yyyy'), want, formula);
});
