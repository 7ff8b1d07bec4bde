'use strict';
// The sheet editor page worked as a person does: typing numbers, text and formulas, moving with the
// keyboard, formula help, pointing at cells, filling a selection, the name box, the status line, undo
// and redo, the context menu, the keys of the grid and the pictures of an opened file.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startProfiles, newWorkbook, clickCell, cellPoint, cells, values, typeIn, nameBox, toast, toastSays } = require('./sheets-kit.js');

const CORPUS = path.resolve(__dirname, '../../../shared/corpus');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const active = (page) => page.evaluate(() => ZQX.addr(ZQX.page.grid.sel.r, ZQX.page.grid.sel.c));
const editorText = (page) => page.evaluate(() => (ZQX.page.ed ? ZQX.page.editField().value : null));

test('typed numbers, text and formulas become values; Enter, Tab and arrows move', async () => {
  const { context, page } = await newWorkbook(profiles);
  assert.equal(await nameBox(page), 'A1');
  assert.equal(await page.locator('#state').textContent(), 'Saved');
  await typeIn(page, '12');
  await typeIn(page, '=A1*2');
  await typeIn(page, 'hello world', 'Tab');
  assert.equal(await nameBox(page), 'B3');
  await typeIn(page, '3.5%', 'ArrowUp');
  assert.equal(await nameBox(page), 'B2');
  await typeIn(page, '1,234.5', 'Enter');
  assert.deepEqual(await cells(page, 'A1', 'A2', 'A3', 'B3', 'B2'), [
    { v: 12 }, { v: 24, f: 'A1*2' }, { v: 'hello world' }, { v: 0.035 }, { v: 1234.5 }]);
  assert.equal(await page.locator('#state').textContent(), 'Unsaved changes');

  // A formula's result follows what it reads.
  await page.keyboard.press('Control+Home');
  await typeIn(page, '50');
  assert.deepEqual(await values(page, 'A2'), [100]);

  // F2 opens the cell's own text; Escape leaves the cell as it was.
  await page.keyboard.press('F2');
  assert.equal(await editorText(page), '=A1*2');
  assert.equal(await page.locator('#fbar').inputValue(), '=A1*2');
  await page.keyboard.type('+1');
  await page.keyboard.press('Escape');
  assert.deepEqual(await cells(page, 'A2'), [{ v: 100, f: 'A1*2' }]);
  assert.equal(await page.locator('#cellEd').isHidden(), true);

  // Ctrl+arrows jump to the edges of the data; Home goes to column A.
  await page.keyboard.press('Control+ArrowDown');
  assert.equal(await active(page), 'A3');
  await page.keyboard.press('Control+ArrowRight');
  assert.equal(await active(page), 'B3');
  await page.keyboard.press('Home');
  assert.equal(await active(page), 'A3');
  await page.keyboard.press('Control+End');
  assert.equal(await active(page), 'B3');
  await page.keyboard.press('Shift+ArrowUp');
  assert.equal(await nameBox(page), 'B2:B3');
  await page.keyboard.press('PageDown');
  const rows = await page.evaluate(() => Math.max(1, Math.floor(ZQX.page.grid.vh / ZQX.page.grid.z / 20) - 2));
  assert.equal(await active(page), 'B' + (3 + rows));
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a formula that does not parse keeps the editor open; missing brackets are closed', async () => {
  const { context, page } = await newWorkbook(profiles);
  for (const n of ['1', '2', '3']) await typeIn(page, n);
  await typeIn(page, '=SUM(A1:A3');
  assert.deepEqual(await cells(page, 'A4'), [{ v: 6, f: 'SUM(A1:A3)' }]);
  await typeIn(page, '=1+');
  assert.equal(await editorText(page), '=1+');
  assert.equal(await toast(page), 'There’s a problem with this formula: The formula ends too early');
  assert.deepEqual(await values(page, 'A5'), [null]);
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  assert.deepEqual(await cells(page, 'A5'), [{ v: 1, f: '1' }]);
  await typeIn(page, '=IF(A1="(",1,2');
  assert.deepEqual(await cells(page, 'A6'), [{ v: 2, f: 'IF(A1="(",1,2)' }]);
  await context.close();
});

