'use strict';
// Typing and formatting text on the presentation editor's stage, with the mouse and keyboard: typing in a
// placeholder, a word made bold, a paragraph's size from the size field, kept through a save and reload;
// lists and levels with a placeholder's level look; the text tools on a whole box; pasting plain text;
// typing nothing leaves no undo step; and typed text breaking into lines at the same words on the stage,
// in the thumbnail and in the exported PDF.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startProfiles, deckOf, editDeck, stagePoint, element, saved, record, ready, textBox } = require('./slides-kit.js');

let profiles;
let tmp;
before(async () => {
  profiles = await startProfiles();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-slides-text-'));
});
after(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
  return profiles && profiles.close();
});

const EMPTY = '<div class="p"><br></div>';

function deckWith(els) {
  const deck = deckOf('Text', []);
  deck.slides = [{ id: 's0', bg: null, bgImage: null, els }];
  return deck;
}

const title = (over) => textBox('title', EMPTY, Object.assign({ x: 60, y: 40, w: 840, h: 90, size: 40, hint: 'Click to add title', valign: 'b' }, over));

async function dblclickAt(page, x, y) {
  const p = await stagePoint(page, x, y);
  await page.mouse.dblclick(p.x, p.y);
  await page.waitForFunction(() => ZQSlides.typingId() != null);
}

// The paragraphs of an html text: each one's text, and the text of its runs carrying a style.
function paragraphs(page, html) {
  return page.evaluate((html) => {
    const box = document.createElement('div');
    box.innerHTML = html;
    return Array.from(box.children).map((p) => ({
      text: p.textContent,
      bold: Array.from(p.querySelectorAll('[style*="font-weight"], b, strong')).map((n) => n.textContent).join('|'),
      sizes: Array.from(p.querySelectorAll('[style*="font-size"]')).map((n) => n.style.fontSize + ':' + n.textContent).join('|'),
    }));
  }, html);
}

