'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('../load-scripts.js');

loadScripts('sheets/js/core.js');
const Z = globalThis.ZQX;

test('column names and indexes are bijective base 26', () => {
  const table = [[0, 'A'], [25, 'Z'], [26, 'AA'], [51, 'AZ'], [52, 'BA'], [701, 'ZZ'], [702, 'AAA'], [999, 'ALL'],
    [1000, 'ALM'], [16383, 'XFD']];
  for (const [c, name] of table) {
    assert.strictEqual(Z.colName(c), name, `colName(${c})`);
    assert.strictEqual(Z.colIndex(name), c, `colIndex(${name})`);
    assert.strictEqual(Z.colIndex(name.toLowerCase()), c, `colIndex(${name.toLowerCase()})`);
  }
  for (let c = 0; c < 20000; c += 7) assert.strictEqual(Z.colIndex(Z.colName(c)), c);
  // cached names stay right on repeated calls
  assert.strictEqual(Z.colName(27), 'AB');
  assert.strictEqual(Z.colName(27), 'AB');
});

test('cell keys split back into row and column', () => {
  for (const [r, c] of [[0, 0], [0, 16383], [1048575, 0], [1048575, 16383], [12, 345]]) {
    const k = Z.key(r, c);
    assert.deepStrictEqual([Z.keyR(k), Z.keyC(k)], [r, c]);
  }
  assert.strictEqual(Z.key(1, 0), Z.MAXC);
  assert.deepStrictEqual([Z.MAXR, Z.MAXC], [1048576, 16384]);
  assert.strictEqual(Z.addr(2, 1), 'B3');
});

test('parseAddr reads whole-string addresses within the sheet', () => {
  const table = [
    ['A1', { r: 0, c: 0, ca: false, ra: false }],
    ['a1', { r: 0, c: 0, ca: false, ra: false }],
    ['$B$3', { r: 2, c: 1, ca: true, ra: true }],
    ['B$3', { r: 2, c: 1, ca: false, ra: true }],
    ['$B3', { r: 2, c: 1, ca: true, ra: false }],
    ['XFD1048576', { r: 1048575, c: 16383, ca: false, ra: false }],
    ['XFE1', null], ['A1048577', null], ['A0', null], ['A', null], ['1', null], ['ABCD1', null],
    ['A12345678', null], [' A1', null], ['A1 ', null], ['$$A1', null], ['A1:B2', null], ['', null],
  ];
  for (const [s, want] of table) assert.deepStrictEqual(Z.parseAddr(s), want, s);
});

test('parseRange sorts bounds and reads whole rows and columns; rangeStr writes them back', () => {
  const L = Z.MAXR - 1;
  const C = Z.MAXC - 1;
  const table = [
    ['A1:C4', { r1: 0, c1: 0, r2: 3, c2: 2 }, 'A1:C4'],
    ['C4:A1', { r1: 0, c1: 0, r2: 3, c2: 2 }, 'A1:C4'],
    ['A4:C1', { r1: 0, c1: 0, r2: 3, c2: 2 }, 'A1:C4'],
    ['$A$1:$C$4', { r1: 0, c1: 0, r2: 3, c2: 2 }, 'A1:C4'],
    ['B2', { r1: 1, c1: 1, r2: 1, c2: 1 }, 'B2'],
    ['B2:B2', { r1: 1, c1: 1, r2: 1, c2: 1 }, 'B2'],
    ['C:A', { r1: 0, c1: 0, r2: L, c2: 2 }, 'A:C'],
    ['$b:$b', { r1: 0, c1: 1, r2: L, c2: 1 }, 'B:B'],
    ['5:3', { r1: 2, c1: 0, r2: 4, c2: C }, '3:5'],
    ['A1:XFD1048576', { r1: 0, c1: 0, r2: L, c2: C }, 'A:XFD'],
    ['A1:A1048576', { r1: 0, c1: 0, r2: L, c2: 0 }, 'A:A'],
    ['A1:XFD3', { r1: 0, c1: 0, r2: 2, c2: C }, '1:3'],
  ];
  for (const [s, want, back] of table) {
    assert.deepStrictEqual(Z.parseRange(s), want, s);
    assert.strictEqual(Z.rangeStr(want), back, s);
  }
  for (const bad of ['A1:', ':B2', 'A1:B', 'A:3', '0:3', '1:1048577', 'XFE:XFE', 'A1:B2:C3', '', 'hello']) {
    assert.strictEqual(Z.parseRange(bad), null, bad);
  }
});

test('1900 serials keep the fake 29 February 1900 and count real days from 1 March 1900', () => {
  const table = [
    [0, [1899, 12, 31, 0]], [1, [1900, 1, 1, 1]], [59, [1900, 2, 28, 3]], [60, [1900, 2, 29, 3]],
    [61, [1900, 3, 1, 4]], [367, [1901, 1, 1, 2]], [36526, [2000, 1, 1, 6]], [45000, [2023, 3, 15, 3]],
    [2958465, [9999, 12, 31, 5]],
  ];
  for (const [v, [y, m, d, wd]] of table) {
    const p = Z.serialToParts(v, false);
    assert.deepStrictEqual([p.y, p.m, p.d, p.wd], [y, m, d, wd], `serial ${v}`);
    if (v !== 0) assert.strictEqual(Z.partsToSerial(y, m, d, false), v, `${y}-${m}-${d}`);
  }
});

