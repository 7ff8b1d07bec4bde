'use strict';
// Pages in Chromium, served by tarvel-serve from the same page table and answering code as the program.
//   const h = await startHarness();  const page = await h.open('/index.html');  ...  await h.close();
const { spawn } = require('node:child_process');
const net = require('node:net');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '../..');
const SERVER = path.join(ROOT, 'build', 'tarvel-serve');
const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';

// As root Chromium runs only without its sandbox; the rest keeps it off a network this machine lacks.
const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-dev-shm-usage',
];

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function startServer() {
  const port = await freePort();
  const server = spawn(SERVER, [String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => String(chunk).includes('tarvel-serve:') && resolve());
    server.once('exit', (code) => reject(new Error('tarvel-serve ended with ' + code)));
  });
  return { port, base: `http://127.0.0.1:${port}`, stop: () => server.kill() };
}

async function startHarness() {
  const server = await startServer();
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
  const context = await browser.newContext({ viewport: { width: 1320, height: 900 } });
  return {
    base: server.base,
    context,
    // Opens a page of the suite and collects the errors its scripts throw.
    async open(sitePath) {
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(error));
      await page.goto(server.base + sitePath);
      return page;
    },
    async close() {
      await browser.close();
      server.stop();
    },
  };
}

module.exports = { startHarness, startServer, CHROMIUM, CHROMIUM_ARGS, ROOT };
