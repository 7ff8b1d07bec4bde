'use strict';
// PowerPoint files in the pages: a corpus deck chosen on the list opens in the editor and goes out again
// through Save to Files into its kept original with every part as it was; metafile and TIFF pictures
// decode in the page; bad files are refused with a sentence; and the first slides of five corpus decks are
// drawn here and by LibreOffice side by side, the pictures kept in test-results/ and their difference printed.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const JSZip = require('jszip');
const { startProfiles, readStore } = require('./profile.js');
const { ready } = require('./slides-kit.js');
const { tempFiles, alertText } = require('./list-kit.js');
const { SOFFICE, sofficePresent } = require('../node/soffice.js');

const ROOT = path.resolve(__dirname, '../..');
const SHOTS = path.join(ROOT, 'test-results');
const CORPUS = path.resolve(ROOT, '../shared/corpus');
const corpus = (rel) => path.join(CORPUS, rel);

let profiles;
let files;
before(async () => {
  profiles = await startProfiles();
  files = tempFiles('tarvel-slides-pptx-');
  fs.mkdirSync(SHOTS, { recursive: true });
});
after(() => {
  files.remove();
  return profiles && profiles.close();
});

async function listPage() {
  const got = await profiles.fresh(null, (c) => c.addInitScript(() => localStorage.setItem('zq-samples', '1')));
  await got.page.goto(profiles.base + '/slides/index.html');
  await got.page.waitForFunction(() => window.ZQ && ZQ.slideList);
  return got;
}

async function partsOf(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  const out = new Map();
  for (const name of Object.keys(zip.files)) if (!zip.files[name].dir) out.set(name, Buffer.from(await zip.file(name).async('uint8array')));
  return out;
}

test('a corpus deck opens from the list in the editor and Save to Files gives back its original, part for part', async () => {
  const { context, page } = await listPage();
  await page.locator('#fileIn').setInputFiles(files.copy(corpus('pptx/poi_layouts_10_slides.pptx'), 'Layouts.pptx'));
  await page.waitForURL(/editor\.html\?id=/, { timeout: 30000 });
  await ready(page);
  assert.deepEqual(await page.evaluate(() => [ZQSlides.deck.slides.length, ZQSlides.deck.theme.key, document.querySelectorAll('#thumbs .thumb').length]), [10, 'imported', 10]);
  assert.match(await page.locator('#stageSlide').innerText(), /Centered Title/);
  const docs = await readStore(page, 'zq-slides', 'docs');
  assert.deepEqual([docs[0].name, docs[0].srcName, docs[0].slides], ['Layouts', 'Layouts.pptx', 10]);
  // A fresh page: the original comes from the store, not from memory.
  await page.reload();
  await ready(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bFiles')]);
  assert.equal(download.suggestedFilename(), 'Layouts.pptx');
  const before = await partsOf(fs.readFileSync(corpus('pptx/poi_layouts_10_slides.pptx')));
  const out = await partsOf(fs.readFileSync(await download.path()));
  assert.deepEqual([...out.keys()].sort(), [...before.keys()].sort());
  for (const [name, bytes] of before) assert.ok(bytes.equals(out.get(name)), name + ' is as it was');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('metafile and TIFF pictures decode in the page; an object whose picture is only vector drawing stays a labelled frame', async () => {
  const { context, page } = await listPage();
  const b64 = (rel) => fs.readFileSync(corpus(rel)).toString('base64');
  const sizes = await page.evaluate(async ([tif, emf, wrench]) => {
    const bytes = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));
    const size = (url) => new Promise((resolve) => {
      if (!url) return resolve(null);
      const img = new Image();
      img.onload = () => resolve([url.split(';')[0], img.naturalWidth, img.naturalHeight]);
      img.onerror = () => resolve('broken');
      img.src = url;
    });
    return [await size(ZQ.tiffToDataUrl(bytes(tif))), await size(await ZQ.metafileToDataUrl(bytes(emf))), await ZQ.metafileToDataUrl(bytes(wrench))];
  }, [b64('pictures/poi_testtiff_lzw_rgb.tif'), b64('pictures/docx4j_gradient.emf'), b64('pictures/poi_wrench.emf')]);
  assert.deepEqual(sizes, [['data:image/png', 640, 400], ['data:image/jpeg', 257, 61], null], 'the two halves of the gradient side by side; a vector drawing gives nothing');
  const kinds = await page.evaluate(async (deck) => {
    const got = await ZQSlides.importPptx({ name: 'a.pptx', bytes: Uint8Array.from(atob(deck), (c) => c.charCodeAt(0)) });
    return got.deck.slides.flatMap((s) => s.els).filter((e) => e.type === 'frame').map((e) => (e.preview.els ? 'picture' : e.preview.label));
  }, b64('pptx/poi_PPTWithAttachments.pptm'));
  // The pictures PowerPoint keeps of these objects are metafiles of vector records only.
  assert.deepEqual(kinds, ['Embedded object', 'Embedded object', 'Embedded object', 'Embedded object', 'Embedded object']);
  await context.close();
});

test('bad files are refused with a plain sentence and nothing is stored', async () => {
  const { context, page } = await listPage();
  const cases = [
    ['Notes.pptx', Buffer.from('plain words'), 'This file is not a PowerPoint .pptx file.'],
    ['Cut.pptx', fs.readFileSync(corpus('pptx/poi_layouts_10_slides.pptx')).subarray(0, 5000), 'This PowerPoint file is damaged and can’t be opened'],
    ['Old.pptx', Buffer.concat([Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]), Buffer.alloc(512)]), 'This is an older PowerPoint file (.ppt). Open it in PowerPoint or Keynote and save it as .pptx first.'],
  ];
  for (const [name, bytes, sentence] of cases) {
    await page.locator('#fileIn').setInputFiles(files.write(name, bytes));
    assert.equal(await alertText(page), 'Could not open ' + name + ': ' + sentence);
  }
  assert.deepEqual(await readStore(page, 'zq-slides', 'docs'), []);
  assert.deepEqual(await readStore(page, 'zq-slides', 'src'), []);
  await context.close();
});

