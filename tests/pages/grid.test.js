'use strict';
// The grid view in Chromium: geometry and hit-testing with custom sizes, hidden rows, frozen panes and
// merged cells; selection by mouse, touch and the movement operations; scrolling, extent and zoom; the
// callbacks for fill, resize, filters, context menus, pointing and drawings; and what gets painted.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startHarness, ROOT } = require('./harness.js');
const { openGridPage } = require('./grid-page.js');

const SHOTS = path.join(ROOT, 'test-results');
let harness;
before(async () => (harness = await startHarness()));
after(() => harness && harness.close());

async function gridWith(build, opts) {
  const page = await openGridPage(harness, opts);
  await page.evaluate(`(async () => { const b = (${build})(); await show(b); })()`);
  return page;
}

const calls = (page, name) => page.evaluate((n) => calls.filter((c) => c[0] === n).map((c) => c[1]), name);
const sel = (page) => page.evaluate(() => ({ sel: grid.sel, range: grid.range() }));
const mid = (page, a) => page.evaluate((x) => mid(x), a);
const area = (r1, c1, r2, c2) => ({ r1, c1, r2, c2 });

async function done(page) {
  assert.deepEqual(page.errors.map(String), []);
  await page.closeAll();
}

test('hit and rect follow column widths, row heights, hidden rows and the headers', async () => {
  const page = await gridWith(() => {
    const b = bookOf({ A1: 'x' });
    b.op(() => b.setColWidth(0, 1, 1, 100));
    b.op(() => b.setRowHeight(0, 2, 2, 40));
    b.op(() => b.setHidden(0, 'r', 4, 4, true));
    return b;
  });
  const r = await page.evaluate(() => ({
    hw: grid.hw, hh: grid.hh,
    a1: grid.rect(0, 0), b3: grid.rect(2, 1), row5: grid.rect(4, 0), row6: grid.rect(5, 0),
    hits: [[38 + 64 + 50, 22 + 5], [38 + 10, 22 + 40 + 39], [10, 10], [100, 10], [10, 100], [38 + 64 + 100 + 1, 22 + 80 + 1], [48, 22 + 100.5]]
      .map(([x, y]) => grid.hit(x, y)),
  }));
  assert.deepEqual([r.hw, r.hh], [38, 22]);
  assert.deepEqual(r.a1, { x: 38, y: 22, w: 64, h: 20 });
  assert.deepEqual(r.b3, { x: 102, y: 62, w: 100, h: 40 });
  assert.deepEqual([r.row5.h, r.row5.y, r.row6.y], [0, 122, 122], 'a hidden row takes no space');
  const line = await page.evaluate(() => [colorAt(60, 121), colorAt(60, 122), colorAt(60, 123)]);
  assert.deepEqual(line, [[255, 255, 255], [218, 220, 224], [255, 255, 255]], 'one grid line where the hidden row was');
  const hits = r.hits.map((h) => [h.r, h.c, h.area]);
  assert.deepEqual(hits, [[0, 1, 'cell'], [2, 0, 'cell'], [0, 0, 'corner'], [0, 0, 'col'], [2, 0, 'row'], [3, 2, 'cell'], [5, 0, 'cell']]);
  assert.deepEqual([r.hits[0].x, r.hits[0].y], [114, 5], 'hit gives the point in sheet px');
  await done(page);
});

test('a sheet without headings or grid lines starts at the view\'s corner and paints no lines', async () => {
  const page = await gridWith(() => {
    const b = bookOf({ B2: 'x' });
    b.sheets[0].headings = false;
    b.sheets[0].grid = false;
    return b;
  });
  const r = await page.evaluate(async () => {
    grid.select(1, 1);
    await frames2();
    return { hw: grid.hw, hh: grid.hh, a1: grid.rect(0, 0), hit: grid.hit(5, 5), around: ink(0, 0, 300, 200) - ink(60, 16, 72, 28), inB2: ink(66, 22, 60, 16) };
  });
  assert.deepEqual([r.hw, r.hh, r.a1, r.hit.area, r.hit.r, r.hit.c], [0, 0, { x: 0, y: 0, w: 64, h: 20 }, 'cell', 0, 0]);
  assert.equal(r.around, 0, 'no lines or headers around B2');
  assert.ok(r.inB2 > 5, 'its text is there');
  await done(page);
});

test('frozen rows and columns stay put while the rest scrolls; hit-testing looks at them first', async () => {
  const page = await gridWith(() => {
    const b = bookOf({ A1: 'Name', B1: 'Jan', A2: 'Rent' });
    b.sheets[0].freeze = { r: 1, c: 1 };
    return b;
  });
  const r = await page.evaluate(async () => {
    grid.scroller.scrollLeft = 640;
    grid.scroller.scrollTop = 400;
    await frames2();
    return {
      a1: grid.rect(0, 0), b1: grid.rect(0, 1), a2: grid.rect(1, 0), l1: grid.rect(0, 11), a22: grid.rect(21, 0),
      frozenRow: grid.hit(200, 30), frozenCol: grid.hit(60, 200), corner: grid.hit(60, 30), scrolled: grid.hit(38 + 64 + 5, 22 + 20 + 5),
      sheetX: grid.hit(38 + 64 + 5, 100).x,
    };
  });
  assert.deepEqual(r.a1, { x: 38, y: 22, w: 64, h: 20 }, 'the frozen corner does not move');
  assert.equal(r.b1.y, 22, 'the frozen row does not scroll down');
  assert.equal(r.b1.x, 38 + 64 - 640, 'but scrolls sideways');
  assert.equal(r.a2.x, 38, 'the frozen column does not scroll sideways');
  assert.equal(r.a2.y, 22 + 20 - 400);
  assert.deepEqual([r.l1.x, r.a22.y], [38 + 64, 22 + 20], 'the first scrolled-in cells follow the frozen ones');
  assert.deepEqual([r.frozenRow.r, r.frozenCol.c, r.corner.r, r.corner.c], [0, 0, 0, 0]);
  assert.deepEqual([r.scrolled.r, r.scrolled.c], [21, 11]);
  assert.equal(r.sheetX, 64 + 640 + 5);
  await done(page);
});

