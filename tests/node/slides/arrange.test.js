'use strict';
// Arranging on a slide, as plain arithmetic: snapping a moved box (the nearest line wins, ties go to the
// first found, ghosts are no targets), rotation angles with and without Shift, resizing from each kind of
// handle (the ratio kept at corners, the opposite side held still also when rotated, the minimum size),
// a line's dragged end; and a slide moved onto another layout of its file, and a deck detached from its file.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const S = loadScripts('slides/js/slides.js', 'slides/js/geometry.js', 'slides/js/deckops.js').ZQSlides;

const box = (x, y, w, h, rot = 0) => ({ x, y, w, h, rot });
const close = (a, b, what) => assert.ok(Math.abs(a - b) < 0.051, `${what}: ${a} is not ${b}`);

test('a moved box snaps its nearest edge or middle to the slide or another element, within the threshold only', () => {
  const slide = { els: [box(100, 100, 200, 50), { id: 'g', type: 'ghost', x: 0, y: 0, w: 0, h: 0 }, Object.assign(box(0, 0, 10, 10), { id: 'me' })] };
  slide.els[0].id = 'other';
  const targets = S.snapTargets(slide, 'me', 960, 540);
  assert.deepEqual(targets.xs, [0, 480, 960, 100, 200, 300], 'the slide, the other element; not itself, not a ghost');
  const cases = [
    // [box, x, y, guide x, guide y, why]
    [box(483, 400, 100, 60), 480, 400, 480, null, 'left edge 3 from the centre line'],
    [box(475.5, 400, 10, 60), 475, 400, 480, null, 'its middle 0.5 from the centre line wins over its right edge 5.5 away'],
    [box(700, 270.04, 40, 20), 700, 270, null, 270, 'top on the slide\u2019s middle'],
    [box(190, 44, 20, 10), 190, 44, 200, null, 'already on the other element\u2019s middle: the guide shows'],
    [box(487, 300, 40, 20), 487, 300, null, null, '7 away is outside the threshold'],
  ];
  for (const [b, x, y, gx, gy, why] of cases) {
    const got = S.snapMove(b, targets, 6);
    assert.deepEqual([got.x, got.y, got.gx, got.gy], [x, y, gx, gy], why);
  }
  // Equal distances to two lines: the first target found wins.
  const tie = S.snapMove(box(297, 500, 0, 10), { xs: [300, 294], ys: [] }, 6);
  assert.deepEqual([tie.x, tie.gx], [300, 300]);
});

test('rotation: straight up is 0°, a right angle pulls within 4°, Shift steps by 15°, always 0 to 360', () => {
  const c = { x: 0, y: 0 };
  const at = (deg) => ({ x: Math.sin(deg * Math.PI / 180) * 100, y: -Math.cos(deg * Math.PI / 180) * 100 });
  for (const [deg, shift, want] of [[92, false, 90], [95, false, 95], [97, true, 90], [0.4, false, 0], [-3, false, 0],
    [-20, false, 340], [183.33, false, 180], [271, true, 270], [359.96, false, 0], [44.44, false, 44.4]]) {
    assert.equal(S.rotationAngle(c, at(deg), shift), want, `${deg}° ${shift ? 'with' : 'without'} Shift`);
  }
});

test('resizing from each handle: the opposite side stays, corners keep the ratio when asked, a minimum size', () => {
  const b = box(100, 100, 200, 100);
  const cases = [
    ['e', 50, 30, {}, [100, 100, 250, 100]],
    ['w', 50, 30, {}, [150, 100, 150, 100]],
    ['n', 10, -40, {}, [100, 60, 200, 140]],
    ['s', 10, 40, {}, [100, 100, 200, 140]],
    ['se', 100, 10, { keepRatio: true }, [100, 100, 300, 150]],
    ['se', 10, 100, { keepRatio: true }, [100, 100, 400, 200]],
    ['se', 100, 10, {}, [100, 100, 300, 110]],
    ['nw', -100, 0, { keepRatio: true }, [0, 50, 300, 150]],
    ['w', 500, 0, {}, [294, 100, 6, 100]],
    ['n', 0, 500, { min: 0 }, [100, 200, 200, 0]],
  ];
  for (const [h, dx, dy, opts, want] of cases) {
    const got = S.resizeBox(b, h, dx, dy, opts);
    assert.deepEqual([got.x, got.y, got.w, got.h], want, `${h} by ${dx}, ${dy} ${JSON.stringify(opts)}`);
  }
});

