'use strict';
// Files handed between pages in Chromium: the home page and the shell leave a waiting list, each editor's
// list page takes its own files and sends the person on to the editor of the next one.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles } = require('./profile.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const KEY = 'zq-office-incoming';

// A list page for every editor folder: it takes the files of its kind the way the real list pages do and
// writes down what it received (editor, name, type, text, whether more were waiting) in localStorage.
// localStorage "openDelay" slows the import down; "openFails" makes it fail.
const LIST_PAGE = `<!doctype html><html><head><meta charset="utf-8"><title>list</title>
<link rel="stylesheet" href="/css/app.css"></head><body>
<script src="js/store.js"></script><script src="../js/handoff.js"></script>
<script src="js/native.js"></script><script src="js/ui.js"></script>
<script>
  window.round = ZQ.handoff.take({
    accepts: (name) => ZQ.handoff.kindOf(name) === ZQ.handoff.here(),
    open: async (files, more) => {
      await new Promise((r) => setTimeout(r, Number(localStorage.getItem('openDelay') || 0)));
      if (localStorage.getItem('openFails')) throw new Error('Could not open ' + files[0].name + ': broken');
      const log = JSON.parse(localStorage.getItem('taken') || '[]');
      for (const f of files) log.push([ZQ.handoff.here(), f.name, f.type, await f.text(), more]);
      localStorage.setItem('taken', JSON.stringify(log));
    },
    refuse: 'Nothing here opens these files.',
  });
</script></body></html>`;

// A fresh profile whose samples were already added, the test list pages in every editor folder, and
// `served` ({path: [bytes, type]}) answering under "/incoming/" the way the shell offers files.
async function fresh(served = {}) {
  return profiles.fresh(null, async (context) => {
    await context.addInitScript(() => localStorage.setItem('zq-samples', '1'));
    await context.route(profiles.base + '/*/index.html', (route) =>
      route.fulfill({ contentType: 'text/html', body: LIST_PAGE }));
    await context.route(profiles.base + '/incoming/**', (route) => {
      const path = decodeURIComponent(new URL(route.request().url()).pathname);
      const file = served[path];
      if (!file) return route.fulfill({ status: 404, contentType: 'application/json', body: '{"ok":false}' });
      return route.fulfill({ status: 200, contentType: file[1], body: file[0] });
    });
  });
}

const taken = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('taken') || '[]'));
const waiting = (page) => page.evaluate((k) => JSON.parse(sessionStorage.getItem(k)), KEY);
// The names of the files kept in the hand-off database.
const keptNames = (page) => page.evaluate(() => new Promise((resolve) => {
  const open = indexedDB.open('zq-handoff', 1);
  open.onsuccess = () => {
    const all = open.result.transaction('files').objectStore('files').getAll();
    all.onsuccess = () => {
      open.result.close();
      resolve(all.result.map((f) => f.name).sort());
    };
  };
}));

// Writes a waiting list as the shell does, then goes to the list page it names.
async function offer(page, list, target) {
  await page.goto(profiles.base + '/js/store.js');
  await page.evaluate(([k, text]) => sessionStorage.setItem(k, text), [KEY, JSON.stringify(list)]);
  await page.goto(profiles.base + target);
}

async function roundOf(page) {
  return page.evaluate(() => window.round);
}

test('files of two kinds chosen on the home page arrive in order, each kind in its own list', async () => {
  const { context, page } = await fresh();
  await page.goto(profiles.base + '/index.html');
  const file = (name, text, mimeType = 'application/octet-stream') => ({ name, mimeType, buffer: Buffer.from(text) });
  await page.setInputFiles('#anyFile', [file('a.pdf', 'first pdf', 'application/pdf'), file('b.docx', 'the doc'),
    file('c.PDF', 'second pdf')]);
  await page.waitForURL(/\/doc\/index\.html$/);
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('taken') || '[]').length === 3);
  assert.deepEqual(await taken(page), [
    ['pdf', 'a.pdf', 'application/pdf', 'first pdf', true],
    ['pdf', 'c.PDF', 'application/octet-stream', 'second pdf', true],
    ['doc', 'b.docx', 'application/octet-stream', 'the doc', false],
  ]);
  assert.deepEqual(await roundOf(page), { taken: 1, left: 0, moved: false });
  assert.equal(await waiting(page), null);

  // The document list stays and forgets its file 2 s later; the PDF list moved on before it could, so
  // its files wait until the next files are given on the home page.
  await page.waitForTimeout(2400);
  assert.deepEqual(await keptNames(page), ['a.pdf', 'c.PDF']);
  await page.goto(profiles.base + '/index.html');
  await page.setInputFiles('#anyFile', [file('d.csv', 'x,y')]);
  await page.waitForURL(/\/sheets\/index\.html$/);
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('taken') || '[]').length === 4);
  assert.deepEqual(await keptNames(page), ['d.csv']);
  await context.close();
});

