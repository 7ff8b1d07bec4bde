'use strict';
// The .zqu package in node, over the editors' records in memory: a page with a block of every kind packed
// and opened twice gives two independent pages whose every record equals the original apart from its ids;
// the package's own layout (mimetype first and stored, folders, names made safe, the manifest); refusals
// of other formats and newer versions.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { universalInNode } = require('./memory-stores.js');
const { pageWithEverything } = require('./fixtures.js');
const { zquOf, directoryOf, MANIFEST } = require('./zip-kit.js');

async function bytesOf(original) {
  if (typeof original.b64 === 'string') return Buffer.from(original.b64, 'base64');
  return Buffer.from(await original.blob.arrayBuffer());
}

function without(record, ...keys) {
  const copy = { ...record };
  for (const k of keys) delete copy[k];
  return copy;
}

async function packedEverything() {
  const u = universalInNode();
  const { ZQU } = u.g;
  const page = await pageWithEverything(ZQU);
  await ZQU.rec.put('universal', 'docs', page);
  const file = await ZQU.zqu.pack(page);
  return { u, ZQU, page, file };
}

// An editor block's records compared with the original's: the same fields apart from the ids and the time
// of writing, the same originals under the same keys with the same bytes.
async function assertSamePart(ZQU, app, fromId, toId, label) {
  const was = await ZQU.parts.collect(app, fromId);
  const now = await ZQU.parts.collect(app, toId);
  assert.ok(now, `${label}: the copy's records exist`);
  assert.deepEqual(without(now.docs, 'id', 'updated'), without(was.docs, 'id', 'updated'), `${label}: list record`);
  assert.equal(now.docs.id, toId);
  if (was.main) assert.deepEqual(without(now.main, 'k'), without(was.main, 'k'), `${label}: main record`);
  else assert.equal(now.main, null, `${label}: no main record`);
  if (was.main) assert.equal(now.main.k, toId);
  assert.deepEqual(now.src.map((s) => s.k), was.src.map((s) => s.k), `${label}: originals keep their keys`);
  for (let i = 0; i < was.src.length; i++) {
    assert.ok((await bytesOf(now.src[i])).equals(await bytesOf(was.src[i])), `${label}: original ${was.src[i].k} has the same bytes`);
  }
}

test('a page with every kind of block, packed and opened twice, gives two independent copies equal field by field', async () => {
  const { ZQU, page, file } = await packedEverything();
  const first = await ZQU.zqu.unpack(file, 'fallback');
  const second = await ZQU.zqu.unpack(new Uint8Array(await file.arrayBuffer()), 'fallback');

  const seen = new Set(page.blocks.map((b) => b.id).concat(page.id));
  for (const copy of [first, second]) {
    assert.match(copy.id, /^u[0-9a-z]{9,}$/);
    assert.deepEqual(await ZQU.pages.get(copy.id), copy, 'the copy is saved');
    assert.equal(copy.name, page.name);
    assert.deepEqual(copy.page, page.page);
    assert.equal(copy.created, page.created);
    assert.equal(copy.count, page.blocks.length);
    assert.equal(copy.text, ZQU.pageText(page));
    assert.equal(copy.blocks.length, page.blocks.length);

    for (let i = 0; i < page.blocks.length; i++) {
      const was = page.blocks[i];
      const now = copy.blocks[i];
      const label = `${was.id} (${was.type})`;
      assert.match(now.id, /^b[0-9a-z]{9,}$/, label);
      assert.ok(!seen.has(now.id), `${label}: a new block id`);
      seen.add(now.id);
      // A record of one's own comes back as a copy the page owns, so it is no longer "linked".
      assert.deepEqual(without(now, 'id', 'ref', 'asset'), without(was, 'id', 'ref', 'asset', 'linked'), label);

      if (was.id === 'bgone') {
        assert.equal(now.ref, undefined, 'a block whose record was gone comes back without one');
      } else if (was.ref) {
        assert.match(now.ref, /^zqu[0-9a-z]{9,}$/, label);
        assert.ok(!seen.has(now.ref), `${label}: a new record id`);
        seen.add(now.ref);
        await assertSamePart(ZQU, was.type, was.ref, now.ref, label);
      }
      if (was.type === 'image') {
        assert.match(now.asset, /^a[0-9a-z]{9,}$/);
        assert.ok(!seen.has(now.asset), 'a new picture key');
        seen.add(now.asset);
        const [a, b] = [await ZQU.assets.get(was.asset), await ZQU.assets.get(now.asset)];
        assert.equal(b.b64, a.b64);
        assert.equal(b.mime, 'image/png');
      }
    }
  }
});

