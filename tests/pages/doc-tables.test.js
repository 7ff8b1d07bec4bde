'use strict';
// Tables in the document editor: a table built through the menu, rows and columns added and deleted
// through the menu and the table bar, spanning cells, Tab between cells, Backspace and Delete around and
// inside tables, the table bar's place, all saved and read back unchanged.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, openDocument, state } = require('./doc-kit.js');
const { edHtml, selectText, saveAndReload, shotPath } = require('./doc-edit-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const E = '<td><p><br></p></td>';
const cell = (t) => `<td><p>${t}</p></td>`;
const row = (...cells) => '<tr>' + cells.join('') + '</tr>';
const table = (...rows) => '<table><tbody>' + rows.join('') + '</tbody></table>';

async function menu(page, item) {
  await page.click('#bTable');
  await page.click(`#tblMenu [data-op]:text-is("${item}")`);
}

const bar = (page, label) => page.click(`#tblBar button:text-is("${label}")`);
const caretText = (page) => page.evaluate(() => {
  const r = getSelection().getRangeAt(0);
  const n = r.startContainer;
  return (n.nodeType === 3 ? n.parentNode : n).closest('td, p').textContent;
});
const toastText = (page) => page.evaluate(() => (document.getElementById('zqToast') || {}).textContent || '');

// Selects from the start of the cell holding `from` to the end of the cell holding `to`, as a drag does.
function selectCells(page, from, to) {
  return page.evaluate(([from, to]) => {
    const cells = [...document.querySelectorAll('#ed td')];
    const a = cells.find((c) => c.textContent === from);
    const b = cells.find((c) => c.textContent === to);
    const r = document.createRange();
    r.setStart(a.querySelector('p').firstChild, 0);
    r.setEnd(b.querySelector('p').firstChild, b.textContent.length);
    document.getElementById('ed').focus();
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  }, [from, to]);
}

test('a 3 × 3 table through the menu, filled with Tab, rows and columns through the menu and the bar, saved and read back', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>Intro</p><p><br></p><p>End</p>' });
  await selectText(page, 'Intro', { caret: 'end' });
  await page.keyboard.press('ArrowDown');
  await page.click('#bTable');
  assert.equal(await page.locator('#tblMenu').isVisible(), true);
  await page.hover('#tblGrid [data-r="3"][data-c="3"]');
  assert.equal(await page.textContent('#tblLabel'), 'Insert table: 3 × 3');
  assert.equal(await page.locator('#tblGrid .sq.on').count(), 9);
  await page.click('#tblGrid [data-r="3"][data-c="3"]');
  assert.equal(await page.locator('#tblMenu').isVisible(), false, 'the menu closes after the choice');
  assert.equal(await edHtml(page), '<p>Intro</p>' + table(row(E, E, E), row(E, E, E), row(E, E, E)) + '<p><br></p><p>End</p>',
    'the table takes the empty paragraph’s place, with an empty paragraph after it');
  for (const t of ['a1', 'b1', 'c1', 'a2', 'b2', 'c2', 'a3', 'b3']) {
    await page.keyboard.type(t);
    await page.keyboard.press('Tab');
  }
  await page.keyboard.type('c3');
  await page.keyboard.press('Tab');
  const filled = [row(cell('a1'), cell('b1'), cell('c1')), row(cell('a2'), cell('b2'), cell('c2')), row(cell('a3'), cell('b3'), cell('c3'))];
  assert.equal(await edHtml(page), '<p>Intro</p>' + table(...filled, row(E, E, E)) + '<p><br></p><p>End</p>', 'Tab in the last cell adds a row');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => getSelection().toString()), 'c3', 'Shift+Tab selects the cell before');

  const steps = [
    ['b2', () => menu(page, 'Delete row'), table(filled[0], filled[2], row(E, E, E))],
    ['b3', () => menu(page, 'Insert row above'), table(filled[0], row(E, E, E), filled[2], row(E, E, E))],
    ['b1', () => menu(page, 'Insert column left'), table(row(cell('a1'), E, cell('b1'), cell('c1')), row(E, E, E, E), row(cell('a3'), E, cell('b3'), cell('c3')), row(E, E, E, E))],
    ['c1', () => menu(page, 'Delete column'), table(row(cell('a1'), E, cell('b1')), row(E, E, E), row(cell('a3'), E, cell('b3')), row(E, E, E))],
    ['a3', () => bar(page, '+ Row'), table(row(cell('a1'), E, cell('b1')), row(E, E, E), row(cell('a3'), E, cell('b3')), row(E, E, E), row(E, E, E))],
    ['a1', () => bar(page, '+ Column'), table(row(cell('a1'), E, E, cell('b1')), row(E, E, E, E), row(cell('a3'), E, E, cell('b3')), row(E, E, E, E), row(E, E, E, E))],
    ['b1', () => bar(page, '− Column'), table(row(cell('a1'), E, E), row(E, E, E), row(cell('a3'), E, E), row(E, E, E), row(E, E, E))],
    ['a3', () => bar(page, '− Row'), table(row(cell('a1'), E, E), row(E, E, E), row(E, E, E), row(E, E, E))],
    ['a1', () => menu(page, 'Insert column right'), table(row(cell('a1'), E, E, E), row(E, E, E, E), row(E, E, E, E), row(E, E, E, E))],
    ['a1', () => menu(page, 'Insert row below'), table(row(cell('a1'), E, E, E), row(E, E, E, E), row(E, E, E, E), row(E, E, E, E), row(E, E, E, E))],
  ];
  for (const [at, act, want] of steps) {
    await selectText(page, at, { caret: 'end' });
    await act();
    assert.equal(await edHtml(page), '<p>Intro</p>' + want + '<p><br></p><p>End</p>', 'after acting in ' + at);
  }
  assert.equal(await state(page), 'Unsaved changes');
  const { saved, reopened } = await saveAndReload(page);
  assert.equal(reopened, saved);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the caret after each operation: new rows start in their first cell, a deleted row leaves it in the next', async () => {
  const doc = table(row(cell('a1'), cell('b1')), row(cell('a2'), cell('b2')), row(cell('a3'), cell('b3')));
  const { context, page } = await openDocument(profiles, { html: doc + '<p>End</p>' });
  await selectText(page, 'b2', { caret: 'end' });
  await menu(page, 'Insert row below');
  await page.keyboard.type('new');
  assert.equal(await edHtml(page), table(row(cell('a1'), cell('b1')), row(cell('a2'), cell('b2')), row(cell('new'), E), row(cell('a3'), cell('b3'))) + '<p>End</p>');
  await selectText(page, 'a3');
  await bar(page, '− Row');
  assert.equal(await caretText(page), 'new', 'the last row gone: the row before gets the caret');
  await selectText(page, 'b1');
  await menu(page, 'Delete row');
  assert.equal(await caretText(page), 'a2');
  await menu(page, 'Delete table');
  assert.equal(await edHtml(page), '<p><br></p><p>End</p>');
  await page.keyboard.type('Gone');
  assert.equal(await edHtml(page), '<p>Gone</p><p>End</p>', 'the empty paragraph left has the caret');
  await context.close();
});

