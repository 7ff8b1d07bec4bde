'use strict';
// The PDFs list page as a person uses it: opening PDFs one at a time (with the duplicate check and the
// password question) or several together, the Create sheet (merging, pictures, blank note pages), search
// over names and text, the row actions with the finished PDF handed over, settings, and files handed
// over by the home page or the shell. The editor is stood in for by a page that shows its address.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startProfiles, readStore } = require('./profile.js');
const { listKit, tempFiles, noticesSeen, rows, toastSays, alertText } = require('./list-kit.js');
const K = require('./pdf-kit.js');

const TWO = K.corpusPdfs().find((c) => c.rel === 'pdf/pdfjs_rotation_mixed.pdf').file;
const SEVENTEEN = K.corpusPdfs().find((c) => c.rel === 'pdf/pdfjs_page_with_number_17pages.pdf').file;
const FORM = K.corpusPdfs().find((c) => c.rel === 'pdf/pdfjs_textfields.pdf').file;
const HIGHLIGHTS = K.corpusPdfs().find((c) => c.rel === 'pdf/pdfjs_annotation-highlight.pdf').file;
const LOCKED = K.corpusPdfs().find((c) => c.rel === 'pdf/pdfjs_issue3371_encrypted_pw-ELXRTQWS.pdf').file;

let profiles;
let files;
before(async () => {
  profiles = await startProfiles();
  files = tempFiles('tarvel-pdflist-');
});
after(() => {
  files.remove();
  return profiles && profiles.close();
});

const { fresh, editorOpened, backToList, offer } = listKit(() => profiles, 'pdf', () => window.ZQ && ZQ.pdfList);
const copyAs = (source, name) => files.copy(source, name);

async function listPage(setup) {
  const { context, page } = await fresh('/pdf/index.html', setup);
  await page.waitForFunction(() => window.ZQ && ZQ.pdfList);
  return { context, page };
}

const docs = (page) => readStore(page, 'zq-pdf', 'docs');
const srcKeys = async (page) => (await readStore(page, 'zq-pdf', 'src')).map((r) => r.k).sort();
const today = (page, prefix) => page.evaluate((p) => p + ' ' + new Date().toLocaleDateString([], { day: 'numeric', month: 'short' }), prefix);

