'use strict';
// The shared page services as an editor page loads them from its own folder: record store, appearance,
// pinch zoom, downloads, notices and dialogs.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, storeNames } = require('./profile.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const EDITOR_SCRIPTS = ['js/store.js', 'js/native.js', 'js/ui.js'];

// A fresh profile with a test page in an editor folder that loads that folder's copies of the scripts.
async function editorPage(folder, setup) {
  const sitePath = `/${folder}/test.html`;
  const { context, page } = await profiles.fresh(null, async (c) => {
    await profiles.pageWith(c, sitePath, EDITOR_SCRIPTS);
    if (setup) await setup(c);
  });
  await page.goto(profiles.base + sitePath);
  return { context, page };
}

test('the first page to open an editor database creates all of its stores', async () => {
  const { context, page } = await editorPage('sheets');
  assert.equal(await page.evaluate(() => ZQ.app), 'sheets');
  assert.equal(await page.evaluate(() => ZQ.kv.get('autosave', false)), false);
  assert.deepEqual(await storeNames(page, 'zq-sheets'), ['books', 'docs', 'kv', 'src']);
  assert.equal(await page.evaluate(() => ZQ.kv.set('autosave', true)), true);
  assert.equal(await page.evaluate(() => ZQ.kv.get('autosave', false)), true);

  // The home page, opening every database first, creates every store of each.
  const home = await profiles.fresh('/index.html');
  await home.page.locator('#empty h3, #list .row').first().waitFor();
  const expected = { 'zq-universal': ['assets', 'docs', 'kv'], 'zq-writer': ['docs', 'kv'],
    'zq-sheets': ['books', 'docs', 'kv', 'src'], 'zq-slides': ['decks', 'docs', 'kv', 'src'], 'zq-pdf': ['docs', 'edits', 'kv', 'src'] };
  for (const [db, stores] of Object.entries(expected)) assert.deepEqual(await storeNames(home.page, db), stores, db);
  await home.context.close();
  await context.close();
});

test('list records: stamped on save, listed newest first, removed alone', async () => {
  const { context, page } = await editorPage('doc');
  const result = await page.evaluate(async () => {
    const first = await ZQ.docs.save({ id: ZQ.docs.uid(), name: 'First' });
    const stampedTogether = first.created === first.updated;
    const created = first.created;
    await new Promise((r) => setTimeout(r, 15));
    const second = await ZQ.docs.save({ id: ZQ.docs.uid(), name: 'Second' });
    await new Promise((r) => setTimeout(r, 15));
    await ZQ.docs.save(first);
    const again = await ZQ.docs.get(first.id);
    const order = (await ZQ.docs.list()).map((r) => r.name);
    await ZQ.docs.remove(second.id);
    return {
      stampedTogether,
      createdKept: again.created === created,
      updatedMoved: again.updated > created,
      order,
      left: (await ZQ.docs.list()).map((r) => r.name),
      missing: await ZQ.docs.get(second.id),
      all: (await ZQ.db.all('docs')).length,
    };
  });
  assert.deepEqual(result, { stampedTogether: true, createdKept: true, updatedMoved: true, order: ['First', 'Second'],
    left: ['First'], missing: undefined, all: 1 });
  await context.close();
});

test('store failures reject the operation: a record without its key, an unknown store, a database that will not open', async () => {
  const { context, page } = await editorPage('pdf');
  const errors = await page.evaluate(async () => {
    const name = (p) => p.then(() => 'resolved', (e) => e.name);
    return [await name(ZQ.db.put('docs', { name: 'no id' })), await name(ZQ.db.get('books', 'x')),
      await name(ZQ.db.put('kv', { k: 'fine', v: 1 }))];
  });
  assert.deepEqual(errors, ['DataError', 'NotFoundError', 'resolved']);
  await context.close();

  const blocked = await editorPage('slides', (c) => c.addInitScript(() => {
    if (location.pathname !== '/slides/test.html' || sessionStorage.getItem('made')) return;
    sessionStorage.setItem('made', '1');
    indexedDB.open('zq-slides', 3).onsuccess = (e) => e.target.result.close();
  }));
  await blocked.page.waitForTimeout(200);
  await blocked.page.reload();
  const failures = await blocked.page.evaluate(async () => {
    const name = (p) => p.then(() => 'resolved', (e) => e.name);
    return [await name(ZQ.kv.get('theme', 'auto')), await name(ZQ.docs.list())];
  });
  assert.deepEqual(failures, ['VersionError', 'VersionError']);
  await blocked.context.close();
});

