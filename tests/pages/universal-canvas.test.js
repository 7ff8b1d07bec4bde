'use strict';
// The Universal page editor as a person uses it: blocks of every editor added from the Add menu, typing in
// a document block and in a spreadsheet cell, Share waiting for writes still in flight and the .zqu holding
// what was typed, dragging and resizing, undo and redo, the column layout and the remembered choice, and
// messages from frames that are not the page's own blocks, or not in the expected shape, being ignored.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const JSZip = require('jszip');
const K = require('./universal-kit.js');

let profiles;
before(async () => { profiles = await K.startProfiles(); });
after(() => profiles && profiles.close());

const SLOW_WRITE_MS = 1500;

// Makes the document editor in a frame take its time writing its record, as a large one would.
function slowDocumentWrites(frame, ms) {
  return frame.evaluate((wait) => {
    const save = ZQ.docs.save;
    ZQ.docs.save = (rec) => new Promise((resolve) => setTimeout(resolve, wait)).then(() => save(rec));
  }, ms);
}

async function cellClick(page, frame, blockId, r, c) {
  const q = await frame.evaluate(([r, c]) => ZQX.page.grid.rect(r, c), [r, c]);
  await page.frameLocator(`.blk[data-id="${blockId}"] iframe`).locator('#grid')
    .click({ position: { x: q.x + q.w / 2, y: q.y + q.h / 2 } });
}

async function partOf(zip, block) {
  return JSON.parse(await zip.file('components/' + block.id + '/part.json').async('string'));
}

test('a new page takes a block of every editor; what is typed in them is in the .zqu that Share makes, even while still writing', async () => {
  const { page, id } = await K.openPage(profiles);
  assert.equal(await page.locator('#hint').isVisible(), true, 'an empty page offers to add a block');
  for (const choice of ['New document', 'New spreadsheet', 'New presentation', 'PDF']) await K.add(page, choice);
  assert.equal(await page.locator('#hint').isVisible(), false);

  const doc = await K.withRecord(page, 'doc');
  const sheets = await K.withRecord(page, 'sheets');
  // A new presentation asks for its theme inside the block first.
  const deck = await K.blockOf(page, 'slides');
  await page.locator(`.blk[data-id="${deck.id}"] .shield`).click();
  await page.frameLocator(`.blk[data-id="${deck.id}"] iframe`).locator('.sheet', { hasText: 'New presentation' })
    .getByText('Harbor', { exact: true }).click();
  const slides = await K.withRecord(page, 'slides');
  for (const b of [doc, sheets, slides]) {
    assert.match(b.ref, /^zqu/, b.type + ': made inside the page, owned by it');
    assert.ok(b.title, b.type + ': titled after its record');
    assert.equal(b.blank, undefined);
  }
  const pdf = await K.blockOf(page, 'pdf');
  assert.match(await page.locator(`.blk[data-id="${pdf.id}"] iframe`).getAttribute('src'), /^\.\.\/pdf\/index\.html\?embed=1$/,
    'a PDF block shows the start page with its own choices');

  // The document: a press on the shield makes the block the active one, then the text takes the keys.
  const docFrame = await K.frameOf(page, doc.id);
  await docFrame.waitForFunction(() => ZQ.docEd && ZQ.docEd.editor);
  await page.locator(`.blk[data-id="${doc.id}"] .shield`).click();
  assert.equal(await page.evaluate(() => ZQU.canvas.active), doc.id);
  assert.equal(await docFrame.evaluate(() => document.documentElement.classList.contains('zq-idle')), false, 'the active block shows its tools');
  await page.frameLocator(`.blk[data-id="${doc.id}"] iframe`).locator('#ed').click();
  await page.keyboard.type('Minutes of the garden club');

  // The spreadsheet: activating it leaves the document idle again.
  const sheetFrame = await K.frameOf(page, sheets.id);
  await sheetFrame.waitForFunction(() => window.ZQX && ZQX.page && ZQX.page.book);
  await page.locator(`.blk[data-id="${sheets.id}"] .shield`).click();
  assert.equal(await docFrame.evaluate(() => document.documentElement.classList.contains('zq-idle')), true);
  await cellClick(page, sheetFrame, sheets.id, 1, 1);
  await page.keyboard.type('4217');
  await page.keyboard.press('Enter');

  // Nothing typed has been written yet (blocks save 3 s after the last change), and the document's
  // write will take its time: Share waits for both.
  await slowDocumentWrites(docFrame, SLOW_WRITE_MS);
  const download = page.waitForEvent('download');
  await page.click('#bShare');
  await page.locator('#state', { hasText: 'Packing…' }).waitFor();
  const file = await (await download).path();
  await page.locator('#state', { hasText: /^Saved$/ }).waitFor();

  const zip = await JSZip.loadAsync(fs.readFileSync(file));
  const layout = JSON.parse(await zip.file('layout.json').async('string'));
  assert.deepEqual(layout.blocks.map((b) => b.type).sort(), ['doc', 'pdf', 'sheets', 'slides']);
  const docPart = await partOf(zip, doc);
  assert.match(docPart.docs.html, /Minutes of the garden club/);
  const sheetPart = await partOf(zip, sheets);
  assert.match(JSON.stringify(sheetPart.main), /4217/);
  assert.equal((await partOf(zip, slides)).app, 'slides');
  assert.equal(zip.file('components/' + pdf.id + '/part.json'), null, 'a PDF block without a PDF has no part');

  const stored = await K.storedPage(page, id);
  assert.equal(stored.count, 4);
  assert.deepEqual(page.errors.map(String), []);
});