test('typing two paragraphs in a placeholder, a word made bold, a paragraph sized from the field: kept through a save and reload', async () => {
  const { context, page, id } = await editDeck(profiles, deckWith([title()]));
  assert.equal(await page.locator('#stageSlide .hint').textContent(), 'Click to add title');
  await dblclickAt(page, 300, 100);
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('txc')), true, 'the box takes the keys');
  await page.keyboard.type('Quarterly plan');
  assert.equal(await page.locator('#stageSlide .hint').isVisible(), false, 'the prompt goes with the first letter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Second line');
  await page.locator('#stageBox').screenshot({ path: 'test-results/slides-typing.png' });

  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('End');
  await page.keyboard.press('Control+Shift+ArrowLeft');
  await page.keyboard.press('Control+b');
  assert.equal(await page.locator('#toolbar [data-act="bold"]').getAttribute('aria-pressed'), 'true', 'Bold is lit at the bold word');
  await page.keyboard.press('ArrowDown');
  await page.fill('#fSize', '32');
  await page.press('#fSize', 'Enter');
  assert.equal(await page.evaluate(() => ZQSlides.typingId()), 'title', 'still typing after the size field');
  await page.keyboard.type('!');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => ZQSlides.typingId()), null);

  const html = (await element(page, 'title')).html;
  assert.deepEqual(await paragraphs(page, html), [
    { text: 'Quarterly plan', bold: 'plan', sizes: '' },
    { text: 'Second line!', bold: '', sizes: '32px:Second line!' },
  ]);
  assert.match(html, /^<div class="p">.*<\/div><div class="p">.*<\/div>$/, 'two paragraphs in the paragraph form');

  await saved(page);
  assert.equal((await record(page, 'decks', id)).deck.slides[0].els[0].html, html);
  await page.reload();
  await ready(page);
  assert.equal((await element(page, 'title')).html, html, 'the text and its runs are unchanged');
  const drawn = await page.evaluate(() => {
    const runs = Array.from(document.querySelectorAll('#stageSlide .txc .p')).map((p) => Array.from(p.querySelectorAll('span')));
    return { bold: getComputedStyle(runs[0][0]).fontWeight, size: getComputedStyle(runs[1][0]).fontSize };
  });
  assert.deepEqual(drawn, { bold: '700', size: '32px' });
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('lists and levels while typing: Bullets on a mixed selection, Tab takes the level look; typing nothing leaves no undo step', async () => {
  const inh = {
    anchor: 't', lineH: 1.2,
    lv: [{ size: 28, bul: '1', bc: '•' }, { size: 20, bul: '1', bc: '–' }, { size: 18, bul: '1', bc: '•' }, { size: 16 }, { size: 16 }],
  };
  const body = textBox('body', '<div class="p" data-b="1">One</div><div class="p">Two</div><div class="p" data-b="1">Three</div>',
    { x: 60, y: 160, w: 840, h: 300, size: 28, ph: { type: null, idx: '1' }, inh });
  const { context, page } = await editDeck(profiles, deckWith([title(), body]));
  const marks = async () => (await paragraphs(page, (await element(page, 'body')).html)).length &&
    page.evaluate(() => Array.from(document.querySelectorAll('#stageSlide [data-id="body"] .txc > .p')).map((p) => p.getAttribute('data-b')));

  await dblclickAt(page, 300, 200);
  await page.keyboard.press('Control+a');
  await page.click('#toolbar [data-act="bullets"]');
  assert.deepEqual(await marks(), ['1', '1', '1'], 'two of three had bullets: all get them');
  await page.click('#toolbar [data-act="bullets"]');
  assert.deepEqual(await marks(), [null, null, null], 'pressed again, all lose them');
  await page.click('#toolbar [data-act="bullets"]');

  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Tab');
  const second = await page.evaluate(() => {
    const p = document.querySelectorAll('#stageSlide [data-id="body"] .txc > .p')[1];
    return { lvl: p.getAttribute('data-lvl'), bc: p.getAttribute('data-bc'), size: p.firstElementChild && p.firstElementChild.style.fontSize };
  });
  assert.deepEqual(second, { lvl: '1', bc: '–', size: '20px' }, 'level 1 of the layout: its bullet and its size');
  await page.keyboard.press('Shift+Tab');
  const back = await page.evaluate(() => document.querySelectorAll('#stageSlide [data-id="body"] .txc > .p')[1].outerHTML);
  assert.equal(back, '<div class="p" data-b="1">Two</div>', 'back at level 0: the size and bullet character go');
  await page.keyboard.press('Escape');

  // Typing nothing and Esc: no step to undo; the bullets were one step.
  const before = await page.evaluate(() => ZQSlides.canUndo());
  await dblclickAt(page, 300, 80);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => ZQSlides.canUndo()), before);
  await page.keyboard.press('Control+z');
  assert.equal((await element(page, 'body')).html, body.html, 'one undo takes the whole typing back');
  await context.close();
});

