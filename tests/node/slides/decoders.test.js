'use strict';
// Metafile and TIFF pictures: the bitmaps of EMF and WMF files and baseline TIFF strips decoded into
// pixels, on real pictures and small ones made here; damaged ones give nothing, quickly and without a
// large allocation.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadScripts } = require('../load-scripts.js');

const { ZQ } = loadScripts('js/tiff.js', 'js/metafile.js');
const PICTURES = path.resolve(__dirname, '../../../../shared/corpus/pictures');
const picture = (name) => fs.readFileSync(path.join(PICTURES, name));
const pixel = (img, x, y) => Array.from(img.data.slice((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));

// ---- bitmaps made here ----

// A BITMAPINFOHEADER (40 bytes) followed by a palette and the pixel rows.
function dib({ w, h, bpp, rows, palette = [], comp = 0, masks = null }) {
  const stride = Math.floor((w * bpp + 31) / 32) * 4;
  const head = Buffer.alloc(40);
  head.writeUInt32LE(40, 0);
  head.writeInt32LE(w, 4);
  head.writeInt32LE(h, 8);
  head.writeUInt16LE(1, 12);
  head.writeUInt16LE(bpp, 14);
  head.writeUInt32LE(comp, 16);
  head.writeUInt32LE(palette.length, 32);
  const pal = Buffer.concat(palette.map(([r, g, b]) => Buffer.from([b, g, r, 0])));
  const m = masks ? Buffer.concat(masks.map((v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v >>> 0); return b; })) : Buffer.alloc(0);
  const bits = Buffer.concat(rows.map((r) => Buffer.concat([Buffer.from(r), Buffer.alloc(stride - r.length)])));
  return { header: Buffer.concat([head, m, pal]), bits };
}

// Rows stored bottom-up, pixels as blue, green, red: the first row in the file (blue) is the bottom.
const RED_OVER_BLUE = { w: 2, h: 2, bpp: 24, rows: [[255, 0, 0, 255, 0, 0], [0, 0, 255, 0, 0, 255]] };

function emfRecord(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32LE(type, 0);
  head.writeUInt32LE(8 + body.length, 4);
  return Buffer.concat([head, body]);
}

function emfHeader() {
  const body = Buffer.alloc(80);
  body.writeUInt32LE(0x464d4520, 32);
  return emfRecord(1, body);
}

// A stretch-DIB record (81) drawing a bitmap at (dx, dy), dw × dh.
function stretchDib(bmp, { dx = 0, dy = 0, dw, dh }) {
  const fixed = Buffer.alloc(72);
  fixed.writeInt32LE(dx, 16);
  fixed.writeInt32LE(dy, 20);
  fixed.writeInt32LE(bmp.header.readInt32LE(4), 32);
  fixed.writeInt32LE(Math.abs(bmp.header.readInt32LE(8)), 36);
  fixed.writeUInt32LE(80, 40);
  fixed.writeUInt32LE(bmp.header.length, 44);
  fixed.writeUInt32LE(80 + bmp.header.length, 48);
  fixed.writeUInt32LE(bmp.bits.length, 52);
  fixed.writeInt32LE(dw, 64);
  fixed.writeInt32LE(dh, 68);
  return emfRecord(81, Buffer.concat([fixed, bmp.header, bmp.bits]));
}

const emf = (...records) => Buffer.concat([emfHeader(), ...records, emfRecord(14, Buffer.alloc(12))]);

test('an EMF stretch-DIB of a 24-bit bottom-up bitmap comes out upright', () => {
  const list = ZQ.metafile.bitmaps(emf(stretchDib(dib(RED_OVER_BLUE), { dw: 2, dh: 2 })));
  assert.equal(list.length, 1);
  const img = list[0].dib;
  assert.deepEqual([img.width, img.height, img.alpha], [2, 2, false]);
  assert.deepEqual(pixel(img, 0, 0), [255, 0, 0, 255], 'red on top');
  assert.deepEqual(pixel(img, 1, 1), [0, 0, 255, 255], 'blue below');
});

test('32-bit bitmaps: alpha bytes all zero are opaque, any other alpha is kept', () => {
  const flat = ZQ.metafile.readDib(...asDib({ w: 1, h: 1, bpp: 32, rows: [[10, 20, 30, 0]] }));
  assert.deepEqual([pixel(flat, 0, 0), flat.alpha], [[30, 20, 10, 255], false]);
  const seen = ZQ.metafile.readDib(...asDib({ w: 2, h: 1, bpp: 32, rows: [[10, 20, 30, 0, 10, 20, 30, 128]] }));
  assert.deepEqual([pixel(seen, 1, 0), seen.alpha], [[30, 20, 10, 128], true]);
});

function asDib(spec) {
  const bmp = dib(spec);
  const bytes = new Uint8Array(Buffer.concat([bmp.header, bmp.bits]));
  return [bytes, 0, bmp.header.length, bmp.bits.length];
}

