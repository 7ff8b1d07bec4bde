'use strict';
// Where the grid's scroller stands for a sheet position: one to one while the content fits what a
// browser can hold, mapped beyond it, with moves by the wheel or touch keeping their own distance.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const Z = loadScripts('sheets/js/core.js', 'sheets/js/numfmt.js', 'sheets/js/input.js', 'sheets/js/book.js',
  'sheets/js/grid-text.js').ZQX;
const CAP = Z.SCROLL_CAP;

test('content that fits maps one to one', () => {
  const m = new Z.ScrollMap();
  assert.equal(m.resize(5e6, 600), 5e6);
  assert.equal(m.mapped(), false);
  assert.equal(m.moveTo(1234.5), 1234.5);
  assert.equal(m.moveTo(1e9), 5e6 - 600, 'clamped to the end');
  assert.equal(m.follow(777), true);
  assert.equal(m.at, 777);
  assert.equal(m.follow(777), false);
});

test('content past the cap: the scroller shrinks, short moves keep their distance, long ones go by fraction', () => {
  const rows = 1048576, view = 600;
  const len = 22 + rows * 20 * 3; // every row at 300 %
  const m = new Z.ScrollMap();
  assert.equal(m.resize(len, view), CAP);
  assert.equal(m.mapped(), true);
  const end = CAP - view, max = len - view;

  // The ends meet the ends, also from the scroller's side.
  assert.equal(m.moveTo(max), end);
  assert.equal(m.moveTo(0), 0);
  m.native = 0;
  assert.equal(m.follow(end), true);
  assert.equal(m.at, max, 'the thumb at the bottom shows the last row');
  assert.equal(m.follow(0), true);
  assert.equal(m.at, 0);

  // The thumb dragged to the middle goes to the middle of the sheet.
  m.native = 0;
  m.follow(end / 2);
  assert.ok(Math.abs(m.at - max / 2) < 1, String(m.at));

  // Wheel, touch and arrow steps move the content by their own length in both directions.
  const from = m.at;
  m.native = m.target(m.at);
  for (const step of [100, 100, -40, 600, -600, 3]) {
    const before = m.at;
    m.follow(m.native + step);
    assert.equal(m.at, before + step, 'step ' + step);
    m.native = m.target(m.at); // where the grid puts the scroller back
  }
  assert.equal(m.at, from + 163);

  // A step that would pass an end stops there.
  m.moveTo(max - 50);
  m.native = m.target(m.at);
  m.follow(Math.min(end, m.native + 100));
  assert.equal(m.at, max);
});

test('a resize keeps the position inside the new content', () => {
  const m = new Z.ScrollMap();
  m.resize(40e6, 600);
  m.moveTo(39e6);
  m.resize(3e6, 600);
  assert.equal(m.mapped(), false);
  assert.equal(m.at, 3e6 - 600);
  assert.equal(m.target(m.at), 3e6 - 600);
});
