'use strict';
// Loads the spreadsheet scripts with the function library and the workbook, and small helpers to
// build workbooks from address → content tables and read them back by address.
const { loadScripts } = require('../load-scripts.js');

const SCRIPTS = ['core', 'numfmt', 'input', 'formula', 'parse', 'eval', 'evalhelp', 'fn-base', 'fn-math', 'fn-stats',
  'fn-text', 'fn-date', 'fn-logic-info', 'fn-lookup', 'fn-array', 'fn-finance', 'fn-help', 'book', 'bookjson', 'deps',
  'recalc', 'undo', 'ops-format', 'ops-layout', 'ops-shift', 'ops-clip', 'ops-fill', 'ops-data', 'ops-sheets'];

const Z = loadScripts(...SCRIPTS.map((n) => `sheets/js/${n}.js`)).ZQX;

const pos = (a) => {
  const p = Z.parseAddr(a);
  if (!p) throw new Error('not an address: ' + a);
  return p;
};

// { Sheet1: { A1: 5, A2: '=A1+1' }, Data: {...} }: each content is typed into its cell as one step.
function book(sheets) {
  const b = Z.Book.blank();
  const names = Object.keys(sheets || { Sheet1: {} });
  b.sheets[0].name = names[0] || 'Sheet1';
  for (const name of names.slice(1)) b.op(() => b.addSheet(null, name));
  names.forEach((name, s) => {
    b.op(() => {
      for (const [a, text] of Object.entries(sheets[name])) {
        const p = pos(a);
        b.input(s, p.r, p.c, String(text));
      }
    });
  });
  b.undoStack = [];
  return b;
}

const val = (b, a, s = 0) => {
  const p = pos(a);
  return b.value(s, p.r, p.c);
};

const cell = (b, a, s = 0) => {
  const p = pos(a);
  return b.cellAt(s, p.r, p.c);
};

const formula = (b, a, s = 0) => {
  const c = cell(b, a, s);
  return c ? c.f : undefined;
};

// Types text into a cell as one undo step.
function type(b, a, text, s = 0) {
  const p = pos(a);
  b.op(() => b.input(s, p.r, p.c, text));
}

const area = (text) => Z.parseRange(text);
const stored = (b) => JSON.stringify(b.toJSON());

module.exports = { Z, book, val, cell, formula, type, area, stored, pos };
