'use strict';
// The Universal page store in node, over the editors' records in memory: the search text, saving pages,
// writing, copying and removing a block's part (originals shared between records stay until the last one
// goes), and clearing the records and pictures no page uses any more, counted database by database.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { universalInNode } = require('./memory-stores.js');
const { fillSeed } = require('./fixtures.js');

const MINUTE = 60 * 1000;

test('the search text: titles, then the words of text blocks without their markup, in one line', () => {
  const { g } = universalInNode();
  const cases = [
    [[{ type: 'text', title: 'Plan', html: '<p>Buy <b>milk</b></p><p>and&nbsp;bread</p>' }], 'Plan Buy milk and bread'],
    [[{ type: 'doc', title: 'Report', html: '<p>never read</p>' }], 'Report'],
    [[{ type: 'text', title: '', html: '<h2>A&amp;B</h2><ul><li>1 &lt; 2</li><li>x&gt;y</li></ul>' }], 'A&B 1 < 2 x>y'],
    [[{ type: 'text', title: 'Lines', html: 'one<br>two<div>three</div>' }], 'Lines one two three'],
    [[{ type: 'image', title: 'Photo' }, null, { type: 'sheets', title: 'Budget' }], 'Photo Budget'],
    [[], ''],
  ];
  for (const [blocks, text] of cases) assert.equal(g.ZQU.pageText({ blocks }), text, JSON.stringify(blocks));
  const long = g.ZQU.pageText({ blocks: [{ type: 'text', title: 'Long', html: '<p>' + 'word '.repeat(6000) + '</p>' }] });
  assert.equal(long.length, 20000);
});

test('saving a page stamps its times, counts its blocks and keeps its search text; the list is newest first', async () => {
  const { g } = universalInNode();
  const { pages } = g.ZQU;
  const blank = pages.blank();
  assert.match(blank.id, /^u[0-9a-z]{13}$/);
  assert.deepEqual(blank, { id: blank.id, name: 'Untitled page', page: { w: 1200, bg: 'dots' }, blocks: [] });
  blank.blocks.push({ id: 'b1', type: 'text', title: 'Hello', html: '<p>world</p>' });
  const saved = await pages.save(blank);
  assert.equal(saved.created, saved.updated);
  assert.equal(saved.count, 1);
  assert.equal(saved.text, 'Hello world');
  await new Promise((r) => setTimeout(r, 5));
  const other = await pages.save(pages.blank('Second'));
  await new Promise((r) => setTimeout(r, 5));
  const again = await pages.save(await pages.get(blank.id));
  assert.equal(again.created, saved.created);
  assert.ok(again.updated > other.updated);
  assert.deepEqual((await pages.list()).map((p) => p.name), ['Untitled page', 'Second']);
});

test('writing a part twice gives two records with their own ids and the same originals', async () => {
  const { g, count } = universalInNode();
  const { ZQU } = g;
  await fillSeed(ZQU);
  const part = await ZQU.parts.collect('pdf', 'dsample1pdf');
  assert.deepEqual(Object.keys(part), ['app', 'docs', 'main', 'src']);
  assert.deepEqual(part.src.map((s) => s.k), ['ssample1']);
  const one = await ZQU.parts.write(part);
  const two = await ZQU.parts.write(part);
  assert.notEqual(one, two);
  for (const id of [one, two]) {
    assert.match(id, /^zqu[0-9a-z]{13}$/);
    const copy = await ZQU.parts.collect('pdf', id);
    assert.equal(copy.main.k, id);
    assert.deepEqual(copy.docs.srcs, ['ssample1']);
  }
  assert.equal(count()['zq-pdf/src'], 1);
  assert.equal(await ZQU.parts.collect('pdf', 'dnothing'), undefined);
  assert.equal(await ZQU.parts.copy('sheets', 'dnothing'), undefined);
  // A document has no main store and no originals.
  const doc = await ZQU.parts.collect('doc', 'dsample1doc');
  assert.equal(doc.main, null);
  assert.deepEqual(doc.src, []);
});

