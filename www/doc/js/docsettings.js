// Page set-up of documents: the settings for new documents and the format a document opens with. Loaded
// after store.js (and after settings.js where the list page's panel is wanted). Adds to ZQ.settings:
//   DEFAULTS            font, size, line, spaceAfter and the four margins (points) of a new document
//   load() → settings   the stored record "settings" laid over DEFAULTS
//   save(settings)      stores the record
//   effective(fmt, settings) → the format a document shows: its own fmt where set, else the settings
//   pageVars(format) → {name: value} of the CSS variables the page's style sheet is written against
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var KEY = 'settings';
  var LINE_FACTOR = 1.15;

  var DEFAULTS = Object.freeze({
    font: 'Times New Roman', size: 12, line: 1.0, spaceAfter: 2,
    mTop: 72, mBottom: 72, mLeft: 72, mRight: 72,
  });
  var MARGINS = ['mTop', 'mBottom', 'mLeft', 'mRight'];

  function isNumber(v) {
    return typeof v === 'number' && isFinite(v);
  }

  // Stored values that are not of the right kind are ignored field by field, so a damaged record still
  // leaves a usable page.
  function load() {
    return Promise.resolve().then(function () { return ZQ.kv.get(KEY, null); }).catch(function () { return null; })
      .then(function (stored) {
        var out = Object.assign({}, DEFAULTS);
        if (!stored || typeof stored !== 'object') return out;
        if (typeof stored.font === 'string' && stored.font.trim()) out.font = stored.font;
        ['size', 'line'].forEach(function (k) { if (isNumber(stored[k]) && stored[k] > 0) out[k] = stored[k]; });
        ['spaceAfter'].concat(MARGINS).forEach(function (k) { if (isNumber(stored[k]) && stored[k] >= 0) out[k] = stored[k]; });
        return out;
      });
  }

  function save(settings) {
    return ZQ.kv.set(KEY, Object.assign({}, settings));
  }

  // font, size and line count from the document when set and not zero; spaceAfter and the margins
  // whenever the document has them (a gap of 0 stays 0).
  function effective(fmt, settings) {
    var f = fmt && typeof fmt === 'object' ? fmt : {};
    var s = Object.assign({}, DEFAULTS, settings || {});
    var out = {};
    out.font = typeof f.font === 'string' && f.font ? f.font : s.font;
    out.size = isNumber(f.size) && f.size ? f.size : s.size;
    out.line = isNumber(f.line) && f.line ? f.line : s.line;
    out.spaceAfter = isNumber(f.spaceAfter) ? f.spaceAfter : s.spaceAfter;
    MARGINS.forEach(function (k) { out[k] = isNumber(f[k]) ? f[k] : s[k]; });
    return out;
  }

  function cssString(text) {
    return '"' + String(text).replace(/["\\]/g, '\\$&').replace(/[\n\r\f]/g, ' ') + '"';
  }

  function pageVars(format) {
    var line = isNumber(format.line) && format.line ? format.line : 1;
    return {
      '--font': cssString(format.font),
      '--size': format.size + 'pt',
      '--lh': (line * LINE_FACTOR).toFixed(3),
      '--sa': format.spaceAfter + 'pt',
      '--mt': format.mTop + 'pt',
      '--mb': format.mBottom + 'pt',
      '--ml': format.mLeft + 'pt',
      '--mr': format.mRight + 'pt',
      '--pw': '595.3pt',
      '--ph': '841.9pt',
    };
  }

  ZQ.settings = ZQ.settings || {};
  ZQ.settings.DEFAULTS = DEFAULTS;
  ZQ.settings.load = load;
  ZQ.settings.save = save;
  ZQ.settings.effective = effective;
  ZQ.settings.pageVars = pageVars;
  ZQ.settings.LINE_FACTOR = LINE_FACTOR;
})();
