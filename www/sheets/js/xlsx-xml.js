/* Office package plumbing for the workbook files: XML parts read and written through the DOM, the zip
 * package with its relationships and content types, and size conversions.
 * Adds to ZQX: XLSX_MIME, colPx, pxToChars, ptToPx, pxToPt, ooxml (the helpers below, used by the
 * xlsx-*.js and charts-xml.js scripts).
 * Elements are found by local name whatever their prefix or namespace, so files in the strict
 * namespaces read like transitional ones; new elements take their parent's namespace and prefix.
 * Entry names are looked up without regard to case or to backslashes, which some writers use. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});

  const XLSX_MIME = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
  const NS = {
    main: 'http://schemas.openxmlformats.org/spreadsheetml/2006/main',
    r: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships',
    rels: 'http://schemas.openxmlformats.org/package/2006/relationships',
    ct: 'http://schemas.openxmlformats.org/package/2006/content-types',
    xdr: 'http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing',
    a: 'http://schemas.openxmlformats.org/drawingml/2006/main',
    c: 'http://schemas.openxmlformats.org/drawingml/2006/chart',
  };
  const REL = NS.r + '/';
  const DAMAGED = 'This file is damaged and can’t be opened as an Excel workbook.';

  // ---- sizes ----
  const colPx = (w) => Math.max(0, Math.trunc(((256 * w + Math.trunc(128 / 7)) / 256) * 7));
  const pxToChars = (px) => Math.round((px / 7) * 256) / 256;
  const ptToPx = (pt) => Math.round((pt * 4) / 3);
  const pxToPt = (px) => Math.round(((px * 3) / 4) * 4) / 4;

  // ---- text ----
  const ENT = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

  // XML character and entity references in raw markup text; anything else is left as written.
  function unent(s) {
    if (s.indexOf('&') < 0) return s;
    return s.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|lt|gt|amp|quot|apos);/g, (m, e) => {
      if (e[0] !== '#') return ENT[e];
      const n = e[1] === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
      return n > 0 && n <= 0x10ffff ? String.fromCodePoint(n) : m;
    });
  }

  // The _xHHHH_ escapes SpreadsheetML uses for characters XML cannot hold.
  const unX = (s) => (s.indexOf('_x') < 0 ? s : s.replace(/_x([0-9A-Fa-f]{4})_/g, (m, h) => String.fromCharCode(parseInt(h, 16))));

  // The reverse: control characters and literal escape-like text written as escapes.
  function toX(s) {
    return s.replace(/_(?=x[0-9A-Fa-f]{4}_)|[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g, (ch) =>
      '_x' + ch.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0') + '_');
  }

  const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  const escAttr = (s) => esc(s).replace(/"/g, '&quot;').replace(/\n/g, '&#10;').replace(/\r/g, '&#13;').replace(/\t/g, '&#9;');

  // Attributes of a raw start tag's text, by qualified name.
  function attrs(text) {
    const out = {};
    const re = /([\w:.-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
    let m;
    while ((m = re.exec(text))) out[m[1]] = unent(m[2] !== undefined ? m[2] : m[3]);
    return out;
  }

  // ---- DOM ----

  function parseXml(text, part) {
    // Office parts never carry a document type; one that does is refused rather than expanded.
    if (/<!DOCTYPE/i.test(text.slice(0, 4096)) || /<!ENTITY/i.test(text.slice(0, 65536))) {
      throw new Error(DAMAGED + ' (' + part + ' holds a document type declaration)');
    }
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    if (!doc.documentElement || doc.getElementsByTagName('parsererror').length) {
      throw new Error(DAMAGED + ' (' + part + ' is not readable XML)');
    }
    return doc;
  }

  const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n';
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

  // An r:id style attribute, whatever prefix the part gives the relationships namespace.
  function relAttr(el, local) {
    if (!el) return null;
    for (const a of Array.from(el.attributes)) {
      if (a.localName === local && a.namespaceURI && /relationships$/.test(a.namespaceURI)) return a.value;
    }
    return null;
  }

  function make(parent, local, attrList) {
    const doc = parent.ownerDocument || parent;
    const host = parent.nodeType === 9 ? parent.documentElement : parent;
    const el = doc.createElementNS(host.namespaceURI, host.prefix ? host.prefix + ':' + local : local);
    for (const [k, v] of Object.entries(attrList || {})) if (v !== null && v !== undefined) el.setAttribute(k, String(v));
    return el;
  }

  // Puts el among parent's children by schema order: before the first sibling that comes later.
  function place(parent, el, order) {
    const rank = order.indexOf(el.localName);
    let before = null;
    for (const n of kids(parent)) {
      const r = order.indexOf(n.localName);
      if (r > rank || (r < 0 && n.localName === 'extLst')) {
        before = n;
        break;
      }
    }
    parent.insertBefore(el, before);
    return el;
  }

  // Replaces every child named local with el (or removes them when el is null), keeping the place.
  function replaceKid(parent, local, el, order) {
    const old = kids(parent, local);
    if (el && old.length) parent.insertBefore(el, old[0]);
    else if (el) place(parent, el, order);
    for (const o of old) parent.removeChild(o);
  }

  function setAttrs(el, list) {
    for (const [k, v] of Object.entries(list)) {
      if (v === null || v === undefined || v === false) el.removeAttribute(k);
      else el.setAttribute(k, String(v));
    }
  }

  // ---- package ----

  const utf8 = new TextDecoder('utf-8');
  const norm = (name) => String(name).replace(/\\/g, '/').replace(/^\/+/, '').toLowerCase();

  function dirOf(part) {
    const i = part.lastIndexOf('/');
    return i < 0 ? '' : part.slice(0, i + 1);
  }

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

  function Pkg(zip) {
    this.zip = zip;
    this.index = new Map();
    this._rels = new Map();
    zip.forEach((name, f) => {
      if (!f.dir) this.index.set(norm(name), name);
    });
  }

  Pkg.open = async function (bytes) {
    let zip;
    try {
      zip = await new JSZip().loadAsync(bytes);
    } catch (e) {
      throw new Error(DAMAGED);
    }
    return new Pkg(zip);
  };

  Pkg.prototype.name = function (p) {
    return this.index.get(norm(p)) || null;
  };

  Pkg.prototype.has = function (p) {
    return this.index.has(norm(p));
  };

  Pkg.prototype.text = async function (p) {
    const name = this.name(p);
    if (!name) return null;
    try {
      // Bytes decoded by the platform: much faster than the library's own decoding for large parts.
      return utf8.decode(await this.zip.file(name).async('uint8array'));
    } catch (e) {
      throw new Error(DAMAGED + ' (' + p + ' cannot be unpacked)');
    }
  };

  Pkg.prototype.xml = async function (p) {
    const t = await this.text(p);
    return t === null ? null : parseXml(t, p);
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

  // Relationships of a part: [{id, type, kind, target, path (resolved), external}]. A missing or
  // unreadable relationships part gives none.
  Pkg.prototype.rels = async function (part) {
    const key = norm(part);
    if (this._rels.has(key)) return this._rels.get(key);
    let list = [];
    let doc = null;
    try {
      doc = await this.xml(relsPath(part));
    } catch (e) {
      doc = null;
    }
    if (doc) {
      list = desc(doc.documentElement, 'Relationship').map((el) => {
        const type = attr(el, 'Type') || '';
        const target = attr(el, 'Target') || '';
        const external = attr(el, 'TargetMode') === 'External';
        return { id: attr(el, 'Id') || '', type, kind: relKind(type), target, external,
          path: external ? null : resolve(part === '' ? '/' : part, target) };
      });
    }
    this._rels.set(key, list);
    return list;
  };

  Pkg.prototype.writeRels = function (part, list) {
    const rows = list.map((r) => '<Relationship Id="' + escAttr(r.id) + '" Type="' + escAttr(r.type) + '" Target="' +
      escAttr(r.target) + '"' + (r.external ? ' TargetMode="External"' : '') + '/>');
    this.put(relsPath(part), DECL + '<Relationships xmlns="' + NS.rels + '">' + rows.join('') + '</Relationships>');
    this._rels.set(norm(part), list);
  };

  const freeRid = (list) => {
    let n = 1;
    while (list.some((r) => r.id === 'rId' + n)) n++;
    return 'rId' + n;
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
    const key = '/' + norm(part);
    const o = t.overrides.find((x) => norm(x.part) === norm(key));
    if (o) o.type = type;
    else t.overrides.push({ part: '/' + part, type });
  };

  Pkg.prototype.dropType = async function (part) {
    const t = await this.types();
    t.overrides = t.overrides.filter((x) => norm(x.part) !== norm(part));
  };

  Pkg.prototype.writeTypes = function () {
    const t = this._types;
    if (!t) return;
    const d = t.defaults.map((x) => '<Default Extension="' + escAttr(x.ext) + '" ContentType="' + escAttr(x.type) + '"/>');
    const o = t.overrides.map((x) => '<Override PartName="' + escAttr(x.part) + '" ContentType="' + escAttr(x.type) + '"/>');
    this.put('[Content_Types].xml', DECL + '<Types xmlns="' + NS.ct + '">' + d.join('') + o.join('') + '</Types>');
  };

  ZQX.ooxml = {
    NS, REL, DAMAGED, DECL, unent, unX, toX, esc, escAttr, attrs, parseXml, toXml, kids, kid, path, desc, attr,
    isTrue, numAttr, relAttr, make, place, replaceKid, setAttrs, resolve, relative, relsPath, relKind, Pkg, freeRid,
  };
  Object.assign(ZQX, { XLSX_MIME, colPx, pxToChars, ptToPx, pxToPt });
})();
