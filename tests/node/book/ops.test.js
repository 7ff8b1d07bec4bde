'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { Z, book, val, cell, formula, type, area } = require('./helpers.js');

const styleOf = (b, a, s = 0) => {
  const p = Z.parseAddr(a);
  return b.styles[b.sheets[s].styleAt(p.r, p.c)];
};
const edges = (b, a) => Object.keys(styleOf(b, a).bd || {}).sort().join('');
const col = (b, a, n, s = 0) => Array.from({ length: n }, (_, i) => {
  const p = Z.parseAddr(a);
  return b.value(s, p.r + i, p.c);
});

test('clearing keeps what was not asked to go', () => {
  const b = book({ Sheet1: { A1: 5, A2: '=A1*2', A3: '=SEQUENCE(2)' } });
  b.op(() => b.format(0, [area('A1:A2')], { b: true }));
  b.op(() => b.clear(0, [area('A1')], 'contents'));
  assert.deepEqual([val(b, 'A1'), styleOf(b, 'A1').b], [null, true]);
  b.op(() => b.clear(0, [area('A2')], 'formats'));
  assert.deepEqual([formula(b, 'A2'), val(b, 'A2'), styleOf(b, 'A2').b], ['A1*2', 0, undefined]);
  b.op(() => b.clear(0, [area('A4')], 'contents'));
  assert.equal(val(b, 'A4'), 2, 'a spilled cell is left alone by clearing contents');
  b.op(() => b.format(0, [area('C:C')], { i: true }));
  b.op(() => b.merge(0, area('D1:E2'), false));
  b.op(() => b.clear(0, [area('C:E')], 'all'));
  assert.deepEqual([b.sheets[0].cols.has(2), b.sheets[0].merges.length], [false, 0]);
});

test('formatting changes existing cells, empty positions and whole lines', () => {
  const b = book({ Sheet1: { A1: 1, C3: 'x' } });
  b.op(() => b.format(0, [area('A1:B2')], { fill: '#FFEE00' }));
  assert.equal(b.sheets[0].cells.size, 5, 'empty positions got style-only cells');
  assert.equal(styleOf(b, 'B2').fill, '#FFEE00');
  b.op(() => b.format(0, [area('C:C')], { b: true }));
  assert.equal(b.sheets[0].cells.size, 5, 'a whole column is styled through its column entry');
  assert.deepEqual([styleOf(b, 'C3').b, styleOf(b, 'C900').b, styleOf(b, 'D1').b], [true, true, undefined]);
  b.op(() => b.format(0, [area('1:2')], (st) => ({ sz: st.sz + 1 })));
  assert.deepEqual([styleOf(b, 'A1').sz, styleOf(b, 'Q2').sz, styleOf(b, 'Q3').sz], [12, 12, 11]);
});

test('border kinds set the edges they name', async (t) => {
  const cases = [
    ['all', { A1: 'blrt', B2: 'blrt', C3: 'blrt' }],
    ['outer', { A1: 'lt', B1: 't', B2: '', C3: 'br' }],
    ['inner', { A1: 'br', B2: 'blrt', C3: 'lt' }],
    ['top', { A1: 't', B1: 't', B2: '' }],
    ['left', { A1: 'l', A3: 'l', B1: '' }],
    ['topBottom', { A1: 't', A3: 'b', B2: '' }],
  ];
  for (const [kind, want] of cases) {
    await t.test(kind, () => {
      const b = Z.Book.blank();
      b.op(() => b.border(0, area('A1:C3'), kind, '#112233'));
      for (const [a, e] of Object.entries(want)) assert.equal(edges(b, a), e, a);
      if (want.A1) assert.equal(Object.values(styleOf(b, 'A1').bd)[0].c, '#112233');
    });
  }
  await t.test('thick and double bottoms', () => {
    const b = Z.Book.blank();
    b.op(() => b.border(0, area('A1:B2'), 'thickBottom'));
    b.op(() => b.border(0, area('D1:D2'), 'doubleBottom'));
    assert.deepEqual([styleOf(b, 'A2').bd.b.s, edges(b, 'A1'), styleOf(b, 'D2').bd.b.s], ['medium', '', 'double']);
  });
  await t.test('none also clears the neighbours\' touching edges', () => {
    const b = Z.Book.blank();
    b.op(() => b.border(0, area('A1:B2'), 'bottom', null, 'thick'));
    b.op(() => b.border(0, area('D3:D3'), 'all'));
    assert.equal(styleOf(b, 'A2').bd.b.s, 'thick');
    b.op(() => b.border(0, area('A3:B3'), 'none'));
    b.op(() => b.border(0, area('C3'), 'none'));
    assert.deepEqual([edges(b, 'A2'), edges(b, 'B2'), edges(b, 'D3')], ['', '', 'brt']);
  });
});

