'use strict';
// Saving a marked-up PDF: the finished PDF of a generated 500-page PDF carrying 200 mark-ups (highlights,
// strokes, text boxes, rectangles, stamps, notes and a signature picture shared by several pages) built by
// our PDF engine (ZQ.pdf.build, reading the original from its store), against pdf-lib alone copying the
// same pages into a new document without marks and saving it, in the same headless Chromium page with
// the same pdf-lib build. Prints both medians and the ratio ours / peer; the finished file is checked with
// qpdf once.
// Run: node bench/pdf-save.js [runs] [pages] [marks]   (after scripts/build.sh, or with TARVEL_SERVE set)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { PDFDocument, StandardFonts, PageSizes } = require('pdf-lib');
const { startHarness } = require('../tests/pages/harness.js');

const RUNS = Number(process.argv[2]) || 5;
const PAGES = Number(process.argv[3]) || 500;
const MARKS = Number(process.argv[4]) || 200;

const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function generate() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const words = 'the quick brown fox jumps over a lazy dog while seven wizards quietly judge boxing matches'.split(' ');
  for (let i = 1; i <= PAGES; i++) {
    const p = doc.addPage(PageSizes.Letter);
    for (let line = 0; line < 34; line++) {
      const text = Array.from({ length: 12 }, (x, k) => words[(i * 5 + line * 3 + k) % words.length]).join(' ');
      p.drawText(text, { x: 72, y: 720 - line * 18, size: 11, font });
    }
  }
  return Buffer.from(await doc.save({ useObjectStreams: true }));
}

// The mark-ups, spread over the pages in turn, one of each kind after another.
function markUps(pages, count, signature) {
  const ann = {};
  const kinds = [
    (k) => ({ t: 'hl', rects: [[72, 60 + (k % 30) * 18, 300, 14]], c: '#ffd400', text: 'the quick brown fox' }),
    (k) => ({ t: 'ink', pts: Array.from({ length: 40 }, (x, j) => [100 + j * 5, 300 + Math.sin(j / 3 + k) * 20]), c: '#1f3fbf', w: 2, o: 1 }),
    (k) => ({ t: 'text', x: 80, y: 40, w: 300, text: 'Checked on page ' + k + '\nsecond line of the note', size: 12, c: '#111111' }),
    () => ({ t: 'rect', x: 60, y: 500, w: 200, h: 120, c: '#e5332a', lw: 2, fill: true }),
    () => ({ t: 'stamp', x: 380, y: 30, w: 140, h: 30.4, label: 'APPROVED', size: 16, c: '#15803d' }),
    (k) => ({ t: 'note', x: 560, y: 20, text: 'Question ' + k, c: '#ffb000' }),
    () => ({ t: 'img', x: 360, y: 680, w: 170, h: 60, img: 'isig', sig: true }),
    () => ({ t: 'arrow', x1: 400, y1: 400, x2: 480, y2: 340, c: '#e5332a', w: 2 }),
  ];
  for (let k = 0; k < count; k++) {
    const u = pages[(k * 7) % pages.length].u;
    (ann[u] = ann[u] || []).push(Object.assign({ id: 'a' + k }, kinds[k % kinds.length](k)));
  }
  return { ann, imgs: { isig: signature } };
}

(async () => {
  const bytes = await generate();
  console.log(`PDF: ${PAGES} pages, ${(bytes.length / 1048576).toFixed(1)} MB, ${MARKS} mark-ups; median of ${RUNS} runs each, alternating`);
  const harness = await startHarness();
  try {
    const page = await harness.open('/pdf/index.html');
    await page.waitForFunction(() => window.ZQ && ZQ.pdfList && ZQ.pdf.build);
    // Stored as the PDFs list stores an opened file (not timed); the signature is a small PNG.
    const edits = await page.evaluate(async (b64) => {
      const file = new File([ZQ.b64.from(b64)], 'Long.pdf', { type: 'application/pdf' });
      const sources = await ZQ.pdf.addFiles([file]);
      const rec = await ZQ.pdfDocs.make(sources, 'Long');
      return ZQ.edits.get(rec.id);
    }, bytes.toString('base64'));
    const signature = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 340;
      c.height = 120;
      const ctx = c.getContext('2d');
      ctx.lineWidth = 4;
      ctx.beginPath();
      for (let x = 10; x < 330; x += 6) ctx.lineTo(x, 60 + Math.sin(x / 17) * 40);
      ctx.stroke();
      return c.toDataURL('image/png');
    });
    Object.assign(edits, markUps(edits.pages, MARKS, signature));

    const ours = [];
    const peer = [];
    let finished = null;
    // One run of each first, untimed: pdf-lib is loaded and the original comes into the memory cache.
    for (let run = -1; run < RUNS; run++) {
      const got = await page.evaluate(async (rec) => {
        const t0 = performance.now();
        const out = await ZQ.pdf.build(rec, { title: 'Long', keepFields: true, author: 'Bench' });
        const t1 = performance.now();
        const L = await ZQ.pdf.writer();
        const original = await ZQ.srcs.get(rec.pages[0].s);
        const t2 = performance.now();
        const src = await L.PDFDocument.load(original, { updateMetadata: false });
        const copy = await L.PDFDocument.create();
        const pages = await copy.copyPages(src, src.getPageIndices());
        pages.forEach((p) => copy.addPage(p));
        const plain = await copy.save({ useObjectStreams: true });
        const t3 = performance.now();
        return { ours: t1 - t0, peer: t3 - t2, size: out.length, plain: plain.length };
      }, edits);
      if (run < 0) continue;
      ours.push(got.ours);
      peer.push(got.peer);
      finished = got;
    }
    const file = path.join(os.tmpdir(), 'tarvel-bench-pdf-save.pdf');
    fs.writeFileSync(file, Buffer.from(await page.evaluate(async (rec) => ZQ.b64.to(await ZQ.pdf.build(rec, { title: 'Long' })), edits), 'base64'));
    execFileSync('qpdf', ['--check', file], { stdio: 'ignore' });
    fs.rmSync(file);
    const o = median(ours);
    const p = median(peer);
    console.log(`files: ours ${(finished.size / 1048576).toFixed(2)} MB (qpdf --check passes), peer ${(finished.plain / 1048576).toFixed(2)} MB`);
    console.log(`ours (build with ${MARKS} mark-ups): ${o.toFixed(0)} ms   runs: ${ours.map((v) => v.toFixed(0)).join(', ')}`);
    console.log(`peer (pdf-lib copying the pages, no marks): ${p.toFixed(0)} ms   runs: ${peer.map((v) => v.toFixed(0)).join(', ')}`);
    console.log(`ratio ours / peer: ${(o / p).toFixed(2)}`);
  } finally {
    await harness.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