test('merged cells: the whole area is one box, selections grow over it, arrows leave from its far edge', async () => {
  const page = await gridWith(() => {
    const b = bookOf({ B2: 'merged' });
    b.op(() => b.merge(0, { r1: 1, c1: 1, r2: 3, c2: 2 }));
    return b;
  });
  const inside = await mid(page, 'C3');
  await page.mouse.click(inside.x, inside.y);
  let s = await sel(page);
  assert.deepEqual([s.sel.r, s.sel.c, s.range], [1, 1, area(1, 1, 3, 2)], 'a click inside selects the top-left');
  const r = await page.evaluate(() => {
    const out = { box: grid.rect(2, 2), own: grid.rect(2, 2, true) };
    grid.move(1, 0);
    out.down = [grid.sel.r, grid.sel.c];
    grid.move(-1, 0);
    out.up = [grid.sel.r, grid.sel.c];
    grid.select(2, 0);
    grid.move(0, 1, true);
    out.grown = grid.range();
    grid.move(0, 1, true);
    out.beyond = grid.range();
    grid.move(0, -1, true);
    out.back = grid.range();
    return out;
  });
  assert.deepEqual(r.box, { x: 38 + 64, y: 22 + 20, w: 128, h: 60 });
  assert.deepEqual(r.own, { x: 38 + 128, y: 22 + 40, w: 64, h: 20 });
  assert.deepEqual(r.down, [4, 1], 'arrow down leaves from the last row of the merge');
  assert.deepEqual(r.up, [1, 1], 'arrow up into the merge lands on its top-left');
  assert.deepEqual(r.grown, area(1, 0, 3, 2), 'a selection reaching into the merge covers all of it');
  assert.deepEqual(r.beyond, area(1, 0, 3, 3));
  assert.deepEqual(r.back, area(1, 0, 3, 2));
  await done(page);
});

