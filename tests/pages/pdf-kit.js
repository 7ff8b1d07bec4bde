'use strict';
// What the PDF page tests share: the corpus PDFs with their passwords (from the corpus MANIFEST), poppler's
// pdftotext and pdfinfo and qpdf as oracles, a fresh profile on the PDFs list page with the engine loaded,
// and the comparison of page texts with pdftotext's.
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');

const CORPUS = path.resolve(__dirname, '../../../shared/corpus');
const DIFFERENCES = path.join(__dirname, 'fixtures/pdf-text-differences.tsv');

// Every .pdf of the corpus, relative to it, with the password the MANIFEST gives for it (null: none).
function corpusPdfs() {
  const rows = fs.readFileSync(path.join(CORPUS, 'MANIFEST.tsv'), 'utf8').split('\n').slice(1).filter(Boolean)
    .map((line) => line.split('\t'));
  const seen = new Set();
  return rows.filter((r) => r[0].endsWith('.pdf') && !seen.has(r[0]) && seen.add(r[0])).map((r) => {
    const pw = /(?:user|owner) password: ([^\s;,]+)/.exec(r[4]);
    return { rel: r[0], file: path.join(CORPUS, r[0]), password: pw ? pw[1] : null, what: r[4] };
  });
}

function run(cmd, args, opts = {}) {
  return execFileSync(cmd, args, { encoding: opts.encoding === undefined ? 'utf8' : opts.encoding, stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 28 });
}

// Per page; null when pdftotext cannot read the file.
function pdftotext(file, password) {
  try {
    const pages = run('pdftotext', [...unlocking('pdfinfo', file, password), '-enc', 'UTF-8', file, '-']).split('\f');
    pages.pop();
    return pages;
  } catch (e) {
    return null;
  }
}

// The password options poppler's tools open the file with: none, the user password, or the owner's.
function unlocking(tool, file, password) {
  if (!password) return [];
  for (const opt of ['-upw', '-opw']) {
    try {
      run(tool, [opt, password, file]);
      return [opt, password];
    } catch (e) { /* the other kind */ }
  }
  return [];
}

// {pages, sizes: [[w, h]], rotations: [deg], encrypted}
function pdfinfo(file, password) {
  const unlock = unlocking('pdfinfo', file, password);
  const first = run('pdfinfo', [...unlock, file]);
  const pages = Number(/^Pages:\s+(\d+)/m.exec(first)[1]);
  const all = run('pdfinfo', [...unlock, '-f', '1', '-l', String(pages), file]);
  const sizes = [];
  const rotations = [];
  for (const m of all.matchAll(/^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts/gm)) sizes[m[1] - 1] = [Number(m[2]), Number(m[3])];
  for (const m of all.matchAll(/^Page\s+(\d+) rot:\s+(\d+)/gm)) rotations[m[1] - 1] = Number(m[2]);
  return { pages, sizes, rotations, encrypted: /^Encrypted:\s+yes/m.test(first), text: first };
}

