// HTML from outside the page made inert: a stored document, a recovery copy, a Universal page's block.
// Loaded after store.js. Adds to window.ZQ:
//   safeHtml.fragment(html, doc, drop, allow) → a DocumentFragment of doc holding the cleaned content
//   safeHtml.clean(html, allow) → the cleaned content as HTML text
//     drop (optional): a pattern of further element names to remove with everything inside them (a
//     paste drops a word processor's XML islands and its empty-paragraph marks)
//     allow (optional): {classes: [names], attrs: pattern} further class names and attributes an editor's
//     own text form carries (a slide's paragraphs: class "p", data-b, data-lvl, data-bc)
//   safeHtml.CLASSES      the class names a document may carry (picture blocks, page breaks, captions)
// The text is parsed in a document of its own that has no window, so nothing in it runs or loads while it
// is cleaned; what survives is a known set of elements and attributes. Pictures are kept only as data
// addresses of picture types, links only to web and mail addresses, and styles lose every declaration
// that could load something or lift text out of its place.
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};

  // Removed together with everything inside them.
  var DROP = /^(script|style|template|noscript|iframe|frame|frameset|object|embed|applet|param|link|meta|base|title|head|svg|math|canvas|audio|video|source|track|form|input|button|select|textarea|option|datalist|dialog|portal|slot)$/;
  // Kept as they are (with their allowed attributes); any other element is replaced by its children.
  var KEEP = /^(p|br|div|span|b|strong|i|em|u|s|strike|del|ins|sup|sub|font|a|img|ul|ol|li|dl|dt|dd|table|caption|colgroup|col|thead|tbody|tfoot|tr|td|th|hr|h[1-6]|blockquote|pre|code|kbd|samp|tt|var|q|cite|abbr|small|big|mark|figure|figcaption|section|article|header|footer|aside|nav|main|address|center)$/;
  var ATTRS = /^(style|class|href|src|alt|title|width|height|colspan|rowspan|align|valign|face|size|color|start|type|reversed|dir|lang|span|contenteditable)$/;
  var CLASSES = ['keep', 'pb', 'cap'];
  var PICTURE = /^data:image\/(png|jpe?g|gif|bmp|webp|x-ms-bmp);/i;
  var LINK = /^(https?:|mailto:|#)/i;
  // Declarations that could fetch (url, image-set, @import), run (expression, behavior, -moz-binding) or
  // place text over the page (position).
  var UNSAFE_STYLE = /url\s*\(|image-set|image\s*\(|expression\s*\(|javascript:|behavior|binding|@import/i;
  var UNSAFE_PROPERTY = /^(position|behavior|-moz-binding|content|cursor|z-index|inset|top|left|right|bottom)$/i;

  // A style whose every declaration is kept stays as it was written, so a document reads back the same.
  function cleanStyle(text) {
    var decls = String(text).split(';').filter(function (decl) { return /\S/.test(decl); });
    var kept = decls.filter(function (decl) {
      var at = decl.indexOf(':');
      if (at < 0) return false;
      var name = decl.slice(0, at).trim();
      return name && !UNSAFE_PROPERTY.test(name) && !UNSAFE_STYLE.test(decl);
    });
    if (kept.length && kept.length === decls.length) return String(text);
    return kept.map(function (decl) { return decl.trim(); }).join('; ');
  }

  function cleanAttributes(el, tag, allow) {
    var classes = allow && allow.classes ? CLASSES.concat(allow.classes) : CLASSES;
    for (var i = el.attributes.length - 1; i >= 0; i--) {
      var a = el.attributes[i];
      var name = a.name.toLowerCase();
      var keep = ATTRS.test(name) || !!(allow && allow.attrs && allow.attrs.test(name));
      if (keep && name === 'href') keep = tag === 'a' && LINK.test(a.value.trim());
      if (keep && name === 'src') keep = tag === 'img' && PICTURE.test(a.value.trim());
      if (keep && name === 'contenteditable') keep = a.value === 'false';
      if (keep && name === 'class') {
        // Only the document's own classes: a page class would give the text the page's look and place.
        var kept = a.value.split(/\s+/).filter(function (c) { return classes.indexOf(c) >= 0; }).join(' ');
        if (kept) {
          if (kept !== a.value) el.setAttribute('class', kept);
          continue;
        }
        keep = false;
      }
      if (keep && name === 'style') {
        var style = cleanStyle(a.value);
        if (style) {
          if (style !== a.value) el.setAttribute('style', style);
          continue;
        }
        keep = false;
      }
      if (!keep) el.removeAttribute(a.name);
    }
  }

  function unwrap(el) {
    var parent = el.parentNode;
    while (el.firstChild) parent.insertBefore(el.firstChild, el);
    parent.removeChild(el);
  }

  function cleanTree(root, drop, allow) {
    // Elements are collected first: the walk below changes the tree.
    var all = root.querySelectorAll('*');
    for (var i = 0; i < all.length; i++) {
      var el = all[i];
      if (!root.contains(el)) continue;  // inside something already dropped
      var tag = el.localName;
      if (el.namespaceURI !== 'http://www.w3.org/1999/xhtml' || DROP.test(tag) || (drop && drop.test(tag))) {
        el.remove();
        continue;
      }
      if (!KEEP.test(tag)) {
        cleanAttributes(el, tag, allow);
        unwrap(el);
        continue;
      }
      cleanAttributes(el, tag, allow);
      if (tag === 'img' && !el.hasAttribute('src')) el.remove();
    }
    // Comments and processing instructions carry nothing a reader sees.
    var walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_COMMENT | NodeFilter.SHOW_PROCESSING_INSTRUCTION);
    var dead = [];
    while (walker.nextNode()) dead.push(walker.currentNode);
    dead.forEach(function (n) { n.remove(); });
  }

  function parse(html, drop, allow) {
    var inert = document.implementation.createHTMLDocument('');
    inert.body.innerHTML = html == null ? '' : String(html);
    cleanTree(inert.body, drop, allow);
    return inert.body;
  }

  function fragment(html, doc, drop, allow) {
    var body = parse(html, drop, allow);
    var target = doc || document;
    var out = target.createDocumentFragment();
    for (var n = body.firstChild; n; n = n.nextSibling) out.appendChild(target.importNode(n, true));
    return out;
  }

  function clean(html, allow) {
    return parse(html, null, allow).innerHTML;
  }

  ZQ.safeHtml = { fragment: fragment, clean: clean, CLASSES: CLASSES };
})();