test('formula help lists functions while typing and shows the argument being typed', async () => {
  const { context, page } = await newWorkbook(profiles);
  await page.keyboard.type('=VL');
  await page.locator('#ac').waitFor();
  assert.deepEqual(await page.locator('#ac .ac-i b').allTextContents(), ['VLOOKUP']);
  await page.keyboard.press('Tab');
  assert.equal(await editorText(page), '=VLOOKUP(');
  assert.equal(await page.locator('#ac').isHidden(), true);
  assert.equal(await page.locator('#hint i').textContent(), 'lookup_value');
  await page.keyboard.type('A1, ');
  assert.equal(await page.locator('#hint i').textContent(), 'table_array');
  await page.keyboard.press('Escape');

  // Up and Down move the highlight; Enter takes it. A word that is a cell address lists nothing.
  await page.keyboard.type('=SU');
  const names = await page.locator('#ac .ac-i b').allTextContents();
  assert.equal(names[0], 'SUM');
  assert.ok(names.length <= 8 && names.includes('SUMIF'), names.join());
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal(await editorText(page), '=' + names[1] + '(');
  await page.keyboard.press('Escape');
  await page.keyboard.type('=A1+AB12');
  assert.equal(await page.locator('#ac').isHidden(), true);
  // SUM's third argument and every one after it is the "…" of its help.
  await page.keyboard.press('Escape');
  await page.keyboard.type('=SUM(1,2,3,4');
  assert.equal(await page.locator('#hint i').textContent(), '…');
  await context.close();
});

test('clicking and dragging cells while typing a formula inserts their references, also from another sheet', async () => {
  const { context, page } = await newWorkbook(profiles);
  await page.keyboard.type('=');
  await clickCell(page, 1, 1);
  await page.keyboard.type('+');
  const from = await cellPoint(page, 0, 2);
  const to = await cellPoint(page, 2, 2);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
  assert.equal(await editorText(page), '=B2+C1:C3');
  const boxes = await page.evaluate(() => ZQX.page.grid.editRefs);
  assert.deepEqual(boxes, [
    { g: { r1: 1, c1: 1, r2: 1, c2: 1 }, color: '#2f63cf' },
    { g: { r1: 0, c1: 2, r2: 2, c2: 2 }, color: '#d13438' },
  ]);
  // A click right after a pointed reference replaces it.
  await clickCell(page, 3, 3);
  assert.equal(await editorText(page), '=B2+D4');
  await page.keyboard.press('Enter');
  assert.deepEqual(await cells(page, 'A1'), [{ v: 0, f: 'B2+D4' }]);
  // A click where no reference may go finishes the edit and selects the cell.
  await page.keyboard.type('=1');
  await clickCell(page, 4, 4);
  assert.deepEqual(await cells(page, 'A2'), [{ v: 1, f: '1' }]);
  assert.equal(await nameBox(page), 'E5');

  // Arrow keys point in "enter" mode: each moves the pointed cell, Shift makes a range.
  await page.keyboard.type('=');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await editorText(page), '=E7');
  await page.keyboard.press('Shift+ArrowRight');
  assert.equal(await editorText(page), '=E7:F7');
  await page.keyboard.press('Escape');

  // Another sheet: the edit stays open while its tab is chosen, and the reference names the sheet.
  await page.click('#bAddSheet');
  await page.locator('.tab', { hasText: 'Sheet2' }).waitFor();
  await page.locator('.tab', { hasText: 'Sheet1' }).click();
  await clickCell(page, 0, 3);
  await page.keyboard.type('=2*');
  await page.locator('.tab', { hasText: 'Sheet2' }).click();
  assert.equal(await page.evaluate(() => ZQX.page.grid.s), 1);
  await clickCell(page, 0, 0);
  assert.equal(await editorText(page), '=2*Sheet2!A1');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => ZQX.page.grid.s), 0, 'committing goes back to the edited sheet');
  assert.deepEqual(await cells(page, 'D1'), [{ v: 0, f: '2*Sheet2!A1' }]);
  assert.equal(await nameBox(page), 'D2');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('Ctrl+Enter fills the selection with moved formulas; Enter walks inside a selection and wraps', async () => {
  const { context, page } = await newWorkbook(profiles);
  for (const n of ['1', '2', '3']) await typeIn(page, n);
  await page.locator('#nameBox').fill('B1:B3');
  await page.locator('#nameBox').press('Enter');
  await page.keyboard.type('=A1*2');
  await page.keyboard.press('Control+Enter');
  assert.deepEqual(await cells(page, 'B1', 'B2', 'B3'), [{ v: 2, f: 'A1*2' }, { v: 4, f: 'A2*2' }, { v: 6, f: 'A3*2' }]);
  assert.equal(await nameBox(page), 'B1:B3', 'the selection stays');
  const steps = await page.evaluate(() => ZQX.page.book.undoStack.length);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await values(page, 'B1', 'B2', 'B3'), [null, null, null], 'one step');
  assert.equal(await page.evaluate(() => ZQX.page.book.undoStack.length), steps - 1);

  await page.locator('#nameBox').fill('D1:E2');
  await page.locator('#nameBox').press('Enter');
  const visited = [];
  for (let i = 0; i < 5; i++) {
    visited.push(await active(page));
    await page.keyboard.press('Enter');
  }
  assert.deepEqual(visited, ['D1', 'D2', 'E1', 'E2', 'D1']);
  assert.equal(await active(page), 'D2');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await active(page), 'E1', 'Shift+Tab goes back along the rows');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await active(page), 'E2', 'and wraps to the end');
  assert.equal(await nameBox(page), 'D1:E2');
  await typeIn(page, 'x', 'Tab');
  assert.deepEqual(await values(page, 'E2'), ['x']);
  assert.equal(await active(page), 'D1');
  await context.close();
});

