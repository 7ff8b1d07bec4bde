'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadLibrary, makeBook, evalIn, check, err } = require('./helper.js');

const Z = loadLibrary();
const NUM = err('#NUM!'), DIV = err('#DIV/0!'), VAL = err('#VALUE!'), NA = err('#N/A');

// A1:A10 numbers 1-10, B1:B10 10-100, C text keys, D with an error and text, E on a second sheet.
const cells = { C1: 'x', C2: 'y', C3: 'x', C4: 'z', C5: 'x', D1: 1, D2: '2', D3: true, D4: err('#N/A'), D5: 5 };
for (let i = 1; i <= 10; i++) {
  cells['A' + i] = i;
  cells['B' + i] = i * 10;
}
const book = makeBook({ Sheet1: cells, Sheet2: { A1: 2, A2: 3 } });

test('ROUND and its relatives round decimal digits as written', () => {
  check(book, [
    ['ROUND(2.675,2)', 2.68], ['ROUND(-2.5,0)', -3], ['ROUND(2.5,0)', 3], ['ROUND(1.005,2)', 1.01], ['ROUND(-1.45,1)', -1.5],
    ['ROUND(1234.567,-2)', 1200], ['ROUND(8.5,-1)', 10], ['ROUND(5.55,1.9)', 5.6], ['ROUND(1E+300,2)', 1e300],
    ['ROUND(0.1+0.2,15)', 0.3], ['ROUND(123456789.123456789,400)', 123456789.123456789], ['ROUND(5,-400)', 0],
    ['ROUND(2^53+1,0)', 2 ** 53], ['ROUND("x",1)', VAL],
    ['ROUNDUP(3.14159,3)', 3.142], ['ROUNDUP(-3.14159,1)', -3.2], ['ROUNDUP(0.1+0.2,1)', 0.3], ['ROUNDUP(31415.92654,-2)', 31500],
    ['ROUNDDOWN(-3.14159,1)', -3.1], ['ROUNDDOWN(2.3*100,0)', 230], ['ROUNDDOWN(0.9999,0)', 0],
    ['TRUNC(-8.9)', -8], ['TRUNC(3.14159,2)', 3.14], ['TRUNC(1234,-2)', 1200], ['INT(-8.9)', -9], ['INT("3.7")', 3],
  ]);
});

test('MOD, QUOTIENT, powers, logarithms and roots', () => {
  check(book, [
    ['MOD(-3,2)', 1], ['MOD(3,-2)', -1], ['MOD(5.1,1)', 0.1], ['MOD(0.3,0.1)', 0.1], ['MOD(123.456,10)', 3.456],
    ['MOD(6,3)', 0], ['MOD(1/3,1)', 0.333333333333333], ['MOD(-0.00001,1)', 0.99999], ['MOD(10,0)', DIV], ['QUOTIENT(-7,2)', -3], ['QUOTIENT(5,0)', DIV],
    ['POWER(2,10)', 1024], ['POWER(0,0)', NUM], ['POWER(0,-1)', DIV], ['POWER(-8,1/3)', NUM], ['POWER(10,400)', NUM],
    ['EXP(1000)', NUM], ['SQRT(-1)', NUM], ['LN(0)', NUM], ['LOG10(0.01)', -2], ['LOG(8,2)', 3], ['LOG(8,1)', DIV],
    ['LOG(10,0)', NUM], ['LOG(100)', 2], ['SIGN(-0)', 0], ['ABS("x")', VAL],
  ]);
});

