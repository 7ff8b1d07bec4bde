// Where the caret is in the document: the selection inside the editing element, remembered while a list,
// colour picker or menu has the focus, and caret placement. Loaded after core.js. Adds to ZQ.docEd:
//   selection(ed) → {range(), last(), remember(), restore(), select(range), caretTo(node, offset),
//                    caretAtStart(el), keep(work)}
//     range()        the selection's first range when it lies inside ed, else null
//     last()         that range, or while the focus is elsewhere the last one seen inside ed (or null)
//     restore()      gives ed the focus with the selection it had (or the last one seen inside it)
//     keep(work)     runs work() and puts a caret or selection back that work moved out of its text nodes
//   unwrap(el)       replaces an element by its children
//   textBefore(el, range, forward) → the text and content between el's start and the range's start
//     (forward: between the range's end and el's end), as {text (zero-width spaces removed), solid}
//     where solid tells that a picture or table lies there
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;

  function unwrap(el) {
    var parent = el.parentNode;
    while (el.firstChild) parent.insertBefore(el.firstChild, el);
    parent.removeChild(el);
  }

  function textBefore(el, range, forward) {
    var span = document.createRange();
    span.selectNodeContents(el);
    if (forward) span.setStart(range.endContainer, range.endOffset);
    else span.setEnd(range.startContainer, range.startOffset);
    var part = span.cloneContents();
    return {
      text: span.toString().replace(/\u200b/g, ''),
      solid: !!part.querySelector('img, table'),
    };
  }

  function selection(ed) {
    var remembered = null;

    function range() {
      var sel = window.getSelection();
      if (!sel || !sel.rangeCount) return null;
      var r = sel.getRangeAt(0);
      return ed.contains(r.startContainer) && ed.contains(r.endContainer) ? r : null;
    }

    function remember() {
      var r = range();
      if (r) remembered = r.cloneRange();
    }

    function select(r) {
      var sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(r);
      remembered = r.cloneRange();
    }

    function caretTo(node, offset) {
      var r = document.createRange();
      r.setStart(node, offset);
      r.collapse(true);
      select(r);
    }

    // The caret goes before the first text or line break inside el, so it lands in el's innermost
    // paragraph (a cell's paragraph rather than the cell).
    function caretAtStart(el) {
      var walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
      while (walker.nextNode()) {
        var n = walker.currentNode;
        if (n.nodeType === 3) return caretTo(n, 0);
        if (n.localName === 'br' || n.localName === 'img') return caretTo(n.parentNode, Array.prototype.indexOf.call(n.parentNode.childNodes, n));
      }
      caretTo(el, 0);
    }

    function last() {
      var r = range();
      if (r) return r;
      return remembered && ed.contains(remembered.startContainer) && ed.contains(remembered.endContainer) ? remembered : null;
    }

    function restore() {
      var inside = range();
      var r = inside ? null : last();
      ed.focus({ preventScroll: true });
      if (inside) return;
      if (r) {
        var sel = window.getSelection();
        sel.removeAllRanges();
        sel.addRange(r.cloneRange());
      } else {
        caretAtStart(ed);
      }
    }

    // Moving nodes resets a caret inside them; text nodes keep their identity, so the selection is
    // noted by text node and put back afterwards.
    function keep(work) {
      var r = range();
      var mark = r && {
        sc: r.startContainer, so: r.startOffset, ec: r.endContainer, eo: r.endOffset,
      };
      var result = work();
      if (mark && mark.sc.nodeType === 3 && mark.ec.nodeType === 3 && ed.contains(mark.sc) && ed.contains(mark.ec)) {
        var back = document.createRange();
        back.setStart(mark.sc, Math.min(mark.so, mark.sc.length));
        back.setEnd(mark.ec, Math.min(mark.eo, mark.ec.length));
        select(back);
      }
      return result;
    }

    document.addEventListener('selectionchange', remember);

    return {
      range: range,
      last: last,
      remember: remember,
      restore: restore,
      select: select,
      caretTo: caretTo,
      caretAtStart: caretAtStart,
      keep: keep,
    };
  }

  D.selection = selection;
  D.unwrap = unwrap;
  D.textBefore = textBefore;
})();
