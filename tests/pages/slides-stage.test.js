'use strict';
// The presentation editor's stage worked with the mouse and keyboard: inserting shapes, moving with
// snapping and its guide, resizing from a corner with and without Shift, rotating, stacking order, the
// element clipboard, nudging, deleting, pictures, each step undone in turn; the selection frame; slides
// dragged in the thumbnail list; speaker notes; themes.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, deckOf, editDeck, stagePoint, handlePoint, dragBy, element, saved, record, toastSays, titles, pngOf, textBox } =
  require('./slides-kit.js');

let profiles;
before(async () => { profiles = await startProfiles(); });
after(() => profiles && profiles.close());

const blankDeck = (name) => ({ name, w: 960, h: 540, theme: deckOf('x', []).theme, slides: [{ id: 's0', bg: null, bgImage: null, els: [] }] });

async function addShape(page, kind) {
  await page.click('#bShape');
  await page.click('.shape-pick[data-kind="' + kind + '"]');
  return element(page);
}

const near = (a, b, what) => assert.ok(Math.abs(a - b) <= 0.25, what + ': ' + a + ' is not ' + b);
const els = (page) => page.evaluate(() => ZQSlides.deck.slides[ZQSlides.cur].els.map((e) => e.id));

test('a shape is inserted, moved, snapped to the slide centre with a guide, resized, rotated and brought to front; undo takes each back', async () => {
  const { context, page } = await editDeck(profiles, blankDeck('Shapes'));
  const states = [];
  const remember = async () => states.push(await page.evaluate(() => JSON.stringify(ZQSlides.deck.slides[0].els)));

  const rect = await addShape(page, 'rect');
  assert.deepEqual([rect.kind, rect.x, rect.y, rect.w, rect.h, rect.fill], ['rect', 380, 210, 200, 120, 'accent'], 'centred, accent-filled');
  assert.equal(await page.locator('.selframe .sel-h').count(), 9, 'eight resize handles and the rotation handle');
  await remember();

  // A plain move: 200 units left, 100 down (no line of the slide near any edge or the middle).
  const start = await stagePoint(page, 480, 270);
  await dragBy(page, start, -200 * start.scale, 100 * start.scale);
  let el = await element(page);
  near(el.x, 180, 'x');
  near(el.y, 310, 'y');
  assert.equal(await page.locator('.guide').count(), 0, 'no guide after the drag');
  await remember();

  // Left edge 3 units right of the slide's centre line: it snaps there, a vertical guide shows while dragging.
  const grip = await stagePoint(page, 280, 370);
  let guides = null;
  await dragBy(page, grip, 303 * start.scale, 0, {
    during: async () => { guides = await page.locator('.guide.v').evaluateAll((g) => g.map((n) => n.style.left)); },
  });
  el = await element(page);
  assert.equal(el.x, 480, 'snapped to the centre line');
  assert.deepEqual(guides, ['480px']);
  await remember();

  // With Alt held the same drag does not snap.
  const again = await stagePoint(page, 580, 370);
  await dragBy(page, again, -303 * start.scale, 0, { keys: ['Alt'] });
  await dragBy(page, await stagePoint(page, 277, 370), 306 * start.scale, 0, { keys: ['Alt'] });
  el = await element(page);
  near(el.x, 483, 'Alt turns snapping off');
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+z');
  assert.equal((await element(page, rect.id)).x, 480);

  // A corner with Shift keeps the ratio (the side that changed more leads); without it, it does not.
  const inside = await stagePoint(page, 490, 380);
  await page.mouse.click(inside.x, inside.y);
  await dragBy(page, await handlePoint(page, 'se'), 100 * start.scale, 10 * start.scale, { keys: ['Shift'] });
  el = await element(page);
  near(el.w, 300, 'w');
  near(el.h, 180, 'h with the ratio kept');
  await remember();
  await dragBy(page, await handlePoint(page, 'nw'), -50 * start.scale, 20 * start.scale);
  el = await element(page);
  near(el.w, 350, 'w from the west side');
  near(el.h, 160, 'h, the ratio not kept');
  near(el.x, 430, 'the east side stays');
  near(el.y, 330, 'the south side stays');
  await remember();

  // Rotation: 92° rounds to the right angle, 95° stays, 97° with Shift goes to the nearest 15°.
  for (const [deg, shift, want] of [[92, false, 90], [95, false, 95], [97, true, 90]]) {
    const now = await element(page);
    const c = await stagePoint(page, now.x + now.w / 2, now.y + now.h / 2);
    const a = (deg - 90) * Math.PI / 180;
    const h = await handlePoint(page, 'rot');
    await dragBy(page, h, c.x + 150 * Math.cos(a) - h.x, c.y + 150 * Math.sin(a) - h.y, { keys: shift ? ['Shift'] : [] });
    assert.equal((await element(page)).rot, want, deg + '° ' + (shift ? 'with' : 'without') + ' Shift');
    await remember();
  }
  const shot = await page.locator('#stageBox').screenshot({ path: 'test-results/slides-rotated-selected.png' });
  assert.ok(shot.length > 1000);
  assert.equal(await page.locator('.selframe').evaluate((f) => f.style.transform), 'rotate(90deg)', 'the frame turns with it');

  // A second shape is on top; the first is brought to front from the inspector.
  const oval = await addShape(page, 'ellipse');
  assert.deepEqual(await els(page), [rect.id, oval.id]);
  await remember();
  const clear = await stagePoint(page, 650, 500);  // inside the turned rectangle, clear of the oval
  await page.mouse.click(clear.x, clear.y);
  assert.equal(await page.evaluate(() => ZQSlides.selId), rect.id);
  await page.click('#inspector [data-act="toFront"]');
  assert.deepEqual(await els(page), [oval.id, rect.id]);
  await remember();

  // Each undo takes one step back, in order.
  for (let i = states.length - 2; i >= 0; i--) {
    await page.keyboard.press('Control+z');
    assert.equal(await page.evaluate(() => JSON.stringify(ZQSlides.deck.slides[0].els)), states[i], 'undo to state ' + i);
  }
  await page.keyboard.press('Control+z');
  assert.deepEqual(await els(page), [], 'back to the empty slide');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the element clipboard: three pastes cascade 16 units apart; nudges move 1 and 10 units, one undo each; Delete and Esc', async () => {
  const { context, page } = await editDeck(profiles, blankDeck('Clip'));
  const star = await addShape(page, 'star5');
  await page.keyboard.press('Control+c');
  for (let i = 0; i < 3; i++) await page.keyboard.press('Control+v');
  const all = await page.evaluate(() => ZQSlides.deck.slides[0].els.map((e) => [e.kind, e.x, e.y]));
  assert.deepEqual(all, [['star5', 380, 210], ['star5', 396, 226], ['star5', 412, 242], ['star5', 428, 258]]);
  assert.equal(new Set(await els(page)).size, 4, 'each copy has its own id');
  assert.equal((await element(page)).x, 428, 'the last paste is selected');

  await page.keyboard.press('Shift+ArrowRight');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual([(await element(page)).x, (await element(page)).y], [438, 260]);
  await page.keyboard.press('Control+z');
  assert.equal((await element(page, (await els(page))[3])).y, 259, 'one press undone');
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+z');
  assert.equal((await element(page, (await els(page))[3])).x, 428);

  const corner = await stagePoint(page, 390, 215);  // the original's corner, clear of the copies
  await page.mouse.click(corner.x, corner.y);
  assert.equal(await page.evaluate(() => ZQSlides.selId), star.id);
  await page.keyboard.press('Control+x');
  assert.equal((await els(page)).length, 3, 'cut takes it away');
  await page.keyboard.press('Control+v');
  assert.deepEqual((await element(page)).x, 396, 'and pastes it back 16 units on');
  await page.keyboard.press('Control+d');
  assert.deepEqual([(await element(page)).x, (await els(page)).length], [412, 5], 'Ctrl+D duplicates 16 units on');
  await page.keyboard.press('Delete');
  assert.equal((await els(page)).length, 4);
  assert.equal(await page.evaluate(() => ZQSlides.selId), null);
  const left = await stagePoint(page, 400, 230);
  await page.mouse.click(left.x, left.y);
  assert.equal(await page.locator('.selframe').count(), 1);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.selframe').count(), 0, 'Esc deselects');
  assert.equal(await page.locator('.ins-hd b').textContent(), 'Slide 1', 'the slide panel is back');

  // Text copied elsewhere (not our element's) becomes a text box, a paragraph a line.
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'From a mail\r\nsecond line');
    document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  const pasted = await element(page);
  assert.deepEqual([pasted.txBox, pasted.html], [true, '<div class="p">From a mail</div><div class="p">second line</div>']);
  await context.close();
});