test('a selected box formatted whole: bold base with run bold removed, size steps scale runs, alignment; a bare-caret size and pasted lines', async () => {
  const box = textBox('box', '<div class="p">Plain <b>bold</b> <span style="font-size: 30px;">big</span></div><div class="p" style="text-align: right;">Two</div>',
    { x: 60, y: 60, w: 600, h: 200, size: 20 });
  const { context, page } = await editDeck(profiles, deckWith([box]));
  const at = await stagePoint(page, 300, 100);
  await page.mouse.click(at.x, at.y);
  await page.click('#toolbar [data-act="bold"]');
  let el = await element(page, 'box');
  assert.equal(el.bold, true);
  assert.equal(el.html, '<div class="p">Plain bold <span style="font-size: 30px;">big</span></div><div class="p" style="text-align: right;">Two</div>');
  await page.click('#toolbar [data-act="sizeUp"]');
  el = await element(page, 'box');
  assert.deepEqual([el.size, /font-size: 33px/.test(el.html)], [22, true], '20 → 22 scales a 30 px run to 33 px');
  await page.keyboard.press('Control+[');
  assert.equal((await element(page, 'box')).size, 20, 'Ctrl+[ steps down');
  await page.click('#toolbar [data-act="align"][data-v="ctr"]');
  el = await element(page, 'box');
  assert.deepEqual([el.align, /text-align/.test(el.html)], ['ctr', false], 'the box is centred, paragraph alignments go');
  await page.selectOption('#fFont', 'Georgia');
  assert.equal((await element(page, 'box')).font, 'Georgia');
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true, 'the select gives the keys back');
  await page.keyboard.press('Control+z');
  assert.equal((await element(page, 'box')).font, null, 'each tool is one undo step');

  // A bare caret in the second paragraph: 32 in the size field sets that paragraph only.
  await dblclickAt(page, 300, 90);
  await page.keyboard.press('Control+End');
  await page.fill('#fSize', '32');
  await page.press('#fSize', 'Enter');
  const sizes = (await paragraphs(page, (await element(page, 'box')).html)).map((p) => p.sizes);
  assert.deepEqual(sizes, ['30px:big', '32px:Two']);

  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'alpha\r\nbeta\rgamma');
    data.setData('text/html', '<b>alpha</b>');
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await page.keyboard.press('Escape');
  const paras = await paragraphs(page, (await element(page, 'box')).html);
  assert.deepEqual(paras.map((p) => p.text), ['Plain bold big', 'Twoalpha', 'beta', 'gamma'], 'three lines: the first at the caret, two new paragraphs');
  assert.equal(paras.slice(1).map((p) => p.bold).join(''), '', 'pasted formatting is dropped');
  await context.close();
});

// ---- line breaks ----

// The words of each drawn line of a text container, read from where each word's box sits.
function linesOf(page, selector) {
  return page.evaluate((selector) => {
    const content = document.querySelector(selector);
    const lines = [];
    let top = null;
    const walker = document.createTreeWalker(content, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      const node = walker.currentNode;
      const re = /\S+/g;
      let m;
      while ((m = re.exec(node.data))) {
        const r = document.createRange();
        r.setStart(node, m.index);
        r.setEnd(node, m.index + m[0].length);
        const rect = r.getClientRects()[0];
        if (!rect) continue;
        if (top === null || rect.top - top > rect.height / 2) {
          lines.push([]);
          top = rect.top;
        }
        lines[lines.length - 1].push(m[0]);
      }
    }
    return lines.map((l) => l.join(' '));
  }, selector);
}

async function printToPdf(page, file) {
  await page.evaluate(() => {
    window.printedPages = null;
    ZQ.native.printPage = () => new Promise((resolve) => {
      window.printedPages = document.querySelectorAll('.slide-print .pp').length;
      window.releasePrint = resolve;
    });
  });
  await page.click('#bMore');
  await page.locator('.menu-row', { hasText: 'Export as PDF' }).click();
  await page.waitForFunction(() => window.printedPages != null, null, { timeout: 15000 });
  await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
  await page.evaluate(() => window.releasePrint());
  await page.waitForFunction(() => !document.querySelector('.slide-print'));
}

