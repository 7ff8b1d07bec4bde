'use strict';
// Find and replace in the document editor: whole words and letter case, matches across formatting but
// never across paragraphs, Find next wrapping round, Replace through the engine (undone with Ctrl+Z),
// Replace all straight on the text, and the find bar opened from the address.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, openDocument, putRecords, ready, state } = require('./doc-kit.js');
const { edHtml, selectText, saveAndReload } = require('./doc-edit-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const note = (page) => page.locator('#fNote').textContent();
const marked = (page) => page.evaluate(() => (CSS.highlights.get('zq-find') || { size: 0 }).size);
const selected = (page) => page.evaluate(() => getSelection().toString());
// The match marked as the current one, and the text it stands in.
const current = (page) => page.evaluate(() => {
  const h = CSS.highlights.get('zq-find-current');
  const r = h && [...h][0];
  return r ? r.toString() + ' in ' + r.startContainer.data : null;
});

async function search(page, text) {
  await page.fill('#fFind', text);
  await page.waitForTimeout(250);
}

const ANIMALS = '<p>The cat sat on the mat.</p><p>A category of cats.</p><ul><li>Cat food</li></ul>' +
  '<table><tbody><tr><td><p>one cat</p></td></tr></tbody></table>' +
  '<div class="keep" contenteditable="false" style="text-align:left"><div>cat caption</div></div>';

test('whole words and letter case decide what is found; text in picture blocks is left out', async () => {
  const { context, page } = await openDocument(profiles, { html: ANIMALS });
  await page.keyboard.press('Control+h');
  assert.equal(await page.locator('#find').isVisible(), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fFind');
  assert.equal(await page.isChecked('#fWord'), true, 'whole word is on at first');
  assert.equal(await page.isChecked('#fCase'), false);
  const rows = [
    // [search, match case, whole word, note]
    ['cat', false, true, '3 matches'],
    ['cat', true, true, '2 matches'],
    ['cat', false, false, '5 matches'],
    ['cat', true, false, '4 matches'],
    ['CAT FOOD', false, true, '1 match'],
    ['mat. A', false, false, 'Not found'],
    ['dog', false, true, 'Not found'],
    ['(', false, true, 'Not found'],
    ['', false, true, ''],
  ];
  const got = [];
  for (const [text, matchCase, wholeWord, want] of rows) {
    await page.setChecked('#fCase', matchCase);
    await page.setChecked('#fWord', wholeWord);
    await search(page, text);
    got.push([text, matchCase, wholeWord, await note(page)]);
    if (want.endsWith('matches') || want.endsWith('match')) assert.equal(await marked(page), parseInt(want, 10), 'every match is marked: ' + text);
  }
  assert.deepEqual(got, rows);
  assert.equal(await state(page), 'Saved', 'searching changes nothing');
  await context.close();
});

test('Find next selects each match in turn, from the caret, and wraps round; Escape closes and clears the marks', async () => {
  const { context, page } = await openDocument(profiles, { html: ANIMALS });
  await selectText(page, 'category', { caret: 'start' });
  await page.keyboard.press('Control+f');
  await search(page, 'cat');
  const seen = [];
  for (let i = 0; i < 4; i++) {
    await page.press('#fFind', 'Enter');
    seen.push(await current(page));
  }
  assert.deepEqual(seen, ['Cat in Cat food', 'cat in one cat', 'cat in The cat sat on the mat.', 'Cat in Cat food']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fFind', 'Enter keeps the focus in the search box');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#find').isVisible(), false);
  assert.equal(await marked(page), 0);
  assert.equal(await note(page), '');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'ed');
  assert.equal(await selected(page), 'Cat', 'the last match stays selected in the text');
  await context.close();
});

