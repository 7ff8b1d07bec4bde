'use strict';
// The mark-up tools' rules that need no page: text boxes merged into lines, strokes simplified, hits,
// moving and resizing, shapes from taps and drags, where pictures and stamps land, which pictures a save
// keeps, what counts as a mark-up, the kept preferences, and the pure pieces of selecting, placing and
// signing.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');
const { measuringDocument } = require('./fakes.js');

globalThis.document = measuringDocument();
const { ZQ } = loadScripts('pdf/js/pdfgeom.js', 'pdf/js/pdftools.js', 'pdf/js/pdfselect.js', 'pdf/js/pdfgesture.js', 'pdf/js/pdfsign.js');
const T = ZQ.pdfTools;

test('text boxes merge into one box per stretch of a line', () => {
  const cases = [
    ['words side by side on a line', [[10, 100, 30, 12], [42, 100.5, 40, 12]], [[10, 100, 72, 12.5]]],
    ['two lines stay apart', [[10, 100, 50, 12], [10, 114, 50, 12]], [[10, 100, 50, 12], [10, 114, 50, 12]]],
    ['a gap wider than 0.8 of the height splits a line', [[10, 100, 30, 10], [49, 100, 20, 10]], [[10, 100, 30, 10], [49, 100, 20, 10]]],
    ['a gap of 0.8 of the height joins', [[10, 100, 30, 10], [48, 100, 20, 10]], [[10, 100, 58, 10]]],
    ['overlapping less than half the smaller height: two lines', [[10, 100, 30, 10], [20, 106, 30, 10]], [[10, 100, 30, 10], [20, 106, 30, 10]]],
    ['a box starting well before the last one ends does not join', [[100, 100, 30, 10], [10, 100, 20, 10]], [[10, 100, 20, 10], [100, 100, 30, 10]]],
    ['sorted by the middle of the line first', [[50, 114, 10, 12], [10, 100, 20, 12], [5, 114, 40, 12]], [[10, 100, 20, 12], [5, 114, 55, 12]]],
    ['rounded to 0.01', [[1.004, 2.006, 3.333, 4.444]], [[1, 2.01, 3.33, 4.44]]],
  ];
  for (const [what, boxes, merged] of cases) assert.deepEqual(T.mergeBoxes(boxes), merged, what);
});

test('a stroke keeps its ends and the points that bend it more than the tolerance', () => {
  const straight = Array.from({ length: 50 }, (x, i) => [i, i * 0.5]);
  assert.deepEqual(T.simplify(straight, 0.35), [[0, 0], [49, 24.5]]);
  const corner = [[0, 0], [5, 0.1], [10, 0], [10, 5], [10, 10]];
  assert.deepEqual(T.simplify(corner, 0.35), [[0, 0], [10, 0], [10, 10]]);
  assert.deepEqual(T.simplify(corner, 0.05), [[0, 0], [5, 0.1], [10, 0], [10, 10]]);
  assert.deepEqual(T.simplify([[1, 1], [2, 2]], 1), [[1, 1], [2, 2]]);
});

test('hits: strokes and lines by distance, text marks by their boxes, hollow shapes by their edges', () => {
  const ink = { t: 'ink', pts: [[0, 0], [100, 0]], w: 4 };
  const dot = { t: 'ink', pts: [[50, 50]], w: 2 };
  const line = { t: 'line', x1: 0, y1: 0, x2: 0, y2: 100, w: 2 };
  const hl = { t: 'hl', rects: [[10, 10, 50, 10], [10, 30, 20, 10]] };
  const rect = { t: 'rect', x: 0, y: 0, w: 100, h: 100, lw: 2 };
  const small = { t: 'oval', x: 0, y: 0, w: 20, h: 100, lw: 2 };
  const filled = Object.assign({}, rect, { fill: true });
  const note = { t: 'note', x: 10, y: 10 };
  const cases = [
    [ink, 50, 2 + 3, 3, true], [ink, 50, 2 + 3.1, 3, false], [ink, 103, 0, 3, true],
    [dot, 52, 50, 1, true], [dot, 53, 50, 1, false],
    [line, 4, 50, 3, true], [line, 4.1, 50, 3, false],
    [hl, 62, 15, 2, true], [hl, 40, 35, 2, false], [hl, 29, 41, 2, true],
    [rect, 50, 50, 4, false], [rect, 50, 5, 4, true], [rect, -3, 50, 4, true], [rect, 105, 50, 4, false],
    [small, 10, 50, 4, true], [filled, 50, 50, 4, true],
    [note, 31, 31, 0, true], [note, 33, 31, 0, false],
    [{ t: 'hl', rects: 'nowhere' }, 0, 0, 5, false],
  ];
  cases.forEach(([a, x, y, tol, hit], k) => assert.equal(T.hit(a, x, y, tol), hit, 'case ' + k + ': ' + a.t + ' at ' + [x, y]));
  assert.equal(T.topHit([rect, filled, null], 50, 50, 4), 1, 'the topmost that is hit');
  assert.equal(T.topHit([rect], 50, 50, 4), -1);
});