test('opening a package changes nothing that was there, and its copies are the page\'s own', async () => {
  const { u, ZQU, page, file } = await packedEverything();
  const before = JSON.stringify([...u.stores.doc.docs.entries()]);
  const copy = await ZQU.zqu.unpack(file, 'x');
  assert.equal(JSON.stringify([...u.stores.doc.docs.entries()].filter(([k]) => k.indexOf('zqu') !== 0 || k === 'zqusample1doc')), before,
    'the records that were there are untouched');
  // Removing the copy takes its records with it and leaves the original page's.
  await ZQU.pages.remove(copy);
  for (const b of page.blocks.filter((x) => x.ref && x.id !== 'bgone')) {
    assert.ok(await ZQU.rec.get(b.type, 'docs', b.ref), `${b.ref} stays`);
  }
  for (const b of copy.blocks.filter((x) => x.ref)) assert.equal(await ZQU.rec.get(b.type, 'docs', b.ref), undefined);
  assert.ok(await ZQU.rec.get('slides', 'src', 'xdeck2'), 'an original the first page still uses stays');
});

test('the package is laid out as written: mimetype first and stored, then each part, the pictures, the layout and the manifest', async () => {
  const { page, file } = await packedEverything();
  assert.equal(file.name, 'Everything_ a_b.zqu');
  assert.equal(file.type, 'application/vnd.zq.universal+zip');
  const bytes = Buffer.from(await file.arrayBuffer());
  assert.equal(bytes.readUInt32LE(0), 0x04034b50);
  assert.equal(bytes.readUInt16LE(8), 0, 'mimetype is stored, not compressed');
  assert.equal(bytes.subarray(30, 38).toString(), 'mimetype');
  assert.equal(bytes.subarray(38, 70).toString(), 'application/vnd.zq.universal+zip');

  const zip = await JSZip.loadAsync(bytes);
  const names = Object.keys(zip.files);
  // Blocks in page order: the picture, then the spreadsheet with its original.
  assert.deepEqual(names.slice(0, 10), [
    'mimetype',
    'assets/', 'assets/apicture1.png',
    'components/', 'components/bsheet/', 'components/bsheet/part.json',
    'components/bsheet/src/', 'components/bsheet/src/xsample1.xlsx', 'components/bsheet/src.json',
    'components/bdoc/',
  ]);
  assert.deepEqual(names.slice(-2), ['layout.json', 'manifest.json']);
  assert.ok(names.includes('components/b_dot/part.json'), 'a dot in a block id becomes "_" in its folder');
  assert.ok(names.includes('components/bpdf2/src/sreal2.pdf'));
  assert.ok(!names.some((n) => n.startsWith('components/bgone/')), 'a block without its record has no part');
  for (const e of directoryOf(bytes)) {
    const kind = e.name === 'mimetype' || e.name.endsWith('/') ? 0 : 8;
    assert.equal(e.method, kind, `${e.name} is ${kind ? 'deflated' : 'stored'}`);
  }

  const layoutText = await zip.file('layout.json').async('string');
  assert.equal(layoutText, JSON.stringify(JSON.parse(layoutText), null, 1), 'one-space indentation');
  const layout = JSON.parse(layoutText);
  assert.deepEqual(layout.page, { w: 1400, bg: 'grid' });
  const dotted = layout.blocks.find((b) => b.id === 'b.dot');
  assert.equal(dotted.part, 'components/b_dot/');
  assert.ok(layout.blocks.every((b) => !('ref' in b)), 'no block carries its record id');
  assert.equal(layout.blocks.find((b) => b.id === 'bpic').assetFile, 'assets/apicture1.png');
  assert.equal(layout.blocks.find((b) => b.id === 'bgone').part, undefined);

  const manifest = JSON.parse(await zip.file('manifest.json').async('string'));
  assert.deepEqual(without(manifest, 'parts'), {
    format: 'zq-universal', version: 1, title: 'Everything: a/b', created: page.created, updated: page.updated, generator: 'Tarvel',
  });
  assert.deepEqual(manifest.parts.map((p) => [p.block, p.app, p.name, p.path]).slice(0, 3), [
    ['bsheet', 'sheets', 'Sample budget', 'components/bsheet/'],
    ['bdoc', 'doc', 'Library annual report', 'components/bdoc/'],
    ['bdeck', 'slides', 'Healthy habits talk', 'components/bdeck/'],
  ]);
  assert.equal(manifest.parts.length, 8);

  const part = JSON.parse(await zip.file('components/bpdf2/part.json').async('string'));
  assert.deepEqual(Object.keys(part), ['app', 'docs', 'main']);
  assert.deepEqual(JSON.parse(await zip.file('components/bpdf2/src.json').async('string')), [{ k: 'sreal2', file: 'src/sreal2.pdf' }]);
});

