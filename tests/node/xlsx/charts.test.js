'use strict';
// Charts: building one from cells, the data it shows, scales and labels, the chart part written and
// read back, charts of real files, and what gets drawn.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { Z, corpusFile } = require('./setup.js');

const C = Z.Charts;

function book(rows, name) {
  const b = Z.Book.blank();
  if (name) b.sheets[0].name = name;
  b.op(() => rows.forEach((row, r) => row.forEach((v, c) => v !== null && b.input(0, r, c, String(v)))));
  return b;
}

const g = (ref) => Z.parseRange(ref);

test('a block with a heading row and a label column gives one series per value column', () => {
  const b = book([['Month', 'Sales', 'Cost'], ['Jan', 10, 4], ['Feb', 12, 5], ['Mar', 9, 3]]);
  const chart = C.fromRange(b, 0, g('A1:C4'), 'col');
  assert.equal(chart.byRow, false);
  assert.deepEqual(chart.series, [
    { name: { f: 'Sheet1!$B$1' }, cat: { f: 'Sheet1!$A$2:$A$4' }, val: { f: 'Sheet1!$B$2:$B$4' } },
    { name: { f: 'Sheet1!$C$1' }, cat: { f: 'Sheet1!$A$2:$A$4' }, val: { f: 'Sheet1!$C$2:$C$4' } },
  ]);
  assert.equal(chart.legend, 'r');
  assert.equal(chart.title, '');
  assert.equal(chart.range, 'Sheet1!$A$1:$C$4');
  const d = C.data(b, chart, 0);
  assert.deepEqual(d.cats, ['Jan', 'Feb', 'Mar']);
  assert.deepEqual(d.series.map((s) => [s.name, s.vals]), [['Sales', [10, 12, 9]], ['Cost', [4, 5, 3]]]);
});

test('two rows of twelve numbers give series along rows; one series has no legend and takes its heading as title', () => {
  const rows = [Array.from({ length: 12 }, (x, i) => i + 1), Array.from({ length: 12 }, (x, i) => (i + 1) * 2)];
  const byRows = C.fromRange(book(rows), 0, g('A1:L2'), 'line');
  assert.equal(byRows.byRow, true);
  assert.deepEqual(byRows.series.map((s) => s.val.f), ['Sheet1!$A$1:$L$1', 'Sheet1!$A$2:$L$2']);
  const one = book([['Region', 'Total'], ['North', 5], ['South', 7]]);
  const chart = C.fromRange(one, 0, g('A1:B3'), 'col');
  assert.equal(chart.legend, null);
  assert.equal(chart.title, 'Total');
  const pie = C.fromRange(book([['Region', 'Q1', 'Q2'], ['North', 5, 6], ['South', 7, 8]]), 0, g('A1:C3'), 'pie');
  assert.equal(pie.series.length, 1);
  assert.equal(pie.labels, true);
  assert.equal(pie.legend, 'r');
  const stack = C.fromRange(one, 0, g('A1:B3'), 'colStack');
  assert.deepEqual([stack.type, stack.grouping], ['col', 'stacked']);
  assert.equal(C.fromRange(one, 0, g('A1:B3'), 'nonsense').type, 'col');
  const scatter = C.fromRange(book([[1, 2], [2, 4], [3, 9]]), 0, g('A1:B3'), 'scatter');
  assert.deepEqual(scatter.series, [{ name: null, cat: { f: 'Sheet1!$A$1:$A$3' }, val: { f: 'Sheet1!$B$1:$B$3' } }]);
});

