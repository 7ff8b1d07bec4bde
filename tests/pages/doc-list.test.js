'use strict';
// The documents list page as a person uses it: new documents, search over names and text with snippets and
// the find bar's words, the row actions, the page set-up, opening Word and text files one at a time or
// several together, files handed over by the home page or the shell, and the home page reaching documents.
// The editor is stood in for by a page that only shows its address, so each test sees where it was sent.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const JSZip = require('jszip');
const { startProfiles, readStore } = require('./profile.js');
const { listKit, tempFiles, noticesSeen, rows, row, toastSays, alertText } = require('./list-kit.js');

const CORPUS = path.resolve(__dirname, '../../../shared/corpus');
const WORD = path.join(CORPUS, 'docx/poi_56392_libreoffice.docx');
const OTHER_WORD = path.join(CORPUS, 'docx/poi_DiffFirstPageHeadFoot.docx');
const CUT_SHORT = path.join(CORPUS, 'broken/poi_truncated62886.docx');

let profiles;
let files;
before(async () => {
  profiles = await startProfiles();
  files = tempFiles('tarvel-doclist-');
});
after(() => {
  files.remove();
  return profiles && profiles.close();
});

const { fresh, editorOpened, backToList, offer } = listKit(() => profiles, 'doc', () => window.ZQ && ZQ.docList);
const file = (name, content) => files.write(name, content);
const copyAs = (source, name) => files.copy(source, name);

