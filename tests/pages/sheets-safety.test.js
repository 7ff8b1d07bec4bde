'use strict';
// Keeping a person's spreadsheet work: a page that goes away without room for its quick copy, a rename
// from the list after leaving unsaved work, the same workbook in two windows, damaged records, a kept
// Excel file that went missing, deleting, and the shell's keep-safe hook while a save is writing.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startProfiles, readStore, newWorkbook, ready, values, typeIn } = require('./sheets-kit.js');

const XLSX = path.resolve(__dirname, '../../../shared/corpus/xlsx/calamine_errors.xlsx');
let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const state = (page) => page.locator('#state').textContent();
const savedState = (page) => page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
const panel = (page, text) => page.locator('.sheet', { hasText: text });

async function record(page, id) {
  const [docs, books, kv] = await Promise.all(['docs', 'books', 'kv'].map((s) => readStore(page, 'zq-sheets', s)));
  const draft = kv.find((r) => r.k === 'draft:' + id);
  return { doc: docs.find((r) => r.id === id), book: (books.find((r) => r.k === id) || {}).book, draft: draft ? draft.v : null };
}

const storedValues = (book) => book.sheets[0].cells.map((p) => p[1].v);

async function openEditor(context, id) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error));
  await page.goto(profiles.base + '/sheets/editor.html?id=' + id);
  await ready(page);
  return page;
}

const setAutosave = (on) => (context) => context.addInitScript((value) => {
  const open = indexedDB.open('zq-sheets', 1);
  open.onupgradeneeded = () => {
    for (const [n, k] of [['docs', 'id'], ['books', 'k'], ['src', 'k'], ['kv', 'k']]) open.result.createObjectStore(n, { keyPath: k });
  };
  open.onsuccess = () => {
    open.result.transaction('kv', 'readwrite').objectStore('kv').put({ k: 'autosave', v: value });
    open.result.close();
  };
}, on);

// localStorage refuses every write, as it does when a big workbook does not fit: only the database is left.
const noRoom = (context) => context.addInitScript(() => {
  Storage.prototype.setItem = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
});

test('work left by a reload or a closed tab is offered back even when localStorage has no room for it', async () => {
  const cases = [
    { how: 'reload', autosave: false },
    { how: 'close', autosave: false },
    { how: 'reload', autosave: true },
  ];
  for (const c of cases) {
    const { context, page, id } = await newWorkbook(profiles, async (ctx) => {
      await setAutosave(c.autosave)(ctx);
      await noRoom(ctx);
    });
    await typeIn(page, 'entered');
    await page.keyboard.type('still in the cell');
    let again = page;
    if (c.how === 'reload') await page.reload();
    else {
      await page.close({ runBeforeUnload: true });
      again = await context.newPage();
      await again.goto(profiles.base + '/sheets/editor.html?id=' + id);
    }
    await ready(again);
    if (c.autosave) {
      // The quiet save made on the way out may have finished; then there is nothing to offer.
      await again.waitForFunction(() => document.querySelector('.sheet') || ZQX.page.book.sheets[0].cells.size === 2, null, { timeout: 5000 });
      if (await again.locator('.sheet').count()) await again.locator('.sheet button', { hasText: 'Recover' }).click();
    } else {
      await panel(again, 'Recover unsaved changes?').waitFor({ timeout: 5000 });
      await again.locator('.sheet button', { hasText: 'Recover' }).click();
    }
    await again.waitForFunction(() => ZQX.page.book.sheets[0].cells.size === 2);
    assert.deepEqual(await values(again, 'A1', 'A2'), ['entered', 'still in the cell'], `${c.how}, autosave ${c.autosave}`);
    await context.close();
  }
});

test('unsaved work stays offered after the spreadsheet is renamed from the list', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  await typeIn(page, 'unsaved');
  // Left without the back button (the browser's Back), so no question was asked.
  await page.goto(profiles.base + '/sheets/index.html');
  await page.locator('#list .row').first().waitFor();
  await page.evaluate((id) => ZQ.sheetFiles.rename(id, 'Renamed'), id);
  await page.goto(profiles.base + '/sheets/editor.html?id=' + id);
  await ready(page);
  await panel(page, 'Recover unsaved changes?').waitFor({ timeout: 5000 });
  await page.locator('.sheet button', { hasText: 'Recover' }).click();
  await page.waitForFunction(() => ZQX.page.dirty);
  assert.deepEqual(await values(page, 'A1'), ['unsaved']);
  assert.equal(await page.locator('#docName').textContent(), 'Renamed');
  await page.keyboard.press('Control+s');
  await savedState(page);
  const { doc, book } = await record(page, id);
  assert.equal(doc.name, 'Renamed');
  assert.deepEqual(storedValues(book), ['unsaved']);
  await context.close();
});