test('series data: gaps for what is not a number, names and categories from cells, references cut to the data', () => {
  const b = book([['', 'Count'], ['a', 1], ['b', 'x'], ['c', '=1+1'], [null, null]]);
  const chart = { type: 'col', series: [{ name: { f: 'Sheet1!$B$1' }, cat: { f: 'Sheet1!$A$2:$A$9' }, val: { f: 'Sheet1!$B$2:$B$1000' } },
    { name: { v: 'Given' }, cat: null, val: { f: '(Sheet1!$B$2,Sheet1!$B$4)' } }, { name: null, val: { f: 'Nowhere!$A$1:$A$3' } }] };
  const d = C.data(b, chart, 0);
  assert.deepEqual(d.cats, ['a', 'b', 'c']);
  assert.deepEqual(d.series.map((s) => [s.name, s.vals]), [['Count', [1, null, 2]], ['Given', [1, 2]], ['Series 3', []]]);
  assert.deepEqual(d.series.map((s) => s.color), C.palette(b).slice(0, 3));
  assert.equal(C.refCells(b, 'Sheet1!A1:XFD1048576', 0).length, 4 * 2);
});

test('colours: the theme accents, then the same darker and lighter, thirty in all', () => {
  const plain = C.palette(Z.Book.blank());
  assert.equal(plain.length, 30);
  assert.deepEqual(plain.slice(0, 6), ['#4472C4', '#ED7D31', '#A5A5A5', '#FFC000', '#5B9BD5', '#70AD47']);
  assert.equal(plain[6], Z.tint('#4472C4', -0.4).toUpperCase());
  const themed = Z.Book.blank();
  themed.theme = Z.OFFICE_THEME.slice();
  themed.theme[4] = '#112233';
  assert.equal(C.palette(themed)[0], '#112233');
});

test('axis scales and number labels', () => {
  const cases = [
    [[3, 3, 5], { min: 0, max: 3, step: 0.5 }],
    [[0, 0, 5], { min: 0, max: 1, step: 0.2 }],
    [[-3, -3, 5], { min: -3, max: 0, step: 0.5 }],
    [[0, 97, 5], { min: 0, max: 100, step: 20 }],
    [[12, 37, 4], { min: 10, max: 40, step: 5 }],
    [[-0.3, 0.7, 8], { min: -0.3, max: 0.7, step: 0.1 }],
  ];
  for (const [[lo, hi, n], want] of cases) {
    const s = C.niceScale(lo, hi, n);
    for (const k of ['min', 'max', 'step']) assert.ok(Math.abs(s[k] - want[k]) < 1e-9, `${lo}..${hi} ${k} ${s[k]}`);
  }
  const labels = [[12345678, '12.35M'], [-25000000, '-25M'], [150000, '1,50,000'], [12345678.9, '12.35M'], [123456.5, '123456.5'],
    [0.1 + 0.2, '0.3'], [42, '42'], [1e-12, '1E-12']];
  for (const [v, want] of labels) assert.equal(C.numLabel(v), want, String(v));
});

