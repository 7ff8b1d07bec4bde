/* TIFF pictures made displayable: baseline strip images (uncompressed, LZW or PackBits; 8 or 16 bits per
 * sample; RGB, palette or grey, with or without alpha) decoded into RGBA pixels and drawn into a PNG.
 * Anything else (tiles, other compressions, damaged files) gives nothing, never an exception.
 * Adds to window.ZQ:
 *   tiff.decode(bytes) → {width, height, data (RGBA bytes), alpha} | null     (no page needed)
 *   tiffToDataUrl(bytes) → a PNG data address | null
 *   rgbaCanvas(width, height, data) → a canvas holding the pixels (shared with metafile.js)
 * Needs nothing else; the data addresses need a page (canvas). */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});
  const MAX_PIXELS = 40000000;
  const MAX_VALUES = 65536;
  const TYPE_SIZE = [0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8];

  function reader(bytes, little) {
    const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    return {
      u16: (o) => dv.getUint16(o, little),
      u32: (o) => dv.getUint32(o, little),
      len: bytes.length,
    };
  }

  // Tag → list of numbers, for the types this reader needs (BYTE, SHORT, LONG, UNDEFINED).
  function directory(bytes, rd) {
    const at = rd.u32(4);
    const count = rd.u16(at);
    const tags = new Map();
    for (let i = 0; i < count; i++) {
      const e = at + 2 + i * 12;
      if (e + 12 > rd.len) break;
      const tag = rd.u16(e), type = rd.u16(e + 2), n = rd.u32(e + 4);
      const size = TYPE_SIZE[type] || 0;
      if (![1, 3, 4, 7].includes(type) || !n) continue;
      const total = Math.min(n, MAX_VALUES);
      const base = n * size <= 4 ? e + 8 : rd.u32(e + 8);
      if (base + total * size > rd.len) continue;
      const values = new Array(total);
      for (let k = 0; k < total; k++) {
        const o = base + k * size;
        values[k] = size === 1 ? bytes[o] : size === 2 ? rd.u16(o) : rd.u32(o);
      }
      tags.set(tag, values);
    }
    return tags;
  }

  function packBits(src, max) {
    const out = new Uint8Array(max);
    let i = 0, o = 0;
    while (i < src.length && o < max) {
      const n = (src[i++] << 24) >> 24;
      if (n >= 0) {
        for (let k = 0; k <= n && i < src.length && o < max; k++) out[o++] = src[i++];
      } else if (n !== -128) {
        const v = src[i++];
        for (let k = 0; k < 1 - n && o < max; k++) out[o++] = v;
      }
    }
    return out.subarray(0, o);
  }

  // LZW as TIFF writes it: most significant bit first, 9 to 12 bit codes growing one code early. The
  // table holds each string as its prefix code and last byte, so no string is ever copied.
  function lzw(src, max) {
    const out = new Uint8Array(max);
    const prefix = new Int32Array(4096), last = new Uint8Array(4096), length = new Int32Array(4096), head = new Uint8Array(4096);
    for (let i = 0; i < 256; i++) {
      prefix[i] = -1; last[i] = i; length[i] = 1; head[i] = i;
    }
    const total = src.length * 8;
    let size = 258, width = 9, prev = -1, o = 0, bitPos = 0;
    while (o < max) {
      if (bitPos + width > total) break;
      let code = 0;
      for (let k = 0; k < width; k++) {
        const b = bitPos + k;
        code = (code << 1) | ((src[b >> 3] >> (7 - (b & 7))) & 1);
      }
      bitPos += width;
      if (code === 257) break;
      if (code === 256) {
        size = 258; width = 9; prev = -1;
        continue;
      }
      if (code > size || (code === size && prev < 0) || (code >= 256 && code < 258)) break;
      if (prev >= 0 && size < 4096) {
        prefix[size] = prev;
        last[size] = code < size ? head[code] : head[prev];
        length[size] = length[prev] + 1;
        head[size] = head[prev];
        size++;
      }
      if (code >= size) break;
      const len = length[code];
      for (let c = code, k = len - 1; c >= 0 && k >= 0; c = prefix[c], k--) if (o + k < max) out[o + k] = last[c];
      o = Math.min(max, o + len);
      prev = code;
      if (size + 1 >= 1 << width && width < 12) width++;
    }
    return out.subarray(0, o);
  }

  function decode(input) {
    try {
      return decodeOrThrow(input instanceof Uint8Array ? input : new Uint8Array(input));
    } catch (e) {
      return null;
    }
  }

  function decodeOrThrow(bytes) {
    if (bytes.length < 8) return null;
    const order = String.fromCharCode(bytes[0], bytes[1]);
    if (order !== 'II' && order !== 'MM') return null;
    const rd = reader(bytes, order === 'II');
    if (rd.u16(2) !== 42) return null;
    const tags = directory(bytes, rd);
    const one = (t, d) => (tags.has(t) ? tags.get(t)[0] : d);
    const width = one(256, 0), height = one(257, 0);
    if (!width || !height || width * height > MAX_PIXELS) return null;
    if (tags.has(322) || !tags.has(273) || one(284, 1) !== 1) return null;
    const spp = one(277, 1);
    const bits = one(258, 8);
    if ((bits !== 8 && bits !== 16) || spp < 1 || spp > 8) return null;
    const comp = one(259, 1);
    if (comp !== 1 && comp !== 5 && comp !== 32773) return null;
    const photo = one(262, 2);
    const bps = bits / 8;
    const rowBytes = width * spp * bps;
    const rowsPerStrip = Math.max(1, Math.min(one(278, height), height));
    const buf = new Uint8Array(rowBytes * height);
    const offsets = tags.get(273);
    const counts = tags.get(279) || [];
    let at = 0;
    for (let s = 0; s < offsets.length && at < buf.length; s++) {
      const start = offsets[s];
      if (start >= bytes.length) break;
      const want = Math.min(rowsPerStrip * rowBytes, buf.length - at);
      const len = counts[s] != null ? counts[s] : want;
      const raw = bytes.subarray(start, Math.min(bytes.length, start + len));
      const strip = comp === 5 ? lzw(raw, want) : comp === 32773 ? packBits(raw, want) : raw.subarray(0, want);
      buf.set(strip, at);
      at += want;
    }
    const predictor = one(317, 1);
    if (predictor === 2 && bits === 8) {
      for (let y = 0; y < height; y++) {
        const r = y * rowBytes;
        for (let x = spp; x < rowBytes; x++) buf[r + x] = (buf[r + x] + buf[r + x - spp]) & 255;
      }
    }
    // 16-bit samples keep their high byte.
    const hiFirst = order === 'MM';
    const sample = bits === 8 ? (i) => buf[i] : (i) => buf[i * 2 + (hiFirst ? 0 : 1)];
    const map = tags.get(320);
    const extra = one(338, 0);
    const out = new Uint8ClampedArray(width * height * 4);
    let alpha = false;
    for (let p = 0; p < width * height; p++) {
      const s = p * spp;
      let r, g, b, a = 255;
      if (photo === 2) {
        if (spp < 3) return null;
        r = sample(s); g = sample(s + 1); b = sample(s + 2);
        if (spp > 3) a = sample(s + 3);
      } else if (photo === 3) {
        if (!map) return null;
        const n = map.length / 3;
        const i = sample(s);
        if (i >= n) return null;
        r = map[i] >> 8; g = map[n + i] >> 8; b = map[2 * n + i] >> 8;
      } else if (photo === 0 || photo === 1) {
        const v = photo === 0 ? 255 - sample(s) : sample(s);
        r = g = b = v;
        if (spp > 1) a = sample(s + 1);
      } else {
        return null;
      }
      if (extra === 1 && a > 0 && a < 255) {
        r = Math.min(255, (r * 255) / a); g = Math.min(255, (g * 255) / a); b = Math.min(255, (b * 255) / a);
      }
      if (a !== 255) alpha = true;
      out[p * 4] = r; out[p * 4 + 1] = g; out[p * 4 + 2] = b; out[p * 4 + 3] = a;
    }
    return { width, height, data: out, alpha };
  }

  function rgbaCanvas(width, height, data) {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    c.getContext('2d').putImageData(new ImageData(data, width, height), 0, 0);
    return c;
  }

  function tiffToDataUrl(bytes) {
    const img = decode(bytes);
    if (!img || typeof document === 'undefined') return null;
    try {
      return rgbaCanvas(img.width, img.height, img.data).toDataURL('image/png');
    } catch (e) {
      return null;
    }
  }

  ZQ.tiff = { decode, lzw, packBits };
  ZQ.tiffToDataUrl = tiffToDataUrl;
  ZQ.rgbaCanvas = rgbaCanvas;
})();