test('mouse selection: click, shift-click, drag, headers, corner; beforeSelect may refuse', async () => {
  const page = await gridWith(() => bookOf({}));
  const a1 = await mid(page, 'A1'), c3 = await mid(page, 'C3'), d5 = await mid(page, 'D5');
  await page.mouse.move(a1.x, a1.y);
  await page.mouse.down();
  await page.mouse.move(c3.x, c3.y, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual((await sel(page)).range, area(0, 0, 2, 2));
  await page.keyboard.down('Shift');
  await page.mouse.click(d5.x, d5.y);
  await page.keyboard.up('Shift');
  let s = await sel(page);
  assert.deepEqual([s.sel.r, s.sel.c, s.range], [0, 0, area(0, 0, 4, 3)], 'shift-click keeps the active cell');
  const last = (await calls(page, 'onSelect')).pop();
  assert.deepEqual(last[1], area(0, 0, 4, 3), 'onSelect reports the range');

  await page.mouse.click(38 + 64 * 2 + 30, 10); // header of C
  s = await sel(page);
  assert.equal(s.sel.wholeCols, true);
  assert.deepEqual(s.range, area(0, 2, 1048575, 2));
  await page.keyboard.down('Shift');
  await page.mouse.click(38 + 64 * 4 + 30, 10); // E
  await page.keyboard.up('Shift');
  assert.deepEqual((await sel(page)).range, area(0, 2, 1048575, 4));
  await page.mouse.click(10, 22 + 20 * 6 + 10); // row 7
  s = await sel(page);
  assert.deepEqual([s.sel.wholeRows, s.range], [true, area(6, 0, 6, 16383)]);
  await page.mouse.click(10, 10);
  assert.deepEqual((await sel(page)).range, area(0, 0, 1048575, 16383));

  // Dragging to the bottom edge scrolls the view and goes on extending.
  await page.mouse.move(a1.x, a1.y);
  await page.mouse.down();
  await page.mouse.move(a1.x, 595, { steps: 3 });
  await page.waitForFunction(() => grid.scroller.scrollTop > 100);
  await page.mouse.up();
  s = await sel(page);
  assert.ok(s.range.r2 > 30 && s.range.r1 === 0, 'the selection followed the scrolling: ' + JSON.stringify(s.range));

  await page.evaluate(() => (window.answers = { beforeSelect: false }));
  const before = (await sel(page)).range;
  await page.mouse.click(c3.x, c3.y);
  assert.deepEqual((await sel(page)).range, before, 'a refused change leaves the selection');
  assert.ok((await calls(page, 'onPointer')).length >= 6, 'every press is reported');
  await done(page);
});

test('moving: hidden rows are skipped, Ctrl+arrow runs along the data, whole columns do not extend down', async () => {
  const page = await gridWith(() => {
    const cells = {};
    for (const r of [1, 2, 3, 4, 5, 10, 11, 12]) cells['A' + r] = String(r);
    cells.C1 = 'x';
    cells.F1 = 'y';
    const b = bookOf(cells);
    b.op(() => b.setHidden(0, 'r', 7, 7, true));
    return b;
  });
  const r = await page.evaluate(() => {
    const out = {};
    const at = () => [grid.sel.r, grid.sel.c];
    grid.select(0, 0);
    out.down = [];
    for (let i = 0; i < 4; i++) {
      grid.jump(1, 0);
      out.down.push(grid.sel.r);
    }
    out.up = [];
    for (let i = 0; i < 4; i++) {
      grid.jump(-1, 0);
      out.up.push(grid.sel.r);
    }
    grid.select(0, 0);
    out.right = [];
    for (let i = 0; i < 3; i++) {
      grid.jump(0, 1);
      out.right.push(grid.sel.c);
    }
    grid.select(6, 1);
    grid.move(1, 0);
    out.overHidden = at();
    grid.move(-1, 0);
    out.backOver = at();
    grid.select(0, 0);
    grid.move(-1, -1);
    out.edge = at();
    grid.select(0, 0);
    grid.jump(1, 0, true);
    out.extended = grid.range();
    grid.selectRange({ r1: 0, c1: 2, r2: 1048575, c2: 2 });
    grid.move(1, 0, true);
    out.whole = grid.range();
    return out;
  });
  assert.deepEqual(r.down, [4, 9, 11, 11], 'end of run, next filled cell, end of run, then stays');
  assert.deepEqual(r.up, [9, 4, 0, 0]);
  assert.deepEqual(r.right, [2, 5, 5]);
  assert.deepEqual(r.overHidden, [8, 1]);
  assert.deepEqual(r.backOver, [6, 1]);
  assert.deepEqual(r.edge, [0, 0]);
  assert.deepEqual(r.extended, area(0, 0, 4, 0));
  assert.deepEqual(r.whole, area(0, 2, 1048575, 2));
  await done(page);
});

test('reveal scrolls the least amount and grows the extent; painting near the end grows it too', async () => {
  const page = await gridWith(() => bookOf({ A1: '1' }), { width: 800, height: 400 });
  const r = await page.evaluate(async () => {
    const out = { ext0: Object.assign({}, grid.extent) };
    grid.select(150, 0);
    await frames2();
    const box = grid.rect(150, 0);
    out.bottom = box.y + box.h;
    out.view = grid.vh;
    out.ext1 = Object.assign({}, grid.extent);
    grid.select(140, 0);
    out.top140 = grid.rect(140, 0).y;
    grid.select(10, 30);
    await frames2();
    out.col30 = grid.rect(10, 30);
    out.top10 = grid.rect(10, 30).y;
    grid.scroller.scrollTop = grid.scroller.scrollHeight;
    await frames2();
    out.ext2 = Object.assign({}, grid.extent);
    return out;
  });
  assert.deepEqual(r.ext0, { r: 100, c: 26 });
  assert.ok(Math.abs(r.bottom - r.view) <= 1, 'the row lands at the bottom edge: ' + r.bottom + ' / ' + r.view);
  assert.ok(r.ext1.r >= 210, 'the extent grew past the revealed row');
  assert.ok(r.top140 >= 22, 'a row already in view does not scroll');
  assert.equal(r.top10, 22, 'a row above the view comes to its top');
  assert.ok(r.col30.x + r.col30.w <= 800 && r.col30.x >= 38);
  assert.ok(r.ext2.r >= r.ext1.r + 100, 'scrolling to the end grows the extent');
  await done(page);
});

test('zoom keeps the point under the anchor, stays within 40 % to 300 % and follows Ctrl+wheel', async () => {
  const page = await gridWith(() => bookOf({ A1: '1' }));
  const r = await page.evaluate(async () => {
    grid.scroller.scrollTop = 300;
    grid.scroller.scrollLeft = 200;
    const before = grid.hit(400, 300);
    grid.setZoom(2, { x: 400, y: 300 });
    const after = grid.hit(400, 300);
    grid.setZoom(10);
    const high = grid.z;
    grid.setZoom(0.1);
    return { before, after, high, low: grid.z, stored: book.sheets[0].zoom, zooms: calls.filter((c) => c[0] === 'onZoom').map((c) => c[1][0]) };
  });
  assert.ok(Math.abs(r.before.x - r.after.x) < 1 && Math.abs(r.before.y - r.after.y) < 1, JSON.stringify(r));
  assert.deepEqual([r.high, r.low, r.stored], [3, 0.4, 40]);
  assert.deepEqual(r.zooms, [2, 3, 0.4]);
  await page.evaluate(() => grid.setZoom(1));
  const before = await page.evaluate(() => grid.hit(500, 300));
  await page.mouse.move(500, 300);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -40);
  await page.keyboard.up('Control');
  await page.waitForFunction(() => grid.z > 1);
  const w = await page.evaluate(() => ({ z: grid.z, hit: grid.hit(500, 300) }));
  assert.ok(Math.abs(w.z - Math.exp(0.4)) < 0.01, 'zoom by e^(0.01 × 40): ' + w.z);
  assert.ok(Math.abs(w.hit.x - before.x) < 1 && Math.abs(w.hit.y - before.y) < 1, 'about the pointer');
  await done(page);
});

test('the fill square drags one way only and reports the fill; a double-click fills down', async () => {
  const page = await gridWith(() => bookOf({ A1: '1', A2: '2', B1: '3' }));
  await page.evaluate(() => grid.selectRange({ r1: 0, c1: 0, r2: 1, c2: 1 }));
  await page.evaluate(() => frames2());
  const sq = await page.evaluate(() => grid._fillSq);
  const rectB2 = await page.evaluate(() => grid.rect(1, 1));
  assert.deepEqual([sq.x, sq.y], [rectB2.x + rectB2.w, rectB2.y + rectB2.h]);
  const drag = async (to) => {
    await page.mouse.move(sq.x, sq.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 5 });
    const preview = await page.evaluate(() => grid.fillPreview);
    await page.mouse.up();
    return preview;
  };
  assert.deepEqual(await drag(await mid(page, 'C6')), area(0, 0, 5, 1), 'further outside in rows');
  assert.deepEqual(await drag(await mid(page, 'F3')), area(0, 0, 1, 5), 'further outside in columns');
  assert.equal(await drag(await mid(page, 'A2')), null, 'inside the selection: nothing');
  assert.deepEqual(await calls(page, 'onFill'), [[area(0, 0, 1, 1), area(0, 0, 5, 1)], [area(0, 0, 1, 1), area(0, 0, 1, 5)]]);
  await page.mouse.dblclick(sq.x, sq.y);
  assert.equal((await calls(page, 'onFillDown')).length, 1);
  assert.equal((await calls(page, 'onEdit')).length, 0);
  await page.evaluate(() => { grid.editing = true; grid.draw(); return frames2(); });
  assert.equal(await page.evaluate(() => grid._fillSq), null, 'no fill square while editing');
  await done(page);
});

