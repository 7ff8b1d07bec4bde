// The document as it is saved: the editing element's blocks, cleaned of what only the editor needs.
// Adds to ZQ.docEd:
//   cleaner(ed) → {html(), stop()}   html() the saved form of ed's content now
//   cleanBlock(el, scratch) → the saved form of one block (scratch: a detached document)
// A mutation observer marks the top-level block around every change, so html() copies and cleans only
// the blocks changed since the last call and reuses the earlier copies of the rest. Copies are made in a
// detached document, where pictures are never loaded or decoded again.
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var D = ZQ.docEd = ZQ.docEd || {};

  var OWN_BLOCK = /^(ul|ol|table|p|div|hr)$/;
  var SPLITS = /^(ul|ol|table|p|div)$/;
  var ZWSP = /\u200b/g;

  function splitParagraph(p) {
    var doc = p.ownerDocument;
    var pieces = [];
    var run = null;
    var kids = Array.prototype.slice.call(p.childNodes);
    kids.forEach(function (n) {
      if (n.nodeType === 1 && OWN_BLOCK.test(n.localName)) {
        run = null;
        pieces.push(n);
      } else if (n.nodeType === 3 && !/\S/.test(n.data)) {
        if (run) run.appendChild(n);
      } else {
        if (!run) {
          // The text keeps the paragraph's alignment and spacing.
          run = doc.createElement('p');
          if (p.hasAttribute('style')) run.setAttribute('style', p.getAttribute('style'));
          pieces.push(run);
        }
        run.appendChild(n);
      }
    });
    var parent = p.parentNode;
    pieces.forEach(function (piece) { parent.insertBefore(piece, p); });
    parent.removeChild(p);
  }

  function holdsBlock(p) {
    for (var n = p.firstElementChild; n; n = n.nextElementSibling) if (SPLITS.test(n.localName)) return true;
    return false;
  }

  function cleanCopy(wrap) {
    Array.prototype.forEach.call(wrap.querySelectorAll('.keep.picked'), function (el) {
      el.classList.remove('picked');
    });
    Array.prototype.forEach.call(wrap.querySelectorAll('[contenteditable="true"]'), function (el) {
      el.removeAttribute('contenteditable');
    });
    // Innermost first, so a paragraph left inside another by a split is split in its turn.
    var ps = wrap.querySelectorAll('p');
    for (var i = ps.length - 1; i >= 0; i--) if (holdsBlock(ps[i])) splitParagraph(ps[i]);
    var walker = wrap.ownerDocument.createTreeWalker(wrap, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      var t = walker.currentNode;
      if (t.data.length > 1 && t.data.indexOf('\u200b') >= 0) t.data = t.data.replace(ZWSP, '');
    }
  }

  function cleanBlock(el, scratch) {
    var wrap = scratch.createElement('div');
    wrap.appendChild(scratch.importNode(el, true));
    cleanCopy(wrap);
    return wrap.innerHTML;
  }

  function cleaner(ed) {
    var scratch = document.implementation.createHTMLDocument('');
    var copies = new WeakMap();
    var marked = new Set();

    function topBlock(node) {
      while (node && node.parentNode !== ed) node = node.parentNode;
      return node;
    }

    function note(records) {
      for (var i = 0; i < records.length; i++) {
        var block = topBlock(records[i].target);
        if (block) marked.add(block);
      }
    }

    var observer = new MutationObserver(note);
    observer.observe(ed, { childList: true, characterData: true, attributes: true, subtree: true });

    function html() {
      note(observer.takeRecords());
      var out = [];
      for (var n = ed.firstChild; n; n = n.nextSibling) {
        if (n.nodeType !== 1) {
          out.push(cleanBlock(n, scratch));
          continue;
        }
        var copy = copies.get(n);
        if (copy === undefined || marked.has(n)) {
          copy = cleanBlock(n, scratch);
          copies.set(n, copy);
        }
        out.push(copy);
      }
      marked.clear();
      return out.join('');
    }

    return { html: html, stop: function () { observer.disconnect(); } };
  }

  D.cleaner = cleaner;
  D.cleanBlock = cleanBlock;
})();