test('F4 cycles the reference at the caret through its absolute forms', async () => {
  const { context, page } = await newWorkbook(profiles);
  await page.keyboard.type('=B2:C3+A1');
  const seen = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('F4');
    seen.push(await editorText(page));
  }
  assert.deepEqual(seen, ['=B2:C3+$A$1', '=B2:C3+A$1', '=B2:C3+$A1', '=B2:C3+A1']);
  // In "enter" mode an arrow would finish the edit; F2 makes arrows move the caret.
  await page.keyboard.press('F2');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('F4');
  assert.equal(await editorText(page), '=$B$2:$C$3+A1');
  await page.keyboard.press('F2');
  await page.keyboard.press('ArrowDown');
  assert.equal(await editorText(page), null);
  assert.deepEqual(await cells(page, 'A1'), [{ v: 0, f: '$B$2:$C$3+A1' }]);
  assert.equal(await active(page), 'A2');
  await context.close();
});

test('the name box goes to cells, ranges, other sheets and named ranges', async () => {
  const { context, page } = await newWorkbook(profiles);
  const go = async (text) => {
    await page.locator('#nameBox').fill(text);
    await page.locator('#nameBox').press('Enter');
  };
  await go('c5');
  assert.equal(await nameBox(page), 'C5');
  await go('B2:D20');
  assert.equal(await nameBox(page), 'B2:D20');
  assert.equal(await active(page), 'B2');
  await go('Sheet9!A1');
  assert.equal(await toast(page), 'There is no sheet called “Sheet9”.');
  await go('not a place');
  assert.equal(await toast(page), 'Type a cell like B12, a range like A1:D20, or Sheet2!A1.');
  await page.evaluate(() => ZQX.page.book.names.push({ name: 'Totals', f: "'Sheet1'!$E$2:$E$4", sheet: null, hidden: false }));
  await go('totals');
  assert.equal(await nameBox(page), 'E2:E4');
  // Escape gives back the address of the selection.
  await page.locator('#nameBox').fill('zzz');
  await page.locator('#nameBox').press('Escape');
  assert.equal(await nameBox(page), 'E2:E4');
  await context.close();
});

