'use strict';
// Styles in and out: colours, fonts, fills, borders, number formats and alignment read from a styles
// part, and styles changed in the workbook written as variations of the file's own cell formats.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { Z } = require('./setup.js');
const { workbook, written, partText, STYLES } = require('./fixture.js');

const X = Z.ooxml;
const el = (xml) => X.parseXml(xml, 'test').documentElement;

test('colour elements become colour descriptors', () => {
  const cases = [
    ['<color auto="1"/>', null],
    ['<color rgb="FF1f4e79"/>', '#1F4E79'],
    ['<color rgb="1F4E79"/>', '#1F4E79'],
    ['<color theme="4"/>', 'theme:4'],
    ['<color theme="4" tint="-0.249977111117893"/>', 'theme:4:-0.249977'],
    ['<color theme="1" tint="0"/>', 'theme:1'],
    ['<color indexed="10"/>', 'indexed:10'],
    ['<color indexed="64"/>', null],
    ['<color indexed="81"/>', null],
  ];
  for (const [xml, want] of cases) assert.equal(X.readColor(el(xml)), want, xml);
  const back = [['#1F4E79', { rgb: 'FF1F4E79' }], ['theme:4:-0.25', { theme: '4', tint: '-0.25' }], ['theme:1', { theme: '1' }],
    ['indexed:10', { indexed: '10' }], [null, { indexed: 64 }]];
  for (const [c, want] of back) assert.deepEqual(X.colorAttrs(c), want, String(c));
});

test('fonts, fills and borders read as the workbook keeps them', () => {
  const fonts = [
    ['<font><b/><i val="0"/><u/><sz val="12"/><name val="Arial"/></font>', { b: true, u: true, sz: 12, font: 'Arial' }],
    ['<font><u val="doubleAccounting"/><strike/></font>', { u: 'double', st: true }],
    ['<font><u val="none"/><vertAlign val="superscript"/></font>', {}],
  ];
  for (const [xml, want] of fonts) assert.deepEqual(X.readFont(el(xml)), want, xml);
  const fills = [
    ['<fill><patternFill patternType="none"/></fill>', false, null],
    ['<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/><bgColor indexed="64"/></patternFill></fill>', false, '#FFFF00'],
    ['<fill><patternFill patternType="solid"/></fill>', false, '#000000'],
    ['<fill><patternFill patternType="gray125"><bgColor rgb="FF00FF00"/></patternFill></fill>', false, '#00FF00'],
    ['<fill><gradientFill><stop position="0"><color theme="4"/></stop><stop position="1"><color rgb="FFFFFFFF"/></stop></gradientFill></fill>', false, 'theme:4'],
    ['<fill><patternFill><bgColor rgb="FFFFC7CE"/></patternFill></fill>', true, '#FFC7CE'],
  ];
  for (const [xml, dxf, want] of fills) assert.equal(X.readFill(el(xml), dxf), want, xml);
  assert.deepEqual(X.readBorder(el('<border><start style="thin"/><right style="none"/><top style="medium"><color rgb="FF0000FF"/></top><bottom/></border>')),
    { l: { s: 'thin' }, t: { s: 'medium', c: '#0000FF' } });
  assert.equal(X.readBorder(el('<border><left/><right/></border>')), null);
});

test('cell formats become workbook styles in file order, with their number formats and alignment', async () => {
  const book = await Z.importXlsx(await workbook({ sheets: [{ data: '<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="2"><v>45000</v></c></row>' }] }));
  assert.deepEqual(book.styles[0], { sz: 11, color: 'theme:1', font: 'Calibri', _xf: 0 });
  assert.deepEqual(book.styles[1], { b: true, sz: 11, color: '#FF0000', font: 'Calibri', fill: '#FFFF00',
    bd: { l: { s: 'thin' }, b: { s: 'double', c: 'theme:4:-0.249977' } }, nf: '0.000', _xf: 1 });
  assert.deepEqual(book.styles[2], { sz: 11, color: 'theme:1', font: 'Calibri', nf: Z.BUILTIN[14], h: 'center', wrap: true, _xf: 2 });
  assert.equal(book.styles[3].nf, '0.00%');
});

