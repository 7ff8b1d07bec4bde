'use strict';
// Duplicate detection in Chromium: fingerprints in the page and in the worker agree with node's, a failing
// worker falls back to the page, and the question about a file of the same name offers its choices.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { startProfiles } = require('./profile.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const SCRIPTS = ['js/store.js', '../js/handoff.js', 'js/native.js', 'js/ui.js', '../js/dedupe.js'];

// Bytes made from a seed, the same in the page and here.
function seeded(size, seed) {
  const bytes = Buffer.alloc(size);
  let x = seed >>> 0;
  for (let i = 0; i < size; i++) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}
const SEEDED_IN_PAGE = `window.seeded = (size, seed) => {
  const bytes = new Uint8Array(size);
  let x = seed >>> 0;
  for (let i = 0; i < size; i++) { x = (Math.imul(x, 1664525) + 1013904223) >>> 0; bytes[i] = x >>> 24; }
  return bytes;
};`;
const sha = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// A list page in the spreadsheets folder that counts the workers it starts. `setup(context)` may change
// the worker script or the page before it loads.
async function listPage(setup, sitePath = '/sheets/test.html') {
  const { context, page } = await profiles.fresh(null, async (c) => {
    await c.addInitScript(SEEDED_IN_PAGE);
    await c.addInitScript(() => {
      const Real = window.Worker;
      window.workersMade = [];
      window.Worker = function (url, opts) {
        window.workersMade.push(String(url));
        return new Real(url, opts);
      };
    });
    await profiles.pageWith(c, '/sheets/test.html', SCRIPTS);
    if (setup) await setup(c);
  });
  await page.goto(profiles.base + sitePath);
  return { context, page };
}

// Fingerprints seeded files of the given sizes in the page; answers [hex, workers started] for each.
function fingerprints(page, sizes) {
  return page.evaluate(async (list) => {
    const out = [];
    for (const [size, seed] of list) {
      const before = window.workersMade.length;
      const hex = await ZQ.dedupe.hash(new File([seeded(size, seed)], 'f.bin'));
      out.push([hex, window.workersMade.length - before]);
    }
    return out;
  }, sizes);
}

test('fingerprints agree with node: up to 8000000 bytes in the page, larger ones in the worker', async () => {
  const { context, page } = await listPage();
  const sizes = [[0, 1], [3, 2], [100000, 3], [8000000, 4], [8000001, 5], [20000000, 6]];
  const got = await fingerprints(page, sizes);
  assert.deepEqual(got, sizes.map(([size, seed]) => [sha(seeded(size, seed)), size > 8000000 ? 1 : 0]));
  assert.ok((await page.evaluate(() => window.workersMade)).every((u) => u.endsWith('/js/hash-worker.js')),
    'the worker is addressed next to dedupe.js');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a worker that is missing, reports an error or never answers gives way to the page', async () => {
  const workers = {
    missing: (route) => route.fulfill({ status: 404, body: '' }),
    error: (route) => route.fulfill({ contentType: 'text/javascript',
      body: 'onmessage = () => postMessage({ error: "no digest here" });' }),
    wrong: (route) => route.fulfill({ contentType: 'text/javascript', body: 'onmessage = () => postMessage({ hex: "abc" });' }),
    silent: (route) => route.fulfill({ contentType: 'text/javascript', body: 'onmessage = () => {};' }),
  };
  for (const [name, answer] of Object.entries(workers)) {
    const { context, page } = await listPage(async (c) => {
      await c.route(profiles.base + '/js/hash-worker.js', answer);
      // The 120 s limit of a silent worker, made short for the test.
      await c.addInitScript(() => {
        const real = window.setTimeout;
        window.setTimeout = (f, ms, ...rest) => real(f, ms === 120000 ? 300 : ms, ...rest);
      });
    });
    const got = await fingerprints(page, [[9000000, 7]]);
    assert.deepEqual(got, [[sha(seeded(9000000, 7)), 1]], name);
    await context.close();
  }
});

