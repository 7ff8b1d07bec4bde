'use strict';
// Charts in the sheet editor worked with the mouse: the Chart menu puts a chart beside the selected
// table (one undo step), the chart's own menu changes its kind and legend, the Chart dialog retitles it,
// turns its series and refuses data cells it cannot read, and deletes it; a chart made here survives
// an .xlsx written and read back.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, newWorkbook, cellPoint, clickCell, typeIn, toast } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const TABLE = [['Month', 'Sales', 'Cost'], ['Jan', '10', '4'], ['Feb', '12', '5'], ['Mar', '9', '3']];

// Types rows of cells from a top-left cell (rows and columns from 0).
async function typeTable(page, rows, r0 = 0, c0 = 0) {
  for (let r = 0; r < rows.length; r++) {
    await clickCell(page, r0 + r, c0);
    for (let c = 0; c < rows[r].length; c++) await typeIn(page, rows[r][c], 'Tab');
  }
}

// Drags from one cell to another, as a person selects a block.
async function dragCells(page, from, to) {
  const a = await cellPoint(page, from[0], from[1]);
  const b = await cellPoint(page, to[0], to[1]);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 5 });
  await page.mouse.up();
}

async function chooseFromToolbar(page, menu, label) {
  await page.click(`#toolbar [data-menu="${menu}"]`);
  await page.locator('.zmenu button', { hasText: label }).first().click();
}

const drawings = (page) => page.evaluate(() => ZQX.page.sheet().drawings.map((d) => ({
  kind: d.kind, chart: d.chart, anchor: d.anchor, name: d.name,
})));

// A point inside drawing i on the screen.
const drawingPoint = (page, i) => page.evaluate((i) => {
  const g = ZQX.page.grid;
  const host = g.host.getBoundingClientRect();
  const b = g._viewBox(i, g._frozen());
  return { x: host.left + (b.x + b.w / 2) * g.z, y: host.top + (b.y + b.h / 2) * g.z };
}, i);

async function chartMenu(page, i, label) {
  const p = await drawingPoint(page, i);
  await page.mouse.click(p.x, p.y, { button: 'right' });
  await page.locator('.zmenu button', { hasText: label }).first().click();
}

