'use strict';
// Bad input to the PDF editor's tools, each answered by a plain sentence or a sound result with nothing
// lost: a "picture" that is not one, a text box of 100,000 characters, and an edit record whose mark-ups
// hang on pages that are gone or are not mark-ups at all.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startProfiles } = require('./profile.js');
const K = require('./pdf-kit.js');
const M = require('./pdf-markup-kit.js');

const STORY = 'pdf/pdfjs_page_with_number_17pages.pdf';

let profiles;
let tmp;
before(async () => {
  profiles = await startProfiles();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pdfinput-'));
});
after(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
  return profiles && profiles.close();
});

async function share(page, name) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bShare')]);
  const out = path.join(tmp, name);
  await download.saveAs(out);
  return out;
}

test('a signature picture that is not a picture, and a picture that is, from the picture button', async () => {
  const { context, page, id } = await M.openCorpus(profiles, STORY);
  const fake = path.join(tmp, 'signature.png');
  fs.writeFileSync(fake, 'This is a letter, not a picture.\n');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('.tb[data-tool="image"]')]);
  await chooser.setFiles(fake);
  await page.locator('.sheet .msg', { hasText: 'Could not read that picture.' }).waitFor();
  await page.locator('.sheet button', { hasText: 'OK' }).click();
  assert.equal(await page.locator('#state').textContent(), '', 'nothing changed');
  assert.ok(await page.locator('.tb[data-tool="read"].on').isVisible());

  // A TIFF scan from the corpus is a picture the web view cannot decode: the same sentence.
  const [tiff] = await Promise.all([page.waitForEvent('filechooser'), page.click('.tb[data-tool="image"]')]);
  await tiff.setFiles(path.join(K.CORPUS, 'pictures', 'poi_testtiff_lzw_rgb.tif'));
  await page.locator('.sheet .msg', { hasText: 'Could not read that picture.' }).waitFor();
  await page.locator('.sheet button', { hasText: 'OK' }).click();

  // A photograph 1200 by 800 px is placed at half its size in points (450 by 300), kept on the page.
  const photo = path.join(tmp, 'photo.jpg');
  fs.writeFileSync(photo, Buffer.from(await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 1200;
    c.height = 800;
    const ctx = c.getContext('2d');
    ctx.fillStyle = '#3a7';
    ctx.fillRect(0, 0, 1200, 800);
    return c.toDataURL('image/jpeg', 0.8).split(',')[1];
  }), 'base64'));
  const [again] = await Promise.all([page.waitForEvent('filechooser'), page.click('.tb[data-tool="image"]')]);
  await again.setFiles(photo);
  await page.waitForFunction(() => document.body.classList.contains('t-place'));
  await page.mouse.click(...await M.screenAt(page, 0, 590, 100));
  await page.locator('.pv-page[data-i="0"] .pv-ann image').waitFor();
  await M.saveNow(page);
  const { edits } = await M.records(page, id);
  const img = edits.ann[edits.pages[0].u][0];
  assert.deepEqual([img.w, img.h], [450, 300]);
  assert.deepEqual([img.x, img.y], [612 - 450, 0], 'shifted to stay on the page');
  assert.equal(img.sig, false);
  assert.match(edits.imgs[img.img], /^data:image\/jpeg;base64,/);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a text box of 100,000 characters is kept whole, saved, drawn and written into a sound PDF', async () => {
  const { context, page, id } = await M.openCorpus(profiles, STORY);
  const words = [];
  for (let k = 0; words.join(' ').length < 100000; k++) words.push('word' + k);
  const text = words.join(' ').slice(0, 100000);
  await page.keyboard.press('t');
  await page.mouse.click(...await M.screenAt(page, 0, 60, 60));
  await page.locator('.sheet textarea').fill(text);
  await page.locator('.sheet .btn.primary', { hasText: 'Add' }).click();
  await page.locator('.pv-page[data-i="0"] .pv-ann text').first().waitFor();
  await M.saveNow(page);
  const { edits, rec } = await M.records(page, id);
  const box = edits.ann[edits.pages[0].u][0];
  assert.equal(box.text.length, 100000);
  assert.equal(box.text, text);
  assert.ok(box.w <= 420 && box.w >= 20, 'the box is no wider than 420: ' + box.w);
  assert.equal(rec.marks, 1);

  const out = await share(page, 'long.pdf');
  K.run('qpdf', ['--check', out]);
  assert.equal(K.pdfinfo(out).pages, 17);
  assert.match(K.pdftotext(out)[0], /^word0 word1 word2/m);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('an edit record whose mark-ups hang on pages that are gone opens, saves and shares; nothing of it is lost', async () => {
  const { context, page, id } = await M.openCorpus(profiles, STORY);
  // The first two pages are kept; mark-ups hang on a page entry that is gone, and one list is not a list.
  await page.evaluate(async (k) => {
    const e = await ZQ.edits.get(k);
    e.pages = e.pages.slice(0, 2);
    e.ann[e.pages[0].u] = [
      { id: 'a1', t: 'rect', x: 40, y: 40, w: 100, h: 60, c: '#e5332a', lw: 2 },
      null,
      'not a mark-up',
      { id: 'a2', t: 'hl', rects: 'nowhere', c: '#ffd400' },
      { id: 'a3', t: 'comet', x: 1 },
    ];
    e.ann.pgone = [{ id: 'a4', t: 'note', x: 10, y: 10, text: 'left behind', c: '#ffb000' }];
    e.ann[e.pages[1].u] = { t: 'ink' };
    await ZQ.edits.put(k, e);
  }, id);
  await page.reload();
  await M.ready(page);
  assert.equal(await page.locator('.pv-page').count(), 2);
  assert.equal(await page.locator('#pgind').textContent(), '1 / 2');
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-ann rect').count(), 1);

  // The eraser and a new mark-up work among what could be read.
  await page.keyboard.press('o');
  await page.mouse.click(...await M.screenAt(page, 0, 300, 300));
  await page.keyboard.press('e');
  const z = await M.zoomOf(page);
  const at = await M.screenAt(page, 0, 30, 70);
  await M.drag(page, at, [at[0] + 20 * z, at[1]]);
  await M.saveNow(page);
  const { edits, rec } = await M.records(page, id);
  assert.deepEqual(edits.ann[edits.pages[0].u].map((a) => a.t), ['hl', 'comet', 'oval']);
  assert.deepEqual(edits.ann.pgone.map((a) => a.text), ['left behind'], 'the mark-ups of the page that is gone stay for undo');
  assert.equal(rec.marks, 3, 'only mark-ups of pages that are there count');
  assert.equal(rec.pages, 2);

  const out = await share(page, 'gone.pdf');
  K.run('qpdf', ['--check', out]);
  assert.equal(K.pdfinfo(out).pages, 2);
  assert.deepEqual(page.errors, []);
  await context.close();
});