test('appearance: chosen, kept locally and in the database, applied before the page draws, following the system on auto', async () => {
  const { context, page } = await editorPage('doc');
  const events = await page.evaluate(async () => {
    const seen = [];
    document.addEventListener('zq-theme', (e) => seen.push(e.detail));
    await ZQ.theme.set('dark');
    await ZQ.theme.set('sepia');
    await ZQ.theme.set('light');
    return seen;
  });
  assert.deepEqual(events, [{ dark: true, choice: 'dark' }, { dark: false, choice: 'auto' }, { dark: false, choice: 'light' }]);
  assert.equal(await page.evaluate(() => ZQ.kv.get('theme')), 'light');

  // The database wins over the local copy, which then follows it.
  await page.evaluate(() => ZQ.kv.set('theme', 'dark'));
  await page.reload();
  assert.equal(await page.evaluate(() => window.darkBeforeBody), false, 'the local copy said light');
  assert.equal(await page.evaluate(() => ZQ.theme.sync()), 'dark');
  assert.equal(await page.evaluate(() => [document.documentElement.className, localStorage.getItem('zq-theme')].join()), 'dark,dark');
  await page.reload();
  assert.equal(await page.evaluate(() => window.darkBeforeBody), true, 'dark from the head, before the body is drawn');

  // Automatic follows the system at once; a fixed choice does not.
  await page.evaluate(() => ZQ.theme.set('auto'));
  const isDark = () => page.evaluate(() => document.documentElement.classList.contains('dark'));
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.waitForFunction(() => document.documentElement.classList.contains('dark'), null, { timeout: 2000 });
  await page.emulateMedia({ colorScheme: 'light' });
  await page.waitForFunction(() => !document.documentElement.classList.contains('dark'), null, { timeout: 2000 });
  await page.evaluate(() => ZQ.theme.set('light'));
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.waitForTimeout(100);
  assert.equal(await isDark(), false);
  await context.close();
});

test('Ctrl + wheel never zooms the page; over a pinch element it becomes zoom steps of that element', async () => {
  const { context, page } = await editorPage('slides');
  await page.evaluate(() => {
    window.calls = [];
    window.refuse = false;
    window.gesture = ZQ.pinch(document.getElementById('zoomer'), {
      begin: (x, y) => (window.calls.push(['begin', x, y]), !window.refuse),
      move: (ratio) => window.calls.push(['move', ratio]),
      end: (ratio) => window.calls.push(['end', ratio]),
    });
    window.pagePrevented = null;
    window.addEventListener('wheel', (e) => (window.pagePrevented = e.defaultPrevented));
  });
  await page.mouse.move(600, 600);  // outside the element
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -100);
  await page.waitForFunction(() => window.pagePrevented !== null);
  assert.equal(await page.evaluate(() => window.pagePrevented), true, 'the page as a whole never zooms');
  assert.deepEqual(await page.evaluate(() => window.calls), []);

  await page.mouse.move(100, 100);  // over the element
  await page.mouse.wheel(0, -100);  // clamped to 25 pixels: e^0.2
  await page.mouse.wheel(0, 10);    // e^-0.08
  assert.equal(await page.evaluate(() => window.gesture.active), true);
  await page.waitForFunction(() => window.calls.some((c) => c[0] === 'end'));
  const calls = await page.evaluate(() => window.calls);
  assert.deepEqual(calls.map((c) => c[0]), ['begin', 'move', 'move', 'end']);
  assert.deepEqual(calls[0].slice(1), [100, 100]);
  assert.ok(Math.abs(calls[1][1] - Math.exp(0.2)) < 1e-9, String(calls[1][1]));
  assert.ok(Math.abs(calls[3][1] - Math.exp(0.12)) < 1e-9, String(calls[3][1]));
  assert.equal(await page.evaluate(() => window.gesture.active), false);

  await page.evaluate(() => { window.calls = []; window.refuse = true; });
  await page.mouse.wheel(0, -50);
  await page.waitForTimeout(300);
  assert.deepEqual((await page.evaluate(() => window.calls)).map((c) => c[0]), ['begin'], 'a refused gesture goes no further');
  await page.keyboard.up('Control');
  await context.close();
});