test('lines get end handles: Shift keeps a dragged end on 45°; a short drag on a selected text box starts typing', async () => {
  const deck = blankDeck('Lines');
  deck.slides[0].els.push(textBox('tb', '<div class="p">Words</div>', { x: 100, y: 60, w: 300, h: 60 }));
  const { context, page } = await editDeck(profiles, deck);
  const line = await addShape(page, 'line');
  assert.deepEqual([line.x, line.y, line.w, line.h], [360, 270, 240, 0]);
  assert.deepEqual(await page.locator('.selframe .sel-h').evaluateAll((hs) => hs.map((h) => h.getAttribute('data-h'))), ['a', 'b']);
  const s = (await stagePoint(page, 0, 0)).scale;
  await dragBy(page, await handlePoint(page, 'b'), -100 * s, 130 * s, { keys: ['Shift'] });
  const el = await element(page);
  // From (360, 270) to about (500, 400): the nearest 45° keeps the length along the diagonal.
  const len = Math.hypot(140, 130);
  near(el.w, Math.round(len / Math.SQRT2 * 10) / 10, 'w');
  near(el.h, Math.round(len / Math.SQRT2 * 10) / 10, 'h');
  assert.equal(!!el.flipH || !!el.flipV, false, 'start stays top left');
  await dragBy(page, await handlePoint(page, 'a'), 300 * s, 0);
  assert.equal((await element(page)).flipH, true, 'the start now lies right of the end');

  const box = await stagePoint(page, 200, 90);
  await page.mouse.click(box.x, box.y);
  assert.equal(await page.evaluate(() => ZQSlides.typingId()), null, 'the first press selects');
  await dragBy(page, box, 2, 0, { steps: 2 });
  assert.equal(await page.evaluate(() => ZQSlides.typingId()), 'tb', 'a 2-pixel drag is a second tap: typing');
  assert.equal((await element(page, 'tb')).x, 100, 'and did not move it');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => [ZQSlides.typingId(), ZQSlides.selId].join()), ',tb', 'Esc stops typing, the box stays selected');
  await page.keyboard.press('Control+z');
  assert.equal((await element(page, line.id)).flipH, undefined, 'typing nothing left no undo step behind');
  await context.close();
});

