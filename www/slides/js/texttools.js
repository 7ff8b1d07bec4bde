// The text tools of the toolbar and the one entry point they and the text keys share, fmt(prop, value).
// While typing it formats the selected text (range mode, part of the typing's undo step); with a box
// selected but not typed in it formats the whole box (element mode, one mutate). updateToolbar shows the
// style at the caret, or the box's own.
// Loaded after typing.js and textstyle.js; the page holds #fFont, #fSize, #sizeDown, #sizeUp, #fColor,
// #fSwatch and buttons with data-act bold, italic, underline, align (data-v l, ctr, r, just), bullets,
// numbers, outdent, indent. Adds to window.ZQSlides:
//   fmt(prop, value)    prop: bold, italic, underline, color, font, size, sizeStep, align, bullets,
//                       numbers, indent, outdent
//   updateToolbar()
//   fontChoices() → the font list: the offered fonts, the deck's own, the theme's
//   caretStyle(range, content) → {size, font, color, bold, italic, underline, align}
// and the actions bold, italic, underline, sizeUp, sizeDown, bullets, numbers, indent, outdent, align,
// clearFmt to S.ACT.
(function () {
  'use strict';
  var S = window.ZQSlides;
  var SIZE_MAX = 4000;
  var LEGACY_LARGEST = '7';
  var ALIGN_OF = { left: 'l', start: 'l', center: 'ctr', right: 'r', end: 'r', justify: 'just' };
  var PARAGRAPH_TOOLS = { align: 1, bullets: 1, numbers: 1, indent: 1, outdent: 1 };
  var WHOLE_PARAGRAPH = { size: 1, sizeStep: 1, font: 1, color: 1 };

  var $ = function (id) { return document.getElementById(id); };

  function target() {
    var el = S.typingId && S.typingId() != null ? S.typingElement() : S.selected();
    return S.hasText(el) ? el : null;
  }

  // ---- range mode ----

  function paragraphOf(node, content) {
    var n = node.nodeType === 1 ? node : node.parentNode;
    while (n && n.parentNode !== content) n = n.parentNode;
    return n && n.parentNode === content ? n : null;
  }

  function inParagraphForm(content) {
    return Array.prototype.every.call(content.childNodes, function (n) {
      return n.nodeType === 1 && n.localName === 'div' && n.classList.contains('p');
    });
  }

  function caretToEnd(content) {
    var r = document.createRange();
    r.selectNodeContents(content.lastElementChild || content);
    r.collapse(false);
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    return r;
  }

  function touchedParagraphs(content, range) {
    var paras = Array.prototype.slice.call(content.children);
    if (!range) return paras.slice(0, 1);
    var first = paragraphOf(range.startContainer, content);
    var last = paragraphOf(range.endContainer, content);
    if (!first || !last) return paras.slice(0, 1);
    return paras.slice(paras.indexOf(first), paras.indexOf(last) + 1);
  }

  function selectParagraph(range, content) {
    var p = paragraphOf(range.startContainer, content);
    if (!p) return range;
    var r = document.createRange();
    r.selectNodeContents(p);
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
    return r;
  }

  // Where a range lies in the box's text, counted in characters, so it can be put back after a tool has
  // rewritten the runs it lay in.
  function textOffset(content, node, offset) {
    var r = document.createRange();
    r.setStart(content, 0);
    r.setEnd(node, offset);
    return r.toString().length;
  }

  function offsetsOf(range, content) {
    return { start: textOffset(content, range.startContainer, range.startOffset), end: textOffset(content, range.endContainer, range.endOffset) };
  }

  // forward: a point between two text nodes goes into the later one (where a selection starts).
  function pointAt(content, n, forward) {
    var walker = document.createTreeWalker(content, NodeFilter.SHOW_TEXT);
    var last = null;
    while (walker.nextNode()) {
      var t = walker.currentNode;
      if (n < t.data.length || (n === t.data.length && !forward)) return { node: t, offset: n };
      n -= t.data.length;
      last = t;
    }
    return last ? { node: last, offset: last.data.length } : { node: content, offset: 0 };
  }

  function selectOffsets(content, at) {
    var a = pointAt(content, at.start, at.start !== at.end);
    var b = at.start !== at.end ? pointAt(content, at.end, false) : a;
    var r = document.createRange();
    r.setStart(a.node, a.offset);
    r.setEnd(b.node, b.offset);
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function sizeAt(range, el) {
    var st = S.caretStyle(range, S.typingContent());
    return st ? st.size : Number(el.size) || 18;
  }

  // The browser marks the selection with its largest legacy size; each mark becomes a span in pixels.
  function applySize(content, px) {
    document.execCommand('styleWithCSS', false, false);
    document.execCommand('fontSize', false, LEGACY_LARGEST);
    document.execCommand('styleWithCSS', false, true);
    Array.prototype.forEach.call(content.querySelectorAll('font[size="' + LEGACY_LARGEST + '"]'), function (f) {
      var span = document.createElement('span');
      span.style.fontSize = px + 'px';
      if (f.getAttribute('color')) span.style.color = f.getAttribute('color');
      if (f.getAttribute('face')) span.style.fontFamily = f.getAttribute('face');
      if (f.getAttribute('style')) span.style.cssText += ';' + f.getAttribute('style');
      span.style.fontSize = px + 'px';
      while (f.firstChild) span.appendChild(f.firstChild);
      f.replaceWith(span);
      Array.prototype.forEach.call(span.querySelectorAll('*'), function (n) {
        if (n.style) n.style.removeProperty('font-size');
        if (n.localName === 'font') n.removeAttribute('size');
      });
    });
    Array.prototype.forEach.call(content.querySelectorAll('[style*="xxx-large"]'), function (n) {
      n.style.fontSize = px + 'px';
    });
    S.unwrapBare(content);
  }

  function rangeFmt(prop, value) {
    var el = S.typingElement();
    var content = S.typingContent();
    var range = S.restoreRange();
    if (PARAGRAPH_TOOLS[prop]) {
      if (!inParagraphForm(content)) {
        S.normalizeContent(content);
        range = caretToEnd(content);
      }
      var paras = touchedParagraphs(content, range);
      if (prop === 'align') {
        paras.forEach(function (p) { p.style.textAlign = S.alignCss(value); });
      } else if (prop === 'bullets' || prop === 'numbers') {
        S.listParagraphs(paras, prop);
      } else {
        S.stepLevel(paras, prop === 'indent' ? 1 : -1, el);
      }
    } else {
      if (!range) range = caretToEnd(content);
      var back = offsetsOf(range, content);
      if (WHOLE_PARAGRAPH[prop] && range.collapsed) range = selectParagraph(range, content);
      if (prop === 'bold' || prop === 'italic' || prop === 'underline') {
        document.execCommand(prop);
      } else if (prop === 'color') {
        document.execCommand('foreColor', false, value);
      } else if (prop === 'font') {
        document.execCommand('fontName', false, value);
      } else if (prop === 'size' || prop === 'sizeStep') {
        var px = prop === 'size' ? value : Math.max(1, Math.round(sizeAt(range, el) + value));
        applySize(content, px);
      }
      selectOffsets(content, back);
    }
    S.typed();
    var sel = window.getSelection();
    if (sel.rangeCount && content.contains(sel.getRangeAt(0).commonAncestorContainer)) {
      S.keepRange(sel.getRangeAt(0));
    }
    updateToolbar();
  }

  function fmt(prop, value) {
    var el = target();
    if (!el) return;
    if (S.typingId() != null) {
      rangeFmt(prop, value);
      return;
    }
    S.mutate(function () { S.formatElement(el, prop, value); }, true);
  }

  // ---- the style at the caret ----

  function firstFamily(family) {
    return String(family || '').split(',')[0].trim().replace(/^["']|["']$/g, '');
  }

  function underlined(node, stop) {
    for (var n = node; n && n !== stop.parentNode; n = n.parentNode) {
      if (n.nodeType !== 1) continue;
      if (/underline/.test(getComputedStyle(n).textDecorationLine || '')) return true;
    }
    return false;
  }

  function caretStyle(range, content) {
    if (!content) return null;
    var node = range ? range.startContainer : content;
    if (node === content) node = content.firstElementChild || content;
    if (node.nodeType !== 1) node = node.parentNode;
    if (!node || !content.contains(node)) node = content.firstElementChild || content;
    var cs = getComputedStyle(node);
    var p = paragraphOf(node, content) || node;
    return {
      size: parseFloat(cs.fontSize),
      font: firstFamily(cs.fontFamily),
      color: S.colourHex(cs.color),
      bold: Number(cs.fontWeight) >= 600,
      italic: cs.fontStyle === 'italic',
      underline: underlined(node, content),
      align: ALIGN_OF[getComputedStyle(p).textAlign] || 'l',
      list: p.getAttribute ? p.getAttribute('data-b') : null,
    };
  }

  function elementStyle(el) {
    var t = S.resolveText(el);
    var box = S.inert().createElement('div');
    box.innerHTML = el.html || '';
    var first = box.querySelector('.p');
    return {
      size: Number(el.size) || 18, font: t.font, color: S.colourHex(t.color), bold: !!el.bold, italic: !!el.italic,
      underline: !!el.underline, align: el.align || 'l', list: first ? first.getAttribute('data-b') : null,
    };
  }

  // ---- the toolbar ----

  function fontChoices() {
    var list = S.FONTS.slice();
    function add(name) {
      if (name && list.indexOf(name) < 0) list.push(name);
    }
    var box = S.inert().createElement('div');
    (S.deck ? S.deck.slides : []).forEach(function (slide) {
      (slide.els || []).forEach(function (el) {
        if (!el) return;
        add(el.font);
        if (typeof el.html !== 'string' || el.html.indexOf('font-family') < 0) return;
        box.innerHTML = el.html;
        Array.prototype.forEach.call(box.querySelectorAll('[style*="font-family"]'), function (n) {
          add(firstFamily(n.style.fontFamily));
        });
      });
    });
    if (S.deck && S.deck.theme) {
      add(S.deck.theme.head);
      add(S.deck.theme.body);
    }
    return list;
  }

  function fillFonts(current) {
    var select = $('fFont');
    var names = fontChoices();
    if (current && names.indexOf(current) < 0) names.push(current);
    select.replaceChildren.apply(select, names.map(function (name) {
      var o = document.createElement('option');
      o.value = name;
      o.textContent = name;
      o.style.fontFamily = S.fontStack(name);
      return o;
    }));
  }

  function setLit(act, on, v) {
    var sel = '[data-act="' + act + '"]' + (v ? '[data-v="' + v + '"]' : '');
    Array.prototype.forEach.call(document.querySelectorAll('#toolbar ' + sel), function (b) {
      b.classList.toggle('on', !!on);
      b.setAttribute('aria-pressed', String(!!on));
    });
  }

  var TOOLS = '#toolbar .ttext button, #toolbar .ttext input, #toolbar .ttext select';

  function updateToolbar() {
    var el = target();
    Array.prototype.forEach.call(document.querySelectorAll(TOOLS), function (n) { n.disabled = !el; });
    if (!el) {
      $('fSize').value = '';
      $('fSwatch').style.background = '';
      ['bold', 'italic', 'underline', 'bullets', 'numbers', 'align'].forEach(function (a) { setLit(a, false); });
      return;
    }
    var st = S.typingId() != null ? caretStyle(S.savedRange(), S.typingContent()) : elementStyle(el);
    var select = $('fFont');
    if (!Array.prototype.some.call(select.options, function (o) { return o.value === st.font; })) fillFonts(st.font);
    select.value = st.font;
    if (document.activeElement !== $('fSize')) $('fSize').value = String(Math.round(st.size * 10) / 10);
    var hex = '#' + st.color.toLowerCase();
    $('fColor').value = hex;
    $('fSwatch').style.background = hex;
    setLit('bold', st.bold);
    setLit('italic', st.italic);
    setLit('underline', st.underline);
    ['l', 'ctr', 'r', 'just'].forEach(function (a) { setLit('align', st.align === a, a); });
    setLit('bullets', st.list === '1');
    setLit('numbers', st.list === 'n');
  }

  // A select or field of the toolbar gives the keys back after a choice: to the text being typed, or
  // to the page, so the arrow keys move between slides again.
  function giveBack() {
    if (S.typingId() != null) S.restoreRange();
    else if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
  }

  function applySizeField() {
    var v = parseFloat($('fSize').value);
    if (v > 0 && v < SIZE_MAX) fmt('size', Math.round(v * 2) / 2);
    giveBack();
  }

  function bind() {
    var font = $('fFont');
    font.addEventListener('pointerdown', function () { fillFonts(font.value); });
    font.addEventListener('change', function () {
      fmt('font', font.value);
      giveBack();
    });
    $('fSize').addEventListener('keydown', function (e) {
      if (e.key === 'Enter') {
        e.preventDefault();
        applySizeField();
      } else if (e.key === 'Escape') {
        giveBack();
      }
    });
    $('fSize').addEventListener('change', applySizeField);
    $('fColor').addEventListener('change', function () {
      fmt('color', this.value.toUpperCase());
      giveBack();
    });
    updateToolbar();
  }

  Object.assign(S.ACT, {
    bold: function () { fmt('bold'); },
    italic: function () { fmt('italic'); },
    underline: function () { fmt('underline'); },
    sizeUp: function () { fmt('sizeStep', 2); },
    sizeDown: function () { fmt('sizeStep', -2); },
    bullets: function () { fmt('bullets'); },
    numbers: function () { fmt('numbers'); },
    indent: function () { fmt('indent'); },
    outdent: function () { fmt('outdent'); },
    align: function (b) { fmt('align', b && b.getAttribute('data-v')); },
    clearFmt: function () {
      var el = S.selected();
      if (S.hasText(el)) S.mutate(function () { S.clearFormatting(el); }, true);
    },
  });

  Object.assign(S, {
    fmt: fmt,
    updateToolbar: updateToolbar,
    fontChoices: fontChoices,
    caretStyle: caretStyle,
    bindTextTools: bind,
  });
})();
