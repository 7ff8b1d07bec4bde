// The documents list's "Page set-up" panel: the shared appearance and saving choices, then the layout of
// new documents (font, size, line spacing, gap after paragraphs, margins in centimetres). Loaded after
// store.js, native.js, ui.js, settings.js and docsettings.js. Adds to ZQ.pageSetup:
//   open(logo) → the panel                 shows it; Save stores the layout through ZQ.settings.save
//   FONTS, SIZES, LINES, PT_PER_CM
//   toCm(pt) → "2.5"                        a margin as the panel shows it
//   marginFrom(text) → points               a typed margin; anything but a number ≥ 0 is 2.54 cm
//   gapFrom(text) → points                  a typed gap: whole points from 0 to 24; not a number is 2
//   fromForm(values, settings) → settings   the settings with the panel's values laid over them
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var esc = ZQ.esc;
  var PT_PER_CM = 28.3465;
  var DEFAULT_MARGIN_CM = 2.54;
  var DEFAULT_GAP = 2;
  var MAX_GAP = 24;
  var FONTS = ['Times New Roman', 'Arial', 'Calibri', 'Cambria', 'Georgia', 'Verdana', 'Helvetica', 'Courier New'];
  var SIZES = [10, 10.5, 11, 12, 13, 14, 16];
  var LINES = ['1.0', '1.15', '1.5', '2.0'];
  var MARGINS = [['mTop', 'Top'], ['mBottom', 'Bottom'], ['mLeft', 'Left'], ['mRight', 'Right']];

  function typed(text) {
    var s = String(text == null ? '' : text).trim().replace(',', '.');
    return s === '' ? NaN : Number(s);
  }

  function toCm(pt) {
    return (pt / PT_PER_CM).toFixed(1);
  }

  // Kept to a thousandth of a point, so 2.54 cm is exactly the inch (72 pt) it stands for.
  function marginFrom(text) {
    var cm = typed(text);
    if (!isFinite(cm) || cm < 0) cm = DEFAULT_MARGIN_CM;
    return Math.round(cm * PT_PER_CM * 1000) / 1000;
  }

  function gapFrom(text) {
    var pt = typed(text);
    if (!isFinite(pt)) return DEFAULT_GAP;
    return Math.min(MAX_GAP, Math.max(0, Math.round(pt)));
  }

  // A margin still showing what it showed keeps its exact value: a whole inch shows as 2.5 cm, and saving
  // the panel for another change must not turn it into 2.5 cm.
  function fromForm(values, settings) {
    var out = Object.assign({}, settings);
    if (values.font) out.font = values.font;
    if (isFinite(typed(values.size)) && typed(values.size) > 0) out.size = typed(values.size);
    if (isFinite(typed(values.line)) && typed(values.line) > 0) out.line = typed(values.line);
    out.spaceAfter = gapFrom(values.spaceAfter);
    MARGINS.forEach(function (m) {
      var k = m[0];
      var untouched = typeof settings[k] === 'number' && String(values[k]).trim() === toCm(settings[k]);
      if (!untouched) out[k] = marginFrom(values[k]);
    });
    return out;
  }

  // A list of choices holding the current value, added when it is not one of them.
  function select(k, label, options, current) {
    var list = options.map(String);
    if (list.indexOf(String(current)) < 0) list.push(String(current));
    return '<label class="field"><span>' + esc(label) + '</span><select name="' + k + '">' +
      list.map(function (o) {
        return '<option' + (o === String(current) ? ' selected' : '') + '>' + esc(o) + '</option>';
      }).join('') + '</select></label>';
  }

  function number(k, label, value, step, max) {
    return '<label class="field"><span>' + esc(label) + '</span><input name="' + k + '" type="number" min="0"' +
      (max ? ' max="' + max + '"' : '') + ' step="' + step + '" inputmode="decimal" value="' + esc(value) + '"></label>';
  }

  function lineText(line) {
    var shown = LINES.filter(function (l) { return Number(l) === line; })[0];
    return shown || String(line);
  }

  function layoutSection(s) {
    var el = document.createElement('div');
    el.className = 'layout';
    el.innerHTML =
      '<h4>New documents</h4><p class="note">Used for new blank documents. A Word file you open keeps its own layout.</p>' +
      '<div class="fields">' +
      select('font', 'Font', FONTS, s.font) +
      select('size', 'Size', SIZES, s.size) +
      select('line', 'Line spacing', LINES, lineText(s.line)) +
      number('spaceAfter', 'Gap after paragraph (pt)', s.spaceAfter, 1, MAX_GAP) +
      '</div><h4>Margins (cm)</h4><div class="fields four">' +
      MARGINS.map(function (m) { return number(m[0], m[1], toCm(s[m[0]]), 0.1); }).join('') +
      '</div>';
    return el;
  }

  function values(el) {
    var out = {};
    Array.prototype.forEach.call(el.querySelectorAll('select, input'), function (input) { out[input.name] = input.value; });
    return out;
  }

  function open(logo) {
    return ZQ.settings.load().then(function (settings) {
      var layout = layoutSection(settings);
      return ZQ.settings.open({
        title: 'Page set-up',
        note: 'Unsaved changes always ask Save or Don’t Save when you close a document.',
        logo: logo,
        about: 'Documents are kept only on this device. Nothing is uploaded.',
        version: true,
        more: layout,
        buttons: [
          { t: 'Cancel' },
          {
            t: 'Save',
            cls: 'primary',
            f: function (panel) {
              ZQ.settings.save(fromForm(values(layout), settings)).then(function () {
                panel.close();
                ZQ.toast('Saved');
              }, function (error) {
                ZQ.ui.fail(error, 'Could not save the page set-up: ');
              });
            },
          },
        ],
      });
    });
  }

  ZQ.pageSetup = {
    open: open,
    FONTS: FONTS,
    SIZES: SIZES,
    LINES: LINES,
    PT_PER_CM: PT_PER_CM,
    toCm: toCm,
    marginFrom: marginFrom,
    gapFrom: gapFrom,
    fromForm: fromForm,
  };
})();
