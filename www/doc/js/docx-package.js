/* The Word package as the document reader sees it: the file's bytes checked for what they are, the zip
 * opened, parts read as text or bytes, XML parsed without ever expanding a document type, relationships
 * resolved inside the package only, and the WordprocessingML element and attribute helpers.
 * Adds to ZQ.wml: open, parseXml, readRels, NOT_DOCX, DAMAGED, and the helpers isW, kids, kid, attr,
 * onOff, num. Needs JSZip and the platform's DOMParser. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});
  const wml = (ZQ.wml = ZQ.wml || {});

  const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const W_STRICT = 'http://purl.oclc.org/ooxml/wordprocessingml/main';

  const NOT_DOCX = 'This is not a Word .docx file';
  const OLD_DOC = 'This is not a Word .docx file: it is an older Word document (.doc). Save it as .docx in Word and open it again.';
  const LOCKED = 'This Word file is protected with a password, which can’t be opened here. Remove the password in Word and open it again.';
  const DAMAGED = 'This Word file is damaged and can’t be opened';
  const TOO_BIG = 'This Word file is too large to open';
  // A part that unpacks to more than this is a zip bomb rather than a document.
  const MAX_PART = 256 * 1024 * 1024;

  // ---- elements ----

  const isW = (n, local) => n.nodeType === 1 && n.localName === local && (n.namespaceURI === W || n.namespaceURI === W_STRICT);

  // Child elements in the main namespace, all or of one local name. Children are walked through
  // childNodes, which stays fast on long bodies whatever DOM runs it.
  function kids(el, local) {
    const out = [];
    if (!el) return out;
    const list = el.childNodes;
    for (let i = 0; i < list.length; i++) {
      const n = list[i];
      if (n.nodeType === 1 && (n.namespaceURI === W || n.namespaceURI === W_STRICT) && (!local || n.localName === local)) out.push(n);
    }
    return out;
  }

  function kid(el, local) {
    if (!el) return null;
    const list = el.childNodes;
    for (let i = 0; i < list.length; i++) if (isW(list[i], local)) return list[i];
    return null;
  }

  // An attribute in the main namespace, else under its literal w: name.
  function attr(el, name) {
    if (!el) return null;
    if (el.hasAttributeNS) {
      if (el.hasAttributeNS(W, name)) return el.getAttributeNS(W, name);
      if (el.hasAttributeNS(W_STRICT, name)) return el.getAttributeNS(W_STRICT, name);
    }
    return el.getAttribute('w:' + name);
  }

  function num(el, name) {
    const v = attr(el, name);
    if (v === null || v === '') return null;
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }

  // On/off properties: null when the element is missing, false for the off values, true otherwise.
  function onOff(el) {
    if (!el) return null;
    const v = attr(el, 'val');
    return !(v === '0' || v === 'false' || v === 'off' || v === 'none');
  }

  // ---- XML ----

  // Word parts never carry a document type. One that does is refused before parsing, so no entity in
  // it is expanded (the "billion laughs") or fetched (an external entity naming a file or a web address).
  function parseXml(text, part) {
    if (/<!DOCTYPE|<!ENTITY/i.test(text)) {
      throw new Error(DAMAGED + ': ' + part + ' declares a document type, which Word files never do');
    }
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    if (!doc.documentElement || doc.getElementsByTagName('parsererror').length) {
      throw new Error(DAMAGED + ': ' + part + ' is not readable XML');
    }
    return doc;
  }

  // Relationship id → package path of its target. Targets outside the package (external links, web
  // addresses, paths climbing above the root) are left out, so they are never followed.
  function readRels(doc, sourceFolder) {
    const out = new Map();
    if (!doc) return out;
    const list = doc.getElementsByTagNameNS('*', 'Relationship');
    for (let i = 0; i < list.length; i++) {
      const rel = list[i];
      if (/^external$/i.test(rel.getAttribute('TargetMode') || '')) continue;
      const path = resolve(sourceFolder, rel.getAttribute('Target') || '');
      if (path) out.set(rel.getAttribute('Id'), path);
    }
    return out;
  }

  function resolve(folder, target) {
    if (!target || /^[a-z][a-z0-9+.-]*:/i.test(target) || target.indexOf('\\') >= 0) return null;
    let raw;
    try {
      raw = decodeURIComponent(target);
    } catch (e) {
      raw = target;
    }
    const parts = (raw[0] === '/' ? raw.slice(1) : folder + raw).split('/');
    const out = [];
    for (const p of parts) {
      if (p === '' || p === '.') continue;
      if (p === '..') {
        if (!out.length) return null;
        out.pop();
      } else out.push(p);
    }
    return out.join('/');
  }

  // ---- the package ----

  const startsWith = (b, sig) => sig.every((x, i) => b[i] === x);
  const CFB = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];

  // An encrypted Office file is a compound file holding a stream named EncryptedPackage (UTF-16 names).
  function isEncrypted(b) {
    const name = 'EncryptedPackage';
    const end = Math.min(b.length, 1 << 21) - name.length * 2;
    outer: for (let i = 0; i <= end; i++) {
      for (let j = 0; j < name.length; j++) if (b[i + j * 2] !== name.charCodeAt(j) || b[i + j * 2 + 1] !== 0) continue outer;
      return true;
    }
    return false;
  }

  async function toBytes(input) {
    if (input instanceof Uint8Array) return input;
    if (input instanceof ArrayBuffer) return new Uint8Array(input);
    if (input && ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
    if (input && typeof input.arrayBuffer === 'function') return new Uint8Array(await input.arrayBuffer());
    throw new Error(NOT_DOCX);
  }

  // Opens the package: {has(path), text(path), bytes(path), base64(path)}. Entry names are matched
  // without regard to case, as Word does.
  async function open(input) {
    const bytes = await toBytes(input);
    if (startsWith(bytes, CFB)) throw new Error(isEncrypted(bytes) ? LOCKED : OLD_DOC);
    if (!startsWith(bytes, [0x50, 0x4b])) throw new Error(NOT_DOCX);
    let zip;
    try {
      zip = await JSZip.loadAsync(bytes);
    } catch (e) {
      throw new Error(DAMAGED + ' (its zip package is broken or cut short)');
    }
    const byName = new Map();
    zip.forEach((name, entry) => {
      if (!entry.dir) byName.set(name.replace(/^\/+/, '').toLowerCase(), entry);
    });
    const entry = (path) => {
      const e = byName.get(path.toLowerCase());
      if (!e) return null;
      const size = e._data && e._data.uncompressedSize;
      if (size > MAX_PART) throw new Error(TOO_BIG + ': ' + path + ' unpacks to more than ' + MAX_PART / 1048576 + ' MB');
      return e;
    };
    const read = async (path, type) => {
      const e = entry(path);
      if (!e) return null;
      try {
        return await e.async(type);
      } catch (err) {
        throw new Error(DAMAGED + ' (' + path + ' can’t be unpacked)');
      }
    };
    return {
      has: (path) => byName.has(path.toLowerCase()),
      text: (path) => read(path, 'string'),
      bytes: (path) => read(path, 'uint8array'),
      base64: (path) => read(path, 'base64'),
    };
  }

  Object.assign(wml, { W, NOT_DOCX, DAMAGED, open, parseXml, readRels, resolve, isW, kids, kid, attr, num, onOff });
})();
