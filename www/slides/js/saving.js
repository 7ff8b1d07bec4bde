// Saving in the presentation editor: the state line, the Save command, autosave (3 s after the last change,
// never while typing or presenting), the recovery draft (8 s after the last change while autosave is off),
// keeping work safe when the page goes away, the leave check, exporting the .pptx, and the window hooks.
// Everything that touches storage or the platform goes through the context the page gives to init().
// Loaded after ../js/editsave.js and the engine. Adds to window.ZQSlides:
//   init(ctx)                      starts saving with the page's context (members below)
//   save()                         called after every change: "Unsaved changes", timers restarted
//   saveDoc(quiet) → true | false  stores now (one store at a time)
//   snapshotDoc() → {deck, images} a copy of the deck as it is, with the pictures it uses
//   keepSafe(), confirmLeave() → true when the page may be left;  discard() drops unsaved changes and the draft
//   isDirty(), autosaveOn(), setAutosave(on), print()
//   exportPptx(kind, button)       the .pptx for "share" or "save", built by the PowerPoint writer when it is
//                                  loaded: S.buildDeckBlob({onMissingOriginal}) → a blob; without it, a plain message
//   typing, showing                set by the typing and slideshow scripts while they run
// ctx: {autosave, save(snapshot), saveDraft(snapshot), clearDraft(), ask(), exportAs(kind, file, name),
//       print(), more(), back()}
// Defines window.__zqKeepSafe, __zqConfirmLeave, __zqSetAutosave and zqCommand ("save", "print", "new";
// "present" and "presenter" run S.present(mode, slide) once the slideshow script has set it).
(function () {
  'use strict';
  var S = window.ZQSlides;
  var ZQ = window.ZQ;
  var E = ZQ.editSave;
  var AUTOSAVE_MS = 3000;
  var DRAFT_MS = 8000;
  var MISSING_ORIGINAL = 'The original file is no longer on this device, so this copy uses simple master slides.';

  var $ = function (id) { return document.getElementById(id); };
  var ctx = null;
  var autosave = false;
  var saveTimer = 0;
  var draftTimer = 0;
  var saver = null;

  S.typing = false;
  S.showing = false;

  function endTyping() {
    if (S.endEditing) S.endEditing();
  }

  function snapshotDoc() {
    endTyping();
    return { deck: S.clone(S.deck), images: S.usedImages() };
  }

  function writeDraft() {
    clearTimeout(draftTimer);
    return Promise.resolve(ctx.saveDraft(snapshotDoc())).catch(function () {});
  }

  function restartTimers() {
    clearTimeout(saveTimer);
    clearTimeout(draftTimer);
    if (autosave) {
      saveTimer = setTimeout(function autosaveNow() {
        if (!saver.isDirty()) return;
        if (S.typing || S.showing) saveTimer = setTimeout(autosaveNow, AUTOSAVE_MS);
        else saveDoc(true);
      }, AUTOSAVE_MS);
    } else {
      draftTimer = setTimeout(function () { if (saver.isDirty()) writeDraft(); }, DRAFT_MS);
    }
  }

  function save() {
    if (!ctx) return;
    saver.changed();
    restartTimers();
  }

  function saveDoc(quiet) {
    if (!ctx) return Promise.resolve(false);
    clearTimeout(saveTimer);
    return saver.save(quiet);
  }

  function keepSafe() {
    if (!ctx) return Promise.resolve();
    endTyping();
    if (!saver.isDirty()) return saver.inFlight() ? saver.inFlight().then(function () {}) : Promise.resolve();
    if (autosave && !S.typing) return saveDoc(true).then(function () {});
    return writeDraft();
  }

  function discard() {
    saver.clean();
    clearTimeout(saveTimer);
    clearTimeout(draftTimer);
    return Promise.resolve(ctx.clearDraft()).catch(function () {});
  }

  function confirmLeave() {
    if (!ctx) return Promise.resolve(true);
    endTyping();
    if (!saver.isDirty()) return saver.inFlight() ? saver.inFlight().then(confirmLeave) : Promise.resolve(true);
    return Promise.resolve(ctx.ask()).then(function (answer) {
      if (answer === 'save') return saveDoc(false);
      if (answer === 'discard') return discard().then(function () { return true; });
      return false;
    });
  }

  function setAutosave(on) {
    autosave = !!on;
    clearTimeout(saveTimer);
    clearTimeout(draftTimer);
    if (saver && saver.isDirty()) restartTimers();
  }

  // A deck from a file is written back into its original; without it, into a new package.
  function buildFile() {
    if (typeof S.buildDeckBlob !== 'function') return Promise.reject(new Error(ZQ.slideFiles.NO_WRITER));
    return Promise.resolve(S.buildDeckBlob({ onMissingOriginal: function () { ZQ.toast(MISSING_ORIGINAL, 5000); } }));
  }

  function exportPptx(kind, button) {
    endTyping();
    if (button) button.disabled = true;
    return buildFile().then(function (blob) {
      var name = ZQ.slideFiles.editorFileName(S.deck.name);
      return Promise.resolve(ctx.exportAs(kind, blob, name)).catch(function (error) {
        if (!ZQ.ui.isCancel(error)) ZQ.ui.message('', 'Could not ' + kind + ': ' + (error && error.message || error));
      });
    }, function (error) {
      ZQ.ui.message('', 'Could not make the .pptx file: ' + (error && error.message || error));
    }).then(function () {
      if (button) button.disabled = false;
    });
  }

  function print() {
    endTyping();
    return S.printSlides(function () { return ctx.print(); }).catch(function (error) {
      if (!ZQ.ui.isCancel(error)) ZQ.ui.message('', 'Could not make the PDF: ' + (error && error.message || error));
    });
  }

  function bind() {
    $('bSave').addEventListener('click', function () { saveDoc(false); });
    $('bShare').addEventListener('click', function () { exportPptx('share', this); });
    $('bFiles').addEventListener('click', function () { exportPptx('save', this); });
    $('bMore').addEventListener('click', function () { ctx.more(); });
    $('bBack').addEventListener('click', function () { ctx.back(); });
    window.addEventListener('pagehide', function () {
      var unsaved = saver.isDirty();
      keepSafe();
      // A quiet store may not finish before the page is gone; the draft is one write.
      if (unsaved && autosave) writeDraft();
    });
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') keepSafe();
    });
  }

  function init(context) {
    ctx = context;
    autosave = !!ctx.autosave;
    var show = E.stateLine($('state'));
    saver = E.saver({
      take: snapshotDoc,
      store: function (snap) { return ctx.save(snap); },
      show: show,
      saved: function () {
        clearTimeout(draftTimer);
        Promise.resolve(ctx.clearDraft()).catch(function () {});
      },
      failed: function (error, quiet, snap) {
        Promise.resolve(ctx.saveDraft(snap)).catch(function () {});
      },
    });
    show('Saved', '');
    bind();
    window.__zqKeepSafe = keepSafe;
    window.__zqConfirmLeave = confirmLeave;
    window.__zqSetAutosave = setAutosave;
    window.zqCommand = function (name) {
      if (name === 'save') saveDoc(true).then(function (ok) { if (ok) ZQ.toast('Saved'); });
      else if (name === 'print') print();
      else if ((name === 'present' || name === 'presenter') && S.present) S.present(name === 'presenter' ? 'pv' : 'show', S.cur);
      else if (name === 'new') confirmLeave().then(function (ok) { if (ok) location.href = 'index.html?new=1'; });
    };
  }

  Object.assign(S, {
    init: init,
    save: save,
    saveDoc: saveDoc,
    snapshotDoc: snapshotDoc,
    keepSafe: keepSafe,
    confirmLeave: confirmLeave,
    discard: discard,
    isDirty: function () { return !!saver && saver.isDirty(); },
    autosaveOn: function () { return autosave; },
    setAutosave: setAutosave,
    exportPptx: exportPptx,
    print: print,
  });
})();
