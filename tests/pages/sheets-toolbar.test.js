'use strict';
// The sheet editor's toolbar and menus worked with the mouse: each command changes the workbook as
// expected and is undone in one step; find and replace across two sheets; sheet names refused.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, newWorkbook, clickCell, cells, values, typeIn, toast } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

// Style of a cell on the shown sheet (rows and columns from 0).
const styleOf = (page, r, c) => page.evaluate(([r, c]) => {
  const sh = ZQX.page.sheet();
  return Object.assign({}, ZQX.page.book.styles[sh.styleAt(r, c)]);
}, [r, c]);

const snapshot = (page) => page.evaluate(() => JSON.stringify(ZQX.page.book.sheets.map((sh) => ({
  cells: [...sh.cells.entries()].map(([k, c]) => [k, c.v, c.f, JSON.stringify(ZQX.page.book.styles[c.s || 0] || {})]),
  merges: sh.merges, freeze: sh.freeze, af: sh.af,
  rows: [...sh.rows.entries()],
}))));

async function menuItem(page, menu, label) {
  await page.click(`#toolbar [data-menu="${menu}"]`);
  await page.locator('.zmenu button', { hasText: label }).first().click();
}

// Each row: how to select, what to do, what the workbook must show afterwards.
const COMMANDS = [
  { name: 'bold', sel: 'A1', run: (p) => p.click('[data-act="b"]'), check: async (p) => assert.equal((await styleOf(p, 0, 0)).b, true) },
  { name: 'size up', sel: 'A1', run: (p) => p.click('[data-act="sizeUp"]'), check: async (p) => assert.equal((await styleOf(p, 0, 0)).sz, 12) },
  { name: 'size field', sel: 'A1', run: async (p) => { await p.fill('#fSize', '20'); await p.press('#fSize', 'Enter'); },
    check: async (p) => assert.equal((await styleOf(p, 0, 0)).sz, 20) },
  { name: 'font', sel: 'A1', run: (p) => p.selectOption('#fFont', 'Georgia'), check: async (p) => assert.equal((await styleOf(p, 0, 0)).font, 'Georgia') },
  { name: 'centre', sel: 'A1', run: (p) => p.click('[data-act="alignC"]'), check: async (p) => assert.equal((await styleOf(p, 0, 0)).h, 'center') },
  { name: 'percent', sel: 'B2', run: (p) => p.click('[data-act="percent"]'), check: async (p) => assert.equal((await styleOf(p, 1, 1)).nf, '0%') },
  { name: 'more decimals', sel: 'B3', run: (p) => p.click('[data-act="decMore"]'), check: async (p) => assert.equal((await styleOf(p, 2, 1)).nf, '0.000000') },
  { name: 'number format menu', sel: 'B2', run: (p) => menuItem(p, 'nf', 'Scientific'), check: async (p) => {
    assert.equal((await styleOf(p, 1, 1)).nf, '0.00E+00');
    assert.equal(await p.locator('#nfLabel').textContent(), 'Scientific');
  } },
  { name: 'fill colour', sel: 'A1', run: async (p) => { await p.click('[data-menu="fill"]'); await p.click('.zmenu .sw[title="#FF9900"]'); },
    check: async (p) => assert.equal((await styleOf(p, 0, 0)).fill, '#FF9900') },
  { name: 'all borders', sel: 'A1:B2', run: async (p) => { await p.click('[data-menu="borders"]'); await p.click('.zmenu [data-border="all"]'); },
    check: async (p) => assert.deepEqual((await styleOf(p, 1, 1)).bd.t, { s: 'thin' }) },
  { name: 'merge & centre', sel: 'A4:B4', run: (p) => menuItem(p, 'merge', 'Merge & centre'),
    check: async (p) => {
      assert.deepEqual(await p.evaluate(() => ZQX.page.sheet().merges), [{ r1: 3, c1: 0, r2: 3, c2: 1 }]);
      assert.equal((await styleOf(p, 3, 0)).h, 'center');
    } },
  { name: 'sort Z → A', sel: 'B2', run: (p) => menuItem(p, 'sort', 'Sort Z → A'), check: async (p) => {
    assert.deepEqual(await values(p, 'A1', 'A2', 'A3', 'B2', 'B3'), ['Name', 'b', 'a', 3.14159, 2]);
    assert.equal(await toast(p), 'Sorted A1:B3 (first row kept as headings)');
  } },
  { name: 'AutoSum of a range', sel: 'B2:B3', run: (p) => menuItem(p, 'sum', 'Sum'),
    check: async (p) => assert.deepEqual(await cells(p, 'B4'), [{ v: 5.14159, f: 'SUM(B2:B3)' }]) },
  { name: 'freeze top row', sel: 'C5', run: (p) => menuItem(p, 'freeze', 'Freeze top row'),
    check: async (p) => assert.deepEqual(await p.evaluate(() => ZQX.page.sheet().freeze), { r: 1, c: 0 }) },
  { name: 'insert a row above', sel: 'A2', run: (p) => menuItem(p, 'rowcol', 'Insert row above'),
    check: async (p) => assert.deepEqual(await values(p, 'A2', 'A3'), [null, 'a']) },
  { name: 'filter toggle', sel: 'A1', run: (p) => p.click('[data-act="filter"]'), check: async (p) => {
    assert.deepEqual(await p.evaluate(() => ZQX.page.sheet().af), { ref: 'A1:B3', cols: {} });
    assert.equal(await p.locator('[data-act="filter"]').getAttribute('aria-pressed'), 'true');
  } },
];

