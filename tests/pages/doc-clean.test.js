'use strict';
// The document as it is saved: the cleaning of each block, and the block-by-block reuse of earlier copies
// giving the same HTML as cleaning everything afresh, whatever was changed in between.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, openDocument } = require('./doc-kit.js');

let profiles;
let context;
let page;
before(async () => {
  profiles = await startProfiles();
  ({ context, page } = await openDocument(profiles, { html: '<p>x</p>' }));
});
after(() => profiles && profiles.close());

// What saving makes of content put straight into the editing element, as the engine may leave it: built
// from XHTML, since the HTML parser would never nest a list or a table inside a paragraph.
function savedFormOf(html) {
  return page.evaluate((h) => {
    const ed = document.getElementById('ed');
    const xml = new DOMParser().parseFromString('<div xmlns="http://www.w3.org/1999/xhtml">' + h + '</div>', 'application/xml');
    ed.replaceChildren(...Array.from(xml.documentElement.childNodes, (n) => document.importNode(n, true)));
    return window.__zqHtml();
  }, html);
}

test('cleaning for saving, block by block', async () => {
  const cases = [
    ['a paragraph the engine wrapped around a list is split around it',
      '<p style="text-align: center">before<ul><li>one</li></ul>after</p>',
      '<p style="text-align: center">before</p><ul><li>one</li></ul><p style="text-align: center">after</p>'],
    ['a table inside a paragraph stands on its own; white space alone between blocks is dropped',
      '<p>\n<table><tbody><tr><td><p>c</p></td></tr></tbody></table>\n</p>',
      '<table><tbody><tr><td><p>c</p></td></tr></tbody></table>'],
    ['white space next to text stays with it',
      '<p><b>bold</b> <ol><li>n</li></ol> tail</p>',
      '<p><b>bold</b> </p><ol><li>n</li></ol><p> tail</p>'],
    ['paragraphs nested in paragraphs are split from the inside out',
      '<p>a<p>b<div>c</div></p>d</p>',
      '<p>a</p><p>b</p><div>c</div><p>d</p>'],
    ['a page break inside a wrapped paragraph keeps its own place',
      '<p>x<hr class="pb" contenteditable="false"/><div>y</div></p>',
      '<p>x</p><hr class="pb" contenteditable="false"><div>y</div>'],
    ['a picked picture is saved unpicked; contenteditable true goes, false stays',
      '<div class="keep picked" contenteditable="false"><span contenteditable="true">cap</span></div>',
      '<div class="keep" contenteditable="false"><span>cap</span></div>'],
    ['a zero-width space beside other characters is removed',
      '<p>ab\u200bc<span style="font-size: 14pt">\u200b</span></p>',
      '<p>abc<span style="font-size: 14pt">\u200b</span></p>'],
    ['stray text at the top level is kept',
      'loose<p>kept</p>',
      'loose<p>kept</p>'],
  ];
  for (const [why, given, saved] of cases) assert.equal(await savedFormOf(given), saved, why);
});

test('reusing earlier copies gives the same HTML as a fresh clean after every kind of change', async () => {
  const start = Array.from({ length: 40 }, (_, i) =>
    i % 10 === 5 ? `<ul><li>item ${i}</li><li>more ${i}</li></ul>` : `<p>Paragraph <b>${i}</b> text\u200b here</p>`).join('');
  const results = await page.evaluate((html) => {
    const ed = document.getElementById('ed');
    ed.innerHTML = html;
    window.__zqHtml();  // every block now has a remembered copy
    const fresh = () => {
      const c = ZQ.docEd.cleaner(ed);
      const out = c.html();
      c.stop();
      return out;
    };
    const changes = [
      () => { ed.children[3].querySelector('b').firstChild.data = 'changed'; },
      () => { ed.children[5].appendChild(document.createElement('li')).textContent = 'added'; },
      () => { ed.children[7].setAttribute('style', 'text-align: right'); },
      () => { ed.insertBefore(document.createElement('p'), ed.children[2]).innerHTML = 'new<ul><li>in</li></ul>'; },
      () => { ed.children[9].remove(); },
      () => { ed.appendChild(ed.children[0]); },
      () => { ed.children[4].classList.add('picked', 'keep'); },
    ];
    return changes.map((change) => {
      change();
      return [window.__zqHtml(), fresh()];
    });
  }, start);
  results.forEach(([incremental, full], i) => assert.equal(incremental, full, `change ${i + 1}`));
});

test('only the changed block is copied again', async () => {
  const copied = await page.evaluate(() => {
    const ed = document.getElementById('ed');
    ed.innerHTML = Array.from({ length: 200 }, (_, i) => `<p>block ${i}</p>`).join('');
    window.__zqHtml();
    // Each copy imports its block into the detached document once.
    let imports = 0;
    const importNode = Document.prototype.importNode;
    Document.prototype.importNode = function (...args) { imports++; return importNode.apply(this, args); };
    ed.children[120].firstChild.data = 'block one hundred and twenty';
    const html = window.__zqHtml();
    Document.prototype.importNode = importNode;
    return { imports, ok: html.includes('<p>block one hundred and twenty</p><p>block 121</p>') };
  });
  assert.deepEqual(copied, { imports: 1, ok: true });
  await context.close();
});
