'use strict';
// Opening and saving a large Word file: a generated 300-page .docx (styled paragraphs, bulleted and
// numbered lists, a table on every page, a picture every other page) is opened with ZQ.docxToHtml and
// written again with ZQ.htmlToDocx in headless Chromium (through tests/pages/harness.js). The peer is
// LibreOffice headless converting the same file to HTML and that HTML back to .docx. Prints our median
// times, LibreOffice's, and the ratio ours / peer (goal: under 0.5).
// Run: node bench/docx-open.js [runs] [pages]   (after scripts/build.sh)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const JSZip = require('jszip');
const { startHarness, ROOT } = require('../tests/pages/harness.js');

const RUNS = Number(process.argv[2]) || 3;
const PAGES = Number(process.argv[3]) || 300;
const PICTURES = 40;
const SOFFICE = process.env.SOFFICE || 'soffice';
const SCRIPTS = ['docx-package', 'docx-styles', 'docx-pictures', 'docx-read', 'docx-body', 'docx-write'];

const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

// ---- the document ----

const CRC_TABLE = Array.from({ length: 256 }, (x, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A 640 × 400 picture: a gradient with some noise, about 150 kB as PNG, like a screenshot or a chart.
function png(seed) {
  const w = 640;
  const h = 400;
  const raw = Buffer.alloc((w * 3 + 1) * h);
  let s = seed * 7919 + 1;
  for (let y = 0; y < h; y++) {
    raw[y * (w * 3 + 1)] = 0;
    for (let x = 0; x < w; x++) {
      s = (s * 1103515245 + 12345) % 2147483648;
      const i = y * (w * 3 + 1) + 1 + x * 3;
      raw[i] = (x + seed * 40) & 255;
      raw[i + 1] = (y + (s & 31)) & 255;
      raw[i + 2] = ((x ^ y) + seed) & 255;
    }
  }
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(td));
    return Buffer.concat([len, td, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

async function generate(file) {
  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
  const words = 'the of and a to in is you that it he was for on are as with his they at be this have from or one had by word but not what all were we when your can said there use an each which she do how their if will up other about out many then them these so some her would make like him into time has look two more write go see number no way could people my than first water been call who oil its now find long down day did get come made may part'.split(' ');
  let seed = 3;
  const rnd = (n) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
  const sentence = (n) => Array.from({ length: n }, () => words[rnd(words.length)]).join(' ');
  const run = (text, rPr = '') => `<w:r>${rPr ? '<w:rPr>' + rPr + '</w:rPr>' : ''}<w:t xml:space="preserve">${text}</w:t></w:r>`;
  const para = (inner, pPr = '') => `<w:p>${pPr ? '<w:pPr>' + pPr + '</w:pPr>' : ''}${inner}</w:p>`;
  const body = [];
  for (let page = 1; page <= PAGES; page++) {
    body.push(para(run('Section ' + page + ': ' + sentence(4)), '<w:pStyle w:val="Heading1"/>'));
    for (let i = 0; i < 5; i++) {
      body.push(para(run(sentence(30) + ' ') + run(sentence(6), '<w:b/>') + run(' ' + sentence(20) + ' ') + run(sentence(5), '<w:i/><w:color w:val="C00000"/>') + run('. ' + sentence(25) + '.'),
        '<w:jc w:val="both"/><w:spacing w:after="120"/>'));
    }
    for (let i = 0; i < 3; i++) body.push(para(run(sentence(12)), `<w:numPr><w:ilvl w:val="${i % 2}"/><w:numId w:val="${page % 2 ? 1 : 2}"/></w:numPr>`));
    const cell = (text, fill) => `<w:tc><w:tcPr><w:tcW w:w="2250" w:type="dxa"/>${fill ? '<w:shd w:val="clear" w:fill="' + fill + '"/>' : ''}</w:tcPr>${para(run(text))}</w:tc>`;
    const rows = Array.from({ length: 6 }, (x, r) => '<w:tr>' + Array.from({ length: 4 }, (y, c) => cell(r === 0 ? 'Column ' + (c + 1) : String(rnd(100000) / 100), r === 0 ? 'D9D9D9' : '')).join('') + '</w:tr>');
    body.push('<w:tbl><w:tblGrid>' + '<w:gridCol w:w="2250"/>'.repeat(4) + '</w:tblGrid>' + rows.join('') + '</w:tbl>');
    if (page % 2 === 0) {
      const n = (page / 2) % PICTURES + 1;
      body.push(para(`<w:r><w:drawing><wp:inline><wp:extent cx="${320 * 12700}" cy="${200 * 12700}"/><wp:docPr id="${page}" name="Picture ${page}"/>` +
        `<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="${page}" name="p${n}.png"/><pic:cNvPicPr/></pic:nvPicPr>` +
        `<pic:blipFill><a:blip r:embed="rIdImg${n}"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="${320 * 12700}" cy="${200 * 12700}"/></a:xfrm>` +
        '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>' + run('Figure ' + page), '<w:jc w:val="center"/>'));
    }
    body.push(para('<w:r><w:br w:type="page"/></w:r>'));
  }
  const zip = new JSZip();
  zip.file('[Content_Types].xml', DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
    '<Default Extension="png" ContentType="image/png"/>' +
    '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
    '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>' +
    '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/></Types>');
  zip.file('_rels/.rels', DECL + `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${R}/officeDocument" Target="word/document.xml"/></Relationships>`);
  zip.file('word/_rels/document.xml.rels', DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    `<Relationship Id="rId1" Type="${R}/styles" Target="styles.xml"/><Relationship Id="rId2" Type="${R}/numbering" Target="numbering.xml"/>` +
    Array.from({ length: PICTURES }, (x, i) => `<Relationship Id="rIdImg${i + 1}" Type="${R}/image" Target="media/p${i + 1}.png"/>`).join('') + '</Relationships>');
  zip.file('word/styles.xml', DECL + `<w:styles xmlns:w="${W}"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>` +
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>' +
    '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:keepNext/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style></w:styles>');
  const lvl = (fmt) => Array.from({ length: 2 }, (x, l) => `<w:lvl w:ilvl="${l}"><w:start w:val="1"/><w:numFmt w:val="${fmt}"/><w:lvlText w:val="${fmt === 'bullet' ? '•' : '%' + (l + 1) + '.'}"/><w:pPr><w:ind w:left="${720 * (l + 1)}" w:hanging="360"/></w:pPr></w:lvl>`).join('');
  zip.file('word/numbering.xml', DECL + `<w:numbering xmlns:w="${W}"><w:abstractNum w:abstractNumId="0">${lvl('bullet')}</w:abstractNum><w:abstractNum w:abstractNumId="1">${lvl('decimal')}</w:abstractNum>` +
    '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num></w:numbering>');
  zip.file('word/document.xml', DECL + `<w:document xmlns:w="${W}" xmlns:r="${R}" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" ` +
    'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>' + body.join('') +
    '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>');
  for (let i = 1; i <= PICTURES; i++) zip.file(`word/media/p${i}.png`, png(i));
  fs.writeFileSync(file, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE', compressionOptions: { level: 6 } }));
}

// ---- ours, in Chromium ----

async function ours(file) {
  const harness = await startHarness();
  const base = harness.base + '/bench-docx/';
  const page = '<!doctype html><meta charset="utf-8"><script src="jszip.min.js"></script>' + SCRIPTS.map((n) => `<script src="${n}.js"></script>`).join('');
  await harness.context.route(base + '**', (route) => {
    const name = route.request().url().slice(base.length);
    if (name === 'page.html') return route.fulfill({ contentType: 'text/html', body: page });
    if (name === 'large.docx') return route.fulfill({ contentType: 'application/octet-stream', body: fs.readFileSync(file) });
    if (name === 'jszip.min.js') return route.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(path.join(ROOT, 'node_modules/jszip/dist/jszip.min.js')) });
    return route.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(path.join(ROOT, 'www/doc/js', name)) });
  });
  const open = [];
  const write = [];
  let last = null;
  try {
    for (let i = 0; i < RUNS; i++) {
      const p = await harness.open('/bench-docx/page.html');
      await p.waitForFunction(() => window.ZQ && window.ZQ.docxToHtml && window.ZQ.htmlToDocx);
      const r = await p.evaluate(async () => {
        const bytes = new Uint8Array(await (await fetch('large.docx')).arrayBuffer());
        const t0 = performance.now();
        const doc = await window.ZQ.docxToHtml(bytes);
        const t1 = performance.now();
        const blob = await window.ZQ.htmlToDocx(doc.html, doc.fmt, { title: 'Large' });
        const t2 = performance.now();
        return { open: t1 - t0, write: t2 - t1, html: doc.html.length, pictures: doc.html.split('<img').length - 1, tables: doc.html.split('<table').length - 1, size: blob.size };
      });
      if (p.errors.length) throw p.errors[0];
      open.push(r.open);
      write.push(r.write);
      last = r;
      await p.close();
    }
  } finally {
    await harness.close();
  }
  if (last.tables !== PAGES || last.pictures !== Math.floor(PAGES / 2)) throw new Error('the document did not open whole: ' + JSON.stringify(last));
  return { open: median(open), write: median(write), last };
}

// ---- LibreOffice ----

function peer(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-bench-lo-'));
  const profile = '-env:UserInstallation=file://' + path.join(dir, 'profile');
  const html = path.join(dir, 'html', 'large.html');
  const convert = (args) => execFileSync(SOFFICE, ['--headless', '--norestore', profile, ...args], { stdio: 'ignore', timeout: 1800000 });
  const toHtml = () => convert(['--convert-to', 'html', '--outdir', path.join(dir, 'html'), file]);
  const back = () => convert(['--infilter=HTML (StarWriter)', '--convert-to', 'docx:MS Word 2007 XML', '--outdir', path.join(dir, 'docx'), html]);
  const open = [];
  const write = [];
  try {
    // One conversion first, so that the profile is made outside the timed runs.
    toHtml();
    for (let i = 0; i < RUNS; i++) {
      let t0 = process.hrtime.bigint();
      toHtml();
      open.push(Number(process.hrtime.bigint() - t0) / 1e6);
      t0 = process.hrtime.bigint();
      back();
      write.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    if (!fs.existsSync(path.join(dir, 'docx', 'large.docx'))) throw new Error('LibreOffice wrote no .docx');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return { open: median(open), write: median(write) };
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-bench-'));
  const file = path.join(dir, 'large.docx');
  try {
    await generate(file);
    console.log(`document: ${PAGES} pages (a table on each, ${Math.floor(PAGES / 2)} pictures of ${PICTURES} distinct PNGs), ` +
      `${(fs.statSync(file).size / 1048576).toFixed(1)} MB; median of ${RUNS} runs`);
    const o = await ours(file);
    console.log(`ours (Chromium): open ${o.open.toFixed(0)} ms, write ${o.write.toFixed(0)} ms, together ${(o.open + o.write).toFixed(0)} ms ` +
      `(HTML ${(o.last.html / 1048576).toFixed(1)} MB, written .docx ${(o.last.size / 1048576).toFixed(1)} MB)`);
    const lo = peer(file);
    console.log(`LibreOffice (soffice --headless, whole process): .docx to HTML ${lo.open.toFixed(0)} ms, HTML to .docx ${lo.write.toFixed(0)} ms, ` +
      `together ${(lo.open + lo.write).toFixed(0)} ms`);
    console.log(`ratio ours / LibreOffice: open ${(o.open / lo.open).toFixed(2)}, write ${(o.write / lo.write).toFixed(2)}, ` +
      `together ${((o.open + o.write) / (lo.open + lo.write)).toFixed(2)} (goal: under 0.5)`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
