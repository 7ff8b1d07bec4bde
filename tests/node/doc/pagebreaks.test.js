'use strict';
// Page breaks open where LibreOffice Writer puts them: before the text that follows the break, whether the
// break is written at the start, in the middle or at the end of a paragraph, or beside a picture. Checked
// on small files made here and on every corpus document that has page breaks.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ZQ, CORPUS, CORPUS_DOCX, corpusFile } = require('./setup.js');
const { docx, p, r, drawing, PNG } = require('./fixture.js');
const { sofficePresent, convertAll } = require('./peer-libreoffice.js');

const BREAK = '⤓';
const clean = (s) => s.replace(/[\s\u00a0]+/g, ' ').trim();

// The document as a list of paragraph texts (pictures as "[picture]"), with BREAK where a page starts.
function ours(html) {
  const out = [];
  const re = /<hr class="pb"[^>]*>|<img\b[^>]*>|<\/?(p|li|td|div|h[1-6])\b[^>]*>|([^<]+)|<[^>]*>/g;
  let cur = '';
  const flush = () => {
    if (clean(cur)) out.push(clean(cur));
    cur = '';
  };
  let m;
  while ((m = re.exec(html))) {
    if (m[0].startsWith('<hr')) {
      flush();
      out.push(BREAK);
    } else if (m[0].startsWith('<img')) cur += '[picture]';
    else if (m[2] !== undefined) cur += m[2].replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>');
    else if (m[1]) flush();
  }
  flush();
  return out;
}

function libreoffice(xmlText) {
  const doc = new DOMParser().parseFromString(xmlText, 'application/xml');
  const breaks = new Map();
  for (const st of Array.from(doc.getElementsByTagNameNS('*', 'style')).filter((e) => e.prefix === 'style')) {
    const pp = Array.from(st.childNodes).find((c) => c.localName === 'paragraph-properties');
    breaks.set(st.getAttribute('style:name'), {
      before: !!pp && pp.getAttribute('fo:break-before') === 'page', after: !!pp && pp.getAttribute('fo:break-after') === 'page',
      parent: st.getAttribute('style:parent-style-name'),
    });
  }
  const out = [];
  const walk = (node) => {
    for (const n of node.childNodes) {
      if (n.nodeType !== 1) continue;
      if (n.localName === 'p' || n.localName === 'h') {
        const st = breaks.get(n.getAttribute('text:style-name')) || {};
        if (st.before && out.length) out.push(BREAK);
        const pics = n.getElementsByTagNameNS('*', 'image').length;
        const text = clean(n.textContent) + '[picture]'.repeat(pics);
        if (text) out.push(text);
        if (st.after) out.push(BREAK);
      } else if (n.localName !== 'frame') walk(n);
    }
  };
  walk(doc.getElementsByTagNameNS('*', 'text')[0]);
  // Consecutive breaks and a break at the very end mean the same page breaks as one.
  return out.filter((x, i) => !(x === BREAK && (out[i + 1] === BREAK || i === out.length - 1)));
}

const normalise = (list) => list.filter((x, i) => !(x === BREAK && (list[i + 1] === BREAK || i === list.length - 1 || i === 0)));

test('page breaks open where LibreOffice puts them', { timeout: 600000 }, async () => {
  assert.ok(sofficePresent(), 'LibreOffice (soffice) is needed: scripts/install-deps.sh installs it');
  const br = '<w:r><w:br w:type="page"/></w:r>';
  const pic = { rels: [{ id: 'rIdP', target: 'media/a.png' }], parts: { 'word/media/a.png': PNG } };
  const made = {
    'at-end': { body: p(r('one') + br) + p(r('two')) },
    'at-start': { body: p(r('one')) + p(br + r('two')) },
    'in-middle': { body: p(r('one') + br + r('two')) + p(r('three')) },
    'alone': { body: p(r('one')) + p(br) + p(r('two')) },
    'after-picture': Object.assign({ body: p(r('one')) + p(drawing('rIdP') + br) + p(r('two')) }, pic),
    'before-picture': Object.assign({ body: p(r('one')) + p(br + drawing('rIdP')) + p(r('two')) }, pic),
    'before-paragraph': { body: p(r('one')) + p(r('two'), '<w:pageBreakBefore/>') },
  };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-breaks-'));
  try {
    const files = {};
    for (const [name, plan] of Object.entries(made)) {
      const file = path.join(dir, name + '.docx');
      fs.writeFileSync(file, await docx(plan));
      files[file] = name;
    }
    for (const rel of CORPUS_DOCX) {
      if (/w:type="page"|pageBreakBefore/.test(await require('jszip').loadAsync(corpusFile(rel)).then((z) => z.file('word/document.xml').async('string')))) {
        files[path.join(CORPUS, rel)] = path.basename(rel);
      }
    }
    assert.ok(Object.keys(files).length >= Object.keys(made).length + 5, 'corpus documents with page breaks are among the files');
    const { result, cleanup } = convertAll(Object.keys(files), 'fodt', 'fodt');
    try {
      for (const [file, name] of Object.entries(files)) {
        const mine = normalise(ours((await ZQ.docxToHtml(fs.readFileSync(file))).html));
        const theirs = normalise(libreoffice(fs.readFileSync(result[file], 'utf8')));
        const at = (list) => list.map((x, i) => (x === BREAK ? list.slice(0, i).filter((y) => y !== BREAK).length : -1)).filter((i) => i >= 0);
        assert.deepEqual(at(mine), at(theirs), name + ': the paragraphs after which a page starts');
        assert.ok(mine.includes(BREAK) || !theirs.includes(BREAK), name);
      }
    } finally {
      cleanup();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
