'use strict';
// Writes "www/samples/Sample page.zqu": the sample page of www/samples/seed.json packed as a .zqu file by
// the pages' own packer (universal/js/zqu.js), run here in node over the bundle's records kept in memory.
// The page carries the bundle's fixed time, so running it again gives the same file.
//   node www-common/samples/make-sample-page.js      (make-seed.js runs it after writing the bundle)
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const WWW = path.resolve(__dirname, '../../www');
const SEED = path.join(WWW, 'samples/seed.json');
const OUT = path.join(WWW, 'samples/Sample page.zqu');
const PAGE_ID = 'usample1';
const FIXED = Date.UTC(2024, 0, 15, 9, 0, 0);

function runPageScripts(...files) {
  globalThis.window = globalThis;
  for (const rel of files) {
    const file = path.join(WWW, rel);
    vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
  }
}

// The editors' databases as maps, filled with the bundle's records.
function memoryDatabases(apps, seed) {
  const maps = {};
  for (const row of apps) {
    maps[row.key] = {};
    for (const store of Object.keys(row.stores)) {
      maps[row.key][store] = new Map();
      for (const rec of (seed[row.key] && seed[row.key][store]) || []) maps[row.key][store].set(rec[row.stores[store]], rec);
    }
  }
  return (app) => {
    const row = apps.find((a) => a.key === app);
    return {
      get: async (store, key) => maps[app][store].get(key),
      all: async (store) => [...maps[app][store].values()],
      put: async (store, value) => { maps[app][store].set(value[row.stores[store]], value); },
      del: async (store, key) => { maps[app][store].delete(key); },
    };
  };
}

async function makeSamplePage() {
  const seed = JSON.parse(fs.readFileSync(SEED, 'utf8'));
  runPageScripts('js/store.js');
  globalThis.ZQ.db.of = memoryDatabases(globalThis.ZQ.APPS, seed);
  runPageScripts('universal/js/pagestore.js', 'universal/js/zipstream.js', 'universal/js/zqu.js');
  const page = seed.universal.docs.find((p) => p.id === PAGE_ID);
  const file = await globalThis.ZQU.zqu.pack({ ...page, created: FIXED, updated: FIXED });
  fs.writeFileSync(OUT, Buffer.from(await file.arrayBuffer()));
  console.log(`wrote ${OUT} (${file.size} bytes)`);
}

module.exports = { makeSamplePage };

if (require.main === module) {
  makeSamplePage().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
