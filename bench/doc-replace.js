'use strict';
// Find and replace in a long document in headless Chromium: a document of about 300 printed pages in
// which one word stands 10,000 times (plain, bold, in list items and table cells) is opened in the editor;
// the word is searched (all matches counted and marked), then replaced everywhere with Replace all. The
// times are taken inside the page, from the change or click to the note saying how many were found or
// replaced; the save that follows is timed too.
// Needs a build of tarvel-serve (scripts/build.sh, or TARVEL_SERVE for another build).
// Run: node bench/doc-replace.js
const { startProfiles, openDocument } = require('../tests/pages/doc-kit.js');

const OCCURRENCES = 10000;
const WORDS_PER_PARAGRAPH = 48;
const EVERY = 22;
const FILLER = ('the long rivers of the north run cold and clear through the spring and every town along them has ' +
  'a story about floods and ferries bridges and mills').split(' ');

// Paragraphs of ordinary text with the word every EVERY words; some of them bold, in list items or in
// table cells, so the search walks the document's usual shapes.
function longDocument() {
  const blocks = [];
  let placed = 0;
  let n = 0;
  while (placed < OCCURRENCES) {
    const words = [];
    for (let i = 0; i < WORDS_PER_PARAGRAPH; i++) {
      if ((n * WORDS_PER_PARAGRAPH + i) % EVERY === 0 && placed < OCCURRENCES) {
        words.push(placed % 7 === 0 ? '<b>kayak</b>' : 'kayak');
        placed++;
      } else {
        words.push(FILLER[(n * 7 + i) % FILLER.length]);
      }
    }
    const text = words.join(' ');
    if (n % 40 === 39) blocks.push('<table><tbody><tr><td><p>' + text + '</p></td><td><p>cell</p></td></tr></tbody></table>');
    else if (n % 25 === 24) blocks.push('<ul><li>' + text + '</li></ul>');
    else blocks.push('<p>' + text + '</p>');
    n++;
  }
  return blocks.join('');
}

async function run() {
  const profiles = await startProfiles();
  try {
    const html = longDocument();
    const { page } = await openDocument(profiles, { html });
    const shape = await page.evaluate(() => {
      const ed = document.getElementById('ed');
      const page = document.getElementById('page');
      const ch = page.clientWidth * 841.9 / 595.3 - parseFloat(getComputedStyle(page).paddingTop) - parseFloat(getComputedStyle(page).paddingBottom);
      return { pages: ZQ.docEd.pageStarts(ed, ch, { offset: 1, visual: 1 }).length + 1, chars: ed.textContent.length };
    });
    await page.keyboard.press('Control+h');
    // A change of the check boxes marks the matches again at once (typing waits 150 ms for more keys).
    const found = await page.evaluate(() => {
      document.getElementById('fFind').value = 'kayak';
      const t0 = performance.now();
      document.getElementById('fWord').dispatchEvent(new Event('change'));
      return { note: document.getElementById('fNote').textContent, ms: performance.now() - t0 };
    });
    await page.fill('#fRep', 'canoe');
    // Also until the next frame is drawn: the engine lays the changed text out again before it.
    const replaced = await page.evaluate(() => new Promise((resolve) => {
      const t0 = performance.now();
      document.getElementById('fAll').click();
      const ms = performance.now() - t0;
      const note = document.getElementById('fNote').textContent;
      requestAnimationFrame(() => setTimeout(() => resolve({ note, ms, drawn: performance.now() - t0 }), 0));
    }));
    const saved = await page.evaluate(() => {
      const t0 = performance.now();
      return window.__zqSave().then((ok) => ({ ok, ms: performance.now() - t0 }));
    });
    const check = await page.evaluate(() => {
      const text = document.getElementById('ed').textContent;
      return { kayak: (text.match(/kayak/g) || []).length, canoe: (text.match(/canoe/g) || []).length };
    });
    const ms = (x) => x.toFixed(0).padStart(6) + ' ms';
    console.log(`find and replace in a document of ${shape.pages} pages (${shape.chars.toLocaleString('en')} characters), one word ${OCCURRENCES.toLocaleString('en')} times`);
    console.log(`  search and mark every match   ${ms(found.ms)}   (${found.note})`);
    console.log(`  Replace all                   ${ms(replaced.ms)}   (${replaced.note}; ${check.kayak} left, ${check.canoe} replacements in the text)`);
    console.log(`  Replace all, drawn            ${ms(replaced.drawn)}`);
    console.log(`  save afterwards               ${ms(saved.ms)}   (${saved.ok ? 'saved' : 'not saved'})`);
    console.log('  goal: each under 1000 ms');
  } finally {
    await profiles.close();
  }
}

run().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
