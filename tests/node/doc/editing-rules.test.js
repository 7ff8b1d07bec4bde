'use strict';
// Rules of the document editor that need no page: which action a key press stands for (on layouts that
// put other characters on the keys), the search pattern of find and replace, and the size a picture is
// stored and shown at.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const { ZQ } = loadScripts('doc/js/timing.js', 'doc/js/find.js', 'doc/js/keys.js', 'doc/js/pictures.js');
const D = ZQ.docEd;

test('key presses and the action each stands for in the text', () => {
  const ctrl = { ctrlKey: true, shiftKey: false, altKey: false, metaKey: false };
  const cases = [
    [{ key: 'b', code: 'KeyB' }, ctrl, 'bold'],
    [{ key: 'B', code: 'KeyB' }, { ...ctrl, shiftKey: true }, null],
    [{ key: 'b', code: 'KeyB' }, { ...ctrl, altKey: true }, null],
    [{ key: 'b', code: 'KeyB' }, { ctrlKey: false, metaKey: true }, 'bold'],
    [{ key: ' ', code: 'Space' }, ctrl, 'clear'],
    [{ key: 'Enter', code: 'Enter' }, ctrl, 'pageBreak'],
    [{ key: ']', code: 'BracketRight' }, ctrl, 'sizeUp1'],
    [{ key: '=', code: 'Equal' }, ctrl, 'subscript'],
    [{ key: '+', code: 'Equal' }, { ...ctrl, shiftKey: true }, 'superscript'],
    [{ key: '>', code: 'Period' }, { ...ctrl, shiftKey: true }, 'sizeNext'],
    [{ key: '<', code: 'Comma' }, { ...ctrl, shiftKey: true }, 'sizePrev'],
    [{ key: 'L', code: 'KeyL' }, { ...ctrl, shiftKey: true }, 'bullets'],
    [{ key: '*', code: 'Digit8' }, { ...ctrl, shiftKey: true }, 'bullets'],
    [{ key: '&', code: 'Digit7' }, { ...ctrl, shiftKey: true }, 'numbering'],
    [{ key: 'M', code: 'KeyM' }, { ...ctrl, shiftKey: true }, 'outdent'],
    [{ key: 'V', code: 'KeyV' }, { ...ctrl, shiftKey: true }, 'plainPaste'],
    [{ key: '%', code: 'Digit5' }, { ctrlKey: false, shiftKey: true, altKey: true }, 'strike'],
    [{ key: '5', code: 'Digit5' }, { ctrlKey: false, shiftKey: true, altKey: true }, 'strike'],
    [{ key: '5', code: 'Digit5' }, ctrl, 'line15'],
    // A French keyboard gives "&" and "é" on the digit keys without Shift.
    [{ key: '&', code: 'Digit1' }, ctrl, 'line1'],
    [{ key: 'é', code: 'Digit2' }, ctrl, 'line2'],
    [{ key: 'h', code: 'KeyH' }, ctrl, null],
    [{ key: 'x', code: 'KeyX' }, { ctrlKey: false }, null],
  ];
  const got = cases.map(([k, mods]) => D.shortcutFor({ ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods, ...k }));
  assert.deepEqual(got, cases.map((c) => c[2]));
});

test('the search pattern: letters literal, whole words by letters of any script, case as asked', () => {
  const found = (search, text, matchCase = false, wholeWord = true) => {
    const re = D.findPattern(search, matchCase, wholeWord);
    return (text.match(re) || []).length;
  };
  const cases = [
    ['cat', 'the cat sat on the category', false, true, 1],
    ['cat', 'the cat sat on the category', false, false, 2],
    ['Cat', 'cat Cat CAT', true, true, 1],
    ['cat', 'cat Cat CAT', false, true, 3],
    ['café', 'café au lait, two cafés', false, true, 1],
    ['über', 'über alles, überall', false, true, 1],
    ['C++', 'written in C++ and C', false, true, 1],
    ['a.b', 'a.b axb', false, true, 1],
    ['(x)', 'f(x) and (x)', false, true, 2],
    ['$5', 'costs $5, not $50', false, true, 1],
    ['$5', 'costs $5, not $50', false, false, 2],
    ['snake_case', 'snake_case_name or snake_case', false, true, 1],
    ['x/y', 'x/y', false, true, 1],
  ];
  assert.deepEqual(cases.map(([s, t, c, w]) => found(s, t, c, w)), cases.map((c) => c[4]));
  assert.equal(D.findPattern('', false, true), null);
});

test('pictures are stored at most 900 pixels wide, never enlarged, and shown at most 220 points wide', () => {
  assert.deepEqual(D.fitPicture(4000, 3000), { width: 900, height: 675, shown: 220 });
  assert.deepEqual(D.fitPicture(100, 50), { width: 100, height: 50, shown: 75 });
  assert.deepEqual(D.fitPicture(300, 10), { width: 300, height: 10, shown: 220 });
  assert.deepEqual(D.fitPicture(5000, 2), { width: 900, height: 1, shown: 220 });
  assert.deepEqual(D.fitPicture(1, 5000), { width: 1, height: 5000, shown: 1 });
});