test('files offered by the shell are fetched from their addresses and passed on to the next editor', async () => {
  const { context, page } = await fresh({
    '/incoming/1/Budget.XLSX': ['xlsx bytes', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'],
    '/incoming/2/Notes.txt': ['some notes', 'text/plain; charset=utf-8'],
    '/incoming/3/My data.csv': ['a,b', 'text/csv'],
  });
  await offer(page, [
    { name: 'Budget.XLSX', size: 10, mime: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
      url: '/incoming/1/Budget%2EXLSX' },
    { name: 'Notes.txt', size: 10, mime: 'text/plain; charset=utf-8', url: '/incoming/2/Notes%2Etxt' },
    { name: 'My data.csv', size: 3, mime: '', url: '/incoming/3/My%20data%2Ecsv' },
  ], '/sheets/index.html');
  await page.waitForURL(/\/doc\/index\.html$/);
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('taken') || '[]').length === 3);
  assert.deepEqual(await taken(page), [
    ['sheets', 'Budget.XLSX', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'xlsx bytes', true],
    ['sheets', 'My data.csv', 'text/csv', 'a,b', true],  // no type given: the answer's type
    ['doc', 'Notes.txt', 'text/plain; charset=utf-8', 'some notes', false],
  ]);
  assert.equal(await waiting(page), null);
  await context.close();
});

test('a file that cannot be read ends the round with a message; the rest waits and arrives later', async () => {
  const { context, page } = await fresh({
    '/incoming/2/ok.csv': ['1,2', 'text/csv'],
    '/incoming/3/n.txt': ['note', 'text/plain'],
  });
  const list = [{ name: 'gone.xlsx', size: 5, mime: '', url: '/incoming/1/gone%2Exlsx' },
    { name: 'ok.csv', size: 3, mime: 'text/csv', url: '/incoming/2/ok%2Ecsv' },
    { name: 'n.txt', size: 4, mime: 'text/plain', url: '/incoming/3/n%2Etxt' }];
  await offer(page, list, '/sheets/index.html');
  await page.locator('.sheet .msg').waitFor();
  assert.equal(await page.locator('.sheet .msg').textContent(), 'Could not read gone.xlsx');
  assert.equal((await roundOf(page)).taken, 0);
  assert.deepEqual(await taken(page), []);
  assert.ok(page.url().endsWith('/sheets/index.html'), 'the round ends where it failed');
  assert.deepEqual(await waiting(page), list.slice(1), 'the unreadable file leaves the list, the others wait');

  await page.reload();
  await page.waitForURL(/\/doc\/index\.html$/);
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('taken') || '[]').length === 2);
  assert.deepEqual((await taken(page)).map((t) => t.slice(0, 2)), [['sheets', 'ok.csv'], ['doc', 'n.txt']]);

  // A kept file that has vanished from the hand-off database fails the same way.
  await offer(page, [{ name: 'lost.pdf', size: 1, mime: 'application/pdf', idb: 'nokey' },
    { name: 'x.pptx', url: '/incoming/9/x.pptx' }], '/pdf/index.html');
  await page.locator('.sheet .msg').waitFor();
  assert.equal(await page.locator('.sheet .msg').textContent(), 'Could not read lost.pdf');
  assert.deepEqual((await waiting(page)).map((e) => e.name), ['x.pptx']);
  await context.close();
});

test('a failed import ends the round: the files it cleared are gone, the others still wait', async () => {
  const { context, page } = await fresh({ '/incoming/1/a.csv': ['1', 'text/csv'], '/incoming/2/b.pdf': ['%PDF', 'application/pdf'] });
  await page.goto(profiles.base + '/js/store.js');
  await page.evaluate(() => localStorage.setItem('openFails', '1'));
  await offer(page, [{ name: 'a.csv', url: '/incoming/1/a.csv' }, { name: 'b.pdf', url: '/incoming/2/b.pdf' }],
    '/sheets/index.html');
  await page.locator('.sheet .msg').waitFor();
  assert.equal(await page.locator('.sheet .msg').textContent(), 'Could not open a.csv: broken');
  assert.deepEqual((await waiting(page)).map((e) => e.name), ['b.pdf']);
  assert.ok(page.url().endsWith('/sheets/index.html'));
  await context.close();
});

