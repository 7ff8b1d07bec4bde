'use strict';
// Paste and drop in the document editor: real clipboard HTML of a word processor and of a web page cut
// down to simple formatting, a paste that would run code anywhere else running nothing, pictures pasted
// and dropped, plain-text paste, and copy and paste through the real clipboard.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startProfiles, openDocument } = require('./doc-kit.js');
const { edHtml, selectText, saveAndReload } = require('./doc-edit-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const fixture = (name) => fs.readFileSync(path.join(__dirname, 'fixtures', 'paste', name), 'utf8');
const PICTURE_DATA = /data:image\/(png|jpeg);base64,[A-Za-z0-9+/=]+/g;
const withoutPictureData = (html) => html.replace(PICTURE_DATA, 'data:image/$1;base64,…');

// A paste event carrying what a clipboard holds: {html, text, pictures: [{name, width, height}]}. The
// pictures are drawn in the page and carried as PNG files, as a copied picture is.
function paste(page, { html = '', text = '', pictures = [] }) {
  return page.evaluate(async ([html, text, pictures]) => {
    const data = new DataTransfer();
    if (html) data.setData('text/html', html);
    if (text) data.setData('text/plain', text);
    for (const p of pictures) {
      const canvas = document.createElement('canvas');
      canvas.width = p.width;
      canvas.height = p.height;
      const g = canvas.getContext('2d');
      g.fillStyle = '#2f63cf';
      g.fillRect(0, 0, p.width, p.height);
      const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
      data.items.add(new File([blob], p.name, { type: 'image/png' }));
    }
    document.getElementById('ed').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, [html, text, pictures]);
}

// Inserted pictures go one after the other; this waits until the editor holds n of them.
const pictures = (page, n) => page.waitForFunction((n) => document.querySelectorAll('#ed img').length >= n, n);

test('a word processor’s paste keeps bold, italic, underline, lists, tables, alignment and its picture, and drops fonts, colours, sizes and headings', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p><br></p>' });
  await paste(page, { html: fixture('word-processor.html'), text: 'Docx sample document' });
  const got = withoutPictureData(await edHtml(page));
  assert.equal(got, [
    '<p>My header</p><p><br></p><p>Docx sample document</p><p>This is a document exhibiting basic docx features.</p>',
    '<p>This is style Heading 1</p><p><br></p><p>Some text.</p><p>Tables</p><p><br></p>',
    '<table><tbody><tr><td><p>Cell text</p></td><td><p><br></p></td><td><p>Shaded grey</p></td></tr>',
    '<tr><td><p>Vertical merge</p></td><td><p><br></p></td><td><p>Shaded grey</p></td></tr>',
    '<tr><td><p><br></p></td><td><p><br></p></td></tr>',
    '<tr><td><p><br></p></td><td colspan="2"><p>Horizontal merge</p></td></tr></tbody></table>',
    '<p><br></p><p>(There is another document which tests tables more thoroughly)</p>',
    '<p style="text-align: center;">Centred</p><p style="text-align: right;">Align Right</p><p style="text-align: justify;">Justified text</p>',
    '<p>Run properties</p><p style="text-align: justify;"><br></p>',
    '<p style="text-align: justify;">Font styles Aerial Black</p><p style="text-align: justify;">Font styles 18 point</p>',
    '<p style="text-align: justify;">Font styles <b>bold</b></p><p style="text-align: justify;">Font styles <i>italic</i></p>',
    '<p style="text-align: justify;">Font styles <u>underline</u></p>',
    '<p>Bullets &amp; numbering</p><p style="text-align: justify;"><br></p><p style="text-align: justify;">Bullets</p>',
    '<ul><li style="text-align: justify;">Level 1<ul><li>Level 2</li></ul></li></ul><p style="text-align: justify;"><br></p>',
    '<p style="text-align: justify;">Numbering</p><ol><li style="text-align: justify;">Level 1<ol><li>Level 2<ol><li>Level 3</li></ol></li></ol></li></ol>',
    '<p style="text-align: justify;"><br></p><p>Jpeg:</p><p><img src="data:image/jpeg;base64,…" alt="" style="width: 255pt;"></p><p><br></p><p><br></p>',
    '<p>This line contains a soft return<br>and here it continues</p>',
  ].join(''));
  // The picture is the one on the clipboard, byte for byte.
  const clip = fixture('word-processor.html').match(PICTURE_DATA)[0];
  assert.ok((await edHtml(page)).includes(clip));
  const { saved, reopened } = await saveAndReload(page);
  assert.equal(reopened, saved);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a web page’s paste keeps its structure and simple formatting, and drops styles, links and pictures from the web', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>Notes:</p><p><br></p>' });
  await selectText(page, 'Notes:');
  await page.keyboard.press('ArrowDown');
  await paste(page, { html: fixture('web-article.html'), text: 'Rivers of the north' });
  assert.equal(await edHtml(page), [
    '<p>Notes:</p><p>Rivers of the north</p><p>By A. Walker · 4 min read</p>',
    '<p>The long rivers of the north run <b>cold and clear</b> through the spring, and <i>every</i> town along them has a story.</p>',
    '<p>“You hear the ice before you see it.”</p><p>Where to go</p>',
    '<ul><li>The Tana, on the border</li><li>The <span style="font-weight: bold;">Torne</span>, for its rapids</li>',
    '<li>The Kemi, <span style="text-decoration: underline;">slow</span> and wide</li></ul>',
    '<table><tbody><tr><td><p>River</p></td><td><p>Length (km)</p></td></tr></tbody>',
    '<tbody><tr><td><p>Tana</p></td><td><p>361</p></td></tr><tr><td><p>Kemi</p></td><td><p>550</p></td></tr></tbody></table>',
    '<p style="text-align: center;">Best months: <b>June</b> to <i>August</i>.</p><p>Photo: the Torne in May.</p>',
  ].join(''));
  assert.equal(await page.locator('#state').textContent(), 'Unsaved changes');
  await context.close();
});

