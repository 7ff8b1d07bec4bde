'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadLibrary, makeBook, evalIn, check, err } = require('./helper.js');

const Z = loadLibrary();
const VAL = err('#VALUE!'), NA = err('#N/A'), REF = err('#REF!');

// A1:B5 numbers and letters, C3 empty; D: texts for patterns with E beside; a row table in G1:J2.
const book = makeBook({
  Sheet1: {
    A1: 1, A2: 2, A3: 3, A4: 4, A5: 5, B1: 'a', B2: 'b', B4: 'd', B5: 'e',
    D1: 'apple', D2: 'Banana', D3: 'blue', D4: 'cherry', E1: 10, E2: 20, E3: 30, E4: 40,
    G1: 1, H1: 2, I1: 3, J1: 4, G2: 'w', H2: 'x', I2: 'y', J2: 'z',
    K1: 'B2', K2: 'Data!A1',
  },
  Data: { A1: 'far', A2: 7 },
}, [{ name: 'Table', f: 'Sheet1!$A$1:$B$5', sheet: null }, { name: 'Rate', f: '0.5', sheet: null }]);

test('VLOOKUP and HLOOKUP', () => {
  check(book, [
    ['VLOOKUP(2.5,{1,"a";2,"b";3,"c"},2)', 'b'], ['VLOOKUP(2.5,{1,"a";2,"b";3,"c"},2,FALSE)', NA],
    ['VLOOKUP(4,A1:B5,2,FALSE)', 'd'], ['VLOOKUP(3,A1:B5,2,FALSE)', 0], ['VLOOKUP(9,A:B,2)', 'e'], ['VLOOKUP(0,A1:B5,2)', NA],
    ['VLOOKUP(3,A1:B5,3)', REF], ['VLOOKUP(3,A1:B5,0)', VAL], ['VLOOKUP(1/0,A1:B5,2)', err('#DIV/0!')],
    ['VLOOKUP("B*",D1:E4,2,FALSE)', 20], ['VLOOKUP("b?ue",D1:E4,2,FALSE)', 30], ['VLOOKUP("CHERRY",D1:E4,2,0)', 40],
    // a fourth argument written empty asks for an exact match
    ['VLOOKUP(2.5,A1:B5,2,)', NA], ['VLOOKUP(2.5,A1:B5,2)', 'b'], ['VLOOKUP(2,Table,2,FALSE)', 'b'],
    ['HLOOKUP(3,G1:J2,2,FALSE)', 'y'], ['HLOOKUP(2.5,G1:J2,2)', 'x'], ['HLOOKUP(2,G1:J2,3)', REF],
    ['HLOOKUP(2,{1,2,3;"a","b","c"},2)', 'b'],
  ]);
  // The cell found empty gives 0 only as a formula's whole result.
  assert.equal(evalIn(book, 'ISBLANK(VLOOKUP(3,A1:B5,2,FALSE))'), true);
});

test('LOOKUP, MATCH and XMATCH', () => {
  check(book, [
    ['LOOKUP(2.5,{1,2,3},{"a","b","c"})', 'b'], ['LOOKUP(0,{1,2,3},{"a","b","c"})', NA], ['LOOKUP(4.5,A1:B5)', 'd'],
    ['LOOKUP(3,G1:J2)', 'y'], ['LOOKUP(9,{1,2,3},{"a","b"})', NA], ['LOOKUP(3,A1:A5,B1:B5)', 0],
    ['MATCH(5,{1,3,5,7},0)', 3], ['MATCH(4,{7,5,3,1},-1)', 2], ['MATCH(4,{1,3,5,7})', 2], ['MATCH(4,{1,3,5,7},)', NA],
    ['MATCH(3,{1,3,5,7},)', 2], ['MATCH("b*",D1:D4,0)', 2], ['MATCH(1,{1,2;3,4},0)', NA], ['MATCH(3,A1:B5,0)', NA],
    ['MATCH(3,A:A,0)', 3], ['MATCH(2,G1:J1,0)', 2], ['MATCH(0,{1,3},1)', NA],
    ['XMATCH(5,{1,3,5,7})', 3], ['XMATCH(4,{1,3,5,7},-1)', 2], ['XMATCH(4,{1,3,5,7},1)', 3], ['XMATCH("b*",D1:D4,2)', 2],
    ['XMATCH(3,{3,1,3},0,-1)', 3], ['XMATCH(9,{1,3})', NA], ['XMATCH(1,{1},3)', VAL], ['XMATCH(1,{1},0,0)', VAL],
  ]);
});

test('XLOOKUP finds along the look array and returns rows, columns or references', () => {
  check(book, [
    ['XLOOKUP(4,A1:A5,B1:B5)', 'd'], ['XLOOKUP(9,A1:A5,B1:B5,"none")', 'none'], ['XLOOKUP(9,A1:A5,B1:B5)', NA],
    ['XLOOKUP(9,A1:A5,B1:B5,)', NA], ['XLOOKUP(3.5,A1:A5,B1:B5,,-1)', null], ['XLOOKUP(3.5,A1:A5,B1:B5,,1)', 'd'],
    ['XLOOKUP("b*",D1:D4,E1:E4,,2)', 20], ['XLOOKUP(2,A1:A5,A1:B5)', [[2, 'b']]], ['SUM(XLOOKUP(2,A1:A5,A1:E5))', 22],
    ['XLOOKUP(3,G1:J1,G2:J2)', 'y'], ['XLOOKUP(3,G1:J1,G1:J2)', [[3], ['y']]], ['XLOOKUP(2,{1,2,3},{"a","b","c"})', 'b'],
    ['XLOOKUP(2,{1;2},{"a","b";"c","d"})', [['c', 'd']]], ['XLOOKUP(2,A1:A5,B1:B4)', VAL], ['XLOOKUP(1/0,A1:A5,B1:B5)', err('#DIV/0!')],
    ['XLOOKUP(1,A1:A5,B1:B5,NOSUCH())', 'a'],
  ]);
  // The result for a return range is a reference, so it can feed a range operator.
  assert.equal(evalIn(book, 'SUM(A1:XLOOKUP(3,A1:A5,A1:A5))'), 6);
});

