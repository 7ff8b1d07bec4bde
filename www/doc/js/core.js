// The document editor's core: the editing element and its engine, the save pipeline (state line, one save
// at a time, autosave, recovery copies), the word count, zoom, page marks and printing, the leave check,
// the title bar and the window hooks. It knows nothing of storage: everything it keeps or hands out goes
// through the editor context given to window.__startEditor(ctx). Loaded after ../js/editsave.js, safehtml.js,
// docclean.js, timing.js, pages.js, zoom.js and docprint.js.
// Defines window.__startEditor(ctx) → the editor {changed(), setHtml(html), html(), save(quiet), isDirty(),
// discard(), setAutosave(on), zoom, marks, print()}, and the hooks __zqKeepSafe, __zqConfirmLeave, __zqSave,
// __zqHtml, __zqSetHtml, __zqSetAutosave, __zqBreaks and zqCommand. Adds ZQ.docEd.editor (the running one).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var E = ZQ.editSave;
  var D = ZQ.docEd;
  var T = D.timing;
  var AUTOSAVE_MS = 4000;
  var DRAFT_MS = 8000;
  var SCROLL_QUIET_MS = 800;
  var IDLE_MS = 3000;
  var COUNT_MS = 1200;
  var COUNT_IDLE_MS = 2000;
  var NARROW_PX = 760;
  var EMPTY = '<p><br></p>';

  var $ = function (id) { return document.getElementById(id); };

  function messageOf(error) {
    return error && error.message != null ? String(error.message) : String(error);
  }

  // The text of the document with a space between blocks, so words of neighbouring paragraphs and cells
  // don't run together.
  var BREAKS = /^(p|li|td|th|tr|div|br|h[1-6]|blockquote|pre|ul|ol|table|hr)$/;
  function textOf(root) {
    var parts = [];
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    while (walker.nextNode()) {
      var n = walker.currentNode;
      if (n.nodeType === 3) parts.push(n.data);
      else if (BREAKS.test(n.localName)) parts.push(' ');
    }
    return parts.join('');
  }

  function start(ctx) {
    var ed = $('ed');
    var page = $('page');
    var desk = $('desk');
    var autosave = !!ctx.autosave;

    try {
      document.execCommand('defaultParagraphSeparator', false, 'p');
      document.execCommand('styleWithCSS', false, true);
    } catch (e) { /* an engine without these commands keeps its own defaults */ }

    var cleaner = D.cleaner(ed);
    if (!ed.firstChild) ed.innerHTML = EMPTY;

    var setState = E.stateLine($('state'));

    // ---- background work ----

    var autosaveTimer = T.later(AUTOSAVE_MS, SCROLL_QUIET_MS, IDLE_MS, function () {
      if (saver.isDirty()) save(true);
    });
    var draftTimer = T.later(DRAFT_MS, SCROLL_QUIET_MS, IDLE_MS, function () {
      if (saver.isDirty()) ctx.saveDraft(cleaner.html());
    });
    var countTimer = T.later(COUNT_MS, SCROLL_QUIET_MS, COUNT_IDLE_MS, count);

    function count() {
      var foot = $('foot');
      if (!foot || foot.offsetParent === null) return;
      var text = textOf(ed).replace(/\u200b/g, '').trim();
      var n = text ? text.split(/\s+/).length : 0;
      $('wc').textContent = n === 1 ? '1 word' : n + ' words';
    }

    // ---- zoom, marks, printing ----

    var marks = D.pageMarks({ ed: ed, page: page, box: $('breaks'), units: function () { return zoom.units(); } });
    var narrow = window.innerWidth <= NARROW_PX;
    var zoom = D.pageZoom({
      desk: desk, wrap: $('zw'), page: page, list: $('zoomSel'),
      remember: function (v) { ctx.setZoom(v); },
      laidOut: function () {
        marks.forget();
        marks.schedule();
      },
      chosen: function () { ed.focus(); },
    });

    function print() {
      return D.printDocument({
        ed: ed, page: page, desk: desk, zoom: zoom,
        before: function () {
          ed.blur();
          Array.prototype.forEach.call(ed.querySelectorAll('.keep.picked'), function (k) { k.classList.remove('picked'); });
        },
        print: function (layout) { return ctx.print(layout); },
      });
    }

    // ---- changes and saving ----

    function schedule() {
      autosaveTimer.cancel();
      draftTimer.cancel();
      if (autosave) autosaveTimer.start();
      else draftTimer.start();
    }

    function changed() {
      saver.changed();
      countTimer.start();
      marks.schedule();
      schedule();
    }

    // One save at a time; edits made while a save is in flight leave the document dirty for the next one.
    var saver = E.saver({
      take: function () {
        autosaveTimer.cancel();
        return cleaner.html();
      },
      store: function (html) { return ctx.save(html); },
      show: setState,
      saved: function () {
        draftTimer.cancel();
        ctx.clearDraft();
      },
    });

    function save(quiet) {
      return saver.save(quiet);
    }

    function keepSafe() {
      var inFlight = saver.inFlight();
      if (!saver.isDirty()) return inFlight ? inFlight.then(function () {}) : Promise.resolve();
      if (autosave) return save(true);
      draftTimer.cancel();
      return Promise.resolve(ctx.saveDraft(cleaner.html()));
    }

    function discard() {
      saver.clean();
      autosaveTimer.cancel();
      draftTimer.cancel();
      ctx.clearDraft();
    }

    function confirmLeave() {
      if (!saver.isDirty()) {
        // A save still writing is waited for; if it fails the document is dirty again and the check runs.
        var inFlight = saver.inFlight();
        return inFlight ? inFlight.then(confirmLeave) : Promise.resolve(true);
      }
      return Promise.resolve(ctx.ask()).then(function (answer) {
        if (answer === 'save') return save(false);
        if (answer === 'discard') {
          discard();
          return true;
        }
        return false;
      });
    }

    function setHtml(html) {
      ed.replaceChildren(ZQ.safeHtml.fragment(html));
      if (!ed.firstChild) ed.innerHTML = EMPTY;
      marks.forget();
      changed();
    }

    function setAutosave(on) {
      autosave = !!on;
      autosaveTimer.cancel();
      draftTimer.cancel();
      if (saver.isDirty()) schedule();
    }

    // ---- the title bar ----

    function exportAs(button, kind, prefix) {
      button.disabled = true;
      Promise.resolve().then(function () { return ctx.exportAs(kind, cleaner.html()); }).catch(function (error) {
        var msg = messageOf(error);
        if (!/cancel/i.test(msg)) ZQ.ui.message('', prefix + msg);
      }).then(function () { button.disabled = false; });
    }

    $('bBack').addEventListener('click', function () {
      confirmLeave().then(function (ok) { if (ok) E.goBack(); });
    });
    $('bShare').addEventListener('click', function () { exportAs(this, 'share', 'Could not share: '); });
    $('bDocx').addEventListener('click', function () { exportAs(this, 'save', 'Could not save: '); });
    $('bMore').addEventListener('click', function () { ctx.more(save, saver.isDirty); });
    $('bSave').addEventListener('click', function () {
      ed.blur();
      save(false);
    });
    $('bPrint').addEventListener('click', print);
    $('bZIn').addEventListener('click', function () { zoom.step(1); });
    $('bZOut').addEventListener('click', function () { zoom.step(-1); });
    // A press on a toolbar button leaves the focus and the selection in the text.
    $('tools').addEventListener('mousedown', function (e) {
      if (e.target.closest('button')) e.preventDefault();
    });

    // ---- events ----

    ed.addEventListener('input', changed);
    ed.addEventListener('load', function (e) {
      if (e.target.localName === 'img') {
        marks.forget();
        marks.schedule();
      }
    }, true);
    // Zero-width caret holders go once the caret has left the text.
    ed.addEventListener('blur', function () {
      var walker = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT);
      var spent = [];
      while (walker.nextNode()) {
        var t = walker.currentNode;
        if (t.data.length > 1 && t.data.indexOf('\u200b') >= 0) spent.push(t);
      }
      spent.forEach(function (t) { t.data = t.data.replace(/\u200b/g, ''); });
    });
    desk.addEventListener('scroll', T.scrolled, { passive: true });
    document.addEventListener('keydown', function (e) {
      // Escape closes the newest open panel before anything else sees it.
      if (e.key === 'Escape' && !e.defaultPrevented && ZQ.ui.closeTop()) {
        e.preventDefault();
        e.stopImmediatePropagation();
        return;
      }
      var mod = e.ctrlKey || e.metaKey;
      if (!mod || e.altKey) return;
      var k = e.key.toLowerCase();
      if (k === 's' && !e.shiftKey) {
        e.preventDefault();
        save(false);
      } else if (k === 'p' && !e.shiftKey) {
        e.preventDefault();
        print();
      }
    });
    // A quiet save reads and writes more than a page going away may be given time for; the recovery copy
    // is one write, so it goes too, and a save that does finish clears it again.
    window.addEventListener('pagehide', function () {
      var unsaved = saver.isDirty();
      keepSafe();
      if (unsaved && autosave) ctx.saveDraft(cleaner.html());
    });
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') keepSafe();
    });

    // ---- hooks ----

    window.__zqKeepSafe = keepSafe;
    window.__zqConfirmLeave = confirmLeave;
    window.__zqSave = function () { return save(true); };
    window.__zqHtml = function () { return cleaner.html(); };
    window.__zqSetHtml = setHtml;
    window.__zqSetAutosave = setAutosave;
    window.__zqBreaks = function () { marks.redraw(); };
    window.zqCommand = function (name) {
      if (name === 'save') save(true).then(function (ok) { if (ok) ZQ.toast('Saved'); });
      else if (name === 'print') print();
      else if (name === 'new') confirmLeave().then(function (ok) { if (ok) location.href = 'index.html?new=1'; });
    };

    // ---- start ----

    setState('Saved', '');
    zoom.set(ctx.zoom || (narrow ? 'fit' : '1'), false);
    window.addEventListener('load', zoom.layout);
    setTimeout(zoom.layout, 400);
    setTimeout(zoom.layout, 1500);
    count();
    if (!narrow) {
      ed.focus();
      var first = ed.querySelector('p, li, td, th, h1, h2, h3, h4, h5, h6');
      if (first) {
        var range = document.createRange();
        range.setStart(first, 0);
        range.collapse(true);
        var sel = window.getSelection();
        sel.removeAllRanges();
        sel.addRange(range);
      }
    }

    var editor = {
      changed: changed,
      setHtml: setHtml,
      html: function () { return cleaner.html(); },
      save: save,
      isDirty: saver.isDirty,
      discard: discard,
      setAutosave: setAutosave,
      autosave: function () { return autosave; },
      zoom: zoom,
      marks: marks,
      print: print,
      goBack: E.goBack,
    };
    D.editor = editor;
    // The moment the text takes typing, for anyone timing the page.
    if (window.performance && performance.mark) performance.mark('zq-editor-ready');
    return editor;
  }

  window.__startEditor = start;
})();
