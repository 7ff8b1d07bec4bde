'use strict';
// One slide, three drawings: the stage, its thumbnail and its page of the PDF export must look the same.
// The stage is photographed, the PDF the export prints is rasterised with pdftoppm, both are brought to
// one size and compared; the difference is printed and the pictures are left in test-results/ to look at.
// The list page's PDF export (no editor open) gives the same pages.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { startProfiles, ready, record, pngOf } = require('./slides-kit.js');

const ROOT = path.resolve(__dirname, '../..');
const SHOTS = path.join(ROOT, 'test-results');
const SEED = JSON.parse(fs.readFileSync(path.join(ROOT, 'www/samples/seed.json'), 'utf8'));
const PDF_PAGE = { w: 1122, h: 793, pad: 24 };

let profiles;
let tmp;
before(async () => {
  profiles = await startProfiles();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-slides-export-'));
  fs.mkdirSync(SHOTS, { recursive: true });
});
after(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
  return profiles && profiles.close();
});

// The sample talk with one more slide of everything: shapes, a gradient, an arrow, a picture, lists.
function deckUnderTest() {
  const deck = JSON.parse(JSON.stringify(SEED.slides.decks[0].deck));
  const el = (o) => Object.assign({ rot: 0, fill: null, stroke: null, strokeW: 0, html: null, role: null, font: null, size: 20, color: null,
    bold: false, italic: false, underline: false, align: 'l', valign: 't', lineH: 1.2, hint: '' }, o);
  deck.slides.push({ id: 'mixed', bg: null, bgImage: null, els: [
    el({ id: 'm1', type: 'shape', kind: 'rect', x: 60, y: 40, w: 840, h: 70, txBox: true, role: 'title', size: 40, bold: true,
      html: '<div class="p">Everything on one slide</div>' }),
    el({ id: 'm2', type: 'shape', kind: 'roundRect', x: 60, y: 140, w: 260, h: 150, fill: 'accent', color: 'white', align: 'ctr', valign: 'ctr',
      html: '<div class="p" style="text-align: center;">Rounded <b>box</b></div>' }),
    el({ id: 'm3', type: 'shape', kind: 'star5', x: 360, y: 140, w: 160, h: 150, fill: '#F2C14E', stroke: '#0B4F6C', strokeW: 3,
      grad: { ang: 30, stops: [{ p: 0, c: '#F2C14E' }, { p: 100, c: '#E4572E' }] } }),
    el({ id: 'm4', type: 'shape', kind: 'line', x: 560, y: 150, w: 300, h: 120, stroke: 'accent2', strokeW: 5, arrowEnd: true, flipV: true }),
    el({ id: 'm5', type: 'image', x: 60, y: 320, w: 240, h: 160, src: 'istripes', crop: { l: 0.1, t: 0, r: 0.1, b: 0 } }),
    el({ id: 'm6', type: 'shape', kind: 'rect', x: 340, y: 320, w: 560, h: 180, txBox: true, role: 'body', size: 24,
      html: '<div class="p" data-b="1">Walk every day</div><div class="p" data-b="1" data-lvl="1">even in the rain</div>' +
        '<div class="p" data-b="n">First</div><div class="p" data-b="n">Second</div>' }),
    el({ id: 'm7', type: 'shape', kind: 'ellipse', x: 820, y: 40, w: 80, h: 80, fill: 'accent2', rot: 30 }),
  ] });
  return deck;
}

function magick(args) {
  execFileSync('convert', args);
}

// Normalised root-mean-square difference (0 same, 1 opposite) of two pictures of one size, after a slight
// blur and without their outer pixels: edges drawn a fraction of a pixel apart (the stage sits at a fraction
// of a pixel, the PDF is rasterised on its own grid) are forgiven; text, shapes or pictures out of place
// are not. The difference picture is kept to look at.
function difference(a, b, diffOut) {
  const soft = (f) => {
    const out = path.join(tmp, 'soft-' + path.basename(f));
    magick([f, '-shave', '2x2', '-blur', '0x1.5', out]);
    return out;
  };
  const run = spawnSync('compare', ['-metric', 'RMSE', soft(a), soft(b), diffOut], { encoding: 'utf8' });
  const m = /\(([\d.e-]+)\)/.exec(run.stderr);
  if (!m) throw new Error('compare said: ' + run.stderr);
  return Number(m[1]);
}

async function storeDeck(page, id, deck) {
  await page.evaluate(async ([id, deck, png]) => {
    await ZQ.slideFiles.store({ id }, deck, { istripes: 'data:image/png;base64,' + png });
  }, [id, deck, pngOf(240, 160, (x) => [[230, 60, 50], [40, 170, 80], [250, 200, 30], [20, 90, 220]][Math.floor(x / 60)]).toString('base64')]);
}

// Holds the platform's print open while the test prints the page to a PDF itself.
async function printToPdf(page, start, file) {
  await page.evaluate(() => {
    window.printedPages = null;
    ZQ.native.printPage = () => new Promise((resolve) => {
      window.printedPages = document.querySelectorAll('.slide-print .pp').length;
      window.releasePrint = resolve;
    });
  });
  await start();
  await page.waitForFunction(() => window.printedPages != null, null, { timeout: 15000 });
  await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
  const pages = await page.evaluate(() => window.printedPages);
  await page.evaluate(() => window.releasePrint());
  await page.waitForFunction(() => !document.querySelector('.slide-print'));
  return pages;
}

