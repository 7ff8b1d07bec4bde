'use strict';
// The sheet editor used as a person would, with the mouse and keyboard: each case pins a fault found
// that way (a command that did something else or nothing, a panel that showed the wrong parts).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, newWorkbook, cellPoint, cells, values, typeIn, nameBox, toast } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const withClipboard = (c) => c.grantPermissions(['clipboard-read', 'clipboard-write']);

const go = (page, place) => page.evaluate((a) => ZQX.page.goTo(a), place);

// Types rows of texts from a top-left address, one cell at a time.
async function fill(page, at, rows) {
  const p = await page.evaluate((a) => ZQX.parseAddr(a), at);
  for (let i = 0; i < rows.length; i++) {
    for (let j = 0; j < rows[i].length; j++) {
      if (rows[i][j] === '') continue;
      await page.evaluate(([r, c]) => ZQX.page.grid.select(r, c), [p.r + i, p.c + j]);
      await typeIn(page, String(rows[i][j]));
    }
  }
}

async function menuItem(page, menu, label) {
  await page.click(`#toolbar [data-menu="${menu}"]`);
  await page.locator('.zmenu button', { hasText: label }).first().click();
}

async function contextItem(page, r, c, label) {
  const p = await cellPoint(page, r, c);
  await page.mouse.click(p.x, p.y, { button: 'right' });
  await page.locator('.zmenu button', { hasText: label }).first().click();
}

// Centre of the filter button of column c on the filter's heading row (row 1).
const filterButton = (page, c) => page.evaluate((c) => {
  const g = ZQX.page.grid;
  const q = g.rect(0, c);
  const box = g.host.getBoundingClientRect();
  return { x: box.left + q.x + q.w - 8, y: box.top + q.y + q.h / 2 };
}, c);

test('Cut from the context menu cuts: the cells move and formulas follow them', async () => {
  const { context, page } = await newWorkbook(profiles, withClipboard);
  await fill(page, 'A1', [[1, 2, '=A1+B1'], [3]]);
  await go(page, 'A1:A2');
  await contextItem(page, 0, 0, /^Cut/);
  assert.equal(await toast(page), 'Cut — choose where to paste it');
  await go(page, 'E5');
  await page.keyboard.press('Control+v');
  await page.waitForFunction(() => ZQX.page.book.cellAt(0, 4, 4));
  assert.deepEqual(await cells(page, 'A1', 'A2', 'E5', 'E6', 'C1'), [null, null, { v: 1 }, { v: 3 }, { v: 3, f: 'E5+B1' }]);
  await context.close();
});

test('the filter panel shows the value field only with a condition, and its search narrows the list', async () => {
  const { context, page } = await newWorkbook(profiles);
  await fill(page, 'A1', [['Fruit'], ['apple'], ['pear'], ['Apricot'], ['kiwi']]);
  await go(page, 'A1');
  await page.click('[data-act="filter"]');
  const b = await filterButton(page, 0);
  await page.mouse.click(b.x, b.y);
  await page.locator('#fltList').waitFor();
  assert.equal(await page.locator('#fltVal').isVisible(), false);
  await page.fill('#fltSearch', 'ap');
  assert.deepEqual((await page.locator('#fltList label:visible span').allInnerTexts()), ['(Select all)', 'apple', 'Apricot']);
  await page.selectOption('#fltCond', 'begins');
  assert.equal(await page.locator('#fltVal').isVisible(), true);
  assert.equal(await page.locator('#fltList').isVisible(), false);
  await page.fill('#fltVal', 'k');
  await page.press('#fltVal', 'Enter');
  assert.equal(await toast(page), '3 rows hidden by the filter');
  await context.close();
});

// A block holding a spilling formula and its results, moved or copied whole, spills again at the
// destination instead of showing #SPILL! over frozen copies of the old results.
const SPILL_MOVES = [
  { name: 'cut', keys: 'Control+x', from: { C1: null } },
  { name: 'copy', keys: 'Control+c', from: { C1: { v: 1, f: 'SEQUENCE(3)' } } },
];
for (const move of SPILL_MOVES) {
  test(`a ${move.name} spilling formula with its results spills again where it is pasted`, async () => {
    const { context, page } = await newWorkbook(profiles, withClipboard);
    await go(page, 'C1');
    await typeIn(page, '=SEQUENCE(3)');
    await go(page, 'C1:C3');
    await page.keyboard.press(move.keys);
    await go(page, 'F2');
    await page.keyboard.press('Control+v');
    await page.waitForFunction(() => ZQX.page.book.cellAt(0, 1, 5));
    assert.deepEqual(await cells(page, 'F2', 'F3', 'F4', 'C1'), [{ v: 1, f: 'SEQUENCE(3)' }, { v: 2 }, { v: 3 }, move.from.C1]);
    // Pasting values only still gives the numbers.
    await go(page, 'F2:F4');
    await page.keyboard.press('Control+c');
    await go(page, 'J1');
    await page.evaluate(() => ZQX.page.paste('values', null));
    assert.deepEqual(await cells(page, 'J1', 'J2', 'J3'), [{ v: 1 }, { v: 2 }, { v: 3 }]);
    await context.close();
  });
}