// Two windows on one workbook: B saves "from B" while A, opened before, still shows the older contents.
async function twoWindows(setup) {
  const { context, page: a, id } = await newWorkbook(profiles, setup);
  const b = await openEditor(context, id);
  await typeIn(b, 'from B');
  await b.keyboard.press('Control+s');
  await savedState(b);
  await a.bringToFront();
  return { context, a, b, id };
}

test('a view change never stores the older contents over a save made in another window', async () => {
  const { context, a, id } = await twoWindows();
  await a.click('#zoomIn');
  await a.waitForTimeout(2200);
  const { doc, book } = await record(a, id);
  assert.deepEqual(storedValues(book), ['from B']);
  assert.match(doc.text, /from B/);
  await context.close();
});

test('saving over a version saved in another window asks: Cancel keeps both, Save as Copy adds one, Replace replaces', async () => {
  const cases = [
    { answer: 'Cancel', stored: ['from B'], copy: null, state: 'Unsaved changes', draft: true },
    { answer: 'Save as Copy', stored: ['from B'], copy: ['from A'], state: /^Saved \d/, draft: false },
    { answer: 'Replace', stored: ['from A'], copy: null, state: /^Saved \d/, draft: false },
  ];
  for (const c of cases) {
    const { context, a, id } = await twoWindows();
    const name = await a.locator('#docName').textContent();
    await typeIn(a, 'from A');
    await a.click('#bSave');
    await panel(a, 'Changed in another window').waitFor();
    assert.equal(await a.locator('.sheet .msg').textContent(),
      `“${name}” was saved in another window after you opened it here. Replace that version with yours, or keep both by saving yours as a copy.`);
    assert.deepEqual(await a.locator('.sheet .ft button').allTextContents(), ['Cancel', 'Save as Copy', 'Replace']);
    await a.locator('.sheet .ft button', { hasText: c.answer }).click();
    await a.waitForFunction(() => document.getElementById('state').textContent !== 'Saving…');
    if (typeof c.state === 'string') assert.equal(await state(a), c.state, c.answer);
    else await savedState(a);

    const mine = await record(a, id);
    assert.deepEqual(storedValues(mine.book), c.stored, c.answer);
    assert.equal(!!mine.draft, c.draft, c.answer);
    if (c.draft) assert.deepEqual(storedValues(mine.draft.book), ['from A']);
    const docs = await readStore(a, 'zq-sheets', 'docs');
    if (c.copy) {
      const newId = new URL(a.url()).searchParams.get('id');
      assert.notEqual(newId, id);
      const copy = await record(a, newId);
      assert.deepEqual(storedValues(copy.book), c.copy);
      assert.equal(copy.doc.name, name + ' copy');
      assert.equal(await a.locator('#docName').textContent(), name + ' copy');
      assert.equal(docs.length, 2);
    } else {
      assert.equal(docs.length, 1, c.answer);
    }
    assert.deepEqual(a.errors, []);
    await context.close();
  }
});

test('autosave does not overwrite a version saved in another window: it says so and keeps a draft', async () => {
  const { context, a, id } = await twoWindows(setAutosave(true));
  await typeIn(a, 'from A');
  await a.waitForFunction(() => /^Not saved/.test(document.getElementById('state').textContent), null, { timeout: 8000 });
  assert.equal(await state(a), 'Not saved – It was changed in another window');
  assert.equal(await a.locator('.sheet').count(), 0, 'a quiet save asks nothing');
  const { book, draft } = await record(a, id);
  assert.deepEqual(storedValues(book), ['from B']);
  assert.deepEqual(storedValues(draft.book), ['from A']);
  await context.close();
});

test('a rename made in another window is kept when the editor saves its contents', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  await typeIn(page, 'contents');
  await page.evaluate((id) => ZQ.sheetFiles.rename(id, 'Named elsewhere'), id);
  await page.keyboard.press('Control+s');
  await savedState(page);
  assert.equal(await page.locator('.sheet').count(), 0, 'a rename is no conflict');
  const { doc, book } = await record(page, id);
  assert.equal(doc.name, 'Named elsewhere');
  assert.equal(book.name, 'Named elsewhere');
  assert.deepEqual(storedValues(book), ['contents']);
  assert.equal(await page.locator('#docName').textContent(), 'Named elsewhere');
  await context.close();
});

