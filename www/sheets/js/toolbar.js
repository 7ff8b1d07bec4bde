/* The sheet editor's toolbar: history, font and size, bold and the other toggles, text and fill colours,
 * borders, alignment and indent, wrap, merge, number formats and the data commands' menus. The buttons
 * follow the active cell's style; each change is one undo step and commits an edit in progress first.
 * Adds to ZQX.page: PALETTE, runAct(name), openMenu(name), formatSel(changes), menuWith(at, items, panel),
 * swatches(colors, pick), pickColor(now) → promise of "#RRGGBB" or null, toolbarShown(). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var MARGIN = 6;
  var FONTS = ['Calibri', 'Aptos', 'Arial', 'Cambria', 'Georgia', 'Helvetica', 'Segoe UI', 'Tahoma', 'Times New Roman',
    'Trebuchet MS', 'Verdana', 'Courier New'];

  P.PALETTE = [
    ['#000000', '#434343', '#666666', '#999999', '#B7B7B7', '#CCCCCC', '#D9D9D9', '#EFEFEF', '#F3F3F3', '#FFFFFF'],
    ['#980000', '#FF0000', '#FF9900', '#FFFF00', '#00FF00', '#00FFFF', '#4A86E8', '#0000FF', '#9900FF', '#FF00FF'],
    ['#E6B8AF', '#F4CCCC', '#FCE5CD', '#FFF2CC', '#D9EAD3', '#D0E0E3', '#C9DAF8', '#CFE2F3', '#D9D2E9', '#EAD1DC'],
    ['#DD7E6B', '#EA9999', '#F9CB9C', '#FFE599', '#B6D7A8', '#A2C4C9', '#A4C2F4', '#9FC5E8', '#B4A7D6', '#D5A6BD'],
    ['#CC4125', '#E06666', '#F6B26B', '#FFD966', '#93C47D', '#76A5AF', '#6D9EEB', '#6FA8DC', '#8E7CC3', '#C27BA0'],
    ['#A61C00', '#CC0000', '#E69138', '#F1C232', '#6AA84F', '#45818E', '#3C78D8', '#3D85C6', '#674EA7', '#A64D79'],
    ['#5B0F00', '#660000', '#783F04', '#7F6000', '#274E13', '#0C343D', '#1C4587', '#073763', '#20124D', '#4C1130'],
  ];

  var lastFill = '#FFE48A';
  var borderLine = 'thin';
  var borderColor = null;

  // ---- icons (24-unit boxes, drawn with the current colour) ----

  var I = {
    undo: '<path d="M9 14L4 9l5-5"/><path d="M4 9h10a6 6 0 0 1 0 12h-3"/>',
    redo: '<path d="M15 14l5-5-5-5"/><path d="M20 9H10a6 6 0 0 0 0 12h3"/>',
    minus: '<path d="M6 12h12"/>',
    plus: '<path d="M12 6v12M6 12h12"/>',
    color: '<path d="M6.5 17L12 4l5.5 13M8.6 12.5h6.8"/>',
    fill: '<path d="M5 11.5L11.5 5l7 7-6.5 6.5a1.5 1.5 0 0 1-2.1 0L5 13.6a1.5 1.5 0 0 1 0-2.1z"/><path d="M8.5 3.5l3 1.5M19.5 15.5s1.5 2 1.5 3a1.5 1.5 0 0 1-3 0c0-1 1.5-3 1.5-3z"/>',
    borders: '<rect x="4" y="4" width="16" height="16" rx="1"/><path d="M12 4v16M4 12h16" stroke-dasharray="2 2.4"/>',
    alignL: '<path d="M4 6h16M4 10h10M4 14h16M4 18h10"/>',
    alignC: '<path d="M4 6h16M7 10h10M4 14h16M7 18h10"/>',
    alignR: '<path d="M4 6h16M10 10h10M4 14h16M10 18h10"/>',
    valign: '<path d="M4 4h16M4 20h16M12 7.5v9M9 10.5l3-3 3 3M9 13.5l3 3 3-3"/>',
    wrap: '<path d="M4 6h16M4 12h13a3 3 0 0 1 0 6h-5M14 15.5L11.5 18l2.5 2.5M4 18h4"/>',
    merge: '<rect x="3" y="5" width="18" height="14" rx="1.5"/><path d="M7 12h10M9.5 9.5L7 12l2.5 2.5M14.5 9.5L17 12l-2.5 2.5"/>',
    percent: '<path d="M18 6L6 18"/><circle cx="7.5" cy="7.5" r="2.5"/><circle cx="16.5" cy="16.5" r="2.5"/>',
    comma: '<text x="12" y="17" text-anchor="middle" font-size="13" font-weight="600" stroke="none" fill="currentColor">000</text>',
    decLess: '<text x="2" y="15" font-size="10" font-weight="600" stroke="none" fill="currentColor">.0</text><path d="M22 19h-8M16.5 16.5L14 19l2.5 2.5"/>',
    decMore: '<text x="1" y="15" font-size="10" font-weight="600" stroke="none" fill="currentColor">.00</text><path d="M15 19h7M19.5 16.5L22 19l-2.5 2.5"/>',
    rowcol: '<rect x="4" y="4" width="16" height="16" rx="1.5"/><path d="M4 10h16M10 4v16"/>',
    sort: '<path d="M7 4v16M4 17l3 3 3-3M13 6h7M13 11h5M13 16h3"/>',
    filter: '<path d="M4 5h16l-6 7.5V19l-4-2v-4.5z"/>',
    cf: '<rect x="4" y="4" width="16" height="16" rx="1.5"/><path d="M4 12h16M12 4v16"/><rect x="12" y="4" width="8" height="8" fill="currentColor" stroke="none" opacity=".45"/>',
    chart: '<path d="M4 20h16M7 20v-7M12 20V6M17 20v-10"/>',
    freeze: '<rect x="4" y="4" width="16" height="16" rx="1.5"/><path d="M4 9h16M9 4v16"/><path d="M4 4h16v5H9v11H4z" fill="currentColor" stroke="none" opacity=".3"/>',
    find: '<circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5 5"/>',
    caret: '<path d="M8 10l4 4 4-4"/>',
  };

  function svg(name) {
    return '<svg viewBox="0 0 24 24" aria-hidden="true">' + I[name] + '</svg>';
  }

  // [kind, name, title, inner]; kind: a (command), m (menu), t (toggle command), sep, or the fields.
  function controls() {
    return [
      ['a', 'undo', 'Undo (Ctrl+Z)', svg('undo')],
      ['a', 'redo', 'Redo (Ctrl+Y)', svg('redo')],
      ['sep'],
      ['font'],
      ['a', 'sizeDown', 'Smaller text', svg('minus')],
      ['size'],
      ['a', 'sizeUp', 'Larger text', svg('plus')],
      ['sep'],
      ['t', 'b', 'Bold (Ctrl+B)', '<b class="glyph">B</b>'],
      ['t', 'i', 'Italic (Ctrl+I)', '<i class="glyph serif">I</i>'],
      ['t', 'u', 'Underline (Ctrl+U)', '<u class="glyph">U</u>'],
      ['t', 'st', 'Strike-through', '<s class="glyph">S</s>'],
      ['m', 'color', 'Text colour', svg('color') + '<span class="bar" id="colorBar"></span>'],
      ['m', 'fill', 'Fill colour', svg('fill') + '<span class="bar" id="fillBar"></span>'],
      ['m', 'borders', 'Borders', svg('borders')],
      ['sep'],
      ['t', 'alignL', 'Align left', svg('alignL')],
      ['t', 'alignC', 'Centre', svg('alignC')],
      ['t', 'alignR', 'Align right', svg('alignR')],
      ['m', 'valign', 'Vertical alignment and indent', svg('valign')],
      ['t', 'wrap', 'Wrap text', svg('wrap')],
      ['m', 'merge', 'Merge cells', svg('merge')],
      ['sep'],
      ['m', 'nf', 'Number format', '<span class="lbl" id="nfLabel">General</span>' + svg('caret'), 'wide'],
      ['a', 'currency', 'Currency', '<span class="glyph cur" id="curSym">' + ZQ.esc(P.CUR) + '</span>'],
      ['a', 'percent', 'Percentage', svg('percent')],
      ['a', 'comma', 'Thousands separator', svg('comma')],
      ['a', 'decLess', 'Fewer decimals', svg('decLess')],
      ['a', 'decMore', 'More decimals', svg('decMore')],
      ['sep'],
      ['m', 'rowcol', 'Rows & Columns', svg('rowcol') + '<span class="lbl">Rows &amp; Columns</span>', 'wide'],
      ['m', 'sum', 'AutoSum', '<span class="glyph sigma">Σ</span>'],
      ['m', 'sort', 'Sort, filter and data', svg('sort') + '<span class="lbl">Data</span>', 'wide'],
      ['t', 'filter', 'Filter', svg('filter') + '<span class="lbl">Filter</span>', 'wide'],
      ['m', 'cf', 'Conditional formatting', svg('cf') + '<span class="lbl">Conditional</span>', 'wide'],
      ['m', 'chart', 'Insert a chart', svg('chart') + '<span class="lbl">Chart</span>', 'wide'],
      ['m', 'freeze', 'Freeze rows and columns', svg('freeze') + '<span class="lbl">Freeze</span>', 'wide'],
      ['a', 'find', 'Find and replace (Ctrl+F)', svg('find')],
    ];
  }

  function build() {
    var html = '';
    controls().forEach(function (c) {
      if (c[0] === 'sep') html += '<span class="tb-sep"></span>';
      else if (c[0] === 'font') html += '<select id="fFont" class="tb-font" title="Font" aria-label="Font"></select>';
      else if (c[0] === 'size') html += '<input id="fSize" class="tb-size" type="text" inputmode="decimal" title="Font size" aria-label="Font size" autocomplete="off">';
      else {
        html += '<button type="button" class="tb' + (c[4] ? ' ' + c[4] : '') + '" ' + (c[0] === 'm' ? 'data-menu' : 'data-act') + '="' + c[1] +
          '" title="' + ZQ.esc(c[2]) + '" aria-label="' + ZQ.esc(c[2]) + '"' + (c[0] === 't' ? ' aria-pressed="false"' : '') + '>' + c[3] + '</button>';
      }
    });
    var bar = P.$('toolbar');
    bar.innerHTML = html;
    bar.addEventListener('click', function (e) {
      var b = e.target.closest('button');
      if (!b || b.disabled) return;
      if (b.hasAttribute('data-act')) P.runAct(b.getAttribute('data-act'));
      else if (b.hasAttribute('data-menu')) P.openMenu(b.getAttribute('data-menu'), b);
    });
    // Pressing a button keeps the cell editor's focus, so an edit in progress can be committed.
    bar.addEventListener('pointerdown', function (e) {
      if (e.target.closest('button')) e.preventDefault();
    });
    var font = P.$('fFont');
    font.addEventListener('change', function () {
      if (!commitFirst()) return;
      P.formatSel({ font: font.value });
      P.focusGrid();
    });
    var size = P.$('fSize');
    size.addEventListener('keydown', function (e) {
      if (e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        applySize();
        P.focusGrid();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        P.toolbarShown();
        P.focusGrid();
      }
    });
    size.addEventListener('change', applySize);
    size.addEventListener('focus', function () { size.select(); });
  }

  function applySize() {
    var n = Number(String(P.$('fSize').value).replace(',', '.'));
    if (!(n > 0 && n <= 409)) {
      P.toolbarShown();
      return;
    }
    if (!commitFirst()) return;
    if (n !== activeStyle().sz) P.formatSel({ sz: n });
  }

  function commitFirst() {
    return !P.ed || P.commit(null);
  }

  function activeStyle() {
    var a = P.active();
    var book = P.book;
    return Object.assign({ font: 'Calibri', sz: 11 }, book.styles[0], book.styles[P.sheet().styleAt(a.r, a.c)]);
  }

  function activeValue() {
    var a = P.active();
    var cell = P.book.cellAt(P.grid.s, a.r, a.c);
    return cell ? cell.v : null;
  }

  P.formatSel = function (changes) {
    var g = P.range();
    P.change(function (book, snap) { book.format(snap.s, [g], changes); });
  };

  // ---- commands ----

  var ALIGN = { alignL: 'left', alignC: 'center', alignR: 'right' };

  var ACT = {
    undo: function () { P.undo(); },
    redo: function () { P.redo(); },
    sizeUp: function () { P.formatSel({ sz: ZQX.nextSize(activeStyle().sz, true) }); },
    sizeDown: function () { P.formatSel({ sz: ZQX.nextSize(activeStyle().sz, false) }); },
    b: function () { P.toggle('b'); },
    i: function () { P.toggle('i'); },
    u: function () { P.toggle('u'); },
    st: function () { P.toggle('st'); },
    wrap: function () { P.toggle('wrap'); },
    currency: function () { P.setFormat('"' + P.CUR + '"#,##0.00'); },
    percent: function () { P.setFormat('0%'); },
    comma: function () { P.setFormat('#,##0.00'); },
    decMore: function () { decimals(true); },
    decLess: function () { decimals(false); },
    find: function () { if (P.openFind) P.openFind(); },
    filter: function () { if (P.toggleFilter) P.toggleFilter(); },
  };
  Object.keys(ALIGN).forEach(function (k) {
    ACT[k] = function () {
      var h = activeStyle().h;
      var has = h === ALIGN[k] || (k === 'alignC' && h === 'centerContinuous');
      P.formatSel({ h: has ? null : ALIGN[k] });
    };
  });

  function decimals(more) {
    var code = activeStyle().nf;
    var next = ZQX.nfDecimals(code, activeValue(), more);
    if (next !== (code || 'General')) P.setFormat(next);
  }

  P.runAct = function (name) {
    var fn = ACT[name];
    if (!fn) return;
    if (name !== 'undo' && name !== 'redo' && !commitFirst()) return;
    fn();
    if (name !== 'find') P.focusGrid();
  };

  // ---- menus ----

  // Opens a pop-up menu with a panel of its own (swatches, border buttons) after its items, kept inside
  // the window like the rest.
  P.menuWith = function (at, items, panel, after) {
    var m = ZQX.popup.open(at, items);
    if (panel) {
      var lines = (after || []).length ? m.el.querySelectorAll(':scope > *') : null;
      if (lines && lines.length > items.length - after.length) {
        m.el.insertBefore(panel, lines[items.length - after.length]);
      } else {
        m.el.appendChild(panel);
      }
    }
    var r = m.el.getBoundingClientRect();
    var vw = window.innerWidth, vh = window.innerHeight;
    var top = r.top, left = r.left;
    if (r.bottom > vh - MARGIN) {
      var ar = at.getBoundingClientRect ? at.getBoundingClientRect() : null;
      top = ar && ar.top - r.height - 4 >= MARGIN ? ar.top - r.height - 4 : Math.max(MARGIN, vh - MARGIN - r.height);
    }
    if (r.right > vw - MARGIN) left = Math.max(MARGIN, vw - MARGIN - r.width);
    m.el.style.top = Math.round(top) + 'px';
    m.el.style.left = Math.round(left) + 'px';
    return m;
  };

  P.swatches = function (rows, pick) {
    var grid = document.createElement('div');
    grid.className = 'swatches';
    rows.forEach(function (row) {
      row.forEach(function (c) {
        var b = document.createElement('button');
        b.type = 'button';
        b.className = 'sw';
        b.title = c;
        b.setAttribute('aria-label', c);
        b.style.background = c;
        b.addEventListener('click', function (e) {
          e.stopPropagation();
          ZQX.popup.close();
          pick(c);
        });
        grid.appendChild(b);
      });
    });
    return grid;
  };

  // The system colour picker: resolves to the chosen colour upper-cased, or null.
  P.pickColor = function (now) {
    return new Promise(function (resolve) {
      var input = document.createElement('input');
      input.type = 'color';
      input.value = /^#[0-9a-f]{6}$/i.test(now || '') ? now.toLowerCase() : '#000000';
      input.className = 'color-pick';
      document.body.appendChild(input);
      var done = function (v) {
        input.remove();
        resolve(v);
      };
      input.addEventListener('change', function () { done(input.value.toUpperCase()); });
      input.addEventListener('cancel', function () { done(null); });
      input.click();
    });
  };

  function colorMenu(at, prop) {
    var text = prop === 'color';
    var set = function (c) {
      if (!commitFirst()) return;
      var changes = {};
      changes[prop] = c;
      if (!text && c) lastFill = c;
      P.formatSel(changes);
      P.toolbarShown();
    };
    var items = [
      { t: text ? 'Automatic (black)' : 'No fill', f: function () { set(null); } },
    ];
    var after = [
      '-',
      { t: 'Other colour…', f: function () {
        P.pickColor(ZQX.resolveColor(activeStyle()[prop], P.book.theme)).then(function (c) { if (c) set(c); });
      } },
    ];
    P.menuWith(at, items.concat(after), P.swatches(P.PALETTE, set), after);
  }

  var BORDER_KINDS = [
    ['all', 'All borders', '<rect x="4" y="4" width="16" height="16"/><path d="M12 4v16M4 12h16"/>'],
    ['outer', 'Outer borders', '<rect x="4" y="4" width="16" height="16"/><path class="faint" d="M12 4v16M4 12h16"/>'],
    ['inner', 'Inner borders', '<path d="M12 4v16M4 12h16"/><rect class="faint" x="4" y="4" width="16" height="16"/>'],
    ['none', 'No borders', '<rect class="faint" x="4" y="4" width="16" height="16"/><path class="faint" d="M12 4v16M4 12h16"/>'],
    ['top', 'Top border', '<path d="M4 4h16"/><path class="faint" d="M4 20h16M4 4v16M20 4v16"/>'],
    ['bottom', 'Bottom border', '<path d="M4 20h16"/><path class="faint" d="M4 4h16M4 4v16M20 4v16"/>'],
    ['left', 'Left border', '<path d="M4 4v16"/><path class="faint" d="M4 4h16M4 20h16M20 4v16"/>'],
    ['right', 'Right border', '<path d="M20 4v16"/><path class="faint" d="M4 4h16M4 20h16M4 4v16"/>'],
    ['thickBottom', 'Thick bottom border', '<path d="M4 19.5h16" stroke-width="3.2"/><path class="faint" d="M4 4h16M4 4v14M20 4v14"/>'],
    ['doubleBottom', 'Double bottom border', '<path d="M4 17.5h16M4 21h16"/><path class="faint" d="M4 4h16M4 4v12M20 4v12"/>'],
    ['topBottom', 'Top and bottom borders', '<path d="M4 4h16M4 20h16"/><path class="faint" d="M4 4v16M20 4v16"/>'],
  ];
  var LINES = [['thin', 'Thin'], ['medium', 'Medium'], ['thick', 'Thick'], ['dashed', 'Dashed'], ['dotted', 'Dotted'], ['double', 'Double']];

  function bordersMenu(at) {
    var panel = document.createElement('div');
    panel.className = 'border-kinds';
    BORDER_KINDS.forEach(function (k) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'bk';
      b.setAttribute('data-border', k[0]);
      b.title = k[1];
      b.setAttribute('aria-label', k[1]);
      b.innerHTML = '<svg viewBox="0 0 24 24" aria-hidden="true">' + k[2] + '</svg>';
      b.addEventListener('click', function (e) {
        e.stopPropagation();
        ZQX.popup.close();
        if (!commitFirst()) return;
        var g = P.range();
        P.change(function (book, snap) { book.border(snap.s, g, k[0], borderColor, borderLine); });
      });
      panel.appendChild(b);
    });
    var after = ['-', { head: 'Line' }].concat(LINES.map(function (l) {
      return { t: l[1], on: borderLine === l[0], f: function () {
        borderLine = l[0];
        bordersMenu(at);
      } };
    }), [{ t: 'Line colour…', html: 'Line colour…' + (borderColor ? ' <i class="dot" style="background:' + borderColor + '"></i>' : ''), f: function () {
      P.pickColor(borderColor).then(function (c) { if (c) borderColor = c; });
    } }]);
    P.menuWith(at, after, panel, after);
  }

  function valignMenu(at) {
    var st = activeStyle();
    var set = function (changes) { P.formatSel(changes); };
    ZQX.popup.open(at, [
      { t: 'Top', on: st.v === 'top', f: function () { set({ v: 'top' }); } },
      { t: 'Middle', on: st.v === 'center', f: function () { set({ v: 'center' }); } },
      { t: 'Bottom', on: !st.v || st.v === 'bottom', f: function () { set({ v: null }); } },
      '-',
      { t: 'Indent more', disabled: (st.indent || 0) >= 15, f: function () { set({ indent: Math.min(15, (activeStyle().indent || 0) + 1) }); } },
      { t: 'Indent less', disabled: !st.indent, f: function () {
        var n = (activeStyle().indent || 0) - 1;
        set({ indent: n > 0 ? n : null });
      } },
    ]);
  }

  function filledCount(g) {
    var sh = P.sheet();
    var n = 0;
    var b = sh.bounds();
    sh.keysIn(g.r1, g.c1, Math.min(g.r2, b.r2), Math.min(g.c2, b.c2)).forEach(function (k) {
      var cell = sh.cells.get(k);
      if (cell && (cell.f !== undefined || (cell.v !== null && cell.v !== undefined && cell.v !== ''))) n++;
    });
    return n;
  }

  function mergeMenu(at) {
    var g = P.range();
    var overlaps = P.sheet().merges.some(function (m) { return m.r1 <= g.r2 && m.r2 >= g.r1 && m.c1 <= g.c2 && m.c2 >= g.c1; });
    var merge = function (centre) {
      var ask = filledCount(g) > 1
        ? ZQ.ui.confirm('Merge cells?', 'Merging keeps only the top-left value. The other values are removed.', 'Merge')
        : Promise.resolve(true);
      ask.then(function (yes) {
        if (!yes) return;
        P.change(function (book, snap) {
          book.merge(snap.s, g, false);
          if (centre) book.format(snap.s, [g], { h: 'center' });
        });
      });
    };
    ZQX.popup.open(at, [
      { t: 'Merge & centre', f: function () { merge(true); } },
      { t: 'Merge across', f: function () { P.change(function (book, snap) { book.merge(snap.s, g, true); }); } },
      { t: 'Merge cells', f: function () { merge(false); } },
      { t: 'Unmerge', disabled: !overlaps, f: function () { P.change(function (book, snap) { book.unmerge(snap.s, g); }); } },
    ]);
  }

  var MENUS = {
    color: function (at) { colorMenu(at, 'color'); },
    fill: function (at) { colorMenu(at, 'fill'); },
    borders: bordersMenu,
    valign: valignMenu,
    merge: mergeMenu,
    nf: function (at) { if (P.nfMenu) P.nfMenu(at); },
    rowcol: function (at) { ZQX.popup.open(at, P.rowColItems()); },
    sum: function (at) { if (P.sumMenu) P.sumMenu(at); },
    sort: function (at) { if (P.dataMenu) P.dataMenu(at); },
    cf: function (at) { P.cfMenu(at); },
    chart: function (at) { P.chartMenu(at); },
    freeze: function (at) { if (P.freezeMenu) P.freezeMenu(at); },
  };

  P.openMenu = function (name, at) {
    at = at || P.$('toolbar').querySelector('[data-menu="' + name + '"]');
    if (name !== 'sum' && !commitFirst()) return;
    if (MENUS[name]) MENUS[name](at);
  };

  // ---- the buttons follow the active cell ----

  function fontList() {
    var names = FONTS.slice();
    P.book.styles.forEach(function (st) {
      if (st && st.font && names.indexOf(st.font) < 0) names.push(st.font);
    });
    return names.sort(function (a, b) { return a.localeCompare(b); });
  }

  function setOn(name, on) {
    var b = P.$('toolbar').querySelector('[data-act="' + name + '"]');
    if (!b) return;
    b.classList.toggle('on', !!on);
    b.setAttribute('aria-pressed', String(!!on));
  }

  P.toolbarShown = function () {
    if (!P.book || !P.grid) return;
    var bar = P.$('toolbar');
    var st = activeStyle();
    var font = P.$('fFont');
    var names = fontList();
    var key = names.join('|');
    if (font.getAttribute('data-list') !== key) {
      font.innerHTML = names.map(function (n) { return '<option>' + ZQ.esc(n) + '</option>'; }).join('');
      font.setAttribute('data-list', key);
    }
    font.value = st.font;
    if (document.activeElement !== P.$('fSize')) P.$('fSize').value = String(st.sz);
    ['b', 'i', 'u', 'st', 'wrap'].forEach(function (k) { setOn(k, st[k]); });
    setOn('alignL', st.h === 'left');
    setOn('alignC', st.h === 'center' || st.h === 'centerContinuous');
    setOn('alignR', st.h === 'right');
    setOn('filter', !!P.sheet().af);
    P.$('colorBar').style.background = ZQX.resolveColor(st.color, P.book.theme) || (P.grid.dark ? '#e6ebf4' : '#000000');
    P.$('fillBar').style.background = lastFill;
    P.$('nfLabel').textContent = ZQX.nfLabel(st.nf, P.CUR, ZQX.LOC.shortDate);
    bar.querySelector('[data-act="undo"]').disabled = !P.book.undoStack.length;
    bar.querySelector('[data-act="redo"]').disabled = !P.book.redoStack.length;
  };

  P.on('start', build);
  ['select', 'change', 'sheet'].forEach(function (ev) { P.on(ev, P.toolbarShown); });
})();
