'use strict';
// Packages that must not open as they are: files that are not zips, cut short, naming parts outside the
// package, zip bombs whose sizes lie or add up to too much, the corpus's XML bomb renamed .zqu, thousands of
// entries or blocks. Each is refused with a plain sentence and leaves every database as it was. Packages
// with parts missing open without those parts, and a layout can't make a block reach records it didn't bring.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { universalInNode } = require('./memory-stores.js');
const { pageWithEverything, fillSeed, CORPUS } = require('./fixtures.js');
const { zipOf, zquOf, MANIFEST } = require('./zip-kit.js');

const NOT_OURS = 'This is not an ZQ Universal file.';
const DAMAGED = 'This file is damaged or incomplete, so it can’t be opened.';
const OUTSIDE = 'This file names parts outside its package, so it is not opened.';
const TOO_BIG = 'This file would unpack to more than Tarvel can hold, so it is not opened.';
const TOO_MANY = 'This file holds more parts than a page can, so it is not opened.';

const docPart = (name) => JSON.stringify({ app: 'doc', docs: { id: 'dx', name, created: 1, updated: 2, html: '<p>' + name + '</p>' }, main: null });

async function realPackage() {
  const u = universalInNode();
  const page = await pageWithEverything(u.g.ZQU);
  return Buffer.from(await (await u.g.ZQU.zqu.pack(page)).arrayBuffer());
}

test('bad packages are refused with a plain sentence and leave every database as it was', async () => {
  const real = await realPackage();
  const bomb = Buffer.alloc(64 * 1024 * 1024);
  const cases = [
    ['text, not a zip', Buffer.from('Dear diary, this is not a zip file at all.'), NOT_OURS],
    ['an empty file', Buffer.alloc(0), NOT_OURS],
    ['a real package cut in half', real.subarray(0, real.length >> 1), DAMAGED],
    ['a real package without its last byte', real.subarray(0, real.length - 1), DAMAGED],
    ['the corpus\'s empty zip', fs.readFileSync(path.join(CORPUS, 'broken/poi_invalid_empty_zip.xlsx')), NOT_OURS],
    ['the corpus\'s XML bomb renamed .zqu', fs.readFileSync(path.join(CORPUS, 'broken/poi_poc-xmlbomb.xlsx')), NOT_OURS],
    ['the corpus\'s truncated Word file renamed .zqu', fs.readFileSync(path.join(CORPUS, 'broken/poi_truncated62886.docx')), DAMAGED],
    ['an entry named ../', zquOf({ entries: [{ name: '../evil.json', data: '{}' }] }), OUTSIDE],
    ['an entry that climbs out through a folder', zquOf({ entries: [{ name: 'components/../../layout.json', data: '{}' }] }), OUTSIDE],
    ['an absolute entry name', zquOf({ entries: [{ name: '/etc/passwd', data: 'root' }] }), OUTSIDE],
    ['a Windows path climbing out', zquOf({ entries: [{ name: '..\\..\\evil.txt', data: 'x' }] }), OUTSIDE],
    ['a drive-letter entry name', zquOf({ entries: [{ name: 'C:/Windows/evil.txt', data: 'x' }] }), OUTSIDE],
    ['a second layout of the same name, which one reader would take and another not', zipOf([
      { name: 'mimetype', data: 'application/vnd.zq.universal+zip', store: true },
      { name: 'layout.json', data: '{"blocks": []}' },
      { name: 'manifest.json', data: JSON.stringify(MANIFEST) },
      { name: 'layout.json', data: '{"blocks": [{"type": "doc", "ref": "zqusample1doc"}]}' },
    ]), DAMAGED],
    ['a layout part outside the components', zquOf({ layout: { blocks: [{ type: 'doc', part: '../../' }] } }), OUTSIDE],
    ['a layout part naming the layout', zquOf({ layout: { blocks: [{ type: 'doc', part: 'layout.json' }] } }), OUTSIDE],
    ['a picture file with an absolute path', zquOf({ layout: { blocks: [{ type: 'image', assetFile: '/home/me/.ssh/id_rsa' }] } }), OUTSIDE],
    ['an original listed outside its folder', zquOf({
      layout: { blocks: [{ type: 'doc', part: 'components/b1/' }] },
      entries: [
        { name: 'components/b1/part.json', data: docPart('Report') },
        { name: 'components/b1/src.json', data: JSON.stringify([{ k: 'x1', file: '../../manifest.json' }]) },
      ],
    }), OUTSIDE],
    ['a zip bomb whose layout says it is 100 bytes', zquOf({ layout: null, entries: [{ name: 'layout.json', data: bomb, says: 100 }] }), TOO_BIG],
    ['a zip bomb in a part that says 50 bytes', zquOf({
      layout: { blocks: [{ type: 'doc', part: 'components/b1/' }] },
      entries: [{ name: 'components/b1/part.json', data: bomb, says: 50 }],
    }), TOO_BIG],
    ['entries that say they add up to over a gigabyte', zquOf({
      entries: [0, 1, 2].map((i) => ({ name: `assets/a${i}.png`, data: 'tiny', says: 400 * 1024 * 1024 })),
    }), TOO_BIG],
    ['ten thousand blocks', zquOf({ layout: { blocks: Array.from({ length: 10000 }, (_, i) => ({ id: 'b' + i, type: 'text', html: '' })) } }), TOO_MANY],
    ['more than twenty thousand entries', zquOf({ entries: Array.from({ length: 20001 }, (_, i) => ({ name: `junk/${i}`, data: '', store: true })) }), TOO_MANY],
  ];
  const { g, count } = universalInNode();
  await fillSeed(g.ZQU);
  const before = count();
  for (const [label, bytes, message] of cases) {
    const t0 = Date.now();
    await assert.rejects(g.ZQU.zqu.unpack(bytes, 'bad'), { message }, label);
    assert.ok(Date.now() - t0 < 5000, `${label}: refused at once`);
    assert.deepEqual(count(), before, `${label}: nothing stored`);
  }
});