test('dragging a header edge resizes, a double-click on it autofits', async () => {
  const page = await gridWith(() => bookOf({}));
  const edgeB = 38 + 128; // right edge of column B
  await page.mouse.move(edgeB - 2, 11);
  await page.mouse.down();
  await page.mouse.move(edgeB + 30, 11, { steps: 3 });
  const guide = await page.evaluate(() => grid.resizeGuide);
  await page.mouse.up();
  assert.deepEqual(guide, { axis: 'c', at: edgeB + 30 });
  assert.deepEqual(await calls(page, 'onResize'), [['c', 1, 94]]);
  const resizing = await calls(page, 'onResizing');
  assert.deepEqual(resizing[resizing.length - 2], [{ axis: 'c', index: 1, size: 94 }]);
  assert.deepEqual(resizing[resizing.length - 1], [null]);
  // The left edge of C is the right edge of B too; rows work alike.
  await page.mouse.dblclick(edgeB + 3, 11);
  await page.mouse.dblclick(19, 22 + 60);
  assert.deepEqual(await calls(page, 'onAutofit'), [['c', 1], ['r', 2]]);
  assert.deepEqual((await sel(page)).range, area(0, 0, 0, 0), 'resizing selects nothing');
  await done(page);
});

test('filter buttons ask for their column; the rest of the header cell selects', async () => {
  const page = await gridWith(() => {
    const b = bookOf({ A1: 'Item', B1: 'Price', C1: 'Qty', A2: 'Tea', B2: '3' });
    b.op(() => b.setFilter(0, { r1: 0, c1: 0, r2: 1, c2: 2 }));
    return b;
  });
  const b1 = await page.evaluate(() => grid.rect(0, 1));
  await page.mouse.click(b1.x + b1.w - 8, b1.y + b1.h - 8);
  assert.deepEqual(await calls(page, 'onFilter'), [[1]]);
  assert.deepEqual((await sel(page)).range, area(0, 0, 0, 0));
  await page.mouse.click(b1.x + 10, b1.y + 10);
  assert.deepEqual((await sel(page)).range, area(0, 1, 0, 1));
  // The buttons are painted: a grey square with a dark triangle in each header cell.
  const look = await page.evaluate(() => {
    const r = grid.rect(0, 2);
    return { bg: colorAt(r.x + r.w - 5, r.y + r.h - 14), ink: ink(r.x + r.w - 17, r.y + 1, 16, r.h - 2) };
  });
  assert.deepEqual(look.bg, [243, 244, 246]);
  assert.ok(look.ink > 5);
  await done(page);
});

test('right-click selects what lies outside the selection, then asks for the menu', async () => {
  const page = await gridWith(() => bookOf({}));
  await page.evaluate(() => grid.selectRange({ r1: 0, c1: 0, r2: 1, c2: 1 }));
  const b2 = await mid(page, 'B2'), d5 = await mid(page, 'D5');
  await page.mouse.click(b2.x, b2.y, { button: 'right' });
  assert.deepEqual((await sel(page)).range, area(0, 0, 1, 1));
  await page.mouse.click(d5.x, d5.y, { button: 'right' });
  assert.deepEqual((await sel(page)).range, area(4, 3, 4, 3));
  const ctx = await calls(page, 'onContext');
  assert.equal(ctx.length, 2);
  assert.deepEqual([ctx[1][0].r, ctx[1][0].c, ctx[1][0].area, ctx[1][1], ctx[1][2]], [4, 3, 'cell', { x: d5.x, y: d5.y }, false]);
  await done(page);
});

test('while a formula is edited, a press and drag on cells points a reference and leaves the selection', async () => {
  const page = await gridWith(() => bookOf({}));
  await page.evaluate(() => { grid.select(5, 5); grid.editing = true; window.answers = { onPointRef: true }; calls.length = 0; });
  const b2 = await mid(page, 'B2'), c4 = await mid(page, 'C4');
  await page.mouse.move(b2.x, b2.y);
  await page.mouse.down();
  await page.mouse.move(c4.x, c4.y, { steps: 6 });
  await page.mouse.up();
  const pts = (await calls(page, 'onPointRef')).map(([hit, final, start]) => [hit.r, hit.c, final, start]);
  assert.deepEqual(pts[0], [1, 1, false, true]);
  assert.deepEqual(pts[pts.length - 1], [3, 2, true, false]);
  assert.ok(pts.slice(1, -1).every((p) => p[2] === false && p[3] === false));
  assert.deepEqual((await sel(page)).range, area(5, 5, 5, 5));
  // When the editor does not take the pointer, the press selects as usual.
  await page.evaluate(() => (window.answers = { onPointRef: false }));
  await page.mouse.click(b2.x, b2.y);
  assert.deepEqual((await sel(page)).range, area(1, 1, 1, 1));
  await done(page);
});

// Touch input through the browser's own touch events.
async function touch(page, type, points) {
  const cdp = page._cdp || (page._cdp = await page.context().newCDPSession(page));
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
}

test('touch: a tap selects, a tap on the active cell asks to edit, a long press opens the menu, a scroll selects nothing', async () => {
  const page = await gridWith(() => bookOf({ A1: '1' }), { hasTouch: true });
  const c3 = await mid(page, 'C3'), d8 = await mid(page, 'D8');
  await page.touchscreen.tap(c3.x, c3.y);
  assert.deepEqual((await sel(page)).range, area(2, 2, 2, 2));
  assert.equal(await page.evaluate(() => grid.touchUI), true);
  assert.equal((await calls(page, 'onEdit')).length, 0, 'a tap elsewhere only selects');
  await page.touchscreen.tap(c3.x, c3.y);
  assert.deepEqual(await calls(page, 'onEdit'), [['tap']]);

  await touch(page, 'touchStart', [[d8.x, d8.y]]);
  await page.waitForTimeout(700);
  await touch(page, 'touchEnd', []);
  const ctx = await calls(page, 'onContext');
  assert.deepEqual([ctx.length, ctx[0][0].r, ctx[0][0].c, ctx[0][2]], [1, 7, 3, true]);
  assert.deepEqual((await sel(page)).range, area(7, 3, 7, 3), 'the long press selected the cell first');

  // Handles sit at the selection's corners; only the bottom-right one for a single cell.
  const handles = () => page.evaluate(async () => { await frames2(); return grid.handles.map((h) => h.style.display); });
  assert.deepEqual(await handles(), ['none', 'block']);
  await page.evaluate(() => grid.selectRange({ r1: 7, c1: 3, r2: 8, c2: 4 }));
  assert.deepEqual(await handles(), ['block', 'block']);
  await page.evaluate(() => grid.select(7, 3));

  await touch(page, 'touchStart', [[300, 300]]);
  for (let i = 1; i <= 8; i++) await touch(page, 'touchMove', [[300, 300 - i * 15]]);
  await touch(page, 'touchEnd', []);
  await page.waitForTimeout(100);
  assert.deepEqual((await sel(page)).range, area(7, 3, 7, 3), 'a scroll selects nothing');
  assert.ok(await page.evaluate(() => grid.scroller.scrollTop > 0), 'the view scrolled');

  await done(page);
});