test('a paste that runs code wherever it is kept runs nothing here, loads nothing and hides nothing', async () => {
  const hostile = fixture('hostile.html');
  // The same HTML put into a page as it is does run code: the test would see it.
  const control = await openDocument(profiles, { html: '<p><br></p>' });
  await control.page.evaluate((h) => {
    const box = document.createElement('div');
    box.innerHTML = h;
    document.body.appendChild(box);
  }, hostile);
  await control.page.waitForFunction(() => window.__pasteRan, null, { timeout: 3000 });
  await control.context.close();

  const { context, page } = await openDocument(profiles, { html: '<p><br></p>' });
  const requests = [];
  page.on('request', (r) => { if (!r.url().startsWith(profiles.base)) requests.push(r.url()); });
  await paste(page, { html: hostile, text: 'Visible bold words' });
  // Give anything kept every chance: pointer over it, clicks on it, time for loads and timers.
  await page.hover('#ed b');
  await page.click('#ed p');
  await page.locator('#ed td').hover();
  await page.waitForTimeout(600);
  assert.equal(await page.evaluate(() => window.__pasteRan), undefined);
  assert.deepEqual(requests, []);
  assert.ok(await page.locator('#ed').isVisible(), 'the page’s own text is still shown');
  const html = await edHtml(page);
  assert.doesNotMatch(html, /<(script|style|iframe|object|embed|svg|math|form|input|button|meta|base|details|template|noscript|a)\b/i);
  assert.doesNotMatch(html, /\son\w+=|javascript:|url\(|srcdoc|display|visibility|position|transparent|behavior|binding/i);
  assert.match(html, /Visible <b>bold<\/b> words/);
  assert.match(html, /hidden one hidden two hidden three covering/, 'text that was hidden shows as plain text');
  assert.match(html, /<td><p>cell <img src="data:image\/png;base64,[^"]+" alt="" style="width: 6pt;"><\/p><\/td>/);
  assert.equal((html.match(/<img/g) || []).length, 1, 'only the embedded PNG is kept');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a copied picture alone becomes a picture block; text that comes with a picture keeps it inline', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>Before</p><p><br></p><p>After</p>' });
  await selectText(page, 'Before');
  await page.keyboard.press('ArrowDown');
  await paste(page, { pictures: [{ name: 'image.png', width: 100, height: 40 }] });
  await pictures(page, 1);
  assert.equal(withoutPictureData(await edHtml(page)),
    '<p>Before</p><div class="keep" contenteditable="false" style="text-align: left;"><img src="data:image/png;base64,…" alt="" style="width:75pt"></div><p><br></p><p>After</p>');

  const dot = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  await selectText(page, 'After', { caret: 'end' });
  await paste(page, { html: `<p>, see <img src="${dot}" width="40"> here</p>`, text: ', see here', pictures: [{ name: 'image.png', width: 40, height: 40 }] });
  await page.waitForTimeout(300);
  assert.equal(withoutPictureData(await edHtml(page)),
    '<p>Before</p><div class="keep" contenteditable="false" style="text-align: left;"><img src="data:image/png;base64,…" alt="" style="width:75pt"></div><p><br></p>' +
    '<p>After, see <img src="data:image/png;base64,…" alt="" style="width: 30pt;"> here</p>');
  const { saved, reopened } = await saveAndReload(page);
  assert.equal(reopened, saved);
  await context.close();
});

