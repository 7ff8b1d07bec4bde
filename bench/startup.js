'use strict';
// Start-up, as a person waits for it: from launch to the home page on the screen, and from a launch with a
// workbook to its grid drawn in the editor. Beside them, in the same run, a minimal GTK 4 + WebKitGTK 6
// program built here (bench/startup/minimal.c: one window showing one small static page from a custom
// scheme) from launch to its page on the screen. Each launch is watched on the X display for its page's
// colours (bench/startup/x11-watch.c), on a profile that has been started once already. Median of the runs,
// and the ratios to the minimal program. Goals: home page at most 1.0x, workbook at most 1.4x.
// Needs a build (scripts/build.sh), Xvfb and a compiler. Run: node bench/startup.js [runs]
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const x = require('../tests/e2e/x-session.js');

// The program keeps one instance per session bus: without a bus, run again under a private one.
if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
  execFileSync('dbus-run-session', ['--config-file', path.join(x.ROOT, 'tests/e2e/session-bus.conf'), '--',
    process.execPath, __filename, ...process.argv.slice(2)], { stdio: 'inherit' });
  process.exit(0);
}

const RUNS = Number(process.argv[2]) || 5;
const FILL = 'c71585';  // the workbook's cell fill: nothing else on the screen has it
// What each start looks like once its page is on the screen (window pixels; the window sits at 0,0).
const SHOWN = {
  peer: ['1x1+20+20=f3f5f9', '1x1+500+160=2e8b57'],
  home: ['1x1+20+60=f3f5f9', '1x1+440+150=ffffff'],
  workbook: [`900x500+100+200=${FILL}`],
};

function compile(work) {
  const cflags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk4', 'webkitgtk-6.0'], { encoding: 'utf8' }).trim().split(/\s+/);
  const peer = path.join(work, 'minimal');
  const watch = path.join(work, 'x11-watch');
  execFileSync('cc', ['-O2', '-o', peer, path.join(__dirname, 'startup/minimal.c'), ...cflags]);
  execFileSync('cc', ['-O2', '-o', watch, path.join(__dirname, 'startup/x11-watch.c'), '-lX11']);
  return { peer, watch };
}

// A workbook of 40 rows by 12 columns, every cell filled with FILL.
async function workbook(file) {
  const zip = new JSZip();
  const cols = 'ABCDEFGHIJKL'.split('');
  const rows = [];
  for (let r = 1; r <= 40; r++) {
    rows.push(`<row r="${r}">` + cols.map((c, i) => `<c r="${c}${r}" s="1"><v>${r * 100 + i}</v></c>`).join('') + '</row>');
  }
  zip.file('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
    '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>');
  zip.file('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>');
  zip.file('xl/workbook.xml', '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' +
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Figures" sheetId="1" r:id="rId1"/></sheets></workbook>');
  zip.file('xl/_rels/workbook.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>' +
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>');
  zip.file('xl/styles.xml', '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
    '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>' +
    `<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FF${FILL.toUpperCase()}"/></patternFill></fill></fills>` +
    '<borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs>' +
    '<cellXfs count="2"><xf/><xf fillId="2" applyFill="1"/></cellXfs></styleSheet>');
  zip.file('xl/worksheets/sheet1.xml', '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
    `<sheetData>${rows.join('')}</sheetData></worksheet>`);
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer' }));
}

// Whether any process of a launch with this data folder still runs: the web view's helper processes end a
// moment after the program, and a profile is copied or reused only once they have.
function stillRunning(home) {
  const marker = 'XDG_DATA_HOME=' + path.join(home, 'd') + '\0';
  return fs.readdirSync('/proc').filter((pid) => /^\d+$/.test(pid)).some((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/environ`, 'latin1').includes(marker);
    } catch {
      return false;  // ended meanwhile, or not ours to read
    }
  });
}

function nowMs() {
  return Number(process.hrtime.bigint()) / 1e6;
}

// Launches `program`, waits until the screen shows `checks`, ends the program; → milliseconds.
async function timeLaunch(display, tools, program, args, home, checks) {
  const env = x.programEnv(display, { XDG_DATA_HOME: path.join(home, 'd'), XDG_CACHE_HOME: path.join(home, 'c') });
  const watcher = spawn(tools.watch, ['90000', ...checks], { env: { ...process.env, DISPLAY: display } });
  let seen = '';
  watcher.stdout.on('data', (d) => (seen += d));
  const watched = new Promise((resolve) => watcher.on('exit', resolve));
  const start = nowMs();
  const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const ended = new Promise((resolve) => child.on('exit', resolve));
  await watched;
  if (!/^\d/.test(seen)) x.screenshot(display, path.join(x.ROOT, 'test-results', 'bench-startup-never-shown.png'));
  child.kill('SIGTERM');
  await ended;
  await x.waitFor('the launch\'s helper processes to end', () => !stillRunning(home), 60000);
  if (!/^\d/.test(seen)) {
    throw new Error(`${path.basename(program)} ${args.join(' ')}: its page never showed\n${output.split('\n').filter((l) => /tarvel|CONSOLE|rror/.test(l)).join('\n')}`);
  }
  return Number(seen) - start;
}

function median(list) {
  const sorted = list.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-startup-'));
  const tools = compile(work);
  const book = path.join(work, 'figures.xlsx');
  await workbook(book);
  const xserver = await x.startXvfb();
  const program = path.join(x.BUILD, 'tarvel');
  const profile = path.join(work, 'profile');
  try {
    // The first start adds the samples; the runs start from a profile past that, as a person's usually is.
    // The fifth sample's row (a PDF) is listed once they are all in.
    await timeLaunch(xserver.display, tools, program, [], profile, [...SHOWN.home, '40x50+155+760=e05853']);
    const times = { peer: [], home: [], workbook: [] };
    for (let i = 0; i < RUNS; i++) {
      times.peer.push(await timeLaunch(xserver.display, tools, tools.peer, [], path.join(work, 'peer'), SHOWN.peer));
      for (const kind of ['home', 'workbook']) {
        const home = path.join(work, `run-${i}-${kind}`);
        fs.cpSync(profile, home, { recursive: true });
        times[kind].push(await timeLaunch(xserver.display, tools, program, kind === 'workbook' ? [book] : [], home, SHOWN[kind]));
      }
    }
    const peer = median(times.peer);
    const row = (name, list, goal) => {
      const m = median(list);
      const ratio = peer ? m / peer : NaN;
      console.log(`${name.padEnd(34)} ${m.toFixed(0).padStart(6)} ms  ${ratio.toFixed(2)}x` + (goal ? `  (goal ≤ ${goal}x)` : '') +
        `   runs: ${list.map((t) => t.toFixed(0)).join(' ')}`);
    };
    console.log(`Start-up, median of ${RUNS} (ratio to the minimal WebKitGTK program):`);
    row('minimal program, page shown', times.peer);
    row('Tarvel, home page shown', times.home, 1.0);
    row('Tarvel with a workbook, grid drawn', times.workbook, 1.4);
  } finally {
    xserver.stop();
    fs.rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
})();
