'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadLibrary, makeBook, evalIn, check, err } = require('./helper.js');

loadLibrary();
const VAL = err('#VALUE!'), NA = err('#N/A'), DIV = err('#DIV/0!');

const book = makeBook({ Sheet1: { A1: 'x', A2: 2, A3: true, A5: 'z', B1: ',', B2: ';', C1: 'a😀b', D1: 0.5, D2: err('#DIV/0!') } });

test('joining: CONCATENATE element by element, CONCAT and TEXTJOIN over ranges', () => {
  check(book, [
    ['CONCATENATE("x",1.5,TRUE)', 'x1.5TRUE'], ['CONCATENATE(A1:A2,"!")', [['x!'], ['2!']]], ['CONCATENATE(1/0,"a")', DIV],
    ['CONCAT(A1:A5,"!")', 'x2TRUEz!'], ['CONCAT({"a","b";"c","d"})', 'abcd'], ['CONCAT(D1:D2)', DIV],
    ['TEXTJOIN("-",TRUE,A1:A5)', 'x-2-TRUE-z'], ['TEXTJOIN("-",FALSE,A1:A5)', 'x-2-TRUE--z'],
    ['TEXTJOIN(B1:B2,TRUE,"a","b","c","d")', 'a,b;c,d'], ['TEXTJOIN("",TRUE,{1,2,3})', '123'],
    ['TEXTJOIN(",",TRUE,REPT("x",20000),REPT("y",20000))', VAL], ['LEN(TEXTJOIN(",",TRUE,REPT("x",16383),REPT("y",16383)))', 32767],
  ]);
});

test('cutting counts characters, not UTF-16 units', () => {
  check(book, [
    ['LEN(C1)', 3], ['LEFT(C1,2)', 'a😀'], ['RIGHT(C1,2)', '😀b'], ['MID(C1,2,1)', '😀'], ['REPLACE(C1,2,1,"-")', 'a-b'],
    ['FIND("b",C1)', 3], ['SEARCH("?b",C1)', 2],
    ['LEFT("hello")', 'h'], ['RIGHT("hello",0)', ''], ['LEFT("hello",-1)', VAL], ['MID("hello",0,2)', VAL],
    ['MID("hello",2,-1)', VAL], ['MID("hello",10,2)', ''], ['MID("hello",1.9,2.9)', 'he'], ['LEFT(12345,2)', '12'],
    ['LEFT({"abc","de"},1)', [['a', 'd']]],
  ]);
});

test('case, spaces and control characters', () => {
  check(book, [
    ['LOWER("HeLLo ÄÖ")', 'hello äö'], ['UPPER("straße")', 'STRASSE'], ['PROPER("hello wORLD")', 'Hello World'],
    ['PROPER("2nd place")', '2Nd Place'], ['PROPER("o\'neil-smith")', "O'Neil-Smith"], ['PROPER("élan ǆx")', 'Élan Ǆx'],
    ['PROPER("ßa")', 'ßa'],
    ['TRIM("  a   b  ")', 'a b'], ['TRIM(" \ta ")', 'a'], ['CLEAN("a"&CHAR(9)&"b"&CHAR(31))', 'ab'], ['CLEAN("é")', 'é'],
  ]);
});

test('SUBSTITUTE, REPLACE, REPT', () => {
  check(book, [
    ['SUBSTITUTE("a-b-c","-","+")', 'a+b+c'], ['SUBSTITUTE("a-b-c","-","+",2)', 'a-b+c'], ['SUBSTITUTE("a-b-c","-","+",5)', 'a-b-c'],
    ['SUBSTITUTE("aaa","aa","x",2)', 'ax'], ['SUBSTITUTE("abc","","x")', 'abc'], ['SUBSTITUTE("abc","b","x",0)', VAL],
    ['SUBSTITUTE("aAa","a","")', 'A'], ['SUBSTITUTE(1212,1,3)', '3232'],
    ['REPLACE("abcdef",2,3,"X")', 'aXef'], ['REPLACE("abc",2,0,"Z")', 'aZbc'], ['REPLACE("abc",0,1,"Z")', VAL],
    ['REPLACE("abc",1,-1,"Z")', VAL], ['REPT("ab",2.9)', 'abab'], ['REPT("x",-1)', VAL], ['REPT("x",32768)', VAL],
    ['LEN(REPT("x",32767))', 32767],
  ]);
});

