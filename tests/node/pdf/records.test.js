'use strict';
// PDF records: a PDF made from new originals (its pages, names, search text, replacing a record), a
// duplicate, renaming and deleting with the originals pruned; and the PDFs list's search rule.
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');
const { memoryDb } = require('./fakes.js');

const { ZQ } = loadScripts('js/store.js', 'js/listsearch.js', 'pdf/js/pdfstore.js', 'pdf/js/pdfdocs.js', 'pdf/js/pdfsearch.js');
let db;
let textsRead;
let forgotten;
beforeEach(() => {
  db = memoryDb();
  ZQ.db = db;
  textsRead = [];
  forgotten = [];
  ZQ.pdf = {
    plainText: async (keys, max) => {
      textsRead.push([keys, max]);
      return keys.includes('sscan') ? '\n \n' : 'Words of ' + keys.join(' and ');
    },
    forget: (k) => forgotten.push(k),
  };
});

const src = (key, name, n) => ({ key, name, n });

test('a PDF made from sources has a page entry per page, in order, each with an id of its own', async () => {
  const rec = await ZQ.pdfDocs.make([src('sa', 'Alpha', 2), src('sb', 'Beta', 1)], null);
  const edits = await ZQ.edits.get(rec.id);
  assert.deepEqual(edits.pages.map((p) => [p.s, p.i, p.r]), [['sa', 0, 0], ['sa', 1, 0], ['sb', 0, 0]]);
  assert.deepEqual([edits.ann, edits.forms, edits.imgs, edits.srcs], [{}, {}, {}, { sa: { name: 'Alpha', n: 2 }, sb: { name: 'Beta', n: 1 } }]);
  assert.match(rec.id, /^d[0-9a-z]+$/);
  assert.deepEqual([rec.name, rec.pages, rec.marks, rec.srcs, rec.text], ['Alpha', 3, 0, ['sa', 'sb'], 'Words of sa and sb']);
  assert.deepEqual(textsRead, [[['sa', 'sb'], 120000]]);
  assert.equal(rec.created, rec.updated);
  // Thousands of pages made in the same millisecond still get distinct ids.
  const many = ZQ.pdfDocs.pageEntries([src('sx', 'X', 3000)]);
  assert.equal(new Set(many.map((p) => p.u)).size, 3000);
  assert.ok(many.every((p) => p.u.startsWith('p')));
});

test('names and search text: given name, first source, "PDF"; text read now only up to 30 pages; a space for none', async () => {
  const cases = [
    [[src('s1', 'Report', 1)], 'Merged 3 Mar', 'Merged 3 Mar', 'Words of s1'],
    [[src('s1', 'Report', 30)], null, 'Report', 'Words of s1'],
    [[src('s1', 'Long', 31)], null, 'Long', ''],
    [[src('sscan', 'Scan', 2)], null, 'Scan', ' '],
    [[src('s1', '', 1)], null, 'PDF', 'Words of s1'],
  ];
  for (const [sources, name, wantName, wantText] of cases) {
    const rec = await ZQ.pdfDocs.make(sources, name);
    assert.deepEqual([rec.name, rec.text], [wantName, wantText], wantName);
  }
  assert.match(ZQ.pdfDocs.dated('Notes', new Date(2024, 2, 3)), /^Notes (3 Mar|Mar 3)$/);
});

test('replacing keeps the record\'s id, name and other fields, takes the new fingerprint and prunes the old original', async () => {
  const old = await ZQ.pdfDocs.make([src('sold', 'Old', 1)], null, null, { srcHash: 'aaa', srcName: 'old.pdf' });
  old.marks = 4;
  await ZQ.db.put('docs', old);
  await ZQ.srcs.put('sold', new Uint8Array([1]));
  await ZQ.srcs.put('snew', new Uint8Array([2]));
  const rec = await ZQ.pdfDocs.make([src('snew', 'Newer file', 2)], null, old, { srcHash: 'bbb', srcName: 'Old.PDF' });
  assert.deepEqual([rec.id, rec.name, rec.pages, rec.marks, rec.srcHash, rec.srcName, rec.srcs, rec.created],
    [old.id, 'Old', 2, 0, 'bbb', 'Old.PDF', ['snew'], old.created]);
  assert.deepEqual((await ZQ.edits.get(old.id)).pages.map((p) => p.s), ['snew', 'snew']);
  assert.deepEqual([...db.stores.src.keys()], ['snew']);
  assert.deepEqual(forgotten, ['sold']);
  assert.equal((await ZQ.docs.list()).length, 1);
});

