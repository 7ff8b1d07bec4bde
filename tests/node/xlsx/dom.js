'use strict';
// The part of the web platform's XML DOM that the file readers and writers use, for running them in node:
// DOMParser (application/xml, a <parsererror> document on malformed input, no DTDs), XMLSerializer, and
// elements, texts, comments, CDATA and processing instructions with namespaces.
// It follows the browser's behaviour where the readers depend on it: qualified names, localName and
// namespaceURI from the in-scope declarations, xmlns attributes as ordinary attributes, attribute order
// kept, and namespace declarations added on serializing an element whose namespace is not in scope.

const XMLNS = 'http://www.w3.org/2000/xmlns/';
const XML_NS = 'http://www.w3.org/XML/1998/namespace';

class Node {
  constructor(type, doc) {
    this.nodeType = type;
    this.ownerDocument = doc;
    this.parentNode = null;
    this.childNodes = [];
  }

  get firstChild() { return this.childNodes[0] || null; }
  get lastChild() { return this.childNodes[this.childNodes.length - 1] || null; }
  get children() { return this.childNodes.filter((n) => n.nodeType === 1); }
  get firstElementChild() { return this.childNodes.find((n) => n.nodeType === 1) || null; }
  get lastElementChild() { return this.children.pop() || null; }
  get childElementCount() { return this.children.length; }

  get nextSibling() {
    const p = this.parentNode;
    if (!p) return null;
    return p.childNodes[p.childNodes.indexOf(this) + 1] || null;
  }

  get previousSibling() {
    const p = this.parentNode;
    if (!p) return null;
    return p.childNodes[p.childNodes.indexOf(this) - 1] || null;
  }

  get nextElementSibling() {
    let n = this.nextSibling;
    while (n && n.nodeType !== 1) n = n.nextSibling;
    return n;
  }

  get previousElementSibling() {
    let n = this.previousSibling;
    while (n && n.nodeType !== 1) n = n.previousSibling;
    return n;
  }

  get textContent() {
    if (this.nodeType === 3 || this.nodeType === 4 || this.nodeType === 8 || this.nodeType === 7) return this.data;
    return this.childNodes.filter((n) => n.nodeType !== 8 && n.nodeType !== 7).map((n) => n.textContent).join('');
  }

  set textContent(v) {
    if (this.nodeType === 3 || this.nodeType === 4 || this.nodeType === 8) {
      this.data = String(v);
      return;
    }
    for (const n of this.childNodes) n.parentNode = null;
    this.childNodes = [];
    if (v !== '' && v != null) this.appendChild(this.ownerDocument.createTextNode(String(v)));
  }

  get nodeValue() { return this.nodeType === 1 || this.nodeType === 9 ? null : this.data; }

  appendChild(n) { return this.insertBefore(n, null); }

  insertBefore(n, ref) {
    if (n.parentNode) n.parentNode.removeChild(n);
    const i = ref ? this.childNodes.indexOf(ref) : this.childNodes.length;
    if (i < 0) throw new Error('NotFoundError: the reference node is not a child');
    this.childNodes.splice(i, 0, n);
    n.parentNode = this;
    return n;
  }

  removeChild(n) {
    const i = this.childNodes.indexOf(n);
    if (i < 0) throw new Error('NotFoundError: not a child');
    this.childNodes.splice(i, 1);
    n.parentNode = null;
    return n;
  }

  replaceChild(n, old) {
    this.insertBefore(n, old);
    return this.removeChild(old);
  }

  remove() {
    if (this.parentNode) this.parentNode.removeChild(this);
  }

  getElementsByTagName(qname) {
    const out = [];
    walk(this, (el) => qname === '*' || el.nodeName === qname, out);
    return out;
  }

  getElementsByTagNameNS(ns, local) {
    const out = [];
    walk(this, (el) => (ns === '*' || el.namespaceURI === ns) && (local === '*' || el.localName === local), out);
    return out;
  }
}