test('pictures: chosen, not-a-picture refused, corner resize keeps proportions unless Shift, Original proportions, Set as background', async () => {
  const { context, page } = await editDeck(profiles, blankDeck('Pictures'));
  const png = pngOf(400, 200, (x) => [x % 256, 90, 160]);
  await page.setInputFiles('#picIn', { name: 'wide.png', mimeType: 'image/png', buffer: png });
  await page.waitForFunction(() => ZQSlides.selected() && ZQSlides.selected().type === 'image');
  let pic = await element(page);
  // k = min(1, 576 / 400, 324 / 200) = 1: its own size, centred.
  assert.deepEqual([pic.x, pic.y, pic.w, pic.h], [280, 170, 400, 200]);
  assert.equal(await page.locator('.ins-hd b').textContent(), 'Picture');

  await page.setInputFiles('#picIn', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
  assert.equal(await toastSays(page, 'That file is not a picture.'), 'That file is not a picture.');

  const s = (await stagePoint(page, 0, 0)).scale;
  await dragBy(page, await handlePoint(page, 'se'), 100 * s, 0);
  pic = await element(page);
  near(pic.w, 500, 'w');
  near(pic.h, 250, 'a picture keeps its proportions');
  await dragBy(page, await handlePoint(page, 'se'), 0, 50 * s, { keys: ['Shift'] });
  pic = await element(page);
  near(pic.w, 500, 'w with Shift');
  near(pic.h, 300, 'with Shift it does not');
  await page.click('#inspector [data-act="natSize"]');
  await page.waitForFunction(() => ZQSlides.selected().h === 250);
  await page.click('#inspector [data-act="imgBg"]');
  const slide = await page.evaluate(() => ZQSlides.deck.slides[0]);
  assert.deepEqual([slide.els.length, slide.bgImage], [0, pic.src], 'the picture became the background');

  // From outside: a picture pasted, a picture dropped, anything else dropped is refused with a pointer.
  const outside = (kind, name, type, b64) => page.evaluate(([kind, name, type, b64]) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], name, { type }));
    if (kind === 'paste') document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    else document.getElementById('stageBox').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [kind, name, type, b64]);
  const small = pngOf(120, 80, () => [200, 40, 40]).toString('base64');
  await outside('paste', 'clip.png', 'image/png', small);
  await page.waitForFunction(() => ZQSlides.deck.slides[0].els.length === 1);
  assert.deepEqual(await page.evaluate(() => { const e = ZQSlides.selected(); return [e.type, e.w, e.h]; }), ['image', 120, 80]);
  await outside('drop', 'drop.png', 'image/png', small);
  await page.waitForFunction(() => ZQSlides.deck.slides[0].els.length === 2);
  await outside('drop', 'talk.pptx', 'application/vnd.openxmlformats-officedocument.presentationml.presentation', 'UEsDBA==');
  assert.equal(await toastSays(page, 'To open a .pptx, go back to your presentations and choose Open a file.'),
    'To open a .pptx, go back to your presentations and choose Open a file.');
  assert.equal(await page.evaluate(() => ZQSlides.deck.slides[0].els.length), 2);
  await context.close();
});