test('palettes, small depths and bit fields', () => {
  const cases = [
    ['1 bpp with a palette', { w: 3, h: 1, bpp: 1, rows: [[0b10100000]], palette: [[1, 2, 3], [200, 100, 50]] }, [[200, 100, 50, 255], [1, 2, 3, 255], [200, 100, 50, 255]]],
    ['4 bpp: high nibble first', { w: 2, h: 1, bpp: 4, rows: [[0x10]], palette: [[0, 0, 0], [9, 9, 9]] }, [[9, 9, 9, 255], [0, 0, 0, 255]]],
    ['8 bpp', { w: 1, h: 1, bpp: 8, rows: [[2]], palette: [[0, 0, 0], [1, 1, 1], [7, 8, 9]] }, [[7, 8, 9, 255]]],
    ['16 bpp 5-5-5', { w: 1, h: 1, bpp: 16, rows: [[0x00, 0x7c]] }, [[255, 0, 0, 255]]],
    ['16 bpp 5-6-5 bit fields', { w: 1, h: 1, bpp: 16, comp: 3, masks: [0xf800, 0x07e0, 0x001f], rows: [[0xe0, 0x07]] }, [[0, 255, 0, 255]]],
  ];
  for (const [what, spec, want] of cases) {
    const img = ZQ.metafile.readDib(...asDib(spec));
    assert.deepEqual(want.map((_, x) => pixel(img, x, 0)), want, what);
  }
});

test('a WMF with the placeable header and one stretch-DIB gives the bitmap', () => {
  const bmp = dib(RED_OVER_BLUE);
  const params = Buffer.alloc(22);
  params.writeInt16LE(2, 6); params.writeInt16LE(2, 8);
  params.writeInt16LE(20, 14); params.writeInt16LE(20, 16);
  const body = Buffer.concat([params, bmp.header, bmp.bits]);
  const rec = Buffer.alloc(6);
  rec.writeUInt32LE((6 + body.length) / 2, 0);
  rec.writeUInt16LE(0x0f43, 4);
  const header = Buffer.alloc(18);
  header.writeUInt16LE(9, 2);
  const placeable = Buffer.alloc(22);
  placeable.writeUInt32LE(0x9ac6cdd7, 0);
  const end = Buffer.from([3, 0, 0, 0, 0, 0]);
  const list = ZQ.metafile.bitmaps(Buffer.concat([placeable, header, rec, body, end]));
  assert.equal(list.length, 1);
  assert.deepEqual(list[0].dst, { x: 0, y: 0, w: 20, h: 20 });
  assert.deepEqual(pixel(list[0].dib, 0, 0), [255, 0, 0, 255]);
});

test('real metafiles: bitmaps where they carry them, nothing for vector drawings', () => {
  const cases = [['docx4j_gradient.emf', 2], ['poi_wrench.emf', 0], ['poi_santa.wmf', 0], ['docx4j_freehand_ppt_saveas.wmf', 0], ['poi_SimpleEMF_windows.emf', 0], ['poi_nested_wmf.emf', 0]];
  for (const [name, count] of cases) assert.equal(ZQ.metafile.bitmaps(picture(name)).length, count, name);
  const [a, b] = ZQ.metafile.bitmaps(picture('docx4j_gradient.emf'));
  assert.equal(a.dst.x + a.dst.w, b.dst.x, 'the two halves meet');
});

test('broken metafiles: cut records, sizes that overflow, record counts that lie', () => {
  const good = emf(stretchDib(dib(RED_OVER_BLUE), { dw: 2, dh: 2 }));
  const huge = dib({ w: 20000, h: 20000, bpp: 24, rows: [[1, 2, 3]] });
  huge.header.writeInt32LE(20000, 4);
  const lying = Buffer.from(good);
  lying.writeUInt32LE(0xfffffff0, 88 + 4);
  const overflow = dib(RED_OVER_BLUE);
  overflow.header.writeInt32LE(0x7fffffff, 4);
  const cases = [
    ['cut short', good.subarray(0, good.length - 20)],
    ['a record claiming more than the file', lying],
    ['a width that overflows', emf(stretchDib(overflow, { dw: 1, dh: 1 }))],
    ['a bitmap far larger than its data', emf(stretchDib(huge, { dw: 1, dh: 1 }))],
    ['too short to be anything', good.subarray(0, 40)],
    ['random bytes', Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 7919) & 255))],
  ];
  for (const [what, bytes] of cases) {
    const t0 = Date.now();
    const list = ZQ.metafile.bitmaps(bytes);
    assert.ok(Date.now() - t0 < 2000, what + ' is quick');
    assert.ok(list.every((b) => b.dib.width * b.dib.height <= 40000000), what);
    if (what !== 'cut short') assert.equal(list.length, 0, what);
  }
});

// ---- TIFF ----

