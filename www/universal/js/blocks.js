// The block elements of a Universal page: a bar (icon, title, the tools of the kind, "Block options"), a
// body (a frame, text written on the page, or a picture), a shield over an idle body, and eight resize
// handles; where each goes in either layout; selecting, activating, and text blocks' editing.
// Loaded after pagestate.js and frames.js. Adds to ZQU.canvas:
//   KIND_NAMES {type: name}, kindName(b), titleOf(b)
//   element(b)          the block's element, built the first time and kept (frames never reload)
//   placeCanvas(el, b)  in page units times the scale;  placeColumn(el, b, W)  full width, natural order
//   select(id), activate(id, pressed), deactivate()   (null clears; pressed: by a press on a text block's text)
//   readText()          every text block's HTML read back into its record
//   restored()          after undo or redo: elements of vanished blocks go, text blocks show their HTML
//   drop(id)            a block's element leaves the page
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQU = window.ZQU;
  var C = ZQU.canvas;
  var G = ZQU.geo;
  var HANDLES = ['n', 'ne', 'e', 'se', 's', 'sw', 'w', 'nw'];
  var KIND_NAMES = {
    doc: 'Document', sheets: 'Spreadsheet', slides: 'Presentation', pdf: 'PDF', text: 'Text', image: 'Picture',
  };
  var EDITORS = { doc: 1, sheets: 1, slides: 1, pdf: 1 };
  // A text block holds only what its tools make.
  var TEXT_ALLOW = /^(p|br|div|b|strong|i|em|ul|ol|li|h2)$/;

  var ICONS = {
    doc: '<path d="M7 3h7l4 4v14H7z"/><path d="M14 3v4h4M9.5 12h6M9.5 15.5h6"/>',
    sheets: '<rect x="4" y="5" width="16" height="14" rx="2"/><path d="M4 10h16M4 14.5h16M10 5v14"/>',
    slides: '<rect x="3.5" y="5" width="17" height="11" rx="1.5"/><path d="M12 16v3.5M8.5 20h7"/>',
    pdf: '<path d="M7 3h7l4 4v14H7z"/><path d="M14 3v4h4"/><path d="M9 15.5c2-1 4.5-4.5 3.2-6-1-1.1-1.8 1.4.3 3.3 1.6 1.4 3 1.5 3 .8"/>',
    text: '<path d="M5 6h14M12 6v13M9 19h6"/>',
    image: '<rect x="4" y="5" width="16" height="14" rx="2"/><circle cx="9" cy="10" r="1.6"/><path d="M20 16l-5-5-8 8"/>',
  };
  var TOOL_ICONS = {
    bold: '<path d="M7 5h6a3.5 3.5 0 0 1 0 7H7zM7 12h7a3.5 3.5 0 0 1 0 7H7z"/>',
    italic: '<path d="M11 5h7M6 19h7M14.5 5l-5 14"/>',
    heading: '<path d="M6 5v14M18 5v14M6 12h12"/>',
    list: '<path d="M10 7h10M10 12h10M10 17h10"/><circle cx="5" cy="7" r=".9"/><circle cx="5" cy="12" r=".9"/><circle cx="5" cy="17" r=".9"/>',
  };
  var OPEN_ICON = '<path d="M14 4h6v6M20 4l-8 8"/><path d="M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5"/>';
  var MORE_ICON = '<circle cx="5.5" cy="12" r="1.2"/><circle cx="12" cy="12" r="1.2"/><circle cx="18.5" cy="12" r="1.2"/>';

  function svg(paths) {
    return '<svg viewBox="0 0 24 24" aria-hidden="true">' + paths + '</svg>';
  }

  function kindName(b) {
    return KIND_NAMES[b.type] || 'Block';
  }

  function titleOf(b) {
    return b.title || kindName(b);
  }

  function button(cls, title, icon) {
    var el = document.createElement('button');
    el.type = 'button';
    el.className = 'bb ' + cls;
    el.title = title;
    el.setAttribute('aria-label', title);
    el.innerHTML = svg(icon);
    return el;
  }

  // ---- bodies ----

  function cleanText(html) {
    var holder = document.createElement('div');
    holder.appendChild(ZQ.safeHtml.fragment(html || ''));
    Array.prototype.slice.call(holder.querySelectorAll('*')).reverse().forEach(function (node) {
      if (!TEXT_ALLOW.test(node.localName)) node.replaceWith.apply(node, Array.prototype.slice.call(node.childNodes));
      else Array.prototype.slice.call(node.attributes).forEach(function (a) { node.removeAttribute(a.name); });
    });
    return holder.innerHTML;
  }

  function textBody(b, body) {
    var area = document.createElement('div');
    area.className = 'txt';
    area.setAttribute('data-ph', 'Type here…');
    area.setAttribute('role', 'textbox');
    area.setAttribute('aria-multiline', 'true');
    area.setAttribute('aria-label', titleOf(b));
    area.innerHTML = cleanText(b.html);
    var fresh = true;
    area.addEventListener('focus', function () { fresh = true; });
    area.addEventListener('input', function () {
      var rec = C.find(b.id);
      if (!rec) return;
      if (fresh) C.takeUndo();
      fresh = false;
      rec.html = area.innerHTML;
      C.changed();
    });
    body.appendChild(area);
  }

  function pictureBody(b, body) {
    var img = document.createElement('img');
    img.className = 'pic';
    img.alt = '';
    img.draggable = false;
    body.appendChild(img);
    showPicture(b, img);
  }

  function showPicture(b, img) {
    img.style.objectFit = b.fit === 'cover' ? 'cover' : 'contain';
    if (img.getAttribute('data-asset') === (b.asset || '')) return;
    img.setAttribute('data-asset', b.asset || '');
    img.removeAttribute('src');
    if (!b.asset) return;
    ZQU.assets.get(b.asset).then(function (a) {
      if (a && a.b64 && img.getAttribute('data-asset') === b.asset) {
        img.src = 'data:' + (/^image\/[\w.+-]+$/.test(a.mime || '') ? a.mime : 'image/png') + ';base64,' + a.b64;
      }
    }).catch(function () {});
  }

  // ---- the element ----

  function textTools() {
    var tools = document.createElement('span');
    tools.className = 'tools';
    [['bold', 'Bold'], ['italic', 'Italic'], ['heading', 'Heading'], ['list', 'List']].forEach(function (t) {
      var el = button('tool', t[1], TOOL_ICONS[t[0]]);
      el.setAttribute('data-cmd', t[0]);
      tools.appendChild(el);
    });
    return tools;
  }

  function build(b) {
    var el = document.createElement('section');
    el.className = 'blk k-' + b.type;
    el.setAttribute('data-id', b.id);
    var bar = document.createElement('div');
    bar.className = 'bar';
    bar.innerHTML = '<span class="ic">' + svg(ICONS[b.type] || ICONS.text) + '</span><span class="tt"></span>';
    if (b.type === 'text') bar.appendChild(textTools());
    if (EDITORS[b.type]) bar.appendChild(button('open', 'Open in the full editor', OPEN_ICON));
    bar.appendChild(button('opts', 'Block options', MORE_ICON));
    var body = document.createElement('div');
    body.className = 'body';
    if (b.type === 'text') textBody(b, body);
    else if (b.type === 'image') pictureBody(b, body);
    var shield = document.createElement('div');
    shield.className = 'shield';
    body.appendChild(shield);
    el.appendChild(bar);
    el.appendChild(body);
    HANDLES.forEach(function (h) {
      var i = document.createElement('i');
      i.className = 'hd h-' + h;
      i.setAttribute('data-h', h);
      el.appendChild(i);
    });
    return el;
  }

  function element(b) {
    var el = C.els[b.id];
    if (!el) el = C.els[b.id] = build(b);
    el.querySelector('.tt').textContent = titleOf(b);
    if (b.type === 'image') showPicture(b, el.querySelector('.pic'));
    el.classList.toggle('selected', C.selected === b.id);
    el.classList.toggle('active', C.active === b.id);
    return el;
  }

  function placeCanvas(el, b) {
    var s = C.scale;
    el.style.left = b.x * s + 'px';
    el.style.top = b.y * s + 'px';
    el.style.width = b.w * s + 'px';
    el.style.height = b.h * s + G.BAR + 'px';
    el.style.zIndex = b.z || 1;
  }

  function placeColumn(el, b, W) {
    el.style.left = el.style.top = el.style.zIndex = '';
    el.style.width = W + 'px';
    el.style.height = G.columnHeight(b, W) + G.BAR + 'px';
  }

  // ---- selecting and activating ----

  function mark(id, cls, on) {
    var el = id && C.els[id];
    if (el) el.classList.toggle(cls, on);
  }

  function select(id) {
    if (C.selected === id) return;
    mark(C.selected, 'selected', false);
    C.selected = id || null;
    mark(C.selected, 'selected', true);
  }

  // The caret goes after the last character, inside the last paragraph.
  function caretAtEnd(area) {
    area.focus();
    var node = area;
    while (node.lastChild) node = node.lastChild;
    var range = document.createRange();
    if (node === area) range.selectNodeContents(area);
    else if (node.nodeType === 3) range.setStart(node, node.length);
    else range.setStartBefore(node);
    range.collapse(true);
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
  }

  function readOne(b) {
    var el = C.els[b.id];
    var area = el && el.querySelector('.txt');
    if (!area || area.innerHTML === (b.html || '')) return false;
    b.html = area.innerHTML;
    return true;
  }

  function readText() {
    var any = false;
    (C.page.blocks || []).forEach(function (b) {
      if (b.type === 'text' && readOne(b)) any = true;
    });
    return any;
  }

  function deactivate() {
    var id = C.active;
    if (!id) return;
    C.active = null;
    mark(id, 'active', false);
    var b = C.find(id);
    var area = C.els[id] && C.els[id].querySelector('.txt');
    if (area) {
      area.contentEditable = 'false';
      if (b && readOne(b)) C.changed();
    } else {
      C.frames.tell(id, false);
    }
  }

  // pressed: the press itself lands in the text and puts the caret where it was (the engine's own press
  // also makes the text take the keys, which a caret set from the script does not do everywhere).
  function activate(id, pressed) {
    if (C.active === id) return;
    deactivate();
    var b = C.find(id);
    if (!b) return;
    select(id);
    C.active = id;
    mark(id, 'active', true);
    var area = C.els[id] && C.els[id].querySelector('.txt');
    if (area) {
      area.contentEditable = 'true';
      // Laid out again now, so the focus that follows finds text that takes typing (WebKit decides then
      // whether keys become text).
      void area.offsetHeight;
      if (!pressed) caretAtEnd(area);
    } else if (EDITORS[b.type]) {
      C.frames.make(b);
      C.frames.tell(id, true);
      C.frames.focus(id);
    }
  }

  function drop(id) {
    var el = C.els[id];
    if (el) el.remove();
    delete C.els[id];
    C.frames.forget(id);
  }

  function restored() {
    var alive = {};
    (C.page.blocks || []).forEach(function (b) { alive[b.id] = b; });
    Object.keys(C.els).forEach(function (id) {
      if (!alive[id]) return drop(id);
      var area = C.els[id].querySelector('.txt');
      if (area && area.innerHTML !== (alive[id].html || '')) area.innerHTML = cleanText(alive[id].html);
    });
    if (C.active && !alive[C.active]) C.active = null;
    if (C.selected && !alive[C.selected]) C.selected = null;
  }

  // ---- text tools: they act on the selection without taking the focus ----

  function textCommand(cmd) {
    if (cmd === 'bold' || cmd === 'italic') document.execCommand(cmd);
    else if (cmd === 'list') document.execCommand('insertUnorderedList');
    else if (cmd === 'heading') {
      var inHeading = false;
      try { inHeading = /^h2$/i.test(document.queryCommandValue('formatBlock')); } catch (e) { /* none */ }
      document.execCommand('formatBlock', false, inHeading ? 'p' : 'h2');
    }
  }

  document.addEventListener('mousedown', function (e) {
    if (e.target.closest && e.target.closest('.blk .tool')) e.preventDefault();
  });
  document.addEventListener('click', function (e) {
    var tool = e.target.closest && e.target.closest('.blk .tool');
    if (tool) textCommand(tool.getAttribute('data-cmd'));
  });

  try { document.execCommand('defaultParagraphSeparator', false, 'p'); } catch (e) { /* the engine's own */ }

  C.KIND_NAMES = KIND_NAMES;
  C.kindName = kindName;
  C.titleOf = titleOf;
  C.element = element;
  C.placeCanvas = placeCanvas;
  C.placeColumn = placeColumn;
  C.select = select;
  C.activate = activate;
  C.deactivate = deactivate;
  C.readText = readText;
  C.restored = restored;
  C.drop = drop;
  C.onFlush(function () {
    if (readText()) C.changed();
  });
})();
