'use strict';
// Pictures in the document editor: a large photo chosen with the picture button is scaled down when it
// goes in, a small one keeps its size, an unreadable file is refused; a picked picture's overlay, its
// widths, the resize handle at two zooms, alignment and deleting; all saved and read back unchanged.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, openDocument, state } = require('./doc-kit.js');
const { edHtml, selectText, saveAndReload, shotPath } = require('./doc-edit-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const PICTURE_DATA = /data:image\/(png|jpeg);base64,[A-Za-z0-9+/=]+/g;
const withoutPictureData = (html) => html.replace(PICTURE_DATA, 'data:image/$1;base64,…');

// A picture file made in the page: a photo-like JPEG (a gradient with noise) or a flat PNG.
async function pictureFile(page, { width, height, type, name }) {
  const b64 = await page.evaluate(async ([w, h, type]) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    const grad = g.createLinearGradient(0, 0, w, h);
    grad.addColorStop(0, '#1f4e79');
    grad.addColorStop(1, '#f2b134');
    g.fillStyle = grad;
    g.fillRect(0, 0, w, h);
    for (let i = 0; i < 4000; i++) {
      g.fillStyle = `hsl(${i % 360},60%,50%)`;
      g.fillRect((i * 7919) % w, (i * 104729) % h, 6, 6);
    }
    const blob = await new Promise((r) => c.toBlob(r, type, 0.92));
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }, [width, height, type]);
  return { name, mimeType: type, buffer: Buffer.from(b64, 'base64') };
}

async function choosePicture(page, file) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#bPic')]);
  await chooser.setFiles(file);
}

// The stored size of each picture in the editor and its width style.
const pictureSizes = (page) => page.evaluate(() => Promise.all([...document.querySelectorAll('#ed img')].map((img) => {
  const probe = new Image();
  probe.src = img.getAttribute('src');
  return probe.decode().then(() => ({ w: probe.naturalWidth, h: probe.naturalHeight, type: img.src.slice(5, 15), width: img.style.width }));
})));

const overlay = (page) => page.evaluate(() => {
  const ui = document.getElementById('imgUi');
  if (ui.hidden) return null;
  const u = ui.getBoundingClientRect();
  const img = document.querySelector('#ed img');
  const i = img.getBoundingClientRect();
  return { dx: Math.abs(u.left - i.left) + Math.abs(u.top - i.top) + Math.abs(u.width - i.width) + Math.abs(u.height - i.height), below: ui.classList.contains('below') };
});
const imgWidth = (page) => page.evaluate(() => document.querySelector('#ed img').getBoundingClientRect().width);
// The width the picture is given (its style, in CSS pixels); its block's own padding may show it a little narrower.
const givenWidth = (page) => page.evaluate(() => parseFloat(document.querySelector('#ed img').style.width) / 0.75);
const textWidth = (page) => page.evaluate(() => document.getElementById('ed').getBoundingClientRect().width);

