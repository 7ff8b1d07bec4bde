'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('../load-scripts.js');

loadScripts('sheets/js/core.js', 'sheets/js/numfmt.js');
const Z = globalThis.ZQX;

// [value, code, text] rows, formatted in the 1900 date system.
function check(rows, d1904 = false) {
  for (const [v, code, want] of rows) {
    assert.strictEqual(Z.format(v, code, d1904).t, want, `${JSON.stringify(v)} under ${code}`);
  }
}

test('General fits numbers into 11 characters', () => {
  check([
    [0, 'General', '0'], [-0, '', '0'], [123, 'general', '123'], [-1234567890, 'General', '-1234567890'],
    [12345678901, 'General', '12345678901'], [99999999999, 'General', '99999999999'],
    [100000000000, 'General', '1E+11'], [1234567890123, 'General', '1.23457E+12'], [-1234567890123, 'General', '-1.2346E+12'],
    [0.1 + 0.2, 'General', '0.3'], [1 / 3, 'General', '0.333333333'], [-1 / 3, 'General', '-0.33333333'],
    [123.456, 'General', '123.456'], [1e-9, 'General', '0.000000001'], [1.5e-10, 'General', '1.5E-10'],
    [1e100, 'General', '1E+100'], [1.23456789e-100, 'General', '1.2346E-100'], [3.14159265358979, 'General', '3.141592654'],
  ]);
});

test('General takes a narrower room from the width', () => {
  const table = [[1 / 3, 5, '0.333'], [123456, 5, '123456'], [0.001, 3, '1E-03'], [1234567890123, 8, '1.23E+12'],
    [1.5, 1, '2'], [1.5, 0, '2'], [1 / 3, 20, '0.333333333']];
  for (const [v, w, want] of table) assert.strictEqual(Z.general(v, w), want, `${v} in ${w}`);
  assert.strictEqual(Z.format(1 / 3, 'General', false, 5).t, '0.333');
});

test('round works on the decimal value and rounds halves away from zero', () => {
  const table = [[1.005, 2, '1.01'], [2.5, 0, '3'], [-2.5, 0, '-3'], [0.125, 2, '0.13'], [2.675, 2, '2.68'],
    [1.45, 1, '1.5'], [0.995, 2, '1.00'], [9.995, 2, '10.00'], [999.9999, 2, '1000.00'], [-0.001, 2, '0.00'],
    [123456789.125, 2, '123456789.13'], [1e21, 2, '1000000000000000000000.00'], [-1e22, 0, '-10000000000000000000000'],
    [0.1, 20, '0.100000000000000'], [5, -1, '5'], [0.3, 0, '0']];
  for (const [n, d, want] of table) assert.strictEqual(Z.round(n, d), want, `round(${n}, ${d})`);
});

test('digit placeholders, thousands separators and scaling commas', () => {
  check([
    [1234.5, '0', '1235'], [1234.5, '0.00', '1234.50'], [1234567, '#,##0', '1,234,567'], [123, '#,##0', '123'],
    [-1234567, '#,##0', '-1,234,567'], [1234567.891, '#,##0.00', '1,234,567.89'], [0, '#,##0', '0'],
    [0.5, '#', '1'], [0, '#', ''], [0.5, '#.##', '.5'], [0, '#.##', '.'], [1, '0.##', '1.'], [1.5, '0.0#', '1.5'],
    [1.55, '0.0#', '1.55'], [5, '00000', '00005'], [12.345, '???.??', ' 12.35'], [1.2, '???.???', '  1.2  '],
    [12, '0,000', '0,012'], [1234, '0,000', '1,234'], [0.123, '.00', '.12'], [12.5, '.00', '12.50'],
    [12.5, '"$".00', '12$.50'], [1234567, '#,##0,', '1,235'], [1234567, '#,##0,,', '1'], [123456789, '0.0,,"M"', '123.5M'],
    [1500, '0,"K"', '2K'], [1234567, '#,', '1235'], [1234567, '0,0', '1,234,567'], [123456, '###,###', '123,456'],
    [1234567, '000-0000', '123-4567'], [5551234567, '(###) ###-####', '(555) 123-4567'], [1.5, '0.0.0', '1.5.0'],
    [12345.678, '# ### ##0.00', ' 12 345.68'], [999.999, '0.00', '1000.00'], [123456789012345678, '0', '123456789012345680'],
  ]);
});

