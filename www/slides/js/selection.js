// Selecting and arranging on the stage: the selection frame with its handles, a press on an element
// (select it, move it, a second tap to type in it), Shift+click and a marquee on the empty slide for more
// elements (moved, nudged and deleted together; the first one chosen keeps the handles and the inspector),
// the handles' drags (resize, rotate, a line's ends), the snapping guides, double clicks, and a press
// outside the slide. While a drag runs only the dragged
// element and the frame are drawn again; the rest of the stage follows when the pointer is let go.
// Loaded after geometry.js, stage.js and edit.js; typing.js and elements.js (loaded later) set
// S.startTyping, S.typingId, S.replacePicture. Adds to window.ZQSlides:
//   select(id)            selects an element of the current slide (null: nothing), draws the frame
//   selected() → the selected element record or null
//   selectedIds() → the ids of every selected element, the one with the handles first
//   drawSelection()       draws the frame again (after the stage or the element changed)
//   cancelDrag()          a drag in progress gives way (a pinch began): the element goes back
//   hasText(el)           a box that carries text
//   bindSelection()
(function () {
  'use strict';
  var S = window.ZQSlides;
  var DRAG_START_PX = 3;
  var SNAP_PX = 6;
  var HANDLES = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

  var $ = function (id) { return document.getElementById(id); };
  var drag = null;
  var others = [];  // ids selected along with S.selId

  function num(v) {
    var n = Number(v);
    return isFinite(n) ? n : 0;
  }

  function slideEls() {
    var slide = S.deck && S.deck.slides[S.cur];
    return (slide && slide.els) || [];
  }

  function elById(id) {
    if (id == null) return null;
    var els = slideEls();
    for (var i = 0; i < els.length; i++) if (els[i] && els[i].id === id) return els[i];
    return null;
  }

  function selected() {
    return elById(S.selId);
  }

  function hasText(el) {
    return !!el && el.type === 'shape' && el.html != null && el.kind !== 'line';
  }

  function isLine(el) {
    return el.type === 'shape' && el.kind === 'line';
  }

  // ---- the frame ----

  function div(cls) {
    var d = document.createElement('div');
    d.className = cls;
    return d;
  }

  function handle(name, left, top) {
    var h = div('sel-h h-' + name);
    h.setAttribute('data-h', name);
    h.style.left = left;
    h.style.top = top;
    return h;
  }

  var SPOT = {
    nw: ['0%', '0%'], n: ['50%', '0%'], ne: ['100%', '0%'], e: ['100%', '50%'],
    se: ['100%', '100%'], s: ['50%', '100%'], sw: ['0%', '100%'], w: ['0%', '50%'],
  };

  function frameFor(el, plain) {
    var f = div('selframe');
    f.style.left = num(el.x) + 'px';
    f.style.top = num(el.y) + 'px';
    f.style.width = Math.max(num(el.w), 0) + 'px';
    f.style.height = Math.max(num(el.h), 0) + 'px';
    if (num(el.rot)) f.style.transform = 'rotate(' + num(el.rot) + 'deg)';
    if (S.typingId && S.typingId() === el.id) f.classList.add('typing');
    if (plain) f.classList.add('also');
    if (plain || el.type === 'frame' || el.type === 'ghost') return f;
    if (isLine(el) && !num(el.rot)) {
      f.classList.add('line');
      var ends = S.lineEnds(el);
      f.appendChild(handle('a', (ends.a[0] - num(el.x)) + 'px', (ends.a[1] - num(el.y)) + 'px'));
      f.appendChild(handle('b', (ends.b[0] - num(el.x)) + 'px', (ends.b[1] - num(el.y)) + 'px'));
      return f;
    }
    HANDLES.forEach(function (h) { f.appendChild(handle(h, SPOT[h][0], SPOT[h][1])); });
    if (el.type !== 'table' && el.type !== 'chart') {
      f.appendChild(div('sel-stem'));
      f.appendChild(handle('rot', '50%', '0%'));
    }
    return f;
  }

  function layer() {
    return $('selLayer');
  }

  function drawSelection() {
    var l = layer();
    if (!l) return;
    Array.prototype.forEach.call(l.querySelectorAll('.selframe'), function (n) { n.remove(); });
    var el = selected();
    if (!el) {
      if (S.selId != null) S.selId = null;
      others = [];
      return;
    }
    others = others.filter(function (id) { return id !== el.id && elById(id); });
    others.forEach(function (id) { l.appendChild(frameFor(elById(id), true)); });
    l.appendChild(frameFor(el));
  }

  function selectedIds() {
    return S.selId == null ? [] : [S.selId].concat(others);
  }

  var shownGuides = '';

  function showGuides(gx, gy) {
    var l = layer();
    if (!l || shownGuides === gx + ',' + gy) return;
    shownGuides = gx + ',' + gy;
    Array.prototype.forEach.call(l.querySelectorAll('.guide'), function (n) { n.remove(); });
    if (gx != null) {
      var v = div('guide v');
      v.style.left = gx + 'px';
      l.appendChild(v);
    }
    if (gy != null) {
      var h = div('guide h');
      h.style.top = gy + 'px';
      l.appendChild(h);
    }
  }

  function afterSelect() {
    drawSelection();
    if (S.renderInspector) S.renderInspector();
    if (S.updateToolbar) S.updateToolbar();
  }

  function select(id) {
    if (S.typingId && S.typingId() != null && S.typingId() !== id) S.endEditing();
    S.selId = id == null ? null : id;
    others = [];
    afterSelect();
  }

  // Shift+click: in or out of the selection; the first one chosen keeps the handles.
  function toggle(id) {
    if (S.selId == null) return select(id);
    var at = others.indexOf(id);
    if (at >= 0) others.splice(at, 1);
    else if (id !== S.selId) others.push(id);
    else S.selId = others.length ? others.shift() : null;
    afterSelect();
  }

  // ---- drawing one element during a drag ----

  function stageNode(id) {
    var slide = $('stageSlide');
    return slide ? slide.querySelector('.el[data-id="' + CSS.escape(String(id)) + '"]') : null;
  }

  function redrawElement(el) {
    var old = stageNode(el.id);
    var next = S.drawElement(el, 'edit');
    if (old && next) old.replaceWith(next);
    if (S.fitTables && next) S.fitTables(next);
  }

  // ---- drags ----

  function slidePoint(e) {
    var r = $('stageSlide').getBoundingClientRect();
    return { x: (e.clientX - r.left) / S.scale, y: (e.clientY - r.top) / S.scale };
  }

  var FIELDS = ['x', 'y', 'w', 'h', 'rot', 'flipH', 'flipV'];

  function startOf(el) {
    var o = {};
    FIELDS.forEach(function (k) { o[k] = el[k]; });
    return o;
  }

  function putBack(el, start) {
    FIELDS.forEach(function (k) {
      if (start[k] === undefined) delete el[k];
      else el[k] = start[k];
    });
  }

  function begin(kind, el, e, h) {
    drag = {
      kind: kind, el: el, h: h || null, start: startOf(el), px: e.clientX, py: e.clientY, id: e.pointerId,
      moved: false, undo: false, wasSelected: false,
    };
    // A handle's undo entry is taken when it is pressed; a move's once it really moves.
    if (kind !== 'move') {
      S.pushUndo();
      drag.undo = true;
    }
    if (kind === 'move') {
      drag.targets = S.snapTargets(S.deck.slides[S.cur], el.id, S.deck.w, S.deck.h);
      drag.group = others.map(elById).filter(Boolean).map(function (o) { return { el: o, start: startOf(o), node: null }; });
    }
    $('stageBox').setPointerCapture(e.pointerId);
  }

  function slideAlong(node, el, start) {
    if (!node) return;
    node.style.willChange = 'transform';
    node.style.transform = 'translate(' + (el.x - num(start.x)) + 'px,' + (el.y - num(start.y)) + 'px)' +
      (num(el.rot) ? ' rotate(' + num(el.rot) + 'deg)' : '');
  }

  function moveTo(e) {
    var el = drag.el;
    var dx = (e.clientX - drag.px) / S.scale;
    var dy = (e.clientY - drag.py) / S.scale;
    var box = { x: num(drag.start.x) + dx, y: num(drag.start.y) + dy, w: num(el.w), h: num(el.h) };
    var at = e.altKey ? { x: S.round1(box.x), y: S.round1(box.y), gx: null, gy: null }
      : S.snapMove(box, drag.targets, SNAP_PX / S.scale);
    el.x = at.x;
    el.y = at.y;
    // The element slides on a layer of its own: nothing under or over it is painted again while it moves.
    slideAlong(drag.node || (drag.node = stageNode(el.id)), el, drag.start);
    // Elements selected with it keep their distance to it.
    var ddx = el.x - num(drag.start.x);
    var ddy = el.y - num(drag.start.y);
    drag.group.forEach(function (g) {
      g.el.x = S.round1(num(g.start.x) + ddx);
      g.el.y = S.round1(num(g.start.y) + ddy);
      slideAlong(g.node || (g.node = stageNode(g.el.id)), g.el, g.start);
    });
    showGuides(at.gx, at.gy);
  }

  function resizeTo(e) {
    var el = drag.el;
    var dx = (e.clientX - drag.px) / S.scale;
    var dy = (e.clientY - drag.py) / S.scale;
    var corner = drag.h.length === 2;
    var keep = corner && (el.type === 'image' ? !e.shiftKey : e.shiftKey);
    Object.assign(el, S.resizeBox(drag.start, drag.h, dx, dy, { keepRatio: keep, min: isLine(el) ? 0 : 6 }));
    redrawElement(el);
  }

  function rotateTo(e) {
    var el = drag.el;
    var centre = { x: num(el.x) + num(el.w) / 2, y: num(el.y) + num(el.h) / 2 };
    el.rot = S.rotationAngle(centre, slidePoint(e), e.shiftKey);
    var node = stageNode(el.id);
    if (node) node.style.transform = el.rot ? 'rotate(' + el.rot + 'deg)' : '';
  }

  function endTo(e) {
    var el = drag.el;
    var box = S.dragLineEnd(drag.start, drag.h, slidePoint(e), e.shiftKey);
    Object.assign(el, box);
    if (!el.flipH) delete el.flipH;
    if (!el.flipV) delete el.flipV;
    redrawElement(el);
  }

  function onMove(e) {
    if (!drag || e.pointerId !== drag.id) return;
    if (!drag.moved) {
      if (Math.hypot(e.clientX - drag.px, e.clientY - drag.py) < DRAG_START_PX) return;
      drag.moved = true;
      if (!drag.undo && drag.kind !== 'marquee') {
        S.pushUndo();
        drag.undo = true;
      }
    }
    if (drag.kind === 'marquee') marqueeTo(e);
    else if (drag.kind === 'move') moveTo(e);
    else if (drag.kind === 'resize') resizeTo(e);
    else if (drag.kind === 'rot') rotateTo(e);
    else endTo(e);
    if (drag.kind === 'marquee') return;
    var frame = drag.kind === 'move' && !drag.group.length && layer() ? layer().querySelector('.selframe') : null;
    if (frame) {
      frame.style.left = drag.el.x + 'px';
      frame.style.top = drag.el.y + 'px';
    } else {
      drawSelection();
    }
  }

  function finish(e) {
    var d = drag;
    drag = null;
    showGuides(null, null);
    if (d.kind === 'marquee') return endMarquee(d);
    if (d.moved) {
      S.redrawLight();
      S.save();
    } else if (d.kind !== 'move') {
      S.dropUndo();  // a handle pressed and let go changes nothing
    } else if (d.wasSelected && hasText(d.el) && S.startTyping) {
      S.startTyping(d.el, e);
    }
  }

  function onUp(e) {
    if (!drag || e.pointerId !== drag.id) return;
    finish(e);
  }

  function cancelDrag() {
    if (!drag) return;
    var d = drag;
    drag = null;
    showGuides(null, null);
    if (d.kind === 'marquee') return endMarquee(null);
    putBack(d.el, d.start);
    (d.group || []).forEach(function (g) { putBack(g.el, g.start); });
    if (d.undo) S.dropUndo();
    S.renderStage();
  }

  function onDown(e) {
    if (e.button !== 0 || !e.isPrimary || !S.deck || drag) return;
    var h = e.target.closest('.sel-h');
    if (h) {
      var el = selected();
      if (!el) return;
      e.preventDefault();
      var name = h.getAttribute('data-h');
      begin(name === 'rot' ? 'rot' : name === 'a' || name === 'b' ? 'end' : 'resize', el, e, name);
      return;
    }
    var typing = S.typingId ? S.typingId() : null;
    var node = e.target.closest('#stageSlide .el:not(.decor)');
    var id = node ? node.getAttribute('data-id') : null;
    if (typing != null && id === typing) return;  // the press belongs to the text
    if (typing != null) S.endEditing();
    var target = elById(id);
    if (!target) {
      if (S.selId != null) select(null);
      if (S.zoom <= 1 && !e.shiftKey) startMarquee(e);
      return;
    }
    e.preventDefault();
    if (e.shiftKey) return toggle(target.id);
    var inGroup = others.indexOf(target.id) >= 0;
    if (inGroup) {
      // The pressed one takes the handles; the rest move with it.
      others.splice(others.indexOf(target.id), 1, S.selId);
      S.selId = target.id;
      afterSelect();
    }
    var again = S.selId === target.id && typing == null && !inGroup;
    if (!again && !inGroup) select(target.id);
    begin('move', target, e);
    drag.wasSelected = again && !others.length;
  }

  // ---- the marquee ----

  function startMarquee(e) {
    var p = slidePoint(e);
    drag = { kind: 'marquee', x: p.x, y: p.y, px: e.clientX, py: e.clientY, id: e.pointerId, moved: false, box: null };
    $('stageBox').setPointerCapture(e.pointerId);
  }

  function marqueeTo(e) {
    var p = slidePoint(e);
    var b = { x: Math.min(p.x, drag.x), y: Math.min(p.y, drag.y), w: Math.abs(p.x - drag.x), h: Math.abs(p.y - drag.y) };
    drag.box = b;
    var m = layer() && layer().querySelector('.marquee');
    if (!m && layer()) {
      m = div('marquee');
      layer().appendChild(m);
    }
    if (!m) return;
    m.style.left = b.x + 'px';
    m.style.top = b.y + 'px';
    m.style.width = b.w + 'px';
    m.style.height = b.h + 'px';
  }

  // Every element lying wholly inside the marquee is selected, in stacking order.
  function endMarquee(d) {
    var m = layer() && layer().querySelector('.marquee');
    if (m) m.remove();
    if (!d || !d.box) return;
    var b = d.box;
    var inside = slideEls().filter(function (el) {
      return el && el.type !== 'ghost' && num(el.x) >= b.x && num(el.y) >= b.y && num(el.x) + num(el.w) <= b.x + b.w &&
        num(el.y) + num(el.h) <= b.y + b.h;
    }).map(function (el) { return el.id; });
    S.selId = inside.length ? inside[0] : null;
    others = inside.slice(1);
    afterSelect();
  }

  function onDouble(e) {
    var node = e.target.closest('#stageSlide .el:not(.decor)');
    var el = node ? elById(node.getAttribute('data-id')) : null;
    if (!el) return;
    if (hasText(el) && S.startTyping) {
      if (S.typingId && S.typingId() === el.id) return;
      S.startTyping(el, e);
    } else if (el.type === 'image' && S.replacePicture) {
      S.replacePicture();
    }
  }

  function bind() {
    var box = $('stageBox');
    box.addEventListener('pointerdown', onDown);
    box.addEventListener('pointermove', onMove);
    box.addEventListener('pointerup', onUp);
    box.addEventListener('pointercancel', function (e) { if (drag && e.pointerId === drag.id) cancelDrag(); });
    box.addEventListener('dblclick', onDouble);
    // The grey area around the slide ends editing and clears the selection.
    $('stageArea').addEventListener('pointerdown', function (e) {
      if (e.button !== 0 || box.contains(e.target) || e.target.closest('#zoomChip')) return;
      if (S.typingId && S.typingId() != null) S.endEditing();
      if (S.selId != null) select(null);
    });
  }

  Object.assign(S, {
    select: select,
    selected: selected,
    selectedIds: selectedIds,
    elById: elById,
    drawSelection: drawSelection,
    cancelDrag: cancelDrag,
    hasText: hasText,
    bindSelection: bind,
  });
})();