test('the status line sums and counts the selection, names a circular reference and copies itself', async () => {
  const { context, page } = await newWorkbook(profiles);
  for (const t of ['1', '2', '3.5', 'text']) await typeIn(page, t);
  await page.keyboard.press('Control+Home');
  for (let i = 0; i < 3; i++) await page.keyboard.press('Shift+ArrowDown');
  assert.equal(await page.locator('#stat').textContent(), 'Sum 6.5 · Average 2.16666666666667 · Count 4');
  await page.locator('#nameBox').fill('A4:A5');
  await page.locator('#nameBox').press('Enter');
  assert.equal(await page.locator('#stat').textContent(), 'Count 1');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.locator('#stat').isHidden(), true);

  await typeIn(page, '=B4+1');
  assert.equal(await toast(page), 'A formula refers to its own cell (a circular reference), so it shows 0.');
  assert.equal(await page.locator('#stat').textContent(), 'Circular reference: B4');
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.click('#stat');
  assert.equal(await toastSays(page, 'Copied: Circular reference: B4'), 'Copied: Circular reference: B4');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'Circular reference: B4');
  await context.close();
});

test('undo and redo give back the workbook and the selection of each step, across sheets', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeIn(page, 'one');
  await page.keyboard.press('ArrowRight');
  await typeIn(page, 'two', 'Tab');
  await page.click('#bAddSheet');
  await page.locator('.tab', { hasText: 'Sheet2' }).waitFor();
  await typeIn(page, 'three');
  assert.equal(await page.evaluate(() => ZQX.page.book.sheets.length), 2);

  await page.keyboard.press('Control+z');
  assert.deepEqual(await values(page, 'A1'), [null]);
  assert.equal(await nameBox(page), 'A1');
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => ZQX.page.book.sheets.length), 1, 'the added sheet goes');
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => ZQX.page.grid.s), 0);
  assert.deepEqual(await values(page, 'A1', 'B2'), ['one', null]);
  assert.equal(await nameBox(page), 'B2', 'the selection the step was made from');
  await page.keyboard.press('Control+y');
  await page.keyboard.press('Control+Shift+Z');
  await page.keyboard.press('Control+y');
  assert.equal(await page.evaluate(() => ZQX.page.grid.s), 1);
  assert.deepEqual(await values(page, 'Sheet1!B2', 'Sheet2!A1'), ['two', 'three']);
  // Undo while a cell is being edited drops the edit first.
  await page.keyboard.type('typing');
  await page.keyboard.press('Escape');
  await page.keyboard.type('x');
  await page.evaluate(() => ZQX.page.undo());
  assert.equal(await page.evaluate(() => ZQX.page.ed), null);
  assert.deepEqual(await values(page, 'Sheet2!A1'), [null]);
  await context.close();
});

