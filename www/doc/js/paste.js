// Paste and drop in the document. Every paste is taken over: pictures alone become picture blocks, HTML
// from word processors and web pages is cut down to simple formatting (paragraphs, bold, italic,
// underline, lists, tables, alignment, embedded pictures), anything else goes in as plain text. The
// outside HTML is first made inert by ZQ.safeHtml and then rebuilt from a short list of elements and
// styles, so nothing in a paste can run, load or hide. Loaded after blocks.js. Adds to ZQ.docEd:
//   cleanPaste(html) → the HTML to insert ('' when nothing is left)
//   pasting(env, pictures) → {plainNext()}   takes over paste and drop on env.ed
//     env {ed, sel, changed}; pictures.insertFiles(files) inserts picture files one after the other
//     plainNext(): the next paste (Ctrl+Shift+V) goes in as plain text
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;
  var PLAIN_WINDOW_MS = 1000;
  var MAX_PICTURE_PT = 450;
  var PT_PER = { pt: 1, px: 0.75, 'in': 72, cm: 72 / 2.54, mm: 72 / 25.4 };

  // Removed with their content: besides all that ZQ.safeHtml removes anyway, a word processor's XML
  // islands and its marks of empty paragraphs.
  var DROP = /^(xml|o:p|title|style|script|meta|link)$/;
  var MAP = {
    p: 'p', div: 'p', h1: 'p', h2: 'p', h3: 'p', h4: 'p', h5: 'p', h6: 'p',
    br: 'br', b: 'b', strong: 'b', i: 'i', em: 'i', u: 'u', s: 's', strike: 's',
    sub: 'sub', sup: 'sup', ul: 'ul', ol: 'ol', li: 'li', table: 'table', tbody: 'tbody', thead: 'tbody',
    tr: 'tr', td: 'td', th: 'td', span: 'span',
  };
  var INLINE = /^(b|i|u|s|sub|sup|span)$/;
  var BLOCKS = /^(p|ul|ol|table|li|tbody|tr|td)$/;
  var OWN_BLOCK = /^(p|ul|ol|table)$/;
  var PICTURE = /^data:image\/(png|jpeg|jpg|gif);base64,/i;

  function lengthPt(text) {
    var m = /^\s*([\d.]+)\s*(pt|px|in|cm|mm)?\s*$/i.exec(text || '');
    if (!m) return null;
    var v = parseFloat(m[1]);
    return v * PT_PER[(m[2] || 'px').toLowerCase()];
  }

  function picture(src, out) {
    var url = (src.getAttribute('src') || '').trim();
    if (!PICTURE.test(url)) return null;
    var img = out.createElement('img');
    img.setAttribute('src', url);
    img.setAttribute('alt', '');
    var width = lengthPt(src.style.width);
    if (width == null && src.hasAttribute('width')) width = lengthPt(src.getAttribute('width'));
    if (width) img.style.width = Math.round(Math.min(width, MAX_PICTURE_PT)) + 'pt';
    return img;
  }

  // Bold, italic and underline are all a span keeps.
  function spanStyle(src, el) {
    var weight = src.style.fontWeight;
    if (weight === 'bold' || weight === 'bolder' || (Number(weight) >= 600 && Number(weight) <= 900)) el.style.fontWeight = 'bold';
    if (src.style.fontStyle === 'italic') el.style.fontStyle = 'italic';
    var deco = src.style.textDecorationLine || src.style.textDecoration || '';
    if (/underline/.test(deco)) el.style.textDecoration = 'underline';
  }

  function alignment(src) {
    var a = (src.style.textAlign || src.getAttribute('align') || '').toLowerCase();
    return /^(center|right|justify)$/.test(a) ? a : '';
  }

  // A bold or italic element whose own style says otherwise (a web page's wrapper around everything) is
  // no formatting.
  function cancelled(src, tag) {
    if (tag === 'b' || tag === 'strong') {
      var w = src.style.fontWeight;
      return w === 'normal' || (Number(w) > 0 && Number(w) < 600);
    }
    if (tag === 'i' || tag === 'em') return src.style.fontStyle === 'normal';
    return false;
  }

  function holdsBlock(el) {
    for (var n = el.firstChild; n; n = n.nextSibling) if (n.nodeType === 1 && BLOCKS.test(n.localName)) return true;
    return false;
  }

  function moveChildren(from, to) {
    while (from.firstChild) to.appendChild(from.firstChild);
  }

  // Content of a block that holds blocks itself: the blocks stand on their own, the runs of other content
  // between them become paragraphs.
  function liftBlocks(el, out, align) {
    var doc = out.ownerDocument || out;
    var run = null;
    while (el.firstChild) {
      var n = el.firstChild;
      if (n.nodeType === 1 && OWN_BLOCK.test(n.localName)) {
        run = null;
        out.appendChild(n);
      } else if (n.nodeType === 3 && !/\S/.test(n.data) && !run) {
        el.removeChild(n);
      } else {
        if (!run) {
          run = doc.createElement('p');
          if (align) run.style.textAlign = align;
          out.appendChild(run);
        }
        run.appendChild(n);
      }
    }
  }

  // A cell holds blocks, at least one empty paragraph.
  function fillCell(td) {
    var doc = td.ownerDocument;
    if (!/\S/.test(td.textContent) && !td.querySelector('img')) {
      td.innerHTML = '<p><br></p>';
      return;
    }
    var kids = doc.createElement('div');
    moveChildren(td, kids);
    liftBlocks(kids, td, '');
  }

  // A list item holds its text itself (and its sub-lists): paragraphs in it give way to their content,
  // a line break between one and what came before it, and the first one's alignment goes to the item.
  function openParagraphs(li) {
    Array.prototype.slice.call(li.children).forEach(function (p) {
      if (p.localName !== 'p') return;
      if (p.style.textAlign && !li.style.textAlign && !p.previousElementSibling) li.style.textAlign = p.style.textAlign;
      var before = p.previousSibling;
      if (before && (before.nodeType === 1 || /\S/.test(before.data))) li.insertBefore(li.ownerDocument.createElement('br'), p);
      while (p.firstChild) li.insertBefore(p.firstChild, p);
      li.removeChild(p);
    });
  }

  function cleanChildren(src, out) {
    for (var n = src.firstChild; n; n = n.nextSibling) cleanNode(n, out);
  }

  function cleanNode(src, out) {
    var doc = out.ownerDocument || out;
    if (src.nodeType === 3) {
      out.appendChild(doc.createTextNode(src.data.replace(/[ \t\r\n]+/g, ' ')));
      return;
    }
    if (src.nodeType !== 1) return;
    var tag = src.localName;
    if (tag === 'img') {
      var img = picture(src, doc);
      if (img) out.appendChild(img);
      return;
    }
    var name = MAP[tag];
    if (!name || cancelled(src, tag)) {
      cleanChildren(src, out);
      return;
    }
    var el = doc.createElement(name);
    cleanChildren(src, el);
    if (name === 'span') spanStyle(src, el);
    if (name === 'td') {
      var span = parseInt(src.getAttribute('colspan'), 10);
      if (span > 1) el.setAttribute('colspan', String(span));
      fillCell(el);
    }
    var align = name === 'p' ? alignment(src) : '';
    if (align) el.style.textAlign = align;
    // An element that would end up around blocks it cannot hold gives way to its content.
    if ((name === 'span' && !el.hasAttribute('style')) || (INLINE.test(name) && holdsBlock(el))) {
      moveChildren(el, out);
      return;
    }
    if (name === 'p' && holdsBlock(el)) {
      liftBlocks(el, out, align);
      return;
    }
    if (name === 'li') openParagraphs(el);
    out.appendChild(el);
  }

  // The source's line breaks and indentation were laid out for a page that folds white space; the
  // document keeps every space it holds, so the folding happens here: between blocks nothing is left,
  // and a block's text starts and ends without spaces.
  function foldSpace(root) {
    var doc = root.ownerDocument;
    var walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    var idle = [];
    while (walker.nextNode()) {
      var t = walker.currentNode;
      var prev = t.previousSibling;
      var next = t.nextSibling;
      // A line break starts a new line, where the source's spaces never showed.
      if (prev && prev.nodeName === 'BR') t.data = t.data.replace(/^ +/, '');
      if (next && next.nodeName === 'BR') t.data = t.data.replace(/ +$/, '');
      if (/\S/.test(t.data)) continue;
      var parent = t.parentNode.localName;
      if (/^(ul|ol|table|tbody|tr)$/.test(parent) || (prev && prev.nodeType === 1 && BLOCKS.test(prev.localName)) ||
        (next && next.nodeType === 1 && BLOCKS.test(next.localName))) idle.push(t);
    }
    idle.forEach(function (t) { t.remove(); });
    Array.prototype.forEach.call(root.querySelectorAll('p, li, td'), function (block) {
      var edge = doc.createTreeWalker(block, NodeFilter.SHOW_TEXT);
      var first = edge.nextNode();
      var last = first;
      while (edge.nextNode()) last = edge.currentNode;
      if (first && atEdge(first, block, 'previousSibling')) first.data = first.data.replace(/^ +/, '');
      if (last && atEdge(last, block, 'nextSibling')) last.data = last.data.replace(/ +$/, '');
    });
  }

  // Nothing stands between the node and the block's start (side previousSibling) or end (nextSibling).
  function atEdge(node, block, side) {
    for (var n = node; n !== block; n = n.parentNode) if (n[side]) return false;
    return true;
  }

  function cleanPaste(html) {
    var inert = document.implementation.createHTMLDocument('');
    var safe = ZQ.safeHtml.fragment(html, inert, DROP);
    var cleaned = inert.createElement('div');
    cleanChildren(safe, cleaned);
    // Text that stood between blocks (a quotation, a caption) becomes paragraphs of its own; a paste of
    // words alone stays inline, to join the paragraph at the caret.
    var out = cleaned;
    if (holdsBlock(cleaned)) {
      out = inert.createElement('div');
      liftBlocks(cleaned, out, '');
    }
    foldSpace(out);
    var hasContent = /\S/.test(out.textContent) || out.querySelector('img, table');
    return hasContent ? out.innerHTML : '';
  }

  function textOfHtml(html) {
    var inert = document.implementation.createHTMLDocument('');
    return ZQ.safeHtml.fragment(html, inert, DROP).textContent;
  }

  function isPicture(file) {
    return !!file && /^image\//i.test(file.type || '');
  }

  function pictureFiles(data) {
    var files = Array.prototype.filter.call(data.files || [], isPicture);
    if (files.length) return files;
    return Array.prototype.map.call(data.items || [], function (item) {
      return item.kind === 'file' && /^image\//i.test(item.type) ? item.getAsFile() : null;
    }).filter(isPicture);
  }

  function carriesFiles(data) {
    return !!data && Array.prototype.indexOf.call(data.types || [], 'Files') >= 0;
  }

  function caretAtPoint(x, y) {
    if (document.caretRangeFromPoint) return document.caretRangeFromPoint(x, y);
    if (document.caretPositionFromPoint) {
      var p = document.caretPositionFromPoint(x, y);
      if (!p) return null;
      var r = document.createRange();
      r.setStart(p.offsetNode, p.offset);
      r.collapse(true);
      return r;
    }
    return null;
  }

  function pasting(env, pictures) {
    var ed = env.ed;
    var plainAt = -Infinity;

    ed.addEventListener('paste', function (e) {
      var data = e.clipboardData;
      if (!data) return;
      e.preventDefault();
      var plain = Date.now() - plainAt < PLAIN_WINDOW_MS;
      plainAt = -Infinity;
      var html = data.getData('text/html');
      var text = data.getData('text/plain');
      var files = plain ? [] : pictureFiles(data);
      if (files.length && !(html ? textOfHtml(html) : text).trim()) {
        pictures.insertFiles(files);
        return;
      }
      var clean = html && !plain ? cleanPaste(html) : '';
      if (clean) document.execCommand('insertHTML', false, clean);
      else if (text) document.execCommand('insertText', false, text);
      else return;
      D.blocks.tidy(ed, env.sel);
      env.changed();
    });

    ed.addEventListener('dragover', function (e) {
      if (!carriesFiles(e.dataTransfer)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
    });

    ed.addEventListener('drop', function (e) {
      if (!carriesFiles(e.dataTransfer)) return;
      e.preventDefault();
      var files = Array.prototype.filter.call(e.dataTransfer.files || [], isPicture);
      if (!files.length) return;
      var at = caretAtPoint(e.clientX, e.clientY);
      if (at && ed.contains(at.startContainer)) {
        ed.focus({ preventScroll: true });
        env.sel.select(at);
      }
      pictures.insertFiles(files);
    });

    return {
      plainNext: function () { plainAt = Date.now(); },
    };
  }

  D.cleanPaste = cleanPaste;
  D.pasting = pasting;
})();
