'use strict';
// The Universal pages' main path in the real program: the sample page of the first start, opened from the
// home page, shows its five blocks with the editors in their frames; a line typed in its text block is
// kept after a restart. The page is photographed on the canvas and in the column layout.
// Another build of the program can be tested with TARVEL_BUILD=<build folder>.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const x = require('./x-session.js');

const SHOTS = path.join(x.ROOT, 'test-results');
// Window pixels (the window's page starts under its menu bar).
const UNIVERSAL_FILTER = [255, 417];   // the home page's "Universal" filter
const FIRST_ROW = [271, 518];          // the first file listed
const TEXT_BODY = [340, 330];          // inside the sample's text block, below its words
const TYPED = '400x22+90+335';         // where a line of that block after an empty one is written
const SHEET_HEAD = '400x22+110+458';   // the spreadsheet block's column letters (blank while it loads)
const LAYOUT = [1069, 48];             // the editor's Layout button
const SAMPLE = 'usample1';

let xserver;
let home;
let files;

function xdo(...args) {
  x.xdotool(xserver.display, ...args);
}

function click([px, py]) {
  xdo('mousemove', String(px), String(py), 'click', '1');
}

function launch() {
  return x.launchProgram(xserver.display, home, files, []);
}

function shot(name) {
  return x.screenshot(xserver.display, path.join(SHOTS, name));
}

before(async () => {
  xserver = await x.startXvfb();
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-universal-e2e-'));
  files = path.join(home, 'files');
  fs.mkdirSync(files, { recursive: true });
});

after(() => {
  xserver.stop();
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

async function openFromHome(run, filter) {
  await x.waitFor('the home page', () => x.shownPages(run).includes('index.html'), 60000);
  await x.sleep(5000);
  if (filter) {
    click(filter);
    await x.sleep(1000);
  }
  click(FIRST_ROW);
  await x.waitFor('the sample page in its editor', () => x.shownPages(run).includes('universal/editor.html?id=' + SAMPLE), 20000);
  // The blocks' four editors load in their frames at once, which takes a while without a GPU.
  await x.waitFor('the spreadsheet drawn in its block', () => x.colourCount(shot('e2e-universal-loading.png'), SHEET_HEAD) > 4, 60000);
  await x.sleep(2000);
}

test('the sample page opens from the home page, takes a line in its text block, and keeps it after a restart', async (t) => {
  const first = launch();
  t.after(() => first.child.exitCode === null && first.child.kill('SIGKILL'));
  await openFromHome(first, UNIVERSAL_FILTER);
  const before = shot('e2e-universal-canvas.png');
  assert.equal(x.colourCount(before, TYPED), 1, 'nothing written there yet');

  click(TEXT_BODY);
  // On a display without a compositor a still window may hold the press until another event comes; a
  // Shift on its own wakes it, and the press lands before the typing.
  xdo('key', 'shift');
  await x.sleep(800);
  xdo('key', 'Return', 'Return');
  xdo('type', '--delay', '120', 'Kept');
  // Without a GPU the page beside four editors is slow to draw each key: the word is waited for.
  await x.waitFor('the word on the page', () => x.colourCount(shot('e2e-universal-typing.png'), TYPED) > 1, 20000);
  await x.sleep(1000);
  xdo('key', 'Escape');
  xdo('key', 'ctrl+s');
  await x.sleep(1500);
  const typed = shot('e2e-universal-typed.png');
  assert.ok(x.colourCount(typed, TYPED) > 1, 'the line is on the page');

  x.requestClose(xserver.display, x.visibleWindows(xserver.display, 'Tarvel')[0]);
  assert.equal(await first.exit, 0);

  // After a restart the page was changed last, so it is the home page's first file.
  const second = launch();
  t.after(() => second.child.exitCode === null && second.child.kill('SIGKILL'));
  await openFromHome(second, null);
  const again = shot('e2e-universal-again.png');
  assert.ok(x.colourCount(again, TYPED) > 1, 'the line was kept');

  click(LAYOUT);
  await x.sleep(3000);
  shot('e2e-universal-column.png');
  x.requestClose(xserver.display, x.visibleWindows(xserver.display, 'Tarvel')[0]);
  assert.equal(await second.exit, 0);
});
