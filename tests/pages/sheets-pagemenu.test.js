'use strict';
// The sheet editor's page menu (autosave, appearance, grid lines, duplicate, delete) and the parts of
// the tab menu and sheet list not worked elsewhere (duplicate, tab colour, hidden sheets coming back).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, readStore, newWorkbook, typeIn, toast, ready } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

async function pageItem(page, label) {
  await page.click('#bMore');
  await page.locator('.zmenu > button', { hasText: label }).first().click();
}

const menuTexts = async (page) => {
  await page.click('#bMore');
  const texts = await page.locator('.zmenu > button .t').allTextContents();
  await page.keyboard.press('Escape');
  return texts;
};

test('page menu: autosave and appearance switch and say so; grid lines are an undo step', async () => {
  const { context, page } = await newWorkbook(profiles);
  const first = await menuTexts(page);
  assert.deepEqual(first.slice(2), ['Rename', 'Print or save as PDF', 'Share this sheet as CSV', 'Show gridlines', 'Duplicate',
    'Delete this spreadsheet']);
  const autosaveWas = first[0];
  await pageItem(page, 'Autosave:');
  const turnedOn = autosaveWas === 'Autosave: Off';
  assert.equal(await toast(page), turnedOn ? 'Autosave on' : 'Autosave off: save with Save or Ctrl+S');
  assert.equal((await menuTexts(page))[0], turnedOn ? 'Autosave: On' : 'Autosave: Off');

  // Automatic → Light → Dark → Automatic.
  for (const [now, next, dark] of [['Automatic', 'Light', false], ['Light', 'Dark', true], ['Dark', 'Automatic', null]]) {
    assert.equal((await menuTexts(page))[1], 'Appearance: ' + now);
    await pageItem(page, 'Appearance:');
    await page.waitForFunction((t) => document.getElementById('zqToast').textContent === t, 'Appearance: ' + next);
    if (dark !== null) assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), dark);
  }

  assert.equal(await page.evaluate(() => ZQX.page.sheet().grid), true);
  await pageItem(page, 'Show gridlines');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().grid), false);
  await page.click('[data-act="undo"]');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().grid), true);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('page menu: Duplicate opens a kept copy named “… copy”; Delete asks, removes it and goes to the list', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  await page.click('#docName');
  await page.fill('#zqf-name', 'Budget');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !ZQX.page.dirty && document.title === 'Budget');
  await page.click('#fbar');
  await page.keyboard.type('kept');
  await page.keyboard.press('Enter');
  await pageItem(page, 'Duplicate');
  await page.waitForURL((url) => url.searchParams.get('id') && url.searchParams.get('id') !== id);
  await ready(page);
  const copyId = new URL(page.url()).searchParams.get('id');
  assert.equal(await page.locator('#docName').textContent(), 'Budget copy');
  assert.equal(await page.evaluate(() => ZQX.page.book.cellAt(0, 0, 0).v), 'kept', 'unsaved work went into the copy');
  let docs = await readStore(page, 'zq-sheets', 'docs');
  assert.deepEqual(docs.map((d) => d.name).sort(), ['Budget', 'Budget copy']);

  // Cancel keeps it; Delete removes the copy only.
  await pageItem(page, 'Delete this spreadsheet');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Delete spreadsheet?');
  assert.equal(await page.locator('.sheet .msg').textContent(),
    'It will be removed from this app. Copies you saved or shared stay where they are.');
  await page.locator('.sheet .btn', { hasText: 'Cancel' }).click();
  assert.equal((await readStore(page, 'zq-sheets', 'docs')).length, 2);
  await pageItem(page, 'Delete this spreadsheet');
  await page.locator('.sheet .btn.danger', { hasText: 'Delete' }).click();
  await page.waitForURL(/\/sheets\/index\.html/);
  docs = await readStore(page, 'zq-sheets', 'docs');
  assert.deepEqual(docs.map((d) => d.id), [id]);
  assert.deepEqual(await page.evaluate((k) => Promise.all([ZQ.books.get(k[0]), ZQ.books.get(k[1])]).then((b) => b.map(Boolean)), [id, copyId]),
    [true, false], 'the copy\'s workbook goes too');
  await context.close();
});

test('tab menu: duplicate shows the copy, tab colours, and the sheet list brings a hidden sheet back', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeIn(page, '42');
  const names = () => page.evaluate(() => ZQX.page.book.sheets.map((s) => (s.hidden ? '(hidden) ' : '') + s.name));
  const tabMenu = async (name, label, sub) => {
    await page.locator('#tabs .tab', { hasText: name }).click({ button: 'right' });
    await page.locator('.zmenu > button', { hasText: label }).first().click();
    if (sub) await page.locator('.zmenu.sub > button', { hasText: sub }).first().click();
  };
  await tabMenu('Sheet1', 'Duplicate');
  assert.equal((await names()).length, 2);
  const copy = (await names())[1];
  assert.notEqual(copy, 'Sheet1');
  assert.equal(await page.locator('#tabs .tab.on').textContent(), copy);
  assert.equal(await page.evaluate(() => ZQX.page.book.cellAt(1, 0, 0).v), 42);

  await tabMenu(copy, 'Tab colour…', '#FF9900');
  assert.equal(await page.evaluate(() => ZQX.page.book.sheets[1].tab), '#FF9900');
  await tabMenu(copy, 'Tab colour…', 'No colour');
  assert.equal(await page.evaluate(() => ZQX.page.book.sheets[1].tab || null), null);

  // Hiding the shown sheet shows the first visible one; the sheet list marks and un-hides it.
  await tabMenu(copy, 'Hide sheet');
  assert.deepEqual(await names(), ['Sheet1', '(hidden) ' + copy]);
  assert.equal(await page.locator('#tabs .tab').count(), 1);
  await page.locator('#tabs .tab', { hasText: 'Sheet1' }).click({ button: 'right' });
  assert.equal(await page.locator('.zmenu > button', { hasText: 'Hide sheet' }).isDisabled(), true, 'the only visible sheet stays');
  await page.keyboard.press('Escape');
  await page.click('#bSheets');
  assert.deepEqual(await page.locator('.zmenu > button .t').allTextContents(), ['Sheet1', '(hidden) ' + copy]);
  await page.locator('.zmenu > button', { hasText: copy }).click();
  assert.deepEqual(await names(), ['Sheet1', copy]);
  assert.equal(await page.locator('#tabs .tab.on').textContent(), copy);
  await page.click('[data-act="undo"]');
  assert.deepEqual(await names(), ['Sheet1', '(hidden) ' + copy]);
  assert.deepEqual(page.errors, []);
  await context.close();
});
