'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadLibrary, makeBook, evalIn, check, err } = require('./helper.js');

const Z = loadLibrary();
const NUM = err('#NUM!'), DIV = err('#DIV/0!'), VAL = err('#VALUE!'), NA = err('#N/A');

// A: 3 1 4 1 5 9 2 6; B: 10 … 80; C: text keys; D: mixed kinds with a gap at D5 and an empty text at D9;
// E: an error among numbers.
const book = makeBook({
  Sheet1: {
    A1: 3, A2: 1, A3: 4, A4: 1, A5: 5, A6: 9, A7: 2, A8: 6,
    B1: 10, B2: 20, B3: 30, B4: 40, B5: 50, B6: 60, B7: 70, B8: 80,
    C1: 'apple', C2: 'Banana', C3: 'cherry', C4: 'apple', C5: 'date', C6: 'Elder', C7: 'fig', C8: 'grape',
    D1: 1, D2: '2', D3: true, D4: 'x', D6: 5, D7: false, D8: '7', D9: '',
    E1: 1, E2: err('#DIV/0!'), E3: 3,
  },
});

test('averages, extremes and their A forms', () => {
  check(book, [
    ['AVERAGE(A1:A8)', 3.875], ['AVERAGE(D1:D9)', 3], ['AVERAGE(1,"3")', 2], ['AVERAGE(C1:C8)', DIV], ['AVERAGE(E1:E3)', DIV],
    ['AVERAGEA(D1:D9)', 7 / 8], ['AVERAGEA(TRUE,3)', 2], ['AVERAGEA(C1:C3)', 0],
    ['MIN(A1:A8)', 1], ['MAX(A1:A8,100)', 100], ['MIN(C1:C8)', 0], ['MAX(D1:D9)', 5], ['MAXA(D3)', 1], ['MINA(D1:D9)', 0],
    ['MAX(E1:E3)', DIV], ['MAX(A:A)', 9],
  ]);
});

test('COUNT, COUNTA and COUNTBLANK by kind of value', () => {
  check(book, [
    ['COUNT(D1:D9)', 2], ['COUNT(1,"2","x",TRUE,1/0)', 3], ['COUNT(A:A)', 8], ['COUNT({1,"2",TRUE})', 1],
    // the empty text in D9 does not count in a reference, but counts in an array and as a typed argument
    ['COUNTA(D1:D9)', 7], ['COUNTA({1,""})', 2], ['COUNTA("",1/0)', 2], ['COUNTA(G1:G9)', 0],
    ['COUNTBLANK(D1:D9)', 2], ['COUNTBLANK(A1:A8)', 0], ['COUNTBLANK(Z1:Z10)', 10], ['COUNTBLANK({1,2})', VAL],
    ['COUNTBLANK(A:A)', 1048576 - 8],
  ]);
});

test('COUNTIF and COUNTIFS, with the empty cells beyond the data', () => {
  check(book, [
    ['COUNTIF(A1:A8,">3")', 4], ['COUNTIF(C1:C8,"apple")', 2], ['COUNTIF(C1:C8,"?????")', 4], ['COUNTIF(A1:A8,"<>1")', 6],
    ['COUNTIF(A:A,"")', 1048576 - 8], ['COUNTIF(D:D,"")', 1048576 - 7], ['COUNTIF(E1:E3,"#DIV/0!")', 1],
    ['COUNTIF(A1:A8,A2)', 2], ['COUNTIF(A1:A8,{">3",">5"})', 4],
    ['COUNTIFS(A1:A8,">1",B1:B8,"<60")', 3], ['COUNTIFS(A1:A8,">1",B1:B7,">1")', VAL], ['COUNTIFS(A1:A8,">=1")', 8],
    ['COUNTIFS(A:A,"",B:B,"")', 1048576 - 8], ['COUNTIFS(A:A,"",B:B,">0")', 0], ['COUNTIFS(A1:A8)', VAL],
  ]);
});

