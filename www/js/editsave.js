// What the editor pages share about saving and leaving: the save state line, one save at a time, the time
// a save is shown with, the leave question, the recovery question and going back to where the person came
// from. The editors bring what is their own (what a save takes and where it is stored).
// Loaded after store.js and ui.js. Adds to window.ZQ:
//   editSave.clock(date)          "09:30": the time as two-digit hours and minutes
//   editSave.stateLine(el) → show(text, kind)   kind: "dirty", "busy", "err" or "" (saved)
//   editSave.askSave(name) → "save" | "discard" | "cancel" | null      "Save changes?"
//   editSave.askRecover(one) → "recover" | "discard" | null           "Recover unsaved changes?"
//   editSave.goBack()             back in history when the person came from the suite, else to the list
//   editSave.saving()             true while a save of any saver on the page is waiting or running (a
//                                 Universal page waits for it before it packs the editor's records)
//   editSave.saver(opts) → {save(quiet), changed(), clean(), isDirty(), inFlight()}   one save at a time:
//     opts.take()            what the save stores, taken when it starts (from then the page is clean)
//     opts.store(taken)      stores it → a promise
//     opts.show(text, kind)  the state line
//     opts.saved()           after a store with no change made meanwhile
//     opts.failed(error, quiet, taken)  after a failed store (the page is dirty again; a save that was
//                            asked for also says "Could not save: " and why)
//     changed() → true for the first change after a store (the line then says "Unsaved changes")
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};

  function two(n) {
    return (n < 10 ? '0' : '') + n;
  }

  function clock(d) {
    try {
      return d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
    } catch (e) {
      return two(d.getHours()) + ':' + two(d.getMinutes());
    }
  }

  function stateLine(el) {
    return function (text, kind) {
      el.textContent = text;
      el.className = 'state' + (kind ? ' ' + kind : '');
    };
  }

  function askSave(name) {
    return ZQ.ui.choose('Save changes?', 'Do you want to save the changes you made to “' + name + '”?', [
      { k: 'cancel', t: 'Cancel' },
      { k: 'discard', t: 'Don’t Save', cls: 'danger' },
      { k: 'save', t: 'Save', cls: 'primary' },
    ]);
  }

  function askRecover(one) {
    return ZQ.ui.choose('Recover unsaved changes?', 'This ' + one + ' has changes that weren’t saved when it was last closed.', [
      { k: 'discard', t: 'Discard', cls: 'danger' },
      { k: 'recover', t: 'Recover', cls: 'primary' },
    ]);
  }

  function goBack() {
    var fromSuite = document.referrer && document.referrer.indexOf(location.origin + '/') === 0;
    if (fromSuite && window.history.length > 1) window.history.back();
    else location.href = 'index.html';
  }

  function messageOf(error) {
    return error && error.message != null ? String(error.message) : String(error);
  }

  var running = 0;

  // Changes made while a save is in flight leave the page dirty for the next one.
  function saver(opts) {
    var dirty = false;
    var flight = null;

    function save(quiet) {
      var before = flight || Promise.resolve();
      var run = before.catch(function () {}).then(function () {
        if (!quiet) opts.show('Saving…', 'busy');
        var taken = opts.take();
        dirty = false;
        return Promise.resolve().then(function () { return opts.store(taken); }).then(function () {
          if (!dirty) {
            opts.show('Saved ' + clock(new Date()), '');
            if (opts.saved) opts.saved();
          }
          return true;
        }, function (error) {
          dirty = true;
          var msg = messageOf(error);
          opts.show('Not saved – ' + msg, 'err');
          if (opts.failed) opts.failed(error, quiet, taken);
          if (!quiet) ZQ.ui.message('', 'Could not save: ' + msg);
          return false;
        });
      });
      flight = run;
      running++;
      run.then(function () {
        running--;
        if (flight === run) flight = null;
      });
      return run;
    }

    function changed() {
      if (dirty) return false;
      dirty = true;
      opts.show('Unsaved changes', 'dirty');
      return true;
    }

    return {
      save: save,
      changed: changed,
      clean: function () { dirty = false; },
      isDirty: function () { return dirty; },
      inFlight: function () { return flight; },
    };
  }

  ZQ.editSave = {
    clock: clock,
    stateLine: stateLine,
    askSave: askSave,
    askRecover: askRecover,
    goBack: goBack,
    saver: saver,
    saving: function () { return running > 0; },
  };
})();
