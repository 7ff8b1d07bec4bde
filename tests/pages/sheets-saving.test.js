'use strict';
// Saving on the sheet editor page: saving and finding the same workbook after a reload, the state line,
// recovery drafts, the leave check, autosave, keeping the view, the shell's hooks and failures.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, readStore, newWorkbook, ready, cells, values, typeIn, nameBox, toast, toastSays } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const state = (page) => page.locator('#state').textContent();
const SAVED = /^Saved \d\d:\d\d/;

async function record(page, id) {
  const docs = await readStore(page, 'zq-sheets', 'docs');
  const books = await readStore(page, 'zq-sheets', 'books');
  return { doc: docs.find((r) => r.id === id), book: (books.find((r) => r.k === id) || {}).book };
}

async function draftOf(page, id) {
  const kv = await readStore(page, 'zq-sheets', 'kv');
  const hit = kv.find((r) => r.k === 'draft:' + id);
  return hit ? hit.v : null;
}

async function waitDraft(page, id, present, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const draft = await draftOf(page, id);
    if (!!draft === present || Date.now() > end) return draft;
    await page.waitForTimeout(200);
  }
}

test('a saved workbook comes back the same after a reload, with its selection and the list record', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  await typeIn(page, 'Rent', 'Tab');
  await typeIn(page, '1200', 'Enter');
  await page.keyboard.press('Home');
  await typeIn(page, 'Food', 'Tab');
  await typeIn(page, '=B1/4', 'Tab');
  assert.equal(await state(page), 'Unsaved changes');
  await page.keyboard.press('Control+s');
  assert.equal(await toastSays(page, 'Saved'), 'Saved');
  assert.match(await state(page), SAVED);

  const { doc, book } = await record(page, id);
  assert.equal(doc.sheets, 1);
  assert.match(doc.text, /Rent/);
  assert.match(doc.text, /Food/);
  assert.equal(doc.src, null);
  assert.equal(book.sheets[0].cells.length, 4);

  await page.reload();
  await ready(page);
  assert.deepEqual(await cells(page, 'A1', 'B1', 'A2', 'B2'), [{ v: 'Rent' }, { v: 1200 }, { v: 'Food' }, { v: 300, f: 'B1/4' }]);
  assert.equal(await nameBox(page), 'C2');
  assert.equal(await state(page), 'Saved');
  assert.equal(await page.locator('#docName').textContent(), doc.name);

  // Renaming from the title saves at once, in the list record and the workbook.
  await page.click('#docName');
  await page.locator('.sheet input').fill('Household');
  await page.locator('.sheet input').press('Enter');
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  assert.equal(await page.title(), 'Household');
  const renamed = await record(page, id);
  assert.equal(renamed.doc.name, 'Household');
  assert.equal(renamed.book.name, 'Household');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('unsaved work left by a reload is offered back; Recover brings it, Discard drops it', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  await typeIn(page, 'kept');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  await typeIn(page, 'not saved yet');
  await page.reload();
  await page.locator('.sheet', { hasText: 'Recover unsaved changes?' }).waitFor();
  assert.equal(await page.locator('.sheet .msg').textContent(), 'This spreadsheet has changes that weren’t saved when it was last closed.');
  assert.deepEqual(await page.locator('.sheet .ft button').allTextContents(), ['Discard', 'Recover']);
  await page.locator('.sheet button', { hasText: 'Recover' }).click();
  await page.waitForFunction(() => ZQX.page.dirty);
  assert.deepEqual(await values(page, 'A1', 'A2'), ['kept', 'not saved yet']);
  assert.equal(await state(page), 'Unsaved changes');

  // The recovered changes are unsaved still: a second reload offers them again, and Discard drops them.
  await page.reload();
  await page.locator('.sheet', { hasText: 'Recover unsaved changes?' }).waitFor();
  await page.locator('.sheet button', { hasText: 'Discard' }).click();
  assert.equal(await waitDraft(page, id, false), null);
  assert.deepEqual(await values(page, 'A1', 'A2'), ['kept', null]);
  assert.equal(await state(page), 'Saved');
  await page.reload();
  await ready(page);
  await page.waitForTimeout(300);
  assert.equal(await page.locator('.sheet').count(), 0, 'nothing is offered once the draft is gone');
  await context.close();
});

test('a draft is written after a pause while autosave is off, and saving removes it', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  await typeIn(page, 'pause');
  await page.waitForTimeout(6000);
  assert.equal(await draftOf(page, id), null, 'not before the pause');
  const draft = await waitDraft(page, id, true, 5000);
  assert.equal(typeof draft.at, 'number');
  assert.equal(draft.book.sheets[0].cells[0][1].v, 'pause');
  await page.click('#bSave');
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  assert.equal(await waitDraft(page, id, false), null);
  await context.close();
});