// Page `n` of a PDF at 96 dots per inch, the slide cut out of its sheet.
function slideOfPdf(pdf, n, deck, out) {
  const stem = path.join(tmp, 'page' + n);
  execFileSync('pdftoppm', ['-png', '-r', '96', '-f', String(n), '-l', String(n), '-singlefile', pdf, stem]);
  const scale = Math.min((PDF_PAGE.w - 2 * PDF_PAGE.pad) / deck.w, (PDF_PAGE.h - 2 * PDF_PAGE.pad) / deck.h);
  const w = Math.round(deck.w * scale);
  const h = Math.round(deck.h * scale);
  const x = Math.round((PDF_PAGE.w - w) / 2);
  const y = Math.round((PDF_PAGE.h - h) / 2);
  magick([stem + '.png', '-crop', `${w}x${h}+${x}+${y}`, '+repage', out]);
  return { w, h };
}

test('the stage, the thumbnail and the PDF page of a slide look the same', async () => {
  const deck = deckUnderTest();
  const { context, page } = await profiles.fresh('/slides/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.slideFiles);
  await storeDeck(page, 'dexport', deck);
  await page.goto(profiles.base + '/slides/editor.html?id=dexport');
  await ready(page);
  await page.evaluate(() => ZQSlides.thumbsDrawn());

  const report = [];
  for (const n of [1, 6]) {
    await page.locator('#thumbs .thumb').nth(n - 1).click();
    await page.evaluate(() => document.fonts.ready);
    await page.waitForTimeout(200);
    const stage = path.join(SHOTS, `slides-export-${n}-stage.png`);
    await page.locator('#stageBox').screenshot({ path: stage });
    const thumb = path.join(tmp, `thumb${n}.png`);
    await page.locator('#thumbs .thumb.cur .tframe').screenshot({ path: thumb });
    const size = execFileSync('identify', ['-format', '%wx%h', stage], { encoding: 'utf8' });
    const thumbBig = path.join(SHOTS, `slides-export-${n}-thumb.png`);
    magick([thumb, '-resize', size + '!', thumbBig]);
    report.push({ n, stage, thumbBig, size });
  }

  const pdf = path.join(SHOTS, 'slides-export.pdf');
  const pages = await printToPdf(page, async () => {
    await page.click('#bMore');
    await page.locator('.menu-row', { hasText: 'Export as PDF' }).click();
  }, pdf);
  assert.equal(pages, deck.slides.length, 'one page per slide');
  assert.equal(await page.locator('#stageSlide').isVisible(), true, 'the editor is back after the export');

  for (const r of report) {
    const cut = path.join(tmp, `pdf${r.n}.png`);
    slideOfPdf(pdf, r.n, deck, cut);
    const pdfSized = path.join(SHOTS, `slides-export-${r.n}-pdf.png`);
    magick([cut, '-resize', r.size + '!', pdfSized]);
    const vsPdf = difference(r.stage, pdfSized, path.join(SHOTS, `slides-export-${r.n}-diff-pdf.png`));
    const vsThumb = difference(r.stage, r.thumbBig, path.join(SHOTS, `slides-export-${r.n}-diff-thumb.png`));
    console.log(`slide ${r.n} (${r.size}): stage vs PDF page ${vsPdf.toFixed(4)}, stage vs thumbnail ${vsThumb.toFixed(4)}`);
    assert.ok(vsPdf < 0.04, `slide ${r.n}: the PDF page differs from the stage by ${vsPdf}`);
    assert.ok(vsThumb < 0.08, `slide ${r.n}: the thumbnail differs from the stage by ${vsThumb}`);
  }

  // The comparison can tell slides apart: the stage of slide 6 against the PDF page of slide 1.
  const other = difference(report[1].stage, path.join(SHOTS, 'slides-export-1-pdf.png'), path.join(tmp, 'other.png'));
  console.log(`slide 6 stage vs slide 1 PDF page ${other.toFixed(4)}`);
  assert.ok(other > 0.1, 'different slides differ: ' + other);

  // The list exports the same pages without opening the editor.
  await page.goto(profiles.base + '/slides/index.html');
  await page.locator('#list .row').waitFor();
  const listPdf = path.join(tmp, 'list.pdf');
  const listPages = await printToPdf(page, async () => {
    await page.locator('#list .row .more').click();
    await page.locator('.sheet .acts button', { hasText: 'Export as PDF' }).click();
  }, listPdf);
  assert.equal(listPages, deck.slides.length);
  const fromList = path.join(tmp, 'list6.png');
  const fromEditor = path.join(tmp, 'editor6.png');
  slideOfPdf(listPdf, 6, deck, fromList);
  slideOfPdf(pdf, 6, deck, fromEditor);
  const same = difference(fromList, fromEditor, path.join(tmp, 'same.png'));
  assert.ok(same < 0.01, 'the list\'s PDF page is the editor\'s: ' + same);
  assert.ok(await record(page, 'docs', 'dexport'));
  assert.deepEqual(page.errors, []);
  await context.close();
});
