/* Conditional formatting in the sheet editor: the "Conditional" menu, the dialogs that add a highlight
 * rule, the colour-scale, data-bar and icon-set presets, clearing rules, and the list of rules
 * ("Manage rules…"). A new rule covers the selection and goes first; each change is one undo step.
 * Adds to ZQX: cfValueFormula(text, d1904) → rule formula text, cfRuleFromForm(kind, fields, d1904) →
 * {rule} or {error}, iconThresholds(n). Adds to ZQX.page: cfMenu(at), cfRuleDialog(kind), manageRules(). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var CF = ZQX.CF;

  // Dialog kinds in menu order: [kind, menu label, dialog title].
  var KINDS = [
    ['greaterThan', 'Greater than…', 'Greater than'],
    ['lessThan', 'Less than…', 'Less than'],
    ['between', 'Between…', 'Between'],
    ['equal', 'Equal to…', 'Equal to'],
    ['text', 'Text that contains…', 'Text that contains'],
    ['duplicates', 'Duplicate values…', 'Duplicate values'],
    ['top', 'Top 10…', 'Top items'],
    ['bottom', 'Bottom 10…', 'Bottom items'],
    ['above', 'Above average…', 'Above average'],
    ['below', 'Below average…', 'Below average'],
    ['blanks', 'Blank cells…', 'Blank cells'],
    ['formula', 'Use a formula…', 'Format cells where this formula is true'],
  ];
  var CELL_VALUE = { greaterThan: true, lessThan: true, between: true, equal: true };

  // ---- rules from what was typed (no page needed) ----

  // A typed value as a rule formula: "=…" as written, a number as plain number text, anything else
  // as a quoted string.
  ZQX.cfValueFormula = function (text, d1904) {
    var t = String(text).trim();
    if (t[0] === '=' && t.length > 1) return t.slice(1);
    var typed = ZQX.parseInput(t, d1904);
    if (typeof typed.v === 'number' && !typed.text && Number.isFinite(typed.v)) return String(typed.v).toUpperCase();
    return '"' + t.replace(/"/g, '""') + '"';
  };

  // fields: {value, from, to, text, unique, count, percent, formula}. The rule has no range or format yet.
  ZQX.cfRuleFromForm = function (kind, fields, d1904) {
    var blank = function (v) { return v == null || String(v).trim() === ''; };
    if (CELL_VALUE[kind]) {
      var given = kind === 'between' ? [fields.from, fields.to] : [fields.value];
      if (given.some(blank)) return { error: 'Type a value first.' };
      return { rule: { type: 'cellIs', op: kind, f: given.map(function (v) { return ZQX.cfValueFormula(v, d1904); }) } };
    }
    switch (kind) {
      case 'text':
        if (blank(fields.text)) return { error: 'Type the text first.' };
        return { rule: { type: 'containsText', text: String(fields.text) } };
      case 'duplicates':
        return { rule: { type: fields.unique ? 'uniqueValues' : 'duplicateValues' } };
      case 'top':
      case 'bottom': {
        var n = Math.floor(Number(fields.count));
        return { rule: { type: 'top10', rank: Number.isFinite(n) ? Math.max(1, n) : 10, percent: !!fields.percent, bottom: kind === 'bottom' } };
      }
      case 'above': return { rule: { type: 'aboveAverage', above: true } };
      case 'below': return { rule: { type: 'aboveAverage', above: false } };
      case 'blanks': return { rule: { type: 'containsBlanks' } };
      case 'formula': {
        if (blank(fields.formula)) return { error: 'Type a formula first.' };
        var f = String(fields.formula).trim().replace(/^=/, '');
        var problem = f ? ZQX.check(f) : 'Type a formula first.';
        if (problem) return { error: problem };
        return { rule: { type: 'expression', f: [f] } };
      }
      default: return { error: 'Unknown rule' };
    }
  };

  // An icon set of n icons: thresholds at equal percent steps.
  ZQX.iconThresholds = function (n) {
    var out = [];
    for (var i = 0; i < n; i++) out.push({ t: 'percent', v: String(Math.round((i * 100) / n)) });
    return out;
  };

  // ---- the menu ----

  function selectionText() {
    return ZQX.rangeStr(P.range());
  }

  function addRule(rule) {
    var sqref = selectionText();
    P.change(function (book, snap) { book.addRule(snap.s, Object.assign({ sqref: sqref }, rule)); });
  }

  function scaleCss(points) {
    return 'linear-gradient(90deg,' + points.map(function (p) { return p.color; }).join(',') + ')';
  }

  function barCss(color) {
    return 'linear-gradient(90deg,' + color + ',#ffffff)';
  }

  // A small picture of an icon set, drawn by the grid's own icon painter, as wide as the widest set so
  // the names line up.
  function iconsImage(set) {
    var n = parseInt(set, 10) || 3;
    var sz = 14, gap = 3, most = 5;
    var canvas = document.createElement('canvas');
    var ratio = window.devicePixelRatio || 1;
    canvas.width = Math.ceil((most * (sz + gap)) * ratio);
    canvas.height = Math.ceil(sz * ratio);
    var ctx = canvas.getContext('2d');
    ctx.scale(ratio, ratio);
    for (var i = 0; i < n; i++) CF.drawIcon(ctx, { set: set, i: n - 1 - i, n: n }, i * (sz + gap), 0, sz);
    return '<img class="cf-icons" alt="" src="' + canvas.toDataURL() + '" width="' + most * (sz + gap) + '" height="' + sz + '">';
  }

  function swatchItem(name, css, rule) {
    return {
      html: '<span class="cf-sw" style="background:' + ZQ.esc(css) + '"></span><span>' + ZQ.esc(name) + '</span>',
      f: function () { addRule(rule); },
    };
  }

  function clearSelected() {
    var g = P.range();
    var n = P.change(function (book, snap) { return book.clearRules(snap.s, g); });
    ZQ.toast(n ? 'Rules cleared from the selection' : 'No rules in the selected cells');
  }

  function clearSheet() {
    if (!P.sheet().cf.length) {
      ZQ.toast('This sheet has no rules');
      return;
    }
    P.change(function (book, snap) { book.clearRules(snap.s, null); });
    ZQ.toast('All rules cleared from this sheet');
  }

  P.cfMenu = function (at) {
    var items = [{ head: 'Highlight cells' }];
    KINDS.forEach(function (k) { items.push({ t: k[1], f: function () { P.cfRuleDialog(k[0]); } }); });
    items.push('-');
    items.push({ t: 'Colour scales', sub: CF.SCALES.map(function (sc) {
      return swatchItem(sc.name, scaleCss(sc.scale), { type: 'colorScale', scale: sc.scale.map(function (p) { return Object.assign({}, p); }) });
    }) });
    items.push({ t: 'Data bars', sub: CF.BARS.map(function (b) {
      return swatchItem(b.name, barCss(b.color), { type: 'dataBar', bar: { min: { t: 'min' }, max: { t: 'max' }, color: b.color } });
    }) });
    items.push({ t: 'Icon sets', sub: CF.ICON_SETS.map(function (s) {
      return {
        html: iconsImage(s.set) + '<span>' + ZQ.esc(s.name) + '</span>',
        f: function () { addRule({ type: 'iconSet', icons: { set: s.set, cfvo: ZQX.iconThresholds(parseInt(s.set, 10) || 3) } }); },
      };
    }) });
    items.push('-');
    items.push({ t: 'Manage rules…', f: P.manageRules });
    items.push({ t: 'Clear rules from selected cells', f: clearSelected });
    items.push({ t: 'Clear rules from this sheet', danger: true, f: clearSheet });
    ZQX.popup.open(at, items, { cls: 'cf-menu' });
  };

  // ---- the rule dialogs ----

  function presetOptions() {
    return CF.PRESETS.map(function (p, i) { return '<option value="' + i + '">' + ZQ.esc(p.name) + '</option>'; }).join('');
  }

  function fieldsHtml(kind) {
    var value = function (id, label) {
      return '<label class="field"><span>' + label + '</span><input id="' + id + '" type="text" autocomplete="off" ' +
        'spellcheck="false" placeholder="A number, text, or =B2"></label>';
    };
    if (kind === 'between') return value('cfFrom', 'From') + value('cfTo', 'To');
    if (CELL_VALUE[kind]) return value('cfValue', 'Value');
    switch (kind) {
      case 'text':
        return '<label class="field"><span>Text</span><input id="cfText" type="text" autocomplete="off" spellcheck="false"></label>';
      case 'duplicates':
        return '<label class="field"><span>Format cells that are</span><select id="cfUnique">' +
          '<option value="0">Duplicate</option><option value="1">Unique</option></select></label>';
      case 'top':
      case 'bottom':
        return '<div class="cf-row"><label class="field"><span>How many</span><input id="cfCount" type="number" min="1" value="10"></label>' +
          '<label class="field"><span>&nbsp;</span><select id="cfPercent"><option value="0">items</option>' +
          '<option value="1">percent</option></select></label></div>';
      case 'formula':
        return '<label class="field"><span>Formula (for the top-left cell, A1)</span><input id="cfFormula" type="text" ' +
          'autocomplete="off" spellcheck="false" placeholder="=A1&gt;100"></label>';
      default: return '';
    }
  }

  function readFields(body) {
    var val = function (id) { var el = body.querySelector('#' + id); return el ? el.value : null; };
    return {
      value: val('cfValue'), from: val('cfFrom'), to: val('cfTo'), text: val('cfText'),
      unique: val('cfUnique') === '1', count: val('cfCount'), percent: val('cfPercent') === '1', formula: val('cfFormula'),
    };
  }

  function showSample(el, dxf) {
    el.style.background = dxf.fill || '';
    el.style.color = dxf.color || '';
    el.style.fontWeight = dxf.b ? '700' : '';
  }

  P.cfRuleDialog = function (kind) {
    var info = KINDS.filter(function (k) { return k[0] === kind; })[0];
    if (!info) return;
    var sqref = selectionText();
    var body = document.createElement('div');
    body.className = 'form cf-dialog';
    body.innerHTML = '<p class="note">Cells ' + ZQ.esc(sqref) + '</p>' + fieldsHtml(kind) +
      '<div class="cf-row"><label class="field"><span>Format with</span><select id="cfStyle">' + presetOptions() + '</select></label>' +
      '<div class="cf-sample" id="cfSample">Sample 123</div></div>' +
      '<p class="cf-error" id="cfError" role="alert" hidden></p>';
    var style = body.querySelector('#cfStyle');
    var sample = body.querySelector('#cfSample');
    var error = body.querySelector('#cfError');
    var update = function () { showSample(sample, CF.PRESETS[Number(style.value)].dxf); };
    style.addEventListener('change', update);
    update();
    var add = function (panel) {
      var made = ZQX.cfRuleFromForm(kind, readFields(body), P.book.d1904);
      if (made.error) {
        error.textContent = made.error;
        error.hidden = false;
        return;
      }
      panel.close();
      var dxf = Object.assign({}, CF.PRESETS[Number(style.value)].dxf);
      P.change(function (book, snap) { book.addRule(snap.s, Object.assign({ sqref: sqref }, made.rule, { dxf: dxf })); });
    };
    var panel = ZQ.ui.sheet({
      title: info[2],
      body: body,
      buttons: [{ t: 'Cancel' }, { t: 'Add rule', cls: 'primary', f: add }],
    });
    body.addEventListener('keydown', function (e) {
      if (e.key === 'Enter' && e.target.tagName === 'INPUT') {
        e.preventDefault();
        add(panel);
      }
    });
  };

  // ---- the list of rules ----

  var overlaps = function (a, g) { return a.r1 <= g.r2 && a.r2 >= g.r1 && a.c1 <= g.c2 && a.c2 >= g.c1; };

  function previewHtml(rule) {
    if (rule.type === 'colorScale' && Array.isArray(rule.scale)) {
      var pts = rule.scale.map(function (p) { return { color: ZQX.resolveColor(p.color, P.book.theme, '#cccccc') || '#cccccc' }; });
      return '<span class="cf-prev" style="background:' + ZQ.esc(scaleCss(pts)) + '"></span>';
    }
    if (rule.type === 'dataBar') {
      var c = (rule.bar && ZQX.resolveColor(rule.bar.color, P.book.theme, '#638EC6')) || '#638EC6';
      return '<span class="cf-prev" style="background:' + ZQ.esc(barCss(c)) + '"></span>';
    }
    if (rule.type === 'iconSet') return '<span class="cf-prev icons">●▲▼</span>';
    var dxf = rule.dxf || {};
    var css = '';
    if (dxf.fill) css += 'background:' + (ZQX.resolveColor(dxf.fill, P.book.theme, '') || '') + ';';
    if (dxf.color) css += 'color:' + (ZQX.resolveColor(dxf.color, P.book.theme, '') || '') + ';';
    if (dxf.b) css += 'font-weight:700;';
    if (dxf.i) css += 'font-style:italic;';
    return '<span class="cf-prev text" style="' + ZQ.esc(css) + '">Aa</span>';
  }

  P.manageRules = function () {
    var s = P.grid.s;
    var g = P.range();
    var body = document.createElement('div');
    body.className = 'form cf-rules';
    body.innerHTML = '<label class="check"><input id="cfAll" type="checkbox"> Show every rule on this sheet</label>' +
      '<div class="cf-list" role="list"></div>';
    var all = body.querySelector('#cfAll');
    var list = body.querySelector('.cf-list');
    var show = function () {
      var rules = P.book.sheets[s].cf
        .map(function (rule, i) { return { rule: rule, i: i }; })
        .filter(function (x) { return all.checked || CF.ranges(x.rule.sqref).some(function (a) { return overlaps(a, g); }); })
        .sort(function (a, b) { return (a.rule.pri || 0) - (b.rule.pri || 0) || a.i - b.i; });
      list.innerHTML = '';
      if (!rules.length) {
        list.innerHTML = '<p class="note">No rules here.</p>';
        return;
      }
      rules.forEach(function (x) {
        var row = document.createElement('div');
        row.className = 'cf-item';
        row.setAttribute('role', 'listitem');
        row.innerHTML = previewHtml(x.rule) + '<span class="cf-what"><b>' + ZQ.esc(CF.describe(x.rule)) + '</b><small>' +
          ZQ.esc(String(x.rule.sqref || '')) + '</small></span>' +
          '<button type="button" class="ib sm cf-del" title="Delete rule" aria-label="Delete rule">' + ZQ.ui.ICON.x + '</button>';
        row.querySelector('.cf-del').addEventListener('click', function () {
          var rule = x.rule;
          P.change(function (book) {
            book.replaceRules(s, book.sheets[s].cf.filter(function (r) { return r !== rule; }));
          });
          show();
        });
        list.appendChild(row);
      });
    };
    all.addEventListener('change', show);
    show();
    ZQ.ui.sheet({ title: 'Conditional formatting rules', body: body, buttons: [{ t: 'Done', cls: 'primary' }] });
  };
})();
