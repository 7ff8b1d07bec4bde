'use strict';
// The PDF engine in Chromium on real files: every corpus PDF opens with the pages pdfinfo counts and the
// text pdftotext reads (each difference listed and explained in fixtures/pdf-text-differences.tsv),
// encrypted ones ask for their password, and bad input gets a plain sentence and leaves nothing stored.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startProfiles, readStore } = require('./profile.js');
const K = require('./pdf-kit.js');

let profiles;
let tmp;
before(async () => {
  profiles = await startProfiles();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pdfengine-'));
});
after(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
  return profiles && profiles.close();
});

const byName = (rel) => K.corpusPdfs().find((c) => c.rel === rel);

test('every corpus PDF opens with the pages pdfinfo counts, and its text is pdftotext\'s but for the listed differences', async () => {
  const { context, page } = await K.enginePage(profiles);
  const known = K.knownDifferences();
  const found = new Map();
  const opened = [];
  for (const c of K.corpusPdfs()) {
    if (c.rel === 'broken/pdflib_missing_xref_trailer_dict.pdf') continue;  // unreadable: the bad-input test
    const key = await K.addSource(page, c.file, c.password ? [c.password] : []);
    const texts = await K.pageTexts(page, key);
    const poppler = K.pdftotext(c.file, c.password);
    if (poppler) assert.equal(texts.length, K.pdfinfo(c.file, c.password).pages, c.rel + ': page count');
    texts.forEach((text, i) => {
      const kind = poppler ? K.compareText(text, poppler[i] || '') : 'poppler-cannot-read';
      if (kind !== 'same') found.set(c.rel + '#' + (i + 1), kind);
    });
    opened.push(c.rel);
    await page.evaluate((k) => ZQ.pdf.forget(k), key);
  }
  const unexplained = [...found].filter(([where, kind]) => !known.has(where) || known.get(where).kind !== kind)
    .map(([where, kind]) => where + ' ' + kind + (known.has(where) ? ' (listed as ' + known.get(where).kind + ')' : ''));
  const gone = [...known.keys()].filter((where) => !found.has(where));
  assert.deepEqual(unexplained, [], 'differences not explained in the table');
  assert.deepEqual(gone, [], 'listed differences that no longer happen');
  assert.equal(opened.length, K.corpusPdfs().length - 1, 'every corpus PDF but the unreadable one opened');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a compare of texts tells the kinds of difference apart', () => {
  const cases = [
    ['Hello  world\n', 'Hello world', 'same'],
    ['world Hello', 'Hello world', 'order'],
    ['Hel lo world', 'Hello world', 'spacing'],
    ['lo Hel world', 'Hello world', 'order+spacing'],
    ['great- est', 'greatest', 'hyphens'],
    ['Hello', 'Hello world', 'poppler-more'],
    ['Hello world again', 'Hello world', 'ours-more'],
    ['Hello moon', 'Hello world', 'other'],
  ];
  for (const [ours, theirs, kind] of cases) assert.equal(K.compareText(ours, theirs), kind, ours);
});

