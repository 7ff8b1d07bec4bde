'use strict';
// Drawing slides in the page: paragraphs (bullets, numbering, empty and break-ended ones), the paragraph
// form of pasted or bare text, prompts, pictures and their crops, backgrounds and a layout's graphics,
// frames, tables, and stored text that tries to run, load or leave its box.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles } = require('./profile.js');

const SCRIPTS = ['js/store.js', '../js/safehtml.js', 'js/slides.js', 'js/paragraphs.js', 'js/shapes.js', 'js/draw.js', 'js/tabledraw.js'];
let profiles;
let context;
let page;
const fetched = [];

before(async () => {
  profiles = await startProfiles();
  ({ context } = await profiles.fresh(null));
  await profiles.pageWith(context, '/slides/drawing.html', SCRIPTS);
  await context.route('http://example.com/**', (route) => {
    fetched.push(route.request().url());
    return route.abort();
  });
  page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.goto(profiles.base + '/slides/drawing.html');
  await page.addStyleTag({ url: profiles.base + '/slides/css/slide.css' });
  await page.evaluate(() => {
    window.S = window.ZQSlides;
    S.deck = { name: 'T', w: 400, h: 300, theme: S.themeCopy('harbor'), slides: [] };
    // Shows one slide at the top left of the page, unscaled.
    window.show = (slide, mode) => {
      document.querySelectorAll('.slide-static').forEach((n) => n.remove());
      const node = S.renderSlide(slide, mode || 'static');
      node.style.position = 'absolute';
      node.style.left = '0px';
      node.style.top = '0px';
      document.body.appendChild(node);
      return node;
    };
    window.box = (html, over) => S.mkText(Object.assign({ x: 10, y: 10, w: 380, h: 280, html, size: 20 }, over));
  });
});
after(async () => {
  await context.close();
  await profiles.close();
});

test('empty paragraphs show no bullet; numbering restarts after a plain paragraph; an empty numbered one takes no number', async () => {
  const marks = await page.evaluate(() => {
    show({ id: 's', els: [box('<div class="p" data-b="1">one</div><div class="p" data-b="1">two</div><div class="p" data-b="1"><br></div>')] });
    return Array.from(document.querySelectorAll('.txc > .p')).map((p) => [p.className, getComputedStyle(p, '::before').content]);
  });
  assert.deepEqual(marks, [['p', '"•"'], ['p', '"•"'], ['p mt', 'none']]);

  // Each number's picture: the first of a run and the first after a plain paragraph look the same, the
  // second of a run does not.
  const rects = await page.evaluate(() => {
    show({ id: 's', els: [box('<div class="p" data-b="n">alpha</div><div class="p">plain</div><div class="p" data-b="n">beta</div>' +
      '<div class="p" data-b="n"><br></div><div class="p" data-b="n">gamma</div>', { size: 30 })] });
    return Array.from(document.querySelectorAll('.txc > .p')).map((p) => {
      const r = p.getBoundingClientRect();
      return { x: Math.floor(r.left), y: Math.floor(r.top), width: 40, height: Math.floor(r.height) };
    });
  });
  const shot = (r) => page.screenshot({ clip: r });
  const [first, afterPlain, emptyOne, next] = [await shot(rects[0]), await shot(rects[2]), await shot(rects[3]), await shot(rects[4])];
  assert.ok(first.equals(afterPlain), 'both numbered 1');
  assert.ok(!first.equals(next), 'the one after counts on (2), the empty one between took no number');
  assert.ok(!emptyOne.equals(first), 'the empty numbered paragraph shows no number');
});

test('a paragraph ending in a break keeps its empty last line; an empty one is one line', async () => {
  const heights = await page.evaluate(() => {
    show({ id: 's', els: [box('<div class="p">a</div><div class="p">text<br></div><div class="p"><br></div><div class="p"><br><br></div>')] });
    const ps = Array.from(document.querySelectorAll('.txc > .p'));
    return { heights: ps.map((p) => Math.round(p.getBoundingClientRect().height)), classes: ps.map((p) => p.className) };
  });
  assert.deepEqual(heights.classes, ['p', 'p tbr', 'p mt', 'p mt tbr']);
  const line = heights.heights[0];
  assert.deepEqual(heights.heights, [line, 2 * line, line, 3 * line], 'two breaks are three lines, as in the file');
});

test('text of any shape becomes paragraphs: bare text, list items, nested blocks, layout white space', async () => {
  const cases = [
    ['bare text<b>bold</b>', '<div class="p">bare text<b>bold</b></div>'],
    ['<ul><li>one</li><li>two</li></ul><ol><li>three</li></ol>', '<div class="p" data-b="1">one</div><div class="p" data-b="1">two</div><div class="p" data-b="n">three</div>'],
    ['<div class="p" data-lvl="2" style="text-align: right; color: red"><div>inner</div>tail</div>',
      '<div class="p" data-lvl="2" style="text-align: right;">inner</div><div class="p" data-lvl="2" style="text-align: right;">tail</div>'],
    ['<p>a</p>\n  <p>b</p>', '<div class="p">a</div><div class="p">b</div>'],
    ['', '<div class="p"><br></div>'],
    ['<!-- note --><h1></h1>', '<div class="p"><br></div>'],
  ];
  const got = await page.evaluate((list) => list.map(([html]) => {
    const box = document.createElement('div');
    box.innerHTML = html;
    return S.normalizeContent(box).innerHTML;
  }), cases);
  assert.deepEqual(got, cases.map((c) => c[1]));
});

