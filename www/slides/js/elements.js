// Putting elements on a slide and acting on the selected one: text boxes, the Shape menu, pictures (the
// chooser, dropping and pasting files), stacking order, duplicating and deleting, the element clipboard,
// nudging with the arrow keys, and the picture, line and background actions of the toolbar and inspector.
// Each change is one mutate; a nudge is one undo entry per key press.
// Loaded after edit.js, selection.js and menus.js; the page holds #picIn (a file input), #bShape and
// #dropNote. Adds to window.ZQSlides:
//   SHAPES                         [kind, name] of the Shape menu, in menu order
//   addElement(el, typeNow)        puts an element on the current slide, selected (typing in it when asked)
//   pickPicture(mode)              opens the chooser: "insert", "replace" or "bg"
//   replacePicture()               the chooser for the selected picture
//   insertPictureFile(file, mode)  reads a picture file and uses it as the mode says
//   copyElement(cut), pasteElement(), clip()   the element clipboard (a copy of one element, or null)
//   elementKey(e) → true when the key was an element's (Delete, Esc, Enter, Ctrl+D/C/X, arrows …)
//   bindElements()
// and the actions addText, addImage, replaceImg, bgImage, bgImageRemove, bgAll, imgBg, natSize, flipH,
// uncrop, arrowStart, arrowEnd, toFront, forward, backward, toBack, toggleMaster, dupEl, delEl to S.ACT.
(function () {
  'use strict';
  var S = window.ZQSlides;
  var ZQ = window.ZQ;
  var PASTE_STEP = 16;
  var NOT_PICTURE = 'That file is not a picture.';
  var NOT_HERE = 'To open a .pptx, go back to your presentations and choose Open a file.';
  var UNKNOWN_SIZE = { w: 400, h: 300 };
  var PICTURE_SHARE = 0.6;
  var SHAPES = [
    ['rect', 'Rectangle'], ['roundRect', 'Rounded rectangle'], ['ellipse', 'Oval'], ['triangle', 'Triangle'],
    ['diamond', 'Diamond'], ['rightArrow', 'Block arrow'], ['chevron', 'Chevron'], ['star5', 'Star'],
    ['line', 'Line'], ['arrow', 'Arrow'],
  ];

  var $ = function (id) { return document.getElementById(id); };
  var pickMode = 'insert';
  var clipboard = null;
  var clipText = '';

  function slide() {
    return S.deck.slides[S.cur];
  }

  function els() {
    var s = slide();
    if (!Array.isArray(s.els)) s.els = [];
    return s.els;
  }

  function indexOfSelected() {
    var list = els();
    for (var i = 0; i < list.length; i++) if (list[i] && list[i].id === S.selId) return i;
    return -1;
  }

  // ---- adding ----

  function centre(el) {
    el.x = S.round1((S.deck.w - el.w) / 2);
    el.y = S.round1((S.deck.h - el.h) / 2);
    return el;
  }

  function addElement(el, typeNow) {
    S.mutate(function () {
      els().push(el);
      S.selId = el.id;
    }, true);
    if (typeNow && S.startTyping) S.startTyping(el);
  }

  function addText() {
    var w = Math.min(420, 0.5 * S.deck.w);
    addElement(centre(S.mkText({ w: S.round1(w), h: 60, size: 24, hint: 'Type here' })), true);
  }

  function addShape(kind) {
    var line = kind === 'line' || kind === 'arrow';
    addElement(centre(S.mkShape(kind, { w: line ? 240 : 200, h: line ? 0 : 120 })));
  }

  function shapeMenu(button) {
    var list = document.createElement('div');
    list.className = 'shape-menu';
    SHAPES.forEach(function (s) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'shape-pick';
      b.setAttribute('role', 'menuitem');
      b.setAttribute('data-kind', s[0]);
      b.title = s[1];
      var line = s[0] === 'line' || s[0] === 'arrow';
      var icon = line ? '<line x1="3" y1="21" x2="25" y2="7"/>' + (s[0] === 'arrow' ? '<path d="M18 6.5L25 7l-3 6.2"/>' : '')
        : S.outline(s[0], 26, 18).replace('<', '<g transform="translate(1 5)"><').replace(/\/>$/, '/></g>');
      b.innerHTML = '<svg viewBox="0 0 28 28" aria-hidden="true">' + icon + '</svg><span>' + ZQ.esc(s[1]) + '</span>';
      list.appendChild(b);
    });
    list.addEventListener('click', function (e) {
      var b = e.target.closest('.shape-pick');
      if (!b) return;
      S.closeMenus();
      addShape(b.getAttribute('data-kind'));
    });
    var menu = S.openMenu(button, list);
    if (menu) list.querySelector('button').focus();
  }

  // ---- pictures ----

  function readAsDataUrl(file) {
    return new Promise(function (resolve, reject) {
      var r = new FileReader();
      r.onload = function () { resolve(String(r.result)); };
      r.onerror = function () { reject(r.error); };
      r.readAsDataURL(file);
    });
  }

  function naturalSize(url) {
    return new Promise(function (resolve) {
      if (!url) return resolve(UNKNOWN_SIZE);
      var img = new Image();
      img.onload = function () {
        resolve(img.naturalWidth > 0 && img.naturalHeight > 0 ? { w: img.naturalWidth, h: img.naturalHeight } : UNKNOWN_SIZE);
      };
      img.onerror = function () { resolve(UNKNOWN_SIZE); };
      img.src = url;
    });
  }

  function isPicture(file) {
    return !!file && /^image\//i.test(file.type || '');
  }

  function usePicture(key, mode) {
    if (mode === 'bg') {
      S.mutate(function () { slide().bgImage = key; }, true);
      return Promise.resolve();
    }
    var sel = S.selected();
    if (mode === 'replace' && sel && sel.type === 'image') {
      S.mutate(function () {
        sel.src = key;
        delete sel.crop;
      }, true);
      return Promise.resolve();
    }
    return naturalSize(S.pictureUrl(key)).then(function (size) {
      var k = Math.min(1, PICTURE_SHARE * S.deck.w / size.w, PICTURE_SHARE * S.deck.h / size.h);
      var el = { id: S.uid(), type: 'image', x: 0, y: 0, w: Math.round(size.w * k), h: Math.round(size.h * k), rot: 0, src: key };
      addElement(centre(el));
    });
  }

  function insertPictureFile(file, mode) {
    if (!isPicture(file)) {
      ZQ.toast(NOT_PICTURE);
      return Promise.resolve();
    }
    return readAsDataUrl(file).then(function (url) {
      var key = 'i' + S.uid();
      S.images[key] = url;
      return usePicture(key, mode || 'insert');
    }).catch(function (error) {
      ZQ.ui.fail(error, 'Could not add the picture: ');
    });
  }

  function pickPicture(mode) {
    pickMode = mode || 'insert';
    var input = $('picIn');
    input.value = '';
    input.click();
  }

  // ---- stacking, copies, removal ----

  function restack(to) {
    var i = indexOfSelected();
    if (i < 0) return;
    var list = els();
    var j = to === 'front' ? list.length - 1 : to === 'back' ? 0 : Math.max(0, Math.min(list.length - 1, i + to));
    if (j === i) return;
    S.mutate(function () { list.splice(j, 0, list.splice(i, 1)[0]); }, true);
  }

  function copyOf(el, step) {
    var copy = S.clone(el);
    copy.id = S.uid();
    copy.x = S.round1((Number(copy.x) || 0) + step);
    copy.y = S.round1((Number(copy.y) || 0) + step);
    delete copy.spid;
    return copy;
  }

  function dupEl() {
    var el = S.selected();
    if (!el || el.type === 'frame' || el.type === 'ghost') return;
    var copy = copyOf(el, PASTE_STEP);
    S.mutate(function () {
      els().splice(indexOfSelected() + 1, 0, copy);
      S.selId = copy.id;
    }, true);
  }

  // Every selected element goes (Shift+click and the marquee select more than one).
  function delEl() {
    if (indexOfSelected() < 0) return;
    var ids = S.selectedIds();
    S.mutate(function () {
      var s = slide();
      s.els = els().filter(function (el) { return !el || ids.indexOf(el.id) < 0; });
      S.selId = null;
    }, true);
  }

  function elementText(el) {
    if (!el || typeof el.html !== 'string') return '';
    var box = document.createElement('div');
    box.innerHTML = el.html;
    return Array.prototype.map.call(box.children, function (p) { return p.textContent; }).join('\n');
  }

  function copyElement(cut) {
    var el = S.selected();
    if (!el || el.type === 'frame' || el.type === 'ghost') return false;
    clipboard = S.clone(el);
    clipText = elementText(el);
    if (cut) delEl();
    return true;
  }

  // Each paste lands 16 units on from the last, and the clipboard then holds it: pastes cascade.
  function pasteElement() {
    if (!clipboard) return false;
    var copy = copyOf(clipboard, PASTE_STEP);
    clipboard = S.clone(copy);
    addElement(copy);
    return true;
  }

  // Text copied from elsewhere becomes a text box, one paragraph per line.
  function pasteText(text) {
    var lines = String(text).replace(/\r\n?/g, '\n').split('\n');
    var html = lines.map(function (line) {
      return '<div class="p">' + (line ? ZQ.esc(line) : '<br>') + '</div>';
    }).join('');
    var w = Math.min(420, 0.5 * S.deck.w);
    addElement(centre(S.mkText({ w: S.round1(w), h: Math.max(60, lines.length * 29), size: 24, html: html })));
  }

  // Ctrl+C and Ctrl+X copy on the key itself (some web views send no copy event without selected text);
  // when the copy event follows, the element's text goes onto the system clipboard with it.
  var copiedByKey = false;

  function onCopy(e, cut) {
    if (S.showing || inField(e.target) || (S.typingId && S.typingId() != null)) return;
    if (!copiedByKey && !copyElement(cut)) return;
    copiedByKey = false;
    e.preventDefault();
    if (e.clipboardData) e.clipboardData.setData('text/plain', clipText);
  }

  function onPaste(e) {
    if (S.showing || inField(e.target) || (S.typingId && S.typingId() != null) || !S.deck) return;
    var data = e.clipboardData;
    var files = data ? Array.prototype.filter.call(data.files || [], isPicture) : [];
    e.preventDefault();
    if (files.length) {
      insertPictureFile(files[0], 'insert');
      return;
    }
    var text = data ? data.getData('text/plain') : '';
    // Our own copy leaves its text on the system clipboard too: that text means the element.
    if (clipboard && (!text || text === clipText)) pasteElement();
    else if (text) pasteText(text);
  }

  // ---- the selected element's actions ----

  function withSelected(test, change) {
    return function () {
      var el = S.selected();
      if (el && test(el)) S.mutate(function () { change(el); }, true);
    };
  }

  function isImage(el) {
    return el.type === 'image';
  }

  function isLine(el) {
    return el.type === 'shape' && el.kind === 'line';
  }

  function natSize() {
    var el = S.selected();
    if (!el || !isImage(el)) return;
    naturalSize(S.pictureUrl(el.src)).then(function (size) {
      var c = el.crop || {};
      var kw = 1 - (Number(c.l) || 0) - (Number(c.r) || 0);
      var kh = 1 - (Number(c.t) || 0) - (Number(c.b) || 0);
      if (!(kw > 0) || !(kh > 0)) return;
      S.mutate(function () { el.h = Math.round(el.w * (size.h * kh) / (size.w * kw)); }, true);
    });
  }

  function imgBg() {
    var el = S.selected();
    if (!el || !isImage(el)) return;
    S.mutate(function () {
      slide().bgImage = el.src;
      els().splice(indexOfSelected(), 1);
      S.selId = null;
    }, true);
  }

  function bgAll() {
    var here = slide();
    S.mutate(function () {
      S.deck.slides.forEach(function (s) {
        s.bg = here.bg == null ? null : here.bg;
        s.bgImage = here.bgImage == null ? null : here.bgImage;
        if (here.bgGrad) s.bgGrad = S.clone(here.bgGrad);
        else delete s.bgGrad;
      });
    });
  }

  Object.assign(S.ACT, {
    addText: addText,
    addImage: function () { pickPicture('insert'); },
    replaceImg: function () { pickPicture('replace'); },
    bgImage: function () { pickPicture('bg'); },
    bgImageRemove: function () { S.mutate(function () { slide().bgImage = null; }, true); },
    bgAll: bgAll,
    imgBg: imgBg,
    natSize: natSize,
    flipH: withSelected(isImage, function (el) {
      if (el.flipH) delete el.flipH;
      else el.flipH = true;
    }),
    uncrop: withSelected(isImage, function (el) { delete el.crop; }),
    arrowStart: withSelected(isLine, function (el) { el.arrowStart = !el.arrowStart; }),
    arrowEnd: withSelected(isLine, function (el) { el.arrowEnd = !el.arrowEnd; }),
    toFront: function () { restack('front'); },
    forward: function () { restack(1); },
    backward: function () { restack(-1); },
    toBack: function () { restack('back'); },
    toggleMaster: function () { S.mutate(function () { slide().hideMaster = !slide().hideMaster; }, true); },
    dupEl: dupEl,
    delEl: delEl,
  });

  // ---- keys for the selected element ----

  function inField(target) {
    var t = target && target.closest ? target : null;
    return !!(t && (t.closest('input, select, textarea') || t.isContentEditable));
  }

  var NUDGE = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

  function nudge(step) {
    S.pushUndo();
    S.selectedIds().map(S.elById).forEach(function (el) {
      if (!el) return;
      el.x = S.round1((Number(el.x) || 0) + step[0]);
      el.y = S.round1((Number(el.y) || 0) + step[1]);
    });
    S.redrawLight();
    S.save();
  }

  function commandKey(e, el) {
    var k = e.key.toLowerCase();
    if (k === 'd') return dupEl(), true;
    if ((k === ']' || k === '[') && S.fmt && S.hasText(el)) return S.fmt('sizeStep', k === ']' ? 2 : -2), true;
    if ((k === 'b' || k === 'i' || k === 'u') && S.fmt && S.hasText(el)) {
      S.fmt({ b: 'bold', i: 'italic', u: 'underline' }[k]);
      return true;
    }
    return false;
  }

  function elementKey(e) {
    if (inField(e.target) || S.selId == null || (S.typingId && S.typingId() != null)) return false;
    var el = S.selected();
    if (!el) return false;
    if ((e.ctrlKey || e.metaKey) && !e.altKey) {
      var k = e.key.toLowerCase();
      if (k === 'c' || k === 'x') {
        copiedByKey = copyElement(k === 'x');
        setTimeout(function () { copiedByKey = false; }, 0);
        return false;  // the copy event still comes
      }
      return commandKey(e, el);
    }
    if (e.ctrlKey || e.metaKey || e.altKey) return false;
    if (e.key === 'Delete' || e.key === 'Backspace') return delEl(), true;
    if (e.key === 'Escape') return S.select(null), true;
    if (e.key === 'Enter') {
      if (S.hasText(el) && S.startTyping) return S.startTyping(el), true;
      if (S.enterElement) return S.enterElement(el), true;
      return false;
    }
    var step = NUDGE[e.key];
    if (step) {
      var by = e.shiftKey ? 10 : 1;
      nudge([step[0] * by, step[1] * by]);
      return true;
    }
    return false;
  }

  // ---- dropping files ----

  function bindDrop() {
    var note = $('dropNote');
    var depth = 0;
    function hasFiles(e) {
      return e.dataTransfer && Array.prototype.indexOf.call(e.dataTransfer.types || [], 'Files') >= 0;
    }
    window.addEventListener('dragenter', function (e) {
      if (!hasFiles(e)) return;
      depth++;
      note.hidden = false;
    });
    window.addEventListener('dragleave', function (e) {
      if (!hasFiles(e)) return;
      depth = Math.max(0, depth - 1);
      if (!depth) note.hidden = true;
    });
    window.addEventListener('dragover', function (e) {
      if (hasFiles(e)) e.preventDefault();
    });
    window.addEventListener('drop', function (e) {
      if (!hasFiles(e)) return;
      e.preventDefault();
      depth = 0;
      note.hidden = true;
      var file = e.dataTransfer.files[0];
      if (isPicture(file)) insertPictureFile(file, 'insert');
      else ZQ.toast(NOT_HERE, 4000);
    });
  }

  function bind() {
    $('picIn').addEventListener('change', function () {
      var mode = pickMode;
      pickMode = 'insert';
      if (this.files && this.files[0]) insertPictureFile(this.files[0], mode);
    });
    $('picIn').addEventListener('cancel', function () { pickMode = 'insert'; });
    $('bShape').addEventListener('click', function () { shapeMenu(this); });
    document.addEventListener('copy', function (e) { onCopy(e, false); });
    document.addEventListener('cut', function (e) { onCopy(e, true); });
    document.addEventListener('paste', onPaste);
    bindDrop();
  }

  Object.assign(S, {
    SHAPES: SHAPES,
    addElement: addElement,
    pickPicture: pickPicture,
    replacePicture: function () { pickPicture('replace'); },
    insertPictureFile: insertPictureFile,
    copyElement: copyElement,
    pasteElement: pasteElement,
    clip: function () { return clipboard; },
    elementKey: elementKey,
    bindElements: bind,
  });
})();
