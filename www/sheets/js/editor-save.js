/* Saving on the sheet editor page: the state line, saving when asked, autosave, recovery drafts, keeping
 * the view, the leave check and the hooks the shell calls.
 * Adds to ZQX.page: autosave (the setting), markDirty(), save({quiet, asked}) → true | false,
 * storeDraft(always), dropDraft(), viewChanged(), noteView(), keepSafe(), leave(go), goBack(), offerDraft(),
 * setState(text, kind). Defines window.__zqKeepSafe and window.zqCommand ("save", "print", "new").
 * A page that is going away cannot wait for the database: its unsaved work is also put in localStorage
 * ("zq-sheets-draft:" + id) at once, and the next opening turns that into the draft.
 * The record as this page last read or wrote it is remembered: a save finds out whether the workbook was
 * saved elsewhere meanwhile (another window) and then does not overwrite it without asking, and a view
 * change is never stored over it. The state line, the time, the leave and recovery questions and going
 * back are the editors' shared ones (ZQ.editSave, ../js/editsave.js, loaded before). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var E = ZQ.editSave;
  var P = ZQX.page;
  var AUTOSAVE_MS = 3000;
  var DRAFT_MS = 8000;
  var VIEW_MS = 1500;
  var STASH = 'zq-sheets-draft:';
  var ELSEWHERE = 'It was changed in another window';

  var saveTimer = 0;
  var draftTimer = 0;
  var viewTimer = 0;
  var saving = Promise.resolve(true);
  var busy = 0; // saves waiting or running
  var known = null; // {id, saved, name} of the list record as this page last read or wrote it

  P.autosave = false;

  function draftKey() {
    return 'draft:' + P.id;
  }

  P.setState = function (text, kind) {
    E.stateLine(P.$('state'))(text, kind);
  };

  // The current sheet keeps its selection (and the grid its scroll) in the stored form.
  P.noteView = function () {
    var sh = P.sheet();
    var sel = P.grid.sel;
    sh.sel = Object.assign({}, sh.sel, { r: sel.r, c: sel.c, fr: sel.fr, fc: sel.fc, wholeRows: !!sel.wholeRows, wholeCols: !!sel.wholeCols });
    P.book.active = P.grid.s;
  };

  function schedule() {
    clearTimeout(saveTimer);
    clearTimeout(draftTimer);
    if (P.autosave) {
      saveTimer = setTimeout(function autosave() {
        // Never in the middle of typing into a cell: wait for the edit to end.
        if (P.ed) saveTimer = setTimeout(autosave, AUTOSAVE_MS);
        else P.save({ quiet: true });
      }, AUTOSAVE_MS);
    } else {
      draftTimer = setTimeout(P.storeDraft, DRAFT_MS);
    }
  }

  P.markDirty = function () {
    P.dirty = true;
    clearTimeout(viewTimer);
    P.setState('Unsaved changes', 'dirty');
    schedule();
  };

  // `always`: also with autosave on, for work that a save could not write.
  P.storeDraft = function (always) {
    clearTimeout(draftTimer);
    if (!P.dirty || (P.autosave && always !== true) || !P.book) return Promise.resolve();
    P.noteView();
    return ZQ.kv.set(draftKey(), { book: P.book.toJSON(), at: Date.now() }).catch(function () {});
  };

  P.dropDraft = function () {
    return ZQ.db.del('kv', draftKey()).catch(function () {});
  };

  function knownRecord() {
    if (!known || known.id !== P.id) known = { id: P.id, saved: P.rec.saved, name: P.rec.name };
    return known;
  }

  function remember(rec) {
    known = { id: rec.id, saved: rec.saved, name: rec.name };
  }

  // What a save does with the record as it is stored now: "write", "copy" (keep the other version and
  // save this one as a new spreadsheet) or null (nothing written). A rename made elsewhere is taken over.
  function settle(stored, opts) {
    var was = knownRecord();
    if (!stored) return 'write';
    if (stored.saved === was.saved) {
      if (stored.name !== was.name && P.book.name === was.name && stored.name) {
        P.book.name = stored.name;
        if (P.title) P.title();
      }
      P.rec = Object.assign(stored, { name: P.book.name });
      return 'write';
    }
    if (!opts.asked) return null;
    var name = P.book.name || 'Spreadsheet';
    return ZQ.ui.choose('Changed in another window', '“' + name + '” was saved in another window after you opened it here. ' +
      'Replace that version with yours, or keep both by saving yours as a copy.', [
      { k: 'cancel', t: 'Cancel' },
      { k: 'copy', t: 'Save as Copy' },
      { k: 'write', t: 'Replace', cls: 'danger' },
    ]).then(function (k) { return k === 'write' || k === 'copy' ? k : null; });
  }

  // This page's workbook becomes a new spreadsheet; the one saved elsewhere stays as it is.
  function writeCopy() {
    var old = draftKey();
    var rec = { id: ZQ.docs.uid() };
    var was = P.book.name;
    P.book.name = (was || 'Spreadsheet') + ' copy';
    return ZQ.sheetFiles.store(rec, P.book).then(function () {
      P.id = rec.id;
      P.rec = rec;
      if (P.title) P.title();
      try { history.replaceState(history.state, '', location.pathname + '?id=' + encodeURIComponent(rec.id)); } catch (e) { /* the address stays */ }
      return ZQ.db.del('kv', old).catch(function () {});
    }, function (error) {
      P.book.name = was;
      throw error;
    });
  }

  function write(how) {
    P.noteView();
    P.dirty = false;
    if (how === 'copy') return writeCopy();
    return ZQ.sheetFiles.store(P.rec, P.book);
  }

  // One save at a time: a save waits for the one before it. The page stays dirty until the write starts,
  // so a page that goes away while a save asks or reads still keeps its work.
  P.save = function (opts) {
    opts = opts || {};
    busy++;
    function run() {
      if (P.ed && !opts.quiet) P.commit(null);
      clearTimeout(saveTimer);
      clearTimeout(draftTimer);
      P.setState('Saving…', 'busy');
      return ZQ.docs.get(P.id).then(function (stored) {
        return settle(stored, opts);
      }).then(function (how) {
        if (!how) return notWritten(opts);
        return write(how).then(function () {
          busy--;
          remember(P.rec);
          if (!P.dirty) {
            P.setState('Saved ' + E.clock(new Date()), '');
            P.dropDraft();
          }
          return true;
        });
      }).catch(function (error) {
        busy--;
        var msg = error && error.message ? error.message : String(error);
        P.dirty = true;
        schedule();
        P.setState('Not saved – ' + msg, 'err');
        if (opts.asked) ZQ.ui.message('', 'Could not save: ' + msg);
        return false;
      });
    }
    saving = saving.then(run, run);
    return saving;
  };

  // A save that did not write (the workbook was saved elsewhere, or the person cancelled): the work
  // stays unsaved and goes to the draft.
  function notWritten(opts) {
    busy--;
    P.dirty = true;
    if (opts.asked) P.setState('Unsaved changes', 'dirty');
    else P.setState('Not saved – ' + ELSEWHERE, 'err');
    return P.storeDraft(true).then(function () { return false; });
  }

  // Zoom and the shown sheet are kept without making the workbook unsaved.
  P.viewChanged = function () {
    clearTimeout(viewTimer);
    viewTimer = setTimeout(function () {
      if (P.dirty || busy || !P.book) return;
      var was = knownRecord();
      // Only over the contents this page shows: not over a save made elsewhere, nor for a deleted record.
      ZQ.docs.get(P.id).then(function (stored) {
        if (!stored || stored.saved !== was.saved || P.dirty || busy) return null;
        P.noteView();
        return ZQ.books.put(P.id, P.book.toJSON());
      }).catch(function () {});
    }, VIEW_MS);
  };

  P.keepSafe = function () {
    if (!P.book) return Promise.resolve();
    if (P.ed) P.commit(null);
    // A save already writing is waited for: the caller may close the page once this settles.
    if (!P.dirty) return busy ? saving.then(function () {}) : Promise.resolve();
    return P.autosave ? P.save({ quiet: true }) : P.storeDraft();
  };

  P.goBack = E.goBack;

  // Before the page is left: an edit is finished, and unsaved changes are saved or dropped as the person says.
  P.leave = function (go) {
    if (P.ed && !P.commit(null)) return Promise.resolve(false);
    if (!P.dirty) {
      go();
      return Promise.resolve(true);
    }
    var name = P.book.name || 'Spreadsheet';
    return E.askSave(name).then(function (k) {
      if (k === 'save') {
        return P.save({ asked: true }).then(function (ok) {
          if (ok) go();
          return ok;
        });
      }
      if (k === 'discard') {
        P.dirty = false;
        clearTimeout(saveTimer);
        clearTimeout(draftTimer);
        return P.dropDraft().then(function () {
          go();
          return true;
        });
      }
      return false;
    });
  };

  // At opening: a draft newer than the record's last save is offered back.
  P.offerDraft = function () {
    knownRecord();
    return P.unstash().then(function () { return ZQ.kv.get(draftKey(), null); }).then(function (draft) {
      // Against the last save of the contents: a rename since then leaves the draft newer still.
      if (!draft || !ZQ.sheetFiles.readable(draft.book) || !(draft.at > (P.rec.saved || P.rec.updated || 0))) return false;
      return E.askRecover('spreadsheet').then(function (k) {
        if (k !== 'recover') {
          if (k === 'discard') P.dropDraft();
          return false;
        }
        var name = P.book.name;
        P.book.loadJSON(draft.book);
        P.book.name = name;
        P.book.recalc();
        P.showBook();
        P.markDirty();
        return true;
      });
    }, function () { return false; });
  };

  // The last moment of the page: what is unsaved is kept where a write finishes at once.
  function stash() {
    if (!P.book || !P.dirty) return;
    P.noteView();
    try {
      localStorage.setItem(STASH + P.id, JSON.stringify({ book: P.book.toJSON(), at: Date.now() }));
    } catch (e) { /* too large or no storage: the draft written after the last pause stays */ }
  }

  // At opening: work kept by a page that went away becomes the draft, unless the draft is newer.
  P.unstash = function () {
    var text = null;
    try { text = localStorage.getItem(STASH + P.id); } catch (e) { /* nothing kept */ }
    if (!text) return Promise.resolve();
    var kept = null;
    try { kept = JSON.parse(text); } catch (e) { /* unreadable: dropped below */ }
    var move = kept && ZQ.sheetFiles.readable(kept.book) && typeof kept.at === 'number'
      ? ZQ.kv.get(draftKey(), null).then(function (old) {
        if (!old || !(old.at >= kept.at)) return ZQ.kv.set(draftKey(), kept);
        return null;
      })
      : Promise.resolve();
    return move.then(function () {
      try { localStorage.removeItem(STASH + P.id); } catch (e) { /* gone already */ }
    }, function () {});
  };

  window.__zqKeepSafe = function () {
    return P.keepSafe();
  };

  window.zqCommand = function (cmd) {
    if (!P.book) return;
    if (cmd === 'save') {
      P.save({ asked: true }).then(function (ok) { if (ok) ZQ.toast('Saved'); });
    } else if (cmd === 'print') {
      if (P.print) P.print();
      else ZQ.native.printPage(P.book.name);
    } else if (cmd === 'new') {
      P.leave(function () { location.href = 'index.html?new=1'; });
    }
  };

  // A quiet save reads and writes the store several times, more than a page going away may be given;
  // the draft is one write, so it goes too, and a save that does finish removes it again.
  window.addEventListener('pagehide', function () {
    P.keepSafe();
    if (P.dirty && P.autosave) P.storeDraft(true);
    stash();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') P.keepSafe();
  });
})();
