'use strict';
// The home page's search: entries built from records, matching, ordering, snippets and marking.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const { ZQ } = loadScripts('js/store.js', 'js/search.js');
const S = ZQ.search;
const app = (key) => ZQ.APPS.find((a) => a.key === key);

function entry(key, rec) {
  return S.entry(app(key), { id: 'd1', updated: 1, ...rec });
}

test('normalising joins runs of white space, no-break and zero-width spaces', () => {
  assert.equal(S.normalise('a \t\n b\u00a0\u00a0c\u200bd'), 'a b c d');
  assert.equal(S.normalise('  x  '), 'x');
  assert.equal(S.normalise(null), '');
});

test('the text of a document keeps blocks apart and decodes the entities', () => {
  const cases = [
    ['<p>One</p><p>Two</p>', 'One Two'],
    ['<h2 class="t">Title</h2>Body<br/>line', 'Title Body line'],
    ['<div>cell</div>next</li>item', 'cell next item'],
    ['<ul><li>a</li><li>b</li></ul>', 'a b'],
    ['<table><tr><td>1</td><td>2</td></tr></table>', '1 2'],
    ['un<b>bold</b>ed <span style="x">word</span>', 'unbolded word'],
    ['&lt;b&gt; &amp;amp; &quot;q&quot; it&#39;s&nbsp;here', '<b> &amp; "q" it\'s here'],
    ['<pre>kept</pre><blockquote>q</blockquote>', 'keptq'],
    [undefined, ''],
  ];
  for (const [html, text] of cases) assert.equal(S.docText(html), text, html);
});

test('list entries take names, texts and counts from the record of each editor', () => {
  const cases = [
    ['doc', { name: '', html: '<p>Hi</p>' }, { name: 'Document', text: 'Hi', info: '' }],
    ['pdf', { pages: 1, text: ' a  b ' }, { name: 'PDF', text: 'a b', info: '1 page' }],
    ['pdf', { pages: 3 }, { name: 'PDF', text: '', info: '3 pages' }],
    ['sheets', { name: 'B', sheets: 1 }, { name: 'B', info: '1 sheet' }],
    ['sheets', { name: 'B', sheets: 0 }, { name: 'B', info: '' }],
    ['slides', { name: 'T', slides: 5 }, { name: 'T', info: '5 slides' }],
    ['universal', { name: '' }, { name: 'Universal page', info: 'Empty page' }],
    ['universal', { name: 'P', count: 1 }, { name: 'P', info: '1 block' }],
    ['universal', { name: 'P', count: 5 }, { name: 'P', info: '5 blocks' }],
  ];
  for (const [key, rec, expected] of cases) {
    const e = entry(key, rec);
    for (const field of Object.keys(expected)) assert.equal(e[field], expected[field], `${key} ${JSON.stringify(rec)} ${field}`);
    assert.equal(e.app, key);
  }
  assert.equal(entry('doc', { updated: undefined }).updated, 0);
});

test('a name match comes before a text match whatever the dates', () => {
  const files = [
    entry('doc', { id: 'a', name: 'Notes', html: '<p>The budget for May</p>', updated: 300 }),
    entry('sheets', { id: 'b', name: 'Budget', text: 'rent 100', updated: 100 }),
    entry('doc', { id: 'c', name: 'Other', html: '<p>nothing here</p>', updated: 200 }),
  ];
  const rows = S.filter(files, 'budget');
  assert.deepEqual(rows.map((r) => r.e.id), ['b', 'a']);
  assert.equal(rows[0].m.name, '<mark>Budget</mark>');
  assert.equal(rows[1].m.count, 1);
  assert.match(rows[1].m.snippet, /The <mark>budget<\/mark> for May/);
});