test('percent signs multiply by 100 each', () => {
  check([
    [0.1234, '0.0%', '12.3%'], [0.5, '0%', '50%'], [-0.25, '0%', '-25%'], [1.005, '0%', '101%'],
    [0.5, '0%%', '5000%%'], [0.5, '%0', '%50'], [0.5, '%', '50%'], [5, '"x"%', '500x%'], [12, '0\\%', '12%'], [0.0001, '0.00%', '0.01%'], [1e308, '0%', '#NUM!'],
  ]);
});

test('scientific notation, including engineering form', () => {
  check([
    [12345, '0.00E+00', '1.23E+04'], [0.000123, '0.00E+00', '1.23E-04'], [12345, '##0.0E+0', '12.3E+3'],
    [0.00123, '##0.0E+0', '1.2E-3'], [999.99, '##0.0E+0', '1.0E+3'], [123456, '##0.00E+00', '123.46E+03'],
    [0, '0.00E+00', '0.00E+00'], [-12345, '0.00E+00', '-1.23E+04'], [12345, '0E+0', '1E+4'], [12345, '0.0E-0', '1.2E4'],
    [0.000123, '0.0E-0', '1.2E-4'], [9.999, '0.00E+00', '1.00E+01'], [99999, '0.0E+00', '1.0E+05'],
    [1e100, '0.00E+00', '1.00E+100'], [1.5e-100, '0.00E+00', '1.50E-100'], [12345, '00.00E+00', '12.35E+03'],
    [99.99, '00.0E+0', '10.0E+1'], [5, '0.0e+0', '5.0E+0'], [1.5e-320, '0.0E+0', '1.5E-320'],
  ]);
});

test('fractions: searched and fixed denominators, whole parts', () => {
  check([
    [1.5, '# ?/?', '1 1/2'], [0.99, '# ?/?', '1'], [1.5, '?/?', '3/2'], [0.3, '# ?/8', '2/8'], [0.3, '?/8', '2/8'],
    [3.14159, '# ??/??', '3 14/99'], [3.14159, '# ???/???', '3 16/113'], [0.333, '# ?/?', '1/3'], [-1.5, '# ?/?', '-1 1/2'],
    [0, '# ?/?', '0'], [5, '# ?/?', '5'], [0, '?/?', '0/1'], [2.3, '# ??/16', '2 5/16'], [0.125, '# ?/100', '13/100'],
    [1.75, '# ?/2', '2'], [0.05, '# ?/?', '0'], [0.999, '# ??/??', '1'], [12.6, '# ??/??', '12 3/5'], [0.5, '?/?', '1/2'],
    [2.25, '?/?', '9/4'], [0.6667, '?/?', '2/3'], [1.1, '0 ?/?', '1 1/9'],
  ]);
});

test('fraction searches stop at five denominator digits', () => {
  const started = Date.now();
  assert.strictEqual(Z.format(Math.PI, '# ?????????/?????????').t, '3 14093/99532');
  assert.ok(Date.now() - started < 2000);
});

test('sections pick negative and zero values; conditions pick by comparison', () => {
  check([
    [-5, '0;(0)', '(5)'], [5, '0;(0)', '5'], [-5, '0', '-5'], [0, '0;-0;"zero"', 'zero'], [-5, '0;-0;"zero"', '-5'],
    [-0.4, '0;(0)', '(0)'], [-5, '0;', ''], [0, '0;0;', ''], [5, ';;;', ''], [-5, '+0;-0;0', '-5'], [5, '+0;-0;0', '+5'],
    [-5, '[<=100]0;0', '5'], [150, '[>100]"big";"small"', 'big'], [50, '[>100]"big";"small"', 'small'],
    [-3, '[<0]"neg";[>0]"pos";"zero"', 'neg'], [3, '[<0]"neg";[>0]"pos";"zero"', 'pos'], [0, '[<0]"neg";[>0]"pos";"zero"', 'zero'],
    [1, '[=1]"one";0', 'one'], [2, '[=1]"one";0', '2'], [-2, '[=1]"one";0', '-2'], [-5000, '[>=1000]#,##0,"K";0', '-5000'],
    [5000, '[>=1000]#,##0,"K";0', '5K'], [-5, '[<>0]0;"zero"', '5'], [7, '[>10]0', '7'], [-7, '[>10]0', '7'],
    [-1234.5, '#,##0.00;[Red](#,##0.00)', '(1,234.50)'], [-1234.5, '#,##0 ;(#,##0)', '(1,235)'],
  ]);
});