test('touch: dragging a selection handle moves its corner; a tap on a selected drawing asks for its menu', async () => {
  const page = await gridWith(() => {
    const b = bookOf({});
    b.sheets[0].drawings = [{ id: 'p', kind: 'pic', img: 'a.png', anchor: { from: { col: 6, colOff: 0, row: 1, rowOff: 0 }, to: { col: 8, colOff: 0, row: 6, rowOff: 0 } } }];
    return b;
  }, { hasTouch: true });
  const b2 = await mid(page, 'B2');
  await page.touchscreen.tap(b2.x, b2.y);
  const h = await page.evaluate(async () => { await frames2(); const e = grid.handles[1]; return { x: parseFloat(e.style.left), y: parseFloat(e.style.top) }; });
  const d5 = await mid(page, 'D5');
  await touch(page, 'touchStart', [[h.x, h.y]]);
  for (let i = 1; i <= 5; i++) await touch(page, 'touchMove', [[h.x + (d5.x - h.x) * i / 5, h.y + (d5.y - h.y) * i / 5]]);
  await touch(page, 'touchEnd', []);
  const s = await sel(page);
  assert.deepEqual([s.sel.r, s.sel.c, s.range], [1, 1, area(1, 1, 4, 3)]);
  assert.equal((await calls(page, 'onHandleEnd')).length, 1);
  assert.equal(await page.evaluate(() => grid.scroller.scrollTop), 0, 'the handle drag did not scroll');

  const pic = { x: 38 + 64 * 7, y: 22 + 20 * 3 };
  await page.touchscreen.tap(pic.x, pic.y);
  await page.touchscreen.tap(pic.x, pic.y);
  const d = await calls(page, 'onDrawing');
  assert.deepEqual(d.map((c) => [c[0], c[1]]), [[0, null], [0, 'menu']]);
  assert.equal(await page.evaluate(() => grid.frame.classList.contains('zg-touch')), true, 'round handles after touch');
  await done(page);
});

test('a two-finger pinch zooms about the point between the fingers, within 40 % to 300 %', async () => {
  const page = await gridWith(() => bookOf({}), { hasTouch: true });
  const before = await page.evaluate(() => grid.hit(400, 300));
  await touch(page, 'touchStart', [[350, 300], [450, 300]]);
  await touch(page, 'touchMove', [[325, 300], [475, 300]]);
  await touch(page, 'touchMove', [[300, 300], [500, 300]]);
  const mid1 = await page.evaluate(() => ({ z: grid.z, hit: grid.hit(400, 300) }));
  for (let i = 1; i <= 5; i++) await touch(page, 'touchMove', [[300 - i * 60, 300], [500 + i * 60, 300]]);
  await touch(page, 'touchEnd', []);
  const high = await page.evaluate(() => grid.z);
  assert.ok(Math.abs(mid1.z - 2) < 0.01, 'twice the distance, twice the size: ' + mid1.z);
  assert.ok(Math.abs(mid1.hit.x - before.x) < 1 && Math.abs(mid1.hit.y - before.y) < 1);
  assert.equal(high, 3);
  await touch(page, 'touchStart', [[100, 300], [700, 300]]);
  await touch(page, 'touchMove', [[390, 300], [410, 300]]);
  await touch(page, 'touchEnd', []);
  assert.equal(await page.evaluate(() => grid.z), 0.4);
  await done(page);
});

