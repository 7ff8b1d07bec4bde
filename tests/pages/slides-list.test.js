'use strict';
// The presentations list page: new decks from a theme, search over names and slide text, the More menu
// (rename, duplicate, delete with a shared kept original), share and save, settings, opening files,
// files handed over, and the home page listing presentations.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { startProfiles, readStore, deckOf, listRecord, toastSays, record } = require('./slides-kit.js');
const { listKit, tempFiles, noticesSeen, rows, row, exactly, alertText } = require('./list-kit.js');

let profiles;
let files;
before(async () => {
  profiles = await startProfiles();
  files = tempFiles('tarvel-slides-list-');
});
after(() => {
  files.remove();
  return profiles && profiles.close();
});

const { fresh, offer } = listKit(() => profiles, 'slides', () => window.ZQ && ZQ.slideList);
const file = (name, content) => files.write(name, content);

// Stands in for the PowerPoint reader (its own tests read real files): a "file" here is the slide titles
// separated by bars, and reading it gives a deck of those slides with the bytes kept as its original. The
// page's reader, loading later, leaves it in place.
function standInReader() {
  window.ZQSlides = window.ZQSlides || {};
  const standIn = function (file) {
    const S = window.ZQSlides;
    const text = new TextDecoder().decode(file.bytes);
    if (text.startsWith('BROKEN')) return Promise.reject(new Error('This file has no presentation part. Is it really a .pptx?'));
    const deck = {
      name: file.name.replace(/\.pptx$/i, ''), w: 960, h: 540, theme: S.themeCopy('slate'),
      slides: text.split('|').map((t) => ({ id: S.uid(), bg: null, bgImage: null, els: [S.mkText({ html: '<div class="p">' + t + '</div>' })] })),
      source: 'src' + S.uid(), sourceName: file.name,
    };
    S.sources[deck.source] = file.bytes;
    return Promise.resolve({ deck });
  };
  Object.defineProperty(window.ZQSlides, 'importPptx', { get: () => standIn, set: () => {}, configurable: true });
}

// The list page over stored presentations: [{rec, deck, images}], kept originals and kv records.
async function listWith(items, { srcs = [], kv = [], setup } = {}) {
  const { context, page } = await fresh('/slides/index.html', setup);
  await page.waitForFunction(() => window.ZQ && ZQ.slideList);
  await page.evaluate(async ([list, srcs, kv]) => {
    for (const it of list) {
      await ZQ.db.put('docs', it.rec);
      await ZQ.db.put('decks', { k: it.rec.id, deck: it.deck, images: it.images || {} });
    }
    for (const r of srcs) await ZQ.db.put('src', r);
    for (const r of kv) await ZQ.db.put('kv', r);
    await ZQ.slideList.refresh();
  }, [items, srcs, kv]);
  return { context, page };
}

async function more(page, name, item) {
  await row(page, name).locator('.more').click();
  await page.locator('.sheet .acts').waitFor();
  if (item) await page.locator('.sheet .acts button', { hasText: exactly(item) }).click();
}

