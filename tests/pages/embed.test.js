'use strict';
// The editors inside a frame of a Universal page (embed.js): the page furniture hidden, the tools only while
// active, settings a block keeps to itself, new records owned by the page, moving between an editor's pages
// in place, the one file a block hands over, the messages to the page, and waiting for writes in flight.
// A small host page stands in for the Universal page: it holds the frame, the hand-off map and a log of
// the messages it receives.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const { startProfiles, readStore } = require('./profile.js');

const ROOT = path.resolve(__dirname, '../..');
const CORPUS = path.resolve(ROOT, '../shared/corpus');
const DOCX = path.join(CORPUS, 'docx/poi_56392_libreoffice.docx');

const HOST = `<!doctype html><html><head><meta charset="utf-8"><title>host</title></head><body>
<iframe id="f" style="width:900px;height:700px;border:0"></iframe>
<script>
window.ZQU = { handoff: {} };
window.got = [];
addEventListener('message', (e) => {
  got.push({ own: e.source === document.getElementById('f').contentWindow, data: e.data });
});
</script></body></html>`;

let profiles;
before(async () => { profiles = await startProfiles(); });
after(() => profiles && profiles.close());

// A fresh profile with the host page open; `address` goes in its frame.
async function host(address, prepare) {
  const { context, page } = await profiles.fresh(null, (ctx) => ctx.route(profiles.base + '/embed-host.html',
    (route) => route.fulfill({ contentType: 'text/html', body: HOST })));
  await page.goto(profiles.base + '/embed-host.html');
  if (prepare) await prepare(page);
  await page.evaluate((src) => { document.getElementById('f').src = src; }, address);
  return { context, page };
}

function frame(page) {
  return page.frame({ url: (u) => !/embed-host/.test(u) });
}

function opens(page) {
  return page.evaluate(() => got.filter((m) => m.own && m.data.t === 'open').map((m) => m.data));
}

function waitOpen(page, match) {
  return page.waitForFunction((re) => got.some((m) => m.own && m.data.t === 'open' && new RegExp(re).test(m.data.id)),
    match.source, { timeout: 20000 });
}

test('the same editor page outside a frame ignores embed=1', async () => {
  const { page } = await profiles.fresh('/doc/index.html?embed=1');
  await page.waitForFunction(() => window.ZQ && ZQ.fileList !== undefined);
  const seen = await page.evaluate(async () => ({
    embed: ZQ.embed,
    classes: document.documentElement.className,
    style: !!document.getElementById('zq-embed-css'),
    id: ZQ.docs.uid(),
    flush: typeof ZQ.embedFlush,
    owned: [ZQ.isEmbedded('zqu123'), ZQ.isEmbedded('d123'), ZQ.isEmbedded(''), ZQ.isEmbedded(null)],
    own: [ZQ.notEmbedded({ id: 'd1' }), ZQ.notEmbedded({ id: 'zqu1' }), ZQ.notEmbedded(null)],
  }));
  assert.equal(seen.embed, false);
  assert.doesNotMatch(seen.classes, /zq-embed/);
  assert.equal(seen.style, false);
  assert.match(seen.id, /^d/);
  assert.equal(seen.flush, 'undefined');
  assert.deepEqual(seen.owned, [true, false, false, false]);
  assert.deepEqual(seen.own, [true, false, false]);
  assert.equal(await page.locator('.home-link').isVisible(), true);
});

test('a new document made in a block is the page\'s, opens in place, reports itself and shows its tools only while active', async () => {
  const { page } = await host('/doc/index.html?embed=1&new=1');
  const historyBefore = await page.evaluate(() => history.length);
  await waitOpen(page, /^zqu/);
  const f = frame(page);
  assert.match(f.url(), /\/doc\/editor\.html\?id=zqu[0-9a-z]+&embed=1$/);
  assert.equal(await page.evaluate(() => history.length), historyBefore, 'moving inside the frame adds no history entry');
  const reported = await opens(page);
  assert.deepEqual(reported.map((m) => [m.app, m.page]), [['doc', 'start'], ['doc', 'editor']]);
  assert.equal(reported[0].id, '');
  assert.ok(reported[1].name, 'the editor names its record');

  await f.waitForFunction(() => ZQ.docEd && ZQ.docEd.editor);
  assert.match(await f.evaluate(() => document.documentElement.className), /zq-embed zq-idle zq-embed-editor/);
  assert.equal(await f.locator('#titleBar').isVisible(), false);
  assert.equal(await f.locator('#tools').isVisible(), false, 'idle: the content only');
  await f.evaluate(() => ZQ.embedSetActive(true));
  assert.equal(await f.locator('#tools').isVisible(), true);
  assert.equal(await f.locator('#titleBar').isVisible(), false, 'never the title bar');

  // Autosave reads as on, and a block's settings never become the person's.
  assert.equal(await f.evaluate(() => ZQ.kv.get('autosave', false)), true);
  await f.evaluate(() => ZQ.kv.set('autosave', false));
  assert.equal(await f.evaluate(() => ZQ.kv.get('autosave', false)), true);
  const kv = await readStore(page, 'zq-writer', 'kv');
  assert.equal(kv.some((r) => r.k === 'autosave' || r.k === 'zoom'), false);

  // Typing is saved on its own, and each write is reported.
  await f.locator('#ed').click();
  await page.keyboard.type('Written in a block');
  await page.waitForFunction(() => got.some((m) => m.own && m.data.t === 'saved'), null, { timeout: 15000 });
  const id = new URL(f.url()).searchParams.get('id');
  await page.waitForFunction(async (docId) => {
    const rows = await new Promise((resolve) => {
      const open = indexedDB.open('zq-writer');
      open.onsuccess = () => {
        const r = open.result.transaction('docs').objectStore('docs').get(docId);
        r.onsuccess = () => resolve(r.result);
      };
    });
    return rows && /Written in a block/.test(rows.html);
  }, id, { timeout: 15000 });
  const focusSeen = await page.evaluate(() => got.some((m) => m.own && m.data.t === 'focus'));
  assert.equal(focusSeen, true, 'a real press in the frame tells the page');

  // The documents list, opened on its own, does not show the page's document.
  const list = await page.context().newPage();
  await list.goto(profiles.base + '/doc/index.html');
  await list.waitForFunction(() => document.getElementById('secN') && document.querySelector('#empty:not([hidden]), #list .row'));
  assert.equal(await list.locator('#list .row').count(), 0);
});

