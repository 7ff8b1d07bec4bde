'use strict';
// Pure pieces of the shared page services: identifiers, escaping, download names and dates.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const { ZQ } = loadScripts('js/store.js', 'js/native.js', 'js/ui.js');

test('identifiers are the prefix, the time in base 36 and up to five random characters', () => {
  const before = Date.now();
  const ids = Array.from({ length: 200 }, () => ZQ.uid('zqu'));
  const after = Date.now();
  for (const id of ids) {
    const m = /^zqu([0-9a-z]{8})([0-9a-z]{0,5})$/.exec(id);
    assert.ok(m, id);
    const t = parseInt(m[1], 36);
    assert.ok(t >= before && t <= after, id);
  }
  assert.ok(new Set(ids).size > 190, 'random tails tell ids of one millisecond apart');
  assert.match(ZQ.docs.uid(), /^d[0-9a-z]{8,13}$/);
  assert.match(ZQ.uid(), /^[0-9a-z]{8,13}$/, 'no prefix gives no "undefined"');
});

test('escaping covers the five characters of markup and attributes', () => {
  const cases = [
    [undefined, ''],
    [null, ''],
    ['', ''],
    [0, '0'],
    ['a < b', 'a &lt; b'],
    ['<img src=x onerror="alert(1)">', '&lt;img src=x onerror=&quot;alert(1)&quot;&gt;'],
    ["Tom & Jerry's", 'Tom &amp; Jerry&#39;s'],
    ['&amp;', '&amp;amp;'],
  ];
  for (const [input, expected] of cases) assert.equal(ZQ.esc(input), expected, String(input));
});

test('download names replace the characters no file system takes and add the extension', () => {
  const cases = [
    [['Budget', 'xlsx'], 'Budget.xlsx'],
    [['Q1: plan / draft?', '.docx'], 'Q1_ plan _ draft_.docx'],
    [['a\\b*c"d<e>f|g', 'pdf'], 'a_b_c_d_e_f_g.pdf'],
    [['  Report  ', 'docx'], 'Report.docx'],
    [['', 'docx', 'Document'], 'Document.docx'],
    [[null, 'pdf'], 'file.pdf'],
    [['Notes', ''], 'Notes'],
    [['Café déjà vu', 'pptx'], 'Café déjà vu.pptx'],
  ];
  for (const [args, expected] of cases) assert.equal(ZQ.native.fileName(...args), expected, JSON.stringify(args));
});

test('dates read as today, yesterday, or the day with the year only when it is not this year', () => {
  const now = new Date(2024, 5, 15, 12, 0).getTime();
  const at = (y, mo, d, h, mi) => new Date(y, mo, d, h, mi).getTime();
  const clock = /\d{1,2}\D\d{2}/;
  const today = ZQ.ui.when(at(2024, 5, 15, 0, 5), now);
  assert.match(today, /^Today /);
  assert.match(today, clock);
  assert.match(ZQ.ui.when(at(2024, 5, 14, 23, 59), now), /^Yesterday /);
  const earlier = ZQ.ui.when(at(2024, 5, 13, 9, 30), now);
  assert.doesNotMatch(earlier, /^(Today|Yesterday)|2024/);
  assert.match(earlier, /13/);
  assert.match(ZQ.ui.when(at(2023, 11, 31, 9, 30), now), /2023/);
  // The first of the month after a month end is still "Yesterday" for the day before.
  assert.match(ZQ.ui.when(at(2024, 2, 31, 18, 0), new Date(2024, 3, 1, 8, 0).getTime()), /^Yesterday /);
});

test('cancelled and aborted actions are not failures to show', () => {
  const cases = [
    [new Error('The user cancelled the dialog'), true],
    [new DOMException('The operation was aborted.', 'AbortError'), true],
    ['Cancel', true],
    [new Error('Could not read Report.docx'), false],
    [undefined, false],
  ];
  for (const [error, expected] of cases) assert.equal(ZQ.ui.isCancel(error), expected, String(error));
});
