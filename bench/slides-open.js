'use strict';
// The presentation editor with a 200-slide deck against a 2-slide deck, in headless Chromium in one run:
// the time from navigation to the first slide on the stage, and the time until every thumbnail is drawn.
// Both decks are made alike: a title, a bulleted body, two shapes and a picture on every slide, with a new
// picture (an illustration) every fifth slide.
// Goal: the first slide of the large deck appears within 1.2 times the small deck's time (the thumbnails
// never hold it up).
// A third deck shows what photographs cost: 200 slides with a new incompressible 320 × 200 picture every
// other slide (about 20 MB), which the page must read whole from the store before its first slide.
// Needs a build (scripts/build.sh). Run: node bench/slides-open.js [opens per deck]
const { startProfiles, ready, textBox, THEME, pngOf } = require('../tests/pages/slides-kit.js');

const OPENS = Number(process.argv[2]) || 5;
const WORDS = 'plan every week with care and keep the team close to the people who use what we make'.split(' ');

function words(seed, n) {
  const out = [];
  for (let i = 0; i < n; i++) out.push(WORDS[(seed * 5 + i * 7) % WORDS.length]);
  return out.join(' ');
}

// Pictures of 320 × 200: illustrations (bands and a gradient around a grainy patch, about 25 kB each) or
// photographs (grain all over, which does not pack at all).
function picture(seed, photo) {
  const grain = () => [Math.random() * 256, Math.random() * 256, Math.random() * 256].map(Math.floor);
  const colour = photo ? grain : (x, y) => {
    if (x >= 110 && x < 210 && y >= 70 && y < 130) return grain();
    return Math.floor(x / 40) % 2 ? [40 + seed * 20 % 200, 120, 200 - y / 2] : [250 - y, 180 - seed * 7 % 150, 60];
  };
  return 'data:image/png;base64,' + pngOf(320, 200, colour).toString('base64');
}

function deckOfSize(n, photos) {
  const every = photos ? 2 : 5;
  const images = {};
  const slides = [];
  for (let i = 0; i < n; i++) {
    const key = 'ip' + Math.floor(i / every);
    if (!images[key]) images[key] = picture(i, photos);
    slides.push({ id: 's' + i, bg: null, bgImage: null, els: [
      textBox('t' + i, '<div class="p">' + words(i, 4) + ' ' + (i + 1) + '</div>', { role: 'title', x: 60, y: 30, w: 840, h: 70, size: 40 }),
      textBox('b' + i, [0, 1, 2, 3].map((k) => '<div class="p" data-b="1">' + words(i + k, 8) + '</div>').join(''), { x: 60, y: 120, w: 480, h: 300, size: 24 }),
      { id: 'r' + i, type: 'shape', kind: 'roundRect', x: 580, y: 120, w: 150, h: 90, rot: 0, fill: 'accent', stroke: null, strokeW: 0,
        html: '<div class="p">' + words(i, 2) + '</div>', role: null, font: null, size: 18, color: 'white', bold: false, italic: false, underline: false,
        align: 'ctr', valign: 'ctr', lineH: 1.2, hint: '' },
      { id: 'l' + i, type: 'shape', kind: 'line', x: 580, y: 230, w: 300, h: 0, rot: 0, fill: null, stroke: 'accent2', strokeW: 4, arrowEnd: true, html: null },
      { id: 'p' + i, type: 'image', x: 580, y: 260, w: 320, h: 200, rot: 0, src: key },
    ] });
  }
  return { deck: { name: n + ' slides', w: 960, h: 540, theme: Object.assign({}, THEME), slides }, images };
}

function median(list) {
  const s = list.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const ms = (v) => v.toFixed(1) + ' ms';

// A profile holding one deck, opened again and again.
async function holder(profiles, n, photos) {
  const { deck, images } = deckOfSize(n, photos);
  const { context, page } = await profiles.fresh('/slides/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.slideFiles);
  await page.evaluate(([deck, images]) => ZQ.slideFiles.store({ id: 'dbench' }, deck, images), [deck, images]);
  return { n, photos, context, page, bytes: JSON.stringify(images).length, first: [], thumbs: [] };
}

async function openOnce(profiles, h) {
  await h.page.goto(profiles.base + '/slides/editor.html?id=dbench');
  await ready(h.page);
  await h.page.evaluate(() => ZQSlides.thumbsDrawn());
  const t = await h.page.evaluate(() => ({
    first: performance.getEntriesByName('zq-first-slide')[0].startTime,
    thumbs: performance.getEntriesByName('zq-thumbs-drawn')[0].startTime,
  }));
  h.first.push(t.first);
  h.thumbs.push(t.thumbs);
}

(async () => {
  const profiles = await startProfiles();
  try {
    const decks = [await holder(profiles, 2), await holder(profiles, 200), await holder(profiles, 200, true)];
    // Once each before timing, so every deck starts from a warm browser; then in turns, so a busy moment
    // of the machine falls on all of them alike.
    for (const h of decks) await openOnce(profiles, h);
    for (const h of decks) h.first.length = h.thumbs.length = 0;
    for (let i = 0; i < OPENS; i++) for (const h of decks) await openOnce(profiles, h);
    const [small, large, photos] = decks.map((h) => ({ n: h.n, photos: h.photos, bytes: h.bytes, first: median(h.first), thumbs: median(h.thumbs) }));
    for (const r of [small, large, photos]) {
      console.log(`${String(r.n).padStart(3)} slides, ${(r.bytes / 1e6).toFixed(1)} MB of ${r.photos ? 'photographs' : 'illustrations'}: ` +
        `first slide ${ms(r.first)}, all thumbnails drawn ${ms(r.thumbs)} (${ms(r.thumbs - r.first)} after the first slide)`);
    }
    const ratio = large.first / small.first;
    console.log(`first slide, 200 slides / 2 slides: ${ratio.toFixed(2)} (goal at most 1.2) ${ratio <= 1.2 ? 'met' : 'NOT met'}`);
    console.log(`with 200 slides of photographs: ${(photos.first / small.first).toFixed(2)} (reading the deck record whole before its first slide)`);
  } finally {
    await profiles.close();
  }
})();
