'use strict';
// The document editor with a 300-page document against a one-page document, in headless Chromium in one
// run: the time from navigation to an editor ready for typing; the cleaning for a save after a one-word
// edit (only the changed block is copied) against a full clean of the same document; and the time from a
// key press to the next painted frame while typing in the middle of the text (median and 95th percentile).
// Goals: the clean after a one-word edit under 1/20 of a full clean; typing in the 300-page document at
// most 1.5 times the key-to-paint time of the one-page document.
// Needs a build (scripts/build.sh). Run: node bench/doc-editor.js [keys typed per document]
const { startProfiles, putRecords, ready } = require('../tests/pages/doc-kit.js');

const KEYS = Number(process.argv[2]) || 120;
const OPENS = 3;

const WORDS = ('the library welcomed many new readers this year and the reading room was full on most mornings while ' +
  'evening opening brought people who work during the day story time grew and the computer help desk was busy').split(' ');

function sentence(seed, n) {
  const out = [];
  for (let i = 0; i < n; i++) out.push(WORDS[(seed * 7 + i * 13) % WORDS.length]);
  out[0] = out[0][0].toUpperCase() + out[0].slice(1);
  return out.join(' ') + '.';
}

// Sections of five paragraphs of several lines, with a list and a table every few sections; 400 of them
// make about 300 A4 pages in Liberation Serif.
function bigDocument(pages) {
  const parts = [];
  for (let p = 0; p < pages; p++) {
    parts.push(`<h2>Section ${p + 1}</h2>`);
    for (let i = 0; i < 5; i++) parts.push(`<p>${sentence(p * 10 + i, 60)} <b>${sentence(i, 4)}</b> ${sentence(p + i, 25)}</p>`);
    if (p % 3 === 0) parts.push('<ul>' + [0, 1, 2, 3].map((i) => `<li>${sentence(p + i, 9)}</li>`).join('') + '</ul>');
    if (p % 4 === 1) {
      parts.push('<table><tbody>' + [0, 1, 2, 3, 4].map((r) => '<tr>' + [0, 1, 2].map((c) => `<td><p>${sentence(r + c + p, 3)}</p></td>`).join('') + '</tr>').join('') + '</tbody></table>');
    }
  }
  return parts.join('');
}

function stats(list) {
  const s = list.slice().sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { median: at(0.5), p95: at(0.95) };
}

const ms = (v) => v.toFixed(v < 10 ? 2 : 1) + ' ms';

async function measure(profiles, name, html) {
  const { context, page } = await profiles.fresh('/doc/js/store.js');
  await putRecords(page, [{ id: 'dbench', name, created: 1, updated: 1, html }]);
  const opens = [];
  for (let i = 0; i < OPENS; i++) {
    await page.goto(profiles.base + '/doc/editor.html?id=dbench');
    await ready(page);
    // Ready for typing: the editor has started and the text holds the focus.
    opens.push(await page.evaluate(() => performance.getEntriesByName('zq-editor-ready')[0].startTime));
  }
  const pages = await page.evaluate(() => { window.__zqBreaks(); return document.querySelectorAll('.pmark').length + 1; });

  const clean = await page.evaluate(() => {
    const ed = document.getElementById('ed');
    window.__zqHtml();
    const texts = [];
    const walker = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) texts.push(walker.currentNode);
    const one = [];
    const full = [];
    for (let i = 0; i < 15; i++) {
      const t = texts[(Math.floor(texts.length / 2) + i) % texts.length];
      t.data = t.data.replace(/^\S+/, 'edited' + i);
      let t0 = performance.now();
      window.__zqHtml();
      one.push(performance.now() - t0);
      const c = ZQ.docEd.cleaner(ed);
      t0 = performance.now();
      c.html();
      full.push(performance.now() - t0);
      c.stop();
    }
    return { one, full };
  });

  // Typing in the middle: from each key's event to the frame painted after it.
  await page.evaluate(() => {
    const ed = document.getElementById('ed');
    const ps = ed.querySelectorAll('p');
    const p = ps[Math.floor(ps.length / 2)];
    const range = document.createRange();
    range.setStart(p.firstChild, Math.min(20, p.firstChild.length));
    range.collapse(true);
    ed.focus();
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    window.__keyTimes = [];
    ed.addEventListener('keydown', (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.__keyTimes.push(performance.now() - t0)));
    });
  });
  const text = 'typing in the middle of a long document ';
  for (let i = 0; i < KEYS; i++) await page.keyboard.type(text[i % text.length], { delay: 0 }).then(() => page.waitForTimeout(25));
  await page.waitForTimeout(300);
  const keys = await page.evaluate(() => window.__keyTimes);
  await context.close();
  return { name, pages, chars: html.length, open: stats(opens), clean: { one: stats(clean.one), full: stats(clean.full) }, keys: stats(keys) };
}

async function run() {
  const profiles = await startProfiles();
  try {
    const small = await measure(profiles, 'one page', bigDocument(1).split('<ul>')[0]);
    const big = await measure(profiles, '300 pages', bigDocument(400));
    for (const r of [small, big]) {
      console.log(`${r.name}: ${r.pages} pages, ${(r.chars / 1024).toFixed(0)} KiB of HTML`);
      console.log(`  open to typing      median ${ms(r.open.median)}`);
      console.log(`  clean, one word     median ${ms(r.clean.one.median)}   full clean median ${ms(r.clean.full.median)}   ratio ${(r.clean.one.median / r.clean.full.median).toFixed(4)}`);
      console.log(`  key to paint        median ${ms(r.keys.median)}   95th percentile ${ms(r.keys.p95)}`);
    }
    console.log(`open: 300 pages / one page = ${(big.open.median / small.open.median).toFixed(2)}`);
    const cleanRatio = big.clean.one.median / big.clean.full.median;
    console.log(`clean after a one-word edit / full clean (300 pages) = ${cleanRatio.toFixed(4)}  (goal under 0.05: ${cleanRatio < 0.05 ? 'met' : 'NOT met'})`);
    const typing = big.keys.p95 / small.keys.p95;
    console.log(`key to paint, 95th percentile, 300 pages / one page = ${typing.toFixed(2)}  (goal at most 1.5: ${typing <= 1.5 ? 'met' : 'NOT met'})`);
  } finally {
    await profiles.close();
  }
}

run().catch((e) => {
  console.error(e);
  process.exit(1);
});
