'use strict';
// The page set-up of new documents as typed into its panel: margins in centimetres stored as points, the
// gap after paragraphs, and what a value that is not a number becomes.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

loadScripts('js/store.js', 'doc/js/docsettings.js', 'doc/js/pagesetup.js');
const { pageSetup, settings } = globalThis.ZQ;

test('margins: centimetres typed become points to a thousandth; anything else is 2.54 cm, one inch', () => {
  for (const [typed, points] of [
    ['2.5', 70.866], ['2,5', 70.866], [' 1 ', 28.347], ['0', 0], ['2.54', 72],
    ['', 72], ['  ', 72], ['abc', 72], ['-1', 72], ['Infinity', 72], [undefined, 72],
  ]) {
    assert.equal(pageSetup.marginFrom(typed), points, JSON.stringify(typed));
  }
});

test('margins are shown in centimetres with one decimal', () => {
  assert.deepEqual([72, 70.866, 0, 56.693].map(pageSetup.toCm), ['2.5', '2.5', '0.0', '2.0']);
});

test('the gap after paragraphs is whole points from 0 to 24; not a number is 2', () => {
  for (const [typed, points] of [['6', 6], ['3.6', 4], ['30', 24], ['-2', 0], ['', 2], ['x', 2], ['0', 0]]) {
    assert.equal(pageSetup.gapFrom(typed), points, JSON.stringify(typed));
  }
});

test('the panel\'s values are laid over the settings; a margin still showing its value keeps it exactly', () => {
  const before = Object.assign({}, settings.DEFAULTS, { font: 'Georgia', mTop: 100 });
  const after = pageSetup.fromForm({ font: 'Arial', size: '10.5', line: '1.15', spaceAfter: '', mTop: '2.5', mBottom: '',
    mLeft: '3', mRight: '2.5' }, before);
  assert.deepEqual(after, { font: 'Arial', size: 10.5, line: 1.15, spaceAfter: 2, mTop: 70.866, mBottom: 72, mLeft: 85.04, mRight: 72 });
  assert.equal(before.font, 'Georgia', 'the settings given are left as they were');
  const kept = pageSetup.fromForm({ font: '', size: 'x', line: '0', spaceAfter: '12', mTop: '3.5', mBottom: '2.5', mLeft: '2.5', mRight: '2.4' }, before);
  assert.deepEqual(kept, Object.assign({}, before, { spaceAfter: 12, mRight: 68.032 }));
});
