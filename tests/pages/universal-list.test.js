'use strict';
// The Universal pages list as a person uses it: new pages, rows summarising their blocks, the page menu
// (share and save as .zqu, duplicate, rename, delete), .zqu files chosen, refused, handed over by the home
// page and the shell, the home page reaching pages, the clearing of records no page uses, and the look in
// light and dark. The page editor is stood in for by a page that only shows its address.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const JSZip = require('jszip');
const { startProfiles, readStore } = require('./profile.js');
const { STAND_IN, listKit, tempFiles, noticesSeen, rows, row, toastSays, alertText } = require('./list-kit.js');
const { zquOf } = require('../node/universal/zip-kit.js');

const ROOT = path.resolve(__dirname, '../..');
const CORPUS = path.resolve(ROOT, '../shared/corpus');
const SAMPLE = path.join(ROOT, 'www/samples/Sample page.zqu');
const SHOTS = path.join(ROOT, 'test-results/universal');
const MINUTE = 60 * 1000;

let profiles;
let files;
before(async () => {
  profiles = await startProfiles();
  files = tempFiles('tarvel-universal-');
});
after(() => {
  files.remove();
  return profiles && profiles.close();
});

const kit = listKit(() => profiles, 'universal', () => window.ZQU && ZQU.pageList);
const { fresh, backToList, offer } = kit;
const editorOpened = async (page) => (await kit.editorOpened(page)).id;
const file = (name, content) => files.write(name, content);

// The sample bundle's records, written as the home page writes them on a first start (an hour ago here).
function addSamples(page) {
  return page.evaluate(async () => {
    const seed = await (await fetch('/samples/seed.json')).json();
    const then = Date.now() - 3600000;
    for (const app of ZQ.APPS) {
      for (const store of Object.keys(app.stores)) {
        for (const r of (seed[app.key] && seed[app.key][store]) || []) {
          await ZQ.db.of(app.key).put(store, store === 'docs' ? { ...r, created: then, updated: then } : r);
        }
      }
    }
  });
}

async function listPage({ samples = false, pages = [] } = {}) {
  const { context, page } = await fresh('/universal/index.html');
  await page.waitForFunction(() => window.ZQU && ZQU.pageList);
  if (samples) await addSamples(page);
  await page.evaluate(async (list) => {
    for (const p of list) await ZQ.db.put('docs', p);
    await ZQU.pageList.refresh();
  }, pages);
  return { context, page };
}

async function counts(page) {
  const out = {};
  for (const [db, stores] of [['zq-universal', ['docs', 'assets']], ['zq-writer', ['docs']], ['zq-sheets', ['docs', 'books', 'src']],
    ['zq-slides', ['docs', 'decks', 'src']], ['zq-pdf', ['docs', 'edits', 'src']]]) {
    for (const s of stores) out[db + '/' + s] = ((await readStore(page, db, s)) || []).length;
  }
  return out;
}

async function more(page, name, item) {
  await row(page, name).locator('.more').click();
  await page.locator('.sheet .acts').waitFor();
  if (item) await page.locator('.sheet .acts button', { hasText: item }).click();
}

