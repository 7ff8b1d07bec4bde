'use strict';
// Round trip through LibreOffice Writer: each corpus Word file is read here and written again here, and
// LibreOffice (headless, a black box) opens what we wrote and saves it as flat OpenDocument text. What
// it read must have our paragraphs with their text, list levels, bold and italic text, our table shapes
// and our picture count.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ZQ, CORPUS_DOCX, corpusFile } = require('./setup.js');
const { parseHtml } = require('./html-dom.js');
const { sofficePresent, convertAll } = require('./peer-libreoffice.js');

const clean = (s) => s.replace(/[\s\u00a0]+/g, ' ').trim();

// ---- what our HTML holds ----

function fromHtml(html) {
  const out = { paragraphs: [], tables: [], pictures: 0 };
  const BLOCK = /^(P|DIV|LI|H[1-6]|TD|TH|BLOCKQUOTE)$/;
  let cur = null;
  const open = (level) => {
    cur = { text: '', bold: '', italic: '', level };
    out.paragraphs.push(cur);
  };
  const style = (el) => el.getAttribute('style') || '';
  function walk(node, fmt, level) {
    for (const n of node.childNodes) {
      if (n.nodeType === 3) {
        if (!cur) open(null);
        cur.text += n.data;
        if (fmt.b) cur.bold += n.data;
        if (fmt.i) cur.italic += n.data;
        continue;
      }
      const t = n.nodeName;
      const f = Object.assign({}, fmt);
      if (/^(B|STRONG|H[1-6]|TH)$/.test(t)) f.b = true;
      if (/^(I|EM)$/.test(t)) f.i = true;
      if (/font-weight:\s*(bold|[6-9]00)/.test(style(n))) f.b = true;
      if (/font-weight:\s*normal/.test(style(n))) f.b = false;
      if (/font-style:\s*italic/.test(style(n))) f.i = true;
      if (t === 'IMG') out.pictures++;
      if (t === 'UL' || t === 'OL') {
        cur = null;
        walk(n, f, level === null ? 0 : level + 1);
        cur = null;
      } else if (t === 'TABLE') {
        const rows = [];
        const cells = (tr) => tr.childNodes.filter((c) => c.nodeName === 'TD' || c.nodeName === 'TH');
        const find = (x) => x.childNodes.forEach((c) => (c.nodeName === 'TR' ? rows.push(c) : c.nodeName === 'TBODY' && find(c)));
        find(n);
        const width = Math.max(...rows.map((tr) => cells(tr).reduce((a, c) => a + (Number(c.getAttribute('colspan')) || 1), 0)));
        // LibreOffice drops grid columns only a few twentieths of a point wide (from the original file
        // too): such a table is compared by its rows.
        const cols = [];
        const findCols = (x) => x.childNodes.forEach((c) => (c.nodeName === 'COL' ? cols.push(c) : c.nodeName === 'COLGROUP' && findCols(c)));
        findCols(n);
        const narrow = cols.some((c) => parseFloat((/width:\s*([\d.]+)%/.exec(style(c)) || [])[1]) < 1);
        out.tables.push(narrow ? rows.length + '×any' : rows.length + '×' + width);
        cur = null;
        walk(n, f, null);
        cur = null;
      } else if (BLOCK.test(t)) {
        // A list item's own paragraph is open until a nested block starts.
        open(t === 'LI' ? level : null);
        walk(n, f, t === 'LI' ? level : null);
        cur = null;
      } else if (t === 'BR') {
        if (cur) cur.text += ' ';
      } else walk(n, f, level);
    }
  }
  walk(parseHtml(html), {}, null);
  return out;
}

// ---- what LibreOffice read ----

