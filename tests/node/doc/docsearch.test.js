'use strict';
// Searching the documents list: the text of a document, which documents match a search, their order, the
// snippet and the marks. The parsing of a document's HTML is left to the page tests (it needs a browser).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

loadScripts('js/store.js', 'js/listsearch.js', 'doc/js/docsearch.js');
const { docSearch, listSearch } = globalThis.ZQ;

// The words a browser would take from spaced HTML: tags dropped, runs of space made one.
const words = (html) => listSearch.normalise(docSearch.spaced(html).replace(/<[^>]*>/g, ''));
const doc = (id, name, text, updated = 1000) => docSearch.fromText({ id, name, updated }, listSearch.normalise(text));
const names = (rows) => rows.map((r) => r.e.name);

test('blocks, cells and line breaks keep their words apart; pictures give no words', () => {
  for (const [html, expected] of [
    ['<p>alpha</p><p>beta</p>', 'alpha beta'],
    ['<table><tr><td>Q1</td><td>Q2</td></tr><tr><td>3</td></tr></table>end', 'Q1 Q2 3 end'],
    ['<ul><li>one</li><li>two<ol><li>three</li></ol></li></ul>', 'one two three'],
    ['<h2>Title</h2>body<div>more</div>text', 'Title body more text'],
    ['line<br>next<BR/>last', 'line next last'],
    ['<p>in<b>side</b> a word</p>', 'inside a word'],
    ['<p>a<img src="data:image/png;base64,AAA=" alt="annual report">b</p>', 'ab'],
    ['<p>x<img alt="a > b" title=\'c > d\'>y</p>', 'xy'],
  ]) {
    assert.equal(words(html), expected, html);
  }
});

test('"annual report": the name first, then phrases by count, then words apart; the newest breaks ties', () => {
  const list = [
    doc('apart', 'Minutes', 'the annual meeting heard a long report', 5000),
    doc('once', 'Letter', 'we enclose the annual report for you', 3000),
    doc('twice', 'Notes', 'Annual report draft. The annual  REPORT follows.', 1000),
    doc('named', 'Annual report 2024', 'nothing of the kind', 500),
    doc('oneword', 'Plan', 'annual plan only', 9000),
    doc('newer', 'Copy', 'the annual report again', 4000),
  ];
  const found = docSearch.filter(list, ' annual\u00a0 Report ');
  assert.deepEqual(names(found), ['Annual report 2024', 'Notes', 'Copy', 'Letter', 'Minutes']);
  assert.deepEqual(found.map((r) => [r.m.byName, r.m.phrase, r.m.count]),
    [[true, false, 0], [false, true, 2], [false, true, 1], [false, true, 1], [false, false, 0]]);
  assert.equal(found[0].m.name, '<mark>Annual report</mark> 2024');
  assert.equal(found[0].m.snippet, '', 'a name match shows no text');
  assert.equal(found[1].m.snippet, '<mark>Annual report</mark> draft. The <mark>annual  REPORT</mark> follows.'.replace('  ', ' '));
  assert.equal(found[4].m.snippet, 'the <mark>annual</mark> meeting heard a long <mark>report</mark>');
});

test('one word matches only where it stands; words apart need two or more words', () => {
  const list = [doc('a', 'Budget', 'rent and food'), doc('b', 'Other', 'food for thought')];
  assert.deepEqual(names(docSearch.filter(list, 'budget')), ['Budget']);
  assert.deepEqual(names(docSearch.filter(list, 'thought rent')), []);
  assert.deepEqual(names(docSearch.filter(list, 'food rent')), ['Budget']);
  assert.deepEqual(names(docSearch.filter(list, 'zzz')), []);
  assert.deepEqual(docSearch.filter(list, '   '), [], 'an empty search matches nothing');
});

test('the snippet: from a word start before the match to a word end after it, cut ends marked', () => {
  const before = 'word '.repeat(20);
  const after = ' tail'.repeat(80);
  const e = doc('s', 'S', before + 'the needle is here' + after);
  const m = docSearch.match(e, 'needle');
  assert.match(m.snippet, /^… word word word word word the <mark>needle<\/mark> is here tail/);
  assert.match(m.snippet, / tail …$/);
  const shown = m.snippet.replace(/^… /, '').replace(/ …$/, '').replace(/<\/?mark>/g, '');
  assert.ok(e.text.includes(shown), 'the snippet is a piece of the text');
  assert.ok(shown.length - shown.indexOf('needle') - 'needle'.length <= 220);
  // Words apart: the snippet stands at the first word even when the second comes earlier.
  const apart = docSearch.match(doc('w', 'W', 'beta comes first, and only a good while later alpha'), 'alpha beta');
  assert.equal(apart.snippet, '… and only a good while later <mark>alpha</mark>');
  const short = docSearch.match(doc('t', 'T', 'x'.repeat(10) + ' needle'), 'needle');
  assert.equal(short.snippet, 'xxxxxxxxxx <mark>needle</mark>', 'nothing cut, nothing marked as cut');
});

test('matches are counted one after another, up to 999; marks are escaped text', () => {
  assert.equal(docSearch.match(doc('c', 'C', 'aaaa'), 'aa').count, 2);
  assert.equal(docSearch.match(doc('m', 'M', 'ab '.repeat(1200)), 'ab').count, 999);
  const risky = docSearch.match(doc('r', '<b>Tom & Jerry</b>', 'Tom & Jerry <i>'), 'tom & jerry');
  assert.equal(risky.name, '&lt;b&gt;<mark>Tom &amp; Jerry</mark>&lt;/b&gt;');
  assert.equal(risky.snippet, '<mark>Tom &amp; Jerry</mark> &lt;i&gt;');
  // Lower case keeps positions: a dotted capital I does not shift the marked place.
  const dotted = docSearch.match(doc('i', 'I', 'İstanbul report'), 'report');
  assert.equal(dotted.snippet, 'İstanbul <mark>report</mark>');
});

test('an unnamed document is listed as "Document" and known to be unnamed', () => {
  const e = docSearch.fromText({ id: 'u', name: '', updated: 7 }, 'text');
  assert.deepEqual([e.name, e.untitled, e.updated], ['Document', true, 7]);
  assert.equal(docSearch.fromText({ id: 'n', name: 'Report', updated: 'x' }, '').untitled, false);
  assert.equal(docSearch.fromText({ id: 'n', name: 'Report' }, '').updated, 0);
});