test('an empty list invites a first presentation; New offers two sizes and six themes and opens what it makes', async () => {
  const { context, page } = await fresh('/slides/index.html');
  await page.locator('#empty h3').waitFor();
  assert.equal(await page.locator('#empty h3').textContent(), 'No presentations yet');
  assert.equal(await page.locator('#empty p').innerText(), 'Start a new one, or open a PowerPoint file\nfrom Files, Mail or WhatsApp.');

  await page.click('#bNew');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'New presentation');
  assert.deepEqual(await page.locator('.new-deck .seg').allTextContents(), ['Widescreen 16:9', 'Standard 4:3']);
  assert.deepEqual(await page.locator('.theme-card .tc-name').allTextContents(), ['Harbor', 'Slate', 'Ward', 'Ember', 'Field', 'Stark']);
  await page.click('.new-deck .seg:has-text("Standard 4:3")');
  await page.click('.theme-card[data-theme="ember"]');
  await page.waitForURL(/editor\.html\?id=d/);
  const id = new URL(page.url()).searchParams.get('id');
  const stored = await record(page, 'decks', id);
  const rec = await record(page, 'docs', id);
  const today = await page.evaluate(() => 'Presentation ' + new Date().toLocaleDateString([], { day: 'numeric', month: 'short' }));
  assert.deepEqual([stored.deck.name, stored.deck.w, stored.deck.h, stored.deck.theme.key, stored.deck.theme.bg], [today, 720, 540, 'ember', '#2A1B17']);
  assert.equal(stored.deck.slides.length, 1);
  assert.deepEqual(stored.deck.slides[0].els.map((e) => e.hint), ['Click to add title', 'Click to add subtitle'], 'one title slide');
  assert.deepEqual([rec.name, rec.slides, rec.w, rec.h, rec.text, rec.src, rec.created === rec.updated], [today, 1, 720, 540, '', null, true]);

  await page.goto(profiles.base + '/slides/index.html');
  await row(page, today).waitFor();
  assert.match(await row(page, today).locator('.meta').textContent(), /^1 slide · Today \d\d:\d\d/);

  // "?new=1" (the menu's New from another page) shows the sheet and leaves no parameter behind.
  await page.goto(profiles.base + '/slides/index.html?new=1');
  await page.locator('.new-deck').waitFor();
  assert.match(page.url(), /\/slides\/index\.html$/);
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.zqCommand('new'));
  await page.locator('.new-deck').waitFor();
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('search finds a word on slide 3, ranks names, then phrases, then words apart, and counts matches', async () => {
  const { context, page } = await fresh('/slides/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.slideList);
  const now = Date.now();
  // The list records are made by the store from the decks, as the editor makes them.
  await page.evaluate(async ([decks, now]) => {
    let n = 0;
    for (const deck of decks) {
      n++;
      const rec = await ZQ.slideFiles.store({ id: 'd' + n }, deck, {});
      rec.updated = now - n * 1000;
      await ZQ.db.put('docs', rec);
    }
    await ZQ.db.put('docs', { id: 'zqu1', name: 'Inside a page', created: now, updated: now, slides: 1, text: 'giraffe quarterly sales' });
    await ZQ.slideList.refresh();
  }, [[
    deckOf('Zoo trip', ['Welcome', 'The plan', 'A giraffe at noon']),
    deckOf('Apart', ['Sales went up', 'Every quarter', 'quarterly reports and sales']),
    deckOf('Phrase', ['Quarterly sales', 'More quarterly sales', 'Done']),
    deckOf('Quarterly sales review', ['Nothing here']),
  ], now]);
  assert.deepEqual(await rows(page), ['Zoo trip', 'Apart', 'Phrase', 'Quarterly sales review'], 'a Universal page\'s deck is not listed');

  await page.locator('#q').fill('giraffe');
  assert.deepEqual(await rows(page), ['Zoo trip']);
  assert.equal(await page.locator('#secT').textContent(), 'Results');
  assert.equal(await page.locator('#secN').textContent(), '· 1');
  assert.deepEqual(await page.locator('#list .snip mark').allTextContents(), ['giraffe']);
  assert.match(await page.locator('#list .meta').textContent(), /^3 slides · .* · 1 match$/);

  await page.locator('#q').fill('quarterly  SALES');
  assert.deepEqual(await rows(page), ['Quarterly sales review', 'Phrase', 'Apart']);
  const metas = await page.locator('#list .row .meta').allTextContents();
  assert.match(metas[1], / · 2 matches$/, 'the phrase twice');
  assert.match(metas[2], / · 3 matches$/, 'both words, each counted: quarterly once, sales twice');
  assert.deepEqual(await page.locator('#list .row').nth(1).locator('.snip mark').allTextContents(), ['Quarterly sales', 'quarterly sales']);
  assert.deepEqual(await page.locator('#list .row').nth(2).locator('.snip mark').allTextContents(), ['Sales', 'quarterly', 'sales']);

  await page.locator('#q').fill('okapi');
  assert.equal(await page.locator('#empty').textContent(), 'Nothing matches “okapi”.');
  await page.locator('#q').fill('');
  assert.equal(await page.locator('#secT').textContent(), 'Recent');
  await context.close();
});

test('rename, duplicate and delete from the More menu; a duplicate shares the kept original until the last one goes', async () => {
  const deck = deckOf('Quarter', ['One', 'Two'], { source: 'srcKEPT', sourceName: 'Quarter.pptx' });
  const { context, page } = await listWith(
    [{ rec: listRecord('dorig', deck, { src: 'srcKEPT', srcHash: 'ab'.repeat(32), srcName: 'Quarter.pptx' }), deck, images: { i1: 'data:image/png;base64,AA' } }],
    { srcs: [{ k: 'srcKEPT', b64: 'UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==' }], kv: [{ k: 'draft:dorig', v: { deck, images: {}, at: Date.now() } }] });

  await more(page, 'Quarter');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Quarter');
  assert.deepEqual(await page.locator('.sheet .acts button').allTextContents(),
    ['Open', 'Share…', 'Save to Files', 'Export as PDF', 'Duplicate', 'Rename', 'Delete']);
  await page.locator('.sheet .acts button', { hasText: 'Rename' }).click();
  await page.locator('.sheet input').fill('  Q3 review  ');
  await page.locator('.sheet input').press('Enter');
  await row(page, 'Q3 review').waitFor();
  assert.equal((await record(page, 'decks', 'dorig')).deck.name, 'Q3 review', 'the deck takes the name too');

  await more(page, 'Q3 review', 'Rename');
  await page.locator('.sheet input').fill('   ');
  await page.locator('.sheet input').press('Enter');
  assert.deepEqual(await rows(page), ['Q3 review'], 'a name of spaces changes nothing');

  await more(page, 'Q3 review', 'Duplicate');
  await row(page, 'Q3 review copy').waitFor();
  const docs = await readStore(page, 'zq-slides', 'docs');
  const copy = docs.find((d) => d.id !== 'dorig');
  assert.deepEqual([copy.src, copy.srcHash, copy.srcName, copy.slides], ['srcKEPT', undefined, undefined, 2]);
  const copied = await record(page, 'decks', copy.id);
  assert.deepEqual([copied.deck.name, copied.deck.slides.length, Object.keys(copied.images)], ['Q3 review copy', 2, ['i1']]);

  await more(page, 'Q3 review copy', 'Delete');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Delete presentation?');
  assert.equal(await page.locator('.sheet .msg').textContent(), '“Q3 review copy” will be removed from this app. Copies you saved or shared stay where they are.');
  await page.locator('.sheet .ft button', { hasText: 'Delete' }).click();
  await page.waitForFunction(() => document.querySelectorAll('#list .row').length === 1);
  assert.ok(await record(page, 'src', 'srcKEPT'), 'the original still has a presentation that uses it');
  assert.equal(await record(page, 'decks', copy.id), null);

  await more(page, 'Q3 review', 'Delete');
  await page.locator('.sheet .ft button', { hasText: 'Delete' }).click();
  await page.locator('#empty h3').waitFor();
  assert.deepEqual(await readStore(page, 'zq-slides', 'src'), []);
  assert.deepEqual(await readStore(page, 'zq-slides', 'decks'), []);
  assert.deepEqual((await readStore(page, 'zq-slides', 'kv')).filter((r) => r.k.startsWith('draft:')), [], 'the recovery draft goes with it');
  await context.close();
});

test('Share and Save to Files build the PowerPoint file from the stored deck, named by the list\'s rule', async () => {
  const deck = deckOf('Plan: 2025/26?', ['One', 'Two']);
  const { context, page } = await listWith([{ rec: listRecord('dplan', deck), deck: Object.assign({}, deck, { name: 'old name' }) }]);
  const [download] = await Promise.all([page.waitForEvent('download'), more(page, 'Plan: 2025/26?', 'Save to Files')]);
  assert.equal(download.suggestedFilename(), 'Plan_ 2025_26_.pptx');
  const zip = await require('jszip').loadAsync(fs.readFileSync(await download.path()));
  assert.match(await zip.file('docProps/core.xml').async('string'), /<dc:title>Plan: 2025\/26\?<\/dc:title>/, 'the list record\'s name wins');
  assert.match(await zip.file('ppt/slides/slide2.xml').async('string'), /<a:t>Two<\/a:t>/);
  assert.equal(await toastSays(page, 'Downloaded Plan_ 2025_26_.pptx'), 'Downloaded Plan_ 2025_26_.pptx');
  const [shared] = await Promise.all([page.waitForEvent('download'), row(page, 'Plan: 2025/26?').locator('.share').click()]);
  assert.equal(shared.suggestedFilename(), 'Plan_ 2025_26_.pptx');
  await context.close();
});

test('Settings: appearance, saving and the note on where presentations are kept', async () => {
  const { context, page } = await fresh('/slides/index.html');
  await page.click('#bSettings');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Settings');
  assert.deepEqual(await page.locator('#setTheme .seg').allTextContents(), ['Automatic', 'Light', 'Dark']);
  assert.deepEqual(await page.locator('#setSave .seg').allTextContents(), ['Ask when closing', 'Autosave']);
  assert.equal(await page.locator('.settings .note').textContent(), 'With Ask when closing, unsaved changes ask Save or Don’t Save when you close a presentation.');
  assert.match(await page.locator('.settings .about').textContent(), /RE Zivare.*Presentations are kept only on this device\. Nothing is uploaded\./);
  await page.click('#setSave .seg:has-text("Autosave")');
  await page.waitForFunction(async () => (await ZQ.kv.get('autosave', false)) === true);
  await context.close();
});

test('opening files: only .pptx; a file that is not one is refused and nothing is stored, else the duplicate check decides', async () => {
  const plain = await fresh('/slides/index.html');
  await plain.page.locator('#fileIn').setInputFiles(file('old.ppt', 'x'));
  assert.equal(await alertText(plain.page), 'Only PowerPoint .pptx files can be opened. For an old .ppt file, open it in PowerPoint or Keynote and export it as .pptx first.');
  await plain.page.locator('#fileIn').setInputFiles(file('Deck.pptx', 'A|B'));
  assert.equal(await alertText(plain.page), 'Could not open Deck.pptx: This file is not a PowerPoint .pptx file.');
  assert.deepEqual(await readStore(plain.page, 'zq-slides', 'docs'), []);
  assert.deepEqual(await readStore(plain.page, 'zq-slides', 'src'), []);
  await plain.context.close();

  const { context, page } = await fresh('/slides/index.html', (c) => c.addInitScript(standInReader));
  await page.locator('#fileIn').setInputFiles(file('Zoo.pptx', 'Lions|Bears|Owls'));
  await page.waitForURL(/editor\.html\?id=/);
  const id = new URL(page.url()).searchParams.get('id');
  assert.ok((await noticesSeen(page)).includes('Opened 3 slides'));
  const rec = await record(page, 'docs', id);
  assert.deepEqual([rec.name, rec.slides, rec.text, rec.srcName, rec.srcHash.length], ['Zoo', 3, 'Lions Bears Owls', 'Zoo.pptx', 64]);
  const kept = await record(page, 'src', rec.src);
  assert.equal(Buffer.from(kept.b64, 'base64').toString(), 'Lions|Bears|Owls', 'the original is kept beside the deck');

  // The same file again, under another name: the copy already here opens.
  await page.goto(profiles.base + '/slides/index.html');
  await page.locator('#fileIn').setInputFiles(file('Renamed.pptx', 'Lions|Bears|Owls'));
  await page.waitForURL(new RegExp('editor\\.html\\?id=' + id));
  assert.ok((await noticesSeen(page)).includes('Already here: opened your copy of Renamed.pptx'));

  // A changed file of the same name: replacing keeps the record and drops the old original.
  await page.goto(profiles.base + '/slides/index.html');
  await page.locator('#fileIn').setInputFiles(file('Zoo.pptx', 'Lions|Tigers'));
  await page.locator('.sheet .ft button', { hasText: 'Replace' }).click();
  await page.waitForURL(new RegExp('editor\\.html\\?id=' + id));
  const replaced = await record(page, 'docs', id);
  assert.deepEqual([replaced.slides, replaced.text, replaced.name], [2, 'Lions Tigers', 'Zoo']);
  assert.notEqual(replaced.src, rec.src);
  assert.deepEqual((await readStore(page, 'zq-slides', 'src')).map((s) => s.k), [replaced.src]);

  // Three files are added and none opens; one that fails only lowers the count.
  await page.goto(profiles.base + '/slides/index.html');
  await page.locator('#fileIn').setInputFiles([file('a.pptx', 'A'), file('b.pptx', 'BROKEN'), file('c.pptx', 'C|C')]);
  assert.equal(await toastSays(page, 'Added 2 of 3 files'), 'Added 2 of 3 files');
  assert.match(page.url(), /index\.html$/);
  assert.deepEqual((await rows(page)).sort(), ['Zoo', 'a', 'c']);
  await page.locator('#fileIn').setInputFiles(file('d.pptx', 'BROKEN'));
  assert.equal(await alertText(page), 'Could not open d.pptx: This file has no presentation part. Is it really a .pptx?');
  assert.equal((await readStore(page, 'zq-slides', 'docs')).length, 3, 'nothing half-made is kept');
  await context.close();
});

test('files handed over: a .pptx is taken and opened, other kinds go on, and with none the list says what it opens', async () => {
  const served = { '/incoming/1/Talk.pptx': 'Hello|World', '/incoming/2/notes.txt': 'notes' };
  const { context, page } = await fresh(null, async (c) => {
    await c.addInitScript(standInReader);
    await c.route(/\/incoming\//, (route) => {
      const body = served[decodeURIComponent(new URL(route.request().url()).pathname)];
      return body == null ? route.fulfill({ status: 404, body: '' }) : route.fulfill({ status: 200, body });
    });
  });
  await offer(page, [{ name: 'Talk.pptx', size: 11, mime: '', url: '/incoming/1/Talk.pptx' }], '/slides/index.html');
  await page.waitForURL(/slides\/editor\.html\?id=/);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('zq-office-incoming')), null);
  assert.deepEqual((await readStore(page, 'zq-slides', 'docs')).map((d) => [d.name, d.slides]), [['Talk', 2]]);

  await offer(page, [{ name: 'notes.txt', url: '/incoming/2/notes.txt' }, { name: 'Talk.pptx', url: '/incoming/1/Talk.pptx' }], '/slides/index.html');
  await page.waitForURL(/\/doc\//);

  await offer(page, [{ name: 'old.ppt', url: '/incoming/3/old.ppt' }], '/slides/index.html');
  assert.equal(await alertText(page), 'Only PowerPoint .pptx files can be opened.');
  await context.close();
});

test('the home page lists presentations with their slide count, finds their slide text and opens the editor', async () => {
  const { context, page } = await fresh('/slides/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.slideFiles);
  await page.evaluate((deck) => ZQ.slideFiles.store({ id: 'dhome' }, deck, {}), deckOf('Garden plan', ['Seeds', 'Soil', 'Tomatoes in June']));
  await page.goto(profiles.base + '/index.html');
  const home = page.locator('#list .row[data-app="slides"]');
  await home.waitFor();
  assert.match(await home.locator('.meta').textContent(), /^3 slides · Today/);
  await page.locator('#q').fill('tomatoes');
  assert.deepEqual(await page.locator('#list .row .name').allTextContents(), ['Garden plan']);
  await home.locator('.open').click();
  await page.waitForURL(/\/slides\/editor\.html\?id=dhome$/);
  await context.close();
});
