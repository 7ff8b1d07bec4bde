'use strict';
// The document toolbar and keyboard worked as a person does: each command's effect on the saved HTML,
// undone in one step where the engine keeps it in its history; font sizes at a caret and over a
// selection; the toolbar following the caret; the shortcuts dialog.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, openDocument, state } = require('./doc-kit.js');
const { edHtml, setDoc, selectText, saveAndReload, shotPath } = require('./doc-edit-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const BASE = '<p>Hello brave world</p><p>Second line</p>';
const click = (sel) => (p) => p.click(sel);
const key = (k) => (p) => p.keyboard.press(k);
const choose = (sel, value) => (p) => p.selectOption(sel, value);
const pickColour = (sel, value) => (p) => p.locator(sel).fill(value);

// Each row: the document, what is selected (a word, or the caret after it), what the person does, the
// saved HTML afterwards, and whether Ctrl+Z takes it back in one step (the engine's own history).
const CASES = [
  { name: 'bold button', select: 'brave', run: click('[data-cmd="bold"]'),
    want: '<p>Hello <span style="font-weight: bold;">brave</span> world</p><p>Second line</p>', undo: true },
  { name: 'italic Ctrl+I', select: 'brave', run: key('Control+i'),
    want: '<p>Hello <span style="font-style: italic;">brave</span> world</p><p>Second line</p>', undo: true },
  { name: 'underline Ctrl+U', select: 'brave', run: key('Control+u'),
    want: '<p>Hello <span style="text-decoration-line: underline;">brave</span> world</p><p>Second line</p>', undo: true },
  { name: 'strikethrough Alt+Shift+5', select: 'brave', run: key('Alt+Shift+Digit5'),
    want: '<p>Hello <span style="text-decoration-line: line-through;">brave</span> world</p><p>Second line</p>', undo: true },
  { name: 'superscript Ctrl+Shift+=', select: 'brave', run: key('Control+Shift+Equal'),
    want: '<p>Hello <span style="vertical-align: super;">brave</span> world</p><p>Second line</p>', undo: true },
  { name: 'subscript button', select: 'brave', run: click('[data-cmd="subscript"]'),
    want: '<p>Hello <span style="vertical-align: sub;">brave</span> world</p><p>Second line</p>', undo: true },
  { name: 'text colour', select: 'brave', run: pickColour('#fg', '#1f6fd0'),
    want: '<p>Hello <span style="color: rgb(31, 111, 208);">brave</span> world</p><p>Second line</p>', undo: true },
  { name: 'highlight', select: 'brave', run: pickColour('#bg', '#ffff00'),
    want: '<p>Hello <span style="background-color: rgb(255, 255, 0);">brave</span> world</p><p>Second line</p>', undo: true },
  { name: 'font list', select: 'brave', run: choose('#fontSel', 'Georgia'),
    want: '<p>Hello <span style="font-family: Georgia;">brave</span> world</p><p>Second line</p>', undo: true },
  { name: 'size list over a selection', select: 'brave', run: choose('#sizeSel', '18'),
    want: '<p>Hello <span style="font-size: 18pt;">brave</span> world</p><p>Second line</p>' },
  { name: 'bigger', select: 'brave', run: click('#bGrow'),
    want: '<p>Hello <span style="font-size: 13pt;">brave</span> world</p><p>Second line</p>' },
  { name: 'smaller Ctrl+Shift+,', select: 'brave', run: key('Control+Shift+Comma'),
    want: '<p>Hello <span style="font-size: 11pt;">brave</span> world</p><p>Second line</p>' },
  { name: 'one point up Ctrl+]', doc: '<p>Hello <span style="font-size: 10.5pt">brave</span> world</p>', select: 'brave', run: key('Control+BracketRight'),
    want: '<p>Hello <span style="font-size: 11.5pt;">brave</span> world</p>' },
  { name: 'one point down Ctrl+[', select: 'brave', run: key('Control+BracketLeft'),
    want: '<p>Hello <span style="font-size: 11pt;">brave</span> world</p><p>Second line</p>' },
  { name: 'next size Ctrl+Shift+.', doc: '<p>Hello <span style="font-size: 36pt">brave</span> world</p>', select: 'brave', run: key('Control+Shift+Period'),
    want: '<p>Hello <span style="font-size: 36pt">brave</span> world</p>' },
  { name: 'clear formatting Ctrl+Space', doc: '<p>Hello <span style="font-weight: bold; color: rgb(200, 0, 0)">br<sup>av</sup>e</span> world</p>', select: 'br',
    run: async (p) => { await selectText(p, 'br'); await p.keyboard.press('Shift+End'); await p.keyboard.press('Control+Space'); },
    want: '<p>Hello brave world</p>' },
  { name: 'centre Ctrl+E', select: 'brave', run: key('Control+e'),
    want: '<p style="text-align: center;">Hello brave world</p><p>Second line</p>', undo: true },
  { name: 'align right button', select: 'brave', run: click('[data-cmd="justifyRight"]'),
    want: '<p style="text-align: right;">Hello brave world</p><p>Second line</p>', undo: true },
  { name: 'justify Ctrl+J', select: 'brave', run: key('Control+j'),
    want: '<p style="text-align: justify;">Hello brave world</p><p>Second line</p>', undo: true },
  { name: 'align left Ctrl+L on a centred paragraph', doc: '<p style="text-align: center;">Hello brave world</p>', select: 'brave', run: key('Control+l'),
    want: '<p style="text-align: left;">Hello brave world</p>', undo: true },
  { name: 'line spacing list', select: 'brave', run: choose('#lineSel', '1.5'),
    want: '<p style="line-height: 1.725;">Hello brave world</p><p>Second line</p>' },
  { name: 'line spacing 2.0 over two paragraphs Ctrl+2', select: 'brave',
    run: async (p) => { await p.keyboard.press('Shift+ArrowDown'); await p.keyboard.press('Control+2'); },
    want: '<p style="line-height: 2.3;">Hello brave world</p><p style="line-height: 2.3;">Second line</p>' },
  { name: 'line spacing 1.0 Ctrl+1', doc: '<p style="line-height: 2.3;">Hello brave world</p>', select: 'brave', run: key('Control+1'),
    want: '<p style="line-height: 1.15;">Hello brave world</p>' },
  { name: 'bullets Ctrl+Shift+L', select: 'brave', run: key('Control+Shift+l'),
    want: '<ul><li>Hello brave world</li></ul><p>Second line</p>', undo: true },
  { name: 'numbering button', select: 'brave', run: click('[data-cmd="insertOrderedList"]'),
    want: '<ol><li>Hello brave world</li></ol><p>Second line</p>', undo: true },
  { name: 'indent Ctrl+M', select: 'brave', run: key('Control+m'),
    want: '<p style="margin-left: 36pt;">Hello brave world</p><p>Second line</p>' },
  { name: 'indent button twice', select: 'brave', run: async (p) => { await p.click('#bIn'); await p.click('#bIn'); },
    want: '<p style="margin-left: 72pt;">Hello brave world</p><p>Second line</p>' },
  { name: 'outdent Ctrl+Shift+M', doc: '<p style="margin-left: 72pt;">Hello brave world</p>', select: 'brave', run: key('Control+Shift+m'),
    want: '<p style="margin-left: 36pt;">Hello brave world</p>' },
  { name: 'Shift+Tab on a paragraph without indent', select: 'brave', caret: 'end', run: key('Shift+Tab'), want: BASE },
  { name: 'Tab in a paragraph', select: 'brave', caret: 'end', run: key('Tab'),
    want: '<p>Hello brave<span style="white-space:pre">\t</span> world</p><p>Second line</p>', undo: true },
  { name: 'Tab and Shift+Tab in a list item', doc: '<ul><li>one</li><li>two</li></ul>', select: 'two', caret: 'end',
    run: key('Tab'), want: '<ul><li>one</li><ul><li>two</li></ul></ul>', undo: true },
  { name: 'page break Ctrl+Enter', select: 'world', caret: 'end', run: key('Control+Enter'),
    want: '<p>Hello brave world</p><hr class="pb" contenteditable="false"><p><br></p><p>Second line</p>', undo: true },
  { name: 'page break button on an empty paragraph replaces it', doc: '<p>Hello</p><p><br></p><p>Second line</p>', select: 'Hello',
    run: async (p) => { await p.keyboard.press('ArrowDown'); await p.click('#bBreak'); },
    want: '<p>Hello</p><hr class="pb" contenteditable="false"><p><br></p><p>Second line</p>', undo: true },
];

test('toolbar and keyboard commands give the expected HTML, and Undo takes back those in the engine history', async () => {
  const { context, page } = await openDocument(profiles, { html: BASE });
  const failures = [];
  for (const c of CASES) {
    const doc = c.doc || BASE;
    await setDoc(page, doc);
    await selectText(page, c.select, { caret: c.caret });
    await c.run(page);
    const got = await edHtml(page);
    if (got !== c.want) failures.push(`${c.name}:\n  got  ${got}\n  want ${c.want}`);
    if (c.undo) {
      await page.keyboard.press('Control+z');
      const back = await edHtml(page);
      if (back !== doc) failures.push(`${c.name}, undone:\n  got  ${back}\n  want ${doc}`);
    }
  }
  assert.deepEqual(failures, []);
  assert.equal(await state(page), 'Unsaved changes');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('Undo and Redo on the toolbar and Ctrl+Y walk the engine history', async () => {
  const { context, page } = await openDocument(profiles, { html: BASE });
  await selectText(page, 'brave');
  await page.keyboard.press('Control+b');
  const bold = await edHtml(page);
  await page.click('[data-cmd="undo"]');
  assert.equal(await edHtml(page), BASE);
  await page.click('[data-cmd="redo"]');
  assert.equal(await edHtml(page), bold);
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+y');
  assert.equal(await edHtml(page), bold);
  await context.close();
});

test('a size chosen at the caret goes to the text typed next, and an untyped caret holder stays only alone', async () => {
  const { context, page } = await openDocument(profiles, { html: BASE });
  await selectText(page, 'world', { caret: 'end' });
  await page.selectOption('#sizeSel', '20');
  await page.keyboard.type(' big');
  assert.equal(await edHtml(page), '<p>Hello brave world<span style="font-size: 20pt;"> big</span></p><p>Second line</p>');
  // A second size step at the same caret resizes the holder instead of nesting another one.
  await selectText(page, 'line', { caret: 'end' });
  await page.keyboard.press('Control+BracketRight');
  await page.keyboard.press('Control+BracketRight');
  assert.equal(await edHtml(page), '<p>Hello brave world<span style="font-size: 20pt;"> big</span></p><p>Second line<span style="font-size: 14pt;">\u200b</span></p>');
  // Leaving without typing: the holder is kept (it is alone in its text), and saved as it is.
  const { saved, reopened } = await saveAndReload(page);
  assert.equal(reopened, saved);
  await context.close();
});

test('the toolbar follows the caret: pressed buttons, the font and size lists, the base format at start', async () => {
  const html = '<p>Plain start</p><p><span style="font-weight: bold;">Bold words</span> and <span style="font-family: Garamond; font-size: 15pt">odd face</span></p>' +
    '<p style="text-align: center;"><span style="font-size: 17pt">centred</span></p>';
  const { context, page } = await openDocument(profiles, { html, fmt: { font: 'Verdana', size: 10.5 } });
  const lists = () => page.evaluate(() => ({
    font: document.getElementById('fontSel').value,
    size: document.getElementById('sizeSel').value,
    sizes: [...document.getElementById('sizeSel').options].map((o) => o.value).join(' '),
    on: [...document.querySelectorAll('#tools [data-cmd].on')].map((b) => b.getAttribute('data-cmd')),
  }));
  const settle = () => page.waitForTimeout(260);
  await settle();
  let now = await lists();
  assert.equal(now.font, 'Verdana');
  assert.equal(now.size, '10.5');
  assert.deepEqual(now.on, ['justifyLeft']);

  await selectText(page, 'Bold', { caret: 'end' });
  await settle();
  now = await lists();
  assert.deepEqual(now.on, ['bold', 'justifyLeft']);

  await selectText(page, 'odd', { caret: 'end' });
  await settle();
  now = await lists();
  assert.equal(now.font, 'Garamond', 'a face the list lacks is added');
  assert.equal(now.size, '15');
  assert.equal(now.sizes, '8 9 10 10.5 11 12 13 14 15 16 18 20 22 24 28 32 36');

  await selectText(page, 'centred', { caret: 'end' });
  await settle();
  now = await lists();
  assert.deepEqual(now.on, ['justifyCenter']);
  assert.equal(now.size, '17');
  assert.equal(now.sizes, '8 9 10 10.5 11 12 13 14 16 17 18 20 22 24 28 32 36', 'the added size is replaced, not added to');
  assert.ok(await page.evaluate(() => [...document.getElementById('fontSel').options].some((o) => o.value === 'Garamond')), 'an added face stays');
  await context.close();
});

test('pressing a toolbar button leaves the selection in the text; a list choice puts it back', async () => {
  const { context, page } = await openDocument(profiles, { html: BASE });
  await selectText(page, 'brave');
  await page.click('[data-cmd="italic"]');
  await page.click('[data-cmd="bold"]');
  assert.equal(await page.evaluate(() => getSelection().toString()), 'brave');
  // The list takes the focus; the choice still goes to the words selected before.
  await page.focus('#fontSel');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fontSel');
  await page.selectOption('#fontSel', 'Courier New');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'ed');
  assert.match(await edHtml(page), /font-family: &quot;Courier New&quot;;">brave</);
  await context.close();
});

test('the shortcuts dialog opens with F1 and the footer link, and closes with Escape, F1, its button and the background', async () => {
  const { context, page } = await openDocument(profiles, { html: BASE });
  const shown = () => page.locator('#help').isVisible();
  await page.keyboard.press('F1');
  assert.equal(await shown(), true);
  assert.equal(await page.locator('#helpTitle').textContent(), 'Keyboard shortcuts');
  const rows = await page.locator('#help tr').evaluateAll((trs) => trs.map((tr) => tr.querySelector('kbd').textContent + ' = ' + tr.querySelector('td').textContent));
  assert.equal(rows.length, 19);
  assert.equal(rows[0], '⌘S = Save');
  assert.equal(rows[18], 'Esc = Close this / the find bar');
  await page.keyboard.press('Escape');
  assert.equal(await shown(), false);
  await page.click('#keysLink');
  assert.equal(await shown(), true);
  await page.keyboard.press('F1');
  assert.equal(await shown(), false);
  await page.click('#keysLink');
  await page.click('#helpClose');
  assert.equal(await shown(), false);
  await page.click('#keysLink');
  await page.mouse.click(8, 450);
  assert.equal(await shown(), false);
  assert.equal(await state(page), 'Saved', 'looking at the shortcuts changes nothing');
  await context.close();
});

test('screenshot of the toolbar', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p><span style="font-weight: bold;">Bold</span> text</p>', fmt: { font: 'Calibri', size: 11 } });
  await selectText(page, 'Bold', { caret: 'end' });
  await page.waitForTimeout(260);
  const tools = page.locator('#tools');
  await tools.screenshot({ path: shotPath('toolbar.png') });
  // Every control sits on the one row, inside the window.
  const boxes = await page.locator('#tools > *').evaluateAll((els) => els.map((el) => el.getBoundingClientRect()).map((r) => [r.top, r.bottom, r.right]));
  const bar = await tools.boundingBox();
  for (const [top, bottom, right] of boxes) {
    assert.ok(top >= bar.y && bottom <= bar.y + bar.height && right <= bar.x + bar.width + 0.5, 'a control outside the bar');
  }
  await context.close();
});
