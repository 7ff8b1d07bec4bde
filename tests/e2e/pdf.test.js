'use strict';
// A PDF's main path in the real program: a corpus PDF named on the command line opens in the PDF editor,
// takes a text box and Ctrl+S, and after a restart the same PDF, shared through the Save dialog, carries
// the text box as text that pdftotext reads; the original file on disk is untouched.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const x = require('./x-session.js');

const CORPUS = path.resolve(x.ROOT, '../shared/corpus');
const SHOTS = path.join(x.ROOT, 'test-results');
const TYPED = 'Signed off in Tarvel';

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
  return x.shownPages(run).map((p) => /^pdf\/editor\.html\?id=(\w+)/.exec(p)).filter(Boolean).map((m) => m[1]);
}

// The colour at a point of the window: the first page's left margin is white paper once the pages are
// laid out, and dimmed while a sheet is open over them.
let shot = 0;
function colourAt(at) {
  const file = x.screenshot(xserver.display, path.join(home, 'probe' + (shot++ % 2) + '.png'));
  return x.pixel(file, at[0], at[1]);
}

const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');

before(async () => {
  xserver = await x.startXvfb();
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pdf-e2e-'));
  files = path.join(home, 'files');
  fs.mkdirSync(path.join(files, 'out'), { recursive: true });
  fs.copyFileSync(path.join(CORPUS, 'pdf/pdfjs_pdkids_55pages_LARGE.pdf'), path.join(files, 'story.pdf'));
});

after(() => {
  xserver.stop();
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a PDF opens, takes a text box, keeps it across a restart and leaves through the Save dialog with it', async (t) => {
  const original = sha256(path.join(files, 'story.pdf'));
  const first = launch(['story.pdf']);
  t.after(() => first.child.exitCode === null && first.child.kill('SIGKILL'));
  const [id] = await x.waitFor('the story in the PDF editor', () => editorIds(first)[0] && editorIds(first), 60000);
  const win = x.visibleWindows(xserver.display, 'Tarvel')[0] || x.visibleWindows(xserver.display, '.+')[0];
  const geo = x.windowGeometry(xserver.display, win);
  const margin = [geo.X + 40, geo.Y + 650];
  await x.waitFor('the first page', () => colourAt(margin) === 'FFFFFF', 60000);
  await x.sleep(1500);

  // The text box tool (T), a click on the first page's left margin, the text, then Ctrl+Enter to add it.
  xdo('mousemove', String(geo.X + 120), String(geo.Y + 300));
  xdo('key', 't');
  await x.sleep(300);
  xdo('click', '1');
  await x.waitFor('the "Add text" form', () => colourAt(margin) !== 'FFFFFF', 30000);
  await x.sleep(800);
  xdo('type', '--delay', '25', TYPED);
  await x.sleep(500);
  x.screenshot(xserver.display, path.join(SHOTS, 'e2e-pdf-form.png'));
  xdo('key', 'ctrl+Return');
  await x.waitFor('the form to close', () => colourAt(margin) === 'FFFFFF', 30000).catch((e) => {
    x.screenshot(xserver.display, path.join(SHOTS, 'e2e-pdf-form-after.png'));
    throw e;
  });
  xdo('key', 'Escape');
  xdo('key', 'ctrl+s');
  await x.sleep(3000);
  x.screenshot(xserver.display, path.join(SHOTS, 'e2e-pdf-textbox.png'));
  x.requestClose(xserver.display, win);
  assert.equal(await first.exit, 0);

  // The same file again opens the PDF already kept; Share offers its finished copy to the Save dialog.
  const again = launch(['story.pdf']);
  t.after(() => again.child.exitCode === null && again.child.kill('SIGKILL'));
  const [sameId] = await x.waitFor('the story again', () => editorIds(again)[0] && editorIds(again), 60000);
  assert.equal(sameId, id);
  const win2 = x.visibleWindows(xserver.display, '.+').find((w) => x.windowGeometry(xserver.display, w).WIDTH > 800);
  const geo2 = x.windowGeometry(xserver.display, win2);
  await x.waitFor('the first page again', () => colourAt([geo2.X + 40, geo2.Y + 650]) === 'FFFFFF', 60000);
  await x.sleep(3000);
  x.screenshot(xserver.display, path.join(SHOTS, 'e2e-pdf-after-restart.png'));
  const before = x.visibleWindows(xserver.display, '.*');
  // Share sits at the right end of the title bar, under the menu bar.
  xdo('mousemove', String(geo2.X + geo2.WIDTH - 55), String(geo2.Y + 50), 'click', '1');
  // A window of its own, larger than the button's tooltip.
  const dialog = () => x.visibleWindows(xserver.display, '.*').find((w) => !before.includes(w) && x.windowGeometry(xserver.display, w).WIDTH > 300);
  await x.waitFor('the Save dialog', dialog, 60000);
  await x.sleep(2500);
  const target = path.join(files, 'out', 'shared story.pdf');
  xdo('key', 'ctrl+a');
  xdo('type', '--delay', '15', target);
  xdo('key', 'Return');
  await x.waitFor('the shared file', () => fs.existsSync(target) && fs.statSync(target).size > 1000, 60000);
  await x.sleep(800);

  const text = execFileSync('pdftotext', ['-f', '1', '-l', '1', target, '-'], { encoding: 'utf8' });
  assert.match(text, new RegExp(TYPED));
  execFileSync('qpdf', ['--check', target], { stdio: 'ignore' });
  assert.equal(sha256(path.join(files, 'story.pdf')), original, 'the file on disk is untouched');
});
