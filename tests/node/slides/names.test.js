'use strict';
// Names a presentation gets when it leaves: the list's rule (each character no file system takes becomes
// "_") and the editor's (each run of them becomes one space), and the name of a new deck.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');

const { ZQ } = loadScripts('js/store.js', 'js/native.js', 'js/ui.js', 'slides/js/slides.js', 'slides/js/deckcheck.js', 'slides/js/deckstore.js');
const F = ZQ.slideFiles;

test('file names from the list and from the editor', () => {
  const cases = [
    // name, from the list, from the editor
    ['Q3 review', 'Q3 review.pptx', 'Q3 review.pptx'],
    ['Sales/Marketing', 'Sales_Marketing.pptx', 'Sales Marketing.pptx'],
    ['Plan: 2025', 'Plan_ 2025.pptx', 'Plan  2025.pptx'],
    ['a\\b*c?"d"<e>|f', 'a_b_c__d__e__f.pptx', 'a b c d e f.pptx'],
    ['//x::', '__x__.pptx', 'x.pptx'],
    ['', 'Presentation.pptx', 'Presentation.pptx'],
    ['   ', 'Presentation.pptx', 'Presentation.pptx'],
    [null, 'Presentation.pptx', 'Presentation.pptx'],
    ['???', '___.pptx', 'Presentation.pptx'],
  ];
  for (const [name, list, editor] of cases) {
    assert.equal(F.listFileName(name), list, 'list: ' + name);
    assert.equal(F.editorFileName(name), editor, 'editor: ' + name);
  }
});

test('a new deck is named after the day', () => {
  assert.match(F.blankName(new Date(2025, 2, 3)), /^Presentation (3 Mar|Mar 3)$/);
});