test('New page, the menu\'s new and "?new=1" each make a blank page named by the date and open it', async () => {
  const { context, page } = await fresh('/universal/index.html');
  await page.locator('#empty h3').waitFor();
  assert.equal(await page.locator('#empty h3').textContent(), 'No pages yet');
  assert.equal(await page.locator('#empty p').innerText(),
    'A Universal page holds documents, spreadsheets, presentations,\nPDFs, text and pictures together, in one .zqu file.');
  assert.equal(await page.locator('h1').textContent(), 'Universal pages');
  assert.equal(await page.locator('.brand p').textContent(), 'Docs, sheets, slides and PDFs on one page · .zqu');
  assert.deepEqual(await page.locator('.big .tt').allInnerTexts(), ['New page\nArrange any kind of file on it', 'Open an .zqu file\nFrom Files, Mail, WhatsApp…']);

  await page.click('#bNew');
  const first = await editorOpened(page);
  assert.match(first, /^u[0-9a-z]{13}$/);
  const expected = await page.evaluate(() => 'Page ' + new Date().toLocaleDateString([], { day: 'numeric', month: 'short' }));
  const [rec] = await readStore(page, 'zq-universal', 'docs');
  assert.deepEqual([rec.id, rec.name, rec.page, rec.blocks, rec.count, rec.created === rec.updated], [first, expected, { w: 1200, bg: 'dots' }, [], 0, true]);

  await backToList(page);
  assert.deepEqual(await rows(page), [expected]);
  assert.match(await page.locator('#list .row .meta').textContent(), /^Empty · Today \d\d:\d\d( [AP]M)?$/);
  assert.equal(await page.locator('#list .row svg.badge text').textContent(), 'ZQU');
  await page.evaluate(() => window.zqCommand('new'));
  await editorOpened(page);

  await page.goto(profiles.base + '/universal/index.html?new=1');
  await editorOpened(page);
  await page.goBack();
  await page.waitForURL(/\/universal\/index\.html$/);
  await page.locator('#list .row').first().waitFor();
  await page.waitForTimeout(300);
  assert.equal((await readStore(page, 'zq-universal', 'docs')).length, 3);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('rows summarise their blocks in a fixed order, newest page first, and open the page', async () => {
  const now = Date.now();
  const b = (type) => ({ id: 'b' + Math.random().toString(36).slice(2), type });
  const { context, page } = await listPage({ pages: [
    { id: 'umixed', name: 'Mixed', updated: now, blocks: [b('image'), b('slides'), b('doc'), b('slides')] },
    { id: 'uall', name: 'Everything', updated: now - 1000, blocks: [b('text'), b('pdf'), b('sheets'), b('image'), b('text'), b('pdf'), b('doc'), b('sheets'), b('doc')] },
    { id: 'uempty', name: 'Nothing yet', updated: now - 2000, blocks: [] },
  ] });
  assert.deepEqual(await rows(page), ['Mixed', 'Everything', 'Nothing yet']);
  const metas = (await page.locator('#list .row .meta').allTextContents()).map((m) => m.replace(/ · Today.*$/, ''));
  assert.deepEqual(metas, ['1 document, 2 decks, 1 picture', '2 documents, 2 sheets, 2 PDFs, 2 texts, 1 picture', 'Empty']);
  assert.deepEqual(await page.evaluate(() => [
    ZQU.pageList.summary([{ type: 'pdf' }]), ZQU.pageList.summary([{ type: 'sheets' }, { type: 'text' }]), ZQU.pageList.summary(undefined),
  ]), ['1 PDF', '1 sheet, 1 text', 'Empty']);
  assert.equal(await page.locator('#secN').textContent(), '· 3');

  await row(page, 'Everything').locator('.name').click({ modifiers: ['Control'] });
  assert.equal(await editorOpened(page), 'uall');
  await context.close();
});

test('the page menu: duplicate copies every record under new ids, rename, delete takes what the page owns', async () => {
  const { context, page } = await listPage({ samples: true });
  // One's own spreadsheet placed on the page too.
  await page.evaluate(async () => {
    const p = await ZQ.db.get('docs', 'usample1');
    p.blocks.push({ id: 'bown', type: 'sheets', ref: 'dsample1sheet', linked: 1, title: 'Mine' });
    await ZQ.db.put('docs', p);
    await ZQU.pageList.refresh();
  });
  const start = await counts(page);
  await more(page, 'Sample page');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Sample page');
  assert.deepEqual(await page.locator('.sheet .acts button').allTextContents(), ['Open', 'Share…', 'Save to Files', 'Duplicate', 'Rename', 'Delete']);
  await page.locator('.sheet .acts button', { hasText: 'Duplicate' }).click();
  await row(page, 'Sample page copy').waitFor();
  assert.equal(await toastSays(page, 'Made “Sample page copy”'), 'Made “Sample page copy”');

  const pages = await readStore(page, 'zq-universal', 'docs');
  const original = pages.find((p) => p.id === 'usample1');
  const copy = pages.find((p) => p.name === 'Sample page copy');
  assert.equal(copy.blocks.length, original.blocks.length);
  const refs = copy.blocks.filter((x) => x.ref).map((x) => x.ref);
  assert.equal(refs.length, 5, 'the page\'s four records and the one of one\'s own, each copied');
  assert.ok(refs.every((r) => /^zqu/.test(r) && !original.blocks.some((o) => o.ref === r)));
  const grown = await counts(page);
  assert.deepEqual(Object.keys(start).filter((k) => grown[k] !== start[k]).map((k) => [k, grown[k] - start[k]]), [
    ['zq-universal/docs', 1], ['zq-writer/docs', 1], ['zq-sheets/docs', 2], ['zq-sheets/books', 2],
    ['zq-slides/docs', 1], ['zq-slides/decks', 1], ['zq-pdf/docs', 1], ['zq-pdf/edits', 1],
  ], 'the originals are shared under their keys');

  // Editing the copy's document leaves the original page's.
  await page.evaluate(async (id) => {
    const d = await ZQ.db.of('doc').get('docs', id);
    d.html = '<p>Changed in the copy</p>';
    await ZQ.db.of('doc').put('docs', d);
  }, copy.blocks.find((x) => x.type === 'doc').ref);
  assert.match((await readStore(page, 'zq-writer', 'docs')).find((d) => d.id === 'zqusample1doc').html, /Library annual report/);

  await more(page, 'Sample page copy', 'Rename');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Rename');
  assert.equal(await page.locator('.sheet label').first().innerText(), 'Name');
  await page.locator('.sheet input').fill('  Trip  ');
  await page.locator('.sheet input').press('Enter');
  await row(page, 'Trip').waitFor();

  await more(page, 'Trip', 'Delete');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Delete page?');
  assert.equal(await page.locator('.sheet .msg').textContent(),
    '“Trip” and everything on it will be removed from this app. Copies you saved or shared stay where they are.');
  await page.locator('.sheet .ft button.danger').click();
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 1);
  assert.deepEqual(await counts(page), start, 'the copy and every record it owned are gone; the rest stays');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('Share and Save to Files offer the page packed as a .zqu named after it', async () => {
  const { context, page } = await listPage({ samples: true });
  await page.evaluate(async () => {
    const p = await ZQ.db.get('docs', 'usample1');
    p.name = 'Trip: day 1/2';
    await ZQU.pages.save(p);
    await ZQU.pageList.refresh();
  });
  const [shared] = await Promise.all([page.waitForEvent('download'), row(page, 'Trip: day 1/2').locator('.share').click()]);
  assert.equal(shared.suggestedFilename(), 'Trip_ day 1_2.zqu');
  assert.ok((await noticesSeen(page)).includes('Packing Trip: day 1/2…'));
  const zip = await JSZip.loadAsync(fs.readFileSync(await shared.path()));
  assert.equal(await zip.file('mimetype').async('string'), 'application/vnd.zq.universal+zip');
  const manifest = JSON.parse(await zip.file('manifest.json').async('string'));
  assert.equal(manifest.title, 'Trip: day 1/2');
  assert.deepEqual(manifest.parts.map((p) => p.app), ['doc', 'sheets', 'slides', 'pdf']);
  assert.ok(zip.file('components/bsample1pdf/src/ssample1.pdf'));

  await more(page, 'Trip: day 1/2');
  const [saved] = await Promise.all([page.waitForEvent('download'), page.locator('.sheet .acts button', { hasText: 'Save to Files' }).click()]);
  assert.equal(saved.suggestedFilename(), 'Trip_ day 1_2.zqu');
  assert.equal(await toastSays(page, 'Downloaded Trip_ day 1_2.zqu'), 'Downloaded Trip_ day 1_2.zqu');
  await context.close();
});

test('opening .zqu files: the sample opens as a new page, the same file again opens that copy, other files are refused', async () => {
  const { context, page } = await listPage();
  await page.locator('#fileIn').setInputFiles(SAMPLE);
  const id = await editorOpened(page);
  const [opened] = await readStore(page, 'zq-universal', 'docs');
  assert.equal(opened.id, id);
  assert.equal(opened.name, 'Sample page');
  assert.equal(opened.srcName, 'Sample page.zqu');
  assert.match(opened.srcHash, /^[0-9a-f]{64}$/);
  assert.ok((await noticesSeen(page)).includes('Opening Sample page.zqu…'));
  const refs = opened.blocks.filter((b) => b.ref);
  assert.deepEqual(refs.map((b) => b.type), ['doc', 'sheets', 'slides', 'pdf']);
  for (const b of refs) assert.match(b.ref, /^zqu/);
  const pdf = (await readStore(page, 'zq-pdf', 'docs')).find((d) => d.id === refs[3].ref);
  assert.equal(pdf.name, 'RE Zivare sample');

  // The same bytes under another name are the same page.
  await backToList(page);
  fs.copyFileSync(SAMPLE, path.join(files.dir, 'renamed.zqu'));
  await page.locator('#fileIn').setInputFiles(path.join(files.dir, 'renamed.zqu'));
  assert.equal(await editorOpened(page), id);
  assert.ok((await noticesSeen(page)).includes('Already here: opened your copy of renamed.zqu'));
  assert.equal((await readStore(page, 'zq-universal', 'docs')).length, 1);

  await backToList(page);
  const before = await counts(page);
  const zipNoManifest = file('plain.zqu', zquOf({ manifest: null }));
  const cases = [
    [file('notes.txt', 'hello'), 'Choose an ZQ Universal (.zqu) file.'],
    [file('archive.zip', zquOf()), 'Choose an ZQ Universal (.zqu) file.'],
    [zipNoManifest, 'Could not open plain.zqu: This is not an ZQ Universal file.'],
    [file('bomb.zqu', fs.readFileSync(path.join(CORPUS, 'broken/poi_poc-xmlbomb.xlsx'))), 'Could not open bomb.zqu: This is not an ZQ Universal file.'],
    [file('cut.zqu', fs.readFileSync(SAMPLE).subarray(0, 4000)), 'Could not open cut.zqu: This file is damaged or incomplete, so it can’t be opened.'],
    [file('climb.zqu', zquOf({ entries: [{ name: '../../evil.json', data: '{}' }] })), 'Could not open climb.zqu: This file names parts outside its package, so it is not opened.'],
  ];
  for (const [chosen, message] of cases) {
    await page.locator('#fileIn').setInputFiles(chosen);
    assert.equal(await alertText(page), message, path.basename(chosen));
  }
  assert.deepEqual(await counts(page), before, 'nothing was stored');
  assert.match(page.url(), /\/universal\/index\.html$/);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('choosing several .zqu files adds them all and opens none; a broken one only lowers the count', async () => {
  const { context, page } = await listPage();
  const other = file('Second.zqu', zquOf());
  await page.locator('#fileIn').setInputFiles([SAMPLE, other]);
  assert.equal(await toastSays(page, 'Added 2 files'), 'Added 2 files');
  assert.ok((await noticesSeen(page)).includes('Adding 1 of 2: Sample page.zqu…'));
  assert.deepEqual((await rows(page)).sort(), ['Made by hand', 'Sample page']);

  await page.locator('#fileIn').setInputFiles([file('Third.zqu', zquOf({ manifest: { format: 'zq-universal', title: 'Third' } })), file('broken.zqu', 'not a zip')]);
  assert.equal(await alertText(page), 'Could not open broken.zqu: This is not an ZQ Universal file.');
  assert.equal(await toastSays(page, 'Added 1 of 2 files'), 'Added 1 of 2 files');
  assert.equal((await rows(page)).length, 3);
  assert.match(page.url(), /\/universal\/index\.html$/);
  await context.close();
});

test('files handed over: the shell\'s .zqu opens; the home page\'s .zqu and .docx: the page is added and the document list goes on', async () => {
  const sample = fs.readFileSync(SAMPLE);
  const { context, page } = await fresh(null, (c) => c.route(/\/incoming\//, (route) => route.fulfill({
    status: 200, contentType: 'application/octet-stream', body: sample,
  })));
  await offer(page, [{ name: 'Sample page.zqu', size: sample.length, mime: '', url: '/incoming/1/Sample%20page.zqu' }], '/universal/index.html');
  const id = await editorOpened(page);
  assert.equal((await readStore(page, 'zq-universal', 'docs'))[0].id, id);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('zq-office-incoming')), null);

  await page.goto(profiles.base + '/index.html');
  const word = path.join(CORPUS, 'docx/poi_56392_libreoffice.docx');
  await page.setInputFiles('#anyFile', [file('Trip.zqu', zquOf({ manifest: { format: 'zq-universal', title: 'Trip' } })), word]);
  await page.waitForURL(/\/doc\/editor\.html/, { timeout: 20000 });
  assert.deepEqual((await readStore(page, 'zq-universal', 'docs')).map((p) => p.name).sort(), ['Sample page', 'Trip']);

  // Nothing waiting is a .zqu: the list says nothing and the hand-off goes on.
  await offer(page, [{ name: 'Report.docx', url: '/incoming/3/Report.docx' }], '/universal/index.html');
  await page.waitForURL(/\/doc\//);
  await context.close();
});

test('the home page lists Universal pages, not the records inside them, and opens them here', async () => {
  const { context, page } = await profiles.fresh('/index.html', (c) => c.route(/\/universal\/editor\.html/, (route) => route.fulfill({ contentType: 'text/html', body: STAND_IN })));
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 5, null, { timeout: 15000 });
  await page.locator('#filters button[data-k="universal"]').click();
  assert.deepEqual(await page.locator('#list .row .name').allTextContents(), ['Sample page']);
  assert.match(await page.locator('#list .row .meta').innerText(), /^5 blocks · Today /);
  await page.locator('#list .row .name').click();
  assert.equal(await editorOpened(page), 'usample1');
  await context.close();
});

test('opening the list clears, after a moment, the page records and pictures no page has used for ten minutes', async () => {
  const { context, page } = await listPage({ samples: true });
  await page.evaluate(async (minute) => {
    const old = Date.now() - 11 * minute;
    const p = await ZQ.db.get('docs', 'usample1');
    // The presentation's block was removed from the page long ago, the document's just now.
    p.blocks = p.blocks.filter((b) => b.type !== 'slides');
    await ZQ.db.put('docs', p);
    await ZQ.db.of('doc').put('docs', { id: 'zqujustnow', name: 'Just made', updated: Date.now(), html: '' });
    await ZQ.db.put('assets', { k: 'aold', b64: 'AA==', mime: 'image/png', t: old });
    await ZQ.db.put('assets', { k: 'anew', b64: 'AA==', mime: 'image/png', t: Date.now() });
  }, MINUTE);
  const before = await counts(page);
  await backToList(page);
  await page.waitForTimeout(2500);
  const after = await counts(page);
  assert.deepEqual(Object.keys(before).filter((k) => before[k] !== after[k]).map((k) => [k, before[k] - after[k]]), [
    ['zq-universal/assets', 1], ['zq-slides/docs', 1], ['zq-slides/decks', 1],
  ]);
  assert.ok((await readStore(page, 'zq-writer', 'docs')).some((d) => d.id === 'zqujustnow'));
  assert.ok((await readStore(page, 'zq-slides', 'docs')).some((d) => d.id === 'dsample1deck'), 'one\'s own presentation stays');

  // Made by "?new=1", the list does not clear.
  await page.evaluate(async (minute) => {
    await ZQ.db.put('assets', { k: 'aold2', b64: 'AA==', mime: 'image/png', t: Date.now() - 11 * minute });
  }, MINUTE);
  await page.goto(profiles.base + '/universal/index.html?new=1');
  await editorOpened(page);
  await page.waitForTimeout(2000);
  assert.ok((await readStore(page, 'zq-universal', 'assets')).some((a) => a.k === 'aold2'));
  await context.close();
});

test('a package of ten thousand tiny entries opens in the page without freezing it', async () => {
  const { context, page } = await listPage();
  const junk = Array.from({ length: 10000 }, (_, i) => ({ name: `components/junk${i}/note.txt`, data: 'x' + i }));
  const docPart = (i) => JSON.stringify({ app: 'doc', docs: { id: 'd' + i, name: 'Part ' + i, html: '<p>' + i + '</p>' }, main: null });
  const parts = Array.from({ length: 300 }, (_, i) => ({ name: `components/b${i}/part.json`, data: docPart(i) }));
  const blocks = Array.from({ length: 300 }, (_, i) => ({ id: 'b' + i, type: 'doc', title: 'Doc ' + i, part: `components/b${i}/` }));
  const bytes = zquOf({ layout: { blocks }, entries: junk.concat(parts) });
  const result = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    let longest = 0;
    let last = performance.now();
    const watch = setInterval(() => {
      longest = Math.max(longest, performance.now() - last);
      last = performance.now();
    }, 10);
    const t0 = performance.now();
    const p = await ZQU.zqu.unpack(new File([bytes], 'many.zqu'), 'many');
    clearInterval(watch);
    return { ms: performance.now() - t0, longest, count: p.count };
  }, bytes.toString('base64'));
  assert.equal(result.count, 300);
  assert.ok(result.ms < 60000, `opened in ${result.ms.toFixed(0)} ms`);
  assert.ok(result.longest < 1000, `the page waited at most ${result.longest.toFixed(0)} ms between turns`);
  assert.equal((await readStore(page, 'zq-writer', 'docs')).length, 300);
  await context.close();
});