test('damaged records: the list shows the rest, a damaged workbook says so, a damaged draft is not offered', async () => {
  const { context, page } = await profiles.fresh('/sheets/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.sheetList);
  const now = Date.now();
  await page.evaluate(async (now) => {
    const book = (text) => ({ v: 1, name: 'x', sheets: [{ id: 's1', name: 'Sheet1', cells: [[0, { v: text }]] }], styles: [{ font: 'Calibri', sz: 11 }] });
    await ZQ.db.put('docs', { id: 'dgood', name: 'Good', created: now, updated: now, sheets: 1, text: 'good', src: null });
    await ZQ.db.put('books', { k: 'dgood', book: book('good') });
    await ZQ.db.put('docs', { id: 'dodd', name: { not: 'text' }, updated: 'soon', sheets: 'many', text: { t: 1 } });
    await ZQ.db.put('docs', { id: 'dbare' });
    await ZQ.db.put('docs', { id: 'dbroken', name: 'Broken', created: now, updated: now - 1, sheets: 1, text: '', src: null });
    await ZQ.db.put('books', { k: 'dbroken', book: 'not a workbook' });
    await ZQ.db.put('kv', { k: 'draft:dgood', v: { book: 'not a workbook', at: now + 60000 } });
    await ZQ.sheetList.refresh();
  }, now);
  const names = await page.locator('#list .row .name').allTextContents();
  assert.equal(names.length, 4);
  assert.ok(names.includes('Good') && names.includes('Broken'));

  await page.goto(profiles.base + '/sheets/editor.html?id=dbroken');
  await panel(page, 'Could not open this spreadsheet: Its stored copy is damaged and can’t be read.').waitFor();
  await page.locator('.sheet button', { hasText: 'OK' }).click();
  await page.waitForURL(/\/sheets\/index\.html/);
  assert.equal((await record(page, 'dbroken')).book, 'not a workbook', 'left as it was');

  await page.goto(profiles.base + '/sheets/editor.html?id=dgood');
  await ready(page);
  await page.waitForTimeout(500);
  assert.equal(await page.locator('.sheet').count(), 0);
  assert.deepEqual(await values(page, 'A1'), ['good']);
  assert.equal(await state(page), 'Saved');
  await context.close();
});

test('an Excel spreadsheet whose kept file went missing still saves and exports, from the editor and the list', async () => {
  const { context, page } = await profiles.fresh('/sheets/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.sheetList);
  await page.setInputFiles('#fileIn', XLSX);
  await page.waitForURL(/editor\.html/);
  await ready(page);
  const id = new URL(page.url()).searchParams.get('id');
  await page.evaluate(() => ZQ.srcs.remove(ZQX.page.book.source));
  await page.reload();
  await ready(page);
  await typeIn(page, 'edited');
  await page.keyboard.press('Control+s');
  await savedState(page);
  for (const run of [() => page.click('#bFiles'), () => page.evaluate((id) => ZQ.ui.exportDoc({ id }, 'save'), id)]) {
    const download = page.waitForEvent('download');
    await run();
    assert.equal((await download).suggestedFilename(), 'calamine_errors.xlsx');
    assert.equal(await page.locator('.sheet').count(), 0);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('deleting from the list also removes the spreadsheet’s draft', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  await typeIn(page, 'draft me');
  await page.evaluate(() => window.__zqKeepSafe());
  assert.ok((await record(page, id)).draft);
  await page.evaluate((id) => ZQ.sheetFiles.remove(id), id);
  const { doc, book, draft } = await record(page, id);
  assert.deepEqual([doc, book, draft], [undefined, undefined, null]);
  await context.close();
});

test('the keep-safe hook waits for a save that is still writing', async () => {
  const { context, page, id } = await newWorkbook(profiles);
  await typeIn(page, 'slow');
  await page.evaluate(() => {
    const put = ZQ.books.put;
    ZQ.books.put = (k, b) => new Promise((resolve) => setTimeout(resolve, 700)).then(() => put(k, b));
  });
  await page.click('#bSave');
  // The write has begun: the page counts as saved, yet nothing has reached the store.
  await page.waitForFunction(() => !ZQX.page.dirty && document.getElementById('state').textContent === 'Saving…');
  await page.evaluate(() => window.__zqKeepSafe());
  assert.deepEqual(storedValues((await record(page, id)).book), ['slow']);
  await context.close();
});

test('a save that fails at any step says why, stays unsaved and still asks before leaving', async () => {
  const cases = [
    { step: 'the list record is refused', fail: () => { ZQ.docs.save = () => Promise.reject(new Error('The disk is full')); } },
    { step: 'the searchable text cannot be made', fail: () => { ZQX.page.book.text = () => { throw new Error('The disk is full'); }; } },
    { step: 'the record cannot be read', fail: () => { ZQ.docs.get = () => Promise.reject(new Error('The disk is full')); } },
  ];
  for (const c of cases) {
    const { context, page } = await newWorkbook(profiles);
    await typeIn(page, 'x');
    await page.evaluate(c.fail);
    await page.click('#bSave');
    await panel(page, 'Could not save: The disk is full').waitFor();
    assert.equal(await state(page), 'Not saved – The disk is full', c.step);
    await page.locator('.sheet button', { hasText: 'OK' }).click();
    await page.click('#bBack');
    await panel(page, 'Save changes?').waitFor();
    assert.match(page.url(), /editor\.html/, c.step);
    await context.close();
  }
});