test('drawings: boxes from each kind of anchor, anchors back from boxes, dragging and frozen rows', async () => {
  const page = await gridWith(() => {
    const b = bookOf({});
    const sh = b.sheets[0];
    sh.freeze = { r: 2, c: 0 };
    sh.drawings = [
      { id: 'p1', kind: 'pic', img: 'xl/media/image1.png', anchor: { from: { col: 1, colOff: 9525 * 4, row: 3, rowOff: 0 }, to: { col: 3, colOff: 0, row: 8, rowOff: 9525 * 10 } } },
      { id: 'p2', kind: 'pic', img: 'xl/media/image2.png', anchor: { from: { col: 5, colOff: 0, row: 0, rowOff: 9525 * 2 }, ext: { cx: 9525 * 100, cy: 9525 * 30 } } },
      { id: 'p3', kind: 'pic', img: 'x.png', anchor: { pos: { x: 9525 * 500, y: 9525 * 300 }, ext: { cx: 9525 * 50, cy: 9525 * 40 } } },
      { id: 's1', kind: 'shape', anchor: { from: { col: 0, row: 10 } } },
    ];
    return b;
  });
  const r = await page.evaluate(() => {
    const sh = book.sheets[0];
    const boxes = sh.drawings.map((d) => { const b = grid.drawBox(d); return [b.x, b.y, b.w, b.h]; });
    const back = sh.drawings.slice(0, 3).map((d) => grid.anchorFor(grid.drawBox(d), d.anchor));
    return { boxes, back, same: back.map((a, i) => JSON.stringify(a) === JSON.stringify(sh.drawings[i].anchor)) };
  });
  assert.deepEqual(r.boxes, [[68, 60, 124, 110], [320, 2, 100, 30], [500, 300, 50, 40], [0, 200, 500, 300]]);
  assert.deepEqual(r.same, [true, true, true], JSON.stringify(r.back));

  // Drag the first picture by 100 px right and 40 down: a two-corner anchor comes back.
  const p = await page.evaluate(() => ({ x: 38 + 68 + 20, y: 22 + 60 + 20 }));
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.mouse.move(p.x + 100, p.y + 40, { steps: 5 });
  await page.mouse.up();
  const moved = await calls(page, 'onDrawingChange');
  assert.equal(moved.length, 1);
  assert.deepEqual(moved[0], [0, { from: { col: 2, colOff: 9525 * 40, row: 5, rowOff: 0 }, to: { col: 4, colOff: 9525 * 36, row: 10, rowOff: 9525 * 10 } }]);
  assert.deepEqual((await calls(page, 'onDrawing'))[0], [0, null, null]);
  // A shape is kept, not drawn or hit; the grid never changes the drawing itself.
  assert.equal(await page.evaluate(() => grid._drawingAt({ x: 38 + 10, y: 22 + 210 })), -1);
  assert.equal(await page.evaluate(() => book.sheets[0].drawings[0].anchor.from.col), 1);

  // The second picture starts in a frozen row: it stays when the sheet scrolls down.
  const tops = await page.evaluate(async () => {
    grid.selectDrawing(1);
    await frames2();
    const t0 = grid.frame.style.top;
    grid.scroller.scrollTop = 200;
    await frames2();
    const t1 = grid.frame.style.top;
    grid.selectDrawing(2);
    await frames2();
    const u0 = parseFloat(grid.frame.style.top);
    grid.scroller.scrollTop = 300;
    await frames2();
    return [t0, t1, u0 - parseFloat(grid.frame.style.top)];
  });
  assert.deepEqual(tops, ['24px', '24px', 100]);

  // A picture that scrolls goes under the frozen rows, where it is neither painted nor hit.
  const under = await page.evaluate(async () => {
    grid.selectDrawing(-1);
    grid.scroller.scrollTop = 80;
    await frames2();
    return { frozen: colorAt(126, 40), below: colorAt(126, 70), hitFrozen: grid._drawingAt({ x: 126, y: 40 }), hitBelow: grid._drawingAt({ x: 126, y: 70 }) };
  });
  assert.deepEqual(under, { frozen: [255, 255, 255], below: [243, 245, 250], hitFrozen: -1, hitBelow: 0 });
  await done(page);
});

test('a second click on a selected drawing asks to edit it; a right-click asks for its menu', async () => {
  const page = await gridWith(() => {
    const b = bookOf({});
    b.sheets[0].drawings = [{ id: 'c', kind: 'chart', chart: { type: 'col', series: [] }, anchor: { from: { col: 1, colOff: 0, row: 1, rowOff: 0 }, to: { col: 4, colOff: 0, row: 8, rowOff: 0 } } }];
    return b;
  });
  const at = { x: 38 + 64 + 50, y: 22 + 20 + 50 };
  await page.mouse.click(at.x, at.y);
  await page.mouse.click(at.x, at.y);
  await page.mouse.click(at.x, at.y, { button: 'right' });
  const d = await calls(page, 'onDrawing');
  assert.deepEqual(d.map((c) => [c[0], c[1]]), [[0, null], [0, 'edit'], [0, 'menu']]);
  assert.deepEqual(d[2][2], at);
  const c5 = await mid(page, 'G12');
  await page.mouse.click(c5.x, c5.y);
  assert.deepEqual((await calls(page, 'onDrawing')).pop(), [-1, null, null], 'a click on a cell lets the drawing go');
  await done(page);
});

test('painting: text flows into empty neighbours only, numbers right and text left, fills hide grid lines', async () => {
  const page = await gridWith(() => bookOf({
    A1: 'A long text flowing over its neighbours', A2: 'A long text stopped by B2', B2: 'x',
    A3: '42', A4: 'left', C5: 'right aligned text that flows left', P9: 'right aligned text that comes in from out of view',
  }));
  const r = await page.evaluate(async () => {
    book.op(() => book.format(0, [{ r1: 4, c1: 2, r2: 4, c2: 2 }, { r1: 8, c1: 15, r2: 8, c2: 15 }], { h: 'right' }));
    book.op(() => book.format(0, [{ r1: 6, c1: 1, r2: 6, c2: 1 }], { fill: '#ffff00' }));
    grid.select(19, 7);
    grid.refresh();
    await frames2();
    const box = (a) => { const p = ZQX.parseAddr(a); return grid.rect(p.r, p.c, true); };
    const inkIn = (a, from, to) => { const b = box(a); return ink(b.x + b.w * from, b.y + 2, b.w * (to - from), b.h - 4); };
    const line = (x, y) => colorAt(x, y);
    const b1 = box('B1'), b7 = box('B7');
    return {
      b1: inkIn('B1', 0.05, 0.95), c1: inkIn('C1', 0.05, 0.95), b2Right: inkIn('B2', 0.5, 0.95),
      a3Left: inkIn('A3', 0, 0.5), a3Right: inkIn('A3', 0.5, 1), a4Left: inkIn('A4', 0, 0.5), a4Right: inkIn('A4', 0.5, 1),
      b5: inkIn('B5', 0.05, 0.95), d5: inkIn('D5', 0.05, 0.95), m9: inkIn('M9', 0, 1), o9: box('O9').x > grid.vw,
      lineUnderText: line(b1.x, b1.y + 3), lineElsewhere: line(b1.x, b1.y + 3 + 60),
      fillLeft: line(b7.x, b7.y + 10), fillRight: line(b7.x + b7.w, b7.y + 10),
    };
  });
  assert.ok(r.b1 > 20 && r.c1 > 20, 'the text flows into B1 and C1: ' + JSON.stringify(r));
  assert.equal(r.b2Right, 0, 'a filled neighbour stops it');
  assert.ok(r.a3Right > 10 && r.a3Left === 0, 'numbers right');
  assert.ok(r.a4Left > 10 && r.a4Right === 0, 'text left');
  assert.ok(r.b5 > 20 && r.d5 === 0, 'right-aligned text flows left');
  assert.ok(r.o9 && r.m9 > 20, 'also from a cell out of view on the right: ' + r.m9);
  assert.deepEqual(r.lineUnderText, [255, 255, 255], 'no grid line under flowing text');
  assert.deepEqual(r.lineElsewhere, [218, 220, 224]);
  assert.deepEqual([r.fillLeft, r.fillRight], [[255, 255, 0], [255, 255, 0]]);
  await done(page);
});

