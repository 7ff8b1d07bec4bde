'use strict';
// The workbook file scripts in Chromium, with the browser's own XML parser and serializer: every corpus
// workbook reads as it does in the node tests, a workbook saved in the page reads back, and the grid
// draws conditional formats and charts of real files (screenshots in test-results/xlsx/).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startHarness, ROOT } = require('./harness.js');
const { Z, CORPUS } = require('../node/xlsx/setup.js');

const SCRIPTS = ['core', 'numfmt', 'input', 'formula', 'parse', 'eval', 'evalhelp', 'fn-base', 'fn-math', 'fn-stats', 'fn-text',
  'fn-date', 'fn-logic-info', 'fn-lookup', 'fn-array', 'fn-finance', 'fn-help', 'book', 'bookjson', 'deps', 'recalc', 'undo',
  'ops-format', 'ops-layout', 'ops-shift', 'ops-clip', 'ops-fill', 'ops-data', 'ops-sheets', 'xlsx-xml', 'xlsx-styles',
  'xlsx-sheetread', 'charts', 'charts-xml', 'charts-draw', 'xlsx-drawing', 'xlsx-read', 'xlsx-stylewrite', 'xlsx-sheetwrite',
  'xlsx-patch', 'xlsx-write', 'csv', 'cf', 'grid-text', 'grid', 'grid-paint', 'grid-drawings', 'grid-input'];
const SHOTS = path.join(ROOT, 'test-results', 'xlsx');

let harness;
let page;

// The page lives beside the spreadsheet pages, so the grid's style sheet finds the carried fonts; the
// scripts and style sheets come straight from the working tree.
before(async () => {
  harness = await startHarness();
  const base = harness.base + '/sheets/';
  const html = '<!doctype html><meta charset="utf-8"><link rel="stylesheet" href="css/grid.css">' +
    '<style>body{margin:0} #host{width:1100px;height:640px}</style><div id="host"></div>' +
    '<script src="xlsx-test/jszip.js"></script>' + SCRIPTS.map((n) => `<script src="js/${n}.js"></script>`).join('');
  await harness.context.route(base + '**', (route) => {
    const rel = route.request().url().slice(base.length).split('?')[0];
    if (rel === 'xlsx-test.html') return route.fulfill({ contentType: 'text/html', body: html });
    if (rel === 'xlsx-test/jszip.js') return route.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(path.join(ROOT, 'node_modules/jszip/dist/jszip.min.js')) });
    if (rel.startsWith('xlsx-test/corpus/')) return route.fulfill({ body: fs.readFileSync(path.join(CORPUS, decodeURIComponent(rel.slice(17)))) });
    if (/^(js|css)\/[\w.-]+$/.test(rel) && fs.existsSync(path.join(ROOT, 'www/sheets', rel))) {
      return route.fulfill({ contentType: rel.endsWith('.css') ? 'text/css' : 'text/javascript', body: fs.readFileSync(path.join(ROOT, 'www/sheets', rel)) });
    }
    return route.continue();
  });
  page = await harness.open('/sheets/xlsx-test.html');
  await page.waitForFunction(() => window.ZQX && window.ZQX.importXlsx && window.ZQX.Grid);
  // Built-in date formats follow the locale's date order: the same order as in node.
  await page.evaluate((md) => ZQX.setDateOrder(md), Z.LOC.md);
  fs.mkdirSync(SHOTS, { recursive: true });
});
after(() => harness && harness.close());

// A summary of a workbook that two readers must agree on.
function summary(book) {
  return {
    sheets: book.sheets.map((sh) => ({
      name: sh.name, kind: sh.kind, hidden: sh.hidden, freeze: sh.freeze, cols: Array.from(sh.cols), rows: Array.from(sh.rows),
      merges: sh.merges, cf: sh.cf.map((r) => [r.type, r.sqref, r.f || null, r.dxf || null]), af: sh.af,
      drawings: sh.drawings.map((d) => [d.kind, d.anchor, d.chart ? d.chart.type : null]),
      cells: Array.from(sh.cells).sort((a, b) => a[0] - b[0]).map(([k, c]) => [k, c.v, c.f === undefined ? null : c.f, c.s || 0]),
    })),
    styles: book.styles, names: book.names, active: book.active, fileInfo: book.fileInfo,
  };
}