test('files leave as downloads under their names', async () => {
  const { context, page } = await editorPage('pdf');
  const cases = [
    ['saveFile', "new Blob(['a,b'], { type: 'text/csv' }), 'Budget.csv'", 'Budget.csv', 'Downloaded Budget.csv'],
    ['shareFile', "new Blob(['x']), 'Q1_ plan.docx', 'Q1: plan'", 'Q1_ plan.docx', 'downloaded'],
    ['printPdf', "new Blob(['%PDF-1.4']), ''", 'Document.pdf', undefined],
    ['printPdf', "new Blob(['%PDF-1.4']), 'Minutes'", 'Minutes.pdf', undefined],
  ];
  for (const [op, args, name, result] of cases) {
    const [download, answer] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(`ZQ.native.${op}(${args})`),
    ]);
    assert.equal(download.suggestedFilename(), name, op);
    assert.equal(answer, result, op);
  }
  assert.equal(await page.evaluate(() => document.querySelectorAll('a[download]').length), 0, 'the anchors are removed');
  const other = await page.evaluate(async () => [
    await ZQ.native.makePdf({}).catch((e) => e.message),
    await ZQ.native.version(),
    await ZQ.native.windows.available(),
    await ZQ.native.blobToBase64(new Blob(['Tarvel'])),
  ]);
  assert.deepEqual(other, ['Unknown call: pdf', '', false, 'VGFydmVs']);
  await context.close();
});

test('incoming files: served ones are fetched, a missing one fails with its name', async () => {
  const { context, page } = await editorPage('doc', (c) =>
    c.route('**/incoming/1/notes.txt', (route) => route.fulfill({ status: 200, contentType: 'text/plain', body: 'hello' })));
  const files = await page.evaluate(async () => {
    const got = await ZQ.native.incoming.toFiles([{ name: 'notes.txt', mime: '', url: '/incoming/1/notes.txt' }]);
    return Promise.all(got.map(async (f) => [f.name, f.type, await f.text()]));
  });
  assert.deepEqual(files, [['notes.txt', 'text/plain', 'hello']]);
  const failure = await page.evaluate(() =>
    ZQ.native.incoming.toFiles([{ name: 'gone.docx', url: '/incoming/9/gone.docx' }]).catch((e) => e.message));
  assert.equal(failure, 'Could not read gone.docx');
  await page.evaluate(() => sessionStorage.setItem('zq-office-incoming', '{"name":"one.docx","url":"/incoming/2/one.docx"}'));
  assert.deepEqual(await page.evaluate(() => ZQ.native.incoming.pending()), [{ name: 'one.docx', url: '/incoming/2/one.docx' }]);
  assert.equal(await page.evaluate(() => ZQ.native.incoming.clear()), 0);
  assert.deepEqual(await page.evaluate(() => ZQ.native.incoming.pending()), []);
  await context.close();
});

