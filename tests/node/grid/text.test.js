'use strict';
// What the grid works out before painting: row and column positions, fonts, the text a cell shows in
// the room it has, and wrapping. Widths come from a fixed 7 px per character.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const Z = loadScripts('sheets/js/core.js', 'sheets/js/numfmt.js', 'sheets/js/input.js', 'sheets/js/book.js',
  'sheets/js/grid-text.js').ZQX;
const mono = (t) => t.length * 7;

test('axis positions with custom and hidden sizes', () => {
  // default 20; row 2 is 50, row 4 hidden, row 5 hidden, row 9 is 10
  const ax = new Z.GridAxis(20, [[2, 50], [4, 0], [5, 0], [9, 10], [3, 20]], 100);
  const pos = [0, 1, 2, 3, 4, 5, 6, 10, 100].map((i) => ax.pos(i));
  assert.deepEqual(pos, [0, 20, 40, 90, 110, 110, 110, 180, 1980]);
  assert.deepEqual([ax.size(2), ax.size(3), ax.size(4), ax.size(9)], [50, 20, 0, 10]);
  const at = [[0, 0], [19.9, 0], [20, 1], [89, 2], [90, 3], [109, 3], [110, 6], [129, 6], [175, 9], [-5, 0], [1e9, 99]];
  for (const [p, i] of at) assert.equal(ax.at(p), i, 'at(' + p + ')');
  assert.deepEqual([ax.first(4), ax.first(3), ax.first(6)], [6, 3, 6]);
  // Every point maps to an index whose span holds it.
  for (let p = 0; p < 400; p += 0.5) {
    const i = ax.at(p);
    assert.ok(ax.pos(i) <= p && p < ax.pos(i) + ax.size(i), 'span of ' + p);
  }
});

test('axis at the far end of the sheet', () => {
  const ax = new Z.GridAxis(20, [[1048575, 0], [1048574, 0]], 1048576);
  assert.equal(ax.at(1e12), 1048573, 'steps back over hidden ones at the end');
  assert.equal(ax.pos(1048576), 1048574 * 20);
});

test('font families and canvas fonts', () => {
  const cases = [
    [{}, '14.67px Carlito, Calibri, system-ui, sans-serif'],
    [{ font: 'Calibri', sz: 11, b: true }, 'bold 14.67px Carlito, Calibri, system-ui, sans-serif'],
    [{ font: 'Cambria', sz: 12, i: true, b: true }, 'italic bold 16.00px Caladea, Cambria, system-ui, sans-serif'],
    [{ font: 'Aptos Narrow', sz: 9 }, '12.00px "Arial Narrow", Carlito, system-ui, sans-serif'],
    [{ font: 'Comic "Sans', sz: 10 }, '13.33px "Comic Sans", system-ui, sans-serif'],
    [{ font: 'CONSOLAS', sz: 8 }, '10.67px Menlo, Consolas, monospace, system-ui, sans-serif'],
  ];
  for (const [style, css] of cases) assert.equal(Z.fontCss(style), css);
  assert.equal(Z.REF_COLORS.length, 8);
});

test('the text a number shows in the room of its cell', () => {
  const cases = [
    // value, format, room (px), shown text
    [1234.5, 'General', 100, '1234.5'],
    [Math.PI, 'General', 100, '3.141592654'],
    [Math.PI, 'General', 50, '3.14159'], // drops decimals first
    [123456789012, 'General', 50, '1.2E+11'], // scientific form, shortened
    [123456789, 'General', 50, '#######'], // whole numbers below 1E+11 are never shortened
    [123456789, 'General', 20, '##'], // nothing fits: as many "#" as the room takes
    [123456789, 'General', 3, '#'],
    [-0.5, 'General', 30, '-0.5'],
    [1234.5, '#,##0.00', 100, '1,234.50'],
    [1234.5, '#,##0.00', 50, '#######'], // a formatted number never drops digits
    [1234.5, '#,##0.00', 55, '1,234.50'], // one pixel of slack
    [0.25, '0%', 20, '25%'],
    ['a long text', 'General', 10, 'a long text'], // text is never cut here
    [true, null, 5, 'TRUE'],
    [{ e: '#N/A' }, null, 5, '#N/A'],
    [null, 'General', 50, ''],
  ];
  for (const [v, nf, room, t] of cases) assert.equal(Z.gridCellText(v, nf, false, room, mono).t, t, JSON.stringify([v, nf, room]));
  assert.equal(Z.gridCellText(-5, '0;[Red]-0', false, 100, mono).color, '#FF0000');
});

test('wrapping words, long words and line breaks', () => {
  const cases = [
    ['one two three', 70, ['one two', 'three']],
    ['one two three', 48, ['one', 'two', 'three']],
    ['abcdefghij', 28, ['abcd', 'efgh', 'ij']],
    ['a\nb c', 100, ['a', 'b c']],
    ['fits', 100, ['fits']],
    ['', 100, ['']],
    ['x  y', 7, ['x', 'y']], // spaces ending a line do not count
    ['ab abcdefgh', 35, ['ab', 'abcde', 'fgh']],
  ];
  for (const [text, width, lines] of cases) assert.deepEqual(Z.gridWrap(mono, text, width), lines, JSON.stringify(text) + ' at ' + width);
});