test('the program carries the sample page, which opens with its five blocks and a record for each editor', async () => {
  const { context, page } = await listPage();
  const got = await page.evaluate(async () => {
    const response = await fetch('/samples/Sample%20page.zqu');
    const p = await ZQU.zqu.unpack(await response.blob(), 'Sample page');
    const records = await Promise.all(p.blocks.filter((b) => b.ref).map((b) => ZQU.parts.collect(b.type, b.ref)));
    return {
      type: response.headers.get('content-type'),
      blocks: p.blocks.map((b) => b.type),
      records: records.map((r) => [r.app, r.docs.name, r.src.map((s) => s.k)]),
    };
  });
  assert.equal(got.type, 'application/octet-stream');
  assert.deepEqual(got.blocks, ['text', 'doc', 'sheets', 'slides', 'pdf']);
  assert.deepEqual(got.records, [
    ['doc', 'Library annual report', []], ['sheets', 'Sample budget', ['xsample1']],
    ['slides', 'Healthy habits talk', []], ['pdf', 'RE Zivare sample', ['ssample1']],
  ]);
  assert.ok(fs.readFileSync(SAMPLE).equals(Buffer.from(await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch('/samples/Sample%20page.zqu')).arrayBuffer());
    return Array.from(bytes);
  }))), 'the page table carries the file made from the sample bundle');
  await context.close();
});

