'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Z, book, val, type, area, stored } = require('./helpers.js');

// A workbook with something of everything an operation can touch.
function fixture() {
  const b = book({
    Data: { A1: 'Name', B1: 'Qty', C1: 'Price', A2: 'pear', B2: 4, C2: 1.5, A3: 'apple', B3: 2, C3: 3, A4: 'fig', B4: 9, C4: 0.5,
      E1: '=SEQUENCE(2,2)', A6: 'Item 1', A7: 'Item 2' },
    Calc: { A1: '=SUM(Data!B2:B4)', A2: '=Data!C3*2', B1: '=Total+1' },
  });
  b.names.push({ name: 'Total', f: 'Data!$B$2:$B$4', sheet: null, hidden: false },
    { name: 'Local', f: 'Data!$A$1', sheet: 1, hidden: false });
  const data = b.sheets[0];
  data.merges.push({ r1: 9, c1: 0, r2: 10, c2: 1 });
  data.cf.push({ sqref: 'B2:B4', type: 'cellIs', op: 'greaterThan', f: ['3'], pri: 1, dxf: { b: true } });
  data.af = { ref: 'A1:C4', cols: {} };
  data.drawings.push({ id: 'd1', kind: 'chart', anchor: { from: { col: 5, colOff: 0, row: 5, rowOff: 0 }, to: { col: 9, colOff: 0, row: 15, rowOff: 0 } },
    chart: { type: 'col', series: [{ name: { f: 'Data!$B$1' }, cat: { f: 'Data!$A$2:$A$4' }, val: { f: 'Data!$B$2:$B$4' } }], range: 'Data!$A$1:$B$4' }, idx: 0 });
  data.cols.set(2, { w: 90, s: 0 });
  b.op(() => b.format(0, [area('B2:C4')], { nf: '0.00', b: true }));
  for (const sh of b.sheets) sh.touched = true;
  b.recalc();
  b.undoStack = [];
  return b;
}

const OPERATIONS = [
  ['typing a value', (b) => b.input(0, 1, 1, '40')],
  ['typing a formula', (b) => b.input(1, 5, 0, '=Calc!A1*2')],
  ['emptying a cell', (b) => b.putCell(0, 0, 4, null)],
  ['clearing contents', (b) => b.clear(0, [area('A2:C3')], 'contents')],
  ['clearing formats of whole columns', (b) => b.clear(0, [area('B:C')], 'formats')],
  ['clearing all, merges too', (b) => b.clear(0, [area('A1:D12')], 'all')],
  ['formatting an area', (b) => b.format(0, [area('A1:D8')], { fill: '#FFEE00' })],
  ['formatting whole rows', (b) => b.format(0, [area('2:3')], (st) => ({ i: !st.i }))],
  ['borders all around', (b) => b.border(0, area('A1:C4'), 'all', '#FF0000', 'thin')],
  ['removing borders', (b) => {
    b.border(0, area('A1:C4'), 'bottom');
    b.border(0, area('A5:C5'), 'none');
  }],
  ['column widths', (b) => b.setColWidth(0, 0, 3, 120)],
  ['row heights', (b) => b.setRowHeight(0, 1, 2, 0)],
  ['hiding columns', (b) => b.setHidden(0, 'c', 1, 1, true)],
  ['inserting rows', (b) => b.shift(0, 'r', 2, 3)],
  ['deleting rows', (b) => b.shift(0, 'r', 1, -2)],
  ['inserting columns', (b) => b.shift(0, 'c', 1, 1)],
  ['deleting columns', (b) => b.shift(0, 'c', 0, -2)],
  ['merging', (b) => b.merge(0, area('A2:C3'), false)],
  ['unmerging', (b) => b.unmerge(0, area('A10'))],
  ['pasting', (b) => b.paste(1, area('C1:D6'), b.copy(0, area('A1:B3')), 'all')],
  ['pasting values', (b) => b.paste(1, area('C1'), b.copy(0, area('B1:C4')), 'values')],
  ['cutting and pasting', (b) => b.move(b.copy(0, area('B2:C4')), 1, 5, 5)],
  ['filling a series', (b) => b.fill(0, area('A6:A7'), area('A6:A12'))],
  ['sorting', (b) => b.sort(0, area('A1:C4'), [{ c: 1, desc: true }], true)],
  ['filtering a column', (b) => b.filterColumn(0, 1, { custom: [{ op: 'greaterThan', val: '3' }] })],
  ['turning the filter off', (b) => b.setFilter(0, null)],
  ['adding a rule', (b) => b.addRule(0, { sqref: 'C2:C4', type: 'containsBlanks' })],
  ['clearing rules', (b) => b.clearRules(0, area('B3'))],
  ['replacing rules', (b) => b.replaceRules(0, [])],
  ['adding a drawing', (b) => b.addDrawing(0, { kind: 'picture', anchor: { from: { col: 0, colOff: 0, row: 0, rowOff: 0 } } })],
  ['moving a drawing', (b) => b.updateDrawing(0, 0, { anchor: { from: { col: 1, colOff: 0, row: 1, rowOff: 0 } } })],
  ['deleting a drawing', (b) => b.deleteDrawing(0, 0)],
  ['adding a sheet', (b) => b.addSheet(0)],
  ['deleting a sheet', (b) => b.deleteSheet(0)],
  ['renaming a sheet', (b) => b.renameSheet(0, 'Figures')],
  ['moving a sheet', (b) => b.moveSheet(1, 0)],
  ['duplicating a sheet', (b) => b.duplicateSheet(0)],
];

