'use strict';
// The chart commands' own rules: changing a chart's kind, reading typed data cells, the block a chart
// covers, turning its series the other way, the Chart dialog's result and bringing a drawing to front.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

loadScripts(...['core', 'numfmt', 'input', 'formula', 'parse', 'eval', 'evalhelp', 'fn-base', 'fn-math', 'fn-stats',
  'fn-text', 'fn-date', 'fn-logic-info', 'fn-lookup', 'fn-array', 'fn-finance', 'fn-help', 'book', 'bookjson', 'deps',
  'recalc', 'undo', 'ops-format', 'ops-layout', 'ops-shift', 'ops-clip', 'ops-fill', 'ops-data', 'ops-sheets', 'charts',
  'chart-cmds'].map((n) => `sheets/js/${n}.js`));
const ZQX = globalThis.ZQX;
const C = ZQX.Charts;

// A workbook whose first sheet holds the rows (numbers as numbers); more sheets by name.
function book(rows, ...more) {
  const b = ZQX.Book.blank();
  b.op(() => {
    more.forEach((name, i) => b.addSheet(i + 1, name));
    rows.forEach((row, r) => row.forEach((v, c) => v !== null && b.input(0, r, c, String(v))));
  });
  return b;
}

const SALES = [['Month', 'Sales', 'Cost'], ['Jan', 10, 4], ['Feb', 12, 5], ['Mar', 9, 3]];
const g = (t) => ZQX.parseRange(t);
const vals = (chart) => chart.series.map((s) => s.val.f);

test('changing the kind of a chart', () => {
  const two = { type: 'col', grouping: 'clustered', legend: null, labels: false,
    series: [{ name: { v: 'a' }, val: { f: 'S!$B$1:$B$3' }, type: 'line' }, { name: { v: 'b' }, val: { f: 'S!$C$1:$C$3' } }] };
  const cases = [
    // [from, key, expected fields]
    [two, 'colStack', { type: 'col', grouping: 'stacked', n: 2, legend: null, labels: false }],
    [{ ...two, grouping: 'stacked' }, 'bar', { type: 'bar', grouping: 'clustered', n: 2 }],
    [{ ...two, grouping: 'stacked' }, 'col', { type: 'col', grouping: 'clustered', n: 2 }],
    [{ ...two, grouping: 'percentStacked' }, 'bar', { type: 'bar', grouping: 'percentStacked', n: 2 }],
    [{ ...two, grouping: 'stacked', type: 'area' }, 'line', { type: 'line', grouping: 'stacked', n: 2 }],
    [two, 'pie', { type: 'pie', n: 1, legend: 'r', labels: true }],
    [{ ...two, legend: 'b' }, 'doughnut', { type: 'doughnut', n: 1, legend: 'b', labels: true }],
    [two, 'scatter', { type: 'scatter', n: 2, legend: null }],
    [two, 'no such kind', { type: 'col', n: 2 }],
  ];
  for (const [from, key, want] of cases) {
    const out = C.withType(from, key);
    const got = { type: out.type, n: out.series.length };
    for (const k of Object.keys(want)) if (!(k in got)) got[k] = out[k];
    assert.deepEqual(got, want, key);
    assert.ok(out.series.every((s) => !('type' in s)), `${key}: per-series kinds dropped`);
  }
  assert.equal(two.series[0].type, 'line', 'the chart changed is left as it was');
  assert.deepEqual([C.typeKey({ type: 'col', grouping: 'stacked' }), C.typeKey({ type: 'col', grouping: 'percentStacked' }),
    C.typeKey({ type: 'bar', grouping: 'stacked' })], ['colStack', 'col', 'bar']);
});