test('a zip bomb is stopped as soon as it gives more than it said, without filling the memory', async () => {
  // 256 MB of zeros deflate to about 256 KB; unpacked whole, they would show in the process's memory.
  const bytes = zquOf({ layout: null, entries: [{ name: 'layout.json', data: Buffer.alloc(256 * 1024 * 1024), says: 1000 }] });
  const { g } = universalInNode();
  global.gc && global.gc();
  const base = process.memoryUsage().arrayBuffers;
  let peak = base;
  const watch = setInterval(() => { peak = Math.max(peak, process.memoryUsage().arrayBuffers); }, 1);
  await assert.rejects(g.ZQU.zqu.unpack(bytes, 'bomb'), { message: TOO_BIG });
  clearInterval(watch);
  peak = Math.max(peak, process.memoryUsage().arrayBuffers);
  assert.ok(peak - base < 64 * 1024 * 1024, `held ${((peak - base) / 1048576).toFixed(1)} MB more while refusing`);
});

test('a failure while storing undoes everything the opening had written', async () => {
  const bytes = await realPackage();
  const { g, count, failNext } = universalInNode();
  await fillSeed(g.ZQU);
  const before = count();
  // The presentations' list record is written after the originals, the documents and the spreadsheets.
  failNext('slides', 'docs');
  await assert.rejects(g.ZQU.zqu.unpack(bytes, 'x'), { message: 'The disk is full' });
  assert.deepEqual(count(), before);
  failNext('universal', 'docs');
  await assert.rejects(g.ZQU.zqu.unpack(bytes, 'x'), { message: 'The disk is full' }, 'the page record itself');
  assert.deepEqual(count(), before);
});

