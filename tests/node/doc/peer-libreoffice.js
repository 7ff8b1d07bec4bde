'use strict';
// LibreOffice Writer (headless, a black box) as the oracle for Word files: it converts files in one
// batch, and the text of a document is compared paragraph by paragraph with ours.
//   node tests/node/doc/peer-libreoffice.js     prints the text differences of every corpus file
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const { SOFFICE, sofficePresent } = require('../soffice.js');

// Converts files with one LibreOffice run; returns {input path: output path} of what was written.
function convertAll(files, filter, ext) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-lo-doc-'));
  const out = path.join(dir, 'out');
  execFileSync(SOFFICE, ['--headless', '--norestore', '-env:UserInstallation=file://' + path.join(dir, 'profile'), '--convert-to', filter,
    '--outdir', out, ...files], { stdio: 'ignore', timeout: 600000 });
  const result = {};
  for (const f of files) {
    const o = path.join(out, path.basename(f).replace(/\.[^.]+$/, '.' + ext));
    if (fs.existsSync(o)) result[f] = o;
  }
  return { result, cleanup: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// ---- paragraph texts ----

const ENT = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };
const decode = (s) => s.replace(/&(#x[0-9a-f]+|#\d+|\w+);/gi, (m, e) =>
  (e[0] === '#' ? String.fromCodePoint(e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : Number(e.slice(1))) : ENT[e] || m));

// A list label as LibreOffice writes it before an item's text ("1.", "3.2.1.", "a)", "iv.", a bullet character).
const LABEL = /^(?:\d{1,4}(?:\.\d{1,4})*[.)]?|(?:[a-z]{1,2}|[ivxlcdm]{1,6})[.)]|[•◦▪●○■□➢✓·o§\-–\uf0b7\uf0a7\uf0d8\uf0fc])(?:\s+|$)/i;

// Lines compared: white space collapsed, list labels taken off both sides alike, empty lines dropped.
function normalise(line) {
  const text = line.replace(/\ufeff/g, '').replace(/[\s\u00a0\u2003]+/g, ' ').trim();
  // A bullet may stand before a number that is part of the text ("• 1 History"): both come off.
  return text.replace(LABEL, '').replace(LABEL, '').trim();
}

// The paragraphs of our HTML: each paragraph, list item, cell paragraph, heading or caption is a line,
// and so is each piece between line breaks.
function htmlLines(html) {
  const lines = [];
  let cur = '';
  const flush = () => {
    lines.push(cur);
    cur = '';
  };
  const re = /<(\/?)([a-z0-9]+)[^>]*>|([^<]+)/gi;
  let m;
  while ((m = re.exec(html))) {
    if (m[3] !== undefined) cur += decode(m[3]);
    else if (/^(p|li|div|td|th|tr|table|ul|ol|hr|br|h[1-6]|blockquote)$/i.test(m[2])) flush();
  }
  flush();
  return lines.map(normalise).filter(Boolean);
}

const textLines = (text) => text.split(/\r\n|\r|\n|\f/).map(normalise).filter(Boolean);

// The lines only one side has, by a longest-common-subsequence walk: [{side: 'libreoffice'|'ours', text}].
function diffLines(ours, theirs) {
  const n = ours.length;
  const m = theirs.length;
  const width = m + 1;
  const lcs = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      lcs[i * width + j] = ours[i] === theirs[j] ? lcs[(i + 1) * width + j + 1] + 1 : Math.max(lcs[(i + 1) * width + j], lcs[i * width + j + 1]);
    }
  }
  const out = [];
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && ours[i] === theirs[j]) {
      i++;
      j++;
    } else if (j < m && (i >= n || lcs[i * width + j + 1] >= lcs[(i + 1) * width + j])) out.push({ side: 'libreoffice', text: theirs[j++] });
    else out.push({ side: 'ours', text: ours[i++] });
  }
  return out;
}

// Text differences of each corpus file: {file: [{side, text}]}.
async function textDifferences(ZQ, files) {
  const { result, cleanup } = convertAll(files, 'txt:Text (encoded):UTF8', 'txt');
  try {
    const out = {};
    for (const f of files) {
      if (!result[f]) throw new Error('LibreOffice wrote no text for ' + path.basename(f));
      const ours = htmlLines((await ZQ.docxToHtml(fs.readFileSync(f))).html);
      out[path.basename(f)] = diffLines(ours, textLines(fs.readFileSync(result[f], 'utf8')));
    }
    return out;
  } finally {
    cleanup();
  }
}

module.exports = { SOFFICE, sofficePresent, convertAll, htmlLines, textLines, diffLines, normalise, textDifferences };

if (require.main === module) {
  (async () => {
    if (!sofficePresent()) return console.log('soffice is not installed: nothing to compare with');
    const { ZQ, CORPUS, CORPUS_DOCX } = require('./setup.js');
    const diffs = await textDifferences(ZQ, CORPUS_DOCX.map((rel) => path.join(CORPUS, rel)));
    for (const [file, list] of Object.entries(diffs)) for (const d of list) console.log([file, d.side, d.text.slice(0, 100)].join('\t'));
  })();
}
