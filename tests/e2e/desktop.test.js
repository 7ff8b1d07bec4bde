'use strict';
// The program as the desktop starts it: installed into a prefix and launched through its desktop entry with
// `gio launch`, as a file manager opens files with it. Files reach the spreadsheets store whether they come
// in one launch or in launches that follow each other closely; the window carries the application id the
// desktop entry is named after; the records live in the XDG data folder. Needs Xvfb, xdotool, GLib's gio
// and a session bus (run under dbus-run-session).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const x = require('./x-session.js');

const CORPUS = path.resolve(x.ROOT, '../shared/corpus');
const APP_ID = /kApplicationId = "([^"]+)"/.exec(fs.readFileSync(path.join(x.ROOT, 'src/core/site.h'), 'utf8'))[1];

let xserver;
let work;
let prefix;
let files;

before(async () => {
  xserver = await x.startXvfb();
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-desktop-'));
  prefix = path.join(work, 'prefix');
  execFileSync('cmake', ['--install', x.BUILD, '--prefix', prefix], { stdio: 'ignore' });
  files = path.join(work, 'files');
  fs.mkdirSync(files);
  fs.copyFileSync(path.join(CORPUS, 'xlsx/poi_simple-monthly-budget.xlsx'), path.join(files, 'budget.xlsx'));
  fs.copyFileSync(path.join(CORPUS, 'csv/csvkit_FY09_EDU_Recipients_by_State.csv'), path.join(files, 'grants.csv'));
  fs.writeFileSync(path.join(files, 'team.csv'), 'Name,Role\nAda,Lead\nLin,Design\n');
  // A workbook that takes the list page a while to read, so a following launch arrives while it does.
  fs.copyFileSync(path.join(CORPUS, 'xlsx/poi_57893_many_merges_LARGE.xlsx'), path.join(files, 'merges.xlsx'));
});

after(() => {
  xserver.stop();
  fs.rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

// A user of the installed program: the prefix's programs and data in front of the system's, and a data and
// cache folder of their own (fresh for each name).
function userEnv(name) {
  return x.programEnv(xserver.display, {
    PATH: `${path.join(prefix, 'bin')}:${process.env.PATH}`,
    XDG_DATA_DIRS: `${path.join(prefix, 'share')}:/usr/share`,
    XDG_DATA_HOME: path.join(work, name, 'data'),
    XDG_CACHE_HOME: path.join(work, name, 'cache'),
  });
}

// `gio launch` with the installed desktop entry and files given as the desktop gives them. The program it
// starts keeps gio's output, so a first launch's run collects the program's output too.
function launchFromDesktop(user, names) {
  const entry = path.join(prefix, 'share/applications', APP_ID + '.desktop');
  const child = spawn('gio', ['launch', entry, ...names.map((n) => path.join(files, n))], { cwd: work, env: userEnv(user) });
  const run = { output: '' };
  child.stdout.on('data', (d) => (run.output += d));
  child.stderr.on('data', (d) => (run.output += d));
  run.gioExit = new Promise((resolve) => child.on('exit', resolve));
  run.closed = new Promise((resolve) => child.stdout.on('close', resolve));
  return run;
}

// The names each list page reported taking, in order.
function taken(run, editor) {
  return [...run.output.matchAll(new RegExp(`Tarvel: ${editor} took (.+)`, 'g'))].flatMap((m) => m[1].split(', '));
}

async function closeWindow(run, id) {
  x.requestClose(xserver.display, id);
  await run.closed;
}

test('two files opened from the desktop entry both reach the spreadsheets store, in a window of the entry', async () => {
  const run = launchFromDesktop('first', ['budget.xlsx', 'team.csv']);
  assert.equal(await run.gioExit, 0);
  const id = await x.waitFor('the window', () => x.visibleWindows(xserver.display, 'Tarvel')[0], 30000);
  await x.waitFor('both files taken', () => taken(run, 'sheets').length >= 2, 90000);
  assert.deepEqual(taken(run, 'sheets'), ['budget.xlsx', 'team.csv']);

  // The desktop finds the entry of a window by its class (X11) or app id (Wayland): the application id.
  const byClass = execFileSync('xprop', ['-id', id, 'WM_CLASS'], { env: userEnv('first'), encoding: 'utf8' });
  assert.match(byClass, new RegExp(`"${APP_ID.replace(/\./g, '\\.')}"`));

  // The records are kept under the XDG data folder, in the application id's folder.
  const kept = path.join(work, 'first', 'data', APP_ID);
  assert.ok(fs.readdirSync(kept).length > 0, 'the web view keeps its storage in ' + kept);
  await closeWindow(run, id);
});

test('files of a launch that comes while the list page is still taking the first launch\'s files reach the store too', async () => {
  const run = launchFromDesktop('closely', ['merges.xlsx', 'team.csv']);
  await x.waitFor('the spreadsheets list', () => x.shownPages(run).includes('sheets/index.html'), 60000);
  // The list page is now reading and storing the first two; the next launch hands its file to this window.
  const next = launchFromDesktop('closely', ['grants.csv']);
  assert.equal(await next.gioExit, 0);
  await x.waitFor('all three files taken', () => taken(run, 'sheets').length >= 3, 120000);
  assert.deepEqual(taken(run, 'sheets').sort(), ['grants.csv', 'merges.xlsx', 'team.csv']);
  await closeWindow(run, x.visibleWindows(xserver.display, 'Tarvel')[0]);
});