function walk(node, test, out) {
  for (const n of node.childNodes) {
    if (n.nodeType !== 1) continue;
    if (test(n)) out.push(n);
    walk(n, test, out);
  }
}

class CharNode extends Node {
  constructor(type, doc, data, target) {
    super(type, doc);
    this.data = data;
    if (target !== undefined) this.target = target;
  }

  get nodeName() {
    return { 3: '#text', 4: '#cdata-section', 8: '#comment', 7: this.target }[this.nodeType];
  }

  cloneNode() { return new CharNode(this.nodeType, this.ownerDocument, this.data, this.target); }
}

function splitName(qname) {
  const i = qname.indexOf(':');
  return i < 0 ? [null, qname] : [qname.slice(0, i), qname.slice(i + 1)];
}

class Attr {
  constructor(qname, value, ns) {
    this.name = qname;
    [this.prefix, this.localName] = splitName(qname);
    this.namespaceURI = ns;
    this.value = value;
  }

  get nodeValue() { return this.value; }
}

class Element extends Node {
  constructor(doc, ns, qname) {
    super(1, doc);
    this.namespaceURI = ns || null;
    this.nodeName = qname;
    [this.prefix, this.localName] = splitName(qname);
    this.attributes = [];
  }

  get tagName() { return this.nodeName; }

  getAttributeNode(qname) { return this.attributes.find((a) => a.name === qname) || null; }

  getAttribute(qname) {
    const a = this.getAttributeNode(qname);
    return a ? a.value : null;
  }

  hasAttribute(qname) { return !!this.getAttributeNode(qname); }

  setAttribute(qname, value) {
    const a = this.getAttributeNode(qname);
    if (a) a.value = String(value);
    else this.attributes.push(new Attr(qname, String(value), qname === 'xmlns' || qname.startsWith('xmlns:') ? XMLNS : null));
  }

  removeAttribute(qname) {
    this.attributes = this.attributes.filter((a) => a.name !== qname);
  }

  getAttributeNS(ns, local) {
    const a = this.attributes.find((x) => (x.namespaceURI || null) === (ns || null) && x.localName === local);
    return a ? a.value : null;
  }

  setAttributeNS(ns, qname, value) {
    const [, local] = splitName(qname);
    const a = this.attributes.find((x) => (x.namespaceURI || null) === (ns || null) && x.localName === local);
    if (a) a.value = String(value);
    else this.attributes.push(new Attr(qname, String(value), ns || null));
  }

  removeAttributeNS(ns, local) {
    this.attributes = this.attributes.filter((x) => !((x.namespaceURI || null) === (ns || null) && x.localName === local));
  }

  cloneNode(deep) {
    const el = new Element(this.ownerDocument, this.namespaceURI, this.nodeName);
    el.attributes = this.attributes.map((a) => new Attr(a.name, a.value, a.namespaceURI));
    if (deep) for (const n of this.childNodes) el.appendChild(n.cloneNode(true));
    return el;
  }
}

class Document extends Node {
  constructor() {
    super(9, null);
    this.ownerDocument = null;
  }

  get documentElement() { return this.firstElementChild; }
  get nodeName() { return '#document'; }
  createElementNS(ns, qname) { return new Element(this, ns, qname); }
  createElement(qname) { return new Element(this, null, qname); }
  createTextNode(data) { return new CharNode(3, this, String(data)); }
  createComment(data) { return new CharNode(8, this, String(data)); }
  createCDATASection(data) { return new CharNode(4, this, String(data)); }
}

// ---- parsing ----

const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

function decode(text) {
  return text.replace(/&([^;&]*);?/g, (m, name) => {
    if (m[m.length - 1] !== ';') throw new Error('bad entity');
    if (ENTITIES[name]) return ENTITIES[name];
    const num = /^#x([0-9a-fA-F]+)$/.exec(name) || /^#([0-9]+)$/.exec(name);
    if (!num) throw new Error('undefined entity &' + name + ';');
    return String.fromCodePoint(parseInt(num[1], num[0][1] === 'x' ? 16 : 10));
  });
}