test('a list holding only this editor\'s files is emptied, the page stays, and a reload takes nothing again', async () => {
  const { context, page } = await fresh();
  await page.goto(profiles.base + '/index.html');
  await page.setInputFiles('#anyFile', [{ name: 'a.csv', mimeType: 'text/csv', buffer: Buffer.from('1,2') },
    { name: 'b.tsv', mimeType: 'text/tab-separated-values', buffer: Buffer.from('3\t4') }]);
  await page.waitForURL(/\/sheets\/index\.html$/);
  await page.waitForFunction(() => window.round && JSON.parse(localStorage.getItem('taken') || '[]').length === 2);
  assert.deepEqual(await taken(page), [['sheets', 'a.csv', 'text/csv', '1,2', false],
    ['sheets', 'b.tsv', 'text/tab-separated-values', '3\t4', false]]);
  assert.equal(await waiting(page), null);
  await page.waitForTimeout(2400);
  assert.deepEqual(await keptNames(page), [], 'the taken files leave the hand-off database 2 s later');

  await page.reload();
  assert.equal(await roundOf(page), null);
  assert.equal((await taken(page)).length, 2);
  assert.ok(page.url().endsWith('/sheets/index.html'));
  await context.close();
});

test('a list page that opens none of the waiting files passes them on, or says what it opens', async () => {
  const { context, page } = await fresh({ '/incoming/1/n.txt': ['note', 'text/plain'] });
  await offer(page, [{ name: 'n.txt', url: '/incoming/1/n.txt' }], '/sheets/index.html');
  await page.waitForURL(/\/doc\/index\.html$/);
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('taken') || '[]').length === 1);
  assert.deepEqual((await taken(page)).map((t) => t.slice(0, 2)), [['doc', 'n.txt']]);

  // A file of no editor's kind: nowhere to send it, so the page says what it opens.
  await offer(page, [{ name: 'old.xls', url: '/incoming/2/old.xls' }], '/doc/index.html');
  await page.locator('.sheet .msg').waitFor();
  assert.equal(await page.locator('.sheet .msg').textContent(), 'Nothing here opens these files.');
  assert.equal(await waiting(page), null);
  assert.ok(page.url().endsWith('/doc/index.html'));
  await context.close();
});

test('files offered while a round runs stay waiting: the page takes its own after the round, the rest go on', async () => {
  const { context, page } = await fresh({
    '/incoming/1/a.csv': ['1', 'text/csv'], '/incoming/2/b.csv': ['2', 'text/csv'], '/incoming/3/c.txt': ['3', 'text/plain'],
  });
  await page.goto(profiles.base + '/js/store.js');
  await page.evaluate(() => localStorage.setItem('openDelay', '600'));
  await offer(page, [{ name: 'a.csv', url: '/incoming/1/a.csv' }], '/sheets/index.html');
  // While the first round imports, the shell adds two files to the list; a second round started meanwhile
  // does nothing.
  const during = () => page.evaluate(async (k) => {
    // The round takes its file off the list before it imports; the next files arrive after that.
    for (let i = 0; i < 500 && JSON.parse(sessionStorage.getItem(k) || '[]').length; i++) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    const busy = ZQ.handoff.busy();
    const list = JSON.parse(sessionStorage.getItem(k) || '[]')
      .concat([{ name: 'b.csv', url: '/incoming/2/b.csv' }, { name: 'c.txt', url: '/incoming/3/c.txt' }]);
    sessionStorage.setItem(k, JSON.stringify(list));
    const result = await ZQ.handoff.take({ accepts: () => true, open: async () => {} });
    return { busy, result };
  }, KEY);
  assert.deepEqual(await during(), { busy: true, result: null });
  await page.waitForURL(/\/doc\/index\.html$/);
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('taken') || '[]').length === 3);
  // [editor, name, more files waiting for another editor]
  assert.deepEqual((await taken(page)).map((t) => [t[0], t[1], t[4]]),
    [['sheets', 'a.csv', false], ['sheets', 'b.csv', true], ['doc', 'c.txt', false]]);
  assert.equal(await waiting(page), null);
  assert.equal(await page.evaluate(() => ZQ.handoff.busy()), false);
  await context.close();
});

