/* Office packages as every file reader and writer sees them: the bytes checked for what they are (a zip,
 * an older binary Office file, a password-protected one), the zip opened with a cap on what one part may
 * unpack to, parts read as text, bytes or XML, XML parsed without ever expanding a document type, and the
 * relationships and content types of the package.
 * Adds to window.ZQ: ooxml = {NS, DECL, esc, escAttr, parseXml, toXml, kids, kid, path, desc, attr, numAttr,
 * isTrue, relAttr, resolve, relative, relsPath, dirOf, freeRid, sniff, Pkg}.
 * Elements are found by local name whatever their prefix or namespace, so strict files read like
 * transitional ones. Needs JSZip (for Pkg) and the platform's DOMParser and XMLSerializer. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});

  const NS = {
    r: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships',
    rels: 'http://schemas.openxmlformats.org/package/2006/relationships',
    ct: 'http://schemas.openxmlformats.org/package/2006/content-types',
    a: 'http://schemas.openxmlformats.org/drawingml/2006/main',
    p: 'http://schemas.openxmlformats.org/presentationml/2006/main',
    c: 'http://schemas.openxmlformats.org/drawingml/2006/chart',
  };
  const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n';
  // A part that unpacks to more than this is a zip bomb rather than a document.
  const MAX_PART = 256 * 1024 * 1024;

  // ---- text ----

  const CONTROL = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;
  const esc = (s) => String(s).replace(CONTROL, '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  const escAttr = (s) => esc(s).replace(/"/g, '&quot;').replace(/\n/g, '&#10;').replace(/\r/g, '&#13;').replace(/\t/g, '&#9;');

  // ---- XML ----

  // Office parts never carry a document type. One that does is refused before parsing, so no entity in it
  // is expanded (the "billion laughs") or fetched (an external entity naming a file or a web address).
  function parseXml(text, part, damaged) {
    const why = damaged || 'This file is damaged and can’t be opened';
    if (/<!DOCTYPE/i.test(text.slice(0, 4096)) || /<!ENTITY/i.test(text.slice(0, 65536))) {
      throw new Error(why + ' (' + part + ' holds a document type declaration)');
    }
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    if (!doc.documentElement || doc.getElementsByTagName('parsererror').length) {
      throw new Error(why + ' (' + part + ' is not readable XML)');
    }
    return doc;
  }

  const toXml = (doc) => DECL + new XMLSerializer().serializeToString(doc.documentElement || doc);

  function kids(el, local) {
    const out = [];
    if (!el) return out;
    for (let n = el.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === 1 && (!local || n.localName === local)) out.push(n);
    }
    return out;
  }

  function kid(el, local) {
    if (!el) return null;
    for (let n = el.firstChild; n; n = n.nextSibling) if (n.nodeType === 1 && n.localName === local) return n;
    return null;
  }

  // The first element along a path of local names.
  function path(el, ...locals) {
    for (const l of locals) el = kid(el, l);
    return el;
  }

  const desc = (el, local) => (el ? Array.from(el.getElementsByTagNameNS('*', local)) : []);
  const attr = (el, name) => (el && el.hasAttribute(name) ? el.getAttribute(name) : null);
  const isTrue = (v) => v === '1' || v === 'true';

  function numAttr(el, name, def) {
    const v = attr(el, name);
    const n = v === null || v === '' ? NaN : Number(v);
    return Number.isFinite(n) ? n : def;
  }

  // An r:id style attribute in the relationships namespace, falling back to its literal r: name.
  function relAttr(el, local) {
    if (!el || !el.attributes) return null;
    for (const a of Array.from(el.attributes)) {
      if (a.localName === local && a.namespaceURI && /relationships$/.test(a.namespaceURI)) return a.value;
    }
    return attr(el, 'r:' + local);
  }

  // ---- paths ----

  const norm = (name) => String(name).replace(/\\/g, '/').replace(/^\/+/, '').toLowerCase();

  function dirOf(part) {
    const i = part.lastIndexOf('/');
    return i < 0 ? '' : part.slice(0, i + 1);
  }

  // A relationship target seen from a part, as a package path; "/" starts at the root and ".." never
  // climbs above it.
  function resolve(from, target) {
    let t = String(target).replace(/\\/g, '/');
    try {
      t = decodeURI(t);
    } catch (e) {
      // keep the target as written
    }
    const parts = (t[0] === '/' ? t.slice(1) : dirOf(from) + t).split('/');
    const out = [];
    for (const p of parts) {
      if (p === '..') out.pop();
      else if (p !== '.' && p !== '') out.push(p);
    }
    return out.join('/');
  }

  // Target text of `to` seen from part `from`.
  function relative(from, to) {
    const a = dirOf(from).split('/').filter(Boolean);
    const b = to.split('/');
    let i = 0;
    while (i < a.length && i < b.length - 1 && a[i] === b[i]) i++;
    return '../'.repeat(a.length - i) + b.slice(i).join('/');
  }

  const relsPath = (part) => dirOf(part) + '_rels/' + part.slice(dirOf(part).length) + '.rels';
  const relKind = (type) => String(type || '').slice(String(type || '').lastIndexOf('/') + 1);

  function freeRid(list) {
    let n = 1;
    while (list.some((r) => r.id === 'rId' + n)) n++;
    return 'rId' + n;
  }

  // ---- what the bytes are ----

  const CFB = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
  const startsWith = (b, sig) => sig.every((x, i) => b[i] === x);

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

  // "zip", "locked" (a password-protected Office file), "old" (an older binary Office file) or "other".
  function sniff(bytes) {
    if (startsWith(bytes, CFB)) return isEncrypted(bytes) ? 'locked' : 'old';
    return startsWith(bytes, [0x50, 0x4b]) ? 'zip' : 'other';
  }

  // ---- relationships as text ----

  const ENT = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

  function unent(v) {
    return v.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|lt|gt|amp|quot|apos);/g, (m, e) => {
      if (e[0] !== '#') return ENT[e];
      const n = e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
      return n > 0 && n <= 0x10ffff ? String.fromCodePoint(n) : m;
    });
  }

  // The attributes of every Relationship element of a relationships part, by name (any prefix dropped).
  function relationshipTags(text) {
    const out = [];
    const tag = /<(?:[\w.-]+:)?Relationship\s([^>]*?)\/?>/g;
    let m;
    while ((m = tag.exec(text))) {
      const a = {};
      const re = /([\w:.-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
      let x;
      while ((x = re.exec(m[1]))) a[x[1].replace(/^.*:/, '')] = unent(x[2] !== undefined ? x[2] : x[3]);
      out.push(a);
    }
    return out;
  }

  // ---- the package ----

  const utf8 = new TextDecoder('utf-8');

  // msg: the sentences this kind of file gives: {other, old, locked, damaged, tooBig}.
  function Pkg(zip, msg) {
    this.zip = zip;
    this.msg = msg || {};
    this.index = new Map();
    this._rels = new Map();
    zip.forEach((name, f) => {
      if (!f.dir) this.index.set(norm(name), name);
    });
  }

  Pkg.open = async function (bytes, msg) {
    const m = msg || {};
    const kind = sniff(bytes);
    if (kind !== 'zip') throw new Error(m[kind] || m.other || 'This file is not an Office file.');
    let zip;
    try {
      zip = await new JSZip().loadAsync(bytes);
    } catch (e) {
      throw new Error(m.damaged || 'This file is damaged and can’t be opened.');
    }
    return new Pkg(zip, m);
  };

  Pkg.prototype.name = function (p) {
    return this.index.get(norm(p)) || null;
  };

  Pkg.prototype.has = function (p) {
    return this.index.has(norm(p));
  };

  Pkg.prototype.entry = function (p) {
    const name = this.name(p);
    if (!name) return null;
    const f = this.zip.file(name);
    const size = f && f._data && f._data.uncompressedSize;
    if (size > MAX_PART) throw new Error((this.msg.tooBig || 'This file is too large to open') + ': ' + p);
    return f;
  };

  Pkg.prototype.bytes = async function (p) {
    const f = this.entry(p);
    if (!f) return null;
    try {
      return await f.async('uint8array');
    } catch (e) {
      throw new Error((this.msg.damaged || 'This file is damaged and can’t be opened.') + ' (' + p + ' can’t be unpacked)');
    }
  };

  Pkg.prototype.base64 = async function (p) {
    const f = this.entry(p);
    if (!f) return null;
    try {
      return await f.async('base64');
    } catch (e) {
      throw new Error((this.msg.damaged || 'This file is damaged and can’t be opened.') + ' (' + p + ' can’t be unpacked)');
    }
  };

  // Bytes decoded by the platform: much faster than the library's own decoding for large parts.
  Pkg.prototype.text = async function (p) {
    const b = await this.bytes(p);
    return b === null ? null : utf8.decode(b);
  };

  Pkg.prototype.xml = async function (p) {
    const t = await this.text(p);
    return t === null ? null : parseXml(t, p, this.msg.damaged);
  };

  Pkg.prototype.put = function (p, content) {
    const name = this.name(p) || p;
    this.zip.file(name, content, { createFolders: false });
    this.index.set(norm(name), name);
    this._rels.delete(norm(name));
  };

  Pkg.prototype.remove = function (p) {
    const name = this.name(p);
    if (!name) return;
    this.zip.remove(name);
    this.index.delete(norm(name));
  };

  Pkg.prototype.paths = function () {
    return Array.from(this.index.values()).map((n) => n.replace(/\\/g, '/'));
  };

  // The first free path made by fn(1), fn(2), …
  Pkg.prototype.free = function (fn) {
    let n = 1;
    while (this.has(fn(n))) n++;
    return fn(n);
  };

  // Relationships of a part: [{id, type, kind, target, path (resolved), external}]. External targets are
  // kept as text and never resolved. A missing or unreadable relationships part gives none.
  Pkg.prototype.rels = async function (part) {
    const key = norm(part);
    if (this._rels.has(key)) return this._rels.get(key);
    let list = [];
    let text = null;
    try {
      text = await this.text(part === '' ? '_rels/.rels' : relsPath(part));
    } catch (e) {
      text = null;
    }
    // A relationships part is a flat list of empty elements: read by its attributes, without a parser,
    // as a package has one for nearly every part. One carrying a document type is refused like any part.
    if (text !== null && !/<!DOCTYPE|<!ENTITY/i.test(text)) {
      list = relationshipTags(text).map((a) => {
        const type = a.Type || '';
        const target = a.Target || '';
        const external = /^external$/i.test(a.TargetMode || '');
        return { id: a.Id || '', type, kind: relKind(type), target, external,
          path: external ? null : resolve(part === '' ? '/' : part, target) };
      });
    }
    this._rels.set(key, list);
    return list;
  };

  Pkg.prototype.writeRels = function (part, list) {
    const rows = list.map((r) => '<Relationship Id="' + escAttr(r.id) + '" Type="' + escAttr(r.type) + '" Target="' +
      escAttr(r.target) + '"' + (r.external ? ' TargetMode="External"' : '') + '/>');
    this.put(part === '' ? '_rels/.rels' : relsPath(part), DECL + '<Relationships xmlns="' + NS.rels + '">' + rows.join('') + '</Relationships>');
    this._rels.set(norm(part), list);
  };

  // Content types: [Content_Types].xml as {defaults: [{ext, type}], overrides: [{part, type}]}.
  Pkg.prototype.types = async function () {
    if (this._types) return this._types;
    const doc = await this.xml('[Content_Types].xml');
    const t = { defaults: [], overrides: [] };
    if (doc) {
      for (const el of kids(doc.documentElement, 'Default')) t.defaults.push({ ext: attr(el, 'Extension') || '', type: attr(el, 'ContentType') || '' });
      for (const el of kids(doc.documentElement, 'Override')) t.overrides.push({ part: attr(el, 'PartName') || '', type: attr(el, 'ContentType') || '' });
    }
    this._types = t;
    return t;
  };

  Pkg.prototype.setType = async function (part, type) {
    const t = await this.types();
    const o = t.overrides.find((x) => norm(x.part) === norm(part));
    if (o && o.type === type) return;
    if (o) o.type = type;
    else t.overrides.push({ part: '/' + part, type });
    this.typesChanged = true;
  };

  Pkg.prototype.setDefault = async function (ext, type) {
    const t = await this.types();
    if (t.defaults.some((x) => x.ext.toLowerCase() === ext.toLowerCase())) return;
    t.defaults.push({ ext, type });
    this.typesChanged = true;
  };

  Pkg.prototype.dropType = async function (part) {
    const t = await this.types();
    const kept = t.overrides.filter((x) => norm(x.part) !== norm(part));
    if (kept.length !== t.overrides.length) this.typesChanged = true;
    t.overrides = kept;
  };

  Pkg.prototype.writeTypes = function () {
    const t = this._types;
    if (!t) return;
    const d = t.defaults.map((x) => '<Default Extension="' + escAttr(x.ext) + '" ContentType="' + escAttr(x.type) + '"/>');
    const o = t.overrides.map((x) => '<Override PartName="' + escAttr(x.part) + '" ContentType="' + escAttr(x.type) + '"/>');
    this.put('[Content_Types].xml', DECL + '<Types xmlns="' + NS.ct + '">' + d.join('') + o.join('') + '</Types>');
  };

  ZQ.ooxml = {
    NS, DECL, MAX_PART, esc, escAttr, parseXml, toXml, kids, kid, path, desc, attr, numAttr, isTrue, relAttr,
    norm, dirOf, resolve, relative, relsPath, relKind, freeRid, sniff, Pkg,
  };
})();
