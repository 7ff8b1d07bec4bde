'use strict';
// The editors' saving against a database that lets them down: writes refused for want of space, a save
// refused half way through its records, the page closed while a save runs, and two windows saving the same
// record. In every case nothing typed is lost and the person is told: the state line says "Not saved – "
// and why while the work stays on screen, a later save stores it, and a page closed mid-save gives the
// work back when the record opens again (stored, or offered as a recovery copy).
// Each editor comes as a row: how it opens a record and saves, what typing a mark means there, and where
// the mark shows on screen and in the stored records. A row's `overwrites` names a known fault.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, readStore } = require('./profile.js');
const doc = require('./doc-kit.js');
const sheets = require('./sheets-kit.js');
const slides = require('./slides-kit.js');
const pdfKit = require('./pdf-kit.js');
const pdfMarks = require('./pdf-markup-kit.js');

let profiles;
before(async () => { profiles = await startProfiles(); });
after(() => profiles && profiles.close());

// Every database write of the page goes through IDBObjectStore.put; window.__faults decides which of
// them fail: from the write numbered `failFrom` on, each throws the error the browser gives when the disk
// is full. Writes are numbered from the page's start.
function faultyWrites() {
  window.__faults = { writes: 0, failFrom: Infinity };
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    const f = window.__faults;
    f.writes += 1;
    if (f.writes >= f.failFrom) throw new DOMException('The disk is full', 'QuotaExceededError');
    return put.apply(this, args);
  };
}
const withFaults = (context) => context.addInitScript(faultyWrites);
// `skip` writes still succeed, then every one fails.
const failWrites = (page, skip) => page.evaluate((n) => { window.__faults.failFrom = window.__faults.writes + 1 + n; }, skip);
const healWrites = (page) => page.evaluate(() => { window.__faults.failFrom = Infinity; });
const writes = (page) => page.evaluate(() => window.__faults.writes);
const clickSave = (page) => page.click('#bSave');

const state = (page) => page.locator('#state').textContent();
const sheetNotice = (page) => page.locator('.sheet .msg');

// Polls `got` until `test` holds or 20 s pass (pages on a loaded machine take their time); returns the last value.
async function until(got, test, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await got();
    if (test(v) || Date.now() > end) return v;
    await new Promise((r) => setTimeout(r, 100));
  }
}


// Closes the "Could not save" alert, if the save was asked for and the editor shows one.
async function dismissAlert(page) {
  const msg = sheetNotice(page);
  await msg.waitFor({ timeout: 20000 });
  const text = await msg.textContent();
  await page.locator('.sheet button', { hasText: 'OK' }).click();
  return text;
}

const EDITORS = [
  {
    name: 'documents',
    save: clickSave,
    overwrites: 'a save replaces a version saved in another window without a word',
    async open() {
      const got = await doc.openDocument(profiles, { html: '<p>Safe</p>' }, { setup: withFaults });
      return got;
    },
    async reopen(page, id) {
      await page.goto(profiles.base + '/doc/editor.html?id=' + id);
      await doc.ready(page);
    },
    async type(page, mark) {
      await doc.caretAtEnd(page, 'p');
      await page.keyboard.type(' ' + mark);
    },
    shown: (page, mark) => page.evaluate((m) => window.__zqHtml().includes(m), mark),
    stored: async (page, id, mark) => ((await doc.record(page, id)) || { html: '' }).html.includes(mark),
  },
  {
    name: 'spreadsheets',
    save: clickSave,
    async open() {
      return sheets.newWorkbook(profiles, withFaults);
    },
    async reopen(page, id) {
      await page.goto(profiles.base + '/sheets/editor.html?id=' + id);
      await sheets.ready(page);
    },
    async type(page, mark) {
      await sheets.clickCell(page, 0, 0);
      await sheets.typeIn(page, mark);
    },
    shown: async (page, mark) => (await sheets.values(page, 'A1'))[0] === mark,
    stored: async (page, id, mark) => {
      const rec = ((await readStore(page, 'zq-sheets', 'books')) || []).find((r) => r.k === id);
      return !!rec && JSON.stringify(rec.book).includes(JSON.stringify(mark));
    },
  },
  {
    name: 'presentations',
    save: clickSave,
    overwrites: 'a save replaces a version saved in another window without a word',
    async open() {
      return slides.editDeck(profiles, slides.deckOf('Talk', ['One']), { setup: withFaults });
    },
    async reopen(page, id) {
      await slides.openEditor(page, profiles.base, id);
    },
    async type(page, mark) {
      await page.click('#notes');
      await page.keyboard.press('End');
      await page.keyboard.type(' ' + mark);
    },
    shown: (page, mark) => page.evaluate((m) => (ZQSlides.deck.slides[0].notes || '').includes(m), mark),
    stored: async (page, id, mark) => {
      const rec = await slides.record(page, 'decks', id);
      return !!rec && (rec.deck.slides[0].notes || '').includes(mark);
    },
  },
  {
    name: 'PDFs',
    overwrites: 'a save replaces the mark-up saved in another window without a word',
    save: (page) => page.keyboard.press('Control+s'),
    async open() {
      const { context, page } = await pdfKit.enginePage(profiles, withFaults);
      await page.setInputFiles('#fileIn', pdfKit.CORPUS + '/pdf/pdfjs_rotation_mixed.pdf');
      await page.waitForURL(/\/pdf\/editor\.html\?id=/);
      await pdfMarks.ready(page);
      return { context, page, id: new URL(page.url()).searchParams.get('id') };
    },
    async reopen(page, id) {
      await page.goto(profiles.base + '/pdf/editor.html?id=' + id);
      await pdfMarks.ready(page);
    },
    // A text box typed onto the first page, each at its own height.
    async type(page, mark) {
      const y = 60 + 40 * (await page.locator('.pv-page[data-i="0"] .pv-ann text').count());
      await page.keyboard.press('t');
      await page.mouse.click(...await pdfMarks.screenAt(page, 0, 60, y));
      await page.locator('.sheet textarea').fill(mark);
      await page.locator('.sheet .btn.primary', { hasText: 'Add' }).click();
      await page.locator('.pv-page[data-i="0"] .pv-ann text', { hasText: mark }).waitFor();
    },
    shown: async (page, mark) => (await page.locator('.pv-ann text', { hasText: mark }).count()) > 0,
    stored: async (page, id, mark) => JSON.stringify((await pdfMarks.records(page, id)).edits || {}).includes(mark),
  },
];

