'use strict';
// What the presentation page tests share: decks to store, a fresh profile with records in place, the
// editor once it shows its deck, and reading the stores back.
const { startProfiles, readStore } = require('./profile.js');

const THEME = { key: 'harbor', name: 'Harbor', bg: '#FFFFFF', title: '#14213D', text: '#38425A', accent: '#2563EB', accent2: '#F59E0B', head: 'Georgia', body: 'Calibri' };

function textBox(id, html, over) {
  return Object.assign({
    id, type: 'shape', x: 60, y: 60, w: 600, h: 80, rot: 0, kind: 'rect', txBox: true, fill: null, stroke: null, strokeW: 0,
    html, role: 'body', font: null, size: 28, color: null, bold: false, italic: false, underline: false, align: 'l',
    valign: 't', lineH: 1.2, hint: '',
  }, over);
}

// A deck of slides whose titles are given: one text box per slide.
function deckOf(name, titles, over) {
  return Object.assign({
    name, w: 960, h: 540, theme: Object.assign({}, THEME),
    slides: titles.map((t, i) => ({ id: 's' + i, bg: null, bgImage: null, els: [textBox('t' + i, '<div class="p">' + t + '</div>', { role: 'title' })] })),
  }, over);
}

function listRecord(id, deck, over) {
  const now = Date.now();
  return Object.assign({
    id, name: deck.name, created: now - 60000, updated: now - 60000, slides: deck.slides.length, w: deck.w, h: deck.h,
    text: deck.slides.map((s) => (s.els || []).map((e) => (e.html || '').replace(/<[^>]+>/g, ' ')).join(' ')).join(' ').replace(/\s+/g, ' ').trim(),
    src: null,
  }, over);
}

// The editor has drawn its deck's first slide and hooked up its saving.
async function ready(page) {
  await page.waitForFunction(() => window.ZQSlides && ZQSlides.deck && document.getElementById('stageSlide') &&
    document.getElementById('state').textContent !== '' && typeof window.__zqKeepSafe === 'function');
}

async function openEditor(page, base, id) {
  await page.goto(base + '/slides/editor.html?id=' + encodeURIComponent(id));
  await ready(page);
}

function state(page) {
  return page.locator('#state').textContent();
}

async function toastSays(page, text) {
  await page.waitForFunction((t) => {
    const el = document.getElementById('zqToast');
    return el && el.textContent === t && el.style.opacity === '1';
  }, text, { timeout: 5000 }).catch(() => {});
  return page.locator('#zqToast').textContent().catch(() => null);
}

async function record(page, store, key) {
  const rows = await readStore(page, 'zq-slides', store);
  return (rows || []).find((r) => (r.id || r.k) === key) || null;
}

// A PNG made here, w × h, each pixel's [r, g, b] given by colour(x, y); written with node's zlib.
function pngOf(w, h, colour) {
  const zlib = require('node:zlib');
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) raw.set(colour(x, y), y * (w * 3 + 1) + 1 + x * 3);
  }
  const table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = table[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(body));
    return Buffer.concat([head, body, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// A fresh profile whose store holds the given presentations ([{rec, deck, images}]), on the list page.
async function profileWithDecks(profiles, items, { kv = [], setup } = {}) {
  const { context, page } = await profiles.fresh(null, async (c) => {
    await c.addInitScript(() => localStorage.setItem('zq-samples', '1'));
    if (setup) await setup(c);
  });
  await page.goto(profiles.base + '/slides/index.html');
  await page.waitForFunction(() => window.ZQ && ZQ.slideList);
  await page.evaluate(async ([list, kv]) => {
    for (const it of list) {
      await ZQ.db.put('docs', it.rec);
      await ZQ.db.put('decks', { k: it.rec.id, deck: it.deck, images: it.images || {} });
    }
    for (const r of kv) await ZQ.db.put('kv', r);
  }, [items, kv]);
  return { context, page };
}

// The editor open on one stored deck.
async function editDeck(profiles, deck, opts = {}) {
  const id = opts.id || 'ddeck';
  const got = await profileWithDecks(profiles, [{ rec: listRecord(id, deck), deck, images: opts.images }], opts);
  await openEditor(got.page, profiles.base, id);
  return Object.assign(got, { id });
}

// Where a point of the slide (in slide units) is on the screen, and the stage's scale.
function stagePoint(page, x, y) {
  return page.evaluate(([x, y]) => {
    const r = document.getElementById('stageSlide').getBoundingClientRect();
    return { x: r.left + x * ZQSlides.scale, y: r.top + y * ZQSlides.scale, scale: ZQSlides.scale };
  }, [x, y]);
}

// A handle of the selection frame: its middle on the screen.
async function handlePoint(page, name) {
  const box = await page.locator('.selframe .sel-h[data-h="' + name + '"]').boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Presses at `from` (screen) and moves in steps by (dx, dy) screen pixels; `during` runs before the release.
async function dragBy(page, from, dx, dy, { steps = 6, keys = [], during } = {}) {
  await page.mouse.move(from.x, from.y);
  for (const k of keys) await page.keyboard.down(k);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) await page.mouse.move(from.x + dx * i / steps, from.y + dy * i / steps);
  if (during) await during();
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
}

// The selected element's record, or the one with the given id on the current slide.
function element(page, id) {
  return page.evaluate((id) => {
    const el = id ? ZQSlides.deck.slides[ZQSlides.cur].els.find((e) => e.id === id) : ZQSlides.selected();
    return el ? JSON.parse(JSON.stringify(el)) : null;
  }, id || null);
}

async function saved(page) {
  await page.click('#bSave');
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
}

// The titles of the deck's slides, as the editor holds them.
function titles(page) {
  return page.evaluate(() => ZQSlides.deck.slides.map((s) => (s.els[0] && s.els[0].html ? s.els[0].html.replace(/<[^>]+>/g, '') : '')));
}

module.exports = {
  startProfiles, readStore, THEME, textBox, deckOf, listRecord, ready, openEditor, state, toastSays, record, titles, pngOf,
  profileWithDecks, editDeck, stagePoint, handlePoint, dragBy, element, saved,
};