test('selected text becomes the search; a phrase across bold is found and Replace takes it, Replace all does not', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p><b>brave</b> new world</p><p>a brave new start</p>' });
  await selectText(page, 'brave new', { nth: 0 });
  await page.click('#bFind');
  assert.equal(await page.inputValue('#fFind'), 'brave new');
  assert.equal(await note(page), '2 matches');
  await page.fill('#fRep', 'bold');
  await page.click('#fAll');
  assert.equal(await note(page), 'Replaced 1');
  assert.equal(await edHtml(page), '<p><b>brave</b> new world</p><p>a bold start</p>', 'the match over two text nodes stays');
  assert.equal(await marked(page), 0, 'Replace all removes the marks');

  await page.click('#fNext');
  assert.equal(await current(page), 'brave new in brave');
  await page.click('#fOne');
  assert.equal(await edHtml(page), '<p><span style="font-weight: 700;">bold</span> world</p><p>a bold start</p>');
  assert.equal(await note(page), 'Not found', 'Replace goes on to the next match, and there is none');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+z');
  assert.equal(await edHtml(page), '<p><b>brave</b> new world</p><p>a bold start</p>', 'Undo takes the one replacement back');
  await context.close();
});

test('Enter in the replace box replaces the match and goes to the next one', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>red, red and red</p>' });
  await page.keyboard.press('Control+h');
  await search(page, 'red');
  await page.press('#fFind', 'Enter');
  await page.fill('#fRep', 'blue');
  await page.press('#fRep', 'Enter');
  await page.press('#fRep', 'Enter');
  assert.equal(await edHtml(page), '<p>blue, blue and red</p>');
  assert.equal(await current(page), 'red in blue, blue and red');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fRep');
  await context.close();
});

test('Replace all changes every match outside picture blocks, saves and reads back; no match leaves the document clean', async () => {
  const { context, page } = await openDocument(profiles, { html: ANIMALS });
  await page.keyboard.press('Control+h');
  await search(page, 'dog');
  await page.fill('#fRep', 'x');
  await page.click('#fAll');
  assert.equal(await note(page), 'Not found');
  assert.equal(await state(page), 'Saved');

  await search(page, 'cat');
  await page.fill('#fRep', 'dog');
  await page.click('#fAll');
  assert.equal(await note(page), 'Replaced 3');
  await page.waitForTimeout(300);
  assert.equal(await note(page), 'Replaced 3', 'the replacement is not taken for a change to search again');
  assert.equal(await state(page), 'Unsaved changes');
  const want = '<p>The dog sat on the mat.</p><p>A category of cats.</p><ul><li>dog food</li></ul>' +
    '<table><tbody><tr><td><p>one dog</p></td></tr></tbody></table>' +
    '<div class="keep" contenteditable="false" style="text-align:left"><div>cat caption</div></div>';
  assert.equal(await edHtml(page), want);
  const { reopened } = await saveAndReload(page);
  assert.equal(reopened, want);
  await context.close();
});

test('typing in the document while the bar is open marks the matches again', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>one fish</p>' });
  await page.keyboard.press('Control+h');
  await search(page, 'fish');
  assert.equal(await note(page), '1 match');
  await selectText(page, 'fish', { caret: 'end' });
  await page.keyboard.type(' two fish');
  await page.waitForTimeout(300);
  assert.equal(await note(page), '2 matches');
  assert.equal(await marked(page), 2);
  await context.close();
});

test('an address with find opens the bar on the words, goes to the first match and forgets the words', async () => {
  const { context, page } = await profiles.fresh('/doc/js/store.js');
  await putRecords(page, [{ id: 'dfind', name: 'Found', created: 1, updated: 1, html: '<p>Nothing here.</p><p>The river runs; the river turns.</p>' }]);
  await page.goto(profiles.base + '/doc/editor.html?id=dfind&find=' + encodeURIComponent('river'));
  await ready(page);
  await page.waitForFunction(() => !document.getElementById('find').hidden);
  assert.equal(await page.inputValue('#fFind'), 'river');
  assert.equal(await note(page), '2 matches');
  assert.equal(await current(page), 'river in The river runs; the river turns.');
  assert.equal(await page.evaluate(() => CSS.highlights.get('zq-find-current').values().next().value.startOffset), 4);
  assert.equal(new URL(page.url()).searchParams.has('find'), false);
  assert.equal(await state(page), 'Saved');
  await context.close();
});
