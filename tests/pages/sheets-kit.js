'use strict';
// What the spreadsheet page tests share: a fresh profile with a new workbook open in the editor, the
// screen point of a cell, and reading cells and records back.
const { startProfiles, readStore } = require('./profile.js');

// Opens "?new=1" on the list page, which makes a blank workbook and moves on to its editor.
async function newWorkbook(profiles, setup) {
  const { context, page } = await profiles.fresh('/sheets/index.html?new=1', setup);
  await page.waitForURL(/\/sheets\/editor\.html\?id=/);
  await ready(page);
  return { context, page, id: new URL(page.url()).searchParams.get('id') };
}

// The editor has shown its workbook and holds the keyboard.
async function ready(page) {
  await page.waitForFunction(() => window.ZQX && ZQX.page && ZQX.page.book && ZQX.page.$('state').textContent !== '');
}

// Centre of a cell on the screen (rows and columns from 0).
function cellPoint(page, r, c) {
  return page.evaluate(([r, c]) => {
    const g = ZQX.page.grid;
    const box = g.host.getBoundingClientRect();
    const q = g.rect(r, c);
    return { x: box.left + q.x + q.w / 2, y: box.top + q.y + q.h / 2 };
  }, [r, c]);
}

async function clickCell(page, r, c, options) {
  const p = await cellPoint(page, r, c);
  await page.mouse.click(p.x, p.y, options);
}

// {v, f} of cells given as "A1" addresses on the shown sheet (or "Sheet2!A1").
function cells(page, ...addresses) {
  return page.evaluate((list) => list.map((a) => {
    const book = ZQX.page.book;
    const bang = a.indexOf('!');
    const s = bang < 0 ? ZQX.page.grid.s : book.sheetIndex(a.slice(0, bang));
    const p = ZQX.parseAddr(bang < 0 ? a : a.slice(bang + 1));
    const cell = book.cellAt(s, p.r, p.c);
    if (!cell) return null;
    const out = { v: cell.v };
    if (cell.f !== undefined) out.f = cell.f;
    return out;
  }), addresses);
}

async function values(page, ...addresses) {
  return (await cells(page, ...addresses)).map((c) => (c ? c.v : null));
}

// Types text into the active cell and presses a key to commit it.
async function typeIn(page, text, key = 'Enter') {
  await page.keyboard.type(text);
  await page.keyboard.press(key);
}

function nameBox(page) {
  return page.locator('#nameBox').inputValue();
}

function toast(page) {
  return page.locator('#zqToast').textContent();
}

// Waits for a notice that comes after something asynchronous (a clipboard or a store).
async function toastSays(page, text) {
  await page.waitForFunction((t) => {
    const el = document.getElementById('zqToast');
    return el && el.textContent === t;
  }, text, { timeout: 5000 }).catch(() => {});
  return toast(page);
}

module.exports = { startProfiles, readStore, newWorkbook, ready, cellPoint, clickCell, cells, values, typeIn, nameBox, toast, toastSays };
