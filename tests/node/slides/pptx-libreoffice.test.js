'use strict';
// PowerPoint files read here against LibreOffice Impress reading the same files (headless, as a black box):
// every corpus deck has the same slide count and the same text on each slide, but for the differences
// listed and explained in corpus-libreoffice-differences.tsv; a deck edited here and written back into its
// original, and a deck written as a new package, read back in LibreOffice with their slides and texts.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { S, open, slideWords } = require('./pptx-setup.js');
const { toPdf, pdfPages, letters, corpusDifferences, sofficePresent } = require('./peer-libreoffice.js');

const TABLE = path.join(__dirname, 'corpus-libreoffice-differences.tsv');
const present = sofficePresent();

function listed() {
  return new Set(fs.readFileSync(TABLE, 'utf8').split('\n').filter((l) => l && !l.startsWith('#'))
    .map((l) => l.split('\t').slice(0, 3).join('\t')));
}

test('every corpus deck: the same slides and the same text as LibreOffice reads, but for the listed differences', { skip: !present && 'soffice is not installed' }, async () => {
  const all = await corpusDifferences();
  const known = listed();
  const seen = new Set();
  const unexplained = [];
  for (const [name, list] of all) {
    for (const d of list) {
      const key = [name, d.slide, d.side].join('\t');
      seen.add(key);
      if (!known.has(key)) unexplained.push(key + '\t' + d.letters.slice(0, 80));
    }
  }
  assert.deepEqual(unexplained, [], 'differences not in the table');
  assert.deepEqual([...known].filter((k) => !seen.has(k)), [], 'listed differences that no longer occur');
});

// The letters of each slide of a deck, as LibreOffice's PDF of `bytes` shows them.
function libreOfficeSlides(bytes, name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pptx-peer-'));
  try {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    return pdfPages(toPdf([file], dir)[0]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const same = (a, b) => JSON.stringify([...a].sort()) === JSON.stringify([...b].sort());

test('a corpus deck with one title edited: LibreOffice reads the same slides with the new title', { skip: !present && 'soffice is not installed' }, async () => {
  const deck = await open('poi_layouts_10_slides.pptx');
  const title = deck.slides[2].els.find((e) => e.role === 'title');
  title.html = '<div class="p" style="text-align: center;">Quarterly walking figures</div>';
  S.deck = deck;
  const pages = libreOfficeSlides(await S.buildFromSource(deck), 'edited.pptx');
  assert.equal(pages.length, 10);
  assert.match(pages[2], /Quarterly walking figures/i, 'the layout sets it in capitals');
  assert.doesNotMatch(pages[2], /Section Title/i);
  deck.slides.forEach((slide, i) => assert.ok(same(letters(slideWords(deck, slide)), letters(pages[i])), 'slide ' + (i + 1) + ' reads the same'));
});

test('a deck written as a new package opens in LibreOffice with its slides, texts, shapes and notes', { skip: !present && 'soffice is not installed' }, async () => {
  S.deck = Object.assign(S.blankDeck(960, 540, 'Walks'), { theme: S.themeCopy('ember') });
  S.deck.slides = [
    { id: 'a', bg: null, bgImage: null, els: S.layoutEls('title', 960, 540).map((el, i) => Object.assign(el, { html: '<div class="p">' + ['Morning walks', 'A plan for the year'][i] + '</div>' })) },
    { id: 'b', bg: '#223344', bgImage: null, notes: 'Speak slowly', els: [S.mkShape('star5', { x: 100, y: 100 }), S.mkText({ x: 400, y: 100, html: '<div class="p" data-b="1">Hills</div><div class="p" data-b="n">Rivers</div>' })] },
  ];
  const bytes = await S.buildPptx(S.deck);
  const pages = libreOfficeSlides(bytes, 'new.pptx');
  assert.equal(pages.length, 2);
  assert.match(pages[0], /Morning walks[\s\S]*A plan for the year/);
  assert.match(pages[1], /Hills[\s\S]*Rivers/);
  // LibreOffice's own reading of the file, written back as .pptx, keeps the star and the notes.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pptx-peer-'));
  try {
    const file = path.join(dir, 'new.pptx');
    fs.writeFileSync(file, bytes);
    const out = path.join(dir, 'out');
    fs.mkdirSync(out);
    const { execFileSync } = require('node:child_process');
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-lo-profile-'));
    execFileSync(require('../soffice.js').SOFFICE, ['--headless', '--norestore', '-env:UserInstallation=file://' + profile, '--convert-to', 'pptx',
      '--outdir', out, file], { stdio: 'ignore', timeout: 300000 });
    fs.rmSync(profile, { recursive: true, force: true });
    const again = await open('again.pptx', fs.readFileSync(path.join(out, 'new.pptx')));
    assert.equal(again.slides.length, 2);
    assert.equal(again.slides[1].notes, 'Speak slowly');
    assert.ok(again.slides[1].els.some((e) => e.kind === 'star5'), 'the star is still a star');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
