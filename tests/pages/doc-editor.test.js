'use strict';
// The document editor page: writing and saving, the state line, autosave, recovery copies, the leave
// check, duplicating, the More menu, the hooks the shell and Universal pages use, and bad records.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, openDocument, ready, record, setting, until, state, caretAtEnd, putRecords } = require('./doc-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const SAVED = /^Saved \d\d:\d\d/;
const sheetTitle = (page) => page.locator('.sheet .hd b').textContent();
const pressSheet = (page, label) => page.locator('.sheet .ft').getByRole('button', { name: label, exact: true }).click();
const edHtml = (page) => page.evaluate(() => window.__zqHtml());

// Saves take `ms` longer, so something can happen while one is in flight. Each finished save is listed in
// window.__saves with the HTML it wrote and the state line the page showed right after it.
function slowSaves(page, ms) {
  return page.evaluate((ms) => {
    const save = ZQ.docs.save;
    window.__saves = [];
    ZQ.docs.save = (r) => new Promise((res) => setTimeout(res, ms)).then(() => save(r)).then((saved) => {
      setTimeout(() => window.__saves.push({ html: saved.html, state: document.getElementById('state').textContent }));
      return saved;
    });
  }, ms);
}

test('typed paragraphs are saved and found again after a reload', async () => {
  const { context, page, id } = await openDocument(profiles, { html: '<p><br></p>' });
  assert.equal(await state(page), 'Saved');
  await page.keyboard.type('First paragraph');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Second one');
  assert.equal(await state(page), 'Unsaved changes');
  await page.keyboard.press('Control+s');
  assert.match(await until(() => state(page), (s) => SAVED.test(s)), SAVED);
  const rec = await record(page, id);
  assert.equal(rec.html, '<p>First paragraph</p><p>Second one</p>');
  assert.ok(rec.updated > 1, 'saving stamps the time');
  assert.equal(rec.created, 1, 'an existing creation time stays');

  await page.reload();
  await ready(page);
  assert.equal(await edHtml(page), '<p>First paragraph</p><p>Second one</p>');
  assert.equal(await state(page), 'Saved');
  assert.equal(await page.locator('.sheet').count(), 0, 'no recovery question after a save');
  assert.equal(await page.locator('#wc').textContent(), '4 words');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('typing during a save leaves the document unsaved, and the next autosave writes the new text', async () => {
  const { context, page, id } = await openDocument(profiles, { html: '<p>Start</p>' }, { kv: [{ k: 'autosave', v: true }] });
  await caretAtEnd(page, 'p');
  await page.keyboard.type(' one');
  await slowSaves(page, 700);
  await page.click('#bSave');
  assert.equal(await state(page), 'Saving…');
  await caretAtEnd(page, 'p');
  await page.keyboard.type(' two');
  await page.waitForFunction(() => window.__saves.length >= 1);
  assert.deepEqual(await page.evaluate(() => window.__saves[0]), { html: '<p>Start one</p>', state: 'Unsaved changes' });
  // Autosave waits four seconds after the last change, then saves quietly.
  const rec = await until(() => record(page, id), (r) => r.html === '<p>Start one two</p>', 9000);
  assert.equal(rec.html, '<p>Start one two</p>');
  assert.match(await state(page), SAVED);
  await context.close();
});

test('unsaved work comes back as a recovery copy after a reload, and Recover puts it back unsaved', async () => {
  const { context, page, id } = await openDocument(profiles, { html: '<p>Kept</p>' });
  await caretAtEnd(page, 'p');
  await page.keyboard.type(' and more');
  await page.reload();
  await ready(page);
  assert.equal(await sheetTitle(page), 'Recover unsaved changes?');
  assert.equal(await edHtml(page), '<p>Kept</p>');
  await pressSheet(page, 'Recover');
  assert.equal(await edHtml(page), '<p>Kept and more</p>');
  assert.equal(await state(page), 'Unsaved changes');
  assert.equal((await record(page, id)).html, '<p>Kept</p>', 'recovering does not save');
  await page.keyboard.press('Control+s');
  await until(() => state(page), (s) => SAVED.test(s));
  assert.equal(await until(() => setting(page, 'draft:' + id), (d) => d === null), null, 'a save clears the copy');
  await context.close();
});

test('the recovery question is asked only for a newer copy that differs from the saved text', async () => {
  const cases = [
    { why: 'newer and different', draft: { html: '<p>Changed</p>', at: 5000 }, asked: true },
    { why: 'the same as saved', draft: { html: '<p>Saved text</p>', at: 5000 }, asked: false },
    { why: 'older than the record', draft: { html: '<p>Changed</p>', at: 500 }, asked: false },
    { why: 'cleared', draft: null, asked: false },
    { why: 'without html', draft: { at: 5000 }, asked: false },
  ];
  for (const c of cases) {
    const { context, page } = await openDocument(profiles, { html: '<p>Saved text</p>', updated: 1000 },
      { kv: [{ k: 'draft:dtest1', v: c.draft }] });
    await page.waitForFunction(() => ZQ.docEd.recovery);
    assert.equal(await page.evaluate(() => ZQ.docEd.recovery), c.asked ? 'offered' : 'none', c.why);
    if (c.asked) await page.locator('.sheet').waitFor();
    else assert.equal(await page.locator('.sheet').count(), 0, c.why);
    await context.close();
  }
});

test('Discard clears the recovery copy; closing the question keeps it for next time', async () => {
  const draft = { k: 'draft:dtest1', v: { html: '<p>Changed</p>', at: 5000 } };
  let { context, page } = await openDocument(profiles, { html: '<p>Saved</p>' }, { kv: [draft] });
  await page.locator('.sheet [data-x]').click();
  assert.deepEqual(await setting(page, 'draft:dtest1'), draft.v);
  assert.equal(await state(page), 'Saved');
  await page.reload();
  await ready(page);
  await pressSheet(page, 'Discard');
  assert.equal(await until(() => setting(page, 'draft:dtest1'), (d) => d === null), null);
  assert.equal(await edHtml(page), '<p>Saved</p>');
  await context.close();
});

test('the leave check: Cancel stays, Don’t Save leaves and drops the copy, Save saves and leaves', async () => {
  for (const answer of ['Cancel', 'Don’t Save', 'Save']) {
    const { context, page, id } = await openDocument(profiles, { html: '<p>Text</p>' });
    await caretAtEnd(page, 'p');
    await page.keyboard.type(' typed');
    await page.evaluate(() => window.__zqKeepSafe());
    assert.ok(await setting(page, 'draft:' + id), 'keeping safe with autosave off writes a copy');
    await page.click('#bBack');
    assert.equal(await sheetTitle(page), 'Save changes?');
    assert.match(await page.locator('.sheet .msg').textContent(), /“Test document”/);
    await pressSheet(page, answer);
    if (answer === 'Cancel') {
      await page.locator('.sheet').waitFor({ state: 'detached' });
      assert.match(page.url(), /editor\.html/);
      assert.equal(await state(page), 'Unsaved changes');
    } else {
      await page.waitForURL(/\/doc\/index\.html/);
      const rec = await record(page, id);
      assert.equal(rec.html, answer === 'Save' ? '<p>Text typed</p>' : '<p>Text</p>', answer);
      if (answer === 'Don’t Save') assert.equal(await setting(page, 'draft:' + id), null);
    }
    await context.close();
  }
});

test('a clean document is left without a question', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>Text</p>' });
  assert.equal(await page.evaluate(() => window.__zqConfirmLeave()), true);
  await page.click('#bBack');
  await page.waitForURL(/\/doc\/index\.html/);
  await context.close();
});

test('Duplicate copies the screen’s text with unsaved changes and keeps the fingerprint', async () => {
  const { context, page, id } = await openDocument(profiles,
    { html: '<p>Body</p>', fmt: { font: 'Arial', size: 11, mTop: 50 }, srcHash: 'ab'.repeat(32), srcName: 'body.docx' });
  await caretAtEnd(page, 'p');
  await page.keyboard.type(' edited');
  const entries = await page.evaluate(() => history.length);
  await page.click('#bMore');
  await page.locator('.menu-row', { hasText: 'Duplicate' }).click();
  await pressSheet(page, 'Don’t Save');
  await page.waitForURL((u) => /editor\.html\?id=d/.test(u.href) && !u.href.includes(id));
  await ready(page);
  const copyId = new URL(page.url()).searchParams.get('id');
  const copy = await record(page, copyId);
  assert.equal(copy.name, 'Test document copy');
  assert.equal(copy.html, '<p>Body edited</p>');
  assert.deepEqual(copy.fmt, { font: 'Arial', size: 11, mTop: 50 });
  assert.equal(copy.srcHash, 'ab'.repeat(32));
  assert.equal(copy.srcName, 'body.docx');
  assert.ok(copy.created > 1 && copy.created === copy.updated, 'the copy gets its own creation time');
  assert.equal((await record(page, id)).html, '<p>Body</p>', 'the original keeps what was saved');
  assert.equal(await page.locator('#docName').textContent(), 'Test document copy');
  assert.equal(await page.evaluate(() => history.length), entries, 'the copy replaces the page in the history');
  await context.close();
});

test('the More menu: autosave, page-split lines, spell check, rename and delete', async () => {
  const { context, page, id } = await openDocument(profiles, { html: '<p>Menu</p>' });
  const more = async (label) => {
    await page.click('#bMore');
    assert.equal(await sheetTitle(page), (await page.locator('#docName').textContent()));
    await page.locator('.menu-row', { hasText: label }).click();
  };
  await more('Autosave: Off (tap to change)');
  assert.equal(await page.locator('#zqToast').textContent(), 'Autosave on');
  assert.equal(await until(() => setting(page, 'autosave'), (v) => v === true), true);
  await more('Hide page-split lines');
  assert.equal(await page.evaluate(() => document.body.classList.contains('nobreaks')), true);
  assert.equal(await until(() => setting(page, 'breaks'), (v) => v === false), false);
  await more('Turn spell check off');
  assert.equal(await page.evaluate(() => document.getElementById('ed').spellcheck), false);
  assert.equal(await page.locator('#zqToast').textContent(), 'Spell check off');

  await page.reload();
  await ready(page);
  assert.equal(await page.evaluate(() => [document.body.classList.contains('nobreaks'), document.getElementById('ed').spellcheck]).then(String),
    'true,false', 'the choices are remembered');
  await page.click('#bMore');
  assert.equal(await page.locator('.menu-row').allTextContents().then((t) => t.slice(0, 4).join('|')),
    'Autosave: On (tap to change)|Appearance: Automatic (tap to change)|Show page-split lines|Turn spell check on');
  await page.locator('.menu-row', { hasText: 'Rename' }).click();
  await page.fill('.sheet input', '  Renamed report ');
  await page.keyboard.press('Enter');
  await until(() => page.locator('#docName').textContent(), (t) => t === 'Renamed report');
  assert.equal(await page.title(), 'Renamed report');
  assert.equal((await record(page, id)).name, 'Renamed report');

  await more('Delete this document');
  assert.equal(await sheetTitle(page), 'Delete document?');
  await pressSheet(page, 'Delete');
  await page.waitForURL(/\/doc\/index\.html/);
  assert.equal(await record(page, id), null);
  assert.ok(!await setting(page, 'draft:' + id), 'a deleted document leaves no copy behind');
  await context.close();
});

test('the hooks: set HTML, autosave on and off, quiet save, and the shell’s commands', async () => {
  const { context, page, id } = await openDocument(profiles, { html: '<p>Hook</p>' });
  await page.evaluate(() => window.__zqSetHtml('<p>From outside</p><ul><li>item</li></ul>'));
  assert.equal(await state(page), 'Unsaved changes');
  assert.equal(await edHtml(page), '<p>From outside</p><ul><li>item</li></ul>');
  assert.equal(await page.evaluate(() => window.__zqSave()), true);
  assert.equal((await record(page, id)).html, '<p>From outside</p><ul><li>item</li></ul>');

  await page.evaluate(() => window.__zqSetAutosave(true));
  await caretAtEnd(page, 'li');
  await page.keyboard.type(' two');
  const saved = await until(() => record(page, id), (r) => r.html.includes('item two'), 9000);
  assert.match(saved.html, /item two/);

  await page.evaluate(() => window.__zqSetAutosave(false));
  await page.keyboard.type(' three');
  await page.evaluate(() => window.zqCommand('save'));
  assert.equal(await until(() => page.locator('#zqToast').textContent(), (t) => t === 'Saved'), 'Saved');
  assert.match((await record(page, id)).html, /item two three/);

  await page.evaluate(() => window.zqCommand('new'));
  await page.waitForURL(/\/doc\/index\.html/);
  await context.close();
});

test('a database that refuses writes: the state line says so and nothing typed is lost', async () => {
  const { context, page, id } = await openDocument(profiles, { html: '<p>Safe</p>' });
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = function () { throw new DOMException('The disk is full', 'QuotaExceededError'); };
  });
  await caretAtEnd(page, 'p');
  await page.keyboard.type(' and sound');
  await page.click('#bSave');
  assert.equal(await until(() => state(page), (s) => s.startsWith('Not saved')), 'Not saved – The disk is full');
  assert.equal(await page.locator('.sheet .msg').textContent(), 'Could not save: The disk is full');
  await pressSheet(page, 'OK');
  assert.equal(await edHtml(page), '<p>Safe and sound</p>');
  assert.equal((await record(page, id)).html, '<p>Safe</p>');
  assert.equal(await page.evaluate(() => ZQ.docEd.editor.isDirty()), true, 'still unsaved, so leaving asks');
  // A quiet save says it only in the state line.
  assert.equal(await page.evaluate(() => window.__zqSave()), false);
  assert.equal(await page.locator('.sheet').count(), 0);
  await context.close();
});