test('a notice shows at the bottom, is replaced by the next one and fades after its time', async () => {
  const { context, page } = await editorPage('sheets');
  await page.evaluate(() => ZQ.toast('Saved'));
  const toast = page.locator('#zqToast');
  assert.equal(await toast.textContent(), 'Saved');
  const box = await toast.boundingBox();
  assert.ok(Math.abs(900 - (box.y + box.height) - 84) < 2, ' 84 px above the bottom edge');
  await page.evaluate(() => ZQ.toast('<b>Second</b>', 300));
  assert.equal(await toast.textContent(), '<b>Second</b>', 'shown as text');
  assert.equal(await page.locator('#zqToast').count(), 1);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('zqToast')).opacity === '0');
  await context.close();
});

test('dialogs resolve to what was chosen, and to nothing when closed', async () => {
  const { context, page } = await editorPage('doc');
  const answer = (script) => page.evaluate(`window.answer = ${script}; undefined`);
  const result = () => page.evaluate('window.answer');

  await answer("ZQ.ui.confirm('Delete?', 'It goes <now>', 'Delete', true)");
  assert.equal(await page.locator('.sheet .msg').textContent(), 'It goes <now>');
  assert.deepEqual(await page.locator('.sheet .ft button').evaluateAll((bs) => bs.map((b) => [b.textContent, b.className])),
    [['Cancel', 'btn'], ['Delete', 'btn danger']]);
  await page.click('.sheet .ft .danger');
  assert.equal(await result(), true);
  await answer("ZQ.ui.confirm('Delete?', 'x')");
  await page.click('.sheet [data-x]');
  assert.equal(await result(), false);

  await answer("ZQ.ui.choose('Kind', 'Pick one', [{ k: 'a', t: 'Apple' }, { k: 'b', t: 'Banana', cls: 'primary' }])");
  await page.click('.sheet .ft button:has-text("Banana")');
  assert.equal(await result(), 'b');
  await answer("ZQ.ui.choose('Kind', 'Pick one', [{ k: 'a', t: 'Apple' }])");
  await page.mouse.click(3, 3);
  assert.equal(await result(), null, 'a click on the backdrop closes');

  await answer(`ZQ.ui.form({ title: 'Rename', fields: [{ k: 'name', label: 'Name', value: 'Old' },
    { k: 'size', type: 'select', options: [['a4', 'A4'], 'Letter'], value: 'Letter' }, { k: 'note', type: 'textarea' }] })`);
  await page.waitForFunction(() => document.activeElement && document.activeElement.name === 'name');
  await page.keyboard.press('End');
  await page.keyboard.type(' name');
  await page.keyboard.press('Enter');
  assert.deepEqual(await result(), { name: 'Old name', size: 'Letter', note: '' });
  // A field chosen at once keeps the keyboard when the panel's own first focus comes.
  await answer(`ZQ.ui.form({ title: 'Two', fields: [{ k: 'a' }, { k: 'b' }] })`);
  await page.evaluate(() => document.querySelector('.sheet [name="b"]').focus());
  await page.waitForTimeout(150);
  assert.equal(await page.evaluate(() => document.activeElement.name), 'b');
  await page.keyboard.press('Escape');
  await page.evaluate(() => ZQ.ui.closeTop());
  await answer("ZQ.ui.form({ title: 'Rename', fields: [{ k: 'name' }] })");
  assert.equal(await page.evaluate(() => ZQ.ui.closeTop()), true);
  assert.equal(await result(), null);
  assert.equal(await page.evaluate(() => ZQ.ui.closeTop()), false);

  // A cancelled action is not reported; another failure is, as a plain sentence.
  await page.evaluate(() => ZQ.ui.fail(new Error('The user cancelled'), 'Could not save: '));
  assert.equal(await page.locator('.sheet').count(), 0);
  await page.evaluate(() => { ZQ.ui.fail(new Error('disk full'), 'Could not save: '); });
  assert.equal(await page.locator('.sheet .msg').textContent(), 'Could not save: disk full');
  await context.close();
});