test('encrypted PDFs ask for their password, again when it was wrong, and open with the right one', async () => {
  const { context, page } = await K.enginePage(profiles);
  const cases = [
    // file, answers given, questions expected (true: told the last one was wrong)
    ['pdf/pdfjs_issue3371_encrypted_pw-ELXRTQWS.pdf', ['nope', 'ELXRTQWS'], [false, true]],
    ['pdf/pdfjs_pr6531_1_encrypted_pw-asdfasdf.pdf', ['asdfasdf'], [false]],
    // AES-256 takes its password as UTF-8: typed once, it opens.
    ['pdf/pdfjs_issue21579_encrypted_pw-paesswoert.pdf', ['pässwört'], [false]],
    // Only an owner password is known; it opens the file too.
    ['pdf/pdfjs_print_protection_ownerpw-1234.pdf', ['1234'], [false]],
    // An empty user password: no question at all.
    ['pdf/pdfjs_bug900822_owner_only_rc4.pdf', [], []],
  ];
  for (const [rel, answers, asked] of cases) {
    const key = await K.addSource(page, byName(rel).file, answers);
    const n = await page.evaluate(async (k) => (await ZQ.pdf.source(k)).numPages, key);
    assert.equal(n, 1, rel);
    assert.deepEqual(await page.evaluate(() => window.passwordAsked), asked, rel);
    // Opened once, it is not asked for again in this page.
    await page.evaluate(async (k) => { await ZQ.pdf.text(k, 0); }, key);
    assert.deepEqual(await page.evaluate(() => window.passwordAsked), asked, rel);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('bad input gets a plain sentence and leaves the store as it was; a repairable file opens', async () => {
  const { context, page } = await K.enginePage(profiles);
  const good = fs.readFileSync(byName('pdf/pdfjs_rotation_mixed.pdf').file);
  const files = {
    'notes.pdf': Buffer.from('These are my notes, not a PDF at all.\n'),
    'empty.pdf': Buffer.alloc(0),
    'cut.pdf': good.subarray(0, 900),
    'pdflib_missing_xref_trailer_dict.pdf': fs.readFileSync(byName('broken/pdflib_missing_xref_trailer_dict.pdf').file),
    'locked.pdf': fs.readFileSync(byName('pdf/pdfjs_issue3371_encrypted_pw-ELXRTQWS.pdf').file),
  };
  const add = (name, answers = []) => page.evaluate(async ([n, b64, answers]) => {
    const left = answers.slice();
    ZQ.pdf.onPassword(() => Promise.resolve(left.length ? left.shift() : null));
    try {
      const made = await ZQ.pdf.addFiles([new File([ZQ.b64.from(b64)], n, { type: 'application/pdf' })]);
      return { made: made.map((s) => ({ name: s.name, n: s.n })) };
    } catch (e) {
      return { error: e.message };
    }
  }, [name, files[name].toString('base64'), answers]);

  const cases = [
    ['notes.pdf', [], 'notes.pdf is not a PDF file.'],
    ['empty.pdf', [], 'empty.pdf is not a PDF file.'],
    ['cut.pdf', [], /^Could not read cut\.pdf: \S/],
    ['pdflib_missing_xref_trailer_dict.pdf', [], 'Could not read pdflib_missing_xref_trailer_dict.pdf: Invalid PDF structure.'],
    ['locked.pdf', [], 'No password was given for locked.pdf.'],
    ['locked.pdf', ['wrong', 'still wrong'], 'No password was given for locked.pdf.'],
  ];
  for (const [name, answers, message] of cases) {
    const got = await add(name, answers);
    if (message instanceof RegExp) assert.match(got.error, message, name);
    else assert.equal(got.error, message, name);
    assert.deepEqual(await readStore(page, 'zq-pdf', 'src'), [], name + ' left nothing stored');
  }
  // A cross-reference table that points nowhere: pdf.js rebuilds it by reading the file through.
  const repaired = await page.evaluate(async (b64) => {
    const made = await ZQ.pdf.addFiles([new File([ZQ.b64.from(b64)], 'issue9418.pdf')]);
    return made.map((s) => ({ name: s.name, n: s.n }));
  }, fs.readFileSync(byName('broken/pdfjs_issue9418_bad_xref.pdf').file).toString('base64'));
  assert.deepEqual(repaired, [{ name: 'issue9418', n: 1 }]);
  assert.equal((await readStore(page, 'zq-pdf', 'src')).length, 1);
  // Among several files one that fails takes back the ones stored before it.
  const mixed = await page.evaluate(async ([goodB64, badB64]) => {
    try {
      await ZQ.pdf.addFiles([new File([ZQ.b64.from(goodB64)], 'good.pdf'), new File([ZQ.b64.from(badB64)], 'bad.pdf')]);
      return 'added';
    } catch (e) {
      return e.message;
    }
  }, [good.toString('base64'), files['notes.pdf'].toString('base64')]);
  assert.equal(mixed, 'bad.pdf is not a PDF file.');
  assert.equal((await readStore(page, 'zq-pdf', 'src')).length, 1);
  assert.deepEqual(page.errors, []);
  await context.close();
});
