'use strict';
// The pure helpers behind the spreadsheet pages, run in node without a browser: formula help while
// typing, clipboard text, and the list search.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../node/load-scripts.js');

const ENGINE = ['core', 'numfmt', 'input', 'formula', 'parse', 'eval', 'evalhelp', 'fn-base', 'fn-math', 'fn-stats',
  'fn-text', 'fn-date', 'fn-logic-info', 'fn-lookup', 'fn-array', 'fn-finance', 'fn-help', 'book', 'bookjson', 'deps',
  'recalc', 'undo', 'ops-format', 'ops-clip', 'ops-data', 'clipform', 'fxhelp'];
loadScripts('js/store.js', 'js/listsearch.js', 'sheets/js/listsearch.js', ...ENGINE.map((f) => `sheets/js/${f}.js`));
const { ZQX, ZQ } = globalThis;
const fx = ZQX.fx;

test('the word before the caret lists functions unless it is a cell address or inside a string', () => {
  const cases = [
    ['=VL', 3, { word: 'VL', start: 1 }],
    ['=A1+su', 6, { word: 'su', start: 4 }],
    ['=SUM(A1, co', 11, { word: 'co', start: 9 }],
    ['=AB12', 5, null],
    ['="VL', 4, null],
    ['VL', 2, null],
    ['=Sheet1!A', 9, null],
    ['=1.5E', 5, null],
  ];
  for (const [text, caret, want] of cases) assert.deepEqual(fx.wordAt(text, caret), want, text);
  assert.deepEqual(fx.complete('vl'), ['VLOOKUP']);
  assert.deepEqual(fx.complete('VLOOKUP'), [], 'one name equal to the word lists nothing');
  const s = fx.complete('S');
  assert.equal(s.length, 8);
  assert.ok(s.every((n) => ZQX.FN_HELP[n]), 'names with help come first');
  assert.deepEqual(fx.accept('=vl', 3, 1, 'VLOOKUP'), { text: '=VLOOKUP(', caret: 9 });
  assert.deepEqual(fx.accept('=vl(A1)', 3, 1, 'VLOOKUP'), { text: '=VLOOKUP(A1)', caret: 9 }, 'no second bracket');
});

test('the call around the caret and its current argument', () => {
  const cases = [
    ['=SUM(', { name: 'SUM', arg: 0 }],
    ['=SUM(A1, B2', { name: 'SUM', arg: 1 }],
    ['=IF(A1>0, SUM(1, 2), ', { name: 'IF', arg: 2 }],
    ['=IF(A1>0, SUM(1, 2', { name: 'SUM', arg: 1 }],
    ['=SUM({1,2,3', { name: 'SUM', arg: 0 }],
    ['=SUM({1,2,3},', { name: 'SUM', arg: 1 }],
    ['=(1+2', null],
    ['=IF("a,b"', { name: 'IF', arg: 0 }],
    ['=2*3', null],
  ];
  for (const [text, want] of cases) assert.deepEqual(fx.callAt(text, text.length), want, text);
  assert.deepEqual(fx.hintParts('SUMIF', 1).current, 1);
  assert.deepEqual(fx.hintParts('SUM', 7).current, 2, '"…" stays current');
  assert.deepEqual(fx.hintParts('ROUND', 5).current, -1, 'past the last argument nothing is current');
});

test('where a click may point, F4 and closing brackets', () => {
  for (const [text, caret, point, want] of [
    ['=', 1, null, true], ['=SUM(', 5, null, true], ['=1+ ', 4, null, true], ['=A1:', 4, null, true],
    ['=A1', 3, null, false], ['=A1', 3, { start: 1, end: 3 }, true], ['="(', 3, null, false], ['A', 1, null, false],
  ]) assert.equal(fx.canPoint(text, caret, point), want, text);
  let t = { text: '=Sheet2!b3+1', caret: 9 };
  const seen = [];
  for (let i = 0; i < 4; i++) {
    t = fx.cycleRef(t.text, t.caret);
    seen.push(t.text);
  }
  assert.deepEqual(seen, ['=Sheet2!$B$3+1', '=Sheet2!B$3+1', '=Sheet2!$B3+1', '=Sheet2!B3+1']);
  assert.equal(fx.cycleRef('=1+2', 2), null);
  for (const [text, want] of [
    ['=SUM(A1:A3', '=SUM(A1:A3)'], ['=IF(A1="(",1', '=IF(A1="(",1)'], ['=((((((((((1', '=((((((((((1'],
    ['="(', '="('], ['=1)', '=1)'], ['abc(', 'abc('],
  ]) assert.equal(fx.closeBrackets(text), want, text);
});