test('colours come from the chosen section', () => {
  const table = [
    [5, '[Red]0', '5', '#FF0000'], [-5, '[Blue]0;[Red]-0', '-5', '#FF0000'], [5, '[Blue]0;[Red]-0', '5', '#0000FF'],
    [5, '[GREEN]0.0', '5.0', '#00FF00'], [5, '[Color10]0', '5', '#FF0000'], [5, '[color 5]0', '5', '#FFFF00'],
    [5, '[Color99]0', '5', null], [5, '0', '5', null], [150, '[Red][<=100]0;[Blue][>100]0', '150', '#0000FF'],
    ['x', '0;0;0;[Magenta]@', 'x', '#FF00FF'], ['x', '[Cyan]0', 'x', null], [true, '[Red]0', 'TRUE', null],
  ];
  for (const [v, code, t, color] of table) assert.deepStrictEqual(Z.format(v, code), { t, color }, `${v} under ${code}`);
});

test('literal text: quotes, escapes, spacing, fill, locale tags', () => {
  check([
    [12.5, '"$"0.00', '$12.50'], [12.5, '\\$0.00', '$12.50'], [5, '0 "items"', '5 items'], [5, '_(0_)', ' 5 '],
    [-5, '_(0_);(0)', '(5)'], [5, '*-0', '5'], [5, '0*x', '5'], [5, '0"%"', '5%'], [5, '$0', '$5'], [5, '"abc', 'abc'],
    [5, '"a;b"0', 'a;b5'], [5, '0\\;0', '0;5'], [5, '[abc]0', '5'], [5, '0 kg', '5 kg'], [5, '-0-', '-5-'],
    [1234.5, '[$€-407] #,##0.00', '€ 1,234.50'], [1234.5, '[$-409]#,##0.00', '1,234.50'], [5, '[$USD] 0', 'USD 5'],
    [-12.5, '"₹"#,##0.00;[Red]\\-"₹"#,##0.00', '-₹12.50'], [5, '"abc"', 'abc'], [-5, '"abc"', 'abc'], [-5, '"abc";;', ''], [5, '0 \\k\\g', '5 kg'],
  ]);
});

test('text values and @ sections', () => {
  check([
    ['abc', '@', 'abc'], ['abc', '"x"@', 'xabc'], ['abc', '0.00', 'abc'], ['abc', 'General', 'abc'],
    ['abc', '@ "units"', 'abc units'], ['text', '0;0;0;"["@"]"', '[text]'], ['abc', '0;0;0;"fixed"', 'fixed'],
    ['abc', '0;@', 'abc'], ['ab', '@@', 'abab'], [5, '@', '5'], [5.5, '"n="@', 'n=5.5'], [-5, '"n="@', '-n=5'],
    [-5, '0;@', '5'], ['abc', 'yyyy-mm-dd', 'abc'],
  ]);
});

test('General inside a section', () => {
  check([
    [5, 'General "kg"', '5 kg'], [-5, 'General;-General', '-5'], [1.25, '"x"General', 'x1.25'], [-5, '"$"General', '-$5'],
    [0, 'General;General;"nil"', 'nil'], [1234567890123, 'General" u"', '1.23457E+12 u'], [5, '[Red]General', '5'],
  ]);
});

test('non-number values', () => {
  const table = [[null, ''], [undefined, ''], ['', ''], [true, 'TRUE'], [false, 'FALSE'], [{ e: '#DIV/0!' }, '#DIV/0!'],
    [NaN, '#NUM!'], [Infinity, '#NUM!'], [-Infinity, '#NUM!']];
  for (const [v, want] of table) assert.deepStrictEqual(Z.format(v, '0.00'), { t: want, color: null });
});

