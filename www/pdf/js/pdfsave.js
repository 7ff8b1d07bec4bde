// The PDF editor's history and saving: undo and redo over snapshots of the pages, mark-ups and form
// values; the save line with one save at a time (ZQ.editSave); autosave 2.5 s after the last change (later
// while a gesture runs) or, with autosave off, a recovery copy 6 s after it; keeping work safe when the
// page goes away; the leave check; the recovery question at opening. Pictures are not in snapshots: a save
// keeps only those the mark-ups or either stack still name.
// Loaded after store.js, ui.js, editsave.js and pdftools.js. Adds to window.ZQ:
//   pdfSave.create(ed) → history; ed: {id, edits(), rec(), setRec(rec), name(), gesture() → true while a
//     pointer gesture runs, restored(pagesChanged), updated()}:
//     step()           before a change: the state goes on the undo stack, redo is cleared
//     undo(), redo(), canUndo(), canRedo()
//     changed()        after a change: the state line and the timers
//     save(quiet) → true | false;  keepSafe();  confirmLeave() → true when the page may be left
//     discard()        counts the PDF as clean and clears the recovery copy
//     offerRecovery() → whether a recovery copy was taken
//     setAutosave(on), autosave(), isDirty()
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var T = ZQ.pdfTools;
  var AUTOSAVE_MS = 2500;
  var DRAFT_MS = 6000;
  var HISTORY = 100;

  function create(ed) {
    var undoStack = [];
    var redoStack = [];
    var autosave = false;
    var saveTimer = 0;
    var draftTimer = 0;
    var draftKey = 'draft:pdf:' + ed.id;

    function snapshot() {
      var e = ed.edits();
      return JSON.stringify({ pages: e.pages, ann: e.ann, forms: e.forms });
    }

    function step() {
      undoStack.push(snapshot());
      if (undoStack.length > HISTORY) undoStack.shift();
      redoStack = [];
      ed.updated();
    }

    function restore(text) {
      var e = ed.edits();
      var was = JSON.stringify(e.pages);
      var got = JSON.parse(text);
      e.pages = got.pages;
      e.ann = got.ann || {};
      e.forms = got.forms || {};
      ed.restored(JSON.stringify(e.pages) !== was);
      changed();
    }

    function undo() {
      if (!undoStack.length) return;
      redoStack.push(snapshot());
      restore(undoStack.pop());
    }

    function redo() {
      if (!redoStack.length) return;
      undoStack.push(snapshot());
      restore(redoStack.pop());
    }

    // ---- saving ----

    function writeDraft() {
      clearTimeout(draftTimer);
      return ZQ.kv.set(draftKey, { e: JSON.parse(JSON.stringify(ed.edits())), at: Date.now() }).catch(function () {});
    }

    function clearDraft() {
      clearTimeout(draftTimer);
      return ZQ.kv.set(draftKey, null).catch(function () {});
    }

    function take() {
      var e = ed.edits();
      e.imgs = T.usedPictures(e.imgs, [JSON.stringify(e.ann)].concat(undoStack, redoStack));
      return JSON.parse(JSON.stringify(e));
    }

    function store(copy) {
      return ZQ.edits.put(ed.id, copy).then(function () {
        var rec = ed.rec();
        rec.pages = copy.pages.length;
        rec.marks = T.countMarks(copy.ann, copy.pages);
        rec.srcs = Object.keys(copy.srcs || {});
        return ZQ.docs.save(rec);
      }).then(function (rec) { ed.setRec(rec); });
    }

    var saver = ZQ.editSave.saver({
      take: take,
      store: store,
      show: ZQ.editSave.stateLine(document.getElementById('state')),
      saved: clearDraft,
    });

    function save(quiet) {
      clearTimeout(saveTimer);
      return saver.save(quiet);
    }

    function restartTimers() {
      clearTimeout(saveTimer);
      clearTimeout(draftTimer);
      if (autosave) {
        saveTimer = setTimeout(function later() {
          if (!saver.isDirty()) return;
          if (ed.gesture()) saveTimer = setTimeout(later, AUTOSAVE_MS);
          else save(true);
        }, AUTOSAVE_MS);
      } else {
        draftTimer = setTimeout(function () { if (saver.isDirty()) writeDraft(); }, DRAFT_MS);
      }
    }

    function changed() {
      saver.changed();
      restartTimers();
      ed.updated();
    }

    function settled() {
      var flight = saver.inFlight();
      return flight ? flight.then(function () {}) : Promise.resolve();
    }

    function keepSafe() {
      if (!saver.isDirty()) return settled();
      if (autosave) return save(true).then(function () {});
      return writeDraft();
    }

    function discard() {
      saver.clean();
      clearTimeout(saveTimer);
      return clearDraft();
    }

    function askKeep() {
      return ZQ.ui.choose('Save changes?', 'Do you want to keep the changes you made to “' + ed.name() + '”?', [
        { k: 'cancel', t: 'Cancel' },
        { k: 'discard', t: 'Don’t Save', cls: 'danger' },
        { k: 'save', t: 'Save', cls: 'primary' },
      ]);
    }

    function confirmLeave() {
      if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      if (!saver.isDirty()) return settled().then(function () { return true; });
      if (autosave) return save(true);
      return askKeep().then(function (answer) {
        if (answer === 'save') return save(false);
        if (answer === 'discard') return discard().then(function () { return true; });
        return false;
      });
    }

    // A copy newer than the last save is offered; taking it is one undo step.
    function offerRecovery() {
      return ZQ.kv.get(draftKey, null).then(function (draft) {
        if (!draft || !draft.e || !Array.isArray(draft.e.pages) || !(draft.at > (ed.rec().updated || 0))) return false;
        return ZQ.editSave.askRecover('PDF').then(function (answer) {
          if (answer === 'discard') return clearDraft().then(function () { return false; });
          if (answer !== 'recover') return false;
          step();
          var e = ed.edits();
          var was = JSON.stringify(e.pages);
          ['pages', 'ann', 'forms', 'imgs', 'srcs'].forEach(function (k) {
            if (draft.e[k] && typeof draft.e[k] === 'object') e[k] = draft.e[k];
          });
          ed.restored(JSON.stringify(e.pages) !== was);
          changed();
          return true;
        });
      }, function () { return false; });
    }

    function setAutosave(on) {
      autosave = !!on;
      clearTimeout(saveTimer);
      clearTimeout(draftTimer);
      if (saver.isDirty()) restartTimers();
    }

    window.addEventListener('pagehide', keepSafe);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') keepSafe();
    });

    return {
      step: step,
      undo: undo,
      redo: redo,
      canUndo: function () { return undoStack.length > 0; },
      canRedo: function () { return redoStack.length > 0; },
      changed: changed,
      save: save,
      keepSafe: keepSafe,
      confirmLeave: confirmLeave,
      discard: discard,
      offerRecovery: offerRecovery,
      setAutosave: setAutosave,
      autosave: function () { return autosave; },
      isDirty: function () { return saver.isDirty(); },
    };
  }

  ZQ.pdfSave = { create: create };
})();
