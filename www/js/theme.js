// Appearance of a page, applied from the document head before the page draws. Adds to window.ZQ:
//   theme.get()      the current choice: "auto", "light" or "dark"
//   theme.set(v)     choose, keep a local copy, apply, and store the kv setting "theme"
//   theme.sync()     adopt the kv setting "theme" when it differs from the local copy
//   theme.apply()    set the class "dark" on the document element and announce it as the event "zq-theme"
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var LOCAL = 'zq-theme';

  function clean(v) {
    return v === 'light' || v === 'dark' ? v : 'auto';
  }

  function readLocal() {
    try { return clean(localStorage.getItem(LOCAL)); } catch (e) { return 'auto'; }
  }

  function writeLocal(v) {
    try { localStorage.setItem(LOCAL, v); } catch (e) { /* the kv setting still applies after sync */ }
  }

  var choice = readLocal();
  var media = window.matchMedia ? window.matchMedia('(prefers-color-scheme: dark)') : null;

  function apply() {
    var dark = choice === 'dark' || (choice === 'auto' && !!(media && media.matches));
    document.documentElement.classList.toggle('dark', dark);
    document.dispatchEvent(new CustomEvent('zq-theme', { detail: { dark: dark, choice: choice } }));
  }

  function onSystemChange() {
    if (choice === 'auto') apply();
  }
  if (media && media.addEventListener) media.addEventListener('change', onSystemChange);
  else if (media && media.addListener) media.addListener(onSystemChange);

  ZQ.theme = {
    get: function () { return choice; },
    set: function (v) {
      choice = clean(v);
      writeLocal(choice);
      apply();
      if (!ZQ.kv) return Promise.resolve(choice);
      return Promise.resolve()
        .then(function () { return ZQ.kv.set('theme', choice); })
        .catch(function () {})
        .then(function () { return choice; });
    },
    // The database holds the setting; the local copy only spares a flash of the wrong appearance.
    sync: function () {
      if (!ZQ.kv) return Promise.resolve(choice);
      return Promise.resolve()
        .then(function () { return ZQ.kv.get('theme', null); })
        .then(function (stored) {
          if (stored != null && clean(stored) !== choice) {
            choice = clean(stored);
            writeLocal(choice);
            apply();
          }
          return choice;
        }, function () { return choice; });
    },
    apply: apply,
  };

  apply();
})();
