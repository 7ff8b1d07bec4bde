'use strict';
// Packing and opening a large Universal page in headless Chromium: 20 blocks holding 50 MB of originals
// and pictures (spreadsheets and presentations keeping their files as base64, PDFs keeping theirs as file
// objects, picture blocks), packed into a .zqu with ZQU.zqu.pack and opened again with ZQU.zqu.unpack.
// Prints the median time of each step and the most memory the renderer took on top of what it held before
// the step (resident memory sampled every few milliseconds, after a garbage collection), as a multiple of
// the package's size. Goal: no step holds more than twice the package size.
// Run: node bench/zqu-pack.js [runs] [MB]   (after scripts/build.sh; TARVEL_SERVE picks another server)
const fs = require('node:fs');
const { startHarness } = require('../tests/pages/harness.js');

const RUNS = Number(process.argv[2]) || 3;
const TOTAL_MB = Number(process.argv[3]) || 50;
const BLOCKS = 20;
const SAMPLE_MS = 5;

const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
const mb = (bytes) => bytes / 1048576;

async function rendererPids(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const info = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  return info.processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
}

function residentBytes(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (m) total += Number(m[1]) * 1024;
    } catch (e) { /* a renderer that ended holds nothing */ }
  }
  return total;
}

// Runs one step in the page and watches the renderers' resident memory while it runs.
async function measured(page, cdp, pids, step) {
  await cdp.send('HeapProfiler.collectGarbage');
  await new Promise((r) => setTimeout(r, 200));
  const before = residentBytes(pids);
  let peak = before;
  let watching = true;
  const watch = (async () => {
    while (watching) {
      peak = Math.max(peak, residentBytes(pids));
      await new Promise((r) => setTimeout(r, SAMPLE_MS));
    }
  })();
  const result = await page.evaluate(step);
  watching = false;
  await watch;
  return { ...result, extra: peak - before };
}

// 20 blocks, a quarter of each kind, each holding its share of random (so incompressible) bytes.
function makePage(totalMb, blocks) {
  return page => page.evaluate(async ([total, count]) => {
    const each = Math.floor(total * 1048576 / count);
    const randomBytes = (n) => {
      const out = new Uint8Array(n);
      for (let i = 0; i < n; i += 65536) crypto.getRandomValues(out.subarray(i, Math.min(n, i + 65536)));
      return out;
    };
    const base64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x6000) s += btoa(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x6000)));
      return s;
    };
    const page = ZQU.pages.blank('Large page');
    const kinds = ['sheets', 'slides', 'pdf', 'image'];
    for (let i = 0; i < count; i++) {
      const type = kinds[i % 4];
      const id = 'zqubench' + i;
      const block = { id: 'b' + i, type, x: 0, y: i * 600, w: 800, h: 560, z: i + 1, title: type + ' ' + i };
      const bytes = randomBytes(each);
      if (type === 'image') {
        await ZQU.assets.put('abench' + i, base64(bytes), 'image/png');
        block.asset = 'abench' + i;
      } else if (type === 'pdf') {
        await ZQU.rec.put('pdf', 'src', { k: 'sbench' + i, blob: new Blob([bytes], { type: 'application/pdf' }) });
        await ZQU.rec.put('pdf', 'edits', { k: id, pages: [{ u: 'p' + i, s: 'sbench' + i, i: 0, r: 0 }], ann: {}, forms: {}, imgs: {} });
        await ZQU.rec.put('pdf', 'docs', { id, name: block.title, created: Date.now(), updated: Date.now(), pages: 1, srcs: ['sbench' + i] });
        block.ref = id;
      } else {
        await ZQU.rec.put(type, 'src', { k: 'xbench' + i, b64: base64(bytes) });
        await ZQU.rec.put(type, type === 'sheets' ? 'books' : 'decks', { k: id, body: { name: block.title } });
        await ZQU.rec.put(type, 'docs', { id, name: block.title, created: Date.now(), updated: Date.now(), src: 'xbench' + i });
        block.ref = id;
      }
      page.blocks.push(block);
    }
    await ZQU.pages.save(page);
    window.benchPage = page;
  }, [totalMb, blocks]);
}

async function main() {
  const harness = await startHarness();
  const packs = [];
  const unpacks = [];
  let packExtra = 0;
  let unpackExtra = 0;
  let size = 0;
  try {
    for (let run = 0; run < RUNS; run++) {
      const page = await harness.open('/universal/index.html');
      await page.waitForFunction(() => window.ZQU && window.ZQU.pageList);
      await makePage(TOTAL_MB, BLOCKS)(page);
      const cdp = await harness.context.newCDPSession(page);
      const pids = await rendererPids(harness.context.browser());

      const packed = await measured(page, cdp, pids, async () => {
        const t0 = performance.now();
        window.benchFile = await ZQU.zqu.pack(window.benchPage);
        return { ms: performance.now() - t0, size: window.benchFile.size };
      });
      const opened = await measured(page, cdp, pids, async () => {
        const t0 = performance.now();
        const copy = await ZQU.zqu.unpack(window.benchFile, 'copy');
        const refs = copy.blocks.filter((b) => b.ref || b.asset).length;
        return { ms: performance.now() - t0, refs };
      });
      if (opened.refs !== BLOCKS) throw new Error(`the copy has ${opened.refs} of ${BLOCKS} blocks with their contents`);
      if (page.errors.length) throw page.errors[0];
      size = packed.size;
      packs.push(packed.ms);
      unpacks.push(opened.ms);
      packExtra = Math.max(packExtra, packed.extra);
      unpackExtra = Math.max(unpackExtra, opened.extra);
      await cdp.detach();
      await page.close();
    }
  } finally {
    await harness.close();
  }
  const ratio = (extra) => (extra / size).toFixed(2);
  console.log(`Universal page of ${BLOCKS} blocks holding ${TOTAL_MB} MB, package ${mb(size).toFixed(1)} MB, ${RUNS} runs`);
  console.log(`pack:   median ${median(packs).toFixed(0)} ms, peak memory ${mb(packExtra).toFixed(0)} MB over the start (${ratio(packExtra)} × the package)`);
  console.log(`unpack: median ${median(unpacks).toFixed(0)} ms, peak memory ${mb(unpackExtra).toFixed(0)} MB over the start (${ratio(unpackExtra)} × the package)`);
  const worst = Math.max(packExtra, unpackExtra) / size;
  console.log(`goal: no step holds more than 2 × the package: ${worst <= 2 ? 'met' : 'NOT met'} (worst ${worst.toFixed(2)} ×)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
