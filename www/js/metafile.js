/* Windows metafiles (EMF and WMF) made displayable: their records are walked for the bitmaps they carry
 * (device-independent bitmaps, which is what a picture pasted on Windows usually is), and those are drawn
 * where the records put them. Vector drawing records are not drawn: a metafile without a bitmap gives
 * nothing, and so does anything damaged, never an exception, an endless walk or a huge allocation.
 * Adds to window.ZQ:
 *   metafile.readDib(bytes, header, bits, bitsLength) → {width, height, data (RGBA), alpha} |
 *       {width, height, encoded (JPEG or PNG bytes), type} | null          (no page needed)
 *   metafile.bitmaps(bytes) → [{dib, src {x, y, w, h}, dst {x, y, w, h}}]  the bitmap records, in order
 *   dibToCanvas(bytes, header, bits, bitsLength) → Promise of {canvas, alpha} | null
 *   metafileToDataUrl(bytes) → Promise of a data address (PNG with real transparency, else JPEG) | null
 * Needs tiff.js (rgbaCanvas) loaded first for the data addresses. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});
  const MAX_SIDE = 20000;
  const MAX_PIXELS = 40000000;
  const COMPOSED_SIDE = 4000;
  const EMF_SIGNATURE = 0x464d4520;
  const WMF_PLACEABLE = 0x9ac6cdd7;

  function view(bytes) {
    const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const inside = (o, n) => o >= 0 && o + n <= bytes.length;
    return {
      u16: (o) => (inside(o, 2) ? dv.getUint16(o, true) : 0),
      i16: (o) => (inside(o, 2) ? dv.getInt16(o, true) : 0),
      u32: (o) => (inside(o, 4) ? dv.getUint32(o, true) : 0),
      i32: (o) => (inside(o, 4) ? dv.getInt32(o, true) : 0),
    };
  }

  const trailingZeros = (m) => {
    let n = 0;
    while (n < 32 && !((m >>> n) & 1)) n++;
    return n;
  };

  function channel(mask) {
    const shift = trailingZeros(mask);
    return { shift, max: mask >>> shift };
  }

  // A device-independent bitmap: its header at `hdr`, its pixels at `bits` (bitsLength bytes).
  function readDib(bytes, hdr, bits, bitsLength) {
    const v = view(bytes);
    const size = v.u32(hdr);
    if (size < 40 || hdr + size > bytes.length) return null;
    const width = v.i32(hdr + 4);
    const rawHeight = v.i32(hdr + 8);
    const height = Math.abs(rawHeight);
    const bpp = v.u16(hdr + 14);
    const comp = v.u32(hdr + 16);
    if (width <= 0 || width > MAX_SIDE || !height || height > MAX_SIDE || width * height > MAX_PIXELS) return null;
    const end = Math.min(bytes.length, bits + Math.max(0, bitsLength));
    if (bits < 0 || bits >= end) return null;
    if (comp === 4 || comp === 5) {
      return { width, height, encoded: bytes.subarray(bits, end), type: comp === 4 ? 'image/jpeg' : 'image/png' };
    }
    if (comp !== 0 && comp !== 3) return null;
    let palettePos = hdr + size;
    let masks = null;
    if (comp === 3) {
      const at = hdr + 40;
      masks = [v.u32(at), v.u32(at + 4), v.u32(at + 8)].map(channel);
      if (size === 40) palettePos += 12;
    } else if (bpp === 16) {
      masks = [{ shift: 10, max: 31 }, { shift: 5, max: 31 }, { shift: 0, max: 31 }];
    }
    let colours = v.u32(hdr + 32);
    if (!colours && bpp <= 8) colours = 1 << bpp;
    colours = Math.min(colours, 256, Math.max(0, Math.floor((bytes.length - palettePos) / 4)));
    const palette = [];
    for (let i = 0; i < colours; i++) {
      const p = palettePos + i * 4;
      palette.push([bytes[p + 2], bytes[p + 1], bytes[p]]);
    }
    if (![1, 4, 8, 16, 24, 32].includes(bpp)) return null;
    const stride = Math.floor((width * bpp + 31) / 32) * 4;
    if (bits + stride > end) return null;
    const data = new Uint8ClampedArray(width * height * 4);
    const bottomUp = rawHeight > 0;
    let anyAlpha = false;
    const mono = [[0, 0, 0], [255, 255, 255]];
    for (let y = 0; y < height; y++) {
      const row = bits + y * stride;
      if (row + stride > end) break;
      const out = (bottomUp ? height - 1 - y : y) * width * 4;
      for (let x = 0; x < width; x++) {
        let r = 0, g = 0, b = 0, a = 255;
        if (bpp <= 8) {
          let idx;
          if (bpp === 1) idx = (bytes[row + (x >> 3)] >> (7 - (x & 7))) & 1;
          else if (bpp === 4) idx = x & 1 ? bytes[row + (x >> 1)] & 15 : bytes[row + (x >> 1)] >> 4;
          else idx = bytes[row + x];
          const c = palette[idx] || (bpp === 1 && !palette.length ? mono[idx] : [0, 0, 0]);
          [r, g, b] = c;
        } else if (bpp === 16) {
          const w = bytes[row + x * 2] | (bytes[row + x * 2 + 1] << 8);
          [r, g, b] = masks.map((m) => (m.max ? (((w >>> m.shift) & m.max) * 255) / m.max : 0));
        } else if (bpp === 24) {
          const p = row + x * 3;
          b = bytes[p]; g = bytes[p + 1]; r = bytes[p + 2];
        } else {
          const p = row + x * 4;
          if (masks) {
            const w = (bytes[p] | (bytes[p + 1] << 8) | (bytes[p + 2] << 16) | (bytes[p + 3] << 24)) >>> 0;
            [r, g, b] = masks.map((m) => (m.max ? (((w >>> m.shift) & m.max) * 255) / m.max : 0));
          } else {
            b = bytes[p]; g = bytes[p + 1]; r = bytes[p + 2]; a = bytes[p + 3];
            if (a) anyAlpha = true;
          }
        }
        data[out + x * 4] = r; data[out + x * 4 + 1] = g; data[out + x * 4 + 2] = b; data[out + x * 4 + 3] = a;
      }
    }
    // A 32-bit bitmap whose alpha bytes are all 0 carries no transparency at all.
    const alpha = bpp === 32 && !masks && anyAlpha;
    if (bpp === 32 && !masks && !anyAlpha) for (let i = 3; i < data.length; i += 4) data[i] = 255;
    return { width, height, data, alpha };
  }

  const rect = (x, y, w, h) => ({ x, y, w: Math.abs(w), h: Math.abs(h) });

  // Bitmap records of an EMF: [type, dst x/y, dst size (null = source size), src x/y, src size (null = dst size), header, bits, length].
  const EMF_BITMAPS = {
    81: [24, 72, 32, 40, 48, 56, 60],
    80: [24, null, 32, 40, 48, 56, 60],
    76: [24, 32, 44, null, 84, 92, 96],
    77: [24, 32, 44, 100, 84, 92, 96],
  };

  function emfBitmaps(bytes, v) {
    const out = [];
    let at = 0;
    while (at + 8 <= bytes.length) {
      const type = v.u32(at), size = v.u32(at + 4);
      if (size < 8 || at + size > bytes.length || type === 14) break;
      const f = EMF_BITMAPS[type];
      if (f) {
        const hdrOff = v.u32(at + f[4]);
        const bitsOff = v.u32(at + f[5]);
        const len = v.u32(at + f[6]);
        if (hdrOff && hdrOff < size && bitsOff < size) {
          const dib = readDib(bytes, at + hdrOff, at + bitsOff, Math.min(len, size - bitsOff));
          const dstSize = f[1] !== null ? [v.i32(at + f[1]), v.i32(at + f[1] + 4)] : null;
          const srcSize = f[3] !== null ? [v.i32(at + f[3]), v.i32(at + f[3] + 4)] : null;
          const ds = dstSize || srcSize;
          const ss = srcSize || dstSize;
          if (dib) {
            out.push({ dib, dst: rect(v.i32(at + f[0]), v.i32(at + f[0] + 4), ds[0], ds[1]),
              src: rect(v.i32(at + f[2]), v.i32(at + f[2] + 4), ss[0], ss[1]) });
          }
        }
      }
      at += size;
    }
    return out;
  }

  // Bitmap records of a WMF: function → parameter offsets [src h, src w, src y, src x, dst h, dst w, dst y, dst x, header].
  const WMF_BITMAPS = {
    0x0f43: [6, 8, 10, 12, 14, 16, 18, 20, 22],
    0x0b41: [4, 6, 8, 10, 12, 14, 16, 18, 20],
  };

  function wmfBitmaps(bytes, v) {
    const out = [];
    let base = v.u32(0) === WMF_PLACEABLE ? 22 : 0;
    const headerWords = v.u16(base + 2);
    let at = base + headerWords * 2;
    if (headerWords < 9) return out;
    while (at + 6 <= bytes.length) {
      const size = v.u32(at) * 2;
      const fn = v.u16(at + 4);
      if (size < 6 || at + size > bytes.length || fn === 0) break;
      const f = WMF_BITMAPS[fn];
      if (f) {
        const p = at + 6;
        const hdr = p + f[8];
        const hsize = v.u32(hdr);
        const bpp = v.u16(hdr + 14);
        const comp = v.u32(hdr + 16);
        let colours = v.u32(hdr + 32);
        if (!colours && bpp <= 8) colours = 1 << bpp;
        if (bpp > 8) colours = 0;
        const bits = hdr + hsize + colours * 4 + (comp === 3 && hsize === 40 ? 12 : 0);
        const dib = hsize >= 40 ? readDib(bytes, hdr, bits, at + size - bits) : null;
        if (dib) {
          out.push({ dib, src: rect(v.i16(p + f[3]), v.i16(p + f[2]), v.i16(p + f[1]), v.i16(p + f[0])),
            dst: rect(v.i16(p + f[7]), v.i16(p + f[6]), v.i16(p + f[5]), v.i16(p + f[4])) });
        }
      }
      at += size;
    }
    return out;
  }

  function bitmaps(input) {
    const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
    if (bytes.length < 44) return [];
    const v = view(bytes);
    try {
      if (v.u32(0) === 1 && v.u32(40) === EMF_SIGNATURE) return emfBitmaps(bytes, v);
      return wmfBitmaps(bytes, v);
    } catch (e) {
      return [];
    }
  }

  // ---- drawing (needs a page) ----

  async function dibCanvas(dib) {
    if (!dib) return null;
    if (dib.encoded) {
      try {
        const img = await createImageBitmap(new Blob([dib.encoded], { type: dib.type }));
        const c = document.createElement('canvas');
        c.width = dib.width;
        c.height = dib.height;
        c.getContext('2d').drawImage(img, 0, 0, dib.width, dib.height);
        return { canvas: c, alpha: dib.type === 'image/png' };
      } catch (e) {
        return null;
      }
    }
    return { canvas: ZQ.rgbaCanvas(dib.width, dib.height, dib.data), alpha: dib.alpha };
  }

  function dibToCanvas(bytes, header, bits, length) {
    return dibCanvas(readDib(bytes, header, bits, length));
  }

  // The part of a bitmap a record takes: its source rectangle, or all of it when none is given.
  function sourceOf(b, canvas) {
    const s = b.src;
    if (!s.w || !s.h) return { x: 0, y: 0, w: canvas.width, h: canvas.height };
    return s;
  }

  async function metafileToDataUrl(bytes) {
    try {
      const list = bitmaps(bytes);
      const drawn = [];
      for (const b of list) {
        const got = await dibCanvas(b.dib);
        if (got) drawn.push(Object.assign({ got }, b));
      }
      if (!drawn.length) return null;
      const alpha = drawn.some((d) => d.got.alpha);
      let out;
      if (drawn.length === 1) {
        const d = drawn[0];
        const s = sourceOf(d, d.got.canvas);
        if (s.x === 0 && s.y === 0 && s.w === d.got.canvas.width && s.h === d.got.canvas.height) {
          out = d.got.canvas;
        } else {
          out = document.createElement('canvas');
          out.width = Math.max(1, Math.min(s.w, MAX_SIDE));
          out.height = Math.max(1, Math.min(s.h, MAX_SIDE));
          out.getContext('2d').drawImage(d.got.canvas, s.x, s.y, s.w, s.h, 0, 0, out.width, out.height);
        }
      } else {
        const x0 = Math.min(...drawn.map((d) => d.dst.x)), y0 = Math.min(...drawn.map((d) => d.dst.y));
        const x1 = Math.max(...drawn.map((d) => d.dst.x + d.dst.w)), y1 = Math.max(...drawn.map((d) => d.dst.y + d.dst.h));
        const k = Math.min(1, COMPOSED_SIDE / Math.max(x1 - x0, y1 - y0, 1));
        out = document.createElement('canvas');
        out.width = Math.max(1, Math.round((x1 - x0) * k));
        out.height = Math.max(1, Math.round((y1 - y0) * k));
        const g = out.getContext('2d');
        for (const d of drawn) {
          const s = sourceOf(d, d.got.canvas);
          g.drawImage(d.got.canvas, s.x, s.y, s.w, s.h, (d.dst.x - x0) * k, (d.dst.y - y0) * k, d.dst.w * k, d.dst.h * k);
        }
      }
      return alpha ? out.toDataURL('image/png') : out.toDataURL('image/jpeg', 0.9);
    } catch (e) {
      return null;
    }
  }

  ZQ.metafile = { readDib, bitmaps };
  ZQ.dibToCanvas = dibToCanvas;
  ZQ.metafileToDataUrl = metafileToDataUrl;
})();