test('grid keys: clearing, bold, number formats, today, selecting the region and the sheet, zoom', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeIn(page, 'Name', 'Tab');
  await typeIn(page, 'Amount', 'Enter');
  await page.keyboard.press('Home');
  await typeIn(page, 'Rent', 'Tab');
  await typeIn(page, '0.25', 'Enter');
  await page.locator('#nameBox').fill('B2');
  await page.locator('#nameBox').press('Enter');
  await page.keyboard.press('Control+Shift+Digit5');
  const shown = () => page.evaluate(() => {
    const P = ZQX.page;
    return P.book.shownText(P.book.cellAt(0, P.grid.sel.r, P.grid.sel.c));
  });
  assert.equal(await shown(), '25%');
  await page.keyboard.press('Control+Shift+Digit1');
  assert.equal(await shown(), '0.25');
  await page.keyboard.press('Control+b');
  assert.equal(await page.evaluate(() => ZQX.page.book.styles[ZQX.page.book.cellAt(0, 1, 1).s].b), true);
  await page.keyboard.press('Control+b');
  assert.equal(!!await page.evaluate(() => ZQX.page.book.styles[ZQX.page.book.cellAt(0, 1, 1).s || 0].b), false);

  await page.keyboard.press('Control+a');
  assert.equal(await nameBox(page), 'A1:B2', 'the current region first');
  await page.keyboard.press('Control+a');
  assert.equal(await nameBox(page), 'A:XFD', 'then the whole sheet');
  await page.locator('#nameBox').fill('A2');
  await page.locator('#nameBox').press('Enter');
  await page.keyboard.press('Shift+Space');
  assert.equal(await nameBox(page), '2:2');
  await page.keyboard.press('ArrowRight');
  assert.equal(await nameBox(page), 'B2');
  await page.keyboard.press('Control+Space');
  assert.equal(await nameBox(page), 'B:B');
  await page.keyboard.press('Delete');
  assert.deepEqual(await values(page, 'A1', 'B1', 'B2'), ['Name', null, null]);

  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Control+End');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Control+;');
  const today = await page.evaluate(() => ZQX.page.todayText());
  assert.equal(await editorText(page), today);
  await page.keyboard.press('Enter');
  assert.equal(typeof (await values(page, 'A3'))[0], 'number', 'a typed date is a date');

  await page.keyboard.press('Control+=');
  assert.equal(await page.locator('#zoomV').textContent(), '110%');
  await page.keyboard.press('Control+0');
  assert.equal(await page.locator('#zoomV').textContent(), '100%');
  await page.click('#zoomIn');
  assert.equal(await page.locator('#zoomV').textContent(), '115%');
  await page.click('#zoomV');
  await page.locator('.zmenu button', { hasText: '75%' }).click();
  assert.equal(await page.locator('#zoomV').textContent(), '75%');
  assert.equal(await page.locator('#state').textContent(), 'Unsaved changes');
  await context.close();
});

