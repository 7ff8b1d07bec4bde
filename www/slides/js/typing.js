// Typing in a box on the stage: the box's own drawn text becomes editable where it is, so what is typed is
// laid out exactly as it will be drawn (the same node, font, padding and wrapping as the thumbnail and the
// printed page). Keeps the element's text in step with every input, the prompt of an empty box, the last
// selection inside the box (for the text tools), plain-text pasting, and the keys while typing. Typing is
// one undo step, taken when it starts and dropped again when the text ends up as it was.
// Loaded after paragraphs.js, edit.js, selection.js and elements.js. Adds to window.ZQSlides:
//   startTyping(el, pointerEvent?)   ends other editing, selects el, makes its text editable, places the caret
//   stopTyping()                     the text back into paragraph form, stored, drawn again (S.endEditing)
//   typingId() → the id of the element being typed in, or null
//   typingContent() → the editable node, or null
//   savedRange() → the last selection inside the box (a Range) or null;  restoreRange() puts it back;
//   keepRange(range) makes range the one kept
//   typed()                          the element's html takes the content (after a change made by a tool)
(function () {
  'use strict';
  var S = window.ZQSlides;

  var $ = function (id) { return document.getElementById(id); };
  var typing = null; // {el, content, hint, startHtml, range}

  function stageNode(id) {
    var slide = $('stageSlide');
    return slide ? slide.querySelector('.el[data-id="' + CSS.escape(String(id)) + '"]') : null;
  }

  function typingId() {
    return typing ? typing.el.id : null;
  }

  // ---- the prompt ----

  // While typing, the prompt lies over the content from outside it, so the caret never meets it.
  function liftHint(content) {
    var hint = content.querySelector('.hint');
    if (!hint) return null;
    var layer = content.parentNode;
    var cs = getComputedStyle(content);
    hint.style.font = cs.font;
    hint.style.color = cs.color;
    hint.style.textAlign = cs.textAlign;
    layer.appendChild(hint);
    return hint;
  }

  function placeHint() {
    var hint = typing.hint;
    if (!hint) return;
    var c = typing.content;
    var empty = S.isEmptyText(c);
    hint.hidden = !empty;
    c.parentNode.classList.toggle('hinted', empty);
    if (!empty) return;
    var first = c.firstElementChild;
    hint.classList.toggle('bul', !!first && first.getAttribute('data-b') === '1');
    hint.style.top = (c.offsetTop + 3.6) + 'px';
  }

  // ---- the caret ----

  function caretAt(content, ev) {
    var sel = window.getSelection();
    var range = null;
    if (ev && ev.clientX != null && document.caretRangeFromPoint && !S.isEmptyText(content)) {
      var r = document.caretRangeFromPoint(ev.clientX, ev.clientY);
      if (r && content.contains(r.startContainer)) range = r;
    }
    if (!range) {
      range = document.createRange();
      if (S.isEmptyText(content)) {
        range.setStart(content.firstElementChild || content, 0);
      } else {
        range.selectNodeContents(content.lastElementChild || content);
        range.collapse(false);
      }
    }
    sel.removeAllRanges();
    sel.addRange(range);
    typing.range = range.cloneRange();
  }

  function rangeInside() {
    var sel = window.getSelection();
    if (!typing || !sel.rangeCount) return null;
    var r = sel.getRangeAt(0);
    return typing.content.contains(r.commonAncestorContainer) ? r : null;
  }

  function restoreRange() {
    if (!typing) return null;
    typing.content.focus({ preventScroll: true });
    var sel = window.getSelection();
    if (typing.range && typing.content.contains(typing.range.startContainer)) {
      sel.removeAllRanges();
      sel.addRange(typing.range);
    }
    return rangeInside();
  }

  // ---- starting and stopping ----

  function startTyping(el, ev) {
    if (typing && typing.el === el) return;
    S.endEditing();
    if (!S.hasText(el)) return;
    S.selId = el.id;
    var node = stageNode(el.id);
    var content = node && node.querySelector('.txc');
    if (!content) return;
    S.pushUndo();
    var hint = liftHint(content);
    S.unmarkParagraphs(content);
    content.setAttribute('contenteditable', 'true');
    content.spellcheck = true;
    typing = { el: el, content: content, hint: hint, startHtml: el.html, range: null };
    S.typing = true;
    node.classList.add('typing');
    content.focus({ preventScroll: true });
    document.execCommand('defaultParagraphSeparator', false, 'div');
    document.execCommand('styleWithCSS', false, true);
    caretAt(content, ev);
    placeHint();
    S.drawSelection();
    if (S.renderInspector) S.renderInspector();
    if (S.updateToolbar) S.updateToolbar();
  }

  function ensureParagraph(content) {
    if (content.querySelector('div.p') || content.textContent !== '') return;
    content.innerHTML = '<div class="p"><br></div>';
    var r = document.createRange();
    r.setStart(content.firstChild, 0);
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  }

  function typed() {
    if (!typing) return;
    typing.el.html = typing.content.innerHTML;
    placeHint();
    S.thumbSoon(S.cur);
    S.save();
  }

  function onInput() {
    if (!typing) return;
    ensureParagraph(typing.content);
    typed();
  }

  function stopTyping() {
    if (!typing) return;
    var t = typing;
    typing = null;
    S.typing = false;
    S.normalizeContent(t.content);
    t.el.html = t.content.innerHTML;
    t.content.removeAttribute('contenteditable');
    var sel = window.getSelection();
    if (sel.rangeCount && t.content.contains(sel.getRangeAt(0).commonAncestorContainer)) sel.removeAllRanges();
    if (t.el.html === t.startHtml) S.dropUndo();
    else S.save();
    S.redrawLight();
  }

  // ---- pasting and keys ----

  function pastePlain(text) {
    var lines = String(text).replace(/\r\n?/g, '\n').split('\n');
    lines.forEach(function (line, i) {
      if (i > 0) document.execCommand('insertParagraph');
      if (line) document.execCommand('insertText', false, line);
    });
  }

  function onPaste(e) {
    if (!typing || !typing.content.contains(e.target)) return;
    e.preventDefault();
    e.stopPropagation();
    var data = e.clipboardData;
    var pictures = data ? Array.prototype.filter.call(data.files || [], function (f) { return /^image\//i.test(f.type); }) : [];
    if (pictures.length) {
      S.insertPictureFile(pictures[0], 'insert');
      return;
    }
    pastePlain(data ? data.getData('text/plain') : '');
  }

  var KEY_TOOLS = { b: ['bold'], i: ['italic'], u: ['underline'], ']': ['sizeStep', 2], '[': ['sizeStep', -2] };

  function onKey(e) {
    if (!typing || !typing.content.contains(e.target)) return;
    var tool = null;
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      stopTyping();
      S.drawSelection();
      return;
    }
    if (e.key === 'Tab' && !e.ctrlKey && !e.metaKey && !e.altKey) tool = [e.shiftKey ? 'outdent' : 'indent'];
    else if ((e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey) tool = KEY_TOOLS[e.key.toLowerCase()] || null;
    if (!tool || !S.fmt) return;
    e.preventDefault();
    e.stopPropagation();
    S.fmt(tool[0], tool[1]);
  }

  function bind() {
    var box = $('stageBox');
    box.addEventListener('input', onInput);
    box.addEventListener('paste', onPaste);
    box.addEventListener('keydown', onKey);
    // Dragged-in text arrives as plain text only; dragged-in files go to the page's picture drop.
    box.addEventListener('drop', function (e) {
      if (!typing || !typing.content.contains(e.target) || !e.dataTransfer) return;
      if (Array.prototype.indexOf.call(e.dataTransfer.types || [], 'Files') >= 0) return;
      e.preventDefault();
      var r = document.caretRangeFromPoint && document.caretRangeFromPoint(e.clientX, e.clientY);
      if (r && typing.content.contains(r.startContainer)) {
        var sel = window.getSelection();
        sel.removeAllRanges();
        sel.addRange(r);
      }
      pastePlain(e.dataTransfer.getData('text/plain'));
    });
    document.addEventListener('selectionchange', function () {
      var r = rangeInside();
      if (!r) return;
      typing.range = r.cloneRange();
      if (S.updateToolbar) S.updateToolbar();
    });
    // Focusing a field elsewhere (the notes, the size field aside) ends typing.
    document.addEventListener('focusin', function (e) {
      if (typing && !typing.content.contains(e.target) && e.target.closest && e.target.closest('textarea, #notes')) stopTyping();
    });
  }

  S.endEditing = function () {
    stopTyping();
    if (S.endCellEditing) S.endCellEditing();
  };

  Object.assign(S, {
    startTyping: startTyping,
    stopTyping: stopTyping,
    typingId: typingId,
    typingContent: function () { return typing ? typing.content : null; },
    typingElement: function () { return typing ? typing.el : null; },
    savedRange: function () { return typing ? typing.range : null; },
    restoreRange: restoreRange,
    keepRange: function (r) { if (typing) typing.range = r.cloneRange(); },
    typed: typed,
    bindTyping: bind,
  });
})();
