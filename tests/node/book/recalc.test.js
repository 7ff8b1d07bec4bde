'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Z, book, val, cell, type, area, stored } = require('./helpers.js');

// A function that counts its calls, to see which formulas a change works out again.
let calls = [];
Z.FN.PROBE = { f: (args, ctx) => {
  calls.push(Z.addr(ctx.r, ctx.c));
  return args.length ? Z.num(Z.scalarOf(args[0], ctx)) : 0;
} };

test('formulas run after what they read, however the chain is laid out', async (t) => {
  await t.test('a chain written upwards, 30,000 deep, needs no deep recursion', () => {
    const b = Z.Book.blank();
    const sh = b.sheets[0];
    const n = 30000;
    sh.cells.set(Z.key(n, 0), { v: 1 });
    for (let r = 0; r < n; r++) sh.cells.set(Z.key(r, 0), { f: `A${r + 2}+1`, v: null });
    sh.changed();
    b.recalc();
    assert.equal(b.value(0, 0, 0), n + 1);
    type(b, 'A' + (n + 1), '10');
    assert.equal(b.value(0, 0, 0), n + 10);
  });
  await t.test('across sheets and back', () => {
    const b = book({ One: { A1: 2, A3: '=Two!A2*10' }, Two: { A1: '=One!A1+1', A2: '=A1*2' } });
    assert.equal(val(b, 'A3'), 60);
    type(b, 'A1', '5');
    assert.equal(val(b, 'A3'), 120);
  });
  await t.test('a defined name reads through to its cells', () => {
    const b = book({ Sheet1: { A1: 1, A2: 2, A3: 3 } });
    b.names.push({ name: 'Tot', f: 'SUM(Sheet1!$A$1:$A$3)', sheet: null, hidden: false });
    type(b, 'B1', '=Tot*2');
    assert.equal(val(b, 'B1'), 12);
    type(b, 'A2', '20');
    assert.equal(val(b, 'B1'), 48);
    b.op(() => { b.names = [{ name: 'Tot', f: 'Sheet1!$A$1', sheet: null, hidden: false }]; });
    assert.equal(val(b, 'B1'), 2, 'a changed definition is seen');
  });
});

test('a change works out again only what depends on it', () => {
  const b = book({ Sheet1: { A1: 1, A2: 2, B1: '=PROBE(A1)', B2: '=PROBE(A2)', C1: '=PROBE(B1)+1', D1: '=PROBE(SUM(A1:A2))', E1: '=PROBE(Z9)' } });
  calls = [];
  type(b, 'A2', '5');
  assert.deepEqual(calls.sort(), ['B2', 'D1']);
  calls = [];
  type(b, 'A1', '7');
  assert.deepEqual(calls.sort(), ['B1', 'C1', 'D1']);
  assert.deepEqual([val(b, 'B1'), val(b, 'C1'), val(b, 'D1')], [7, 8, 12]);
  calls = [];
  b.op(() => b.format(0, [area('A1')], { b: true }));
  assert.deepEqual(calls, [], 'a format change leaves values alone');
  calls = [];
  type(b, 'Z9', '3');
  assert.deepEqual(calls, ['E1'], 'a cell that appears wakes its readers');
  calls = [];
  b.op(() => {});
  assert.deepEqual(calls, []);
});

test('volatile formulas run at every step; cut areas run again when the sheet grows', () => {
  const b = book({ Sheet1: { A1: 1, B1: '=RAND()', C1: '=INDIRECT("A"&D1)', D1: 1, A3: 9, E1: '=SUMPRODUCT((A:A="")*1)' } });
  const r = val(b, 'B1');
  type(b, 'Q1', '1');
  assert.notEqual(val(b, 'B1'), r);
  assert.equal(val(b, 'C1'), 1);
  type(b, 'D1', '3');
  assert.equal(val(b, 'C1'), 9);
  type(b, 'A3', '4');
  assert.equal(val(b, 'C1'), 4, 'INDIRECT follows its target');
  assert.equal(val(b, 'E1'), 1);
  type(b, 'K10', 'x');
  assert.equal(val(b, 'E1'), 8, 'the used area grew, so A:A reads more blanks');
  b.op(() => b.clear(0, [area('K10')], 'all'));
  assert.equal(val(b, 'E1'), 1);
});

