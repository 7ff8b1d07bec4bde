'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Z, book, val, cell, type, area, stored, pos } = require('./helpers.js');

test('styles are interned by their key; restyle derives from a file format', () => {
  const b = Z.Book.blank();
  assert.equal(b.style({ font: 'Calibri', sz: 11 }), 0);
  const bold = b.style({ font: 'Calibri', sz: 11, b: true });
  assert.equal(b.style({ b: true, sz: 11, font: 'Calibri' }), bold, 'property order does not matter');
  // Borders with the same edges in another order are the same style.
  const x = b.style({ bd: { t: { s: 'thin' }, b: { s: 'thin', c: '#FF0000' } } });
  assert.equal(b.style({ bd: { b: { c: '#FF0000', s: 'thin' }, t: { s: 'thin' } } }), x);

  b.styles.push({ font: 'Arial', sz: 10, _xf: 7 });
  b.reindexStyles();
  const fromFile = b.styles.length - 1;
  const derived = b.restyle(fromFile, { b: true });
  assert.deepEqual(b.styles[derived], { font: 'Arial', sz: 10, b: true, _base: 7 });
  const again = b.restyle(derived, { i: true, b: false });
  assert.deepEqual(b.styles[again], { font: 'Arial', sz: 10, i: true, _base: 7 }, 'the base stays the file format');
  assert.equal(b.restyle(fromFile, { font: 'Arial' }), fromFile, 'a change that changes nothing keeps the style');
  const emptyBorder = b.restyle(x, { bd: {} });
  assert.equal(b.styles[emptyBorder].bd, undefined, 'an empty border set is dropped');
  assert.equal(b.restyle(99, { b: true }), bold, 'a missing style restyles the default');
});

test('typing into a cell', async (t) => {
  const cases = [
    ['12% into a General cell', null, '12%', 0.12, '0%'],
    ['12% into a 0.00 cell', '0.00', '12%', 0.12, '0.00'],
    ['0012 into a text cell', '@', '0012', '0012', '@'],
    ['a formula into a text cell stays text', '@', '=1+1', '=1+1', '@'],
    ['a date gets a date format', null, '2026-03-01', 46082, 'yyyy-mm-dd'],
    ['an apostrophe forces text', null, "'12", '12', undefined],
  ];
  for (const [name, nf, text, v, wantNf] of cases) {
    await t.test(name, () => {
      const b = Z.Book.blank();
      if (nf) b.op(() => b.putCell(0, 0, 0, { v: null, s: b.style({ font: 'Calibri', sz: 11, nf }) }));
      type(b, 'A1', text);
      const c = cell(b, 'A1');
      assert.deepEqual(c.v, v);
      assert.equal(c.f, undefined);
      assert.equal(b.styles[c.s || 0].nf, wantNf);
    });
  }
  await t.test('a formula is typed, worked out, and replaces rich text', () => {
    const b = book({ Sheet1: { A1: 4 } });
    b.op(() => b.putCell(0, 1, 0, { v: 'x', rich: '<si/>', arr: 'A2' }));
    type(b, 'A2', '=A1*2');
    const c = cell(b, 'A2');
    assert.deepEqual([c.f, c.v, c._typed, c.rich, c.arr], ['A1*2', 8, 1, undefined, undefined]);
  });
  await t.test('typing nothing removes an unstyled cell and keeps a styled one', () => {
    const b = book({ Sheet1: { A1: 5 } });
    type(b, 'A1', '');
    assert.equal(cell(b, 'A1'), null);
    b.op(() => b.putCell(0, 0, 1, { v: 3, s: 1 }));
    b.styles.push({ b: true });
    b.reindexStyles();
    type(b, 'B1', '');
    assert.deepEqual(cell(b, 'B1'), { v: null, s: 1 });
  });
  await t.test('an empty position takes the style of its row', () => {
    const b = Z.Book.blank();
    const st = b.style({ font: 'Calibri', sz: 11, nf: '0.0' });
    b.sheets[0].rows.set(4, { s: st });
    type(b, 'C5', '3');
    assert.equal(cell(b, 'C5').s, st);
  });
});