test('dragging and resizing blocks snap to the grid, each one undo step; undo and redo restore the layout', async () => {
  const { page, id } = await K.openPage(profiles);
  await K.add(page, 'Text');
  await page.waitForFunction(() => ZQU.canvas.active);
  await page.keyboard.type('A note');
  await page.keyboard.press('Escape');
  const pic = await K.png(page, 600, 300);
  await page.click('#bAdd');
  const chooser = page.waitForEvent('filechooser');
  await page.locator('.choice b', { hasText: /^Picture$/ }).click();
  await (await chooser).setFiles({ name: 'Sunset.png', mimeType: 'image/png', buffer: pic });
  await page.waitForFunction(() => ZQU.canvas.page.blocks.length === 2);

  const [text, image] = await K.blocks(page);
  assert.deepEqual([image.type, image.title, image.w, image.h], ['image', 'Sunset', 600, 304]);
  const scale = await page.evaluate(() => ZQU.canvas.scale);

  // Move the text block by its bar: 100 px right and 40 px down on screen.
  const bar = await page.locator(`.blk[data-id="${text.id}"] .bar .tt`).boundingBox();
  await page.mouse.move(bar.x + 5, bar.y + 5);
  await page.mouse.down();
  await page.mouse.move(bar.x + 55, bar.y + 25, { steps: 4 });
  await page.mouse.move(bar.x + 105, bar.y + 45, { steps: 4 });
  await page.mouse.up();
  const moved = await K.blockOf(page, 'text');
  assert.equal(moved.x, text.x + Math.round(100 / scale / 8) * 8);
  assert.equal(moved.y, text.y + Math.round(40 / scale / 8) * 8);

  // The picture from its corner keeps its proportions.
  await page.locator(`.blk[data-id="${image.id}"] .shield`).click();
  const corner = await page.locator(`.blk[data-id="${image.id}"] .h-se`).boundingBox();
  await page.mouse.move(corner.x + 6, corner.y + 6);
  await page.mouse.down();
  await page.mouse.move(corner.x + 6 - 200 * scale, corner.y + 6 + 10, { steps: 6 });
  await page.mouse.up();
  const smaller = await K.blockOf(page, 'image');
  assert.equal(smaller.w, 400);
  assert.ok(Math.abs(smaller.w / smaller.h - 2) < 0.05, 'still twice as wide as high: ' + smaller.w + ' × ' + smaller.h);
  assert.deepEqual([smaller.x, smaller.y], [image.x, image.y], 'the opposite corner stays');

  assert.deepEqual(await page.evaluate(() => ZQU.canvas.history()), { undo: 5, redo: 0 }, 'text added, typed in, picture added, move, resize');
  await page.click('#bUndo');
  assert.deepEqual(await K.blockOf(page, 'image'), image);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await K.blockOf(page, 'text'), text, 'the move is undone');
  await page.keyboard.press('Control+Shift+z');
  assert.deepEqual([(await K.blockOf(page, 'text')).x, (await K.blockOf(page, 'image')).w], [moved.x, image.w]);
  await page.click('#bRedo');
  const last = await K.blocks(page);
  assert.deepEqual([last[0].x, last[1].w], [moved.x, 400]);

  // Every step is saved.
  await page.locator('#state', { hasText: /^Saved$/ }).waitFor();
  const stored = await K.storedPage(page, id);
  assert.deepEqual(stored.blocks.map((b) => [b.x, b.y, b.w, b.h]), last.map((b) => [b.x, b.y, b.w, b.h]));
  assert.match(stored.text, /A note/);
  assert.deepEqual(page.errors.map(String), []);
});

