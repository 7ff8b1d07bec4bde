'use strict';
// Files into and out of the real program: workbooks named on the command line and by later launches reach
// the spreadsheet editor, a file opened twice is not copied, and "Save to Files" ends in the Save dialog
// with the file written where the person chose.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const x = require('./x-session.js');

const CORPUS = path.resolve(x.ROOT, '../shared/corpus');
const SHOTS = path.join(x.ROOT, 'test-results');
const SAVE_TO_FILES = [1162, 50];  // the editor's "Save to Files" button, in window pixels

let xserver;
let home;
let files;

function xdo(...args) {
  x.xdotool(xserver.display, ...args);
}

function launch(args) {
  return x.launchProgram(xserver.display, home, files, args);
}

const shown = x.shownPages;

function editorIds(run) {
  return shown(run).map((p) => /^sheets\/editor\.html\?id=(\w+)/.exec(p)).filter(Boolean).map((m) => m[1]);
}

// Clicks "Save to Files" and waits for the Save dialog: the window that appears after the click.
async function openSaveDialog() {
  const before = x.visibleWindows(xserver.display, '.*');
  xdo('mousemove', String(SAVE_TO_FILES[0]), String(SAVE_TO_FILES[1]), 'click', '1');
  const dialog = await x.waitFor('the Save dialog', () => x.visibleWindows(xserver.display, '.*').find((id) => !before.includes(id)), 15000);
  await x.sleep(1000);  // the dialog takes the keyboard once it is drawn
  return dialog;
}

before(async () => {
  xserver = await x.startXvfb();
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-sheets-e2e-'));
  files = path.join(home, 'files');
  fs.mkdirSync(path.join(files, 'out'), { recursive: true });
  fs.copyFileSync(path.join(CORPUS, 'xlsx/poi_simple-monthly-budget.xlsx'), path.join(files, 'budget.xlsx'));
  fs.copyFileSync(path.join(CORPUS, 'csv/csvkit_FY09_EDU_Recipients_by_State.csv'), path.join(files, 'grants.csv'));
  fs.writeFileSync(path.join(files, 'team.csv'), 'Name,Role\nAda,Lead\nLin,Design\n');
  fs.writeFileSync(path.join(files, 'notes.txt'), 'Meeting notes\n');
});

after(() => {
  xserver.stop();
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('workbooks opened with the program reach the editor and leave through the Save dialog', async (t) => {
  const first = launch(['budget.xlsx']);
  t.after(() => first.child.exitCode === null && first.child.kill('SIGKILL'));

  // The command-line file goes straight to the spreadsheets list, without the home page first, and on into
  // the editor.
  const [budgetId] = await x.waitFor('the budget in the editor', () => editorIds(first)[0] && editorIds(first), 60000);
  assert.equal(shown(first)[0], 'sheets/index.html');
  assert.ok(shown(first)[1].startsWith('sheets/editor.html?id=' + budgetId), shown(first).join(' '));
  await x.sleep(2500);
  x.screenshot(xserver.display, path.join(SHOTS, 'e2e-sheets-budget.png'));

  // "Save to Files": the Save dialog proposes the name; the file lands where the person types.
  await openSaveDialog();
  const target = path.join(files, 'out', 'saved budget.xlsx');
  xdo('key', 'ctrl+a');
  xdo('type', '--delay', '15', target);
  xdo('key', 'Return');
  await x.waitFor('the saved file', () => fs.existsSync(target), 15000);
  await x.sleep(500);
  const saved = await JSZip.loadAsync(fs.readFileSync(target));
  const original = await JSZip.loadAsync(fs.readFileSync(path.join(files, 'budget.xlsx')));
  const sheet = await saved.file('xl/worksheets/sheet1.xml').async('string');
  assert.match(sheet, /<sheetData>/);
  const strings = await saved.file('xl/sharedStrings.xml').async('string');
  assert.match(strings, /SIMPLE MONTHLY BUDGET/);
  // What the editor did not touch comes back as it was.
  const theme = 'xl/theme/theme1.xml';
  assert.equal(await saved.file(theme).async('string'), await original.file(theme).async('string'));
  assert.deepEqual(fs.readdirSync(path.join(files, 'out')), ['saved budget.xlsx'], 'no temporary file is left');

  // A cancelled dialog writes nothing.
  const dialog = await openSaveDialog();
  xdo('key', 'Escape');
  await x.waitFor('the dialog to close', () => !x.visibleWindows(xserver.display, '.*').includes(dialog), 10000);
  await x.sleep(1000);
  assert.deepEqual(fs.readdirSync(path.join(files, 'out')), ['saved budget.xlsx']);

  // A second launch hands its .csv to the running window, which opens it in the editor.
  assert.equal(await launch(['grants.csv']).exit, 0);
  await x.waitFor('the grants in the editor', () => editorIds(first).length === 2, 60000);
  const grantsId = editorIds(first)[1];
  assert.notEqual(grantsId, budgetId);

  // The same file again opens the copy that is already there.
  assert.equal(await launch(['budget.xlsx']).exit, 0);
  await x.waitFor('the budget again', () => editorIds(first).length === 3, 60000);
  assert.equal(editorIds(first)[2], budgetId);

  // Three files of two kinds: the spreadsheets list takes its two, then the documents list gets the notes.
  const before = shown(first).length;
  assert.equal(await launch(['team.csv', 'notes.txt', 'budget.xlsx']).exit, 0);
  await x.waitFor('the documents list', () => shown(first).slice(before).includes('doc/index.html'), 60000);
  const after = shown(first).slice(before);
  assert.equal(after[0], 'sheets/index.html');
  assert.ok(after.indexOf('doc/index.html') > 0);
  assert.ok(!after.some((p) => p.startsWith('sheets/editor.html')), 'several files stay on the list');
  assert.match(first.output, /offered as \/incoming\/\d+\/team\.csv[\s\S]*offered as \/incoming\/\d+\/notes\.txt[\s\S]*offered as \/incoming\/\d+\/budget\.xlsx/);
});
