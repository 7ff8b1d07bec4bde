'use strict';
// Files that are not workbooks, or damaged ones, fail with a sentence a person can act on, and the
// bytes handed in are left as they were.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { Z, corpusFile } = require('./setup.js');
const { workbook } = require('./fixture.js');

async function rezip(bytes, change) {
  const zip = await JSZip.loadAsync(bytes);
  await change(zip);
  return zip.generateAsync({ type: 'uint8array' });
}

test('broken files give a plain message and leave their bytes alone', async () => {
  const good = await workbook({ sheets: [{ data: '<row r="1"><c r="A1"><v>1</v></c></row>' }] });
  const cfb = new Uint8Array(4096);
  cfb.set([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
  const locked = cfb.slice();
  Array.from('EncryptedPackage').forEach((ch, i) => (locked[600 + i * 2] = ch.charCodeAt(0)));
  const cases = [
    ['not a zip at all', new TextEncoder().encode('name,amount\nrent,100\n'), /This file is not an Excel workbook\./],
    ['an empty file', new Uint8Array(0), /This file is not an Excel workbook\./],
    ['a truncated zip', good.slice(0, Math.floor(good.length / 2)), /This file is damaged and can’t be opened as an Excel workbook\./],
    ['a zip without the workbook part', await rezip(good, (z) => z.remove('xl/workbook.xml')), /The workbook part is missing\./],
    ['a zip of something else', await rezip(good, (z) => z.remove('_rels/.rels')), /This file is not an Excel workbook\./],
    ['a workbook part that is not XML', await rezip(good, (z) => z.file('xl/workbook.xml', '<workbook><sheets>')), /damaged.*xl\/workbook\.xml is not readable XML/],
    ['a sheet that is not XML', await rezip(good, (z) => z.file('xl/worksheets/sheet1.xml', 'garbage <')), /damaged/],
    ['an old .xls file', cfb, /Old \.xls files \(Excel 97–2003\) can’t be opened/],
    ['a password-protected workbook', locked, /protected with a password/],
  ];
  for (const [what, bytes, message] of cases) {
    const copy = bytes.slice();
    await assert.rejects(Z.importXlsx(bytes), message, what);
    assert.deepEqual(bytes, copy, what + ': bytes unchanged');
  }
});

test('entity declarations are refused wherever they appear, never expanded', async () => {
  const bomb = '<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>';
  const good = await workbook({ strings: ['x'], sheets: [{ data: '<row r="1"><c r="A1" t="s"><v>0</v></c></row>' }] });
  for (const part of ['xl/sharedStrings.xml', 'xl/worksheets/sheet1.xml', 'xl/styles.xml', 'xl/workbook.xml']) {
    const bytes = await rezip(good, async (z) => z.file(part, bomb + (await z.file(part).async('string')).replace(/^<\?xml[^>]*\?>/, '')));
    await assert.rejects(Z.importXlsx(bytes), /document type declaration/, part);
  }
  await assert.rejects(Z.importXlsx(corpusFile('broken/poi_poc-xmlbomb.xlsx')), /document type declaration/);
});

test('a package with backslashes and other letter cases in its names still opens', async () => {
  const book = await Z.importXlsx(corpusFile('broken/poi_49609_backslash_paths.xlsx'));
  assert.equal(book.sheets.length, 2);
  assert.ok(book.sheets[0].cells.size > 3000);
  const again = await Z.ooxml.buildPackage(book, corpusFile('broken/poi_49609_backslash_paths.xlsx'));
  assert.ok(again.has('xl/worksheets/sheet1.xml'));
  const names = again.paths().filter((p) => /sheet1\.xml$/i.test(p));
  assert.equal(names.length, 1, 'the sheet is written under its own name, not beside it');
});
