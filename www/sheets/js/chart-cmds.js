/* Chart commands of the sheet editor page: the toolbar's Chart menu that inserts a chart beside the
 * data, the menu of a selected chart or picture, and the Chart dialog.
 * Adds to ZQX.Charts: typeKey, withType, parseArea, areaText, chartArea, seriesByRow, transpose,
 * rebuild, edit (the parts that need no page, so they can be checked on their own).
 * Adds to ZQX.Book: drawingToFront(s, i).
 * Adds to ZQX.page: insertChart(key), chartMenu(at), drawingMenu(i, how, at), chartDialog(i).
 * Needs charts.js, formula.js, ops-data.js, popup.js and the editor page scripts. */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var Charts = ZQX.Charts;
  var MAXC = 16384;
  var GAP = 16;
  var CHART_W = 480;
  var CHART_H = 288;
  var REBUILD_ROWS = 5000;
  var REBUILD_COLS = 500;
  var BAD_DATA = 'Type the data cells like A1:C10 or Sheet2!A1:C10.';

  var isKey = function (key) { return Charts.TYPES.some(function (t) { return t.key === key; }); };
  var isPie = function (type) { return type === 'pie' || type === 'doughnut'; };
  var hasNum = function (cell) { return !!cell && typeof cell.v === 'number'; };

  // ---- the chart record, without the page ----

  // The entry of the chart kinds a chart shows as.
  function typeKey(chart) {
    return chart.type === 'col' && chart.grouping === 'stacked' ? 'colStack' : chart.type;
  }

  // A copy of the chart changed to another kind (an unknown key gives columns).
  function withType(chart, key) {
    if (!isKey(key)) key = 'col';
    var out = Object.assign({}, chart, { type: key === 'colStack' ? 'col' : key });
    if (key === 'colStack') out.grouping = 'stacked';
    else if ((key === 'col' || key === 'bar') && out.grouping === 'stacked') out.grouping = 'clustered';
    out.series = (chart.series || []).map(function (sr) {
      var copy = Object.assign({}, sr);
      delete copy.type;
      return copy;
    });
    if (isPie(out.type)) {
      out.series = out.series.slice(0, 1);
      out.legend = out.legend || 'r';
      out.labels = true;
    }
    return out;
  }

  var sortedArea = function (a, b) {
    return { r1: Math.min(a.r, b.r), c1: Math.min(a.c, b.c), r2: Math.max(a.r, b.r), c2: Math.max(a.c, b.c) };
  };

  // The sheet index a reference names (sheet s when it names none), or −1.
  function refSheet(book, ref, s) {
    if (ref.sheet == null) return book.sheets[s] ? s : -1;
    return book.sheetIndex(ref.sheet);
  }

  // Typed cells "A1:C10", "Sheet2!A1:C10" or "'My data'!$B$2" (sheet s when none is named) → {s, g} or null.
  function parseArea(book, s, text) {
    var toks = ZQX.tokenize(String(text == null ? '' : text).trim().replace(/^=/, '')).filter(function (t) { return t.t !== 'ws'; });
    if (toks.length !== 1 || toks[0].t !== 'ref') return null;
    var ref = toks[0].ref;
    if (!ref || (ref.kind !== 'cell' && ref.kind !== 'range') || ref.sheet2 != null) return null;
    var si = refSheet(book, ref, s);
    if (si < 0) return null;
    return { s: si, g: sortedArea(ref.a, ref.b || ref.a) };
  }

  // An area as the dialog shows it: the sheet's name only when it is not sheet s.
  function areaText(book, s, area) {
    var g = ZQX.rangeStr(area.g);
    return area.s === s ? g : ZQX.quoteSheet(book.sheets[area.s].name) + '!' + g;
  }

  // The block a chart was made from, else the smallest block covering all its series' references when
  // they are on one sheet; null when there is none.
  function chartArea(book, chart, s) {
    var made = chart.range ? parseArea(book, s, chart.range) : null;
    if (made) return made;
    var sheet = -1, g = null;
    var series = chart.series || [];
    for (var i = 0; i < series.length; i++) {
      var parts = [series[i].name, series[i].cat, series[i].val];
      for (var j = 0; j < parts.length; j++) {
        if (!parts[j] || !parts[j].f) continue;
        var toks = ZQX.tokenize(String(parts[j].f).replace(/^=/, ''));
        for (var k = 0; k < toks.length; k++) {
          var ref = toks[k].t === 'ref' ? toks[k].ref : null;
          if (!ref) continue;
          if (ref.kind === 'bad' || ref.sheet2 != null) return null;
          var si = refSheet(book, ref, s);
          if (si < 0 || (sheet >= 0 && si !== sheet)) return null;
          sheet = si;
          var a = sortedArea(ref.a, ref.b || ref.a);
          g = g ? { r1: Math.min(g.r1, a.r1), c1: Math.min(g.c1, a.c1), r2: Math.max(g.r2, a.r2), c2: Math.max(g.c2, a.c2) } : a;
        }
      }
    }
    return g ? { s: sheet, g: g } : null;
  }

  // Whether the chart's series run along rows: as it was built, else as its first series' values lie.
  function seriesByRow(chart) {
    if (typeof chart.byRow === 'boolean') return chart.byRow;
    var first = (chart.series || [])[0];
    var toks = first && first.val && first.val.f ? ZQX.tokenize(String(first.val.f).replace(/^=/, '')) : [];
    var ref = toks.filter(function (t) { return t.t === 'ref' && t.ref && t.ref.a; })[0];
    if (!ref) return false;
    var g = sortedArea(ref.ref.a, ref.ref.b || ref.ref.a);
    return g.r1 === g.r2 && g.c2 > g.c1;
  }

  // The series of `built` (fromRange over area) run the other way: the block's first row and column give
  // names and categories when the built series took them from there.
  function transpose(book, built, area) {
    var sh = book.sheets[area.s];
    var g = area.g;
    var first = built.series[0];
    if (!first) return Object.assign({}, built, { byRow: !built.byRow });
    var named = !!(first.name && first.name.f);
    var head = built.byRow ? !!first.cat : named;
    var label = built.byRow ? named : !!first.cat;
    var top = head ? g.r1 + 1 : g.r1, left = label ? g.c1 + 1 : g.c1;
    var ref = function (r1, c1, r2, c2) { return { f: Charts.absRef(sh.name, { r1: r1, c1: c1, r2: r2, c2: c2 }) }; };
    var numbers = function (r1, c1, r2, c2) {
      return sh.keysIn(r1, c1, r2, c2).some(function (k) { return hasNum(sh.cells.get(k)); });
    };
    var byRow = !built.byRow;
    var lines = [];
    var n = byRow ? g.r2 - top + 1 : g.c2 - left + 1;
    for (var i = 0; i < n; i++) {
      var at = (byRow ? top : left) + i;
      if (byRow ? numbers(at, left, at, g.c2) : numbers(top, at, g.r2, at)) lines.push(at);
    }
    if (!lines.length) for (var j = 0; j < n; j++) lines.push((byRow ? top : left) + j);
    var series = lines.map(function (at, idx) {
      var noName = { v: 'Series ' + (idx + 1) };
      if (byRow) {
        return { name: label ? ref(at, g.c1, at, g.c1) : noName, cat: head ? ref(g.r1, left, g.r1, g.c2) : null, val: ref(at, left, at, g.c2) };
      }
      return { name: head ? ref(g.r1, at, g.r1, at) : noName, cat: label ? ref(top, g.c1, g.r2, g.c1) : null, val: ref(top, at, g.r2, at) };
    });
    if (isPie(built.type)) series = series.slice(0, 1);
    return Object.assign({}, built, { byRow: byRow, series: series });
  }

  // A chart of kind `key` built from an area, its series along rows or columns as asked (null: as
  // fromRange finds best). A block far larger than the sheet's data is cut at the data's end.
  function rebuild(book, area, key, byRow) {
    var g = Object.assign({}, area.g);
    var b = book.sheets[area.s].dataBounds();
    if (g.r2 - g.r1 >= REBUILD_ROWS) g.r2 = Math.max(g.r1, Math.min(g.r2, b.r2));
    if (g.c2 - g.c1 >= REBUILD_COLS) g.c2 = Math.max(g.c1, Math.min(g.c2, b.c2));
    var built = Charts.fromRange(book, area.s, g, key);
    if (byRow == null || !!built.byRow === !!byRow) return built;
    return transpose(book, built, { s: area.s, g: g });
  }

  // The chart as the Chart dialog's fields make it. form: {type (a TYPES key), title, data (text), byRow,
  // legend, xTitle, yTitle, labels} → {chart} or {error}.
  function edit(book, s, chart, form) {
    var next = form.type !== typeKey(chart) ? withType(chart, form.type) : Object.assign({}, chart);
    var was = chartArea(book, chart, s);
    var text = String(form.data || '').trim();
    var area = was;
    if (text !== (was ? areaText(book, s, was) : '')) {
      area = parseArea(book, s, text);
      if (!area) return { error: BAD_DATA };
    }
    var moved = area !== was && (!was || area.s !== was.s || JSON.stringify(area.g) !== JSON.stringify(was.g));
    if (moved || !!form.byRow !== seriesByRow(chart)) {
      if (!area) return { error: BAD_DATA };
      var built = rebuild(book, area, form.type, !!form.byRow);
      next.series = built.series;
      next.range = built.range;
      next.byRow = built.byRow;
    }
    var title = String(form.title || '');
    if (title !== (chart.title || '')) {
      next.title = title;
      delete next.titleRef;
    }
    next.legend = form.legend || null;
    ['xTitle', 'yTitle'].forEach(function (k) {
      var t = String(form[k] || '');
      if (t) next[k] = t;
      else delete next[k];
    });
    next.labels = !!form.labels;
    return { chart: next };
  }

  Object.assign(Charts, {
    typeKey: typeKey, withType: withType, parseArea: parseArea, areaText: areaText, chartArea: chartArea,
    seriesByRow: seriesByRow, transpose: transpose, rebuild: rebuild, edit: edit,
  });

  // Moves a drawing to the end of the sheet's list, where it is drawn over the others. It is marked
  // moved, so the drawing part is written again in the new order.
  ZQX.Book.prototype.drawingToFront = function (s, i) {
    var sh = this.sheets[s];
    var d = sh.drawings[i];
    if (!d || i === sh.drawings.length - 1) return;
    this._touchSheet(sh);
    sh.drawings = sh.drawings.filter(function (x, j) { return j !== i; }).concat([Object.assign({}, d, { moved: true })]);
  };

  // Without the editor page (scripts checked on their own) only the parts above are wanted.
  var P = ZQX.page;
  if (!P) return;

  // ---- inserting ----

  // The cells a new chart shows: the selection, or the current region for one cell or whole rows or
  // columns (cut at the last row or column holding data).
  function chartSource() {
    var sel = P.grid.sel;
    var g = P.range();
    var single = g.r1 === g.r2 && g.c1 === g.c2;
    var m = P.sheet().mergeAt(g.r1, g.c1);
    if (m && m.r1 === g.r1 && m.c1 === g.c1 && m.r2 === g.r2 && m.c2 === g.c2) single = true;
    if (!single && !sel.wholeCols && !sel.wholeRows) return g;
    var out = Object.assign({}, P.region());
    if (sel.wholeRows) out.c2 = Math.max(out.c1, Math.min(out.c2, P.sheet().dataBounds().c2));
    return out;
  }

  // Scrolls so the drawing shows, its top-left corner first.
  function showDrawing(i) {
    var g = P.grid;
    var b = g.drawBox(P.sheet().drawings[i]);
    g.reveal(g.rows.at(b.y + b.h - 1), g.cols.at(b.x + b.w - 1));
    g.reveal(b.r, b.c);
  }

  P.insertChart = function (key) {
    var g = chartSource();
    var sh = P.sheet();
    var any = sh.keysIn(g.r1, g.c1, g.r2, g.c2).some(function (k) { return hasNum(sh.cells.get(k)); });
    if (!any) {
      ZQ.toast('Select the numbers to chart first (with their headings).');
      return;
    }
    var grid = P.grid;
    var box = { x: grid.cols.pos(g.c2 + 1) + GAP, y: grid.rows.pos(g.r1), w: CHART_W, h: CHART_H };
    var anchor = grid.anchorFor(box, null);
    var i = P.change(function (book, snap) {
      return book.addDrawing(snap.s, { kind: 'chart', chart: Charts.fromRange(book, snap.s, g, key), anchor: anchor });
    });
    if (i == null) return;
    grid.selectDrawing(i);
    showDrawing(i);
    ZQ.toast('Chart added — drag it to move, drag a corner to resize, tap it for options');
  };

  P.chartMenu = function (at) {
    ZQX.popup.open(at, Charts.TYPES.map(function (t) {
      return { t: t.label, f: function () { P.insertChart(t.key); } };
    }));
  };

  // ---- the menu of a selected chart or picture ----

  var selectedId = null;

  // Index of the drawing with this id on the shown sheet, or −1.
  function indexOf(id) {
    var list = P.sheet().drawings;
    for (var i = 0; i < list.length; i++) if (list[i].id === id) return i;
    return -1;
  }

  // Runs fn(book, s, i) on the drawing as one step, if it is still there.
  function onDrawing(id, fn) {
    var i = indexOf(id);
    if (i < 0) return;
    P.change(function (book, snap) { fn(book, snap.s, i); });
  }

  function setChart(id, make) {
    var i = indexOf(id);
    if (i < 0) return;
    var chart = make(P.sheet().drawings[i].chart);
    P.change(function (book, snap) { book.updateDrawing(snap.s, i, { chart: chart }); });
  }

  function deleteDrawing(id) {
    if (indexOf(id) < 0) return;
    P.grid.selectDrawing(-1);
    onDrawing(id, function (book, s, i) { book.deleteDrawing(s, i); });
    ZQ.toast('Deleted');
  }

  // The selection follows the drawing to its new place (see the change listener below).
  function toFront(id) {
    onDrawing(id, function (book, s, i) { book.drawingToFront(s, i); });
  }

  function menuItems(i) {
    var list = P.sheet().drawings;
    var d = list[i];
    var id = d.id;
    var items = [];
    var chart = d.kind === 'chart' ? d.chart : null;
    if (chart && chart.type !== 'unknown') {
      var now = typeKey(chart);
      items.push(
        { t: 'Edit chart…', f: function () { P.chartDialog(indexOf(id)); } },
        { t: 'Change type', sub: Charts.TYPES.map(function (t) {
          return { t: t.label, on: t.key === now, f: function () {
            if (t.key !== now) setChart(id, function (c) { return withType(c, t.key); });
          } };
        }) },
        { t: chart.legend ? 'Hide legend' : 'Show legend', f: function () {
          setChart(id, function (c) { return Object.assign({}, c, { legend: c.legend ? null : 'r' }); });
        } },
        { t: chart.labels ? 'Hide data labels' : 'Show data labels', f: function () {
          setChart(id, function (c) { return Object.assign({}, c, { labels: !c.labels }); });
        } },
        '-');
    }
    items.push(
      { t: 'Bring to front', disabled: i === list.length - 1, f: function () { toFront(id); } },
      { t: 'Delete', danger: true, f: function () { deleteDrawing(id); } });
    return items;
  }

  P.drawingMenu = function (i, how, at) {
    var d = i >= 0 ? P.sheet().drawings[i] : null;
    selectedId = d ? d.id : null;
    if (!d) return;
    if (how === 'menu') ZQX.popup.open(at, menuItems(i));
    else if (how === 'edit' && d.kind === 'chart') P.chartDialog(i);
  };

  // After a step or an undo the selected drawing may sit elsewhere in the list, or be gone.
  P.on('change', function () {
    var g = P.grid;
    if (g.drawSel < 0 || !selectedId) return;
    var d = P.sheet().drawings[g.drawSel];
    if (d && d.id === selectedId) return;
    g.selectDrawing(indexOf(selectedId));
  });

  // ---- the Chart dialog ----

  var ICONS = {
    col: '<path d="M4 20h16M7 20v-7M12 20V6M17 20v-10"/>',
    colStack: '<path d="M4 20h16"/><path d="M7 20v-5M12 20v-7M17 20v-4" stroke-width="4"/><path d="M7 15v-4M12 13V7M17 16v-6" stroke-width="4" opacity=".45"/>',
    bar: '<path d="M4 4v16M4 7h9M4 12h15M4 17h6"/>',
    line: '<path d="M4 20h16"/><path d="M4 16l5-6 4 3 7-8"/>',
    area: '<path d="M4 20V15l5-6 4 3 7-7v15z" fill="currentColor" opacity=".35"/><path d="M4 15l5-6 4 3 7-7"/>',
    pie: '<circle cx="12" cy="12" r="8"/><path d="M12 4v8h8"/>',
    doughnut: '<circle cx="12" cy="12" r="8"/><circle cx="12" cy="12" r="3.5"/><path d="M12 4v4.5M20 12h-4.5"/>',
    scatter: '<path d="M4 4v16h16"/><circle cx="8" cy="15" r="1.3"/><circle cx="11" cy="10" r="1.3"/><circle cx="15" cy="13" r="1.3"/><circle cx="18" cy="7" r="1.3"/>',
  };
  var LEGENDS = [['', 'None'], ['r', 'Right'], ['b', 'Bottom'], ['t', 'Top'], ['l', 'Left']];

  function icon(key) {
    return '<svg viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.8" ' +
      'stroke-linecap="round" stroke-linejoin="round">' + (ICONS[key] || '') + '</svg>';
  }

  function segs(name, pairs) {
    return '<div class="chart-segs" role="radiogroup" data-name="' + name + '">' + pairs.map(function (p) {
      return '<button type="button" role="radio" data-v="' + p[0] + '">' + ZQ.esc(p[1]) + '</button>';
    }).join('') + '</div>';
  }

  // Marks the button of a group whose value is v.
  function pick(group, v) {
    Array.prototype.forEach.call(group.querySelectorAll('button'), function (b) {
      var on = b.getAttribute('data-v') === v;
      b.classList.toggle('on', on);
      b.setAttribute('aria-checked', String(on));
    });
  }

  function picked(group) {
    var b = group.querySelector('button.on');
    return b ? b.getAttribute('data-v') : '';
  }

  P.chartDialog = function (i) {
    var s = P.grid.s;
    var d = P.sheet().drawings[i];
    // A double click can ask twice (the grid and the selection frame both see it).
    if (!d || d.kind !== 'chart' || !d.chart || document.querySelector('.chart-dlg')) return;
    var chart = d.chart;
    if (chart.type === 'unknown' || !isKey(typeKey(chart))) {
      ZQ.toast('This kind of chart can’t be edited here; it is kept as it is.');
      return;
    }
    var id = d.id;
    var area = chartArea(P.book, chart, s);
    var body = document.createElement('div');
    body.className = 'form chart-form';
    body.innerHTML =
      '<div class="chart-types" role="radiogroup" aria-label="Chart type" data-name="type">' + Charts.TYPES.map(function (t) {
        return '<button type="button" role="radio" data-v="' + t.key + '">' + icon(t.key) + '<span>' + ZQ.esc(t.label) + '</span></button>';
      }).join('') + '</div>' +
      '<label class="field"><span>Title</span><input id="chTitle" type="text" placeholder="No title"></label>' +
      '<div class="chart-row">' +
        '<label class="field"><span>Data (cells)</span><input id="chData" type="text" spellcheck="false" autocomplete="off"></label>' +
        '<div class="field"><span>Series in</span>' + segs('dir', [['cols', 'Columns'], ['rows', 'Rows']]) + '</div>' +
      '</div>' +
      '<div class="field"><span>Legend</span>' + segs('legend', LEGENDS) + '</div>' +
      '<div class="chart-row chart-axes">' +
        '<label class="field"><span>Horizontal axis title</span><input id="chX" type="text"></label>' +
        '<label class="field"><span>Vertical axis title</span><input id="chY" type="text"></label>' +
      '</div>' +
      '<label class="check"><input id="chLabels" type="checkbox"> Show values on the chart</label>';
    var $ = function (sel) { return body.querySelector(sel); };
    var types = $('[data-name="type"]'), dir = $('[data-name="dir"]'), legend = $('[data-name="legend"]');
    var labels = $('#chLabels');
    $('#chTitle').value = chart.title || '';
    $('#chData').value = area ? areaText(P.book, s, area) : '';
    $('#chX').value = chart.xTitle || '';
    $('#chY').value = chart.yTitle || '';
    labels.checked = !!chart.labels;
    var setType = function (key) {
      pick(types, key);
      $('.chart-axes').hidden = isPie(key);
    };
    setType(typeKey(chart));
    pick(dir, seriesByRow(chart) ? 'rows' : 'cols');
    pick(legend, chart.legend || '');
    // A pie or doughnut shows its legend and values, as changing the type in the menu does.
    types.addEventListener('click', function (e) {
      var b = e.target.closest('button');
      if (!b) return;
      var key = b.getAttribute('data-v');
      setType(key);
      if (isPie(key)) {
        if (!picked(legend)) pick(legend, 'r');
        labels.checked = true;
      }
    });
    [dir, legend].forEach(function (group) {
      group.addEventListener('click', function (e) {
        var b = e.target.closest('button');
        if (b) pick(group, b.getAttribute('data-v'));
      });
    });
    var apply = function (panel) {
      var at = indexOf(id);
      if (at < 0) {
        panel.close();
        return;
      }
      var now = P.sheet().drawings[at].chart;
      var res = edit(P.book, s, now, {
        type: picked(types), title: $('#chTitle').value, data: $('#chData').value, byRow: picked(dir) === 'rows',
        legend: picked(legend) || null, xTitle: $('#chX').value, yTitle: $('#chY').value, labels: labels.checked,
      });
      if (res.error) {
        ZQ.toast(res.error, 4000);
        $('#chData').focus();
        return;
      }
      panel.close();
      if (JSON.stringify(res.chart) === JSON.stringify(now)) return;
      P.change(function (book, snap) { book.updateDrawing(snap.s, at, { chart: res.chart }); });
    };
    var panel = ZQ.ui.sheet({
      title: 'Chart',
      body: body,
      buttons: [
        { t: 'Delete', cls: 'danger chart-del', f: function (p) { p.close(); deleteDrawing(id); } },
        { t: 'Cancel' },
        { t: 'Apply', cls: 'primary', f: apply },
      ],
    });
    panel.el.classList.add('chart-dlg');
    body.addEventListener('keydown', function (e) {
      if (e.key === 'Enter' && e.target.tagName === 'INPUT' && e.target.type === 'text') {
        e.preventDefault();
        apply(panel);
      }
    });
  };
})();
