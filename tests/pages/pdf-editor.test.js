'use strict';
// The PDF editor page as a reader: the sample PDF the home page adds opens with its mark-ups, in light and
// dark (screenshots kept under test-results/); a 2,000-page PDF opens at once and draws only what is near
// the screen; zoom; the finished PDF shared from the title bar; a missing PDF; the search text read once
// the pages show.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { PDFDocument, PDFName, StandardFonts, PageSizes } = require('pdf-lib');
const { startProfiles, readStore } = require('./profile.js');
const K = require('./pdf-kit.js');

const SHOTS = path.resolve(__dirname, '../../test-results/pdf');

let profiles;
let tmp;
before(async () => {
  profiles = await startProfiles();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pdfeditor-'));
  fs.mkdirSync(SHOTS, { recursive: true });
});
after(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
  return profiles && profiles.close();
});

// A PDF of `n` Letter pages, each saying its number; page `big` (1-based) is A3.
async function longPdf(n, big) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= n; i++) {
    const p = doc.addPage(i === big ? PageSizes.A3 : PageSizes.Letter);
    p.drawText('Page ' + i + ' of ' + n, { x: 72, y: p.getHeight() - 100, size: 28, font });
  }
  return Buffer.from(await doc.save({ useObjectStreams: true }));
}

const layered = (page) => page.evaluate(() => [...document.querySelectorAll('.pv-page')].filter((p) => p.querySelector('.pv-leaf')).map((p) => Number(p.dataset.i)));