test('typed data cells', () => {
  const b = book([[1]], 'Sheet2', 'My data');
  const cases = [
    ['A1:C10', { s: 0, g: g('A1:C10') }],
    ['  c10:a1 ', { s: 0, g: g('A1:C10') }],
    ['=$B$2', { s: 0, g: g('B2') }],
    ['Sheet2!A1:C10', { s: 1, g: g('A1:C10') }],
    ['sheet2!B3', { s: 1, g: g('B3') }],
    ["'My data'!$A$1:$B$4", { s: 2, g: g('A1:B4') }],
    ['Nowhere!A1:B2', null],
    ['A:C', null],
    ['A1:B2,C3', null],
    ['Sheet1:Sheet2!A1', null],
    ['sales', null],
    ['', null],
  ];
  for (const [text, want] of cases) assert.deepEqual(C.parseArea(b, 0, text), want, text);
  assert.equal(C.areaText(b, 0, { s: 0, g: g('A1:C4') }), 'A1:C4');
  assert.equal(C.areaText(b, 0, { s: 2, g: g('A1:C4') }), "'My data'!A1:C4");
  assert.equal(C.areaText(b, 2, { s: 1, g: g('B2') }), 'Sheet2!B2');
});

test('the block a chart covers', () => {
  const b = book(SALES, 'Sheet2');
  const ser = (name, cat, val) => ({ name: name && { f: name }, cat: cat && { f: cat }, val: { f: val } });
  const cases = [
    ['its range first', { range: 'Sheet2!$A$1:$C$4', series: [ser(null, null, 'Sheet1!$B$2:$B$4')] }, { s: 1, g: g('A1:C4') }],
    ['all references of its series', { series: [ser('Sheet1!$B$1', 'Sheet1!$A$2:$A$4', 'Sheet1!$B$2:$B$4'),
      ser('Sheet1!$D$1', 'Sheet1!$A$2:$A$4', 'Sheet1!$D$2:$D$6')] }, { s: 0, g: g('A1:D6') }],
    ['references without a sheet are on the chart\'s', { series: [ser(null, null, '$C$3:$C$5')] }, { s: 0, g: g('C3:C5') }],
    ['a literal name counts for nothing', { series: [{ name: { v: 'x' }, cat: null, val: { f: 'Sheet2!$E$5:$E$9' } }] }, { s: 1, g: g('E5:E9') }],
    ['on two sheets: none', { series: [ser(null, null, 'Sheet1!$B$2:$B$4'), ser(null, null, 'Sheet2!$B$2:$B$4')] }, null],
    ['an unknown sheet: none', { series: [ser(null, null, 'Gone!$B$2:$B$4')] }, null],
    ['no series: none', { series: [] }, null],
  ];
  for (const [what, chart, want] of cases) assert.deepEqual(C.chartArea(b, chart, 0), want, what);
});

test('the direction of a chart\'s series', () => {
  const cases = [
    [{ byRow: true, series: [] }, true],
    [{ byRow: false, series: [{ val: { f: 'S!$A$1:$L$1' } }] }, false],
    [{ series: [{ val: { f: 'S!$B$1:$L$1' } }] }, true],
    [{ series: [{ val: { f: 'S!$B$1:$B$9' } }] }, false],
    [{ series: [{ val: { f: 'S!$B$1' } }] }, false],
    [{ series: [] }, false],
  ];
  for (const [chart, want] of cases) assert.equal(C.seriesByRow(chart), want, JSON.stringify(chart));
});

