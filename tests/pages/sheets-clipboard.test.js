'use strict';
// Copy, cut and paste on the sheet editor page with the system clipboard: blocks within the workbook,
// what other programs get and give (text and HTML tables), large pastes as one step, and refusals.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, newWorkbook, cellPoint, cells, values, typeIn, nameBox, toast, toastSays } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const withClipboard = (c) => c.grantPermissions(['clipboard-read', 'clipboard-write']);

async function go(page, place) {
  await page.locator('#nameBox').fill(place);
  await page.locator('#nameBox').press('Enter');
}

function writeClipboard(page, text, html) {
  return page.evaluate(([t, h]) => {
    const parts = { 'text/plain': new Blob([t], { type: 'text/plain' }) };
    if (h) parts['text/html'] = new Blob([h], { type: 'text/html' });
    return navigator.clipboard.write([new ClipboardItem(parts)]);
  }, [text, html || '']);
}

function readClipboard(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const item of await navigator.clipboard.read()) {
      for (const type of item.types) out[type] = await (await item.getType(type)).text();
    }
    return out;
  });
}

const undoSteps = (page) => page.evaluate(() => ZQX.page.book.undoStack.length);

test('a copied block goes to other programs as text and as a table, and pastes back repeated over a larger selection', async () => {
  const { context, page } = await newWorkbook(profiles, withClipboard);
  await typeIn(page, '1', 'Tab');
  await typeIn(page, 'say "hi"', 'Enter');
  await go(page, 'B2');
  await typeIn(page, '3');
  await go(page, 'A1');
  await page.keyboard.press('Control+b');
  await go(page, 'A1:B2');
  await page.keyboard.press('Control+c');
  assert.equal(await toast(page), 'Copied');
  assert.deepEqual(await page.evaluate(() => ZQX.page.grid.clip), { s: 0, g: { r1: 0, c1: 0, r2: 1, c2: 1 } });
  const clip = await readClipboard(page);
  assert.equal(clip['text/plain'], '1\t"say ""hi"""\n\t3');
  assert.match(clip['text/html'], /<table[^>]*>.*<td style="[^"]*font-weight:bold[^"]*text-align:right[^"]*">1<\/td><td [^>]*>say (&quot;|")hi(&quot;|")<\/td>/);

  await go(page, 'D1:G4');
  await page.keyboard.press('Control+v');
  const grid = await page.evaluate(() => {
    const b = ZQX.page.book;
    const rows = [];
    for (let r = 0; r < 4; r++) {
      const row = [];
      for (let c = 3; c < 7; c++) row.push(b.cellAt(0, r, c) ? b.cellAt(0, r, c).v : null);
      rows.push(row);
    }
    return rows;
  });
  assert.deepEqual(grid, [
    [1, 'say "hi"', 1, 'say "hi"'], [null, 3, null, 3], [1, 'say "hi"', 1, 'say "hi"'], [null, 3, null, 3]]);
  assert.equal(await nameBox(page), 'D1:G4', 'the pasted area is selected');
  assert.equal(await page.evaluate(() => ZQX.page.book.styles[ZQX.page.book.cellAt(0, 2, 5).s].b), true, 'looks come along');
  assert.ok(await page.evaluate(() => ZQX.page.grid.clip), 'a copy keeps its marquee');
  // Escape removes the marquee; the copy can still be pasted.
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => ZQX.page.grid.clip), null);
  await go(page, 'A10');
  await page.keyboard.press('Control+v');
  assert.deepEqual(await values(page, 'A10', 'B11'), [1, 3]);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('cut and paste moves the cells, formulas follow them, and the cut is forgotten', async () => {
  const { context, page } = await newWorkbook(profiles, withClipboard);
  await typeIn(page, '5');
  await typeIn(page, '7');
  await go(page, 'B1');
  await typeIn(page, '=A1+A2');
  await go(page, 'A1:A2');
  await page.keyboard.press('Control+x');
  assert.equal(await toast(page), 'Cut — choose where to paste it');
  await go(page, 'C5');
  const before = await undoSteps(page);
  await page.keyboard.press('Control+v');
  assert.deepEqual(await cells(page, 'A1', 'A2', 'C5', 'C6', 'B1'), [null, null, { v: 5 }, { v: 7 }, { v: 12, f: 'C5+C6' }]);
  assert.equal(await undoSteps(page), before + 1);
  assert.equal(await nameBox(page), 'C5:C6');
  assert.equal(await page.evaluate(() => ZQX.page.clip), null);
  assert.equal(await page.evaluate(() => ZQX.page.grid.clip), null);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await cells(page, 'A1', 'C5', 'B1'), [{ v: 5 }, null, { v: 12, f: 'A1+A2' }]);
  await context.close();
});