test('widths, heights and hiding', () => {
  const b = Z.Book.blank();
  const sh = b.sheets[0];
  b.op(() => b.setColWidth(0, 1, 2, 80.6));
  assert.deepEqual([sh.colW(1), sh.colW(2), sh.colW(3)], [81, 81, 64]);
  b.op(() => b.setColWidth(0, 1, 1, 0));
  assert.deepEqual(sh.cols.get(1), { w: 81, hidden: true });
  b.op(() => b.setColWidth(0, 1, 1, 50));
  assert.deepEqual(sh.cols.get(1), { w: 50 });
  b.op(() => b.setRowHeight(0, 4, 4, 0));
  b.op(() => b.setHidden(0, 'r', 4, 4, false));
  assert.equal(sh.rows.has(4), false, 'an entry left empty is removed');
  b.op(() => b.setHidden(0, 'c', 2, 2, true));
  assert.equal(sh.colW(2), 0);
});

test('inserting and deleting rows and columns', async (t) => {
  await t.test('inserted rows take the style above; merges, pictures and rules move', () => {
    const b = book({ Sheet1: { A1: 1, A10: 10, B1: '=SUM(A1:A10)' }, Other: { A1: '=Sheet1!A10*2' } });
    const sh = b.sheets[0];
    b.op(() => b.format(0, [area('3:3')], { fill: '#CCCCCC' }));
    sh.merges.push({ r1: 1, c1: 0, r2: 4, c2: 1 });
    sh.drawings.push({ id: 'p', kind: 'pic', anchor: { from: { col: 2, colOff: 5, row: 9, rowOff: 7 }, to: { col: 4, colOff: 0, row: 11, rowOff: 0 } } });
    sh.cf.push({ sqref: 'A3:A20 C1', type: 'expression', f: ['A3>5'], pri: 1 });
    b.op(() => b.shift(0, 'r', 3, 2));
    assert.deepEqual([sh.rows.get(3).s, sh.rows.get(4).s], [sh.rows.get(2).s, sh.rows.get(2).s]);
    assert.deepEqual(sh.merges, [{ r1: 1, c1: 0, r2: 6, c2: 1 }]);
    assert.deepEqual(sh.drawings[0].anchor.from, { col: 2, colOff: 5, row: 11, rowOff: 7 });
    assert.equal(sh.drawings[0].moved, true);
    assert.deepEqual([sh.cf[0].sqref, sh.cf[0].f], ['A3:A22 C1', ['A3>5']]);
    assert.deepEqual([formula(b, 'B1'), val(b, 'A12'), formula(b, 'A1', 1), val(b, 'A1', 1)], ['SUM(A1:A12)', 10, 'Sheet1!A12*2', 20]);
    assert.deepEqual(b.log, [{ k: 'r', id: sh.id, name: 'Sheet1', at: 3, n: 2 }]);
  });
  await t.test('deleting removes what was inside and references to it', () => {
    const b = book({ Sheet1: { A1: 1, A2: 2, A3: 3, A4: '=A2+A3', A5: '=SUM(A1:A3)', C1: '=SEQUENCE(1,1)' } });
    const sh = b.sheets[0];
    b.names.push({ name: 'Two', f: 'Sheet1!$A$2', sheet: null, hidden: false }, { name: 'Mine', f: '$A$3', sheet: 0, hidden: false });
    sh.merges.push({ r1: 1, c1: 4, r2: 2, c2: 4 }, { r1: 0, c1: 5, r2: 3, c2: 5 });
    sh.cf.push({ sqref: 'B2:B3', type: 'containsBlanks', pri: 1 });
    sh.drawings.push({ id: 'p', kind: 'pic', anchor: { from: { col: 0, colOff: 9, row: 2, rowOff: 9 }, to: { col: 1, colOff: 0, row: 6, rowOff: 3 } } });
    b.op(() => b.shift(0, 'r', 1, -2));
    assert.deepEqual([formula(b, 'A2'), val(b, 'A2'), formula(b, 'A3'), val(b, 'A3')], ['#REF!+#REF!', { e: '#REF!' }, 'SUM(A1:A1)', 1]);
    assert.deepEqual(b.names.map((n) => n.f), ['Sheet1!#REF!', '#REF!']);
    assert.deepEqual(sh.merges, [{ r1: 0, c1: 5, r2: 1, c2: 5 }], 'a merge inside goes, one across is clipped');
    assert.deepEqual(sh.cf, []);
    assert.deepEqual([sh.drawings[0].anchor.from, sh.drawings[0].anchor.to], [{ col: 0, colOff: 9, row: 1, rowOff: 0 }, { col: 1, colOff: 0, row: 4, rowOff: 3 }]);
  });
  await t.test('deleting columns moves filter criteria with their columns', () => {
    const b = book({ Sheet1: { A1: 'h', B1: 'h', D1: 'h', E1: 'h' } });
    const sh = b.sheets[0];
    sh.af = { ref: 'A1:E9', cols: { 1: { vals: ['x'] }, 3: { vals: ['y'] }, 4: { raw: '<f/>' } } };
    b.op(() => b.shift(0, 'c', 1, -2));
    assert.deepEqual(sh.af, { ref: 'A1:C9', cols: { 1: { vals: ['y'] }, 2: { raw: '<f/>' } } });
    b.op(() => b.shift(0, 'c', 0, -3));
    assert.equal(sh.af, null, 'a filter whose range went goes too');
  });
  await t.test('array areas and charts on other sheets follow; cells pushed off the sheet go', () => {
    const b = Z.Book.fromJSON({ sheets: [
      { name: 'S', cells: [[Z.key(0, 0), { f: 'B1:B2*2', arr: 'A1:A2', v: 0 }], [Z.key(Z.MAXR - 1, 0), { v: 'last' }]] },
      { name: 'T', drawings: [{ id: 'c', kind: 'chart', chart: { type: 'line', series: [{ val: { f: 'S!$B$1:$B$2' } }], range: 'B1:B2' } }] }] });
    b.op(() => b.shift(0, 'r', 0, 1));
    assert.equal(cell(b, 'A2').arr, 'A2:A3');
    assert.equal(cell(b, 'A1048576'), null);
    const chart = b.sheets[1].drawings[0].chart;
    assert.deepEqual([chart.series[0].val.f, chart.range], ['S!$B$2:$B$3', 'B1:B2'], 'only references that name a sheet');
  });
  await t.test('shiftSqref', () => {
    assert.equal(Z.shiftSqref('A1:B2 $C$3 D9', 'S', 'r', 1, -1), 'A1:B1 C2 D8');
    assert.equal(Z.shiftSqref('A2', 'S', 'r', 1, -1), '');
  });
});