test('SUMIF reads its sum range at the size of the criteria range', () => {
  const b = book({ Sheet1: { A1: 1, A2: 1, A3: 1, B1: 10, B2: 20, B3: 30, C1: '=SUMIF(A1:A3,">0",B1)' } });
  assert.equal(val(b, 'C1'), 60);
  type(b, 'B3', '300');
  assert.equal(val(b, 'C1'), 330);
});

test('running sums give what SUM gives', () => {
  // Numbers that add differently in another order, errors, text, booleans and gaps.
  const content = (i) => [0.1, 1e16, -1e16, 0.7, 'x', true, null, 3.3, 1 / 3, '5'][i % 10];
  const cells = { Sheet1: {}, Other: {} };
  for (let i = 1; i <= 60; i++) {
    for (const [col, sheet] of [['A', 'Sheet1'], ['B', 'Sheet1'], ['A', 'Other']]) {
      const v = content(i * (col === 'B' ? 3 : 1) + (sheet === 'Other' ? 5 : 0));
      if (v !== null) cells[sheet][col + i] = typeof v === 'string' ? "'" + v : String(v).toUpperCase();
    }
  }
  cells.Sheet1.B45 = '#N/A';
  const b = book(cells);
  for (let i = 1; i <= 60; i++) {
    b.op(() => {
      for (const [col, f] of [['C', `SUM($A$1:A${i})`], ['D', `SUM($A$1:B${i})`], ['E', `SUM(Other!A$3:A${i + 3})`], ['F', 'SUM(A:A)']]) {
        b.input(0, i - 1, Z.colIndex(col), '=' + f);
        b.input(0, i - 1, Z.colIndex(col) + 4, '=' + f + '+0'); // the same through the evaluator
      }
    });
  }
  for (let i = 1; i <= 60; i++) {
    for (const [x, y] of [['C', 'G'], ['D', 'H'], ['E', 'I'], ['F', 'J']]) {
      assert.deepEqual(val(b, x + i), val(b, y + i), `${x}${i} ${cell(b, x + i).f}`);
    }
  }
  assert.deepEqual(val(b, 'D45'), { e: '#N/A' });
  type(b, 'A2', '100');
  assert.equal(val(b, 'C60'), val(b, 'G60'));
});