test('every corpus workbook reads in the browser as it does with the node test DOM', async () => {
  const files = fs.readdirSync(path.join(CORPUS, 'xlsx')).filter((f) => /\.xls[xm]$/.test(f) && !/encrypted/.test(f));
  for (const f of files) {
    const inPage = await page.evaluate(async (name) => {
      const bytes = new Uint8Array(await (await fetch('xlsx-test/corpus/xlsx/' + encodeURIComponent(name))).arrayBuffer());
      const book = await ZQX.importXlsx(bytes);
      return JSON.stringify(book.sheets.map((sh) => [sh.cells.size, sh.cf.length, sh.drawings.length]).concat([book.styles.length]));
    }, f);
    const book = await Z.importXlsx(fs.readFileSync(path.join(CORPUS, 'xlsx', f)));
    assert.equal(inPage, JSON.stringify(book.sheets.map((sh) => [sh.cells.size, sh.cf.length, sh.drawings.length]).concat([book.styles.length])), f);
  }
  for (const f of ['poi_ConditionalFormattingSamples_LARGE.xlsx', 'poi_CVLKRA-KYC_30_sheets.xlsx', 'poi_simple-monthly-budget.xlsx', 'poi_SampleSS_strict_ooxml.xlsx']) {
    const inPage = await page.evaluate(async (name) => {
      const bytes = new Uint8Array(await (await fetch('xlsx-test/corpus/xlsx/' + encodeURIComponent(name))).arrayBuffer());
      return JSON.stringify(await ZQX.importXlsx(bytes), (k, v) => v);
    }, f);
    const here = await Z.importXlsx(fs.readFileSync(path.join(CORPUS, 'xlsx', f)));
    const there = new Z.Book();
    there.loadJSON(JSON.parse(inPage));
    there.recalc();
    assert.deepEqual(summary(there), summary(Object.assign(here, { undoStack: [], redoStack: [] })), f);
  }
  assert.deepEqual(page.errors, []);
});

test('a workbook edited and saved in the browser, every sheet rewritten, reads back with its edits and what it kept', async () => {
  const cases = [['poi_simple-monthly-budget.xlsx', 'C5'], ['poi_SampleSS_strict_ooxml.xlsx', 'B2'], ['poi_SimpleMacro.xlsm', 'C3'],
    ['poi_ConditionalFormattingSamples_LARGE.xlsx', 'A1']];
  for (const [name, address] of cases) {
    const got = await page.evaluate(async ([file, a]) => {
      const bytes = new Uint8Array(await (await fetch('xlsx-test/corpus/xlsx/' + encodeURIComponent(file))).arrayBuffer());
      const book = await ZQX.importXlsx(bytes);
      const p = ZQX.parseAddr(a);
      book.op(() => {
        book.input(0, p.r, p.c, '=6*7');
        book.format(0, [{ r1: p.r, c1: p.c, r2: p.r, c2: p.c }], { b: true, fill: '#FFEB9C', nf: '0.0' });
        book.shift(0, 'r', 0, 1);
      });
      for (const sh of book.sheets) sh.touched = true;
      const blob = await ZQX.exportXlsx(book, bytes);
      return { type: blob.type, bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) };
    }, [name, address]);
    const back = await Z.importXlsx(new Uint8Array(got.bytes));
    const p = Z.parseAddr(address);
    const cell = back.sheets[0].cells.get(Z.key(p.r + 1, p.c));
    assert.deepEqual([cell.f, cell.v], ['6*7', 42], name);
    const st = back.styles[cell.s];
    assert.deepEqual([st.b, st.fill, st.nf], [true, '#FFEB9C', '0.0'], name);
    const original = await Z.importXlsx(fs.readFileSync(path.join(CORPUS, 'xlsx', name)));
    assert.equal(back.sheets.length, original.sheets.length, name);
    original.sheets.forEach((sh, i) => {
      const other = back.sheets[i];
      // Rules are written in priority order, so compare them in that order.
      // The first sheet had a row inserted, so only its other sheets keep their areas as they were.
      const rules = (list) => list.map((r, k) => ({ r, k })).sort((a, b) => a.r.pri - b.r.pri || a.k - b.k)
        .map(({ r }) => [r.type, i ? r.sqref : null, r.dxf || null, r.scale || null, r.bar || null, r.icons || null]);
      assert.deepEqual(rules(other.cf), rules(sh.cf), name + ' ' + sh.name);
      if (i > 0) assert.deepEqual(other.merges, sh.merges, name + ' ' + sh.name);
      if (i > 0) assert.equal(other.cells.size, sh.cells.size, name + ' ' + sh.name);
    });
    assert.match(got.type, /^application\/vnd\.(openxmlformats-officedocument\.spreadsheetml\.sheet|ms-excel\.sheet\.macroenabled\.12)$/, name);
  }
  assert.deepEqual(page.errors, []);
});