test('packing an unchanged page twice gives the same bytes', async () => {
  const { ZQU, page, file } = await packedEverything();
  const again = await ZQU.zqu.pack(page);
  assert.ok(Buffer.from(await again.arrayBuffer()).equals(Buffer.from(await file.arrayBuffer())));
});

test('a package names its page from the manifest, else from the file, and takes only known page settings', async () => {
  const { g } = universalInNode();
  const cases = [
    { manifest: { ...MANIFEST, title: '  Trip  ' }, page: { w: 900, bg: 'plain' }, name: 'Trip', settings: { w: 900, bg: 'plain' } },
    { manifest: { ...MANIFEST, title: '' }, page: { bg: 'stripes', w: -4 }, name: 'From the file', settings: { w: 1200, bg: 'dots' } },
    { manifest: { format: 'zq-universal' }, page: null, name: 'From the file', settings: { w: 1200, bg: 'dots' } },
    { manifest: { ...MANIFEST, title: 5 }, page: { w: 'wide', bg: 'grid', evil: '<b>' }, name: 'From the file', settings: { w: 1200, bg: 'grid' } },
  ];
  for (const c of cases) {
    const page = await g.ZQU.zqu.unpack(zquOf({ manifest: c.manifest, layout: { page: c.page, blocks: [] } }), ' From the file ');
    assert.equal(page.name, c.name);
    assert.deepEqual(page.page, c.settings);
    assert.deepEqual(page.blocks, []);
    assert.equal(page.count, 0);
  }
  const untitled = await g.ZQU.zqu.unpack(zquOf({ manifest: { ...MANIFEST, title: '' } }), '');
  assert.equal(untitled.name, 'Untitled page');
});

test('other formats and newer versions are refused with their sentences; a missing version counts as 1', async () => {
  const { g, count } = universalInNode();
  const NOT_OURS = 'This is not an ZQ Universal file.';
  const NEWER = 'This file was made by a newer version of Tarvel. Update the app to open it.';
  const cases = [
    [{ manifest: { ...MANIFEST, version: 2 } }, NEWER],
    [{ manifest: { ...MANIFEST, version: '3' } }, NEWER],
    [{ manifest: { ...MANIFEST, format: 'zq-other' } }, NOT_OURS],
    [{ manifest: null }, NOT_OURS],
    [{ layout: null }, NOT_OURS],
    [{ layout: '{"blocks": [' }, NOT_OURS],
    [{ manifest: '[1, 2]' }, NOT_OURS],
  ];
  const before = count();
  for (const [parts, message] of cases) {
    await assert.rejects(g.ZQU.zqu.unpack(zquOf(parts), 'x'), { message }, JSON.stringify(parts).slice(0, 80));
  }
  assert.deepEqual(count(), before, 'nothing stored');
  const { version, ...noVersion } = MANIFEST;
  assert.equal((await g.ZQU.zqu.unpack(zquOf({ manifest: noVersion }), 'x')).name, 'Made by hand');
});

