// The "Keyboard shortcuts" dialog of the document editor (the page's help element), opened with F1 or
// the footer's link; it closes with its button, Escape, F1 or a click on the dim background. Loaded after
// docsel.js. Adds to ZQ.docEd:
//   shortcuts(env) → {open(), close(), toggle(), isOpen()}   env {sel}
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;

  var $ = function (id) { return document.getElementById(id); };

  function shortcuts(env) {
    var dialog = $('help');
    var closeButton = $('helpClose');
    var hadText = false;

    function isOpen() {
      return !dialog.hidden;
    }

    function open() {
      if (isOpen()) return;
      hadText = !!env.sel.range() && document.activeElement === env.ed;
      dialog.hidden = false;
      closeButton.focus();
    }

    function close() {
      if (!isOpen()) return;
      dialog.hidden = true;
      if (hadText) env.sel.restore();
    }

    function toggle() {
      if (isOpen()) close();
      else open();
    }

    closeButton.addEventListener('click', close);
    dialog.addEventListener('click', function (e) {
      if (e.target === dialog) close();
    });
    $('keysLink').addEventListener('click', function (e) {
      e.preventDefault();
      open();
    });

    return { open: open, close: close, toggle: toggle, isOpen: isOpen };
  }

  D.shortcuts = shortcuts;
})();
