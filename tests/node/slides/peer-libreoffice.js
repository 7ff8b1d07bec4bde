'use strict';
// LibreOffice Impress (headless, used only as a black box) as the other reader of the same PowerPoint
// files: each file is converted to PDF, and the letters on each page are compared with the letters of the
// text this reader puts on each slide (and on its layout's drawing).
//   node tests/node/slides/peer-libreoffice.js        prints the differences of the whole corpus as table rows
// pptx-libreoffice.test.js runs the same comparison against the checked-in table of explained differences.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { SOFFICE, sofficePresent } = require('../soffice.js');
const { PPTX, corpusDecks, open, slideWords } = require('./pptx-setup.js');

// Files converted together, each to <outDir>/<name>.pdf, with a profile of their own so that other
// LibreOffice runs on the machine don't meet this one.
function toPdf(files, outDir) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-lo-profile-'));
  try {
    execFileSync(SOFFICE, ['--headless', '--norestore', '-env:UserInstallation=file://' + profile, '--convert-to', 'pdf',
      '--outdir', outDir, ...files], { stdio: 'ignore', timeout: 900000 });
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
  }
  return files.map((f) => path.join(outDir, path.basename(f).replace(/\.[^.]+$/, '.pdf')));
}

// The text of each page of a PDF.
function pdfPages(pdf) {
  if (!fs.existsSync(pdf)) return null;
  const text = execFileSync('pdftotext', ['-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8', maxBuffer: 64 << 20 });
  const pages = text.split('\f');
  if (pages.length && pages[pages.length - 1].trim() === '') pages.pop();
  return pages;
}

const MARKS = /[\u200b-\u200f\u202a-\u202e\u2066-\u2069\ufeff\u00ad]/g;

// The letters of a text with their counts: how PDF text breaks words and lines, and the numbers and
// bullets either side draws before list paragraphs, don't count.
function letters(text) {
  const out = new Map();
  for (const ch of String(text).normalize('NFKC').replace(MARKS, '').toLowerCase()) {
    if (/\p{L}/u.test(ch)) out.set(ch, (out.get(ch) || 0) + 1);
  }
  return out;
}

// The letters `a` has more of than `b`, as one sorted string.
function surplus(a, b) {
  let out = '';
  for (const [ch, n] of a) if (n > (b.get(ch) || 0)) out += ch.repeat(n - (b.get(ch) || 0));
  return Array.from(out).sort().join('');
}

// Differences for one deck: [{slide, side ("libreoffice", "ours" or "count"), letters}].
async function differences(name, pages) {
  const deck = await open(name, fs.readFileSync(path.join(PPTX, name)));
  if (!pages) return [{ slide: 0, side: 'libreoffice', letters: '(no PDF)' }];
  const out = [];
  if (pages.length !== deck.slides.length) out.push({ slide: 0, side: 'count', letters: deck.slides.length + ' vs ' + pages.length });
  deck.slides.forEach((slide, i) => {
    const ours = letters(slideWords(deck, slide));
    const theirs = letters(pages[i] || '');
    const onlyTheirs = surplus(theirs, ours);
    const onlyOurs = surplus(ours, theirs);
    if (onlyTheirs) out.push({ slide: i + 1, side: 'libreoffice', letters: onlyTheirs });
    if (onlyOurs) out.push({ slide: i + 1, side: 'ours', letters: onlyOurs });
  });
  return out;
}

async function corpusDifferences() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pptx-lo-'));
  try {
    const names = corpusDecks();
    // A macro-enabled deck is converted under a .pptx name: LibreOffice picks its filter by the contents.
    const files = names.map((n) => {
      const p = path.join(dir, n.replace(/\.pptm$/i, '.pptx'));
      fs.copyFileSync(path.join(PPTX, n), p);
      return p;
    });
    const pdfs = toPdf(files, dir);
    const out = new Map();
    for (let i = 0; i < names.length; i++) out.set(names[i], await differences(names[i], pdfPages(pdfs[i])));
    return out;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { toPdf, pdfPages, letters, differences, corpusDifferences, sofficePresent };

if (require.main === module) {
  corpusDifferences().then((all) => {
    for (const [name, list] of all) for (const d of list) console.log([name, d.slide, d.side, d.letters.length, d.letters.slice(0, 60)].join('\t'));
  });
}