test('moving shifts every coordinate; resizing follows the handle with each kind\'s own rule', () => {
  assert.deepEqual(T.moved({ t: 'hl', rects: [[1, 2, 3, 4]], c: '#fff' }, 10, -1), { t: 'hl', rects: [[11, 1, 3, 4]], c: '#fff' });
  assert.deepEqual(T.moved({ t: 'arrow', x1: 0, y1: 0, x2: 5, y2: 5 }, 1, 2), { t: 'arrow', x1: 1, y1: 2, x2: 6, y2: 7 });
  assert.deepEqual(T.moved({ t: 'ink', pts: [[0.001, 0], [1, 1]] }, 0.5, 0.5).pts, [[0.5, 0.5], [1.5, 1.5]]);
  const cases = [
    [{ t: 'line', x1: 0, y1: 0, x2: 10, y2: 10 }, 'end1', 5, 6, { x1: 5, y1: 6, x2: 10, y2: 10 }],
    [{ t: 'arrow', x1: 0, y1: 0, x2: 10, y2: 10 }, 'end2', 20, 30, { x1: 0, y1: 0, x2: 20, y2: 30 }],
    [{ t: 'text', x: 100, y: 0, w: 50, text: 'a', size: 10 }, 'corner', 300, 999, { x: 100, y: 0, w: 200 }],
    [{ t: 'text', x: 100, y: 0, w: 50, text: 'a', size: 10 }, 'corner', 90, 0, { w: 20 }],
    [{ t: 'stamp', x: 0, y: 0, w: 100, h: 30, size: 16 }, 'corner', 150, 0, { w: 150, h: 45, size: 24 }],
    [{ t: 'img', x: 10, y: 10, w: 100, h: 50 }, 'corner', 0, 0, { w: 5, h: 2.5 }],
    [{ t: 'rect', x: 10, y: 10, w: 100, h: 50 }, 'corner', 12, 200, { w: 8, h: 190 }],
    // A stroke's box takes in half its width: here [0, 0, 12, 22], stretched by 2 and by a half.
    [{ t: 'ink', pts: [[1, 1], [11, 21]], w: 2 }, 'corner', 24, 11, { pts: [[2, 0.5], [22, 10.5]] }],
  ];
  for (const [a, handle, x, y, want] of cases) {
    const got = T.resized(a, handle, x, y);
    for (const k of Object.keys(want)) assert.deepEqual(got[k], want[k], a.t + ' ' + k);
  }
});

test('a tap or a speck with a shape tool gives the usual size; a drag from any corner gives its box', () => {
  assert.deepEqual(T.shape('rect', [50, 60], [51, 62], 2, '#e5332a'), { t: 'rect', x: 50, y: 60, w: 120, h: 80, c: '#e5332a', lw: 2, fill: false });
  assert.deepEqual(T.shape('oval', [50, 60], [10, 20], 4, '#111111'), { t: 'oval', x: 10, y: 20, w: 40, h: 40, c: '#111111', lw: 4, fill: false });
  assert.deepEqual(T.shape('oval', [50, 60], [150, 62], 1, '#111111').h, 80, 'under 4 pt high is a speck');
  assert.deepEqual(T.shape('arrow', [50, 60], [52, 61], 2, '#e5332a'), { t: 'arrow', x1: 50, y1: 60, x2: 140, y2: 0, c: '#e5332a', w: 2 });
  assert.deepEqual(T.shape('line', [50, 60], [50, 70], 2, '#e5332a'), { t: 'line', x1: 50, y1: 60, x2: 50, y2: 70, c: '#e5332a', w: 2 });
});

test('pictures are scaled down to 80% of the page (never up), centred on the tap and kept on the page; into a field they fit and centre', () => {
  const page = { w: 600, h: 800 };
  assert.deepEqual(T.picturePlace({ w: 100, h: 50 }, [300, 400], page), { x: 250, y: 375, w: 100, h: 50 });
  assert.deepEqual(T.picturePlace({ w: 960, h: 480 }, [300, 400], page), { x: 60, y: 280, w: 480, h: 240 });
  assert.deepEqual(T.picturePlace({ w: 100, h: 50 }, [590, 10], page), { x: 500, y: 0, w: 100, h: 50 }, 'near the right edge');
  assert.deepEqual(T.picturePlace({ w: 200, h: 100 }, [0, 0], page, [100, 100, 100, 100]), { x: 100, y: 125, w: 100, h: 50 });
  assert.deepEqual(T.stampPlace({ w: 100, h: 30 }, [20, 5]), { x: 0, y: 0 });
  assert.deepEqual(T.stampPlace({ w: 100, h: 30 }, [200, 100]), { x: 150, y: 85 });
});