test('rows grow to show every line of a typed line break or of text wrapped on, never merged cells', async () => {
  const { context, page } = await newWorkbook(profiles);
  const height = (r) => page.evaluate((r) => ZQX.page.sheet().rowH(r), r);
  const plain = await height(0);
  await go(page, 'A1');
  await page.keyboard.type('first');
  await page.keyboard.press('Alt+Enter');
  await page.keyboard.type('second');
  await page.keyboard.press('Enter');
  const two = await height(0);
  assert.ok(two >= 2 * 18, `two lines need about 36 px, the row has ${two}`);
  // Growing is a step of its own: undoing it keeps the text.
  await page.keyboard.press('Control+z');
  assert.equal(await height(0), plain);
  assert.deepEqual(await values(page, 'A1'), ['first\nsecond']);
  await page.keyboard.press('Control+y');
  await fill(page, 'A3', [['a sentence long enough to need several lines in a narrow column']]);
  await go(page, 'A3');
  await page.click('[data-act="wrap"]');
  assert.ok(await height(2) > 3 * 18);
  // A merged title wrapped over three columns keeps its row.
  await go(page, 'A5:C5');
  await menuItem(page, 'merge', 'Merge cells');
  await fill(page, 'A5', [['a merged title long enough to wrap in one column']]);
  await go(page, 'A5');
  await page.click('[data-act="wrap"]');
  assert.equal(await height(4), plain);
  // Typing a shorter text never shrinks a row.
  await go(page, 'A1');
  await typeIn(page, 'one line');
  assert.equal(await height(0), two);
  await context.close();
});

test('Ctrl+Home with frozen panes goes back to the start of the sheet', async () => {
  const { context, page } = await newWorkbook(profiles);
  await go(page, 'B2');
  await menuItem(page, 'freeze', 'Freeze rows and columns above');
  await go(page, 'AA300');
  assert.ok(await page.evaluate(() => ZQX.page.grid.scrollY() > 0 && ZQX.page.grid.scrollX() > 0));
  await page.keyboard.press('Control+Home');
  assert.equal(await nameBox(page), 'A1');
  assert.deepEqual(await page.evaluate(() => [ZQX.page.grid.scrollX(), ZQX.page.grid.scrollY()]), [0, 0]);
  await context.close();
});

test('a typed date or time formula shows a date or time, in the same undo step; a chosen format stays', async () => {
  const { context, page } = await newWorkbook(profiles);
  const shown = (a) => page.evaluate((x) => {
    const p = ZQX.parseAddr(x);
    return ZQX.page.book.shownText(ZQX.page.book.cellAt(ZQX.page.grid.s, p.r, p.c));
  }, a);
  const nf = (a) => page.evaluate((x) => {
    const p = ZQX.parseAddr(x);
    return ZQX.page.book.styles[ZQX.page.sheet().styleAt(p.r, p.c)].nf || null;
  }, a);
  const short = await page.evaluate(() => ZQX.LOC.shortDate);
  await go(page, 'A1');
  await typeIn(page, '=DATE(2025,3,9)');
  await typeIn(page, '=NOW()');
  await typeIn(page, '=TIME(9,30,0)');
  await typeIn(page, '=YEAR(A1)');
  assert.deepEqual([await nf('A1'), await nf('A2'), await nf('A3'), await nf('A4')], [short, short + ' h:mm', 'h:mm AM/PM', null]);
  assert.equal(await shown('A3'), '9:30 AM');
  assert.deepEqual(await values(page, 'A4'), [2025]);
  // One undo takes the formula and its format together.
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+z');
  assert.equal(await nf('A3'), null);
  assert.deepEqual(await values(page, 'A3'), [null]);
  // A cell already formatted keeps its format.
  await go(page, 'B1');
  await page.click('[data-act="percent"]');
  await typeIn(page, '=TODAY()');
  assert.equal(await nf('B1'), '0%');
  assert.deepEqual(page.errors, []);
  await context.close();
});