test('the context menu copies, clears, inserts and deletes rows, fills and sorts', async () => {
  const { context, page } = await newWorkbook(profiles);
  for (const t of ['Fruit', 'pear', 'apple', 'fig']) await typeIn(page, t);
  await page.locator('#nameBox').fill('B1');
  await page.locator('#nameBox').press('Enter');
  await typeIn(page, 'Price');
  for (const t of ['3', '1', '2']) await typeIn(page, t);
  const menu = async (r, c) => {
    const p = await cellPoint(page, r, c);
    await page.mouse.click(p.x, p.y, { button: 'right' });
    await page.locator('.zmenu').waitFor();
    return page.locator('.zmenu').first().locator(':scope > button .t').allTextContents();
  };
  const items = await menu(1, 0);
  assert.deepEqual(items, ['Cut', 'Copy', 'Paste', 'Paste values only', 'Insert…', 'Delete…', 'Clear contents',
    'Clear formatting', 'Fill down', 'Sort A → Z', 'Sort Z → A'], 'no Fill right for one cell of column A');
  await page.locator('.zmenu button', { hasText: 'Sort A → Z' }).click();
  assert.deepEqual(await values(page, 'A1', 'A2', 'A3', 'A4', 'B2'), ['Fruit', 'apple', 'fig', 'pear', 1]);
  assert.equal(await toast(page), 'Sorted A1:B4 (first row kept as headings)');

  await menu(1, 0);
  await page.locator('.zmenu button', { hasText: 'Insert…' }).click();
  await page.locator('.zmenu.sub button', { hasText: 'Insert row above' }).click();
  assert.deepEqual(await values(page, 'A2', 'A3'), [null, 'apple']);
  assert.equal(await nameBox(page), 'A2', 'the inserted row is selected');
  await menu(1, 0);
  await page.locator('.zmenu button', { hasText: 'Delete…' }).click();
  await page.locator('.zmenu.sub button', { hasText: 'Delete row' }).click();
  assert.deepEqual(await values(page, 'A2'), ['apple']);

  // Fill down copies the row above into a one-row selection; a single cell of row 1 offers no Fill down.
  await page.locator('#nameBox').fill('B5');
  await page.locator('#nameBox').press('Enter');
  await menu(4, 1);
  await page.locator('.zmenu button', { hasText: 'Fill down' }).click();
  assert.deepEqual(await values(page, 'B5'), [3]);
  assert.ok(!(await menu(0, 2)).includes('Fill down'));
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.zmenu').count(), 0);

  // A header's menu offers the rows-and-columns items.
  const head = await page.evaluate(() => {
    const g = ZQX.page.grid;
    const b = g.host.getBoundingClientRect();
    const q = g.rect(0, 0);
    return { x: b.left + q.x + q.w / 2, y: b.top + g.hh * g.z / 2 };
  });
  await page.mouse.click(head.x, head.y, { button: 'right' });
  const headItems = await page.locator('.zmenu').first().locator(':scope > button .t').allTextContents();
  assert.ok(headItems.includes('Insert column left') && headItems.includes('Column width…') && !headItems.includes('Row height…'), headItems.join());
  await page.getByRole('menuitem', { name: 'Hide column', exact: true }).click();
  assert.equal(await page.evaluate(() => ZQX.page.sheet().colW(0)), 0);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('typing into the formula bar edits the active cell; its buttons cancel and enter', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeIn(page, 'old', 'ArrowUp');
  await page.click('#fbar');
  await page.keyboard.press('End');
  await page.keyboard.type(' and new');
  assert.equal(await page.evaluate(() => ZQX.page.ed && ZQX.page.ed.via), 'bar');
  assert.equal(await page.locator('#cellEd').inputValue(), 'old and new', 'the cell mirrors the bar');
  await page.click('#fxOk');
  assert.deepEqual(await values(page, 'A1'), ['old and new']);
  assert.equal(await nameBox(page), 'A1', 'the enter button does not move');
  await page.click('#fbar');
  await page.keyboard.type('!');
  await page.click('#fxNo');
  assert.deepEqual(await values(page, 'A1'), ['old and new']);
  assert.equal(await page.locator('#fbar').inputValue(), 'old and new');
  // A line break with Alt+Enter stays in the cell; the bar grows for it.
  await page.keyboard.press('F2');
  await page.keyboard.press('Alt+Enter');
  await page.keyboard.type('second line');
  await page.keyboard.press('Enter');
  assert.deepEqual(await values(page, 'A1'), ['old and new\nsecond line']);
  await page.keyboard.press('ArrowUp');
  assert.ok(await page.locator('#fbar').evaluate((el) => el.offsetHeight > 40), 'the bar shows both lines');
  await context.close();
});

// A finger tap through the browser's own touch input.
async function tap(page, session, r, c) {
  const p = await cellPoint(page, r, c);
  const point = [{ x: p.x, y: p.y, id: 1 }];
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test('by touch: a tap selects, a tap on the active cell edits, and Enter goes on to edit the next cell', async () => {
  const { context, page } = await newWorkbook(profiles);
  const session = await context.newCDPSession(page);
  await session.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await tap(page, session, 1, 1);
  assert.equal(await nameBox(page), 'B2');
  assert.equal(await editorText(page), null, 'a tap elsewhere only selects');
  await tap(page, session, 1, 1);
  assert.equal(await editorText(page), '');
  assert.equal(await page.locator('#cellEd').evaluate((el) => el.style.pointerEvents), 'none', 'the opening tap does not land in the editor');
  await page.keyboard.insertText('12');
  await page.locator('#cellEd').press('Enter');
  assert.deepEqual(await values(page, 'B2'), [12]);
  assert.equal(await nameBox(page), 'B3');
  assert.equal(await editorText(page), '', 'the next cell opens at once');
  await page.locator('#cellEd').press('Escape');
  // The context menu after touch input offers to edit the cell.
  const p = await cellPoint(page, 0, 0);
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 2 }] });
  await page.locator('.zmenu').waitFor();
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  assert.ok((await page.locator('.zmenu button .t').allTextContents()).includes('Edit cell'));
  await page.locator('.zmenu button', { hasText: 'Edit cell' }).click();
  assert.equal(await editorText(page), '');
  assert.equal(await nameBox(page), 'A1');
  await context.close();
});

