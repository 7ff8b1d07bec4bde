'use strict';
// The sheet editor's data commands worked as a person does: removing duplicate rows, the custom sort
// dialog, the filter's column menu and printing; each checked in the workbook afterwards.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, newWorkbook, cells, values, typeIn, toast, cellPoint } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

// Selects a cell or range by typing it into the name box.
async function goTo(page, address) {
  await page.fill('#nameBox', address);
  await page.press('#nameBox', 'Enter');
}

// Types rows of cells from a starting cell; null leaves a cell as it is.
async function typeRows(page, at, rows) {
  const start = await page.evaluate((a) => ZQX.parseAddr(a), at);
  for (let i = 0; i < rows.length; i++) {
    await goTo(page, await page.evaluate(([r, c]) => ZQX.addr(r, c), [start.r + i, start.c]));
    for (let j = 0; j < rows[i].length; j++) {
      const last = j === rows[i].length - 1;
      if (rows[i][j] === null) await page.keyboard.press(last ? 'Enter' : 'Tab');
      else await typeIn(page, String(rows[i][j]), last ? 'Enter' : 'Tab');
    }
  }
}

// Values of a block of the shown sheet, row by row (empty cells as null).
const block = (page, range) => page.evaluate((ref) => {
  const g = ZQX.parseRange(ref);
  const out = [];
  for (let r = g.r1; r <= g.r2; r++) {
    const row = [];
    for (let c = g.c1; c <= g.c2; c++) {
      const cell = ZQX.page.book.cellAt(ZQX.page.grid.s, r, c);
      row.push(cell ? cell.v : null);
    }
    out.push(row);
  }
  return out;
}, range);

const snapshot = (page) => page.evaluate(() => JSON.stringify(ZQX.page.book.sheets.map((sh) => ({
  cells: [...sh.cells.entries()].sort((a, b) => a[0] - b[0]).map(([k, c]) => [k, c.v, c.f, c.s]),
  rows: [...sh.rows.entries()], af: sh.af,
}))));

async function dataMenu(page, label) {
  await page.click('#toolbar [data-menu="sort"]');
  await page.locator('.zmenu button', { hasText: label }).first().click();
}

const panel = (page) => page.locator('.sheet-bg .sheet').last();
const panelButton = (page, label) => panel(page).locator('.ft .btn', { hasText: new RegExp('^' + label + '$') });

// ---- Remove duplicates ----

const DUPLICATES = [
  {
    name: 'text compared without regard to case',
    rows: [['a'], ['A'], ['b']],
    region: 'A1:A3',
    message: 'Rows of A1:A3 that repeat an earlier row exactly will be removed',
    toast: '1 duplicate row removed',
    after: [['a'], ['b'], [null]],
  },
  {
    name: 'a heading row is kept and not compared',
    rows: [['Name', 'Qty'], ['pen', 2], ['Pen', 2], ['ink', 3], ['pen', 5], ['INK', 3], ['name', 'qty']],
    region: 'A1:B7',
    message: 'Rows of A1:B7 that repeat an earlier row exactly will be removed (the first row is kept as headings)',
    toast: '2 duplicate rows removed',
    after: [['Name', 'Qty'], ['pen', 2], ['ink', 3], ['pen', 5], ['name', 'qty'], [null, null], [null, null]],
  },
  {
    name: 'rows are compared over all their columns',
    rows: [['a', 1], ['a', 2], ['b', 1]],
    region: 'A1:B3',
    toast: 'No duplicate rows found.',
    after: [['a', 1], ['a', 2], ['b', 1]],
  },
  {
    name: 'an empty cell moved up empties the cell it lands on',
    rows: [['x', 'y'], ['x', 'y'], ['z', null], ['w', 'y']],
    region: 'A1:B4',
    toast: '1 duplicate row removed',
    after: [['x', 'y'], ['z', null], ['w', 'y'], [null, null]],
  },
  {
    name: 'a number and the same digits as text differ',
    rows: [['1'], ["'1"], ['1']],
    region: 'A1:A3',
    toast: '1 duplicate row removed',
    after: [[1], ['1'], [null]],
  },
];

