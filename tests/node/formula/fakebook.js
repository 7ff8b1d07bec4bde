'use strict';
// A small workbook that gives the evaluator what it reads from a real one: cell values (working
// formulas out on demand, a cycle reads null), sheet lookup, bounds, existing keys and defined names.
// Load the sheet scripts first; `loadFormula()` does that.
const { loadScripts } = require('../load-scripts.js');

function loadFormula() {
  return loadScripts('sheets/js/core.js', 'sheets/js/numfmt.js', 'sheets/js/input.js', 'sheets/js/formula.js',
    'sheets/js/parse.js', 'sheets/js/eval.js', 'sheets/js/evalhelp.js').ZQX;
}

// sheets: { Sheet1: { A1: 5, B2: 'text', C3: '=A1+1' } }; a string starting with "=" is a formula.
// names: [{ name, f, sheet }] with sheet an index or null.
function makeBook(sheets, names = [], opts = {}) {
  const Z = globalThis.ZQX;
  const list = Object.entries(sheets).map(([name, cells]) => {
    const map = new Map();
    for (const [a, v] of Object.entries(cells)) {
      const p = Z.parseAddr(a);
      const cell = typeof v === 'string' && v[0] === '=' ? { f: v.slice(1), v: null } : { v };
      map.set(Z.key(p.r, p.c), cell);
    }
    return { name, cells: map };
  });
  const book = {
    d1904: !!opts.d1904,
    reads: 0,
    sheetIndex: (name) => list.findIndex((sh) => sh.name.toLowerCase() === String(name).toLowerCase()),
    sheetCount: () => list.length,
    bounds(s) {
      let r2 = -1, c2 = -1;
      for (const k of list[s].cells.keys()) {
        r2 = Math.max(r2, Z.keyR(k));
        c2 = Math.max(c2, Z.keyC(k));
      }
      return { r2, c2 };
    },
    keysIn(s, r1, c1, r2, c2) {
      return [...list[s].cells.keys()].filter((k) => {
        const r = Z.keyR(k), c = Z.keyC(k);
        return r >= r1 && r <= r2 && c >= c1 && c <= c2;
      });
    },
    nameFormula(name, s) {
      const low = name.toLowerCase();
      const hit = names.find((n) => n.name.toLowerCase() === low && n.sheet === s) ||
        names.find((n) => n.name.toLowerCase() === low && n.sheet == null);
      return hit ? hit.f : null;
    },
    isFormula: (s, r, c) => !!(list[s].cells.get(Z.key(r, c)) || {}).f,
    formulaAt: (s, r, c) => (list[s].cells.get(Z.key(r, c)) || {}).f || null,
    value(s, r, c) {
      book.reads++;
      const cell = list[s].cells.get(Z.key(r, c));
      if (!cell) return null;
      if (cell.f && !cell.done) {
        if (cell.busy) return cell.v;
        cell.busy = true;
        try {
          cell.v = Z.evaluate(cell.f, { book, s, r, c });
          cell.done = true;
        } finally {
          cell.busy = false;
        }
      }
      return cell.v;
    },
    // Sets a cell (value or "=formula") and forgets every worked-out formula.
    set(sheet, a, v) {
      const p = Z.parseAddr(a);
      list[book.sheetIndex(sheet)].cells.set(Z.key(p.r, p.c), typeof v === 'string' && v[0] === '=' ? { f: v.slice(1), v: null } : { v });
      for (const sh of list) for (const cell of sh.cells.values()) cell.done = false;
    },
  };
  return book;
}

// Evaluates f as if it stood in `at` (default A1) of the first sheet.
function evalIn(book, f, at = 'A1', s = 0) {
  const Z = globalThis.ZQX;
  const p = Z.parseAddr(at);
  return Z.evaluate(f, { book, s, r: p.r, c: p.c });
}

module.exports = { loadFormula, makeBook, evalIn };
