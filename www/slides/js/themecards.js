// Theme cards: one button per built-in theme showing "Aa" in its heading font and title colour on its
// background, three stripes (accent, accent 2, text) and its name. Used by the New presentation sheet (and
// wherever a theme is chosen). Loaded after store.js (ZQ.esc) and slides.js. Adds to window.ZQSlides:
//   themeCards(currentKey) → the cards' HTML, each button carrying data-theme = its key
(function () {
  'use strict';
  var S = window.ZQSlides;
  var esc = window.ZQ.esc;

  function card(t, current) {
    var font = esc(S.fontStack(t.head));
    return '<button type="button" class="theme-card' + (t.key === current ? ' on' : '') + '" data-theme="' + esc(t.key) +
      '" aria-pressed="' + (t.key === current) + '" title="' + esc(t.name) + '">' +
      '<span class="tc-face" style="background:' + esc(t.bg) + '">' +
      '<span class="tc-aa" style="font-family:' + font + ';color:' + esc(t.title) + '">Aa</span>' +
      '<span class="tc-bars"><i style="background:' + esc(t.accent) + '"></i><i style="background:' + esc(t.accent2) +
      '"></i><i style="background:' + esc(t.text) + '"></i></span></span>' +
      '<span class="tc-name" style="font-family:' + font + '">' + esc(t.name) + '</span></button>';
  }

  function themeCards(current) {
    return S.THEMES.map(function (t) { return card(t, current); }).join('');
  }

  S.themeCards = themeCards;
})();