test('Remove duplicates keeps the first row of each kind and is undone in one step', async () => {
  const { context, page } = await newWorkbook(profiles);
  for (const t of DUPLICATES) {
    await typeRows(page, 'A1', t.rows);
    await goTo(page, 'A1');
    const before = await snapshot(page);
    await dataMenu(page, 'Remove duplicates…');
    assert.equal(await panel(page).locator('.hd b').textContent(), 'Remove duplicates?', t.name);
    if (t.message) assert.equal(await panel(page).locator('.msg').textContent(), t.message, t.name);
    await panelButton(page, 'Remove').click();
    await page.waitForTimeout(30);
    assert.equal(await toast(page), t.toast, t.name);
    assert.deepEqual(await block(page, t.region), t.after, t.name);
    if (t.toast !== 'No duplicate rows found.') {
      await page.click('[data-act="undo"]');
      assert.equal(await snapshot(page), before, `undo of ${t.name}`);
    } else {
      assert.equal(await snapshot(page), before, `${t.name}: nothing changes`);
    }
    await goTo(page, 'A1:D10');
    await page.keyboard.press('Delete');
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('Remove duplicates moves formulas of kept rows by their row distance; Cancel and one row do nothing', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeRows(page, 'A1', [[1, '=A1*10'], [1, '=A2*10'], [2, '=A3*10+$A$1'], [2, '=A4*10+$A$1'], [3, '=SUM(A$1:A5)']]);
  await goTo(page, 'B2');
  const before = await snapshot(page);

  await dataMenu(page, 'Remove duplicates…');
  await panelButton(page, 'Cancel').click();
  assert.equal(await snapshot(page), before);

  await dataMenu(page, 'Remove duplicates…');
  await panelButton(page, 'Remove').click();
  await page.waitForTimeout(30);
  assert.equal(await toast(page), '2 duplicate rows removed');
  assert.deepEqual(await cells(page, 'A1', 'B1', 'A2', 'B2', 'A3', 'B3', 'A4', 'B4', 'A5', 'B5'), [
    { v: 1 }, { v: 10, f: 'A1*10' },
    { v: 2 }, { v: 21, f: 'A2*10+$A$1' },
    { v: 3 }, { v: 6, f: 'SUM(A$1:A3)' },
    null, null, null, null,
  ]);
  await page.keyboard.press('Control+z');
  assert.equal(await snapshot(page), before);

  await goTo(page, 'F1');
  await typeIn(page, 'one row', 'Tab');
  await typeIn(page, 'one row');
  await goTo(page, 'F1');
  await dataMenu(page, 'Remove duplicates…');
  assert.equal(await toast(page), 'Select the data first.');
  assert.equal(await page.locator('.sheet-bg').count(), 0);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// ---- Custom sort ----

test('Custom sort: the headings box relabels the columns, two keys sort, undo restores', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeRows(page, 'A1', [['Name', 'Team', 'Score'], ['Cy', 'Red', 3], ['Al', 'Blue', 5], ['Bo', 'Red', 1], ['Di', 'Blue', 7]]);
  await goTo(page, 'B3');
  const before = await snapshot(page);
  await dataMenu(page, 'Custom sort…');
  const dialog = panel(page);
  assert.equal(await dialog.locator('.hd b').textContent(), 'Sort');
  assert.equal(await dialog.locator('.msg').textContent(), 'Sorting A1:C5.');
  const labels = (id) => dialog.locator(`#${id} option`).allTextContents();
  assert.equal(await dialog.locator('#sortHead').isChecked(), true);
  assert.deepEqual(await labels('sortBy'), ['Name', 'Team', 'Score']);
  assert.deepEqual(await labels('sortThen'), ['(none)', 'Name', 'Team', 'Score']);
  assert.equal(await dialog.locator('#sortBy').inputValue(), '1', 'the active column is chosen first');

  await dialog.locator('#sortThen').selectOption({ label: 'Score' });
  await dialog.locator('#sortHead').uncheck();
  assert.deepEqual(await labels('sortBy'), ['Column A', 'Column B', 'Column C']);
  assert.equal(await dialog.locator('#sortThen option:checked').textContent(), 'Column C', 'the choice survives relabelling');
  await dialog.locator('#sortHead').check();
  assert.deepEqual(await labels('sortBy'), ['Name', 'Team', 'Score']);

  await dialog.locator('#sortDir2').selectOption({ label: 'Z → A, largest first' });
  await panelButton(page, 'Sort').click();
  assert.deepEqual(await block(page, 'A1:C5'), [
    ['Name', 'Team', 'Score'], ['Di', 'Blue', 7], ['Al', 'Blue', 5], ['Cy', 'Red', 3], ['Bo', 'Red', 1],
  ]);
  await page.click('[data-act="undo"]');
  assert.equal(await snapshot(page), before);

  // Without headings the first row is sorted with the rest.
  await dataMenu(page, 'Custom sort…');
  await dialog.locator('#sortHead').uncheck();
  await dialog.locator('#sortBy').selectOption({ label: 'Column A' });
  await dialog.locator('#sortDir').selectOption({ label: 'Z → A, largest first' });
  await panelButton(page, 'Sort').click();
  assert.deepEqual(await values(page, 'A1', 'A2', 'A3', 'A4', 'A5'), ['Name', 'Di', 'Cy', 'Bo', 'Al']);
  assert.deepEqual(await values(page, 'C1', 'C2'), ['Score', 7]);
  await page.click('[data-act="undo"]');
  assert.equal(await snapshot(page), before);

  await goTo(page, 'H1');
  await typeIn(page, 'alone');
  await goTo(page, 'H1');
  await dataMenu(page, 'Custom sort…');
  assert.equal(await toast(page), 'Select the data to sort.');
  assert.deepEqual(page.errors, []);
  await context.close();
});

// ---- Filter ----

// Opens the column menu by the filter button at the right of the heading cell.
async function filterButton(page, r, c) {
  const p = await cellPoint(page, r, c);
  const w = await page.evaluate(([r, c]) => ZQX.page.grid.rect(r, c).w, [r, c]);
  await page.mouse.click(p.x + w / 2 - 8, p.y);
  await panel(page).waitFor();
}

// The check list of the open column menu: [text, count, ticked].
const checkList = (page) => panel(page).locator('#fltList label').evaluateAll((labels) => labels.map((l) => [
  l.querySelector('span').textContent, l.querySelector('em') ? l.querySelector('em').textContent : '', l.querySelector('input').checked,
]));

const hiddenRows = (page) => page.evaluate(() => {
  const sh = ZQX.page.sheet();
  const out = [];
  for (let r = 0; r < 12; r++) if (sh.rowH(r) === 0) out.push(r + 1);
  return out;
});

async function tick(page, text, on) {
  const labels = panel(page).locator('#fltList label');
  const at = (await labels.locator('span').allTextContents()).indexOf(text);
  assert.ok(at >= 0, text + ' is listed');
  const box = labels.nth(at).locator('input');
  if (on) await box.check();
  else await box.uncheck();
}

test('filter column menu: values in number order with counts, blanks, criteria of other columns, messages', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeRows(page, 'A1', [['N', 'Tag'], [10, 'x'], [2, 'y'], [1, 'x'], [null, 'z'], [2, 'X'], [10, 'b']]);
  await goTo(page, 'A1');
  await page.click('[data-act="filter"]');
  assert.equal(await toast(page), 'Filter on: tap the buttons in the heading row');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().af.ref), 'A1:B7');

  await filterButton(page, 0, 0);
  assert.equal(await panel(page).locator('.hd b').textContent(), 'N');
  assert.deepEqual(await checkList(page), [
    ['(Select all)', '', true], ['1', '1', true], ['2', '2', true], ['10', '2', true], ['(Blanks)', '1', true],
  ]);
  assert.equal(await panel(page).locator('.ft .btn', { hasText: 'Clear' }).count(), 0, 'no Clear without a criterion');
  await tick(page, '2', false);
  await panelButton(page, 'Apply').click();
  assert.equal(await toast(page), '2 rows hidden by the filter');
  assert.deepEqual(await hiddenRows(page), [3, 6]);

  // The other column lists only what passes the first one, case folded into the first text seen.
  await filterButton(page, 0, 1);
  assert.equal(await panel(page).locator('.hd b').textContent(), 'Tag');
  assert.deepEqual(await checkList(page), [['(Select all)', '', true], ['b', '1', true], ['x', '2', true], ['z', '1', true]]);
  await tick(page, 'z', false);
  await panelButton(page, 'Apply').click();
  assert.equal(await toast(page), '3 rows hidden by the filter');
  assert.deepEqual(await hiddenRows(page), [3, 5, 6]);

  // Reopened, the first column lists what passes the second (the blank row no longer does) with its
  // ticks; Clear removes its criterion. The second column's criterion also hides "y", which was not listed.
  await filterButton(page, 0, 0);
  assert.deepEqual(await checkList(page), [['(Select all)', '', false], ['1', '1', true], ['2', '1', false], ['10', '2', true]]);
  await panelButton(page, 'Clear').click();
  assert.equal(await toast(page), '2 rows hidden by the filter');
  assert.deepEqual(await hiddenRows(page), [3, 5]);

  await filterButton(page, 0, 1);
  assert.deepEqual(await checkList(page), [
    ['(Select all)', '', false], ['b', '1', true], ['x', '3', true], ['y', '1', false], ['z', '1', false],
  ]);
  await tick(page, 'y', true);
  await panelButton(page, 'Apply').click();
  assert.equal(await toast(page), '1 row hidden by the filter');
  assert.deepEqual(await hiddenRows(page), [5]);

  // Everything ticked again removes the criterion.
  await filterButton(page, 0, 1);
  await tick(page, '(Select all)', true);
  await panelButton(page, 'Apply').click();
  assert.equal(await toast(page), 'All rows shown');
  assert.deepEqual(await page.evaluate(() => ZQX.page.sheet().af), { ref: 'A1:B7', cols: {} });

  // A condition: Contains becomes a pattern, Enter in the value field applies, and it reopens as written.
  await filterButton(page, 0, 0);
  await panel(page).locator('#fltCond').selectOption('contains');
  assert.equal(await panel(page).locator('#fltPick').isHidden(), true);
  await panel(page).locator('#fltVal').fill('1');
  await panel(page).locator('#fltVal').press('Enter');
  assert.equal(await toast(page), '3 rows hidden by the filter');
  assert.deepEqual(await hiddenRows(page), [3, 5, 6]);
  assert.deepEqual(await page.evaluate(() => ZQX.page.sheet().af.cols[0]), { custom: [{ op: 'equal', val: '*1*' }] });
  await filterButton(page, 0, 0);
  assert.equal(await panel(page).locator('#fltCond').inputValue(), 'contains');
  assert.equal(await panel(page).locator('#fltVal').inputValue(), '1');
  await panelButton(page, 'Cancel').click();

  await page.click('[data-act="undo"]');
  assert.deepEqual(await hiddenRows(page), []);
  await page.click('[data-act="filter"]');
  assert.equal(await toast(page), 'Filter removed');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().af), null);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// Each column of one filtered table, and the order its column menu lists the texts in.