test('without the web view\'s digest the page\'s own SHA-256 gives the same fingerprints', async () => {
  const { context, page } = await listPage(async (c) => {
    await c.addInitScript(() => Object.defineProperty(window.crypto, 'subtle', { get: () => undefined }));
    await c.route(profiles.base + '/js/hash-worker.js', (route) => route.fulfill({ status: 404, body: '' }));
  });
  assert.equal(await page.evaluate(() => window.crypto.subtle), undefined);
  const sizes = [[0, 1], [55, 2], [64, 3], [3000000, 4], [8000001, 5]];
  const got = await fingerprints(page, sizes);
  assert.deepEqual(got.map((g) => g[0]), sizes.map(([size, seed]) => sha(seeded(size, seed))));
  await context.close();
});

const FILE_BYTES = 'name,amount\nrent,900\n';

// Runs a check in the page of a file of the given name (and content) against `list`; `answer` then acts on
// the question and the result comes back with the question's texts (null when none was asked).
async function checkIn(page, { name, text = FILE_BYTES, list, opts, answer }) {
  await page.evaluate(([n, t, l, o]) => {
    window.checked = ZQ.dedupe.check(new File([t], n), l, 'spreadsheet', o);
  }, [name, text, list, opts]);
  let question = null;
  const panel = page.locator('.sheet');
  const asked = await Promise.race([
    panel.waitFor().then(() => true, () => false),
    page.evaluate(() => window.checked).then(() => false),
  ]);
  if (asked) {
    question = {
      title: await panel.locator('.hd b').textContent(),
      text: await panel.locator('.msg').textContent(),
      note: await panel.locator('.note').textContent(),
      buttons: await panel.locator('.ft button').evaluateAll((bs) => bs.map((b) => [b.textContent, b.className])),
    };
    await answer(page);
    await panel.waitFor({ state: 'detached' });
  }
  const result = await page.evaluate(() => window.checked);
  return { question, result };
}

test('the same bytes open the existing copy without a question, whatever the file is called', async () => {
  const { context, page } = await listPage();
  const hash = sha(Buffer.from(FILE_BYTES));
  const rec = { id: 'd1', name: 'Budget', srcHash: hash, srcName: 'budget.csv', updated: Date.now() };
  const list = [{ id: 'zqu1', name: 'Block', srcHash: hash }, { id: 'd0', name: 'Other', srcHash: 'f'.repeat(64) }, rec];
  for (const name of ['budget.csv', 'Budget (1).csv']) {
    const { question, result } = await checkIn(page, { name, list });
    assert.equal(question, null, name);
    assert.deepEqual(result, { hash, name, act: 'open', rec, same: true });
  }
  const fresh = await checkIn(page, { name: 'new.csv', text: 'other bytes', list });
  assert.deepEqual(fresh, { question: null,
    result: { hash: sha(Buffer.from('other bytes')), name: 'new.csv', act: 'new', rec: null, same: false } });
  await context.close();
});