test('conditional formats and charts are painted through their modules; chart images are cached', async () => {
  const page = await gridWith(() => {
    window.drawn = 0;
    ZQX.CF = {
      forCell: (b, s, r, c) => (r === 0 && c === 0 ? { fill: '#ff0000' } : r === 1 && c === 0 ? { bar: { f: 0.5, color: '#638EC6' } } : null),
      drawIcon() {},
    };
    ZQX.Charts = { draw: (ctx, chart, b, s, w, h) => { window.drawn++; ctx.fillStyle = '#00ff00'; ctx.fillRect(0, 0, w, h); } };
    const b = bookOf({ A1: '1', A2: '5' });
    b.sheets[0].cf = [{ type: 'expression', sqref: 'A1:A2' }];
    b.sheets[0].drawings = [{ id: 'c', kind: 'chart', chart: { type: 'col' }, anchor: { from: { col: 3, colOff: 0, row: 1, rowOff: 0 }, to: { col: 6, colOff: 0, row: 8, rowOff: 0 } } }];
    return b;
  });
  const r = await page.evaluate(async () => {
    const a1 = grid.rect(0, 0), a2 = grid.rect(1, 0), chart = grid.rect(4, 4);
    const out = { a1: colorAt(a1.x + 5, a1.y + 10), barStart: colorAt(a2.x + 4, a2.y + 10), barEnd: colorAt(a2.x + a2.w - 8, a2.y + 10), chart: colorAt(chart.x, chart.y) };
    grid.draw();
    await frames2();
    grid.scroller.scrollTop = 5;
    await frames2();
    out.drawnOnce = drawn;
    book.op(() => book.input(0, 0, 0, '2'));
    grid.refresh();
    await frames2();
    out.drawnAgain = drawn;
    return out;
  });
  assert.deepEqual(r.a1, [255, 0, 0]);
  assert.ok(r.barStart.every((v, i) => Math.abs(v - [99, 142, 198][i]) < 16), 'the bar starts in its colour: ' + r.barStart);
  assert.deepEqual(r.barEnd, [255, 255, 255], 'the bar covers half the cell');
  assert.deepEqual(r.chart, [0, 255, 0]);
  assert.equal(r.drawnOnce, 1, 'repainting reuses the chart image');
  assert.equal(r.drawnAgain, 2, 'a recalculation draws it again');
  await done(page);
});

test('scrolling moves what was painted and paints what came in, exactly as a full paint would', async () => {
  for (const [dsf, zoom] of [[1, 1], [2, 1], [1, 1.25]]) {
    const page = await gridWith(() => {
      ZQX.CF = { forCell: (b, s, r, c) => (c === 2 && r % 3 === 0 ? { fill: '#ffc7ce', color: '#9c0006', b: true } : null), drawIcon() {} };
      ZQX.Charts = { draw: (ctx, chart, b, s, w, h) => { ctx.fillStyle = '#70ad47'; ctx.fillRect(4, 4, w - 8, h - 8); } };
      const cells = {};
      for (let r = 1; r <= 300; r++) {
        cells['A' + r] = 'Row ' + r + (r % 4 === 0 ? ' has a longer label that flows' : '');
        cells['C' + r] = String(r * 1.25);
        cells['E' + r] = r % 5 ? '' : 'right side text';
        cells['G' + r] = String(r % 7 === 0 ? 1e20 / 7 : r / 3);
      }
      const b = bookOf(cells);
      b.op(() => b.border(0, { r1: 5, c1: 1, r2: 60, c2: 3 }, 'outer', '#000000', 'thick'));
      b.op(() => b.border(0, { r1: 10, c1: 4, r2: 80, c2: 5 }, 'all', '#c00000', 'double'));
      b.op(() => b.format(0, [{ r1: 20, c1: 6, r2: 200, c2: 6 }], { fill: '#fff2cc', h: 'center' }));
      for (let r = 30; r < 280; r += 9) b.op(() => b.merge(0, { r1: r, c1: 7, r2: r + 3, c2: 8 }));
      for (let r = 30; r < 280; r += 9) b.input(0, r, 7, 'Merged ' + r);
      b.sheets[0].cf = [{ type: 'expression', sqref: 'C1:C300' }];
      b.sheets[0].freeze = { r: 2, c: 1 };
      b.sheets[0].drawings = [{ id: 'c', kind: 'chart', chart: { type: 'col' }, anchor: { from: { col: 9, colOff: 0, row: 12, rowOff: 9525 * 5 }, to: { col: 12, colOff: 0, row: 40, rowOff: 0 } } }];
      return b;
    }, { width: 700, height: 420, deviceScaleFactor: dsf });
    const r = await page.evaluate(async (zoom) => {
      // The web fonts arrive first: a font landing between two frames repaints everything, which would
      // make a moved frame differ from a fresh paint for a reason that is not scrolling.
      await Promise.all(['14.67px Carlito', 'bold 14.67px Carlito'].map((f) => document.fonts.load(f)));
      await document.fonts.ready;
      grid.setZoom(zoom);
      grid.selectRange({ r1: 8, c1: 1, r2: 90, c2: 3 }, { r: 8, c: 1 });
      grid.clip = { s: 0, g: { r1: 4, c1: 5, r2: 120, c2: 6 } };
      grid.editRefs = [{ g: { r1: 15, c1: 0, r2: 140, c2: 0 }, color: ZQX.REF_COLORS[2] }];
      grid.draw();
      await frames2();
      let shifted = 0;
      const shift = grid._shift;
      grid._shift = function (...args) { shifted++; return shift.apply(this, args); };
      const snap = () => Array.from(grid.ctx.getImageData(0, 0, grid.canvas.width, grid.canvas.height).data);
      const diffs = [];
      for (const step of [17, 23, 40, 5, 61, -13, -29, 33, 8, -3, 120, -50]) {
        grid.scroller.scrollTop += step;
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        const moved = snap();
        grid.paint();
        const fresh = snap();
        let n = 0;
        for (let i = 0; i < fresh.length; i++) if (moved[i] !== fresh[i]) n++;
        diffs.push(n);
      }
      return { shifted, diffs };
    }, zoom);
    if (zoom === 1) assert.ok(r.shifted >= 10, 'the scrolled frames moved the picture: ' + r.shifted);
    else assert.equal(r.shifted, 0, 'at 125 % every frame is painted whole');
    assert.deepEqual(r.diffs, r.diffs.map(() => 0), 'at device scale ' + dsf + ', zoom ' + zoom);
    await done(page);
  }
});