const LIST_ORDERS = [
  { name: 'whole numbers by value', typed: ['10', '2', '1'], listed: ['1', '2', '10'] },
  { name: 'negative and decimal numbers by value', typed: ['-5', '1.5', '-10', '1.25'], listed: ['-10', '-5', '1.25', '1.5'] },
  { name: 'formatted numbers by value', typed: ['$1,000', '$200', '$30'], listed: ['$30', '$200', '$1,000'] },
  { name: 'text in natural order, case aside', typed: ['item 10', 'Item 9', 'apple', 'Banana'], listed: ['apple', 'Banana', 'Item 9', 'item 10'] },
];

test('the column menu lists numbers by value and text in natural order', async () => {
  const { context, page } = await newWorkbook(profiles);
  const rows = [LIST_ORDERS.map((x, i) => 'Case ' + (i + 1))];
  for (let r = 0; r < 4; r++) rows.push(LIST_ORDERS.map((x) => (r < x.typed.length ? x.typed[r] : null)));
  await typeRows(page, 'A1', rows);
  await goTo(page, 'A1');
  await page.click('[data-act="filter"]');
  for (const [c, t] of LIST_ORDERS.entries()) {
    await filterButton(page, 0, c);
    const listed = (await checkList(page)).map((x) => x[0]).filter((x) => x !== '(Select all)' && x !== '(Blanks)');
    assert.deepEqual(listed, t.listed, t.name);
    await panelButton(page, 'Cancel').click();
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('menus name a column by its heading as shown, or by its letters', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeRows(page, 'A1', [['1/15/2024', 'TRUE', null, 'Cost'], [1, 2, 3, 4], [5, 6, 7, 8]]);
  await goTo(page, 'A1');
  await page.click('[data-act="filter"]');
  const titles = [];
  for (let c = 0; c < 4; c++) {
    await filterButton(page, 0, c);
    titles.push(await panel(page).locator('.hd b').textContent());
    await panelButton(page, 'Cancel').click();
  }
  const shown = await page.evaluate(() => ZQX.page.book.shownText(ZQX.page.book.cellAt(0, 0, 0)));
  assert.match(shown, /2024/);
  assert.deepEqual(titles, [shown, 'TRUE', 'Column C', 'Cost']);

  await dataMenu(page, 'Custom sort…');
  await panel(page).locator('#sortHead').check();
  assert.deepEqual(await panel(page).locator('#sortBy option').allTextContents(), [shown, 'TRUE', 'Column C', 'Cost']);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the filter needs a table with more than one row', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeIn(page, 'alone');
  await goTo(page, 'A1');
  await page.click('[data-act="filter"]');
  assert.equal(await toast(page), 'Select a table of data with a heading row first.');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().af), null);
  await context.close();
});

