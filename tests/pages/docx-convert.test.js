'use strict';
// The converters in Chromium, loaded from the page table as the document pages load them: Word files read
// with the browser's own XML parser give what they give in node, large photos are reduced, hostile Word
// and HTML files neither run anything nor reach the network, and what we write reads back the same.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startProfiles } = require('./profile.js');

const CORPUS = path.resolve(__dirname, '../../../shared/corpus');
const SCRIPTS = ['vendor/jszip.min.js', 'js/docx-package.js', 'js/docx-styles.js', 'js/docx-pictures.js', 'js/docx-read.js', 'js/docx-body.js',
  'js/docx-write.js', '../js/textimport.js'];

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

// A page with the converters, and every request it makes outside the suite's own site.
async function converterPage() {
  const outside = [];
  const { context, page } = await profiles.fresh(null, async (c) => {
    await c.route((url) => !url.href.startsWith(profiles.base), (route) => {
      outside.push(route.request().url());
      return route.abort();
    });
    await profiles.pageWith(c, '/doc/convert-test.html', SCRIPTS, []);
  });
  await page.goto(profiles.base + '/doc/convert-test.html');
  await page.waitForFunction(() => window.ZQ && ZQ.docxToHtml && ZQ.htmlToDocx && ZQ.textToHtml);
  return { context, page, outside };
}

const bytesOf = (rel) => Array.from(fs.readFileSync(path.join(CORPUS, rel)));

