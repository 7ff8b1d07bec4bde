'use strict';
// PowerPoint files in the real program (WebKitGTK): a corpus deck named on the command line is opened by
// the presentations list and reaches the editor; a second launch with another deck hands it to the running
// program, which opens that one too. The editor is photographed. Needs a session bus (run under
// dbus-run-session, as scripts/test.sh does). Another build can be tested with TARVEL_BUILD=<build folder>.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const x = require('./x-session.js');

const SHOTS = path.join(x.ROOT, 'test-results');
const CORPUS = path.resolve(x.ROOT, '../shared/corpus/pptx');
const STAGE = '700x380+420+220';  // a region of the editor's stage

let xserver;
let home;
let files;

before(async () => {
  xserver = await x.startXvfb();
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-slides-pptx-'));
  files = path.join(home, 'files');
  fs.mkdirSync(files, { recursive: true });
  fs.copyFileSync(path.join(CORPUS, 'poi_layouts_10_slides.pptx'), path.join(files, 'Layouts.pptx'));
  fs.copyFileSync(path.join(CORPUS, 'poi_backgrounds.pptx'), path.join(files, 'Backgrounds.pptx'));
});

after(() => {
  xserver.stop();
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

const editors = (run) => x.shownPages(run).filter((p) => p.startsWith('slides/editor.html?id='));

test('a deck opened from the command line reaches the editor; a second launch opens another', async (t) => {
  const run = x.launchProgram(xserver.display, home, files, ['Layouts.pptx']);
  t.after(() => run.child.exitCode === null && run.child.kill('SIGKILL'));
  await x.waitFor('the deck in the editor', () => editors(run).length === 1, 90000);
  await x.sleep(3000);
  const first = x.screenshot(xserver.display, path.join(SHOTS, 'e2e-slides-pptx-layouts.png'));
  assert.ok(x.colourCount(first, STAGE) > 2, 'the stage shows the slide');

  const second = x.launchProgram(xserver.display, home, files, ['Backgrounds.pptx']);
  t.after(() => second.child.exitCode === null && second.child.kill('SIGKILL'));
  await x.waitFor('the second launch to hand its file over and end', () => second.child.exitCode !== null, 60000);
  assert.equal(second.child.exitCode, 0);
  await x.waitFor('the second deck in the editor', () => editors(run).length === 2, 90000);
  assert.notEqual(editors(run)[1], editors(run)[0], 'another presentation');
  await x.sleep(3000);
  const shot = x.screenshot(xserver.display, path.join(SHOTS, 'e2e-slides-pptx-backgrounds.png'));
  assert.ok(x.colourCount(shot, STAGE) > 2);
  assert.doesNotMatch(run.output, /Could not open/);
});