test('the list in light and dark', async () => {
  fs.mkdirSync(SHOTS, { recursive: true });
  const { context, page } = await listPage({ samples: true });
  await page.evaluate(async () => {
    const now = Date.now();
    await ZQ.db.put('docs', { id: 'uempty', name: 'Ideas for the garden', updated: now - 86400000, blocks: [] });
    await ZQ.db.put('docs', { id: 'utrip', name: 'Trip to Lisbon', updated: now, blocks: [{ type: 'text' }, { type: 'image' }, { type: 'image' }, { type: 'pdf' }] });
    await ZQU.pageList.refresh();
  });
  const looks = {};
  for (const theme of ['light', 'dark']) {
    await page.evaluate((t) => ZQ.theme.set(t), theme);
    await page.waitForTimeout(200);
    await page.screenshot({ path: path.join(SHOTS, `list-${theme}.png`) });
    looks[theme] = await page.evaluate(() => {
      const lum = (c) => {
        const [r, g, b] = c.match(/\d+/g).map(Number);
        return (0.299 * r + 0.587 * g + 0.114 * b) / 255;
      };
      const name = document.querySelector('#list .row .name');
      return { page: lum(getComputedStyle(document.body).backgroundColor), text: lum(getComputedStyle(name).color) };
    });
  }
  assert.ok(looks.light.page > 0.8 && looks.light.text < 0.3, JSON.stringify(looks.light));
  assert.ok(looks.dark.page < 0.2 && looks.dark.text > 0.7, JSON.stringify(looks.dark));
  assert.deepEqual(await rows(page), ['Trip to Lisbon', 'Sample page', 'Ideas for the garden']);
  await context.close();
});
