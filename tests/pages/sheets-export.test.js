'use strict';
// Exporting from the sheet editor: the .xlsx offered by "Save to Files" after formatting, sorting,
// filtering, adding a chart and a conditional format opens in LibreOffice Calc (headless) with those features; the CSV of
// the shown sheet. The LibreOffice part is skipped, saying so, when soffice is not installed.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startProfiles, newWorkbook, typeIn } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

function soffice() {
  try {
    execFileSync('soffice', ['--version'], { stdio: 'ignore', timeout: 60000 });
    return true;
  } catch (e) {
    return false;
  }
}

async function download(page, click) {
  const [dl] = await Promise.all([page.waitForEvent('download'), click()]);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zq-export-'));
  const file = path.join(dir, dl.suggestedFilename());
  await dl.saveAs(file);
  return file;
}

test('an exported workbook keeps formatting, sort order, filter, chart and conditional format in LibreOffice', async (t) => {
  const { context, page } = await newWorkbook(profiles);
  for (const row of [['Fruit', 'Kg'], ['pear', '30'], ['apple', '10'], ['fig', '20']]) {
    await typeIn(page, row[0], 'Tab');
    await typeIn(page, row[1]);
    await page.keyboard.press('Home');
  }
  await page.evaluate(() => ZQX.page.goTo('A1:B1'));
  await page.click('[data-act="b"]');
  await page.evaluate(() => ZQX.page.goTo('A2'));
  await page.click('#toolbar [data-menu="sort"]');
  await page.locator('.zmenu button', { hasText: 'Sort A → Z' }).click();
  await page.click('[data-act="filter"]');
  await page.evaluate(() => ZQX.page.goTo('A1:B4'));
  await page.click('#toolbar [data-menu="chart"]');
  await page.locator('.zmenu button', { hasText: 'Column' }).first().click();
  await page.evaluate(() => ZQX.page.goTo('B2:B4'));
  await page.click('#toolbar [data-menu="cf"]');
  await page.locator('.zmenu button', { hasText: 'Greater than…' }).click();
  await page.fill('#cfValue', '15');
  await page.click('.sheet .btn.primary');
  const file = await download(page, () => page.click('#bFiles'));
  assert.match(path.basename(file), /\.xlsx$/);
  const csv = await download(page, async () => {
    await page.click('#bMore');
    await page.locator('.zmenu button', { hasText: 'Share this sheet as CSV' }).click();
  });
  assert.equal(fs.readFileSync(csv, 'utf8'), '\ufeffFruit,Kg\r\napple,10\r\nfig,20\r\npear,30\r\n');
  assert.deepEqual(page.errors, []);
  await context.close();

  if (!soffice()) {
    console.log('skipped: soffice is not installed, so the exported file was not opened in LibreOffice');
    t.skip('soffice is not installed');
    return;
  }
  const out = path.dirname(file);
  execFileSync('soffice', ['--headless', '--convert-to', 'fods', '--outdir', out, file], { stdio: 'ignore', timeout: 120000 });
  const flat = fs.readFileSync(file.replace(/\.xlsx$/, '.fods'), 'utf8');
  // The cells' texts, without the chart's own (it sits in the cell it is anchored to).
  const cellsPart = flat.slice(flat.indexOf('<table:table-row')).replace(/<draw:frame[\s\S]*?<\/draw:frame>/g, '');
  const texts = [...cellsPart.matchAll(/<text:p>([^<]*)<\/text:p>/g)].map((m) => m[1]);
  assert.deepEqual(texts.slice(0, 8), ['Fruit', 'Kg', 'apple', '10', 'fig', '20', 'pear', '30']);
  assert.match(flat, /fo:font-weight="bold"/);
  assert.match(flat, /table:display-filter-buttons="true"/);
  assert.match(flat, /<draw:object draw:notify-on-update-of-ranges="[^"]*Sheet1\.B2:Sheet1\.B4/);
  // 480 × 288 px is 5 × 3 inches.
  assert.match(flat, /<draw:frame [^>]*svg:width="5\.0\d*in" svg:height="(3\.0|2\.99)\d*in"/);
  assert.match(flat, /<calcext:conditional-format calcext:target-range-address="Sheet1\.B2:Sheet1\.B4"/);
  assert.match(flat, /calcext:value="&gt;15"/);
});