test('typed text breaks into lines at the same words on the stage, in the thumbnail and in the exported PDF', async () => {
  const words = 'Every team meets on Monday to plan the week, writes down what matters most, and checks at the end of the ' +
    'week what moved forward and what needs another look before the month closes';
  const narrow = textBox('narrow', EMPTY, { x: 80, y: 80, w: 330, h: 300, size: 22, font: 'Calibri' });
  const { context, page } = await editDeck(profiles, deckWith([narrow]));
  await dblclickAt(page, 200, 100);
  await page.keyboard.type(words);
  const stage = await linesOf(page, '#stageSlide [data-id="narrow"] .txc');
  assert.ok(stage.length >= 5, 'the text wraps: ' + JSON.stringify(stage));
  assert.equal(stage.join(' '), words);

  // The thumbnail follows a moment after typing, while typing goes on.
  await page.waitForFunction((n) => {
    const t = document.querySelector('#thumbs .thumb.cur [data-id="narrow"] .txc');
    return t && t.textContent.length === n;
  }, words.length);
  assert.deepEqual(await linesOf(page, '#thumbs .thumb.cur [data-id="narrow"] .txc'), stage, 'the thumbnail breaks where the stage does');
  await page.keyboard.press('Escape');
  assert.deepEqual(await linesOf(page, '#stageSlide [data-id="narrow"] .txc'), stage, 'the drawn box after typing, too');

  const pdf = path.join(tmp, 'lines.pdf');
  await printToPdf(page, pdf);
  const text = execFileSync('pdftotext', ['-raw', '-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' });
  const pdfLines = text.split('\n').map((l) => l.trim()).filter(Boolean);
  assert.deepEqual(pdfLines, stage, 'the PDF page breaks where the stage does');
  await context.close();
});

test('resets: a placeholder\u2019s text back to its layout levels, a slide matched to its theme', async () => {
  const inh = { anchor: 't', lineH: 1.2, lv: [{ size: 28, font: 'Arial', color: '#222222', b: false }, { size: 20, color: '#555555', font: 'Arial' },
    { size: 28, color: '#222222', font: 'Arial' }, {}, {}] };
  const body = textBox('body', '<div class="p"><span style="color: #FF0000; font-size: 40px;"><b>Zero</b></span></div>' +
    '<div class="p" data-lvl="1"><i>One</i></div><div class="p" data-lvl="2">Two</div>',
    { x: 60, y: 60, w: 600, h: 200, size: 40, font: 'Georgia', color: '#00FF00', bold: true, ph: { type: null, idx: '1' }, inh });
  const shape = { id: 'sh', type: 'shape', kind: 'ellipse', x: 700, y: 300, w: 150, h: 100, rot: 0, fill: '#123456', stroke: '#654321', strokeW: 2,
    html: '<div class="p"><span style="color: #ABCDEF; font-family: Arial;">Ring</span></div>', role: null, font: 'Verdana', size: 20, color: '#FFFFFF',
    bold: false, italic: false, underline: false, align: 'ctr', valign: 'ctr', lineH: 1.2, hint: '' };
  const deck = deckWith([body, shape]);
  deck.slides[0].bg = '#EEEEEE';
  const { context, page } = await editDeck(profiles, deck);
  const at = await stagePoint(page, 300, 100);
  await page.mouse.click(at.x, at.y);
  assert.equal(await page.locator('#inspector [data-act="clearFmt"]').textContent(), 'Reset text to layout');
  await page.click('#inspector [data-act="clearFmt"]');
  const el = await element(page, 'body');
  assert.deepEqual([el.size, el.font, el.color, el.bold], [28, 'Arial', '#222222', false], 'the base style of level 0');
  assert.equal(el.html, '<div class="p">Zero</div><div class="p" data-lvl="1"><span style="font-size: 20px; color: #555555;">One</span></div>' +
    '<div class="p" data-lvl="2">Two</div>', 'runs stripped, italic too; only a level that differs from level 0 is wrapped');

  await page.keyboard.press('Escape');
  await page.click('#inspector [data-act="resetSlide"]');
  const after = await page.evaluate(() => { const s = ZQSlides.deck.slides[0]; return [s.bg, s.els[1].fill, s.els[1].stroke, s.els[1].font, s.els[1].color, s.els[1].html]; });
  assert.deepEqual(after, [null, 'accent', 'accent', null, '#FFFFFF', '<div class="p">Ring</div>'],
    'own background gone; literal colours to the theme\u2019s accent; text colour and font from the theme, kept on a filled shape');
  await context.close();
});