test('merging keeps the first content in the top-left corner', () => {
  const b = book({ Sheet1: { B1: 'keep', C1: 'drop', A2: 'x', B2: 'y' } });
  b.op(() => b.format(0, [area('A1')], { b: true }));
  b.op(() => b.format(0, [area('C1')], { i: true }));
  b.op(() => b.merge(0, area('A1:C1'), false));
  assert.deepEqual([val(b, 'A1'), styleOf(b, 'A1').b, val(b, 'B1'), val(b, 'C1'), styleOf(b, 'C1').i], ['keep', true, null, null, true]);
  b.op(() => b.merge(0, area('A1:D2'), true));
  assert.deepEqual(b.sheets[0].merges, [{ r1: 0, c1: 0, r2: 0, c2: 3 }, { r1: 1, c1: 0, r2: 1, c2: 3 }]);
  assert.deepEqual([val(b, 'A2'), val(b, 'B2')], ['x', null]);
  b.op(() => b.unmerge(0, area('D2')));
  assert.equal(b.sheets[0].merges.length, 1);
});

test('copy and paste', async (t) => {
  await t.test('a copy repeats when the target is a whole multiple of it', () => {
    const b = book({ Sheet1: { A1: 1, B1: '=A1*10' } });
    const clip = b.copy(0, area('A1:B1'));
    const filled = b.op(() => b.paste(0, area('D1:G3'), clip, 'all'));
    assert.deepEqual(filled, area('D1:G3'));
    assert.deepEqual([val(b, 'F3'), formula(b, 'G3'), val(b, 'G3')], [1, 'F3*10', 10]);
    assert.equal(cell(b, 'G3')._typed, 1);
    const once = b.op(() => b.paste(0, area('A10:C12'), clip, 'all'));
    assert.deepEqual(once, area('A10:B10'));
    assert.equal(cell(b, 'A11'), null);
  });
  await t.test('paste modes', () => {
    const b = book({ Sheet1: { A1: 2, A2: '=A1+1', C2: 'old' } });
    b.op(() => b.format(0, [area('A1:A2')], { b: true }));
    b.op(() => b.format(0, [area('C1:C2')], { i: true }));
    const clip = b.copy(0, area('A1:A2'));
    b.op(() => b.paste(0, area('C1'), clip, 'values'));
    assert.deepEqual([val(b, 'C2'), formula(b, 'C2'), styleOf(b, 'C2').i, styleOf(b, 'C2').b], [3, undefined, true, undefined]);
    b.op(() => b.paste(0, area('C1'), clip, 'formulas'));
    assert.deepEqual([formula(b, 'C2'), styleOf(b, 'C2').i], ['C1+1', true]);
    b.op(() => b.paste(0, area('E1'), clip, 'formats'));
    assert.deepEqual([cell(b, 'E1').v, styleOf(b, 'E1').b], [null, true]);
    b.op(() => b.paste(0, area('G1'), Object.assign({}, clip, { moveFormulas: false }), 'all'));
    assert.equal(formula(b, 'G2'), 'A1+1');
  });
  await t.test('between workbooks styles lose their file links; merges come along', () => {
    const from = book({ Sheet1: { A1: 'x' } });
    from.styles.push({ font: 'Arial', sz: 9, _xf: 4 });
    from.reindexStyles();
    from.op(() => from.putCell(0, 0, 0, { v: 'x', s: 1 }));
    from.op(() => from.merge(0, area('A1:B1'), false));
    from.sheets[0].cols.set(1, { w: 99 });
    const clip = from.copy(0, area('A1:B1'));
    assert.deepEqual(clip.widths, [null, 99]);
    const to = Z.Book.blank();
    to.op(() => to.paste(0, area('B2'), clip, 'all'));
    assert.deepEqual(styleOf(to, 'B2'), { font: 'Arial', sz: 9 });
    assert.deepEqual(to.sheets[0].merges, [{ r1: 1, c1: 1, r2: 1, c2: 2 }]);
  });
  await t.test('a copy is cut at the used area but keeps one cell', () => {
    const b = book({ Sheet1: { A1: 1, B2: 2 } });
    assert.deepEqual([b.copy(0, area('A:C')).h, b.copy(0, area('A:C')).w], [2, 2]);
    assert.deepEqual([b.copy(0, area('K9:K20')).h, b.copy(0, area('K9:K20')).w], [1, 1]);
  });
});

