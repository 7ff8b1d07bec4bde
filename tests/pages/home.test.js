'use strict';
// The home page in Chromium: samples of the first start, the list, search, filters, opening files,
// the shared settings and the panels.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, readStore } = require('./profile.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const SAMPLE_NAMES = ['Sample page', 'Library annual report', 'Sample budget', 'Healthy habits talk', 'RE Zivare sample'];
const DBS = ['zq-universal', 'zq-writer', 'zq-sheets', 'zq-slides', 'zq-pdf'];

const rowNames = (page) => page.locator('#list .row .name').allTextContents();

async function waitForRows(page, n) {
  await page.waitForFunction((count) => document.querySelectorAll('#list .row').length === count, n);
}

// A profile whose samples were already added, holding the given list records instead. With `listsStandIn`
// the editors' list pages only show their address, so files handed to them stay waiting for the test.
async function withRecords(records, { listsStandIn = false } = {}) {
  const { context, page } = await profiles.fresh(null, async (c) => {
    await c.addInitScript(() => localStorage.setItem('zq-samples', '1'));
    if (listsStandIn) {
      await c.route(/\/(doc|sheets|slides|pdf|universal)\/index\.html/, (route) => route.fulfill({
        contentType: 'text/html', body: '<!doctype html><meta charset="utf-8"><title>list</title><p>list</p>',
      }));
    }
  });
  await page.goto(profiles.base + '/index.html');
  await page.evaluate(async (list) => {
    for (const [app, rec] of list) await ZQ.db.of(app).put('docs', rec);
    await ZQ.home.refresh();
  }, records);
  return { context, page };
}

test('a fresh profile shows "No files yet", then the five samples but not the copies inside the sample page', async () => {
  let release;
  const held = new Promise((resolve) => (release = resolve));
  const { context, page } = await profiles.fresh('/index.html', (c) =>
    c.route('**/samples/seed.json', async (route) => {
      await held;
      await route.continue();
    }));
  await page.locator('#empty h3').waitFor();
  assert.equal(await page.locator('#empty h3').textContent(), 'No files yet');
  assert.match(await page.locator('#empty p').innerText(), /^Start a Universal page, a document, spreadsheet or presentation,\nor open a file or PDF from Files, Mail or WhatsApp\.$/);
  assert.equal(await page.locator('#secN').textContent(), '');
  release();

  await waitForRows(page, 5);
  assert.deepEqual((await rowNames(page)).sort(), [...SAMPLE_NAMES].sort());
  assert.equal(await page.locator('#empty').isHidden(), true);
  assert.equal(await page.locator('#secT').textContent(), 'Recent');
  assert.equal(await page.locator('#secN').textContent(), '· 5');
  assert.deepEqual(await page.locator('#filters .n').allTextContents(), ['5', '1', '1', '1', '1', '1']);
  assert.equal(await page.evaluate(() => localStorage.getItem('zq-samples')), '1');

  // The copies inside the sample page are stored but never listed; the bulky records sit in their own stores.
  const sheetDocs = await readStore(page, 'zq-sheets', 'docs');
  assert.deepEqual(sheetDocs.map((r) => r.id).sort(), ['dsample1sheet', 'zqusample1sheet']);
  assert.equal((await readStore(page, 'zq-sheets', 'books')).length, 2);
  assert.equal((await readStore(page, 'zq-sheets', 'src')).length, 1);
  assert.equal((await readStore(page, 'zq-pdf', 'edits')).length, 2);
  assert.equal((await readStore(page, 'zq-slides', 'decks')).length, 2);
  for (const r of sheetDocs) assert.equal(r.created, r.updated, 'samples are stamped with the time they were added');
  const info = await page.locator('#list .row .meta').allTextContents();
  assert.ok(info.some((t) => t.startsWith('5 blocks · Today ')), info.join('|'));
  assert.ok(info.some((t) => t.startsWith('1 sheet · ')), info.join('|'));
  assert.ok(info.some((t) => t.startsWith('3 pages · ')), info.join('|'));
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a deleted sample does not come back, and samples never replace what is there', async () => {
  const { context, page } = await profiles.fresh(null, (c) => c.addInitScript(() => {
    // The person's own record happens to share a sample's id before the samples are added.
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    const open = indexedDB.open('zq-slides', 1);
    open.onupgradeneeded = () => {
      for (const [name, key] of [['docs', 'id'], ['decks', 'k'], ['src', 'k'], ['kv', 'k']]) {
        open.result.createObjectStore(name, { keyPath: key });
      }
    };
    open.onsuccess = () => {
      open.result.transaction('docs', 'readwrite').objectStore('docs')
        .put({ id: 'dsample1deck', name: 'My own talk', created: 5, updated: 5 });
    };
  }));
  await page.goto(profiles.base + '/index.html');
  await waitForRows(page, 5);
  assert.ok((await rowNames(page)).includes('My own talk'));
  assert.ok(!(await rowNames(page)).includes('Healthy habits talk'));

  await page.evaluate(() => ZQ.db.of('doc').del('docs', 'dsample1doc'));
  await page.reload();
  await waitForRows(page, 4);
  await page.waitForTimeout(300);
  assert.equal(await page.locator('#list .row').count(), 4);
  assert.ok(!(await rowNames(page)).includes('Library annual report'));
  await context.close();
});

