// The Universal page editor (editor.html?id=<page id>): a sheet on a desk holding blocks, drawn in the
// canvas layout (blocks where they were put, scaled to the desk) or the column layout (one under another,
// full width, in reading order: below 700 px unless the person chose with the Layout button, remembered in
// localStorage "zqu-layout"); the top bar, the keys, the menu commands and leaving the page.
// Loaded last, after pagestate.js, frames.js, blocks.js, drag.js, adding.js and menus.js.
// Adds canvas.draw() and canvas.grow(bottom) to ZQU.canvas, and window.__zqKeepSafe and window.zqCommand.
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQU = window.ZQU;
  var C = ZQU.canvas;
  var G = ZQU.geo;
  var LAYOUT_KEY = 'zqu-layout';
  var NARROW_PX = 700;
  var REDRAW_MS = 80;
  var DOT_UNITS = 24;
  var COLUMN_GAP_PX = 24;
  var ARROW_STEP = 8;
  var ARROW_STEP_SHIFT = 48;
  var ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

  var $ = function (id) { return document.getElementById(id); };
  var desk = $('desk');
  var paper = $('paper');

  // ---- layout ----

  function chosenLayout() {
    try {
      var v = localStorage.getItem(LAYOUT_KEY);
      return v === 'canvas' || v === 'flow' ? v : null;
    } catch (e) {
      return null;
    }
  }

  function draw() {
    var page = C.page;
    var blocks = page.blocks;
    C.mode = chosenLayout() || (window.innerWidth < NARROW_PX ? 'flow' : 'canvas');
    paper.className = 'paper bg-' + (page.page.bg || 'dots') + ' ' + C.mode;
    desk.className = 'desk ' + C.mode;
    $('hint').hidden = blocks.length > 0;
    var alive = {};
    blocks.forEach(function (b) { alive[b.id] = true; });
    Object.keys(C.els).forEach(function (id) { if (!alive[id]) C.drop(id); });
    if (C.mode === 'canvas') {
      C.scale = G.scaleFor(desk.clientWidth, page.page.w);
      paper.style.width = page.page.w * C.scale + 'px';
      paper.style.height = G.pageHeight(blocks) * C.scale + 'px';
      paper.style.backgroundSize = DOT_UNITS * C.scale + 'px ' + DOT_UNITS * C.scale + 'px';
    } else {
      C.scale = 1;
      paper.style.width = paper.style.height = '';
      paper.style.backgroundSize = DOT_UNITS + 'px ' + DOT_UNITS + 'px';
    }
    var W = desk.clientWidth - COLUMN_GAP_PX;
    // Elements are never moved in the document (a frame moved is a frame reloaded): the column's order is
    // the flex order.
    G.readingOrder(blocks).forEach(function (b, i) {
      var el = C.element(b);
      if (!el.parentNode) paper.appendChild(el);
      el.style.order = i;
      if (C.mode === 'canvas') C.placeCanvas(el, b);
      else C.placeColumn(el, b, W);
    });
    C.frames.near();
  }

  // While a block is dragged towards its bottom the sheet grows under it.
  function grow(bottom) {
    if (C.mode !== 'canvas') return;
    var px = bottom * C.scale;
    if (px > paper.offsetHeight) paper.style.height = px + 'px';
  }

  function toggleLayout() {
    var next = C.mode === 'canvas' ? 'flow' : 'canvas';
    try { localStorage.setItem(LAYOUT_KEY, next); } catch (e) { /* this time only */ }
    ZQ.toast(next === 'canvas' ? 'Canvas: drag blocks anywhere' : 'Column: one block under another');
    draw();
  }

  // ---- leaving ----

  function back() {
    C.flush().then(ZQ.editSave.goBack);
  }

  function command(name) {
    if (name === 'save') {
      C.flush().then(function () { ZQ.toast('Saved'); });
    } else if (name === 'new') {
      C.flush().then(function () { location.href = 'index.html?new=1'; });
    } else if (name === 'print') {
      ZQ.toast('Printing a whole page is coming. For now, open a block in the full editor to print it.');
    } else if (name === 'present' || name === 'presenter') {
      var b = C.find(C.active) || C.find(C.selected);
      var w = b && b.type === 'slides' ? C.frames.win(b.id) : null;
      var run = null;
      try { run = w && typeof w.zqCommand === 'function' ? w.zqCommand : null; } catch (e) { run = null; }
      if (run) run(name);
      else ZQ.toast('Tap a presentation on the page first.');
    }
  }

  // ---- keys ----

  function typingIn(target) {
    return !!target && (target.isContentEditable || /^(input|textarea|select)$/i.test(target.localName || ''));
  }

  function nudge(b, dir, shift) {
    var step = shift ? ARROW_STEP_SHIFT : ARROW_STEP;
    C.takeUndo();
    b.x = Math.max(0, b.x + dir[0] * step);
    b.y = Math.max(0, b.y + dir[1] * step);
    draw();
    C.changed();
  }

  function onKey(e) {
    var mod = e.ctrlKey || e.metaKey;
    var key = e.key;
    if (mod && !e.altKey && key.toLowerCase() === 's' && !e.shiftKey) {
      e.preventDefault();
      command('save');
      return;
    }
    if (typingIn(e.target)) {
      if (key === 'Escape' && !document.querySelector('.sheet-bg')) {
        e.target.blur();
        C.deactivate();
      }
      return;
    }
    if (mod && !e.altKey && key.toLowerCase() === 'z') {
      e.preventDefault();
      if (e.shiftKey) C.redo();
      else C.undo();
      return;
    }
    if (key === 'Escape') {
      if (!ZQ.ui.closeTop()) C.deactivate();
      e.preventDefault();
      return;
    }
    var b = C.find(C.selected);
    if (!b || C.mode !== 'canvas' || mod || document.querySelector('.sheet-bg')) return;
    if (key === 'Delete' || key === 'Backspace') {
      e.preventDefault();
      C.removeBlock(b);
    } else if (ARROWS[key]) {
      e.preventDefault();
      nudge(b, ARROWS[key], e.shiftKey);
    }
  }

  // ---- start ----

  function bind() {
    $('bBack').addEventListener('click', back);
    $('docName').addEventListener('click', C.renamePage);
    $('bUndo').addEventListener('click', C.undo);
    $('bRedo').addEventListener('click', C.redo);
    $('bLayout').addEventListener('click', toggleLayout);
    $('bAdd').addEventListener('click', C.addMenu);
    $('bHintAdd').addEventListener('click', C.addMenu);
    $('bShare').addEventListener('click', function () { C.share('share'); });
    $('bMore').addEventListener('click', C.pageMenu);
    [['fileIn', C.openFiles], ['picIn', C.addPictures]].forEach(function (pair) {
      $(pair[0]).addEventListener('change', function () {
        var files = Array.prototype.slice.call(this.files || []);
        this.value = '';
        if (files.length) pair[1](files);
      });
    });
    ZQ.handoff.onDrop(C.openFiles);
    document.addEventListener('keydown', onKey);
    var resizeTimer = 0;
    window.addEventListener('resize', function () {
      clearTimeout(resizeTimer);
      resizeTimer = setTimeout(draw, REDRAW_MS);
    });
    var nearQueued = false;
    desk.addEventListener('scroll', function () {
      if (nearQueued) return;
      nearQueued = true;
      requestAnimationFrame(function () {
        nearQueued = false;
        C.frames.near();
      });
    }, { passive: true });
    window.addEventListener('pagehide', function () {
      if (!C.deleted) C.flush();
    });
    window.__zqKeepSafe = C.flush;
    window.zqCommand = command;
  }

  function open() {
    var id = new URLSearchParams(location.search).get('id');
    if (!id) {
      location.replace('index.html');
      return null;
    }
    return ZQU.pages.get(id).then(function (page) {
      if (!page) return ZQ.ui.message('', 'This page was not found.').then(function () { location.replace('index.html'); });
      page.page = Object.assign({ w: ZQU.PAGE_W, bg: 'dots' }, page.page || {});
      page.blocks = (page.blocks || []).filter(function (b) { return b && b.id; });
      C.page = page;
      C.showName();
      C.state('Saved');
      bind();
      draw();
      document.documentElement.setAttribute('data-ready', '1');
      return null;
    }).catch(function (error) {
      ZQ.ui.fail(error, 'Could not open this page: ');
    });
  }

  C.draw = draw;
  C.grow = grow;
  ZQ.theme.sync();
  open();
})();