function sha256(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

// ---- comparing texts ----

const fold = (s) => String(s).replace(/\s+/g, ' ').trim();
const wordsOf = (s) => fold(s).split(' ').filter(Boolean);
const bare = (s) => String(s).replace(/\s+/g, '');

// The words of a that b lacks, counting repeats.
function missingFrom(a, b) {
  const counts = new Map();
  b.forEach((w) => counts.set(w, (counts.get(w) || 0) + 1));
  return a.filter((w) => {
    const n = counts.get(w) || 0;
    if (n) counts.set(w, n - 1);
    return !n;
  });
}

// How our page text differs from pdftotext's, the first test that holds:
//   same            word for word after white-space folding
//   order           the same words in another reading order
//   spacing         the same characters in the same order, words joined or split elsewhere
//   order+spacing   the same characters, in another order and split elsewhere
//   hyphens         the same once hyphens are left out too (poppler joins words hyphenated at line ends)
//   poppler-more    every word of ours is in pdftotext's, which has more (text drawn by annotations)
//   ours-more       every word of pdftotext's is in ours, which has more
//   other
function compareText(ours, poppler) {
  const a = fold(ours);
  const b = fold(poppler);
  if (a === b) return 'same';
  const wa = wordsOf(a);
  const wb = wordsOf(b);
  const onlyOurs = missingFrom(wa, wb);
  const onlyTheirs = missingFrom(wb, wa);
  if (!onlyOurs.length && !onlyTheirs.length) return 'order';
  if (bare(a) === bare(b)) return 'spacing';
  if (Array.from(bare(a)).sort().join('') === Array.from(bare(b)).sort().join('')) return 'order+spacing';
  const unhyphened = (s) => bare(s).replace(/[-\u2010]/g, '');
  if (unhyphened(a) === unhyphened(b)) return 'hyphens';
  if (!onlyOurs.length) return 'poppler-more';
  if (!onlyTheirs.length) return 'ours-more';
  return 'other';
}

// The checked-in table of every page whose text differs: "file<TAB>page<TAB>kind<TAB>why".
function knownDifferences() {
  const table = new Map();
  fs.readFileSync(DIFFERENCES, 'utf8').split('\n').filter((l) => l && !l.startsWith('#')).forEach((line) => {
    const [file, page, kind, why] = line.split('\t');
    table.set(file + '#' + page, { kind, why });
  });
  return table;
}

// ---- the engine in a page ----

// A page with the PDF engine loaded (the PDFs list page of a fresh profile without the samples).
async function enginePage(profiles, setup) {
  const { context, page } = await profiles.fresh('/pdf/index.html', async (context) => {
    await context.addInitScript(() => localStorage.setItem('zq-samples', '1'));
    if (setup) await setup(context);
  });
  await page.waitForFunction(() => window.ZQ && ZQ.pdfList && ZQ.pdf.build);
  return { context, page };
}

// Stores the file's bytes as a new original in the page and answers its password questions with the
// given answers in turn (then null). Resolves to the source key.
function addSource(page, file, answers = []) {
  return page.evaluate(async ([b64, answers]) => {
    const key = ZQ.srcs.uid();
    await ZQ.srcs.put(key, ZQ.b64.from(b64));
    const left = answers.slice();
    window.passwordAsked = [];
    ZQ.pdf.onPassword((again) => {
      window.passwordAsked.push(again);
      return Promise.resolve(left.length ? left.shift() : null);
    });
    return key;
  }, [fs.readFileSync(file).toString('base64'), answers]);
}

// Every page's text as the engine reads it, pieces joined as for the list's search.
function pageTexts(page, key) {
  return page.evaluate(async (k) => {
    const doc = await ZQ.pdf.source(k);
    const out = [];
    for (let i = 0; i < doc.numPages; i++) {
      const content = await ZQ.pdf.readText(k, i);
      out.push(content.items.map((it) => (it.str || '') + (it.hasEOL ? '\n' : '')).join(''));
    }
    return out;
  }, key);
}

// The finished PDF of an edit record, as bytes in node.
async function built(page, rec, opts = {}) {
  const b64 = await page.evaluate(async ([r, o]) => ZQ.b64.to(await ZQ.pdf.build(r, o)), [rec, opts]);
  return Buffer.from(b64, 'base64');
}

// Page entries for all pages of a source.
function allPages(key, n) {
  return Array.from({ length: n }, (x, i) => ({ u: 'p' + key + '_' + i, s: key, i, r: 0 }));
}

function writeTemp(dir, name, bytes) {
  const p = path.join(dir, name);
  fs.writeFileSync(p, bytes);
  return p;
}

module.exports = {
  CORPUS, corpusPdfs, pdftotext, pdfinfo, run, sha256, fold, compareText, knownDifferences,
  enginePage, addSource, pageTexts, built, allPages, writeTemp,
};