test('a sample bundle that cannot be fetched or written leaves the flag unset, keeping what was written', async () => {
  const cases = [
    { answer: { status: 500, body: '' }, written: [] },
    { answer: { status: 200, body: '{"v":1,' }, written: [] },
    {
      // The second record lacks its key, so writing stops there; the first stays.
      answer: { status: 200, body: JSON.stringify({ v: 1, doc: { docs: [{ id: 'dgood', name: 'Good' }, { name: 'No id' }] } }) },
      written: ['Good'],
    },
  ];
  for (const c of cases) {
    const { context, page } = await profiles.fresh('/index.html', (ctx) =>
      ctx.route('**/samples/seed.json', (route) => route.fulfill({ ...c.answer, contentType: 'application/json' })));
    await page.waitForFunction(() => window.ZQ && ZQ.home);
    await page.waitForTimeout(400);
    assert.equal(await page.evaluate(() => localStorage.getItem('zq-samples')), null, c.answer.body);
    assert.deepEqual(await rowNames(page), c.written, c.answer.body);
    await context.unroute('**/samples/seed.json');
    await page.reload();
    await page.waitForFunction(() => localStorage.getItem('zq-samples') === '1');
    await waitForRows(page, 5 + c.written.length);
    await context.close();
  }
});

test('bundle members and stores outside the database table are left alone', async () => {
  const seed = { v: 1, calendar: { docs: [{ id: 'dcal', name: 'Cal' }] }, doc: { docs: [{ id: 'dok', name: 'Kept' }], books: [{ k: 'x' }] } };
  const { context, page } = await profiles.fresh('/index.html', (ctx) =>
    ctx.route('**/samples/seed.json', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(seed) })));
  await waitForRows(page, 1);
  assert.deepEqual(await rowNames(page), ['Kept']);
  assert.equal(await page.evaluate(() => localStorage.getItem('zq-samples')), '1');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('search puts name matches first, finds words apart and counts a phrase', async () => {
  const { context, page } = await withRecords([
    ['doc', { id: 'dmention', name: 'Notes', updated: 900, html: '<p>We need a budget for the trip. The budget is tight; budget again.</p>' }],
    ['sheets', { id: 'dbudget', name: 'Budget', updated: 100, text: 'rent food' }],
    ['pdf', { id: 'dapart', name: 'Letter', updated: 500, pages: 2, text: 'the quick brown fox jumps over the lazy dog' }],
    ['slides', { id: 'dother', name: 'Talk', updated: 800, slides: 3, text: 'nothing here' }],
  ]);
  await waitForRows(page, 4);

  await page.fill('#q', 'budget');
  await waitForRows(page, 2);
  assert.deepEqual(await rowNames(page), ['Budget', 'Notes']);
  assert.equal(await page.locator('#secT').textContent(), 'Results');
  assert.equal(await page.locator('#secN').textContent(), '· 2');
  assert.equal(await page.locator('#list .row').nth(0).locator('.name mark').textContent(), 'Budget');
  assert.match(await page.locator('#list .row').nth(1).locator('.meta').textContent(), / · 3 matches$/);
  assert.equal(await page.locator('#list .row').nth(1).locator('.snip mark').count(), 3);

  await page.fill('#q', '  fox   dog ');
  await waitForRows(page, 1);
  assert.deepEqual(await rowNames(page), ['Letter']);
  const meta = await page.locator('#list .row .meta').textContent();
  assert.doesNotMatch(meta, /match/, 'words found apart have no count');
  assert.match(meta, /^2 pages · /);
  assert.deepEqual(await page.locator('#list .snip mark').allTextContents(), ['fox', 'dog']);

  await page.fill('#q', 'lazy dog');
  await waitForRows(page, 1);
  assert.match(await page.locator('#list .row .meta').textContent(), / · 1 match$/);

  await page.fill('#q', 'zebra <b>');
  await page.locator('#empty .none').waitFor();
  assert.equal(await page.locator('#empty').textContent(), 'Nothing matches “zebra <b>”.');
  assert.equal(await page.locator('#secN').textContent(), '');

  await page.fill('#q', '');
  await waitForRows(page, 4);
  assert.deepEqual(await rowNames(page), ['Notes', 'Talk', 'Letter', 'Budget'], 'newest first without a search');
  await context.close();
});