test('an empty list, the Create sheet from its button, the menu and "?new=1", and blank note pages', async () => {
  const { context, page } = await listPage();
  await page.locator('#empty h3').waitFor();
  assert.equal(await page.locator('#empty h3').textContent(), 'No PDFs yet');
  assert.equal(await page.locator('#empty p').innerText(), 'Open a PDF to read, highlight, sign or fill it in,\nor share one to this app from Files, Mail or WhatsApp.');
  const createSheet = async () => {
    await page.locator('.sheet').waitFor();
    const got = [await page.locator('.sheet .hd b').textContent(), await page.locator('.sheet .acts button').allTextContents(),
      await page.locator('.sheet .acts .note').textContent()];
    await page.keyboard.press('Escape');
    return got;
  };
  const expected = ['Create a PDF', ['Merge PDFs into one…', 'From photos or pictures…', 'Blank pages (A4) for notes'],
    'Merge: choose two or more PDFs; their pages are put one after another. You can reorder them after.'];
  await page.click('#bNew');
  assert.deepEqual(await createSheet(), expected);
  await page.evaluate(() => window.zqCommand('new'));
  assert.deepEqual(await createSheet(), expected);
  // "?new=1" shows the sheet once, over the list, and leaves the address.
  await page.goto(profiles.base + '/pdf/index.html?new=1');
  await page.locator('.sheet').waitFor();
  assert.match(page.url(), /\/pdf\/index\.html$/);
  await page.locator('.sheet .acts button', { hasText: 'Blank pages (A4) for notes' }).click();
  const opened = await editorOpened(page);
  const [rec] = await docs(page);
  assert.deepEqual([rec.id, rec.name, rec.pages, rec.marks, rec.srcs.length, 'srcHash' in rec], [opened.id, await today(page, 'Notes'), 3, 0, 1, false]);
  const edits = (await readStore(page, 'zq-pdf', 'edits'))[0];
  assert.deepEqual(edits.pages.map((p) => [p.s, p.i, p.r]), [0, 1, 2].map((i) => [rec.srcs[0], i, 0]));
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('opening one PDF stores it with its fingerprint; the same bytes again open that copy; a changed file of the same name may replace it', async () => {
  const { context, page } = await listPage();
  await page.setInputFiles('#fileIn', copyAs(TWO, 'Lease.pdf'));
  const first = await editorOpened(page);
  assert.deepEqual(await noticesSeen(page), ['Opening Lease.pdf…', 'Opened 2 pages']);
  let [rec] = await docs(page);
  assert.deepEqual([rec.id, rec.name, rec.pages, rec.srcName, rec.srcHash], [first.id, 'Lease', 2, 'Lease.pdf', K.sha256(fs.readFileSync(TWO))]);
  assert.match(rec.text, /This is my first page with normal layout\.\nThis is the second line on the page\.\n/);
  const firstSource = rec.srcs[0];

  // Renamed on disk, the same bytes open the copy already here.
  await backToList(page);
  await page.setInputFiles('#fileIn', copyAs(TWO, 'Renamed.pdf'));
  assert.deepEqual(await editorOpened(page), { id: first.id, find: null });
  assert.ok((await noticesSeen(page)).includes('Already here: opened your copy of Renamed.pdf'));
  assert.equal((await docs(page)).length, 1);

  // Different bytes under the same name: the question; "Replace" keeps the id and name and prunes the old original.
  await backToList(page);
  await page.setInputFiles('#fileIn', copyAs(SEVENTEEN, 'lease.PDF'));
  await page.locator('.sheet', { hasText: 'Already in RE Zivare' }).waitFor();
  assert.deepEqual(await page.locator('.sheet .ft button').allTextContents(), ['Keep both', 'Replace', 'Open the copy here']);
  await page.locator('.sheet .ft button', { hasText: 'Replace' }).click();
  assert.deepEqual(await editorOpened(page), { id: first.id, find: null });
  [rec] = await docs(page);
  assert.deepEqual([rec.name, rec.pages, rec.srcName, rec.srcHash], ['Lease', 17, 'lease.PDF', K.sha256(fs.readFileSync(SEVENTEEN))]);
  assert.notEqual(rec.srcs[0], firstSource);
  assert.deepEqual(await srcKeys(page), [rec.srcs[0]]);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a protected PDF asks for its password until it is right; giving up stores nothing', async () => {
  const { context, page } = await listPage();
  await page.setInputFiles('#fileIn', copyAs(LOCKED, 'Scan.pdf'));
  const question = page.locator('.sheet', { hasText: 'Password' });
  await question.waitFor();
  assert.deepEqual([await question.locator('.hd b').textContent(), await question.locator('.msg').textContent(), await question.locator('input').getAttribute('type')],
    ['Password needed', 'This PDF is protected with a password.', 'password']);
  await question.locator('input').fill('guess');
  await question.locator('.ft button', { hasText: 'Open' }).click();
  await page.locator('.sheet .hd b', { hasText: 'Wrong password' }).waitFor();
  assert.equal(await page.locator('.sheet .msg').textContent(), 'That password didn’t open it. Try again.');
  await page.keyboard.press('Escape');
  assert.equal(await alertText(page), 'No password was given for Scan.pdf.');
  assert.deepEqual([await docs(page), await srcKeys(page)], [[], []]);

  await page.setInputFiles('#fileIn', copyAs(LOCKED, 'Scan.pdf'));
  await page.locator('.sheet input[type=password]').fill('ELXRTQWS');
  await page.keyboard.press('Enter');
  await editorOpened(page);
  assert.deepEqual((await docs(page)).map((d) => [d.name, d.pages]), [['Scan', 1]]);
  await context.close();
});

test('several PDFs are added each as its own, counting those already here; files that are not PDFs are refused', async () => {
  const { context, page } = await listPage();
  await page.setInputFiles('#fileIn', copyAs(TWO, 'Two.pdf'));
  await editorOpened(page);
  await backToList(page);
  await page.setInputFiles('#fileIn', [copyAs(TWO, 'Again.pdf'), copyAs(SEVENTEEN, 'Numbers.pdf'), copyAs(FORM, 'Form.pdf'), copyAs(HIGHLIGHTS, 'Marked.pdf')]);
  assert.equal(await toastSays(page, 'Added 3 PDFs (1 already here)'), 'Added 3 PDFs (1 already here)');
  assert.match(page.url(), /\/pdf\/index\.html$/, 'nothing is opened');
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 4);
  assert.deepEqual((await rows(page)).sort(), ['Form', 'Marked', 'Numbers', 'Two']);
  assert.ok((await noticesSeen(page)).includes('Adding 2 of 4: Numbers.pdf…'));
  const numbers = (await docs(page)).find((d) => d.name === 'Numbers');
  assert.deepEqual([numbers.pages, numbers.srcName], [17, 'Numbers.pdf']);
  await page.setInputFiles('#fileIn', [copyAs(FORM, 'f.pdf'), copyAs(HIGHLIGHTS, 'm.pdf')]);
  assert.equal(await toastSays(page, 'These PDFs are already here'), 'These PDFs are already here');

  // One that fails is said and the next is still added.
  const bad = path.join(files.dir, 'bad.pdf');
  fs.writeFileSync(bad, 'not a pdf');
  await page.setInputFiles('#fileIn', [bad, copyAs(SEVENTEEN, 'More.pdf')]);
  assert.equal(await alertText(page), 'Could not add bad.pdf: bad.pdf is not a PDF file.');
  assert.equal(await toastSays(page, 'These PDFs are already here'), 'These PDFs are already here');

  // A file that is neither a PDF nor a picture.
  const notes = path.join(files.dir, 'notes.txt');
  fs.writeFileSync(notes, 'notes');
  await page.setInputFiles('#fileIn', notes);
  assert.equal(await alertText(page), 'DE ZOR opens PDF files and pictures. notes.txt is neither.');
  await page.setInputFiles('#fileIn', bad);
  assert.equal(await alertText(page), 'bad.pdf is not a PDF file.');
  assert.equal((await docs(page)).length, 4);
  assert.equal((await srcKeys(page)).length, 4);
  await context.close();
});

test('merging puts the first file\'s pages first under "Merged" and the date; pictures become a PDF of a page each', async () => {
  const { context, page } = await listPage();
  await page.setInputFiles('#mergeIn', [copyAs(TWO, 'first.pdf'), copyAs(SEVENTEEN, 'second.pdf')]);
  const merged = await editorOpened(page);
  assert.ok((await noticesSeen(page)).includes('Opening 2 files…'));
  const rec = (await docs(page)).find((d) => d.id === merged.id);
  assert.deepEqual([rec.name, rec.pages, rec.srcs.length, 'srcHash' in rec], [await today(page, 'Merged'), 19, 2, false]);
  const edits = (await readStore(page, 'zq-pdf', 'edits')).find((e) => e.k === merged.id);
  assert.deepEqual(edits.pages.map((p) => [rec.srcs.indexOf(p.s), p.i]), [...[0, 1].map((i) => [0, i]), ...Array.from({ length: 17 }, (x, i) => [1, i])]);
  assert.deepEqual(Object.values(edits.srcs), [{ name: 'first', n: 2 }, { name: 'second', n: 17 }]);
  assert.match(rec.text, /^This is my first page with normal layout\.[\s\S]*Second line here\.\n1\n/, 'up to 30 pages are read at once');

  await backToList(page);
  const pictures = await page.evaluate(() => new Promise((resolve) => {
    const c = document.createElement('canvas');
    c.width = 80;
    c.height = 40;
    c.getContext('2d').fillRect(0, 0, 80, 40);
    c.toBlob((b) => b.arrayBuffer().then((buf) => resolve(Array.from(new Uint8Array(buf)))), 'image/png');
  }));
  const png = path.join(files.dir, 'Receipt.png');
  fs.writeFileSync(png, Buffer.from(pictures));
  await page.setInputFiles('#picIn', png);
  const fromPicture = await editorOpened(page);
  const pic = (await docs(page)).find((d) => d.id === fromPicture.id);
  assert.deepEqual([pic.name, pic.pages], ['Receipt', 1]);
  await context.close();
});

// Puts list records (with their edit records) straight into the store and draws the list again.
async function withRecords(page, recs) {
  await page.evaluate(async (list) => {
    for (const r of list) {
      await ZQ.db.put('docs', r.doc);
      await ZQ.edits.put(r.doc.id, r.edits || { pages: [], ann: {}, forms: {}, imgs: {}, srcs: {} });
    }
    await ZQ.pdfList.refresh();
  }, recs);
}

test('search: names and text, counts for a phrase, "find" only when the hit is in the text; rows tell pages and mark-ups', async () => {
  const { context, page } = await listPage();
  const now = Date.now();
  await withRecords(page, [
    { doc: { id: 'dinv', name: 'Invoice March', updated: now, pages: 2, marks: 1, text: 'Total due: 40 euros. Pay by bank transfer.' } },
    { doc: { id: 'dlet', name: 'Letter', updated: now - 1000, pages: 1, marks: 3, text: 'We enclose the invoice march summary and the invoice\u00a0march total.' } },
    { doc: { id: 'dscan', name: '', updated: now - 2000, pages: 40, marks: 0, text: '' } },
  ]);
  assert.deepEqual(await rows(page), ['Invoice March', 'Letter', 'PDF']);
  const metas = await page.locator('#list .row .meta').allTextContents();
  assert.match(metas[0], /^2 pages · 1 mark-up · Today \d\d:\d\d/);
  assert.match(metas[1], /^1 page · 3 mark-ups · Today/);
  assert.match(metas[2], /^40 pages · Today/);
  assert.equal(await page.locator('#q').getAttribute('placeholder'), 'Search names and text in your PDFs');

  await page.locator('#q').fill('invoice march');
  assert.deepEqual(await rows(page), ['Invoice March', 'Letter']);
  assert.equal(await page.locator('#secT').textContent(), 'Results');
  assert.match((await page.locator('#list .row .meta').allTextContents())[1], / · 2 matches$/);
  assert.match(await page.locator('#list .row .snip').first().innerHTML(), /<mark>invoice march<\/mark>/);
  await page.locator('#list .row .name', { hasText: 'Letter' }).click();
  assert.deepEqual(await editorOpened(page), { id: 'dlet', find: 'invoice march' });
  await backToList(page);
  await page.locator('#q').fill('invoice');
  await page.locator('#list .row .name', { hasText: 'Invoice March' }).click();
  assert.deepEqual(await editorOpened(page), { id: 'dinv', find: null }, 'a name holding the words opens without the search bar');
  await backToList(page);
  await page.locator('#q').fill('bank transfer');
  await page.locator('#list .row .name', { hasText: 'Invoice March' }).click();
  assert.deepEqual(await editorOpened(page), { id: 'dinv', find: 'bank transfer' });
  await backToList(page);
  await page.locator('#q').fill('nowhere to be found');
  assert.equal(await page.locator('#empty').textContent(), 'Nothing matches “nowhere to be found”.');
  await context.close();
});

// The PDF a download carries: its file name and poppler's reading of it.
async function downloaded(download) {
  const file = path.join(files.dir, 'dl-' + Date.now() + '-' + download.suggestedFilename());
  await download.saveAs(file);
  return { name: download.suggestedFilename(), info: K.pdfinfo(file), text: K.pdftotext(file).map(K.fold) };
}

test('row actions: share, save and print hand over the finished PDF; duplicate, rename and delete', async () => {
  const { context, page } = await listPage();
  await page.setInputFiles('#fileIn', copyAs(TWO, 'Plan.pdf'));
  const { id } = await editorOpened(page);
  await backToList(page);
  // A name with characters no file name may hold.
  await page.evaluate(async (docId) => {
    await ZQ.pdfDocs.rename(docId, 'Plan: A/B');
    await ZQ.pdfList.refresh();
    const e = await ZQ.edits.get(docId);
    e.ann[e.pages[0].u] = [{ id: 'a1', t: 'note', x: 10, y: 10, text: 'Check this', c: '#ffb000' }];
    await ZQ.edits.put(docId, e);
    await ZQ.kv.set('pdf-author', 'Dr. Morven');
  }, id);
  const row = page.locator('#list .row').first();
  const [shared] = await Promise.all([page.waitForEvent('download'), row.locator('.share').click()]);
  const got = await downloaded(shared);
  assert.equal(got.name, 'Plan_ A_B.pdf');
  assert.equal(got.info.pages, 2);
  assert.match(got.info.text, /^Title:\s+Plan: A\/B$/m);
  assert.deepEqual(got.text, K.pdftotext(TWO).map(K.fold));

  await row.locator('.more').click();
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Plan: A/B');
  assert.deepEqual(await page.locator('.sheet .acts button').allTextContents(), ['Open', 'Share…', 'Save to Files', 'Print', 'Duplicate', 'Rename', 'Delete']);
  const [saved] = await Promise.all([page.waitForEvent('download'), page.locator('.sheet .acts button', { hasText: 'Save to Files' }).click()]);
  assert.equal((await downloaded(saved)).name, 'Plan_ A_B.pdf');
  assert.equal(await toastSays(page, 'Downloaded Plan_ A_B.pdf'), 'Downloaded Plan_ A_B.pdf');
  await row.locator('.more').click();
  const [printed] = await Promise.all([page.waitForEvent('download'), page.locator('.sheet .acts button', { hasText: 'Print' }).click()]);
  assert.equal((await downloaded(printed)).info.pages, 2);

  await row.locator('.more').click();
  await page.locator('.sheet .acts button', { hasText: 'Duplicate' }).click();
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 2);
  const copy = (await docs(page)).find((d) => d.name === 'Plan: A/B copy');
  assert.deepEqual(['srcHash' in copy, copy.srcs], [false, (await docs(page)).find((d) => d.id === id).srcs]);

  await page.locator('#list .row', { hasText: 'copy' }).locator('.more').click();
  await page.locator('.sheet .acts button', { hasText: 'Rename' }).click();
  await page.locator('.sheet input').fill('  Plan C  ');
  await page.keyboard.press('Enter');
  await page.locator('#list .row .name', { hasText: 'Plan C' }).waitFor();

  // Deleting one of two PDFs sharing an original keeps it; deleting the second removes it.
  for (const [name, shown] of [['Plan C', '“Plan C”'], ['Plan: A/B', '“Plan: A/B”']]) {
    await page.locator('#list .row', { has: page.locator('.name', { hasText: new RegExp('^' + name.replace(/[/:]/g, '.') + '$') }) }).locator('.more').click();
    await page.locator('.sheet .acts button', { hasText: 'Delete' }).click();
    assert.equal(await page.locator('.sheet .hd b').textContent(), 'Delete PDF?');
    assert.equal(await page.locator('.sheet .msg').textContent(), shown + ' and your mark-ups on it will be removed from this app. Copies you saved or shared stay where they are.');
    await page.locator('.sheet .ft button', { hasText: 'Delete' }).click();
    await page.waitForFunction((n) => ![...document.querySelectorAll('#list .row .name')].some((e) => e.textContent === n), name);
    assert.equal((await srcKeys(page)).length, name === 'Plan C' ? 1 : 0);
  }
  assert.deepEqual([await docs(page), await readStore(page, 'zq-pdf', 'edits')], [[], []]);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('settings: appearance, saving, and the name written on comments, kept when the panel closes', async () => {
  const { context, page } = await listPage();
  await page.click('#bSettings');
  const panel = page.locator('.sheet');
  await panel.waitFor();
  assert.equal(await panel.locator('.hd b').textContent(), 'Settings');
  assert.deepEqual(await panel.locator('h4').allTextContents(), ['Appearance', 'Saving']);
  assert.equal(await panel.locator('#setAuthor').getAttribute('placeholder'), 'e.g. Dr. Morven');
  assert.match(await panel.locator('.about').textContent(), /DE ZOR.*PDFs are kept only on this device\. Nothing is uploaded\./);
  await panel.locator('#setAuthor').fill('  Dr. Morven  ');
  await panel.locator('.ft button', { hasText: 'Done' }).click();
  assert.equal(await page.evaluate(() => ZQ.kv.get('pdf-author')), 'Dr. Morven');
  await page.click('#bSettings');
  assert.equal(await page.locator('#setAuthor').inputValue(), 'Dr. Morven');
  await page.locator('#setAuthor').fill('Someone else');
  await page.keyboard.press('Escape');
  await page.waitForFunction(async () => (await ZQ.kv.get('pdf-author')) === 'Someone else');
  await context.close();
});

test('files handed over: one PDF opens; with others waiting it is added and the next editor takes over; nothing for PDFs is said', async () => {
  const served = { '/incoming/1/Handed.pdf': fs.readFileSync(TWO), '/incoming/2/scan': fs.readFileSync(SEVENTEEN), '/incoming/3/notes.txt': Buffer.from('notes') };
  const { context, page } = await fresh(null, (c) => c.route(/\/incoming\//, (route) => {
    const body = served[decodeURIComponent(new URL(route.request().url()).pathname)];
    return body == null ? route.fulfill({ status: 404, body: '{"ok":false}' }) : route.fulfill({ status: 200, contentType: 'application/octet-stream', body });
  }));
  await offer(page, [{ name: 'Handed.pdf', size: 1, mime: 'application/pdf', url: '/incoming/1/Handed.pdf' }], '/pdf/index.html');
  const opened = await editorOpened(page);
  assert.deepEqual((await docs(page)).map((d) => [d.id, d.name, d.srcName]), [[opened.id, 'Handed', 'Handed.pdf']]);

  // A PDF known by its type only, then a text file for the documents editor.
  await offer(page, [{ name: 'scan', size: 1, mime: 'application/pdf', url: '/incoming/2/scan' },
    { name: 'notes.txt', size: 5, mime: 'text/plain', url: '/incoming/3/notes.txt' }], '/pdf/index.html');
  // The documents list takes the text file and opens it.
  await page.waitForURL(/\/doc\/editor\.html/, { timeout: 20000 });
  await page.goto(profiles.base + '/pdf/index.html');
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 2);
  assert.deepEqual((await rows(page)).sort(), ['Handed', 'scan']);

  await offer(page, [{ name: 'song.mp3', size: 1, mime: 'audio/mpeg', url: '/incoming/4/song.mp3' }], '/pdf/index.html');
  assert.equal(await alertText(page), 'Only PDF files can be opened here.');
  await context.close();
});
