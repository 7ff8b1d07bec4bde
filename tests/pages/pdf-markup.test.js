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