test('a chart written to a chart part reads back with its type, grouping, series, legend, titles and labels', () => {
  const b = book([['Month', 'Sales', 'Cost'], ['Jan', 10, 4], ['Feb', 12, 5], ['Mar', 9, 3]], 'My data');
  const base = C.fromRange(b, 0, g('A1:C4'), 'col');
  const cases = [
    Object.assign({}, base, { title: 'Money', legend: 'b', xTitle: 'Month', yTitle: 'Amount', labels: true }),
    Object.assign({}, base, { type: 'bar', grouping: 'percentStacked' }),
    Object.assign({}, base, { type: 'line', grouping: 'stacked', legend: 't' }),
    Object.assign({}, base, { type: 'area' }),
    Object.assign({}, base, { series: [base.series[0], Object.assign({ type: 'line' }, base.series[1])].map((s, i) => Object.assign({ type: i ? 'line' : 'col' }, s)) }),
    Object.assign({}, C.fromRange(b, 0, g('A1:B4'), 'pie'), { type: 'doughnut' }),
    Object.assign({}, C.fromRange(b, 0, g('B1:C4'), 'scatter'), { lines: true, xTitle: 'Sales', yTitle: 'Cost' }),
    Object.assign({}, base, { titleRef: "'My data'!$B$1", title: 'Sales' }),
  ];
  for (const chart of cases) {
    const xml = C.toXml(chart, b, 0);
    const back = C.parseXml(xml);
    const label = chart.type + ' ' + chart.grouping;
    assert.equal(back.type, chart.type, label);
    assert.equal(back.grouping, chart.grouping || 'clustered', label);
    assert.deepEqual(back.series.map((s) => [s.name, s.cat, s.val, s.type || null]),
      chart.series.map((s) => [s.name, s.cat, s.val, back.series.some((x) => x.type) ? s.type || null : null]), label);
    assert.equal(back.legend, chart.legend || null, label);
    assert.equal(back.title, chart.title, label);
    assert.equal(back.titleRef, chart.titleRef, label);
    assert.equal(back.xTitle, chart.xTitle, label);
    assert.equal(back.yTitle, chart.yTitle, label);
    assert.equal(!!back.labels, !!chart.labels, label);
    if (chart.type === 'scatter') assert.equal(back.lines, true);
  }
  const xml = C.toXml(cases[0], b, 0);
  assert.match(xml, /<c:cat><c:strRef><c:f>'My data'!\$A\$2:\$A\$4<\/c:f><c:strCache><c:ptCount val="3"\/><c:pt idx="0"><c:v>Jan<\/c:v>/);
  assert.match(xml, /<c:val><c:numRef><c:f>'My data'!\$B\$2:\$B\$4<\/c:f><c:numCache><c:formatCode>General<\/c:formatCode><c:ptCount val="3"\/><c:pt idx="0"><c:v>10<\/c:v>/);
  assert.match(C.toXml(cases[1], b, 0), /<c:numFmt formatCode="0%" sourceLinked="0"\/>/);
});

// The members each chart group and each kind of series may hold, in the order they must come.
const SER_SHARED = ['idx', 'order', 'tx', 'spPr'];
const MEMBERS = {
  barChart: [['barDir', 'grouping', 'varyColors', 'ser', 'dLbls', 'gapWidth', 'overlap', 'serLines', 'axId'],
    [...SER_SHARED, 'invertIfNegative', 'pictureOptions', 'dPt', 'dLbls', 'trendline', 'errBars', 'cat', 'val', 'shape']],
  areaChart: [['grouping', 'varyColors', 'ser', 'dLbls', 'dropLines', 'axId'],
    [...SER_SHARED, 'pictureOptions', 'dPt', 'dLbls', 'trendline', 'errBars', 'cat', 'val']],
  lineChart: [['grouping', 'varyColors', 'ser', 'dLbls', 'dropLines', 'hiLowLines', 'upDownBars', 'marker', 'smooth', 'axId'],
    [...SER_SHARED, 'marker', 'dPt', 'dLbls', 'trendline', 'errBars', 'cat', 'val', 'smooth']],
  pieChart: [['varyColors', 'ser', 'dLbls', 'firstSliceAng'], [...SER_SHARED, 'explosion', 'dPt', 'dLbls', 'cat', 'val']],
  doughnutChart: [['varyColors', 'ser', 'dLbls', 'firstSliceAng', 'holeSize'], [...SER_SHARED, 'explosion', 'dPt', 'dLbls', 'cat', 'val']],
  scatterChart: [['scatterStyle', 'varyColors', 'ser', 'dLbls', 'axId'],
    [...SER_SHARED, 'marker', 'dPt', 'dLbls', 'trendline', 'errBars', 'xVal', 'yVal', 'smooth']],
};

// Children that are not allowed or out of order, as "group/member" texts.
function misplaced(el, order, path) {
  const out = [];
  let at = 0;
  for (const k of Z.ooxml.kids(el)) {
    const i = order.indexOf(k.localName);
    if (i < at) out.push(path + '/' + k.localName);
    else at = i;
  }
  return out;
}

