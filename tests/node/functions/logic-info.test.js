'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadLibrary, makeBook, evalIn, check, err } = require('./helper.js');

const Z = loadLibrary();
const VAL = err('#VALUE!'), NA = err('#N/A'), DIV = err('#DIV/0!'), NUM = err('#NUM!');

const book = makeBook({
  Sheet1: {
    A1: 1, A2: 0, A3: 'x', A4: err('#N/A'), A5: true, A7: '=1+1', A8: '=A7*2',
    B1: 10, B2: 20, B3: 30, C1: 'TRUE', C2: 2, C3: 'txt',
  },
  Data: { A1: 5 },
  'Third one': {},
});

test('IF evaluates the test, then only the branch it needs', () => {
  check(book, [
    ['IF(TRUE)', true], ['IF(FALSE)', false], ['IF(TRUE,)', 0], ['IF(FALSE,1,)', 0], ['IF(A2>0,1/A2,"")', ''],
    ['IF(1/0,1,2)', DIV], ['IF("x",1,2)', VAL], ['IF("true","y","n")', 'y'], ['IF(A6,"y","n")', 'n'],
    // a branch that would make the whole formula unsupported is not reached
    ['IF(TRUE,1,NOSUCH())', 1], ['IF(FALSE,NOSUCH(),2)', 2], ['SUM(IF(TRUE,B1:B3,0))', 60],
  ]);
  book.reads = 0;
  evalIn(book, 'IF(A1=1,B1,SUM(B1:B3))');
  assert.equal(book.reads, 2, 'reads A1 and B1 only');
});

test('IF over an array of tests picks element by element', () => {
  check(book, [
    ['IF({TRUE,FALSE},1,2)', [[1, 2]]], ['IF({1,0,1},{1,2,3},10)', [[1, 10, 3]]], ['IF({TRUE;FALSE},{1,2},{3,4})', [[1, 2], [3, 4]]],
    ['IF({TRUE,FALSE})', [[true, false]]], ['IF(A1:A3>0,"pos","no")', [['pos'], ['no'], ['pos']]],
    ['IF({TRUE,#N/A,"x"},1,2)', [[1, NA, VAL]]], ['IF({TRUE,FALSE},1/0,5)', [[DIV, 5]]], ['IF({TRUE,TRUE},1,NOSUCH())', [[1, 1]]],
    ['IF({TRUE,FALSE,TRUE},{1,2},0)', [[1, 0, NA]]],
  ]);
});

test('IFS, SWITCH and CHOOSE', () => {
  check(book, [
    ['IFS(FALSE,1,TRUE,2)', 2], ['IFS(FALSE,1)', NA], ['IFS(1/0,1,TRUE,2)', DIV], ['IFS(TRUE,1,FALSE)', VAL],
    ['IFS(TRUE,1,NOSUCH(),2)', 1],
    ['SWITCH(2,1,"a",2,"b")', 'b'], ['SWITCH(3,1,"a","other")', 'other'], ['SWITCH(3,1,"a")', NA],
    ['SWITCH("2",2,"num","2","text")', 'text'], ['SWITCH("B","b",1,2)', 1], ['SWITCH(1/0,1,2)', DIV], ['SWITCH(A6,0,"zero","")', ''],
    ['SWITCH(1,1,"a",NOSUCH(),"b")', 'a'],
    ['CHOOSE(2.9,"a","b","c")', 'b'], ['CHOOSE(4,"a","b")', VAL], ['CHOOSE(0,1,2)', VAL], ['CHOOSE(2,1/0,5)', 5],
    ['CHOOSE(2,NOSUCH(),5)', 5], ['SUM(CHOOSE(2,A1:A2,B1:B3))', 60],
  ]);
  assert.throws(() => evalIn(book, 'CHOOSE(1,NOSUCH(),5)'), (e) => e === Z.UNSUP, 'the chosen argument is evaluated');
});

test('IFERROR and IFNA replace errors, thrown or held, and keep references', () => {
  check(book, [
    ['IFERROR(1/0,"x")', 'x'], ['IFERROR(5,"x")', 5], ['IFERROR(A4,0)', 0], ['IFERROR(A1:A4,0)', [[1], [0], ['x'], [0]]],
    ['IFERROR({1,#N/A,3},{10,20})', [[1, 10, 3]]], ['SUM(IFERROR(B1:B3,0))', 60], ['ROWS(IFERROR(B1:B3,0))', 3],
    ['IFERROR(1/0,)', 0], ['IFERROR(5,NOSUCH2())', 5],
    ['IFNA(NA(),"n")', 'n'], ['IFNA(1/0,"n")', DIV], ['IFNA(A1:A4,9)', [[1], [0], ['x'], [9]]], ['IFNA(3,1/0)', 3],
  ]);
  assert.throws(() => evalIn(book, 'IFERROR(NOSUCH2(1),1)'), (e) => e === Z.UNSUP, 'UNSUP is not an error value');
});