test('cut and paste moves references that lie inside the block', async (t) => {
  await t.test('on the same sheet', () => {
    const b = book({ Sheet1: { A1: 1, A2: 2, A3: 3, B1: '=A1+A2', B2: '=SUM(A1:A3)', A4: '=A1*2', D9: 'x' } });
    b.op(() => b.move(b.copy(0, area('A1:A2')), 0, 0, 2));
    assert.deepEqual([formula(b, 'B1'), formula(b, 'B2'), val(b, 'B1'), cell(b, 'A1')], ['C1+C2', 'SUM(A1:A3)', 3, null]);
    assert.equal(formula(b, 'A4'), 'C1*2');
  });
  await t.test('to another sheet', () => {
    const b = book({ One: { A1: 1, A2: '=A1+B9', C1: '=A2*2' }, Two: { A1: '=One!A1' } });
    b.op(() => b.move(b.copy(0, area('A1:A2')), 1, 4, 0));
    assert.deepEqual([formula(b, 'A6', 1), formula(b, 'C1', 0), formula(b, 'A1', 1)], ['A5+One!B9', 'Two!A6*2', 'Two!A5']);
    assert.deepEqual([val(b, 'C1'), val(b, 'A1', 1)], [2, 1]);
  });
  await t.test('a source sheet that is gone moves nothing', () => {
    const b = book({ One: { A1: 1 }, Two: {} });
    const clip = b.copy(1, area('A1'));
    b.op(() => b.deleteSheet(1));
    assert.equal(b.op(() => b.move(clip, 0, 3, 3)), null);
  });
});