test('file names: forbidden characters in runs become one "_", and an empty name is "Untitled page"', () => {
  const { g } = universalInNode();
  const cases = [
    ['Trip plan', 'Trip plan.zqu'],
    ['a/b\\c', 'a_b_c.zqu'],
    ['Q1: "draft"?', 'Q1_ _draft_.zqu'],
    ['<<|>>', '_.zqu'],
    ['  spaced  ', 'spaced.zqu'],
    ['', 'Untitled page.zqu'],
    [undefined, 'Untitled page.zqu'],
  ];
  for (const [name, expected] of cases) assert.equal(g.ZQU.zqu.fileName({ name }), expected, String(name));
});

test('an original whose key already holds other bytes is never written over: the copy takes a new key', async () => {
  const { ZQU, file } = await packedEverything();
  // Another record of the PDF editor keeps different bytes under the key the package carries.
  const theirs = new Blob([Buffer.from('%PDF-1.4 someone else\'s file')], { type: 'application/pdf' });
  await ZQU.rec.put('pdf', 'src', { k: 'sreal2', blob: theirs });
  const copy = await ZQU.zqu.unpack(file, 'x');
  const stored = await ZQU.rec.get('pdf', 'src', 'sreal2');
  assert.equal(Buffer.from(await stored.blob.arrayBuffer()).toString(), '%PDF-1.4 someone else\'s file');

  const block = copy.blocks.find((b) => b.title === 'Highlight');
  const part = await ZQU.parts.collect('pdf', block.ref);
  const key = part.docs.srcs[0];
  assert.notEqual(key, 'sreal2');
  assert.match(key, /^s[0-9a-z]{9,}$/);
  assert.deepEqual(part.main.pages.map((p) => p.s), [key], 'the page entries point at the new key');
  assert.deepEqual(Object.keys(part.main.srcs), [key]);
  assert.equal(Buffer.from(part.src[0].b64, 'base64').subarray(0, 5).toString(), '%PDF-');
  // The same bytes under the same key are shared, not copied.
  const sheet = await ZQU.parts.collect('sheets', copy.blocks.find((b) => b.type === 'sheets' && b.ref).ref);
  assert.deepEqual(sheet.src.map((s) => s.k), ['xsample1']);
});

test('pictures of every length around a group of three, and across the inflater\'s pieces, come back byte for byte', async () => {
  const { g } = universalInNode();
  const { ZQU } = g;
  const sizes = [0, 1, 2, 3, 4, 5, 65535, 65536, 65537, 200001, 1048577];
  const page = ZQU.pages.blank('Sizes');
  for (const size of sizes) {
    const bytes = Buffer.alloc(size);
    for (let i = 0; i < size; i++) bytes[i] = (i * 7919 + (i >> 8)) & 0xff;
    await ZQU.assets.put('a' + size, bytes.toString('base64'), 'image/webp');
    page.blocks.push({ id: 'b' + size, type: 'image', asset: 'a' + size });
  }
  const copy = await ZQU.zqu.unpack(await ZQU.zqu.pack(page), 'x');
  for (let i = 0; i < sizes.length; i++) {
    const [was, now] = [await ZQU.assets.get('a' + sizes[i]), await ZQU.assets.get(copy.blocks[i].asset)];
    assert.equal(now.b64, was.b64, `${sizes[i]} bytes`);
    assert.equal(now.mime, 'image/webp');
  }
});