test('every operation is undone and redone exactly', async (t) => {
  for (const [name, run] of OPERATIONS) {
    await t.test(name, () => {
      const b = fixture();
      const before = stored(b);
      const sel = { s: 0, r: 1, c: 1 };
      b.op(() => run(b), sel);
      const after = stored(b);
      assert.notEqual(after, before, 'the operation changed something');
      assert.equal(b.undoStack.length, 1);
      assert.equal(b.undo().sel, sel);
      assert.equal(stored(b), before);
      assert.equal(b.redo().sel, sel);
      assert.equal(stored(b), after);
      b.undo();
      assert.equal(stored(b), before);
      assert.equal(b.undo(), null);
    });
  }
});

test('undo after inserting a row restores the sheet, the defined names and the log', () => {
  const b = fixture();
  b.op(() => b.shift(0, 'r', 0, 1));
  assert.equal(b.names[0].f, 'Data!$B$3:$B$5');
  assert.equal(b.log.length, 1);
  assert.equal(val(b, 'A1', 1), 15);
  b.undo();
  assert.equal(b.names[0].f, 'Data!$B$2:$B$4');
  assert.deepEqual(b.log, []);
  assert.equal(b.sheets[0].cells.get(Z.key(1, 1)).v, 4);
});

test('a step that fails half way is taken back and the error goes on', () => {
  const b = fixture();
  const before = stored(b);
  assert.throws(() => b.op(() => {
    b.input(0, 1, 1, '100');
    b.shift(0, 'r', 0, 2);
    throw new Error('broken');
  }), /broken/);
  assert.equal(stored(b), before);
  assert.equal(b.undoStack.length, 0);
  assert.equal(val(b, 'A1', 1), 15);
});

test('steps inside a step are one step; a new step clears the redo history', () => {
  const b = fixture();
  const out = b.op(() => {
    b.input(0, 1, 1, '1');
    return b.op(() => {
      b.input(0, 2, 1, '1');
      return 'inner';
    });
  });
  assert.equal(out, 'inner');
  assert.equal(b.undoStack.length, 1);
  b.undo();
  assert.equal(b.redoStack.length, 1);
  type(b, 'Z1', 'x');
  assert.equal(b.redoStack.length, 0);
  assert.equal(b.redo(), null);
});

test('the history keeps the newest 200 steps', () => {
  const b = Z.Book.blank();
  for (let i = 1; i <= 201; i++) type(b, 'A1', String(i));
  assert.equal(b.undoStack.length, 200);
  while (b.undo());
  assert.equal(val(b, 'A1'), 1, 'the first step is the one that was dropped');
});

test('one step over the size limit is still undoable and pushes out the older ones', () => {
  const b = Z.Book.blank();
  type(b, 'A1', 'small');
  type(b, 'A2', 'x'.repeat(30000001));
  type(b, 'A3', 'y'.repeat(30000001));
  assert.equal(b.undoStack.length, 3);
  b.op(() => b.setColWidth(0, 0, 0, 200));
  assert.equal(b.undoStack.length, 1);
  b.undo();
  assert.equal(b.sheets[0].colW(0), 64);
  assert.equal(b.sheets[0].cells.get(Z.key(2, 0)).v.length, 30000001);
});
