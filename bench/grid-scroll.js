'use strict';
// Scrolling the grid view over a 100,000-row × 20-column sheet in headless Chromium: the view is scrolled
// a little every animation frame (down, then across, then in long jumps) and the time of each painted
// frame is taken inside the page. Prints the median and 95th percentile of the paint time, and of the
// same paint followed by a read-back of one canvas pixel (which makes the browser finish drawing it).
// Needs a build (scripts/build.sh). Run: node bench/grid-scroll.js [frames]
const { startHarness } = require('../tests/pages/harness.js');
const { openGridPage } = require('../tests/pages/grid-page.js');

const FRAMES = Number(process.argv[2]) || 400;
const ROWS = 100000;
const COLS = 20;

async function run() {
  const harness = await startHarness();
  try {
    const page = await openGridPage(harness, { width: 1320, height: 900 });
    const built = await page.evaluate(({ ROWS, COLS }) => {
      const t0 = performance.now();
      const b = ZQX.Book.blank('bench');
      const sh = b.sheets[0];
      const money = b.style({ font: 'Calibri', sz: 11, nf: '#,##0.00' });
      const pct = b.style({ font: 'Calibri', sz: 11, nf: '0.0%' });
      const bold = b.style({ font: 'Calibri', sz: 11, b: true, fill: '#DDEBF7' });
      const date = b.style({ font: 'Calibri', sz: 11, nf: 'dd-mmm-yyyy' });
      for (let r = 0; r < ROWS; r++) {
        const base = r * ZQX.MAXC;
        sh.cells.set(base, { v: 'Item ' + (r + 1) + (r % 7 === 0 ? ' with a longer name that flows' : ''), s: r % 50 === 0 ? bold : 0 });
        for (let c = 1; c < COLS; c++) {
          const x = ((r * 31 + c * 17) % 1000) / 7;
          const cell = c % 5 === 1 ? { v: x, s: money } : c % 5 === 2 ? { v: x / 200, s: pct } : c % 5 === 3 ? { v: 40000 + r % 3000, s: date } : c % 5 === 4 ? { v: r % 3 ? 'text ' + c : '' } : { v: x };
          sh.cells.set(base + c, cell);
        }
      }
      sh.freeze = { r: 1, c: 1 };
      sh.changed();
      grid.setBook(b);
      return Math.round(performance.now() - t0);
    }, { ROWS, COLS });

    const result = await page.evaluate(async ({ FRAMES }) => {
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const paint = grid.paint.bind(grid);
      const plain = [];
      const flushed = [];
      let flush = false;
      grid.paint = function () {
        const t = performance.now();
        paint();
        if (flush) grid.ctx.getImageData(0, 0, 1, 1);
        (flush ? flushed : plain).push(performance.now() - t);
      };
      const sc = grid.scroller;
      const steps = [
        (i) => { sc.scrollTop += 37; },
        (i) => { sc.scrollLeft += i % 40 < 20 ? 23 : -23; sc.scrollTop += 11; },
        (i) => { sc.scrollTop = (i * 7919 * 20) % (sc.scrollHeight - sc.clientHeight); },
      ];
      for (const f of [false, true]) {
        flush = f;
        sc.scrollTop = 0;
        sc.scrollLeft = 0;
        await frame();
        for (let i = 0; i < FRAMES; i++) {
          steps[Math.floor((i * steps.length) / FRAMES)](i);
          await frame();
        }
      }
      grid.paint = paint;
      const stats = (list) => {
        const s = list.slice().sort((a, b) => a - b);
        const at = (q) => s[Math.min(s.length - 1, Math.floor(q * (s.length - 1)))];
        return { frames: s.length, median: at(0.5), p95: at(0.95), max: s[s.length - 1] };
      };
      return { plain: stats(plain), flushed: stats(flushed), extent: grid.extent, rows: grid.rows.at(grid.scrollY()) };
    }, { FRAMES });
    await page.closeAll();
    const ms = (x) => x.toFixed(2) + ' ms';
    console.log(`grid scroll over ${ROWS.toLocaleString('en')} rows × ${COLS} columns (sheet built in ${built} ms)`);
    for (const [name, s] of [['paint', result.plain], ['paint + pixel read-back', result.flushed]]) {
      console.log(`  ${name.padEnd(24)} frames ${s.frames}  median ${ms(s.median)}  95th percentile ${ms(s.p95)}  max ${ms(s.max)}`);
    }
    console.log(`  goal: median under 8 ms per painted frame`);
  } finally {
    await harness.close();
  }
}

run().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
