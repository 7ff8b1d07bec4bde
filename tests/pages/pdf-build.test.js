'use strict';
// The finished PDF built in Chromium and read back by poppler (pdfinfo, pdftotext, pdfimages), qpdf and
// pdf-lib: an unedited PDF keeps its pages, sizes, rotations and text while its stored original stays
// byte for byte the same; merging files and a picture; rotations, crops, mark-ups, notes, text boxes,
// stamps and form values written the way the screen shows them.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { PDFDocument } = require('pdf-lib');
const { startProfiles } = require('./profile.js');
const K = require('./pdf-kit.js');

let profiles;
let tmp;
let context;
let page;
before(async () => {
  profiles = await startProfiles();
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-pdfbuild-'));
  ({ context, page } = await K.enginePage(profiles));
});
after(async () => {
  fs.rmSync(tmp, { recursive: true, force: true });
  if (context) await context.close();
  return profiles && profiles.close();
});

const corpus = (rel) => K.corpusPdfs().find((c) => c.rel === rel);
let written = 0;
const save = (bytes) => K.writeTemp(tmp, 'out' + (++written) + '.pdf', bytes);

// The stored original's SHA-256, read back from the database as the engine stores it.
function storedHash(key) {
  return page.evaluate(async (k) => {
    const rec = await ZQ.db.get('src', k);
    const bytes = await rec.blob.arrayBuffer();
    return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)), (b) => b.toString(16).padStart(2, '0')).join('');
  }, key);
}

async function source(rel) {
  const c = corpus(rel);
  const key = await K.addSource(page, c.file, c.password ? [c.password] : []);
  const n = await page.evaluate(async (k) => (await ZQ.pdf.source(k)).numPages, key);
  return { key, n, c };
}

function qpdfCheck(file) {
  try {
    return K.run('qpdf', ['--check', file]);
  } catch (e) {
    // Exit 3: warnings only (pdf-lib writes files qpdf reads without complaint; the originals may not).
    if (e.status === 3) return String(e.stdout);
    throw new Error('qpdf finds the file broken: ' + e.stdout);
  }
}

const round = (v) => Math.round(v * 10) / 10;

test('an unedited PDF keeps its pages, sizes, rotations and text, and its stored original stays the same', async () => {
  const skipped = [];
  for (const c of K.corpusPdfs()) {
    if (c.rel === 'broken/pdflib_missing_xref_trailer_dict.pdf') continue;  // pdf.js cannot read it at all
    const { key, n } = await source(c.rel);
    const before = K.sha256(fs.readFileSync(c.file));
    assert.equal(await storedHash(key), before, c.rel + ' stored as it was');
    const out = save(await K.built(page, { pages: K.allPages(key, n), ann: {}, forms: {}, imgs: {} }, { title: 'Kept', keepFields: true }));
    qpdfCheck(out);
    const info = K.pdfinfo(out);
    assert.match(info.text, /^Producer:\s+DE ZOR$/m, c.rel);
    assert.match(info.text, /^Title:\s+Kept$/m, c.rel);
    if (c.rel === 'broken/pdfjs_issue9418_bad_xref.pdf') {
      assert.equal(info.pages, 1);
      skipped.push(c.rel);
    } else {
      const was = K.pdfinfo(c.file, c.password);
      assert.equal(info.pages, was.pages, c.rel + ' pages');
      assert.deepEqual(info.sizes.map((s) => s.map(round)), was.sizes.map((s) => s.map(round)), c.rel + ' sizes');
      // Pages of encrypted originals are written as pictures of the pages as seen: upright, so unturned.
      assert.deepEqual(info.rotations, was.encrypted ? was.rotations.map(() => 0) : was.rotations, c.rel + ' rotations');
      const text = K.pdftotext(out).map(K.fold);
      const wasText = K.pdftotext(c.file, c.password).map(K.fold);
      if (was.encrypted) assert.deepEqual(text, wasText.map(() => ''), c.rel + ' drawn as pictures');
      else assert.deepEqual(text, wasText, c.rel + ' text');
    }
    assert.equal(await storedHash(key), before, c.rel + ' unchanged after building');
    await page.evaluate((k) => ZQ.pdf.forget(k), key);
  }
  assert.deepEqual(skipped, ['broken/pdfjs_issue9418_bad_xref.pdf']);
  assert.deepEqual(page.errors, []);
});