test('a cell spanning two columns: a new row copies the span, deleting its column narrows it', async () => {
  const widths = '<colgroup><col width="50%"><col width="25%"><col width="25%"></colgroup>';
  const doc = '<table>' + widths + '<tbody>' + row('<td colspan="2"><p>wide</p></td>', cell('c1')) + row(cell('a2'), cell('b2'), cell('c2')) + '</tbody></table>';
  const { context, page } = await openDocument(profiles, { html: doc + '<p>End</p>' });
  await selectText(page, 'wide');
  await menu(page, 'Insert row below');
  assert.equal(await edHtml(page), '<table>' + widths + '<tbody>' +
    row('<td colspan="2"><p>wide</p></td>', cell('c1')) + row('<td colspan="2"><p><br></p></td>', E) + row(cell('a2'), cell('b2'), cell('c2')) +
    '</tbody></table><p>End</p>', 'a new row keeps the column widths');
  await selectText(page, 'b2');
  await menu(page, 'Delete column');
  assert.equal(await edHtml(page), table(row(cell('wide'), cell('c1')), row(E, E), row(cell('a2'), cell('c2'))) + '<p>End</p>',
    'the spanning cells narrow, the column widths go');
  await context.close();
});

test('deleting the only row or the only column deletes the table and leaves an empty paragraph', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>Top</p>' + table(row(cell('x'), cell('y'))) + '<p>End</p>' });
  await selectText(page, 'y');
  await menu(page, 'Delete row');
  assert.equal(await edHtml(page), '<p>Top</p><p><br></p><p>End</p>');
  await page.evaluate(() => ZQ.docEd.editor.setHtml('<p>Top</p><table><tbody><tr><td><p>x</p></td></tr><tr><td><p>y</p></td></tr></tbody></table><p>End</p>'));
  await selectText(page, 'x');
  await bar(page, '− Column');
  assert.equal(await edHtml(page), '<p>Top</p><p><br></p><p>End</p>');
  await page.keyboard.type('here');
  assert.equal(await edHtml(page), '<p>Top</p><p>here</p><p>End</p>');
  await context.close();
});

