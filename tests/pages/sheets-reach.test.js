'use strict';
// The sheet editor at the far ends of a sheet, as a person tries it: at 300 % zoom the name box takes
// "A1048576" and "XFD1", the grid shows those cells and takes typing there, Ctrl+arrows cross the
// whole sheet, and the values come back after saving and reloading.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, newWorkbook, ready, values, typeIn, nameBox, toastSays } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

async function goTo(page, address) {
  await page.locator('#nameBox').fill(address);
  await page.locator('#nameBox').press('Enter');
}

// Whether the active cell lies whole in the grid's view and is what the grid finds under its middle.
function activeShown(page) {
  return page.evaluate(() => {
    const g = ZQX.page.grid;
    const b = g.rect(g.sel.r, g.sel.c, true);
    const h = g.hit(b.x + b.w / 2, b.y + b.h / 2);
    return b.x >= g.hw * g.z - 0.5 && b.y >= g.hh * g.z - 0.5 && b.x + b.w <= g.vw + 0.5 && b.y + b.h <= g.vh + 0.5 &&
      h.r === g.sel.r && h.c === g.sel.c;
  });
}

test('at 300 % the name box reaches A1048576 and XFD1, typing lands there, Ctrl+arrows cross the sheet, and a reload keeps it', async () => {
  const { context, page } = await newWorkbook(profiles);
  while ((await page.locator('#zoomV').textContent()) !== '300%') await page.keyboard.press('Control+Equal');

  await goTo(page, 'A1048576');
  assert.equal(await nameBox(page), 'A1048576');
  assert.equal(await activeShown(page), true, 'the grid shows the last row');
  await typeIn(page, 'last row', 'Tab');
  await goTo(page, 'XFD1');
  assert.equal(await activeShown(page), true, 'the grid shows the last column');
  await typeIn(page, 'last column', 'Enter');
  assert.deepEqual(await values(page, 'A1048576', 'XFD1'), ['last row', 'last column']);

  // From A1 down to the one filled cell of column A, back up, and along row 1 to its end.
  await page.keyboard.press('Control+Home');
  for (const [key, want] of [['Control+ArrowDown', 'A1048576'], ['Control+ArrowUp', 'A1'], ['Control+ArrowRight', 'XFD1'],
    ['Control+ArrowLeft', 'A1'], ['Control+ArrowDown', 'A1048576'], ['Control+ArrowDown', 'A1048576']]) {
    await page.keyboard.press(key);
    assert.equal(await nameBox(page), want, key);
    assert.equal(await activeShown(page), true, key + ' shows ' + want);
  }

  await page.keyboard.press('Control+s');
  assert.equal(await toastSays(page, 'Saved'), 'Saved');
  await page.reload();
  await ready(page);
  assert.deepEqual(await values(page, 'A1048576', 'XFD1'), ['last row', 'last column']);
  assert.equal(await nameBox(page), 'A1048576');
  assert.equal(await page.locator('#zoomV').textContent(), '300%');
  await page.waitForFunction(() => ZQX.page.grid.scrollY() > 0);
  assert.equal(await activeShown(page), true, 'the reloaded sheet shows its last row again');
  assert.deepEqual(page.errors, []);
  await context.close();
});