test('filters count, narrow the list, link to the editor list and last through a reload', async () => {
  const { context, page } = await withRecords([
    ['doc', { id: 'd1', name: 'One', updated: 3 }],
    ['doc', { id: 'd2', name: 'Two', updated: 2 }],
    ['universal', { id: 'u1', name: 'Board', updated: 1, count: 0 }],
    ['doc', { id: 'zqu1', name: 'Inside a page', updated: 4 }],
  ]);
  await waitForRows(page, 3);
  assert.deepEqual(await page.locator('#filters .n').allTextContents(), ['3', '1', '2', '', '', '']);
  assert.equal(await page.locator('#manage').isHidden(), true);

  const cases = [
    { k: 'pdf', title: 'PDFs', manage: 'Manage pdfs ›', href: 'pdf/index.html', rows: [],
      empty: ['No PDFs yet', 'Tap Open a file above, or share a PDF to RE Zivare.'] },
    { k: 'doc', title: 'Documents', manage: 'Manage documents ›', href: 'doc/index.html', rows: ['One', 'Two'] },
    { k: 'sheets', title: 'Spreadsheets', manage: 'Manage spreadsheets ›', href: 'sheets/index.html', rows: [],
      empty: ['No spreadsheets yet', 'Tap New spreadsheet above to start one.'] },
    { k: 'universal', title: 'Universal pages', manage: 'Manage universal pages ›', href: 'universal/index.html', rows: ['Board'] },
  ];
  for (const c of cases) {
    await page.click(`#filters button[data-k="${c.k}"]`);
    assert.equal(await page.locator('#secT').textContent(), c.title);
    assert.equal(await page.locator('#manage').textContent(), c.manage);
    assert.equal(await page.locator('#manage').getAttribute('href'), c.href);
    assert.deepEqual(await rowNames(page), c.rows);
    assert.equal(await page.locator(`#filters button[data-k="${c.k}"]`).getAttribute('aria-pressed'), 'true');
    if (c.empty) assert.deepEqual([await page.locator('#empty h3').textContent(), await page.locator('#empty p').textContent()], c.empty);
    else assert.equal(await page.locator('#secN').textContent(), '· ' + c.rows.length);
  }
  assert.match(await page.locator('#list .meta').textContent(), /^Empty page · /);

  await page.reload();
  await waitForRows(page, 1);
  assert.equal(await page.locator('#secT').textContent(), 'Universal pages');
  await page.click('#filters button[data-k="all"]');
  assert.equal(await page.locator('#manage').isHidden(), true);
  await page.evaluate(() => sessionStorage.setItem('zq-office-filter', 'calendar'));
  await page.reload();
  await waitForRows(page, 3);
  assert.equal(await page.locator('#secT').textContent(), 'Recent', 'an unknown filter counts as all');

  await page.click('#filters button[data-k="pdf"]');
  await page.click('#manage');
  await page.waitForURL(/\/pdf\/index\.html$/);
  await context.close();
});

