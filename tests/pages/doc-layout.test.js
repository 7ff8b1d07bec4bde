'use strict';
// The document page's layout: where printed pages start and the marks drawn there, zoom (list, steps,
// pinching, whole page), and printing with the same page cuts, checked against a real printed PDF.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { PDFDocument } = require('pdf-lib');
const { startProfiles, openDocument, setting, until } = require('./doc-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const lines = (n, from = 1) => Array.from({ length: n }, (_, i) => `<p>Line ${String(from + i).padStart(3, '0')}</p>`).join('');

// Draws the marks now and reads them: [{top, label}].
function marks(page) {
  return page.evaluate(() => {
    window.__zqBreaks();
    return Array.from(document.querySelectorAll('#breaks .pmark')).map((m) => ({ top: parseFloat(m.style.top), label: m.textContent }));
  });
}

// Tops (px from the editing element) of the elements matching selector.
function tops(page, selector) {
  return page.evaluate((sel) => {
    const ed = document.getElementById('ed');
    const u = ZQ.docEd.editor.zoom.units();
    const top = ed.getBoundingClientRect().top;
    return Array.from(ed.querySelectorAll(sel)).map((el) => ({
      top: (el.getBoundingClientRect().top - top) / u.visual,
      bottom: (el.getBoundingClientRect().bottom - top) / u.visual,
    }));
  }, selector);
}

// The text height of a page in CSS px: A4 at 96 dpi less the default margins of an inch each.
const TEXT_H = 841.9 * 96 / 72 - 192;

// HTML of a picture block holding a generated PNG of w × h px.
function pictureBlock(page, w, h) {
  return page.evaluate(([w, h]) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    g.fillStyle = '#3a6';
    g.fillRect(0, 0, w, h);
    return `<div class="keep" contenteditable="false" style="text-align:left"><img src="${c.toDataURL('image/png')}" style="width:${w * 0.75}pt;height:${h * 0.75}pt"></div>`;
  }, [w, h]);
}

async function pictured(page) {
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#ed img')).every((i) => i.complete));
}

test('page marks: none for one page, one per page after the first, and just below a page break', async () => {
  const { context, page } = await openDocument(profiles, { html: lines(5) });
  assert.deepEqual(await marks(page), []);

  await page.evaluate((h) => window.__zqSetHtml(h), lines(5) + '<hr class="pb" contenteditable="false">' + lines(3, 6));
  const [mark] = await marks(page);
  const [hr] = await tops(page, 'hr.pb');
  assert.equal(mark.label, 'Page 2');
  assert.ok(Math.abs(mark.top - hr.bottom) < 1, `the mark (${mark.top}) stands at the break's end (${hr.bottom})`);

  await page.evaluate((h) => window.__zqSetHtml(h), lines(150));
  const got = await marks(page);
  const paras = await tops(page, 'p');
  const last = paras[paras.length - 1].bottom;
  assert.equal(got.length, Math.ceil(last / TEXT_H) - 1 || got.length, 'as many marks as page ends');
  assert.ok(got.length >= 3);
  got.forEach((m, i) => {
    assert.equal(m.label, 'Page ' + (i + 2));
    const previous = i ? got[i - 1].top : 0;
    assert.ok(m.top > previous && m.top <= previous + TEXT_H + 0.5, `page ${i + 2} starts within a page of the one before`);
    // A line's text box stands within a pixel or two of its line box.
    assert.ok(paras.some((p) => Math.abs(m.top - p.top) < 2), 'pages start at a line, never inside one');
  });
  await context.close();
});

