/* Saving on the sheet editor page: the state line, saving when asked, autosave, recovery drafts, keeping
 * the view, the leave check and the hooks the shell calls.
 * Adds to ZQX.page: autosave (the setting), markDirty(), save({quiet, asked}) → true | false,
 * storeDraft(), dropDraft(), viewChanged(), noteView(), keepSafe(), leave(go), goBack(), offerDraft(),
 * setState(text, kind). Defines window.__zqKeepSafe and window.zqCommand ("save", "print", "new").
 * A page that is going away cannot wait for the database: its unsaved work is also put in localStorage
 * ("zq-sheets-draft:" + id) at once, and the next opening turns that into the draft. */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var AUTOSAVE_MS = 3000;
  var DRAFT_MS = 8000;
  var VIEW_MS = 1500;
  var STASH = 'zq-sheets-draft:';

  var saveTimer = 0;
  var draftTimer = 0;
  var viewTimer = 0;
  var saving = Promise.resolve(true);
  var busy = 0; // saves waiting or running

  P.autosave = false;

  function draftKey() {
    return 'draft:' + P.id;
  }

  function clock(d) {
    try {
      return d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
    } catch (e) {
      return ('0' + d.getHours()).slice(-2) + ':' + ('0' + d.getMinutes()).slice(-2);
    }
  }

  P.setState = function (text, kind) {
    var el = P.$('state');
    el.textContent = text;
    el.className = 'state' + (kind ? ' ' + kind : '');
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

  P.storeDraft = function () {
    clearTimeout(draftTimer);
    if (!P.dirty || P.autosave || !P.book) return Promise.resolve();
    P.noteView();
    return ZQ.kv.set(draftKey(), { book: P.book.toJSON(), at: Date.now() }).catch(function () {});
  };

  P.dropDraft = function () {
    return ZQ.db.del('kv', draftKey()).catch(function () {});
  };

  function write() {
    P.noteView();
    return ZQ.sheetFiles.store(P.rec, P.book);
  }

  // One save at a time: a save waits for the one before it.
  P.save = function (opts) {
    opts = opts || {};
    busy++;
    function run() {
      if (P.ed && !opts.quiet) P.commit(null);
      clearTimeout(saveTimer);
      clearTimeout(draftTimer);
      P.dirty = false;
      P.setState('Saving…', 'busy');
      return write().then(function () {
        busy--;
        if (!P.dirty) {
          P.setState('Saved ' + clock(new Date()), '');
          P.dropDraft();
        }
        return true;
      }, function (error) {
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

  // Zoom and the shown sheet are kept without making the workbook unsaved.
  P.viewChanged = function () {
    clearTimeout(viewTimer);
    viewTimer = setTimeout(function () {
      if (P.dirty || busy || !P.book) return;
      P.noteView();
      ZQ.books.put(P.id, P.book.toJSON()).catch(function () {});
    }, VIEW_MS);
  };

  P.keepSafe = function () {
    if (!P.book) return Promise.resolve();
    if (P.ed) P.commit(null);
    if (!P.dirty) return Promise.resolve();
    return P.autosave ? P.save({ quiet: true }) : P.storeDraft();
  };

  P.goBack = function () {
    var fromSuite = document.referrer && document.referrer.indexOf(location.origin + '/') === 0;
    if (fromSuite && window.history.length > 1) window.history.back();
    else location.href = 'index.html';
  };

  // Before the page is left: an edit is finished, and unsaved changes are saved or dropped as the person says.
  P.leave = function (go) {
    if (P.ed && !P.commit(null)) return Promise.resolve(false);
    if (!P.dirty) {
      go();
      return Promise.resolve(true);
    }
    var name = P.book.name || 'Spreadsheet';
    return ZQ.ui.choose('Save changes?', 'Do you want to save the changes you made to “' + name + '”?', [
      { k: 'cancel', t: 'Cancel' },
      { k: 'discard', t: 'Don’t Save', cls: 'danger' },
      { k: 'save', t: 'Save', cls: 'primary' },
    ]).then(function (k) {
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
    return P.unstash().then(function () { return ZQ.kv.get(draftKey(), null); }).then(function (draft) {
      if (!draft || !draft.book || !(draft.at > (P.rec.updated || 0))) return false;
      return ZQ.ui.choose('Recover unsaved changes?', 'This spreadsheet has changes that weren’t saved when it was last closed.', [
        { k: 'discard', t: 'Discard', cls: 'danger' },
        { k: 'recover', t: 'Recover', cls: 'primary' },
      ]).then(function (k) {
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
    var move = kept && kept.book && typeof kept.at === 'number'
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

  window.addEventListener('pagehide', function () {
    P.keepSafe();
    stash();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') P.keepSafe();
  });
})();
