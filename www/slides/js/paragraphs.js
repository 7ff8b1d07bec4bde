// The text form of slide boxes: a flat list of paragraphs (div class "p") holding inline runs. Rewrites any
// text container into that form, marks paragraphs for drawing (empty ones, and ones ending in a line
// break), and keeps the cleaned, drawable form of every text it has seen. Stored text is cleaned before it
// is drawn: nothing in it runs, loads or leaves its box.
// Loaded after slides.js, store.js and ../js/safehtml.js. Adds to window.ZQSlides:
//   normalizeContent(container)    rewrites a container's children into paragraphs
//   markParagraphs(container)      sets the "mt" and "tbr" marks (and the holder after a final break)
//   unmarkParagraphs(container)    takes them off again, for typing
//   isEmptyText(container)         no text at all (zero-width spaces and white space ignored)
//   textNode(html) → a fragment of the cleaned, paragraph-form, marked text, ready to draw
(function () {
  'use strict';
  var S = window.ZQSlides;
  var ZQ = window.ZQ;
  var INLINE = /^(span|b|strong|i|em|u|font|br|a|sub|sup|s|strike|mark|code|small|big)$/;
  var COPIED_ATTRS = ['data-b', 'data-lvl', 'data-bc'];
  var COPIED_STYLES = ['text-align', 'margin-top', 'margin-bottom'];
  var ALLOW = { classes: ['p'], attrs: /^data-(b|lvl|bc)$/ };
  var HOLDER = 'zw';
  var CACHE_LIMIT = 4000;
  var cache = new Map();

  function isInline(n) {
    return n.nodeType === 3 || (n.nodeType === 1 && INLINE.test(n.localName));
  }

  function hasBlockChild(el) {
    for (var c = el.firstElementChild; c; c = c.nextElementSibling) if (!INLINE.test(c.localName)) return true;
    return false;
  }

  function makeParagraph(doc, source) {
    var p = doc.createElement('div');
    p.className = 'p';
    if (!source) return p;
    COPIED_ATTRS.forEach(function (a) {
      if (source.hasAttribute(a)) p.setAttribute(a, source.getAttribute(a));
    });
    COPIED_STYLES.forEach(function (k) {
      var v = source.style ? source.style.getPropertyValue(k) : '';
      if (v) p.style.setProperty(k, v);
    });
    return p;
  }

  // White space between blocks (the line breaks of written-out HTML) makes no paragraph.
  function isLayoutSpace(n) {
    return n.nodeType === 3 && /^[ \t\r\n]*$/.test(n.data) && /[\r\n]/.test(n.data);
  }

  function normalizeContent(container) {
    var doc = container.ownerDocument;
    var out = [];
    var current = null;

    function walk(parent, context) {
      var kids = Array.prototype.slice.call(parent.childNodes);
      kids.forEach(function (n) {
        if (isInline(n)) {
          if (!current && isLayoutSpace(n)) return;
          if (!current) {
            current = makeParagraph(doc, context);
            out.push(current);
          }
          current.appendChild(n);
        } else if (n.nodeType === 1) {
          if (hasBlockChild(n)) {
            current = null;
            walk(n, n.classList.contains('p') ? n : context);
            current = null;
          } else {
            var p = makeParagraph(doc, n.classList.contains('p') ? n : (context || n));
            if (n.localName === 'li') p.setAttribute('data-b', n.parentNode && n.parentNode.localName === 'ol' ? 'n' : '1');
            while (n.firstChild) p.appendChild(n.firstChild);
            out.push(p);
            current = null;
          }
        }
      });
    }

    walk(container, null);
    if (!out.length) out.push(makeParagraph(doc, null));
    out.forEach(function (p) {
      if (!p.firstChild) p.appendChild(doc.createElement('br'));
    });
    container.replaceChildren.apply(container, out);
    return container;
  }

  function visibleText(node) {
    return node.textContent.replace(/\u200b/g, '');
  }

  function isEmptyText(container) {
    return !visibleText(container).trim();
  }

  // The visible leaves of a paragraph in order: text (zero-width spaces aside), breaks and pictures.
  function visibleLeaves(p) {
    var leaves = [];
    var walker = p.ownerDocument.createTreeWalker(p, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    while (walker.nextNode()) {
      var n = walker.currentNode;
      if (n.nodeType === 3) {
        if (n.data.replace(/\u200b/g, '')) leaves.push(n);
      } else if (n.localName === 'br' || n.localName === 'img') {
        leaves.push(n);
      }
    }
    return leaves;
  }

  // A break that ends a paragraph after something else draws no line of its own; the holder after it
  // keeps that last line's height.
  function markParagraphs(container) {
    var doc = container.ownerDocument;
    Array.prototype.forEach.call(container.children, function (p) {
      var empty = !visibleText(p) && !p.querySelector('img');
      p.classList.toggle('mt', empty);
      var leaves = visibleLeaves(p);
      var last = leaves[leaves.length - 1];
      var trailing = leaves.length > 1 && last.nodeType === 1 && last.localName === 'br';
      p.classList.toggle('tbr', trailing);
      if (trailing) {
        var holder = doc.createElement('span');
        holder.className = HOLDER;
        holder.textContent = '\u200b';
        last.parentNode.insertBefore(holder, last.nextSibling);
      }
    });
    return container;
  }

  function unmarkParagraphs(container) {
    Array.prototype.forEach.call(container.querySelectorAll('span.' + HOLDER), function (h) { h.remove(); });
    Array.prototype.forEach.call(container.children, function (p) {
      p.classList.remove('mt', 'tbr');
    });
    return container;
  }

  function prepared(html) {
    var doc = document.implementation.createHTMLDocument('');
    var box = doc.createElement('div');
    box.appendChild(ZQ.safeHtml.fragment(html, doc, null, ALLOW));
    markParagraphs(normalizeContent(box));
    var t = document.createElement('template');
    t.content.appendChild(document.importNode(box, true));
    return t;
  }

  // The cleaned form of one stored text, worked out once: many slides and every thumbnail show the same.
  function textNode(html) {
    var key = String(html == null ? '' : html);
    var t = cache.get(key);
    if (!t) {
      if (cache.size >= CACHE_LIMIT) cache.clear();
      t = prepared(key);
      cache.set(key, t);
    }
    var frag = document.createDocumentFragment();
    var box = t.content.firstChild;
    for (var n = box.firstChild; n; n = n.nextSibling) frag.appendChild(n.cloneNode(true));
    return frag;
  }

  Object.assign(S, {
    normalizeContent: normalizeContent,
    markParagraphs: markParagraphs,
    unmarkParagraphs: unmarkParagraphs,
    isEmptyText: isEmptyText,
    textNode: textNode,
  });
})();
