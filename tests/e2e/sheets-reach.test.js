'use strict';
// The grid at the far end of a sheet in the real program (WebKitGTK): a workbook with text in A1 and
// A1048576, opened with the program, Ctrl+Down from A1 goes to the last row and the grid shows it, at
// 100 % and at 300 % zoom, where the sheet is far longer than the web view lets an element be. Each view
// is photographed. Another build can be tested with TARVEL_BUILD=<build folder>.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const JSZip = require('jszip');
const x = require('./x-session.js');

const SHOTS = path.join(x.ROOT, 'test-results');
const GRID = '1500x700+40+150';  // a region of the window's grid, clear of toolbars and tabs
const LOW_ROW_HEADERS = '60x120+0+760';  // the row headers at the bottom of the grid
const WIDE_ROW_HEADERS = '40x120+120+760';  // beside them: cells at 100 %, still headers at 300 %
const SELECTED_HEADER = 'DDE8FF';  // headers of the selected row and column

let xserver;
let home;
let files;

// The smallest package that holds "first" in A1 and "last row" in A1048576, as inline text.
async function farWorkbook(file) {
  const zip = new JSZip();
  const cell = (ref, text) => `<c r="${ref}" t="inlineStr"><is><t>${text}</t></is></c>`;
  zip.file('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>');
  zip.file('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>');
  zip.file('xl/workbook.xml', '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' +
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Far" sheetId="1" r:id="rId1"/></sheets></workbook>');
  zip.file('xl/_rels/workbook.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>');
  zip.file('xl/worksheets/sheet1.xml', '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' +
    `<row r="1">${cell('A1', 'first')}</row><row r="1048576">${cell('A1048576', 'last row')}</row></sheetData></worksheet>`);
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer' }));
}

// Pixels of a colour inside a region of a picture.
function pixelsOf(file, region, hex) {
  const out = execFileSync('convert', [file, '-crop', region, '-depth', '8', 'txt:-'], { encoding: 'utf8', maxBuffer: 1 << 28 });
  return out.split('\n').filter((line) => line.includes('#' + hex)).length;
}

before(async () => {
  xserver = await x.startXvfb();
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-sheets-reach-'));
  files = path.join(home, 'files');
  fs.mkdirSync(files, { recursive: true });
  await farWorkbook(path.join(files, 'far.xlsx'));
});

after(() => {
  xserver.stop();
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

// Photographs the screen until the picture shows what `check` looks for (the program tells nothing else).
function shotUntil(what, name, check) {
  const file = path.join(SHOTS, name);
  return x.waitFor(what, () => check(x.screenshot(xserver.display, file)) && file, 180000);
}

const lowRowSelected = (file) => pixelsOf(file, LOW_ROW_HEADERS, SELECTED_HEADER) > 100;

test('Ctrl+Down from A1 shows the last row at 100 % and at 300 % zoom', async (t) => {
  const run = x.launchProgram(xserver.display, home, files, ['far.xlsx']);
  t.after(() => run.child.exitCode === null && run.child.kill('SIGKILL'));
  await x.waitFor('the workbook in the editor', () => x.shownPages(run).some((p) => p.startsWith('sheets/editor.html')), 180000);
  const key = (k) => x.xdotool(xserver.display, 'key', k);

  const top = await shotUntil('the grid at A1', 'e2e-sheets-reach-top.png',
    (f) => x.colourCount(f, GRID) > 3 && pixelsOf(f, GRID, SELECTED_HEADER) > 50);
  assert.equal(pixelsOf(top, LOW_ROW_HEADERS, SELECTED_HEADER), 0, 'A1 is selected at the top');
  key('ctrl+Down');
  await shotUntil('the last row at 100 %', 'e2e-sheets-reach-last-100.png', lowRowSelected);

  // 110 % a step, held at 300 %; the last row's header then reaches across the wide header column.
  for (let i = 0; i < 14; i++) key('ctrl+equal');
  key('ctrl+Up');
  key('ctrl+Down');
  await shotUntil('the last row at 300 %', 'e2e-sheets-reach-last-300.png',
    (f) => lowRowSelected(f) && pixelsOf(f, WIDE_ROW_HEADERS, SELECTED_HEADER) > 100);
  x.requestClose(xserver.display, x.visibleWindows(xserver.display, 'Tarvel')[0]);
  assert.equal(await run.exit, 0);
});