test('AVERAGEIF, AVERAGEIFS, MAXIFS and MINIFS', () => {
  check(book, [
    ['AVERAGEIF(A1:A8,">3")', 6], ['AVERAGEIF(C1:C8,"apple",B1:B8)', 25], ['AVERAGEIF(A1:A8,">100")', DIV],
    ['AVERAGEIF(A1:A3,">0",E1:E3)', DIV], ['AVERAGEIF(A1:A3,">3",E1:E3)', 3],
    ['AVERAGEIFS(B1:B8,A1:A8,">2",C1:C8,"<>date")', 45], ['AVERAGEIFS(B1:B8,A1:A8,">100")', DIV],
    ['AVERAGEIFS(E1:E3,A1:A3,">0")', 2],
    ['MAXIFS(B1:B8,A1:A8,"<4")', 70], ['MAXIFS(B1:B8,A1:A8,">100")', 0], ['MINIFS(B1:B8,C1:C8,"apple")', 10],
    ['MINIFS(A1:A8,B1:B8,">20",C1:C8,"<>fig")', 1], ['MAXIFS(B1:B8,A1:A7,">1")', VAL],
  ]);
});

test('middle, mode and spread', () => {
  check(book, [
    ['MEDIAN(A1:A8)', 3.5], ['MEDIAN(A1:A7)', 3], ['MEDIAN(C1:C8)', NUM],
    ['MODE(A1:A8)', 1], ['MODE(1,2,2,1)', 2], ['MODE(3,3,1,1,1)', 1], ['MODE(1,2,3)', NA], ['MODE.SNGL(4,4,1,1)', 4],
    ['STDEV(2,4,4,4,5,5,7,9)', Math.sqrt(32 / 7)], ['STDEV.S(1)', DIV], ['STDEVP(2,4,4,4,5,5,7,9)', 2], ['STDEV.P(5)', 0],
    ['STDEVP(C1:C2)', DIV], ['VAR(1,2,3,4)', 5 / 3], ['VAR.S(7)', DIV], ['VARP(1,2,3,4)', 1.25], ['VAR.P(A1:A8)', 6.609375],
    ['DEVSQ(1,2,3)', 2], ['DEVSQ(C1:C8)', NUM], ['AVEDEV(2,4,6)', 4 / 3], ['AVEDEV(C1)', NUM],
    ['GEOMEAN(2,8)', 4], ['GEOMEAN(1,0)', NUM], ['GEOMEAN(C1)', NUM], ['HARMEAN(1,2,4)', 12 / 7], ['HARMEAN(-1,1)', NUM],
    // large values keep their precision: the mean is taken before the squares
    ['VAR(1E+9+1,1E+9+2,1E+9+3)', 1],
  ]);
});

test('ranks, k-th values, percentiles and quartiles', () => {
  check(book, [
    ['LARGE(A1:A8,1)', 9], ['LARGE(A1:A8,2.1)', 5], ['LARGE(A1:A8,9)', NUM], ['SMALL(A1:A8,4)', 3], ['SMALL(A1:A8,0)', NUM],
    ['SMALL({3,1,2},2)', 2], ['SMALL(C1:C8,1)', NUM],
    ['RANK(4,A1:A8)', 4], ['RANK(4,A1:A8,1)', 5], ['RANK(1,A1:A8)', 7], ['RANK(1,A1:A8,1)', 1], ['RANK(7,A1:A8)', NA],
    ['RANK.EQ(9,A1:A8)', 1], ['RANK.AVG(1,A1:A8)', 7.5], ['RANK.AVG(1,A1:A8,1)', 1.5],
    ['PERCENTILE(A1:A8,0.3)', 2.1], ['PERCENTILE(A1:A8,1)', 9], ['PERCENTILE(A1:A8,1.5)', NUM], ['PERCENTILE({5},0.5)', 5],
    ['PERCENTILE.INC({1,2,3,4},0.75)', 3.25], ['PERCENTILE.EXC({1,2,3,4},0.5)', 2.5], ['PERCENTILE.EXC({1,2,3,4},0.1)', NUM],
    ['PERCENTILE.EXC(A1:A8,0.9)', NUM], ['PERCENTILE.EXC(A1:A8,0.8)', 6.6],
    ['QUARTILE(A1:A8,1)', 1.75], ['QUARTILE(A1:A8,2.7)', 3.5], ['QUARTILE(A1:A8,5)', NUM], ['QUARTILE.INC(A1:A8,4)', 9],
    ['QUARTILE.EXC(A1:A8,1)', 1.25], ['QUARTILE.EXC(A1:A8,3)', 5.75], ['QUARTILE.EXC(A1:A8,4)', NUM],
  ]);
});

