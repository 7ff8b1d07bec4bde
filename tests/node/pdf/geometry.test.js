'use strict';
// The geometry the screen and the finished PDF share: wrapping text, the boxes of text boxes and stamps,
// pen strokes as paths, arrow heads, colours, and view space taken back to a page's own space.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');
const { measuringDocument } = require('./fakes.js');

globalThis.document = measuringDocument();
const { ZQ } = loadScripts('pdf/js/pdfgeom.js');
const P = ZQ.pdf;

test('wrap breaks where a word would overflow, keeps paragraphs, and cuts a word longer than the line', () => {
  // At size 10 a character is 5 wide: a width of 50 holds 10 characters.
  const cases = [
    ['one two three', 50, ['one two', 'three']],
    ['one two', 0, ['one two']],
    ['first\n\nthird line here', 50, ['first', '', 'third line', 'here']],
    ['abcdefghijklmnopqrstuvw', 50, ['abcdefghij', 'klmnopqrst', 'uvw']],
    ['go abcdefghijklmn', 50, ['go', 'abcdefghij', 'klmn']],
    ['ends with spaces   ', 50, ['ends with', 'spaces   ']],
    ['a      b', 30, ['a', 'b']],
    ['x', 1, ['x']],
    ['', 50, ['']],
  ];
  for (const [text, width, lines] of cases) assert.deepEqual(P.wrap(text, 10, width), lines, JSON.stringify(text));
  // Bold is wider: 6 a character, so 8 fit in 50.
  assert.deepEqual(P.wrap('abcdefghij', 10, 50, true), ['abcdefgh', 'ij']);
});

test('a text box is as high as its lines, a stamp as wide as its bold label', () => {
  const box = P.textBox({ text: 'one two three', size: 10, w: 50 });
  assert.deepEqual(box.lines, ['one two', 'three']);
  assert.equal(box.h, 2 * 10 * 1.25 + 10 * 0.2);
  assert.equal(P.textBox({ text: '', size: 20, w: 100 }).h, 20 * 1.25 + 4, 'never less than one line');
  const stamp = P.stampBox('DRAFT', 16);
  assert.deepEqual(stamp, { w: 5 * 16 * 0.6 + 16 * 1.4, h: 16 * 1.9 });
  assert.equal(P.measure('abcd', 12), 24);
  assert.deepEqual([P.A4, P.FONT, P.LINE, P.ASC], [{ w: 595.28, h: 841.89 }, 'Helvetica, Arial, sans-serif', 1.25, 0.86]);
});

test('pen strokes: nothing, a dot, a segment, or curves through the midpoints, coordinates to 0.01', () => {
  const cases = [
    [[], ''],
    [[[1, 2]], 'M1 2L1.01 2'],
    [[[1.004, 2], [3, 4.006]], 'M1 2L3 4.01'],
    [[[0, 0], [10, 10], [20, 0]], 'M0 0Q10 10 15 5L20 0'],
    [[[0, 0], [10, 0], [10, 10], [0, 10]], 'M0 0Q10 0 10 5Q10 10 5 10L0 10'],
  ];
  for (const [pts, d] of cases) assert.equal(P.inkPath(pts), d, JSON.stringify(pts));
  assert.equal(P.roundRect(0, 0, 100, 40, 5), 'M5 0H95Q100 0 100 5V35Q100 40 95 40H5Q0 40 0 35V5Q0 0 5 0Z');
  assert.equal(P.roundRect(0, 0, 10, 4, 5), 'M2 0H8Q10 0 10 2V2Q10 4 8 4H2Q0 4 0 2V2Q0 0 2 0Z', 'a radius never passes half a side');
});

test('an arrow\'s head lies back from its point by max(8, 4 × width), 0.45 radians either side', () => {
  const head = P.arrowHead({ x1: 0, y1: 0, x2: 100, y2: 0, w: 1 });
  const near = (a, b) => Math.abs(a - b) < 1e-9;
  assert.ok(near(head[0][0], 100 - 8 * Math.cos(0.45)) && near(head[0][1], -8 * Math.sin(0.45)));
  assert.ok(near(head[1][0], 100 - 8 * Math.cos(0.45)) && near(head[1][1], 8 * Math.sin(0.45)));
  const wide = P.arrowHead({ x1: 0, y1: 0, x2: 0, y2: 50, w: 3 });
  assert.ok(near(Math.hypot(wide[0][0], wide[0][1] - 50), 12), 'a wide line has a longer head');
});

test('view space goes back to the page\'s own space through the inverse of any page transform', () => {
  // pdf.js's viewports at scale 1: turned by 0, 90, 180 and 270 degrees, y flipped, boxes not at 0, 0.
  const transforms = [[1, 0, 0, -1, 0, 792], [0, 1, 1, 0, 0, 0], [-1, 0, 0, 1, 612, 0], [0, -1, -1, 0, 792, 612],
    [1, 0, 0, -1, -10, 520], [2, 0.5, -0.25, 1.5, 7, -3]];
  for (const t of transforms) {
    const m = P.viewToPdf(t);
    for (const [x, y] of [[0, 0], [612, 792], [123.5, -77.25]]) {
      const back = P.apply(m, ...P.apply(t, x, y));
      assert.ok(Math.abs(back[0] - x) < 1e-9 && Math.abs(back[1] - y) < 1e-9, `${t} at ${x}, ${y}: ${back}`);
    }
  }
  assert.deepEqual(P.bounds([[5, 9], [1, 2], [3, 20]]), [1, 2, 4, 18]);
});

test('colours are "#rrggbb" with or without the hash; anything else is black', () => {
  const cases = [['#ff8000', [1, 128 / 255, 0]], ['1F3FBF', [31 / 255, 63 / 255, 191 / 255]], ['red', [0, 0, 0]], [null, [0, 0, 0]], ['#fff', [0, 0, 0]]];
  for (const [c, rgb] of cases) assert.deepEqual(P.colour(c), rgb, String(c));
});