test('the fill handle continues series', async (t) => {
  const cases = [
    ['numbers down', { A1: 1, A2: 3 }, 'A1:A2', 'A1:A5', 'A3', [5, 7, 9]],
    ['fractions rounded to 15 digits', { A1: 0.1, A2: 0.2 }, 'A1:A2', 'A1:A4', 'A3', [0.3, 0.4]],
    ['day names', { A1: 'Mon' }, 'A1', 'A1:A3', 'A2', ['Tue', 'Wed']],
    ['upper-case months', { A1: 'JAN' }, 'A1', 'A1:A2', 'A2', ['FEB']],
    ['months wrap round', { A1: 'november', A2: 'december' }, 'A1:A2', 'A1:A4', 'A3', ['january', 'february']],
    ['numbered texts', { A1: 'Q1', A2: 'Q2' }, 'A1:A2', 'A1:A3', 'A3', ['Q3']],
    ['numbered texts keep their width', { A1: 'Item 08' }, 'A1', 'A1:A3', 'A2', ['Item 09', 'Item 10']],
    ['one number repeats', { A1: 5 }, 'A1', 'A1:A4', 'A2', [5, 5, 5]],
    ['filling up', { A3: 5, A4: 7 }, 'A3:A4', 'A1:A4', 'A1', [1, 3]],
    ['mixed cells repeat', { A1: 'a', A2: 1 }, 'A1:A2', 'A1:A5', 'A3', ['a', 1, 'a']],
    ['numbered texts count down going up', { A3: 'Item 1' }, 'A3', 'A1:A3', 'A1', ['Item -1', 'Item 0']],
  ];
  for (const [name, cells, src, dest, from, want] of cases) {
    await t.test(name, () => {
      const b = book({ Sheet1: cells });
      b.op(() => b.fill(0, area(src), area(dest)));
      assert.deepEqual(col(b, from, want.length), want);
    });
  }
  await t.test('a date counts days; styles and formulas follow their source cell', () => {
    const b = book({ Sheet1: { A1: '2026-01-31', B1: 1, B2: '=B1*2' } });
    b.op(() => b.fill(0, area('A1'), area('A1:A2')));
    assert.deepEqual([val(b, 'A2') - val(b, 'A1'), styleOf(b, 'A2').nf], [1, styleOf(b, 'A1').nf]);
    b.op(() => b.fill(0, area('B1:B2'), area('B1:E2')));
    assert.deepEqual([formula(b, 'D2'), val(b, 'D2'), val(b, 'E1')], ['D1*2', 2, 1]);
    b.op(() => b.fill(0, area('B1:B2'), area('B1:B4')));
    assert.deepEqual([val(b, 'B3'), formula(b, 'B4'), val(b, 'B4')], [1, 'B3*2', 2]);
  });
});

