'use strict';
// Pure pieces of duplicate detection: the page's own SHA-256, which record an opened file matches,
// the date in the question, and the decision without a question.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { loadScripts } = require('../load-scripts.js');

const { ZQ } = loadScripts('js/store.js', 'js/dedupe.js');

const nodeHash = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

function seeded(size, seed) {
  const bytes = new Uint8Array(size);
  let x = seed >>> 0;
  for (let i = 0; i < size; i++) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}

test('the page\'s own SHA-256 agrees with node\'s at every padding boundary and across yields', async () => {
  // Lengths around one block (55/56 decide whether the length fits), two blocks, and past the 2 MiB
  // point where the digest gives the page its thread back.
  const sizes = [0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000,
    2 * 1024 * 1024 - 1, 2 * 1024 * 1024, 2 * 1024 * 1024 + 70, 5 * 1024 * 1024 + 3];
  for (const size of sizes) {
    const bytes = seeded(size, size + 1);
    assert.equal(await ZQ.dedupe.sha256(bytes), nodeHash(bytes), `size ${size}`);
    assert.equal(await ZQ.dedupe.sha256(bytes.buffer), nodeHash(bytes), `size ${size}, as a buffer`);
  }
  assert.equal(await ZQ.dedupe.sha256(new TextEncoder().encode('abc')),
    'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
  const all = Uint8Array.from({ length: 256 }, (_, i) => i);
  assert.equal(await ZQ.dedupe.sha256(all), nodeHash(all), 'every byte value, high bits included');
});

test('the page\'s own digest lets other work run while it goes through a large file', async () => {
  let ticks = 0;
  const timer = setInterval(() => ticks++, 0);
  await ZQ.dedupe.sha256(seeded(12 * 1024 * 1024, 5));
  clearInterval(timer);
  assert.ok(ticks >= 3, `other work ran ${ticks} times`);
});

test('hash reads a file and gives 64 lower-case hex digits', async () => {
  const bytes = seeded(70000, 9);
  const file = new File([bytes], 'Budget.xlsx');
  assert.equal(await ZQ.dedupe.hash(file), nodeHash(bytes));
  assert.equal(await ZQ.dedupe.hash(new File([], 'empty.csv')), nodeHash(Buffer.alloc(0)));
});

test('matching: fingerprint first, then the opened name, then an old record\'s own name', () => {
  const H1 = 'a'.repeat(64);
  const H2 = 'b'.repeat(64);
  const list = [
    { id: 'zqu1', name: 'Budget', srcHash: H1, srcName: 'budget.xlsx' },  // inside a Universal page
    { id: 'd1', name: 'Plan', srcHash: H2, srcName: 'plan.xlsx' },
    { id: 'd2', name: 'Budget 2024', srcHash: 'c'.repeat(64), srcName: ' Budget.XLSX ' },
    { id: 'd3', name: 'Report' },  // made before fingerprints existed
    { id: 'd4', name: 'Notes', srcHash: 'd'.repeat(64) },  // fingerprinted: its name does not match
    { id: 'd5', name: 'Minutes', srcHash: 'e'.repeat(64), srcName: 'agenda.docx' },
    { name: 'No id', srcHash: 'f'.repeat(64) },
  ];
  const cases = [
    [H2, 'renamed.xlsx', 'd1', true],            // the same bytes under another name
    [H2, 'budget.xlsx', 'd1', true],             // the fingerprint wins over a named match
    [H1, 'other.xlsx', null],                    // only a Universal page's record has these bytes
    [H1, 'budget.xlsx', 'd2', false],            // case and spaces around the name do not count
    ['0'.repeat(64), '  BUDGET.xlsx  ', 'd2', false],
    ['0'.repeat(64), 'report.docx', 'd3', false],
    ['0'.repeat(64), 'Report', 'd3', false],     // without an extension the base is the whole name
    ['0'.repeat(64), 'report.old.docx', null],   // only the last extension goes
    ['0'.repeat(64), 'notes.docx', null],
    ['0'.repeat(64), 'minutes.docx', null],      // a record with srcName matches only by it
    ['0'.repeat(64), 'agenda.docx', 'd5', false],
    ['f'.repeat(64), 'x.pdf', null],             // records without an id take no part
    ['0'.repeat(64), '', null],
  ];
  for (const [hash, name, id, same] of cases) {
    const found = ZQ.dedupe.match(hash, name, list);
    if (id === null) assert.equal(found, null, name);
    else assert.deepEqual([found.rec.id, found.same], [id, same], name);
  }
  assert.equal(ZQ.dedupe.match(H1, 'a.xlsx', undefined), null);
  const nameless = [{ id: 'd9', name: '' }];
  assert.equal(ZQ.dedupe.match(H1, '.xlsx', nameless), null, 'an empty base name matches nothing');
});

test('the date in the question shows the year only when it is not the current one', () => {
  const now = new Date(2024, 5, 15, 12, 0).getTime();
  const sameYear = ZQ.dedupe.changed(new Date(2024, 2, 3, 9, 5).getTime(), now);
  const lastYear = ZQ.dedupe.changed(new Date(2023, 2, 3, 9, 5).getTime(), now);
  assert.doesNotMatch(sameYear, /2024/);
  assert.match(lastYear, /2023/);
  for (const text of [sameYear, lastYear]) {
    assert.match(text, /\b3\b/);
    assert.match(text, /09\D05/, 'two-digit hour and minute');
    assert.doesNotMatch(text, /Today|Yesterday/);
  }
  assert.equal(ZQ.dedupe.changed(new Date(2024, 5, 15, 8, 0).getTime(), now).includes('Today'), false);
});

test('the same bytes open the existing record without a question; a new file makes a new record', async () => {
  const bytes = seeded(500, 3);
  const hash = nodeHash(bytes);
  ZQ.ui = { sheet: () => { throw new Error('no question expected'); } };
  const list = [{ id: 'd1', name: 'Budget', srcHash: hash, srcName: 'budget.xlsx' }];
  const same = await ZQ.dedupe.check(new File([bytes], 'copy of budget.xlsx'), list, 'spreadsheet');
  assert.deepEqual(same, { hash, name: 'copy of budget.xlsx', act: 'open', rec: list[0], same: true });
  const other = await ZQ.dedupe.check(new File([bytes.subarray(1)], 'other.xlsx'), list, 'spreadsheet');
  assert.deepEqual(other, { hash: nodeHash(bytes.subarray(1)), name: 'other.xlsx', act: 'new', rec: null, same: false });
  assert.deepEqual(ZQ.dedupe.mark(same), { srcHash: hash, srcName: 'copy of budget.xlsx' });
});

test('a file that cannot be read fails the check', async () => {
  const broken = { name: 'gone.xlsx', arrayBuffer: () => Promise.reject(new Error('NotReadableError')) };
  await assert.rejects(ZQ.dedupe.check(broken, [], 'spreadsheet'), /NotReadableError/);
});
