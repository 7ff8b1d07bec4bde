'use strict';
// The PDF store: originals read once and kept in memory within its limits, large ones handed over once,
// independent copies for every reader, base64 originals of the sample bundle, edit records, and pruning
// originals that no PDF lists any more.
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadScripts, WWW } = require('../load-scripts.js');
const { memoryDb } = require('./fakes.js');

const { ZQ } = loadScripts('js/store.js', 'pdf/js/pdfstore.js');
let db;
// Each test starts with an empty store and an empty memory cache.
beforeEach(async () => {
  db = memoryDb();
  ZQ.db = db;
  for (const k of ZQ.srcs.cached().keys) await ZQ.srcs.remove(k);
});

const MB = 1000000;
const filled = (size, v) => new Uint8Array(size).fill(v);
const srcReads = () => db.reads.filter((r) => r[0] === 'src').length;

test('a stored original is kept as a PDF blob and read back from memory, each reader getting its own copy', async () => {
  const bytes = Uint8Array.from([37, 80, 68, 70, 45, 49, 46, 55]);
  await ZQ.srcs.put('s1', bytes);
  const stored = db.stores.src.get('s1');
  assert.deepEqual(Object.keys(stored).sort(), ['blob', 'k']);
  assert.equal(stored.blob.type, 'application/pdf');
  bytes[0] = 0;  // the caller's array is its own: pdf.js takes the buffers it is given
  const a = await ZQ.srcs.get('s1');
  const b = await ZQ.srcs.get('s1');
  assert.deepEqual(Array.from(a), [37, 80, 68, 70, 45, 49, 46, 55]);
  a[0] = 99;
  assert.equal(b[0], 37, 'two reads are two independent copies');
  assert.equal((await ZQ.srcs.get('s1'))[0], 37);
  assert.equal(srcReads(), 0, 'never read back from the database while cached');
});

test('an original over 30 MB is not cached: the read right after storing gets it from the hand-off slot, later reads from the store', async () => {
  const big = filled(30 * MB + 1, 7);
  await ZQ.srcs.put('sbig', big);
  assert.deepEqual(ZQ.srcs.cached(), { keys: [], bytes: 0, slot: 'sbig' });
  const first = await ZQ.srcs.get('sbig');
  assert.equal(first, big, 'the very bytes handed over, not a copy');
  assert.equal(srcReads(), 0);
  assert.equal(ZQ.srcs.cached().slot, null, 'the slot is emptied by that read');
  const again = await ZQ.srcs.get('sbig');
  assert.equal(again.length, big.length);
  assert.equal(srcReads(), 1);
  assert.deepEqual(ZQ.srcs.cached().keys, [], 'still not cached');
  // Exactly 30 MB is small enough to keep.
  await ZQ.srcs.put('sedge', filled(30 * MB, 1));
  assert.deepEqual(ZQ.srcs.cached().keys, ['sedge']);
  await ZQ.srcs.remove('sedge');
});

test('the cache holds at most 80 MB, dropping the originals read longest ago first', async () => {
  for (const k of ['a', 'b', 'c']) await ZQ.srcs.put('s' + k, filled(25 * MB, 1));
  assert.deepEqual(ZQ.srcs.cached().keys, ['sa', 'sb', 'sc']);
  await ZQ.srcs.get('sa');  // read again: the newest now
  await ZQ.srcs.put('sd', filled(25 * MB, 2));
  assert.deepEqual(ZQ.srcs.cached(), { keys: ['sc', 'sa', 'sd'], bytes: 75 * MB, slot: null });
  const before = srcReads();
  assert.equal((await ZQ.srcs.get('sb'))[0], 1, 'a dropped original is read from the store');
  assert.equal(srcReads(), before + 1);
  assert.deepEqual(ZQ.srcs.cached().keys, ['sa', 'sd', 'sb'], 'and cached again, pushing out the oldest');
  for (const k of ['a', 'b', 'c', 'd']) await ZQ.srcs.remove('s' + k);
  assert.deepEqual(ZQ.srcs.cached(), { keys: [], bytes: 0, slot: null });
});

test('originals kept as base64 (the sample bundle) read as bytes, short and long alike', async () => {
  const seed = JSON.parse(fs.readFileSync(path.join(WWW, 'samples/seed.json'), 'utf8'));
  const sample = seed.pdf.src[0];
  db.stores.src = new Map([[sample.k, sample]]);
  const bytes = await ZQ.srcs.get(sample.k);
  assert.equal(Buffer.from(bytes.subarray(0, 5)).toString('latin1'), '%PDF-');
  assert.deepEqual(Buffer.from(bytes), Buffer.from(sample.b64, 'base64'));
  // A long text goes through the web view's own decoding; the result is the same bytes.
  const long = Buffer.alloc(3 * MB + 7, 0).map((v, i) => (i * 31) & 255);
  const text = long.toString('base64');
  assert.ok(text.length > 4000000);
  assert.deepEqual(Buffer.from(await ZQ.b64.decode(text)), long);
  assert.deepEqual(Buffer.from(ZQ.b64.from(ZQ.b64.to(long.subarray(0, 70001)))), long.subarray(0, 70001));
  assert.equal(await ZQ.srcs.get('snone'), null);
  assert.equal(await ZQ.srcs.get(''), null);
});

test('edit records are stored as copies under the PDF\'s id and read back without the key', async () => {
  const rec = { pages: [{ u: 'p1', s: 's1', i: 0, r: 0 }], ann: {}, forms: {}, imgs: {}, srcs: { s1: { name: 'A', n: 1 } } };
  await ZQ.edits.put('d1', rec);
  assert.equal(rec.k, undefined, 'the caller\'s record is not changed');
  assert.equal(db.stores.edits.get('d1').k, 'd1');
  assert.deepEqual(await ZQ.edits.get('d1'), rec);
  await ZQ.edits.remove('d1');
  assert.equal(await ZQ.edits.get('d1'), undefined);
});

test('pruning removes only the originals that no list record uses, a Universal page\'s blocks included', async () => {
  for (const k of ['s1', 's2', 's3', 's4']) await ZQ.srcs.put(k, filled(10, 1));
  await ZQ.db.put('docs', { id: 'd1', srcs: ['s1', 's2'] });
  await ZQ.db.put('docs', { id: 'd2', srcs: ['s2'] });
  await ZQ.db.put('docs', { id: 'zqu9', srcs: ['s3'] });
  await ZQ.srcs.prune(['s1', 's2', 's3', 's4']);
  assert.deepEqual([...db.stores.src.keys()].sort(), ['s1', 's2', 's3']);
  // Deleting one of two PDFs that share an original keeps it; deleting the second removes it.
  await ZQ.db.del('docs', 'd1');
  await ZQ.srcs.prune(['s1', 's2']);
  assert.deepEqual([...db.stores.src.keys()].sort(), ['s2', 's3']);
  await ZQ.db.del('docs', 'd2');
  await ZQ.srcs.prune(['s2']);
  assert.deepEqual([...db.stores.src.keys()].sort(), ['s3']);
  assert.deepEqual(ZQ.srcs.cached().keys, ['s3'], 'removed originals leave the cache too');
  // A failing store is no failure of pruning.
  ZQ.db = Object.assign({}, db, { all: () => Promise.reject(new Error('gone')) });
  await ZQ.srcs.prune(['s3']);
});