test('through the real clipboard: copy and paste keeps formatting, Ctrl+Shift+V pastes plain text', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>Hello brave world</p><p>Second</p>' });
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await selectText(page, 'brave');
  await page.keyboard.press('Control+b');
  await page.keyboard.press('Control+c');
  await selectText(page, 'Second', { caret: 'end' });
  await page.keyboard.press('Control+v');
  assert.equal(await edHtml(page), '<p>Hello <span style="font-weight: bold;">brave</span> world</p><p>Second<span style="font-weight: bold;">brave</span></p>');

  await page.evaluate(() => navigator.clipboard.write([new ClipboardItem({
    'text/html': new Blob(['<b>Strong</b> words, '], { type: 'text/html' }),
    'text/plain': new Blob(['Strong words, '], { type: 'text/plain' }),
  })]));
  await selectText(page, 'Hello', { caret: 'start' });
  await page.keyboard.press('Control+Shift+v');
  assert.equal(await edHtml(page), '<p>Strong words, Hello <span style="font-weight: bold;">brave</span> world</p><p>Second<span style="font-weight: bold;">brave</span></p>');
  // The plain paste was for that once only.
  await page.keyboard.press('Control+v');
  assert.equal(await edHtml(page), '<p>Strong words, <b>Strong</b> words, Hello <span style="font-weight: bold;">brave</span> world</p><p>Second<span style="font-weight: bold;">brave</span></p>');
  await context.close();
});

test('picture files dropped on the text go in at the drop point, one after the other; other files are ignored', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>First paragraph</p><p>Second paragraph</p>' });
  const target = await page.locator('#ed p').nth(1).boundingBox();
  await page.evaluate(async ([x, y]) => {
    const data = new DataTransfer();
    const draw = async (w, colour) => {
      const canvas = document.createElement('canvas');
      canvas.width = w;
      canvas.height = 20;
      const g = canvas.getContext('2d');
      g.fillStyle = colour;
      g.fillRect(0, 0, w, 20);
      return new File([await new Promise((r) => canvas.toBlob(r, 'image/png'))], colour + '.png', { type: 'image/png' });
    };
    data.items.add(await draw(200, 'red'));
    data.items.add(new File(['not a picture'], 'notes.txt', { type: 'text/plain' }));
    data.items.add(await draw(40, 'blue'));
    const ed = document.getElementById('ed');
    const over = new DragEvent('dragover', { dataTransfer: data, clientX: x, clientY: y, bubbles: true, cancelable: true });
    ed.dispatchEvent(over);
    window.__dragoverTaken = over.defaultPrevented;
    ed.dispatchEvent(new DragEvent('drop', { dataTransfer: data, clientX: x, clientY: y, bubbles: true, cancelable: true }));
  }, [target.x + target.width - 2, target.y + target.height / 2]);
  await pictures(page, 2);
  assert.equal(await page.evaluate(() => window.__dragoverTaken), true, 'dragging files over the text is allowed');
  assert.equal(withoutPictureData(await edHtml(page)),
    '<p>First paragraph</p><p>Second paragraph</p>' +
    '<div class="keep" contenteditable="false" style="text-align: left;"><img src="data:image/png;base64,…" alt="" style="width:150pt"></div>' +
    '<div class="keep" contenteditable="false" style="text-align: left;"><img src="data:image/png;base64,…" alt="" style="width:30pt"></div><p><br></p>');
  await context.close();
});