test('a large photo goes in scaled to 900 pixels and shown 220 points wide; a small PNG keeps its size; an unreadable file is refused', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>Signed:</p><p><br></p>' });
  await selectText(page, 'Signed:', { caret: 'end' });
  await page.keyboard.press('ArrowDown');
  await choosePicture(page, await pictureFile(page, { width: 4000, height: 3000, type: 'image/jpeg', name: 'photo.jpg' }));
  await page.waitForFunction(() => document.querySelectorAll('#ed img').length === 1);
  assert.equal(withoutPictureData(await edHtml(page)),
    '<p>Signed:</p><div class="keep" contenteditable="false" style="text-align: left;"><img src="data:image/jpeg;base64,…" alt="" style="width:220pt"></div><p><br></p>',
    'the empty paragraph gives way to the picture block and an empty paragraph after it');
  assert.deepEqual(await pictureSizes(page), [{ w: 900, h: 675, type: 'image/jpeg', width: '220pt' }]);
  await page.keyboard.type('After');
  assert.match(await edHtml(page), /<\/div><p>After<\/p>$/, 'the caret waits in the paragraph after the picture');

  await choosePicture(page, await pictureFile(page, { width: 100, height: 50, type: 'image/png', name: 'sign.png' }));
  await page.waitForFunction(() => document.querySelectorAll('#ed img').length === 2);
  const sizes = await pictureSizes(page);
  assert.deepEqual(sizes[1], { w: 100, h: 50, type: 'image/png;', width: '75pt' });
  assert.match(withoutPictureData(await edHtml(page)), /<p>After<\/p><div class="keep" contenteditable="false" style="text-align: left;"><img src="data:image\/png;base64,…" alt="" style="width:75pt"><\/div><p><br><\/p>$/,
    'after a paragraph with text the picture goes below it');

  await choosePicture(page, { name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('this is no picture') });
  await page.waitForFunction(() => (document.getElementById('zqToast') || {}).textContent);
  assert.equal(await page.textContent('#zqToast'), 'That picture could not be read. Try saving it as PNG or JPEG first.');
  assert.equal(await page.locator('#ed img').count(), 2);
  const { saved, reopened } = await saveAndReload(page);
  assert.equal(reopened, saved);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a picked picture: the overlay, the width buttons, the handle, alignment, then saved and read back', async () => {
  const { context, page } = await openDocument(profiles, { html: '<p>Text above the picture.</p><p><br></p><p>Text below.</p>' });
  await selectText(page, 'picture.', { caret: 'end' });
  await page.keyboard.press('ArrowDown');
  await choosePicture(page, await pictureFile(page, { width: 400, height: 200, type: 'image/png', name: 'chart.png' }));
  await page.waitForFunction(() => document.querySelectorAll('#ed img').length === 1);
  assert.equal(await overlay(page), null);
  await page.click('#ed img');
  let o = await overlay(page);
  assert.ok(o.dx < 1.5, 'the outline lies on the picture');
  assert.equal(o.below, false);
  assert.equal(await page.locator('#ed .keep.picked').count(), 1);

  const full = await textWidth(page);
  await page.click('#imgUi button:text-is("100%")');
  assert.ok(Math.abs(await givenWidth(page) - full) < 0.2, '100% is the text width');
  await page.click('#imgUi button:text-is("25%")');
  assert.ok(Math.abs(await givenWidth(page) - full / 4) < 0.2);
  assert.ok(Math.abs(await imgWidth(page) - full / 4) < 0.2);
  assert.ok((await overlay(page)).dx < 1.5, 'the overlay follows the new size');

  // The handle: dragged by 120 px the picture grows 120 px; it stops at the text width and at 16 px.
  const drag = async (dx) => {
    const h = await page.locator('.img-grip').boundingBox();
    await page.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
    await page.mouse.down();
    await page.mouse.move(h.x + h.width / 2 + dx / 2, h.y + 4);
    await page.mouse.move(h.x + h.width / 2 + dx, h.y + 8);
    await page.mouse.up();
  };
  let before = await imgWidth(page);
  await drag(120);
  assert.ok(Math.abs(await imgWidth(page) - before - 120) < 1.5);
  await drag(2000);
  assert.ok(Math.abs(await givenWidth(page) - full) < 0.2, 'no wider than the text');
  await drag(-3000);
  assert.ok(Math.abs(await imgWidth(page) - 16) < 0.5, 'no narrower than 16 px');
  assert.match(await edHtml(page), /style="width: 12pt;"/);

  // At 50% the same travel on screen means twice the width on the page.
  // (A tiny picture is mostly under its handle: it is picked by a corner.)
  await page.selectOption('#zoomSel', '0.5');
  await page.click('#ed img', { position: { x: 1, y: 1 } });
  o = await overlay(page);
  assert.ok(o.dx < 1.5, 'the overlay is placed again at the new zoom');
  before = await page.evaluate(() => document.querySelector('#ed img').offsetWidth);
  await drag(50);
  assert.ok(Math.abs(await page.evaluate(() => document.querySelector('#ed img').offsetWidth) - before - 100) < 2);
  await page.selectOption('#zoomSel', '1');
  await page.click('#ed img', { position: { x: 1, y: 1 } });
  await page.click('#imgUi button:text-is("50%")');

  await page.click('#imgUi [data-align="center"]');
  assert.match(await edHtml(page), /<div class="keep" contenteditable="false" style="text-align: center;">/);
  assert.ok((await overlay(page)).dx < 1.5);
  await page.screenshot({ path: shotPath('picked-picture.png') });
  await page.click('#imgUi [data-align="right"]');
  const html = await edHtml(page);
  const width = /style="text-align: right;"><img src="data:image\/png;base64,[^"]+" alt="" style="width: ([\d.]+)pt;"><\/div>/.exec(html);
  assert.ok(width, 'the block is aligned right and the picture has a width in points');
  assert.equal(Number(width[1]), Math.round(full / 2 * 0.75 * 10) / 10, 'half the text width, in points to one decimal');
  assert.doesNotMatch(html, /picked/, 'picking never reaches the saved document');
  assert.equal(await state(page), 'Unsaved changes');

  await page.keyboard.press('Escape');
  assert.equal(await overlay(page), null);
  const { saved, reopened } = await saveAndReload(page);
  assert.equal(reopened, saved);
  assert.equal(reopened, html);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('deleting pictures: the bar’s button, Backspace on a picked block, and a picture inside a paragraph aligned by its paragraph', async () => {
  const dot = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  const html = `<p>One</p><div class="keep" contenteditable="false" style="text-align:left"><img src="${dot}" alt="" style="width:60pt"></div>` +
    `<p>Two <img src="${dot}" alt="" style="width:30pt"> inline</p><div class="keep" contenteditable="false" style="text-align:left"><img src="${dot}" alt="" style="width:90pt"></div><p>End</p>`;
  const { context, page } = await openDocument(profiles, { html });
  await page.click('#ed p img');
  await page.click('#imgUi [data-align="center"]');
  assert.match(await edHtml(page), /<p style="text-align: center;">Two <img/);
  await page.click('#ed p img');
  await page.click('#imgUi [data-drop]');
  assert.equal(await page.locator('#ed img').count(), 2);
  assert.match(await edHtml(page), /<p style="text-align: center;">Two  inline<\/p>/);

  await page.locator('#ed .keep').last().click({ position: { x: 2, y: 2 } });
  assert.equal(await page.locator('#ed .keep.picked').count(), 1, 'a click on the block picks it');
  await page.keyboard.press('Backspace');
  assert.equal(await page.locator('#ed img').count(), 1);
  await page.click('#ed .keep img');
  await page.keyboard.press('Delete');
  assert.equal(await edHtml(page), '<p>One</p><p style="text-align: center;">Two  inline</p><p>End</p>');
  await context.close();
});