test('series turned the other way take names and categories from the block\'s edges as built', () => {
  const ref = (t) => ({ f: 'Sheet1!' + t });
  const cases = [
    {
      what: 'headings and labels: each month a series named by its label, the headings as categories',
      rows: SALES, area: 'A1:C4', type: 'col', byRow: true,
      want: [
        { name: ref('$A$2'), cat: ref('$B$1:$C$1'), val: ref('$B$2:$C$2') },
        { name: ref('$A$3'), cat: ref('$B$1:$C$1'), val: ref('$B$3:$C$3') },
        { name: ref('$A$4'), cat: ref('$B$1:$C$1'), val: ref('$B$4:$C$4') },
      ],
    },
    {
      what: 'numbers only: series without a name cell are numbered',
      rows: [[1, 2, 3], [4, 5, 6]], area: 'A1:C2', type: 'line', byRow: false,
      want: [
        { name: { v: 'Series 1' }, cat: null, val: ref('$A$1:$A$2') },
        { name: { v: 'Series 2' }, cat: null, val: ref('$B$1:$B$2') },
        { name: { v: 'Series 3' }, cat: null, val: ref('$C$1:$C$2') },
      ],
    },
    {
      what: 'a heading row but no labels; a row without numbers is left out',
      rows: [['Q1', 'Q2'], [1, 2], [null, null], [3, 4]], area: 'A1:B4', type: 'col', byRow: true,
      want: [
        { name: { v: 'Series 1' }, cat: ref('$A$1:$B$1'), val: ref('$A$2:$B$2') },
        { name: { v: 'Series 2' }, cat: ref('$A$1:$B$1'), val: ref('$A$4:$B$4') },
      ],
    },
    {
      what: 'built along rows, turned to columns: the heading row names them',
      rows: [['', 'a', 'b', 'c', 'd'], ['x', 1, 2, 3, 4], ['y', 5, 6, 7, 8]], area: 'A1:E3', type: 'col', byRow: false,
      want: ['B', 'C', 'D', 'E'].map((c) => ({ name: ref(`$${c}$1`), cat: ref('$A$2:$A$3'), val: ref(`$${c}$2:$${c}$3`) })),
    },
    {
      what: 'a pie along rows keeps its first series',
      rows: SALES, area: 'A1:C4', type: 'pie', byRow: true,
      want: [{ name: ref('$A$2'), cat: ref('$B$1:$C$1'), val: ref('$B$2:$C$2') }],
    },
  ];
  for (const c of cases) {
    const b = book(c.rows);
    const out = C.rebuild(b, { s: 0, g: g(c.area) }, c.type, c.byRow);
    assert.equal(out.byRow, c.byRow, c.what);
    assert.deepEqual(out.series, c.want, c.what);
    assert.equal(out.range, C.absRef('Sheet1', g(c.area)), c.what);
  }
  const same = C.rebuild(book(SALES), { s: 0, g: g('A1:C4') }, 'col', false);
  assert.deepEqual(same, C.fromRange(book(SALES), 0, g('A1:C4'), 'col'), 'the direction fromRange chose needs no turning');
});

test('a rebuild over whole columns stops at the data', () => {
  const b = book(SALES);
  const out = C.rebuild(b, { s: 0, g: g('A1:C1048576') }, 'col', true);
  assert.equal(out.range, 'Sheet1!$A$1:$C$4');
  assert.equal(out.series.length, 3);
});

