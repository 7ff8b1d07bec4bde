'use strict';
// The slide model without a page: colours and fonts, built-in layouts, shapes, slides on a file's layouts,
// the searchable text, the pictures a deck uses, slide signatures, and reading stored decks that are odd,
// old or damaged.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const { ZQSlides: S } = loadScripts('slides/js/slides.js', 'slides/js/deckcheck.js');

function deckWith(over) {
  return Object.assign({ name: 'Talk', w: 960, h: 540, theme: S.themeCopy('slate'), slides: [] }, over);
}

test('colours resolve through the open deck\'s theme; white and literals never do', () => {
  S.deck = deckWith();
  const cases = [
    ['accent', '#4FB3A9'], ['accent2', '#F2C14E'], ['text', '#CBD3E1'], ['title', '#FFFFFF'], ['bg', '#1D2330'],
    ['white', '#FFFFFF'], ['#12AB34', '#12AB34'], ['#12AB3480', '#12AB3480'], ['', null], [null, null], [undefined, null],
  ];
  for (const [given, expected] of cases) assert.equal(S.col(given), expected, String(given));
  S.deck = deckWith({ theme: S.themeCopy('stark') });
  assert.equal(S.col('white'), '#FFFFFF');
  assert.equal(S.col('accent'), '#FFD43B', 'another deck, another accent');
});

test('text falls back by its role to the theme\'s heading or body font and colour', () => {
  S.deck = deckWith({ theme: S.themeCopy('ember') });
  assert.deepEqual(S.resolveText({ role: 'title', font: null, color: null }), { font: 'Georgia', color: '#FFE9D9' });
  assert.deepEqual(S.resolveText({ role: 'body', font: null, color: null }), { font: 'Trebuchet MS', color: '#EBD3C3' });
  assert.deepEqual(S.resolveText({ role: null, font: 'Arial', color: 'accent2' }), { font: 'Arial', color: '#FFC857' });
});

test('font lists carry the metric twin and a generic tail by the kind of face', () => {
  const cases = [
    ['Consolas', '"Consolas","Menlo","Courier New",monospace'],
    ['Courier New', '"Courier New","Courier New",monospace'],
    ['Calibri', '"Calibri","Carlito",Carlito,Helvetica,Arial,sans-serif'],
    [null, '"Calibri","Carlito",Carlito,Helvetica,Arial,sans-serif'],
    ['Cambria', '"Cambria","Caladea",Georgia,serif'],
    ['Book Antiqua', '"Book Antiqua","Palatino",Georgia,serif'],
    ['Segoe UI', '"Segoe UI","Helvetica Neue",Carlito,Helvetica,Arial,sans-serif'],
    ['Roboto Mono', '"Roboto Mono","Courier New",monospace'],
    ['My "odd" face', '"My odd face",Carlito,Helvetica,Arial,sans-serif'],
  ];
  for (const [name, expected] of cases) assert.equal(S.fontStack(name), expected, String(name));
});

test('built-in layouts place their boxes from the slide size', () => {
  const W = 960;
  const H = 540;
  const m = 60;
  const boxes = (key) => S.layoutEls(key, W, H).map((e) => [e.role, e.x, e.y, e.w, e.h, e.size]);
  assert.deepEqual(boxes('title'), [['title', m, 145.8, 840, 135, 52], ['body', m, 291.6, 840, 75.6, 24]]);
  assert.deepEqual(boxes('content'), [['title', m, 32.4, 840, 86.4, 40], ['body', m, 140.4, 840, 356.4, 24]]);
  assert.deepEqual(boxes('section'), [['title', m, 162, 840, 129.6, 48], [null, 67, 302.4, 96, 6, 20], ['body', m, 324, 840, 75.6, 22]]);
  assert.deepEqual(boxes('two'), [['title', m, 32.4, 840, 86.4, 40], ['body', m, 140.4, 408, 356.4, 22], ['body', 492, 140.4, 408, 356.4, 22]]);
  assert.deepEqual(boxes('titleonly'), [['title', m, 32.4, 840, 86.4, 40]]);
  assert.deepEqual(boxes('blank'), []);
  const [title, subtitle] = S.layoutEls('title', W, H);
  assert.deepEqual([title.hint, title.valign, title.align, subtitle.hint], ['Click to add title', 'b', 'ctr', 'Click to add subtitle']);
  assert.match(S.layoutEls('content', W, H)[1].html, /data-b="1"/, 'a body box starts with a bullet');
  assert.equal(S.layoutEls('section', W, H)[1].html, null, 'the accent bar carries no text');
  assert.equal(S.layoutEls('content', 720, 540)[0].x, 45, 'a 4:3 deck has its own margin');
});