test('rows open their editor; More offers Open and the editor list', async () => {
  const { context, page } = await withRecords([['sheets', { id: 'd a/1', name: 'Q1 <plan>', updated: 1, sheets: 2 }]]);
  await waitForRows(page, 1);
  assert.equal(await page.locator('#list .name').textContent(), 'Q1 <plan>');
  await page.click('#list .more');
  const panel = page.locator('.sheet');
  assert.equal(await panel.locator('.hd b').textContent(), 'Q1 <plan>');
  assert.deepEqual(await panel.locator('.ft button').allTextContents(), ['Open', 'Share, Rename or Delete…']);
  assert.equal(await panel.locator('.note').textContent(),
    'Sharing, saving to Files, renaming, duplicating and deleting are in the Spreadsheets list.');
  await page.keyboard.press('Escape');
  assert.equal(await panel.count(), 0, 'Escape closes the panel');

  await page.click('#list .more');
  await page.click('.sheet .ft button:has-text("Share, Rename or Delete…")');
  await page.waitForURL(/\/sheets\/index\.html$/);
  await page.goto(profiles.base + '/index.html');
  await waitForRows(page, 1);
  await page.click('#list .name');
  await page.waitForURL(/\/sheets\/editor\.html\?id=d%20a%2F1$/);
  await context.close();
});

test('the menu command "new" opens the New panel with a link per editor', async () => {
  const { context, page } = await withRecords([]);
  await page.evaluate(() => window.zqCommand('print'));
  assert.equal(await page.locator('.sheet').count(), 0, 'other commands are ignored');
  await page.evaluate(() => window.zqCommand('new'));
  const links = page.locator('.sheet .picks a');
  assert.deepEqual(await links.locator('span').allTextContents(), ['New Universal page', 'New document', 'New spreadsheet',
    'New presentation', 'New PDF (merge, pictures, blank)']);
  assert.deepEqual(await links.evaluateAll((as) => as.map((a) => a.getAttribute('href'))), ['universal/index.html?new=1',
    'doc/index.html?new=1', 'sheets/index.html?new=1', 'slides/index.html?new=1', 'pdf/index.html?new=1']);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('href')), 'universal/index.html?new=1');
  await page.mouse.click(5, 5);
  assert.equal(await page.locator('.sheet').count(), 0, 'a click on the backdrop closes it');
  await context.close();
});

test('opening files: older formats are refused with a message; the others are handed to their editor', async () => {
  const { context, page } = await withRecords([], { listsStandIn: true });
  const file = (name) => ({ name, mimeType: 'application/octet-stream', buffer: Buffer.from('bytes of ' + name) });

  await page.setInputFiles('#anyFile', [file('old.doc')]);
  assert.match(await page.locator('.sheet .msg').textContent(), /^Tarvel opens Universal pages \(\.zqu\), Word \(\.docx\).*For an older \.doc, \.xls or \.ppt file, save it in the newer format first\.$/);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('zq-office-incoming')), null);
  await page.click('.sheet .ft button');
  assert.equal(await page.evaluate(() => document.getElementById('anyFile').value), '', 'the chooser is emptied');

  await page.setInputFiles('#anyFile', [file('Report.DOCX'), file('old.doc'), file('data.csv')]);
  assert.equal(await page.locator('.sheet .msg').textContent(), '1 file isn’t a kind Tarvel opens (for an older .doc, .xls or .ppt file, save it in the newer format first). The others open now.');
  await page.click('.sheet .ft button');
  await page.waitForURL(/\/doc\/index\.html$/);
  const waiting = JSON.parse(await page.evaluate(() => sessionStorage.getItem('zq-office-incoming')));
  assert.deepEqual(waiting.map((e) => [e.name, e.size, typeof e.idb]), [['Report.DOCX', 20, 'string'], ['data.csv', 17, 'string']]);
  const kept = await page.evaluate((key) => new Promise((resolve) => {
    const open = indexedDB.open('zq-handoff', 1);
    open.onsuccess = () => {
      const get = open.result.transaction('files').objectStore('files').get(key);
      get.onsuccess = () => get.result.text().then((text) => resolve([get.result.name, text]));
    };
  }), waiting[1].idb);
  assert.deepEqual(kept, ['data.csv', 'bytes of data.csv']);
  await context.close();
});

test('files dropped on the home page are handed to their editor like chosen ones', async () => {
  const { context, page } = await withRecords([], { listsStandIn: true });
  const taken = await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(['a,b\n1,2\n'], 'dropped.csv'));
    const drop = new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true });
    document.body.dispatchEvent(drop);
    return drop.defaultPrevented;
  });
  assert.equal(taken, true, 'the web view does not open the file itself');
  await page.waitForURL(/\/sheets\/index\.html$/);
  const waiting = JSON.parse(await page.evaluate(() => sessionStorage.getItem('zq-office-incoming')));
  assert.deepEqual(waiting.map((e) => e.name), ['dropped.csv']);
  await context.close();
});

