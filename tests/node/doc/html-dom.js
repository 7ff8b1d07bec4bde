'use strict';
// The part of the platform's HTML parsing that the document writer uses, for running it in node:
// DOMParser.parseFromString(text, 'text/html') gives a document whose body holds elements (upper-case
// nodeName, attributes, childNodes) and texts. It follows the browser where the editor's HTML needs it:
// void elements, raw-text elements, character references, the head kept out of the body, and the end tags a browser implies (a p
// closed by a block, an li by the next li, cells and rows by the next cell or row).
// XML types are handed to the XML DOM of ../xlsx/dom.js.
const xml = require('../xlsx/dom.js');

const VOID = new Set(['AREA', 'BASE', 'BR', 'COL', 'EMBED', 'HR', 'IMG', 'INPUT', 'LINK', 'META', 'SOURCE', 'TRACK', 'WBR']);
const RAW = new Set(['SCRIPT', 'STYLE', 'TEXTAREA', 'TITLE']);
const CLOSES_P = new Set(['P', 'DIV', 'UL', 'OL', 'TABLE', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HR', 'BLOCKQUOTE', 'PRE', 'LI']);
const IGNORED = new Set(['HTML', 'HEAD', 'BODY']);
const NAMED = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

class Node {
  constructor(type, name) {
    this.nodeType = type;
    this.nodeName = name;
    this.childNodes = [];
    this.parentNode = null;
  }

  appendChild(n) {
    n.parentNode = this;
    n.ownerDocument = this.ownerDocument;
    this.childNodes.push(n);
    return n;
  }

  removeChild(n) {
    this.childNodes.splice(this.childNodes.indexOf(n), 1);
    n.parentNode = null;
    return n;
  }

  replaceChild(n, old) {
    this.childNodes[this.childNodes.indexOf(old)] = n;
    n.parentNode = this;
    old.parentNode = null;
    return old;
  }

  get textContent() {
    return this.nodeType === 3 ? this.data : this.childNodes.map((n) => n.textContent).join('');
  }
}

class Element extends Node {
  constructor(name, attrs) {
    super(1, name);
    this.attrs = attrs;
  }

  get tagName() { return this.nodeName; }
  get attributes() { return Object.keys(this.attrs).map((name) => ({ name, value: this.attrs[name] })); }
  getAttribute(name) { return Object.prototype.hasOwnProperty.call(this.attrs, name.toLowerCase()) ? this.attrs[name.toLowerCase()] : null; }
  hasAttribute(name) { return this.getAttribute(name) !== null; }
  setAttribute(name, value) { this.attrs[name.toLowerCase()] = String(value); }
  removeAttribute(name) { delete this.attrs[name.toLowerCase()]; }

  get innerHTML() {
    const out = [];
    for (const n of this.childNodes) serialize(n, RAW.has(this.nodeName), out);
    return out.join('');
  }
}

// As a browser serialises: no-break spaces as &nbsp;, void elements without end tags, raw text as it is.
const escText = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;');
const escAttr = (s) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\u00a0/g, '&nbsp;');

// Into one list of pieces, so a deep tree is written in one pass.
function serialize(n, raw, out) {
  if (n.nodeType === 3) {
    out.push(raw ? n.data : escText(n.data));
    return;
  }
  const name = n.nodeName.toLowerCase();
  out.push('<' + name + n.attributes.map((a) => ' ' + a.name + '="' + escAttr(a.value) + '"').join('') + '>');
  if (VOID.has(n.nodeName)) return;
  for (const c of n.childNodes) serialize(c, RAW.has(n.nodeName), out);
  out.push('</' + name + '>');
}

// What a parsed document offers for making new nodes.
const ownerDocument = {
  createElement: (name) => Object.assign(new Element(name.toUpperCase(), {}), { ownerDocument }),
  createTextNode: (data) => Object.assign(text(data), { ownerDocument }),
};

function text(data) {
  const n = new Node(3, '#text');
  n.data = data;
  return n;
}

const decode = (s) => s.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);/gi, (m, e) => {
  if (e[0] !== '#') return NAMED[e.toLowerCase()] !== undefined ? NAMED[e.toLowerCase()] : m;
  return String.fromCodePoint(e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
});

