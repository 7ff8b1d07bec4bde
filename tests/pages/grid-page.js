'use strict';
// A test page in the spreadsheet folder that loads the spreadsheet engine and the grid view, as the
// editor page does, with a grid filling the window: `openGridPage(harness, {width, height})`.
const ENGINE = ['core.js', 'numfmt.js', 'input.js', 'formula.js', 'parse.js', 'eval.js', 'evalhelp.js', 'fn-base.js',
  'fn-math.js', 'fn-stats.js', 'fn-text.js', 'fn-date.js', 'fn-logic-info.js', 'fn-lookup.js', 'fn-array.js',
  'fn-finance.js', 'fn-help.js', 'book.js', 'bookjson.js', 'deps.js', 'recalc.js', 'undo.js', 'ops-format.js',
  'ops-layout.js', 'ops-shift.js', 'ops-clip.js', 'ops-fill.js', 'ops-data.js', 'ops-sheets.js'];
const GRID = ['grid-text.js', 'grid.js', 'grid-paint.js', 'grid-drawings.js', 'grid-input.js'];

function pageHtml() {
  const scripts = ENGINE.concat(GRID).map((f) => `<script src="js/${f}"></script>`).join('\n');
  return `<!doctype html><meta charset="utf-8"><title>grid</title>
<link rel="stylesheet" href="css/grid.css">
<style>html, body { margin: 0; height: 100%; } #grid { position: absolute; inset: 0; }</style>
<div id="grid"></div>
${scripts}
<script>
  window.calls = [];
  const log = (name) => (...args) => { calls.push([name, JSON.parse(JSON.stringify(args))]); return window.answers && window.answers[name]; };
  const names = ['onSelect', 'beforeSelect', 'onPointer', 'onEdit', 'onPointRef', 'onContext', 'onFilter', 'onFill',
    'onFillDown', 'onResizing', 'onResize', 'onAutofit', 'onDrawing', 'onDrawingChange', 'onHandleEnd', 'onZoom'];
  const options = {};
  for (const n of names) options[n] = log(n);
  window.grid = new ZQX.Grid(document.getElementById('grid'), options);
  // The frame after next has painted whatever was asked for before it.
  window.frames2 = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  // A workbook with what was typed into the cells of its first sheet, e.g. {A1: 'Total', B1: '=2*3'}.
  window.bookOf = (cells) => {
    const b = ZQX.Book.blank('t');
    for (const [a, text] of Object.entries(cells || {})) {
      const p = ZQX.parseAddr(a);
      b.input(0, p.r, p.c, text);
    }
    b.recalc();
    return b;
  };
  window.show = async (b) => {
    window.book = b;
    grid.setBook(b);
    calls.length = 0;
    await frames2();
  };
  // Pixels of the canvas in a box of host px: how many are dark (text and lines), and one pixel's colour.
  const pixels = (x, y, w, h) => {
    const k = grid.dpr;
    return grid.ctx.getImageData(Math.round(x * k), Math.round(y * k), Math.max(1, Math.round(w * k)), Math.max(1, Math.round(h * k))).data;
  };
  window.ink = (x, y, w, h) => {
    const d = pixels(x, y, w, h);
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i + 3] && d[i] + d[i + 1] + d[i + 2] < 384) n++;
    return n;
  };
  window.colorAt = (x, y) => Array.from(pixels(x, y, 1, 1).slice(0, 3));
  // The middle of a cell in host px.
  window.mid = (a) => {
    const p = ZQX.parseAddr(a);
    const b = grid.rect(p.r, p.c, true);
    return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
  };
</script>`;
}

async function openGridPage(harness, { width = 900, height = 600, deviceScaleFactor = 1, hasTouch = false } = {}) {
  const context = await harness.context.browser().newContext({ viewport: { width, height }, deviceScaleFactor, hasTouch });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.route(harness.base + '/sheets/grid-test.html', (route) => route.fulfill({ contentType: 'text/html', body: pageHtml() }));
  await page.goto(harness.base + '/sheets/grid-test.html');
  await page.evaluate(() => document.fonts.ready);
  page.closeAll = () => context.close();
  return page;
}

module.exports = { openGridPage, ENGINE, GRID };