test('slides dragged in the list move there; speaker notes are typed, kept per slide and stored; a theme is chosen and undone', async () => {
  const { context, page, id } = await editDeck(profiles, deckOf('Order', ['A', 'B', 'C', 'D']));
  const thumb = (i) => page.locator('#thumbs .thumb').nth(i).boundingBox();
  const first = await thumb(0);
  const last = await thumb(3);
  await dragBy(page, { x: first.x + first.width / 2, y: first.y + 20 }, 0, last.y + last.height * 0.75 - first.y - 20, {
    during: async () => assert.equal(await page.locator('.thumb.drop-after').count(), 1, 'a line after the last thumbnail'),
  });
  assert.deepEqual(await titles(page), ['B', 'C', 'D', 'A']);
  assert.equal(await page.evaluate(() => ZQSlides.cur), 3, 'the moved slide is current');
  const third = await thumb(2);
  const top = await thumb(0);
  await dragBy(page, { x: third.x + third.width / 2, y: third.y + 20 }, 0, top.y + 5 - third.y - 20);
  assert.deepEqual(await titles(page), ['D', 'B', 'C', 'A']);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await titles(page), ['B', 'C', 'D', 'A']);

  await page.locator('#thumbs .thumb').nth(1).click();
  await page.click('#notes');
  await page.keyboard.type('Say hello');
  await page.keyboard.press('Enter');
  await page.keyboard.type('then go');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), '', 'Esc leaves the notes');
  await page.keyboard.press('PageDown');
  assert.equal(await page.inputValue('#notes'), '', 'the next slide has none');
  await page.keyboard.press('PageUp');
  assert.equal(await page.inputValue('#notes'), 'Say hello\nthen go');
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => 'notes' in ZQSlides.deck.slides[1]), false, 'one undo takes the whole typing back');
  await page.keyboard.press('Control+y');
  await saved(page);
  assert.equal((await record(page, 'decks', id)).deck.slides[1].notes, 'Say hello\nthen go');

  await page.click('#bNotes');
  assert.equal(await page.locator('#notesPane').isVisible(), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('zqNotesOpen')), '0');
  await page.reload();
  await page.waitForFunction(() => window.ZQSlides && ZQSlides.deck);
  assert.equal(await page.locator('#notesPane').isVisible(), false, 'the choice is kept');
  await page.click('#bNotes');

  await page.click('.theme-card[data-theme="ember"]');
  assert.equal(await page.evaluate(() => ZQSlides.deck.theme.key), 'ember');
  assert.equal(await page.locator('#stageSlide').evaluate((n) => n.style.backgroundColor), 'rgb(42, 27, 23)');
  assert.equal(await page.locator('.theme-card.on').getAttribute('data-theme'), 'ember');
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => ZQSlides.deck.theme.key), 'harbor');
  await page.screenshot({ path: 'test-results/slides-inspector-slide.png' });
  await context.close();
});