test('a chart from the Chart menu: placed beside the data, its menu, the Chart dialog, undo and delete', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeTable(page, TABLE);
  await dragCells(page, [0, 0], [3, 2]);
  await chooseFromToolbar(page, 'chart', 'Column');

  let [d] = await drawings(page);
  assert.equal(d.kind, 'chart');
  assert.equal(d.chart.type, 'col');
  assert.deepEqual(d.chart.series.map((s) => [s.name.f, s.cat.f, s.val.f]), [
    ['Sheet1!$B$1', 'Sheet1!$A$2:$A$4', 'Sheet1!$B$2:$B$4'],
    ['Sheet1!$C$1', 'Sheet1!$A$2:$A$4', 'Sheet1!$C$2:$C$4'],
  ]);
  assert.equal(d.chart.range, 'Sheet1!$A$1:$C$4');
  assert.ok(d.anchor.from && d.anchor.to, 'anchored to cells at two corners');
  const placed = await page.evaluate(() => {
    const g = ZQX.page.grid;
    const b = g.drawBox(ZQX.page.sheet().drawings[0]);
    return { dx: b.x - g.cols.pos(3), y: b.y, w: b.w, h: b.h, sel: g.drawSel };
  });
  assert.deepEqual(Object.fromEntries(Object.entries(placed).map(([k, v]) => [k, Math.round(v)])), { dx: 16, y: 0, w: 480, h: 288, sel: 0 });
  assert.equal(await toast(page), 'Chart added — drag it to move, drag a corner to resize, tap it for options');

  // Undone in one step: the chart and its selection go; typing reaches the cells again.
  await page.click('[data-act="undo"]');
  assert.deepEqual(await drawings(page), []);
  assert.equal(await page.evaluate(() => ZQX.page.grid.drawSel), -1);
  await page.click('[data-act="redo"]');
  assert.equal((await drawings(page)).length, 1);

  await chartMenu(page, 0, 'Change type');
  await page.locator('.zmenu.sub button', { hasText: 'Pie' }).click();
  [d] = await drawings(page);
  assert.deepEqual([d.chart.type, d.chart.series.length, d.chart.labels, d.chart.legend], ['pie', 1, true, 'r']);

  await chartMenu(page, 0, 'Hide legend');
  assert.equal((await drawings(page))[0].chart.legend, null);
  await page.keyboard.press('Control+z');
  assert.equal((await drawings(page))[0].chart.legend, 'r', 'hiding the legend is one step');

  await chartMenu(page, 0, 'Edit chart…');
  const dlg = page.locator('.sheet.chart-dlg');
  assert.equal(await dlg.locator('#chData').inputValue(), 'A1:C4');
  assert.equal(await dlg.locator('#chTitle').getAttribute('placeholder'), 'No title');
  await dlg.locator('.chart-types button', { hasText: 'Line' }).click();
  await dlg.locator('#chTitle').fill('Costs by month');
  await dlg.locator('[data-name="legend"] button', { hasText: 'Bottom' }).click();
  await dlg.locator('[data-name="dir"] button', { hasText: 'Rows' }).click();
  await dlg.locator('#chY').fill('Rupees');
  await dlg.locator('.btn', { hasText: 'Apply' }).click();
  assert.equal(await dlg.count(), 0);
  [d] = await drawings(page);
  assert.deepEqual([d.chart.type, d.chart.title, d.chart.legend, d.chart.yTitle, d.chart.byRow], ['line', 'Costs by month', 'b', 'Rupees', true]);
  assert.deepEqual(d.chart.series.map((s) => [s.name.f, s.cat.f, s.val.f]), [
    ['Sheet1!$A$2', 'Sheet1!$B$1:$C$1', 'Sheet1!$B$2:$C$2'],
    ['Sheet1!$A$3', 'Sheet1!$B$1:$C$1', 'Sheet1!$B$3:$C$3'],
    ['Sheet1!$A$4', 'Sheet1!$B$1:$C$1', 'Sheet1!$B$4:$C$4'],
  ]);

  // A double click opens the dialog again; data cells it cannot read keep it open with a message.
  const p = await drawingPoint(page, 0);
  await page.mouse.dblclick(p.x, p.y);
  assert.equal(await dlg.locator('[data-name="dir"] button.on').textContent(), 'Rows');
  await dlg.locator('#chData').fill('the sales');
  await dlg.locator('.btn', { hasText: 'Apply' }).click();
  assert.equal(await toast(page), 'Type the data cells like A1:C10 or Sheet2!A1:C10.');
  assert.equal(await dlg.count(), 1);
  assert.equal((await drawings(page))[0].chart.title, 'Costs by month');
  await dlg.locator('.btn', { hasText: 'Delete' }).click();
  assert.deepEqual(await drawings(page), []);
  assert.equal(await toast(page), 'Deleted');
  await page.keyboard.press('Control+z');
  assert.equal((await drawings(page)).length, 1, 'deleting is one step');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('what a new chart is made of: the region of one cell, whole columns, and nothing without numbers', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeTable(page, [['Name', 'Note'], ['a', 'x'], ['b', 'y']]);
  await clickCell(page, 1, 0);
  await chooseFromToolbar(page, 'chart', 'Column');
  assert.equal(await toast(page), 'Select the numbers to chart first (with their headings).');
  assert.deepEqual(await drawings(page), []);

  // Whole columns chart down to the last row holding data.
  await typeTable(page, [['Day'], ['1'], ['2'], ['4']], 0, 7);
  const head = await page.evaluate(() => {
    const g = ZQX.page.grid;
    const host = g.host.getBoundingClientRect();
    const r = g.rect(0, 7);
    return { x: host.left + r.x + r.w / 2, y: host.top + g.hh * g.z / 2 };
  });
  await page.mouse.click(head.x, head.y);
  await chooseFromToolbar(page, 'chart', 'Line');
  let [d] = await drawings(page);
  assert.equal(d.chart.range, 'Sheet1!$H$1:$H$4');
  assert.deepEqual(d.chart.series.map((s) => s.val.f), ['Sheet1!$H$2:$H$4']);
  assert.equal(d.chart.title, 'Day');
  await page.keyboard.press('Escape');

  // One cell inside a table charts the whole table.
  await typeTable(page, [['Kg', '3'], ['Qty', '5']], 0, 4);
  await clickCell(page, 1, 4);
  await chooseFromToolbar(page, 'chart', 'Bar');
  d = (await drawings(page))[1];
  assert.equal(d.chart.range, 'Sheet1!$E$1:$F$2');
  assert.equal(d.anchor.from.col, 6);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('bring to front, Enter opens the dialog, and a chart of an unknown kind is only kept', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeTable(page, TABLE);
  await dragCells(page, [0, 0], [3, 2]);
  await chooseFromToolbar(page, 'chart', 'Area');
  // A chart read from a file that this page cannot show, put over the first one.
  await page.evaluate(() => ZQX.page.change((book, snap) => book.addDrawing(snap.s, {
    kind: 'chart', name: 'kept', chart: { type: 'unknown', series: [] },
    anchor: { from: { col: 0, colOff: 0, row: 8, rowOff: 0 }, to: { col: 3, colOff: 0, row: 16, rowOff: 0 } },
  })));
  await page.keyboard.press('Escape');
  await chartMenu(page, 0, 'Bring to front');
  assert.equal(await page.locator('.zmenu').count(), 0);
  assert.deepEqual((await drawings(page)).map((d) => d.chart.type), ['unknown', 'area']);
  assert.equal(await page.evaluate(() => ZQX.page.grid.drawSel), 1, 'the selection follows the chart');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('.sheet.chart-dlg .chart-types button.on').textContent(), 'Area');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+z');
  assert.deepEqual((await drawings(page)).map((d) => d.chart.type), ['area', 'unknown']);

  // The unknown one: its menu has only the two commands, and Enter explains why.
  const p = await drawingPoint(page, 1);
  await page.mouse.click(p.x, p.y, { button: 'right' });
  assert.deepEqual(await page.locator('.zmenu button').allTextContents(), ['Bring to front', 'Delete']);
  assert.equal(await page.locator('.zmenu button', { hasText: 'Bring to front' }).isDisabled(), true);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Enter');
  assert.equal(await toast(page), 'This kind of chart can’t be edited here; it is kept as it is.');
  assert.equal(await page.locator('.sheet').count(), 0);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a chart made here is written to .xlsx and read back with its series, kind and titles', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeTable(page, TABLE);
  await dragCells(page, [0, 0], [3, 2]);
  await chooseFromToolbar(page, 'chart', 'Stacked column');
  await chartMenu(page, 0, 'Edit chart…');
  await page.locator('#chTitle').fill('Quarter');
  await page.locator('#chX').fill('Month');
  await page.locator('.sheet .btn', { hasText: 'Apply' }).click();
  const back = await page.evaluate(async () => {
    const blob = await ZQX.exportXlsx(ZQX.page.book, null);
    const book = await ZQX.importXlsx(new Uint8Array(await blob.arrayBuffer()));
    const d = book.sheets[0].drawings[0];
    return { kind: d.kind, anchor: d.anchor, chart: d.chart };
  });
  const made = (await drawings(page))[0];
  assert.equal(back.kind, 'chart');
  assert.deepEqual([back.chart.type, back.chart.grouping, back.chart.title, back.chart.xTitle], ['col', 'stacked', 'Quarter', 'Month']);
  assert.deepEqual(back.chart.series.map((s) => s.val.f), made.chart.series.map((s) => s.val.f));
  assert.deepEqual([back.anchor.from, back.anchor.to], [made.anchor.from, made.anchor.to]);
  assert.deepEqual(page.errors, []);
  await context.close();
});