test('undo after "Remove from page" brings a block back with its record; arrows and Delete act on the selected block', async () => {
  const { page } = await K.openPage(profiles);
  await K.add(page, 'New document');
  const doc = await K.withRecord(page, 'doc');
  await page.locator(`.blk[data-id="${doc.id}"] .opts`).click();
  await page.locator('.choice', { hasText: 'Remove from page' }).click();
  assert.equal((await K.blocks(page)).length, 0);
  assert.equal(await page.locator(`.blk[data-id="${doc.id}"]`).count(), 0);
  await page.keyboard.press('Control+z');
  const back = await K.blockOf(page, 'doc');
  assert.equal(back.ref, doc.ref, 'the same record');
  const frame = await K.frameOf(page, doc.id);
  await frame.waitForFunction((ref) => new URLSearchParams(location.search).get('id') === ref, doc.ref);

  await page.locator(`.blk[data-id="${doc.id}"] .bar .tt`).click();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowDown');
  assert.deepEqual([(await K.blockOf(page, 'doc')).x, (await K.blockOf(page, 'doc')).y], [doc.x + 8, doc.y + 48]);
  await page.keyboard.press('Delete');
  assert.equal((await K.blocks(page)).length, 0);
});

test('below 700 px the page is one column in reading order; the Layout button\'s choice is remembered', async () => {
  const blocks = [
    { id: 'bLow', type: 'text', x: 0, y: 600, w: 640, h: 180, z: 1, title: 'Low', html: '<p>low</p>' },
    { id: 'bRight', type: 'text', x: 700, y: 40, w: 400, h: 180, z: 2, title: 'Right', html: '<p>right</p>' },
    { id: 'bLeft', type: 'image', x: 40, y: 40, w: 480, h: 360, z: 3, title: 'Left' },
  ];
  const { page } = await K.openPage(profiles, { blocks, viewport: { width: 600, height: 800 } });
  const layout = () => page.evaluate(() => ({
    mode: ZQU.canvas.mode,
    paper: document.getElementById('paper').className,
    order: Array.from(document.querySelectorAll('.blk')).sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)
      .map((el) => el.getAttribute('data-id')),
    widths: Array.from(document.querySelectorAll('.blk')).map((el) => Math.round(el.getBoundingClientRect().width)),
    desk: document.getElementById('desk').clientWidth,
  }));
  let now = await layout();
  assert.equal(now.mode, 'flow');
  assert.deepEqual(now.order, ['bLeft', 'bRight', 'bLow'], 'top to bottom, then left to right');
  assert.deepEqual(now.widths, [now.desk - 24, now.desk - 24, now.desk - 24]);
  assert.equal(await page.locator('.blk.selected .hd').first().isVisible().catch(() => false), false);

  // Nothing is dragged in the column.
  const bar = await page.locator('.blk[data-id="bLow"] .bar .tt').boundingBox();
  await page.mouse.move(bar.x + 5, bar.y + 5);
  await page.mouse.down();
  await page.mouse.move(bar.x + 80, bar.y + 60, { steps: 5 });
  await page.mouse.up();
  assert.deepEqual([(await K.blocks(page))[0].x, (await K.blocks(page))[0].y], [0, 600]);

  await page.click('#bLayout');
  await page.locator('#zqToast', { hasText: 'Canvas: drag blocks anywhere' }).waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('zqu-layout')), 'canvas');
  now = await layout();
  assert.equal(now.mode, 'canvas');

  await page.reload();
  await K.ready(page);
  assert.equal((await layout()).mode, 'canvas', 'the choice outlives the page');
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.click('#bLayout');
  assert.equal(await page.evaluate(() => localStorage.getItem('zqu-layout')), 'flow');
  assert.equal((await layout()).mode, 'flow', 'a wide window keeps the column once it is chosen');
});