test('shapes and lines come with their own defaults; text boxes have none of a shape\'s paint', () => {
  const line = S.mkShape('line');
  const arrow = S.mkShape('arrow');
  const rect = S.mkShape('ellipse', { x: 5 });
  assert.deepEqual([line.kind, line.w, line.h, line.fill, line.stroke, line.strokeW, line.arrowEnd, line.html],
    ['line', 200, 0, null, 'accent', 3, false, null]);
  assert.deepEqual([arrow.kind, arrow.arrowEnd], ['line', true]);
  assert.deepEqual([rect.kind, rect.w, rect.h, rect.fill, rect.color, rect.align, rect.valign, rect.x],
    ['ellipse', 200, 120, 'accent', 'white', 'ctr', 'ctr', 5]);
  const box = S.mkText({ size: 30 });
  assert.deepEqual([box.txBox, box.fill, box.stroke, box.w, box.h, box.size, box.lineH], [true, null, null, 300, 60, 30, 1.2]);
  assert.notEqual(S.mkText().id, S.mkText().id);
  assert.match(S.uid(), /^[0-9a-z]{1,8}$/);
});

// A deck from a file: a title layout, a content layout with a date placeholder.
function fileDeck() {
  const lv0 = { size: 28, b: true, i: false, u: false, color: '#112233', font: 'Arial', algn: 'ctr', bul: '1', bc: '–' };
  const box = { x: 10, y: 20, w: 300, h: 100 };
  return deckWith({
    layouts: {
      'ppt/slideLayouts/slideLayout1.xml': { path: 'ppt/slideLayouts/slideLayout1.xml', name: 'Title Slide', phs: [
        { type: 'title', typeAttr: 'ctrTitle', idx: null, box, inh: { lv: [lv0], anchor: 'b', lineH: 0.9 }, hint: 'Click to add title' },
      ] },
      'ppt/slideLayouts/slideLayout2.xml': { path: 'ppt/slideLayouts/slideLayout2.xml', name: 'Title and Content', phs: [
        { type: 'title', typeAttr: 'title', idx: null, box, inh: { lv: [lv0], anchor: 't', lineH: 1.2 }, hint: 'Title' },
        { type: 'body', typeAttr: null, idx: '1', box, inh: { lv: [lv0] }, hint: 'Text' },
        { type: 'dt', typeAttr: 'dt', idx: '10', box, inh: {}, hint: '' },
      ] },
    },
    layoutOrder: ['ppt/slideLayouts/slideLayout1.xml', 'ppt/slideLayouts/slideLayout2.xml'],
  });
}

test('a slide on a file\'s layout gets one placeholder box per placeholder, styled from its level 0', () => {
  S.deck = fileDeck();
  const slide = S.slideFromLayout('ppt/slideLayouts/slideLayout2.xml');
  assert.equal(slide.layout, 'ppt/slideLayouts/slideLayout2.xml');
  assert.deepEqual([slide.orig, slide.hideMaster], [null, false]);
  assert.equal(slide.els.length, 2, 'no box for the date');
  const [title, body] = slide.els;
  assert.deepEqual([title.role, title.txBox, title.ph, title.valign], ['title', false, { type: 'title', idx: null }, 't']);
  assert.deepEqual([body.role, body.ph, body.size, body.bold, body.color, body.font, body.align], ['body', { type: null, idx: '1' }, 28, true, '#112233', 'Arial', 'ctr']);
  assert.deepEqual(body.phBox, { x: 10, y: 20, w: 300, h: 100 });
  assert.notEqual(body.phBox, S.deck.layouts['ppt/slideLayouts/slideLayout2.xml'].phs[1].box, 'a copy of the box');
  assert.equal(body.html, '<div class="p" data-b="1" data-bc="–" style="text-align: center;"><br></div>');
});

