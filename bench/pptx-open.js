'use strict';
// Opening a large PowerPoint file: a generated 200-slide .pptx (a title, a bulleted list, two shapes and a
// picture of about 25 kB on every slide, speaker notes on every other one) is read by the presentations
// list page's reader (ZQSlides.importPptx) in headless Chromium, through tests/pages/harness.js, and
// converted to PDF by LibreOffice headless, the peer. Prints both median times and the ratio ours / peer
// (goal: under 0.5). Run: node bench/pptx-open.js [runs] [slides]   (after scripts/build.sh)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { startHarness } = require('../tests/pages/harness.js');
const { loadScripts } = require('../tests/node/load-scripts.js');

const RUNS = Number(process.argv[2]) || 3;
const SLIDES = Number(process.argv[3]) || 200;
const SOFFICE = process.env.SOFFICE || 'soffice';

const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

// A noisy RGB PNG of w × h (noise keeps it from compressing to nothing), different for each seed.
function picture(w, h, seed) {
  const raw = Buffer.alloc((w * 3 + 1) * h);
  let s = seed * 7919 + 1;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w * 3; x++) {
      s = (s * 1103515245 + 12345) & 0x7fffffff;
      raw[y * (w * 3 + 1) + 1 + x] = ((x * 3 + y * 2) & 255) ^ (s >> 24 & 31);
    }
  }
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// The deck is written by this program's own writer, run in node.
async function generate(file) {
  require('../tests/node/doc/html-dom.js').install();
  globalThis.JSZip = require('jszip');
  const { ZQSlides: S } = loadScripts('js/ooxml.js', 'js/dmlcolour.js', 'slides/js/slides.js', 'slides/js/pptx-theme.js', 'slides/js/pptx-text.js',
    'slides/js/pptx-xml.js', 'slides/js/pptx-write.js');
  S.deck = Object.assign(S.blankDeck(960, 540, 'Bench'), { theme: S.themeCopy('harbor') });
  for (let i = 0; i < SLIDES; i++) {
    const key = 'ipic' + i;
    S.images[key] = 'data:image/png;base64,' + picture(120, 70, i).toString('base64');
    S.deck.slides.push({
      id: 's' + i, bg: null, bgImage: null, notes: i % 2 ? 'Notes for slide ' + (i + 1) : undefined,
      els: [
        S.mkText({ x: 60, y: 30, w: 840, h: 70, size: 36, html: '<div class="p">Slide ' + (i + 1) + ': quarterly walking figures</div>' }),
        S.mkText({ x: 60, y: 120, w: 520, h: 300, size: 22, html: ['North ridge', 'River path', 'Old quarry', 'Harbour loop'].map((t) =>
          '<div class="p" data-b="1">' + t + ' <b>' + (i * 7 % 40) + ' km</b></div>').join('') }),
        S.mkShape('roundRect', { x: 620, y: 120, w: 280, h: 120 }),
        S.mkShape('arrow', { x: 620, y: 280, w: 280, h: 0 }),
        { id: 'p' + i, type: 'image', x: 620, y: 320, w: 280, h: 163, rot: 0, src: key },
      ],
    });
  }
  fs.writeFileSync(file, await S.buildPptx(S.deck));
}

async function ours(file) {
  const harness = await startHarness();
  const times = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const page = await harness.open('/slides/index.html');
      await page.waitForFunction(() => window.ZQSlides && ZQSlides.importPptx);
      const r = await page.evaluate(async (b64) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const t0 = performance.now();
        const got = await ZQSlides.importPptx({ name: 'Bench.pptx', bytes });
        return { ms: performance.now() - t0, slides: got.deck.slides.length, pictures: got.deck.slides.filter((s) => s.els.some((e) => e.type === 'image')).length };
      }, fs.readFileSync(file).toString('base64'));
      if (r.slides !== SLIDES || r.pictures !== SLIDES) throw new Error('the deck did not open whole: ' + JSON.stringify(r));
      times.push(r.ms);
      await page.close();
    }
  } finally {
    await harness.close();
  }
  return median(times);
}

function peer(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-bench-lo-'));
  const times = [];
  try {
    // One conversion first, so that the profile is made outside the timed runs.
    const run = () => execFileSync(SOFFICE, ['--headless', '--norestore', '-env:UserInstallation=file://' + path.join(dir, 'profile'),
      '--convert-to', 'pdf', '--outdir', path.join(dir, 'out'), file], { stdio: 'ignore', timeout: 900000 });
    run();
    for (let i = 0; i < RUNS; i++) {
      const t0 = process.hrtime.bigint();
      run();
      times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return median(times);
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-bench-pptx-'));
  const file = path.join(dir, 'Bench.pptx');
  try {
    await generate(file);
    const size = fs.statSync(file).size;
    const a = await ours(file);
    const b = peer(file);
    console.log(`pptx-open: ${SLIDES} slides with pictures, ${(size / 1048576).toFixed(1)} MB, median of ${RUNS}`);
    console.log(`  ours (importPptx in Chromium)     ${a.toFixed(0)} ms`);
    console.log(`  LibreOffice (headless, to PDF)     ${b.toFixed(0)} ms`);
    console.log(`  ratio ours / LibreOffice           ${(a / b).toFixed(2)}  (goal: under 0.5)`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