// ---- drawn here and by LibreOffice ----

const DECKS = ['poi_layouts_10_slides.pptx', 'poi_backgrounds.pptx', 'poi_shapes_custgeom.pptx', 'pypptx_shp-groupshape.pptx', 'poi_54542_cropped_bitmap.pptx'];

function rmse(a, b, diffOut, tmp) {
  const soft = (f) => {
    const out = path.join(tmp, 'soft-' + path.basename(f));
    execFileSync('convert', [f, '-shave', '2x2', '-blur', '0x1.5', out]);
    return out;
  };
  const run = spawnSync('compare', ['-metric', 'RMSE', soft(a), soft(b), diffOut], { encoding: 'utf8' });
  const m = /\(([\d.e-]+)\)/.exec(run.stderr);
  if (!m) throw new Error('compare said: ' + run.stderr);
  return Number(m[1]);
}

test('the first slides of five corpus decks drawn here and by LibreOffice, side by side', { skip: !sofficePresent() && 'soffice is not installed' }, async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pptx-draw-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-lo-profile-'));
  try {
    const copies = DECKS.map((d) => files.copy(corpus('pptx/' + d), d));
    execFileSync(SOFFICE, ['--headless', '--norestore', '-env:UserInstallation=file://' + profile, '--convert-to', 'pdf', '--outdir', tmp, ...copies],
      { stdio: 'ignore', timeout: 600000 });
    const { context, page } = await listPage();
    const report = [];
    for (const name of DECKS) {
      const width = 960;
      const size = await page.evaluate(async ([b64, width]) => {
        const got = await ZQSlides.importPptx({ name: 'x.pptx', bytes: Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)) });
        ZQSlides.deck = got.deck;
        document.body.innerHTML = '';
        document.body.style.margin = '0';
        const box = ZQSlides.scaledSlide(got.deck.slides[0], width, 'static');
        box.id = 'shot';
        document.body.appendChild(box);
        await document.fonts.ready;
        await Promise.all(Array.from(document.images).map((i) => i.decode().catch(() => {})));
        return { w: got.deck.w, h: got.deck.h };
      }, [fs.readFileSync(corpus('pptx/' + name)).toString('base64'), width]);
      const height = Math.round(width * size.h / size.w);
      const stem = name.replace(/\.pptx$/, '');
      const ours = path.join(SHOTS, 'slides-pptx-' + stem + '-ours.png');
      await page.locator('#shot').screenshot({ path: ours });
      execFileSync('convert', [ours, '-resize', width + 'x' + height + '!', ours]);
      const lo = path.join(SHOTS, 'slides-pptx-' + stem + '-libreoffice.png');
      execFileSync('pdftoppm', ['-png', '-f', '1', '-l', '1', '-scale-to-x', String(width), '-scale-to-y', String(height), '-singlefile',
        path.join(tmp, stem + '.pdf'), lo.replace(/\.png$/, '')]);
      const both = path.join(SHOTS, 'slides-pptx-' + stem + '-side-by-side.png');
      execFileSync('convert', [ours, lo, '+append', both]);
      const diff = rmse(ours, lo, path.join(SHOTS, 'slides-pptx-' + stem + '-difference.png'), tmp);
      report.push([name, diff]);
    }
    console.log('first slides, drawn here against LibreOffice (RMSE, 0 is the same):\n' + report.map(([n, d]) => '  ' + n + '  ' + d.toFixed(3)).join('\n'));
    // A blank or misplaced drawing differs by far more than fonts and anti-aliasing do.
    for (const [name, d] of report) assert.ok(d < 0.2, name + ' differs by ' + d.toFixed(3));
    await context.close();
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
