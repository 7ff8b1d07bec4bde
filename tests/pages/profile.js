'use strict';
// Fresh browser profiles for page tests: each gets its own storage, as a first start of the program would.
const { startHarness } = require('./harness.js');

async function startProfiles() {
  const harness = await startHarness();
  const browser = harness.context.browser();
  return {
    base: harness.base,
    // A new profile with one page open at sitePath. `setup(context)` runs first (routes, init scripts).
    async fresh(sitePath, setup) {
      const context = await browser.newContext({ viewport: { width: 1320, height: 900 }, acceptDownloads: true });
      if (setup) await setup(context);
      const page = await context.newPage();
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(error));
      if (sitePath) await page.goto(harness.base + sitePath);
      return { context, page };
    },
    // Serves a test page at sitePath that loads the given scripts (addresses relative to the page).
    pageWith(context, sitePath, scripts, head = ['js/theme.js', 'js/pinch.js']) {
      const tags = (list) => list.map((s) => `<script src="${s}"></script>`).join('\n');
      const body = `<!doctype html><html><head><meta charset="utf-8"><title>test</title>
<link rel="stylesheet" href="/css/app.css">${tags(head)}</head>
<body><script>window.darkBeforeBody = document.documentElement.classList.contains('dark');</script>
<div id="zoomer" style="width:400px;height:300px;margin:20px;background:#ccd"></div>
${tags(scripts)}</body></html>`;
      return context.route(harness.base + sitePath, (route) => route.fulfill({ contentType: 'text/html', body }));
    },
    close: () => harness.close(),
  };
}

// Reads a whole store of a database in the page, without the page's own scripts.
function readStore(page, dbName, store) {
  return page.evaluate(([name, storeName]) => new Promise((resolve, reject) => {
    const open = indexedDB.open(name);
    open.onupgradeneeded = () => open.transaction.abort();  // never create a database by looking at it
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains(storeName)) {
        db.close();
        resolve(null);
        return;
      }
      const request = db.transaction(storeName).objectStore(storeName).getAll();
      request.onsuccess = () => {
        db.close();
        resolve(request.result);
      };
      request.onerror = () => reject(request.error);
    };
  }), [dbName, store]);
}

function storeNames(page, dbName) {
  return page.evaluate((name) => new Promise((resolve) => {
    const open = indexedDB.open(name);
    open.onupgradeneeded = () => open.transaction.abort();
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const names = Array.from(open.result.objectStoreNames).sort();
      open.result.close();
      resolve(names);
    };
  }), dbName);
}

module.exports = { startProfiles, readStore, storeNames };