test('bad records: no html, script and handlers that must not run, a missing record', async () => {
  let { context, page } = await openDocument(profiles, { html: undefined, fmt: { size: 0, spaceAfter: 0, line: 0 } });
  assert.equal(await edHtml(page), '<p><br></p>');
  const vars = await page.evaluate(() => ['--size', '--sa', '--lh', '--font'].map((v) => document.documentElement.style.getPropertyValue(v)));
  assert.deepEqual(vars, ['12pt', '0pt', '1.150', '"Times New Roman"'], 'size 0 falls back, a gap of 0 stays');
  await context.close();

  const hostile = '<p>Hello<img src="x" onerror="window.__ran=1"></p><script>window.__ran=2</script>' +
    '<p><a href="javascript:window.__ran=3">link</a><a href="https://example.org/">web</a></p>' +
    '<p style="background:url(https://example.org/t.png);color:red" onclick="window.__ran=4">styled</p>' +
    '<svg><script>window.__ran=5</script></svg><iframe srcdoc="<script>parent.__ran=6</script>"></iframe>' +
    '<div class="sheet-bg keep" contenteditable="true">x</div>';
  ({ context, page } = await openDocument(profiles, { html: hostile }));
  await page.waitForLoadState('load');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r))));
  assert.equal(await page.evaluate(() => window.__ran), undefined, 'nothing in the record ran');
  const html = await edHtml(page);
  assert.doesNotMatch(html, /onerror|onclick|script|javascript|iframe|url\(|svg|sheet-bg|contenteditable="true"/i);
  assert.match(html, /<a href="https:\/\/example.org\/">web<\/a>/);
  assert.match(html, /color: ?red/);
  await context.close();

  ({ context, page } = await profiles.fresh('/doc/js/store.js'));
  await putRecords(page, [], []);
  await page.goto(profiles.base + '/doc/editor.html?id=dmissing');
  await page.waitForSelector('.sheet .msg');
  assert.equal(await page.locator('.sheet .msg').textContent(), 'This document was not found.');
  await pressSheet(page, 'OK');
  await page.waitForURL(/\/doc\/index\.html/);
  await context.close();
});

test('Escape closes the open panel and leaves the document as it was', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>Keys</p>' });
  await page.click('#bMore');
  assert.equal(await page.locator('.sheet').count(), 1);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.sheet').count(), 0);
  assert.equal(await state(page), 'Saved');
  assert.equal(await edHtml(page), '<p>Keys</p>');
  await context.close();
});