const NAME = '[A-Za-z_\\u00C0-\\uFFFF][\\w.\\-:\\u00B7-\\uFFFF]*';
const ATTR_RE = new RegExp('\\s+(' + NAME + ')\\s*=\\s*(?:"([^"<]*)"|\'([^\'<]*)\')', 'y');
const START_RE = new RegExp('<(' + NAME + ')', 'y');

const MAX_DEPTH = 5000;

function parse(text) {
  const doc = new Document();
  const stack = [doc];
  const scopes = [{ xml: XML_NS }];
  let i = 0;
  let sawRoot = false;
  const top = () => stack[stack.length - 1];
  const addText = (s) => {
    if (stack.length === 1) {
      if (/\S/.test(s)) throw new Error('text outside the root element');
      return;
    }
    top().appendChild(doc.createTextNode(decode(s)));
  };
  if (text.charCodeAt(0) === 0xfeff) i = 1;
  while (i < text.length) {
    const lt = text.indexOf('<', i);
    if (lt < 0) {
      addText(text.slice(i));
      break;
    }
    if (lt > i) addText(text.slice(i, lt));
    if (text.startsWith('<!--', lt)) {
      const end = text.indexOf('-->', lt + 4);
      if (end < 0) throw new Error('unclosed comment');
      top().appendChild(doc.createComment(text.slice(lt + 4, end)));
      i = end + 3;
    } else if (text.startsWith('<![CDATA[', lt)) {
      const end = text.indexOf(']]>', lt + 9);
      if (end < 0 || stack.length === 1) throw new Error('bad CDATA');
      top().appendChild(doc.createCDATASection(text.slice(lt + 9, end)));
      i = end + 3;
    } else if (text.startsWith('<?', lt)) {
      const end = text.indexOf('?>', lt + 2);
      if (end < 0) throw new Error('unclosed processing instruction');
      const body = text.slice(lt + 2, end);
      const target = /^\S+/.exec(body)[0];
      if (target.toLowerCase() !== 'xml') top().appendChild(new CharNode(7, doc, body.slice(target.length).trim(), target));
      else if (lt !== (text.charCodeAt(0) === 0xfeff ? 1 : 0)) throw new Error('misplaced XML declaration');
      i = end + 2;
    } else if (text.startsWith('<!', lt)) {
      throw new Error('document type declarations are not read');
    } else if (text[lt + 1] === '/') {
      const end = text.indexOf('>', lt);
      const name = text.slice(lt + 2, end).trim();
      const el = top();
      if (end < 0 || stack.length === 1 || el.nodeName !== name) throw new Error('mismatched end tag </' + name + '>');
      stack.pop();
      scopes.pop();
      i = end + 1;
    } else {
      START_RE.lastIndex = lt;
      const m = START_RE.exec(text);
      if (!m) throw new Error('bad start tag');
      if (stack.length === 1 && sawRoot) throw new Error('a second root element');
      let j = START_RE.lastIndex;
      const attrs = [];
      for (;;) {
        ATTR_RE.lastIndex = j;
        const a = ATTR_RE.exec(text);
        if (!a) break;
        if (attrs.some((x) => x[0] === a[1])) throw new Error('repeated attribute ' + a[1]);
        attrs.push([a[1], decode(a[2] !== undefined ? a[2] : a[3])]);
        j = ATTR_RE.lastIndex;
      }
      while (/\s/.test(text[j])) j++;
      const selfClose = text[j] === '/';
      if (selfClose) j++;
      if (text[j] !== '>') throw new Error('bad start tag <' + m[1]);
      const scope = Object.create(scopes[scopes.length - 1]);
      for (const [name, value] of attrs) {
        if (name === 'xmlns') scope[''] = value;
        else if (name.startsWith('xmlns:')) scope[name.slice(6)] = value;
      }
      const [prefix] = splitName(m[1]);
      const ns = prefix ? scope[prefix] : scope[''] || null;
      if (prefix && ns === undefined) throw new Error('undeclared prefix ' + prefix);
      const el = new Element(doc, ns, m[1]);
      for (const [name, value] of attrs) {
        const [p] = splitName(name);
        let ans = null;
        if (name === 'xmlns' || p === 'xmlns') ans = XMLNS;
        else if (p) {
          ans = scope[p];
          if (ans === undefined) throw new Error('undeclared prefix ' + p);
        }
        el.attributes.push(new Attr(name, value, ans));
      }
      top().appendChild(el);
      sawRoot = true;
      if (!selfClose) {
        // The web view's XML parser refuses elements nested deeper than this, as a malformed document.
        if (stack.length > MAX_DEPTH) throw new Error('Excessive depth in document: ' + MAX_DEPTH);
        stack.push(el);
        scopes.push(scope);
      }
      i = j + 1;
    }
  }
  if (stack.length !== 1 || !sawRoot) throw new Error('unclosed element or no root');
  return doc;
}