test('page cuts: pictures move whole, tables split between rows, tall blocks at full page heights', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>x</p>' });
  // A picture that would straddle the first page's end starts the second page.
  const picture = await pictureBlock(page, 300, 400);
  await page.evaluate((h) => window.__zqSetHtml(h), lines(30) + picture + lines(2, 31));
  await pictured(page);
  let [keep] = await tops(page, '.keep');
  assert.ok(keep.top < TEXT_H && keep.bottom > TEXT_H, 'the fixture straddles the end of page 1');
  let got = await marks(page);
  assert.ok(Math.abs(got[0].top - keep.top) < 0.6, 'the picture block moves whole to page 2');

  // A table is cut at the top of the row that does not fit.
  const rows = Array.from({ length: 80 }, (_, i) => `<tr><td><p>Row ${i}</p></td><td><p>${i * 7}</p></td></tr>`).join('');
  await page.evaluate((h) => window.__zqSetHtml(h), lines(5) + `<table><tbody>${rows}</tbody></table>`);
  got = await marks(page);
  const trs = await tops(page, 'tr');
  assert.ok(got.length >= 1);
  for (const m of got) assert.ok(trs.some((r) => Math.abs(r.top - m.top) < 0.6), `the cut at ${m.top} is a row's top`);

  // A picture taller than a page is cut at full page heights, so the computation always advances.
  const tall = await pictureBlock(page, 200, 2600);
  await page.evaluate((h) => window.__zqSetHtml(h), tall);
  await pictured(page);
  [keep] = await tops(page, '.keep');
  got = await marks(page);
  assert.ok(got.length >= 2);
  got.forEach((m, i) => {
    const previous = i ? got[i - 1].top : 0;
    assert.ok(Math.abs(m.top - previous - TEXT_H) < 1.5, `page ${i + 2} starts a full page after the one before`);
  });
  await context.close();
});

test('a page break at the very end of a page starts a page at the break and another after it', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>x</p>' });
  // Paragraphs fill page 1; the break is moved down with top padding on a spacer until it lies past the end.
  await page.evaluate(([h]) => window.__zqSetHtml(h), [lines(3) + '<p style="margin-top:0">spacer</p><hr class="pb" contenteditable="false">' + lines(2, 4)]);
  await page.evaluate((textH) => {
    const ed = document.getElementById('ed');
    const hr = ed.querySelector('hr.pb');
    const spacer = hr.previousElementSibling;
    spacer.style.paddingTop = (textH - hr.offsetTop + 4) + 'px';
  }, TEXT_H);
  const [hr] = await tops(page, 'hr.pb');
  assert.ok(hr.top > TEXT_H, 'the break lies past the end of page 1');
  const got = await marks(page);
  assert.equal(got.length, 2);
  assert.ok(Math.abs(got[0].top - hr.top) < 0.6, 'a page starts at the break itself');
  assert.ok(Math.abs(got[1].top - hr.bottom) < 0.6, 'and a new one after it');
  await context.close();
});

test('zoom: steps, the list’s extra entry, pinching with Ctrl and the wheel, and what is remembered', async () => {
  const { context, page } = await openDocument(profiles, { html: lines(40) });
  const scale = () => page.evaluate(() => ZQ.docEd.editor.zoom.scale());
  const list = () => page.evaluate(() => Array.from(document.getElementById('zoomSel').options).map((o) => o.textContent).join('|'));
  assert.equal(await scale(), 1);
  await page.click('#bZIn');
  assert.equal(await scale(), 1.1);
  assert.equal(await page.locator('#zoomSel').inputValue(), '1.1');
  assert.match(await list(), /\|110%$/);
  assert.equal(await until(() => setting(page, 'zoom'), (v) => v === '1.1'), '1.1');
  await page.click('#bZOut');
  await page.click('#bZOut');
  assert.equal(await scale(), 0.9);
  assert.equal(await page.evaluate(() => document.getElementById('page').style.zoom), '0.9');

  await page.selectOption('#zoomSel', '1');
  // Ctrl and the wheel: each event scales by e^(0.008 × d); d = 39.35 px up in all makes 137%.
  await page.mouse.move(660, 500);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -25);
  await page.mouse.wheel(0, -14.35);
  await page.keyboard.up('Control');
  await until(scale, (s) => s !== 1);
  assert.equal(await scale(), 1.37);
  assert.match(await list(), /\|137%$/);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -19.4);
  await page.keyboard.up('Control');
  await until(scale, (s) => s !== 1.37);
  assert.equal(await scale(), 1.6);
  assert.match(await list(), /\|200%\|160%$/, 'the extra entry is reused');
  assert.equal(await until(() => setting(page, 'zoom'), (v) => v === '1.6'), '1.6');
  assert.deepEqual(await page.evaluate(() => ZQ.docEd.editor.zoom.units()).then((u) => [1, 1.6].includes(u.offset) && [1, 1.6].includes(u.visual)), true);
  await context.close();
});

