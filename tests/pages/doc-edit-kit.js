'use strict';
// What the document editing tests share: the document's saved form, selecting text as a person would
// (by the words on the page), saving and reading back after a reload, and where screenshots go.
const path = require('node:path');
const fs = require('node:fs');
const { ready, until, state } = require('./doc-kit.js');
const { ROOT } = require('./harness.js');

const SHOTS = path.join(ROOT, 'test-results', 'doc');
const SAVED = /^Saved \d\d:\d\d/;

const edHtml = (page) => page.evaluate(() => window.__zqHtml());

// Replaces the whole document (it counts as a change) and puts the caret at its start.
function setDoc(page, html) {
  return page.evaluate((h) => {
    ZQ.docEd.editor.setHtml(h);
    const ed = document.getElementById('ed');
    ed.focus();
    const r = document.createRange();
    r.setStart(ed, 0);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  }, html);
}

// Selects `text` (the nth time it stands in one text node of the editor); `caret` 'start' or 'end'
// collapses the selection to that side of it instead.
function selectText(page, text, { nth = 0, caret = null } = {}) {
  return page.evaluate(([text, nth, caret]) => {
    const ed = document.getElementById('ed');
    const walker = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT);
    let seen = 0;
    while (walker.nextNode()) {
      const t = walker.currentNode;
      let at = t.data.indexOf(text);
      while (at >= 0) {
        if (seen++ === nth) {
          ed.focus();
          const r = document.createRange();
          r.setStart(t, at);
          r.setEnd(t, at + text.length);
          if (caret) r.collapse(caret === 'start');
          const s = getSelection();
          s.removeAllRanges();
          s.addRange(r);
          return true;
        }
        at = t.data.indexOf(text, at + 1);
      }
    }
    throw new Error('not in the document: ' + text);
  }, [text, nth, caret]);
}

// Saves with Ctrl+S, reloads the page and returns the document as it opens again.
async function saveAndReload(page) {
  const saved = await edHtml(page);
  await page.keyboard.press('Control+s');
  await until(() => state(page), (s) => SAVED.test(s));
  await page.reload();
  await ready(page);
  return { saved, reopened: await edHtml(page) };
}

function shotPath(name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  return path.join(SHOTS, name);
}

module.exports = { edHtml, setDoc, selectText, saveAndReload, shotPath, SAVED };
