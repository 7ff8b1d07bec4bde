'use strict';
// Every workbook and CSV file of the corpus of real files opens; formula values after our recalculation
// match the values the files cached, except the differences explained in corpus-mismatches.tsv; broken
// files either open (when the damage is one Excel tolerates) or say plainly what is wrong.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { Z, corpusFile } = require('./setup.js');
const { corpusFiles, mismatches, listed, WORKBOOK, TEXT } = require('./corpus.js');

const LOCKED = /protected with a password/;
const ENCRYPTED = new Set(['poi_encrypted_VelvetSweatshop_protect.xlsx', 'poi_encrypted_agile_mixed_pw-Test001.xlsx']);

test('every workbook of the corpus opens, with its sheets and cells', async () => {
  const files = corpusFiles('xlsx', WORKBOOK);
  assert.ok(files.length >= 30, 'the corpus is there');
  for (const rel of files) {
    const name = path.basename(rel);
    if (ENCRYPTED.has(name)) {
      await assert.rejects(Z.importXlsx(corpusFile(rel)), LOCKED, name);
      continue;
    }
    const book = await Z.importXlsx(corpusFile(rel));
    assert.ok(book.sheets.length > 0, name);
    assert.ok(book.sheets.some((sh) => !sh.hidden), name + ' shows a sheet');
    assert.ok(!book.sheets[book.active].hidden, name + ' opens on a shown sheet');
  }
});

test('formula values after recalculation match the cached ones, or the difference is explained', async (t) => {
  const known = listed();
  const unexplained = [];
  const seen = new Set();
  for (const rel of corpusFiles('xlsx', WORKBOOK)) {
    if (ENCRYPTED.has(path.basename(rel))) continue;
    for (const m of await mismatches(rel)) {
      const key = m.file + '\t' + m.cell;
      seen.add(key);
      if (!known.has(key)) unexplained.push([m.file, m.cell, m.formula, 'cached ' + m.cached, 'ours ' + m.ours].join(' | '));
    }
  }
  assert.deepEqual(unexplained, [], 'differences not explained in corpus-mismatches.tsv');
  const gone = Array.from(known.keys()).filter((k) => !seen.has(k));
  if (gone.length) t.diagnostic('now matching, can leave corpus-mismatches.tsv: ' + gone.join(', '));
});

test('every CSV and TSV file of the corpus opens as one sheet, whatever its encoding and line ends', () => {
  const expect = {
    'csvkit_bad_ragged_rows.csv': { rows: 4, cells: { A2: 1, D2: "I'm too long!", B3: "I'm too short!", C4: 17 } },
    'csvkit_mac_newlines.csv': { rows: 3, cells: { A3: 'Once upon\ra time', C3: 6 } },
    'csvkit_test_latin1.csv': { rows: 3, cells: { C3: '©' } },
    'csvkit_test_locale_de_numbers.csv': { rows: 2, cells: { A2: '1,7', B2: '200.000.000' } },
    'csvkit_test_utf16_little.csv': { rows: 3, cells: { A1: 'a', C3: 'ʤ' } },
    'csvkit_test_utf8_bom.csv': { rows: 3, cells: { A1: 'foo', C3: 'ʤ' } },
    'csvspectrum_quotes_and_newlines.csv': { rows: 3, cells: { B2: 'ha \n"ha" \nha', A3: 3 } },
    'csvkit_FY09_EDU_Recipients_by_State.csv': { cells: { C2: '01', D2: 6718, I2: 12426 } },
    'csvkit_ilgeo2010_excerpt_wide.csv': { cells: { A1: 'FILEID' } },
    'csvkit_ks_1033_data.csv': { cells: { E2: 'RIFLE,5.56 MILLIMETER', N2: 'Guns, through 30 mm' } },
  };
  const files = corpusFiles('csv', TEXT);
  assert.ok(files.length >= 10);
  for (const rel of files) {
    const name = path.basename(rel);
    const book = Z.importCSV(Z.csvText(corpusFile(rel)), name.replace(/\.[^.]+$/, ''));
    assert.equal(book.sheets.length, 1, name);
    const sh = book.sheets[0];
    const e = expect[name];
    assert.ok(e, name + ' has expectations');
    if (e.rows) assert.equal(sh.dataBounds().r2 + 1, e.rows, name + ' rows');
    for (const [a, v] of Object.entries(e.cells)) {
      const p = Z.parseAddr(a);
      assert.deepEqual(book.value(0, p.r, p.c), v, name + ' ' + a);
    }
  }
});

test('the wide census extract keeps codes with leading zeros as text', () => {
  const book = Z.importCSV(Z.csvText(corpusFile('csv/csvkit_ilgeo2010_excerpt_wide.csv')), 'geo');
  const sh = book.sheets[0];
  const header = [];
  for (let c = 0; c <= sh.dataBounds().c2; c++) header.push(book.value(0, 0, c));
  const state = header.indexOf('STATE');
  const logrec = header.indexOf('LOGRECNO');
  assert.ok(state >= 0 && logrec >= 0);
  assert.equal(typeof book.value(0, 1, logrec), 'string');
  assert.match(book.value(0, 1, logrec), /^0\d+$/);
});

test('broken files open when Excel would tolerate them, else fail with a plain message', async () => {
  const cases = [
    { file: 'poi_49609_backslash_paths.xlsx', opens: true },
    { file: 'poi_clusterfuzz_bad_crc.xlsx', opens: true },
    { file: 'poi_invalid_empty_zip.xlsx', message: /This file is not an Excel workbook\.$/ },
    { file: 'poi_xlsx-corrupted_rels.xlsx', message: /This file is not an Excel workbook\.$/ },
    { file: 'poi_poc-xmlbomb.xlsx', message: /damaged.*document type declaration/ },
    { file: 'poi_truncated62886.docx', message: /damaged/ },
  ];
  for (const c of cases) {
    const bytes = corpusFile('broken/' + c.file);
    if (c.opens) {
      const book = await Z.importXlsx(bytes);
      assert.ok(book.sheets.some((sh) => sh.cells.size > 0), c.file);
    } else {
      await assert.rejects(Z.importXlsx(bytes), c.message, c.file);
    }
  }
});