test('every chart group and series holds only its own members, in their order', () => {
  const b = book([['Month', 'Sales', 'Cost'], ['Jan', 10, 4], ['Feb', 12, 5], ['Mar', 9, 3]]);
  const base = C.fromRange(b, 0, g('A1:C4'), 'col');
  const combo = Object.assign({}, base, { series: base.series.map((s, i) => Object.assign({}, s, { type: ['area', 'line'][i] })) });
  const pie = C.fromRange(b, 0, g('A1:B4'), 'pie');
  const charts = [base, combo, Object.assign({}, base, { type: 'bar', grouping: 'stacked' }), Object.assign({}, base, { type: 'area' }),
    Object.assign({}, base, { type: 'line' }), pie, Object.assign({}, pie, { type: 'doughnut' }), C.fromRange(b, 0, g('B1:C4'), 'scatter')];
  for (const labels of [false, true]) {
    for (const chart of charts) {
      const doc = new DOMParser().parseFromString(C.toXml(Object.assign({}, chart, { labels }), b, 0), 'application/xml');
      const plot = Z.ooxml.desc(doc.documentElement, 'plotArea')[0];
      const groups = Z.ooxml.kids(plot).filter((el) => MEMBERS[el.localName]);
      assert.ok(groups.length, chart.type);
      for (const grp of groups) {
        const [own, ser] = MEMBERS[grp.localName];
        const wrong = misplaced(grp, own, grp.localName);
        for (const s of Z.ooxml.kids(grp, 'ser')) wrong.push(...misplaced(s, ser, grp.localName + '/ser'));
        assert.deepEqual(wrong, [], chart.type + (labels ? ' with labels' : ''));
      }
    }
  }
});

test('a series name written as a reference to a quoted text reads as that text', () => {
  const part = (tx) => '<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea><c:barChart>' +
    '<c:barDir val="col"/><c:ser><c:idx val="0"/><c:order val="0"/><c:tx>' + tx + '</c:tx><c:val><c:numRef><c:f>Sheet1!$B$2:$B$4</c:f>' +
    '</c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>';
  const cases = [
    ['<c:strRef><c:f>"Plan &amp; ""actual"""</c:f><c:strCache><c:ptCount val="1"/><c:pt idx="0"><c:v>x</c:v></c:pt></c:strCache></c:strRef>',
      { v: 'Plan & "actual"' }],
    ['<c:strRef><c:f>Sheet1!$B$1</c:f></c:strRef>', { f: 'Sheet1!$B$1' }],
    ['<c:v>Given</c:v>', { v: 'Given' }],
  ];
  for (const [tx, want] of cases) assert.deepEqual(C.parseXml(part(tx)).series[0].name, want, tx);
});

test('charts of real files read as what they show; what cannot be read is kept as unknown', async () => {
  const budget = await Z.importXlsx(corpusFile('xlsx/poi_simple-monthly-budget.xlsx'));
  const chart = budget.sheets[0].drawings.find((d) => d.kind === 'chart');
  assert.equal(chart.chart.type, 'col');
  assert.ok(chart.chart.series.length >= 1);
  const combined = await Z.importXlsx(corpusFile('xlsx/xlsxwriter_chart_combined05_secondary_axis.xlsx'));
  const c = combined.sheets[0].drawings[0].chart;
  assert.equal(c.type, 'bar');
  assert.deepEqual(c.series.map((s) => s.type), ['col', 'line']);
  const stock = await Z.importXlsx(corpusFile('xlsx/xlsxwriter_chart_stock02.xlsx'));
  assert.equal(stock.sheets[0].drawings[0].chart.type, 'line');
  assert.equal(C.parseXml('<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea><c:surfaceChart/></c:plotArea></c:chart></c:chartSpace>').type, 'unknown');
  assert.equal(C.parseXml('not xml at all').type, 'unknown');
});

