// The inspector beside the stage. With nothing selected, the slide panel: the slide's number and the deck's
// size, the file's layout (decks from a file), the background, the themes, resetting slides, and the
// shortcuts note. With an element selected, its panel: position and size, fill and outline or line
// colour and arrows, the shape, the text's anchoring and line spacing, picture actions, and arranging. A
// kept frame gets a short panel. Every change is one mutate; fields take effect on change.
// Loaded after edit.js, selection.js, elements.js, texttools.js, deckops.js and themecards.js; the page
// holds #inspector. Adds to window.ZQSlides:
//   renderInspector()
//   SHAPE_NAMES      kind → the name the inspector and the Shape menu give it
(function () {
  'use strict';
  var S = window.ZQSlides;
  var ZQ = window.ZQ;
  var esc = ZQ.esc;
  var DETACHED = 'Switched to a built-in theme. Ctrl+Z brings back the file\u2019s masters.';
  var DETACHED_MS = 4200;
  var SHAPE_NAMES = {
    rect: 'Rectangle', roundRect: 'Rounded rectangle', ellipse: 'Oval', triangle: 'Triangle', diamond: 'Diamond',
    rightArrow: 'Block arrow', chevron: 'Chevron', star5: 'Star', cust: 'Freeform',
  };
  var SPACING = [[1, 'Single'], [1.15, '1.15'], [1.5, '1.5'], [2, 'Double']];
  var VALIGN = [['t', 'Top'], ['ctr', 'Middle'], ['b', 'Bottom']];
  var SHORTCUTS = [['Tap twice', 'type in a box'], ['Ctrl M', 'new slide'], ['F5', 'present'], ['Alt F5', 'presenter view'],
    ['Alt', 'while dragging turns off snapping']];
  var FILE_NOTE_END = '. They are kept when you download, and slides you did not change go back exactly as they were.';
  var PLACEHOLDER_NOTE = 'Placeholder from the layout. Its look stays linked to the master unless you change it.';
  var FRAME_NOTE = 'Tables, charts and SmartArt keep their formatting and data when you download.';

  var $ = function (id) { return document.getElementById(id); };

  function num(v) {
    var n = Number(v);
    return isFinite(n) ? n : 0;
  }

  function slide() {
    return S.deck.slides[S.cur];
  }

  function button(label, act, extra) {
    return '<button type="button" class="ins-btn' + (extra || '') + '" data-act="' + act + '">' + esc(label) + '</button>';
  }

  function section(title, body) {
    return '<section class="ins-sec"><h3>' + esc(title) + '</h3>' + body + '</section>';
  }

  function heading(title, sub) {
    return '<div class="ins-hd"><b>' + esc(title) + '</b><span class="ins-sub">' + esc(sub) + '</span></div>';
  }

  function hexOf(c) {
    var v = S.col(c);
    return '#' + S.colourHex(v || '#000000').toLowerCase();
  }

  // ---- the slide panel ----

  function layoutSection(deck, s) {
    var order = Array.isArray(deck.layoutOrder) ? deck.layoutOrder : Object.keys(deck.layouts);
    var options = order.filter(function (p) { return deck.layouts[p]; }).map(function (p) {
      return '<option value="' + esc(p) + '"' + (p === s.layout ? ' selected' : '') + '>' + esc(deck.layouts[p].name || 'Layout') + '</option>';
    }).join('');
    var source = deck.sourceName ? String(deck.sourceName) : 'the file';
    return section('Layout',
      '<select class="ins-field" data-k="layout" aria-label="Layout">' + options + '</select>' +
      button(s.hideMaster ? 'Background graphics hidden' : 'Hide background graphics', 'toggleMaster', s.hideMaster ? ' on' : '') +
      '<p class="ins-note">Master slides and layouts come from ' + esc(source) + esc(FILE_NOTE_END) + '</p>');
  }

  function backgroundSection(deck, s) {
    var custom = s.bg != null;
    var colour = hexOf(custom ? s.bg : S.bgOf(s).color || deck.theme.bg);
    return section('Background',
      '<div class="ins-row seg">' +
      '<button type="button" class="ins-btn' + (custom ? '' : ' on') + '" data-k="bgMode" data-v="theme">' + (deck.layouts ? 'From layout' : 'Theme') + '</button>' +
      '<button type="button" class="ins-btn' + (custom ? ' on' : '') + '" data-k="bgMode" data-v="custom">Custom</button>' +
      '<input type="color" class="ins-colour" data-k="bgColour" value="' + esc(colour) + '" aria-label="Background colour"></div>' +
      '<div class="ins-row">' + button((s.bgImage ? 'Replace' : 'Add') + ' background picture', 'bgImage') +
      (s.bgImage ? button('Remove', 'bgImageRemove') : '') + '</div>' +
      button('Use this background on all slides', 'bgAll'));
  }

  function themeSection(deck) {
    var current = deck.layouts ? null : deck.theme && deck.theme.key;
    return section(deck.layouts ? 'Built-in themes' : 'Theme',
      (deck.layouts ? '<p class="ins-note">Choosing one replaces the master slides and layouts from the file. Ctrl+Z undoes it.</p>' : '') +
      '<div class="theme-cards ins-themes">' + S.themeCards(current) + '</div>');
  }

  function slidePanel() {
    var deck = S.deck;
    var s = slide();
    var n = S.cur + 1;
    var fromFile = !!deck.layouts;
    return heading('Slide ' + n, n + ' / ' + deck.slides.length + ' · ' + deck.w + '×' + deck.h + ' pt') +
      (fromFile ? layoutSection(deck, s) : '') +
      backgroundSection(deck, s) +
      themeSection(deck) +
      '<div class="ins-row">' + button(fromFile ? 'Reset slide to layout' : 'Match this slide to theme', 'resetSlide') +
      button(fromFile ? 'Reset all slides' : 'Match all slides', 'resetAll') + '</div>' +
      '<p class="ins-note">' + SHORTCUTS.map(function (k) { return '<kbd>' + esc(k[0]) + '</kbd> ' + esc(k[1]); }).join(' · ') + '</p>';
  }

  // ---- the element panel ----

  function titleOf(el) {
    if (el.ph) return 'Placeholder';
    if (el.type === 'image') return 'Picture';
    if (el.type === 'table') return 'Table';
    if (el.type === 'chart') return 'Chart';
    if (el.kind === 'line') return el.arrowStart || el.arrowEnd ? 'Arrow' : 'Line';
    if (el.txBox && el.kind !== 'cust') return 'Text box';
    return SHAPE_NAMES[el.kind] || 'Rectangle';
  }

  function numberField(label, k, v, step) {
    return '<label class="ins-num"><span>' + esc(label) + '</span><input type="number" class="ins-field" data-k="' + k +
      '" value="' + esc(String(Math.round(num(v) * 10) / 10)) + '" step="' + (step || 1) + '"></label>';
  }

  function colourRow(label, k, value) {
    var literal = typeof value === 'string' && value.charAt(0) === '#';
    function pick(v, text) {
      return '<button type="button" class="ins-btn' + (value === v ? ' on' : '') + '" data-k="' + k + '" data-v="' + v + '">' + text + '</button>';
    }
    return '<div class="ins-colrow"><span class="ins-lbl">' + esc(label) + '</span><div class="ins-row seg">' +
      pick('none', 'None') + pick('accent', 'Accent') + pick('accent2', 'Accent 2') +
      '<input type="color" class="ins-colour" data-k="' + k + 'Custom" value="' + esc(hexOf(value || '#000000')) + '" aria-label="' + esc(label) + ' colour">' +
      (literal ? '<span class="ins-custom">Custom</span>' : '') + '</div></div>';
  }

  function shapeSelect(el) {
    return '<label class="ins-wide"><span class="ins-lbl">Shape</span><select class="ins-field" data-k="kind">' +
      Object.keys(SHAPE_NAMES).filter(function (k) { return k !== 'cust' || el.kind === 'cust'; }).map(function (k) {
        return '<option value="' + k + '"' + (el.kind === k ? ' selected' : '') + '>' + SHAPE_NAMES[k] + '</option>';
      }).join('') + '</select></label>';
  }

  function textSection(el) {
    var chosen = num(el.lineH) / 1.2 || 1;
    return section('Text',
      '<div class="ins-row seg">' + VALIGN.map(function (v) {
        return '<button type="button" class="ins-btn' + ((el.valign || 't') === v[0] ? ' on' : '') + '" data-k="valign" data-v="' + v[0] + '">' + v[1] + '</button>';
      }).join('') + '</div>' +
      '<label class="ins-wide"><span class="ins-lbl">Line spacing</span><select class="ins-field" data-k="spacing">' +
      SPACING.map(function (o) {
        return '<option value="' + o[0] + '"' + (Math.abs(chosen - o[0]) <= 0.02 ? ' selected' : '') + '>' + o[1] + '</option>';
      }).join('') + '</select></label>' +
      button(S.isPlaceholderWithInh(el) ? 'Reset text to layout' : 'Reset text to theme', 'clearFmt'));
  }

  function arrangeSection(frame) {
    return section('Arrange', '<div class="ins-row">' + button('Bring to front', 'toFront') +
      (frame ? '' : button('Forward', 'forward') + button('Backward', 'backward')) + button('Send to back', 'toBack') + '</div>' +
      '<div class="ins-row">' + (frame ? '' : button('Duplicate', 'dupEl')) + button('Delete', 'delEl', ' danger') + '</div>');
  }

  function framePanel(el) {
    var p = el.preview || {};
    var title = p.label ? String(p.label) : Array.isArray(p.rows) ? 'Table' : p.chart ? 'Chart' : 'Object';
    var edit = '';
    if (Array.isArray(p.rows) && S.ACT.frameToTable) edit = button('Edit table here', 'frameToTable');
    else if (p.chart && S.ACT.frameToChart) edit = button('Edit chart here', 'frameToChart');
    return heading(title, 'slide ' + (S.cur + 1)) +
      section('Position', '<div class="ins-grid">' + numberField('X', 'x', el.x) + numberField('Y', 'y', el.y) + '</div>') +
      edit + '<p class="ins-note">' + esc(FRAME_NOTE) + '</p>' + arrangeSection(true);
  }

  function elementPanel(el) {
    if (el.type === 'frame') return framePanel(el);
    var line = el.type === 'shape' && el.kind === 'line';
    var out = heading(titleOf(el), 'slide ' + (S.cur + 1));
    out += section('Position and size', '<div class="ins-grid">' + numberField('X', 'x', el.x) + numberField('Y', 'y', el.y) +
      numberField('W', 'w', el.w) + numberField('H', 'h', el.h) + numberField('Rot°', 'rot', el.rot) + '</div>' +
      (el.type === 'image' ? button('Flip', 'flipH', el.flipH ? ' on' : '') : ''));
    if (el.type === 'shape' && !line) {
      out += section('Look', colourRow('Fill', 'fill', el.grad && !el.fill ? null : el.fill) + colourRow('Outline', 'stroke', el.stroke) +
        '<div class="ins-grid">' + numberField('Outline width', 'strokeW', el.strokeW, 0.5) + '</div>' + shapeSelect(el));
    } else if (line) {
      out += section('Line', colourRow('Colour', 'stroke', el.stroke) + '<div class="ins-grid">' + numberField('Width', 'strokeW', el.strokeW, 0.5) + '</div>' +
        '<div class="ins-row">' + button('Arrow at start', 'arrowStart', el.arrowStart ? ' on' : '') +
        button('Arrow at end', 'arrowEnd', el.arrowEnd ? ' on' : '') + '</div>');
    }
    if (el.ph) out += '<p class="ins-note">' + esc(PLACEHOLDER_NOTE) + '</p>';
    if (S.hasText(el)) out += textSection(el);
    if (el.type === 'image') {
      out += section('Picture', '<div class="ins-row">' + button('Replace', 'replaceImg') + button('Original proportions', 'natSize') +
        (el.crop ? button('Remove crop', 'uncrop') : '') + button('Set as background', 'imgBg') + '</div>');
    }
    return out + arrangeSection(false);
  }

  function renderInspector() {
    var box = $('inspector');
    if (!box || !S.deck) return;
    var el = S.selected();
    box.innerHTML = el ? elementPanel(el) : slidePanel();
  }

  // ---- changes ----

  function change(f) {
    S.mutate(f, true);
  }

  var NUMBERS = {
    x: function (el, v) { el.x = S.round1(v); },
    y: function (el, v) { el.y = S.round1(v); },
    w: function (el, v) { el.w = S.round1(Math.max(el.kind === 'line' ? 0 : 1, v)); },
    h: function (el, v) { el.h = S.round1(Math.max(el.kind === 'line' ? 0 : 1, v)); },
    rot: function (el, v) { el.rot = S.round1(((v % 360) + 360) % 360) % 360; },
    strokeW: function (el, v) { el.strokeW = Math.max(0, v); },
  };

  function setColour(el, k, v) {
    if (k === 'fill') {
      el.fill = v;
      delete el.grad;
    } else {
      el.stroke = v;
      if (v != null && !(num(el.strokeW) > 0)) el.strokeW = 2;
    }
  }

  function setKind(el, kind) {
    if (kind !== 'cust') {
      delete el.cust;
      delete el.custXml;
    }
    if (el.txBox) {
      if (!el.fill) el.fill = 'accent';
      el.txBox = false;
    }
    el.kind = kind;
  }

  function chooseTheme(key) {
    var detached = false;
    S.mutate(function () { detached = S.applyTheme(S.deck, key); });
    if (detached) ZQ.toast(DETACHED, DETACHED_MS);
  }

  function onField(e) {
    var f = e.target.closest('[data-k]');
    if (!f || !S.deck) return;
    var k = f.getAttribute('data-k');
    var el = S.selected();
    var s = slide();
    if (k === 'layout') {
      change(function () { S.changeLayout(s, f.value, S.deck); });
    } else if (k === 'bgColour') {
      change(function () {
        s.bg = f.value.toUpperCase();
        delete s.bgGrad;
      });
    } else if (el && NUMBERS[k]) {
      var v = parseFloat(f.value);
      if (isFinite(v)) change(function () { NUMBERS[k](el, v); });
      else renderInspector();
    } else if (el && (k === 'fillCustom' || k === 'strokeCustom')) {
      change(function () { setColour(el, k === 'fillCustom' ? 'fill' : 'stroke', f.value.toUpperCase()); });
    } else if (el && k === 'kind') {
      change(function () { setKind(el, f.value); });
    } else if (el && k === 'spacing') {
      change(function () { el.lineH = Math.round(Number(f.value) * 1.2 * 1000) / 1000; });
    }
    if (f.localName === 'select' && document.activeElement === f) f.blur();
  }

  function onClick(e) {
    var card = e.target.closest('.theme-card[data-theme]');
    if (card) return chooseTheme(card.getAttribute('data-theme'));
    var b = e.target.closest('button[data-k]');
    if (!b) return null;
    var k = b.getAttribute('data-k');
    var v = b.getAttribute('data-v');
    var el = S.selected();
    var s = slide();
    if (k === 'bgMode') {
      change(function () {
        s.bg = v === 'custom' ? S.deck.theme.bg : null;
        delete s.bgGrad;
        delete s.bgTile;
      });
    } else if (el && (k === 'fill' || k === 'stroke')) {
      change(function () { setColour(el, k, v === 'none' ? null : v); });
    } else if (el && k === 'valign') {
      change(function () { el.valign = v; });
    }
    return null;
  }

  function resetAction(all) {
    return function () {
      S.mutate(function () {
        (all ? S.deck.slides : [slide()]).forEach(function (s) { S.resetSlide(s, S.deck); });
      }, !all);
    };
  }

  S.ACT.resetSlide = resetAction(false);
  S.ACT.resetAll = resetAction(true);

  var box = $('inspector');
  if (box) {
    box.addEventListener('change', onField);
    box.addEventListener('click', onClick);
  }

  S.SHAPE_NAMES = SHAPE_NAMES;
  S.renderInspector = renderInspector;
})();