test('the sample PDF the home page adds opens with its highlight and note, in light and dark', async () => {
  const { context, page } = await profiles.fresh('/index.html');
  await page.waitForFunction(() => localStorage.getItem('zq-samples'));
  await page.goto(profiles.base + '/pdf/index.html');
  const row = page.locator('#list .row', { hasText: 'RE Zivare sample' });
  await row.waitFor();
  assert.match(await row.locator('.meta').textContent(), /^3 pages · 2 mark-ups · /);
  await page.screenshot({ path: path.join(SHOTS, 'pdf-list-light.png') });
  await page.evaluate(() => ZQ.theme.set('dark'));
  await page.screenshot({ path: path.join(SHOTS, 'pdf-list-dark.png') });
  await page.evaluate(() => ZQ.theme.set('light'));

  await row.locator('.name').click();
  await page.waitForURL(/\/pdf\/editor\.html\?id=dsample1pdf$/);
  await page.locator('.pv-page.drawn').first().waitFor();
  assert.equal(await page.locator('#docName').textContent(), 'RE Zivare sample');
  assert.equal(await page.title(), 'RE Zivare sample');
  assert.equal(await page.locator('#pgind').textContent(), '1 / 3');
  assert.equal(await page.locator('.pv-page').count(), 3);
  // The highlight is blended into the page; the note's icon sits over it.
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-mul rect').getAttribute('fill'), '#ffd43b');
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-ann > g').getAttribute('transform'), 'translate(500 120)');
  // The page shows ink: not all of the first page is white.
  const inked = await page.evaluate(() => {
    const c = document.querySelector('.pv-page[data-i="0"] canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let dark = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] < 128) dark++;
    return [c.width > 500, dark > 500];
  });
  assert.deepEqual(inked, [true, true]);
  await page.screenshot({ path: path.join(SHOTS, 'pdf-sample-light.png') });
  await page.evaluate(() => ZQ.theme.set('dark'));
  await page.screenshot({ path: path.join(SHOTS, 'pdf-sample-dark.png') });
  await page.evaluate(() => ZQ.theme.set('light'));

  // Share hands over the finished PDF with its highlight drawn and its note as a comment.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bShare')]);
  assert.equal(download.suggestedFilename(), 'RE Zivare sample.pdf');
  const file = path.join(tmp, 'sample.pdf');
  await download.saveAs(file);
  assert.equal(K.pdfinfo(file).pages, 3);
  assert.match(K.run('qpdf', ['--show-npages', file]), /^3/);
  const shared = await PDFDocument.load(fs.readFileSync(file));
  const annots = shared.getPage(0).node.Annots();
  const subtypes = annots ? annots.asArray().map((ref) => String(shared.context.lookup(ref).get(PDFName.of('Subtype')))) : [];
  assert.ok(subtypes.includes('/Text'), 'the note is a comment: ' + subtypes);
  await page.click('#bBack');
  await page.waitForURL(/\/pdf\/index\.html$/);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a 2,000-page PDF opens at once, draws only the pages near the screen, and a larger page grows when shown', async () => {
  const file = path.join(tmp, 'Long.pdf');
  fs.writeFileSync(file, await longPdf(2000, 1201));
  const { context, page } = await K.enginePage(profiles);
  await page.setInputFiles('#fileIn', file);
  await page.waitForURL(/\/pdf\/editor\.html\?id=/, { timeout: 30000 });
  const started = Date.now();
  await page.locator('.pv-page.drawn').first().waitFor({ timeout: 20000 });
  const firstDrawn = Date.now() - started;
  assert.ok(firstDrawn < 8000, 'the first page was drawn ' + firstDrawn + ' ms after the editor opened');
  assert.equal(await page.locator('.pv-page').count(), 2000);
  assert.equal(await page.locator('#pgind').textContent(), '1 / 2000');
  assert.ok((await layered(page)).length <= 8, 'layers only near the screen: ' + await layered(page));

  // Page 1000 is drawn once scrolled to; the first pages lose their layers.
  await page.evaluate(() => { document.getElementById('view').scrollTop = document.querySelector('.pv-page[data-i="999"]').offsetTop - 10; });
  await page.locator('.pv-page[data-i="999"].drawn').waitFor({ timeout: 20000 });
  assert.equal(await page.locator('#pgind').textContent(), '1000 / 2000');
  const near = await layered(page);
  assert.ok(!near.includes(0) && near.includes(999) && near.length <= 12, 'layers now: ' + near);

  // Page 1201 is A3: its placeholder had the first page's size until it came near.
  const heightOf = (i) => page.evaluate((k) => document.querySelector('.pv-page[data-i="' + k + '"]').getBoundingClientRect().height, i);
  const letter = await heightOf(1199);
  await page.evaluate(() => { document.getElementById('view').scrollTop = document.querySelector('.pv-page[data-i="1199"]').offsetTop - 10; });
  await page.locator('.pv-page[data-i="1200"].drawn').waitFor({ timeout: 20000 });
  // Scrolled to 10 px above the page: it stays 10 px under the view's top edge.
  const readingTop = await page.evaluate(() => document.querySelector('.pv-page[data-i="1199"]').getBoundingClientRect().top -
    document.getElementById('view').getBoundingClientRect().top);
  assert.ok(Math.abs(await heightOf(1200) / letter - 1190.55 / 792) < 0.01, 'the A3 page took its own size');
  assert.ok(Math.abs(readingTop - 10) < 2, 'the page being read stays put: ' + readingTop);
  const rec = (await readStore(page, 'zq-pdf', 'docs'))[0];
  assert.deepEqual([rec.pages, rec.text], [2000, ''], 'the text of a long PDF waits for the editor');
  let withText = rec;
  for (let waited = 0; !withText.text && waited < 30000; waited += 500) {
    await page.waitForTimeout(500);
    withText = (await readStore(page, 'zq-pdf', 'docs'))[0];
  }
  assert.match(withText.text, /^Page 1 of 2000\nPage 2 of 2000\n/);
  assert.equal(withText.updated, rec.updated, 'reading the text does not count as a change');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('zoom in, out and back to the width; the keyboard does the same', async () => {
  const { context, page } = await K.enginePage(profiles);
  await page.setInputFiles('#fileIn', K.corpusPdfs().find((c) => c.rel === 'pdf/pdfjs_rotation_mixed.pdf').file);
  await page.waitForURL(/\/pdf\/editor\.html/);
  await page.locator('.pv-page.drawn').first().waitFor();
  const width = () => page.evaluate(() => document.querySelector('.pv-page').getBoundingClientRect().width);
  const label = () => page.locator('#zoomN').textContent();
  const fitted = await width();
  // The widest page (the second, turned to landscape: 792 pt) fits the view less 14 px a side; the label
  // gives the zoom as a share of real size (96 px an inch).
  const fit = (await page.evaluate(() => document.getElementById('view').clientWidth) - 28) / 792;
  assert.ok(Math.abs(fitted - 612 * fit) < 1, 'fits the width: ' + fitted);
  assert.equal(await label(), Math.round(fit * 75) + '%');
  await page.click('#bZoomIn');
  assert.ok(Math.abs(await width() / fitted - 1.25) < 0.01);
  await page.keyboard.press('Control+-');
  await page.keyboard.press('Control+-');
  assert.ok(Math.abs(await width() / fitted - 0.8) < 0.01);
  await page.locator('.pv-page.drawn').first().waitFor();
  await page.click('#zoomN');
  assert.ok(Math.abs(await width() - fitted) < 1);
  await context.close();
});

test('the reader shows form fields with the values the file holds', async () => {
  const { context, page } = await K.enginePage(profiles);
  await page.setInputFiles('#fileIn', K.corpusPdfs().find((c) => c.rel === 'pdf/pdflib_fancy_fields_acroform.pdf').file);
  await page.waitForURL(/\/pdf\/editor\.html/);
  await page.locator('.pv-page[data-i="0"].drawn').waitFor();
  // Dark pixels inside the "First Name" field, whose value is "Cedar".
  const inked = await page.evaluate(async () => {
    const id = new URLSearchParams(location.search).get('id');
    const key = (await ZQ.docs.get(id)).srcs[0];
    const field = (await ZQ.pdf.fields(key, 0)).find((f) => f.name === 'First Name 🚀');
    const canvas = document.querySelector('.pv-page[data-i="0"] canvas');
    const k = canvas.width / (await ZQ.pdf.baseSize({ s: key, i: 0 })).w;
    const [x, y, w, h] = field.rect.map((v) => Math.round(v * k));
    const d = canvas.getContext('2d').getImageData(x, y, w, h).data;
    let dark = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] < 300) dark++;
    return dark;
  });
  assert.ok(inked > 20, 'the value is drawn: ' + inked + ' dark pixels');
  await context.close();
});

test('an editor address for a PDF that is not there says so and goes back to the list', async () => {
  const { context, page } = await K.enginePage(profiles);
  await page.goto(profiles.base + '/pdf/editor.html?id=dmissing');
  await page.locator('.sheet .msg').waitFor();
  assert.equal(await page.locator('.sheet .msg').textContent(), 'This PDF was not found.');
  await page.locator('.sheet button', { hasText: 'OK' }).click();
  await page.waitForURL(/\/pdf\/index\.html$/);
  // A list record whose original is gone.
  await page.evaluate(async () => {
    await ZQ.docs.save({ id: 'dgone', name: 'Gone', pages: 1, srcs: ['sgone'] });
    await ZQ.edits.put('dgone', { pages: [{ u: 'p', s: 'sgone', i: 0, r: 0 }], ann: {}, forms: {}, imgs: {}, srcs: {} });
  });
  await page.goto(profiles.base + '/pdf/editor.html?id=dgone');
  await page.locator('.sheet .msg').waitFor();
  assert.equal(await page.locator('.sheet .msg').textContent(), 'Could not open this PDF: The original file of this PDF is missing.');
  await context.close();
});