const MAX_DEPTH = 511;

function parseHtml(src) {
  const body = new Element('BODY', {});
  body.ownerDocument = ownerDocument;
  const stack = [body];
  const top = () => stack[stack.length - 1];
  const closeTo = (pred, stopAt) => {
    for (let i = stack.length - 1; i > 0; i--) {
      if (stopAt && stopAt.has(stack[i].nodeName)) return;
      if (pred(stack[i])) {
        stack.length = i;
        return;
      }
    }
  };
  const TAG = /<(\/?)([a-zA-Z][\w-]*)((?:\s+[^\s=/>]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+))?)*)\s*\/?>/y;
  let i = 0;
  while (i < src.length) {
    const lt = src.indexOf('<', i);
    const end = lt < 0 ? src.length : lt;
    if (end > i) top().appendChild(text(decode(src.slice(i, end))));
    if (lt < 0) break;
    if (src.startsWith('<!--', lt)) {
      const close = src.indexOf('-->', lt + 4);
      i = close < 0 ? src.length : close + 3;
      continue;
    }
    if (src[lt + 1] === '!' || src[lt + 1] === '?') {
      i = src.indexOf('>', lt) + 1 || src.length;
      continue;
    }
    TAG.lastIndex = lt;
    const m = TAG.exec(src);
    if (!m) {
      top().appendChild(text('<'));
      i = lt + 1;
      continue;
    }
    i = TAG.lastIndex;
    const name = m[2].toUpperCase();
    if (name === 'HEAD' && !m[1]) {
      // The head's elements are not part of the body.
      const close = src.toLowerCase().indexOf('</head', i);
      i = close < 0 ? i : src.indexOf('>', close) + 1;
      continue;
    }
    if (IGNORED.has(name)) continue;
    if (m[1]) {
      closeTo((el) => el.nodeName === name);
      continue;
    }
    const attrs = {};
    const ATTR = /([^\s=/>]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?/g;
    let a;
    while ((a = ATTR.exec(m[3]))) {
      const key = a[1].toLowerCase();
      if (!(key in attrs)) attrs[key] = decode(a[2] !== undefined ? a[2] : a[3] !== undefined ? a[3] : a[4] !== undefined ? a[4] : '');
    }
    if (CLOSES_P.has(name)) closeTo((el) => el.nodeName === 'P', new Set(['TD', 'TH', 'LI', 'BLOCKQUOTE', 'DIV']));
    if (name === 'LI') closeTo((el) => el.nodeName === 'LI', new Set(['UL', 'OL']));
    if (name === 'TD' || name === 'TH') closeTo((el) => el.nodeName === 'TD' || el.nodeName === 'TH', new Set(['TR', 'TABLE']));
    if (name === 'TR') closeTo((el) => el.nodeName === 'TR', new Set(['TABLE']));
    const el = top().appendChild(new Element(name, attrs));
    if (VOID.has(name)) continue;
    if (RAW.has(name)) {
      // Found from here on, without lower-casing the whole text for every raw element.
      const closing = new RegExp('</' + name, 'ig');
      closing.lastIndex = i;
      const found = closing.exec(src);
      const close = found ? found.index : -1;
      const stop = close < 0 ? src.length : close;
      el.appendChild(text(name === 'TEXTAREA' || name === 'TITLE' ? decode(src.slice(i, stop)) : src.slice(i, stop)));
      i = close < 0 ? src.length : src.indexOf('>', close) + 1;
      continue;
    }
    // The web view's HTML parser nests no deeper than this: deeper elements become children of the last one.
    if (stack.length < MAX_DEPTH) stack.push(el);
  }
  return body;
}

class DOMParser {
  parseFromString(src, type) {
    if (type !== 'text/html') return new xml.DOMParser().parseFromString(src, type);
    const body = parseHtml(String(src));
    return { body, documentElement: body };
  }
}

function install() {
  xml.install();
  globalThis.DOMParser = DOMParser;
}

module.exports = { install, parseHtml };
