'use strict';
// Every Word file of the corpus opens, and its text, paragraph by paragraph, is the text LibreOffice Writer
// extracts from the same file, except the differences explained in corpus-text-mismatches.tsv.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ZQ, CORPUS, CORPUS_DOCX, corpusFile } = require('./setup.js');
const { sofficePresent, textDifferences } = require('./peer-libreoffice.js');

const key = (file, side, text) => [file, side, text.slice(0, 60)].join('\t');

function listed() {
  const counts = new Map();
  for (const line of fs.readFileSync(path.join(__dirname, 'corpus-text-mismatches.tsv'), 'utf8').split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [file, side, text, reason] = line.split('\t');
    assert.ok(reason, 'a reason for ' + line);
    const k = key(file, side, text);
    counts.set(k, (counts.get(k) || 0) + 1);
  }
  return counts;
}

test('every Word file of the corpus opens, with text', async () => {
  assert.ok(CORPUS_DOCX.length >= 20, 'the corpus is there');
  for (const rel of CORPUS_DOCX) {
    const { html, fmt } = await ZQ.docxToHtml(corpusFile(rel));
    assert.ok(html.length > 20 && /<(p|table|ul|ol|div)\b/.test(html), rel);
    assert.ok(fmt.size > 0 && fmt.line > 0 && fmt.font, rel);
  }
});

test('the text of every paragraph is what LibreOffice reads, or the difference is explained', { timeout: 600000 }, async () => {
  assert.ok(sofficePresent(), 'LibreOffice (soffice) is needed: scripts/install-deps.sh installs it');
  const diffs = await textDifferences(ZQ, CORPUS_DOCX.map((rel) => path.join(CORPUS, rel)));
  const seen = new Map();
  for (const [file, list] of Object.entries(diffs)) for (const d of list) {
    const k = key(file, d.side, d.text);
    seen.set(k, (seen.get(k) || 0) + 1);
  }
  const known = listed();
  const unexplained = [...seen].filter(([k, n]) => (known.get(k) || 0) < n).map(([k]) => k);
  const gone = [...known].filter(([k, n]) => (seen.get(k) || 0) < n).map(([k]) => k);
  assert.deepEqual(unexplained, [], 'differences not explained in corpus-text-mismatches.tsv');
  assert.deepEqual(gone, [], 'rows of corpus-text-mismatches.tsv that no longer differ: take them out');
});
