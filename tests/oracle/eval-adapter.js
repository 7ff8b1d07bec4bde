'use strict';
// Runs the oracle's evaluator cases: each case's cells and formula go into a small workbook and the
// formula's cell is worked out the way the workbook does it, with the whole function library loaded.
// A formula that uses something the evaluator does not do shows #NAME?, as a formula typed into a
// cell does.
const { makeBook } = require('../node/formula/fakebook.js');

const scripts = ['sheets/js/formula.js', 'sheets/js/parse.js', 'sheets/js/eval.js', 'sheets/js/evalhelp.js',
  'sheets/js/fn-base.js', 'sheets/js/fn-math.js', 'sheets/js/fn-stats.js', 'sheets/js/fn-text.js', 'sheets/js/fn-date.js',
  'sheets/js/fn-logic-info.js', 'sheets/js/fn-lookup.js', 'sheets/js/fn-array.js', 'sheets/js/fn-finance.js',
  'sheets/js/fn-help.js'];

function evaluate(c, Z) {
  const at = c.at || 'A1';
  const book = makeBook({ Sheet1: Object.assign({}, c.cells, { [at]: c.formula }) });
  const p = Z.parseAddr(at);
  try {
    return book.value(0, p.r, p.c);
  } catch (e) {
    if (e === Z.UNSUP) return { e: '#NAME?' };
    throw e;
  }
}

module.exports = { scripts, evaluate };