test('photographs: a turned shape selected with its handles, and the inspector beside it', async () => {
  const deck = blankDeck('Look');
  deck.slides[0].els.push(
    textBox('title', '<div class="p">Quarterly plan</div>', { x: 60, y: 30, w: 840, h: 70, size: 40, role: 'title' }),
    { id: 'turned', type: 'shape', kind: 'roundRect', x: 330, y: 200, w: 300, h: 160, rot: 30, fill: 'accent', stroke: '#14213D', strokeW: 2,
      html: '<div class="p" style="text-align: center;">Turned 30°</div>', role: null, font: null, size: 24, color: 'white', bold: true,
      italic: false, underline: false, align: 'ctr', valign: 'ctr', lineH: 1.2, hint: '' });
  const { context, page } = await editDeck(profiles, deck);
  const at = await stagePoint(page, 480, 280);
  await page.mouse.click(at.x, at.y);
  assert.equal(await page.locator('.selframe').evaluate((f) => f.style.transform), 'rotate(30deg)');
  // The rotation handle sits above the turned top edge: up and to the right of the middle on screen.
  const rot = await handlePoint(page, 'rot');
  assert.ok(rot.x > at.x && rot.y < at.y, 'the rotation handle turns with the frame');
  assert.equal(await page.locator('#inspector .ins-hd b').textContent(), 'Rounded rectangle');
  assert.equal(await page.locator('#inspector [data-k="rot"]').inputValue(), '30');
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: 'test-results/slides-selected-turned.png' });
  await page.locator('#inspector').screenshot({ path: 'test-results/slides-inspector-shape.png' });
  await context.close();
});

test('a deck from a file: the slide panel offers its layouts and moves the slide onto one; a built-in theme detaches it, and Ctrl+Z brings the file back', async () => {
  const ph = (type, typeAttr, idx, box) => ({ type, typeAttr, idx, box, inh: { lv: [{ size: 32 }], anchor: 't', lineH: 1.2 }, hint: 'Click to add text' });
  const deck = deckOf('From file', []);
  Object.assign(deck, {
    source: 'srcgone', sourceName: 'talk.pptx', layoutOrder: ['l1', 'l2'],
    layouts: {
      l1: { path: 'l1', name: 'Title and Content', master: 'm1', bg: '#F0F0F0', phs: [ph('title', 'title', null, { x: 40, y: 20, w: 880, h: 90 }), ph('body', null, '1', { x: 40, y: 130, w: 880, h: 380 })],
        els: [{ id: 'bar', type: 'shape', kind: 'rect', x: 0, y: 520, w: 960, h: 20, rot: 0, fill: '#336699', stroke: null, strokeW: 0, html: null }] },
      l2: { path: 'l2', name: 'Title Only', master: 'm1', bg: '#F0F0F0', phs: [ph('title', 'title', null, { x: 100, y: 200, w: 760, h: 120 })], els: [] },
    },
  });
  deck.slides = [{ id: 's1', bg: null, bgImage: null, layout: 'l1', orig: 'ppt/slides/slide1.xml', hideMaster: false, els: [
    textBox('t', '<div class="p">Kept title</div>', { x: 40, y: 20, w: 880, h: 90, ph: { type: 'title', idx: null }, phBox: { x: 40, y: 20, w: 880, h: 90 }, phLayout: 'l1', txBox: false }),
  ] }];
  const { context, page } = await editDeck(profiles, deck);
  assert.deepEqual(await page.locator('#inspector [data-k="layout"] option').allTextContents(), ['Title and Content', 'Title Only']);
  assert.match(await page.locator('#inspector').textContent(), /Master slides and layouts come from talk\.pptx\. They are kept when you download/);
  assert.equal(await page.locator('#stageSlide .el.decor').count(), 1, 'the layout\u2019s own bar is drawn');
  await page.click('#inspector [data-act="toggleMaster"]');
  assert.equal(await page.locator('#stageSlide .el.decor').count(), 0);
  assert.equal(await page.locator('#inspector [data-act="toggleMaster"]').textContent(), 'Background graphics hidden');

  await page.selectOption('#inspector [data-k="layout"]', 'l2');
  const moved = await page.evaluate(() => { const s = ZQSlides.deck.slides[0]; return [s.layout, s.els.map((e) => [e.x, e.y, e.w, e.h, e.phLayout])]; });
  assert.deepEqual(moved, ['l2', [[100, 200, 760, 120, 'l2']]], 'the title moves into the new layout\u2019s title box');

  await page.click('.theme-card[data-theme="slate"]');
  assert.equal(await toastSays(page, 'Switched to a built-in theme. Ctrl+Z brings back the file\u2019s masters.'),
    'Switched to a built-in theme. Ctrl+Z brings back the file\u2019s masters.');
  const detached = await page.evaluate(() => [ZQSlides.deck.theme.key, 'layouts' in ZQSlides.deck, 'source' in ZQSlides.deck, ZQSlides.deck.slides[0].els[0].ph]);
  assert.deepEqual(detached, ['slate', false, false, undefined]);
  assert.equal(await page.locator('#inspector h3').first().textContent(), 'Background', 'no layout section any more');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await page.evaluate(() => [ZQSlides.deck.sourceName, ZQSlides.deck.slides[0].layout]), ['talk.pptx', 'l2']);
  await context.close();
});

