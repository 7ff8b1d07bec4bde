'use strict';
// The application menu in the real program: shell commands act on the web view, page commands reach the
// page, and Exit closes the window through the same keep-safe flow as the close button.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const x = require('./x-session.js');

const SHOTS = path.join(x.ROOT, 'test-results');
// Where GTK draws the menu bar titles and the items of their menus, in window pixels.
const MENU = { File: [20, 12], View: [62, 12] };
const ITEM = { 'New…': 75, Exit: 251, 'Actual size': 75, 'Zoom in': 105 };
// The part of the screen a menu opens over, below the titles.
const MENU_AREA = '300x280+0+22';

let xserver;
let home;

function xdo(...args) {
  execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: xserver.display } });
}

// Opens a menu, waits until it is drawn, and chooses an item. What the item does is waited for by the caller.
async function choose(menu, item) {
  const [mx, my] = MENU[menu];
  const closed = x.screenshot(xserver.display, path.join(SHOTS, 'e2e-menu-closed.png'));
  xdo('mousemove', String(mx), String(my), 'click', '1');
  await x.waitFor(`the ${menu} menu`, () =>
    differingPixels(closed, x.screenshot(xserver.display, path.join(SHOTS, 'e2e-menu-open.png')), MENU_AREA) > 500);
  xdo('mousemove', String(mx + 20), String(ITEM[item]), 'click', '1');
}

// How many pixels differ between two pictures, in all of them or in a region ("WxH+X+Y").
function differingPixels(a, b, region) {
  const pictures = region ? [a, b].map((file) => {
    const cropped = file.replace(/\.png$/, '-region.png');
    execFileSync('convert', [file, '-crop', region, '+repage', cropped]);
    return cropped;
  }) : [a, b];
  const result = spawnSync('compare', ['-metric', 'AE', '-fuzz', '3%', ...pictures, 'null:'], { encoding: 'utf8' });
  return Number(String(result.stderr).trim().split(/\s/)[0]);
}

function shot(name) {
  const file = x.screenshot(xserver.display, path.join(SHOTS, `e2e-menu-${name}.png`));
  execFileSync('convert', [file, '-crop', '1320x880+0+20', '+repage', file]);  // the page, below the menu bar
  return file;
}

// Photographs the page until the picture shows what `drawn` looks for: a command's effect is drawn a
// moment after its menu closes, later still on a loaded machine.
function shotOnce(name, what, drawn) {
  return x.waitFor(what, () => {
    const file = shot(name);
    return drawn(file) && file;
  });
}

before(async () => {
  xserver = await x.startXvfb();
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-menu-'));
});

after(() => {
  xserver.stop();
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('menu commands reach the page and the web view, and Exit closes in order', async (t) => {
  const child = spawn(path.join(x.BUILD, 'tarvel'), [], {
    env: x.programEnv(xserver.display, { XDG_DATA_HOME: path.join(home, 'd'), XDG_CACHE_HOME: path.join(home, 'c') }),
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve({ code, at: Date.now() })));
  t.after(() => child.exitCode === null && child.kill('SIGKILL'));

  await x.waitFor('the window', () => x.visibleWindows(xserver.display, 'Tarvel')[0]);
  // The home page settles once its samples are listed: two pictures in a row are the same.
  let previous = shot('settling-a');
  await x.waitFor('the home page to settle', async () => {
    await x.sleep(700);
    const now = shot(previous.endsWith('-a.png') ? 'settling-b' : 'settling-a');
    const settled = differingPixels(previous, now) === 0 && x.colourCount(now, '1320x880+0+0') > 50;
    previous = now;
    return settled;
  }, 30000);
  const base = shot('home');

  await choose('View', 'Zoom in');
  const once = await shotOnce('zoomed-once', 'the page zoomed in', (file) => differingPixels(base, file) > 20000);
  await choose('View', 'Zoom in');
  await shotOnce('zoomed', 'the page zoomed in again', (file) => differingPixels(once, file) > 20000);
  await choose('View', 'Actual size');
  await shotOnce('actual-size', 'the page back at its own size', (file) => differingPixels(base, file) < 2000);

  await choose('File', 'New…');
  await shotOnce('new-panel', 'the page\'s New panel', (file) => differingPixels(base, file) > 20000);

  const asked = Date.now();
  await choose('File', 'Exit');
  const ended = await exited;
  assert.equal(ended.code, 0);
  assert.ok(ended.at - asked >= 550, 'the window waited for the page to keep its work');
  assert.deepEqual(x.visibleWindows(xserver.display, 'Tarvel'), []);
});