test('two words apart match without a count; a phrase counts its occurrences', () => {
  const apart = entry('doc', { id: 'apart', name: 'A', html: '<p>a red house and, by the fields, a barn</p>' });
  const phrase = entry('doc', { id: 'phrase', name: 'B', html: '<p>red barn, red barn again and the red barn</p>' });
  const rows = S.filter([apart, phrase], 'Red  Barn');
  assert.deepEqual(rows.map((r) => r.e.id), ['phrase', 'apart']);
  assert.equal(rows[0].m.phrase, true);
  assert.equal(rows[0].m.count, 3);
  assert.equal(rows[1].m.phrase, false);
  assert.equal(rows[1].m.count, 0);
  assert.equal(rows[1].m.snippet, 'a <mark>red</mark> house and, by the fields, a <mark>barn</mark>');
  assert.deepEqual(S.filter([apart], 'red cow'), [], 'every word must be there');
});

test('occurrences are counted without overlap and stop at 999', () => {
  const many = entry('pdf', { text: 'ab '.repeat(1200) });
  assert.equal(S.match(many, 'ab').count, 999);
  assert.equal(S.match(entry('pdf', { text: 'aaaa' }), 'aa').count, 2);
});

test('results order: name match, phrase match, more occurrences, then newest', () => {
  const e = (id, name, text, updated) => entry('pdf', { id, name, text, updated });
  const rows = S.filter([
    e('old-once', 'x', 'plan', 1),
    e('new-once', 'x', 'plan', 9),
    e('twice', 'x', 'plan plan', 2),
    e('named', 'Plan', '', 0),
    e('words', 'x', 'a plan b', 5),
  ], 'plan');
  assert.deepEqual(rows.map((r) => r.e.id), ['named', 'twice', 'new-once', 'words', 'old-once']);
});

test('snippets start and end on whole words, with ellipses where the text was cut', () => {
  const words = (from, n) => Array.from({ length: n }, (_, i) => 'w' + (from + i)).join(' ');
  const text = words(0, 30) + ' needle ' + words(30, 80);
  const m = S.match(entry('pdf', { text }), 'needle');
  assert.match(m.snippet, /^… w\d+ /, 'starts after a space, never inside a word');
  assert.match(m.snippet, / w\d+ …$/, 'ends before a space, never inside a word');
  const shown = m.snippet.replace(/^… | …$/g, '').replace(/<\/?mark>/g, '');
  assert.ok(text.includes(shown));
  const at = shown.indexOf('needle');
  assert.ok(at > 0 && at <= 32, 'at most 32 characters before the match');
  assert.ok(shown.length - at - 'needle'.length <= 200, 'at most 200 characters after it');
  assert.equal(S.match(entry('pdf', { text: 'needle at the start' }), 'needle').snippet, '<mark>needle</mark> at the start');
  assert.equal(S.match(entry('pdf', { name: 'needle' }), 'needle').snippet, '', 'a name match alone has no snippet');
});

test('marking escapes everything and prefers the longest word', () => {
  assert.equal(S.mark('<b>Budget</b> & budgets', ['budget', 'budgets']),
    '&lt;b&gt;<mark>Budget</mark>&lt;/b&gt; &amp; <mark>budgets</mark>');
  assert.equal(S.mark('cost (net) a.b', ['(net)', 'a.b']), 'cost <mark>(net)</mark> <mark>a.b</mark>');
  assert.equal(S.mark('axb', ['a.b']), 'axb', 'search words are not patterns');
  assert.equal(S.mark('x"y', []), 'x&quot;y');
  assert.equal(S.filter([entry('doc', { name: '<img src=x onerror=alert(1)>' })], 'img')[0].m.name,
    '&lt;<mark>img</mark> src=x onerror=alert(1)&gt;');
});

test('positions stay right around characters that grow when lower-cased', () => {
  const e = entry('pdf', { text: 'İ'.repeat(30) + ' one two three four five six seven harbour' });
  assert.equal(S.match(e, 'harbour').snippet, '… two three four five six seven <mark>harbour</mark>');
});
