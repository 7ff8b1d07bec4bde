'use strict';
// What the Universal page editor's tests share: a fresh profile with a page open in the editor, the Add
// menu, the blocks as the page holds them, the frame of a block, waiting for a block's record, and a
// picture made in the page.
const { startProfiles, readStore } = require('./profile.js');

// A new profile holding one saved page (with `blocks`), open in the editor.
async function openPage(profiles, { blocks = [], name = 'Test page', viewport, setup } = {}) {
  const { context, page } = await profiles.fresh('/universal/index.html', setup);
  if (viewport) await page.setViewportSize(viewport);
  await page.waitForFunction(() => window.ZQU && ZQU.pages);
  const id = await page.evaluate(async ([n, list]) => {
    const p = ZQU.pages.blank(n);
    p.blocks = list;
    return (await ZQU.pages.save(p)).id;
  }, [name, blocks]);
  await page.goto(profiles.base + '/universal/editor.html?id=' + id);
  await ready(page);
  return { context, page, id };
}

function ready(page) {
  return page.waitForSelector('html[data-ready]', { state: 'attached' });
}

async function add(page, choice) {
  await page.click('#bAdd');
  await page.locator('.choice', { has: page.locator('b', { hasText: new RegExp('^' + choice + '$') }) }).click();
}

function blocks(page) {
  return page.evaluate(() => JSON.parse(JSON.stringify(ZQU.canvas.page.blocks)));
}

async function blockOf(page, type) {
  return (await blocks(page)).find((b) => b.type === type);
}

// The block of that kind once its frame has reported the record it shows.
async function withRecord(page, type) {
  await page.waitForFunction((t) => ZQU.canvas.page.blocks.some((b) => b.type === t && b.ref), type, { timeout: 20000 });
  return blockOf(page, type);
}

async function frameOf(page, blockId) {
  const handle = await page.locator(`.blk[data-id="${blockId}"] iframe`).elementHandle();
  return handle.contentFrame();
}

// The saved page record as the store holds it.
async function storedPage(page, id) {
  const rows = await readStore(page, 'zq-universal', 'docs');
  return rows.find((r) => r.id === id);
}

// A PNG of w × h pixels drawn in the page, as bytes for a file chooser.
async function png(page, w, h) {
  const b64 = await page.evaluate(([w, h]) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    g.fillStyle = '#e0683f';
    g.fillRect(0, 0, w, h);
    g.fillStyle = '#2f63cf';
    g.fillRect(w / 4, h / 4, w / 2, h / 2);
    return c.toDataURL('image/png').split(',')[1];
  }, [w, h]);
  return Buffer.from(b64, 'base64');
}

module.exports = { startProfiles, readStore, openPage, ready, add, blocks, blockOf, withRecord, frameOf, storedPage, png };