test('prompts show only while editing an empty box, past the first bullet', async () => {
  const got = await page.evaluate(() => {
    const empty = box('<div class="p" data-b="1"><br></div>', { hint: 'Click to add text' });
    const full = box('<div class="p">Here</div>', { hint: 'Click to add text' });
    const edit = show({ id: 's', els: [empty, full] }, 'edit');
    const hints = Array.from(edit.querySelectorAll('.hint')).map((h) => [h.textContent, h.className, getComputedStyle(h).opacity]);
    const bullet = getComputedStyle(edit.querySelector('.p.mt'), '::before').content;
    const still = show({ id: 's', els: [empty] }, 'static').querySelectorAll('.hint').length;
    return { hints, bullet, still };
  });
  assert.deepEqual(got, { hints: [['Click to add text', 'hint bul', '0.42']], bullet: '"•"', still: 0 });
});

// A picture of four coloured quarters: red, green / blue, yellow.
async function quarters() {
  return page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 20;
    c.height = 20;
    const g = c.getContext('2d');
    [['#FF0000', 0, 0], ['#00FF00', 10, 0], ['#0000FF', 0, 10], ['#FFFF00', 10, 10]].forEach(([f, x, y]) => { g.fillStyle = f; g.fillRect(x, y, 10, 10); });
    S.images.iq = c.toDataURL('image/png');
  });
}

async function colourAt(x, y) {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = 1;
    c.height = 1;
    c.getContext('2d').drawImage(img, 0, 0);
    const [r, g, b] = c.getContext('2d').getImageData(0, 0, 1, 1).data;
    return [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase();
  }, png.toString('base64'));
}

test('pictures: crops show the kept part stretched over the box; a negative crop shows the picture smaller; flips and missing ones', async () => {
  await quarters();
  const draw = (over) => page.evaluate(async (o) => {
    const node = show({ id: 's', bg: '#FFFFFF', els: [Object.assign({ id: 'p', type: 'image', x: 0, y: 0, w: 200, h: 200, rot: 0, src: 'iq' }, o)] });
    await Promise.all(Array.from(node.querySelectorAll('img')).map((i) => i.decode().catch(() => {})));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const layer = node.querySelector('.pic');
    return layer ? { size: layer.style.backgroundSize, position: layer.style.backgroundPosition, transform: layer.style.transform } : null;
  }, over);

  const trimmed = await draw({ crop: { l: 0.1, t: 0.1, r: 0.1, b: 0.1 } });
  assert.deepEqual([trimmed.size, trimmed.position], ['125% 125%', '50% 50%']);
  assert.deepEqual([await colourAt(5, 5), await colourAt(195, 5), await colourAt(5, 195), await colourAt(195, 195)],
    ['FF0000', '00FF00', '0000FF', 'FFFF00'], 'the middle 80% keeps every quarter, stretched');

  await draw({ crop: { l: 0.5, t: 0, r: 0, b: 0.5 } });
  assert.deepEqual([await colourAt(5, 5), await colourAt(195, 195)], ['00FF00', '00FF00'], 'only the top right quarter');

  await draw({ crop: { l: -0.5, t: 0, r: 0, b: 0 } });
  assert.deepEqual([await colourAt(50, 5), await colourAt(100, 5), await colourAt(190, 5), await colourAt(190, 190)],
    ['FFFFFF', 'FF0000', '00FF00', 'FFFF00'], 'a picture two thirds as wide as its box, at its right');

  const flipped = await draw({ flipH: true });
  assert.equal(flipped.transform, 'scale(-1, 1)');
  assert.deepEqual([await colourAt(5, 5), await colourAt(195, 5)], ['00FF00', 'FF0000']);

  const faded = await draw({ opacity: 0.5 });
  assert.ok(faded);
  assert.notEqual(await colourAt(5, 5), 'FF0000');

  const lost = await page.evaluate(() => show({ id: 's', els: [{ id: 'p', type: 'image', x: 0, y: 0, w: 100, h: 50, rot: 0, src: 'inope' }] }).textContent);
  assert.equal(lost, 'Picture not found');
});