test('putCell drops undefined fields and stores only cells with a value, formula or style', () => {
  const b = Z.Book.blank();
  assert.equal(b.op(() => b.putCell(0, 0, 0, { v: undefined, rich: undefined })), null);
  assert.equal(b.sheets[0].cells.size, 0);
  assert.deepEqual(b.op(() => b.putCell(0, 0, 0, { v: 0, s: 0, x: undefined })), { v: 0 });
  assert.equal(b.op(() => b.putCell(0, 0, 0, null)), null);
  assert.equal(b.sheets[0].cells.size, 0);
});

test('sheet geometry: sizes, styles shown, merges and bounds', () => {
  const b = book({ Sheet1: { B2: 1, D7: '=B2' } });
  const sh = b.sheets[0];
  sh.cols.set(1, { w: 100 });
  sh.cols.set(2, { w: 80, hidden: true });
  sh.rows.set(3, { h: 30, s: 2 });
  sh.cols.set(5, { s: 3 });
  assert.deepEqual([sh.colW(0), sh.colW(1), sh.colW(2), sh.rowH(3), sh.rowH(4)], [64, 100, 0, 30, 20]);
  assert.deepEqual([sh.styleAt(3, 5), sh.styleAt(4, 5), sh.styleAt(1, 1)], [2, 3, 0], 'a row style wins over a column style');
  assert.deepEqual(sh.bounds(), { r2: 6, c2: 3 });
  b.op(() => b.putCell(0, 9, 0, { v: null, s: 1 }));
  assert.deepEqual(sh.bounds(), { r2: 9, c2: 3 }, 'a styled empty cell counts');
  assert.deepEqual(sh.dataBounds(), { r2: 6, c2: 3 }, 'but not for the data bounds');
  b.op(() => b.merge(0, area('E1:G12'), false));
  assert.deepEqual(sh.bounds(), { r2: 11, c2: 6 });
  assert.deepEqual(sh.mergeAt(5, 5), { r1: 0, c1: 4, r2: 11, c2: 6 });
  assert.equal(sh.mergeAt(5, 7), null);
  b.op(() => b.putCell(0, 6, 3, null));
  b.op(() => b.unmerge(0, area('F3')));
  assert.deepEqual(sh.bounds(), { r2: 9, c2: 1 }, 'bounds follow removals');
});

test('keysIn finds the cells of an area on every path', () => {
  const b = Z.Book.blank();
  const sh = b.sheets[0];
  const keys = new Set();
  for (let i = 0; i < 6000; i++) {
    const r = (i * 7919) % 50000, c = (i * 31) % 40;
    sh.put(Z.key(r, c), { v: i });
    keys.add(Z.key(r, c));
  }
  const expect = (r1, c1, r2, c2) => [...keys].filter((k) => {
    const r = Z.keyR(k), c = Z.keyC(k);
    return r >= r1 && r <= r2 && c >= c1 && c <= c2;
  }).sort((x, y) => x - y);
  const got = (r1, c1, r2, c2) => b.keysIn(0, r1, c1, r2, c2).sort((x, y) => x - y);
  for (const g of [[0, 0, 10, 10], [0, 3, Z.MAXR - 1, 3], [100, 0, 30000, 39], [0, 0, Z.MAXR - 1, Z.MAXC - 1]]) {
    assert.deepEqual(got(...g), expect(...g));
  }
  // The column index follows cells that appear and go.
  sh.put(Z.key(5, 3), { v: 'new' });
  sh.put([...keys][0], null);
  keys.add(Z.key(5, 3));
  keys.delete([...keys][0]);
  assert.deepEqual(got(0, 0, Z.MAXR - 1, 39), expect(0, 0, Z.MAXR - 1, 39));
});

test('text gathers sheet names and text values up to a limit', () => {
  const b = book({ Sales: { A1: 'north', A2: 5, B1: 'south' }, Costs: { A1: 'rent' } });
  assert.equal(b.text(), 'Sales north south Costs rent');
  assert.equal(b.text(9), 'Sales nor');
});