// Opens a corpus workbook in a grid on the page, on the given sheet, with its pictures, and returns
// colours of some pixels.
async function show(name, sheet, probes) {
  return page.evaluate(async ([file, s, points]) => {
    const bytes = new Uint8Array(await (await fetch('xlsx-test/corpus/xlsx/' + encodeURIComponent(file))).arrayBuffer());
    const book = await ZQX.importXlsx(bytes);
    const host = document.getElementById('host');
    host.innerHTML = '';
    host.className = '';
    const grid = new ZQX.Grid(host, {});
    const paths = book.sheets[s].drawings.filter((d) => d.img).map((d) => d.img);
    for (const [p, blob] of await ZQX.xlsxPictures(bytes, paths)) {
      const img = new Image();
      img.src = URL.createObjectURL(blob);
      await img.decode();
      grid.images.set(p, img);
    }
    grid.setBook(book);
    grid.setSheet(s);
    grid.refresh(true);
    grid.draw();
    await document.fonts.ready;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const canvas = host.querySelector('canvas');
    const ctx = canvas.getContext('2d');
    const scale = canvas.width / canvas.getBoundingClientRect().width;
    return points.map(([a, dx, dy]) => {
      const p = ZQX.parseAddr(a);
      const b = grid.rect(p.r, p.c);
      const d = ctx.getImageData(Math.round((b.x + (dx == null ? b.w / 2 : dx)) * scale), Math.round((b.y + (dy == null ? b.h / 2 : dy)) * scale), 1, 1).data;
      return '#' + Array.from(d.slice(0, 3)).map((x) => x.toString(16).padStart(2, '0')).join('').toUpperCase();
    });
  }, [name, sheet, probes]);
}

const isGray = (c) => {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
  return Math.max(r, g, b) - Math.min(r, g, b) < 12;
};

test('the grid draws colour scales, data bars, icon sets and a chart of real files', async () => {
  // One sheet with every kind: data bars in E, colour scales in F and G, icon sets from H on.
  const kinds = await show('poi_NewStyleConditionalFormattings.xlsx', 0, [['E3', 5], ['F5'], ['G2'], ['H3', 9], ['B3']]);
  await page.screenshot({ path: path.join(SHOTS, 'conditional-formats.png') });
  assert.ok(kinds.slice(0, 4).every((c) => !isGray(c)), 'coloured cells: ' + kinds.join(' '));
  assert.ok(isGray(kinds[4]), 'a cell without rules stays plain: ' + kinds[4]);
  for (const [s, shot] of [[12, 'data-bars'], [13, 'colour-scale'], [6, 'icon-sets']]) {
    await show('poi_ConditionalFormattingSamples_LARGE.xlsx', s, []);
    await page.screenshot({ path: path.join(SHOTS, shot + '.png') });
  }
  await show('poi_simple-monthly-budget.xlsx', 0, []);
  await page.screenshot({ path: path.join(SHOTS, 'budget-chart.png') });
  const chart = await page.evaluate(() => {
    const c = document.querySelector('#host canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let colored = 0;
    for (let i = 0; i < d.length; i += 4) if (Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 60) colored++;
    return colored;
  });
  assert.ok(chart > 2000, 'the chart and data bars put colour on the canvas: ' + chart);
  assert.deepEqual(page.errors, []);
});
