'use strict';
// Zip files written byte by byte, for packages no honest writer makes: names kept exactly as given
// ("../x", "/x", "..\\x"), sizes that lie, thousands of entries. Also a package from a layout and a manifest.
//   zipOf([{name, data, store, says}]) → Buffer   `says` is the uncompressed size written in the headers
//   zquOf({manifest, layout, entries}) → Buffer   a .zqu with mimetype first (manifest and layout optional)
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
    const method = e.store ? 0 : 8;
    const size = e.says == null ? data.length : e.says;
    const crc = zlib.crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);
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
    central.writeUInt16LE(0x0800, 8);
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

module.exports = { zipOf, zquOf, MANIFEST, MIME };
