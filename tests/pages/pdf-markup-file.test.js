'use strict';
// The finished PDF of a marked-up corpus PDF, read by other programs: pdftotext finds the text box's
// words, pdfinfo and qpdf find a sound file of all its pages, the note is a comment, and pdftoppm draws
// the highlight and the rectangle where the editor showed them (the two pictures are kept side by side
// under test-results/ and the offset found is printed). The original stays byte for byte as it was.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { PDFDocument, PDFName, PDFHexString } = require('pdf-lib');
const { startProfiles } = require('./profile.js');
const K = require('./pdf-kit.js');
const M = require('./pdf-markup-kit.js');

const KIDS = 'pdf/pdfjs_pdkids_55pages_LARGE.pdf';
const SHOTS = path.resolve(__dirname, '../../test-results/pdf');

let profiles;
let tmp;
before(async () => {
  profiles = await startProfiles();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pdfmarkup-'));
  fs.mkdirSync(SHOTS, { recursive: true });
});
after(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
  return profiles && profiles.close();
});

// Where the pixels of one colour lie in a picture of a page: the middle of the box around them, its
// size, and their count; in points. `kind` picks the marks: "red" (the rectangle's outline) or
// "yellow" (the highlight over text), looked for below `below` points. The box, not the pixels' mean, is compared: the two programs
// smooth a thin outline's edges differently, so which of its pixels pass a colour test differs.
function centreOf(page, pngB64, pageWidth, kind, below = 0) {
  return page.evaluate(async ([b64, w, which, top]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const d = ctx.getImageData(0, 0, c.width, c.height).data;
    const red = (r, g, b) => r > 190 && g < 110 && b < 100;
    // The highlight's pale yellow on white paper (the note's orange icon is not it).
    const yellow = (r, g, b) => r > 230 && g > 215 && b > 110 && b < 200;
    const test = which === 'red' ? red : yellow;
    const box = [Infinity, Infinity, -1, -1];
    let n = 0;
    for (let y = Math.ceil(top * c.width / w); y < c.height; y++) {
      for (let x = 0; x < c.width; x++) {
        const k = (y * c.width + x) * 4;
        if (!test(d[k], d[k + 1], d[k + 2])) continue;
        box[0] = Math.min(box[0], x);
        box[1] = Math.min(box[1], y);
        box[2] = Math.max(box[2], x + 1);
        box[3] = Math.max(box[3], y + 1);
        n++;
      }
    }
    const k = w / c.width;
    return { x: (box[0] + box[2]) / 2 * k, y: (box[1] + box[3]) / 2 * k, w: (box[2] - box[0]) * k, h: (box[3] - box[1]) * k, n };
  }, [pngB64, pageWidth, kind, below]);
}