test('resizing a rotated element reads the pointer along its own axes and keeps the opposite edge where it is on screen', () => {
  const turned = box(100, 100, 200, 100, 90);
  // Turned 90° clockwise, the east handle points down the screen: moving down 50 widens it by 50.
  const got = S.resizeBox(turned, 'e', 0, 50, {});
  assert.equal(got.w, 250);
  // The west edge (now the top on screen) stays: the box's centre moves down 25.
  const centreBefore = [200, 150];
  close(got.x + got.w / 2, centreBefore[0], 'centre x');
  close(got.y + got.h / 2, centreBefore[1] + 25, 'centre y');
  const tilted = S.resizeBox(box(0, 0, 100, 100, 30), 'se', 40, 0, {});
  const a = Math.PI / 6;
  close(tilted.w, 100 + 40 * Math.cos(a), 'w along the turned axis');
  close(tilted.h, 100 - 40 * Math.sin(a), 'h across it');
  // The north-west corner stays where it was on the screen.
  const corner = (bx) => {
    const cx = bx.x + bx.w / 2;
    const cy = bx.y + bx.h / 2;
    return [cx + (-bx.w / 2) * Math.cos(a) - (-bx.h / 2) * Math.sin(a), cy + (-bx.w / 2) * Math.sin(a) + (-bx.h / 2) * Math.cos(a)];
  };
  const [x0, y0] = corner(box(0, 0, 100, 100));
  const [x1, y1] = corner(tilted);
  close(x1, x0, 'corner x');
  close(y1, y0, 'corner y');
});

test('a line\u2019s dragged end: the other end stays, flips follow which end lies where, Shift lands on 45° at the same length', () => {
  const line = { x: 100, y: 100, w: 200, h: 0 };
  assert.deepEqual(S.lineEnds(Object.assign({ flipH: true }, line)), { a: [300, 100], b: [100, 100] });
  assert.deepEqual(S.dragLineEnd(line, 'b', { x: 200, y: 250 }, false), { x: 100, y: 100, w: 100, h: 150, flipH: false, flipV: false });
  assert.deepEqual(S.dragLineEnd(line, 'a', { x: 400, y: 20 }, false), { x: 300, y: 20, w: 100, h: 80, flipH: true, flipV: false });
  const snapped = S.dragLineEnd(line, 'b', { x: 200, y: 190 }, true);
  const len = Math.hypot(100, 90);
  close(snapped.w, len / Math.SQRT2, 'w');
  close(snapped.h, len / Math.SQRT2, 'h');
  assert.deepEqual(S.dragLineEnd(line, 'b', { x: 420, y: 104 }, true), { x: 100, y: 100, w: 320, h: 0, flipH: false, flipV: false });
});

// ---- layouts of a file ----

function layoutDeck() {
  const ph = (type, typeAttr, idx, b) => ({ type, typeAttr, idx, box: b, inh: { lv: [{ size: 20 }], anchor: 't', lineH: 1.2 }, hint: 'Click' });
  return {
    name: 'File', w: 960, h: 540, theme: S.themeCopy('harbor'), source: 'srcA', sourceName: 'talk.pptx',
    layouts: {
      two: { path: 'two', name: 'Two Content', phs: [ph('title', 'title', null, { x: 50, y: 20, w: 860, h: 80 }),
        ph('body', null, '1', { x: 50, y: 120, w: 420, h: 380 }), ph('body', null, '2', { x: 490, y: 120, w: 420, h: 380 }),
        ph('dt', 'dt', '10', { x: 50, y: 510, w: 100, h: 20 })] },
      only: { path: 'only', name: 'Title Only', phs: [ph('title', 'title', null, { x: 60, y: 30, w: 840, h: 60 })] },
      pic: { path: 'pic', name: 'Picture', phs: [ph('title', 'title', null, { x: 0, y: 0, w: 960, h: 50 }), ph('pic', 'pic', '1', { x: 0, y: 60, w: 960, h: 480 })] },
    },
    layoutOrder: ['two', 'only', 'pic'],
    slides: [],
  };
}

