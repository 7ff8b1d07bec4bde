'use strict';
// The internal site as a browser sees it through tarvel-serve: answers, types and the start page.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startHarness, ROOT } = require('./harness.js');

let harness;
before(async () => (harness = await startHarness()));
after(() => harness && harness.close());

test('answers carry the page table bytes and their types', async () => {
  const cases = [
    { path: '/', status: 200, type: 'text/html; charset=utf-8', file: 'www/index.html' },
    { path: '/index.html?new=1', status: 200, type: 'text/html; charset=utf-8', file: 'www/index.html' },
    { path: '/nowhere', status: 200, type: 'text/html; charset=utf-8', file: 'www/index.html' },
    { path: '/js/missing.js', status: 404, type: 'text/plain' },
    { path: '/__zq/nothing?c=open', status: 404, type: 'text/plain', noStore: true },
    { path: '/incoming/1/x.docx', status: 404, type: 'text/plain', noStore: true },
    { path: '/%zz%FF', status: 200, type: 'text/html; charset=utf-8' },
  ];
  for (const c of cases) {
    const response = await fetch(harness.base + c.path);
    assert.equal(response.status, c.status, c.path);
    assert.equal(response.headers.get('content-type'), c.type, c.path);
    if (c.file) assert.equal(await response.text(), fs.readFileSync(path.join(ROOT, c.file), 'utf8'), c.path);
    if (c.noStore) assert.equal(response.headers.get('cache-control'), 'no-store', c.path);
    if (c.status === 200) assert.equal(response.headers.get('cache-control'), null, c.path);
  }
});

test('every file under www/ is served byte for byte', async () => {
  const www = path.join(ROOT, 'www');
  const files = fs.readdirSync(www, { recursive: true }).filter((f) => fs.statSync(path.join(www, f)).isFile());
  assert.ok(files.length > 0);
  for (const file of files) {
    const url = harness.base + '/' + file.split(path.sep).map(encodeURIComponent).join('/');
    const response = await fetch(url);
    assert.equal(response.status, 200, file);
    assert.deepEqual(Buffer.from(await response.arrayBuffer()), fs.readFileSync(path.join(www, file)), file);
  }
});

test('the start page loads without script errors and keeps its storage across loads', async () => {
  const page = await harness.open('/index.html');
  assert.equal(await page.title(), 'Tarvel');
  await page.locator('#list .row, #empty h3').first().waitFor();
  await page.evaluate(() => ZQ.theme.set('dark'));
  await page.reload();
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
  assert.equal(await page.evaluate(() => ZQ.kv.get('theme', null)), 'dark');
  await page.evaluate(() => ZQ.theme.set('auto'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('every editor folder carries the shared page scripts, byte for byte as their one source', async () => {
  for (const folder of ['doc', 'sheets', 'slides', 'pdf', 'universal']) {
    for (const script of ['store.js', 'native.js', 'ui.js', 'theme.js', 'pinch.js']) {
      const response = await fetch(`${harness.base}/${folder}/js/${script}`);
      assert.equal(response.status, 200, `${folder}/js/${script}`);
      assert.equal(response.headers.get('content-type'), 'text/javascript; charset=utf-8');
      assert.equal(await response.text(), fs.readFileSync(path.join(ROOT, 'www/js', script), 'utf8'), `${folder}/js/${script}`);
    }
  }
});