// A canvas context that records the texts written and the shapes filled.
function recorder() {
  const log = { text: [], fills: 0, arcs: 0 };
  const ctx = { globalAlpha: 1, lineWidth: 1, font: '' };
  for (const m of ['save', 'restore', 'beginPath', 'closePath', 'moveTo', 'lineTo', 'translate', 'rotate', 'rect', 'clip', 'stroke', 'strokeRect']) ctx[m] = () => {};
  ctx.arc = () => log.arcs++;
  ctx.fill = () => log.fills++;
  ctx.fillRect = () => log.fills++;
  ctx.measureText = (t) => ({ width: String(t).length * 6 });
  ctx.fillText = (t) => log.text.push(String(t));
  return { ctx, log };
}

test('a pie draws only its positive slices and writes shares of at least 4 %', () => {
  const b = book([['a', 50], ['b', 0], ['c', -5], ['d', 48], ['e', 2]]);
  const chart = { type: 'pie', series: [{ name: null, cat: { f: 'Sheet1!$A$1:$A$5' }, val: { f: 'Sheet1!$B$1:$B$5' } }], legend: null, labels: true, title: '' };
  const { ctx, log } = recorder();
  C.draw(ctx, chart, b, 0, 300, 200);
  assert.deepEqual(log.text, ['50%', '48%']);
  assert.equal(log.fills, 1 + 3, 'background and three slices');
});

test('drawing writes the title, legend, axis labels and value labels; unknown charts say they are kept', () => {
  const b = book([['Month', 'Sales'], ['Jan', 10], ['Feb', 30]]);
  const chart = Object.assign(C.fromRange(b, 0, g('A1:B3'), 'col'), { legend: 'r', labels: true, xTitle: 'When' });
  const { ctx, log } = recorder();
  C.draw(ctx, chart, b, 0, 400, 260);
  for (const t of ['Sales', 'Jan', 'Feb', 'When', '0', '30', '10']) assert.ok(log.text.includes(t), t + ' in ' + log.text.join('|'));
  const kept = recorder();
  C.draw(kept.ctx, { type: 'unknown', series: [] }, b, 0, 300, 200);
  assert.deepEqual(kept.log.text, ['Chart (kept, shown in Excel)']);
});

test('a bar chart runs its categories up from the axis, and a line series in it follows the bars', () => {
  const b = book([['Cat', 'Bars', 'Line'], ['one', 2, 20], ['two', 7, 25], ['three', 3, 10]]);
  const chart = C.fromRange(b, 0, g('A1:C4'), 'bar');
  chart.series[1].type = 'line';
  const points = [], labels = {};
  const ctx = { globalAlpha: 1, lineWidth: 1, font: '' };
  for (const m of ['save', 'restore', 'beginPath', 'closePath', 'translate', 'rotate', 'rect', 'clip', 'stroke', 'strokeRect', 'fill', 'fillRect']) ctx[m] = () => {};
  ctx.moveTo = ctx.lineTo = () => {};
  ctx.arc = (x, y, r) => r === 3 && points.push({ x, y });  // the legend's dots are smaller
  ctx.measureText = (t) => ({ width: String(t).length * 6 });
  ctx.fillText = (t, x, y) => (labels[t] = { x, y });
  const W = 400, H = 260;
  C.draw(ctx, chart, b, 0, W, H);
  assert.ok(labels.one.y > labels.two.y && labels.two.y > labels.three.y, 'the first category is lowest');
  assert.equal(points.length, 3);
  points.forEach((p, j) => {
    assert.ok(p.x >= 0 && p.x <= W && p.y >= 0 && p.y <= H, `point ${j} inside the chart: ${JSON.stringify(p)}`);
    assert.ok(Math.abs(p.y - labels[['one', 'two', 'three'][j]].y) < 1, `point ${j} level with its category`);
  });
  assert.ok(points[1].x > points[0].x && points[0].x > points[2].x, 'values run along the horizontal axis');
});