test('correlation and the least-squares line over paired numbers', () => {
  check(book, [
    ['CORREL({1,2,3},{2,4,6})', 1], ['PEARSON({1,2,3,4},{2,1,4,3})', 0.6], ['CORREL({1,2,3},{1,2})', NA],
    ['CORREL({1,1,1},{1,2,3})', DIV], ['CORREL(A1:A8,C1:C8)', DIV],
    // only positions where both sides hold numbers count
    ['SLOPE({2,"x",6,8},{1,2,3,4})', 2], ['INTERCEPT({3,5,7},{1,2,3})', 1], ['SLOPE({1,2,3},{5,5,5})', DIV],
    ['FORECAST(4,{2,4,6},{1,2,3})', 8], ['FORECAST.LINEAR(10,B1:B8,A1:A8)', evalIn(book, 'INTERCEPT(B1:B8,A1:A8)+10*SLOPE(B1:B8,A1:A8)')],
  ]);
});

test('SUBTOTAL and AGGREGATE pick a function by number', () => {
  check(book, [
    ['SUBTOTAL(9,A1:A8)', 31], ['SUBTOTAL(109,A1:A8)', 31], ['SUBTOTAL(1,A1:A8)', 3.875], ['SUBTOTAL(2,D1:D9)', 2],
    ['SUBTOTAL(3,D1:D9)', 7], ['SUBTOTAL(4,A1:A8,B1:B8)', 80], ['SUBTOTAL(5,A1:A8)', 1], ['SUBTOTAL(6,A1:A4)', 12],
    ['SUBTOTAL(7,2,4,4,4,5,5,7,9)', Math.sqrt(32 / 7)], ['SUBTOTAL(8,A1:A8)', Math.sqrt(6.609375)],
    ['SUBTOTAL(10,1,2,3,4)', 5 / 3], ['SUBTOTAL(111,1,2,3,4)', 1.25],
    ['SUBTOTAL(0,A1:A8)', VAL], ['SUBTOTAL(12,A1:A8)', VAL], ['SUBTOTAL(112,A1:A8)', VAL], ['SUBTOTAL(9,E1:E3)', DIV],
    ['AGGREGATE(9,0,A1:A8)', 31], ['AGGREGATE(9,6,E1:E3)', 4], ['AGGREGATE(9,0,E1:E3)', DIV], ['AGGREGATE(4,2,E1:E3)', 3],
    ['AGGREGATE(12,0,A1:A8)', 3.5], ['AGGREGATE(14,0,A1:A8,2)', 6], ['AGGREGATE(15,6,E1:E3,1)', 1],
    ['AGGREGATE(16,0,A1:A8,0.3)', 2.1], ['AGGREGATE(17,0,A1:A8,3)', 5.25], ['AGGREGATE(14,0,A1:A8)', VAL],
    ['AGGREGATE(9,8,A1:A8)', VAL],
  ]);
  for (const k of [0, 13, 18, 19]) {
    assert.throws(() => evalIn(book, `AGGREGATE(${k},0,A1:A8,1)`), (e) => e === Z.UNSUP, `AGGREGATE(${k})`);
  }
});
