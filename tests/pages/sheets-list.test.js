'use strict';
// The spreadsheets list page: records, new spreadsheets, search by name and cell text, the more menu
// (rename, duplicate, delete with shared kept files), settings, opening files and files handed over.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const os = require('node:os');
const { startProfiles, readStore, ready, values, toastSays } = require('./sheets-kit.js');

const CORPUS = path.resolve(__dirname, '../../../shared/corpus');
let profiles;
let tmp;
before(async () => {
  profiles = await startProfiles();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-sheets-'));
});
after(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
  return profiles && profiles.close();
});

function file(name, text) {
  const p = path.join(tmp, name);
  fs.writeFileSync(p, text);
  return p;
}

// A list page over the given records: [list record, stored workbook or null] pairs and kept files.
async function listWith(records, srcs = []) {
  const { context, page } = await profiles.fresh('/sheets/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.sheetList);
  await page.evaluate(async ([recs, kept]) => {
    for (const [rec, book] of recs) {
      await ZQ.db.put('docs', rec);
      if (book) await ZQ.db.put('books', { k: rec.id, book });
    }
    for (const s of kept) await ZQ.db.put('src', s);
    await ZQ.sheetList.refresh();
  }, [records, srcs]);
  return { context, page };
}

const rows = (page) => page.locator('#list .row .name').allTextContents();

function blankBook(name, text) {
  return { v: 1, name, sheets: [{ id: 's1', name: 'Sheet1', cells: text ? [[0, { v: text }]] : [] }], styles: [{ font: 'Calibri', sz: 11 }] };
}

test('an empty list invites a first spreadsheet; New makes one, named by the date, and opens it', async () => {
  const { context, page } = await profiles.fresh('/sheets/index.html');
  await page.locator('#empty h3').waitFor();
  assert.equal(await page.locator('#empty h3').textContent(), 'No spreadsheets yet');
  assert.equal(await page.locator('#empty p').innerText(), 'Start a new one, or open an Excel or CSV file\nfrom Files, Mail or WhatsApp.');
  assert.equal(await page.locator('#secT').textContent(), 'Recent');
  assert.equal(await page.locator('#secN').textContent(), '');
  await page.click('#bNew');
  await page.waitForURL(/editor\.html\?id=d/);
  await ready(page);
  const expected = await page.evaluate(() => 'Spreadsheet ' + new Date().toLocaleDateString([], { day: 'numeric', month: 'short' }));
  assert.equal(await page.locator('#docName').textContent(), expected);
  await page.click('#bBack');
  await page.waitForURL(/\/sheets\/index\.html/);
  await page.locator('#list .row').waitFor();
  assert.deepEqual(await rows(page), [expected]);
  assert.match(await page.locator('#list .row .meta').textContent(), /^1 sheet · Today \d\d:\d\d/);
  assert.equal(await page.locator('#secN').textContent(), '· 1');
  const [doc] = await readStore(page, 'zq-sheets', 'docs');
  assert.deepEqual([doc.sheets, doc.src, doc.created === doc.updated], [1, null, true]);
  assert.equal((await readStore(page, 'zq-sheets', 'books'))[0].book.sheets.length, 1);

  // "?new=1" makes one more at once and leaves no parameter behind to make another.
  await page.goto(page.url().replace(/index\.html.*$/, 'index.html?new=1'));
  await page.waitForURL(/editor\.html/);
  await page.goBack();
  await page.waitForURL(/\/sheets\/index\.html$/);
  await page.waitForTimeout(400);
  assert.equal((await readStore(page, 'zq-sheets', 'docs')).length, 2);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('search finds names and cell text, phrases first, with snippets and counts', async () => {
  const now = Date.now();
  const { context, page } = await listWith([
    [{ id: 'da', name: 'Apart', created: now, updated: now, sheets: 2, text: 'total of the year and then, much later, the sales of the shop', src: null }, null],
    [{ id: 'db', name: 'Phrase', created: now, updated: now - 1000, sheets: 1, text: 'Region North Total Sales 1200 and Total  Sales again', src: null }, null],
    [{ id: 'dc', name: 'Total sales plan', created: now, updated: now - 5000, sheets: 1, text: 'nothing here', src: null }, null],
    [{ id: 'dd', name: 'Other', created: now, updated: now - 9000, sheets: 1, text: 'unrelated', src: null }, null],
    [{ id: 'zqupage', name: 'Inside a page', created: now, updated: now, sheets: 1, text: 'total sales', src: null }, null],
  ]);
  assert.deepEqual(await rows(page), ['Apart', 'Phrase', 'Total sales plan', 'Other'], 'records of a Universal page are never listed');
  assert.equal(await page.locator('#list .row .meta').first().textContent().then((t) => t.startsWith('2 sheets · ')), true);

  await page.locator('#q').fill('total sales');
  assert.equal(await page.locator('#secT').textContent(), 'Results');
  assert.equal(await page.locator('#secN').textContent(), '· 3');
  assert.deepEqual(await rows(page), ['Total sales plan', 'Phrase', 'Apart']);
  const metas = await page.locator('#list .row .meta').allTextContents();
  assert.match(metas[1], / · 2 matches$/);
  assert.match(metas[2], / · 2 matches$/, 'words apart count each word');
  assert.deepEqual(await page.locator('#list .row').nth(1).locator('.snip mark').allTextContents(), ['Total', 'Sales', 'Total', 'Sales']);
  assert.match(await page.locator('#list .row').nth(2).locator('.snip').textContent(), /^total of the year/);

  await page.locator('#q').fill('  ZZZ  ');
  assert.equal(await page.locator('#empty').textContent(), 'Nothing matches “ZZZ”.');
  await page.locator('#q').fill('');
  assert.equal(await page.locator('#secT').textContent(), 'Recent');
  assert.equal((await rows(page)).length, 4);
  await context.close();
});

test('rename, duplicate and delete from the more menu; duplicates share the kept file until the last goes', async () => {
  const now = Date.now();
  const { context, page } = await listWith([
    [{ id: 'dorig', name: 'Budget', created: now - 5000, updated: now, sheets: 1, text: 'Rent', src: 'xkept', srcHash: 'ab'.repeat(32), srcName: 'Budget.xlsx' },
      blankBook('Budget', 'Rent')],
  ], [{ k: 'xkept', b64: 'UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==' }]);
  const more = async (name) => {
    await page.locator('#list .row', { hasText: name }).locator('.more').click();
    await page.locator('.zmenu').waitFor();
  };
  await more('Budget');
  assert.deepEqual(await page.locator('.zmenu button .t').allTextContents(), ['Open', 'Share…', 'Save to Files', 'Duplicate', 'Rename', 'Delete']);
  await page.locator('.zmenu button', { hasText: 'Rename' }).click();
  await page.locator('.sheet input').fill('Home budget');
  await page.locator('.sheet input').press('Enter');
  await page.waitForFunction(() => document.querySelector('#list .row .name').textContent === 'Home budget');
  const books = async () => readStore(page, 'zq-sheets', 'books');
  assert.equal((await books()).find((b) => b.k === 'dorig').book.name, 'Home budget');

  await more('Home budget');
  await page.locator('.zmenu button', { hasText: 'Duplicate' }).click();
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 2);
  const docs = await readStore(page, 'zq-sheets', 'docs');
  const copy = docs.find((d) => d.id !== 'dorig');
  assert.equal(copy.name, 'Home budget copy');
  assert.equal(copy.src, 'xkept');
  assert.equal(copy.srcHash, undefined);
  assert.equal(copy.srcName, undefined);
  assert.ok(copy.created > now, 'a new creation time');
  assert.equal((await books()).find((b) => b.k === copy.id).book.name, 'Home budget copy');

  await more('Home budget copy');
  await page.locator('.zmenu button', { hasText: 'Delete' }).click();
  assert.equal(await page.locator('.sheet .msg').textContent(), '“Home budget copy” will be removed from this app. Copies you saved or shared stay where they are.');
  await page.locator('.sheet .ft button.danger').click();
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 1);
  assert.equal((await readStore(page, 'zq-sheets', 'src')).length, 1, 'the other record still uses the kept file');
  assert.equal((await books()).length, 1);

  await more('Home budget');
  await page.locator('.zmenu button', { hasText: 'Delete' }).click();
  await page.locator('.sheet .ft button.danger').click();
  await page.locator('#empty h3').waitFor();
  assert.deepEqual(await readStore(page, 'zq-sheets', 'src'), []);
  assert.deepEqual(await readStore(page, 'zq-sheets', 'books'), []);
  await context.close();
});

test('settings choose the appearance and autosave for spreadsheets', async () => {
  const { context, page } = await profiles.fresh('/sheets/index.html');
  await page.click('#bSettings');
  await page.locator('.sheet', { hasText: 'Appearance' }).waitFor();
  assert.match(await page.locator('.settings .note').textContent(), /^With Ask when closing, unsaved changes ask Save or Don’t Save/);
  assert.equal(await page.locator('#setSave .seg.on').textContent(), 'Ask when closing');
  await page.locator('#setSave .seg', { hasText: 'Autosave' }).click();
  await page.locator('#setTheme .seg', { hasText: 'Dark' }).click();
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
  await page.waitForTimeout(200);
  const kv = await readStore(page, 'zq-sheets', 'kv');
  assert.deepEqual(kv.filter((r) => r.k === 'autosave' || r.k === 'theme').sort((a, b) => (a.k < b.k ? -1 : 1)),
    [{ k: 'autosave', v: true }, { k: 'theme', v: 'dark' }]);
  await page.locator('.sheet button', { hasText: 'Done' }).click();
  await page.click('#bNew');
  await page.waitForURL(/editor\.html/);
  await ready(page);
  assert.equal(await page.evaluate(() => ZQX.page.autosave), true);
  await context.close();
});

test('opening files: CSV and TSV open in the editor, the same file again opens the copy, old formats are refused', async () => {
  const { context, page } = await profiles.fresh('/sheets/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.sheetList);
  const csv = file('Prices.csv', 'Item,Price\nTea,"1,5"\nCoffee,2.25\n');
  await page.locator('#fileIn').setInputFiles(csv);
  await page.waitForURL(/editor\.html/);
  await ready(page);
  assert.equal(await page.locator('#docName').textContent(), 'Prices');
  assert.deepEqual(await values(page, 'A1', 'B2', 'B3'), ['Item', '1,5', 2.25]);
  const [doc] = await readStore(page, 'zq-sheets', 'docs');
  assert.equal(doc.srcName, 'Prices.csv');
  assert.match(doc.srcHash, /^[0-9a-f]{64}$/);

  await page.goto(page.url().replace(/editor\.html.*$/, 'index.html'));
  await page.waitForFunction(() => window.ZQ && ZQ.sheetList);
  await page.locator('#fileIn').setInputFiles(csv);
  await page.waitForURL(/editor\.html/);
  assert.equal(new URL(page.url()).searchParams.get('id'), doc.id, 'the copy already here opens');
  assert.equal((await readStore(page, 'zq-sheets', 'docs')).length, 1, 'no second record');

  await page.goto(page.url().replace(/editor\.html.*$/, 'index.html'));
  await page.waitForFunction(() => window.ZQ && ZQ.sheetList);
  await page.locator('#fileIn').setInputFiles([file('a.tsv', 'x\ty\n1\t2\n'), file('b.csv', 'one,two\n')]);
  assert.equal(await toastSays(page, 'Added 2 files'), 'Added 2 files');
  assert.match(page.url(), /index\.html/, 'several files are added without opening');
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 3);

  // A changed file of the same name: the question, and Replace keeps the record with the new contents.
  await page.locator('#fileIn').setInputFiles(file('Prices.csv', 'Item,Price\nTea,3\n'));
  await page.locator('.sheet', { hasText: 'Already in RE Zivare' }).waitFor();
  await page.locator('.sheet button', { hasText: 'Replace' }).click();
  await page.waitForURL(new RegExp('editor\\.html\\?id=' + doc.id));
  await ready(page);
  assert.deepEqual(await values(page, 'B2', 'A3'), [3, null]);
  const replaced = (await readStore(page, 'zq-sheets', 'docs')).find((d) => d.id === doc.id);
  assert.notEqual(replaced.srcHash, doc.srcHash);
  assert.equal(replaced.name, 'Prices');
  await page.goto(page.url().replace(/editor\.html.*$/, 'index.html'));
  await page.waitForFunction(() => window.ZQ && ZQ.sheetList);

  for (const [name, msg] of [
    ['old.xls', 'Old .xls files (Excel 97–2003) can’t be opened. Open it in Excel or Numbers and export it as .xlsx first.'],
    ['sheet.ods', 'Only Excel .xlsx and .csv files can be opened. Export this file as .xlsx first.'],
    ['notes.pdf', 'Only Excel .xlsx and .csv files can be opened.'],
  ]) {
    await page.evaluate((n) => { ZQ.sheetList.openDocFile(new File(['x'], n), false); }, name);
    await page.locator('.sheet .msg').waitFor();
    assert.equal(await page.locator('.sheet .msg').textContent(), msg);
    await page.locator('.sheet button', { hasText: 'OK' }).click();
  }
  assert.equal((await readStore(page, 'zq-sheets', 'docs')).length, 3);
  await context.close();
});

test('an Excel file opens with its package kept; files handed over by the home page are taken in', async () => {
  const { context, page } = await profiles.fresh('/sheets/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.sheetList);
  await page.locator('#fileIn').setInputFiles(path.join(CORPUS, 'xlsx/poi_simple-monthly-budget.xlsx'));
  await page.waitForURL(/editor\.html/, { timeout: 20000 });
  await ready(page);
  assert.equal(await page.locator('#docName').textContent(), 'poi_simple-monthly-budget');
  const [doc] = await readStore(page, 'zq-sheets', 'docs');
  const [src] = await readStore(page, 'zq-sheets', 'src');
  assert.equal(doc.src, src.k);
  assert.match(src.k, /^x/);
  assert.equal(Buffer.from(src.b64, 'base64').length, fs.statSync(path.join(CORPUS, 'xlsx/poi_simple-monthly-budget.xlsx')).size);
  assert.equal((await readStore(page, 'zq-sheets', 'books'))[0].book.fileInfo.ext, 'xlsx');

  // The home page gives a CSV file; the list page takes it and opens it.
  await page.goto(page.url().replace(/sheets\/editor\.html.*$/, 'index.html'));
  await page.waitForFunction(() => window.ZQ && ZQ.handoff);
  await page.evaluate(() => ZQ.handoff.give([new File(['a,b\n3,4\n'], 'Handed.csv', { type: 'text/csv' })]));
  await page.goto(page.url().replace(/index\.html.*$/, 'sheets/index.html'));
  await page.waitForURL(/editor\.html/);
  await ready(page);
  assert.equal(await page.locator('#docName').textContent(), 'Handed');
  assert.deepEqual(await values(page, 'B2'), [4]);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('zq-office-incoming')), null);
  await context.close();
});