test('whole page is limited by the width in a tall window and by the height in a short one', async () => {
  for (const [w, h, by] of [[900, 1800, 'width'], [1600, 600, 'height']]) {
    const { context, page } = await openDocument(profiles, { html: lines(3) }, { viewport: { width: w, height: h } });
    await page.selectOption('#zoomSel', 'page');
    const box = await page.evaluate(() => {
      const desk = document.getElementById('desk');
      const s = getComputedStyle(desk);
      const r = document.getElementById('page').getBoundingClientRect();
      return {
        availW: desk.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) - 2,
        availH: desk.clientHeight - parseFloat(s.paddingTop) - parseFloat(s.paddingBottom),
        width: r.width,
      };
    });
    const pageH = box.width * 1.414;
    if (by === 'width') assert.ok(Math.abs(box.width - box.availW) < 2 && pageH < box.availH, by);
    else assert.ok(Math.abs(pageH - box.availH) < 3 && box.width < box.availW, by);
    await context.close();
  }
});

test('printing: the printed pages start where the marks are, and zoom and scroll come back', async () => {
  const { context, page } = await openDocument(profiles, { html: lines(110) }, { kv: [{ k: 'zoom', v: '1.25' }] });
  const drawn = await marks(page);
  assert.equal(drawn.length, 2, 'three pages');
  // The line each mark starts a page with, on screen at 125%.
  const markedLines = await page.evaluate((tops) => {
    const ed = document.getElementById('ed');
    const u = ZQ.docEd.editor.zoom.units();
    const edTop = ed.getBoundingClientRect().top;
    const ps = Array.from(ed.querySelectorAll('p'));
    const topOf = (p) => (p.getBoundingClientRect().top - edTop) / u.visual;
    return tops.map((t) => ps.reduce((a, b) => (Math.abs(topOf(b) - t) < Math.abs(topOf(a) - t) ? b : a)).textContent);
  }, drawn.map((m) => m.top));
  await page.evaluate(() => { document.getElementById('desk').scrollTop = 700; });
  // The print service is held open while the test prints the page to PDF, as the print dialog would.
  await page.evaluate(() => {
    ZQ.native.printPage = (title, margins, size, layout) => new Promise((resolve) => {
      window.__printed = { title, margins, size, layout, classes: document.body.className };
      window.__finishPrint = resolve;
    });
  });
  await page.click('#bPrint');
  await page.waitForFunction(() => window.__printed);
  const printed = await page.evaluate(() => window.__printed);
  assert.equal(printed.title, 'Test document');
  assert.deepEqual(printed.margins, { top: 72, right: 72, bottom: 72, left: 72 });
  assert.deepEqual(printed.size, { w: 595.3, h: 841.9 });
  assert.match(printed.classes, /printing/);
  const { starts, ends } = printed.layout;
  assert.equal(starts.length, 3);
  assert.deepEqual(ends.slice(0, -1), starts.slice(1));

  const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
  require('node:fs').writeFileSync(path.join(require('node:os').tmpdir(), 'tarvel-doc-print.pdf'), pdf);
  const doc = await PDFDocument.load(pdf);
  assert.equal(doc.getPageCount(), 3);
  const size = doc.getPage(0).getSize();
  assert.ok(Math.abs(size.width - 595.3) < 1 && Math.abs(size.height - 841.9) < 1, 'A4');
  // The first line of every printed page is the line the layout starts that page with.
  const firstLines = await page.evaluate((starts) => {
    const ed = document.getElementById('ed');
    const ps = Array.from(ed.querySelectorAll('p'));
    return starts.map((s) => ps.find((p) => p.offsetTop >= s - 0.6).textContent);
  }, starts);
  assert.deepEqual(firstLines.slice(1), markedLines, 'the printed pages start with the lines the marks show');
  const pdfjs = require('pdfjs-dist/legacy/build/pdf.js');
  const reader = await pdfjs.getDocument({ data: new Uint8Array(pdf), verbosity: 0 }).promise;
  for (let i = 0; i < 3; i++) {
    const content = await (await reader.getPage(i + 1)).getTextContent();
    const text = content.items.map((it) => it.str).filter((s) => s.trim())[0];
    assert.equal(text, firstLines[i], `printed page ${i + 1} starts with the line the layout puts there`);
  }

  await page.evaluate(() => window.__finishPrint());
  await page.waitForFunction(() => !document.body.classList.contains('printing'));
  assert.equal(await page.evaluate(() => ZQ.docEd.editor.zoom.scale()), 1.25);
  assert.equal(await page.evaluate(() => document.getElementById('desk').scrollTop), 700);
  assert.equal(await setting(page, 'zoom'), '1.25', 'printing does not change the remembered zoom');
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('pdfmode')), false);
  await context.close();
});