test('a layout naming parts, originals and pictures the package lacks opens without them', async () => {
  const bytes = zquOf({
    layout: {
      page: { w: 1200, bg: 'dots' },
      blocks: [
        { id: 'b1', type: 'doc', title: 'No part here', part: 'components/b1/' },
        { id: 'b2', type: 'sheets', title: 'Part of another kind', part: 'components/b2/' },
        { id: 'b3', type: 'doc', title: 'Part not JSON', part: 'components/b3/' },
        { id: 'b4', type: 'image', title: 'No picture', assetFile: 'assets/a1.png', asset: 'a1', fit: 'cover' },
        { id: 'b5', type: 'doc', title: 'Kept', part: 'components/b5/' },
        { id: 'b6', type: 'sheets', title: 'Original missing', part: 'components/b6/' },
      ],
    },
    entries: [
      { name: 'components/b2/part.json', data: docPart('A document in a spreadsheet block') },
      { name: 'components/b3/part.json', data: '{"app": "doc", "docs": ' },
      { name: 'components/b5/part.json', data: docPart('Report') },
      { name: 'components/b6/part.json', data: JSON.stringify({ app: 'sheets', docs: { id: 'd6', name: 'Budget', src: 'xgone' }, main: { k: 'd6', book: { v: 1 } } }) },
      { name: 'components/b6/src.json', data: JSON.stringify([{ k: 'xgone', file: 'src/xgone.xlsx' }]) },
    ],
  });
  const { g, count } = universalInNode();
  const page = await g.ZQU.zqu.unpack(bytes, 'x');
  assert.deepEqual(page.blocks.map((b) => [b.title, b.ref ? 'record' : 'none']), [
    ['No part here', 'none'], ['Part of another kind', 'none'], ['Part not JSON', 'none'],
    ['No picture', 'none'], ['Kept', 'record'], ['Original missing', 'record'],
  ]);
  assert.equal(page.blocks[3].asset, undefined, 'a picture whose file is missing loses its key');
  assert.equal(page.blocks[3].fit, 'cover');
  const kept = await g.ZQU.rec.get('doc', 'docs', page.blocks[4].ref);
  assert.equal(kept.html, '<p>Report</p>');
  const sheet = await g.ZQU.parts.collect('sheets', page.blocks[5].ref);
  assert.deepEqual(sheet.src, [], 'an original listed but absent is skipped');
  assert.deepEqual(sheet.main.book, { v: 1 });
  assert.equal(count()['zq-sheets/src'], 0);
});

test('entries that fail their check sum or are stored in a way not read come back as missing', async () => {
  const picture = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
  const blocks = [
    { id: 'b1', type: 'doc', title: 'Check sum wrong', part: 'components/b1/' },
    { id: 'b2', type: 'doc', title: 'Another compression', part: 'components/b2/' },
    { id: 'b3', type: 'doc', title: 'Encrypted', part: 'components/b3/' },
    { id: 'b4', type: 'image', title: 'Picture with a wrong check sum', assetFile: 'assets/a1.png' },
    { id: 'b5', type: 'image', title: 'Good picture', assetFile: 'assets/a2.png' },
  ];
  const bytes = zquOf({
    layout: { blocks },
    entries: [
      { name: 'components/b1/part.json', data: docPart('One'), crc: 12345 },
      { name: 'components/b2/part.json', data: docPart('Two'), method: 12 },
      { name: 'components/b3/part.json', data: docPart('Three'), flags: 1 },
      { name: 'assets/a1.png', data: picture, store: true, crc: 1 },
      { name: 'assets/a2.png', data: picture },
    ],
  });
  const { g } = universalInNode();
  const page = await g.ZQU.zqu.unpack(bytes, 'x');
  assert.deepEqual(page.blocks.map((b) => !!(b.ref || b.asset)), [false, false, false, false, true]);
  assert.equal((await g.ZQU.assets.get(page.blocks[4].asset)).b64, picture.toString('base64'));
  // A layout that fails its check sum is no layout at all.
  const badLayout = zquOf({ layout: null, entries: [{ name: 'layout.json', data: '{"blocks": []}', crc: 7 }] });
  await assert.rejects(g.ZQU.zqu.unpack(badLayout, 'x'), { message: NOT_OURS });
});