test('1904 serials count from 1 January 1904 without a fake leap day', () => {
  const table = [[0, [1904, 1, 1, 5]], [59, [1904, 2, 29, 1]], [60, [1904, 3, 1, 2]], [43538, [2023, 3, 15, 3]]];
  for (const [v, [y, m, d, wd]] of table) {
    const p = Z.serialToParts(v, true);
    assert.deepStrictEqual([p.y, p.m, p.d, p.wd], [y, m, d, wd], `serial ${v}`);
    assert.strictEqual(Z.partsToSerial(y, m, d, true), v);
  }
});

test('every day round-trips through parts and serial in both systems', () => {
  for (const d1904 of [false, true]) {
    for (let v = 1; v < 2958465; v += 97) {
      const p = Z.serialToParts(v, d1904);
      assert.strictEqual(Z.partsToSerial(p.y, p.m, p.d, d1904), v);
    }
  }
});

test('times of day: rounding to the millisecond never rolls the day over', () => {
  const table = [
    [0.5, [12, 0, 0, 0]], [0.75, [18, 0, 0, 0]], [1 / 3, [8, 0, 0, 0]],
    [45000.123456, [2, 57, 46, 598]], [0.99999999999, [23, 59, 59, 999]], [0.0000000001, [0, 0, 0, 0]],
  ];
  for (const [v, want] of table) {
    const p = Z.serialToParts(v, false);
    assert.deepStrictEqual([p.H, p.Mi, p.S, p.ms], want, `serial ${v}`);
  }
  assert.strictEqual(Z.serialToParts(0.99999999999).d, 31);
});

test('partsToSerial carries months and days over and reads years 0-99 as 1900-1999', () => {
  const table = [
    [[1900, 2, 29], 60], [[1900, 3, 1], 61], [[1900, 2, 28], 59], [[2026, 14, 1], Z.partsToSerial(2027, 2, 1)],
    [[2026, 0, 1], Z.partsToSerial(2025, 12, 1)], [[2026, -1, 1], Z.partsToSerial(2025, 11, 1)],
    [[2026, 3, 0], Z.partsToSerial(2026, 2, 28)], [[2024, 3, 0], Z.partsToSerial(2024, 2, 29)],
    [[2026, 1, 400], Z.partsToSerial(2027, 2, 4)], [[99, 1, 1], 36161], [[0, 1, 1], 1], [[30, 6, 15], 11124],
    [[2026, 1, -1], Z.partsToSerial(2025, 12, 30)],
  ];
  for (const [[y, m, d], want] of table) assert.strictEqual(Z.partsToSerial(y, m, d), want, `${y}-${m}-${d}`);
});

test('today and now follow the local calendar and clock', () => {
  const before = new Date();
  const today = Z.todaySerial(false);
  const now = Z.nowSerial(false);
  const after = new Date();
  const localDays = (d) => (Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) - Date.UTC(1899, 11, 30)) / 86400000;
  assert.ok(today === localDays(before) || today === localDays(after));
  assert.ok(now >= today && now < today + 1);
  const secs = (now - today) * 86400;
  const local = (d) => d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
  if (today === localDays(before)) assert.ok(secs >= local(before) - 0.001);
  assert.strictEqual(Z.todaySerial(true), today - 1462);
});

test('setDateOrder switches the short date and the built-in date formats together', () => {
  const saved = Z.LOC.md;
  Z.setDateOrder(true);
  assert.deepStrictEqual([Z.LOC.md, Z.LOC.shortDate, Z.BUILTIN[14], Z.BUILTIN[22]],
    [true, 'm/d/yyyy', 'm/d/yyyy', 'm/d/yyyy h:mm']);
  Z.setDateOrder(false);
  assert.deepStrictEqual([Z.LOC.md, Z.LOC.shortDate, Z.BUILTIN[14], Z.BUILTIN[22]],
    [false, 'dd/mm/yyyy', 'dd-mm-yyyy', 'dd-mm-yyyy h:mm']);
  Z.setDateOrder(saved);
  assert.strictEqual(Z.LOC.lang, 'en-IN'); // node has no navigator language
  assert.strictEqual(Z.BUILTIN[49], '@');
  assert.strictEqual(Z.BUILTIN[23], undefined);
});

test('tint lightens and darkens in HSL; resolveColor reads every descriptor kind', () => {
  assert.strictEqual(Z.tint('#4472C4', 0), '#4472C4');
  assert.strictEqual(Z.tint('#4472C4', 0.4), '#8faadc');
  assert.strictEqual(Z.tint('#4472C4', -0.25), '#2f5597');
  assert.strictEqual(Z.tint('#000000', 0.5), '#808080');
  assert.strictEqual(Z.tint('#FFFFFF', -0.5), '#808080');
  assert.strictEqual(Z.tint('#FF0000', 1), '#ffffff');
  assert.strictEqual(Z.tint('#FF0000', -1), '#000000');
  const theme = ['#FFFFFF', '#000000', '#EEECE1', '1F497D'];
  const table = [
    [['', null, '#123456'], '#123456'], [[null], null], [['#ABCDEF'], '#ABCDEF'],
    [['theme:4'], '#4472C4'], [['theme:4:0.4'], '#8faadc'], [['theme:1:0.5', theme], '#808080'],
    [['theme:3', theme], '#1F497D'], [['theme:12'], '#000000'], [['theme:4:0', []], '#4472C4'],
    [['indexed:2'], '#FF0000'], [['indexed:63'], '#333333'], [['indexed:64', null, '#010203'], '#010203'],
    [['indexed:65'], null], [['indexed:99', null, 'x'], 'x'], [['auto', null, '#000000'], '#000000'], [['auto'], null],
  ];
  for (const [args, want] of table) assert.strictEqual(Z.resolveColor(...args), want, JSON.stringify(args));
  assert.strictEqual(Z.INDEXED.length, 64);
  assert.strictEqual(Z.OFFICE_THEME.length, 12);
});
