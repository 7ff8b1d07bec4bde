// Font sizes in points: the size list, the size at the caret, and setting a size. A caret alone gets an
// empty span of the new size holding one zero-width space, so the next typed text takes that size; a
// selection goes through the engine's largest named size, which is then turned into the exact size.
// Loaded after blocks.js. Adds to ZQ.docEd:
//   SIZES                        the size list (pt)
//   nextSize(current, dir) → the next larger (dir 1) or smaller (dir -1) entry of the list, or null
//   sizeAt(node) → the size (pt, to the half point) of the text at node
//   setSize(env, pt)             env {ed, sel, changed}
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;
  var SIZES = [8, 9, 10, 10.5, 11, 12, 13, 14, 16, 18, 20, 22, 24, 28, 32, 36];
  var PT_PER_PX = 0.75;
  var LARGEST = '7';

  function nextSize(current, dir) {
    var i;
    if (dir > 0) {
      for (i = 0; i < SIZES.length; i++) if (SIZES[i] > current + 0.01) return SIZES[i];
    } else {
      for (i = SIZES.length - 1; i >= 0; i--) if (SIZES[i] < current - 0.01) return SIZES[i];
    }
    return null;
  }

  function sizeAt(node) {
    var el = node && node.nodeType === 3 ? node.parentNode : node;
    if (!el || el.nodeType !== 1) return null;
    var px = parseFloat(getComputedStyle(el).fontSize);
    return px ? Math.round(px * PT_PER_PX * 2) / 2 : null;
  }

  // A caret holder made by an earlier size change is resized rather than nested in a new one.
  function holderAround(range) {
    var n = range.startContainer;
    var span = n.nodeType === 3 ? n.parentNode : n;
    if (span.localName === 'span' && span.textContent === '\u200b' && span.childNodes.length === 1) return span;
    return null;
  }

  function atCaret(env, range, pt) {
    var span = holderAround(range);
    if (span) {
      span.style.fontSize = pt + 'pt';
      env.sel.caretTo(span.firstChild, 1);
      return;
    }
    span = document.createElement('span');
    span.style.fontSize = pt + 'pt';
    var holder = document.createTextNode('\u200b');
    span.appendChild(holder);
    range.insertNode(span);
    env.sel.caretTo(holder, 1);
  }

  function overSelection(env, pt) {
    document.execCommand('fontSize', false, LARGEST);
    var range = env.sel.range();
    if (!range) return;
    var ed = env.ed;
    var made = ed.querySelectorAll('span[style*="xxx-large"], font[size="' + LARGEST + '"]');
    env.sel.keep(function () {
      Array.prototype.forEach.call(made, function (el) {
        if (!range.intersectsNode(el)) return;
        if (el.localName === 'span') {
          el.style.fontSize = pt + 'pt';
          return;
        }
        var span = document.createElement('span');
        span.style.fontSize = pt + 'pt';
        while (el.firstChild) span.appendChild(el.firstChild);
        el.parentNode.replaceChild(span, el);
      });
    });
  }

  function setSize(env, pt) {
    if (!(pt > 0)) return;
    env.sel.restore();
    var range = env.sel.range();
    if (!range) return;
    if (range.collapsed) atCaret(env, range, pt);
    else overSelection(env, pt);
    D.blocks.tidy(env.ed, env.sel);
    env.changed();
  }

  D.SIZES = SIZES;
  D.nextSize = nextSize;
  D.sizeAt = sizeAt;
  D.setSize = setSize;
})();