test('headers follow the theme and the selection; the sheet stays white in dark mode', async () => {
  const page = await gridWith(() => bookOf({ A1: '1' }));
  const r = await page.evaluate(async () => {
    grid.select(2, 1);
    await frames2();
    const light = { head: colorAt(38 + 5, 5), selHead: colorAt(38 + 64 + 5, 5), selRow: colorAt(5, 22 + 40 + 5), bar: colorAt(38 + 64 + 30, 21) };
    grid.dark = true;
    grid.draw();
    await frames2();
    return { light, dark: { head: colorAt(38 + 5, 5), cell: colorAt(38 + 200, 200) } };
  });
  assert.deepEqual(r.light, { head: [243, 245, 250], selHead: [221, 232, 255], selRow: [221, 232, 255], bar: [47, 99, 207] });
  assert.deepEqual(r.dark, { head: [22, 33, 58], cell: [255, 255, 255] });
  await done(page);
});

test('switching sheets keeps each sheet\'s selection, scroll and zoom', async () => {
  const page = await gridWith(() => {
    const b = bookOf({ A1: 'one' });
    b.sheets.push(new ZQX.Sheet('Two'));
    b.sheets[1].zoom = 150;
    return b;
  });
  const r = await page.evaluate(async () => {
    grid.select(40, 3);
    const top = grid.scroller.scrollTop;
    grid.setSheet(1);
    const second = { z: grid.z, sel: [grid.sel.r, grid.sel.c], top: grid.scroller.scrollTop };
    grid.setSheet(0);
    return { top, second, back: { z: grid.z, sel: [grid.sel.r, grid.sel.c], top: grid.scroller.scrollTop }, stored: book.sheets[0].sel.r };
  });
  assert.ok(r.top > 0);
  assert.deepEqual(r.second, { z: 1.5, sel: [0, 0], top: 0 });
  assert.deepEqual(r.back, { z: 1, sel: [40, 3], top: r.top });
  assert.equal(r.stored, 40);
  await done(page);
});

test('screenshot of a small budget, for comparing with how spreadsheet programs draw it', async () => {
  const page = await gridWith(() => {
    const b = bookOf({
      A1: 'Household budget', A3: 'Item', B3: 'January', C3: 'February', D3: 'March', E3: 'Total',
      A4: 'Rent', B4: '1200', C4: '1200', D4: '1250', A5: 'Groceries', B5: '431.2', C5: '389.75', D5: '402.1',
      A6: 'Electricity', B6: '84.5', C6: '91.25', D6: '77', A7: 'Savings', B7: '15%', C7: '12.5%', D7: '0.1',
      A8: 'Total', B8: '=SUM(B4:B6)', C8: '=SUM(C4:C6)', D8: '=SUM(D4:D6)',
      A10: 'Notes', B10: 'Rent goes up in March; electricity is lower in spring.', A11: 'Average', B11: '=AVERAGE(B4:D6)', C11: '=1/0', D11: 'TRUE',
    });
    for (let r = 3; r <= 7; r++) b.input(0, r, 4, '=SUM(B' + (r + 1) + ':D' + (r + 1) + ')');
    b.op(() => b.format(0, [{ r1: 0, c1: 0, r2: 0, c2: 0 }], { b: true, sz: 14 }));
    b.op(() => b.format(0, [{ r1: 2, c1: 0, r2: 2, c2: 4 }], { b: true, fill: 'theme:4:0.8', h: 'center' }));
    b.op(() => b.format(0, [{ r1: 3, c1: 1, r2: 5, c2: 4 }, { r1: 7, c1: 1, r2: 7, c2: 4 }], { nf: '#,##0.00' }));
    b.op(() => b.format(0, [{ r1: 7, c1: 0, r2: 7, c2: 4 }], { b: true }));
    b.op(() => b.border(0, { r1: 2, c1: 0, r2: 7, c2: 4 }, 'all', '#7f7f7f', 'thin'));
    b.op(() => b.border(0, { r1: 7, c1: 0, r2: 7, c2: 4 }, 'top', '#000000', 'double'));
    b.op(() => b.setColWidth(0, 0, 0, 90));
    b.recalc();
    return b;
  }, { width: 640, height: 300 });
  await page.evaluate(() => { grid.select(4, 2); return frames2(); });
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, 'grid-budget.png') });
  // The sums are right-aligned in their cells, with two decimals.
  const e8 = await page.evaluate(() => { const r = grid.rect(7, 4); return [ink(r.x + 1, r.y + 2, 4, r.h - 4), ink(r.x + r.w - 9, r.y + 2, 6, r.h - 4), ink(r.x + r.w - 2, r.y + 2, 1, r.h - 4)]; });
  assert.ok(e8[0] === 0 && e8[1] > 10 && e8[2] === 0, 'text ends at the right padding: ' + JSON.stringify(e8));
  await done(page);
});