test('backgrounds: the slide\'s own, its layout\'s, the theme\'s; a hidden master keeps the background but drops the graphics', async () => {
  await quarters();
  const got = await page.evaluate(() => {
    S.deck.layouts = { L: { name: 'Content', bg: '#112233', els: [{ id: 'logo', type: 'shape', kind: 'rect', x: 0, y: 0, w: 20, h: 20, fill: '#FF0000', html: null }] } };
    const bg = (slide) => {
      const n = show(slide);
      return [n.style.backgroundColor, n.style.backgroundImage.slice(0, 15), n.querySelectorAll('.decor').length];
    };
    const out = {
      theme: bg({ id: 'a', bg: null, els: [] }),
      own: bg({ id: 'a', bg: 'accent2', els: [] }),
      layout: bg({ id: 'a', bg: null, layout: 'L', els: [] }),
      hidden: bg({ id: 'a', bg: null, layout: 'L', hideMaster: true, els: [] }),
      gradient: bg({ id: 'a', bg: null, bgGrad: { ang: 0, stops: [{ p: 0, c: '#000000' }, { p: 100, c: '#FFFFFF' }] }, els: [] }),
      tiled: (() => { const n = show({ id: 'a', bgImage: 'iq', bgTile: true, els: [] }); return n.style.backgroundRepeat; })(),
    };
    delete S.deck.layouts;
    return out;
  });
  assert.deepEqual(got.theme, ['rgb(255, 255, 255)', '', 0]);
  assert.deepEqual(got.own, ['rgb(245, 158, 11)', '', 0]);
  assert.deepEqual(got.layout, ['rgb(17, 34, 51)', '', 1]);
  assert.deepEqual(got.hidden, ['rgb(17, 34, 51)', '', 0]);
  assert.deepEqual(got.gradient, ['rgb(255, 255, 255)', 'linear-gradient', 0]);
  assert.equal(got.tiled, 'repeat');
});

test('frames kept from a file and tables made here', async () => {
  const got = await page.evaluate(() => {
    const node = show({ id: 's', els: [
      { id: 'f1', type: 'frame', x: 0, y: 0, w: 200, h: 80, rot: 0, preview: { label: 'SmartArt' } },
      { id: 'f2', type: 'frame', x: 0, y: 100, w: 200, h: 80, rot: 0, preview: { rows: [['Year', 'Sales'], ['2024', '12']], colW: [300, 100] } },
      { id: 't1', type: 'table', x: 210, y: 0, w: 180, h: 120, rot: 0, cells: [['H1', 'H2'], ['a', 'b'], ['c', 'd']], header: true, banded: true, color: 'accent', size: 14 },
      { id: 'c1', type: 'chart', x: 210, y: 150, w: 180, h: 100, rot: 0, chart: { kind: 'col', series: [] } },
    ] });
    const cells = Array.from(node.querySelectorAll('.tbl td')).map((td) => [td.textContent, td.style.background, td.style.color, td.style.fontWeight]);
    return {
      label: node.querySelector('[data-id="f1"]').innerText,
      rows: Array.from(node.querySelectorAll('[data-id="f2"] td')).map((td) => td.className + ':' + td.textContent),
      widths: Array.from(node.querySelectorAll('[data-id="f2"] col')).map((c) => c.style.width),
      cells,
      chart: node.querySelector('[data-id="c1"]').innerText,
    };
  });
  assert.equal(got.label, 'SmartArt\nKept from the file. Edit it in PowerPoint.');
  assert.deepEqual(got.rows, ['th:Year', 'th:Sales', ':2024', ':12']);
  assert.deepEqual(got.widths, ['75%', '25%']);
  assert.deepEqual(got.cells[0], ['H1', 'rgb(37, 99, 235)', 'rgb(255, 255, 255)', '700']);
  assert.deepEqual(got.cells[2].slice(0, 3), ['a', 'rgb(207, 221, 251)', 'rgb(31, 31, 31)'], 'the first body row mixed 0.78 toward white');
  assert.deepEqual(got.cells[4].slice(1, 2), ['rgb(233, 239, 253)'], 'the second 0.9');
  assert.equal(got.chart, 'Chart\nNo numbers yet');
});

test('stored text that tries to run, load or leave its box is drawn as plain text', async () => {
  const got = await page.evaluate(async () => {
    window.pwned = 0;
    const html = '<div class="p">safe<script>window.pwned++</script><img src="http://example.com/a.png" onerror="window.pwned++">' +
      '<img src="x" onerror="window.pwned++"><a href="javascript:window.pwned++">link</a>' +
      '<span style="position:fixed;top:0;left:0;background:url(http://example.com/b.png)">over</span>' +
      '<svg><image href="http://example.com/c.png"/></svg><iframe src="http://example.com/"></iframe>' +
      '<span class="zqToast sheet" onclick="window.pwned++">styled</span></div>';
    const node = show({ id: 's', els: [box(html)] });
    await new Promise((r) => setTimeout(r, 300));
    const span = node.querySelector('span');
    return {
      pwned: window.pwned,
      text: node.querySelector('.txc').textContent,
      html: node.querySelector('.txc').innerHTML,
      position: span && getComputedStyle(span).position,
    };
  });
  assert.equal(got.pwned, 0);
  assert.equal(got.text, 'safelinkoverstyled');
  assert.doesNotMatch(got.html, /script|onerror|onclick|javascript|example\.com|iframe|svg|zqToast/);
  assert.equal(got.position, 'static');
  assert.deepEqual(fetched, []);
  assert.deepEqual(page.errors, []);
});
