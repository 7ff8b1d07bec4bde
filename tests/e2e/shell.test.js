'use strict';
// The real program in a real window: start-up, second launches, the close flow and storage that survives a
// restart. Needs Xvfb, xdotool, ImageMagick and a session bus (run under dbus-run-session).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn, spawnSync } = require('node:child_process');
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
  return x.programEnv(xserver.display, {
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    ...extra,
  });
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

  // The command-line file reaches the pages once the first page has loaded; the .exe never does.
  await x.waitFor('the command-line file', () => first.output.includes('incoming file ' + path.join(files, 'Notes.txt')));
  assert.ok(!first.output.includes('setup.exe'));

  const shot = path.join(SHOTS, 'e2e-start-page.png');
  await x.waitFor('the page drawn', () => x.colourCount(x.screenshot(xserver.display, shot), '1320x900+0+0') > 20);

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

// Points of the window (below its menu bar) that tell the home page's appearance: the page background
// beside the header, and the inside of the first new-file tile.
const PAGE_BG = { light: 'F3F5F9', dark: '0F1729' };
const TILE = { light: 'FFFFFF', dark: '172238' };

// The home page drawn in the given appearance. The web view draws a moment after the window appears, and
// a page in the dark appearance has the window's own background colour, so the tile tells them apart.
async function homeDrawn(look, file) {
  await x.waitFor(`the home page in the ${look} appearance`, () => {
    x.screenshot(xserver.display, file);
    return x.pixel(file, 20, 60) === PAGE_BG[look] && x.pixel(file, 440, 150) === TILE[look] &&
      x.colourCount(file, '1320x860+0+40') > 50;
  });
}

// The colour of the page background beside the header, as the screen shows it now.
function besideHeader() {
  return x.pixel(x.screenshot(xserver.display, path.join(SHOTS, 'e2e-home-settings.png')), 20, 60);
}

function keys(...names) {
  execFileSync('xdotool', ['key', '--delay', '80', ...names], { env: { ...process.env, DISPLAY: xserver.display } });
}

test('the home page opens in the window, and the appearance chosen there survives a restart', async (t) => {
  const run = launch();
  t.after(() => stop(run));
  const id = await x.waitFor('the window', () => x.visibleWindows(xserver.display, 'Tarvel')[0]);
  await homeDrawn('light', path.join(SHOTS, 'e2e-home-light.png'));

  // Settings by keyboard: the settings button is the first stop; the panel starts on the current choice.
  execFileSync('xdotool', ['mousemove', '660', '500'], { env: { ...process.env, DISPLAY: xserver.display } });
  keys('Tab', 'Return');
  // The settings panel dims the page behind it; choosing dark darkens that page.
  await x.waitFor('the settings panel', () => besideHeader() !== PAGE_BG.light);
  const dimmedLight = besideHeader();
  keys('Tab', 'Tab', 'space');
  await x.waitFor('the dark appearance behind the panel', () => ![PAGE_BG.light, dimmedLight].includes(besideHeader()));
  keys('Escape');
  await homeDrawn('dark', path.join(SHOTS, 'e2e-home-dark.png'));
  x.requestClose(xserver.display, id);
  await run.exit;

  const again = launch();
  t.after(() => stop(again));
  await x.waitFor('the window again', () => x.visibleWindows(xserver.display, 'Tarvel')[0]);
  await homeDrawn('dark', path.join(SHOTS, 'e2e-home-dark-again.png'));
});

test('without a display the program reports that it could not start', () => {
  const env = programEnv();
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const result = spawnSync(PROGRAM, [], { env, encoding: 'utf8', timeout: 10000 });
  assert.notEqual(result.status, 0);
  assert.match(result.stderr, /^Tarvel could not start: .+/m);
});
