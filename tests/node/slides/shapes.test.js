'use strict';
// Shape geometry as SVG, without a page: outlines of the built-in kinds, lines and arrowheads, gradients,
// freeform paths, mirrored shapes, and records whose colours or paths try to carry something else.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const { ZQSlides: S } = loadScripts('slides/js/slides.js', 'slides/js/shapes.js');
S.deck = { name: 'T', w: 960, h: 540, theme: S.themeCopy('harbor'), slides: [] };

function line(over) {
  return S.mkShape('line', Object.assign({ x: 0, y: 0, w: 100, h: 50, strokeW: 2, arrowEnd: false }, over));
}

function pointsOf(svg, tag) {
  const m = new RegExp('<' + tag + ' points="([^"]+)"').exec(svg);
  return m ? m[1].split(' ').map((p) => p.split(',').map(Number)) : null;
}

test('a line runs corner to corner; flips swap its ends', () => {
  const cases = [
    [{}, [0, 0, 100, 50]],
    [{ flipH: true }, [100, 0, 0, 50]],
    [{ flipV: true }, [0, 50, 100, 0]],
    [{ flipH: true, flipV: true }, [100, 50, 0, 0]],
  ];
  for (const [over, ends] of cases) {
    const p = S.linePlan(line(over));
    assert.deepEqual([p.x1, p.y1, p.x2, p.y2], ends, JSON.stringify(over));
  }
});

test('a flat line is still drawn: its picture is at least 1 unit high and overflows', () => {
  const svg = S.shapeSvg(line({ h: 0 }), 'g');
  assert.match(svg, /height="1"/);
  assert.match(svg, /overflow="visible"/);
  assert.match(svg, /<line x1="0" y1="0" x2="100" y2="0" stroke="#2563EB" stroke-width="2" stroke-linecap="round"\/>/);
  assert.doesNotMatch(S.shapeSvg(line({ stroke: null }), 'g'), /<line/, 'no colour, no line');
  assert.doesNotMatch(S.shapeSvg(line({ strokeW: 0 }), 'g'), /<line/, 'no width, no line');
});

test('arrowheads are at least 9 units long, else 3.2 stroke widths, and the stroke stops inside them', () => {
  for (const [width, length] of [[1, 9], [2, 9], [5, 16], [10, 32]]) {
    const el = line({ w: 200, h: 0, strokeW: width, arrowEnd: true });
    const plan = S.linePlan(el);
    assert.equal(plan.L, length, 'width ' + width);
    assert.equal(plan.cap, 'butt');
    assert.ok(Math.abs(plan.x2 - (200 - 0.8 * length)) < 1e-9, 'the end pulled back by 0.8 of the head');
    const [tip, left, right] = pointsOf(S.shapeSvg(el, 'g'), 'polygon');
    assert.deepEqual(tip, [200, 0]);
    assert.deepEqual([left[0], right[0]], [200 - length, 200 - length]);
    assert.ok(Math.abs(Math.abs(left[1] - right[1]) - length) < 0.011, 'half the length to each side');
  }
  const both = S.shapeSvg(line({ w: 100, h: 0, arrowStart: true, arrowEnd: true }), 'g');
  assert.equal((both.match(/<polygon/g) || []).length, 2);
  assert.match(both, /x1="7.2"/, 'the start pulled in too');
  assert.equal(S.linePlan(line({ w: 0, h: 0, arrowEnd: true })).heads.length, 0, 'a line of no length has no direction for a head');
});

test('every kind has its outline; anything unknown is a rectangle', () => {
  const w = 200;
  const h = 100;
  assert.equal(S.outline('rect', w, h), '<rect width="200" height="100"/>');
  assert.equal(S.outline('roundRect', w, h), '<rect width="200" height="100" rx="16.67" ry="16.67"/>');
  assert.equal(S.outline('ellipse', w, h), '<ellipse cx="100" cy="50" rx="100" ry="50"/>');
  assert.equal(S.outline('triangle', w, h), '<polygon points="100,0 200,100 0,100"/>');
  assert.equal(S.outline('diamond', w, h), '<polygon points="100,0 200,50 100,100 0,50"/>');
  assert.equal(S.outline('rightArrow', w, h), '<polygon points="0,25 150,25 150,0 200,50 150,100 150,75 0,75"/>');
  assert.equal(S.outline('rightArrow', 30, h), '<polygon points="0,25 0,25 0,0 30,50 0,100 0,75 0,75"/>', 'the head never longer than the box');
  assert.equal(S.outline('chevron', w, h), '<polygon points="0,0 150,0 200,50 150,100 0,100 50,50"/>');
  assert.equal(S.outline('hexagonal-prism', w, h), '<rect width="200" height="100"/>');
  const star = pointsOf(S.outline('star5', w, h), 'polygon');
  assert.equal(star.length, 10);
  assert.deepEqual(star[0], [100, 0], 'the first point at the top');
  assert.deepEqual(star[1], [100 + Math.cos(-54 * Math.PI / 180) * 100 * 0.38, 52 + Math.sin(-54 * Math.PI / 180) * 52 * 0.38].map((v) => Math.round(v * 100) / 100));
});

