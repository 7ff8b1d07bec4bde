'use strict';
// Loads the spreadsheet core, the evaluator and the whole function library, and checks tables of
// formulas against expected values in a small workbook (tests/node/formula/fakebook.js).
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');
const { makeBook, evalIn } = require('../formula/fakebook.js');

const LIBRARY = ['fn-base', 'fn-math', 'fn-stats', 'fn-text', 'fn-date', 'fn-logic-info', 'fn-lookup', 'fn-array',
  'fn-finance', 'fn-help'];

function loadLibrary() {
  const Z = loadScripts('sheets/js/core.js', 'sheets/js/numfmt.js', 'sheets/js/input.js', 'sheets/js/formula.js',
    'sheets/js/parse.js', 'sheets/js/eval.js', 'sheets/js/evalhelp.js', ...LIBRARY.map((f) => `sheets/js/${f}.js`)).ZQX;
  Z.setDateOrder(false); // typed dates read day first, whatever the machine's locale
  return Z;
}

const err = (e) => ({ e });

// Numbers agree to 12 significant digits; arrays element by element; everything else exactly.
function same(got, want) {
  if (typeof want === 'number' && typeof got === 'number') {
    return got === want || Math.abs(got - want) <= 1e-12 * Math.max(1, Math.abs(want));
  }
  if (Array.isArray(want)) {
    return Array.isArray(got) && got.length === want.length && want.every((row, i) => Array.isArray(row) &&
      Array.isArray(got[i]) && row.length === got[i].length && row.every((v, j) => same(got[i][j], v)));
  }
  return JSON.stringify(got) === JSON.stringify(want);
}

// cases: [formula without "=", expected value]; each is worked out as if typed into `at` of the first sheet.
function check(book, cases, at = 'Z100') {
  for (const [f, want] of cases) {
    const got = evalIn(book, f, at);
    assert.ok(same(got, want), `${f}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
  }
}

module.exports = { loadLibrary, makeBook, evalIn, check, err, same, LIBRARY };
