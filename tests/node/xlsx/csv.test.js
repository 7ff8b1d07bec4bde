'use strict';
// CSV and TSV: splitting text into fields, reading it as a workbook, writing a sheet, and the text of
// a file's bytes.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { Z } = require('./setup.js');

test('fields split on the separator used most, with quotes, doubled quotes and line breaks inside quotes', () => {
  const cases = [
    ['a,b,c', [['a', 'b', 'c']]],
    ['a;b;c\n1;2;3', [['a', 'b', 'c'], ['1', '2', '3']]],
    ['a\tb\tc\r\n1\t"x, y"\t3\r\n', [['a', 'b', 'c'], ['1', 'x, y', '3']]],
    ['a,b;c', [['a', 'b;c']]],
    ['one', [['one']]],
    ['', []],
    ['\ufeffx,y', [['x', 'y']]],
    ['"a ""quoted"" word",b', [['a "quoted" word', 'b']]],
    ['"line\nbreak",2\r3,4', [['line\nbreak', '2'], ['3', '4']]],
    ['a,\n,b\n\nc', [['a', ''], ['', 'b'], [''], ['c']]],
    ['"unclosed,1', [['unclosed,1']]],
    ['"x"y,z', [['xy', 'z']]],
    ['x,"a\tb\tc"\ny,"d;e;f"\n', [['x', 'a\tb\tc'], ['y', 'd;e;f']]],
  ];
  for (const [text, rows] of cases) assert.deepEqual(Z.parseCSV(text), rows, JSON.stringify(text));
  assert.deepEqual(Z.parseCSV('a, b, c\td', '\t'), [['a, b, c', 'd']], 'a known separator wins over counting');
  assert.deepEqual(Z.importCSV('x, y\t1\n', 'tabs', '\t').sheets[0].cells.get(1).v, 1);
});

test('CSV fields are typed like input, except codes with leading zeros, long digit runs and formulas', () => {
  const book = Z.importCSV('007,12345678901234567,=1+1,12%,"1,234",2024-03-05,TRUE,,text', 'My file: 2024/03?');
  const sh = book.sheets[0];
  const v = (c) => book.value(0, 0, c);
  assert.deepEqual([v(0), v(1), v(2), v(3), v(4), v(6), v(7), v(8)], ['007', '12345678901234567', '=1+1', 0.12, 1234, true, null, 'text']);
  assert.equal(typeof v(5), 'number');
  assert.equal(book.styles[sh.cells.get(3).s].nf, '0%');
  assert.deepEqual(book.styles[sh.cells.get(3).s], { font: 'Calibri', sz: 11, nf: '0%' });
  assert.ok(Z.isDateFormat(book.styles[sh.cells.get(5).s].nf));
  assert.equal(sh.cells.has(7), false);
  assert.equal(sh.name, 'My file_ 2024_03_');
  assert.equal(Z.importCSV('a', '').sheets[0].name, 'Sheet1');
  assert.equal(Z.importCSV('a', 'x'.repeat(40)).sheets[0].name.length, 31);
});

// A damaged file's quoted field whose number runs into thousands of carriage returns (found by fuzzing) took
// the typed-input patterns minutes to try; white space in a field counts once, however long it runs.
test('fields with long runs of white space are typed at once, reading as they would with one space', { timeout: 20000 }, () => {
  const runs = '\r'.repeat(9000);
  const book = Z.importCSV(`"33${runs}x","1${runs}%","5 Mar${runs}2024 10:30","${runs}7${runs}"`, 'runs.csv');
  const v = (c) => book.value(0, 0, c);
  assert.equal(v(0), `33${runs}x`);
  assert.equal(v(1), 0.01);
  assert.equal(v(2), Z.importCSV('"5 Mar 2024 10:30"', 'one.csv').value(0, 0, 0));
  assert.equal(typeof v(2), 'number');
  assert.equal(v(3), 7);
});

test('a sheet as CSV: shown numbers, quoting where needed, a byte-order mark and CR LF line ends', () => {
  const book = Z.Book.blank();
  book.op(() => {
    book.input(0, 0, 0, 'name');
    book.input(0, 0, 1, 'amount');
    book.input(0, 1, 0, ' padded');
    book.input(0, 1, 1, '12%');
    book.input(0, 2, 0, 'say "hi", then\nleave');
    book.input(0, 2, 1, '0.1');
    book.input(0, 3, 2, '=1/0');
    book.input(0, 4, 0, 'TRUE');
  });
  const text = Z.exportCSV(book, 0);
  assert.equal(text, '\ufeffname,amount,\r\n" padded",12%,\r\n"say ""hi"", then\nleave",0.1,\r\n,,#DIV/0!\r\nTRUE,,\r\n');
  assert.deepEqual(Z.parseCSV(text)[2], ['say "hi", then\nleave', '0.1', '']);
  assert.equal(Z.exportCSV(Z.Book.blank(), 0), '\ufeff');
});

test('a one-column sheet whose texts hold tabs or semicolons reads back as one column', () => {
  const texts = ['tab\there', 'a;b;c', 'plain', 'x\ty\tz'];
  const book = Z.Book.blank();
  book.op(() => texts.forEach((t, r) => book.input(0, r, 0, t)));
  const text = Z.exportCSV(book, 0);
  assert.deepEqual(Z.parseCSV(text), texts.map((t) => [t]));
  assert.deepEqual(Array.from(Z.importCSV(text, 'one').sheets[0].cells.values()).map((c) => c.v), texts);
});

test('bytes become text from UTF-8, UTF-16 with a mark, or Windows-1252', () => {
  const cases = [
    [[0xef, 0xbb, 0xbf, 0x61, 0xc3, 0xa9], 'aé'],
    [[0x61, 0xc3, 0xa9], 'aé'],
    [[0xff, 0xfe, 0x61, 0x00, 0xe9, 0x00], 'aé'],
    [[0xfe, 0xff, 0x00, 0x61, 0x00, 0xe9], 'aé'],
    [[0x61, 0xe9, 0x80], 'aé€'],
  ];
  for (const [bytes, want] of cases) assert.equal(Z.csvText(new Uint8Array(bytes)), want, bytes.join(' '));
});
