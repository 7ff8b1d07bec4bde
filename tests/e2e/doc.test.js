'use strict';
// A document's main path in the real program: a Word file named on the command line opens in the
// documents editor, typing and Ctrl+S keep the text across a restart, and "Save to Files" writes a Word
// file, through the Save dialog, that LibreOffice reads with the typed text in it.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const x = require('./x-session.js');

const CORPUS = path.resolve(x.ROOT, '../shared/corpus');
const SHOTS = path.join(x.ROOT, 'test-results');
const SAVE_TO_FILES = [1157, 50];  // the editor's "Save to Files" button, in window pixels
const TYPED = 'Typed in Tarvel. ';

let xserver;
let home;
let files;

function xdo(...args) {
  x.xdotool(xserver.display, ...args);
}

function launch(args) {
  return x.launchProgram(xserver.display, home, files, args);
}

function editorIds(run) {
  return x.shownPages(run).map((p) => /^doc\/editor\.html\?id=(\w+)/.exec(p)).filter(Boolean).map((m) => m[1]);
}

before(async () => {
  xserver = await x.startXvfb();
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-doc-e2e-'));
  files = path.join(home, 'files');
  fs.mkdirSync(path.join(files, 'out'), { recursive: true });
  fs.copyFileSync(path.join(CORPUS, 'docx/poi_56392_libreoffice.docx'), path.join(files, 'report.docx'));
});

after(() => {
  xserver.stop();
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a Word file opens, takes typing, keeps it across a restart and leaves through the Save dialog', async (t) => {
  const first = launch(['report.docx']);
  t.after(() => first.child.exitCode === null && first.child.kill('SIGKILL'));
  const [id] = await x.waitFor('the report in the editor', () => editorIds(first)[0] && editorIds(first), 60000);
  const win = x.visibleWindows(xserver.display, 'Tarvel')[0];
  await x.sleep(2500);
  // The text has the keyboard, with the caret at the start of the first paragraph.
  xdo('type', '--delay', '30', TYPED);
  await x.sleep(500);
  xdo('key', 'ctrl+s');
  await x.sleep(1500);
  x.screenshot(xserver.display, path.join(SHOTS, 'e2e-doc-report.png'));
  x.requestClose(xserver.display, win);
  assert.equal(await first.exit, 0);

  // The same file again opens the document already kept, with what was typed.
  const again = launch(['report.docx']);
  t.after(() => again.child.exitCode === null && again.child.kill('SIGKILL'));
  const [sameId] = await x.waitFor('the report again', () => editorIds(again)[0] && editorIds(again), 60000);
  assert.equal(sameId, id);
  await x.sleep(2500);

  const before = x.visibleWindows(xserver.display, '.*');
  xdo('mousemove', String(SAVE_TO_FILES[0]), String(SAVE_TO_FILES[1]), 'click', '1');
  await x.waitFor('the Save dialog', () => x.visibleWindows(xserver.display, '.*').find((w) => !before.includes(w)), 15000);
  await x.sleep(1000);
  x.screenshot(xserver.display, path.join(SHOTS, 'e2e-doc-save-dialog.png'));
  const target = path.join(files, 'out', 'saved report.docx');
  xdo('key', 'ctrl+a');
  xdo('type', '--delay', '15', target);
  xdo('key', 'Return');
  await x.waitFor('the saved file', () => fs.existsSync(target), 15000);
  await x.sleep(500);

  const zip = await JSZip.loadAsync(fs.readFileSync(target));
  const body = await zip.file('word/document.xml').async('string');
  assert.match(body, /Typed in Tarvel\./);
  // LibreOffice, as a reader of our file, finds the typed text at the start of the document.
  execFileSync('soffice', ['--headless', '--convert-to', 'txt:Text', '--outdir', path.join(home, 'lo'), target],
    { env: { ...process.env, HOME: home }, stdio: 'ignore', timeout: 120000 });
  const text = fs.readFileSync(path.join(home, 'lo', 'saved report.txt'), 'utf8');
  assert.match(text.replace(/^\uFEFF/, ''), /^Typed in Tarvel\./);
});