test('removing blocks: one\'s own records stay, originals shared by two presentations go with the second', async () => {
  const { g, count } = universalInNode();
  const { ZQU } = g;
  await fillSeed(ZQU);
  await ZQU.rec.put('slides', 'src', { k: 'xshared', b64: 'UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==' });
  const deck = (id) => ({ id, name: id, created: 1, updated: 2, slides: 1, src: 'xshared' });
  for (const id of ['zquone', 'zqutwo']) {
    await ZQU.rec.put('slides', 'docs', deck(id));
    await ZQU.rec.put('slides', 'decks', { k: id, deck: { slides: [] }, images: {} });
  }
  await ZQU.rec.put('slides', 'kv', { k: 'draft:zquone', v: { at: 1 } });
  await ZQU.assets.put('apic', 'iVBORw0KGgo=', 'image/png');

  await ZQU.parts.remove({ type: 'doc', ref: 'dsample1doc', linked: 1 });
  assert.ok(await ZQU.rec.get('doc', 'docs', 'dsample1doc'), 'a record of one\'s own placed on a page stays');
  await ZQU.parts.remove({ type: 'slides', ref: 'zquone' });
  assert.equal(await ZQU.rec.get('slides', 'docs', 'zquone'), undefined);
  assert.equal(await ZQU.rec.get('slides', 'decks', 'zquone'), undefined);
  assert.equal(await ZQU.rec.get('slides', 'kv', 'draft:zquone'), undefined, 'its recovery copy goes too');
  assert.ok(await ZQU.rec.get('slides', 'src', 'xshared'), 'the other presentation still names the original');
  await ZQU.parts.remove({ type: 'slides', ref: 'zqutwo' });
  assert.equal(await ZQU.rec.get('slides', 'src', 'xshared'), undefined);
  await ZQU.parts.remove({ type: 'image', asset: 'apic' });
  assert.equal(await ZQU.assets.get('apic'), undefined);
  // Removing what is already gone is not an error.
  await ZQU.parts.remove({ type: 'slides', ref: 'zqutwo' });
  await ZQU.parts.remove(null);
  assert.equal(count()['zq-slides/docs'], 2, 'the bundle\'s own two presentations are untouched');
});

test('removing a page takes every part it owns and leaves the rest', async () => {
  const { g, count } = universalInNode();
  const { ZQU } = g;
  await fillSeed(ZQU);
  const page = await ZQU.pages.get('usample1');
  page.blocks.push({ id: 'bown', type: 'sheets', ref: 'dsample1sheet', linked: 1 });
  await ZQU.rec.put('universal', 'docs', page);
  await ZQU.pages.remove(page);
  assert.deepEqual(count(), {
    'zq-universal/docs': 0, 'zq-universal/assets': 0, 'zq-universal/kv': 0,
    'zq-writer/docs': 1, 'zq-writer/kv': 0,
    // The sample budget's own record still names the kept .xlsx, so it stays; the PDF's original likewise.
    'zq-sheets/docs': 1, 'zq-sheets/books': 1, 'zq-sheets/src': 1, 'zq-sheets/kv': 0,
    'zq-slides/docs': 1, 'zq-slides/decks': 1, 'zq-slides/src': 0, 'zq-slides/kv': 0,
    'zq-pdf/docs': 1, 'zq-pdf/edits': 1, 'zq-pdf/src': 1, 'zq-pdf/kv': 0,
  });
});

test('settings read the default when missing or when the store fails', async () => {
  const { g } = universalInNode();
  assert.equal(await g.ZQU.kv.get('theme', 'auto'), 'auto');
  assert.equal(await g.ZQU.kv.set('theme', 'dark'), 'dark');
  assert.equal(await g.ZQU.kv.get('theme', 'auto'), 'dark');
  const of = g.ZQ.db.of;
  g.ZQ.db.of = () => ({ get: () => Promise.reject(new Error('closed')) });
  assert.equal(await g.ZQU.kv.get('theme', 'auto'), 'auto');
  g.ZQ.db.of = of;
});