test('INDEX and OFFSET give references into references', () => {
  check(book, [
    ['INDEX(A1:B5,4,2)', 'd'], ['INDEX(A1:B5,6,1)', REF], ['INDEX(A1:B5,2,3)', REF], ['INDEX(A1:B5,-1,1)', VAL],
    ['SUM(INDEX(A1:B5,0,1))', 15], ['INDEX(A1:B5,2)', [[2, 'b']]], ['INDEX(G1:J1,3)', 3], ['INDEX(A1:A5,4)', 4],
    ['INDEX({1,2;3,4},2,1)', 3], ['INDEX({1,2,3},2)', 2], ['INDEX({1,2;3,4},0,2)', [[2], [4]]], ['INDEX({1,2;3,4},3,1)', REF],
    ['INDEX(A1:B5,1,1,1)', 1], ['INDEX(A1:B5,1,1,2)', REF], ['SUM(A1:INDEX(A1:A5,3))', 6],
    ['SUM(OFFSET(A1,1,0,3,1))', 9], ['OFFSET(A1,3,1)', 'd'], ['ROWS(OFFSET(A1:B2,1,1))', 2], ['OFFSET(A1,-1,0)', REF],
    ['OFFSET(A1,0,0,0,1)', REF], ['OFFSET(1,0,0)', VAL], ['OFFSET(A1,1048575,0)', null], ['OFFSET(A1,1048576,0)', REF],
    ['OFFSET(Data!A1,1,0)', 7], ['OFFSET(A1,0,16384)', REF],
  ]);
});

test('INDIRECT reads a reference or a name from text', () => {
  check(book, [
    ['INDIRECT("A3")', 3], ['SUM(INDIRECT("A1:A5"))', 15], ['INDIRECT(K1)', 'b'], ['INDIRECT(K2)', 'far'], ['INDIRECT(" A2 ")', 2],
    ['INDIRECT("\'Data\'!A2")', 7], ['INDIRECT("nope!A1")', REF], ['INDIRECT("A1+1")', REF], ['INDIRECT("")', REF],
    ['ROWS(INDIRECT("Table"))', 5], ['INDIRECT("Rate")', REF], ['INDIRECT("Missing")', REF], ['INDIRECT("A"&2,TRUE)', 2],
    ['SUM(INDIRECT("A:A"))', 15],
  ]);
  assert.throws(() => evalIn(book, 'INDIRECT("Sheet1:Data!A1")'), (e) => e === Z.UNSUP, '3-D references are not done');
});

test('positions and sizes: ROW, COLUMN, ROWS, COLUMNS and ADDRESS', () => {
  check(book, [
    ['ROW(C5)', 5], ['COLUMN(D1)', 4], ['ROW(A2:B4)', [[2], [3], [4]]], ['COLUMN(B1:D9)', [[2, 3, 4]]], ['ROW("x")', VAL],
    ['ROWS(A:A)', 1048576], ['COLUMNS(1:1)', 16384], ['ROWS({1,2;3,4})', 2], ['COLUMNS({1,2,3})', 3], ['ROWS(5)', 1],
    ['ROWS(1/0)', err('#DIV/0!')],
    ['ADDRESS(2,3)', '$C$2'], ['ADDRESS(2,3,2)', 'C$2'], ['ADDRESS(2,3,3)', '$C2'], ['ADDRESS(2,3,4)', 'C2'],
    ['ADDRESS(1,28,4,FALSE)', 'AB1'], ['ADDRESS(2,3,1,TRUE,"My Sheet")', "'My Sheet'!$C$2"], ['ADDRESS(2,3,1,TRUE,"Data")', 'Data!$C$2'],
    ['ADDRESS(0,1)', VAL], ['ADDRESS(1,16385)', VAL], ['ADDRESS(1,1,5)', VAL], ['ADDRESS({1,2},1)', [['$A$1', '$A$2']]],
  ]);
  assert.equal(evalIn(book, 'ROW()*100+COLUMN()', 'C7'), 703);
  assert.equal(evalIn(book, 'ROW(A:A)', 'Z1').length, 100000, 'at most 100000 row numbers');
  assert.equal(evalIn(book, 'COLUMN(1:1)', 'Z1')[0].length, 16384);
});

test('TRANSPOSE and HYPERLINK', () => {
  check(book, [
    ['TRANSPOSE({1,2;3,4})', [[1, 3], [2, 4]]], ['TRANSPOSE(G1:J1)', [[1], [2], [3], [4]]], ['TRANSPOSE(5)', [[5]]],
    ['HYPERLINK("http://x.org")', 'http://x.org'], ['HYPERLINK("http://x.org","site")', 'site'], ['HYPERLINK("http://x.org",A1)', 1],
    ['HYPERLINK("http://x.org",)', 'http://x.org'],
  ]);
});
