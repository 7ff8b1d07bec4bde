// Editor blocks: each shows its editor's own page in a frame (../<editor>/editor.html or its start page, with
// "embed=1"), made when the block first comes near the visible part of the desk. The frames report to the
// page with window messages; only messages from the page's own frames, in the expected shape, are taken.
// Loaded after pagestate.js. Adds to ZQU.canvas:
//   frames.address(block)      the frame's address
//   frames.make(block)         makes the block's frame now (once)
//   frames.near()              makes the frames of blocks within 400 px of what the desk shows
//   frames.tell(id, on)        tells a block's frame whether it is the active one
//   frames.focus(id)           keys go to the block's frame
//   frames.win(id)             the window of a block's frame, or null
//   frames.check(data, block)  the message in its expected form, or null when it is not one
//   frames.flushOne(id)        the block's frame writes what it holds (a frame that never answers is let go)
//   frames.forget(id)          a block's frame leaves with its element
//   handoff                    (on ZQU) files handed to blocks' frames, by token
// It calls, when a frame reports: canvas.reported(block, id, name), canvas.activate(id),
// canvas.screenshot(block, picture).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQU = window.ZQU;
  var C = ZQU.canvas;
  var NEAR_PX = 400;
  // A frame that does not answer a flush in this time is left out (its own wait stops at 10 s).
  var FLUSH_LIMIT_MS = 11000;
  var EDITORS = { doc: 'document', sheets: 'spreadsheet', slides: 'presentation', pdf: 'PDF' };

  ZQU.handoff = ZQU.handoff || {};

  var frameOf = {};  // block id → iframe

  function address(b) {
    var base = '../' + b.type + '/';
    if (b.ref) return base + 'editor.html?id=' + encodeURIComponent(b.ref) + '&embed=1';
    var url = base + 'index.html?embed=1';
    if (b.take) url += '&take=' + encodeURIComponent(b.take);
    else if (b.blank && b.type !== 'pdf') url += '&new=1';
    return url;
  }

  function win(id) {
    var f = frameOf[id];
    try {
      return f && f.isConnected && f.contentWindow ? f.contentWindow : null;
    } catch (e) {
      return null;
    }
  }

  function embedApi(id) {
    var w = win(id);
    try {
      return w && w.ZQ && typeof w.ZQ.embedSetActive === 'function' ? w.ZQ : null;
    } catch (e) {
      return null;
    }
  }

  function tell(id, on) {
    var api = embedApi(id);
    if (api) api.embedSetActive(!!on);
  }

  // Keys go to the frame of the block being worked in, without moving the desk.
  function focus(id) {
    var f = frameOf[id];
    if (f && f.isConnected && document.activeElement !== f) f.focus({ preventScroll: true });
  }

  // The address is set before the frame is in the document, so making it adds nothing to the history.
  function make(b) {
    var el = C.els[b.id];
    if (!el || frameOf[b.id] && frameOf[b.id].isConnected) return;
    var body = el.querySelector('.body');
    var wait = document.createElement('div');
    wait.className = 'loading';
    wait.textContent = 'Loading ' + (EDITORS[b.type] || 'block') + '…';
    var f = document.createElement('iframe');
    f.className = 'frame';
    f.title = b.title || EDITORS[b.type] || '';
    f.src = address(b);
    f.addEventListener('load', function () {
      wait.remove();
      el.classList.add('loaded');
      tell(b.id, C.active === b.id);
    });
    frameOf[b.id] = f;
    body.insertBefore(wait, body.firstChild);
    body.insertBefore(f, wait);
  }

  function near() {
    var desk = document.getElementById('desk');
    var view = desk.getBoundingClientRect();
    (C.page.blocks || []).forEach(function (b) {
      if (!EDITORS[b.type] || frameOf[b.id] && frameOf[b.id].isConnected) return;
      var el = C.els[b.id];
      if (!el) return;
      var r = el.getBoundingClientRect();
      if (r.bottom >= view.top - NEAR_PX && r.top <= view.bottom + NEAR_PX) make(b);
    });
  }

  // ---- messages from the frames ----

  function text(v) {
    return typeof v === 'string';
  }

  function check(data, b) {
    if (!data || typeof data !== 'object' || data.zqEmbed !== 1 || data.app !== b.type) return null;
    if (data.page !== 'editor' && data.page !== 'start') return null;
    if (data.t === 'open') {
      if (!text(data.id) || !text(data.name)) return null;
      return { t: 'open', id: data.id, name: data.name };
    }
    if (data.t === 'focus' || data.t === 'saved') return { t: data.t };
    if (data.t === 'image') {
      if (b.type !== 'pdf' || !text(data.b64) || !data.b64 || (data.mime != null && !text(data.mime))) return null;
      if (!/^image\/(png|jpeg|gif|webp)$/.test(data.mime || 'image/png')) return null;
      return {
        t: 'image', b64: data.b64, mime: data.mime || 'image/png',
        w: Number(data.w) > 0 ? Number(data.w) : 0, h: Number(data.h) > 0 ? Number(data.h) : 0,
        title: text(data.title) ? data.title : '',
      };
    }
    return null;
  }

  function blockOfWindow(source) {
    if (!source) return null;
    var ids = Object.keys(frameOf);
    for (var i = 0; i < ids.length; i++) {
      if (win(ids[i]) === source) return C.find(ids[i]);
    }
    return null;
  }

  window.addEventListener('message', function (e) {
    if (e.origin !== location.origin) return;
    var b = blockOfWindow(e.source);
    var m = b && check(e.data, b);
    if (!m) return;
    if (m.t === 'open' && m.id && m.id !== b.ref) C.reported(b, m.id, m.name);
    else if (m.t === 'focus' && C.active !== b.id) C.activate(b.id);
    else if (m.t === 'image') C.screenshot(b, m);
  });

  // ---- flushing ----

  function flushOne(id) {
    var api = embedApi(id);
    if (!api || typeof api.embedFlush !== 'function') return null;
    return new Promise(function (resolve) {
      var limit = setTimeout(resolve, FLUSH_LIMIT_MS);
      Promise.resolve().then(function () { return api.embedFlush(); }).catch(function () {}).then(function () {
        clearTimeout(limit);
        resolve();
      });
    });
  }

  C.onFlush(function () {
    return Promise.all(Object.keys(frameOf).map(flushOne));
  });

  // Frames of blocks no longer on the page are forgotten with their elements.
  function forget(id) {
    delete frameOf[id];
  }

  C.frames = {
    address: address, make: make, near: near, tell: tell, focus: focus, win: win, check: check, forget: forget,
    flushOne: flushOne,
  };
})();
