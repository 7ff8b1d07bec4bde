/* Pictures of a Word document turned into data: URLs the page can show, each part read once, and large
 * photos reduced to about 250 dots per inch at the size they are shown.
 * Adds to ZQ.wml: pictureSource(pkg) → (path, shownWidthPt) → Promise of a data: URL or null;
 * pictureType(bytes); fitPicture(url, shownWidthPt). Needs docx-package.js; reducing needs the
 * platform's createImageBitmap and a canvas, and is skipped where they are missing. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});
  const wml = ZQ.wml;

  const FIT_MIN_URL = 700000;
  const FIT_DPI = 250;
  const FIT_SLACK = 1.4;
  const JPEG_QUALITY = 0.88;

  // What the bytes are, whatever the part's name says: a part named .png that holds something else
  // would only show as a broken picture. EMF, WMF, SVG and TIFF are left out: the web view can't show them.
  function pictureType(b) {
    if (!b || b.length < 4) return null;
    if (b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) return 'image/png';
    if (b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return 'image/jpeg';
    if (b[0] === 0x47 && b[1] === 0x49 && b[2] === 0x46 && b[3] === 0x38) return 'image/gif';
    if (b[0] === 0x42 && b[1] === 0x4d) return 'image/bmp';
    return null;
  }

  const EXT_TYPES = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', jpe: 'image/jpeg', gif: 'image/gif', bmp: 'image/bmp', dib: 'image/bmp' };

  function base64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  function canvasFor(w, h) {
    if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    return c;
  }

  function blobToDataUrl(blob) {
    return new Promise((resolve, reject) => {
      const r = new FileReader();
      r.onload = () => resolve(r.result);
      r.onerror = () => reject(r.error);
      r.readAsDataURL(blob);
    });
  }

  function encode(canvas, type) {
    const quality = type === 'image/jpeg' ? JPEG_QUALITY : undefined;
    if (canvas.convertToBlob) return canvas.convertToBlob({ type, quality });
    return new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no picture'))), type, quality));
  }

  // Redraws a big PNG or JPEG at 250 dots per inch of its shown width when it is well above that;
  // the smaller data URL wins, and any failure keeps the picture as it was.
  async function fitPicture(url, shownWidthPt, bytes, type) {
    if (!(shownWidthPt > 0) || url.length < FIT_MIN_URL || (type !== 'image/png' && type !== 'image/jpeg')) return url;
    if (typeof createImageBitmap !== 'function') return url;
    try {
      const bitmap = await createImageBitmap(new Blob([bytes], { type }));
      const want = Math.round(shownWidthPt / 72 * FIT_DPI);
      if (bitmap.width <= want * FIT_SLACK || want < 1) {
        bitmap.close();
        return url;
      }
      const h = Math.max(1, Math.round(bitmap.height * want / bitmap.width));
      const canvas = canvasFor(want, h);
      canvas.getContext('2d').drawImage(bitmap, 0, 0, want, h);
      bitmap.close();
      const smaller = await blobToDataUrl(await encode(canvas, type === 'image/png' ? 'image/png' : 'image/jpeg'));
      return smaller.length < url.length ? smaller : url;
    } catch (e) {
      return url;
    }
  }

  // Reads each picture part once per file, however often it is referenced. The part's name must be of a
  // picture kind and its bytes must be that picture.
  function pictureSource(pkg) {
    const parts = new Map();
    const fitted = new Map();
    return function (path, shownWidthPt) {
      if (!parts.has(path)) parts.set(path, read(path));
      const key = path + '|' + (shownWidthPt || '');
      if (!fitted.has(key)) fitted.set(key, parts.get(path).then((p) => p && fitPicture(p.url, shownWidthPt, p.bytes, p.type)));
      return fitted.get(key);
    };

    async function read(path) {
      const ext = (/\.([a-z0-9]+)$/i.exec(path) || [])[1];
      if (!ext || !EXT_TYPES[ext.toLowerCase()] || !pkg.has(path)) return null;
      const bytes = await pkg.bytes(path);
      const type = pictureType(bytes);
      return type ? { bytes, type, url: 'data:' + type + ';base64,' + base64(bytes) } : null;
    }
  }

  Object.assign(wml, { pictureSource, pictureType, fitPicture });
})();
