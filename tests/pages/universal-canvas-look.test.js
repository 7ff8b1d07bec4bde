'use strict';
// The sample page of a first start, with a picture added, so that every kind of block is on it: each
// editor block shows its record in its frame without the editor's title bar, the blocks sit apart on the
// canvas and one under another in the column, and both layouts are photographed (light and dark) into
// test-results/universal/ to be looked at.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const K = require('./universal-kit.js');

const ROOT = path.resolve(__dirname, '../..');
const SHOTS = path.join(ROOT, 'test-results/universal');
const SAMPLE = 'usample1';

let profiles;
before(async () => { profiles = await K.startProfiles(); });
after(() => profiles && profiles.close());

// The sample bundle's records, as the home page writes them on a first start.
function addSamples(page) {
  return page.evaluate(async () => {
    const seed = await (await fetch('/samples/seed.json')).json();
    for (const app of ZQ.APPS) {
      for (const store of Object.keys(app.stores)) {
        for (const r of (seed[app.key] && seed[app.key][store]) || []) await ZQ.db.of(app.key).put(store, r);
      }
    }
  });
}

async function framesShown(page) {
  await page.waitForFunction(() => {
    const editors = document.querySelectorAll('.blk.k-doc, .blk.k-sheets, .blk.k-slides, .blk.k-pdf');
    return editors.length === 4 && Array.from(editors).every((el) => el.classList.contains('loaded'));
  }, null, { timeout: 30000 });
  for (const f of page.frames().slice(1)) {
    await f.waitForFunction(() => window.ZQ && ZQ.embed === true && document.readyState === 'complete');
    assert.equal(await f.locator('#titleBar').isVisible(), false, f.url() + ' shows no title bar');
  }
}

function boxes(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('.blk')).map((el) => {
    const r = el.getBoundingClientRect();
    return { id: el.getAttribute('data-id'), x: r.left, y: r.top, w: r.width, h: r.height };
  }));
}

function apart(a, b) {
  return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

test('the sample page with a picture: every kind of block, on the canvas and in the column', async () => {
  const { context, page } = await profiles.fresh('/universal/index.html');
  await page.setViewportSize({ width: 1320, height: 1500 });
  await page.waitForFunction(() => window.ZQU && ZQU.pages);
  await addSamples(page);
  await page.goto(profiles.base + '/universal/editor.html?id=' + SAMPLE);
  await K.ready(page);
  await page.evaluate(() => { document.getElementById('desk').scrollTop = 100000; });
  await page.click('#bAdd');
  const chooser = page.waitForEvent('filechooser');
  await page.locator('.choice b', { hasText: /^Picture$/ }).click();
  await (await chooser).setFiles({ name: 'Allotment.png', mimeType: 'image/png', buffer: await K.png(page, 800, 450) });
  await page.waitForFunction(() => ZQU.canvas.page.blocks.length === 6);
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 300);
  await page.evaluate(() => { document.getElementById('desk').scrollTop = 0; });
  await framesShown(page);

  const kinds = (await K.blocks(page)).map((b) => b.type).sort();
  assert.deepEqual(kinds, ['doc', 'image', 'pdf', 'sheets', 'slides', 'text']);
  const refs = (await K.blocks(page)).filter((b) => b.ref).map((b) => b.ref).sort();
  assert.deepEqual(refs, ['zqusample1deck', 'zqusample1doc', 'zqusample1pdf', 'zqusample1sheet'], 'the frames kept their records');

  const canvas = await boxes(page);
  for (let i = 0; i < canvas.length; i++) {
    for (let j = i + 1; j < canvas.length; j++) assert.ok(apart(canvas[i], canvas[j]), canvas[i].id + ' and ' + canvas[j].id + ' overlap');
  }
  await page.screenshot({ path: path.join(SHOTS, 'canvas-light.png') });
  await page.evaluate(() => ZQ.theme.set('dark'));
  for (const f of page.frames().slice(1)) {
    await f.waitForFunction(() => document.documentElement.classList.contains('dark'), null, { timeout: 5000 });
  }
  await page.screenshot({ path: path.join(SHOTS, 'canvas-dark.png') });
  await page.evaluate(() => ZQ.theme.set('light'));

  await page.setViewportSize({ width: 620, height: 2600 });
  await page.waitForFunction(() => ZQU.canvas.mode === 'flow');
  const column = await boxes(page);
  const desk = await page.evaluate(() => document.getElementById('desk').clientWidth);
  const order = column.slice().sort((a, b) => a.y - b.y);
  assert.deepEqual(order.map((b) => Math.round(b.w)), order.map(() => desk - 24));
  assert.deepEqual(order.map((b) => b.id).slice(0, 3), ['bsample1text', 'bsample1doc', 'bsample1sheet'], 'reading order');
  await page.screenshot({ path: path.join(SHOTS, 'column-light.png'), fullPage: true });
  await page.evaluate(() => ZQ.theme.set('dark'));
  await page.screenshot({ path: path.join(SHOTS, 'column-dark.png'), fullPage: true });
  assert.deepEqual(page.errors.map(String), []);
  await context.close();
});
