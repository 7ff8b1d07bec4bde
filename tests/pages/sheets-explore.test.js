'use strict';
// The sheet editor used as a person would, with the mouse and keyboard: each case pins a fault found
// that way (a command that did something else or nothing, a panel that showed the wrong parts).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, newWorkbook, clickCell, cellPoint, cells, values, typeIn, nameBox, toast } = require('./sheets-kit.js');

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