test('leaving with unsaved changes asks first: Cancel stays, Don’t Save drops them, Save keeps them', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  const name = await page.locator('#docName').textContent();
  await typeIn(page, 'first');
  await page.click('#bBack');
  await page.locator('.sheet', { hasText: 'Save changes?' }).waitFor();
  assert.equal(await page.locator('.sheet .msg').textContent(), `Do you want to save the changes you made to “${name}”?`);
  assert.deepEqual(await page.locator('.sheet .ft button').allTextContents(), ['Cancel', 'Don’t Save', 'Save']);
  await page.locator('.sheet button', { hasText: 'Cancel' }).click();
  assert.match(page.url(), /editor\.html/);
  assert.equal(await state(page), 'Unsaved changes');

  await page.click('#bBack');
  await page.locator('.sheet button', { hasText: 'Don’t Save' }).click();
  await page.waitForURL(/\/sheets\/index\.html/);
  await page.locator('#list .row').first().waitFor();
  assert.equal((await record(page, id)).book.sheets[0].cells.length, 0);
  assert.equal(await draftOf(page, id), null);

  // An edit still open is finished before the question; Save saves and then leaves.
  await page.locator('#list .row .open').first().click();
  await ready(page);
  await page.keyboard.type('second');
  await page.click('#bBack');
  await page.locator('.sheet button', { hasText: 'Save' }).last().click();
  await page.waitForURL(/\/sheets\/index\.html/);
  const saved = await record(page, id);
  assert.equal(saved.book.sheets[0].cells[0][1].v, 'second');
  assert.equal(saved.doc.text.includes('second'), true);

  // Without changes the back button simply leaves.
  await page.locator('#list .row .open').first().click();
  await ready(page);
  await page.click('#bBack');
  await page.waitForURL(/\/sheets\/index\.html/);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('with autosave on, a change is saved a moment after typing stops', async () => {
  const { context, page, id } = await newWorkbook(profiles, (c) => c.addInitScript(() => {
    // The setting as the list page's settings panel writes it.
    const open = indexedDB.open('zq-sheets', 1);
    open.onupgradeneeded = () => {
      for (const [n, k] of [['docs', 'id'], ['books', 'k'], ['src', 'k'], ['kv', 'k']]) open.result.createObjectStore(n, { keyPath: k });
    };
    open.onsuccess = () => {
      open.result.transaction('kv', 'readwrite').objectStore('kv').put({ k: 'autosave', v: true });
      open.result.close();
    };
  }));
  assert.equal(await page.evaluate(() => ZQX.page.autosave), true);
  await typeIn(page, 'auto');
  assert.equal(await state(page), 'Unsaved changes');
  // An edit in progress holds the save back.
  await page.keyboard.type('still typing');
  await page.waitForTimeout(3600);
  assert.equal(await state(page), 'Unsaved changes');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent), null, { timeout: 6000 });
  const { book } = await record(page, id);
  assert.deepEqual(book.sheets[0].cells.map((p) => p[1].v), ['auto', 'still typing']);
  assert.equal(await draftOf(page, id), null, 'no draft while autosave is on');
  await context.close();
});

test('the shell’s hooks: __zqKeepSafe keeps unsaved work, zqCommand saves and starts a new spreadsheet', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  await page.keyboard.type('typed but not entered');
  await page.evaluate(() => window.__zqKeepSafe());
  assert.equal(await page.evaluate(() => ZQX.page.ed), null, 'the edit is finished');
  const draft = await draftOf(page, id);
  assert.equal(draft.book.sheets[0].cells[0][1].v, 'typed but not entered');
  assert.equal(await state(page), 'Unsaved changes');

  await page.evaluate(() => window.zqCommand('save'));
  assert.equal(await toastSays(page, 'Saved'), 'Saved');
  assert.match(await state(page), SAVED);

  await typeIn(page, 'more');
  await page.evaluate(() => window.zqCommand('new'));
  await page.locator('.sheet button', { hasText: 'Don’t Save' }).click();
  await page.waitForURL((url) => url.pathname.endsWith('/sheets/editor.html') && url.searchParams.get('id') !== id);
  await ready(page);
  const docs = await readStore(page, 'zq-sheets', 'docs');
  assert.equal(docs.length, 2);
  await context.close();
});

test('zoom and the shown sheet are kept without making the workbook unsaved', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  const updated = (await record(page, id)).doc.updated;
  await page.click('#zoomIn');
  await page.waitForTimeout(1900);
  assert.equal(await state(page), 'Saved');
  const { doc, book } = await record(page, id);
  assert.equal(book.sheets[0].zoom, 115);
  assert.equal(doc.updated, updated);
  await page.reload();
  await ready(page);
  assert.equal(await page.locator('#zoomV').textContent(), '115%');
  await context.close();
});

test('a failed save says why and keeps the changes unsaved; a missing spreadsheet sends the person back', async () => {
  const { context, page } = await newWorkbook(profiles);
  await typeIn(page, 'x');
  await page.evaluate(() => { ZQ.books.put = () => Promise.reject(new Error('The disk is full')); });
  await page.click('#bSave');
  await page.locator('.sheet', { hasText: 'Could not save: The disk is full' }).waitFor();
  assert.equal(await state(page), 'Not saved – The disk is full');
  assert.equal(await page.locator('#state').getAttribute('class'), 'state err');
  assert.equal(await page.evaluate(() => ZQX.page.dirty), true);
  await context.close();

  const { context: c2, page: p2 } = await profiles.fresh('/sheets/editor.html?id=dnothing');
  await p2.locator('.sheet', { hasText: 'This spreadsheet was not found.' }).waitFor();
  await p2.locator('.sheet button', { hasText: 'OK' }).click();
  await p2.waitForURL(/\/sheets\/index\.html/);
  await c2.close();
});