for (const ed of EDITORS) {
  test(`${ed.name}: a full disk refuses every write; the line says why, the work stays and a later save stores it`, async () => {
    const { context, page, id } = await ed.open();
    await failWrites(page, 0);
    await ed.type(page, 'quota1');
    await ed.save(page);
    assert.equal(await dismissAlert(page), 'Could not save: The disk is full');
    assert.equal(await until(() => state(page), (s) => s.startsWith('Not saved')), 'Not saved – The disk is full');
    assert.equal(await ed.shown(page, 'quota1'), true, 'the work stays on screen');
    assert.equal(await ed.stored(page, id, 'quota1'), false);

    await healWrites(page);
    await ed.save(page);
    assert.match(await until(() => state(page), (s) => /^Saved/.test(s)), /^Saved/);
    assert.equal(await ed.stored(page, id, 'quota1'), true);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test(`${ed.name}: a save refused half way through its records is not taken for saved, and the record still opens whole`, async (t) => {
    const { context, page, id } = await ed.open();
    // How many writes one save makes here: a save of one record cannot be refused half way.
    await ed.type(page, 'first2');
    const before = await writes(page);
    await ed.save(page);
    await until(() => state(page), (s) => /^Saved/.test(s));
    const perSave = (await writes(page)) - before;
    if (perSave < 2) {
      t.skip(`a save of ${ed.name} is ${perSave} write`);
      await context.close();
      return;
    }
    await ed.type(page, 'half2');
    await failWrites(page, 1);
    await ed.save(page);
    const line = await until(async () => ((await sheetNotice(page).count()) ? 'alert' : state(page)), (s) => /^(alert|Saved|Not saved)/.test(s));
    if (line === 'alert') {
      assert.match(await dismissAlert(page), /^Could not save: /);
      assert.match(await until(() => state(page), (s) => s.startsWith('Not saved')), /^Not saved – /);
      assert.equal(await ed.shown(page, 'half2'), true);
    } else {
      // The writes that failed were not the work's own: a save that says it is done must hold the work.
      assert.match(line, /^Saved/);
      assert.equal(await ed.stored(page, id, 'half2'), true, 'a save said to be done holds the work');
    }

    await healWrites(page);
    await ed.save(page);
    assert.match(await until(() => state(page), (s) => /^Saved/.test(s)), /^Saved/);
    await ed.reopen(page, id);
    assert.equal(await until(() => ed.shown(page, 'half2'), Boolean), true, 'the record opens with the work');
    await context.close();
  });

  test(`${ed.name}: a page closed while its save runs gives the work back when the record opens again`, async () => {
    const { context, page, id } = await ed.open();
    await ed.type(page, 'closed3');
    await ed.save(page);
    // What the program does on closing: the page keeps its work safe, and the window goes 600 ms later.
    await page.evaluate(() => window.__zqKeepSafe && window.__zqKeepSafe());
    await new Promise((resolve) => setTimeout(resolve, 600));
    await page.close({ runBeforeUnload: false });

    const again = await context.newPage();
    await ed.reopen(again, id);
    const back = await until(async () => {
      if (await ed.shown(again, 'closed3')) return 'shown';
      const offer = again.locator('.sheet', { hasText: 'Recover unsaved changes?' });
      if (await offer.count()) {
        await offer.locator('button', { hasText: 'Recover' }).click();
        return 'offered';
      }
      return null;
    }, Boolean);
    assert.ok(back, 'the work is stored or offered');
    assert.equal(await until(() => ed.shown(again, 'closed3'), Boolean), true);
    await context.close();
  });

  test(`${ed.name}: two windows saving the same record: neither's typing is lost without a word`, { todo: ed.overwrites }, async () => {
    const { context, page: a, id } = await ed.open();
    const b = await context.newPage();
    b.errors = [];
    await ed.reopen(b, id);
    await a.bringToFront();
    await ed.type(a, 'fromA');
    await ed.save(a);
    assert.match(await until(() => state(a), (s) => /^Saved/.test(s)), /^Saved/);

    await b.bringToFront();
    await ed.type(b, 'fromB');
    await ed.save(b);
    const question = b.locator('.sheet', { hasText: 'another window' });
    const line = await until(async () => ((await question.count()) ? 'asked' : state(b)), (s) => /^(asked|Saved|Not saved)/.test(s));
    const asked = line === 'asked';
    const keptA = await ed.stored(b, id, 'fromA');
    const keptB = await ed.stored(b, id, 'fromB');
    // Either the record holds both, or the later window says so (its line or a question) and still shows its work.
    const told = (line.startsWith('Not saved') || asked) && (await ed.shown(b, 'fromB'));
    assert.ok((keptA && keptB) || (keptA && told), `A's work stored ${keptA}, B's ${keptB}, B's line "${line}", asked ${asked}`);
    await context.close();
  });
}