test('a slide moved onto another layout: matched placeholders move into the new boxes unless moved by hand; the unmatched stay or come in empty', () => {
  const deck = layoutDeck();
  S.deck = deck;
  const slide = S.slideFromLayout('two');
  assert.deepEqual(slide.els.map((e) => e.ph.idx), [null, '1', '2'], 'no date box');
  slide.els[2].x = 500.05;  // still where the layout put it, within 0.06
  S.changeLayout(slide, 'only', deck);
  assert.equal(slide.layout, 'only');
  assert.deepEqual(slide.els.map((e) => [e.x, e.y, e.w, e.h]), [[60, 30, 840, 60], [50, 120, 420, 380], [500.05, 120, 420, 380]],
    'the title moves into the new title box; both content boxes stay where they were');
  assert.deepEqual([slide.els[0].phLayout, slide.els[1].phLayout], ['only', 'two'], 'only the matched one follows the new layout');

  slide.els[0].x = 10;  // moved by hand: it keeps its place
  S.changeLayout(slide, 'pic', deck);
  assert.deepEqual([slide.els[0].x, slide.els[0].w, slide.els[0].phBox], [10, 840, { x: 0, y: 0, w: 960, h: 50 }]);
  assert.equal(slide.els.length, 4, 'the picture placeholder nothing matched comes in empty');
  assert.deepEqual(slide.els[3].ph, { type: 'pic', idx: '1' });
});

test('detaching from the file keeps what can be drawn without it: kept drawings as elements, table text as a text box', () => {
  const deck = layoutDeck();
  deck.slides = [{
    id: 's1', bg: null, bgImage: null, orig: 'ppt/slides/slide1.xml', layout: 'two', _obg: {}, _sig: 'x:1', hideMaster: true,
    els: [
      { id: 'a', type: 'shape', kind: 'rect', x: 1, y: 2, w: 3, h: 4, rot: 0, raw: '<p:sp/>', relmap: {}, spid: 4, ph: { type: 'title', idx: null }, _o: {} },
      { id: 'g', type: 'ghost', x: 0, y: 0, w: 0, h: 0, rot: 0, preview: null },
      { id: 'f1', type: 'frame', x: 100, y: 200, w: 300, h: 100, rot: 0, preview: { els: [{ id: 'c', type: 'shape', kind: 'ellipse', x: 10, y: 5, w: 20, h: 20, rot: 0 }] } },
      { id: 'f2', type: 'frame', x: 50, y: 60, w: 400, h: 80, rot: 0, preview: { rows: [['Name', 'Age'], ['Ada', '36 & 1']], header: true } },
      { id: 'f3', type: 'frame', x: 0, y: 0, w: 10, h: 10, rot: 0, preview: { label: 'SmartArt' } },
    ],
  }];
  S.detachDeck(deck);
  const els = deck.slides[0].els;
  assert.deepEqual(els.map((e) => e.type + ':' + (e.kind || '')), ['shape:rect', 'shape:ellipse', 'shape:rect']);
  assert.deepEqual(Object.keys(els[0]).filter((k) => ['raw', 'relmap', 'spid', 'ph', '_o'].includes(k)), []);
  assert.deepEqual([els[1].x, els[1].y], [110, 205], 'a drawing moves by its frame\u2019s place');
  assert.notEqual(els[1].id, 'c', 'and gets a new id');
  assert.equal(els[2].html, '<div class="p"><b>Name   |   Age</b></div><div class="p">Ada   |   36 &amp; 1</div>');
  assert.deepEqual([els[2].size, els[2].x, els[2].w], [14, 50, 400]);
  const s = deck.slides[0];
  assert.deepEqual([s.orig, s.layout, s._obg, s.hideMaster], [undefined, undefined, undefined, false]);
  assert.deepEqual(['source', 'sourceName', 'layouts', 'layoutOrder'].filter((k) => k in deck), []);
});
