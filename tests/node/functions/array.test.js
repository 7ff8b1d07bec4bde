'use strict';
const test = require('node:test');
const { loadLibrary, makeBook, check, err } = require('./helper.js');

loadLibrary();
const VAL = err('#VALUE!'), NA = err('#N/A'), NUM = err('#NUM!'), CALC = err('#CALC!'), DIV = err('#DIV/0!');

// A names with B scores (a gap at B4), C a second key.
const book = makeBook({
  Sheet1: {
    A1: 'b', A2: 'a', A3: 'B', A4: 'c', A5: 'a', B1: 3, B2: 1, B3: 3, B5: 2, C1: 2, C2: 1, C3: 1, C4: 2, C5: 1, D1: err('#N/A'),
  },
});

test('SEQUENCE fills row by row', () => {
  check(book, [
    ['SEQUENCE(2,3)', [[1, 2, 3], [4, 5, 6]]], ['SEQUENCE(3)', [[1], [2], [3]]], ['SEQUENCE()', [[1]]],
    ['SEQUENCE(1,3,10,-2)', [[10, 8, 6]]], ['SEQUENCE(2,2,0.5,0.25)', [[0.5, 0.75], [1, 1.25]]], ['SEQUENCE(2.9)', [[1], [2]]],
    ['SEQUENCE(0)', CALC], ['SEQUENCE(1,-1)', CALC], ['SEQUENCE(1001,1000)', NUM], ['ROWS(SEQUENCE(1000,1000))', 1000],
  ]);
});

test('UNIQUE keeps the first of each kind of line', () => {
  check(book, [
    ['UNIQUE(A1:A5)', [['b'], ['a'], ['c']]], ['UNIQUE(A1:A5,FALSE,TRUE)', [['c']]], ['UNIQUE({1;1;"1";TRUE;1})', [[1], ['1'], [true]]],
    ['UNIQUE(A1:B5)', [['b', 3], ['a', 1], ['c', null], ['a', 2]]], ['UNIQUE({1,2,1},TRUE)', [[1, 2]]],
    ['UNIQUE({1,1;2,2},TRUE)', [[1], [2]]], ['UNIQUE({1;1},FALSE,TRUE)', CALC], ['UNIQUE({1,#N/A,#N/A},TRUE)', [[1, NA]]],
  ]);
});

test('SORT is stable, reverses whole comparisons for a negative order, and sorts columns on request', () => {
  check(book, [
    ['SORT(A1:B5)', [['a', 1], ['a', 2], ['b', 3], ['B', 3], ['c', null]]],
    ['SORT(A1:B5,2)', [['a', 1], ['a', 2], ['b', 3], ['B', 3], ['c', null]]],
    ['SORT(A1:B5,2,-1)', [['c', null], ['b', 3], ['B', 3], ['a', 2], ['a', 1]]],
    ['SORT({3;1;2})', [[1], [2], [3]]],
    ['SORT({3;#N/A;"x";1;TRUE})', [[1], [3], ['x'], [true], [NA]]], ['SORT({3,1,2},1,1,TRUE)', [[1, 2, 3]]],
    ['SORT({1;2},3)', VAL], ['SORT({1;2},0)', VAL], ['SORT(D1:D2)', [[NA], [null]]],
  ]);
});

test('SORTBY orders rows by keys in turn', () => {
  check(book, [
    ['SORTBY(A1:A5,B1:B5)', [['a'], ['a'], ['b'], ['B'], ['c']]], ['SORTBY(A1:A5,C1:C5,1,B1:B5,-1)', [['B'], ['a'], ['a'], ['c'], ['b']]],
    ['SORTBY({"x";"y";"z"},{2;1;2},-1)', [['x'], ['z'], ['y']]], ['SORTBY(A1:A5,{1;2;3})', VAL], ['SORTBY(A1:A5,B1:B5,)', [['a'], ['a'], ['b'], ['B'], ['c']]],
  ]);
});

test('FILTER keeps rows or columns where the include values are true', () => {
  check(book, [
    ['FILTER(A1:A5,B1:B5>1)', [['b'], ['B'], ['a']]], ['FILTER(A1:B5,C1:C5=2)', [['b', 3], ['c', null]]],
    ['FILTER({1,2,3},{1,0,1})', [[1, 3]]], ['FILTER({1;2},{FALSE;FALSE})', CALC], ['FILTER({1;2},{FALSE;FALSE},"none")', 'none'],
    ['FILTER({1;2},{FALSE;FALSE},)', CALC], ['FILTER({1;2},{TRUE;FALSE;TRUE})', VAL], ['FILTER({1;2},{TRUE;"x"})', VAL],
    ['FILTER({1;2},{TRUE;#DIV/0!})', DIV], ['FILTER(A1:A5,B1:B5)', [['b'], ['a'], ['B'], ['a']]], ['SUM(FILTER(B1:B5,A1:A5="a"))', 3],
  ]);
});