test('Ctrl+M adds the current layout, or else a content layout, or else what there is', () => {
  S.deck = deckWith();
  const plain = S.defaultSlide();
  assert.deepEqual(plain.els.map((e) => e.role), ['title', 'body'], 'a deck without file layouts adds a content slide');

  S.deck = fileDeck();
  S.deck.slides = [{ id: 'a', els: [], layout: 'ppt/slideLayouts/slideLayout1.xml' }];
  S.cur = 0;
  assert.equal(S.defaultSlide().layout, 'ppt/slideLayouts/slideLayout2.xml', 'from a title slide: the content layout');
  S.deck.slides[0].layout = 'ppt/slideLayouts/slideLayout2.xml';
  assert.equal(S.defaultSlide().layout, 'ppt/slideLayouts/slideLayout2.xml', 'the current layout when it is no title');

  const only = fileDeck();
  delete only.layouts['ppt/slideLayouts/slideLayout2.xml'];
  only.layoutOrder = ['ppt/slideLayouts/slideLayout1.xml'];
  only.slides = [{ id: 'a', els: [], layout: 'ppt/slideLayouts/slideLayout1.xml' }];
  S.deck = only;
  assert.equal(S.defaultSlide().layout, 'ppt/slideLayouts/slideLayout1.xml', 'a deck whose only layout is "Title Slide"');
  S.cur = 0;
});

test('the searchable text keeps paragraphs, cells and chart words apart and is cut at 20000', () => {
  const deck = deckWith({ slides: [
    { id: 's1', els: [
      { type: 'shape', html: '<div class="p">Sleep</div><div class="p">well&nbsp;&amp; <b>often</b></div>' },
      { type: 'shape', html: '<p>line<br>break</p>' },
      { type: 'shape', html: null },
    ] },
    { id: 's2', els: [
      { type: 'frame', preview: { rows: [['Year', 'Sales'], ['2024', '12']] } },
      { type: 'table', cells: [['A', 'B']] },
      { type: 'chart', chart: { kind: 'col', title: 'Growth', cats: ['North', 'South'] } },
      { type: 'chart', chart: { kind: 'hist', title: 'Spread', cats: ['hidden'] } },
      { type: 'shape', html: '<div class="p">&lt;tag&gt; &#x41;&#66;</div>' },
    ] },
  ] });
  assert.equal(S.deckText(deck), 'Sleep well & often line break Year Sales 2024 12 A B Growth North South <tag> AB');
  const long = deckWith({ slides: [{ id: 'x', els: [{ type: 'shape', html: '<div class="p">' + 'word '.repeat(6000) + '</div>' }] }] });
  assert.equal(S.deckText(long).length, 20000);
  assert.equal(S.deckText({}), '');
});

test('a deck keeps only the pictures it still uses, wherever they are used', () => {
  S.images = { i1: 'data:image/png;base64,AA', i2: 'data:image/png;base64,BB', i3: 'data:image/png;base64,CC',
    i4: 'data:image/png;base64,DD', i5: 'data:image/png;base64,EE', old: 'data:image/png;base64,FF' };
  S.deck = deckWith({
    slides: [
      { id: 'a', bgImage: 'i1', els: [{ type: 'image', src: 'i2' }, { type: 'ghost', preview: [{ type: 'image', src: 'i3' }] }] },
      { id: 'b', els: [{ type: 'frame', preview: { els: [{ type: 'image', src: 'i4' }] } }, { type: 'image', src: 'gone' }] },
    ],
    layouts: { l: { bgImage: 'i5', els: [] } },
  });
  assert.deepEqual(Object.keys(S.usedImages()).sort(), ['i1', 'i2', 'i3', 'i4', 'i5'], 'a replaced picture is dropped; a missing one skipped');
});