test('date codes', () => {
  const v = 45292.5; // Monday 1 January 2024, noon
  check([
    [v, 'd', '1'], [v, 'dd', '01'], [v, 'ddd', 'Mon'], [v, 'dddd', 'Monday'], [v, 'm', '1'], [v, 'mm', '01'],
    [v, 'mmm', 'Jan'], [v, 'mmmm', 'January'], [v, 'mmmmm', 'J'], [v, 'yy', '24'], [v, 'yyyy', '2024'], [v, 'y', '24'],
    [v, 'yyy', '2024'], [v, 'e', '2024'], [v, 'b', '24'], [v, 'bb', '2024'], [v, 'YYYY-MM-DD', '2024-01-01'],
    [v, 'dddd, mmmm dd, yyyy', 'Monday, January 01, 2024'], [v, 'mmmm d, yyyy', 'January 1, 2024'],
    [v, 'mmm d yyyy %', 'Jan 1 2024 %'], [v, 'd "of" mmmm', '1 of January'], [v, 'q', 'q'], [v, 'yyyymmdd', '20240101'],
    [1, 'yyyy-mm-dd', '1900-01-01'], [59, 'yyyy-mm-dd', '1900-02-28'], [60, 'yyyy-mm-dd', '1900-02-29'],
    [61, 'yyyy-mm-dd', '1900-03-01'], [0, 'yyyy-mm-dd', '1899-12-31'], [2958465, 'yyyy-mm-dd', '9999-12-31'],
    [60, 'dddd', 'Wednesday'], [-3, 'dd-mmm-yyyy', '########'], [-0.5, 'h:mm', '########'],
    [2958465.99999, 'yyyy-mm-dd', '9999-12-31'], [2958466, 'yyyy-mm-dd', '########'], [1e300, 'h:mm', '########'],
    [1e20, '[h]', '2400000000000000000000'], [1e308, '[s]', '########'],
  ]);
  check([[0, 'yyyy-mm-dd', '1904-01-01'], [59, 'd mmm yyyy', '29 Feb 1904'], [2957003, 'yyyy-mm-dd', '9999-12-31'],
    [2957004, 'yyyy-mm-dd', '########']], true);
});

test('times: minutes next to hours and seconds, 12-hour clock, rounding of seconds', () => {
  check([
    [0.5, 'h:mm', '12:00'], [0.75, 'h:mm AM/PM', '6:00 PM'], [0.75, 'h:mm am/pm', '6:00 pm'], [0.25, 'hh:mm A/P', '06:00 A'],
    [0.75, 'h a/p', '6 p'], [0, 'h:mm AM/PM', '12:00 AM'], [0.5, 'h:mm AM/PM', '12:00 PM'], [0.5, 'h:m', '12:0'],
    [0.5, 'm:s', '0:0'], [45000.5, 'm', '3'], [45000.5, 'mm/dd hh:mm', '03/15 12:00'], [0.5, 'HH:MM:SS', '12:00:00'],
    [0.999988426, 'h:mm:ss', '23:59:59'], [0.99999999999, 'h:mm:ss', '0:00:00'],
    [0.99999999999, 'yyyy-mm-dd h:mm:ss', '1900-01-01 0:00:00'], [0.04236, 'mm:ss', '01:00'],
    [45000.123456, 'yyyy-mm-dd hh:mm:ss', '2023-03-15 02:57:47'], [0.123456, 'h:mm:ss.000', '2:57:46.598'],
    [0.123456, 'h:mm:ss.0', '2:57:46.5'], [0.123456, 'mm:ss.00', '57:46.59'], [0.5, 'mmss.0', '0000.0'],
    [0.5, 'hh "h" mm "m"', '12 h 00 m'], [0.7, 'h:mm:ss a/p', '4:48:00 p'], [0.5, 'h:mm,%', '12:00,%'],
  ]);
});

test('elapsed times count whole hours, minutes or seconds', () => {
  check([
    [1.5, '[h]:mm', '36:00'], [1.5, '[hh]:mm:ss', '36:00:00'], [0.5 / 1440, 'mm:ss', '00:30'], [0.5, '[mm]:ss', '720:00'],
    [0.5, '[ss]', '43200'], [2.75, '[h]', '66'], [0.1, '[mm]', '144'], [0.0006944444, '[h]:mm:ss', '0:01:00'],
    [1.041666667, '[h]:mm:ss', '25:00:00'], [0.04236, '[mm]:ss', '61:00'], [1.99999999, '[h]:mm:ss', '48:00:00'],
    [1 / 24, '[hhh]', '001'], [-1.5, '[h]:mm', '-36:00'], [-0.3, '[h]:mm', '-7:12'],
  ]);
});

