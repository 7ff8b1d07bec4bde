'use strict';
// The real program in a real window: start-up, second launches, the close flow and storage that survives a
// restart. Needs Xvfb, xdotool, ImageMagick and a session bus (run under dbus-run-session).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const x = require('./x-session.js');

const PROGRAM = path.join(x.BUILD, 'tarvel');
const SHOTS = path.join(x.ROOT, 'test-results');
let xserver;
let home;  // per-run data and cache folders, so every run starts with fresh storage
let files;

function programEnv(extra = {}) {
  return {
    ...process.env,
    DISPLAY: xserver.display,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    GDK_DEBUG: 'no-portals',  // no desktop portal runs on the test's private bus
    ...extra,
  };
}

// Starts the program and collects everything it writes.
function launch(args = [], options = {}) {
  const child = spawn(PROGRAM, args, { cwd: options.cwd || files, env: programEnv() });
  const run = { child, output: '', exited: null };
  child.stdout.on('data', (d) => (run.output += d));
  child.stderr.on('data', (d) => (run.output += d));
  run.exit = new Promise((resolve) => child.on('exit', (code, signal) => resolve((run.exited = { code, signal, at: Date.now() }))));
  return run;
}

async function stop(run) {
  if (run.exited) return;
  run.child.kill('SIGTERM');
  const force = setTimeout(() => run.child.kill('SIGKILL'), 3000);
  await run.exit;
  clearTimeout(force);
}

before(async () => {
  xserver = await x.startXvfb();
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-e2e-'));
  files = path.join(home, 'files');
  fs.mkdirSync(files);
  for (const name of ['Notes.txt', 'Budget.xlsx', 'setup.exe', 'My deck.pptx']) fs.writeFileSync(path.join(files, name), 'x');
});

after(() => {
  xserver.stop();
  // The web view's helper processes may still be writing their cache for a moment after the program ends.
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('the window shows the start page, takes files from later launches and closes in order', async (t) => {
  const first = launch([path.join(files, 'Notes.txt'), '--verbose', 'setup.exe']);
  t.after(() => stop(first));

  const id = await x.waitFor('the Tarvel window', () => x.visibleWindows(xserver.display, 'Tarvel')[0]);
  const geometry = x.windowGeometry(xserver.display, id);
  assert.equal(geometry.WIDTH, 1320);
  assert.equal(geometry.HEIGHT, 900);
  await x.waitFor('the start page', () => first.output.includes('tarvel home: visit 1'));

  // The command-line file reaches the pages once the first page has loaded; the .exe never does.
  await x.waitFor('the command-line file', () => first.output.includes('incoming file ' + path.join(files, 'Notes.txt')));
  assert.ok(!first.output.includes('setup.exe'));

  await x.sleep(500);
  const shot = x.screenshot(xserver.display, path.join(SHOTS, 'e2e-start-page.png'));
  assert.equal(x.pixel(shot, 20, 20), '0F1729', 'the page background fills the window');
  assert.ok(x.colourCount(shot, '1320x900+0+0') > 20, 'the start page draws its content');

  // A second launch hands its files over and exits at once; relative names are its own directory's.
  const second = launch(['Budget.xlsx', 'My deck.pptx', 'missing.docx', '-x']);
  const secondExit = await second.exit;
  assert.equal(secondExit.code, 0);
  for (const name of ['Budget.xlsx', 'My deck.pptx']) {
    await x.waitFor(name + ' in the first instance', () => first.output.includes('incoming file ' + path.join(files, name)));
  }
  assert.ok(!first.output.includes('missing.docx'));
  assert.equal(x.visibleWindows(xserver.display, 'Tarvel').length, 1, 'no second window');

  // A close request lets the page keep its work, then the window goes about 600 ms later.
  const asked = Date.now();
  x.requestClose(xserver.display, id);
  await x.sleep(300);
  assert.equal(first.exited, null, 'still open while the page keeps its work safe');
  const ended = await first.exit;
  assert.equal(ended.code, 0);
  const took = ended.at - asked;
  assert.ok(took >= 550 && took < 3000, `closed after ${took} ms`);
});

test('storage written by a page survives a restart', async (t) => {
  const run = launch();
  t.after(() => stop(run));
  await x.waitFor('the start page', () => /tarvel home: visit \d+/.test(run.output));
  const before = Number(run.output.match(/tarvel home: visit (\d+)/)[1]);
  const id = await x.waitFor('the window', () => x.visibleWindows(xserver.display, 'Tarvel')[0]);
  x.requestClose(xserver.display, id);
  await run.exit;

  const again = launch();
  t.after(() => stop(again));
  await x.waitFor('the start page again', () => /tarvel home: visit \d+/.test(again.output));
  assert.equal(Number(again.output.match(/tarvel home: visit (\d+)/)[1]), before + 1);
});

test('without a display the program reports that it could not start', () => {
  const env = programEnv();
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const result = spawnSync(PROGRAM, [], { env, encoding: 'utf8', timeout: 10000 });
  assert.notEqual(result.status, 0);
  assert.match(result.stderr, /^Tarvel could not start: .+/m);
});
