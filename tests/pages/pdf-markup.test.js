'use strict';
// The PDF editor's tools worked as a person works them, on a corpus PDF: a sentence highlighted from the
// text bar, a pen stroke, a text box, a sticky note, a stamp and a typed signature placed, one moved and
// one deleted, undo and redo; saved, opened again with the same mark-ups, and the original untouched.
// Then the tools' own rules: the highlight tool across two pages, areas without text, taps with shapes,
// the eraser, colours and widths kept; autosave, the leave question and the recovery copy.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startProfiles } = require('./profile.js');
const K = require('./pdf-kit.js');
const M = require('./pdf-markup-kit.js');

const KIDS = 'pdf/pdfjs_pdkids_55pages_LARGE.pdf';
const SHOTS = path.resolve(__dirname, '../../test-results/pdf');

let profiles;
before(async () => {
  profiles = await startProfiles();
  fs.mkdirSync(SHOTS, { recursive: true });
});
after(() => profiles && profiles.close());

const svgCount = (page, i, sel) => page.locator('.pv-page[data-i="' + i + '"] ' + sel).count();

test('a person marks up a story: highlight, pen, text box, note, stamp, signature; moves, deletes, undoes; saves and finds it all again', async () => {
  const { context, page, id } = await M.openCorpus(profiles, KIDS);
  const original = K.sha256(fs.readFileSync(path.join(K.CORPUS, KIDS)));

  // Selecting a sentence with the mouse brings the text bar; Highlight marks it.
  const from = await M.textBox(page, 0, 'In my old Granny');
  const to = await M.textBox(page, 0, 'collection of bogs.');
  await M.drag(page, [from.left + 1, from.y], [to.right - 1, to.y]);
  const bar = page.locator('#textbar');
  await bar.waitFor();
  await bar.locator('button', { hasText: 'Highlight' }).click();
  await page.locator('.pv-page[data-i="0"] .pv-mul rect').first().waitFor();
  assert.equal(await page.locator('#state').textContent(), 'Unsaved changes');
  assert.ok(await bar.isHidden(), 'the bar goes with the selection');
  // The highlight covers the two lines of the sentence, nothing more.
  assert.equal(await svgCount(page, 0, '.pv-mul rect'), 2);

  // The pen (P) draws a stroke and stays on.
  await page.keyboard.press('p');
  const a = await M.screenAt(page, 0, 80, 200);
  const b = await M.screenAt(page, 0, 200, 260);
  await M.drag(page, a, b, 20);
  assert.equal(await svgCount(page, 0, '.pv-ann path[stroke="#1f3fbf"]'), 1);
  assert.ok(await page.locator('.tb[data-tool="pen"].on').isVisible());

  // A text box (T): the form, then the box, selected.
  await page.keyboard.press('t');
  await page.mouse.click(...await M.screenAt(page, 0, 60, 60));
  await page.locator('.sheet textarea').fill('Checked by Morven, 14 Dec');
  await page.locator('.sheet .btn.primary', { hasText: 'Add' }).click();
  await page.locator('.pv-page[data-i="0"] .pv-ann text', { hasText: 'Checked by Morven' }).waitFor();
  assert.ok(await page.locator('.tb[data-tool="select"].on').isVisible(), 'the select tool takes over');
  assert.ok(await page.locator('#selbar').isVisible());

  // A sticky note (N).
  await page.keyboard.press('n');
  await page.mouse.click(...await M.screenAt(page, 0, 40, 300));
  await page.locator('.sheet textarea').fill('Ask about the bogles');
  await page.locator('.sheet .btn.primary', { hasText: 'Add' }).click();
  await page.locator('.pv-page[data-i="0"] .pv-ann g[transform="translate(29 289)"]').waitFor();

  // A stamp from the Stamp sheet, tapped onto the page.
  await page.click('.tb[data-tool="stamp"]');
  await page.locator('.sheet .stamp-b', { hasText: 'APPROVED' }).click();
  await page.mouse.click(...await M.screenAt(page, 0, 150, 400));
  await page.locator('.pv-page[data-i="0"] .pv-ann text', { hasText: 'APPROVED' }).waitFor();

  // A typed signature, kept for next time, placed with a tap.
  await page.click('.tb[data-tool="sign"]');
  await page.locator('.sheet .seg button', { hasText: 'Type' }).click();
  await page.locator('#signName').fill('Morven Ashdale');
  await page.locator('.sheet .btn.primary', { hasText: 'Use signature' }).click();
  await page.mouse.click(...await M.screenAt(page, 0, 300, 700));
  await page.locator('.pv-page[data-i="0"] .pv-ann image').waitFor();
  const kept = await page.evaluate(() => ZQ.kv.get('pdf-signatures'));
  assert.equal(kept.length, 1);
  assert.match(kept[0].u, /^data:image\/png;base64,/);

  // Placing left the select tool on: move the stamp 50 pt right, then delete the note.
  assert.ok(await page.locator('.tb[data-tool="select"].on').isVisible());
  const z = await M.zoomOf(page);
  const stampAt = await M.screenAt(page, 0, 150, 400);
  await M.drag(page, stampAt, [stampAt[0] + 50 * z, stampAt[1]]);
  await page.mouse.click(...await M.screenAt(page, 0, 40, 300));
  await page.keyboard.press('Delete');
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-ann g[transform="translate(29 289)"]').count(), 0);
  await page.click('#bUndo');
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-ann g[transform="translate(29 289)"]').count(), 1, 'undo brings the note back');
  await page.keyboard.press('Control+Shift+z');
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-ann g[transform="translate(29 289)"]').count(), 0, 'redo deletes it again');
  await page.screenshot({ path: path.join(SHOTS, 'pdf-markup.png') });

  await M.saveNow(page);
  const saved = await M.records(page, id);
  assert.deepEqual(M.typesOf(saved.edits)[0], ['hl', 'ink', 'text', 'stamp', 'img']);
  const marks = saved.edits.ann[saved.edits.pages[0].u];
  const stamp = marks.find((m) => m.t === 'stamp');
  assert.ok(Math.abs(stamp.x + stamp.w / 2 - 200) < 1.5, 'the stamp moved 50 pt: its middle is at ' + (stamp.x + stamp.w / 2));
  const hl = marks.find((m) => m.t === 'hl');
  assert.match(hl.text, /^In my old Granny's days, long, long--oh, so long ago, Carland was just a\s*collection of bogs\./);
  const sig = marks.find((m) => m.t === 'img');
  assert.equal(sig.sig, true);
  assert.equal(sig.w, 170);
  assert.ok(saved.edits.imgs[sig.img].startsWith('data:image/png;base64,'));
  assert.equal(saved.rec.marks, 5);

  // Opened again: the same mark-ups on the page, and the original as it was.
  await page.reload();
  await M.ready(page);
  assert.equal(await svgCount(page, 0, '.pv-mul rect'), 2);
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-ann text', { hasText: 'Checked by Morven' }).count(), 1);
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-ann text', { hasText: 'APPROVED' }).count(), 1);
  assert.equal(await svgCount(page, 0, '.pv-ann image'), 1);
  assert.equal(await M.storedHash(page, saved.rec.srcs[0]), original);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the highlight tool across two pages makes a record on each in one undo step; an area without text makes one bare box; a speck nothing', async () => {
  const { context, page, id } = await M.openCorpus(profiles, KIDS);
  // Zoomed out until the foot of the first page and the head of the second are both on screen.
  for (let k = 0; k < 4; k++) await page.keyboard.press('Control+-');
  await page.locator('.pv-page[data-i="1"] .textLayer span').first().waitFor();
  await page.keyboard.press('h');
  // From the middle of the first page's last line to the middle of the second page's first line.
  const lineOf = (i, last) => page.evaluate(([k, fromEnd]) => {
    const spans = [...document.querySelectorAll('.pv-page[data-i="' + k + '"] .textLayer span')].filter((s) => s.textContent.trim().length > 10);
    const span = fromEnd ? spans[spans.length - 1] : spans[0];
    const r = span.getBoundingClientRect();
    return { text: span.textContent, at: [(r.left + r.right) / 2, (r.top + r.bottom) / 2] };
  }, [i, last]);
  const last = await lineOf(0, true);
  const first = await lineOf(1, false);
  await M.drag(page, last.at, first.at);
  assert.equal(await svgCount(page, 0, '.pv-mul rect'), 1);
  assert.equal(await svgCount(page, 1, '.pv-mul rect'), 1);
  await M.saveNow(page);
  let saved = await M.records(page, id);
  const [on1, on2] = saved.edits.pages.map((e) => saved.edits.ann[e.u] || []);
  assert.deepEqual([on1.length, on2.length], [1, 1]);
  assert.ok(last.text.endsWith(on1[0].text.trim()), 'the first page marks the end of its last line: ' + on1[0].text);
  assert.ok(first.text.startsWith(on2[0].text.trim()), 'the second marks the start of its first line: ' + on2[0].text);
  assert.deepEqual([on1[0].c, on1[0].t, on2[0].t], ['#ffd400', 'hl', 'hl']);
  await page.keyboard.press('Control+z');
  assert.deepEqual([await svgCount(page, 0, '.pv-mul rect'), await svgCount(page, 1, '.pv-mul rect')], [0, 0], 'one undo takes both');

  // The first page's left margin holds no text: the dragged area is the mark, without text.
  const a = await M.screenAt(page, 0, 30, 150);
  const z = await M.zoomOf(page);
  await M.drag(page, a, [a[0] + 60 * z, a[1] + 20 * z]);
  await M.drag(page, a, [a[0] + 2 * z, a[1] + 2 * z]);
  await M.saveNow(page);
  saved = await M.records(page, id);
  const marks = saved.edits.ann[saved.edits.pages[0].u];
  assert.equal(marks.length, 1, 'the speck made nothing');
  assert.equal(marks[0].text, undefined);
  assert.equal(marks[0].rects.length, 1);
  const [x, y, w, h] = marks[0].rects[0];
  assert.ok(Math.abs(x - 30) < 1 && Math.abs(y - 150) < 1 && Math.abs(w - 60) < 1 && Math.abs(h - 20) < 1, 'the area: ' + marks[0].rects[0]);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a tap with the rectangle tool makes a selected 120 by 80 rectangle; the bar recolours and fills it, its handle resizes it, the eraser takes it; tool colours are kept', async () => {
  const { context, page, id } = await M.openCorpus(profiles, KIDS);
  await page.keyboard.press('r');
  await page.mouse.click(...await M.screenAt(page, 0, 40, 120));
  const bar = page.locator('#selbar');
  await bar.waitFor();
  await bar.locator('.sw[data-c="#4aa8ff"]').click();
  await bar.locator('button', { hasText: 'Fill' }).click();
  assert.equal(await bar.locator('button[data-k="fill"]').textContent(), 'No fill');
  // The handle sits 4 screen px outside the frame's corner.
  const z = await M.zoomOf(page);
  const corner = await M.screenAt(page, 0, 160, 200);
  await M.drag(page, [corner[0] + 4, corner[1] + 4], [corner[0] + 4 + 40 * z, corner[1] + 4 + 20 * z]);
  await M.saveNow(page);
  let rect = (await M.records(page, id)).edits.ann[(await M.records(page, id)).edits.pages[0].u][0];
  assert.deepEqual([rect.t, rect.x, rect.y, rect.c, rect.fill, rect.lw], ['rect', 40, 120, '#4aa8ff', true, 2]);
  assert.ok(Math.abs(rect.w - 160) < 1 && Math.abs(rect.h - 100) < 1, 'resized to ' + rect.w + ' by ' + rect.h);

  // The eraser takes what it is dragged over, in one undo step.
  await page.keyboard.press('e');
  const left = await M.screenAt(page, 0, 20, 170);
  await M.drag(page, left, [left[0] + 60 * z, left[1]]);
  assert.equal(await svgCount(page, 0, '.pv-ann rect'), 0);
  await page.keyboard.press('Control+z');
  assert.equal(await svgCount(page, 0, '.pv-ann rect'), 1);

  // The pen's colour and width are the person's until changed again.
  await page.keyboard.press('p');
  await page.locator('#swatches .sw[data-c="#6be36b"]').click();
  await page.locator('#wsel .wb[data-w="4"]').click();
  await M.saveNow(page);
  await page.reload();
  await M.ready(page);
  await page.keyboard.press('p');
  assert.equal(await page.locator('#swatches .sw.on').getAttribute('data-c'), '#6be36b');
  assert.equal(await page.locator('#wsel .wb.on').getAttribute('data-w'), '4');
  const a = await M.screenAt(page, 0, 60, 300);
  await M.drag(page, a, [a[0] + 80, a[1] + 30]);
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-ann path[stroke="#6be36b"]').getAttribute('stroke-width'), '4');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('leaving asks to keep the changes; a recovery copy brings them back; an older copy is not offered; with autosave on, Back saves without asking', async () => {
  const { context, page, id } = await M.openCorpus(profiles, KIDS);
  await page.keyboard.press('r');
  await page.mouse.click(...await M.screenAt(page, 0, 40, 120));
  await page.click('#bBack');
  const sheet = page.locator('.sheet');
  await sheet.locator('.msg', { hasText: 'Do you want to keep the changes you made to “pdfjs_pdkids_55pages_LARGE”?' }).waitFor();
  await sheet.locator('button', { hasText: 'Cancel' }).click();
  assert.match(page.url(), /editor\.html/);

  // The page going away keeps a recovery copy; the next opening offers it.
  await page.evaluate(() => window.__zqKeepSafe());
  await page.goto(page.url());
  await sheet.locator('.msg', { hasText: 'This PDF has changes that weren’t saved when it was last closed.' }).waitFor();
  await sheet.locator('button', { hasText: 'Recover' }).click();
  await page.locator('.pv-page[data-i="0"] .pv-ann rect').waitFor();
  assert.equal(await page.locator('#state').textContent(), 'Unsaved changes');
  await M.saveNow(page);
  assert.equal(await page.evaluate((k) => ZQ.kv.get('draft:pdf:' + k), id), null, 'saving clears the copy');

  // A copy older than the last save stays unoffered.
  await page.evaluate(async (k) => {
    const rec = await ZQ.docs.get(k);
    await ZQ.kv.set('draft:pdf:' + k, { e: await ZQ.edits.get(k), at: rec.updated - 1000 });
  }, id);
  await page.reload();
  await M.ready(page);
  assert.equal(await sheet.count(), 0);

  // Autosave on from the More menu; Back then saves and leaves.
  await page.click('#bMore');
  await sheet.locator('button', { hasText: 'Autosave: Off (tap to change)' }).click();
  await page.keyboard.press('o');
  await page.mouse.click(...await M.screenAt(page, 0, 300, 120));
  await page.click('#bBack');
  await page.waitForURL(/\/pdf\/index\.html/);
  const saved = await M.records(page, id);
  assert.deepEqual(M.typesOf(saved.edits)[0], ['rect', 'oval']);
  assert.equal(saved.rec.marks, 2);
  await context.close();
});

test('signing: a drawn signature is kept first and a seventh pushes the oldest out; a cleared pad gives nothing; a press that moves nothing adds no undo step', async () => {
  const { context, page, id } = await M.openCorpus(profiles, KIDS);
  // Six signatures kept already, oldest last.
  const dot = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 20;
    c.height = 10;
    c.getContext('2d').fillRect(2, 2, 16, 6);
    return c.toDataURL('image/png');
  });
  await page.evaluate((u) => ZQ.kv.set('pdf-signatures', [1, 2, 3, 4, 5, 6].map((k) => ({ id: 'gold' + k, u }))), dot);

  await page.click('.tb[data-tool="sign"]');
  const sheet = page.locator('.sheet');
  await sheet.locator('.kept-sig').nth(5).waitFor();
  const pad = await sheet.locator('canvas.pad').boundingBox();
  // Clear, then Use: nothing happens and the sheet stays.
  await M.drag(page, [pad.x + 40, pad.y + 60], [pad.x + 200, pad.y + 90]);
  await sheet.locator('button', { hasText: 'Clear' }).click();
  await sheet.locator('button', { hasText: 'Use signature' }).click();
  assert.ok(await sheet.isVisible(), 'an empty pad gives nothing');
  await M.drag(page, [pad.x + 40, pad.y + 60], [pad.x + 260, pad.y + 100], 25);
  await sheet.locator('input[name=ink][value="#1f3fbf"]').check();
  await M.drag(page, [pad.x + 60, pad.y + 110], [pad.x + 240, pad.y + 50], 25);
  await sheet.locator('button', { hasText: 'Use signature' }).click();
  await page.waitForFunction(() => document.body.classList.contains('t-place'));
  const kept = await page.evaluate(() => ZQ.kv.get('pdf-signatures'));
  assert.equal(kept.length, 6);
  assert.match(kept[0].id, /^g/);
  assert.notEqual(kept[0].u, dot);
  assert.deepEqual(kept.slice(1).map((s) => s.id), ['gold1', 'gold2', 'gold3', 'gold4', 'gold5'], 'the oldest went');
  await page.mouse.click(...await M.screenAt(page, 0, 200, 150));
  await page.locator('.pv-page[data-i="0"] .pv-ann image').waitFor();

  // A press on the signature without moving it, then undo: the placing itself is undone.
  await page.mouse.click(...await M.screenAt(page, 0, 200, 150));
  await page.keyboard.press('Control+z');
  assert.equal(await page.locator('.pv-page[data-i="0"] .pv-ann image').count(), 0);
  assert.ok(await page.locator('#bUndo').isDisabled());
  await page.keyboard.press('Control+y');
  await M.saveNow(page);
  const { edits } = await M.records(page, id);
  const sig = edits.ann[edits.pages[0].u][0];
  assert.deepEqual([sig.t, sig.sig, sig.w], ['img', true, 170]);
  assert.ok(Math.abs(sig.x + sig.w / 2 - 200) < 0.5 && Math.abs(sig.y + sig.h / 2 - 150) < 0.5, 'centred on the tap');
  // The picture kept in the record is the one kept for next time, trimmed to its ink.
  assert.equal(edits.imgs[sig.img], kept[0].u);
  assert.deepEqual(page.errors, []);
  await context.close();
});
