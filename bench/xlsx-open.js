'use strict';
// Opening large workbooks, each with the page scripts in headless Chromium (through tests/pages/harness.js)
// and converted to CSV by LibreOffice headless, the peer:
//  - generated: a 100,000-row × 10-column .xlsx written here (numbers, shared texts, dates, booleans and a
//    formula column);
//  - libreoffice: 100,000 orders (text, three numbers, a date and a formula such as =B2*C2+D2 in every
//    row), written by LibreOffice itself, which writes every formula out in full (no shared formulas).
//    LibreOffice's own conversion of a package made here is kept in the system's temporary folder, as
//    making it takes minutes.
// Prints for each: our median time, cells per second, the page's peak memory, LibreOffice's median time
// and the ratio ours / peer (below 1.0: we are faster). Run: node bench/xlsx-open.js [runs] [rows]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const JSZip = require('jszip');
const { startHarness, ROOT } = require('../tests/pages/harness.js');

const RUNS = Number(process.argv[2]) || 3;
const ROWS = Number(process.argv[3]) || 100000;
const COLS = 10;
const SOFFICE = process.env.SOFFICE || 'soffice';

const SCRIPTS = ['core', 'numfmt', 'input', 'formula', 'parse', 'eval', 'evalhelp', 'fn-base', 'fn-math', 'fn-stats', 'fn-text',
  'fn-date', 'fn-logic-info', 'fn-lookup', 'fn-array', 'fn-finance', 'fn-help', 'book', 'bookjson', 'deps', 'recalc', 'undo',
  'ops-format', 'ops-layout', 'ops-shift', 'ops-clip', 'ops-fill', 'ops-data', 'ops-sheets', 'xlsx-xml', 'xlsx-styles',
  'xlsx-sheetread', 'charts', 'charts-xml', 'xlsx-drawing', 'xlsx-read'];

const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

// ---- the workbook ----

// The package parts every workbook here shares; `sheet` is the worksheet's sheetData content, `strings`
// the shared texts (none: no shared-strings part), `xfs` the cell formats after the default one.
async function writePackage(file, { sheetName, sheet, dimension, strings, xfs }) {
  const MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
  const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
  const ct = 'application/vnd.openxmlformats-officedocument.spreadsheetml.';
  const zip = new JSZip();
  zip.file('[Content_Types].xml', DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
    `<Override PartName="/xl/workbook.xml" ContentType="${ct}sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="${ct}worksheet+xml"/>` +
    `<Override PartName="/xl/styles.xml" ContentType="${ct}styles+xml"/>` +
    (strings ? `<Override PartName="/xl/sharedStrings.xml" ContentType="${ct}sharedStrings+xml"/>` : '') + '</Types>');
  zip.file('_rels/.rels', DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="' + R + '/officeDocument" Target="xl/workbook.xml"/></Relationships>');
  zip.file('xl/_rels/workbook.xml.rels', DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="' + R + '/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="' + R + '/styles" Target="styles.xml"/>' +
    (strings ? '<Relationship Id="rId3" Type="' + R + '/sharedStrings" Target="sharedStrings.xml"/>' : '') + '</Relationships>');
  zip.file('xl/workbook.xml', DECL + `<workbook xmlns="${MAIN}" xmlns:r="${R}"><sheets><sheet name="${sheetName}" sheetId="1" r:id="rId1"/></sheets></workbook>`);
  zip.file('xl/styles.xml', DECL + `<styleSheet xmlns="${MAIN}"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>` +
    '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>' +
    '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
    `<cellXfs count="${xfs.length + 1}"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>` +
    xfs.map((id) => `<xf numFmtId="${id}" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>`).join('') + '</cellXfs></styleSheet>');
  if (strings) {
    zip.file('xl/sharedStrings.xml', DECL + `<sst xmlns="${MAIN}" count="${strings.length}" uniqueCount="${strings.length}">` +
      strings.map((t) => '<si><t>' + t + '</t></si>').join('') + '</sst>');
  }
  zip.file('xl/worksheets/sheet1.xml', DECL + `<worksheet xmlns="${MAIN}" xmlns:r="${R}"><dimension ref="${dimension}"/><sheetData>` + sheet + '</sheetData></worksheet>');
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE', compressionOptions: { level: 6 } }));
}

// Texts, numbers, dates and a formula of its own in every row, for LibreOffice to write out again.
async function generateOrders(file) {
  const inline = (ref, text) => `<c r="${ref}" t="inlineStr"><is><t>${text}</t></is></c>`;
  const rows = ['<row r="1">' + ['Item', 'Price', 'Qty', 'Fee', 'Date', 'Total'].map((t, i) => inline(String.fromCharCode(65 + i) + '1', t)).join('') + '</row>'];
  let seed = 11;
  const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let r = 2; r <= ROWS + 1; r++) {
    const b = Math.round(rnd() * 10000) / 100, c = 1 + Math.floor(rnd() * 20), d = Math.round(rnd() * 500) / 100;
    rows.push(`<row r="${r}">${inline('A' + r, 'Item ' + (r % 5000))}<c r="B${r}"><v>${b}</v></c><c r="C${r}"><v>${c}</v></c><c r="D${r}"><v>${d}</v></c>` +
      `<c r="E${r}" s="1"><v>${44927 + (r % 1000)}</v></c><c r="F${r}"><f>B${r}*C${r}+D${r}</f><v>${b * c + d}</v></c></row>`);
  }
  await writePackage(file, { sheetName: 'Orders', sheet: rows.join(''), dimension: `A1:F${ROWS + 1}`, xfs: [14] });
}

