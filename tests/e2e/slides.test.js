'use strict';
// The presentations' main path in the real program: the sample talk of the first start, opened from the
// home page, takes a new slide with a title typed into its placeholder and Ctrl+S, and after a restart is
// found again with that slide and title, in the appearance chosen before. The sample is photographed light
// and dark, while typing, and the presentations list too.
// Another build of the program can be tested with TARVEL_BUILD=<build folder>.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const x = require('./x-session.js');

const SHOTS = path.join(x.ROOT, 'test-results');
// Window pixels (the window's page starts under its menu bar).
const PRESENTATIONS_FILTER = [576, 417];  // the home page's "Presentations" filter
const FIRST_ROW = [271, 518];             // the first file listed under it
const MANAGE = [1097, 464];               // "Manage presentations ›" beside the list's heading
const MORE = [1198, 50];                  // the editor's More button
const APPEARANCE = [594, 378];            // More › "Appearance: … (tap to change)"
const STAGE = [700, 400];                 // on the stage, clear of the sample's text
const SIXTH_THUMB = [161, 680];           // inside the sixth thumbnail, clear of its text
const SLIDE_BG = 'F2F7F9';                // the sample's theme (Ward) background
const SIDE_LIGHT = 'F7F8FB';              // the thumbnail column's own colour, light
const SIDE_DARK = '1B2742';               // and dark
const BELOW_THUMBS = [40, 700];           // the thumbnail column under five thumbnails
const LIST_ROW = [366, 390];              // the first row of the presentations list
const SAMPLE = 'dsample1deck';
const TYPED = 'Typed in WebKit';

let xserver;
let home;
let files;

function xdo(...args) {
  x.xdotool(xserver.display, ...args);
}

function click([px, py]) {
  xdo('mousemove', String(px), String(py), 'click', '1');
}

function launch(args) {
  return x.launchProgram(xserver.display, home, files, args);
}

function shot(name) {
  return x.screenshot(xserver.display, path.join(SHOTS, name));
}

function colourAt(file, [px, py]) {
  return x.pixel(file, px, py);
}

