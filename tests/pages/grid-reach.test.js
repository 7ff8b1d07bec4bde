'use strict';
// The grid reaches every row and column of a sheet: past the size a browser lets an element take, the
// scroller's positions are mapped onto the sheet's, and the wheel, the scroll bar, revealing a cell and
// frozen panes keep working at every zoom.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startHarness } = require('./harness.js');
const { openGridPage } = require('./grid-page.js');

let harness;
before(async () => (harness = await startHarness()));
after(() => harness && harness.close());

const LAST_R = 1048575, LAST_C = 16383;
const CHROMIUM_CAP = 33554428;

// A sheet with text in its four corners, so its used area reaches the last row and column.
async function cornersPage() {
  const page = await openGridPage(harness, { width: 900, height: 600 });
  await page.evaluate(async () => {
    await show(bookOf({ A1: 'top', A1048576: 'last', XFD1: 'right', XFD1048576: 'corner' }));
  });
  return page;
}

// Where a cell lies in the view, what the grid says is under its middle and how much was painted in it.
function shown(page, r, c) {
  return page.evaluate(([r, c]) => {
    const b = grid.rect(r, c, true);
    const h = grid.hit(b.x + b.w / 2, b.y + b.h / 2);
    return {
      inView: b.x >= grid.hw * grid.z - 0.5 && b.y >= grid.hh * grid.z - 0.5 && b.x + b.w <= grid.vw + 0.5 && b.y + b.h <= grid.vh + 0.5,
      hit: [h.r, h.c],
      ink: ink(b.x + 1, b.y + 1, b.w - 2, b.h - 2),
    };
  }, [r, c]);
}

test('the last row and column show at every zoom, with the scroller under the browser\'s cap', async () => {
  const page = await cornersPage();
  for (const z of [0.4, 1, 1.6, 3]) {
    for (const [r, c] of [[LAST_R, 0], [0, LAST_C], [LAST_R, LAST_C], [0, 0]]) {
      await page.evaluate(async ([z, r, c]) => {
        grid.setZoom(z);
        grid.select(r, c);
        await frames2();
      }, [z, r, c]);
      const s = await shown(page, r, c);
      const where = `zoom ${z}, cell ${r},${c}`;
      assert.ok(s.inView, where + ' lies in the view');
      assert.deepEqual(s.hit, [r, c], where);
      assert.ok(s.ink > 10, `${where}: its text is painted (${s.ink})`);
    }
    const size = await page.evaluate(() => [grid.scroller.scrollHeight, grid.scroller.scrollWidth]);
    assert.ok(size[0] <= CHROMIUM_CAP && size[1] <= CHROMIUM_CAP, `zoom ${z}: ${size}`);
  }
  assert.deepEqual(page.errors.map(String), []);
  await page.closeAll();
});

test('on a mapped sheet the wheel moves by its own distance and the scroll bar by fraction, to both ends', async () => {
  const page = await cornersPage();
  await page.evaluate(async () => {
    grid.setZoom(3);
    grid.select(500000, 0);
    await frames2();
  });
  assert.equal(await page.evaluate(() => grid._my.mapped()), true, 'the scroller is mapped at 300 %');
  const y0 = await page.evaluate(() => grid.scrollY());
  await page.mouse.move(450, 300);
  for (const [dy, want] of [[100, 100 / 3], [300, 400 / 3], [-400, 0]]) {
    await page.mouse.wheel(0, dy);
    await page.waitForFunction((w) => Math.abs(grid.scrollY() - w) < 1e-6, y0 + want);
  }

  // The thumb dragged to the end, to the start and to the middle.
  const ends = await page.evaluate(async () => {
    const sc = grid.scroller;
    const out = {};
    const bottom = () => grid.hit(100, grid.vh - 5).r;
    const top = () => grid.hit(100, grid.hh * grid.z + 5).r;
    sc.scrollTop = sc.scrollHeight;
    await frames2();
    out.end = bottom();
    sc.scrollTop = 0;
    await frames2();
    out.start = top();
    sc.scrollTop = (sc.scrollHeight - sc.clientHeight) / 2;
    await frames2();
    out.middle = top();
    return out;
  });
  assert.equal(ends.end, LAST_R);
  assert.equal(ends.start, 0);
  assert.ok(Math.abs(ends.middle - LAST_R / 2) < 100, 'the middle of the bar is the middle of the sheet: ' + ends.middle);
  assert.deepEqual(page.errors.map(String), []);
  await page.closeAll();
});

test('frozen panes stay while a mapped sheet scrolls to its last row', async () => {
  const page = await cornersPage();
  await page.evaluate(async (last) => {
    book.sheets[0].freeze = { r: 1, c: 1 };
    grid.refresh();
    grid.setZoom(3);
    grid.select(last, 0);
    await frames2();
  }, LAST_R);
  const top = await shown(page, 0, 0);
  assert.ok(top.inView && top.ink > 10, 'A1 stays painted in the frozen corner');
  const last = await shown(page, LAST_R, 0);
  assert.ok(last.inView && last.ink > 10, 'the last row shows under it');
  assert.deepEqual(last.hit, [LAST_R, 0]);
  assert.deepEqual(page.errors.map(String), []);
  await page.closeAll();
});
