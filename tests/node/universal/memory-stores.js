'use strict';
// The editors' databases in memory, for running the Universal pages' scripts in node: `ZQ.db.of(app)` gets
// the same get / all / put / del as in the page, over maps keyed as the page's table says. Records are
// copied in and out, as the page's storage does, so a test can never change a stored record by accident.
const { loadScripts } = require('../load-scripts.js');

function copyOf(value) {
  if (value instanceof Blob) return value;
  if (Array.isArray(value)) return value.map(copyOf);
  if (value && typeof value === 'object') {
    const out = {};
    for (const k of Object.keys(value)) out[k] = copyOf(value[k]);
    return out;
  }
  return value;
}

// Loads the shared store (for its table of editors), the page store, the zip module and the package module, with
// every database in memory. Returns {g: the page globals, stores, count(), failNext(app, store)}.
function universalInNode() {
  const g = loadScripts('js/store.js');
  const stores = {};
  let failing = null;
  for (const row of g.ZQ.APPS) {
    stores[row.key] = {};
    for (const name of Object.keys(row.stores)) stores[row.key][name] = new Map();
  }
  function of(app) {
    const row = g.ZQ.APPS.find((a) => a.key === app);
    const map = (store) => {
      if (!row || !stores[app][store]) throw new Error('No store ' + app + '/' + store);
      return stores[app][store];
    };
    const settle = (fn) => new Promise((resolve, reject) => setImmediate(() => {
      try { resolve(fn()); } catch (e) { reject(e); }
    }));
    return {
      get: (store, key) => settle(() => copyOf(map(store).get(key))),
      all: (store) => settle(() => [...map(store).keys()].sort().map((k) => copyOf(map(store).get(k)))),
      put: (store, value) => settle(() => {
        if (failing && failing.app === app && failing.store === store) {
          failing = null;
          throw new Error('The disk is full');
        }
        map(store).set(value[row.stores[store]], copyOf(value));
      }),
      del: (store, key) => settle(() => { map(store).delete(key); }),
    };
  }
  g.ZQ.db.of = of;
  loadScripts('universal/js/pagestore.js', 'universal/js/zipstream.js', 'universal/js/zqu.js');
  return {
    g,
    stores,
    // Records per database and store: {"zq-sheets/src": 2, …}
    count() {
      const out = {};
      for (const row of g.ZQ.APPS) {
        for (const name of Object.keys(row.stores)) out[row.db + '/' + name] = stores[row.key][name].size;
      }
      return out;
    },
    failNext(app, store) { failing = { app, store }; },
  };
}

module.exports = { universalInNode };