test('the finished PDF: real text, a sound file, the note as a comment, and the marks where the editor showed them', async () => {
  const { context, page, id } = await M.openCorpus(profiles, KIDS);
  const file = path.join(K.CORPUS, KIDS);
  const original = K.sha256(fs.readFileSync(file));

  await page.keyboard.press('t');
  await page.mouse.click(...await M.screenAt(page, 0, 60, 80));
  await page.locator('.sheet textarea').fill('Rasterised check 42\nsecond line');
  await page.locator('.sheet .btn.primary', { hasText: 'Add' }).click();
  await page.keyboard.press('r');
  await page.mouse.click(...await M.screenAt(page, 0, 60, 160));
  await page.keyboard.press('n');
  await page.mouse.click(...await M.screenAt(page, 0, 300, 60));
  await page.locator('.sheet textarea').fill('Überprüfen: 42 ✓');
  await page.locator('.sheet .btn.primary', { hasText: 'Add' }).click();
  await page.keyboard.press('Escape');
  await page.keyboard.press('h');
  const line = await M.textBox(page, 0, 'Pools of black water');
  await M.drag(page, [line.left + 1, line.y], [line.right - 1, line.y]);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  // The whole page on screen, without a selection frame, photographed as the editor shows it.
  for (let k = 0; k < 4; k++) await page.keyboard.press('Control+-');
  await page.locator('.pv-page[data-i="0"].drawn').waitFor();
  await page.evaluate(() => { document.getElementById('view').scrollTop = 0; });
  await page.waitForFunction(() => {
    const c = document.querySelector('.pv-page[data-i="0"] canvas');
    return c && Math.abs(c.getBoundingClientRect().width - document.querySelector('.pv-page[data-i="0"]').getBoundingClientRect().width) < 1 &&
      document.querySelector('.pv-page[data-i="0"]').classList.contains('drawn');
  });
  const shotFile = path.join(SHOTS, 'pdf-markup-editor-page1.png');
  await page.locator('.pv-page[data-i="0"]').screenshot({ path: shotFile });

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bShare')]);
  const out = path.join(tmp, 'shared.pdf');
  await download.saveAs(out);

  // Other programs read it as a sound PDF of all 55 pages with the text box's words as text.
  assert.equal(K.pdfinfo(out).pages, 55);
  K.run('qpdf', ['--check', out]);
  const text = K.pdftotext(out);
  assert.match(text[0], /Rasterised check 42\s+second line/);
  assert.match(text[0], /In my old Granny's days/, 'the page keeps its own text');

  // The note is a comment with its text; the highlight is drawn into the page, not a comment.
  const doc = await PDFDocument.load(fs.readFileSync(out));
  const annots = doc.getPage(0).node.Annots();
  const found = annots.asArray().map((ref) => doc.context.lookup(ref));
  assert.equal(found.length, 1);
  assert.equal(String(found[0].get(PDFName.of('Subtype'))), '/Text');
  assert.equal(found[0].get(PDFName.of('Contents')).decodeText(), 'Überprüfen: 42 ✓');
  assert.ok(found[0].get(PDFName.of('Contents')) instanceof PDFHexString);

  // pdftoppm draws the page at the size the editor showed it; the marks sit in the same places.
  const shown = fs.readFileSync(shotFile);
  const widthPx = await page.evaluate(() => document.querySelector('.pv-page[data-i="0"]').getBoundingClientRect().width);
  const pageW = 612;
  const dpi = widthPx / pageW * 72;
  K.run('pdftoppm', ['-f', '1', '-l', '1', '-r', dpi.toFixed(3), '-png', '-singlefile', out, path.join(SHOTS, 'pdf-markup-pdftoppm-page1')]);
  const drawn = fs.readFileSync(path.join(SHOTS, 'pdf-markup-pdftoppm-page1.png'));
  // Each program draws the note's icon its own way, so the highlight is looked for below it.
  for (const [kind, below] of [['red', 0], ['yellow', 100]]) {
    const a = await centreOf(page, shown.toString('base64'), pageW, kind, below);
    const b = await centreOf(page, drawn.toString('base64'), pageW, kind, below);
    const offset = [b.x - a.x, b.y - a.y];
    console.log(kind + ' marks: editor at (' + a.x.toFixed(2) + ', ' + a.y.toFixed(2) + ') pt from ' + a.n + ' px, pdftoppm at (' +
      b.x.toFixed(2) + ', ' + b.y.toFixed(2) + ') from ' + b.n + ' px; offset (' + offset[0].toFixed(2) + ', ' + offset[1].toFixed(2) + ') pt');
    assert.ok(a.n > 50 && b.n > 50, kind + ' marks are in both pictures');
    assert.ok(Math.hypot(offset[0], offset[1]) < 1.5, kind + ' marks are ' + Math.hypot(offset[0], offset[1]).toFixed(2) + ' pt apart');
    assert.ok(Math.abs(a.w - b.w) < 2.5 && Math.abs(a.h - b.h) < 2.5, kind + ' marks are as large: ' + [a.w, a.h, b.w, b.h].map((v) => v.toFixed(1)));
  }

  const rec = (await M.records(page, id)).rec;
  assert.equal(await M.storedHash(page, rec.srcs[0]), original);
  assert.equal(K.sha256(fs.readFileSync(file)), original);
  assert.deepEqual(page.errors, []);
  await context.close();
});