// The colours of one row or column of a picture, "RRGGBB" each.
function line(file, region) {
  const out = require('node:child_process').execFileSync('convert', [file, '-crop', region, '-depth', '8', 'txt:-'], { encoding: 'utf8' });
  return [...out.matchAll(/#([0-9A-F]{6})/gi)].map((m) => m[1].toUpperCase());
}

// Where the slide on the stage lies in the window, found from its background colour: the longest run of it
// along a row near the slide's foot (clear of text; thumbnails and theme cards have the colour too, in
// shorter runs) and the first of it down the column through `inside`.
function slideBox(file, [px, py]) {
  const row = line(file, `1600x1+0+${py + 250}`);
  let best = { start: -1, length: 0 };
  for (let x = 0, start = 0; x <= row.length; x++) {
    if (row[x] === SLIDE_BG) continue;
    if (x - start > best.length) best = { start, length: x - start };
    start = x + 1;
  }
  const top = line(file, `1x1000+${px}+0`).indexOf(SLIDE_BG);
  return { left: best.start, top, scale: best.length / 960 };
}

// The darkest grey (0 black … 1 white) in the title box of the slide on the stage: the theme's dark title
// colour when a title is typed there, only the prompt's light grey when it is empty.
function darkestInTitle(file, slide) {
  const s = slide.scale;
  const region = `${Math.round(540 * s)}x${Math.round(70 * s)}+${Math.round(slide.left + 60 * s)}+${Math.round(slide.top + 42 * s)}`;
  const out = require('node:child_process').execFileSync('convert', [file, '-crop', region, '-colorspace', 'Gray', '-format', '%[fx:minima]', 'info:'],
    { encoding: 'utf8' });
  return Number(out);
}

// Whether any file under dir holds the text (in one-byte or two-byte characters).
function storedSomewhere(dir, text) {
  const wanted = [Buffer.from(text, 'latin1'), Buffer.from(text, 'utf16le')];
  const walk = (d) => fs.readdirSync(d, { withFileTypes: true }).some((e) => {
    const full = path.join(d, e.name);
    if (e.isDirectory()) return walk(full);
    if (!e.isFile()) return false;
    const bytes = fs.readFileSync(full);
    return wanted.some((w) => bytes.includes(w));
  });
  return walk(dir);
}

before(async () => {
  xserver = await x.startXvfb();
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-slides-e2e-'));
  files = path.join(home, 'files');
  fs.mkdirSync(files, { recursive: true });
});

after(() => {
  xserver.stop();
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

// From the home page (its samples added) to the sample talk in the editor.
async function openSample(run) {
  await x.waitFor('the home page', () => x.shownPages(run).includes('index.html'), 60000);
  await x.sleep(5000);
  click(PRESENTATIONS_FILTER);
  await x.sleep(1000);
  click(FIRST_ROW);
  await x.waitFor('the sample in the editor', () => x.shownPages(run).includes('slides/editor.html?id=' + SAMPLE), 20000);
  await x.sleep(3000);
}

async function more(item) {
  click(MORE);
  await x.sleep(800);
  click(item);
  await x.sleep(800);
}

test('the sample talk opens from the home page, takes a slide and Ctrl+S, and is the same after a restart', async (t) => {
  const first = launch([]);
  t.after(() => first.child.exitCode === null && first.child.kill('SIGKILL'));
  await openSample(first);
  const light = shot('e2e-slides-sample-light.png');
  assert.equal(colourAt(light, STAGE), SLIDE_BG, 'the first slide is on the stage');
  assert.equal(colourAt(light, SIXTH_THUMB), SIDE_LIGHT, 'five slides, no sixth thumbnail');

  xdo('key', 'ctrl+m');
  await x.sleep(800);
  // The new slide's title placeholder: typed into where it is drawn, then left with Esc.
  const fresh = shot('e2e-slides-new-slide.png');
  const slide = slideBox(fresh, STAGE);
  assert.ok(slide.left > 0 && slide.top > 0 && slide.scale > 0.4, 'the slide is on the stage: ' + JSON.stringify(slide));
  // The new slide may reach the screen a moment after the key: until then the first slide's title shows.
  await x.waitFor('the new slide with only the prompt in its title box',
    () => darkestInTitle(shot('e2e-slides-new-slide.png'), slide) > 0.45, 10000);
  const titleAt = [Math.round(slide.left + 300 * slide.scale), Math.round(slide.top + 80 * slide.scale)];
  xdo('mousemove', String(titleAt[0]), String(titleAt[1]), 'click', '--repeat', '2', '--delay', '80', '1');
  await x.sleep(800);
  xdo('type', '--delay', '40', TYPED);
  await x.sleep(800);
  shot('e2e-slides-typing.png');
  xdo('key', 'Escape');
  await x.sleep(500);
  await x.waitFor('the typed title drawn in the title colour', () => darkestInTitle(shot('e2e-slides-typed.png'), slide) < 0.4, 10000);
  xdo('key', 'ctrl+s');
  await x.sleep(1500);
  const added = shot('e2e-slides-sample-added.png');
  assert.equal(colourAt(added, SIXTH_THUMB), SLIDE_BG, 'a sixth thumbnail');

  await more(APPEARANCE);  // automatic → light
  await more(APPEARANCE);  // light → dark
  xdo('key', 'Page_Up');
  await x.sleep(800);
  const dark = shot('e2e-slides-sample-dark.png');
  assert.equal(colourAt(dark, STAGE), SLIDE_BG, 'the slide keeps its own colours');
  assert.equal(colourAt(dark, BELOW_THUMBS), SIDE_DARK, 'the page around it is dark');

  const win = x.visibleWindows(xserver.display, 'Tarvel')[0];
  x.requestClose(xserver.display, win);
  assert.equal(await first.exit, 0);

  // After a restart the talk has its sixth slide, and the page is still dark.
  const second = launch([]);
  t.after(() => second.child.exitCode === null && second.child.kill('SIGKILL'));
  await x.waitFor('the home page', () => x.shownPages(second).includes('index.html'), 60000);
  await x.sleep(3000);
  click(PRESENTATIONS_FILTER);
  await x.sleep(1000);
  click(MANAGE);
  await x.waitFor('the presentations list', () => x.shownPages(second).includes('slides/index.html'), 20000);
  await x.sleep(2000);
  shot('e2e-slides-list-dark.png');
  click(LIST_ROW);
  await x.waitFor('the sample again', () => x.shownPages(second).includes('slides/editor.html?id=' + SAMPLE), 20000);
  await x.sleep(3000);
  const again = shot('e2e-slides-sample-again.png');
  assert.equal(colourAt(again, SIXTH_THUMB), SLIDE_BG, 'the added slide was kept');
  assert.ok(storedSomewhere(home, TYPED), 'the typed title is in the stored presentation');
  xdo('key', 'Page_Down');
  await x.sleep(800);
  await x.waitFor('the typed title on its slide after the restart',
    () => darkestInTitle(shot('e2e-slides-typed-again.png'), slide) < 0.4, 10000);
  assert.equal(colourAt(again, BELOW_THUMBS), SIDE_DARK, 'still dark');
  x.requestClose(xserver.display, x.visibleWindows(xserver.display, 'Tarvel')[0]);
  assert.equal(await second.exit, 0);
});