test('fills and outlines are painted on the shape; a gradient needs a fill to show', () => {
  const plain = S.shapeSvg(S.mkShape('rect', { w: 10, h: 10, stroke: 'accent2', strokeW: 2 }), 'g1');
  assert.match(plain, /<rect width="10" height="10" fill="#2563EB" stroke="#F59E0B" stroke-width="2" stroke-linejoin="round"\/>/);
  const grad = { ang: 45, stops: [{ p: 0, c: '#FF0000' }, { p: 100, c: 'accent' }] };
  const graded = S.shapeSvg(S.mkShape('ellipse', { w: 10, h: 10, grad }), 'g2');
  assert.match(graded, /<linearGradient id="g2"[^>]*gradientTransform="rotate\(45 5 5\)">/);
  assert.match(graded, /<stop offset="100%" stop-color="#2563EB"\/>/);
  assert.match(graded, /fill="url\(#g2\)"/);
  const noFill = S.shapeSvg(S.mkShape('ellipse', { w: 10, h: 10, grad, fill: null }), 'g3');
  assert.doesNotMatch(noFill, /Gradient/);
  assert.match(noFill, /fill="none"/);
  const radial = S.shapeSvg(S.mkShape('rect', { grad: { radial: true, cx: 30, cy: 70, stops: grad.stops } }), 'g4');
  assert.match(radial, /<radialGradient id="g4" cx="0.3" cy="0.7" r="0.75">/);
});

test('mirrored shapes turn their picture; freeforms scale their paths but not their strokes', () => {
  assert.match(S.shapeSvg(S.mkShape('triangle', { flipH: true }), 'g'), /style="transform:scale\(-1,1\)"/);
  assert.match(S.shapeSvg(S.mkShape('triangle', { flipV: true }), 'g'), /style="transform:scale\(1,-1\)"/);
  const free = S.shapeSvg(S.mkShape('cust', { w: 50, h: 0, stroke: '#000000', strokeW: 1,
    cust: [{ d: 'M0 0 L1 1 Z', fill: true, stroke: true }, { d: 'M0 1 L1 0', fill: false, stroke: true }] }), 'g');
  assert.match(free, /<g transform="scale\(50 0\)">/);
  assert.match(free, /<path d="M0 0 L1 1 Z" vector-effect="non-scaling-stroke" fill="#2563EB" stroke="#000000"/);
  assert.match(free, /<path d="M0 1 L1 0" vector-effect="non-scaling-stroke" fill="none" stroke="#000000"/);
});

test('colours and path data from a record are written only when they are plain ones', () => {
  const hostile = [
    S.mkShape('rect', { fill: '"/><script>alert(1)</script>' }),
    S.mkShape('rect', { fill: 'red" onload="alert(1)' }),
    S.mkShape('rect', { fill: 'url(http://example.com/x.svg#a)' }),
    S.mkShape('cust', { cust: [{ d: '"/><image href="http://example.com/x"/>', fill: true }] }),
    S.mkShape('rect', { grad: { stops: [{ p: 0, c: '#fff"/><foreignObject>' }] } }),
  ];
  for (const el of hostile) {
    const svg = S.shapeSvg(el, 'g');
    assert.doesNotMatch(svg, /script|onload|example\.com|foreignObject|<image/i, svg);
  }
  assert.equal(S.safeColour('#A1B2C3'), '#A1B2C3');
  assert.equal(S.safeColour('#A1B2C380'), '#A1B2C380');
  assert.equal(S.safeColour('rebeccapurple'), 'rebeccapurple');
  assert.equal(S.safeColour('red;background:url(x)'), null);
});