test('array results spill into free cells', async (t) => {
  await t.test('a blocked spill shows #SPILL! until the way is clear; deleting it removes the spill', () => {
    const b = book({ Sheet1: { A2: 'x', A1: '=SEQUENCE(3)', B1: '=SUM(A1:A3)' } });
    assert.deepEqual(val(b, 'A1'), { e: '#SPILL!' });
    type(b, 'A2', '');
    assert.deepEqual([val(b, 'A1'), val(b, 'A2'), val(b, 'A3'), val(b, 'B1')], [1, 2, 3, 6]);
    assert.deepEqual(cell(b, 'A1').spill, { h: 3, w: 1 });
    assert.equal(cell(b, 'A3').sp, 0);
    type(b, 'A1', '');
    assert.deepEqual([cell(b, 'A2'), cell(b, 'A3'), val(b, 'B1')], [null, null, 0]);
  });
  await t.test('what blocks a spill', async (tt) => {
    const cases = [
      ['a formula', (b) => type(b, 'B2', '=1')],
      ['a value', (b) => type(b, 'C1', '0')],
      ['a merged area', (b) => b.op(() => b.merge(0, area('C3:D4'), false))],
    ];
    for (const [name, block] of cases) {
      await tt.test(name, () => {
        const b = Z.Book.blank();
        type(b, 'A1', '=SEQUENCE(3,3)');
        assert.equal(val(b, 'C3'), 9);
        block(b);
        assert.deepEqual(val(b, 'A1'), { e: '#SPILL!' });
        assert.equal((cell(b, 'C3') || {}).sp, undefined, 'the old spill is gone');
      });
    }
    await tt.test('the end of the sheet', () => {
      const b = Z.Book.blank();
      type(b, 'XFC1048575', '=SEQUENCE(2,2)');
      assert.equal(val(b, 'XFD1048576'), 4);
      type(b, 'XFC1048575', '');
      type(b, 'XFD1048575', '=SEQUENCE(2,2)');
      assert.deepEqual(val(b, 'XFD1048575'), { e: '#SPILL!' });
      type(b, 'XFC1048576', '=SEQUENCE(2,1)');
      assert.deepEqual(val(b, 'XFC1048576'), { e: '#SPILL!' });
    });
    await tt.test('a spill already there blocks a new one over it', () => {
      const b = Z.Book.blank();
      type(b, 'B2', '=SEQUENCE(3,3)');
      type(b, 'A3', '=SEQUENCE(1,3,100)');
      assert.deepEqual([val(b, 'A3'), val(b, 'B3'), val(b, 'C3')], [{ e: '#SPILL!' }, 4, 5]);
      type(b, 'B2', '');
      assert.deepEqual([val(b, 'A3'), val(b, 'B3'), val(b, 'C3')], [100, 101, 102]);
    });
  });
  await t.test('a spilled value feeds a formula that ran before it', () => {
    const b = Z.Book.blank();
    type(b, 'A1', '=SUM(C1:C3)+PROBE(C2)');
    type(b, 'C1', '=SEQUENCE(3)');
    assert.equal(val(b, 'A1'), 8);
    type(b, 'C1', '=SEQUENCE(4,1,10)');
    assert.equal(val(b, 'A1'), 33 + 11);
  });
  await t.test('spills grow, shrink and keep their cells\' looks', () => {
    const b = Z.Book.blank();
    const bold = b.style({ font: 'Calibri', sz: 11, b: true });
    b.sheets[0].rows.set(3, { s: bold });
    type(b, 'B1', '3');
    type(b, 'A1', '=SEQUENCE(B1)');
    type(b, 'B1', '5');
    assert.deepEqual([val(b, 'A5'), cell(b, 'A4').s], [5, bold], 'a new spilled cell shows the row style');
    b.op(() => b.format(0, [area('A3')], { i: true }));
    type(b, 'B1', '2');
    assert.deepEqual([cell(b, 'A4'), cell(b, 'A5')], [null, null]);
    assert.equal(cell(b, 'A3').v, null);
    assert.ok(b.styles[cell(b, 'A3').s].i, 'a spilled cell with a look of its own leaves it behind');
  });
  await t.test('an array formula from a file fills its fixed area', () => {
    const b = Z.Book.fromJSON({ sheets: [{ name: 'S', cells: [
      [Z.key(0, 0), { v: 1 }], [Z.key(1, 0), { v: 2 }],
      [Z.key(0, 1), { f: 'A1:A2*10', arr: 'B1:B3', v: 0 }]] }] });
    assert.deepEqual([b.value(0, 0, 1), b.value(0, 1, 1), b.value(0, 2, 1)], [10, 20, { e: '#N/A' }]);
  });
});

test('a formula the engine cannot work out keeps the value from the file', () => {
  const b = Z.Book.fromJSON({ sheets: [{ name: 'S', cells: [
    [Z.key(0, 0), { f: 'NOSUCHFN(1)', v: 42 }],
    [Z.key(0, 1), { f: 'NOSUCHFN(2)', arr: 'B1:B2', v: 'a' }], [Z.key(1, 1), { v: 'b', sp: Z.key(0, 1) }],
    [Z.key(0, 2), { f: 'A1+1', v: null }]] }] });
  assert.deepEqual([b.value(0, 0, 0), b.value(0, 0, 1), b.value(0, 1, 1), b.value(0, 0, 2)], [42, 'a', 'b', 43]);
  assert.equal(cell(b, 'A1').x, 1);
  type(b, 'D1', '=NOSUCHFN(1)');
  assert.deepEqual(val(b, 'D1'), { e: '#NAME?' });
  assert.equal(stored(b).includes('"x":1'), true, 'the mark is stored with the cell');
});

