'use strict';
// "Save to Files" and "Share" of a spreadsheet, from the editor and from the list, with the program's page
// script: the .xlsx lands where the Save dialog would put it and holds what was typed.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const JSZip = require('jszip');
const { startHarness } = require('./harness.js');
const { ready, typeIn } = require('./sheets-kit.js');

let harness;
let saveDir;
before(async () => {
  saveDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-sheet-saves-'));
  harness = await startHarness({ saveDir, shellSite: true });
});
after(async () => {
  await harness.close();
  fs.rmSync(saveDir, { recursive: true, force: true });
});

// The saved file once its size stops changing.
async function saved(name, timeoutMs = 20000) {
  const file = path.join(saveDir, name);
  const end = Date.now() + timeoutMs;
  let last = -1;
  while (Date.now() < end) {
    if (fs.existsSync(file)) {
      const size = fs.statSync(file).size;
      if (size > 0 && size === last) return fs.readFileSync(file);
      last = size;
    }
    await new Promise((r) => setTimeout(r, 150));
  }
  throw new Error('not saved: ' + name + ' (have ' + fs.readdirSync(saveDir).join(', ') + ')');
}

async function sheetXml(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  return zip.file('xl/worksheets/sheet1.xml').async('string');
}

test('Save to Files and Share from the editor give the workbook as an .xlsx named after it', async () => {
  const page = await harness.open('/sheets/index.html?new=1');
  await page.waitForURL(/editor\.html/);
  await ready(page);
  await page.click('#docName');
  await page.locator('.sheet input').fill('Q1: plan/actual');
  await page.locator('.sheet input').press('Enter');
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  await typeIn(page, 'Total', 'Tab');
  await typeIn(page, '=6*7', 'Enter');
  await page.click('#bFiles');
  const xml = await sheetXml(await saved('Q1_ plan_actual.xlsx'));
  assert.match(xml, /<f>6\*7<\/f>/);
  assert.match(xml, /<v>42<\/v>/);
  fs.rmSync(path.join(saveDir, 'Q1_ plan_actual.xlsx'));

  await page.click('#bShare');
  assert.match(await sheetXml(await saved('Q1_ plan_actual.xlsx')), /<f>6\*7<\/f>/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the list exports a saved spreadsheet without opening it', async () => {
  const page = await harness.open('/sheets/index.html?new=1');
  await page.waitForURL(/editor\.html/);
  await ready(page);
  await typeIn(page, 'from the list');
  await page.click('#bSave');
  await page.waitForFunction(() => /^Saved \d/.test(document.getElementById('state').textContent));
  const name = await page.locator('#docName').textContent();
  await page.click('#bBack');
  await page.waitForURL(/\/sheets\/index\.html/);
  await page.locator('#list .row', { hasText: name }).locator('.more').click();
  await page.locator('.zmenu button', { hasText: 'Save to Files' }).click();
  const bytes = await saved(name + '.xlsx');
  const zip = await JSZip.loadAsync(bytes);
  const strings = zip.file('xl/sharedStrings.xml') ? await zip.file('xl/sharedStrings.xml').async('string') : '';
  assert.match(strings + await sheetXml(bytes), /from the list/);
  await page.close();
});
