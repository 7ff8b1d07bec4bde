'use strict';
// Zip files written byte by byte, for packages no honest writer makes: names kept exactly as given
// ("../x", "/x", "..\\x"), sizes that lie, thousands of entries. Also a package from a layout and a manifest.
//   zipOf([{name, data, store, says, crc, method, flags}]) → Buffer   `says` is the uncompressed size written in
//       the headers, `crc`, `method` and `flags` what they say instead of the truth
//   zquOf({manifest, layout, entries}) → Buffer   a .zqu with mimetype first (manifest and layout optional)
//   directoryOf(buffer) → [{name, method, size, packed}]   what a zip's central directory lists, in order
const zlib = require('node:zlib');

const MIME = 'application/vnd.zq.universal+zip';

function zipOf(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const e of entries) {
    const name = Buffer.from(e.name, 'utf8');
    const data = Buffer.isBuffer(e.data) ? e.data : Buffer.from(e.data == null ? '' : e.data);
    const packed = e.store ? data : zlib.deflateRawSync(data);
    const method = e.method != null ? e.method : e.store ? 0 : 8;
    const size = e.says == null ? data.length : e.says;
    const crc = e.crc != null ? e.crc : zlib.crc32(data);
    const flags = 0x0800 | (e.flags || 0);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(flags, 6);
    local.writeUInt16LE(method, 8);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(size, 22);
    local.writeUInt16LE(name.length, 26);
    locals.push(local, name, packed);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(flags, 8);
    central.writeUInt16LE(method, 10);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(size, 24);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt32LE(offset, 42);
    centrals.push(central, name);
    offset += 30 + name.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const MANIFEST = { format: 'zq-universal', version: 1, title: 'Made by hand', created: 1700000000000, updated: 1700000000000, generator: 'test', parts: [] };

function zquOf({ manifest = MANIFEST, layout = { page: { w: 1200 }, blocks: [] }, entries = [] } = {}) {
  const head = [{ name: 'mimetype', data: MIME, store: true }];
  const tail = [];
  if (layout !== null) tail.push({ name: 'layout.json', data: typeof layout === 'string' ? layout : JSON.stringify(layout) });
  if (manifest !== null) tail.push({ name: 'manifest.json', data: typeof manifest === 'string' ? manifest : JSON.stringify(manifest) });
  return zipOf(head.concat(entries, tail));
}

function directoryOf(buf) {
  const end = buf.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = buf.readUInt16LE(end + 10);
  let at = buf.readUInt32LE(end + 16);
  const out = [];
  for (let i = 0; i < count; i++) {
    const nameLength = buf.readUInt16LE(at + 28);
    out.push({ name: buf.subarray(at + 46, at + 46 + nameLength).toString(), method: buf.readUInt16LE(at + 10),
      packed: buf.readUInt32LE(at + 20), size: buf.readUInt32LE(at + 24) });
    at += 46 + nameLength + buf.readUInt16LE(at + 30) + buf.readUInt16LE(at + 32);
  }
  return out;
}

module.exports = { zipOf, zquOf, directoryOf, MANIFEST, MIME };