test('messages from frames that are not the page\'s blocks, or not in the expected shape, are ignored', async () => {
  const { page } = await K.openPage(profiles);
  await K.add(page, 'New document');
  const doc = await K.withRecord(page, 'doc');
  const frame = await K.frameOf(page, doc.id);
  const valid = { zqEmbed: 1, app: 'doc', page: 'editor', t: 'open', id: 'zquTaken', name: 'Taken' };
  const refNow = () => page.evaluate((id) => ZQU.canvas.find(id).ref, doc.id);

  // The page itself, and a frame of the same site that is not a block.
  await page.evaluate((m) => {
    window.postMessage(m, '*');
    const stray = document.createElement('iframe');
    stray.src = '/doc/index.html';
    stray.id = 'stray';
    document.body.appendChild(stray);
    return new Promise((resolve) => { stray.onload = resolve; });
  }, valid);
  await page.evaluate((m) => document.getElementById('stray').contentWindow.eval('parent.postMessage(' + JSON.stringify(m) + ", '*')"), valid);

  // The block's own frame, with forged shapes.
  const forged = [
    Object.assign({}, valid, { zqEmbed: '1' }),
    Object.assign({}, valid, { app: 'sheets' }),
    Object.assign({}, valid, { page: 'other' }),
    Object.assign({}, valid, { id: 42 }),
    Object.assign({}, valid, { name: { toString: null } }),
    Object.assign({}, valid, { t: 'image', b64: 'iVBORw0KGgo=', mime: 'image/png', w: 10, h: 10 }),
    'zqEmbed',
    null,
  ];
  await frame.evaluate((list) => {
    list.forEach((m) => parent.postMessage(m, '*'));
    // A message from the frame that is fine, sent last: once it is taken, every one before was seen.
    parent.postMessage({ zqEmbed: 1, app: 'doc', page: 'editor', t: 'focus' }, '*');
  }, forged.map((m) => (m && typeof m === 'object' && m.name && typeof m.name === 'object' ? Object.assign({}, m, { name: {} }) : m)));
  await page.waitForFunction((id) => ZQU.canvas.active === id, doc.id);
  assert.equal(await refNow(), doc.ref, 'no forged or foreign message changed the block');
  assert.equal((await K.blocks(page)).length, 1, 'a document frame cannot put pictures on the page');

  // The same message from the block's own frame is taken.
  await frame.evaluate((m) => parent.postMessage(m, '*'), valid);
  await page.waitForFunction((id) => ZQU.canvas.find(id).ref === 'zquTaken', doc.id);
});