test('kept files: given in order, read back as files, wrapped when stored otherwise, missing ones fail', async () => {
  const { context, page } = await fresh();
  await page.goto(profiles.base + '/js/store.js');
  await page.addScriptTag({ url: '/js/handoff.js' });
  const result = await page.evaluate(async () => {
    const out = {};
    out.none = await ZQ.handoff.give([new File(['x'], 'old.doc'), new File(['y'], 'noext')]);
    out.noneListed = sessionStorage.getItem('zq-office-incoming');
    out.first = await ZQ.handoff.give([new File(['x'], 'skip.xls'), new File(['deck'], 'Talk.pptx'),
      new File(['doc'], 'b.md', { type: 'text/markdown' })]);
    const list = ZQ.handoff.pending();
    out.list = list.map((e) => [e.name, e.size, e.mime, /^[0-9a-z]{9,14}$/.test(e.idb)]);
    const f = await ZQ.handoff.file(list[1]);
    out.file = [f instanceof File, f.name, f.type, await f.text()];

    // Values that are not file objects become files named after the entry.
    const put = (key, value) => new Promise((resolve) => {
      const open = indexedDB.open('zq-handoff', 1);
      open.onsuccess = () => {
        const tx = open.result.transaction('files', 'readwrite');
        tx.objectStore('files').put(value, key);
        tx.oncomplete = () => { open.result.close(); resolve(); };
      };
    });
    await put('blob', new Blob(['from a blob'], { type: 'text/csv' }));
    await put('bytes', new TextEncoder().encode('raw').buffer);
    const blob = await ZQ.handoff.file({ name: 'data.csv', idb: 'blob' });
    const typed = await ZQ.handoff.file({ name: 'data.csv', idb: 'blob', mime: 'text/plain' });
    const bytes = await ZQ.handoff.file({ name: 'raw.pdf', idb: 'bytes' });
    out.wrapped = [[blob.name, blob.type, await blob.text()], [typed.type], [bytes.name, bytes.type, await bytes.text()]];
    out.missing = await ZQ.handoff.file({ name: 'gone.pdf', idb: 'nothing' }).then(() => 'read', (e) => e.message);
    out.noKey = await ZQ.handoff.file({ name: 'x.pdf' }).then(() => 'read', (e) => e.message);
    return out;
  });
  assert.deepEqual(result, {
    none: null,
    noneListed: null,
    first: 'slides',
    list: [['Talk.pptx', 4, '', true], ['b.md', 3, 'text/markdown', true]],
    file: [true, 'b.md', 'text/markdown', 'doc'],
    wrapped: [['data.csv', 'text/csv', 'from a blob'], ['text/plain'], ['raw.pdf', 'application/octet-stream', 'raw']],
    missing: 'Could not read gone.pdf',
    noKey: 'Could not read x.pdf',
  });
  await context.close();
});

test('incoming files in a page without the hand-off script, and files fetched from their addresses', async () => {
  const { context, page } = await fresh({
    '/incoming/1/a.pdf': ['%PDF-1.4', 'application/pdf'],
    '/incoming/2/b': ['plain', 'text/plain'],
  });
  await profiles.pageWith(context, '/pdf/bare.html', ['js/store.js', 'js/native.js'], []);
  await offer(page, { name: 'one.pdf', url: '/incoming/1/a.pdf' }, '/pdf/bare.html');
  const result = await page.evaluate(async () => {
    const inc = ZQ.native.incoming;
    const out = { pending: await inc.pending() };
    const files = await inc.toFiles([{ url: '/incoming/1/a.pdf' }, { name: 'given.txt', mime: 'text/markdown',
      url: '/incoming/2/b' }, { name: 'b', url: '/incoming/2/b' }]);
    out.files = await Promise.all(files.map(async (f) => [f.name, f.type, await f.text()]));
    out.gone = await inc.toFiles([{ name: 'gone.pdf', url: '/incoming/3/gone.pdf' }]).then(() => 'read', (e) => e.message);
    out.kept = await inc.toFiles([{ name: 'k.pdf', idb: 'abc' }]).then(() => 'read', (e) => e.message);
    out.next = await inc.next();
    out.clear = await inc.clear();
    out.after = sessionStorage.getItem('zq-office-incoming');
    return out;
  });
  assert.deepEqual(result, {
    pending: [{ name: 'one.pdf', url: '/incoming/1/a.pdf' }],
    files: [['Document.pdf', 'application/pdf', '%PDF-1.4'], ['given.txt', 'text/markdown', 'plain'],
      ['b', 'text/plain', 'plain']],
    gone: 'Could not read gone.pdf',
    kept: 'Could not read k.pdf',
    next: false,
    clear: 0,
    after: null,
  });
  await context.close();
});
