'use strict';
// Tarvel installed as a desktop program: `cmake --install` into a fresh prefix puts every file where the
// freedesktop.org desktop looks for it, Debian's own validators accept the desktop entry and the AppStream
// metainfo, the shared MIME database learns the .zqu type, and the Debian package CPack builds holds the
// same files and depends only on runtime libraries. Needs a build of the program (TARVEL_BUILD or build/).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '../..');
const BUILD = process.env.TARVEL_BUILD || path.join(ROOT, 'build');
const SITE = fs.readFileSync(path.join(ROOT, 'src/core/site.h'), 'utf8');
const APP_ID = /kApplicationId = "([^"]+)"/.exec(SITE)[1];
const VERSION = /kProductVersion = "([^"]+)"/.exec(SITE)[1];
// The extensions the shell opens, from its own table.
const OPENABLE = [...fs.readFileSync(path.join(ROOT, 'src/core/content_types.cpp'), 'utf8')
  .split('kOpenable')[1].matchAll(/std::string_view\{"(\w+)"\}/g)].map((m) => m[1]);
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];

let work;
let prefix;

function run(command, args, options = {}) {
  return spawnSync(command, args, { encoding: 'utf8', ...options });
}

// Every file under `dir`, as paths relative to it.
function filesUnder(dir) {
  return fs.readdirSync(dir, { recursive: true })
    .filter((name) => !fs.statSync(path.join(dir, name)).isDirectory())
    .sort();
}

// The values of the desktop entry's main group, by key.
function desktopEntry(file) {
  const entry = {};
  let inMain = false;
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (/^\[.*\]$/.test(line)) inMain = line === '[Desktop Entry]';
    else if (inMain && line.includes('=')) entry[line.slice(0, line.indexOf('='))] = line.slice(line.indexOf('=') + 1);
  }
  return entry;
}

before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-install-'));
  prefix = path.join(work, 'prefix');
  execFileSync('cmake', ['--install', BUILD, '--prefix', prefix], { stdio: 'ignore' });
});

after(() => fs.rmSync(work, { recursive: true, force: true }));