test('FIND matches case; SEARCH ignores it and reads * ? ~', () => {
  check(book, [
    ['FIND("b","abcb",3)', 4], ['FIND("B","abc")', VAL], ['FIND("","abc")', 1], ['FIND("","abc",4)', 4], ['FIND("a","abc",5)', VAL],
    ['FIND("c","abc",0)', VAL], ['SEARCH("B","abc")', 2], ['SEARCH("b?d","abcd")', 2], ['SEARCH("c*","abcde")', 3],
    ['SEARCH("~*","a*b")', 2], ['SEARCH("a","banana",3)', 4], ['SEARCH("z","abc")', VAL], ['SEARCH(".","a.b")', 2],
    ['SEARCH("(","x(")', 2],
  ]);
});

test('numbers and text: TEXT, VALUE, NUMBERVALUE, FIXED and DOLLAR', () => {
  check(book, [
    ['TEXT(0.5,"0%")', '50%'], ['TEXT("3.5","0.00")', '3.50'], ['TEXT("abc","0")', 'abc'], ['TEXT(1/0,"0")', DIV],
    ['TEXT(46054,"yyyy-mm-dd")', '2026-02-01'], ['TEXT({1,2},"0.0")', [['1.0', '2.0']]],
    ['VALUE("123")', 123], ['VALUE(" 1,000 ")', 1000], ['VALUE("50%")', 0.5], ['VALUE("6:00 PM")', 0.75], ['VALUE(7)', 7],
    ['VALUE("15/3/2026")', 46096], ['VALUE("")', VAL], ['VALUE("abc")', VAL], ['VALUE(TRUE)', VAL],
    ['NUMBERVALUE("1.234,5",",",".")', 1234.5], ['NUMBERVALUE(" 1 000 ")', 1000], ['NUMBERVALUE("12%")', 0.12],
    ['NUMBERVALUE("2.5%%")', 0.00025], ['NUMBERVALUE("")', 0], ['NUMBERVALUE("1e3")', 1000], ['NUMBERVALUE("abc")', VAL],
    ['NUMBERVALUE("1,5",",",".")', 1.5],
    ['FIXED(1234.567,1)', '1,234.6'], ['FIXED(1234.567)', '1,234.57'], ['FIXED(1234.567,-2)', '1,200'],
    ['FIXED(-1234.567,2,TRUE)', '-1234.57'], ['FIXED(2.675,2)', '2.68'], ['FIXED(1,128)', VAL],
    ['DOLLAR(-5)', '-₹5.00'], ['DOLLAR(1234.567)', '₹1,234.57'], ['DOLLAR(1234.567,1)', '₹1,234.6'], ['DOLLAR(0.5,0)', '₹1'],
  ]);
  // TEXT shows dates in the workbook's date system.
  const b1904 = makeBook({ Sheet1: {} }, [], { d1904: true });
  assert.equal(evalIn(b1904, 'TEXT(0,"yyyy-mm-dd")'), '1904-01-01');
});

test('comparing, character codes, T and N', () => {
  check(book, [
    ['EXACT("a","A")', false], ['EXACT(1,"1")', true], ['EXACT({"a","b"},"a")', [[true, false]]],
    ['CHAR(65)', 'A'], ['CHAR(233)', 'é'], ['CHAR(0)', VAL], ['CHAR(256)', VAL], ['UNICHAR(128512)', '😀'], ['UNICHAR(0)', VAL],
    ['UNICHAR(1114112)', VAL], ['CODE("abc")', 97], ['CODE("")', VAL], ['UNICODE("😀")', 128512], ['CODE("😀")', 0xd83d],
    ['T("abc")', 'abc'], ['T(1)', ''], ['T(1/0)', DIV], ['N(TRUE)', 1], ['N("abc")', 0], ['N(1/0)', DIV], ['N(A2:A5)', 2],
  ]);
});

test('TEXTBEFORE and TEXTAFTER count delimiters from either end', () => {
  check(book, [
    ['TEXTBEFORE("a-b-c","-")', 'a'], ['TEXTBEFORE("a-b-c","-",2)', 'a-b'], ['TEXTBEFORE("a-b-c","-",-1)', 'a-b'],
    ['TEXTBEFORE("a-b-c","-",3)', NA], ['TEXTBEFORE("abc","x")', NA], ['TEXTBEFORE("abc","")', ''],
    ['TEXTAFTER("a-b-c","-")', 'b-c'], ['TEXTAFTER("a-b-c","-",-1)', 'c'], ['TEXTAFTER("a-b-c","-",-2)', 'b-c'],
    ['TEXTAFTER("a-b-c","-",-3)', NA], ['TEXTAFTER("a-b-c","-",0)', VAL], ['TEXTAFTER("abc","",-1)', ''],
    ['TEXTAFTER("a--b","--")', 'b'], ['TEXTBEFORE("aaaa","aa",-1)', 'aa'],
  ]);
});
