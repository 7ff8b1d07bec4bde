// Whole-slide and whole-deck changes of look: moving a slide onto another of its file's layouts (its
// placeholders follow into the matching boxes), resetting a slide to its theme or layout, detaching a deck
// from its file, and choosing a built-in theme. Plain functions of the deck records; the editor runs each
// inside one mutate.
// Loaded after slides.js and textstyle.js. Adds to window.ZQSlides:
//   changeLayout(slide, path, deck)   the slide follows the file layout at path
//   resetSlide(slide, deck)           background cleared; text and colours back to the layout or theme
//   detachDeck(deck)                  the deck forgets its file: file-origin fields, ghosts and kept frames go
//   applyTheme(deck, key) → true when the deck was detached from its file first
(function () {
  'use strict';
  var S = window.ZQSlides;
  var NO_BOX = { dt: 1, ftr: 1, sldNum: 1, hdr: 1 };
  var SAME_PLACE = 0.06;
  var CELL_GAP = '   |   ';
  var FILE_FIELDS = ['raw', 'relmap', 'ph', 'inh', 'phBox', 'phLayout', '_o', 'spid', 'inGroup'];

  function num(v) {
    var n = Number(v);
    return isFinite(n) ? n : 0;
  }

  // The file's type attribute as the layouts name it: no attribute is a body placeholder.
  function phType(ph) {
    var t = ph && ph.type;
    if (t == null || t === 'obj') return 'body';
    if (t === 'ctrTitle') return 'title';
    if (t === 'subTitle') return 'body';
    return t;
  }

  function sitsIn(el, box) {
    return ['x', 'y', 'w', 'h'].every(function (k) { return Math.abs(num(el[k]) - num(box[k])) <= SAME_PLACE; });
  }

  // Used on the open deck (new placeholder boxes are made from its layouts).
  function changeLayout(slide, path, deck) {
    var layout = deck.layouts && deck.layouts[path];
    if (!layout) return;
    if (!Array.isArray(slide.els)) slide.els = [];
    var phs = Array.isArray(layout.phs) ? layout.phs : [];
    var taken = [];
    function find(type, idx) {
      var i;
      for (i = 0; i < phs.length; i++) {
        if (taken.indexOf(i) < 0 && phs[i].type === type && idx != null && phs[i].idx === idx) return i;
      }
      for (i = 0; i < phs.length; i++) if (taken.indexOf(i) < 0 && phs[i].type === type) return i;
      return -1;
    }
    (slide.els || []).forEach(function (el) {
      if (!el || !el.ph) return;
      var i = find(phType(el.ph), el.ph.idx);
      if (i < 0) return;
      taken.push(i);
      var ph = phs[i];
      var box = ph.box || { x: 0, y: 0, w: 0, h: 0 };
      if (!el.phBox || sitsIn(el, el.phBox)) {
        el.x = box.x;
        el.y = box.y;
        el.w = box.w;
        el.h = box.h;
      }
      el.ph = { type: ph.typeAttr == null ? null : ph.typeAttr, idx: ph.idx == null ? null : ph.idx };
      el.phBox = { x: box.x, y: box.y, w: box.w, h: box.h };
      el.inh = S.clone(ph.inh || {});
      el.phLayout = path;
    });
    // Placeholders nothing matched come in empty, made as a new slide on that layout would make them.
    var fresh = S.slideFromLayout(path).els;
    var made = 0;
    phs.forEach(function (ph, i) {
      if (!ph || NO_BOX[ph.type] === 1) return;
      var el = fresh[made++];
      if (taken.indexOf(i) < 0 && el) slide.els.push(el);
    });
    slide.layout = path;
  }

  function literal(c) {
    return typeof c === 'string' && c.charAt(0) === '#';
  }

  function resetSlide(slide, deck) {
    slide.bg = null;
    slide.bgImage = null;
    delete slide.bgGrad;
    delete slide.bgTile;
    var fromFile = !!deck.layouts;
    (slide.els || []).forEach(function (el) {
      if (!el || el.type !== 'shape') return;
      if (fromFile) {
        if (el.html != null && S.isPlaceholderWithInh(el)) S.resetToLayout(el);
        return;
      }
      if (el.html != null) {
        var box = S.inert().createElement('div');
        box.innerHTML = el.html;
        S.stripRuns(box, 'color');
        S.stripRuns(box, 'font');
        el.html = box.innerHTML;
      }
      el.font = null;
      if (!el.fill) el.color = null;
      if (literal(el.fill)) {
        el.fill = 'accent';
        delete el.grad;
      }
      if (literal(el.stroke)) el.stroke = el.kind === 'line' ? 'text' : 'accent';
    });
  }

  function escapeText(s) {
    return String(s == null ? '' : s).replace(/[&<>]/g, function (c) { return { '&': '&amp;', '<': '&lt;', '>': '&gt;' }[c]; });
  }

  function tableTextBox(frame) {
    var rows = frame.preview.rows.filter(Array.isArray);
    var html = rows.map(function (row, i) {
      var text = escapeText(row.join(CELL_GAP));
      return '<div class="p">' + (i === 0 && text ? '<b>' + text + '</b>' : text || '<br>') + '</div>';
    }).join('') || '<div class="p"><br></div>';
    return S.mkText({ x: num(frame.x), y: num(frame.y), w: num(frame.w), h: num(frame.h), size: 14, html: html });
  }

  function detachElements(els) {
    var out = [];
    (els || []).forEach(function (el) {
      if (!el || el.type === 'ghost') return;
      if (el.type === 'frame') {
        var p = el.preview || {};
        if (Array.isArray(p.els)) {
          p.els.forEach(function (child) {
            if (!child) return;
            var c = S.clone(child);
            c.id = S.uid();
            c.x = num(c.x) + num(el.x);
            c.y = num(c.y) + num(el.y);
            out.push(c);
          });
        } else if (Array.isArray(p.rows)) {
          out.push(tableTextBox(el));
        }
        return;
      }
      out.push(el);
    });
    out.forEach(function (el) {
      FILE_FIELDS.forEach(function (k) { delete el[k]; });
      delete el.grp;
    });
    return out;
  }

  function detachDeck(deck) {
    deck.slides.forEach(function (slide) {
      slide.els = detachElements(slide.els);
      delete slide.orig;
      delete slide.layout;
      delete slide._obg;
      delete slide._sig;
      slide.hideMaster = false;
    });
    delete deck.source;
    delete deck.sourceName;
    delete deck.layouts;
    delete deck.layoutOrder;
  }

  function applyTheme(deck, key) {
    var detached = false;
    if (deck.layouts) {
      detachDeck(deck);
      deck.slides.forEach(function (slide) { resetSlide(slide, deck); });
      detached = true;
    }
    deck.theme = S.themeCopy(key);
    return detached;
  }

  Object.assign(S, {
    phType: phType,
    changeLayout: changeLayout,
    resetSlide: resetSlide,
    detachDeck: detachDeck,
    applyTheme: applyTheme,
  });
})();
