'use strict';
// Pages in Chromium, served by tarvel-serve from the same page table and answering code as the program.
//   const h = await startHarness();  const page = await h.open('/index.html');  ...  await h.close();
const { spawn } = require('node:child_process');
const net = require('node:net');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '../..');
// TARVEL_SERVE points at another build's server (parallel work in one checkout uses separate builds).
const SERVER = process.env.TARVEL_SERVE || path.join(ROOT, 'build', 'tarvel-serve');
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

// `saveDir`: where the bridge's saves land (the program would ask with a dialog).
async function startServer({ saveDir } = {}) {
  const port = await freePort();
  const args = [String(port), ...(saveDir ? ['--save-dir', saveDir] : [])];
  const server = spawn(SERVER, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const handle = { port, base: `http://127.0.0.1:${port}`, pid: server.pid, output: '', stop: () => server.kill() };
  await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      handle.output += chunk;
      if (handle.output.includes('tarvel-serve:')) resolve();
    });
    server.once('exit', (code) => reject(new Error('tarvel-serve ended with ' + code)));
  });
  return handle;
}

// The program's own site address; in `shellSite` mode the browser reaches tarvel-serve under it and runs
// the script the program adds to every document, so pages see what they see in the program.
const SHELL_SITE = 'http://zqo.localhost';

async function startHarness({ saveDir, shellSite = false } = {}) {
  const server = await startServer({ saveDir });
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
  const context = await browser.newContext({ viewport: { width: 1320, height: 900 } });
  let base = server.base;
  if (shellSite) {
    base = SHELL_SITE;
    await context.route(SHELL_SITE + '/**', async (route) => {
      const url = server.base + route.request().url().slice(SHELL_SITE.length);
      const response = await route.fetch({ url });
      await route.fulfill({ response });
    });
    await context.addInitScript({ path: path.join(ROOT, 'src/core/page_script.js') });
  }
  return {
    base,
    server,
    context,
    // Opens a page of the suite and collects the errors its scripts throw.
    async open(sitePath) {
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(error));
      await page.goto(base + sitePath);
      return page;
    },
    async close() {
      await browser.close();
      server.stop();
    },
  };
}

module.exports = { startHarness, startServer, CHROMIUM, CHROMIUM_ARGS, ROOT, SHELL_SITE };