// A page whose block was removed a while ago, another whose block was removed just now, pictures used and
// unused, a record of one's own and another page's records, with its recovery copy.
async function clearingFixture(ZQU, now) {
  await fillSeed(ZQU);
  const old = now - 11 * MINUTE;
  const recent = now - 2 * MINUTE;
  const put = (app, store, r) => ZQU.rec.put(app, store, r);
  // Removed from its page eleven minutes ago: a spreadsheet with its own original, and its recovery copy.
  await put('sheets', 'src', { k: 'xold', b64: 'AAAA' });
  await put('sheets', 'docs', { id: 'zquoldsheet', name: 'Old', updated: old, src: 'xold' });
  await put('sheets', 'books', { k: 'zquoldsheet', book: {} });
  await put('sheets', 'kv', { k: 'draft:zquoldsheet', v: { at: old } });
  // Removed eleven minutes ago too, but sharing the bundle's PDF original with the sample page's PDF.
  await put('pdf', 'docs', { id: 'zquoldpdf', name: 'Old PDF', updated: old, srcs: ['ssample1'] });
  await put('pdf', 'edits', { k: 'zquoldpdf', pages: [] });
  // A document a frame made two minutes ago that its page does not know about yet.
  await put('doc', 'docs', { id: 'zqufresh', name: 'Fresh', updated: recent, html: '' });
  // One's own document, never used by a page.
  await put('doc', 'docs', { id: 'dmine', name: 'Mine', updated: old, html: '' });
  // Pictures: one on a page, one removed long ago, one added just now.
  await put('universal', 'assets', { k: 'aused', b64: 'AA==', mime: 'image/png', t: old });
  await put('universal', 'assets', { k: 'aold', b64: 'AA==', mime: 'image/png', t: old });
  await put('universal', 'assets', { k: 'afresh', b64: 'AA==', mime: 'image/png', t: recent });
  const page = await ZQU.pages.get('usample1');
  page.blocks.push({ id: 'bpic', type: 'image', asset: 'aused' });
  await put('universal', 'docs', page);
}

test('clearing removes exactly the page records and pictures no page uses that are over ten minutes old', async () => {
  const { g, count } = universalInNode();
  const { ZQU } = g;
  const now = Date.now();
  await clearingFixture(ZQU, now);
  const before = count();
  assert.deepEqual(await ZQU.tidy(now), { records: 2, pictures: 1 });
  const after = count();
  const changed = Object.keys(before).filter((k) => before[k] !== after[k]).map((k) => [k, before[k] - after[k]]);
  assert.deepEqual(changed, [
    ['zq-universal/assets', 1],
    ['zq-sheets/docs', 1], ['zq-sheets/books', 1], ['zq-sheets/src', 1], ['zq-sheets/kv', 1],
    ['zq-pdf/docs', 1], ['zq-pdf/edits', 1],
  ]);
  assert.equal(await ZQU.rec.get('sheets', 'src', 'xold'), undefined);
  assert.ok(await ZQU.rec.get('pdf', 'src', 'ssample1'), 'an original still named by a page\'s PDF stays');
  assert.ok(await ZQU.rec.get('doc', 'docs', 'zqufresh'));
  assert.ok(await ZQU.rec.get('doc', 'docs', 'dmine'));
  assert.ok(await ZQU.assets.get('aused'));
  assert.ok(await ZQU.assets.get('afresh'));
  assert.deepEqual(await ZQU.tidy(now), { records: 0, pictures: 0 }, 'a second run finds nothing');
  // Ten minutes later the fresh ones are old enough too.
  assert.deepEqual(await ZQU.tidy(now + 10 * MINUTE), { records: 1, pictures: 1 });
});

test('a block removed from its page keeps its records until clearing, and undo can still bring them back', async () => {
  const { g, count } = universalInNode();
  const { ZQU } = g;
  await fillSeed(ZQU);
  const page = await ZQU.pages.get('usample1');
  const removed = page.blocks.splice(page.blocks.findIndex((b) => b.type === 'slides'), 1)[0];
  await ZQU.pages.save(page);
  const before = count();
  const now = Date.now();
  // The sample records carry the bundle's times, far in the past: only the frame-age rule holds them.
  assert.deepEqual(await ZQU.tidy(now), { records: 1, pictures: 0 });
  const after = count();
  assert.deepEqual(Object.keys(before).filter((k) => before[k] !== after[k]).map((k) => [k, before[k] - after[k]]), [
    ['zq-slides/docs', 1], ['zq-slides/decks', 1],
  ]);
  assert.equal(await ZQU.rec.get('slides', 'docs', removed.ref), undefined);
  assert.ok(await ZQU.rec.get('slides', 'docs', 'dsample1deck'), 'the presentation of one\'s own stays');

  // Put back before the clearing, a block keeps its records.
  const second = universalInNode();
  await fillSeed(second.g.ZQU);
  const p2 = await second.g.ZQU.pages.get('usample1');
  const taken = p2.blocks.pop();
  await second.g.ZQU.pages.save(p2);
  p2.blocks.push(taken);
  await second.g.ZQU.pages.save(p2);
  assert.deepEqual(await second.g.ZQU.tidy(now), { records: 0, pictures: 0 });
});