test('a changed style is written as a variation of the format it came from, sharing what it can', async () => {
  const source = await workbook({ sheets: [{ data: '<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="1"><v>2</v></c><c r="C1" s="3"><v>0.5</v></c></row>' }] });
  const book = await Z.importXlsx(source);
  book.op(() => {
    book.format(0, [{ r1: 0, c1: 0, r2: 0, c2: 0 }], { i: true });
    book.format(0, [{ r1: 0, c1: 1, r2: 0, c2: 1 }], { nf: '0.0000', fill: '#FFFF00' });
    book.format(0, [{ r1: 0, c1: 2, r2: 0, c2: 2 }], { nf: '#,##0.00' });
  });
  const out = await written(Z, book, source);
  const styles = await partText(out.zip, 'xl/styles.xml');
  const xfs = styles.match(/<cellXfs count="(\d+)">([\s\S]*?)<\/cellXfs>/);
  assert.equal(Number(xfs[1]), 7);
  const list = xfs[2].match(/<xf [^>]*?(\/>|>[\s\S]*?<\/xf>)/g);
  // A1: the base format with a new font copied from the base's, italic added in schema order.
  assert.match(list[4], /numFmtId="164" fontId="2" fillId="2" borderId="1"/);
  assert.match(styles, /<font><b\/><i\/><sz val="11"\/><color rgb="FFFF0000"\/><name val="Calibri"\/><family val="2"\/><scheme val="minor"\/><\/font>/);
  // B1: same font and fill as the base, a new custom number format above 164.
  assert.match(list[5], /numFmtId="165" fontId="1" fillId="2" borderId="1"/);
  assert.match(styles, /<numFmt numFmtId="165" formatCode="0\.0000"\/>/);
  // C1: a built-in code takes its built-in id.
  assert.match(list[6], /numFmtId="4" /);
  assert.match(styles, /<fonts count="3">/);
  const again = await Z.importXlsx(out.bytes);
  const st = (a) => again.styles[again.sheets[0].cells.get(Z.key(0, Z.colIndex(a))).s];
  assert.deepEqual([st('A')].map((s) => [s.b, s.i, s.nf, s.fill]), [[true, true, '0.000', '#FFFF00']]);
  assert.deepEqual([st('B').nf, st('B').b], ['0.0000', true]);
  assert.equal(st('C').nf, '#,##0.00');
});

test('a style that stays the file\'s own format is written as that format, untouched', async () => {
  const source = await workbook({ sheets: [{ data: '<row r="1"><c r="A1" s="2"><v>1</v></c></row>' }] });
  const book = await Z.importXlsx(source);
  book.op(() => book.input(0, 1, 0, 'x'));
  book.sheets[0].cells.set(Z.key(1, 0), { v: 'x', s: 2 });
  const out = await written(Z, book, source);
  const sheet = await partText(out.zip, 'xl/worksheets/sheet1.xml');
  assert.match(sheet, /<c r="A1" s="2">/);
  assert.match(sheet, /<c r="A2" s="2" t="s">/);
  assert.match(await partText(out.zip, 'xl/styles.xml'), /<cellXfs count="4">/);
});

test('formats of new conditional rules become differential formats, reusing equal ones', async () => {
  const doc = X.parseXml(STYLES, 'styles');
  const sw = new X.StyleWriter(doc, false);
  const a = sw.dxf({ fill: '#FFC7CE', color: '#9C0006', b: true });
  const b = sw.dxf({ fill: '#FFC7CE', color: '#9C0006', b: true });
  const c = sw.dxf({ nf: '0.0%', u: 'double' });
  assert.equal(a, 1);
  assert.equal(b, 1);
  assert.equal(c, 2);
  const xml = sw.finish();
  assert.match(xml, /<dxfs count="3">/);
  assert.match(xml, /<dxf><font><b\/><color rgb="FF9C0006"\/><\/font><fill><patternFill patternType="solid"><fgColor rgb="FFFFC7CE"\/><bgColor rgb="FFFFC7CE"\/><\/patternFill><\/fill><\/dxf>/);
  assert.match(xml, /<dxf><font><u val="double"\/><\/font><numFmt numFmtId="165" formatCode="0\.0%"\/><\/dxf>/);
});

test('sizes convert between file units and pixels', () => {
  assert.equal(Z.colPx(9.140625), 64);
  assert.equal(Z.colPx(20.42578125), 143);
  assert.equal(Z.colPx(0), 0);
  assert.equal(Z.pxToChars(64), 9.14453125);
  assert.equal(Z.colPx(Z.pxToChars(64)), 64);
  assert.equal(Z.ptToPx(15), 20);
  assert.equal(Z.pxToPt(20), 15);
  assert.equal(Z.pxToPt(17), 12.75);
});
