'use strict';
// Runs the oracle's evaluator cases: each case's cells and formula go into a small workbook and the
// formula's cell is worked out the way the workbook does it. A formula that uses something the
// evaluator does not do shows #NAME?, as a formula typed into a cell does.
//
// The cases call SUM and COUNTIF. Until the function library is loaded here they are given by the
// evaluator's own helpers with the library's rules, so operators, coercions and criteria can be
// checked on their own.
const { makeBook } = require('../node/formula/fakebook.js');

const scripts = ['sheets/js/formula.js', 'sheets/js/parse.js', 'sheets/js/eval.js', 'sheets/js/evalhelp.js'];

function addMissingFunctions(Z) {
  if (!Z.FN.SUM) Z.FN.SUM = { f: (args) => Z.nums(args).reduce((a, b) => a + b, 0) };
  if (!Z.FN.COUNTIF) {
    Z.FN.COUNTIF = {
      f([range, crit], ctx) {
        const test = Z.criterion(Z.scalarOf(crit, ctx));
        const size = Z.useSize(range);
        const m = Z.matrix(range, size.h, size.w);
        let n = 0;
        for (const row of m) for (const v of row) if (test(v)) n++;
        if (range instanceof Z.Ref && test(null)) n += range.h * range.w - size.h * size.w;
        return n;
      },
    };
  }
}

function evaluate(c, Z) {
  addMissingFunctions(Z);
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
