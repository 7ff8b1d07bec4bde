// Blocks of the document: the paragraph, list item, heading or division around the caret, the blocks a
// selection covers, inserting whole blocks (page breaks, tables, pictures) through the engine so that Undo
// takes them back, and tidying what the engine leaves behind. Loaded after docsel.js. Adds to ZQ.docEd:
//   blocks.isBlock(el, ed), blocks.blockOf(node, ed), blocks.isEmpty(el)
//   blocks.selected(ed, range) → the innermost blocks the range covers, else the block around its start
//   blocks.tidy(ed, sel)        engine leftovers out: styles that copy the page's variables, empty
//                               styles, and the "not editable" mark of page breaks and picture blocks
//                               back in
//   blocks.insert(env, html, target) → the first new element matching target (it gets the caret), or null
//     env {ed, sel, changed}
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;
  var BLOCK = /^(p|li|h[1-6]|div)$/;
  var BLOCKS = 'p, li, h1, h2, h3, h4, h5, h6, div';
  var INNER = 'p, li, table, div:not(.keep)';

  function isBlock(el, ed) {
    return el.nodeType === 1 && el !== ed && BLOCK.test(el.localName) && !el.classList.contains('keep');
  }

  function blockOf(node, ed) {
    for (var n = node; n && n !== ed; n = n.parentNode) if (isBlock(n, ed)) return n;
    return null;
  }

  function isEmpty(el) {
    return !/\S/.test(el.textContent.replace(/\u200b/g, '')) && !el.querySelector('img, table, hr');
  }

  // A selection that ends right at a block's start (a triple click, a drag to the next line's start)
  // leaves that block alone.
  function endsAtStart(block, range) {
    if (range.collapsed || !block.contains(range.endContainer)) return false;
    var before = D.textBefore(block, { startContainer: range.endContainer, startOffset: range.endOffset });
    return before.text === '' && !before.solid;
  }

  function selected(ed, range) {
    if (!range) return [];
    var found = [];
    if (!range.collapsed) {
      var common = range.commonAncestorContainer;
      if (common.nodeType !== 1) common = common.parentNode;
      var candidates = Array.prototype.slice.call(common.querySelectorAll(BLOCKS));
      for (var up = common; up && up !== ed; up = up.parentNode) candidates.push(up);
      found = candidates.filter(function (el) {
        return isBlock(el, ed) && range.intersectsNode(el) && !el.querySelector(INNER) && !endsAtStart(el, range);
      });
    }
    if (!found.length) {
      var around = blockOf(range.startContainer, ed);
      if (around) found.push(around);
    }
    return found;
  }

  function stripVariables(style) {
    return style.split(';').filter(function (decl) { return /\S/.test(decl) && decl.indexOf('var(--') < 0; }).join(';');
  }

  // The engine moves a line's text into such a span with a line break after it that only kept an empty
  // line open; once the span goes, the break would end the line twice.
  function dropTrailingBreak(span) {
    var after = span.nextSibling;
    if (after && after.nodeName === 'BR' && !after.nextSibling && /\S/.test(span.textContent) && !/\n$/.test(span.textContent)) {
      after.remove();
    }
  }

  function tidy(ed, sel) {
    var copied = ed.querySelectorAll('[style*="var(--"]');
    if (copied.length) {
      sel.keep(function () {
        Array.prototype.forEach.call(copied, function (el) {
          var rest = stripVariables(el.getAttribute('style'));
          if (rest) el.setAttribute('style', rest);
          else el.removeAttribute('style');
          if (el.localName === 'span' && !el.attributes.length) {
            dropTrailingBreak(el);
            D.unwrap(el);
          }
        });
      });
    }
    var fixed = ed.querySelectorAll('hr.pb:not([contenteditable="false"]), div.keep:not([contenteditable="false"])');
    Array.prototype.forEach.call(fixed, function (el) { el.setAttribute('contenteditable', 'false'); });
    Array.prototype.forEach.call(ed.querySelectorAll('[style=""]'), function (el) { el.removeAttribute('style'); });
  }

  function insert(env, html, target) {
    var ed = env.ed;
    var sel = env.sel;
    sel.restore();
    var range = sel.range();
    if (!range) return null;
    var block = blockOf(range.startContainer, ed);
    if (block && !block.closest('td, th')) {
      var at = document.createRange();
      if (isEmpty(block)) {
        at.selectNode(block);
      } else {
        at.selectNodeContents(block);
        at.collapse(false);
      }
      sel.select(at);
    }
    var before = target ? new Set(ed.querySelectorAll(target)) : null;
    document.execCommand('insertHTML', false, html);
    tidy(ed, sel);
    var fresh = null;
    if (target) {
      var now = ed.querySelectorAll(target);
      for (var i = 0; i < now.length && !fresh; i++) if (!before.has(now[i])) fresh = now[i];
      if (fresh) sel.caretAtStart(fresh);
    }
    env.changed();
    return fresh;
  }

  D.blocks = {
    isBlock: isBlock,
    blockOf: blockOf,
    isEmpty: isEmpty,
    selected: selected,
    tidy: tidy,
    insert: insert,
  };
})();