test('the fill handle continues a series; header edges resize every selected column; numbers widen their column', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeIn(page, '1');
  await typeIn(page, '2');
  await page.locator('#nameBox').fill('A1:A2');
  await page.locator('#nameBox').press('Enter');
  const corner = await page.evaluate(() => {
    const g = ZQX.page.grid;
    const b = g.host.getBoundingClientRect();
    const q = g.rect(1, 0);
    return { x: b.left + q.x + q.w, y: b.top + q.y + q.h };
  });
  const to = await cellPoint(page, 4, 0);
  await page.mouse.move(corner.x, corner.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
  await page.mouse.up();
  assert.deepEqual(await values(page, 'A3', 'A4', 'A5'), [3, 4, 5]);
  assert.equal(await nameBox(page), 'A1:A5');

  // Columns B:C selected by their headers; dragging C's right edge sizes both.
  const head = (c) => page.evaluate((col) => {
    const g = ZQX.page.grid;
    const b = g.host.getBoundingClientRect();
    const q = g.rect(0, col);
    return { left: b.left + q.x, right: b.left + q.x + q.w, y: b.top + g.hh * g.z / 2 };
  }, c);
  const b = await head(1);
  const c = await head(2);
  await page.mouse.move(b.left + 20, b.y);
  await page.mouse.down();
  await page.mouse.move(c.left + 20, c.y, { steps: 3 });
  await page.mouse.up();
  assert.equal(await nameBox(page), 'B:C');
  await page.mouse.move(c.right, c.y);
  await page.mouse.down();
  await page.mouse.move(c.right + 40, c.y, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual(await page.evaluate(() => [1, 2, 3].map((i) => ZQX.page.sheet().colW(i))), [104, 104, 64]);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await page.evaluate(() => [1, 2].map((i) => ZQX.page.sheet().colW(i))), [64, 64], 'one step');

  // A number typed into a formatted cell of a column without its own width widens the column to fit.
  await page.locator('#nameBox').fill('E1');
  await page.locator('#nameBox').press('Enter');
  await page.keyboard.press('Control+Shift+Digit1');
  await typeIn(page, '123456789.5');
  const width = await page.evaluate(() => ZQX.page.sheet().colW(4));
  assert.ok(width > 64, 'widened to ' + width);
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().colW(4)), 64, 'the widening is its own step');
  assert.deepEqual(await values(page, 'E1'), [123456789.5]);
  await context.close();
});

test('the budget sample of the first start opens in the editor with its formulas and formats', async () => {
  const { context, page } = await profiles.fresh('/index.html');
  await page.waitForFunction(() => localStorage.getItem('zq-samples') === '1');
  await page.goto(page.url().replace(/index\.html$/, 'sheets/index.html'));
  await page.locator('#list .row', { hasText: 'Sample budget' }).click();
  await page.waitForURL(/editor\.html\?id=dsample1sheet/);
  await page.waitForFunction(() => window.ZQX && ZQX.page.book && document.getElementById('state').textContent === 'Saved');
  assert.equal(await page.locator('#docName').textContent(), 'Sample budget');
  assert.deepEqual(await page.locator('.tab').allTextContents(), ['Budget']);
  assert.deepEqual(await cells(page, 'B7', 'D3'), [{ v: 2580, f: 'SUM(B2:B6)' }, { v: 24.5, f: 'C3-B3' }]);
  assert.equal(await page.evaluate(() => ZQX.page.book.shownText(ZQX.page.book.cellAt(0, 6, 2))), '2,562.80');
  await page.locator('#nameBox').fill('C3');
  await page.locator('#nameBox').press('Enter');
  await typeIn(page, '300');
  assert.deepEqual(await values(page, 'D3', 'C7'), [40, 2578.3]);
  assert.equal(await page.evaluate(() => ZQX.page.book.shownText(ZQX.page.book.cellAt(0, 6, 3))), '-1.70');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a selected picture moves with the arrow keys, ignores typing, deselects with Escape and goes with Delete', async () => {
  const { context, page } = await newWorkbook(profiles);
  await page.evaluate(() => {
    ZQX.page.change((book, snap) => book.addDrawing(snap.s, {
      kind: 'picture', img: 'xl/media/none.png',
      anchor: { from: { col: 1, colOff: 0, row: 1, rowOff: 0 }, ext: { cx: 952500, cy: 952500 } },
    }));
    ZQX.page.grid.selectDrawing(0);
  });
  const from = () => page.evaluate(() => ZQX.page.sheet().drawings[0].anchor.from);
  const box = () => page.evaluate(() => ZQX.page.grid.drawBox(ZQX.page.sheet().drawings[0]));
  const start = await box();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowDown');
  const moved = await box();
  assert.deepEqual([Math.round(moved.x - start.x), Math.round(moved.y - start.y)], [2, 10]);
  assert.equal((await from()).col, 1, 'the anchor keeps its kind');
  await page.keyboard.type('abc');
  assert.equal(await editorText(page), null, 'typing does nothing while a picture is selected');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => ZQX.page.grid.drawSel), -1);
  await page.evaluate(() => ZQX.page.grid.selectDrawing(0));
  await page.keyboard.press('Delete');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().drawings.length), 0);
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => ZQX.page.sheet().drawings.length), 1);
  await context.close();
});

