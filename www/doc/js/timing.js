// When the document editor's background work runs: after a pause, never while the desk is being scrolled,
// and at an idle moment. Adds to ZQ.docEd:
//   timing.scrolled()            notes a scroll of the desk now
//   timing.idle(run, maxMs)      runs at the next idle moment, at most maxMs later (at once without idle callbacks)
//   timing.later(ms, quietMs, idleMs, run) → {start(), cancel(), pending()}
//     start() (re)starts a wait of ms; when it ends within quietMs of a scroll it starts again, otherwise
//     run() is called at the next idle moment (at most idleMs). cancel() also stops a run waiting for idle.
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var D = ZQ.docEd = ZQ.docEd || {};
  var lastScroll = -Infinity;

  function idle(run, maxMs) {
    if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(run, { timeout: maxMs });
    else run();
  }

  function later(ms, quietMs, idleMs, run) {
    var timer = 0;
    var ticket = 0;  // a cancel or restart makes a run waiting for idle stale
    var waiting = false;
    function fire() {
      timer = 0;
      if (Date.now() - lastScroll < quietMs) {
        timer = setTimeout(fire, ms);
        return;
      }
      var mine = ticket;
      idle(function () {
        if (mine !== ticket) return;
        waiting = false;
        run();
      }, idleMs);
    }
    return {
      start: function () {
        ticket++;
        waiting = true;
        clearTimeout(timer);
        timer = setTimeout(fire, ms);
      },
      cancel: function () {
        ticket++;
        waiting = false;
        clearTimeout(timer);
        timer = 0;
      },
      pending: function () { return waiting; },
    };
  }

  D.timing = {
    scrolled: function () { lastScroll = Date.now(); },
    sinceScroll: function () { return Date.now() - lastScroll; },
    idle: idle,
    later: later,
  };
})();
