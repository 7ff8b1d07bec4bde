'use strict';
// Opening a long PDF: the first page of a generated 2,000-page PDF drawn in our PDF editor, against a
// plain page that draws page 1 of the same file with pdf.js's documented minimal use (getDocument,
// getPage, getViewport, render into a canvas) at the same scale, in the same headless Chromium, with the
// same pdf.js build. Ours reads the file from its store, as it does when a PDF is opened from the list;
// the peer's page, its pdf.js and the file come from a plain local web server. Both are timed from the
// start of the page's navigation to the first page on screen. Prints our median, the peer's and the
// ratio ours / peer (goal: at most 1.1).
// Run: node bench/pdf-open.js [runs] [pages]   (after scripts/build.sh, or with TARVEL_SERVE set)
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { PDFDocument, StandardFonts, PageSizes } = require('pdf-lib');
const { startHarness, ROOT } = require('../tests/pages/harness.js');

const RUNS = Number(process.argv[2]) || 7;
const PAGES = Number(process.argv[3]) || 2000;

const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

// Letter pages of text: a heading, a paragraph of lines and the page number, each page its own content.
async function generate() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const bold = await doc.embedFont(StandardFonts.HelveticaBold);
  const words = 'the quick brown fox jumps over a lazy dog while seven wizards quietly judge boxing matches'.split(' ');
  for (let i = 1; i <= PAGES; i++) {
    const p = doc.addPage(PageSizes.Letter);
    p.drawText('Chapter ' + Math.ceil(i / 10) + ', page ' + i, { x: 72, y: 700, size: 22, font: bold });
    for (let line = 0; line < 30; line++) {
      const text = Array.from({ length: 12 }, (x, k) => words[(i * 7 + line * 3 + k) % words.length]).join(' ');
      p.drawText(text, { x: 72, y: 660 - line * 18, size: 11, font });
    }
    p.drawText(String(i), { x: 300, y: 40, size: 10, font });
  }
  return Buffer.from(await doc.save({ useObjectStreams: true }));
}

// The time of the first page on screen, from the navigation's start: our view marks a page "drawn".
function watchFirstPage() {
  new MutationObserver((list, observer) => {
    if (!document.querySelector('.pv-page.drawn')) return;
    window.firstPageMs = performance.now();
    observer.disconnect();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['class'], childList: true });
}

const PEER_PAGE = `<!doctype html><meta charset="utf-8"><title>peer</title>
<canvas id="the-canvas"></canvas>
<script src="vendor/pdf.min.js"></script>
<script>
  // pdf.js's own example of its minimal use.
  pdfjsLib.GlobalWorkerOptions.workerSrc = 'vendor/pdf.worker.min.js';
  var scale = Number(new URLSearchParams(location.search).get('scale')) || 1.5;
  pdfjsLib.getDocument('bench-long.pdf').promise.then(function (pdf) {
    return pdf.getPage(1);
  }).then(function (page) {
    var viewport = page.getViewport({ scale: scale });
    var canvas = document.getElementById('the-canvas');
    var context = canvas.getContext('2d');
    canvas.height = viewport.height;
    canvas.width = viewport.width;
    return page.render({ canvasContext: context, viewport: viewport }).promise;
  }).then(function () {
    window.firstPageMs = performance.now();
  });
</script>`;

// The peer's own little site: its page, pdf.js's two files and the PDF.
function peerSite(bytes) {
  const vendor = path.join(ROOT, 'node_modules/pdfjs-dist/build');
  const files = {
    '/peer.html': ['text/html', Buffer.from(PEER_PAGE)],
    '/vendor/pdf.min.js': ['text/javascript', fs.readFileSync(path.join(vendor, 'pdf.min.js'))],
    '/vendor/pdf.worker.min.js': ['text/javascript', fs.readFileSync(path.join(vendor, 'pdf.worker.min.js'))],
    '/bench-long.pdf': ['application/pdf', bytes],
  };
  const server = http.createServer((req, res) => {
    const file = files[new URL(req.url, 'http://x').pathname];
    res.writeHead(file ? 200 : 404, { 'Content-Type': file ? file[0] : 'text/plain' });
    res.end(file ? file[1] : '');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    base: 'http://127.0.0.1:' + server.address().port,
    close: () => server.close(),
  })));
}

(async () => {
  const bytes = await generate();
  console.log(`PDF: ${PAGES} pages, ${(bytes.length / 1048576).toFixed(1)} MB; median of ${RUNS} runs each, alternating`);
  const harness = await startHarness();
  const site = await peerSite(bytes);
  try {
    const context = harness.context;
    await context.addInitScript(watchFirstPage);

    // Stored once as the PDFs list stores an opened file (not timed).
    const setup = await harness.open('/pdf/index.html');
    await setup.waitForFunction(() => window.ZQ && ZQ.pdfList);
    const id = await setup.evaluate(async (b64) => {
      const file = new File([ZQ.b64.from(b64)], 'Long.pdf', { type: 'application/pdf' });
      const sources = await ZQ.pdf.addFiles([file]);
      return (await ZQ.pdfDocs.make(sources, 'Long')).id;
    }, bytes.toString('base64'));
    await setup.close();

    const ours = [];
    const peer = [];
    let scale = 0;
    // One run of each first, untimed: the scripts come from the page table into the browser's cache.
    for (let run = -1; run < RUNS; run++) {
      const page = await harness.context.newPage();
      await page.goto(harness.base + '/pdf/editor.html?id=' + id);
      await page.waitForFunction(() => window.firstPageMs > 0, null, { timeout: 60000 });
      const got = await page.evaluate(() => ({ ms: window.firstPageMs, width: document.querySelector('.pv-page.drawn canvas').width }));
      scale = got.width / 612;
      await page.close();

      const other = await harness.context.newPage();
      await other.goto(site.base + '/peer.html?scale=' + scale);
      await other.waitForFunction(() => window.firstPageMs > 0, null, { timeout: 60000 });
      const peerMs = await other.evaluate(() => window.firstPageMs);
      await other.close();
      if (run < 0) continue;
      ours.push(got.ms);
      peer.push(peerMs);
    }
    const o = median(ours);
    const p = median(peer);
    console.log(`first page drawn at ${scale.toFixed(3)} px a point (${Math.round(612 * scale)} px wide)`);
    console.log(`ours (PDF editor): ${o.toFixed(0)} ms   runs: ${ours.map((v) => v.toFixed(0)).join(', ')}`);
    console.log(`peer (pdf.js minimal page): ${p.toFixed(0)} ms   runs: ${peer.map((v) => v.toFixed(0)).join(', ')}`);
    console.log(`ratio ours / peer: ${(o / p).toFixed(2)}  (goal ≤ 1.1)`);
  } finally {
    site.close();
    await harness.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