test('parts of an opened file that are not shown are told once per spreadsheet; embedded, the title bar goes', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  const note = 'This file’s comments aren’t shown here, but they are kept when you save or share it.';
  await page.evaluate(async ([key, text]) => {
    const book = await ZQ.books.get(key);
    book.fileInfo = { app: 'Microsoft Excel', notShown: text, ext: 'xlsx' };
    await ZQ.books.put(key, book);
  }, [id, note]);
  await page.reload();
  assert.equal(await toastSays(page, note), note);
  await page.evaluate(() => ZQ.toast(''));
  await page.reload();
  await page.waitForFunction(() => window.ZQX && ZQX.page.book && document.getElementById('state').textContent);
  await page.waitForTimeout(500);
  assert.notEqual(await page.locator('#zqToast').count() ? await toast(page) : '', note);

  await page.goto(page.url() + '&embed=1');
  await page.waitForFunction(() => window.ZQX && ZQX.page.book);
  assert.equal(await page.locator('#titleBar').isHidden(), true);
  assert.equal(await page.locator('#grid').isVisible(), true);
  await context.close();
});

test('pictures of an opened Excel file are drawn; metafiles keep their frame', async () => {
  const { context, page } = await profiles.fresh('/sheets/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.sheetList);
  await page.locator('#fileIn').setInputFiles(path.join(CORPUS, 'xlsx/poi_WithDrawing_images.xlsx'));
  await page.waitForURL(/editor\.html/, { timeout: 20000 });
  await page.waitForFunction(() => window.ZQX && ZQX.page.grid && ZQX.page.grid.images.size >= 2
    && [...ZQX.page.grid.images.values()].every((img) => img.complete));
  const loaded = await page.evaluate(() => [...ZQX.page.grid.images.entries()].map(([k, img]) => [k, img.naturalWidth > 0]).sort());
  assert.deepEqual(loaded, [['xl/media/image1.jpeg', true], ['xl/media/image3.png', true]]);
  // The jpeg at A1 is painted: its box is not the blank placeholder colour.
  const shot = await page.locator('#grid').screenshot();
  const colours = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const g = ZQX.page.grid;
    const box = g.drawBox(ZQX.page.sheet().drawings[0]);
    const data = ctx.getImageData(g.hw + 10, g.hh + 10, Math.max(1, box.w - 20), Math.max(1, box.h - 20)).data;
    const seen = new Set();
    for (let i = 0; i < data.length; i += 4) seen.add((data[i] >> 4) + ',' + (data[i + 1] >> 4) + ',' + (data[i + 2] >> 4));
    return seen.size;
  }, shot.toString('base64'));
  assert.ok(colours > 20, `the picture shows (${colours} colours)`);
  assert.deepEqual(page.errors, []);
  await context.close();
});
