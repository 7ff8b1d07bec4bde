// What every editor page and start page does about Universal pages. On every page: telling the records that
// belong to a Universal page, and moving between an editor's pages. In a frame of a Universal page (opened
// with "embed=1"): the page shows only its content until its block is worked in, every change is saved on
// its own, new records belong to the page, the only file it can receive is the one its block hands over,
// writes in flight are counted so the page can wait for them, and the frame reports to the page with window
// messages {zqEmbed: 1, app, page, t, …}: "open" once loaded, "focus" on a real press, "saved" after a write.
// Loaded right after store.js, before the page's platform services and its own scripts (an editor may read
// its settings as soon as its first script runs). Adds to window.ZQ:
//   isEmbedded(id)       true for an id of a record that belongs to a Universal page ("zqu…")
//   notEmbedded(rec)     true for a record that exists and is the person's own
//   embed                whether this page is a Universal page's block
//   go(address)          opens another page of this editor (inside a block: in place, keeping the block)
// and, inside a block only:
//   embedSetActive(on)   tools shown while the block is worked in, only the content while idle
//   embedFlush()         resolves once the editor has written what it holds
//   embedBusy()          the number of store operations still running
//   embedTell(t, fields) a message to the Universal page ("image": {b64, mime, w, h, title} puts a picture
//                        on the page)
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var OWNED = 'zqu';
  var SETTLE_MS = 150;
  var STEP_MS = 25;
  var MAX_STEPS = 400;

  function isEmbedded(id) {
    return typeof id === 'string' && id.indexOf(OWNED) === 0;
  }

  function notEmbedded(rec) {
    return !!rec && !isEmbedded(rec.id);
  }

  // "editor.html?id=x#y" → "editor.html?id=x&embed=1#y"; an address that has it already stays.
  function withEmbed(address) {
    var text = String(address);
    var hash = '';
    var at = text.indexOf('#');
    if (at >= 0) {
      hash = text.slice(at);
      text = text.slice(0, at);
    }
    var query = text.indexOf('?') >= 0 ? text.slice(text.indexOf('?') + 1) : '';
    if (/(^|&)embed=1(&|$)/.test(query)) return text + hash;
    return text + (text.indexOf('?') >= 0 ? '&' : '?') + 'embed=1' + hash;
  }

  function parentWindow() {
    try {
      return window.parent && window.parent !== window ? window.parent : null;
    } catch (e) {
      return null;
    }
  }

  // A page an editor reached by plain navigation inside a block (without "embed=1") is still the block's.
  function parentIsUniversalPage(parent) {
    try {
      return parent.location.origin === location.origin && /\/universal\/[^/]*$/.test(parent.location.pathname);
    } catch (e) {
      return false;  // another site's frame: never
    }
  }

  var params = new URLSearchParams(location.search);
  var parent = parentWindow();
  var embedded = !!parent && (params.get('embed') === '1' || parentIsUniversalPage(parent));

  ZQ.isEmbedded = isEmbedded;
  ZQ.notEmbedded = notEmbedded;
  ZQ.embed = embedded;
  ZQ.go = function (address) {
    if (embedded) location.replace(withEmbed(address));
    else location.href = address;
  };

  if (!embedded) return;

  var app = ZQ.app || '';
  var kind = /\/editor\.html$/.test(location.pathname) ? 'editor' : 'start';
  var busy = 0;

  function tell(t, extra) {
    var message = Object.assign({ zqEmbed: 1, app: app, page: kind, t: t }, extra || {});
    try {
      parent.postMessage(message, '*');
    } catch (e) { /* the Universal page is gone */ }
  }

  // ---- the look: content only while idle, never the title bar ----

  var CSS = [
    ':root.zq-embed { --zq-surround: #eef1f7; }',
    ':root.zq-embed.dark { --zq-surround: var(--panel-2); }',
    '.zq-embed body, .zq-embed .desk, .zq-embed #desk, .zq-embed .grid-wrap, .zq-embed .stage-area,',
    '.zq-embed .mid, .zq-embed .pv-scroll { background: var(--zq-surround) !important; }',
    '.zq-embed #titleBar, .zq-embed .home-link, .zq-embed #bHelp, .zq-embed #help { display: none !important; }',
    '.zq-embed-start .lst > :not(nav.big), .zq-embed-start #bSettings { display: none !important; }',
    '.zq-embed-start .lst { max-width: 560px; min-height: 100vh; margin: 0 auto; display: flex;',
    '  flex-direction: column; justify-content: center; }',
    '.zq-embed-start nav.big { margin: 0; }',
    '.zq-idle #tools, .zq-idle #toolbar, .zq-idle #fx, .zq-idle .fx, .zq-idle #foot, .zq-idle .bbar,',
    '.zq-idle #tblBar, .zq-idle .findbar, .zq-idle .side, .zq-idle #inspector, .zq-idle .inspector,',
    '.zq-idle .notes, .zq-idle .notes-pane, .zq-idle .panel, .zq-idle .ribbon, .zq-idle .pdf-tools, .zq-idle #zoomChip',
    '  { display: none !important; }',
  ].join('\n');

  function addStyle() {
    var root = document.documentElement;
    root.classList.add('zq-embed', 'zq-idle', 'zq-embed-' + kind);
    var style = document.createElement('style');
    style.id = 'zq-embed-css';
    style.textContent = CSS;
    (document.head || root).appendChild(style);
  }

  // ---- the store: saved without asking, new records the page's, operations counted ----

  function counted(op, isWrite) {
    return function () {
      busy++;
      return op.apply(null, arguments).then(function (result) {
        busy--;
        if (isWrite) tell('saved');
        return result;
      }, function (error) {
        busy--;
        throw error;
      });
    };
  }

  // Settings a block keeps to itself, never read from or written to the person's own: the Universal page
  // decides when things are saved (an editor in a block never asks "Save changes?"), and a document in a
  // block fits its page to the block's width.
  function ownSettings() {
    var own = { autosave: true };
    if (app === 'doc') own.zoom = own.zoomPhone = 'fit';
    return own;
  }

  function takeOverStore() {
    var db = ZQ.db;
    var own = ownSettings();
    var get = counted(db.get, false);
    var put = counted(db.put, true);
    db.get = function (store, key) {
      if (store === 'kv' && Object.prototype.hasOwnProperty.call(own, key)) return Promise.resolve({ k: key, v: own[key] });
      return get(store, key);
    };
    db.put = function (store, value) {
      if (store === 'kv' && value && Object.prototype.hasOwnProperty.call(own, value.k)) {
        if (value.k !== 'autosave') own[value.k] = value.v;
        return Promise.resolve(undefined);
      }
      return put(store, value);
    };
    db.all = counted(db.all, false);
    db.del = counted(db.del, true);
    if (ZQ.docs) ZQ.docs.uid = function () { return ZQ.uid(OWNED); };
  }

  // ---- incoming files: only the one the block hands over ----

  function handedOver() {
    var token = params.get('take');
    if (!token) return null;
    try {
      var map = parent.ZQU && parent.ZQU.handoff;
      var file = map && Object.prototype.hasOwnProperty.call(map, token) ? map[token] : null;
      return file ? { token: token, map: map, file: file } : null;
    } catch (e) {
      return null;
    }
  }

  function incomingOfBlock() {
    return {
      pending: function () {
        var got = handedOver();
        if (!got) return Promise.resolve([]);
        var f = got.file;
        return Promise.resolve([{ name: f.name, mime: f.type || '', url: '', size: f.size, file: f }]);
      },
      toFiles: function (entries) {
        var files = (entries || []).map(function (e) { return e && e.file; });
        if (files.some(function (f) { return !f; })) return Promise.reject(new Error('Could not read the file'));
        return Promise.resolve(files);
      },
      clear: function () {
        var got = handedOver();
        if (got) delete got.map[got.token];
        return Promise.resolve(0);
      },
      next: function () { return Promise.resolve(false); },
      onReceive: function () {},
    };
  }

  // A start page's round of files handed over, in a block: the block's one file, imported as if the program
  // had been asked to open it; the window's own waiting list (shared by the page and its frames) is left to
  // the window.
  function roundOfBlock(own) {
    var taking = false;
    return function (opts) {
      if (taking) return Promise.resolve(null);
      taking = true;
      return own.pending().then(function (list) {
        var mine = list.filter(function (e) { return opts.accepts(e.name, e); });
        if (!mine.length) return null;
        return own.toFiles(mine).then(function (files) {
          return own.clear().then(function () { return opts.open(files, false); });
        }).then(function () {
          return { taken: mine.length, left: 0, moved: false };
        });
      }).catch(function (error) {
        if (ZQ.ui && ZQ.ui.fail) ZQ.ui.fail(error);
        return { taken: 0, left: 0, moved: false, error: error };
      }).then(function (result) {
        taking = false;
        return result;
      });
    };
  }

  // Set on ZQ now or later (the platform services and the hand-off are loaded after this script), `name`
  // goes through `fit` first.
  function whenSet(name, fit) {
    var value = ZQ[name];
    function adopt(v) {
      if (v && typeof v === 'object') fit(v);
      value = v;
    }
    adopt(value);
    Object.defineProperty(ZQ, name, {
      configurable: true,
      enumerable: true,
      get: function () { return value; },
      set: adopt,
    });
  }

  function takeOverIncoming() {
    var own = incomingOfBlock();
    whenSet('native', function (services) { services.incoming = own; });
    whenSet('handoff', function (handoff) { handoff.take = roundOfBlock(own); });
  }

  // ---- talking to the Universal page ----

  function listen() {
    function pressed(e) {
      if (e.isTrusted) tell('focus');
    }
    // The appearance chosen on the Universal page reaches its blocks at once.
    window.addEventListener('storage', function (e) {
      if (e.key === 'zq-theme' && e.newValue && ZQ.theme && e.newValue !== ZQ.theme.get()) ZQ.theme.set(e.newValue);
    });
    window.addEventListener('pointerdown', pressed, true);
    window.addEventListener('keydown', pressed, true);
    window.addEventListener('load', function () {
      var id = kind === 'editor' ? params.get('id') || '' : '';
      var named = id && ZQ.docs ? ZQ.docs.get(id).catch(function () { return null; }) : Promise.resolve(null);
      named.then(function (rec) {
        tell('open', { id: id, name: rec && rec.name ? String(rec.name) : '' });
      });
    });
  }

  var active = false;

  // An idle block never takes the keyboard from the page around it: an editor that puts the caret in its
  // text when it starts does so only once the person works in the block.
  function keepFocusWhileIdle() {
    var focus = HTMLElement.prototype.focus;
    HTMLElement.prototype.focus = function () {
      if (!active && !document.hasFocus()) return undefined;
      return focus.apply(this, arguments);
    };
  }

  function setActive(on) {
    active = !!on;
    document.documentElement.classList.toggle('zq-idle', !on);
    setTimeout(function () { window.dispatchEvent(new Event('resize')); }, 0);
  }

  function savingElsewhere() {
    return !!(ZQ.editSave && ZQ.editSave.saving && ZQ.editSave.saving());
  }

  function wait(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  }

  function flush() {
    return Promise.resolve().then(function () {
      if (typeof window.__zqKeepSafe === 'function') return window.__zqKeepSafe();
      return null;
    }).catch(function () {}).then(function () {
      return wait(SETTLE_MS);
    }).then(function settle(steps) {
      steps = steps || 0;
      if ((busy > 0 || savingElsewhere()) && steps < MAX_STEPS) {
        return wait(STEP_MS).then(function () { return settle(steps + 1); });
      }
      return undefined;
    });
  }

  addStyle();
  keepFocusWhileIdle();
  takeOverStore();
  takeOverIncoming();
  listen();
  ZQ.embedSetActive = setActive;
  ZQ.embedFlush = flush;
  ZQ.embedBusy = function () { return busy; };
  ZQ.embedTell = tell;
})();