test('sorting rows', () => {
  const b = book({ Sheet1: { A1: 'Name', B1: 'N', A2: 'b', B2: 2, A3: 'a', B3: '', A4: 'c', B4: 9, A5: 'd', B5: 2, C2: '=B2*10', C5: '=$B$2+1' } });
  b.op(() => b.sort(0, area('A1:C9'), [{ c: 1, desc: true }, { c: 0, desc: true }], true));
  assert.deepEqual(col(b, 'A1', 5), ['Name', 'c', 'd', 'b', 'a']);
  assert.deepEqual([formula(b, 'C4'), val(b, 'C4'), formula(b, 'C3'), val(b, 'C3')], ['B4*10', 20, '$B$2+1', 10]);
  b.op(() => b.sort(0, area('A2:B5'), [{ c: 1 }], false));
  assert.deepEqual(col(b, 'B2', 4), [2, 2, 9, null], 'an empty value stays last either way');
  assert.deepEqual(col(b, 'A2', 2), ['d', 'b'], 'equal keys keep their order');
  const count = b.undoStack.length;
  b.op(() => b.sort(0, area('A9:B9'), [{ c: 0 }], false));
  assert.equal(b.undoStack.length, count, 'fewer than two rows: nothing');
});

test('the auto filter', async (t) => {
  const data = { A1: 'Item', B1: 'Qty', A2: 'Pear', B2: 5, A3: 'apple', B3: 12, A4: 'Fig', B4: "'12", A5: 'plum', A6: 'pearl', B6: 0.5 };
  const shown = (b) => [2, 3, 4, 5, 6].filter((r) => !(b.sheets[0].rows.get(r - 1) || {}).hidden);
  const cases = [
    ['a values list', 0, { vals: ['PEAR', 'fig'] }, [2, 4]],
    ['blanks', 1, { vals: ['5'], blank: true }, [2, 5]],
    ['a pattern', 0, { custom: [{ op: 'equal', val: 'p*' }] }, [2, 5, 6]],
    ['not a pattern', 0, { custom: [{ op: 'notEqual', val: 'pe?r*' }] }, [3, 4, 5]],
    ['a number equals number cells', 1, { custom: [{ op: 'equal', val: '12' }] }, [3, 4]],
    ['ordering compares numbers with number cells only', 1, { custom: [{ op: 'greaterThan', val: '4' }] }, [2, 3]],
    ['ordering text', 0, { custom: [{ op: 'lessThanOrEqual', val: 'g' }] }, [3, 4]],
    ['two comparisons joined by and', 1, { and: true, custom: [{ op: 'greaterThan', val: '1' }, { op: 'lessThan', val: '10' }] }, [2]],
    ['two comparisons joined by or', 1, { custom: [{ op: 'lessThan', val: '1' }, { op: 'greaterThan', val: '10' }] }, [3, 6]],
    ['a kept criterion lets everything through', 1, { raw: '<x/>' }, [2, 3, 4, 5, 6]],
  ];
  for (const [name, c, crit, want] of cases) {
    await t.test(name, () => {
      const b = book({ Sheet1: data });
      b.op(() => b.setFilter(0, area('A1:B3')));
      b.op(() => b.filterColumn(0, c, crit));
      assert.deepEqual(shown(b), want);
      assert.equal(b.sheets[0].af.ref, 'A1:B6', 'the range grew down over the data');
    });
  }
  await t.test('a filter over whole columns hides nothing past the data', () => {
    const b = book({ Sheet1: data });
    b.op(() => b.setFilter(0, area('A:B')));
    b.op(() => b.filterColumn(0, 0, { vals: ['fig'] }));
    assert.deepEqual([shown(b), b.sheets[0].rows.size], [[4], 4]);
  });
  await t.test('turning it off shows the rows again', () => {
    const b = book({ Sheet1: data });
    b.op(() => b.setFilter(0, area('A1:B6')));
    b.op(() => b.filterColumn(0, 0, { vals: ['fig'] }));
    b.op(() => b.setHidden(0, 'r', 8, 8, true));
    b.op(() => b.setFilter(0, null));
    assert.deepEqual([shown(b), b.sheets[0].af], [[2, 3, 4, 5, 6], null]);
    assert.equal(b.sheets[0].rows.get(8).hidden, true, 'rows outside stay as they were');
  });
  await t.test('shown text', () => {
    const b = Z.Book.blank();
    const pct = b.style({ font: 'Calibri', sz: 11, nf: '0%' });
    assert.deepEqual([b.shownText(null), b.shownText({ v: 0.1 + 0.2 }), b.shownText({ v: 0.25, s: pct }), b.shownText({ v: true }), b.shownText({ v: { e: '#N/A' } })],
      ['', '0.3', '25%', 'TRUE', '#N/A']);
    assert.equal(Z.filterTest(b, { vals: ['25%'] })({ v: 0.25, s: pct }), true);
  });
});

