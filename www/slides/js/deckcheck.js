// Reading a stored deck record safely: whatever a record holds (made by an older or newer version, copied
// in from a Universal page, damaged), the page gets a deck it can show, or a plain sentence saying why
// not. The record itself is never written here: what is mended is mended in memory, and stays so unless
// the person saves.
// Loaded after slides.js. Adds to window.ZQSlides:
//   KINDS                      the element types this page knows
//   DAMAGED                    the sentence for a record that cannot be read
//   readDeck(stored) → {deck, images, unknown, missing, empty}   or throws DAMAGED
//     unknown   elements of kinds this page does not know (kept, drawn as nothing)
//     missing   pictures named by the deck that are not among its pictures
//     empty     the deck has no slides (a page that shows it puts a blank one in, not stored)
(function () {
  'use strict';
  var S = window.ZQSlides;
  var KINDS = ['shape', 'image', 'table', 'chart', 'frame', 'ghost'];
  var DAMAGED = 'Its stored copy is damaged and can’t be read.';
  var NUMBERS = ['x', 'y', 'w', 'h', 'rot'];
  var HEX = /^#[0-9a-f]{6}$/i;
  var THEME_COLOURS = ['bg', 'title', 'text', 'accent', 'accent2'];

  function isObject(v) {
    return !!v && typeof v === 'object' && !Array.isArray(v);
  }

  function size(v, fallback) {
    var n = Number(v);
    return isFinite(n) && n >= 1 && n <= 100000 ? n : fallback;
  }

  // A theme missing a colour or font takes it from the first built-in theme.
  function theme(t) {
    var base = S.themeCopy(S.THEMES[0].key);
    if (!isObject(t)) return base;
    THEME_COLOURS.forEach(function (k) { if (typeof t[k] === 'string' && HEX.test(t[k])) base[k] = t[k]; });
    ['key', 'name', 'head', 'body'].forEach(function (k) { if (typeof t[k] === 'string' && t[k]) base[k] = t[k]; });
    return Object.assign({}, t, base);
  }

  function element(el, counts, images) {
    NUMBERS.forEach(function (k) {
      var n = Number(el[k]);
      el[k] = isFinite(n) ? n : 0;
    });
    if (KINDS.indexOf(el.type) < 0) counts.unknown++;
    if (el.type === 'image' && !(el.src in images)) counts.missing++;
  }

  function slide(s, counts, images) {
    if (!Array.isArray(s.els)) s.els = [];
    s.els = s.els.filter(isObject);
    s.els.forEach(function (el) { element(el, counts, images); });
    if (s.bgImage != null && !(s.bgImage in images)) counts.missing++;
    if (s.id == null) s.id = S.uid();
    return s;
  }

  function readDeck(stored) {
    var deck = stored && stored.deck;
    if (!isObject(deck) || !Array.isArray(deck.slides)) throw new Error(DAMAGED);
    var images = isObject(stored.images) ? stored.images : {};
    var counts = { unknown: 0, missing: 0 };
    deck.w = size(deck.w, 960);
    deck.h = size(deck.h, 540);
    deck.name = deck.name == null ? '' : String(deck.name);
    deck.theme = theme(deck.theme);
    if (deck.layouts != null && !isObject(deck.layouts)) delete deck.layouts;
    deck.slides = deck.slides.filter(isObject).map(function (s) { return slide(s, counts, images); });
    var empty = !deck.slides.length;
    return { deck: deck, images: images, unknown: counts.unknown, missing: counts.missing, empty: empty };
  }

  Object.assign(S, { KINDS: KINDS, DAMAGED: DAMAGED, readDeck: readDeck });
})();