test('a package another zip writer made opens, with its sizes written after the data', async () => {
  const u = universalInNode();
  const page = await pageWithEverything(u.g.ZQU);
  const ours = await JSZip.loadAsync(Buffer.from(await (await u.g.ZQU.zqu.pack(page)).arrayBuffer()));
  const theirs = new JSZip();
  for (const name of Object.keys(ours.files)) {
    if (ours.files[name].dir) continue;
    theirs.file(name, await ours.file(name).async('uint8array'), { compression: name === 'mimetype' ? 'STORE' : 'DEFLATE' });
  }
  const bytes = await theirs.generateAsync({ type: 'uint8array', streamFiles: true, compression: 'DEFLATE' });
  const { g } = universalInNode();
  const copy = await g.ZQU.zqu.unpack(bytes, 'x');
  assert.equal(copy.name, page.name);
  assert.deepEqual(copy.blocks.map((b) => !!(b.ref || b.asset)), page.blocks.map((b) => b.id !== 'bgone' && b.type !== 'text'));
  const pdf = await g.ZQU.parts.collect('pdf', copy.blocks.find((b) => b.title === 'Highlight').ref);
  assert.equal(Buffer.from(pdf.src[0].b64, 'base64').length, fs.statSync(path.join(CORPUS, 'pdf/pdfjs_annotation-highlight.pdf')).size);
});

test('a layout can\'t make a block show, or take away, records and pictures it did not bring', async () => {
  const { g } = universalInNode();
  const ZQU = g.ZQU;
  await fillSeed(ZQU);
  await ZQU.assets.put('atheirs', 'iVBORw0KGgo=', 'image/png');
  const bytes = zquOf({
    layout: {
      blocks: [
        { id: 'b1', type: 'doc', ref: 'zqusample1doc', title: 'Another page\'s record' },
        { id: 'b2', type: 'doc', ref: 'dsample1doc', linked: 1, title: 'Someone\'s own file' },
        { id: 'b3', type: 'image', asset: 'atheirs', title: 'Another page\'s picture' },
        { id: 'b4', type: 'sheets', take: 'tstale', title: 'A hand-off of another session' },
      ],
    },
  });
  const page = await ZQU.zqu.unpack(bytes, 'x');
  for (const b of page.blocks) {
    for (const k of ['ref', 'linked', 'asset', 'take']) assert.equal(b[k], undefined, `${b.title}: ${k}`);
  }
  await ZQU.pages.remove(page);
  assert.ok(await ZQU.rec.get('doc', 'docs', 'zqusample1doc'));
  assert.ok(await ZQU.assets.get('atheirs'));
});

test('a package of ten thousand tiny entries opens within seconds, keeping the event loop turning', async () => {
  const junk = Array.from({ length: 10000 }, (_, i) => ({ name: `components/junk${i}/note.txt`, data: 'x' + i }));
  const parts = Array.from({ length: 500 }, (_, i) => ({ name: `components/b${i}/part.json`, data: docPart('Part ' + i) }));
  const blocks = Array.from({ length: 1000 }, (_, i) => (i < 500
    ? { id: 'b' + i, type: 'doc', title: 'Doc ' + i, part: `components/b${i}/` }
    : { id: 'b' + i, type: 'text', title: 'Text ' + i, html: '<p>' + i + '</p>' }));
  const bytes = zquOf({ layout: { blocks }, entries: junk.concat(parts) });
  const { g, count } = universalInNode();
  let longest = 0;
  let last = Date.now();
  const watch = setInterval(() => {
    longest = Math.max(longest, Date.now() - last);
    last = Date.now();
  }, 5);
  const t0 = Date.now();
  const page = await g.ZQU.zqu.unpack(bytes, 'many');
  clearInterval(watch);
  assert.ok(Date.now() - t0 < 60000, `opened in ${Date.now() - t0} ms`);
  assert.ok(longest < 1000, `the event loop waited at most ${longest} ms`);
  assert.equal(page.count, 1000);
  assert.equal(count()['zq-writer/docs'], 500);
});
