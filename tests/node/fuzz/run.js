'use strict';
// Long runs of the reader fuzzers: node tests/node/fuzz/run.js [SECONDS per reader] [SEED] [READER...]
// Prints each reader's executions, what became of them and the faults, with the files that keep them.
const { fuzzReader } = require('./pool.js');
const { READERS } = require('./readers.js');

async function main() {
  const [seconds = '600', seed = String(Date.now() % 100000), ...names] = process.argv.slice(2);
  let faults = 0;
  for (const name of names.length ? names : Object.keys(READERS)) {
    const tally = await fuzzReader(name, { count: Infinity, seed: Number(seed), inputMs: 30000, untilMs: Number(seconds) * 1000 });
    faults += tally.faults.length;
    console.log(`${name}: ${tally.executions} executions in ${tally.seconds} s (seed ${seed}): ${tally.read} read, ` +
      `${tally.refused} refused, ${tally.faults.length} faults, slowest ${tally.slowestMs} ms`);
    for (const f of tally.faults) console.log(`  ${f.outcome}: ${f.input}\n    ${f.message}\n    ${f.file}`);
  }
  process.exitCode = faults ? 1 : 0;
}

main();