test('AND, OR, XOR and NOT', () => {
  check(book, [
    ['AND(TRUE,TRUE)', true], ['AND(1,0)', false], ['AND("TRUE",1)', true], ['AND("x")', VAL], ['AND(1/0,TRUE)', DIV],
    ['AND(A1:A3)', false], ['AND(A1,A5,C1:C3)', true], ['AND(C3)', VAL], ['AND(A1:A5)', NA], ['AND(TRUE,)', false],
    ['OR(FALSE,"true")', true], ['OR({0,0,1})', true], ['OR(A6)', VAL], ['XOR(TRUE,FALSE,TRUE,TRUE)', true], ['XOR(1,1)', false],
    ['NOT(0)', true], ['NOT("false")', true], ['NOT("x")', VAL], ['NOT({1,0})', [[false, true]]], ['TRUE()', true], ['FALSE()', false],
  ]);
});

test('IS functions test kinds and errors', () => {
  check(book, [
    ['ISBLANK(A6)', true], ['ISBLANK("")', false], ['ISBLANK(A1:A6)', [[false], [false], [false], [false], [false], [true]]],
    ['ISNUMBER(A1)', true], ['ISNUMBER("1")', false], ['ISNUMBER(1/0)', false], ['ISTEXT(A3)', true], ['ISNONTEXT(A6)', true],
    ['ISLOGICAL(A5)', true], ['ISEVEN(-2.5)', false], ['ISEVEN(A6)', true], ['ISODD("3")', true], ['ISEVEN("x")', VAL],
    ['ISREF(A1)', true], ['ISREF(A1:B2)', true], ['ISREF(1)', false], ['ISREF(Data!A1)', true], ['ISREF(1/0)', false],
    ['ISERROR(1/0)', true], ['ISERROR(A4)', true], ['ISERROR(A1)', false], ['ISERROR(NoSuchName)', true],
    ['ISERR(NA())', false], ['ISERR(1/0)', true], ['ISNA(A4)', true], ['ISNA(1/0)', false], ['ISERROR(A1:A4)', [[false], [false], [false], [true]]],
    ['ISNA({1,#N/A})', [[false, true]]],
  ]);
});

test('NA, ERROR.TYPE and TYPE', () => {
  check(book, [
    ['NA()', NA], ['ERROR.TYPE(#NULL!)', 1], ['ERROR.TYPE(1/0)', 2], ['ERROR.TYPE("a"+1)', 3], ['ERROR.TYPE(#REF!)', 4],
    ['ERROR.TYPE(NoSuchName)', 5], ['ERROR.TYPE(SQRT(-1))', 6], ['ERROR.TYPE(NA())', 7], ['ERROR.TYPE(#GETTING_DATA)', 8],
    ['ERROR.TYPE(#SPILL!)', 8], ['ERROR.TYPE(#CALC!)', 8], ['ERROR.TYPE(1)', NA], ['ERROR.TYPE(A4)', 7],
    ['TYPE(1)', 1], ['TYPE(A6)', 1], ['TYPE("a")', 2], ['TYPE(TRUE)', 4], ['TYPE(1/0)', 16], ['TYPE({1,2})', 64],
    ['TYPE(A1:A2)', 64], ['TYPE(A4)', 16],
  ]);
  assert.equal(NUM.e, '#NUM!');
});

test('formulas and sheets', () => {
  check(book, [
    ['ISFORMULA(A7)', true], ['ISFORMULA(A1)', false], ['ISFORMULA(A7:A8)', true], ['ISFORMULA(1)', VAL],
    ['FORMULATEXT(A8)', '=A7*2'], ['FORMULATEXT(A1)', NA], ['FORMULATEXT("A7")', VAL],
    ['SHEET()', 1], ['SHEET(Data!A1)', 2], ['SHEET("third ONE")', 3], ['SHEET("nope")', NA], ['SHEET(5)', VAL],
    ['SHEETS()', 3], ['SHEETS(Data!A1:B2)', 1],
  ]);
  assert.equal(Z.evaluate('SHEET()', { book, s: 1, r: 0, c: 0 }), 2, 'the formula\'s own sheet');
});