test('reloading a frame whose block has a record reports that record and changes nothing', async () => {
  const { page } = await host('/doc/index.html?embed=1&new=1');
  await waitOpen(page, /^zqu/);
  const f = frame(page);
  const id = new URL(f.url()).searchParams.get('id');
  const before = (await readStore(page, 'zq-writer', 'docs')).find((r) => r.id === id);
  await page.evaluate(() => { got.length = 0; });
  await f.evaluate(() => location.reload());
  await waitOpen(page, /^zqu/);
  assert.deepEqual((await opens(page)).map((m) => m.id), [id]);
  const after = (await readStore(page, 'zq-writer', 'docs')).find((r) => r.id === id);
  assert.deepEqual(after, before);
});

test('a start page imports only the file its block hands over, never the window\'s waiting list', async () => {
  const bytes = fs.readFileSync(DOCX);
  const { page } = await host('/doc/index.html?embed=1&take=t1', (p) => p.evaluate((b64) => {
    const raw = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    ZQU.handoff.t1 = new File([raw], 'Library letter.docx');
    // A file waiting for the documents list of the window itself stays where it is.
    sessionStorage.setItem('zq-office-incoming', JSON.stringify([{ name: 'Other.txt', size: 3, mime: 'text/plain', url: '/nowhere' }]));
  }, bytes.toString('base64')));
  await waitOpen(page, /^zqu/);
  const docs = await readStore(page, 'zq-writer', 'docs');
  assert.equal(docs.length, 1);
  assert.equal(docs[0].name, 'Library letter');
  assert.match(docs[0].id, /^zqu/);
  assert.ok(docs[0].html.length > 50, 'the Word file was read');
  assert.equal(await page.evaluate(() => Object.keys(ZQU.handoff).length), 0, 'the token is spent');
  assert.match(await page.evaluate(() => sessionStorage.getItem('zq-office-incoming')), /Other\.txt/);
});

test('a start page with a token not in the hand-off map offers New and Open and imports nothing', async () => {
  const { page } = await host('/doc/index.html?embed=1&take=missing');
  await page.waitForFunction(() => got.some((m) => m.own && m.data.t === 'open'));
  const f = frame(page);
  await f.waitForFunction(() => window.ZQ && ZQ.embed === true);
  assert.equal(await f.locator('#bNew').isVisible(), true);
  assert.equal(await f.locator('#bOpen').isVisible(), true);
  for (const hidden of ['.home-link', '.search', '#list', '.brand']) {
    assert.equal(await f.locator(hidden).first().isVisible(), false, hidden + ' is hidden');
  }
  assert.equal(f.url().includes('/doc/index.html'), true, 'still on the start page');
  assert.deepEqual(await readStore(page, 'zq-writer', 'docs'), []);
});

// Keeps a transaction on the documents' store busy for `ms`, so a write from the frame waits behind it.
function holdDocs(page, ms) {
  return page.evaluate((hold) => new Promise((started) => {
    const open = indexedDB.open('zq-writer');
    open.onsuccess = () => {
      const tx = open.result.transaction('docs', 'readwrite');
      const store = tx.objectStore('docs');
      const until = Date.now() + hold;
      (function spin() {
        if (Date.now() < until) store.get('nothing').onsuccess = spin;
      })();
      started();
    };
  }), ms);
}

test('embedFlush: about 150 ms with nothing to write, waits for a slow write, never much more than 10 s', async () => {
  const { page } = await host('/doc/index.html?embed=1&new=1');
  await waitOpen(page, /^zqu/);
  const f = frame(page);
  await f.waitForFunction(() => ZQ.docEd && ZQ.docEd.editor);

  const idle = await f.evaluate(async () => {
    const t0 = performance.now();
    await ZQ.embedFlush();
    return performance.now() - t0;
  });
  assert.ok(idle >= 140 && idle < 1500, 'nothing to write: ' + Math.round(idle) + ' ms');

  await holdDocs(page, 1500);
  const slow = await f.evaluate(async () => {
    const t0 = performance.now();
    ZQ.docs.save({ id: 'zquSlow', name: 'Slow', html: '<p>x</p>' });
    await ZQ.embedFlush();
    return { ms: performance.now() - t0, busy: ZQ.embedBusy(), written: !!(await ZQ.docs.get('zquSlow')) };
  });
  assert.ok(slow.ms >= 1200, 'waited for the write: ' + Math.round(slow.ms) + ' ms');
  assert.equal(slow.busy, 0);
  assert.equal(slow.written, true);

  await holdDocs(page, 13000);
  const stuck = await f.evaluate(async () => {
    const t0 = performance.now();
    ZQ.docs.save({ id: 'zquStuck', name: 'Stuck', html: '<p>x</p>' });
    await ZQ.embedFlush();
    return { ms: performance.now() - t0, busy: ZQ.embedBusy() };
  });
  assert.ok(stuck.ms >= 9500 && stuck.ms < 12500, 'gave up after about 10 s: ' + Math.round(stuck.ms) + ' ms');
  assert.equal(stuck.busy, 1, 'the write was still running');
});