test('a corpus document reads the same in Chromium as in node', async () => {
  const { ZQ, corpusFile } = require('../node/doc/setup.js');
  const { context, page } = await converterPage();
  for (const rel of ['docx/docx4j_sample-docx_kitchen_sink.docx', 'docx/poi_ComplexNumberedLists.docx', 'docx/poi_VariousPictures.docx']) {
    const inNode = await ZQ.docxToHtml(corpusFile(rel));
    const inPage = await page.evaluate((b) => ZQ.docxToHtml(new Uint8Array(b)), bytesOf(rel));
    assert.equal(inPage.html, inNode.html, rel);
    assert.deepEqual(inPage.fmt, inNode.fmt, rel);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('hostile Word files are refused without expanding or fetching anything', async () => {
  const { context, page, outside } = await converterPage();
  const messages = await page.evaluate(async (files) => {
    const out = [];
    for (const b of files) out.push(await ZQ.docxToHtml(new Uint8Array(b)).then(() => 'opened', (e) => e.message));
    return out;
  }, [bytesOf('broken/poi_ExternalEntityInText.docx'), bytesOf('docx/poi_encrypted_agile_pw-pass.docx'), bytesOf('broken/poi_truncated62886.docx')]);
  assert.match(messages[0], /declares a document type/);
  assert.match(messages[1], /protected with a password/);
  assert.match(messages[2], /damaged/);
  await page.waitForTimeout(300);
  assert.deepEqual(outside, [], 'no request left the suite');
  await context.close();
});

test('a large photo is reduced to about 250 dots per inch at its shown width; a small one is kept', async () => {
  const { context, page } = await converterPage();
  const result = await page.evaluate(async () => {
    // A noisy picture, so that its PNG is large.
    const canvas = document.createElement('canvas');
    canvas.width = 1800;
    canvas.height = 1200;
    const g = canvas.getContext('2d');
    const img = g.createImageData(1800, 1200);
    let seed = 1;
    for (let i = 0; i < img.data.length; i++) img.data[i] = i % 4 === 3 ? 255 : (seed = (seed * 16807) % 2147483647) & 255;
    g.putImageData(img, 0, 0);
    const big = new Uint8Array(await (await new Promise((r) => canvas.toBlob(r, 'image/png'))).arrayBuffer());
    canvas.width = 40;
    canvas.height = 30;
    const small = new Uint8Array(await (await new Promise((r) => canvas.toBlob(r, 'image/png'))).arrayBuffer());
    const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
    const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
    const pic = (id, wPt) => `<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx="${wPt * 12700}" cy="${wPt * 8467}"/>` +
      `<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData><a:blip r:embed="${id}"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>`;
    const zip = new JSZip();
    zip.file('word/document.xml', `<w:document xmlns:w="${W}" xmlns:r="${R}"><w:body>${pic('rBig', 144)}${pic('rSmall', 144)}</w:body></w:document>`);
    zip.file('word/_rels/document.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      `<Relationship Id="rBig" Type="${R}/image" Target="media/big.png"/><Relationship Id="rSmall" Type="${R}/image" Target="media/small.png"/></Relationships>`);
    zip.file('word/media/big.png', big);
    zip.file('word/media/small.png', small);
    const { html } = await ZQ.docxToHtml(await zip.generateAsync({ type: 'uint8array' }));
    const sizes = [];
    for (const src of Array.from(html.matchAll(/src="([^"]+)"/g), (m) => m[1])) {
      const bitmap = await createImageBitmap(await (await fetch(src)).blob());
      sizes.push([bitmap.width, src.length]);
    }
    return { bigLength: big.length, sizes };
  });
  assert.ok(result.bigLength * 4 / 3 > 700000, 'the test picture is large enough to be reduced');
  // 144 pt = 2 inches: 500 pixels.
  assert.equal(result.sizes[0][0], 500);
  assert.ok(result.sizes[0][1] < result.bigLength * 4 / 3);
  assert.equal(result.sizes[1][0], 40);
  await context.close();
});

test('an opened HTML page runs nothing and fetches nothing, even when shown in an editable page', async () => {
  const { context, page, outside } = await converterPage();
  const hostile = '<html><head><meta http-equiv="refresh" content="0;url=https://evil.example/"><link rel="stylesheet" href="https://evil.example/s.css">' +
    '<script>window.__ran = "script"</script><style>body{background:url(https://evil.example/bg.png)}</style></head>' +
    '<body onload="window.__ran=\'body\'"><p onclick="window.__ran=\'click\'" style="color:red;background-image:url(https://evil.example/p.png)">Hello</p>' +
    '<img src="https://evil.example/pic.png" alt="Logo"><img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" onerror="window.__ran=\'onerror\'">' +
    '<img src="x" onerror="window.__ran=\'onerror2\'"><svg onload="window.__ran=\'svg\'"><script>window.__ran="svg script"</script></svg>' +
    '<iframe srcdoc="<script>parent.__ran=\'iframe\'</script>"></iframe><object data="https://evil.example/x.swf"></object>' +
    '<a href="javascript:window.__ran=\'link\'">js link</a> <a href="https://ok.example/">web link</a>' +
    '<details open ontoggle="window.__ran=\'toggle\'"><summary>s</summary>d</details><video src="https://evil.example/v.mp4" autoplay></video>' +
    '<table background="https://evil.example/t.png"><tr><td>cell</td></tr></table><form action="https://evil.example/"><input autofocus onfocus="window.__ran=\'focus\'"></form></body></html>';
  const html = await page.evaluate(async (text) => {
    const { html } = await ZQ.textToHtml(new File([text], 'page.html', { type: 'text/html' }));
    // Shown as the editor shows a document: in an editable element of the live page.
    const ed = document.createElement('div');
    ed.contentEditable = 'true';
    document.body.appendChild(ed);
    ed.innerHTML = html;
    // Every element is clicked (links aside: following one is the shell's business, not the document's).
    for (const el of ed.querySelectorAll(':not(a)')) el.click();
    await new Promise((r) => setTimeout(r, 800));
    return html;
  }, hostile);
  assert.equal(await page.evaluate(() => window.__ran), undefined, 'no handler or script ran');
  assert.deepEqual(outside, [], 'no request left the suite');
  assert.match(html, /<p style="color:red">Hello<\/p>/);
  assert.match(html, /<a href="https:\/\/evil\.example\/pic\.png">Logo<\/a>/, 'a web picture becomes a link');
  assert.match(html, /<a href="https:\/\/ok\.example\/">web link<\/a>/);
  assert.doesNotMatch(html, /\son\w+=|<script|<iframe|<object|<svg|<video|<form|<input|javascript:|url\(|background=/i);
  await context.close();
});

test('what we write reads back the same, and writing never runs what the HTML holds', async () => {
  const { context, page, outside } = await converterPage();
  const result = await page.evaluate(async () => {
    const gif = 'data:image/gif;base64,R0lGODlhAwACAIAAAP///wAAACwAAAAAAwACAAACAoRRADs=';
    const html = '<p style="text-align:center"><b>Bold</b> and <i>italic</i></p><ul><li>one<ul><li>two</li></ul></li></ul>' +
      '<table><colgroup><col style="width:50.0%"><col style="width:50.0%"></colgroup><tbody><tr><td style="background-color:#D9D9D9"><p style="margin-bottom:0pt">a</p></td>' +
      '<td><p style="margin-bottom:0pt">b</p></td></tr></tbody></table><hr class="pb" contenteditable="false">' +
      `<div class="keep" contenteditable="false" style="text-align:center" title="Picture. Tap it and press Delete to remove."><img src="${gif}" alt="" style="width:30.0pt;height:20.0pt"><div>Caption</div></div>`;
    const settings = { font: 'Arial', size: 11, line: 1.15, spaceAfter: 6, mTop: 72, mBottom: 72, mLeft: 60, mRight: 60 };
    const blob = await ZQ.htmlToDocx(html + '<p><img src="https://evil.example/x.png" onerror="window.__ran=1"></p>', settings, { title: 'T' });
    const back = await ZQ.docxToHtml(blob);
    await new Promise((r) => setTimeout(r, 300));
    return { type: blob.type, html, back, settings };
  });
  assert.equal(result.type, 'application/vnd.openxmlformats-officedocument.wordprocessingml.document');
  assert.equal(result.back.html, result.html.replace('<div>Caption</div></div>', '</div><p style="text-align:center">Caption</p>') + '<p><br></p>');
  assert.deepEqual(result.back.fmt, result.settings);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.deepEqual(outside, []);
  await context.close();
});