test('the Chart dialog\'s fields make the chart', () => {
  const b = book(SALES, 'Sheet2');
  b.op(() => [['Q', 'N'], ['a', 1], ['b', 2]].forEach((row, r) => row.forEach((v, c) => b.input(1, r, c, String(v)))));
  const start = C.fromRange(b, 0, g('A1:C4'), 'col');
  const form = (over) => Object.assign({ type: 'col', title: '', data: 'A1:C4', byRow: false, legend: 'r', xTitle: '', yTitle: '', labels: false }, over);
  const cases = [
    ['nothing changed', form({}), (c) => assert.deepEqual(c, start)],
    ['title, legend, axis titles and values', form({ title: 'Costs', legend: 'b', xTitle: 'Month', yTitle: '₹', labels: true }),
      (c) => assert.deepEqual([c.title, c.legend, c.xTitle, c.yTitle, c.labels, c.series], ['Costs', 'b', 'Month', '₹', true, start.series])],
    ['no legend', form({ legend: null }), (c) => assert.equal(c.legend, null)],
    ['series in rows', form({ byRow: true }), (c) => {
      assert.equal(c.byRow, true);
      assert.deepEqual(c.series.map((s) => s.name.f), ['Sheet1!$A$2', 'Sheet1!$A$3', 'Sheet1!$A$4']);
    }],
    ['fewer cells', form({ data: 'A1:B4' }), (c) => assert.deepEqual(vals(c), ['Sheet1!$B$2:$B$4'])],
    ['cells on another sheet', form({ data: 'Sheet2!A1:B3' }), (c) => {
      assert.equal(c.range, 'Sheet2!$A$1:$B$3');
      assert.deepEqual(vals(c), ['Sheet2!$B$2:$B$3']);
    }],
    ['stacked columns', form({ type: 'colStack' }), (c) => assert.deepEqual([c.type, c.grouping, c.series], ['col', 'stacked', start.series])],
    ['a pie of rows', form({ type: 'pie', byRow: true }), (c) => {
      assert.equal(c.type, 'pie');
      assert.deepEqual(vals(c), ['Sheet1!$B$2:$C$2']);
    }],
  ];
  for (const [what, f, check] of cases) {
    const res = C.edit(b, 0, start, f);
    assert.equal(res.error, undefined, what);
    check(res.chart);
  }
  for (const data of ['A1:', 'Sales', 'Nowhere!A1:B2', '']) {
    assert.deepEqual(C.edit(b, 0, start, form({ data })), { error: 'Type the data cells like A1:C10 or Sheet2!A1:C10.' }, data);
  }
});

test('the dialog keeps what it does not change of a chart from a file', () => {
  const b = book(SALES);
  const file = { type: 'line', grouping: 'clustered', title: 'Sales', titleRef: 'Sheet1!$B$1', legend: 'r', labels: false,
    series: [{ name: { f: 'Sheet1!$B$1' }, cat: { f: 'Sheet1!$A$2:$A$4' }, val: { f: 'Sheet1!$B$2:$B$4' }, color: { rgb: 'FF0000' } }] };
  const keep = C.edit(b, 0, file, { type: 'line', title: 'Sales', data: 'A1:B4', byRow: false, legend: 'r', labels: true });
  assert.deepEqual(keep.chart, Object.assign({}, file, { labels: true }), 'the covered block is shown, so nothing is rebuilt');
  const retitled = C.edit(b, 0, file, { type: 'line', title: 'Turnover', data: 'A1:B4', byRow: false, legend: 'r' }).chart;
  assert.equal(retitled.title, 'Turnover');
  assert.equal('titleRef' in retitled, false, 'a typed title no longer comes from the cell');
  const far = { type: 'col', series: [{ val: { f: 'Sheet1!$B$2:$B$4' } }, { val: { f: 'Other!$B$2:$B$4' } }] };
  assert.deepEqual(C.edit(b, 0, far, { type: 'col', data: '', byRow: false, legend: null }).chart.series, far.series,
    'references on several sheets stay when the empty field is left alone');
  assert.equal(C.edit(b, 0, far, { type: 'col', data: '', byRow: true, legend: null }).error,
    'Type the data cells like A1:C10 or Sheet2!A1:C10.');
});

test('bringing a drawing to front moves it last as one step, and undo puts it back', () => {
  const b = book(SALES);
  b.op(() => ['a', 'b', 'c'].forEach((name) => b.addDrawing(0, { kind: 'pic', name, anchor: { from: { col: 0, row: 0 }, ext: { cx: 1, cy: 1 } } })));
  const names = () => b.sheets[0].drawings.map((d) => d.name);
  b.op(() => b.drawingToFront(0, 0));
  assert.deepEqual(names(), ['b', 'c', 'a']);
  assert.equal(b.sheets[0].drawings[2].moved, true, 'the drawing part is written again');
  const steps = b.undoStack.length;
  b.op(() => b.drawingToFront(0, 2));
  assert.deepEqual(names(), ['b', 'c', 'a']);
  assert.equal(b.undoStack.length, steps, 'the front one stays and no step is kept');
  b.undo();
  assert.deepEqual(names(), ['a', 'b', 'c']);
});