function fromFodt(xmlText) {
  const doc = new DOMParser().parseFromString(xmlText, 'application/xml');
  const styles = new Map();
  for (const st of Array.from(doc.getElementsByTagNameNS('*', 'style')).filter((e) => e.prefix === 'style')) {
    const tp = Array.from(st.childNodes).find((c) => c.localName === 'text-properties');
    styles.set(st.getAttribute('style:name'), {
      parent: st.getAttribute('style:parent-style-name'),
      b: tp && tp.getAttribute('fo:font-weight') ? tp.getAttribute('fo:font-weight') === 'bold' : undefined,
      i: tp && tp.getAttribute('fo:font-style') ? tp.getAttribute('fo:font-style') === 'italic' : undefined,
    });
  }
  const styleFlag = (name, flag) => {
    for (let s = styles.get(name), n = 0; s && n < 20; s = styles.get(s.parent), n++) if (s[flag] !== undefined) return s[flag];
    return undefined;
  };
  const out = { paragraphs: [], tables: [], pictures: doc.getElementsByTagNameNS('*', 'image').length };
  function inline(node, para, fmt) {
    for (const n of node.childNodes) {
      if (n.nodeType === 3) {
        para.text += n.data;
        if (fmt.b) para.bold += n.data;
        if (fmt.i) para.italic += n.data;
      } else if (n.localName === 's' || n.localName === 'tab' || n.localName === 'line-break') {
        const spaces = ' '.repeat(Number(n.getAttribute('text:c')) || 1);
        para.text += spaces;
        if (fmt.b) para.bold += spaces;
        if (fmt.i) para.italic += spaces;
      }
      else if (n.localName === 'span' || n.localName === 'a') {
        const name = n.getAttribute('text:style-name');
        const b = styleFlag(name, 'b');
        const i = styleFlag(name, 'i');
        inline(n, para, { b: b === undefined ? fmt.b : b, i: i === undefined ? fmt.i : i });
      } else if (n.localName === 'frame') continue;
      else if (!/^(note|annotation|bookmark|soft-page-break)/.test(n.localName)) inline(n, para, fmt);
    }
  }
  function blocks(node, level) {
    for (const n of node.childNodes) {
      if (n.nodeType !== 1) continue;
      if (n.localName === 'p' || n.localName === 'h') {
        const name = n.getAttribute('text:style-name');
        const para = { text: '', bold: '', italic: '', level };
        out.paragraphs.push(para);
        inline(n, para, { b: !!styleFlag(name, 'b'), i: !!styleFlag(name, 'i') });
      } else if (n.localName === 'list') blocks(n, level === null ? 0 : level + 1);
      else if (n.localName === 'list-item' || n.localName === 'list-header') blocks(n, level);
      else if (n.localName === 'table') {
        const rows = Array.from(n.getElementsByTagNameNS('*', 'table-row')).filter((r) => r.parentNode === n || r.parentNode.parentNode === n);
        const width = Math.max(...rows.map((r) => r.childNodes.filter((c) => /table-cell$/.test(c.localName || '')).length));
        out.tables.push(rows.length + '×' + width);
        blocks(n, null);
      } else if (/^(table-row|table-rows|table-header-rows|table-cell|section)$/.test(n.localName)) blocks(n, level === undefined ? null : level);
    }
  }
  blocks(doc.getElementsByTagNameNS('*', 'text')[0], null);
  return out;
}

// Paragraphs with text, each as text | list level | bold text | italic text.
const signature = (x) => x.paragraphs.filter((p) => clean(p.text)).map((p) => [clean(p.text), p.level === null ? '-' : p.level, clean(p.bold), clean(p.italic)].join(' | '));

function differences(ours, theirs) {
  const out = [];
  const a = signature(ours);
  const b = signature(theirs);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    if (a[i] !== b[i]) {
      out.push('paragraph ' + i + ': ours ' + JSON.stringify(a[i]) + ', LibreOffice ' + JSON.stringify(b[i]));
      break;
    }
  }
  const shapes = theirs.tables.map((t, i) => (/×any$/.test(ours.tables[i] || '') ? t.replace(/×\d+$/, '×any') : t));
  if (ours.tables.join() !== shapes.join()) out.push('tables: ours ' + ours.tables.join(' ') + ', LibreOffice ' + shapes.join(' '));
  if (ours.pictures !== theirs.pictures) out.push('pictures: ours ' + ours.pictures + ', LibreOffice ' + theirs.pictures);
  return out;
}

test('LibreOffice reads what we write from each corpus document as we had it', { timeout: 900000 }, async () => {
  assert.ok(sofficePresent(), 'LibreOffice (soffice) is needed: scripts/install-deps.sh installs it');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-docx-rt-'));
  try {
    const written = {};
    for (const rel of CORPUS_DOCX) {
      const { html, fmt } = await ZQ.docxToHtml(corpusFile(rel));
      const file = path.join(dir, path.basename(rel).replace(/\.docm$/, '.docx'));
      fs.writeFileSync(file, Buffer.from(await (await ZQ.htmlToDocx(html, fmt, { title: rel })).arrayBuffer()));
      written[file] = html;
    }
    const { result, cleanup } = convertAll(Object.keys(written), 'fodt', 'fodt');
    try {
      const problems = [];
      for (const [file, html] of Object.entries(written)) {
        if (!result[file]) {
          problems.push(path.basename(file) + ': LibreOffice could not read it');
          continue;
        }
        const ours = fromHtml(html);
        assert.ok(ours.paragraphs.length > 0, file);
        for (const d of differences(ours, fromFodt(fs.readFileSync(result[file], 'utf8')))) problems.push(path.basename(file) + ': ' + d);
      }
      assert.deepEqual(problems, []);
    } finally {
      cleanup();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