test('multiples: CEILING, FLOOR and their variants, MROUND, EVEN and ODD', () => {
  check(book, [
    ['CEILING(2.5)', 3], ['CEILING(-2.5,1)', -2], ['CEILING(-2.5,-2)', -4], ['CEILING(2.5,-1)', NUM], ['CEILING(5,0)', 0],
    ['CEILING(4.42,0.05)', 4.45], ['CEILING(0.3,0.1)', 0.3],
    ['FLOOR(-2.5,2)', -4], ['FLOOR(-2.5,-2)', -2], ['FLOOR(2.5,0)', DIV], ['FLOOR(2.5,-1)', NUM], ['FLOOR(4.42,0.05)', 4.4],
    ['CEILING.MATH(-2.5)', -2], ['CEILING.MATH(-2.5,2,1)', -4], ['CEILING.MATH(2.5,-2)', 4], ['CEILING.MATH(6.7,0)', 7],
    ['CEILING.PRECISE(-4.1)', -4], ['ISO.CEILING(4.1,0.5)', 4.5],
    ['FLOOR.MATH(-2.5)', -3], ['FLOOR.MATH(-2.5,2,1)', -2], ['FLOOR.PRECISE(-4.1)', -5], ['FLOOR.MATH(5.5,-2)', 4],
    ['MROUND(10,3)', 9], ['MROUND(-10,-3)', -9], ['MROUND(5,-2)', NUM], ['MROUND(7,0)', 0], ['MROUND(1.3,0.2)', 1.4],
    ['EVEN(1.5)', 2], ['EVEN(-1)', -2], ['EVEN(0)', 0], ['ODD(0)', 1], ['ODD(2)', 3], ['ODD(-0.5)', -1],
  ]);
});

test('counting functions, GCD and LCM', () => {
  check(book, [
    ['FACT(5.9)', 120], ['FACT(0)', 1], ['FACT(-1)', NUM], ['FACT(171)', NUM], ['COMBIN(50,25)', 126410606437752],
    ['COMBIN(8.9,2.2)', 28], ['COMBIN(3,5)', NUM], ['PERMUT(10,3)', 720], ['PERMUT(3,4)', NUM],
    ['GCD(24,36,60)', 12], ['GCD(0,5)', 5], ['GCD(A1:A10)', 1], ['GCD(-4,2)', NUM], ['LCM(2,3,4)', 12], ['LCM(3,0)', 0],
    ['LCM(1.5,4)', 4],
  ]);
});

test('trigonometry', () => {
  check(book, [
    ['SIN(PI()/2)', 1], ['COS(PI())', -1], ['TAN(PI()/4)', Math.tan(Math.PI / 4)], ['ASIN(2)', NUM], ['ACOS(-1)', Math.PI],
    ['ATAN2(1,0)', 0], ['ATAN2(0,1)', Math.PI / 2], ['ATAN2(-1,0)', Math.PI], ['ATAN2(0,0)', DIV], ['DEGREES(PI())', 180],
    ['RADIANS(-90)', -Math.PI / 2], ['SINH(1000)', NUM], ['TANH(-2)', Math.tanh(-2)],
  ]);
});

test('sums of references, arrays and typed arguments', () => {
  check(book, [
    ['SUM(A1:A10)', 55], ['SUM(A:A)', 55], ['SUM(D1:D3)', 1], ['SUM(D1:D5)', NA], ['SUM("2",TRUE)', 3], ['SUM("x")', VAL],
    ['SUM(Sheet2!A1:A2,1)', 6], ['SUMSQ(A1:A3)', 14], ['PRODUCT(A1:A5)', 120], ['PRODUCT(C1:C2)', 0],
  ]);
});

test('SUMIF and SUMIFS', () => {
  check(book, [
    ['SUMIF(A1:A10,">5")', 40], ['SUMIF(A1:A10,">5",B1:B3)', 400], ['SUMIF(C1:C5,"x",B1:B5)', 90],
    ['SUMIF(A:A,">8",B:B)', 190], ['SUMIF(C1:C5,"<>x",A1:A5)', 6], ['SUMIF(A1:A5,3,D1:D5)', 0], ['SUMIF(A1:A5,4,D1:D5)', NA],
    ['SUMIF(A1:A5,"<>4",D1:D5)', 6], ['SUMIF(Z1:Z5,"")', 0],
    ['SUMIFS(B1:B10,A1:A10,">2",A1:A10,"<=4")', 70], ['SUMIFS(B1:B5,C1:C5,"x",A1:A5,">1")', 80],
    ['SUMIFS(B1:B10,A1:A9,">1")', VAL], ['SUMIFS(D1:D5,A1:A5,">3")', NA], ['SUMIFS(D1:D5,A1:A5,"<3")', 1],
    ['SUMIFS(B1:B5,C1:C5)', VAL], ['SUMIFS({1,2,3},{1,2,3},">1")', 5],
  ]);
});

