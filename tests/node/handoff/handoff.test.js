'use strict';
// The waiting list of the hand-off as pure rules: kinds of names, the page's editor, reading the list,
// taking this editor's entries off it and going on to the next editor.
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

// What the scripts reach of the page: the session's storage and the page's address.
const session = new Map();
globalThis.sessionStorage = {
  getItem: (k) => (session.has(k) ? session.get(k) : null),
  setItem: (k, v) => session.set(k, String(v)),
  removeItem: (k) => session.delete(k),
};
globalThis.location = { pathname: '/index.html', href: '' };

const { ZQ } = loadScripts('js/handoff.js');
const KEY = 'zq-office-incoming';
const waiting = () => (session.has(KEY) ? JSON.parse(session.get(KEY)) : null);
const at = (path) => { location.pathname = path; location.href = ''; };

beforeEach(() => session.clear());

test('kinds by the ending of the name, in any case', () => {
  const cases = {
    universal: ['page.zqu'],
    doc: ['a.docx', 'a.txt', 'a.TEXT', 'a.rtf', 'a.md', 'a.markdown', 'a.json', 'a.xml', 'a.html', 'a.htm', 'a.yaml',
      'a.yml', 'a.ini', 'a.cfg', 'a.conf', 'server.LOG'],
    sheets: ['Budget.XLSX', 'm.xlsm', 'data.csv', 'data.tsv', 'archive.docx.csv'],
    slides: ['talk.pptx'],
    pdf: ['scan.PDF'],
    null: ['old.doc', 'old.xls', 'old.ppt', 'noext', 'csv', '.', 'a.csv.bak', '', null, undefined, 'a.toString',
      'a.__proto__', 'a.constructor'],
  };
  for (const [kind, names] of Object.entries(cases)) {
    for (const name of names) assert.equal(ZQ.handoff.kindOf(name), kind === 'null' ? null : kind, String(name));
  }
});

test('the page\'s editor is the second-to-last segment of its path', () => {
  const cases = [['/doc/index.html', 'doc'], ['/sheets/editor.html', 'sheets'], ['/index.html', ''], ['/', ''],
    ['/pdf/', 'pdf'], ['/a/b/c.html', 'b'], ['', '']];
  for (const [path, editor] of cases) assert.equal(ZQ.handoff.editorOf(path), editor, path);
  at('/slides/index.html');
  assert.equal(ZQ.handoff.here(), 'slides');
});

test('the waiting list: a single object is a list of one, entries without names and broken JSON read as nothing', () => {
  const cases = [
    [null, []],
    ['not json', []],
    ['null', []],
    ['{"name":"a.pdf","url":"/incoming/1/a.pdf"}', [{ name: 'a.pdf', url: '/incoming/1/a.pdf' }]],
    ['[{"name":"a.pdf"},{"size":3},null,{"name":""},{"name":"b.docx"}]', [{ name: 'a.pdf' }, { name: 'b.docx' }]],
  ];
  for (const [stored, expected] of cases) {
    session.clear();
    if (stored !== null) session.set(KEY, stored);
    assert.deepEqual(ZQ.handoff.pending(), expected, String(stored));
  }
});

test('clear takes this editor\'s entries off the list, keeps the others in order, and empties the key', () => {
  const list = [{ name: 'a.xlsx', url: '/incoming/1/a.xlsx' }, { name: 'n.txt', url: '/incoming/2/n.txt' },
    { name: 'b.CSV', url: '/incoming/3/b.CSV' }, { name: 't.pptx', url: '/incoming/4/t.pptx' }];
  session.set(KEY, JSON.stringify(list));
  at('/sheets/index.html');
  assert.equal(ZQ.handoff.clear(), 2);
  assert.deepEqual(waiting(), [list[1], list[3]]);
  at('/doc/index.html');
  assert.equal(ZQ.handoff.clear(), 1);
  at('/slides/index.html');
  assert.equal(ZQ.handoff.clear(), 0);
  assert.equal(session.has(KEY), false, 'an empty list is stored by removing the key');

  // The home page belongs to no editor: nothing is taken off.
  session.set(KEY, JSON.stringify(list));
  at('/index.html');
  assert.equal(ZQ.handoff.clear(), 4);
});

test('next goes to the editor of the first waiting entry, or empties the list when there is nowhere to go', () => {
  const cases = [
    // [page, waiting names, expected result, expected address, list left]
    ['/sheets/index.html', ['n.txt', 'b.csv'], true, '../doc/index.html', ['n.txt', 'b.csv']],
    ['/doc/index.html', ['Deck.PPTX'], true, '../slides/index.html', ['Deck.PPTX']],
    ['/index.html', ['p.zqu'], true, '../universal/index.html', ['p.zqu']],
    ['/sheets/index.html', [], false, '', null],
    ['/sheets/index.html', ['b.csv', 'n.txt'], false, '', null],  // its own kind first: nothing to pass on
    ['/sheets/index.html', ['old.xls', 'n.txt'], false, '', null],  // no kind: nothing to pass on
  ];
  for (const [page, names, result, address, left] of cases) {
    session.clear();
    if (names.length) session.set(KEY, JSON.stringify(names.map((name) => ({ name }))));
    at(page);
    assert.equal(ZQ.handoff.next(), result, page + ' ' + names);
    assert.equal(location.href, address, page + ' ' + names);
    assert.deepEqual(waiting() && waiting().map((e) => e.name), left, page + ' ' + names);
  }
});