// The orders workbook as LibreOffice writes it, made once and kept in the temporary folder.
async function libreOfficeOrders(dir) {
  const kept = path.join(os.tmpdir(), `tarvel-bench-orders-${ROWS}-v1.xlsx`);
  if (fs.existsSync(kept)) return kept;
  const src = path.join(dir, 'orders.xlsx');
  await generateOrders(src);
  execFileSync(SOFFICE, ['--headless', '--norestore', '-env:UserInstallation=file://' + path.join(dir, 'profile'),
    '--convert-to', 'xlsx:Calc MS Excel 2007 XML', '--outdir', path.join(dir, 'lo'), src], { stdio: 'ignore', timeout: 1800000 });
  const made = path.join(dir, 'lo', 'orders.xlsx');
  const sheet = await (await JSZip.loadAsync(fs.readFileSync(made))).file('xl/worksheets/sheet1.xml').async('string');
  if (!sheet.includes('B' + (ROWS + 1) + '*C' + (ROWS + 1))) throw new Error('LibreOffice did not write the formulas out');
  fs.copyFileSync(made, kept);
  return kept;
}

async function generate(file) {
  const names = Array.from({ length: 1000 }, (x, i) => 'Customer ' + i);
  const kinds = Array.from({ length: 100 }, (x, i) => 'Category ' + String.fromCharCode(65 + (i % 26)) + i);
  const rows = [];
  let seed = 7;
  const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let r = 1; r <= ROWS; r++) {
    const amount = Math.round(rnd() * 100000) / 100;
    const qty = 1 + Math.floor(rnd() * 50);
    rows.push(`<row r="${r}"><c r="A${r}"><v>${r}</v></c><c r="B${r}" t="s"><v>${r % 1000}</v></c><c r="C${r}" t="s"><v>${1000 + (r % 100)}</v></c>` +
      `<c r="D${r}"><v>${amount}</v></c><c r="E${r}"><v>${qty}</v></c><c r="F${r}" s="1"><v>${44927 + (r % 730)}</v></c>` +
      `<c r="G${r}" t="b"><v>${r % 3 ? 1 : 0}</v></c><c r="H${r}"><v>${Math.round(rnd() * 1e6) / 1e3}</v></c>` +
      `<c r="I${r}" s="2"><v>${rnd()}</v></c><c r="J${r}"><f>D${r}*E${r}</f><v>${amount * qty}</v></c></row>`);
  }
  await writePackage(file, { sheetName: 'Data', sheet: rows.join(''), dimension: `A1:J${ROWS}`, strings: names.concat(kinds), xfs: [14, 10] });
}

// ---- ours, in Chromium ----

