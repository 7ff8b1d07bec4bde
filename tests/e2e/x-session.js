'use strict';
// A private X display (Xvfb) and helpers to find, photograph and close the program's window on it.
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '../..');
// TARVEL_BUILD points at another build of the program (parallel work in one checkout uses separate builds).
const BUILD = process.env.TARVEL_BUILD || path.join(ROOT, 'build');

async function startXvfb() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(':' + text.trim());
    });
    server.on('exit', (code) => reject(new Error('Xvfb ended with ' + code)));
  });
  return { display, stop: () => server.kill() };
}

// What the program needs on a test display: Xvfb has no GPU, so WebKitGTK's emulated DMA-BUF frames would
// show the page seconds late and each change one event late; its shared-memory frames avoid that.
function programEnv(display, extra = {}) {
  return { ...process.env, DISPLAY: display, WEBKIT_DISABLE_DMABUF_RENDERER: '1', ...extra };
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function waitFor(what, check, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(100);
  }
}

// Ids of the visible top-level windows named exactly `name`.
function visibleWindows(display, name) {
  try {
    const out = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^' + name + '$'], {
      env: { ...process.env, DISPLAY: display },
      encoding: 'utf8',
    });
    return out.split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool exits non-zero when nothing matches
  }
}

function windowGeometry(display, id) {
  const out = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], {
    env: { ...process.env, DISPLAY: display },
    encoding: 'utf8',
  });
  return Object.fromEntries(out.split('\n').filter(Boolean).map((line) => line.split('=')).map(([k, v]) => [k, Number(v)]));
}

function screenshot(display, file) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  execFileSync('import', ['-window', 'root', file], { env: { ...process.env, DISPLAY: display } });
  return file;
}

// The colour of one pixel of a picture as "RRGGBB".
function pixel(file, x, y) {
  const out = execFileSync('convert', [file, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'], { encoding: 'utf8' });
  const match = out.match(/#([0-9A-F]{6})/i);
  return match ? match[1].toUpperCase() : '';
}

// How many different colours a region ("WxH+X+Y") of a picture holds: a blank window has one.
function colourCount(file, region) {
  return Number(execFileSync('convert', [file, '-crop', region, '-format', '%k', 'info:'], { encoding: 'utf8' }));
}

// Starts the program on the display with its data and cache under `home`, in the folder `cwd`; collects
// what it prints. → {child, output, exit (a promise of the exit code)}
function launchProgram(display, home, cwd, args) {
  const child = spawn(path.join(BUILD, 'tarvel'), args, {
    cwd,
    env: programEnv(display, { XDG_DATA_HOME: path.join(home, 'd'), XDG_CACHE_HOME: path.join(home, 'c') }),
  });
  const run = { child, output: '' };
  child.stdout.on('data', (d) => (run.output += d));
  child.stderr.on('data', (d) => (run.output += d));
  run.exit = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return run;
}

// The pages the window showed, in order.
function shownPages(run) {
  return [...run.output.matchAll(/tarvel: showing zqo:\/\/localhost\/(\S*)/g)].map((m) => m[1]);
}

function xdotool(display, ...args) {
  execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } });
}

function requestClose(display, id) {
  if (!/^\d+$/.test(String(id))) throw new Error('not a window id: ' + id);
  execFileSync(path.join(BUILD, 'x11_close'), [id], { env: { ...process.env, DISPLAY: display } });
}

module.exports = {
  BUILD, ROOT, startXvfb, programEnv, sleep, waitFor, visibleWindows, windowGeometry, screenshot, pixel, colourCount, requestClose,
  launchProgram, shownPages, xdotool,
};