test('tables and tab-separated text from other programs are typed in cell by cell', async () => {
  const { context, page } = await newWorkbook(profiles, withClipboard);
  // An HTML table wins over the text; spans spread out with the covered cells empty.
  await writeClipboard(page, 'ignored',
    '<meta charset="utf-8"><table><tr><td rowspan="2">Region</td><td colspan="2">Q1&nbsp;total</td></tr>' +
    '<tr><td>1,200</td><td>15%</td></tr><tr><td>North<br>East</td><td>=1+1</td><td>TRUE</td></tr></table>');
  await go(page, 'B2');
  await page.keyboard.press('Control+v');
  assert.deepEqual(await values(page, 'B2', 'C2', 'D2', 'B3', 'C3', 'D3', 'B4', 'C4', 'D4'),
    ['Region', 'Q1 total', null, null, 1200, 0.15, 'North\nEast', 2, true]);
  assert.deepEqual(await cells(page, 'C4'), [{ v: 2, f: '1+1' }]);
  assert.equal(await nameBox(page), 'B2:D4');

  // Tab-separated text with quoted fields.
  await writeClipboard(page, 'a\t"b\tc"\n"line1\nline2"\t007\r\n');
  await go(page, 'F1');
  await page.keyboard.press('Control+v');
  assert.deepEqual(await values(page, 'F1', 'G1', 'F2', 'G2'), ['a', 'b\tc', 'line1\nline2', 7]);
  // Text without tabs or line breaks is one cell.
  await writeClipboard(page, 'just "one" cell, really');
  await go(page, 'H1');
  await page.keyboard.press('Control+v');
  assert.deepEqual(await values(page, 'H1', 'I1'), ['just "one" cell, really', null]);

  // "Paste values only" keeps a formula's text as text.
  await writeClipboard(page, '=2*3\t4');
  await go(page, 'A8');
  const p = await cellPoint(page, 7, 0);
  await page.mouse.click(p.x, p.y, { button: 'right' });
  await page.locator('.zmenu button', { hasText: 'Paste values only' }).click();
  await page.waitForFunction(() => ZQX.page.book.cellAt(0, 7, 1));
  assert.deepEqual(await cells(page, 'A8', 'B8'), [{ v: '=2*3' }, { v: 4 }]);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('10,000 pasted rows arrive as one step and one undo takes them all away', async () => {
  const { context, page } = await newWorkbook(profiles, withClipboard);
  const rows = [];
  for (let i = 1; i <= 10000; i++) rows.push(`Item ${i}\t${i}\t${i / 4}\t=B${i}*2`);
  await writeClipboard(page, rows.join('\r\n') + '\r\n');
  const before = await undoSteps(page);
  await page.keyboard.press('Control+v');
  await page.waitForFunction(() => ZQX.page.book.cellAt(0, 9999, 3), null, { timeout: 20000 });
  assert.deepEqual(await cells(page, 'A1', 'C2', 'A10000', 'D10000'),
    [{ v: 'Item 1' }, { v: 0.5 }, { v: 'Item 10000' }, { v: 20000, f: 'B10000*2' }]);
  assert.equal(await undoSteps(page), before + 1);
  assert.equal(await nameBox(page), 'A1:D10000');
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().cells.size), 0);
  await page.keyboard.press('Control+y');
  assert.deepEqual(await values(page, 'D10000'), [20000]);
  await context.close();
});

test('a paste of more than two million cells is refused; without clipboard access only the own copy pastes', async () => {
  const { context, page } = await newWorkbook(profiles, withClipboard);
  await page.evaluate(() => {
    const row = new Array(1001).fill('1').join('\t');
    ZQX.page.paste('all', { text: new Array(2000).fill(row).join('\n'), html: '' });
  });
  assert.equal(await toast(page), 'That is too much to paste at once.');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().cells.size), 0);
  await context.close();

  const denied = await newWorkbook(profiles);
  const p2 = denied.page;
  await p2.evaluate(() => ZQX.page.pasteFromMenu('all'));
  assert.equal(await toastSays(p2, 'Paste was not allowed.'), 'Paste was not allowed.');
  await typeIn(p2, 'mine', 'ArrowUp');
  await p2.evaluate(() => ZQX.page.copy(false));
  await go(p2, 'C3');
  await p2.evaluate(() => ZQX.page.pasteFromMenu('all'));
  await p2.waitForFunction(() => ZQX.page.book.cellAt(0, 2, 2));
  assert.deepEqual(await values(p2, 'C3'), ['mine']);
  await denied.context.close();
});