test('toolbar commands change the workbook, each undone in one step', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeIn(page, 'Name', 'Tab');
  await typeIn(page, 'Value');
  await page.evaluate(() => ZQX.page.grid.select(1, 0));
  await typeIn(page, 'a', 'Tab');
  await typeIn(page, '2');
  await page.evaluate(() => ZQX.page.grid.select(2, 0));
  await typeIn(page, 'b', 'Tab');
  await typeIn(page, '3.14159');
  for (const cmd of COMMANDS) {
    await page.evaluate((a) => ZQX.page.goTo(a), cmd.sel);
    const before = await snapshot(page);
    await cmd.run(page);
    await page.waitForTimeout(30);
    await cmd.check(page);
    assert.notEqual(await snapshot(page), before, cmd.name);
    await page.click('[data-act="undo"]');
    assert.equal(await snapshot(page), before, `undo of ${cmd.name}`);
    await page.click('[data-act="redo"]');
    await cmd.check(page);
    await page.click('[data-act="undo"]');
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('menus stay inside the window', async () => {
  const { context, page } = await newWorkbook(profiles);
  await page.setViewportSize({ width: 700, height: 420 });
  for (const menu of ['nf', 'borders', 'fill', 'freeze', 'cf', 'chart', 'sort', 'rowcol']) {
    const button = page.locator(`#toolbar [data-menu="${menu}"]`);
    await button.scrollIntoViewIfNeeded();
    await button.click();
    const box = await page.locator('.zmenu').boundingBox();
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= 700 && box.y + box.height <= 420, `${menu}: ${JSON.stringify(box)}`);
    await page.keyboard.press('Escape');
  }
  await context.close();
});

test('find and replace across two sheets is one undo step', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeIn(page, 'Total');
  await typeIn(page, '=LEN("total")');
  await typeIn(page, '01/01/2025');
  await page.click('#bAddSheet');
  await typeIn(page, 'grand total 2025');
  await page.keyboard.press('Control+f');
  await page.keyboard.type('total');
  assert.equal(await page.locator('#findMsg').textContent(), '1 match');
  await page.check('#fAll');
  assert.equal(await page.locator('#findMsg').textContent(), '3 matches');
  await page.check('#fCase');
  assert.equal(await page.locator('#findMsg').textContent(), '2 matches');
  await page.uncheck('#fCase');
  // Next from Sheet2!A2 wraps round to Sheet1!A1.
  await page.press('#findQ', 'Enter');
  assert.deepEqual(await page.evaluate(() => [ZQX.page.grid.s, ZQX.page.grid.sel.r]), [0, 0]);
  assert.equal(await page.locator('#findMsg').textContent(), '1 of 3');
  await page.fill('#findQ', '2025');
  await page.check('#fRepl');
  await page.fill('#replQ', '2026');
  await page.click('#replAll');
  assert.equal(await toast(page), '2 replacements');
  const serial2026 = await page.evaluate(() => ZQX.parseInput('01/01/2026').v);
  assert.deepEqual(await values(page, 'Sheet1!A3', 'Sheet2!A1'), [serial2026, 'grand total 2026']);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#findBar').isHidden(), true);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await values(page, 'Sheet2!A1'), ['grand total 2025']);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('sheet tabs: rename refusals, move, hide and delete with undo', async () => {
  const { context, page } = await newWorkbook(profiles);
  await page.click('#bAddSheet');
  const names = () => page.evaluate(() => ZQX.page.book.sheets.map((s) => s.name));
  const rename = async (to) => {
    await page.locator('#tabs .tab', { hasText: 'Sheet2' }).dblclick();
    await page.fill('#zqf-name', to);
    await page.keyboard.press('Enter');
  };
  await rename('Q1/Q2');
  assert.match(await toast(page), /^A sheet name can have up to 31 characters/);
  await rename('sheet1');
  assert.equal(await toast(page), 'There is already a sheet called “sheet1”.');
  await rename('Budget');
  assert.deepEqual(await names(), ['Sheet1', 'Budget']);
  await page.locator('#tabs .tab', { hasText: 'Budget' }).click({ button: 'right' });
  await page.locator('.zmenu button', { hasText: 'Move left' }).click();
  assert.deepEqual(await names(), ['Budget', 'Sheet1']);
  assert.equal(await page.locator('#tabs .tab.on').textContent(), 'Budget');
  await page.locator('#tabs .tab', { hasText: 'Sheet1' }).click({ button: 'right' });
  await page.locator('.zmenu button', { hasText: 'Delete sheet' }).click();
  await page.locator('.sheet .btn', { hasText: 'Delete' }).click();
  assert.deepEqual(await names(), ['Budget']);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await names(), ['Budget', 'Sheet1']);
  assert.deepEqual(page.errors, []);
  await context.close();
});