// The renderer's peak resident memory (VmHWM) in MB, from the process list the browser reports.
async function rendererPeaks(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const info = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  return info.processInfo.filter((p) => p.type === 'renderer').map((p) => {
    try {
      const m = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${p.id}/status`, 'utf8'));
      return m ? Number(m[1]) / 1024 : 0;
    } catch (e) {
      return 0;
    }
  });
}

async function ours(file, expectCells, checkCol) {
  const harness = await startHarness();
  const base = harness.base + '/bench-xlsx/';
  const page = `<!doctype html><meta charset="utf-8"><script src="jszip.min.js"></script>` + SCRIPTS.map((n) => `<script src="${n}.js"></script>`).join('');
  await harness.context.route(base + '**', (route) => {
    const name = route.request().url().slice(base.length);
    if (name === 'page.html') return route.fulfill({ contentType: 'text/html', body: page });
    if (name === 'book.xlsx') return route.fulfill({ contentType: 'application/octet-stream', body: fs.readFileSync(file) });
    if (name === 'jszip.min.js') return route.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(path.join(ROOT, 'node_modules/jszip/dist/jszip.min.js')) });
    return route.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(path.join(ROOT, 'www/sheets/js', name)) });
  });
  const times = [];
  let peak = 0, heap = 0, cells = 0;
  try {
    for (let i = 0; i < RUNS; i++) {
      const p = await harness.open('/bench-xlsx/page.html');
      await p.waitForFunction(() => window.ZQX && window.ZQX.importXlsx);
      const before = Math.max(0, ...(await rendererPeaks(harness.context.browser())));
      const r = await p.evaluate(async (col) => {
        const bytes = new Uint8Array(await (await fetch('book.xlsx')).arrayBuffer());
        const t0 = performance.now();
        const book = await window.ZQX.importXlsx(bytes);
        const ms = performance.now() - t0;
        const sh = book.sheets[0];
        return { ms, cells: sh.cells.size, last: book.value(0, sh.dataBounds().r2, col) };
      }, checkCol);
      const cdp = await harness.context.newCDPSession(p);
      heap = Math.max(heap, (await cdp.send('Runtime.getHeapUsage')).usedSize / 1048576);
      await cdp.detach();
      peak = Math.max(peak, ...(await rendererPeaks(harness.context.browser())));
      if (p.errors.length) throw p.errors[0];
      times.push(r.ms);
      cells = r.cells;
      if (!(r.cells >= expectCells) || typeof r.last !== 'number') throw new Error('the workbook did not open whole');
      await p.close();
      if (before > peak) peak = before;
    }
  } finally {
    await harness.close();
  }
  return { ms: median(times), peak, heap, cells };
}

// ---- LibreOffice ----

function peer(file, expectRows) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-bench-lo-'));
  const times = [];
  try {
    // One conversion first, so that the profile is made outside the timed runs.
    const run = () => execFileSync(SOFFICE, ['--headless', '--norestore', '-env:UserInstallation=file://' + path.join(dir, 'profile'),
      '--convert-to', 'csv', '--outdir', path.join(dir, 'out'), file], { stdio: 'ignore', timeout: 900000 });
    run();
    for (let i = 0; i < RUNS; i++) {
      const t0 = process.hrtime.bigint();
      run();
      times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    const csv = fs.readFileSync(path.join(dir, 'out', path.basename(file, '.xlsx') + '.csv'), 'utf8');
    if (csv.split('\n').filter(Boolean).length !== expectRows) throw new Error('LibreOffice converted ' + csv.split('\n').length + ' rows');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return median(times);
}

async function measure(label, file, expectCells, checkCol, expectRows) {
  console.log(`${label}: ${(fs.statSync(file).size / 1048576).toFixed(1)} MB; median of ${RUNS} runs`);
  const o = await ours(file, expectCells, checkCol);
  console.log(`  ours (Chromium, importXlsx with recalculation): ${o.ms.toFixed(0)} ms, ${Math.round(o.cells / (o.ms / 1000)).toLocaleString('en')} cells/s, ` +
    `peak renderer memory ${o.peak.toFixed(0)} MB, JS heap after ${o.heap.toFixed(0)} MB`);
  const lo = peer(file, expectRows);
  console.log(`  LibreOffice (soffice --headless --convert-to csv, whole process): ${lo.toFixed(0)} ms`);
  console.log(`  ratio ours / LibreOffice: ${(o.ms / lo).toFixed(2)}`);
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-bench-'));
  const file = path.join(dir, 'large.xlsx');
  try {
    await generate(file);
    await measure(`generated: ${ROWS} rows × ${COLS} columns, 10 % formulas`, file, ROWS * COLS, 9, ROWS);
    const orders = await libreOfficeOrders(dir);
    await measure(`written by LibreOffice: ${ROWS} rows × 6 columns, a formula of its own in every row`, orders, ROWS * 6, 5, ROWS + 1);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
