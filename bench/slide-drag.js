'use strict';
// Dragging a shape on a slide of 200 elements (shapes with text, text boxes, lines) in the presentation
// editor, in headless Chromium: the pointer moves in small steps, once with the button held on a shape
// (a drag) and once with no button (the same moves, nothing dragged), in the same run. For every move the
// page takes the time from the input event to the end of the frame that follows it (handlers, style,
// layout and paint). Prints the median and 95th percentile of both and the ratio of the 95th percentiles.
// Goal: a drag frame costs at most 3 times an idle one (only the dragged element is drawn again).
// Needs a build (scripts/build.sh). Run: node bench/slide-drag.js [moves per run] [runs]
const { startProfiles, editDeck, stagePoint, textBox, THEME } = require('../tests/pages/slides-kit.js');

const MOVES = Number(process.argv[2]) || 240;
const RUNS = Number(process.argv[3]) || 3;
const KINDS = ['rect', 'roundRect', 'ellipse', 'triangle', 'diamond', 'rightArrow', 'chevron', 'star5'];

function busySlide() {
  const els = [];
  for (let i = 0; i < 200; i++) {
    const x = 20 + (i * 37) % 860;
    const y = 20 + (i * 53) % 460;
    if (i % 5 === 4) {
      els.push(textBox('t' + i, '<div class="p" data-b="1">Point ' + i + ' of the plan</div><div class="p">with a second line</div>',
        { x, y, w: 160, h: 60, size: 12 }));
    } else if (i % 7 === 6) {
      els.push({ id: 'l' + i, type: 'shape', kind: 'line', x, y, w: 90, h: 30, rot: 0, fill: null, stroke: 'accent2', strokeW: 2, arrowEnd: true, html: null });
    } else {
      els.push({ id: 's' + i, type: 'shape', kind: KINDS[i % KINDS.length], x, y, w: 80, h: 50, rot: (i * 13) % 40, fill: i % 2 ? 'accent' : '#3FA34D',
        stroke: i % 3 ? null : '#222222', strokeW: i % 3 ? 0 : 1.5, html: '<div class="p" style="text-align: center;">' + i + '</div>',
        role: null, font: null, size: 14, color: 'white', bold: false, italic: false, underline: false, align: 'ctr', valign: 'ctr', lineH: 1.2, hint: '' });
    }
  }
  // The shape dragged: in the middle of the stack, clear of the slide's edges.
  els.splice(100, 0, { id: 'drag', type: 'shape', kind: 'roundRect', x: 300, y: 200, w: 160, h: 100, rot: 0, fill: '#F59E0B', stroke: null, strokeW: 0,
    html: '<div class="p" style="text-align: center;">Drag me</div>', role: null, font: null, size: 20, color: 'white', bold: false, italic: false,
    underline: false, align: 'ctr', valign: 'ctr', lineH: 1.2, hint: '' });
  return { name: 'Busy slide', w: 960, h: 540, theme: Object.assign({}, THEME), slides: [{ id: 's0', bg: null, bgImage: null, els }] };
}

// Every pointer move is timed from the event to the end of the frame after it.
function watchFrames(page) {
  return page.evaluate(() => {
    window.frameTimes = [];
    window.addEventListener('pointermove', (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.frameTimes.push(performance.now() - t0), 0));
    }, true);
  });
}

async function moves(page, from, held) {
  await page.evaluate(() => { window.frameTimes = []; });
  await page.mouse.move(from.x, from.y);
  if (held) await page.mouse.down();
  for (let i = 1; i <= MOVES; i++) {
    // Back and forth over about 200 screen pixels, 3 to 4 pixels a move, across other shapes.
    const t = i / MOVES * 2 * Math.PI;
    await page.mouse.move(from.x + 200 * Math.sin(t), from.y + 60 * Math.sin(2 * t));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  }
  if (held) await page.mouse.up();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  return page.evaluate(() => window.frameTimes.slice());
}

function stats(list) {
  const s = list.slice().sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * (s.length - 1)))];
  return { n: s.length, median: at(0.5), p95: at(0.95) };
}

async function run() {
  const profiles = await startProfiles();
  try {
    const { page } = await editDeck(profiles, busySlide(), { id: 'dbusy' });
    await page.evaluate(() => document.fonts.ready);
    await watchFrames(page);
    const grip = await stagePoint(page, 380, 250);
    // Select it first, so every drag run starts the same way.
    await page.mouse.click(grip.x, grip.y);
    const idle = [];
    const drag = [];
    for (let r = 0; r < RUNS; r++) {
      idle.push(...await moves(page, grip, false));
      drag.push(...await moves(page, grip, true));
      await page.keyboard.press('Control+z');
    }
    const moved = await page.evaluate(() => ZQSlides.deck.slides[0].els.find((e) => e.id === 'drag').x);
    const i = stats(idle);
    const d = stats(drag);
    const ms = (x) => x.toFixed(2).padStart(6) + ' ms';
    console.log(`slide drag: one shape among 201 elements, ${MOVES} pointer moves × ${RUNS} runs each (after undo the shape is back at x ${moved})`);
    console.log(`  idle moves (no button)   frames ${String(i.n).padStart(4)}  median ${ms(i.median)}  95th percentile ${ms(i.p95)}`);
    console.log(`  dragging the shape       frames ${String(d.n).padStart(4)}  median ${ms(d.median)}  95th percentile ${ms(d.p95)}`);
    console.log(`  ratio of the 95th percentiles (drag / idle): ${(d.p95 / i.p95).toFixed(2)}   goal: at most 3`);
  } finally {
    await profiles.close();
  }
}

run().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
