'use strict';
// Every page-side reader over its real seed files and seeded mutations of them: each input is read, or
// refused with the reader's own sentence, within the time and memory limits; nothing else. The seed is
// fixed, so a CI run repeats; CI reads six seed files of each reader, FUZZ_INPUTS=n reads them all and n
// mutations, FUZZ_SEED other ones (run.js runs for long).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { fuzzReader } = require('./pool.js');
const { READERS } = require('./readers.js');

const COUNT = Number(process.env.FUZZ_INPUTS) || 12;
const SEED = Number(process.env.FUZZ_SEED) || 1;

for (const name of Object.keys(READERS)) {
  test(`${name}: real files and ${COUNT} mutations of them are read or refused plainly`, { timeout: 900000 }, async () => {
    const tally = await fuzzReader(name, { count: COUNT, seed: SEED, inputMs: 30000, seedFiles: process.env.FUZZ_INPUTS ? Infinity : 6 });
    const faults = tally.faults.map((f) => `${f.input}: ${f.outcome}: ${f.message}\n  kept in ${f.file}\n  ${(f.stack || '').split('\n').slice(1, 4).join('\n  ')}`);
    assert.deepEqual(faults, [], name);
    assert.equal(tally.executions, tally.seeds + COUNT);
    assert.ok(tally.read > 0, 'some inputs are read');
  });
}