function tiff({ w, h, spp = 3, bits = 8, comp = 1, photometric = 2, predictor, data, extra = [], littleEndian = true }) {
  const entries = [[256, 3, 1, w], [257, 3, 1, h], [258, 3, 1, bits], [259, 3, 1, comp], [262, 3, 1, photometric], [273, 4, 1, 0],
    [277, 3, 1, spp], [278, 3, 1, h], [279, 4, 1, data.length]].concat(predictor ? [[317, 3, 1, predictor]] : []).concat(extra)
    .sort((a, b) => a[0] - b[0]);
  const ifdSize = 2 + entries.length * 12 + 4;
  const dataAt = 8 + ifdSize;
  const buf = Buffer.alloc(dataAt + data.length);
  const u16 = (v, o) => (littleEndian ? buf.writeUInt16LE(v, o) : buf.writeUInt16BE(v, o));
  const u32 = (v, o) => (littleEndian ? buf.writeUInt32LE(v, o) : buf.writeUInt32BE(v, o));
  buf.write(littleEndian ? 'II' : 'MM', 0, 'latin1');
  u16(42, 2);
  u32(8, 4);
  u16(entries.length, 8);
  entries.forEach(([tag, type, count, value], i) => {
    const e = 10 + i * 12;
    u16(tag, e); u16(type, e + 2); u32(count, e + 4);
    if (tag === 273) u32(dataAt, e + 8);
    else if (type === 3) u16(value, e + 8);
    else u32(value, e + 8);
  });
  Buffer.from(data).copy(buf, dataAt);
  return buf;
}

// LZW codes packed most significant bit first at the widths the decoder expects.
function lzwPack(codes) {
  let bits = '';
  let size = 258;
  let width = 9;
  for (const c of codes) {
    bits += c.toString(2).padStart(width, '0');
    if (c === 256) { size = 258; width = 9; continue; }
    size++;
    if (size + 1 >= 1 << width && width < 12) width++;
  }
  while (bits.length % 8) bits += '0';
  return Buffer.from(bits.match(/.{8}/g).map((b) => parseInt(b, 2)));
}

test('TIFF: plain, PackBits, LZW with the horizontal predictor, grey and palette', () => {
  const plain = ZQ.tiff.decode(tiff({ w: 2, h: 1, data: [255, 0, 0, 0, 0, 255] }));
  assert.deepEqual([pixel(plain, 0, 0), pixel(plain, 1, 0)], [[255, 0, 0, 255], [0, 0, 255, 255]]);
  const packed = ZQ.tiff.decode(tiff({ w: 2, h: 1, comp: 32773, data: [-3 & 255, 9, 1, 9, 9] }));
  assert.deepEqual(pixel(packed, 1, 0), [9, 9, 9, 255]);
  // Predictor 2: each sample adds the one a pixel before: 10,20,30 then +5,+5,+5.
  const lzw = ZQ.tiff.decode(tiff({ w: 2, h: 1, comp: 5, predictor: 2, data: lzwPack([256, 10, 20, 30, 5, 5, 5, 257]) }));
  assert.deepEqual([pixel(lzw, 0, 0), pixel(lzw, 1, 0)], [[10, 20, 30, 255], [15, 25, 35, 255]]);
  const grey = ZQ.tiff.decode(tiff({ w: 1, h: 1, spp: 1, photometric: 0, data: [0] }));
  assert.deepEqual(pixel(grey, 0, 0), [255, 255, 255, 255], 'white is zero');
  const big = ZQ.tiff.decode(tiff({ w: 1, h: 1, bits: 16, littleEndian: false, data: [0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc] }));
  assert.deepEqual(pixel(big, 0, 0), [0x12, 0x56, 0x9a, 255], '16-bit samples keep their high byte');
});

test('TIFF: an LZW string repeated before it is in the table decodes', () => {
  // "aaaa": a, then 258 (= "aa", not yet in the table when read), then a.
  const out = ZQ.tiff.lzw(lzwPack([256, 97, 258, 97, 257]), 10);
  assert.deepEqual(Array.from(out), [97, 97, 97, 97]);
});

test('TIFF: a real LZW RGB picture; tiles, fax compression and damage give nothing', () => {
  const real = ZQ.tiff.decode(picture('poi_testtiff_lzw_rgb.tif'));
  assert.deepEqual([real.width, real.height, real.alpha], [640, 400, false]);
  assert.ok(new Set(Array.from(real.data.filter((_, i) => i % 4 === 0))).size > 50, 'many different reds: decoded, not blank');
  assert.equal(ZQ.tiff.decode(picture('pydocx_sample_g4fax.tif')), null, 'CCITT fax');
  const tiled = tiff({ w: 1, h: 1, data: [1, 2, 3], extra: [[322, 4, 1, 0]] });
  const cases = [['tiled', tiled], ['cut short', picture('poi_testtiff_lzw_rgb.tif').subarray(0, 300)], ['not a TIFF', Buffer.from('hello world')],
    ['too many pixels', tiff({ w: 65535, h: 65535, data: [1, 2, 3] })]];
  for (const [what, bytes] of cases) {
    const got = ZQ.tiff.decode(bytes);
    if (what === 'cut short') assert.ok(got === null || got.width === 640, what);
    else assert.equal(got, null, what);
  }
});