test('conditional-format rule lists', () => {
  const b = Z.Book.blank();
  const sh = b.sheets[0];
  b.op(() => b.addRule(0, { sqref: 'A1:A10', type: 'containsErrors' }));
  b.op(() => b.addRule(0, { sqref: 'A1:D4 F1', type: 'containsBlanks' }));
  assert.deepEqual(sh.cf.map((r) => [r.type, r.pri]), [['containsBlanks', -1], ['containsErrors', 0]]);
  assert.equal(b.op(() => b.clearRules(0, area('B2:C3'))), 1);
  assert.equal(sh.cf[0].sqref, 'A1:D1 A4:D4 A2:A3 D2:D3 F1');
  assert.equal(b.op(() => b.clearRules(0, area('A1:F10'))), 2);
  assert.deepEqual(sh.cf, []);
  b.op(() => b.replaceRules(0, [{ sqref: 'B1', type: 'expression', f: ['TRUE'] }]));
  assert.equal(b.op(() => b.clearRules(0)), 1);
});

test('drawings', () => {
  const b = Z.Book.blank();
  const sh = b.sheets[0];
  const i = b.op(() => b.addDrawing(0, { kind: 'chart', chart: { type: 'col', series: [] }, idx: 3, anchor: { from: { col: 1, row: 1 } } }));
  assert.deepEqual([i, sh.drawings[0].idx, sh.drawings[0].dirty], [0, null, true]);
  assert.match(sh.drawings[0].id, /^d/);
  sh.drawings[0] = Object.assign({}, sh.drawings[0], { dirty: false });
  b.op(() => b.updateDrawing(0, 0, { anchor: { from: { col: 1, row: 1 } } }));
  assert.deepEqual([sh.drawings[0].moved, sh.drawings[0].dirty], [undefined, false], 'the same anchor is no move');
  b.op(() => b.updateDrawing(0, 0, { anchor: { from: { col: 2, row: 1 } }, chart: { type: 'line', series: [] } }));
  assert.deepEqual([sh.drawings[0].moved, sh.drawings[0].dirty], [true, true]);
  b.op(() => b.deleteDrawing(0, 0));
  assert.deepEqual([sh.drawings.length, sh.drawDeleted], [0, true]);
});

