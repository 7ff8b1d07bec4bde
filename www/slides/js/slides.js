// The presentations engine: the deck record tree and what every presentation page asks of it: built-in
// themes and layouts, making text boxes, shapes and slides, colours and fonts, the searchable text of a
// deck, the pictures a deck uses and slide signatures; plus the page-wide state the other presentation
// scripts share (the open deck, the current slide, the picture map and the map of original files).
// Loaded first of the presentation scripts; needs nothing else (ZQ.uid is not used: ids are short).
// Adds window.ZQSlides:
//   EMU, THEMES, LAYOUTS, FONTS, METRIC        units and the built-in tables
//   deck (get/set), cur, selId                 the open deck, the current slide's index, the selected element
//   images, sources                            picture key → data address;  source key → bytes of a .pptx
//   uid(), col(c), resolveText(el), fontStack(name), alignCss(a)
//   mkText(o), mkShape(kind, o), layoutEls(key, W, H), newSlide(key), slideFromLayout(path), defaultSlide()
//   blankDeck(w, h, name), themeCopy(key), deckText(deck), usedImages(), sigOf(slide), snapOf(el)
//   fnv(text)  32-bit FNV-1a of a text's UTF-16 code units;  clone(v)  a deep copy of plain data
(function () {
  'use strict';
  var S = window.ZQSlides = window.ZQSlides || {};

  var EMU = 12700;
  var TEXT_LIMIT = 20000;

  var THEMES = [
    { key: 'harbor', name: 'Harbor', bg: '#FFFFFF', title: '#14213D', text: '#38425A', accent: '#2563EB', accent2: '#F59E0B', head: 'Georgia', body: 'Calibri' },
    { key: 'slate', name: 'Slate', bg: '#1D2330', title: '#FFFFFF', text: '#CBD3E1', accent: '#4FB3A9', accent2: '#F2C14E', head: 'Trebuchet MS', body: 'Calibri' },
    { key: 'ward', name: 'Ward', bg: '#F2F7F9', title: '#0B4F6C', text: '#29414D', accent: '#0596C7', accent2: '#E4572E', head: 'Segoe UI', body: 'Segoe UI' },
    { key: 'ember', name: 'Ember', bg: '#2A1B17', title: '#FFE9D9', text: '#EBD3C3', accent: '#FF7A45', accent2: '#FFC857', head: 'Georgia', body: 'Trebuchet MS' },
    { key: 'field', name: 'Field', bg: '#EEF5EF', title: '#1E4635', text: '#33493F', accent: '#2E8B57', accent2: '#C9732B', head: 'Cambria', body: 'Calibri' },
    { key: 'stark', name: 'Stark', bg: '#0A0A0A', title: '#FFFFFF', text: '#E6E6E6', accent: '#FFD43B', accent2: '#5C7CFA', head: 'Arial Black', body: 'Arial' },
  ];

  var LAYOUTS = [
    { key: 'title', name: 'Title slide' },
    { key: 'content', name: 'Title and content' },
    { key: 'section', name: 'Section header' },
    { key: 'two', name: 'Two content' },
    { key: 'titleonly', name: 'Title only' },
    { key: 'blank', name: 'Blank' },
  ];

  var FONTS = ['Calibri', 'Calibri Light', 'Arial', 'Arial Black', 'Helvetica', 'Segoe UI', 'Verdana', 'Tahoma',
    'Trebuchet MS', 'Century Gothic', 'Georgia', 'Cambria', 'Times New Roman', 'Garamond', 'Palatino Linotype',
    'Book Antiqua', 'Courier New', 'Consolas'];

  // Faces that measure like the named font, for machines without it.
  var METRIC = {
    'calibri': 'Carlito', 'calibri light': 'Carlito', 'cambria': 'Caladea', 'segoe ui': 'Helvetica Neue',
    'palatino linotype': 'Palatino', 'book antiqua': 'Palatino', 'garamond': 'Baskerville', 'consolas': 'Menlo',
    'century gothic': 'Avenir Next', 'tahoma': 'Verdana',
  };

  var THEME_REFS = { accent: 1, accent2: 1, text: 1, title: 1, bg: 1 };
  var MONO = /courier|consolas|mono/i;
  var SERIF = /georgia|times|cambria|garamond|palatino|antiqua|serif|merriweather|baskerville|didot|bodoni/i;
  var ALIGN_CSS = { l: 'left', ctr: 'center', r: 'right', just: 'justify', dist: 'justify' };
  var NO_PLACEHOLDER_BOX = { dt: 1, ftr: 1, sldNum: 1, hdr: 1 };

  // ---- page-wide state ----

  var openDeck = null;
  Object.defineProperty(S, 'deck', {
    get: function () { return openDeck; },
    set: function (d) { openDeck = d || null; },
    configurable: true,
    enumerable: true,
  });
  S.cur = 0;
  S.selId = null;
  S.images = S.images || {};
  S.sources = S.sources || {};

  function uid() {
    return Math.random().toString(36).slice(2, 10) || '0';
  }

  function clone(v) {
    return JSON.parse(JSON.stringify(v));
  }

  function themeCopy(key) {
    var t = THEMES[0];
    for (var i = 0; i < THEMES.length; i++) if (THEMES[i].key === key) t = THEMES[i];
    return clone(t);
  }

  function theme() {
    return (openDeck && openDeck.theme) || THEMES[0];
  }

  // A colour value as CSS: theme references through the open deck's theme, anything else as it is.
  function col(c) {
    if (c == null || c === '') return null;
    if (c === 'white') return '#FFFFFF';
    if (THEME_REFS[c] === 1) return theme()[c] || null;
    return c;
  }

  function resolveText(el) {
    var t = theme();
    var title = el.role === 'title';
    return {
      font: el.font || (title ? t.head : t.body),
      color: col(el.color) || (title ? t.title : t.text),
    };
  }

  function quoted(name) {
    return '"' + String(name).replace(/"/g, '') + '"';
  }

  function fontStack(name) {
    var n = name ? String(name) : 'Calibri';
    var parts = [quoted(n)];
    var metric = METRIC[n.toLowerCase()];
    if (metric) parts.push(quoted(metric));
    if (MONO.test(n)) parts.push('"Courier New",monospace');
    else if (SERIF.test(n)) parts.push('Georgia,serif');
    else parts.push('Carlito,Helvetica,Arial,sans-serif');
    return parts.join(',');
  }

  function alignCss(a) {
    return ALIGN_CSS[a] || 'left';
  }

  // ---- elements ----

  function paragraph(attrs) {
    return '<div class="p"' + (attrs || '') + '><br></div>';
  }

  var CENTRED = paragraph(' style="text-align: center;"');
  var BULLET = paragraph(' data-b="1"');

  function mkText(o) {
    return Object.assign({
      id: uid(), type: 'shape', x: 0, y: 0, w: 300, h: 60, rot: 0, kind: 'rect', txBox: true,
      fill: null, stroke: null, strokeW: 0, html: paragraph(), role: null, font: null, size: 18, color: null,
      bold: false, italic: false, underline: false, align: 'l', valign: 't', lineH: 1.2, hint: '',
    }, o || {});
  }

  function mkShape(kind, o) {
    var line = kind === 'line' || kind === 'arrow';
    var base = {
      id: uid(), type: 'shape', x: 0, y: 0, w: 200, h: line ? 0 : 120, rot: 0, kind: line ? 'line' : kind,
      fill: line ? null : 'accent', stroke: line ? 'accent' : null, strokeW: line ? 3 : 0,
      arrowStart: false, arrowEnd: kind === 'arrow',
      html: line ? null : CENTRED, role: null, font: null, size: 20, color: line ? null : 'white',
      bold: false, italic: false, underline: false, align: 'ctr', valign: 'ctr', lineH: 1.2, hint: '',
    };
    return Object.assign(base, o || {});
  }

  function round1(v) {
    return Math.round(v * 10) / 10;
  }

  function box(x, y, w, h) {
    return { x: round1(x), y: round1(y), w: round1(w), h: round1(h) };
  }

  function titleBox(b, o) {
    return mkText(Object.assign({ role: 'title', size: 40, valign: 'b', hint: 'Click to add title' }, b, o || {}));
  }

  function bodyBox(b, o) {
    return mkText(Object.assign({ role: 'body', size: 24, hint: 'Click to add text', html: BULLET }, b, o || {}));
  }

  function layoutEls(key, W, H) {
    var m = Math.round(0.0625 * W);
    var wide = W - 2 * m;
    var top = box(m, 0.06 * H, wide, 0.16 * H);
    switch (key) {
      case 'title':
        return [
          titleBox(box(m, 0.27 * H, wide, 0.25 * H), { size: 52, align: 'ctr', html: CENTRED }),
          mkText(Object.assign({ role: 'body', size: 24, align: 'ctr', hint: 'Click to add subtitle', html: CENTRED },
            box(m, 0.54 * H, wide, 0.14 * H))),
        ];
      case 'content':
        return [titleBox(top), bodyBox(box(m, 0.26 * H, wide, 0.66 * H))];
      case 'section':
        return [
          titleBox(box(m, 0.30 * H, wide, 0.24 * H), { size: 48 }),
          mkShape('rect', Object.assign(box(m + 7, 0.56 * H, 96, 6), { fill: 'accent', stroke: null, html: null, color: null })),
          mkText(Object.assign({ role: 'body', size: 22, hint: 'Click to add text' }, box(m, 0.60 * H, wide, 0.14 * H))),
        ];
      case 'two':
        return [
          titleBox(top),
          bodyBox(box(m, 0.26 * H, wide / 2 - 12, 0.66 * H), { size: 22 }),
          bodyBox(box(W / 2 + 12, 0.26 * H, wide / 2 - 12, 0.66 * H), { size: 22 }),
        ];
      case 'titleonly':
        return [titleBox(top)];
      default:
        return [];
    }
  }

  function deckSize() {
    return openDeck ? { w: openDeck.w, h: openDeck.h } : { w: 960, h: 540 };
  }

  function newSlide(key) {
    var size = deckSize();
    return { id: uid(), bg: null, bgImage: null, els: layoutEls(key, size.w, size.h) };
  }

  // ---- slides on a file's layouts ----

  function levelZero(inh) {
    return (inh && Array.isArray(inh.lv) && inh.lv[0]) || {};
  }

  function placeholderParagraph(lv) {
    var attrs = '';
    if (lv.bul === '1' || lv.bul === 'n') attrs += ' data-b="' + lv.bul + '"';
    if (lv.bc && lv.bc !== '•') attrs += ' data-bc="' + String(lv.bc).replace(/[&"<>]/g, '') + '"';
    if (lv.algn) attrs += ' style="text-align: ' + alignCss(lv.algn) + ';"';
    return paragraph(attrs);
  }

  function placeholderBox(path, ph) {
    var inh = ph.inh || {};
    var lv = levelZero(inh);
    var b = ph.box || { x: 0, y: 0, w: 0, h: 0 };
    return mkText({
      x: b.x, y: b.y, w: b.w, h: b.h, rot: 0, txBox: false,
      ph: { type: ph.typeAttr == null ? null : ph.typeAttr, idx: ph.idx == null ? null : ph.idx },
      phBox: { x: b.x, y: b.y, w: b.w, h: b.h }, phLayout: path, inh: clone(inh),
      role: ph.type === 'title' ? 'title' : 'body',
      font: lv.font || null, size: lv.size || 18, color: lv.color || null,
      bold: !!lv.b, italic: !!lv.i, underline: !!lv.u, align: lv.algn || 'l',
      valign: inh.anchor || 't', lineH: inh.lineH || 1.2, hint: ph.hint || '',
      html: placeholderParagraph(lv),
    });
  }

  function slideFromLayout(path) {
    var layout = openDeck && openDeck.layouts && openDeck.layouts[path];
    var phs = (layout && Array.isArray(layout.phs)) ? layout.phs : [];
    return {
      id: uid(), bg: null, bgImage: null, orig: null, layout: path, hideMaster: false,
      els: phs.filter(function (ph) { return ph && NO_PLACEHOLDER_BOX[ph.type] !== 1; })
        .map(function (ph) { return placeholderBox(path, ph); }),
    };
  }

  function layoutPaths() {
    var layouts = openDeck.layouts;
    var order = Array.isArray(openDeck.layoutOrder) ? openDeck.layoutOrder : [];
    return order.filter(function (p) { return layouts[p]; }).concat(Object.keys(layouts).filter(function (p) {
      return order.indexOf(p) < 0;
    }));
  }

  function nameOf(path) {
    var l = openDeck.layouts[path];
    return String((l && l.name) || '').toLowerCase();
  }

  // The slide Ctrl+M adds: on a file's layouts, the current slide's layout unless it is a title layout,
  // else the first content layout.
  function defaultSlide() {
    if (!openDeck || !openDeck.layouts) return newSlide('content');
    var paths = layoutPaths();
    var current = openDeck.slides && openDeck.slides[S.cur];
    var here = current && current.layout && openDeck.layouts[current.layout] ? current.layout : null;
    if (here && nameOf(here).indexOf('title') < 0) return slideFromLayout(here);
    var content = paths.filter(function (p) { return nameOf(p).indexOf('content') >= 0; })[0];
    if (content) return slideFromLayout(content);
    if (here) return slideFromLayout(here);
    if (paths.length) return slideFromLayout(paths[0]);
    return newSlide('content');
  }

  function blankDeck(w, h, name) {
    return { name: name || 'Untitled presentation', w: w, h: h, theme: themeCopy(THEMES[0].key), slides: [] };
  }

  // ---- searchable text ----

  var ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ', '#39': "'" };

  function decodeEntities(s) {
    return s.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+\d*);/gi, function (all, name) {
      if (name.charAt(0) === '#') {
        var code = name.charAt(1).toLowerCase() === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
        return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : ' ';
      }
      var known = ENTITIES[name.toLowerCase()];
      return known == null ? all : known;
    });
  }

  // A space goes before each paragraph's end and each line break, so paragraphs don't run together.
  function htmlText(html) {
    return decodeEntities(String(html)
      .replace(/<\/(div|p|li|h[1-6])\s*>/gi, ' </$1>')
      .replace(/<br\b[^>]*>/gi, ' ')
      .replace(/<[^>]*>/g, ''));
  }

  function elementText(el, parts) {
    if (!el || typeof el !== 'object') return;
    if (typeof el.html === 'string') parts.push(htmlText(el.html));
    if (el.type === 'frame' && el.preview && Array.isArray(el.preview.rows)) {
      el.preview.rows.forEach(function (row) { if (Array.isArray(row)) parts.push(row.join(' ')); });
    }
    if (el.type === 'table' && Array.isArray(el.cells)) {
      el.cells.forEach(function (row) { if (Array.isArray(row)) parts.push(row.join(' ')); });
    }
    var chart = el.type === 'chart' ? el.chart : null;
    if (chart && chart.kind !== 'hist') {
      if (chart.title) parts.push(String(chart.title));
      if (Array.isArray(chart.cats)) parts.push(chart.cats.join(' '));
    }
  }

  function deckText(deck) {
    var parts = [];
    ((deck && deck.slides) || []).forEach(function (slide) {
      ((slide && slide.els) || []).forEach(function (el) { elementText(el, parts); });
    });
    return parts.join(' ').replace(/[\s\u00a0]+/g, ' ').trim().slice(0, TEXT_LIMIT);
  }

  // ---- pictures in use ----

  function collectPictures(els, used) {
    (els || []).forEach(function (el) {
      if (!el || typeof el !== 'object') return;
      if (el.src) used[el.src] = true;
      if (el.type === 'ghost' && Array.isArray(el.preview)) collectPictures(el.preview, used);
      if (el.type === 'frame' && el.preview && Array.isArray(el.preview.els)) collectPictures(el.preview.els, used);
    });
  }

  function usedImages() {
    var used = {};
    var deck = openDeck || {};
    (deck.slides || []).forEach(function (slide) {
      if (!slide) return;
      if (slide.bgImage) used[slide.bgImage] = true;
      collectPictures(slide.els, used);
    });
    Object.keys(deck.layouts || {}).forEach(function (path) {
      var layout = deck.layouts[path];
      if (!layout) return;
      if (layout.bgImage) used[layout.bgImage] = true;
      collectPictures(layout.els, used);
    });
    var out = {};
    Object.keys(used).forEach(function (k) {
      if (Object.prototype.hasOwnProperty.call(S.images, k)) out[k] = S.images[k];
    });
    return out;
  }

  // ---- signatures ----

  // 32-bit FNV-1a over the UTF-16 code units, unsigned, in base 36, with the text's length.
  function fnv(text) {
    var h = 2166136261;
    for (var i = 0; i < text.length; i++) {
      h ^= text.charCodeAt(i);
      h = Math.imul(h, 16777619) >>> 0;
    }
    return h >>> 0;
  }

  function sigOf(slide) {
    var els = (slide.els || []).map(function (el) {
      var copy = {};
      Object.keys(el).forEach(function (k) { if (k !== 'id') copy[k] = el[k]; });
      return copy;
    });
    var text = JSON.stringify({ els: els, bg: slide.bg, bgImage: slide.bgImage, layout: slide.layout, hide: !!slide.hideMaster });
    return fnv(text).toString(36) + ':' + text.length;
  }

  var SNAP_FIELDS = ['crop', 'x', 'y', 'w', 'h', 'rot', 'flipH', 'flipV', 'fill', 'stroke', 'strokeW', 'arrowStart',
    'arrowEnd', 'kind', 'html', 'size', 'font', 'color', 'bold', 'italic', 'underline', 'align', 'valign', 'lineH',
    'src', 'ph', 'phLayout'];

  function snapOf(el) {
    var snap = {};
    SNAP_FIELDS.forEach(function (k) { snap[k] = el[k] === undefined ? null : clone(el[k]); });
    return snap;
  }

  Object.assign(S, {
    EMU: EMU,
    THEMES: THEMES,
    LAYOUTS: LAYOUTS,
    FONTS: FONTS,
    METRIC: METRIC,
    uid: uid,
    clone: clone,
    col: col,
    resolveText: resolveText,
    fontStack: fontStack,
    alignCss: alignCss,
    mkText: mkText,
    mkShape: mkShape,
    layoutEls: layoutEls,
    newSlide: newSlide,
    slideFromLayout: slideFromLayout,
    defaultSlide: defaultSlide,
    blankDeck: blankDeck,
    themeCopy: themeCopy,
    deckText: deckText,
    usedImages: usedImages,
    sigOf: sigOf,
    fnv: fnv,
    snapOf: snapOf,
  });
})();