test('SUMPRODUCT reads its arguments as arrays of one size', () => {
  check(book, [
    ['SUMPRODUCT(A1:A3,B1:B3)', 140], ['SUMPRODUCT({1,2,3},{4,5,6})', 32], ['SUMPRODUCT({1,2},{1,2,3})', VAL],
    ['SUMPRODUCT(A1:A5,C1:C5)', 0], ['SUMPRODUCT((A1:A10>8)*B1:B10)', 190], ['SUMPRODUCT(D4:D5,A1:A2)', NA],
    ['SUMPRODUCT(A1:A3,{1;2;3})', 14],
    // Ranges of the same size on sheets with different used areas are read at the larger used height.
    ['SUMPRODUCT(Sheet2!A1:A10,A1:A10)', 8], ['SUMPRODUCT(Sheet2!A1:A10,A1:A9)', VAL],
  ]);
});

test('element-wise functions take arrays and ranges and give arrays', () => {
  check(book, [
    ['ROUND({1.25,2.35},1)', [[1.3, 2.4]]], ['ABS(A1:A2*-1)', [[1], [2]]], ['SQRT({4,-1})', [[2, NUM]]],
    ['MOD({5,7},{2;3})', [[1, 1], [2, 1]]], ['POWER(A1:A3,2)', [[1], [4], [9]]], ['LOG({1,2},{10;1})', [[0, Math.log10(2)], [DIV, DIV]]],
  ]);
  // A range is read whole even beside the formula; a one-value function meets the formula's row.
  assert.deepEqual(evalIn(book, 'ROUND(A1:A3,0)', 'F3'), [[1], [2], [3]]);
  assert.equal(evalIn(book, 'N(A1:A10)', 'F3'), 3);
});

test('random numbers: RAND is uniform in [0, 1), RANDBETWEEN stays within its whole bounds', () => {
  const seen = new Set();
  for (let i = 0; i < 400; i++) {
    const r = evalIn(book, 'RAND()');
    assert.ok(r >= 0 && r < 1, `RAND ${r}`);
    const k = evalIn(book, 'RANDBETWEEN(1.5,4.5)');
    assert.ok(Number.isInteger(k) && k >= 2 && k <= 4, `RANDBETWEEN ${k}`);
    seen.add(k);
  }
  assert.deepEqual([...seen].sort(), [2, 3, 4], 'every whole number between the bounds comes up');
  check(book, [['RANDBETWEEN(3,1)', NUM], ['RANDBETWEEN(-3,-3)', -3], ['RANDBETWEEN(2.2,2.8)', NUM]]);
});

test('number bases and Roman numerals', () => {
  check(book, [
    ['DEC2BIN(9)', '1001'], ['DEC2BIN(-1)', '1111111111'], ['DEC2BIN(-512)', '1000000000'], ['DEC2BIN(512)', NUM],
    ['DEC2BIN(9,8)', '00001001'], ['DEC2BIN(9,2)', NUM], ['DEC2BIN(-1,12)', '1111111111'],
    ['BIN2DEC("1111111111")', -1], ['BIN2DEC("0111111111")', 511], ['BIN2DEC(101)', 5], ['BIN2DEC("102")', NUM],
    ['BIN2DEC("")', NUM], ['BIN2DEC("11111111111")', NUM],
    ['DEC2HEX(255)', 'FF'], ['DEC2HEX(-1)', 'FFFFFFFFFF'], ['DEC2HEX(100,4)', '0064'], ['DEC2HEX(549755813888)', NUM],
    ['DEC2HEX(-549755813888)', '8000000000'], ['HEX2DEC("ff")', 255], ['HEX2DEC("8000000000")', -549755813888],
    ['HEX2DEC("G1")', NUM],
    ['ROMAN(1999)', 'MCMXCIX'], ['ROMAN(3999)', 'MMMCMXCIX'], ['ROMAN(0)', ''], ['ROMAN(4000)', VAL], ['ROMAN(-1)', VAL],
    ['ARABIC("mcmxcix")', 1999], ['ARABIC(" XL ")', 40], ['ARABIC("")', 0], ['ARABIC("ABC")', VAL],
    ['ARABIC(ROMAN(2026))', 2026],
  ]);
});