test('settings reach all five databases even when one cannot be opened; reading uses the documents database', async () => {
  const { context, page } = await profiles.fresh(null, (c) => c.addInitScript(() => localStorage.setItem('zq-samples', '1')));
  // A newer version of the presentations database cannot be opened at version 1.
  await page.goto(profiles.base + '/js/store.js');
  await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('zq-slides', 2);
    open.onupgradeneeded = () => open.result.createObjectStore('kv', { keyPath: 'k' });
    open.onsuccess = () => { open.result.close(); resolve(); };
  }));
  await page.goto(profiles.base + '/index.html');
  await page.locator('#empty h3').waitFor();

  await page.click('#bSettings');
  const panel = page.locator('.sheet');
  assert.equal(await panel.locator('.hd b').textContent(), 'Settings');
  assert.deepEqual(await panel.locator('h4').allTextContents(), ['Appearance', 'Saving']);
  assert.equal(await panel.locator('#setTheme .on').textContent(), 'Automatic');
  await page.waitForFunction(() => document.querySelector('#setSave .on'));
  assert.equal(await panel.locator('#setSave .on').textContent(), 'Ask when closing');
  await panel.locator('#setTheme button', { hasText: 'Dark' }).click();
  await panel.locator('#setSave button', { hasText: 'Autosave' }).click();
  assert.equal(await panel.locator('#setTheme .on').textContent(), 'Dark');
  assert.equal(await panel.locator('#setSave .on').textContent(), 'Autosave');
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('zq-theme')), 'dark');

  await page.waitForTimeout(300);
  for (const db of DBS) {
    const kv = await readStore(page, db, 'kv');
    const stored = db === 'zq-slides' ? [] : [{ k: 'autosave', v: true }, { k: 'theme', v: 'dark' }];
    assert.deepEqual((kv || []).sort((a, b) => a.k.localeCompare(b.k)), stored, db);
  }

  // The documents database holds the value the home page reads back.
  await page.evaluate(() => ZQ.db.of('doc').put('kv', { k: 'autosave', v: false }));
  await panel.locator('.ft button', { hasText: 'Done' }).click();
  await page.click('#bSettings');
  await page.waitForFunction(() => document.querySelector('#setSave .on'));
  assert.equal(await page.locator('#setSave .on').textContent(), 'Ask when closing');
  await context.close();
});

test('a database held by another page leaves the list and the settings of the others working', async () => {
  const { context, page } = await profiles.fresh(null, (c) => c.addInitScript(() => localStorage.setItem('zq-samples', '1')));
  await page.goto(profiles.base + '/js/store.js');
  // Another page creates the spreadsheet database and never finishes doing so.
  await page.evaluate(() => {
    const open = indexedDB.open('zq-sheets', 1);
    open.onupgradeneeded = () => {
      const store = open.result.createObjectStore('kv', { keyPath: 'k' });
      const spin = () => { store.get('x').onsuccess = spin; };
      spin();
    };
  });
  const home = await context.newPage();
  await home.goto(profiles.base + '/index.html');
  await home.evaluate(() => ZQ.db.of('doc').put('docs', { id: 'd1', name: 'Still listed', updated: 1 }));
  await home.evaluate(() => ZQ.home.refresh());
  await home.waitForFunction(() => document.querySelectorAll('#list .row').length === 1, null, { timeout: 8000 });
  await home.evaluate(() => ZQ.theme.set('light'));
  for (const db of DBS.filter((d) => d !== 'zq-sheets')) {
    assert.deepEqual(await readStore(home, db, 'kv'), [{ k: 'theme', v: 'light' }], db);
  }
  await context.close();
});

test('the list is read again when the page becomes visible or is shown anew', async () => {
  const { context, page } = await withRecords([['doc', { id: 'd1', name: 'First', updated: 1 }]]);
  await waitForRows(page, 1);
  await page.evaluate(() => ZQ.db.of('pdf').put('docs', { id: 'd2', name: 'Made elsewhere', updated: 2, pages: 1 }));
  await page.waitForTimeout(100);
  assert.equal(await page.locator('#list .row').count(), 1, 'nothing is read on its own');
  await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  await waitForRows(page, 2);
  await page.evaluate(() => ZQ.db.of('doc').del('docs', 'd1'));
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true })));
  await waitForRows(page, 1);
  assert.deepEqual(await rowNames(page), ['Made elsewhere']);
  await context.close();
});