const EXPECTED_FILES = [
  'bin/tarvel',
  `share/applications/${APP_ID}.desktop`,
  `share/metainfo/${APP_ID}.metainfo.xml`,
  `share/mime/packages/${APP_ID}.xml`,
  `share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
  ...ICON_SIZES.map((size) => `share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`),
].sort();

test('the install puts the program and its desktop files in the standard places, and nothing else', () => {
  assert.deepEqual(filesUnder(prefix), EXPECTED_FILES);
  fs.accessSync(path.join(prefix, 'bin/tarvel'), fs.constants.X_OK);
  const version = run(path.join(prefix, 'bin/tarvel'), ['--version'], { env: { PATH: '/usr/bin:/bin' } });
  assert.equal(version.status, 0);
  assert.equal(version.stdout, `Tarvel ${VERSION}\n`);
});

test('the desktop entry passes desktop-file-validate, starts the program with the files and names every type it opens', () => {
  const file = path.join(prefix, `share/applications/${APP_ID}.desktop`);
  const checked = run('desktop-file-validate', [file]);
  assert.equal(checked.status, 0, checked.stdout + checked.stderr);
  assert.equal(checked.stdout + checked.stderr, '', 'no warnings or hints either');

  const entry = desktopEntry(file);
  assert.equal(entry.Exec, 'tarvel %F');
  assert.equal(entry.Icon, APP_ID);
  // The window's class and the entry's name are the application id, so the desktop groups the window
  // under this entry.
  assert.equal(entry.StartupWMClass, APP_ID);
  assert.equal(entry.Name, 'Tarvel');

  // Every openable extension's type, as the shared MIME database (with the .zqu type added) names it.
  execFileSync('update-mime-database', [path.join(prefix, 'share/mime')]);
  const samples = path.join(work, 'by-extension');
  fs.mkdirSync(samples);
  const paths = OPENABLE.map((ext) => {
    const sample = path.join(samples, 'sample.' + ext);
    fs.copyFileSync(path.join(ROOT, ext === 'zqu' ? 'www/samples/Sample page.zqu' : 'README.md'), sample);
    return sample;
  });
  const types = execFileSync('gio', ['info', '-a', 'standard::content-type', ...paths], { env: mimeEnv(), encoding: 'utf8' })
    .match(/standard::content-type: .+/g).map((line) => line.split(': ')[1]);
  assert.equal(types.length, OPENABLE.length);
  const listed = entry.MimeType.split(';').filter(Boolean);
  const unnamed = OPENABLE.map((ext, i) => `.${ext} ${types[i]}`).filter((_, i) => !listed.includes(types[i]));
  assert.deepEqual(unnamed, [], 'types the entry does not name');
});

// The environment of a desktop that reads the shared MIME database (as GNOME's does) with the prefix's
// data folder in front of the system's.
function mimeEnv() {
  return {
    ...process.env,
    XDG_CURRENT_DESKTOP: 'GNOME',
    XDG_DATA_DIRS: `${path.join(prefix, 'share')}:/usr/share`,
    XDG_DATA_HOME: path.join(work, 'user-data'),
  };
}

test('the metainfo passes appstreamcli validate and describes this program at its version', () => {
  const file = path.join(prefix, `share/metainfo/${APP_ID}.metainfo.xml`);
  const checked = run('appstreamcli', ['validate', '--no-net', '--pedantic', file]);
  assert.equal(checked.status, 0, checked.stdout + checked.stderr);
  assert.doesNotMatch(checked.stdout, /^[EWI]:/m, 'no errors, warnings or notes');
  const xml = fs.readFileSync(file, 'utf8');
  assert.match(xml, new RegExp(`<id>${APP_ID.replace(/\./g, '\\.')}</id>`));
  assert.match(xml, new RegExp(`<launchable type="desktop-id">${APP_ID}\\.desktop</launchable>`));
  assert.match(xml, new RegExp(`<release version="${VERSION.replace(/\./g, '\\.')}"`));
});

test('the shared MIME database of the prefix knows a .zqu by its name and by its content', () => {
  execFileSync('update-mime-database', [path.join(prefix, 'share/mime')]);
  const dir = path.join(work, 'zqu');
  fs.mkdirSync(dir);
  const page = fs.readFileSync(path.join(ROOT, 'www/samples/Sample page.zqu'));
  // A plain ZIP whose first entry is not the package's "mimetype" entry.
  const zip = Buffer.concat([Buffer.from('PK\x03\x04', 'latin1'), page.subarray(4, 30), Buffer.from('notes.md'), page.subarray(39)]);
  const cases = [
    ['Plans.zqu', page, 'application/vnd.zq.universal+zip'],
    ['PLANS.ZQU', page, 'application/vnd.zq.universal+zip'],
    ['plans-without-extension', page, 'application/vnd.zq.universal+zip'],
    ['archive-without-extension', zip, 'application/zip'],
  ];
  for (const [name, bytes, type] of cases) {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    const queried = run('xdg-mime', ['query', 'filetype', file], { env: mimeEnv() });
    assert.equal(queried.stdout.trim(), type, name);
  }
});

// A PNG's width and height, from its header.
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('the icons are drawn at the size their folder names', () => {
  for (const size of ICON_SIZES) {
    assert.deepEqual(pngSize(path.join(prefix, `share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`)), [size, size]);
  }
  const svg = fs.readFileSync(path.join(prefix, `share/icons/hicolor/scalable/apps/${APP_ID}.svg`), 'utf8');
  assert.match(svg, /^<svg [^>]*viewBox="0 0 64 64"/);
});

test('the Debian package holds the installed files under /usr and depends only on runtime libraries', () => {
  const out = path.join(work, 'package');
  execFileSync('cpack', ['-G', 'DEB', '-B', out, '--config', path.join(BUILD, 'CPackConfig.cmake')], { stdio: 'ignore' });
  const debs = fs.readdirSync(out).filter((name) => name.endsWith('.deb'));
  assert.equal(debs.length, 1, debs.join(' '));
  const deb = path.join(out, debs[0]);
  const field = (name) => execFileSync('dpkg-deb', ['-f', deb, name], { encoding: 'utf8' }).trim();
  assert.equal(field('Package'), 'tarvel');
  assert.equal(field('Version'), VERSION);
  assert.match(debs[0], new RegExp(`^tarvel_${VERSION.replace(/\./g, '\\.')}_\\w+\\.deb$`));

  const depends = field('Depends').split(/,\s*/).map((d) => d.split(' ')[0]);
  for (const library of ['libwebkitgtk-6.0-4', 'libgtk-4-1', 'libc6']) assert.ok(depends.includes(library), library);
  assert.deepEqual(depends.filter((d) => /-dev$|^cmake$|^nodejs$|^npm$|^chromium/.test(d)), [], 'no build or test tools');

  const listed = execFileSync('dpkg-deb', ['-c', deb], { encoding: 'utf8' }).split('\n').filter((line) => /^-/.test(line))
      .map((line) => line.split(/\s+/).slice(5).join(' ').replace(/^\.\/usr\//, '')).sort();
  assert.deepEqual(listed, EXPECTED_FILES);
});