test('sheets', async (t) => {
  await t.test('names are made unique without regard to case', () => {
    const b = book({ Data: {}, 'data (2)': {} });
    assert.deepEqual([b.uniqueName('New'), b.uniqueName('DATA'), b.uniqueName('Data (2)')], ['New', 'DATA (3)', 'Data (3)']);
    const added = b.op(() => b.addSheet(1));
    assert.deepEqual([added.name, b.sheets[1], added.touched], ['Sheet3', added, true]);
  });
  await t.test('deleting the last visible sheet is refused', () => {
    const b = book({ One: { A1: 1 }, Two: {} });
    b.sheets[1].hidden = true;
    assert.equal(b.op(() => b.deleteSheet(0)), false);
    assert.equal(b.undoStack.length, 0);
    assert.equal(b.op(() => b.deleteSheet(1)), true);
  });
  await t.test('deleting a sheet turns references to it into #REF! and moves scopes', () => {
    const b = book({ One: { A1: 1 }, Two: { A1: 2 }, Three: { A1: '=Two!A1+One!A1' } });
    b.names.push({ name: 'a', f: '1', sheet: 1 }, { name: 'b', f: '2', sheet: 2 }, { name: 'c', f: 'Two!$A$1', sheet: null });
    b.active = 2;
    b.op(() => b.deleteSheet(1));
    assert.deepEqual(b.names.map((n) => [n.name, n.sheet, n.f]), [['b', 1, '2'], ['c', null, 'Two!#REF!']]);
    assert.deepEqual([formula(b, 'A1', 1), val(b, 'A1', 1), b.active], ['Two!#REF!+One!A1', { e: '#REF!' }, 1]);
    assert.deepEqual(b.log.at(-1), { k: 'del', id: b.log.at(-1).id, name: 'Two' });
  });
  await t.test('renaming rewrites formulas, names and charts', () => {
    const b = book({ Data: { A1: 3 }, Calc: { A1: '=Data!A1*2', A2: "=SUM('Data'!A1:A2)" } });
    b.names.push({ name: 'n', f: 'Data!$A$1', sheet: null });
    b.sheets[1].drawings.push({ id: 'c', kind: 'chart', chart: { type: 'col', series: [{ name: { f: 'Data!$A$1' }, val: { f: 'Data!$A$1:$A$2' } }], range: 'Data!$A$1:$A$2' } });
    assert.equal(b.op(() => b.renameSheet(0, 'Calc')), false, 'a name in use is refused');
    assert.equal(b.op(() => b.renameSheet(0, '')), false);
    assert.equal(b.op(() => b.renameSheet(0, 'My data')), true);
    assert.deepEqual([formula(b, 'A1', 1), formula(b, 'A2', 1), val(b, 'A1', 1), b.names[0].f],
      ["'My data'!A1*2", "SUM('My data'!A1:A2)", 6, "'My data'!$A$1"]);
    const chart = b.sheets[1].drawings[0].chart;
    assert.deepEqual([chart.series[0].val.f, chart.range], ["'My data'!$A$1:$A$2", "'My data'!$A$1:$A$2"]);
    assert.deepEqual(b.log.at(-1), { k: 'ren', id: b.sheets[0].id, from: 'Data', to: 'My data' });
  });
  await t.test('moving a sheet takes its names along', () => {
    const b = book({ A: {}, B: {}, C: {} });
    b.names.push({ name: 'x', f: '1', sheet: 0 }, { name: 'y', f: '1', sheet: 2 });
    b.op(() => b.moveSheet(0, 2));
    assert.deepEqual([b.sheets.map((s) => s.name), b.names.map((n) => n.sheet), b.active], [['B', 'C', 'A'], [2, 1], 2]);
  });
  await t.test('duplicating twice gives Data (2) and Data (3)', () => {
    const b = book({ Data: { A1: 5, A2: '=Data!A1*2', A3: '=Other!A1' }, Other: { A1: 1 } });
    const sh = b.sheets[0];
    sh.src = { path: 'xl/worksheets/sheet1.xml' };
    sh.drawings.push({ id: 'c', kind: 'chart', idx: 0, part: 'xl/charts/chart1.xml', chart: { type: 'col', series: [{ val: { f: 'Data!$A$1:$A$2' } }] } },
      { id: 'u', kind: 'chart', idx: 1, chart: { type: 'unknown' } }, { id: 'p', kind: 'pic', idx: 2, img: 'xl/media/a.png' });
    const copy = b.op(() => b.duplicateSheet(0));
    b.op(() => b.duplicateSheet(0));
    assert.deepEqual(b.sheets.map((s) => s.name), ['Data', 'Data (3)', 'Data (2)', 'Other']);
    assert.notEqual(copy.id, sh.id);
    assert.deepEqual([copy.src, copy.touched, formula(b, 'A2', 2), formula(b, 'A3', 2), val(b, 'A2', 2)], [null, true, "'Data (2)'!A1*2", 'Other!A1', 10]);
    assert.equal(copy.drawings.length, 1);
    const d = copy.drawings[0];
    assert.deepEqual([d.idx, d.part, d.dirty, d.chart.series[0].val.f], [null, null, true, "'Data (2)'!$A$1:$A$2"]);
    assert.notEqual(d.id, 'c');
  });
});