test('compiled sections carry their flags', () => {
  const sec = (code, i = 0) => Z.compileFormat(code).secs[i];
  assert.deepStrictEqual(Z.compileFormat('General'), { general: true });
  assert.deepStrictEqual(Z.compileFormat(''), { general: true });
  assert.strictEqual(Z.compileFormat('#,##0.00'), Z.compileFormat('#,##0.00'));
  assert.deepStrictEqual(
    [sec('#,##0.00').comma, sec('#,##0,,').scale, sec('0.0%%').pct, sec('0.00E+00').exp, sec('# ?/?').frac, sec('@').text],
    [true, 2, 2, true, true, true]);
  assert.deepStrictEqual([sec('[h]:mm').elapsed, sec('[h]:mm').date, sec('h AM/PM').ampm, sec('General "x"').gen],
    [true, true, true, true]);
  assert.deepStrictEqual(sec('[Red][<=100]0').cond, { op: '<=', v: 100 });
  assert.deepStrictEqual(sec('[>=-1.5e2]0').cond, { op: '>=', v: -150 });
  assert.deepStrictEqual(sec('0;[Blue]0', 1).color, '#0000FF');
  assert.strictEqual(Z.compileFormat('a;b;c;d;e').secs.length, 5);
  assert.strictEqual(Z.compileFormat('"a;b"[<0;]0\\;').secs.length, 1);
  // m after h and before s is minutes; mmm is always the month; commas and % in dates are text
  const kinds = (code) => sec(code).toks.map((t) => t.t + (t.v !== undefined ? ':' + t.v : ''));
  assert.deepStrictEqual(kinds('h:mm'), ['dt:h', 'lit::', 'dt:MM']);
  assert.deepStrictEqual(kinds('mm:ss'), ['dt:MM', 'lit::', 'dt:ss']);
  assert.deepStrictEqual(kinds('mm/dd'), ['dt:mm', 'lit:/', 'dt:dd']);
  assert.deepStrictEqual(kinds('hh mmm'), ['dt:hh', 'lit: ', 'dt:mmm']);
  assert.deepStrictEqual(kinds('d, m%'), ['dt:d', 'lit:, ', 'dt:m', 'lit:%']);
  assert.deepStrictEqual(kinds('"a"\\b_)c*x'), ['lit:ab c']);
});

test('the compiled-format cache empties itself when full', () => {
  const first = Z.compileFormat('0.0000000"cache probe"');
  for (let i = 0; i < 2000; i++) Z.compileFormat('0."' + i + '"');
  assert.notStrictEqual(Z.compileFormat('0.0000000"cache probe"'), first);
  assert.deepStrictEqual(Z.compileFormat('0.0000000"cache probe"'), first);
});

test('format tests', () => {
  const table = [
    ['dd/mm/yyyy', true, false, false], ['[h]:mm', true, false, false], ['h:mm AM/PM', true, false, false],
    ['0.00', false, false, false], ['General', false, false, false], ['0%', false, false, true],
    ['0.0%;[Red]-0.0%', false, false, true], ['@', false, true, false], ['@ "x"', false, false, false],
    ['0;dd/mm/yyyy', false, false, false], ['"d"0', false, false, false], ['mm%', true, false, false],
  ];
  for (const [code, date, text, pct] of table) {
    assert.deepStrictEqual([Z.isDateFormat(code), Z.isTextFormat(code), Z.isPercentFormat(code)], [date, text, pct], code);
  }
});

test('built-in format ids format as their codes say', () => {
  const rows = [[3, 1234567, '1,234,567'], [5, -1234, '-₹1,234'], [10, 0.12345, '12.35%'], [11, 12345, '1.23E+04'],
    [12, 1.5, '1 1/2'], [15, 45000, '15-Mar-23'], [18, 0.75, '6:00 PM'], [37, -1234, '(1,234)'], [46, 1.5, '36:00:00'],
    [47, 0.5 / 1440, '0030.0'], [48, 12345, '12.3E+3']];
  for (const [id, v, want] of rows) assert.strictEqual(Z.format(v, Z.BUILTIN[id]).t, want, `built-in ${id}`);
});