// ---- Printing ----

// The print service is the browser's print(): a stub keeps what the print area held at that moment.
const stubPrint = (page) => page.evaluate(() => {
  window.printed = [];
  window.print = () => window.printed.push({
    title: document.title,
    printing: document.body.classList.contains('printing'),
    html: document.getElementById('printArea').innerHTML,
  });
});

// The printed sheets as data: the page rule, then per sheet its heading, column widths, zoom and cells.
const lastPrint = (page) => page.evaluate(() => {
  const job = window.printed[window.printed.length - 1];
  if (!job) return null;
  const holder = document.createElement('div');
  holder.innerHTML = job.html;
  return {
    title: job.title,
    printing: job.printing,
    page: holder.querySelector('style').textContent,
    sheets: [...holder.querySelectorAll('.print-sheet')].map((sec) => {
      const table = sec.querySelector('table');
      return {
        head: sec.querySelector('.print-head') ? sec.querySelector('.print-head').textContent : null,
        cols: [...table.querySelectorAll('col')].map((col) => col.style.width),
        zoom: table.style.zoom,
        rows: [...table.querySelectorAll('tr')].map((tr) => [...tr.querySelectorAll('td')].map((td) => ({
          t: td.textContent,
          span: td.colSpan,
          bold: td.style.fontWeight === 'bold',
          align: td.style.textAlign,
          grid: td.style.borderTop === '0.5pt solid rgb(208, 208, 208)',
        }))),
      };
    }),
  };
});

