// The inspector beside the stage. With nothing selected it shows the slide panel: the slide's number, the
// count and the deck's size, and the shortcuts note.
// Loaded after the engine; the page holds #inspector. Adds to window.ZQSlides:
//   renderInspector()
(function () {
  'use strict';
  var S = window.ZQSlides;
  var esc = window.ZQ.esc;
  var SHORTCUTS = [['Ctrl M', 'new slide'], ['Page Down', 'next slide'], ['Ctrl Z', 'undo'], ['Ctrl S', 'save']];

  function slidePanel() {
    var deck = S.deck;
    var n = S.cur + 1;
    return '<div class="ins-hd"><b>Slide ' + n + '</b><span class="ins-sub">' + n + ' / ' + deck.slides.length + ' · ' +
      esc(deck.w) + '×' + esc(deck.h) + ' pt</span></div>' +
      '<p class="ins-note">' + SHORTCUTS.map(function (s) {
        return '<kbd>' + esc(s[0]) + '</kbd> ' + esc(s[1]);
      }).join(' · ') + '</p>';
  }

  function renderInspector() {
    var box = document.getElementById('inspector');
    if (box && S.deck) box.innerHTML = slidePanel();
  }

  S.renderInspector = renderInspector;
})();