test('several at once: Shift+click and a marquee select them; they move, nudge and go together, each step one undo', async () => {
  const deck = blankDeck('Many');
  const sq = (id, x, y) => ({ id, type: 'shape', kind: 'rect', x, y, w: 100, h: 80, rot: 0, fill: 'accent', stroke: null, strokeW: 0, html: null });
  deck.slides[0].els.push(sq('a', 100, 100), sq('b', 300, 100), sq('c', 500, 300));
  const { context, page } = await editDeck(profiles, deck);
  const click = async (x, y, shift) => {
    const p = await stagePoint(page, x, y);
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.click(p.x, p.y);
    if (shift) await page.keyboard.up('Shift');
  };
  const boxes = () => page.evaluate(() => ZQSlides.deck.slides[0].els.map((e) => [e.id, e.x, e.y]));
  await click(150, 140);
  await click(350, 140, true);
  assert.deepEqual(await page.evaluate(() => ZQSlides.selectedIds()), ['a', 'b']);
  assert.equal(await page.locator('.selframe.also').count(), 1, 'the second one is outlined, the first keeps the handles');
  const s = (await stagePoint(page, 0, 0)).scale;
  await dragBy(page, await stagePoint(page, 350, 140), 0, 100 * s);
  let now = await boxes();
  near(now[0][2], 200, 'a moved with b');
  near(now[1][2], 200, 'b moved');
  assert.equal(now[2][2], 300, 'c stays');
  await page.keyboard.press('ArrowLeft');
  now = await boxes();
  assert.deepEqual([now[0][1], now[1][1]], [99, 299], 'a nudge moves both');

  // A marquee around b and c from an empty spot.
  const from = await stagePoint(page, 280, 180);
  await dragBy(page, from, 360 * s, 220 * s);
  assert.deepEqual(await page.evaluate(() => ZQSlides.selectedIds()), ['b', 'c'], 'wholly inside the marquee, in stacking order');
  assert.equal(await page.locator('.marquee').count(), 0);
  await page.keyboard.press('Delete');
  assert.deepEqual((await boxes()).map((b) => b[0]), ['a']);
  await page.keyboard.press('Control+z');
  assert.deepEqual((await boxes()).map((b) => b[0]), ['a', 'b', 'c']);
  await page.keyboard.press('Control+z');
  near((await boxes())[1][1], 300, 'the nudge undone');
  await page.keyboard.press('Control+z');
  near((await boxes())[1][2], 100, 'the move undone');
  await context.close();
});
