'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadLibrary, makeBook, evalIn, check, err } = require('./helper.js');

loadLibrary();
const NUM = err('#NUM!'), DIV = err('#DIV/0!'), VAL = err('#VALUE!');

const book = makeBook({ Sheet1: { A1: -1000, A2: 300, A3: 400, A4: 'x', A5: 500, B1: 0.01, B2: 0.02 } });
const near = (f, want, tol) => {
  const got = evalIn(book, f);
  assert.ok(typeof got === 'number' && Math.abs(got - want) <= tol, `${f}: got ${got}, want ${want}`);
};

test('PMT, PV, FV and NPER follow the annuity formulas', () => {
  check(book, [
    ['PMT(0,12,1200)', -100], ['PMT(0,10,1000,500,1)', -150], ['PMT(0.05,0,1000)', NUM], ['PMT("x",10,1000)', VAL],
    ['PV(0,12,-100)', 1200], ['FV(0,12,-100,-1000)', 2200], ['NPER(0,-100,1000)', 10], ['NPER(0,0,1000)', NUM],
    ['NPER(0.1,-10,1000)', NUM], ['PMT(0.05,10,1000,0,2)', evalIn(book, 'PMT(0.05,10,1000,0,1)')],
    ['PMT({0,0.05},10,1000)', [[-100, evalIn(book, 'PMT(0.05,10,1000)')]]], ['PMT(B1:B2,12,1000)', [[evalIn(book, 'PMT(0.01,12,1000)')], [evalIn(book, 'PMT(0.02,12,1000)')]]],
  ]);
  near('PMT(0.1/12,12,100000)', -8791.588723000993, 1e-8);
  // (1 + r)^n − 1 is taken without cancellation for small rates: exact value from 50-digit arithmetic
  near('PMT(0.0001,600,50000)', -85.862497180995856, 1e-12);
  // each function undoes the others
  near('FV(0.05,10,PMT(0.05,10,1000,200,1),1000,1)', 200, 1e-9);
  near('PV(0.05,10,PMT(0.05,10,1000,200),200)', 1000, 1e-9);
  near('NPER(0.05,PMT(0.05,10,1000),1000)', 10, 1e-12);
  near('NPER(0.05,PMT(0.05,10,1000,0,1),1000,0,1)', 10, 1e-12);
});

test('RATE solves for the rate by Newton\'s method', () => {
  near('RATE(12,-8791.59,100000)', 0.0083333562141, 1e-12);
  near('RATE(360,-1342.05,250000)', 0.0041666445363455415, 1e-17);
  near('RATE(10,-100,1000)', 0, 1e-15);
  near('RATE(10,PMT(0.07,10,1000,-300,1),1000,-300,1)', 0.07, 1e-14);
  near('RATE(10,0,-1000,2000)', 2 ** 0.1 - 1, 1e-15);
  near('RATE(5,-100,1000)', evalIn(book, 'RATE(5,-100,1000,0,0,-0.2)'), 1e-14);
  check(book, [['RATE(10,100,1000)', NUM], ['RATE(0,-100,1000)', NUM]]);
});

test('IPMT and PPMT split each payment', () => {
  check(book, [
    ['IPMT(0.1/12,1,12,100000)', -100000 * 0.1 / 12], ['IPMT(0.1/12,1,12,100000,0,1)', 0], ['IPMT(0.1/12,13,12,100000)', NUM],
    ['IPMT(0.1/12,0,12,100000)', NUM], ['IPMT(0,3,12,1200)', 0], ['PPMT(0,3,12,1200)', -100], ['PPMT(0.05,0,10,1000)', NUM],
  ]);
  for (const type of [0, 1]) {
    let principal = 0;
    for (let per = 1; per <= 12; per++) {
      const pmt = evalIn(book, `PMT(0.01,12,5000,0,${type})`);
      const i = evalIn(book, `IPMT(0.01,${per},12,5000,0,${type})`);
      const p = evalIn(book, `PPMT(0.01,${per},12,5000,0,${type})`);
      assert.ok(Math.abs(i + p - pmt) < 1e-9, `interest and principal make the payment (type ${type}, period ${per})`);
      principal += p;
    }
    assert.ok(Math.abs(principal + 5000) < 1e-8, `the principal parts repay the loan (type ${type})`);
  }
});

test('NPV and IRR over cash flows', () => {
  check(book, [
    ['NPV(0.1,100,100)', 100 / 1.1 + 100 / 1.21], ['NPV(0,1,2,3)', 6], ['NPV(-1,100)', DIV], ['NPV(0.1,"x")', VAL],
    ['NPV(0.08,A1:A5)', -1000 / 1.08 + 300 / 1.08 ** 2 + 400 / 1.08 ** 3 + 500 / 1.08 ** 4], ['IRR({100,200})', NUM],
    ['IRR(A4)', NUM],
  ]);
  // -100 + 60x + 60x² = 0 with x = 1 / (1 + r)
  const x = (-60 + Math.sqrt(27600)) / 120;
  near('IRR({-100,60,60})', 1 / x - 1, 1e-14);
  near('NPV(IRR(A1:A5),A2:A5)+A1', 0, 1e-9);
  near('IRR({-1000,100,100,1200},0.05)', evalIn(book, 'IRR({-1000,100,100,1200})'), 1e-12);
  // Newton's method from 10% does not reach this negative rate; a guess near it does.
  near('IRR({-100,10,10,10},-0.3)', evalIn(book, 'RATE(3,10,-100)'), 1e-12);
  check(book, [['IRR({-100,10,10,10})', NUM]]);
});

test('SLN, EFFECT and NOMINAL', () => {
  check(book, [
    ['SLN(10000,1000,5)', 1800], ['SLN(10000,1000,0)', DIV], ['EFFECT(0.1,1)', 0.1], ['EFFECT(0.12,12.9)', 1.01 ** 12 - 1],
    ['EFFECT(0.1,0.5)', NUM], ['NOMINAL(0.1,1)', 0.1], ['NOMINAL(0.1,0)', NUM], ['NOMINAL(EFFECT(0.08,4),4)', 0.08],
  ]);
});
