'use strict';
// Where blocks go on a Universal page: the scale of the canvas, new blocks that never overlap, moves and
// resizes that stay on the sheet and keep their shape where they should, and the column heights.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const { ZQU } = loadScripts('universal/js/geometry.js');
const G = ZQU.geo;
const PAGE_W = 1200;

function block(type, x, y, w, h) {
  return { type, x, y, w, h };
}

function overlap(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y - G.BAR < b.y + b.h && b.y - G.BAR < a.y + a.h;
}

test('the canvas scale fills the desk less its padding, within 0.3 and 1.25', () => {
  for (const [desk, want] of [[1248, 1], [648, 0.5], [200, 0.3], [4000, 1.25]]) {
    assert.equal(G.scaleFor(desk, PAGE_W), want, 'desk ' + desk);
  }
});

test('the sheet is at least 1400 units high and keeps 360 below the lowest block', () => {
  assert.equal(G.pageHeight([]), 1400);
  assert.equal(G.pageHeight([block('doc', 0, 900, 760, 900), block('text', 0, 0, 100, 100)]), 2160);
});

test('three blocks added in a row on an empty canvas stack down the page without overlapping', () => {
  const blocks = [];
  for (const type of ['doc', 'sheets', 'text']) {
    const size = G.SIZES[type];
    const at = G.place(blocks, size, PAGE_W, { mode: 'canvas', top: 0 });
    const b = block(type, at.x, at.y, size[0], size[1]);
    for (const other of blocks) assert.ok(!overlap(b, other), type + ' overlaps ' + other.type);
    assert.equal(b.x, G.snap((PAGE_W - size[0]) / 2), 'centred');
    assert.equal(b.x % 8 + b.y % 8, 0, 'on the grid');
    blocks.push(b);
  }
  assert.equal(blocks[0].y, 24, 'the first one just below the top of what is shown');
  assert.ok(blocks[1].y > blocks[0].y && blocks[2].y > blocks[1].y);
});

test('a new block starts at the part of the canvas on screen, and in the column below the lowest one', () => {
  const blocks = [block('text', 0, 0, 640, 180)];
  assert.deepEqual(G.place(blocks, [640, 180], PAGE_W, { mode: 'canvas', top: 2000 }), { x: 280, y: 2024 });
  assert.deepEqual(G.place(blocks, [640, 180], PAGE_W, { mode: 'flow', top: 2000 }), { x: 280, y: 216 });
  // A block wider than the page starts at its left edge.
  assert.equal(G.place([], [1600, 100], PAGE_W, { mode: 'canvas', top: 0 }).x, 0);
});

test('a crowded canvas puts the new block below the lowest one after 60 tries', () => {
  const tower = block('doc', 0, 0, PAGE_W, 4000);
  assert.deepEqual(G.place([tower], [640, 180], PAGE_W, { mode: 'canvas', top: 0 }), { x: 280, y: 4032 });
});

test('moves snap to the grid and stay on the sheet', () => {
  const from = { x: 96, y: 96, w: 400, h: 304 };
  const cases = [
    [[13, 27], { x: 112, y: 120 }],
    [[5000, 0], { x: PAGE_W - 40, y: 96 }],
    [[-500, -500], { x: 0, y: 0 }],
  ];
  for (const [[dx, dy], want] of cases) assert.deepEqual(G.moved(from, dx, dy, PAGE_W), want, dx + ',' + dy);
});

test('resizing keeps the opposite sides, the minimum size and the sheet\'s edges', () => {
  const from = { x: 400, y: 200, w: 320, h: 200 };
  const cases = [
    ['east past the right edge stops there', 'e', 900, 0, {}, { x: 400, y: 200, w: 800, h: 200 }],
    ['west keeps the right side', 'w', -96, 0, {}, { x: 304, y: 200, w: 416, h: 200 }],
    ['west past the left edge stops there', 'w', -5000, 0, {}, { x: 0, y: 200, w: 720, h: 200 }],
    ['north stops at the top', 'n', 0, -900, {}, { x: 400, y: 0, w: 320, h: 400 }],
    ['too small grows to the minimum', 'se', -1000, -1000, {}, { x: 400, y: 200, w: 160, h: 90 }],
    ['a corner without the ratio follows both', 'se', 40, 120, {}, { x: 400, y: 200, w: 360, h: 320 }],
    ['a corner with the ratio follows the side that changed more', 'se', 40, 120, { keepRatio: true },
      { x: 400, y: 200, w: 512, h: 320 }],
    ['the ratio from the west corner', 'sw', -60, 0, { keepRatio: true }, { x: 336, y: 200, w: 384, h: 240 }],
  ];
  for (const [name, sides, dx, dy, opts, want] of cases) {
    assert.deepEqual(G.resized(from, sides, dx, dy, Object.assign({ pageW: PAGE_W }, opts)), want, name);
  }
});

test('column heights: text and pictures follow the width, editors have a floor and a ceiling', () => {
  const cases = [
    [block('text', 0, 0, 640, 180), 320, 130],
    [block('text', 0, 0, 640, 40), 1000, 120],
    [block('image', 0, 0, 480, 360), 240, 180],
    [block('image', 0, 0, 480, 360), 1000, 360 * 1.3],
    [block('sheets', 0, 0, 920, 300), 600, 360],
    [block('doc', 0, 0, 760, 300), 600, 460],
    [block('doc', 0, 0, 760, 900), 600, 760],
  ];
  for (const [b, W, want] of cases) assert.equal(G.columnHeight(b, W), want, b.type + ' ' + b.h + ' at ' + W);
});

test('reading order is top to bottom, then left to right', () => {
  const blocks = [block('a', 500, 100), block('b', 0, 100), block('c', 900, 0)];
  assert.deepEqual(G.readingOrder(blocks).map((b) => b.type), ['c', 'b', 'a']);
  assert.deepEqual(blocks.map((b) => b.type), ['a', 'b', 'c'], 'the list itself is left alone');
});

test('pictures: a size from the picture, 4 × 3 when unreadable', () => {
  assert.deepEqual(G.pictureSize(1000, 500), { w: 640, h: 320 });
  assert.deepEqual(G.pictureSize(50, 100), { w: 200, h: 400 });
  assert.deepEqual(G.pictureSize(0, 0), { w: 200, h: 152 });
});

test('a screenshot goes right of its PDF block when it fits, else below it', () => {
  const pdf = { x: 100, y: 80, w: 720, h: 900 };
  assert.deepEqual(G.besidePdf(pdf, 300, 200, PAGE_W), { x: 844, y: 80 });
  const wide = { x: 400, y: 80, w: 720, h: 900 };
  assert.deepEqual(G.besidePdf(wide, 560, 400, PAGE_W), { x: 400, y: 80 + 900 + 24 + G.BAR });
  assert.deepEqual(G.besidePdf({ x: 900, y: 0, w: 280, h: 100 }, 560, 400, PAGE_W).x, PAGE_W - 560);
});
