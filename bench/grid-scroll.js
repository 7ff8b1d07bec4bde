'use strict';
// Scrolling the grid view over a 100,000-row × 20-column sheet whose data also reaches row 1,048,576, in
// headless Chromium: the view is scrolled every animation frame (down a little, sideways and down, in
// long jumps, and to the last row and back; the scroller is then longer than Chromium lets an element
// be, so its positions are mapped onto the sheet's) and the time of each painted frame is taken inside
// the page. Prints the median and 95th percentile of the paint time for
// each kind of scrolling and for all together, and the same for a paint followed by a read-back of one
// canvas pixel (which makes the browser finish drawing it).
// Needs a build (scripts/build.sh). Run: node bench/grid-scroll.js [frames per kind]
const { startHarness } = require('../tests/pages/harness.js');
const { openGridPage } = require('../tests/pages/grid-page.js');

const FRAMES = Number(process.argv[2]) || 200;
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
      sh.cells.set((ZQX.MAXR - 1) * ZQX.MAXC, { v: 'The last row' });
      sh.cells.set((ZQX.MAXR - 1) * ZQX.MAXC + COLS - 1, { v: 1048576 });
      sh.freeze = { r: 1, c: 1 };
      sh.changed();
      grid.setBook(b);
      return Math.round(performance.now() - t0);
    }, { ROWS, COLS });

    const result = await page.evaluate(async ({ FRAMES }) => {
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const paint = grid.paint.bind(grid);
      let times = [];
      let flush = false;
      grid.paint = function (scrolled) {
        const t = performance.now();
        paint(scrolled);
        if (flush) grid.ctx.getImageData(0, 0, 1, 1);
        times.push(performance.now() - t);
      };
      const sc = grid.scroller;
      const phases = {
        'down, 37 px a frame': (i) => { sc.scrollTop += 37; },
        'sideways and down': (i) => { sc.scrollLeft += i % 40 < 20 ? 23 : -23; sc.scrollTop += 11; },
        'jumps far down': (i) => { sc.scrollTop = (i * 7919 * 20) % (sc.scrollHeight - sc.clientHeight); },
        'to the last row and back': (i) => { sc.scrollTop = i % 2 ? 0 : sc.scrollHeight; },
      };
      const stats = (list) => {
        const s = list.slice().sort((a, b) => a - b);
        const at = (q) => s[Math.min(s.length - 1, Math.floor(q * (s.length - 1)))];
        return { frames: s.length, median: at(0.5), p95: at(0.95) };
      };
      const out = [];
      for (const f of [false, true]) {
        flush = f;
        const all = [];
        for (const [name, step] of Object.entries(phases)) {
          sc.scrollTop = 0;
          sc.scrollLeft = 0;
          await frame();
          times = [];
          for (let i = 0; i < FRAMES; i++) {
            step(i);
            await frame();
          }
          all.push(...times);
          out.push(Object.assign({ name: (f ? 'paint + read-back, ' : 'paint, ') + name }, stats(times)));
        }
        out.push(Object.assign({ name: (f ? 'paint + read-back, ' : 'paint, ') + 'all' }, stats(all)));
      }
      grid.paint = paint;
      return out;
    }, { FRAMES });
    await page.closeAll();
    const ms = (x) => x.toFixed(2).padStart(6) + ' ms';
    console.log(`grid scroll over ${ROWS.toLocaleString('en')} rows × ${COLS} columns and a last row at 1,048,576, 1320 × 900 px view (sheet built in ${built} ms)`);
    for (const s of result) console.log(`  ${s.name.padEnd(42)} frames ${String(s.frames).padStart(4)}  median ${ms(s.median)}  95th percentile ${ms(s.p95)}`);
    console.log('  goal: median under 8 ms per painted frame');
  } finally {
    await harness.close();
  }
}

run().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