async function listPage(records = []) {
  const { context, page } = await fresh('/doc/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.docList);
  await page.evaluate(async (recs) => {
    for (const r of recs) await ZQ.db.put('docs', r);
    await ZQ.docList.refresh();
  }, records);
  return { context, page };
}

const docs = (page) => readStore(page, 'zq-writer', 'docs');

test('New document, the menu\'s new and "?new=1" each make a blank document named by the date and open it', async () => {
  const { context, page } = await fresh('/doc/index.html');
  await page.locator('#empty h3').waitFor();
  assert.equal(await page.locator('#empty h3').textContent(), 'No documents yet');
  assert.equal(await page.locator('#empty p').innerText(), 'Start a new one, or open a Word file\nfrom Files, Mail or WhatsApp.');
  assert.deepEqual([await page.locator('#secT').textContent(), await page.locator('#secN').textContent()], ['Recent', '']);

  await page.click('#bNew');
  const first = await editorOpened(page);
  assert.match(first.id, /^d[0-9a-z]+$/);
  assert.equal(first.find, null);
  const expected = await page.evaluate(() => 'Document ' + new Date().toLocaleDateString([], { day: 'numeric', month: 'short' }));
  const [rec] = await docs(page);
  assert.deepEqual([rec.id, rec.name, rec.html, 'fmt' in rec, rec.created === rec.updated], [first.id, expected, '<p><br></p>', false, true]);

  await backToList(page);
  assert.deepEqual(await rows(page), [expected]);
  assert.match(await page.locator('#list .row .meta').textContent(), /^Today \d\d:\d\d( [AP]M)?$/);
  assert.equal(await page.locator('#list .row svg.badge text').textContent(), 'DOCX');
  await page.evaluate(() => window.zqCommand('new'));
  await editorOpened(page);

  // The parameter leaves the address before the document is made, so going back makes no other.
  await page.goto(profiles.base + '/doc/index.html?new=1');
  await editorOpened(page);
  await page.goBack();
  await page.waitForURL(/\/doc\/index\.html$/);
  await page.locator('#list .row').first().waitFor();
  await page.waitForTimeout(300);
  assert.equal((await docs(page)).length, 3);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('search: names first, then phrases by count, then words apart; snippets, counts and the find bar\'s words', async () => {
  const now = Date.now();
  const { context, page } = await listPage([
    { id: 'dapart', name: 'Minutes', updated: now, html: '<p>The annual meeting</p><p>heard a long report.</p>' },
    { id: 'donce', name: 'Letter', updated: now - 1000, html: '<p>We enclose the <b>annual</b> report.</p>' },
    { id: 'dtwice', name: 'Notes', updated: now - 9000, html: '<table><tr><td>annual</td><td>report</td></tr></table><p>Annual&nbsp;Report again</p>' },
    { id: 'dnamed', name: 'Annual report', updated: now - 20000, html: '<p>Nothing of the kind.</p>' },
    { id: 'dpicture', name: 'Picture', updated: now - 500, html: '<div class="keep"><img alt="annual report" src="data:image/png;base64,iVBORw0KGgo="></div>' },
    { id: 'zqublock', name: 'Inside a page', updated: now, html: '<p>annual report</p>' },
  ]);
  assert.deepEqual(await rows(page), ['Minutes', 'Picture', 'Letter', 'Notes', 'Annual report'], 'a Universal page\'s records are not listed');

  await page.locator('#q').fill('annual report');
  assert.deepEqual([await page.locator('#secT').textContent(), await page.locator('#secN').textContent()], ['Results', '· 4']);
  assert.deepEqual(await rows(page), ['Annual report', 'Notes', 'Letter', 'Minutes']);
  const metas = await page.locator('#list .row .meta').allTextContents();
  assert.match(metas[1], /^Today \d\d:\d\d( [AP]M)? · 2 matches$/, 'cells and paragraphs are read as words apart from each other');
  assert.match(metas[2], / · 1 match$/);
  assert.doesNotMatch(metas[3], /match/, 'words apart are not counted');
  assert.equal(await page.locator('#list .row').nth(0).locator('.name').innerHTML(), '<mark>Annual report</mark>');
  assert.equal(await page.locator('#list .row').nth(2).locator('.snip').innerHTML(), 'We enclose the <mark>annual report</mark>.');
  assert.deepEqual(await page.locator('#list .row').nth(3).locator('.snip mark').allTextContents(), ['annual', 'report']);

  // Opening: only a phrase found in the text brings the words along for the find bar.
  const opened = [];
  for (const name of ['Letter', 'Annual report', 'Minutes']) {
    await row(page, name).locator('.name').click({ modifiers: name === 'Minutes' ? ['Control'] : [] });
    opened.push(await editorOpened(page));
    await backToList(page);
    await page.locator('#q').fill('annual   report');
  }
  assert.deepEqual(opened, [{ id: 'donce', find: 'annual report' }, { id: 'dnamed', find: null }, { id: 'dapart', find: null }]);

  await page.locator('#q').fill('  ZZZ ');
  assert.equal(await page.locator('#empty').textContent(), 'Nothing matches “ZZZ”.');
  await page.locator('#q').fill('');
  assert.equal((await rows(page)).length, 5);
  await context.close();
});

test('More: open, duplicate without the fingerprint, rename, delete with the recovery copy', async () => {
  const now = Date.now();
  const hash = 'ab'.repeat(32);
  const { context, page } = await listPage([
    { id: 'dorig', name: 'Report', created: now - 9000, updated: now, html: '<p>Body</p>', fmt: { font: 'Arial', size: 11 }, srcHash: hash, srcName: 'Report.docx' },
    { id: 'dnoname', name: '', created: now - 9000, updated: now - 5000, html: '<p>x</p>' },
  ]);
  await page.evaluate(() => ZQ.db.put('kv', { k: 'draft:dnoname', v: { html: '<p>y</p>', at: 1 } }));
  const more = async (name) => {
    await row(page, name).locator('.more').click();
    await page.locator('.sheet .acts').waitFor();
  };
  await more('Report');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Report');
  assert.deepEqual(await page.locator('.sheet .acts button').allTextContents(), ['Open', 'Share…', 'Save to Files', 'Duplicate', 'Rename', 'Delete']);
  await page.locator('.sheet .acts button', { hasText: 'Open' }).click();
  assert.deepEqual(await editorOpened(page), { id: 'dorig', find: null });
  await backToList(page);

  await more('Report');
  await page.locator('.sheet .acts button', { hasText: 'Duplicate' }).click();
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 3);
  const copy = (await docs(page)).find((d) => !['dorig', 'dnoname'].includes(d.id));
  assert.deepEqual([copy.name, copy.html, copy.fmt, copy.srcHash, copy.srcName], ['Report copy', '<p>Body</p>', { font: 'Arial', size: 11 }, undefined, undefined]);
  assert.ok(copy.created > now - 1000 && copy.created === copy.updated, 'the copy is new');

  // The source file opened again finds the original, not the copy.
  assert.equal(await page.evaluate((h) => ZQ.docs.list().then((l) => ZQ.dedupe.match(h, 'Report.docx', l).rec.id), hash), 'dorig');

  await more('Report copy');
  await page.locator('.sheet .acts button', { hasText: 'Rename' }).click();
  assert.equal(await page.locator('.sheet input').inputValue(), 'Report copy');
  await page.locator('.sheet input').fill('  Final report ');
  await page.locator('.sheet input').press('Enter');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#list .row .name')).some((n) => n.textContent === 'Final report'));
  assert.equal((await docs(page)).find((d) => d.id === copy.id).name, 'Final report');

  // An unnamed document: an empty field to rename, and "This document" in the question.
  await more('Document');
  await page.locator('.sheet .acts button', { hasText: 'Rename' }).click();
  assert.equal(await page.locator('.sheet input').inputValue(), '');
  await page.locator('.sheet button', { hasText: 'Cancel' }).click();
  await more('Document');
  await page.locator('.sheet .acts button', { hasText: 'Delete' }).click();
  assert.equal(await page.locator('.sheet .msg').textContent(), 'This document will be removed from this app. Copies you saved or shared stay where they are.');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Delete document?');
  await page.locator('.sheet .ft button.danger').click();
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 2);
  const kv = await readStore(page, 'zq-writer', 'kv');
  assert.equal(kv.find((r) => r.k === 'draft:dnoname'), undefined, 'its recovery copy went with it');

  await more('Final report');
  await page.locator('.sheet .acts button', { hasText: 'Delete' }).click();
  assert.equal(await page.locator('.sheet .msg').textContent(), '“Final report” will be removed from this app. Copies you saved or shared stay where they are.');
  await page.locator('.sheet .ft button', { hasText: 'Cancel' }).click();
  assert.equal((await docs(page)).length, 2);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The .docx a download carries, opened.
async function downloaded(download) {
  const bytes = fs.readFileSync(await download.path());
  return JSZip.loadAsync(bytes);
}

test('Share and Save to Files offer a Word file named after the document, in its own layout or the set-up', async () => {
  const { context, page } = await listPage([
    { id: 'dword', name: 'Minutes: 3/4', updated: 2, html: '<p>From Word</p>', fmt: { font: 'Arial', size: 0 } },
    { id: 'dnew', name: '', updated: 1, html: '<p>Made here</p>' },
  ]);
  await page.evaluate(() => ZQ.settings.save(Object.assign({}, ZQ.settings.DEFAULTS, { font: 'Georgia', size: 13 })));

  const [shared] = await Promise.all([page.waitForEvent('download'), page.locator('#list .row', { hasText: 'Minutes' }).locator('.share').click()]);
  assert.equal(shared.suggestedFilename(), 'Minutes_ 3_4.docx');
  const word = await downloaded(shared);
  assert.match(await word.file('word/document.xml').async('string'), /From Word/);
  const styles = await word.file('word/styles.xml').async('string');
  assert.match(styles, /Arial/, 'the layout the Word file came with');
  assert.match(styles, /w:sz w:val="26"/, 'a size of 0 falls back to the set-up (13 pt)');

  await page.locator('#list .row', { hasText: 'Document' }).locator('.more').click();
  const [saved] = await Promise.all([page.waitForEvent('download'), page.locator('.sheet .acts button', { hasText: 'Save to Files' }).click()]);
  assert.equal(saved.suggestedFilename(), 'Document.docx');
  assert.match(await (await downloaded(saved)).file('word/styles.xml').async('string'), /Georgia/);
  assert.equal(await toastSays(page, 'Downloaded Document.docx'), 'Downloaded Document.docx');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('page set-up: the eight fonts, margins in centimetres, a gap or margin left empty takes its default', async () => {
  const { context, page } = await fresh('/doc/index.html');
  await page.click('#bSettings');
  await page.locator('.sheet select[name=font]').waitFor();
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Page set-up');
  assert.deepEqual(await page.locator('.settings h4').allTextContents(), ['Appearance', 'Saving', 'New documents', 'Margins (cm)']);
  assert.deepEqual(await page.locator('select[name=font] option').allTextContents(),
    ['Times New Roman', 'Arial', 'Calibri', 'Cambria', 'Georgia', 'Verdana', 'Helvetica', 'Courier New']);
  assert.deepEqual(await page.locator('select[name=size] option').allTextContents(), ['10', '10.5', '11', '12', '13', '14', '16']);
  assert.deepEqual(await page.locator('select[name=line] option').allTextContents(), ['1.0', '1.15', '1.5', '2.0']);
  const shown = await page.$$eval('.settings input[type=number]', (l) => l.map((i) => [i.name, i.value]));
  assert.deepEqual(shown, [['spaceAfter', '2'], ['mTop', '2.5'], ['mBottom', '2.5'], ['mLeft', '2.5'], ['mRight', '2.5']]);
  assert.match(await page.locator('.settings .about').textContent(), /RE Zivare.*Documents are kept only on this device\. Nothing is uploaded\./);

  // Appearance and saving are kept at once, even when the layout is then cancelled.
  await page.locator('#setSave .seg', { hasText: 'Autosave' }).click();
  await page.locator('select[name=font]').selectOption('Verdana');
  await page.locator('.sheet .ft button', { hasText: 'Cancel' }).click();
  let kv = await readStore(page, 'zq-writer', 'kv');
  for (const end = Date.now() + 5000; !kv.some((r) => r.k === 'autosave') && Date.now() < end;) {
    await new Promise((r) => setTimeout(r, 100));
    kv = await readStore(page, 'zq-writer', 'kv');
  }
  assert.deepEqual(kv.filter((r) => r.k === 'autosave' || r.k === 'settings'), [{ k: 'autosave', v: true }]);

  // A top margin of 100 pt shows as 3.5 cm; the others, an inch each, as 2.5 cm.
  await page.evaluate(() => ZQ.settings.save(Object.assign({}, ZQ.settings.DEFAULTS, { mTop: 100 })));
  await page.click('#bSettings');
  await page.locator('.sheet select[name=font]').waitFor();
  assert.equal(await page.locator('input[name=mTop]').inputValue(), '3.5');
  await page.locator('select[name=font]').selectOption('Georgia');
  await page.locator('select[name=size]').selectOption('10.5');
  await page.locator('select[name=line]').selectOption('1.5');
  await page.locator('input[name=spaceAfter]').fill('');
  await page.locator('input[name=mTop]').fill('2.5');
  await page.locator('input[name=mBottom]').fill('');
  await page.locator('input[name=mLeft]').fill('3');
  // The right margin is left as it shows: it stays exactly an inch.
  await page.locator('.sheet .ft button', { hasText: 'Save' }).click();
  assert.equal(await toastSays(page, 'Saved'), 'Saved');
  assert.equal(await page.locator('.sheet').count(), 0);
  kv = await readStore(page, 'zq-writer', 'kv');
  assert.deepEqual(kv.find((r) => r.k === 'settings').v,
    { font: 'Georgia', size: 10.5, line: 1.5, spaceAfter: 2, mTop: 70.866, mBottom: 72, mLeft: 85.04, mRight: 72 });

  await page.click('#bSettings');
  await page.locator('.sheet select[name=font]').waitFor();
  const again = await page.$$eval('.settings select, .settings input[type=number]', (l) => l.map((i) => i.value));
  assert.deepEqual(again, ['Georgia', '10.5', '1.5', '2', '2.5', '2.5', '3.0', '2.5']);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('opening files: a Word file and a text file open; the same Word file again opens the copy; old and unknown kinds are refused', async () => {
  const { context, page } = await fresh('/doc/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.docList);
  const word = copyAs(WORD, 'Letter from LibreOffice.docx');
  await page.locator('#fileIn').setInputFiles(word);
  const first = await editorOpened(page);
  const [rec] = await docs(page);
  assert.equal(rec.id, first.id);
  assert.equal(rec.name, 'Letter from LibreOffice');
  assert.equal(rec.srcName, 'Letter from LibreOffice.docx');
  assert.match(rec.srcHash, /^[0-9a-f]{64}$/);
  assert.ok(rec.html.length > 20 && typeof rec.fmt === 'object', 'the Word file\'s text and layout');

  await backToList(page);
  await page.locator('#fileIn').setInputFiles(copyAs(WORD, 'renamed on disk.docx'));
  assert.deepEqual(await editorOpened(page), { id: rec.id, find: null });
  assert.equal((await noticesSeen(page)).pop(), 'Already here: opened your copy of renamed on disk.docx');
  assert.equal((await docs(page)).length, 1);

  await backToList(page);
  await page.locator('#fileIn').setInputFiles(file('Shopping.md', '# Shopping\n\n- bread\n- *tea*\n'));
  const md = await editorOpened(page);
  const mdRec = (await docs(page)).find((d) => d.id === md.id);
  assert.equal(mdRec.name, 'Shopping');
  assert.match(mdRec.html, /bread/);
  assert.equal('fmt' in mdRec, false, 'a text file takes the set-up of new documents');

  // A changed file of the same name: Replace keeps the record and its name, with the new text and no layout.
  await backToList(page);
  await page.locator('#fileIn').setInputFiles(file('shopping.md', 'milk\n'));
  await page.locator('.sheet', { hasText: 'Already in RE Zivare' }).waitFor();
  await page.locator('.sheet button', { hasText: 'Replace' }).click();
  assert.deepEqual(await editorOpened(page), { id: md.id, find: null });
  const replaced = (await docs(page)).find((d) => d.id === md.id);
  assert.deepEqual([replaced.name, /milk/.test(replaced.html), /bread/.test(replaced.html), replaced.srcName], ['Shopping', true, false, 'shopping.md']);

  await backToList(page);
  await page.evaluate(() => { ZQ.docList.openDocFile(new File(['x'], 'old.doc'), false); });
  assert.equal(await alertText(page), 'Old .doc files (Word 97–2003) can’t be opened. Open it in Word or Pages and export it as .docx first.');
  await page.evaluate(() => { ZQ.docList.openDocFile(new File(['x'], 'budget.xlsx'), false); });
  assert.equal(await alertText(page), 'Documents open Word (.docx) and text files (.txt, .rtf, .md, .json, .xml, .html, .yaml, .ini, .log).');
  await page.locator('#fileIn').setInputFiles(copyAs(CUT_SHORT, 'cut.docx'));
  assert.match(await alertText(page), /^Could not open cut\.docx: ./);
  assert.equal((await docs(page)).length, 2, 'nothing was made of the refused or broken files');
  await context.close();
});

test('choosing several files adds them all and opens none; a broken one only lowers the count', async () => {
  const { context, page } = await fresh('/doc/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.docList);
  await page.locator('#fileIn').setInputFiles([copyAs(OTHER_WORD, 'Head and foot.docx'), file('notes.txt', 'first line\nsecond line\n'),
    file('data.json', '{"b": [1, 2], "a": "x"}')]);
  assert.equal(await toastSays(page, 'Added 3 files'), 'Added 3 files');
  assert.match(page.url(), /\/doc\/index\.html$/, 'none is opened');
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 3);
  assert.deepEqual((await rows(page)).sort(), ['Head and foot', 'data', 'notes']);

  await page.locator('#fileIn').setInputFiles([file('more.txt', 'more'), copyAs(CUT_SHORT, 'cut.docx')]);
  assert.equal(await toastSays(page, 'Added 1 of 2 files'), 'Added 1 of 2 files');
  assert.equal(await page.locator('.sheet').count(), 0, 'no message stops the others');
  assert.equal((await docs(page)).length, 4);
  await context.close();
});

test('files handed over: one opens, one of several kinds is added and the others go on, nothing for documents is said', async () => {
  const served = { '/incoming/1/Notes.txt': 'handed notes', '/incoming/2/budget.csv': 'a,b\n1,2\n' };
  const { context, page } = await fresh(null, (c) => c.route(/\/incoming\//, (route) => {
    const body = served[decodeURIComponent(new URL(route.request().url()).pathname)];
    return body == null ? route.fulfill({ status: 404, body: '{"ok":false}' }) : route.fulfill({ status: 200, contentType: 'text/plain', body });
  }));

  // The shell's hand-off of one text file.
  await offer(page, [{ name: 'Notes.txt', size: 12, mime: 'text/plain', url: '/incoming/1/Notes.txt' }], '/doc/index.html');
  const opened = await editorOpened(page);
  const notes = (await docs(page)).find((d) => d.id === opened.id);
  assert.deepEqual([notes.name, /handed notes/.test(notes.html), notes.srcName], ['Notes', true, 'Notes.txt']);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('zq-office-incoming')), null);

  // The home page's "Open a file" with a Word file and a spreadsheet: the document is added, then the
  // spreadsheets list takes the rest.
  await page.goto(profiles.base + '/index.html');
  await page.setInputFiles('#anyFile', [copyAs(WORD, 'Chosen.docx'), file('sheet.csv', 'x,y\n3,4\n')]);
  await page.waitForURL(/\/sheets\/editor\.html/, { timeout: 20000 });
  await page.waitForLoadState('load');
  assert.ok((await docs(page)).some((d) => d.name === 'Chosen'), 'the document was added on the way');

  // Nothing waiting is for documents and nothing can go on: the page says what documents open.
  await offer(page, [{ name: 'old.xls', url: '/incoming/3/old.xls' }], '/doc/index.html');
  assert.equal(await alertText(page), 'Documents open Word (.docx) and text files (.txt, .rtf, .md, .json…).');
  assert.match(page.url(), /\/doc\/index\.html$/);
  await context.close();
});

test('the home page lists and searches documents and opens them in the documents editor', async () => {
  const { context, page } = await fresh(null);
  await page.goto(profiles.base + '/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.home);
  await page.evaluate(async () => {
    await ZQ.db.of('doc').put('docs', { id: 'dtrip', name: 'Trip', updated: Date.now(), html: '<p>Packing list</p><p>passport</p>' });
    await ZQ.home.refresh();
  });
  await page.locator('#q').fill('list passport');
  assert.deepEqual(await page.locator('#list .row .name').allTextContents(), ['Trip']);
  await page.locator('#list .row .name').click();
  assert.deepEqual(await editorOpened(page), { id: 'dtrip', find: null });
  await context.close();
});

// Drops files on the page as a file manager would: a drag over it, then the drop.
function dropFiles(page, files) {
  return page.evaluate((list) => {
    const data = new DataTransfer();
    for (const f of list) data.items.add(new File([f.text], f.name, { type: f.type || '' }));
    const over = new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true });
    document.querySelector('#list').dispatchEvent(over);
    const framed = document.body.classList.contains('dropping');
    const drop = new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true });
    document.querySelector('#list').dispatchEvent(drop);
    return { taken: over.defaultPrevented && drop.defaultPrevented, framed, after: document.body.classList.contains('dropping') };
  }, files);
}

test('files dropped on the list open as chosen ones: one opens, several are added', async () => {
  const { context, page } = await listPage();
  assert.deepEqual(await dropFiles(page, [{ name: 'Dropped.txt', text: 'Dropped in\nsecond line' }]), { taken: true, framed: true, after: false });
  const opened = await editorOpened(page);
  const [rec] = await docs(page);
  assert.equal(rec.id, opened.id);
  assert.equal(rec.name, 'Dropped');
  assert.match(rec.html, /Dropped in/);

  await backToList(page);
  await dropFiles(page, [{ name: 'one.md', text: '# One' }, { name: 'two.txt', text: 'two' }]);
  assert.equal(await toastSays(page, 'Added 2 files'), 'Added 2 files');
  assert.match(page.url(), /\/doc\/index\.html/);
  assert.deepEqual((await docs(page)).map((d) => d.name).sort(), ['Dropped', 'one', 'two']);
  await context.close();
});
