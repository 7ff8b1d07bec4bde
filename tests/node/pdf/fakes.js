'use strict';
// Stand-ins for what the PDF scripts use from the page: a record store kept in memory that counts its
// reads, and canvases that measure text by a fixed rule.
function memoryDb() {
  const stores = {};
  const reads = [];
  const of = (name) => (stores[name] = stores[name] || new Map());
  const keyOf = (name, value) => (name === 'docs' ? value.id : value.k);
  const clone = (v) => (v && typeof v === 'object' && !(v instanceof Blob) ? structuredClone(v) : v);
  return {
    reads,
    stores,
    get: async (name, k) => {
      reads.push([name, k]);
      return clone(of(name).get(k));
    },
    all: async (name) => [...of(name).values()].map(clone),
    put: async (name, value) => { of(name).set(keyOf(name, value), clone(value)); },
    del: async (name, k) => { of(name).delete(k); },
  };
}

// Text measures size × 0.5 a character (0.6 in bold): easy to reason about in wrapping tests.
function measuringDocument() {
  return {
    createElement: () => ({
      getContext: () => ({
        font: '',
        measureText(text) {
          const size = Number(/(\d+(?:\.\d+)?)px/.exec(this.font)[1]);
          return { width: Array.from(String(text)).length * size * (/^bold /.test(this.font) ? 0.6 : 0.5) };
        },
      }),
    }),
  };
}

module.exports = { memoryDb, measuringDocument };