test('a table command chosen outside a table asks for the cursor inside one; Escape and a click outside close the menu', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>No table</p>' });
  await selectText(page, 'table');
  await menu(page, 'Insert row below');
  assert.equal(await page.locator('.sheet .msg').textContent(), 'Put the cursor inside a table first.');
  await page.click('.sheet .ft button');
  await page.click('#bTable');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#tblMenu').isVisible(), false);
  await page.click('#bTable');
  await page.mouse.click(600, 500);
  assert.equal(await page.locator('#tblMenu').isVisible(), false);
  await page.click('#bTable');
  await page.click('#bTable');
  assert.equal(await page.locator('#tblMenu').isVisible(), false, 'the button closes its menu');
  assert.equal(await edHtml(page), '<p>No table</p>');
  await context.close();
});

test('Backspace after a table and Delete before it select the table first, and remove it the second time', async () => {
  const t = table(row(cell('a'), cell('b')));
  const { context, page } = await openDocument(profiles, { html: '<p>Before</p>' + t + '<p>After</p>' });
  await selectText(page, 'After', { caret: 'start' });
  await page.keyboard.press('Backspace');
  assert.equal(await page.evaluate(() => getSelection().getRangeAt(0).cloneContents().firstChild.nodeName), 'TABLE');
  assert.equal(await toastText(page), 'Table selected. Press Backspace again to remove it.');
  assert.equal(await edHtml(page), '<p>Before</p>' + t + '<p>After</p>');
  await page.keyboard.press('Backspace');
  assert.equal(await edHtml(page), '<p>Before</p><p><br></p><p>After</p>');

  await page.evaluate((h) => ZQ.docEd.editor.setHtml(h), '<p>Before</p>' + t + '<p>After</p>');
  await selectText(page, 'Before', { caret: 'end' });
  await page.keyboard.press('Delete');
  assert.equal(await toastText(page), 'Table selected. Press Delete again to remove it.');
  await page.keyboard.press('Delete');
  assert.equal(await edHtml(page), '<p>Before</p><p><br></p><p>After</p>');

  // Inside a paragraph the keys are the engine's as always.
  await selectText(page, 'After', { caret: 'end' });
  await page.keyboard.press('Backspace');
  assert.equal(await edHtml(page), '<p>Before</p><p><br></p><p>Afte</p>');
  await context.close();
});

test('inside a table cells never merge: Backspace at a cell’s start removes only an empty first row', async () => {
  const doc = table(row(cell('a1'), cell('b1')), row(E, E), row(cell('a3'), cell('b3')));
  const { context, page } = await openDocument(profiles, { html: doc + '<p>End</p>' });
  await selectText(page, 'b1', { caret: 'start' });
  await page.keyboard.press('Backspace');
  await selectText(page, 'a3', { caret: 'start' });
  await page.keyboard.press('Backspace');
  await selectText(page, 'a1', { caret: 'end' });
  await page.keyboard.press('Delete');
  assert.equal(await edHtml(page), doc + '<p>End</p>', 'nothing merged, nothing lost');
  await page.click('#ed tr:nth-child(2) td:first-child');
  await page.keyboard.press('Backspace');
  assert.equal(await edHtml(page), table(row(cell('a1'), cell('b1')), row(cell('a3'), cell('b3'))) + '<p>End</p>');
  await selectText(page, 'b3', { caret: 'end' });
  await page.keyboard.press('Backspace');
  assert.equal(await edHtml(page), table(row(cell('a1'), cell('b1')), row(cell('a3'), cell('b'))) + '<p>End</p>', 'inside the text the key works');
  await context.close();
});