class DOMParser {
  parseFromString(text, type) {
    if (!/xml/.test(type)) throw new Error('only XML is parsed here');
    try {
      return parse(String(text));
    } catch (e) {
      const doc = new Document();
      const el = doc.createElementNS('http://www.w3.org/1999/xhtml', 'parsererror');
      el.appendChild(doc.createTextNode(e.message));
      doc.appendChild(el);
      return doc;
    }
  }
}

// ---- serializing ----

const escText = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const escAttr = (s) => escText(s).replace(/"/g, '&quot;').replace(/\t/g, '&#9;').replace(/\n/g, '&#10;').replace(/\r/g, '&#13;');

function serialize(node, scope, out) {
  switch (node.nodeType) {
    case 9:
      for (const n of node.childNodes) serialize(n, scope, out);
      return;
    case 3: out.push(escText(node.data)); return;
    case 4: out.push('<![CDATA[' + node.data + ']]>'); return;
    case 8: out.push('<!--' + node.data + '-->'); return;
    case 7: out.push('<?' + node.target + (node.data ? ' ' + node.data : '') + '?>'); return;
    default: break;
  }
  const inner = Object.create(scope);
  for (const a of node.attributes) {
    if (a.name === 'xmlns') inner[''] = a.value;
    else if (a.prefix === 'xmlns') inner[a.localName] = a.value;
  }
  const extra = [];
  const want = node.namespaceURI || '';
  const key = node.prefix || '';
  if ((inner[key] || '') !== want) {
    extra.push(key ? ' xmlns:' + key + '="' + escAttr(want) + '"' : ' xmlns="' + escAttr(want) + '"');
    inner[key] = want;
  }
  for (const a of node.attributes) {
    if (a.prefix && a.prefix !== 'xmlns' && a.prefix !== 'xml' && inner[a.prefix] !== a.namespaceURI) {
      extra.push(' xmlns:' + a.prefix + '="' + escAttr(a.namespaceURI || '') + '"');
      inner[a.prefix] = a.namespaceURI;
    }
  }
  out.push('<' + node.nodeName);
  for (const a of node.attributes) out.push(' ' + a.name + '="' + escAttr(a.value) + '"');
  out.push(...extra);
  if (!node.childNodes.length) {
    out.push('/>');
    return;
  }
  out.push('>');
  for (const n of node.childNodes) serialize(n, inner, out);
  out.push('</' + node.nodeName + '>');
}

class XMLSerializer {
  serializeToString(node) {
    const out = [];
    serialize(node, { xml: XML_NS, '': '' }, out);
    return out.join('');
  }
}

function install() {
  globalThis.DOMParser = DOMParser;
  globalThis.XMLSerializer = XMLSerializer;
}

module.exports = { DOMParser, XMLSerializer, install };
