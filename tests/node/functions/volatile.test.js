'use strict';
// Volatile functions across recalculations. The workbook works every formula out again after each
// change, so RAND, RANDBETWEEN, TODAY and NOW give fresh values and INDIRECT and OFFSET follow the
// cells they name. The test workbook forgets its worked-out values whenever a cell is set.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadLibrary, makeBook } = require('./helper.js');

const Z = loadLibrary();

let tick = 0;
// Any change makes the workbook work its formulas out again.
const recalc = (book) => book.set('Sheet1', 'Z1', ++tick);
const value = (book, a) => {
  const p = Z.parseAddr(a);
  return book.value(0, p.r, p.c);
};

test('RAND and RANDBETWEEN give new values at every recalculation, and the same value within one', () => {
  const book = makeBook({ Sheet1: { A1: '=RAND()', A2: '=A1', B1: '=RANDBETWEEN(1,1000000)' } });
  const rands = new Set(), ints = new Set();
  for (let i = 0; i < 50; i++) {
    recalc(book);
    const r = value(book, 'A1');
    assert.ok(r >= 0 && r < 1);
    assert.equal(value(book, 'A2'), r, 'a cell reading A1 sees the same number in one recalculation');
    rands.add(r);
    ints.add(value(book, 'B1'));
  }
  assert.ok(rands.size >= 49, 'RAND changed at (almost) every recalculation');
  assert.ok(ints.size >= 45, 'RANDBETWEEN changed too');
});

test('TODAY and NOW follow the clock at each recalculation', (t) => {
  const book = makeBook({ Sheet1: { A1: '=TODAY()', A2: '=NOW()' } });
  t.mock.timers.enable({ apis: ['Date'], now: new Date(2026, 0, 31, 23, 0, 0) });
  recalc(book);
  assert.equal(value(book, 'A1'), Z.partsToSerial(2026, 1, 31, false));
  assert.ok(Math.abs(value(book, 'A2') - (value(book, 'A1') + 23 / 24)) < 1e-9);
  t.mock.timers.tick(2 * 3600 * 1000);
  assert.equal(value(book, 'A1'), Z.partsToSerial(2026, 1, 31, false), 'unchanged until recalculated');
  recalc(book);
  assert.equal(value(book, 'A1'), Z.partsToSerial(2026, 2, 1, false));
  assert.ok(Math.abs(value(book, 'A2') - (value(book, 'A1') + 1 / 24)) < 1e-9);
});

test('INDIRECT and OFFSET follow the cells that name or size them', () => {
  const book = makeBook({
    Sheet1: { A1: 'B1', A2: 1, B1: 10, B2: 20, B3: 30, C1: '=INDIRECT(A1)', C2: '=SUM(OFFSET(B1,0,0,A2,1))' },
  });
  recalc(book);
  assert.deepEqual([value(book, 'C1'), value(book, 'C2')], [10, 10]);
  book.set('Sheet1', 'A1', 'B3');
  book.set('Sheet1', 'A2', 3);
  assert.deepEqual([value(book, 'C1'), value(book, 'C2')], [30, 60]);
  book.set('Sheet1', 'B3', 33);
  assert.deepEqual([value(book, 'C1'), value(book, 'C2')], [33, 63], 'and see the named cells change');
});

// The same in the workbook itself, which works out again only what a change can reach: the volatile
// functions must run at every step even when the change is elsewhere.
test('in the workbook, volatile formulas run again after a change anywhere', (t) => {
  require('../load-scripts.js').loadScripts('sheets/js/book.js', 'sheets/js/bookjson.js', 'sheets/js/deps.js',
    'sheets/js/recalc.js', 'sheets/js/undo.js');
  t.mock.timers.enable({ apis: ['Date'], now: new Date(2026, 0, 31, 23, 0, 0) });
  const b = Z.Book.blank();
  const put = (a, text) => b.op(() => {
    const p = Z.parseAddr(a);
    b.input(0, p.r, p.c, text);
  });
  const get = (a) => {
    const p = Z.parseAddr(a);
    return b.value(0, p.r, p.c);
  };
  for (const [a, text] of [['A1', '=TODAY()'], ['A2', '=RANDBETWEEN(1,1000000)'], ['A3', '=SUM(OFFSET(C1,0,0,B1,1))'],
    ['A4', '=INDIRECT("C"&B1)'], ['B1', '2'], ['C1', '10'], ['C2', '20'], ['C3', '30']]) put(a, text);
  assert.deepEqual([get('A1'), get('A3'), get('A4')], [Z.partsToSerial(2026, 1, 31, false), 30, 20]);
  const seen = new Set([get('A2')]);
  t.mock.timers.tick(2 * 3600 * 1000);
  put('Z9', 'elsewhere');
  seen.add(get('A2'));
  assert.equal(get('A1'), Z.partsToSerial(2026, 2, 1, false), 'TODAY moved on past midnight');
  assert.equal(seen.size, 2, 'RANDBETWEEN drew again');
  put('C2', '25');
  assert.deepEqual([get('A3'), get('A4')], [35, 25], 'OFFSET and INDIRECT see cells their formulas do not name');
  put('B1', '3');
  assert.deepEqual([get('A3'), get('A4')], [65, 30]);
});
