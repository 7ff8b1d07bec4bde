'use strict';
// The presentation editor page: making a deck and adding slides, slide operations with undo, the save
// state line, Save, autosave, recovery drafts, the leave check, the More menu, the shell's hooks and
// commands, a store that fails, and stored records that are missing, damaged or odd.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, readStore, deckOf, listRecord, ready, openEditor, state, toastSays, record, titles } = require('./slides-kit.js');

let profiles;
before(async () => { profiles = await startProfiles(); });
after(() => profiles && profiles.close());

// A fresh profile with the given presentations stored, on the list page (or, with `clock`, with its clock
// under the test's hand before any page runs).
async function profileWith(items, { kv = [], clock = false, setup } = {}) {
  const { context, page } = await profiles.fresh(null, async (c) => {
    await c.addInitScript(() => localStorage.setItem('zq-samples', '1'));
    if (setup) await setup(c);
  });
  if (clock) await page.clock.install();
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

async function editorWith(deck, opts = {}) {
  const id = opts.id || 'ddeck';
  const got = await profileWith([{ rec: listRecord(id, deck, opts.rec), deck, images: opts.images }], opts);
  await openEditor(got.page, profiles.base, id);
  return Object.assign(got, { id });
}

async function storedTitles(page, id) {
  const r = await record(page, 'decks', id);
  return r.deck.slides.map((s) => (s.els[0] && s.els[0].html ? s.els[0].html.replace(/<[^>]+>/g, '') : ''));
}

async function draft(page, id) {
  const r = await record(page, 'kv', 'draft:' + id);
  return r ? r.v : undefined;
}

async function choice(page, title) {
  await page.locator('.sheet .hd b', { hasText: title }).waitFor();
  return {
    text: await page.locator('.sheet .msg').textContent(),
    buttons: await page.locator('.sheet .ft button').allTextContents(),
  };
}

async function press(page, label) {
  await page.locator('.sheet .ft button', { hasText: new RegExp('^' + label + '$') }).click();
}

async function alertText(page) {
  await page.locator('.sheet .msg').waitFor();
  const text = await page.locator('.sheet .msg').textContent();
  await press(page, 'OK');
  return text;
}

const slideCount = (page) => page.evaluate(() => ZQSlides.deck.slides.length);
const current = (page) => page.evaluate(() => ZQSlides.cur);

test('a deck made from a theme takes new slides, is saved, and is the same after a reload and in the list', async () => {
  const { context, page } = await profileWith([]);
  await page.click('#bNew');
  await page.click('.theme-card[data-theme="field"]');
  await page.waitForURL(/editor\.html\?id=/);
  await ready(page);
  const id = new URL(page.url()).searchParams.get('id');
  assert.equal(await state(page), 'Saved');
  assert.equal(await page.locator('#docName').textContent(), await page.title());

  await page.keyboard.press('Control+m');
  assert.equal(await state(page), 'Unsaved changes');
  assert.equal(await page.locator('#state').getAttribute('class'), 'state dirty');
  await page.click('#bNewSlide');
  assert.deepEqual(await page.locator('.layout-pick span').allTextContents(),
    ['Title slide', 'Title and content', 'Section header', 'Two content', 'Title only', 'Blank']);
  assert.equal(await page.locator('.layout-pick .sbox').count(), 6, 'each with its preview');
  await page.click('.layout-pick:has-text("Section header")');
  assert.equal(await page.locator('.smenu').count(), 0, 'the menu closes');
  assert.deepEqual([await slideCount(page), await current(page)], [3, 2]);
  assert.equal(await page.locator('#thumbs .thumb').count(), 3);
  assert.equal(await page.locator('#thumbs .thumb.cur .tnum').textContent(), '3');
  assert.equal(await page.locator('.ins-hd').textContent(), 'Slide 33 / 3 · 960×540 pt');

  await page.click('#bSave');
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  assert.match(await state(page), /^Saved \d\d:\d\d/);
  const stored = await record(page, 'decks', id);
  assert.deepEqual(stored.deck.slides.map((s) => s.els.length), [2, 2, 3], 'title, content and section slides');
  assert.equal((await record(page, 'docs', id)).slides, 3);
  const before = await page.evaluate(() => JSON.stringify(ZQSlides.deck));

  await page.reload();
  await ready(page);
  assert.equal(await page.evaluate(() => JSON.stringify(ZQSlides.deck)), before);
  assert.equal(await state(page), 'Saved');
  await page.click('#bBack');
  await page.waitForURL(/\/slides\/index\.html/);
  await page.locator('#list .row .meta', { hasText: /^3 slides/ }).waitFor();
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('slide operations: duplicate, delete with its notice, move; undo and redo each; the keys move between slides', async () => {
  const { context, page } = await editorWith(deckOf('Ops', ['A', 'B', 'C']));
  await page.locator('#thumbs .thumb').nth(1).click();
  assert.equal(await current(page), 1);
  await page.click('[data-act="dupSlide"]');
  assert.deepEqual([await titles(page), await current(page)], [['A', 'B', 'B', 'C'], 2]);
  const ids = await page.evaluate(() => ZQSlides.deck.slides.map((s) => s.id + '/' + s.els[0].id));
  assert.equal(new Set(ids).size, 4, 'the copy has new slide and element ids');
  await page.click('[data-act="delSlide"]');
  assert.equal(await toastSays(page, 'Slide deleted. Ctrl+Z brings it back.'), 'Slide deleted. Ctrl+Z brings it back.');
  assert.deepEqual([await titles(page), await current(page)], [['A', 'B', 'C'], 2], 'the slide after it is current');
  await page.click('[data-act="slideUp"]');
  assert.deepEqual([await titles(page), await current(page)], [['A', 'C', 'B'], 1]);
  await page.click('[data-act="slideUp"]');
  await page.click('[data-act="slideUp"]');
  assert.deepEqual([await titles(page), await current(page)], [['C', 'A', 'B'], 0], 'the first slide goes no further');
  await page.keyboard.press('Control+z');
  assert.deepEqual([await titles(page), await current(page)], [['A', 'C', 'B'], 1]);
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await titles(page), ['A', 'B', 'B', 'C']);
  await page.keyboard.press('Control+y');
  await page.keyboard.press('Control+Shift+z');
  assert.deepEqual(await titles(page), ['A', 'C', 'B']);
  await page.click('#bRedo');
  assert.deepEqual(await titles(page), ['C', 'A', 'B']);
  assert.equal(await page.locator('#bRedo').isDisabled(), true);

  await page.keyboard.press('Home');
  assert.equal(await current(page), 0);
  await page.keyboard.press('PageDown');
  await page.keyboard.press('ArrowRight');
  assert.equal(await current(page), 2);
  await page.keyboard.press('ArrowRight');
  assert.equal(await current(page), 2, 'no slide past the last');
  await page.keyboard.press('PageUp');
  assert.equal(await page.locator('#thumbs .thumb.cur .tnum').textContent(), '2');
  await page.keyboard.press('End');
  assert.equal(await page.locator('.ins-hd b').textContent(), 'Slide 3');
  await context.close();

  const one = await editorWith(deckOf('One', ['Only']));
  await one.page.click('[data-act="delSlide"]');
  assert.deepEqual(await one.page.evaluate(() => ZQSlides.deck.slides.map((s) => s.els.length)), [0], 'a blank slide is left');
  await one.page.keyboard.press('Control+z');
  assert.deepEqual(await titles(one.page), ['Only']);
  await one.context.close();
});

test('with autosave off nothing is stored until Save; a draft follows 8 s after the last change and comes back at the next opening', async () => {
  const deck = deckOf('Drafts', ['First']);
  const { context, page, id } = await editorWith(deck, { clock: true });
  await page.keyboard.press('Control+m');
  await page.clock.runFor(5000);
  await page.keyboard.press('Control+m');
  await page.clock.runFor(7000);
  assert.equal(await draft(page, id), undefined, 'each change restarts the wait');
  await page.clock.runFor(1500);
  await page.waitForFunction(async () => !!(await ZQ.kv.get('draft:ddeck', null)));
  assert.equal((await draft(page, id)).deck.slides.length, 3);
  assert.equal((await record(page, 'decks', id)).deck.slides.length, 1, 'the stored deck is as it was');

  // The page goes away without saving; the next opening offers the draft.
  const next = await context.newPage();
  await page.close();
  await openEditor(next, profiles.base, id);
  const asked = await choice(next, 'Recover unsaved changes?');
  assert.deepEqual(asked, { text: 'This presentation has changes that weren’t saved when it was last closed.', buttons: ['Discard', 'Recover'] });
  await press(next, 'Recover');
  assert.equal(await slideCount(next), 3);
  assert.equal(await state(next), 'Unsaved changes');
  await next.keyboard.press('Control+z');
  assert.equal(await slideCount(next), 1, 'recovering is one undo step');
  await next.keyboard.press('Control+y');
  await next.click('#bSave');
  await next.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  assert.equal((await record(next, 'decks', id)).deck.slides.length, 3);
  assert.equal(await draft(next, id), null, 'a save clears the draft');

  // A draft older than the stored deck is not offered; Discard drops a newer one.
  const rec = await record(next, 'docs', id);
  await next.evaluate(([d, at]) => ZQ.kv.set('draft:ddeck', { deck: d, images: {}, at }), [deck, rec.updated - 1000]);
  await next.reload();
  await ready(next);
  await next.waitForTimeout(300);
  assert.equal(await next.locator('.sheet').count(), 0);
  await next.evaluate((d) => ZQ.kv.set('draft:ddeck', { deck: d, images: {}, at: Date.now() + 60000 }), deck);
  await next.reload();
  await ready(next);
  await choice(next, 'Recover unsaved changes?');
  await press(next, 'Discard');
  await next.waitForFunction(async () => (await ZQ.kv.get('draft:ddeck', 1)) === null);
  assert.equal(await slideCount(next), 3);
  await context.close();
});

test('with autosave on the deck is stored 3 s after the last change, never while typing or a show runs', async () => {
  const { context, page, id } = await editorWith(deckOf('Auto', ['One']), { clock: true, kv: [{ k: 'autosave', v: true }] });
  await page.evaluate(() => { ZQSlides.typing = true; });
  await page.keyboard.press('Control+m');
  await page.clock.runFor(3500);
  await page.clock.runFor(3500);
  assert.equal((await record(page, 'decks', id)).deck.slides.length, 1, 'not in the middle of typing');
  await page.evaluate(() => { ZQSlides.typing = false; ZQSlides.showing = true; });
  await page.clock.runFor(3500);
  assert.equal((await record(page, 'decks', id)).deck.slides.length, 1, 'not while presenting');
  await page.evaluate(() => { ZQSlides.showing = false; });
  await page.clock.runFor(3100);
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  assert.equal((await record(page, 'decks', id)).deck.slides.length, 2);
  assert.ok(!(await draft(page, id)), 'no draft while autosave is on');
  await context.close();
});

test('leaving with unsaved changes asks: Cancel stays, Don’t Save drops the draft, Save stores and leaves', async () => {
  const { context, page, id } = await editorWith(deckOf('Leave', ['One']));
  await page.keyboard.press('Control+m');
  await page.evaluate(() => window.__zqKeepSafe());
  assert.equal((await draft(page, id)).deck.slides.length, 2, 'keeping safe writes the draft');
  await page.click('#bBack');
  assert.deepEqual(await choice(page, 'Save changes?'),
    { text: 'Do you want to save the changes you made to “Leave”?', buttons: ['Cancel', 'Don’t Save', 'Save'] });
  await press(page, 'Cancel');
  assert.match(page.url(), /editor\.html/);
  assert.equal(await state(page), 'Unsaved changes');

  await page.click('#bBack');
  await press(page, 'Don’t Save');
  await page.waitForURL(/\/slides\/index\.html/);
  assert.equal(await draft(page, id), null);
  await openEditor(page, profiles.base, id);
  await page.waitForTimeout(300);
  assert.equal(await page.locator('.sheet').count(), 0, 'no recovery question');
  assert.equal(await slideCount(page), 1, 'the last saved version');

  await page.keyboard.press('Control+m');
  const leaving = page.evaluate(() => window.__zqConfirmLeave().then(String));
  await choice(page, 'Save changes?');
  await page.keyboard.press('Escape');
  assert.equal(await leaving, 'false', 'closing the question stays');
  assert.equal(await page.locator('.sheet').count(), 0);
  await page.click('#bBack');
  await press(page, 'Save');
  await page.waitForURL(/\/slides\/index\.html/);
  assert.equal((await record(page, 'decks', id)).deck.slides.length, 2);
  await context.close();
});

test('More: autosave and appearance switch; rename leaves unsaved changes unsaved; duplicate opens the copy; delete goes to the list', async () => {
  const { context, page, id } = await editorWith(deckOf('Menu', ['One']));
  const openMore = async (item) => {
    await page.click('#bMore');
    if (item) await page.locator('.menu-row', { hasText: item }).click();
  };
  await openMore();
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Menu');
  assert.deepEqual(await page.locator('.menu-row').allTextContents(), ['Autosave: Off (tap to change)', 'Appearance: Automatic (tap to change)',
    'Rename', 'Export as PDF', 'Print', 'Duplicate', 'Delete this presentation']);
  await page.locator('.menu-row', { hasText: 'Autosave' }).click();
  assert.equal(await toastSays(page, 'Autosave on'), 'Autosave on');
  assert.equal(await page.evaluate(() => ZQ.kv.get('autosave', false)), true);
  await openMore('Autosave');
  assert.equal(await toastSays(page, 'Autosave off: save with Save or ⌘S'), 'Autosave off: save with Save or ⌘S');
  await openMore('Appearance');
  assert.equal(await toastSays(page, 'Appearance: Light'), 'Appearance: Light');
  await openMore('Appearance');
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
  await openMore('Appearance');

  await page.keyboard.press('Control+m');
  await openMore('Rename');
  await page.locator('.sheet input').fill('   ');
  await page.locator('.sheet input').press('Enter');
  assert.equal(await page.locator('#docName').textContent(), 'Menu', 'a name of spaces keeps the old one');
  await openMore('Rename');
  await page.locator('.sheet input').fill('Final talk');
  await page.locator('.sheet input').press('Enter');
  await page.waitForFunction(() => document.title === 'Final talk');
  assert.equal(await page.locator('#docName').textContent(), 'Final talk');
  const renamed = await record(page, 'decks', id);
  assert.deepEqual([renamed.deck.name, renamed.deck.slides.length], ['Final talk', 1], 'the new slide is still unsaved');
  assert.equal((await record(page, 'docs', id)).name, 'Final talk');
  assert.equal(await state(page), 'Unsaved changes');
  assert.ok((await draft(page, id)).at > (await record(page, 'docs', id)).updated, 'the draft stays newer than the rename');

  await page.click('#bSave');
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  await openMore('Duplicate');
  await page.waitForURL((u) => u.searchParams.get('id') !== id);
  await ready(page);
  const copyId = new URL(page.url()).searchParams.get('id');
  assert.equal(await page.locator('#docName').textContent(), 'Final talk copy');
  assert.deepEqual([(await record(page, 'docs', copyId)).slides, await slideCount(page)], [2, 2]);

  await openMore('Delete this presentation');
  assert.equal(await page.locator('.sheet .msg').textContent(), 'It will be removed from this app. Copies you saved or shared stay where they are.');
  await page.locator('.sheet .ft button', { hasText: 'Delete' }).click();
  await page.waitForURL(/\/slides\/index\.html$/);
  assert.equal(await record(page, 'docs', copyId), null);
  assert.equal(await record(page, 'decks', copyId), null);
  assert.ok(await record(page, 'docs', id), 'the original stays');
  await context.close();
});

test('the shell\'s hooks: keep safe, Save from the menu, Print with one slide per page, and New after the leave check', async () => {
  // The platform's print is caught: what it would print is counted while the pages are up.
  const catchPrint = (c) => c.addInitScript(() => {
    window.print = () => {
      const pages = Array.from(document.querySelectorAll('.slide-print .pp'));
      const shown = Array.from(document.body.children).filter((el) => getComputedStyle(el).display !== 'none');
      window.printed = { pages: pages.length, heights: pages.map((p) => p.getBoundingClientRect().height),
        shown: shown.map((el) => el.className), outlined: pages.length && getComputedStyle(pages[0].firstChild).outlineColor };
    };
  });
  const { context, page, id } = await editorWith(deckOf('Hooks', ['One', 'Two', 'Three']), { setup: catchPrint });
  await page.keyboard.press('Control+m');
  await page.evaluate(() => window.__zqKeepSafe());
  assert.equal((await draft(page, id)).deck.slides.length, 4);
  await page.evaluate(() => window.zqCommand('save'));
  assert.equal(await toastSays(page, 'Saved'), 'Saved');
  assert.equal((await record(page, 'decks', id)).deck.slides.length, 4);

  await page.evaluate(() => window.zqCommand('print'));
  await page.waitForFunction(() => window.printed);
  const printed = await page.evaluate(() => window.printed);
  assert.deepEqual([printed.pages, printed.heights], [4, [745, 745, 745, 745]]);
  assert.deepEqual(printed.shown, ['slide-print print'], 'only the pages show while printing');
  assert.equal(printed.outlined, 'rgb(221, 221, 221)');
  assert.equal(await page.locator('.slide-print').count(), 0, 'the pages are gone afterwards');
  assert.equal(await page.locator('#stageSlide').isVisible(), true);

  await page.keyboard.press('Control+m');
  await page.evaluate(() => window.zqCommand('new'));
  await press(page, 'Don’t Save');
  await page.waitForURL(/\/slides\/index\.html/);
  await page.locator('.new-deck').waitFor();
  await context.close();
});

test('a store that fails keeps the deck: the line says why, an alert too, the page stays unsaved and the draft holds it', async () => {
  const { context, page, id } = await editorWith(deckOf('Full', ['One']));
  await page.evaluate(() => { ZQ.decks.put = () => Promise.reject(new Error('The disk is full')); });
  await page.keyboard.press('Control+m');
  await page.click('#bSave');
  assert.equal(await alertText(page), 'Could not save: The disk is full');
  assert.equal(await state(page), 'Not saved – The disk is full');
  assert.equal(await page.locator('#state').getAttribute('class'), 'state err');
  assert.equal(await page.evaluate(() => ZQSlides.isDirty()), true);
  await page.waitForFunction(async () => !!(await ZQ.kv.get('draft:ddeck', null)));
  assert.equal((await draft(page, id)).deck.slides.length, 2);
  assert.equal((await record(page, 'decks', id)).deck.slides.length, 1);
  await context.close();
});

test('records that are missing, damaged or odd: each opens or says why not, and nothing stored changes', async () => {
  const missing = await profileWith([]);
  await missing.page.goto(profiles.base + '/slides/editor.html?id=dnothing');
  assert.equal(await alertText(missing.page), 'This presentation was not found.');
  await missing.page.waitForURL(/\/slides\/index\.html$/);
  await missing.context.close();

  const damagedDeck = { name: 'Broken', slides: 'nope' };
  const damaged = await profileWith([{ rec: listRecord('dbad', deckOf('Broken', [])), deck: damagedDeck }]);
  await damaged.page.goto(profiles.base + '/slides/editor.html?id=dbad');
  assert.equal(await alertText(damaged.page), 'Could not open this presentation: Its stored copy is damaged and can’t be read.');
  assert.deepEqual((await record(damaged.page, 'decks', 'dbad')).deck, damagedDeck);
  await damaged.context.close();

  const odd = deckOf('Odd', ['Kept']);
  odd.slides[0].els.push({ id: 'v1', type: 'video', x: 0, y: 0, w: 10, h: 10, rot: 0 });
  odd.slides[0].els.push({ id: 'p1', type: 'image', x: 100, y: 100, w: 200, h: 100, rot: 0, src: 'igone' });
  odd.slides.push({ id: 'bare', bg: null, bgImage: null });
  const oddRun = await editorWith(odd, { id: 'dodd' });
  assert.equal(await toastSays(oddRun.page, '1 object can’t be shown here; it is kept as it is. 1 picture is missing from this presentation.'),
    '1 object can’t be shown here; it is kept as it is. 1 picture is missing from this presentation.');
  assert.equal(await oddRun.page.locator('#stageSlide .el.missing').textContent(), 'Picture not found');
  assert.equal(await oddRun.page.locator('#stageSlide .el').count(), 2, 'the unknown object is drawn as nothing');
  assert.equal(await oddRun.page.locator('#thumbs .thumb').count(), 2);
  await oddRun.page.keyboard.press('PageDown');
  assert.equal(await oddRun.page.locator('#stageSlide .el').count(), 0);
  await oddRun.page.waitForTimeout(500);
  assert.deepEqual((await record(oddRun.page, 'decks', 'dodd')).deck, odd, 'opening changed nothing stored');
  await oddRun.page.click('#bSave');
  await oddRun.page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  const saved = (await record(oddRun.page, 'decks', 'dodd')).deck;
  assert.deepEqual(saved.slides[0].els.map((e) => e.type), ['shape', 'video', 'image'], 'what could not be shown is kept');
  await oddRun.context.close();

  const empty = await editorWith(deckOf('Empty', []), { id: 'dempty' });
  assert.equal(await toastSays(empty.page, 'This presentation had no slides, so a blank one was put in.'), 'This presentation had no slides, so a blank one was put in.');
  assert.equal(await slideCount(empty.page), 1);
  assert.equal(await state(empty.page), 'Saved');
  await empty.page.waitForTimeout(300);
  assert.deepEqual((await record(empty.page, 'decks', 'dempty')).deck.slides, []);
  const list = await readStore(empty.page, 'zq-slides', 'docs');
  assert.equal(list.find((r) => r.id === 'dempty').slides, 0);
  await empty.context.close();
});

test('the stage fits the slide and zooms from 100% to 600% around its middle; thumbnails are 148 px, 112 px in a narrow window', async () => {
  const { context, page } = await editorWith(deckOf('Zoom', ['One', 'Two']));
  const view = () => page.evaluate(() => {
    const area = document.getElementById('stageArea');
    const box = document.getElementById('stageBox').getBoundingClientRect();
    return { zoom: ZQSlides.zoom, pct: document.getElementById('zoomPct').textContent, out: document.getElementById('bZOut').disabled,
      in: document.getElementById('bZIn').disabled, w: Math.round(box.width), scale: ZQSlides.scale,
      fitsWidth: box.width <= area.clientWidth, middle: [area.scrollLeft + area.clientWidth / 2 - (box.left - area.getBoundingClientRect().left + area.scrollLeft),
        area.scrollTop + area.clientHeight / 2 - (box.top - area.getBoundingClientRect().top + area.scrollTop)].map((v) => Math.round(v / ZQSlides.scale)) };
  });
  const fitted = await view();
  assert.deepEqual([fitted.pct, fitted.out, fitted.in, fitted.fitsWidth], ['100%', true, false, true]);
  assert.equal(fitted.w, Math.round(960 * fitted.scale));
  await page.keyboard.press('Control+=');
  await page.keyboard.press('Control+=');
  const zoomed = await view();
  assert.deepEqual([zoomed.pct, zoomed.out], ['156%', false]);
  assert.ok(Math.abs(zoomed.scale / fitted.scale - 1.5625) < 1e-9);
  assert.deepEqual(zoomed.middle.map((v) => Math.round(v / 10)), [48, 27], 'the slide\'s middle stays in the middle');
  let steps = 0;
  while (!(await page.locator('#bZIn').isDisabled()) && steps < 20) {
    await page.click('#bZIn');
    steps++;
  }
  assert.deepEqual([(await view()).pct, steps], ['600%', 7], '×1.25 six times, then the last step stops at 6');
  await page.keyboard.press('Control+0');
  const back = await view();
  assert.deepEqual([back.pct, back.w], ['100%', fitted.w]);
  assert.equal(await page.evaluate(() => document.getElementById('stageArea').scrollLeft), 0);

  const thumbWidth = () => page.locator('#thumbs .thumb .tframe').first().evaluate((n) => n.getBoundingClientRect().width);
  assert.equal(await thumbWidth(), 148);
  await page.setViewportSize({ width: 800, height: 700 });
  await page.waitForFunction(() => document.querySelector('#thumbs .tframe').getBoundingClientRect().width === 112);
  assert.equal(await page.locator('#thumbs .thumb').count(), 2);
  assert.equal(await page.locator('#inspector').isVisible(), false);
  await context.close();
});