test('a screenshot a PDF block sends becomes a picture block beside it', async () => {
  const pdf = { id: 'bPdf', type: 'pdf', x: 40, y: 40, w: 720, h: 900, z: 1, title: '', blank: 1 };
  const { page } = await K.openPage(profiles, { blocks: [pdf] });
  await page.waitForFunction(() => document.querySelector('.blk.k-pdf.loaded'));
  const frame = await K.frameOf(page, 'bPdf');
  await frame.waitForFunction(() => window.ZQ && typeof ZQ.embedTell === 'function');
  const b64 = (await K.png(page, 900, 600)).toString('base64');
  await frame.evaluate((data) => ZQ.embedTell('image', { b64: data, mime: 'image/png', w: 900, h: 600, title: 'Plan – page 2' }), b64);
  await page.waitForFunction(() => ZQU.canvas.page.blocks.length === 2);
  const shot = await K.blockOf(page, 'image');
  assert.deepEqual([shot.x, shot.y, shot.w, shot.h, shot.title], [784, 40, 300, 200, 'Plan – page 2']);
  const asset = await page.evaluate((k) => ZQU.assets.get(k), shot.asset);
  assert.equal(asset.b64, b64);
  assert.equal(asset.mime, 'image/png');
});

test('a press below a text block\'s words makes it take the keys at the end of its text; Escape leaves it with the text kept', async () => {
  const note = { id: 'bNote', type: 'text', x: 40, y: 40, w: 640, h: 180, z: 1, title: 'Note', html: '<p>Bring the seeds</p>' };
  const { page, id } = await K.openPage(profiles, { blocks: [note] });
  await page.locator('.blk[data-id="bNote"] .txt').click({ position: { x: 300, y: 120 } });
  assert.equal(await page.evaluate(() => ZQU.canvas.active), 'bNote');
  await page.keyboard.type(' and the gloves');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => ZQU.canvas.active), null);
  assert.equal((await K.blockOf(page, 'text')).html, '<p>Bring the seeds and the gloves</p>');
  await page.locator('#state', { hasText: /^Saved$/ }).waitFor();
  assert.match((await K.storedPage(page, id)).text, /Bring the seeds and the gloves/);
});

test('a file of one\'s own placed from Your files is the same record; duplicating copies it, removing keeps it', async () => {
  const { page } = await K.openPage(profiles);
  await page.evaluate(() => ZQ.db.of('doc').put('docs', { id: 'dOwn', name: 'Shopping list', html: '<p>Eggs</p>', created: 1, updated: 2 }));
  await page.click('#bAdd');
  await page.locator('.choice b', { hasText: /^Your files…$/ }).click();
  await page.locator('.choice', { hasText: 'Shopping list' }).click();
  await page.locator('#zqToast', { hasText: '“Shopping list” is on the page. It is the same file: changes show in both places.' }).waitFor();
  const placed = await K.blockOf(page, 'doc');
  assert.deepEqual([placed.ref, placed.linked, placed.title], ['dOwn', 1, 'Shopping list']);

  await page.locator(`.blk[data-id="${placed.id}"] .opts`).click();
  await page.locator('.choice b', { hasText: /^Duplicate$/ }).click();
  await page.waitForFunction(() => ZQU.canvas.page.blocks.length === 2);
  const copy = (await K.blocks(page))[1];
  assert.match(copy.ref, /^zqu/, 'the copy belongs to the page');
  assert.equal(copy.title, 'Shopping list copy');
  assert.equal(copy.linked, undefined);
  assert.deepEqual([copy.x, copy.y], [placed.x + 32, placed.y + 32]);

  await page.locator(`.blk[data-id="${placed.id}"] .opts`).click();
  await page.locator('.choice b', { hasText: /^Remove from page$/ }).click();
  await page.locator('#state', { hasText: /^Saved$/ }).waitFor();
  const docs = await K.readStore(page, 'zq-writer', 'docs');
  assert.deepEqual(docs.map((r) => r.id).sort(), [copy.ref, 'dOwn'].sort(), 'the own record stays in its list');
  assert.equal(docs.find((r) => r.id === copy.ref).html, '<p>Eggs</p>');
});