test('a click in the text or Escape drops the picked picture', async () => {
  const dot = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  const { context, page } = await openDocument(profiles, {
    html: `<div class="keep" contenteditable="false" style="text-align:left"><img src="${dot}" alt="" style="width:120pt"></div><p>Words here</p>`,
    fmt: { mTop: 18 },
  });
  await page.click('#ed img');
  assert.ok(await overlay(page));
  assert.equal((await overlay(page)).below, true, 'at the page’s top the bar goes below the picture');
  await page.click('#ed p', { position: { x: 500, y: 4 } });
  assert.equal(await overlay(page), null);
  assert.equal(await page.locator('#ed .picked').count(), 0);
  await page.click('#ed img');
  await page.keyboard.press('Escape');
  assert.equal(await overlay(page), null);
  await page.keyboard.press('Backspace');
  assert.equal(await page.locator('#ed img').count(), 1, 'with nothing picked Backspace leaves the picture');
  assert.match(await edHtml(page), /<p>Words her<\/p>$/, 'and deletes text as always');
  // Moving on with the keys drops the pick too: Backspace then works on the text.
  await page.click('#ed img');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('End');
  await page.keyboard.press('Backspace');
  assert.equal(await page.locator('#ed img').count(), 1);
  assert.match(await edHtml(page), /<p>Words he<\/p>$/);
  await context.close();
});
