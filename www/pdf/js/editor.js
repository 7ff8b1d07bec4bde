// The PDF editor page: the title bar (Back, the name, the save state, undo and redo, zoom, Share, More),
// the tool ribbon with its colours and widths, the editor's state shared with its tool scripts, the More
// menu, the keyboard, start-up and the page hooks. Every change is a change to the PDF's edit record made
// through the operations here (one undo step each); the originals are never touched.
// Loaded last, after the store, the services, the PDF engine, pdfbuild.js, pdfui.js, pdfdocs.js,
// pdfmarks.js, pdfview.js, pdftools.js, pdfsave.js, pdfselect.js, pdfgesture.js and pdfsign.js.
// Adds window.zqCommand ("save", "print", "new"), window.__zqKeepSafe and window.__zqConfirmLeave.
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var P = ZQ.pdf;
  var T = ZQ.pdfTools;
  var TEXT_AFTER_MS = 3000;
  var TEXT_CHARS = 120000;
  var AUTHOR = 'DE ZOR';
  var THEMES = { auto: 'Automatic', light: 'Light', dark: 'Dark' };
  var NEXT_THEME = { auto: 'light', light: 'dark', dark: 'auto' };
  var SCROLL_STEP = 70;
  var SCROLL_CHAIN_MS = 450;
  var TOOL_KEYS = { v: 'select', h: 'hl', u: 'ul', p: 'pen', e: 'eraser', t: 'text', n: 'note', r: 'rect', o: 'oval', l: 'line', a: 'arrow' };

  var $ = function (id) { return document.getElementById(id); };

  // The ribbon: [tool or action, tooltip, icon path]. Tools with a colour show it in a dot.
  var RIBBON = [
    ['read', 'Read · select text (Esc)', 'M5 4l12 8-5 1 3 6-2 1-3-6-4 4z'],
    ['select', 'Select and move mark-ups (V)', 'M4 4h5M15 4h5v5M20 15v5h-5M9 20H4v-5M4 9V4'],
    ['hl', 'Highlight text (H)', 'M4 20h16M7 15l7-9 4 3-7 9H7z'],
    ['ul', 'Underline text (U)', 'M7 4v7a5 5 0 0 0 10 0V4M5 20h14'],
    ['st', 'Strike through text', 'M4 12h16M16 6.5A4.5 3.5 0 0 0 8 8c0 2 2 3 4 3.5M8 17.5A4.5 3.5 0 0 0 16 16'],
    ['pen', 'Pen (P) · Apple Pencil draws, fingers scroll', 'M4 20l4-1 11-11-3-3L5 16zM14 7l3 3'],
    ['marker', 'Marker', 'M9 14l-3 6h8l-1-6M9 14l1-10h2l1 10z'],
    ['eraser', 'Eraser (E)', 'M8 20h12M4 15l9-9 6 6-8 8H8z'],
    ['text', 'Text box (T)', 'M5 6V4h14v2M12 4v16M9 20h6'],
    ['note', 'Sticky note (N)', 'M5 4h14v11l-5 5H5zM14 20v-5h5'],
    ['rect', 'Rectangle (R)', 'M4 6h16v12H4z'],
    ['oval', 'Ellipse (O)', 'M12 5c5 0 9 3 9 7s-4 7-9 7-9-3-9-7 4-7 9-7z'],
    ['line', 'Line (L)', 'M5 19L19 5'],
    ['arrow', 'Arrow (A)', 'M5 19L19 5M11 5h8v8'],
    ['sign', 'Sign', 'M3 17c3-6 5-9 6-8s-2 8 0 8 3-5 4-5 1 4 3 4 2-2 5-2M3 21h18'],
    ['stamp', 'Stamp', 'M9 3h6v5l-1 4h5v4H5v-4h5L9 8zM5 20h14'],
    ['image', 'Picture', 'M4 5h16v14H4zM4 16l5-5 4 4 3-3 4 4M15 9h.01'],
  ];
  var ACTIONS = { sign: true, stamp: true, image: true };

  var ed = {
    id: null,
    rec: null,
    edits: null,
    view: null,
    prefs: T.prefs(null),
    tool: 'read',
    sel: null,        // {i, id}: the selected mark-up and its page
    pending: null,    // what a tap in "place" puts down: {t: "img", url, w, h, sig} or {t: "stamp", label, c}
    history: null,
    busy: false,      // a pointer gesture is running
  };

  function uOf(i) {
    var e = ed.view.entry(i);
    return e && e.u;
  }

  ed.marks = function (i) {
    var u = uOf(i);
    if (!u) return [];
    if (!Array.isArray(ed.edits.ann[u])) ed.edits.ann[u] = [];
    return ed.edits.ann[u];
  };

  ed.find = function (i, id) {
    var list = ed.marks(i);
    for (var k = 0; k < list.length; k++) if (list[k] && list[k].id === id) return k;
    return -1;
  };

  ed.get = function (i, id) {
    var k = ed.find(i, id);
    return k < 0 ? null : ed.marks(i)[k];
  };

  // Adding a mark-up is one undo step; text boxes, notes, pictures and stamps are selected afterwards.
  ed.add = function (i, a, opts) {
    a.id = ZQ.uid('a');
    if (!(opts && opts.noStep)) ed.history.step();
    ed.marks(i).push(a);
    ed.view.redrawMarks(i);
    ed.history.changed();
    if (opts && opts.select) {
      ed.setTool('select');
      ed.select(i, a.id);
    }
    return a;
  };

  // Replaces a mark-up with a changed copy (the caller made the undo step).
  ed.put = function (i, a) {
    var k = ed.find(i, a.id);
    if (k < 0) return;
    ed.marks(i)[k] = a;
    ed.view.redrawMarks(i);
    if (ed.sel && ed.sel.id === a.id) ed.showSelection();
  };

  ed.remove = function (i, id, opts) {
    var k = ed.find(i, id);
    if (k < 0) return;
    if (!(opts && opts.noStep)) ed.history.step();
    ed.marks(i).splice(k, 1);
    if (ed.sel && ed.sel.id === id) ed.drop();
    ed.view.redrawMarks(i);
    ed.history.changed();
  };

  ed.savePrefs = function () {
    return ZQ.kv.set('pdf-tools', ed.prefs).catch(function () {});
  };

  ed.colour = function (tool) {
    return ed.prefs.c[tool] || '#111111';
  };

  ed.width = function (tool) {
    return ed.prefs.w[tool] || 2;
  };

  // ---- tools ----

  ed.setTool = function (tool) {
    ed.tool = tool;
    document.body.classList.forEach(function (c) { if (c.indexOf('t-') === 0) document.body.classList.remove(c); });
    document.body.classList.add('t-' + tool);
    document.body.classList.toggle('drawing', tool !== 'read');
    if (tool !== 'place') ed.pending = null;
    if (tool !== 'read' && tool !== 'select') ed.drop();
    ed.hideTextBar();
    showRibbon();
  };

  function choose(tool) {
    if (ACTIONS[tool]) {
      ed.setTool('read');
      if (tool === 'sign') ed.sign();
      else if (tool === 'stamp') ed.stamp();
      else ed.picture();
      return;
    }
    ed.setTool(ed.tool === tool && tool !== 'read' ? 'read' : tool);
  }

  function makeRibbon() {
    var bar = $('tools');
    bar.innerHTML = RIBBON.map(function (r) {
      var dot = ed.prefs.c[r[0]] ? '<i class="dot"></i>' : '';
      return '<button type="button" class="tb" data-tool="' + r[0] + '" title="' + ZQ.esc(r[1]) + '" aria-label="' + ZQ.esc(r[1]) +
        '"><svg viewBox="0 0 24 24" aria-hidden="true"><path d="' + r[2] + '"/></svg>' + dot + '</button>';
    }).join('');
    bar.addEventListener('click', function (e) {
      var b = e.target.closest('[data-tool]');
      if (b) choose(b.getAttribute('data-tool'));
    });
    $('swatches').addEventListener('click', function (e) {
      var b = e.target.closest('[data-c]');
      if (!b || !ed.prefs.c[ed.tool]) return;
      ed.prefs.c[ed.tool] = b.getAttribute('data-c');
      ed.savePrefs();
      showRibbon();
    });
    $('wsel').addEventListener('click', function (e) {
      var b = e.target.closest('[data-w]');
      if (!b || !T.WIDTHS[ed.tool]) return;
      ed.prefs.w[ed.tool] = Number(b.getAttribute('data-w'));
      ed.savePrefs();
      showRibbon();
    });
  }

  function showRibbon() {
    var tool = ed.tool;
    Array.prototype.forEach.call($('tools').querySelectorAll('[data-tool]'), function (b) {
      var t = b.getAttribute('data-tool');
      b.classList.toggle('on', t === tool);
      b.setAttribute('aria-pressed', t === tool ? 'true' : 'false');
      var dot = b.querySelector('.dot');
      if (dot) dot.style.background = ed.prefs.c[t];
    });
    var c = ed.prefs.c[tool];
    $('swatches').hidden = !c;
    $('swatches').innerHTML = c ? T.PALETTE.map(function (p) {
      return '<button type="button" class="sw' + (p === c ? ' on' : '') + '" data-c="' + p + '" title="' + p + '" style="background:' + p + '"></button>';
    }).join('') : '';
    var widths = T.WIDTHS[tool];
    $('wsel').hidden = !widths;
    $('wsel').innerHTML = widths ? widths.map(function (w) {
      return '<button type="button" class="wb' + (w === ed.width(tool) ? ' on' : '') + '" data-w="' + w + '" title="' + w + ' pt"><i style="height:' +
        Math.min(12, Math.max(1, w * (tool === 'marker' ? 0.5 : 1.5))) + 'px"></i></button>';
    }).join('') : '';
  }

  ed.updated = function () {
    if (!ed.history) return;
    $('bUndo').disabled = !ed.history.canUndo();
    $('bRedo').disabled = !ed.history.canRedo();
  };

  // Undo, redo or recovery replaced the record's pages or mark-ups.
  ed.restored = function (pagesChanged) {
    ed.drop();
    if (pagesChanged) ed.view.build(ed.edits.pages);
    else ed.view.redrawAll();
  };

  // ---- the finished PDF ----

  function author() {
    return ZQ.kv.get('pdf-author', '').then(function (a) { return String(a || '').trim() || AUTHOR; }, function () { return AUTHOR; });
  }

  function exportAs(how) {
    if (!ed.edits) return Promise.resolve();
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    return author().then(function (who) {
      return ZQ.ui.exportPdf(ed.edits, how, { title: ed.rec.name || '', keepFields: ed.prefs.keepFields !== false, author: who });
    }).catch(function (error) { return ZQ.ui.fail(error); });
  }

  // ---- the title bar and More ----

  function showName() {
    var name = ed.rec.name || 'PDF';
    $('docName').textContent = name;
    document.title = name;
  }

  function rename() {
    ZQ.ui.form({ title: 'Rename', fields: [{ k: 'name', label: 'Name', value: ed.rec.name || '' }], ok: 'Rename' }).then(function (got) {
      var name = got && got.name.trim();
      if (!name) return null;
      ed.rec.name = name;
      showName();
      return ZQ.docs.save(ed.rec);
    }).catch(function (error) { ZQ.ui.fail(error); });
  }

  function saveNow() {
    return ed.history.save(false).then(function (ok) {
      if (ok) ZQ.toast('Saved');
      return ok;
    });
  }

  function duplicate() {
    ed.history.save(true).then(function () {
      var copyId = ZQ.docs.uid();
      var copy = Object.assign({}, ed.rec, { id: copyId, name: (ed.rec.name || 'PDF') + ' copy' });
      delete copy.created;
      return ZQ.edits.put(copyId, JSON.parse(JSON.stringify(ed.edits))).then(function () {
        return ZQ.docs.save(copy);
      }).then(function () {
        location.replace('editor.html?id=' + encodeURIComponent(copyId));
      });
    }).catch(function (error) { ZQ.ui.fail(error); });
  }

  function removeAll() {
    ZQ.ui.confirm('Remove all mark-ups?', 'Highlights, drawings, text, notes, signatures and stamps on every page are removed. You can undo this.',
      'Remove', true).then(function (ok) {
      if (!ok) return;
      ed.history.step();
      ed.edits.ann = {};
      ed.drop();
      ed.view.redrawAll();
      ed.history.changed();
    });
  }

  function removePdf() {
    ZQ.ui.confirm('Delete PDF?', 'It will be removed from this app. Copies you saved or shared stay where they are.', 'Delete', true).then(function (ok) {
      if (!ok) return null;
      ed.history.discard();
      return ZQ.pdfDocs.remove(ed.id).then(function () { location.href = 'index.html'; });
    }).catch(function (error) { ZQ.ui.fail(error); });
  }

  function more() {
    var rows = [
      ['Save now', saveNow],
      ['Save to Files', function () { exportAs('save'); }],
      ['Print', function () { exportAs('print'); }],
      [ed.prefs.keepFields !== false ? 'Form fields when shared: stay fillable when possible' : 'Form fields when shared: flattened (filled in, not editable)', function () {
        ed.prefs.keepFields = ed.prefs.keepFields === false;
        ed.savePrefs();
        ZQ.toast(ed.prefs.keepFields ? 'Form fields stay fillable when the pages are unchanged' : 'Form fields are flattened when shared');
      }],
      ['Autosave: ' + (ed.history.autosave() ? 'On' : 'Off') + ' (tap to change)', function () {
        var on = !ed.history.autosave();
        ed.history.setAutosave(on);
        ZQ.kv.set('autosave', on).catch(function () {});
        ZQ.toast(on ? 'Autosave on' : 'Autosave off: save with Save or ⌘S');
      }],
      ['Appearance: ' + THEMES[ZQ.theme.get()] + ' (tap to change)', function () {
        ZQ.theme.set(NEXT_THEME[ZQ.theme.get()]);
        ZQ.toast('Appearance: ' + THEMES[ZQ.theme.get()]);
      }],
      ['Rename', rename],
      ['Duplicate', duplicate],
      ['Remove all my mark-ups', removeAll, true],
      ['Delete this PDF', removePdf, true],
    ];
    var body = document.createElement('div');
    body.className = 'acts';
    var panel = ZQ.ui.sheet({ title: ed.rec.name || 'PDF', body: body, focus: false });
    rows.forEach(function (r) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'btn' + (r[2] ? ' danger' : '');
      b.textContent = r[0];
      b.addEventListener('click', function () {
        panel.close();
        r[1]();
      });
      body.appendChild(b);
    });
    body.querySelector('button').focus();
  }

  function leave(to) {
    ed.history.confirmLeave().then(function (ok) {
      if (!ok) return;
      if (to) location.href = to;
      else ZQ.editSave.goBack();
    });
  }

  // ---- the keyboard ----

  function typing() {
    var a = document.activeElement;
    return !!a && (a.tagName === 'INPUT' || a.tagName === 'TEXTAREA' || a.tagName === 'SELECT' || a.isContentEditable);
  }

  function sheetOpen() {
    return !!document.querySelector('.sheet-bg');
  }

  // Presses that follow each other closely go on from where the last one was heading.
  var scrollAim = null;
  function scrollBy(dx, dy, repeat) {
    var s = $('view');
    var now = Date.now();
    var from = scrollAim && now - scrollAim.at < SCROLL_CHAIN_MS ? scrollAim : { x: s.scrollLeft, y: s.scrollTop };
    var to = { x: from.x + dx, y: from.y + dy, at: now };
    scrollAim = to;
    s.scrollTo({ left: to.x, top: to.y, behavior: repeat ? 'auto' : 'smooth' });
  }

  function nudge(dx, dy) {
    var a = ed.get(ed.sel.i, ed.sel.id);
    if (!a) return;
    ed.history.step();
    ed.put(ed.sel.i, T.moved(a, dx, dy));
    ed.history.changed();
  }

  function keys(e) {
    var ctrl = e.ctrlKey || e.metaKey;
    var k = e.key;
    var lower = k.length === 1 ? k.toLowerCase() : k;
    var done = true;
    if (k === 'Escape' && ZQ.ui.closeTop()) done = true;
    else if (ctrl && lower === 's') saveNow();
    else if (ctrl && lower === 'p') exportAs('print');
    else if (ctrl && (k === '=' || k === '+')) ed.view.zoomIn();
    else if (ctrl && k === '-') ed.view.zoomOut();
    else if (ctrl && k === '0') ed.view.fit();
    else if (typing()) done = false;
    else if (ctrl && (lower === 'y' || (lower === 'z' && e.shiftKey))) ed.history.redo();
    else if (ctrl && lower === 'z') ed.history.undo();
    else if (ctrl || e.altKey) done = false;
    else if (k === 'Escape') {
      if (ed.sel) ed.drop();
      else ed.setTool('read');
    } else if ((k === 'Backspace' || k === 'Delete') && ed.sel) ed.remove(ed.sel.i, ed.sel.id);
    else if (ed.sel && k.indexOf('Arrow') === 0) {
      var n = e.shiftKey ? 10 : 1;
      nudge(k === 'ArrowLeft' ? -n : k === 'ArrowRight' ? n : 0, k === 'ArrowUp' ? -n : k === 'ArrowDown' ? n : 0);
    } else if (TOOL_KEYS[lower] && !e.shiftKey) choose(TOOL_KEYS[lower]);
    else if (sheetOpen()) done = false;
    else if (k === 'ArrowDown' || k === 'ArrowUp') scrollBy(0, k === 'ArrowDown' ? SCROLL_STEP : -SCROLL_STEP, e.repeat);
    else if (k === 'PageDown' || k === 'PageUp' || k === ' ') {
      var page = $('view').clientHeight * 0.9;
      scrollBy(0, k === 'PageUp' || (k === ' ' && e.shiftKey) ? -page : page, e.repeat);
    } else if (k === 'Home') $('view').scrollTo({ top: 0 });
    else if (k === 'End') $('view').scrollTo({ top: $('view').scrollHeight });
    else if (k === 'ArrowRight' || k === 'ArrowLeft') {
      var s = $('view');
      if (s.scrollWidth > s.clientWidth + 1) scrollBy(k === 'ArrowRight' ? SCROLL_STEP : -SCROLL_STEP, 0, e.repeat);
      else ed.view.goTo(ed.view.current() + (k === 'ArrowRight' ? 1 : -1));
    } else done = false;
    if (done) e.preventDefault();
  }

  // ---- start-up ----

  // A PDF made from a long file has no text for searching the list yet: it is read once the pages show,
  // and a PDF without any text keeps a single space so a scan is not read again every time.
  function readListText() {
    var keys = (ed.rec.srcs || []).filter(Boolean);
    if (ed.rec.text || !keys.length) return;
    P.plainText(keys, TEXT_CHARS).then(function (text) {
      return ZQ.docs.get(ed.id).then(function (rec) {
        if (!rec || rec.text) return null;
        rec.text = text.trim() ? text : ' ';
        ed.rec.text = rec.text;
        return ZQ.db.put('docs', rec);
      });
    }).catch(function () { /* read again next time */ });
  }

  function marksOf(entry) {
    var list = ed.edits && ed.edits.ann[entry.u];
    return ZQ.pdfMarks.svg(Array.isArray(list) ? list : [], ed.edits && ed.edits.imgs);
  }

  // Records from elsewhere (an older version, a damaged copy) are read for what they hold: lists of
  // mark-ups keep only records with a type; mark-ups of pages no longer there stay for undo.
  function readable(edits) {
    ['ann', 'forms', 'imgs', 'srcs'].forEach(function (k) {
      if (!edits[k] || typeof edits[k] !== 'object' || Array.isArray(edits[k])) edits[k] = {};
    });
    if (!Array.isArray(edits.pages)) edits.pages = [];
    edits.pages = edits.pages.filter(function (e) { return e && typeof e === 'object' && typeof e.u === 'string'; });
    Object.keys(edits.ann).forEach(function (u) {
      var list = edits.ann[u];
      edits.ann[u] = Array.isArray(list) ? list.filter(function (a) { return a && typeof a === 'object' && typeof a.t === 'string'; }) : [];
    });
    return edits;
  }

  function bind() {
    $('bBack').addEventListener('click', function () { leave(null); });
    $('docName').addEventListener('click', rename);
    $('bUndo').addEventListener('click', function () { ed.history.undo(); });
    $('bRedo').addEventListener('click', function () { ed.history.redo(); });
    $('bShare').addEventListener('click', function () { exportAs('share'); });
    $('bMore').addEventListener('click', more);
    $('bZoomIn').addEventListener('click', function () { ed.view.zoomIn(); });
    $('bZoomOut').addEventListener('click', function () { ed.view.zoomOut(); });
    $('zoomN').addEventListener('click', function () { ed.view.fit(); });
    document.addEventListener('keydown', keys);
  }

  function showZoom(z) {
    $('zoomN').textContent = Math.round(z * 75) + '%';
    if (ed.showSelection) ed.showSelection();
  }

  function start() {
    ed.id = new URLSearchParams(location.search).get('id');
    ed.view = ZQ.pdfView.create({
      scroller: $('view'),
      marks: marksOf,
      text: true,
      forms: false,
      onCurrent: function (i, n) { $('pgind').textContent = (i + 1) + ' / ' + n; },
      onZoom: showZoom,
      onLayers: function (i) { if (ed.sel && ed.sel.i === i) ed.showSelection(); },
      keep: function (i) { return !!ed.sel && ed.sel.i === i; },
    });
    ed.history = ZQ.pdfSave.create({
      id: ed.id,
      edits: function () { return ed.edits; },
      rec: function () { return ed.rec; },
      setRec: function (rec) { ed.rec = rec; },
      name: function () { return ed.rec.name || 'PDF'; },
      gesture: function () { return ed.busy; },
      restored: function (pagesChanged) { ed.restored(pagesChanged); },
      updated: function () { ed.updated(); },
    });
    ZQ.pdfSelect.init(ed);
    ZQ.pdfGesture.init(ed);
    ZQ.pdfSign.init(ed);
    makeRibbon();
    bind();
    ed.setTool('read');
    ed.updated();
    ZQ.theme.sync();
    Promise.all([
      ZQ.pdfDocs.load(ed.id),
      ZQ.kv.get('pdf-tools', null).catch(function () { return null; }),
      ZQ.kv.get('autosave', false).catch(function () { return false; }),
    ]).then(function (got) {
      ed.rec = got[0].rec;
      ed.edits = readable(got[0].edits);
      ed.prefs = T.prefs(got[1]);
      ed.history.setAutosave(got[2] === true);
      showName();
      showRibbon();
      return ed.view.build(ed.edits.pages).then(function () {
        $('view').focus();
        return ed.history.offerRecovery();
      }, function (error) {
        return ZQ.ui.message('', 'Could not open this PDF: ' + (error && error.message || error)).then(ZQ.editSave.goBack);
      }).then(function () {
        document.body.setAttribute('data-ready', '1');
        setTimeout(readListText, TEXT_AFTER_MS);
      });
    }, function (error) {
      return ZQ.ui.message('', error && error.message || String(error)).then(ZQ.editSave.goBack);
    });
  }

  window.__zqKeepSafe = function () { return ed.history ? ed.history.keepSafe() : Promise.resolve(); };
  window.__zqConfirmLeave = function () { return ed.history ? ed.history.confirmLeave() : Promise.resolve(true); };
  window.zqCommand = function (name) {
    if (name === 'print') exportAs('print');
    else if (name === 'save') ed.history.save(true).then(function (ok) { if (ok) ZQ.toast('Saved'); });
    else if (name === 'new') leave('index.html?new=1');
  };

  start();
})();
