'use strict';
// What the mark-up tests share: a corpus PDF opened in the editor of a fresh profile, points of a page's
// view space on the screen, where a piece of text sits on screen, the stored records, and mouse gestures.
const { readStore } = require('./profile.js');
const K = require('./pdf-kit.js');

// Opens the corpus file (relative to the corpus) from the PDFs list; resolves once the first page is
// drawn, its text laid out and the editor has offered any recovery.
async function openCorpus(profiles, rel) {
  const { context, page } = await K.enginePage(profiles);
  await page.setInputFiles('#fileIn', K.CORPUS + '/' + rel);
  await page.waitForURL(/\/pdf\/editor\.html\?id=/);
  await ready(page);
  const id = new URL(page.url()).searchParams.get('id');
  return { context, page, id };
}

async function ready(page) {
  await page.locator('body[data-ready]').waitFor();
  await page.locator('.pv-page[data-i="0"].drawn').waitFor();
  await page.locator('.pv-page[data-i="0"] .textLayer span').first().waitFor();
}

// A point of page i's view space (points) on the screen, for pages neither turned nor cropped; the view
// is scrolled first when the point is not well inside it.
function screenAt(page, i, x, y) {
  return page.evaluate(async ([k, px, py]) => {
    const el = document.querySelector('.pv-page[data-i="' + k + '"]');
    const view = document.getElementById('view');
    const id = new URLSearchParams(location.search).get('id');
    const entry = (await ZQ.edits.get(id)).pages[k];
    const z = el.getBoundingClientRect().width / (await ZQ.pdf.baseSize(entry)).w;
    const box = view.getBoundingClientRect();
    const at = el.getBoundingClientRect().top + py * z;
    if (at < box.top + 60 || at > box.bottom - 60) {
      view.scrollTop += at - (box.top + box.height / 2);
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    }
    const r = el.getBoundingClientRect();
    return [r.left + px * z, r.top + py * z];
  }, [i, x, y]);
}

// The screen box of the first occurrence of `text` in page i's text layer.
function textBox(page, i, text) {
  return page.evaluate(([k, wanted]) => {
    const spans = document.querySelectorAll('.pv-page[data-i="' + k + '"] .textLayer span');
    for (const span of spans) {
      const node = span.firstChild;
      const at = node && node.nodeType === 3 ? node.data.indexOf(wanted) : -1;
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + wanted.length);
      const r = range.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2 };
    }
    return null;
  }, [i, text]);
}

// Screen pixels a point of page i takes.
function zoomOf(page, i = 0) {
  return page.evaluate(async (k) => {
    const id = new URLSearchParams(location.search).get('id');
    const entry = (await ZQ.edits.get(id)).pages[k];
    return document.querySelector('.pv-page[data-i="' + k + '"]').getBoundingClientRect().width / (await ZQ.pdf.baseSize(entry)).w;
  }, i);
}

async function drag(page, from, to, steps = 12) {
  await page.mouse.move(from[0], from[1]);
  await page.mouse.down();
  await page.mouse.move(to[0], to[1], { steps });
  await page.mouse.up();
}

async function records(page, id) {
  const edits = (await readStore(page, 'zq-pdf', 'edits')).find((r) => r.k === id);
  const rec = (await readStore(page, 'zq-pdf', 'docs')).find((r) => r.id === id);
  return { edits, rec };
}

// Every mark-up of the stored record, page by page: [[type, …], …] in page order.
function typesOf(edits) {
  return edits.pages.map((e) => (edits.ann[e.u] || []).map((a) => a.t));
}

// The SHA-256 of the stored original of a PDF, read back from the store.
function storedHash(page, key) {
  return page.evaluate(async (k) => {
    const bytes = await ZQ.srcs.get(k);
    const digest = await crypto.subtle.digest('SHA-256', bytes);
    return Array.from(new Uint8Array(digest)).map((b) => b.toString(16).padStart(2, '0')).join('');
  }, key);
}

async function saveNow(page) {
  await page.keyboard.press('Control+s');
  await page.locator('#state', { hasText: /^Saved \d/ }).waitFor();
}

module.exports = { openCorpus, ready, screenAt, zoomOf, textBox, drag, records, typesOf, storedHash, saveNow };
