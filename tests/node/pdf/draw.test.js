'use strict';
// The draw queue with pages that finish when the test says: at most two drawings at once, thumbnails in
// at most one of the two slots and after every page, cancelling, the pictures of only the six pages
// drawn last kept, everything let go 15 seconds after drawing stops, and the size of a page's picture.
const { test, mock } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

globalThis.document = {
  createElement: () => ({ width: 0, height: 0, getContext: () => ({ fillRect() {}, drawImage() {}, fillStyle: '' }) }),
};
globalThis.devicePixelRatio = 1;
// The clock is the test's: the let-go timer runs only when the test moves time on.
mock.timers.enable({ apis: ['setTimeout', 'Date'] });
const { ZQ } = loadScripts('pdf/js/pdfgeom.js', 'pdf/js/pdfdraw.js');
const P = ZQ.pdf;

// Pages whose drawings wait for finish(n); each page remembers how often it let go of its pictures.
function fakePages() {
  const started = [];
  const pages = {};
  const docCleanups = [];
  P.lib = { AnnotationMode: { ENABLE: 1, ENABLE_FORMS: 2 } };
  P.eachOpen = (fn) => fn({ cleanup: () => { docCleanups.push(Date.now()); return Promise.resolve(); } });
  P.page = (s, i) => {
    const k = s + '#' + i;
    pages[k] = pages[k] || {
      cleanups: 0,
      getViewport: () => ({ width: 600, height: 800 }),
      cleanup() { this.cleanups++; return true; },
      render(args) {
        let finish;
        let fail;
        const promise = new Promise((resolve, reject) => { finish = resolve; fail = reject; });
        const job = { k, args, finish, cancelled: false };
        started.push(job);
        return {
          promise,
          cancel() {
            job.cancelled = true;
            fail(Object.assign(new Error('cancelled'), { name: 'RenderingCancelledException' }));
          },
        };
      },
    };
    return Promise.resolve(pages[k]);
  };
  return { started, pages, docCleanups };
}

const tick = () => new Promise((resolve) => setImmediate(resolve));
async function settle() {
  for (let i = 0; i < 10; i++) await tick();
}
const canvas = () => ({ width: 0, height: 0, getContext: () => ({ drawImage() {} }) });
const open = (jobs) => jobs.filter((j) => !j.done && !j.cancelled).map((j) => j.k);
function finish(job) {
  job.done = true;
  job.finish();
}

test('two drawings at a time; pages before thumbnails, and thumbnails in one slot at most', async () => {
  const { started } = fakePages();
  const thumbs = [0, 1, 2].map((i) => P.render({ s: 't', i }, canvas(), 0.2, { low: true }));
  await settle();
  assert.deepEqual(open(started), ['t#0'], 'thumbnails never take both slots');
  const pages = [0, 1, 2].map((i) => P.render({ s: 'p', i }, canvas(), 1));
  await settle();
  assert.deepEqual(open(started), ['t#0', 'p#0']);
  finish(started[0]);
  await settle();
  assert.deepEqual(open(started), ['p#0', 'p#1'], 'a page coming on screen goes before waiting thumbnails');
  assert.ok(P.busy());
  for (const job of [started[1], started[2]]) finish(job);
  await settle();
  assert.deepEqual(open(started), ['p#2', 't#1']);
  for (const job of started.slice(3)) finish(job);
  await settle();
  finish(started[started.length - 1]);
  await settle();
  assert.deepEqual(await Promise.all([...thumbs, ...pages].map((h) => h.done)), [true, true, true, true, true, true]);
  assert.equal(P.busy(), false);
});

test('a cancelled drawing resolves false, waiting or running, and frees its slot', async () => {
  const { started } = fakePages();
  const running = [0, 1].map((i) => P.render({ s: 'c', i }, canvas(), 1));
  const waiting = P.render({ s: 'c', i: 2 }, canvas(), 1);
  await settle();
  waiting.cancel();
  assert.equal(await waiting.done, false);
  running[0].cancel();
  assert.equal(await running[0].done, false);
  await settle();
  assert.deepEqual(open(started), ['c#1'], 'the cancelled waiting one never starts');
  finish(started[1]);
  assert.equal(await running[1].done, true);
  assert.equal(P.busy(), false);
});

test('a page\'s picture is its size × scale × pixel ratio, within the limit; a blank page is white at once', async () => {
  const cases = [
    [600, 800, 1, 12000000, { w: 600, h: 800 }],
    [600, 800, 2.5, 12000000, { w: 1500, h: 2000 }],
    [600, 800, 10, 12000000, { w: 3000, h: 4000 }],
    [600, 800, 10, 8000000, { w: 2449, h: 3265 }],
    [0.1, 0.1, 1, 100, { w: 1, h: 1 }],
  ];
  for (const [w, h, k, limit, size] of cases) assert.deepEqual(P.pixelSize(w, h, k, limit), size, `${w}×${h} at ${k}`);
  const { started } = fakePages();
  const c = canvas();
  const h = P.render({ s: 'z', i: 0 }, c, 1, { dpr: 5 });
  await settle();
  assert.deepEqual(started[0].args.transform, [3, 0, 0, 3, 0, 0], 'the pixel ratio is at most 3');
  assert.equal(started[0].args.annotationMode, 2, 'form fields are left to the editor\'s overlay');
  finish(started[0]);
  await h.done;
  assert.deepEqual([c.width, c.height], [1800, 2400]);
  const shown = P.render({ s: 'z', i: 1 }, canvas(), 1, { forms: false, maxPx: 1000 });
  await settle();
  assert.deepEqual([started[1].args.annotationMode, started[1].args.transform[0] * 600 * started[1].args.transform[3] * 800 <= 1000], [1, true]);
  finish(started[1]);
  await shown.done;
  const blank = { width: 0, height: 0, getContext: () => ({ fillRect() {}, fillStyle: '' }) };
  assert.equal(await P.render({ s: null, i: -1, w: 100, h: 50 }, blank, 2, { dpr: 1 }).done, true);
  assert.deepEqual([blank.width, blank.height], [200, 100]);
});

test('only the six pages drawn last keep their pictures, and everything lets go 15 s after drawing stops', async () => {
  const { started, pages, docCleanups } = fakePages();
  for (let i = 0; i < 8; i++) {
    const h = P.render({ s: 'w', i }, canvas(), 1);
    await settle();
    finish(started[started.length - 1]);
    await h.done;
  }
  const cleaned = Object.keys(pages).filter((k) => pages[k].cleanups > 0).sort();
  assert.deepEqual(cleaned, ['w#0', 'w#1'], 'the seventh and eighth pages push out the first two');
  mock.timers.tick(14000);
  await settle();
  assert.equal(docCleanups.length, 0);
  // Another drawing 14 s in puts the letting go off until 15 s after it.
  const late = P.render({ s: 'w', i: 9 }, canvas(), 1);
  await settle();
  finish(started[started.length - 1]);
  await late.done;
  mock.timers.tick(14000);
  await settle();
  assert.equal(docCleanups.length, 0);
  mock.timers.tick(1500);
  await settle();
  assert.equal(docCleanups.length, 1, 'the open documents let go of their fonts and pictures');
  mock.timers.reset();
});
