// The rules that keep a box's text consistent: taking one style off every run (so the element's base
// style shows through), unwrapping runs left bare, scaling run sizes, lists and outline levels of
// paragraphs, the level look of a placeholder's paragraph, a placeholder's text reset to its layout, and
// a whole box formatted at once (element mode). Works on text containers of any document and on element
// records; nothing here draws or stores.
// Loaded after slides.js and paragraphs.js. Adds to window.ZQSlides:
//   stripRuns(container, style)   style: bold, italic, underline, color, font, size; "align" clears paragraphs'
//   scaleRuns(container, ratio)   every run size × ratio, to 0.5, at least 1
//   paragraphLevel(p), setLevel(p, lvl), listParagraphs(paras, kind), stepLevel(paras, dir, el)
//   levelLook(p, el)              bullet character and size of the paragraph's level (placeholders)
//   resetToLayout(el)             text and base style back to the placeholder's inheritance
//   formatElement(el, prop, value)  element mode: the whole box (one property, as the text tools name them)
//   clearFormatting(el)           the clearFmt action on one element
//   colourHex(css) → "RRGGBB" (upper case);  inert() → a detached document for text work
(function () {
  'use strict';
  var S = window.ZQSlides;
  var MAX_LEVEL = 4;
  var UNWRAP = {
    bold: 'b, strong',
    italic: 'i, em',
    underline: 'u',
  };
  var CSS_PROP = {
    bold: 'font-weight', italic: 'font-style', underline: 'text-decoration', color: 'color', font: 'font-family', size: 'font-size',
  };
  var ATTR = { color: 'color', font: 'face', size: 'size' };
  var inertDoc = null;

  function inert() {
    if (!inertDoc) inertDoc = document.implementation.createHTMLDocument('');
    return inertDoc;
  }

  function holder(html) {
    var box = inert().createElement('div');
    box.innerHTML = html == null ? '' : String(html);
    return box;
  }

  function each(list, f) {
    Array.prototype.forEach.call(list, f);
  }

  function unwrap(node) {
    var parent = node.parentNode;
    while (node.firstChild) parent.insertBefore(node.firstChild, node);
    parent.removeChild(node);
  }

  // Runs (span, font) that say nothing any more are taken away, keeping their content.
  function unwrapBare(container) {
    each(container.querySelectorAll('span, font'), function (n) {
      if (n.classList && n.classList.contains('zw')) return;
      var style = n.getAttribute('style');
      var bare = !n.attributes.length || (n.attributes.length === 1 && style != null && !n.style.cssText.trim());
      if (bare) unwrap(n);
    });
  }

  function runsOf(container) {
    return container.querySelectorAll('*');
  }

  function stripRuns(container, style) {
    if (style === 'align') {
      each(container.children, function (p) {
        p.style.removeProperty('text-align');
        if (!p.style.cssText.trim()) p.removeAttribute('style');
      });
      return container;
    }
    each(runsOf(container), function (n) {
      if (n.parentNode === container) return;  // paragraphs keep their own attributes
      if (CSS_PROP[style] && n.style) {
        n.style.removeProperty(CSS_PROP[style]);
        if (style === 'underline') n.style.removeProperty('text-decoration-line');
        if (!n.style.cssText.trim()) n.removeAttribute('style');
      }
      if (ATTR[style] && n.localName === 'font') n.removeAttribute(ATTR[style]);
    });
    if (UNWRAP[style]) each(container.querySelectorAll(UNWRAP[style]), unwrap);
    unwrapBare(container);
    return container;
  }

  function roundHalf(v) {
    return Math.round(v * 2) / 2;
  }

  function scaleRuns(container, ratio) {
    each(runsOf(container), function (n) {
      var fs = n.style && n.style.fontSize;
      var m = /^([\d.]+)px$/.exec(fs || '');
      if (m) n.style.fontSize = Math.max(1, roundHalf(parseFloat(m[1]) * ratio)) + 'px';
    });
    return container;
  }

  // ---- paragraphs ----

  function paragraphLevel(p) {
    var v = parseInt(p.getAttribute('data-lvl'), 10);
    return v >= 1 && v <= MAX_LEVEL ? v : 0;
  }

  function setLevel(p, lvl) {
    if (lvl > 0) p.setAttribute('data-lvl', String(lvl));
    else p.removeAttribute('data-lvl');
  }

  // Every paragraph of the kind already: the kind goes from all; otherwise all take it.
  function listParagraphs(paras, kind) {
    var mark = kind === 'numbers' ? 'n' : '1';
    var all = paras.length > 0 && paras.every(function (p) { return p.getAttribute('data-b') === mark; });
    paras.forEach(function (p) {
      if (all) p.removeAttribute('data-b');
      else p.setAttribute('data-b', mark);
    });
  }

  function levelStyle(el, lvl) {
    var inh = el && el.inh;
    return inh && Array.isArray(inh.lv) ? inh.lv[lvl] || null : null;
  }

  function sizedRuns(p) {
    return Array.prototype.filter.call(p.querySelectorAll('*'), function (n) { return n.style && n.style.fontSize; });
  }

  function levelLook(p, el) {
    if (!el || !el.inh || !p.hasAttribute('data-b')) return;
    var lv = levelStyle(el, paragraphLevel(p));
    if (!lv) return;
    if (lv.bc && lv.bc !== '•') p.setAttribute('data-bc', lv.bc);
    else p.removeAttribute('data-bc');
    if (!(Number(lv.size) > 0)) return;
    var runs = sizedRuns(p);
    if (Number(lv.size) !== Number(el.size)) {
      if (runs.length) {
        runs.forEach(function (n) { n.style.fontSize = lv.size + 'px'; });
      } else {
        var span = p.ownerDocument.createElement('span');
        span.style.fontSize = lv.size + 'px';
        while (p.firstChild) span.appendChild(p.firstChild);
        p.appendChild(span);
      }
    } else {
      runs.forEach(function (n) {
        n.style.removeProperty('font-size');
        if (!n.style.cssText.trim()) n.removeAttribute('style');
      });
      unwrapBare(p);
    }
  }

  function stepLevel(paras, dir, el) {
    paras.forEach(function (p) {
      setLevel(p, Math.max(0, Math.min(MAX_LEVEL, paragraphLevel(p) + dir)));
      levelLook(p, el);
    });
  }

  // ---- colours ----

  var probe = null;

  function colourHex(css) {
    if (css == null || css === '') return '000000';
    var s = String(css).trim();
    var m = /^#([0-9a-f]{6})$/i.exec(s);
    if (m) return m[1].toUpperCase();
    if (!probe) probe = document.createElement('canvas').getContext('2d');
    probe.fillStyle = '#000000';
    probe.fillStyle = s;
    var v = String(probe.fillStyle);
    m = /^#([0-9a-f]{6})$/i.exec(v);
    if (m) return m[1].toUpperCase();
    m = /rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)/i.exec(v);
    if (!m) return '000000';
    return [m[1], m[2], m[3]].map(function (n) {
      return ('0' + Math.max(0, Math.min(255, Math.round(Number(n)))).toString(16)).slice(-2);
    }).join('').toUpperCase();
  }

  // ---- whole elements ----

  function isPlaceholderWithInh(el) {
    return !!(el && el.ph && el.inh && Array.isArray(el.inh.lv) && el.inh.lv[0]);
  }

  function resetToLayout(el) {
    var box = holder(el.html);
    ['bold', 'italic', 'underline', 'color', 'font', 'size'].forEach(function (k) { stripRuns(box, k); });
    var base = el.inh.lv[0];
    if (base.size) el.size = base.size;
    el.font = base.font || null;
    el.color = base.color || null;
    el.bold = !!base.b;
    el.italic = !!base.i;
    el.underline = !!base.u;
    each(box.children, function (p) {
      var lv = levelStyle(el, paragraphLevel(p));
      if (!lv || lv === base) return;
      var style = [];
      if (lv.size && Number(lv.size) !== Number(base.size)) style.push('font-size: ' + lv.size + 'px');
      if (lv.color && colourHex(lv.color) !== colourHex(base.color)) style.push('color: #' + colourHex(lv.color));
      if (lv.font && lv.font !== base.font) style.push('font-family: ' + S.fontStack(lv.font).split(',')[0]);
      if (!style.length) return;
      var span = p.ownerDocument.createElement('span');
      span.setAttribute('style', style.join('; ') + ';');
      while (p.firstChild) span.appendChild(p.firstChild);
      p.appendChild(span);
    });
    el.html = box.innerHTML;
  }

  function clearFormatting(el) {
    if (isPlaceholderWithInh(el)) return resetToLayout(el);
    var box = holder(el.html);
    ['bold', 'italic', 'underline', 'color', 'font', 'size', 'align'].forEach(function (k) { stripRuns(box, k); });
    el.html = box.innerHTML;
    el.font = null;
    el.bold = false;
    el.italic = false;
    el.underline = false;
    if (el.txBox) el.color = null;
  }

  var FLAGS = { bold: 1, italic: 1, underline: 1 };

  function formatElement(el, prop, value) {
    var box = holder(el.html);
    S.normalizeContent(box);
    var paras = Array.prototype.slice.call(box.children);
    if (FLAGS[prop]) {
      el[prop] = !el[prop];
      stripRuns(box, prop);
    } else if (prop === 'color') {
      el.color = value;
      stripRuns(box, 'color');
    } else if (prop === 'font') {
      el.font = value;
      stripRuns(box, 'font');
    } else if (prop === 'size') {
      stripRuns(box, 'size');
      el.size = value;
    } else if (prop === 'sizeStep') {
      var old = Number(el.size) || 18;
      var next = Math.max(1, old + value);
      scaleRuns(box, next / old);
      el.size = next;
    } else if (prop === 'align') {
      el.align = value;
      stripRuns(box, 'align');
    } else if (prop === 'bullets' || prop === 'numbers') {
      listParagraphs(paras, prop);
    } else if (prop === 'indent' || prop === 'outdent') {
      stepLevel(paras, prop === 'indent' ? 1 : -1, el);
    } else {
      return;
    }
    el.html = box.innerHTML;
  }

  Object.assign(S, {
    inert: inert,
    stripRuns: stripRuns,
    unwrapBare: unwrapBare,
    scaleRuns: scaleRuns,
    paragraphLevel: paragraphLevel,
    setLevel: setLevel,
    listParagraphs: listParagraphs,
    stepLevel: stepLevel,
    levelLook: levelLook,
    colourHex: colourHex,
    isPlaceholderWithInh: isPlaceholderWithInh,
    resetToLayout: resetToLayout,
    clearFormatting: clearFormatting,
    formatElement: formatElement,
  });
})();