test('a slide\'s signature ignores element ids and follows everything else', () => {
  assert.equal(S.fnv(''), 0x811c9dc5);
  assert.equal(S.fnv('a'), 0xe40c292c);
  assert.equal(S.fnv('foobar'), 0xbf9cf968);
  const slide = () => ({ id: 's', bg: null, bgImage: null, layout: null, hideMaster: false, els: [S.mkText({ id: 'one', html: '<div class="p">Hi</div>' })] });
  const a = slide();
  const b = slide();
  b.els[0].id = 'two';
  b.id = 'other';
  assert.equal(S.sigOf(a), S.sigOf(b));
  assert.match(S.sigOf(a), /^[0-9a-z]+:\d+$/);
  const changes = [(s) => { s.els[0].x = 1; }, (s) => { s.bg = '#FFFFFF'; }, (s) => { s.hideMaster = true; }, (s) => { s.layout = 'l'; }];
  for (const change of changes) {
    const c = slide();
    change(c);
    assert.notEqual(S.sigOf(c), S.sigOf(a), String(change));
  }
});

test('an element\'s snapshot holds every compared field, absent ones as null, copied', () => {
  const el = S.mkShape('rect', { crop: { l: 0.1 } });
  const snap = S.snapOf(el);
  assert.equal(Object.keys(snap).length, 27);
  assert.deepEqual([snap.src, snap.ph, snap.fill], [null, null, 'accent']);
  el.crop.l = 0.5;
  assert.equal(snap.crop.l, 0.1);
});

test('stored decks that are odd or damaged open as far as they can, or say why not', () => {
  const images = { pic: 'data:image/png;base64,AA' };
  const got = S.readDeck({ deck: {
    name: 7, w: 'wide', h: -1, theme: { accent: 'url(x)', bg: '#000000' },
    slides: [
      { id: 'a', els: [{ id: 'v', type: 'video', x: 1 }, { id: 'p', type: 'image', src: 'pic' }, { id: 'q', type: 'image', src: 'nope' }, 'junk', null] },
      { bgImage: 'lost' },
      7,
    ],
  }, images });
  assert.deepEqual([got.unknown, got.missing, got.empty], [1, 2, false]);
  const deck = got.deck;
  assert.deepEqual([deck.name, deck.w, deck.h], ['7', 960, 540]);
  assert.deepEqual([deck.theme.bg, deck.theme.accent], ['#000000', S.THEMES[0].accent], 'a colour that is not one is not taken');
  assert.equal(deck.slides.length, 2);
  assert.deepEqual(deck.slides[0].els.map((e) => e.id), ['v', 'p', 'q'], 'unknown kinds are kept');
  assert.deepEqual(deck.slides[1].els, [], 'a slide without elements gets none');
  assert.ok(deck.slides[1].id, 'and an id');
  assert.deepEqual([deck.slides[0].els[0].y, deck.slides[0].els[0].rot], [0, 0]);

  assert.equal(S.readDeck({ deck: { slides: [] } }).empty, true, 'a deck of 0 slides opens empty');
  for (const bad of [null, {}, { deck: null }, { deck: { slides: 'no' } }, { deck: [] }]) {
    assert.throws(() => S.readDeck(bad), { message: S.DAMAGED }, JSON.stringify(bad));
  }
});

test('a blank deck is named, sized and themed with a copy of the first theme', () => {
  const deck = S.blankDeck(720, 540);
  assert.deepEqual([deck.name, deck.w, deck.h, deck.slides], ['Untitled presentation', 720, 540, []]);
  assert.deepEqual(deck.theme, S.THEMES[0]);
  assert.notEqual(deck.theme, S.THEMES[0]);
  assert.equal(S.blankDeck(960, 540, 'Mine').name, 'Mine');
});