test('clipboard text: quoted fields, line endings, one cell, and the text of a copied block', () => {
  const cases = [
    ['a\tb\r\nc\td\r\n', [['a', 'b'], ['c', 'd']]],
    ['a\t"b\tc"\n"x\ny"\t"say ""hi"""', [['a', 'b\tc'], ['x\ny', 'say "hi"']]],
    ['one "cell", really', [['one "cell", really']]],
    ['a\t\tb\n\nc', [['a', '', 'b'], [''], ['c']]],
    ['a\t', [['a', '']]],
    ['"unclosed\tstill', [['unclosed\tstill']]],
  ];
  for (const [text, want] of cases) assert.deepEqual(ZQX.parseClipText(text), want, JSON.stringify(text));
  assert.equal(ZQX.sameClipText('a\tb\r\nc\r\n', 'a\tb\nc'), true);
  assert.equal(ZQX.sameClipText('a\n\n', 'a'), false, 'only one trailing line break is ignored');

  const book = ZQX.Book.blank('t');
  book.op(() => {
    for (const [r, c, text] of [[0, 0, '1.5'], [0, 1, 'tab\there'], [1, 0, '=A1*2'], [1, 1, '12%'], [2, 0, '=1/0'], [2, 1, 'TRUE']]) {
      book.input(0, r, c, text);
    }
  });
  assert.equal(ZQX.clipText(book, 0, { r1: 0, c1: 0, r2: 2, c2: 1 }), '1.5\t"tab\there"\n3\t12%\n#DIV/0!\tTRUE');
  assert.equal(ZQX.clipText(book, 0, { r1: 0, c1: 0, r2: ZQX.MAXR - 1, c2: 1 }).split('\n').length, 3, 'whole columns stop at the data');
  const html = ZQX.clipHtml(book, 0, { r1: 0, c1: 0, r2: 1, c2: 1 });
  assert.match(html, /^<table style="border-collapse:collapse"><col width="64"><col width="64"><tbody><tr>/);
  assert.match(html, /text-align:right;mso-number-format:'0%'">12%<\/td>/);
});

test('list search: names, whole phrases before scattered words, counts and snippets', () => {
  const entry = (id, name, text, updated) => ZQ.sheetSearch.entry({ id, name, text, updated });
  const long = 'word '.repeat(20) + 'Total Sales ' + 'tail '.repeat(60);
  const list = [
    entry('a', 'Apart', 'total then sales then total', 3),
    entry('b', 'Phrase', long, 2),
    entry('c', 'Total sales', '', 1),
    entry('d', 'None', 'nothing', 4),
  ];
  const found = ZQ.sheetSearch.filter(list, '  TOTAL\u00a0 sales ');
  assert.deepEqual(found.map((r) => r.e.id), ['c', 'b', 'a']);
  assert.deepEqual(found.map((r) => r.m.count), [0, 1, 3]);
  const snip = found[1].m.snippet;
  assert.ok(snip.startsWith('… word'), snip);
  assert.ok(snip.endsWith(' …'), snip);
  assert.ok(snip.includes('<mark>Total</mark> <mark>Sales</mark>'), snip);
  assert.equal(found[0].m.name, '<mark>Total</mark> <mark>sales</mark>');
  assert.deepEqual(ZQ.sheetSearch.filter(list, 'zzz'), []);
  assert.equal(ZQ.sheetSearch.entry({ id: 'x', text: null }).name, 'Spreadsheet');
});