test('a duplicate copies the edits, is named "… copy" and carries no fingerprint; deleting prunes originals the last user leaves', async () => {
  await ZQ.srcs.put('s1', new Uint8Array([1]));
  const rec = await ZQ.pdfDocs.make([src('s1', 'Lease', 1)], null, null, { srcHash: 'h', srcName: 'Lease.pdf' });
  const edits = await ZQ.edits.get(rec.id);
  edits.ann[edits.pages[0].u] = [{ id: 'a1', t: 'note', x: 1, y: 2, text: 'hi', c: '#ffb000' }];
  await ZQ.edits.put(rec.id, edits);
  await ZQ.db.put('kv', { k: 'draft:pdf:' + rec.id, v: { e: edits, at: 1 } });
  const copy = await ZQ.pdfDocs.duplicate(rec.id);
  assert.notEqual(copy.id, rec.id);
  assert.equal(copy.name, 'Lease copy');
  assert.deepEqual([copy.srcHash, copy.srcName, copy.srcs], [undefined, undefined, ['s1']]);
  assert.ok(copy.created > 0);
  assert.deepEqual(await ZQ.edits.get(copy.id), edits);
  await ZQ.pdfDocs.rename(copy.id, 'Lease, signed');
  assert.equal((await ZQ.docs.get(copy.id)).name, 'Lease, signed');
  await ZQ.pdfDocs.remove(rec.id);
  assert.deepEqual([...db.stores.src.keys()], ['s1'], 'the copy still uses the original');
  assert.equal(await ZQ.edits.get(rec.id), undefined);
  assert.equal(db.stores.kv.has('draft:pdf:' + rec.id), false, 'its recovery copy goes too');
  await ZQ.pdfDocs.remove(copy.id);
  assert.deepEqual([...db.stores.src.keys()], []);
  assert.deepEqual((await ZQ.docs.list()).length, 0);
  await assert.rejects(ZQ.pdfDocs.duplicate('dmissing'), { message: 'This PDF was not found.' });
  await assert.rejects(ZQ.pdfDocs.rename('dmissing', 'x'), { message: 'This PDF was not found.' });
});

test('the list\'s search: names first, phrases counted, words apart matched without a count, "find" only for hits in the text', () => {
  const S = ZQ.pdfSearch;
  const entries = [
    { id: 'd1', name: 'Minutes', updated: 5, text: 'The annual meeting heard a long report.' },
    { id: 'd2', name: 'Letter', updated: 4, text: 'We enclose the annual report and the annual\u00a0report summary.' },
    { id: 'd3', name: 'Annual report', updated: 1, text: ' ' },
    { id: 'd4', name: '', updated: 3, text: 'Nothing to see' },
  ].map(S.entry);
  assert.equal(entries[3].name, 'PDF');
  assert.equal(entries[3].untitled, true);
  const found = S.filter(entries, '  Annual   REPORT ');
  assert.deepEqual(found.map((r) => r.e.id), ['d3', 'd2', 'd1']);
  const [named, phrase, apart] = found.map((r) => r.m);
  assert.deepEqual([named.byName, named.nameHasQuery, named.inText, named.count], [true, true, false, 0]);
  assert.deepEqual([phrase.phrase, phrase.count, phrase.inText, phrase.nameHasQuery], [true, 2, true, false]);
  assert.deepEqual([apart.phrase, apart.count, apart.inText], [false, 0, true]);
  assert.match(phrase.snippet, /<mark>annual report<\/mark>/);
  assert.equal(named.name, '<mark>Annual report</mark>');
  assert.deepEqual(S.filter(entries, 'minutes').map((r) => [r.e.id, r.m.inText]), [['d1', false]]);
  assert.deepEqual(S.filter(entries, 'missing words'), []);
  assert.equal(S.match(entries[0], ''), null);
});