// A 40 × 30 PNG, all one colour.
function png(r, g, b) {
  const w = 40;
  const h = 30;
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) raw.set([r, g, b], y * (w * 3 + 1) + 1 + x * 3);
  const crcTable = Array.from({ length: 256 }, (v, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const x of buf) c = crcTable[(c ^ x) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

test('merging two corpus PDFs and a picture gives one PDF of all their pages in order', async () => {
  const a = corpus('pdf/pdfjs_rotation_mixed.pdf');
  const b = corpus('pdf/pdfjs_page_with_number_17pages.pdf');
  const made = await page.evaluate(async ([aB64, bB64, pngB64]) => {
    const file = (b64, name, type) => new File([ZQ.b64.from(b64)], name, { type });
    const sources = await ZQ.pdf.addFiles([file(pngB64, 'wide.png', 'image/png'), file(aB64, 'a.pdf', 'application/pdf'), file(bB64, 'b.pdf', '')]);
    const rec = await ZQ.pdfDocs.make(sources, ZQ.pdfDocs.dated('Merged'));
    const edits = await ZQ.edits.get(rec.id);
    return { sources, rec, b64: ZQ.b64.to(await ZQ.pdf.build(edits, { title: rec.name })) };
  }, [fs.readFileSync(a.file).toString('base64'), fs.readFileSync(b.file).toString('base64'), png(200, 40, 40).toString('base64')]);
  // PDFs first, in the order chosen, then the pictures.
  assert.deepEqual(made.sources.map((s) => [s.name, s.n]), [['a', 2], ['b', 17], ['wide', 1]]);
  assert.match(made.rec.name, /^Merged \d{1,2} [A-Z][a-z]{2}$|^Merged [A-Z][a-z]{2} \d{1,2}$/);
  assert.equal(made.rec.pages, 20);
  const out = save(Buffer.from(made.b64, 'base64'));
  qpdfCheck(out);
  const info = K.pdfinfo(out);
  const wasA = K.pdfinfo(a.file);
  const wasB = K.pdfinfo(b.file);
  assert.equal(info.pages, 20);
  assert.deepEqual(info.sizes.map((s) => s.map(round)), [...wasA.sizes, ...wasB.sizes, [842, 631.5]].map((s) => s.map(round)));
  assert.deepEqual(info.rotations, [...wasA.rotations, ...wasB.rotations, 0]);
  assert.deepEqual(K.pdftotext(out).slice(0, 19).map(K.fold), [...K.pdftotext(a.file), ...K.pdftotext(b.file)].map(K.fold));
  assert.equal(K.run('pdfimages', ['-list', '-f', '20', '-l', '20', out]).trim().split('\n').length, 3, 'one picture on the last page');
});

// The view space box of the first text piece that holds `word`, from pdf.js's own positions.
function wordBox(key, i, word) {
  return page.evaluate(async ([k, i, w]) => {
    const p = await ZQ.pdf.page(k, i);
    const vp = p.getViewport({ scale: 1 });
    const item = (await ZQ.pdf.text(k, i)).items.find((it) => it.str.includes(w));
    // The run goes along its matrix's first axis for its width, and up its second for its height.
    const t = item.transform;
    const along = Math.hypot(t[0], t[1]);
    const up = Math.hypot(t[2], t[3]);
    const d = [t[0] / along * item.width, t[1] / along * item.width];
    const u = [t[2] / up * item.height, t[3] / up * item.height];
    const corners = [[0, 0], [1, 0], [0, 1], [1, 1]].map(([a, b]) => vp.convertToViewportPoint(t[4] + a * d[0] + b * u[0], t[5] + a * d[1] + b * u[1]));
    const xs = corners.map((q) => q[0]);
    const ys = corners.map((q) => q[1]);
    return [Math.min(...xs), Math.min(...ys), Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys)];
  }, [key, i, word]);
}

// The colour of a point given in the built page's own view space (pdf.js at scale 1).
function colourAt(bytes, pageIndex, points) {
  return page.evaluate(async ([b64, i, pts]) => {
    const doc = await ZQ.pdf.openData(ZQ.b64.from(b64));
    const p = await doc.getPage(i + 1);
    const vp = p.getViewport({ scale: 2 });
    const canvas = document.createElement('canvas');
    canvas.width = Math.ceil(vp.width);
    canvas.height = Math.ceil(vp.height);
    const ctx = canvas.getContext('2d');
    await p.render({ canvasContext: ctx, viewport: vp }).promise;
    const out = pts.map(([x, y]) => Array.from(ctx.getImageData(Math.round(x * 2), Math.round(y * 2), 1, 1).data.slice(0, 3)));
    await doc.destroy();
    return out;
  }, [Buffer.from(bytes).toString('base64'), pageIndex, points]);
}

test('rotations add up, a crop becomes the CropBox and a highlight covers the same words on a turned page', async () => {
  const { key } = await source('pdf/pdfjs_rotation_mixed.pdf');
  // Page 2 turns itself by 90; the person turns it 90 more.
  const box = await wordBox(key, 1, 'second');
  const view = await page.evaluate(async (k) => { const v = (await ZQ.pdf.page(k, 1)).getViewport({ scale: 1 }); return [v.width, v.height]; }, key);
  const hl = { id: 'a1', t: 'hl', rects: [box], c: '#ffd400', text: 'second' };
  const rec = (r, c) => ({ pages: [{ u: 'p1', s: key, i: 1, r, c }], ann: { p1: [hl] }, forms: {}, imgs: {} });
  const centre = [box[0] + box[2] / 2, box[1] + box[3] / 2];
  const outside = [box[0] + box[2] / 2, box[1] + box[3] + 40];

  const unturned = await K.built(page, rec(0));
  assert.deepEqual(K.pdfinfo(save(unturned)).rotations, [90]);
  const [inside, blank] = await colourAt(unturned, 0, [[centre[0], box[1] + 1], outside]);
  assert.ok(inside[2] < 200 && inside[0] > 200, 'the highlight is under the word: ' + inside);
  assert.deepEqual(blank, [255, 255, 255]);
  assert.match(K.fold(K.pdftotext(save(unturned))[0]), /second/, 'the text stays text');

  // Turned 90 more: the view space turns with the page, a point (x, y) is now at (H − y, x).
  const turned = await K.built(page, rec(90));
  assert.deepEqual(K.pdfinfo(save(turned)).rotations, [180]);
  const [insideTurned] = await colourAt(turned, 0, [[view[1] - (box[1] + 1), centre[0]]]);
  assert.ok(insideTurned[2] < 200 && insideTurned[0] > 200, 'the highlight turned with the page: ' + insideTurned);

  // A crop keeps the part of the page around the word, whatever the page's own rotation.
  const crop = [box[0] - 10, box[1] - 1, box[2] + 20, box[3] + 2];
  const cropped = save(await K.built(page, rec(0, crop)));
  const boxes = K.run('pdfinfo', ['-box', cropped]);
  const cropBox = /CropBox:\s+([\d.\s-]+)\n/.exec(boxes)[1].trim().split(/\s+/).map(Number);
  // On a page turned by 90, view x runs along the page's y and view y along its x.
  assert.deepEqual([round(cropBox[2] - cropBox[0]), round(cropBox[3] - cropBox[1])], [round(crop[3]), round(crop[2])]);
  const wordsInCrop = [...K.run('pdftotext', ['-cropbox', '-bbox', cropped, '-']).matchAll(/<word [^>]*>([^<]*)<\/word>/g)].map((m) => m[1]);
  assert.equal(wordsInCrop.join(' '), 'This is my second page. It will have a landscape layout.');
  const sizes = K.pdfinfo(cropped).sizes[0].map(round);
  assert.deepEqual(sizes, [round(crop[3]), round(crop[2])]);
});

test('mark-ups are drawn into the page, sticky notes become comments, and text Helvetica cannot write becomes a picture', async () => {
  const { key } = await source('pdf/pdfjs_rotation_mixed.pdf');
  const png1 = 'data:image/png;base64,' + png(20, 120, 220).toString('base64');
  const ann = [
    { id: 'a1', t: 'ink', pts: [[100, 100], [150, 140], [200, 100]], c: '#1f3fbf', w: 4, o: 0.4 },
    { id: 'a2', t: 'rect', x: 300, y: 500, w: 120, h: 80, c: '#e5332a', lw: 2, fill: true },
    { id: 'a3', t: 'oval', x: 300, y: 600, w: 120, h: 80, c: '#e5332a', lw: 2 },
    { id: 'a4', t: 'arrow', x1: 100, y1: 700, x2: 190, y2: 640, c: '#111111', w: 2 },
    { id: 'a5', t: 'text', x: 72, y: 400, w: 300, text: 'Checked by the reviewer', size: 14, c: '#111111' },
    { id: 'a6', t: 'text', x: 72, y: 440, w: 300, text: 'Καλημέρα κόσμε', size: 14, c: '#111111' },
    { id: 'a7', t: 'stamp', x: 380, y: 80, w: 120, h: 30.4, label: 'APPROVED', size: 16, c: '#15803d' },
    { id: 'a8', t: 'stamp', x: 380, y: 140, w: 120, h: 30.4, label: 'ГОТОВО', size: 16, c: '#15803d' },
    { id: 'a9', t: 'img', x: 72, y: 520, w: 80, h: 60, img: 'i1' },
    { id: 'a10', t: 'note', x: 500, y: 300, text: 'Привет, a note ☃', c: '#ffb000' },
    { id: 'a11', t: 'ul', rects: [[72, 720, 200, 14]], c: '#e5332a' },
    // A stored record naming a picture by an address: left out, never fetched.
    { id: 'a12', t: 'img', x: 72, y: 600, w: 80, h: 60, img: 'i2' },
  ];
  const fetched = [];
  const watch = (request) => { if (request.url().includes('track.png')) fetched.push(request.url()); };
  page.on('request', watch);
  const rec = { pages: [{ u: 'p1', s: key, i: 0, r: 0 }], ann: { p1: ann }, forms: {}, imgs: { i1: png1, i2: profiles.base + '/track.png' } };
  const bytes = await K.built(page, rec, { author: 'Dr. Morven' });
  page.off('request', watch);
  assert.deepEqual(fetched, []);
  const out = save(bytes);
  qpdfCheck(out);
  const text = K.fold(K.pdftotext(out)[0]);
  assert.match(text, /Checked by the reviewer/, 'a Latin text box is real text');
  assert.match(text, /APPROVED/, 'a stamp label Helvetica can write is text');
  assert.doesNotMatch(text, /Καλημέρα|ГОТОВО/, 'Greek is a picture and a Cyrillic stamp has no label');
  // The pasted picture and the Greek text box (with its see-through mask) are the page's two pictures.
  const images = K.run('pdfimages', ['-list', out]).trim().split('\n').slice(2).map((l) => l.trim().split(/\s+/)[2]);
  assert.deepEqual(images.sort(), ['image', 'image', 'smask']);
  const notes = await page.evaluate(async (b64) => {
    const doc = await ZQ.pdf.openData(ZQ.b64.from(b64));
    const p = await doc.getPage(1);
    const list = (await p.getAnnotations()).filter((a) => a.subtype === 'Text');
    const vp = p.getViewport({ scale: 1 });
    const out = list.map((a) => ({ contents: a.contentsObj.str, title: a.titleObj.str, rect: vp.convertToViewportRectangle(a.rect).map(Math.round), colour: Array.from(a.color) }));
    await doc.destroy();
    return out;
  }, bytes.toString('base64'));
  assert.deepEqual(notes, [{ contents: 'Привет, a note ☃', title: 'Dr. Morven', rect: [500, 322, 522, 300], colour: [255, 176, 0] }]);
  // The stroke's last stretch runs straight from (175, 120) to (200, 100).
  const [stroke, filled, outline, paper] = await colourAt(bytes, 0, [[187.5, 110], [360, 540], [300, 640], [360, 640]]);
  assert.ok(stroke[2] > stroke[0], 'the marker stroke is blue: ' + stroke);
  assert.ok(filled[0] > 230 && filled[1] < 220, 'the filled rectangle is pale red: ' + filled);
  assert.ok(outline[0] > 180 && outline[1] < 120, 'the ellipse\'s outline is red: ' + outline);
  assert.deepEqual(paper, [255, 255, 255], 'the ellipse is not filled');
});

test('form values stay fillable when every page is kept in place, and are flattened once a page moves', async () => {
  const { key, n } = await source('pdf/pdflib_fancy_fields_acroform.pdf');
  const values = {
    'First Name 🚀': 'Morven',
    'Are You A Fairy? 🌿': false,
    'Is Your Power Level Over 9000? 💪': true,
    'Historical Figures 🐺': 'Ada Lovelace 💻',
    'Choose A Gundam 🤖': 'Exia',
    'No Such Field': 'ignored',
  };
  const rec = (pages) => ({ pages, ann: {}, forms: { [key]: values }, imgs: {} });
  const kept = await PDFDocument.load(await K.built(page, rec(K.allPages(key, n)), { keepFields: true }));
  const form = kept.getForm();
  assert.equal(form.getTextField('First Name 🚀').getText(), 'Morven');
  assert.equal(form.getCheckBox('Are You A Fairy? 🌿').isChecked(), false);
  assert.equal(form.getCheckBox('Is Your Power Level Over 9000? 💪').isChecked(), true);
  assert.equal(form.getRadioGroup('Historical Figures 🐺').getSelected(), 'Ada Lovelace 💻');
  assert.deepEqual(form.getDropdown('Choose A Gundam 🤖').getSelected(), ['Exia']);

  // A page added after the form's page: no longer the file itself, so the values become page content.
  const moved = await K.built(page, rec([...K.allPages(key, n), { u: 'pb', s: null, i: -1, r: 0 }]), { keepFields: true });
  const flat = await PDFDocument.load(moved);
  assert.equal(flat.getForm().getFields().length, 0);
  const out = save(moved);
  assert.equal(K.pdfinfo(out).pages, 2);
  assert.deepEqual(K.pdfinfo(out).sizes[1], [595.28, 841.89]);
  assert.match(K.fold(K.pdftotext(out)[0]), /Morven/);
  // Shared with keepFields off, the file itself is flattened too.
  assert.equal((await PDFDocument.load(await K.built(page, rec(K.allPages(key, n)), { keepFields: false }))).getForm().getFields().length, 0);
});

test('the form fields of a page, as the editor gets them', async () => {
  const { key } = await source('pdf/pdfjs_textfields.pdf');
  const fields = await page.evaluate(async (k) => (await ZQ.pdf.fields(k, 0)).map((f) => ({ name: f.name, type: f.type, multi: f.multi, comb: f.comb, maxLen: f.maxLen, readOnly: f.readOnly, w: Math.round(f.rect[2]) })), key);
  assert.equal(fields.length, 9);
  assert.ok(fields.every((f) => f.type === 'text' && f.w > 0));
  assert.ok(fields.some((f) => f.multi), 'a multi-line field');
  assert.ok(fields.some((f) => f.comb && f.maxLen > 0), 'a comb field with its length');
  const radio = await source('pdf/pdflib_fancy_fields_acroform.pdf');
  const kinds = await page.evaluate(async (k) => (await ZQ.pdf.fields(k, 0)).map((f) => [f.type, f.name, f.onValue, f.options.length]), radio.key);
  const types = new Set(kinds.map((f) => f[0]));
  assert.deepEqual([...types].sort(), ['check', 'choice', 'radio', 'text']);
  assert.ok(kinds.some(([t, name, on]) => t === 'radio' && name === 'Historical Figures 🐺' && on));
  assert.ok(kinds.some(([t, name, on, options]) => t === 'choice' && name === 'Choose A Gundam 🤖' && options === 4));
  assert.ok(!kinds.some(([t, name]) => name === 'Eject 📼'), 'push buttons are left out');
});

test('a page used twice appears twice with its own mark-ups; blank pages; only some pages; missing originals', async () => {
  const { key } = await source('pdf/pdfjs_page_with_number_17pages.pdf');
  const rec = {
    pages: [{ u: 'a', s: key, i: 4, r: 0 }, { u: 'b', s: key, i: 4, r: 0 }, { u: 'c', s: null, i: -1, r: 0, w: 300, h: 200 }, { u: 'd', s: key, i: 0, r: 0 }],
    ann: { b: [{ id: 'x', t: 'text', x: 72, y: 72, w: 200, text: 'Second copy', size: 12, c: '#111111' }] },
    forms: {},
    imgs: {},
  };
  const out = save(await K.built(page, rec));
  const text = K.pdftotext(out).map(K.fold);
  assert.equal(text.length, 4);
  assert.equal(text[0], K.fold(K.pdftotext(corpus('pdf/pdfjs_page_with_number_17pages.pdf').file)[4]));
  assert.doesNotMatch(text[0], /Second copy/);
  assert.match(text[1], /Second copy/);
  assert.deepEqual(K.pdfinfo(out).sizes[2], [300, 200]);
  const only = save(await K.built(page, rec, { only: [3, 0] }));
  assert.deepEqual(K.pdftotext(only).map(K.fold), [text[3], text[0]]);
  const errors = await page.evaluate(async (k) => {
    const tries = [
      ZQ.pdf.build({ pages: [], ann: {} }),
      ZQ.pdf.build({ pages: [{ u: 'a', s: k, i: 0 }] }, { only: [5] }),
      ZQ.pdf.build({ pages: [{ u: 'a', s: 'sgone', i: 0 }] }),
    ];
    return Promise.all(tries.map((p) => p.then(() => 'built', (e) => e.message)));
  }, key);
  assert.deepEqual(errors, ['There are no pages to save.', 'There are no pages to save.', 'The original file of this PDF is missing.']);
});

test('pictures become pages of 842 pt on their longer side; blank note pages are A4; a snapshot turns with its page', async () => {
  const made = await page.evaluate(async (pngB64) => {
    const canvas = document.createElement('canvas');
    canvas.width = 300;
    canvas.height = 600;
    canvas.getContext('2d').fillRect(0, 0, 300, 600);
    const jpeg = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
    const pics = await ZQ.pdf.addFiles([new File([ZQ.b64.from(pngB64)], 'wide.png', { type: 'image/png' }), new File([jpeg], 'tall.JPG')]);
    const blank = await ZQ.pdf.addBlank(3);
    let bad = null;
    try {
      await ZQ.pdf.addFiles([new File(['not a picture'], 'broken.heic')]);
    } catch (e) {
      bad = e.message;
    }
    return { pics, blank, bad };
  }, png(1, 2, 3).toString('base64'));
  assert.deepEqual(made.pics.map((s) => [s.name, s.n]), [['Pictures', 2]]);
  assert.deepEqual([made.blank.name, made.blank.n], ['Blank', 3]);
  assert.equal(made.bad, 'Could not read the picture broken.heic');
  const sizes = async (src) => {
    const b = await K.built(page, { pages: K.allPages(src.key, src.n) });
    return K.pdfinfo(save(b)).sizes.map((s) => s.map(round));
  };
  assert.deepEqual(await sizes(made.pics[0]), [[842, 631.5], [421, 842]]);
  assert.deepEqual(await sizes(made.blank), [[595.3, 841.9], [595.3, 841.9], [595.3, 841.9]]);

  const { key } = await source('pdf/pdfjs_rotation_mixed.pdf');
  const shot = await page.evaluate(async (k) => {
    const rec = { pages: [], ann: {}, forms: {}, imgs: {} };
    const one = async (r) => {
      const s = await ZQ.pdf.snapshot(rec, { u: 'p', s: k, i: 0, r }, [0, 0, 300, 100], { px: 600 });
      return [s.canvas.width, s.canvas.height, s.w, s.h];
    };
    return [await one(0), await one(90)];
  }, key);
  assert.deepEqual(shot, [[600, 200, 300, 100], [200, 600, 100, 300]]);
  assert.deepEqual(page.errors, []);
});