test('selected cells: whole rows go, whole columns go, other cells are emptied', async () => {
  const doc = table(row(cell('a1'), cell('b1')), row(cell('a2'), cell('b2')), row(cell('a3'), cell('b3')));
  const { context, page } = await openDocument(profiles, { html: doc + '<p>End</p>' });
  const cases = [
    ['a1', 'b2', 'Delete', table(row(cell('a3'), cell('b3')))],
    ['a2', 'a2', 'Backspace', table(row(cell('a1'), cell('b1')), row(E, cell('b2')), row(cell('a3'), cell('b3')))],
    ['a2', 'b2', 'Backspace', table(row(cell('a1'), cell('b1')), row(cell('a3'), cell('b3')))],
    ['b1', 'a2', 'Delete', table(row(cell('a1'), E), row(E, cell('b2')), row(cell('a3'), cell('b3')))],
    ['a1', 'b3', 'Delete', '<p><br></p>'],
  ];
  for (const [from, to, k, want] of cases) {
    await page.evaluate((h) => ZQ.docEd.editor.setHtml(h), doc + '<p>End</p>');
    await selectCells(page, from, to);
    await page.keyboard.press(k);
    assert.equal(await edHtml(page), want + '<p>End</p>', `${from}…${to} ${k}`);
  }
  // A whole column of a taller table: from the top to the bottom of one column is a text selection
  // through the rows between, so it selects those rows' cells too and they are emptied.
  await page.evaluate((h) => ZQ.docEd.editor.setHtml(h), table(row(cell('a1'), cell('b1')), row(cell('a2'), cell('b2'))) + '<p>End</p>');
  await page.evaluate(() => {
    const ps = [...document.querySelectorAll('#ed td p')];
    const r = document.createRange();
    r.setStart(ps[1].firstChild, 0);
    r.setEnd(ps[3].firstChild, 2);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  await page.keyboard.press('Delete');
  assert.equal(await edHtml(page), table(row(cell('a1'), E), row(E, E)) + '<p>End</p>');
  await context.close();
});

test('Tab in a list inside a cell indents the item instead of leaving the cell', async () => {
  const doc = table(row('<td><ul><li>one</li><li>two</li></ul></td>', cell('next')));
  const { context, page } = await openDocument(profiles, { html: doc });
  await selectText(page, 'two', { caret: 'end' });
  await page.keyboard.press('Tab');
  assert.equal(await edHtml(page), table(row('<td><ul><li>one</li><ul><li>two</li></ul></ul></td>', cell('next'))));
  await selectText(page, 'next', { caret: 'end' });
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => getSelection().toString()), 'one\ntwo');
  await context.close();
});

test('the table bar stands over the table while the caret is in it, and keeps on screen', async () => {
  const rows = Array.from({ length: 40 }, (_, i) => row(cell('r' + i), cell('x')));
  const { context, page } = await openDocument(profiles, { html: '<p>Top</p>' + table(...rows) + '<p>End</p>' });
  const barBox = () => page.evaluate(() => {
    const b = document.getElementById('tblBar');
    if (b.hidden) return null;
    const r = b.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left };
  });
  const tableBox = () => page.locator('#ed table').boundingBox();
  const deskBox = () => page.locator('#desk').boundingBox();
  assert.equal(await barBox(), null, 'no bar while the caret is outside tables');
  await selectText(page, 'r0');
  await page.waitForTimeout(100);
  const t = await tableBox();
  let b = await barBox();
  assert.ok(Math.abs(b.bottom + 6 - t.y) < 1, 'six pixels above the table');
  assert.ok(Math.abs(b.left - t.x) < 1, 'at the table’s left edge');
  await page.screenshot({ path: shotPath('table-bar.png') });

  await page.evaluate(() => { document.getElementById('desk').scrollTop = 300; });
  await page.waitForTimeout(100);
  const d = await deskBox();
  b = await barBox();
  assert.ok(Math.abs(b.bottom - (d.y + d.height - 4)) < 1, 'with the table’s top scrolled away the bar goes below it, kept inside the desk');

  await page.click('#bTable');
  await page.waitForTimeout(100);
  assert.equal(await barBox(), null, 'hidden while the table menu is open');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(100);
  assert.ok(await barBox(), 'back when the menu closes');
  await page.click('#fontSel');
  await page.waitForTimeout(300);
  assert.equal(await barBox(), null, 'hidden once the text loses the focus');
  await context.close();
});
