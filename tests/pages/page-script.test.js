'use strict';
// The script the program adds to every document: downloads reach the bridge in pieces and are saved whole,
// the shell's shortcuts become commands, and everything else is left to the page.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startHarness, SHELL_SITE } = require('./harness.js');

let harness;
let saveDir;

const TEST_PAGE = `<!doctype html><meta charset="utf-8"><title>downloads</title>
<a id="plain" href="#moved">plain link</a>
<a id="web" download="page.html" href="/index.html">web address with download</a>
<script>
  window.keysSeen = [];
  document.addEventListener('keydown', (e) => {
    if (!['Control', 'Alt', 'Shift', 'Meta'].includes(e.key)) keysSeen.push((e.ctrlKey ? 'ctrl+' : '') + (e.altKey ? 'alt+' : '') + e.key);
  });
  // Offers bytes made from a seed for download, the way the pages' save path does.
  window.offer = (name, size, seed) => {
    const bytes = new Uint8Array(size);
    let x = seed >>> 0;
    for (let i = 0; i < size; i++) { x = (x * 1664525 + 1013904223) >>> 0; bytes[i] = x >>> 24; }
    const a = document.createElement('a');
    a.download = name;
    a.href = URL.createObjectURL(new Blob([bytes]));
    document.body.appendChild(a);
    a.click();
  };
</script>`;

function expectedBytes(size, seed) {
  const bytes = Buffer.alloc(size);
  let x = seed >>> 0;
  for (let i = 0; i < size; i++) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}

async function waitForFile(name, size, timeoutMs = 20000) {
  const file = path.join(saveDir, name);
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (fs.existsSync(file) && fs.statSync(file).size === size) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('not saved: ' + name);
}

async function openTestPage(extraRoutes = {}) {
  const page = await harness.context.newPage();
  await page.route(SHELL_SITE + '/test-page.html', (route) => route.fulfill({ contentType: 'text/html', body: TEST_PAGE }));
  for (const [sitePath, body] of Object.entries(extraRoutes)) {
    await page.route(SHELL_SITE + sitePath, (route) => route.fulfill({ contentType: 'text/html', body }));
  }
  page.bridgeCalls = [];
  page.on('request', (request) => {
    const url = request.url();
    if (url.includes('/__zq/')) page.bridgeCalls.push(url.slice(url.indexOf('/__zq/')));
  });
  await page.goto(SHELL_SITE + '/test-page.html');
  return page;
}

before(async () => {
  saveDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-saves-'));
  harness = await startHarness({ saveDir, shellSite: true });
});
after(async () => {
  await harness.close();
  fs.rmSync(saveDir, { recursive: true, force: true });
});

test('downloads reach the bridge in pieces of 393216 bytes and are saved byte for byte', async () => {
  const page = await openTestPage();
  const cases = [
    { name: 'empty.txt', size: 0, pieces: 1 },
    { name: 'exact.bin', size: 393216, pieces: 1 },
    { name: 'one-more.bin', size: 393217, pieces: 2 },
    { name: 'Book 1.xlsx', size: 1500001, pieces: 4 },
  ];
  for (const [i, c] of cases.entries()) {
    page.bridgeCalls.length = 0;
    await page.evaluate(([name, size, seed]) => offer(name, size, seed), [c.name, c.size, i + 1]);
    const saved = await waitForFile(c.name, c.size);
    assert.ok(saved.equals(expectedBytes(c.size, i + 1)), c.name);
    const parts = page.bridgeCalls.filter((u) => u.startsWith('/__zq/part?'));
    assert.equal(parts.length, c.pieces, c.name);
    assert.ok(parts.every((u) => /^\/__zq\/part\?id=[0-9a-z]+&d=[A-Za-z0-9_-]*$/.test(u)), 'URL-safe base64 without padding');
    assert.match(page.bridgeCalls.at(-1), /^\/__zq\/save\?name=.+&id=[0-9a-z]+$/);
  }
  await page.close();
});

test('a proposed name loses the characters a file name cannot hold', async () => {
  const page = await openTestPage();
  await page.evaluate(() => offer('Q1: plan/v2?.docx', 10, 7));
  assert.ok((await waitForFile('Q1_ plan_v2_.docx', 10)).equals(expectedBytes(10, 7)));
  await page.close();
});

test('ordinary links and web-address downloads are left to the page', async () => {
  const page = await openTestPage();
  await page.click('#plain');
  assert.equal(new URL(page.url()).hash, '#moved');
  const download = page.waitForEvent('download');
  await page.click('#web');
  await download;  // the web view's own download, not the bridge
  assert.deepEqual(page.bridgeCalls, []);
  assert.equal(await page.evaluate(() => typeof navigator.share + ' ' + typeof navigator.canShare), 'undefined undefined');
  await page.close();
});

test('the shell shortcuts become commands and the page never sees them', async () => {
  const page = await openTestPage();
  for (const key of ['Control+o', 'Control+Shift+H', 'F11', 'Control+Alt+o', 'Control+s']) await page.keyboard.press(key);
  await page.waitForFunction(() => keysSeen.length >= 2);
  const commands = page.bridgeCalls.filter((u) => u.startsWith('/__zq/cmd'));
  assert.deepEqual(commands, ['/__zq/cmd?c=open', '/__zq/cmd?c=home', '/__zq/cmd?c=fullscreen']);
  assert.deepEqual(await page.evaluate(() => keysSeen), ['ctrl+alt+o', 'ctrl+s']);
  for (const c of ['open', 'home', 'fullscreen']) assert.ok(harness.server.output.includes('tarvel-serve: command ' + c));
  await page.close();
});

test('a frame offering a download gets the same road, and the script runs once per document', async () => {
  const frame = TEST_PAGE.replace('<title>downloads</title>', '<title>frame</title>');
  const page = await openTestPage({
    '/framed.html': `<!doctype html><iframe id="f" src="/test-frame.html"></iframe>`,
    '/test-frame.html': frame,
  });
  await page.goto(SHELL_SITE + '/framed.html');
  const inner = await (await page.waitForSelector('#f')).contentFrame();
  await inner.waitForFunction(() => typeof offer === 'function');
  await inner.evaluate(() => offer('from-frame.pdf', 5000, 3));
  assert.ok((await waitForFile('from-frame.pdf', 5000)).equals(expectedBytes(5000, 3)));
  assert.equal(await inner.evaluate(() => window.__zqShell), 1);
  await page.close();
});

test('a 200 MB download reaches the disk intact without the server holding it twice', async () => {
  const size = 200 * 1024 * 1024;
  const page = await openTestPage();
  await page.evaluate((n) => offer('big.bin', n, 42), size);
  const saved = await waitForFile('big.bin', size, 240000);
  const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
  assert.equal(digest(saved), digest(expectedBytes(size, 42)));
  const status = fs.readFileSync(`/proc/${harness.server.pid}/status`, 'utf8');
  const peakKiB = Number(status.match(/VmHWM:\s+(\d+)/)[1]);
  assert.ok(peakKiB * 1024 < 2 * size, `peak memory ${Math.round(peakKiB / 1024)} MiB`);
  await page.close();
});
