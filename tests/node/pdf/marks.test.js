'use strict';
// Mark-ups as SVG on the page view: which layer each goes to, where lines and text sit, and records from
// a stored PDF that try to bring markup or addresses of their own in; and finding the pages near the
// screen among thousands.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');
const { measuringDocument } = require('./fakes.js');

globalThis.document = measuringDocument();
const { ZQ } = loadScripts('js/store.js', 'pdf/js/pdfgeom.js', 'pdf/js/pdfmarks.js', 'pdf/js/pdfview.js');
const M = ZQ.pdfMarks;

test('highlights and see-through strokes go to the multiply layer, everything else over it, in order', () => {
  const out = M.svg([
    { t: 'hl', rects: [[10, 20, 100, 12]], c: '#ffd400' },
    { t: 'ink', pts: [[0, 0], [5, 5]], c: '#ffd400', w: 12, o: 0.4 },
    { t: 'ink', pts: [[0, 0], [5, 5]], c: '#1f3fbf', w: 2 },
    { t: 'rect', x: 1, y: 2, w: 3, h: 4, c: '#e5332a', lw: 2, fill: true },
    { t: 'note', x: 50, y: 60, text: 'hi', c: '#ffb000' },
    null,
    { t: 'unknown' },
  ], {});
  assert.equal(out.mul, '<rect x="10" y="20" width="100" height="12" fill="#ffd400" fill-opacity="0.38"/>' +
    '<path d="M0 0L5 5" fill="none" stroke="#ffd400" stroke-width="12" stroke-opacity="0.4" stroke-linecap="round" stroke-linejoin="round"/>');
  assert.match(out.ann, /^<path d="M0 0L5 5"[^>]*stroke="#1f3fbf"[^>]*stroke-opacity="1"[^>]*\/><rect x="1" y="2" width="3" height="4" fill="#e5332a" fill-opacity="0.25"[^>]*\/><g transform="translate\(50 60\)">/);
});

test('underline and strike-through lines sit where the finished PDF puts them', () => {
  const line = (t) => M.one({ t, rects: [[0, 100, 50, 20]], c: '#e5332a' }, {}).svg;
  // thickness max(0.8, 20 × 0.07) = 1.4: underline centred 0.7 above the bottom, strike 0.55 down plus 0.7.
  assert.equal(line('ul'), '<line x1="0" y1="119.3" x2="50" y2="119.3" stroke="#e5332a" stroke-width="1.4"/>');
  assert.equal(line('st'), '<line x1="0" y1="111.7" x2="50" y2="111.7" stroke="#e5332a" stroke-width="1.4"/>');
});

test('text, stamps and notes from a stored record are text on the page, never markup; colours and pictures are checked', () => {
  const hostile = '</text><script>alert(1)</script><foreignObject>';
  const text = M.one({ t: 'text', x: 10, y: 20, w: 400, text: hostile + '\nsecond', size: 10, c: 'red" onload="x' }, {}).svg;
  assert.doesNotMatch(text, /<script|<foreignObject|onload/);
  assert.match(text, /&lt;\/text&gt;&lt;script&gt;/);
  assert.match(text, /fill="#000000"/, 'a colour that is not #rrggbb is black');
  assert.equal((text.match(/<text /g) || []).length, 2, 'one text element a line');
  assert.match(text, /y="28.6"[^>]*>/, 'the first baseline 0.86 × size below the top');
  const stamp = M.one({ t: 'stamp', x: 0, y: 0, w: 80, h: 30, label: '<b>OK</b>', size: 16, c: '#15803d' }, {}).svg;
  assert.match(stamp, />&lt;b&gt;OK&lt;\/b&gt;<\/text>$/);
  const pictures = (url) => M.one({ t: 'img', x: 0, y: 0, w: 10, h: 10, img: 'i1' }, { i1: url }).svg;
  assert.match(pictures('data:image/png;base64,iVBORw0KGgo='), /^<image href="data:image\/png;base64,iVBORw0KGgo=" x="0"/);
  for (const url of ['https://example.com/track.png', 'javascript:alert(1)', 'data:image/svg+xml;base64,PHN2Zz4=', 'data:text/html,<b>',
    'data:image/png;base64,AAAA" onload="x', undefined]) {
    assert.equal(pictures(url), '', String(url));
  }
});

test('the pages near the screen are found by their positions', () => {
  // Pages 100 high with gaps of 30: page i spans 130 i … 130 i + 100.
  const n = 3000;
  const tops = Array.from({ length: n }, (x, i) => 130 * i);
  const heights = tops.map(() => 100);
  const cases = [
    [0, 250, { from: 0, to: 1 }],
    [105, 20, { from: 1, to: 0 }],
    [105, 30, { from: 1, to: 1 }],
    [-500, 100, { from: 0, to: -1 }],
    [130 * 1500 + 50, 400, { from: 1500, to: 1503 }],
    [130 * 2999, 1000, { from: 2999, to: 2999 }],
  ];
  for (const [top, height, range] of cases) assert.deepEqual(ZQ.pdfView.near(top, height, tops, heights), range, `${top} + ${height}`);
  const shown = ZQ.pdfView.shown;
  assert.deepEqual(shown({ r: 0 }, { w: 600, h: 800 }), { w: 600, h: 800 });
  assert.deepEqual(shown({ r: 90 }, { w: 600, h: 800 }), { w: 800, h: 600 });
  assert.deepEqual(shown({ r: -90, c: [10, 10, 200, 100] }, { w: 600, h: 800 }), { w: 100, h: 200 });
  assert.deepEqual(shown({ r: 180, c: [0, 0, 0, 100] }, { w: 600, h: 800 }), { w: 600, h: 800 }, 'an empty crop is no crop');
});