test('a different file of the same name asks: keep both, replace, open the copy, or nothing', async () => {
  const { context, page } = await listPage();
  const now = new Date();
  const updated = new Date(now.getFullYear(), 0, 2, 7, 5).getTime();
  const rec = { id: 'd1', name: 'Budget 2024', srcHash: '0'.repeat(64), srcName: 'budget.csv', updated };
  const list = [rec];
  const click = (text) => (p) => p.locator('.sheet .ft button', { hasText: text }).click();
  const answers = [
    ['Keep both', click('Keep both'), 'new'],
    ['Replace', click('Replace'), 'replace'],
    ['Open the copy here', click('Open the copy here'), 'open'],
    ['the close button', (p) => p.click('.sheet [data-x]'), null],
    ['a click beside the panel', (p) => p.mouse.click(4, 4), null],
  ];
  const hash = sha(Buffer.from(FILE_BYTES));
  const date = await page.evaluate((ts) => ZQ.dedupe.changed(ts), updated);
  assert.doesNotMatch(date, new RegExp(String(now.getFullYear())), 'no year for this year');
  for (const [how, answer, act] of answers) {
    const { question, result } = await checkIn(page, { name: '  BUDGET.csv ', list, answer });
    assert.deepEqual(question, {
      title: 'Already in RE Zivare',
      text: '“  BUDGET.csv ” is already in RE Zivare as “Budget 2024”, last changed ' + date + ', but this file is different.',
      note: 'Replacing keeps one copy, with this file\'s contents; changes made to the copy here are lost.',
      buttons: [['Keep both', 'btn'], ['Replace', 'btn danger'], ['Open the copy here', 'btn primary']],
    }, how);
    assert.deepEqual(result, { hash, name: '  BUDGET.csv ', act, rec, same: false }, how);
  }

  // A list that cannot replace offers only the other two.
  const { question } = await checkIn(page, { name: 'budget.csv', list, opts: { noReplace: true },
    answer: click('Keep both') });
  assert.deepEqual(question.buttons, [['Keep both', 'btn'], ['Open the copy here', 'btn primary']]);
  await context.close();
});

test('records made before fingerprints match by their own name; the question then names the file', async () => {
  const { context, page } = await listPage();
  const close = (p) => p.click('.sheet [data-x]');
  const old = { id: 'd1', name: 'Report' };
  const fingerprinted = { id: 'd2', name: 'Report', srcHash: '1'.repeat(64) };
  const cases = [
    [[fingerprinted], 'report.csv', null],
    [[fingerprinted, old], 'report.csv', '“report.csv” is already in RE Zivare as “Report”, but this file is different.'],
    [[{ id: 'd3', srcName: 'q3 plan.csv' }], 'Q3 Plan.csv',
      '“Q3 Plan.csv” is already in RE Zivare as “Q3 Plan”, but this file is different.'],
    [[{ id: 'd4', name: 'Plan', srcName: 'plan.csv', updated: Date.UTC(2019, 4, 6, 12, 0) }], 'plan.csv', /, last changed .*2019.*, but this file is different\.$/],
  ];
  for (const [list, name, expected] of cases) {
    const { question, result } = await checkIn(page, { name, list, answer: close });
    if (expected === null) {
      assert.equal(question, null, name);
      assert.equal(result.act, 'new');
    } else {
      if (typeof expected === 'string') assert.equal(question.text, expected, name);
      else assert.match(question.text, expected, name);
      assert.equal(result.act, null);
      assert.equal(result.rec.id, list[list.length - 1].id);
    }
  }
  await context.close();
});

test('an editor inside a Universal page block always makes a new record', async () => {
  const frameHost = `<!doctype html><iframe id="f" src="/sheets/test.html?embed=1"></iframe>`;
  const { context, page } = await listPage(async (c) => {
    await profiles.pageWith(c, '/sheets/test.html?embed=1', SCRIPTS);
    await c.route(profiles.base + '/host.html', (route) => route.fulfill({ contentType: 'text/html', body: frameHost }));
  }, '/host.html');
  const hash = sha(Buffer.from(FILE_BYTES));
  const list = [{ id: 'd1', name: 'Budget', srcHash: hash, srcName: 'budget.csv' }];
  const frame = await (await page.waitForSelector('#f')).contentFrame();
  await frame.waitForFunction(() => window.ZQ && ZQ.dedupe);
  const inFrame = await frame.evaluate((l) => ZQ.dedupe.check(new File(['name,amount\nrent,900\n'], 'budget.csv'), l, 'spreadsheet'), list);
  assert.deepEqual(inFrame, { hash, name: 'budget.csv', act: 'new', rec: null, same: false });

  // The same address outside a frame is an ordinary list page.
  await page.goto(profiles.base + '/sheets/test.html?embed=1');
  const alone = await page.evaluate((l) => ZQ.dedupe.check(new File(['name,amount\nrent,900\n'], 'budget.csv'), l, 'spreadsheet'), list);
  assert.equal(alone.act, 'open');
  await context.close();
});
