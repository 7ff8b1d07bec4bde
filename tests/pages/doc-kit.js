'use strict';
// What the document page tests share: a fresh profile holding given document records, the editor open on
// one of them, and reading records and settings back.
const { startProfiles, readStore } = require('./profile.js');

// Writes records into the documents database the way the pages make it (version 1, stores docs and kv).
function putRecords(page, docs = [], kv = []) {
  return page.evaluate(([docs, kv]) => new Promise((resolve, reject) => {
    const open = indexedDB.open('zq-writer', 1);
    open.onupgradeneeded = () => {
      open.result.createObjectStore('docs', { keyPath: 'id' });
      open.result.createObjectStore('kv', { keyPath: 'k' });
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(['docs', 'kv'], 'readwrite');
      docs.forEach((d) => tx.objectStore('docs').put(d));
      kv.forEach((r) => tx.objectStore('kv').put(r));
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), [docs, kv]);
}

// A profile whose documents database holds `rec` (and the kv records), with the editor open on it.
async function openDocument(profiles, rec, { kv = [], setup, viewport } = {}) {
  const { context, page } = await profiles.fresh('/doc/js/store.js', setup);
  if (viewport) await page.setViewportSize(viewport);
  const full = Object.assign({ id: 'dtest1', name: 'Test document', created: 1, updated: 1 }, rec);
  await putRecords(page, [full], kv);
  await page.goto(profiles.base + '/doc/editor.html?id=' + encodeURIComponent(full.id));
  await ready(page);
  return { context, page, id: full.id };
}

// The editor has started and shows its state line.
async function ready(page) {
  await page.waitForFunction(() => window.ZQ && ZQ.docEd && ZQ.docEd.editor && document.getElementById('state').textContent !== '');
}

async function record(page, id) {
  const docs = await readStore(page, 'zq-writer', 'docs');
  return (docs || []).find((r) => r.id === id) || null;
}

async function setting(page, k) {
  const kv = await readStore(page, 'zq-writer', 'kv');
  const hit = (kv || []).find((r) => r.k === k);
  return hit ? hit.v : undefined;
}

// Polls until test(value) holds for the value got() gives, or the time is up; returns the last value.
async function until(got, test, ms = 6000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await got();
    if (test(v) || Date.now() > end) return v;
    await new Promise((r) => setTimeout(r, 100));
  }
}

const state = (page) => page.locator('#state').textContent();

// Puts the caret at the end of the text of the block matching `selector` inside the editor.
function caretAtEnd(page, selector) {
  return page.evaluate((sel) => {
    const el = document.querySelector('#ed ' + sel);
    const range = document.createRange();
    range.selectNodeContents(el);
    range.collapse(false);
    document.getElementById('ed').focus();
    const s = window.getSelection();
    s.removeAllRanges();
    s.addRange(range);
  }, selector);
}

module.exports = { startProfiles, readStore, putRecords, openDocument, ready, record, setting, until, state, caretAtEnd };