test('cycles end, name their first cell and leave the values as they were', async (t) => {
  await t.test('two cells', () => {
    const b = book({ Sheet1: { A1: 5, B1: '=A1+1', C1: '=B1*2' } });
    b.op(() => b.putCell(0, 0, 0, { f: 'B1', v: 3 }));
    assert.deepEqual(b.circular, { s: 0, r: 0, c: 0 });
    assert.deepEqual([val(b, 'A1'), val(b, 'B1'), val(b, 'C1')], [4, 4, 8], 'the read closing the cycle got the stored 3');
    type(b, 'D1', '1');
    assert.deepEqual(b.circular, { s: 0, r: 0, c: 0 }, 'still reported after an unrelated change');
    assert.deepEqual([val(b, 'A1'), val(b, 'B1')], [5, 5]);
    type(b, 'B1', '7');
    assert.equal(b.circular, null);
    assert.equal(val(b, 'A1'), 7);
  });
  await t.test('a cell reading itself', () => {
    const b = Z.Book.blank();
    type(b, 'A1', '=A1+1');
    assert.deepEqual(b.circular, { s: 0, r: 0, c: 0 });
    const first = val(b, 'A1');
    type(b, 'B1', 'x');
    assert.equal(val(b, 'A1'), first + 1, 'runs again at every recalculation');
  });
  await t.test('a cycle through a running sum', () => {
    const b = book({ Sheet1: { A1: 1, A2: 2 } });
    type(b, 'A3', '=SUM(A1:A3)');
    type(b, 'B1', '=SUM(A1:A3)');
    assert.ok(b.circular);
    assert.equal(typeof val(b, 'B1'), 'number');
  });
});

// ---- incremental against full recalculation ----

function rng(seed) {
  let x = seed >>> 0;
  return () => {
    x = (x * 1664525 + 1013904223) >>> 0;
    return x / 4294967296;
  };
}

// A formula in row r reads only rows above it, so the workbook never has a cycle.
function randomFormula(rnd, r) {
  const col = () => 'ABCDE'[Math.floor(rnd() * 5)];
  const row = () => 1 + Math.floor(rnd() * r);
  const forms = [
    () => `${col()}${row()}+${col()}${row()}`,
    () => `SUM(${col()}1:${col()}${row()})`,
    () => `SUM($A$1:A${row()})`,
    () => `IF(${col()}${row()}>3,${col()}${row()},-1)`,
    () => `COUNT(A1:E${r})+MAX(G1:I${row()})`,
    () => `SUMIF(A1:A${row()},">2",B1)`,
    () => `INDEX(A1:E${r},${row()},2)`,
    () => `Two!A${row()}*2`,
  ];
  return forms[Math.floor(rnd() * forms.length)]();
}

test('after any sequence of steps the values equal those of a full recalculation', () => {
  for (const seed of [1, 2, 3, 4]) {
    const rnd = rng(seed);
    const b = book({ Sheet1: {}, Two: { A1: 1, A2: 2, A3: 3 } });
    for (let step = 0; step < 120; step++) {
      const r = 2 + Math.floor(rnd() * 25);
      const x = rnd();
      b.op(() => {
        if (x < 0.35) b.input(0, r - 1, Math.floor(rnd() * 5), String(Math.floor(rnd() * 10)));
        else if (x < 0.65) b.input(0, r - 1, Math.floor(rnd() * 5), '=' + randomFormula(rnd, r - 1));
        else if (x < 0.72) b.input(0, r - 1, 5, `=SEQUENCE(1,${1 + Math.floor(rnd() * 3)},${r})`);
        else if (x < 0.76) b.input(0, r - 1, 6 + Math.floor(rnd() * 3), 'x');
        else if (x < 0.82) b.clear(0, [area(`A${r}:I${r + 2}`)], 'contents');
        else if (x < 0.86) b.shift(0, 'r', r, rnd() < 0.5 ? 1 : -1);
        else if (x < 0.9) b.input(1, Math.floor(rnd() * 5), 0, String(Math.floor(rnd() * 10)));
        else if (x < 0.95 && b.undoStack.length) b.undo();
        else if (b.redoStack.length) b.redo();
      });
      const full = Z.Book.fromJSON(b.toJSON());
      for (let s = 0; s < 2; s++) {
        const keys = new Set([...b.sheets[s].cells.keys(), ...full.sheets[s].cells.keys()]);
        for (const k of keys) {
          const got = b.sheets[s].cells.get(k), want = full.sheets[s].cells.get(k);
          assert.deepEqual(got && got.v, want && want.v, `seed ${seed} step ${step}: ${b.sheets[s].name}!${Z.addr(Z.keyR(k), Z.keyC(k))}`);
        }
      }
    }
  }
});
