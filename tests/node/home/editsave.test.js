'use strict';
// The editors' shared saving, without a page: one save at a time, changes made while a save is in flight,
// the state line's words, and a store that fails.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const { ZQ } = loadScripts('js/store.js', 'js/editsave.js');

// A saver over a store whose writes the test finishes by hand; every line shown and message said is kept.
function harness() {
  const shown = [];
  const said = [];
  const writes = [];
  const events = [];
  let content = 'v0';
  ZQ.ui = { message: (title, msg) => { said.push(msg); return Promise.resolve(); } };
  const saver = ZQ.editSave.saver({
    take: () => content,
    store: (taken) => new Promise((resolve, reject) => writes.push({ taken, resolve, reject })),
    show: (text, kind) => shown.push([text.replace(/\d\d:\d\d.*$/, 'HH:MM'), kind]),
    saved: () => events.push('saved'),
    failed: (error, quiet, taken) => events.push('failed ' + taken + (quiet ? ' quietly' : '')),
  });
  return { saver, shown, said, writes, events, edit: (v) => { content = v; return saver.changed(); } };
}

const tick = () => new Promise((resolve) => setImmediate(resolve));

test('a save stores what there was when it started; a change made meanwhile keeps the page unsaved', async () => {
  const h = harness();
  assert.equal(h.edit('v1'), true, 'the first change says so');
  assert.equal(h.edit('v2'), false, 'later ones do not repeat it');
  const first = h.saver.save(false);
  await tick();
  assert.deepEqual(h.writes.map((w) => w.taken), ['v2']);
  assert.equal(h.saver.isDirty(), false);
  assert.equal(h.edit('v3'), true, 'a change while the save is in flight');
  h.writes[0].resolve();
  assert.equal(await first, true);
  assert.equal(h.saver.isDirty(), true, 'still unsaved: v3 was not stored');
  assert.deepEqual(h.events, [], 'the draft is not cleared for a store that is already old');
  assert.deepEqual(h.shown, [['Unsaved changes', 'dirty'], ['Saving…', 'busy'], ['Unsaved changes', 'dirty']]);
});

test('saves wait for the one in flight, and a quiet save says nothing until it is done', async () => {
  const h = harness();
  h.edit('a');
  const one = h.saver.save(true);
  const two = h.saver.save(true);
  await tick();
  assert.equal(h.writes.length, 1, 'the second waits');
  assert.ok(h.saver.inFlight());
  h.writes[0].resolve();
  await one;
  await tick();
  assert.equal(h.writes.length, 2);
  h.writes[1].resolve();
  assert.equal(await two, true);
  assert.equal(h.saver.inFlight(), null);
  assert.deepEqual(h.shown, [['Unsaved changes', 'dirty'], ['Saved HH:MM', ''], ['Saved HH:MM', '']]);
  assert.deepEqual(h.events, ['saved', 'saved']);
});

test('a store that fails leaves the page unsaved, says why on the line, and aloud only when the save was asked for', async () => {
  const h = harness();
  h.edit('lost?');
  const quiet = h.saver.save(true);
  await tick();
  h.writes[0].reject(new Error('The disk is full'));
  assert.equal(await quiet, false);
  assert.equal(h.saver.isDirty(), true);
  assert.deepEqual(h.shown.pop(), ['Not saved – The disk is full', 'err']);
  assert.deepEqual(h.said, []);
  const asked = h.saver.save(false);
  await tick();
  h.writes[1].reject('no room');
  assert.equal(await asked, false);
  assert.deepEqual(h.said, ['Could not save: no room']);
  assert.deepEqual(h.events, ['failed lost? quietly', 'failed lost?']);
  h.saver.clean();
  assert.equal(h.saver.isDirty(), false);
  assert.equal(h.edit('again'), true);
});