test('a text box is as wide as its widest line plus 4, within the page and 420', () => {
  // The stand-in measure: 0.5 × size a character.
  assert.equal(T.textWidth('abcd\nab', 10, 0, 600), 24);
  assert.equal(T.textWidth('', 10, 0, 600), 24, 'at least 20, plus 4');
  assert.equal(T.textWidth('x'.repeat(200), 10, 0, 600), 420);
  assert.equal(T.textWidth('x'.repeat(200), 10, 500, 600), 94, 'the room to the right edge less 6');
  assert.equal(T.textWidth('x'.repeat(200), 10, 590, 600), 20);
});

test('a save keeps the pictures the mark-ups or the undo and redo states name, and counts mark-ups of pages that are there', () => {
  const imgs = { i1: 'data:a', i10: 'data:b', i2: 'data:c' };
  const ann = JSON.stringify({ p1: [{ t: 'img', img: 'i10' }] });
  assert.deepEqual(T.usedPictures(imgs, [ann]), { i10: 'data:b' }, 'a key inside another key is not a use');
  assert.deepEqual(T.usedPictures(imgs, [ann, '{"ann":{"p":[{"img":"i2"}]}}']), { i10: 'data:b', i2: 'data:c' });
  assert.deepEqual(T.usedPictures(undefined, [ann]), {});
  const pages = [{ u: 'p1' }, { u: 'p2' }];
  assert.equal(T.countMarks({ p1: [{}, null, {}], p2: [{}], gone: [{}, {}] }, pages), 3);
  assert.equal(T.countMarks({ p1: 'x' }, pages), 0);
});

test('stored tool preferences replace the defaults field by field', () => {
  const p = T.prefs({ c: { pen: '#6be36b' }, w: { marker: 22 }, size: 18, keepFields: false });
  assert.equal(p.c.pen, '#6be36b');
  assert.equal(p.c.hl, '#ffd400', 'other colours stay');
  assert.deepEqual([p.w.marker, p.w.pen, p.size, p.keepFields, p.forms], [22, 2, 18, false, true]);
  assert.deepEqual(T.prefs('garbage'), T.prefs(null));
  assert.deepEqual(T.prefs(null).c, { hl: '#ffd400', ul: '#e5332a', st: '#e5332a', pen: '#1f3fbf', marker: '#ffd400', text: '#111111',
    note: '#ffb000', rect: '#e5332a', oval: '#e5332a', line: '#e5332a', arrow: '#e5332a' });
});

test('screen boxes of selected text become view space boxes: specks and boxes no line could be are left out', () => {
  const half = (x, y) => [x / 2, y / 2];
  const rect = (left, top, right, bottom) => ({ left, top, right, bottom, width: right - left, height: bottom - top });
  const got = ZQ.pdfSelect.viewBoxes([
    rect(20, 20, 60, 40), rect(60, 20, 100, 40), rect(0, 0, 0.4, 30), rect(0, 0, 1300, 30), rect(0, 0, 10, 900),
  ], half, { w: 600, h: 800 });
  assert.deepEqual(got, [[10, 10, 40, 10]]);
});

test('the offset under the pointer is before the first character whose middle lies right of it', () => {
  const chars = [0, 10, 20].map((left) => ({ left, width: 10 }));
  assert.deepEqual([-5, 4, 6, 14, 26, 40].map((x) => ZQ.pdfGesture.charAt(chars, x)), [0, 0, 1, 1, 3, 3]);
});

test('a signature is trimmed to its drawn pixels and a margin, kept on the canvas; an empty pad gives nothing', () => {
  const w = 20;
  const h = 10;
  const alpha = new Uint8ClampedArray(w * h * 4);
  assert.equal(ZQ.pdfSign.trimBox(alpha, w, h, 6), null);
  alpha[(4 * w + 10) * 4 + 3] = 9;
  alpha[(5 * w + 12) * 4 + 3] = 8;
  assert.deepEqual(ZQ.pdfSign.trimBox(alpha, w, h, 2), [8, 2, 5, 5]);
  assert.deepEqual(ZQ.pdfSign.trimBox(alpha, w, h, 6), [4, 0, 13, 10]);
  assert.match(ZQ.pdfSign.stampDate(new Date(2026, 11, 14)), /^(14 DEC 2026|DEC 14, 2026)$/);
});