test('the stored form reads back with defaults and ignores broken parts', () => {
  const b = Z.Book.fromJSON({
    sheets: [{ name: 'S', cells: [[0, { v: 1, _g: 4, _typed: 1 }], [-1, { v: 2 }], ['x', {}], [16384, 'bad'], [1, { f: 'A1+1' }]],
      cols: [[2, { w: 10 }], [99999, { w: 1 }]], merges: [{ r1: 0, c1: 0, r2: 1, c2: 1 }, { r1: 'a' }], grid: false }],
    styles: [], names: [{ name: 'N', f: 'S!A1', sheet: 0 }, { name: 5 }], active: 9,
  });
  const sh = b.sheets[0];
  assert.deepEqual([...sh.cells.keys()], [0, 1]);
  assert.deepEqual(sh.cells.get(0), { v: 1, _typed: 1 });
  assert.equal(b.value(0, 0, 1), 2, 'recalculated on reading');
  assert.deepEqual([...sh.cols.keys()], [2]);
  assert.equal(sh.merges.length, 1);
  assert.deepEqual([sh.grid, sh.headings, sh.zoom, sh.defW, sh.defH], [false, true, 100, 64, 20]);
  assert.deepEqual(sh.freeze, { r: 0, c: 0 });
  assert.deepEqual(b.styles, [{ font: 'Calibri', sz: 11 }]);
  assert.equal(b.names.length, 1);
  assert.equal(b.active, 0);
  const empty = Z.Book.fromJSON(null);
  assert.deepEqual(empty.sheets.map((s) => s.name), ['Sheet1']);
  assert.equal(empty.name, 'Spreadsheet');
});

test('the stored form shares nothing with the workbook', () => {
  const b = book({ Sheet1: { A1: 1, A2: '=A1*2' } });
  const j = b.toJSON();
  const other = Z.Book.fromJSON(j);
  type(b, 'A1', '10');
  assert.equal(val(other, 'A2'), 2);
  assert.equal(j.sheets[0].cells[1][1].v, 2, 'the form keeps the value it was made with');
  assert.equal(j.sheets[0].cells[1][1]._g, undefined, 'bookkeeping is not stored');
});

test('a 200,000-cell workbook survives toJSON and fromJSON with identical values and styles', () => {
  const b = Z.Book.blank();
  const sh = b.sheets[0];
  const styles = [0, b.style({ font: 'Calibri', sz: 11, b: true }), b.style({ font: 'Calibri', sz: 11, nf: '0.00%', fill: '#FFEE00' }),
    b.style({ font: 'Calibri', sz: 11, bd: { b: { s: 'double', c: 'theme:4:-0.25' } } })];
  for (let r = 0; r < 20000; r++) {
    for (let c = 0; c < 10; c++) {
      const s = styles[(r + c) % 4];
      let cellv;
      if (c === 9) cellv = { f: `SUM(A${r + 1}:C${r + 1})`, v: null };
      else if (c === 8) cellv = { v: r % 3 ? 'row ' + r : r % 2 === 0 };
      else if (c === 7 && r % 50 === 0) cellv = { v: { e: '#N/A' } };
      else cellv = { v: r * 10 + c + (c % 2 ? 0.25 : 0) };
      if (s) cellv.s = s;
      sh.cells.set(Z.key(r, c), cellv);
    }
  }
  sh.changed();
  b.recalc();
  const copy = Z.Book.fromJSON(JSON.parse(JSON.stringify(b.toJSON())));
  const csh = copy.sheets[0];
  assert.equal(csh.cells.size, 200000);
  let diffs = 0;
  for (const [k, c] of sh.cells) {
    const d = csh.cells.get(k);
    if (!d || JSON.stringify(d.v) !== JSON.stringify(c.v) || (d.s || 0) !== (c.s || 0) || d.f !== c.f) diffs++;
  }
  assert.equal(diffs, 0);
  assert.deepEqual(copy.styles, b.styles);
  assert.equal(val(copy, 'J3'), 20 + 21.25 + 22);
  assert.equal(stored(copy), stored(b));
});

test('a sheet id is unique and a new drawing id has its form', () => {
  const ids = new Set(Array.from({ length: 1000 }, () => Z.newSheetId()));
  assert.equal(ids.size, 1000);
  assert.match(Z.newDrawingId(), /^d[0-9a-z]+[a-z]{4}$/);
  assert.equal(pos('B3').r, 2);
});