// Opens the print dialog with Ctrl+P, sets its options and presses Print….
async function print(page, { what, paper, land = false, fit = true, grid = false } = {}) {
  await page.keyboard.press('Control+p');
  const dialog = panel(page);
  assert.equal(await dialog.locator('.hd b').textContent(), 'Print or save as PDF');
  if (what) await dialog.locator('#prWhat').selectOption({ label: what });
  if (paper) await dialog.locator('#prPaper').selectOption({ label: paper });
  await dialog.locator('#prLand').setChecked(land);
  await dialog.locator('#prFit').setChecked(fit);
  await dialog.locator('#prGrid').setChecked(grid);
  await panelButton(page, 'Print…').click();
}

test('printing puts the sheet as a table in the print area, with the chosen paper, and clears it afterwards', async () => {
  const { context, page } = await newWorkbook(profiles);
  await stubPrint(page);
  await print(page);
  assert.equal(await toast(page), 'There is nothing to print on this sheet.');
  assert.deepEqual(await page.evaluate(() => window.printed), []);

  await typeRows(page, 'A1', [['Title'], ['Item', 'Secret', 1234.5]]);
  await goTo(page, 'A1:C1');
  await page.click('#toolbar [data-menu="merge"]');
  await page.locator('.zmenu button', { hasText: 'Merge & centre' }).click();
  await goTo(page, 'A2');
  await page.click('[data-act="b"]');
  await goTo(page, 'B2');
  await page.click('#toolbar [data-menu="rowcol"]');
  await page.locator('.zmenu button', { hasText: /^Hide column$/ }).click();

  await page.keyboard.press('Control+p');
  assert.deepEqual(await panel(page).locator('#prWhat option').allTextContents(), ['This sheet', 'Every sheet'],
    'the selected cells are offered only for more than one cell');
  assert.equal(await panel(page).locator('.note').textContent(), 'The print window also offers “Save as PDF”.');
  await panelButton(page, 'Cancel').click();

  await print(page, { paper: 'Legal', land: true });
  const job = await lastPrint(page);
  assert.equal(job.title, await page.evaluate(() => ZQX.page.book.name));
  assert.equal(job.printing, true);
  assert.equal(job.page, '@page{size:1008pt 612pt;margin:36pt}');
  assert.equal(job.sheets.length, 1);
  const sheet = job.sheets[0];
  assert.equal(sheet.head, null);
  assert.equal(sheet.cols.length, 2, 'the hidden column is left out');
  assert.equal(sheet.zoom, '');
  assert.deepEqual(sheet.rows.map((row) => row.map((td) => [td.t, td.span])), [[['Title', 2]], [['Item', 1], ['1234.5', 1]]]);
  assert.deepEqual(sheet.rows[1].map((td) => [td.bold, td.align, td.grid]), [[true, 'left', false], [false, 'right', false]]);
  await page.waitForFunction(() => document.getElementById('printArea').innerHTML === '' && !document.body.classList.contains('printing'));

  // The selected cells, with grid lines.
  await goTo(page, 'A2:C2');
  await print(page, { what: 'The selected cells', grid: true });
  const part = (await lastPrint(page)).sheets[0];
  assert.deepEqual(part.rows.map((row) => row.map((td) => [td.t, td.grid])), [[['Item', true], ['1234.5', true]]]);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('printing every sheet heads each with its name and skips empty ones; a wide sheet is fitted to the page', async () => {
  const { context, page } = await newWorkbook(profiles);
  await stubPrint(page);
  await typeIn(page, 'first');
  await page.click('#bAddSheet');
  await page.click('#bAddSheet');
  await typeIn(page, 'far', 'Tab');
  await goTo(page, 'T1');
  await typeIn(page, 'right');
  await page.locator('#tabs .tab', { hasText: 'Sheet1' }).click();

  await print(page, { what: 'Every sheet', paper: 'Letter' });
  const job = await lastPrint(page);
  assert.equal(job.page, '@page{size:612pt 792pt;margin:36pt}');
  assert.deepEqual(job.sheets.map((s) => s.head), ['Sheet1', 'Sheet3']);
  // Twenty columns of 64 px are wider than the 720 px between Letter's margins.
  const wide = job.sheets[1];
  assert.equal(wide.cols.length, 20);
  const width = wide.cols.reduce((sum, w) => sum + parseFloat(w), 0);
  assert.ok(Math.abs(Number(wide.zoom) - 720 / width) < 1e-3, `zoom ${wide.zoom} for ${width} px`);
  assert.equal(job.sheets[0].zoom, '', 'a narrow sheet keeps its size');

  await print(page, { what: 'Every sheet', paper: 'Letter', fit: false });
  assert.equal((await lastPrint(page)).sheets[1].zoom, '');
  assert.deepEqual(page.errors, []);
  await context.close();
});
