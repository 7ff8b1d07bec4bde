/* The chart part of a workbook file (DrawingML charts): reading one into a chart record and writing a
 * chart record as a new part, with caches of the texts and numbers it shows.
 * Adds to ZQX.Charts: parseXml, toXml. Needs charts.js and xlsx-xml.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const Charts = (ZQX.Charts = ZQX.Charts || {});
  const X = ZQX.ooxml;
  const { kid, kids, attr, desc, esc, NS } = X;

  // ---- reading ----

  const GROUPS = {
    barChart: 'col', bar3DChart: 'col', lineChart: 'line', line3DChart: 'line', radarChart: 'line', stockChart: 'line',
    areaChart: 'area', area3DChart: 'area', pieChart: 'pie', pie3DChart: 'pie', ofPieChart: 'pie', doughnutChart: 'doughnut',
    scatterChart: 'scatter', bubbleChart: 'scatter',
  };

  const val = (el) => attr(el, 'val');
  const on = (el) => !!el && (val(el) === null || val(el) === '1' || val(el) === 'true');

  function groupType(g) {
    const t = GROUPS[g.localName];
    return t === 'col' && val(kid(g, 'barDir')) === 'bar' ? 'bar' : t;
  }

  // A fill colour from shape properties: sRGB, or an accent of the theme.
  function fillColor(spPr) {
    if (!spPr) return null;
    const fills = [kid(spPr, 'solidFill'), X.path(spPr, 'ln', 'solidFill')];
    for (const f of fills) {
      const rgb = kid(f, 'srgbClr');
      if (rgb && /^[0-9A-Fa-f]{6}$/.test(val(rgb) || '')) return '#' + val(rgb).toUpperCase();
      const scheme = /^accent([1-6])$/.exec(val(kid(f, 'schemeClr')) || '');
      if (scheme) return 'theme:' + (3 + Number(scheme[1]));
    }
    return null;
  }

  const richText = (el) => desc(el, 't').map((t) => t.textContent).join('');

  // A text source (tx of a title or series): {f} of a reference with its cached text, or {v}.
  function textSource(tx) {
    if (!tx) return null;
    const ref = kid(tx, 'strRef');
    if (ref) {
      const f = (kid(ref, 'f') || { textContent: '' }).textContent.trim();
      // Some programs write a typed-in name as a reference whose formula is a quoted text.
      const literal = /^"((?:[^"]|"")*)"$/.exec(f);
      if (literal) return { v: literal[1].replace(/""/g, '"') };
      return { f, cached: desc(ref, 'v').map((v) => v.textContent).join(' ') };
    }
    const rich = kid(tx, 'rich');
    if (rich) return { v: richText(rich) };
    const v = kid(tx, 'v');
    return v ? { v: v.textContent } : null;
  }

  function refOf(el) {
    if (!el) return null;
    const r = kid(el, 'numRef') || kid(el, 'strRef') || kid(el, 'multiLvlStrRef');
    const f = r && kid(r, 'f');
    return f && f.textContent.trim() ? { f: f.textContent.trim() } : null;
  }

  function axisTitle(ax) {
    const t = kid(ax, 'title');
    if (!t) return '';
    const src = textSource(kid(t, 'tx'));
    return src ? (src.v != null ? src.v : src.cached || '') : '';
  }

  function showsValues(el) {
    const d = kid(el, 'dLbls');
    return !!d && (on(kid(d, 'showVal')) || on(kid(d, 'showPercent')));
  }

  function parseXml(text) {
    const unknown = { type: 'unknown', grouping: 'clustered', title: '', series: [], legend: null };
    let doc;
    try {
      doc = X.parseXml(text, 'a chart');
    } catch (e) {
      return unknown;
    }
    const chartEl = kid(doc.documentElement, 'chart');
    const plot = kid(chartEl, 'plotArea');
    const groups = kids(plot).filter((g) => GROUPS[g.localName]);
    if (!groups.length) return unknown;
    const type = groupType(groups[0]);
    const chart = { type, grouping: 'clustered', title: '', series: [], legend: null, labels: false };
    const grouping = val(kid(groups[0], 'grouping'));
    if (grouping === 'stacked' || grouping === 'percentStacked') chart.grouping = grouping;
    const title = kid(chartEl, 'title');
    if (title) {
      const src = textSource(kid(title, 'tx'));
      if (src && src.f) {
        chart.titleRef = src.f;
        chart.title = src.cached || '';
      } else if (src) {
        chart.title = src.v || '';
      }
    }
    const legend = kid(chartEl, 'legend');
    if (legend) chart.legend = val(kid(legend, 'legendPos')) || 'r';
    const combined = new Set(groups.map((g) => Charts.seriesKind({ type: groupType(g) }))).size > 1;
    for (const g of groups) {
      if (showsValues(g)) chart.labels = true;
      const gType = groupType(g);
      for (const ser of kids(g, 'ser')) {
        const v = refOf(kid(ser, 'val') || kid(ser, 'yVal'));
        if (!v) continue;
        const name = textSource(kid(ser, 'tx'));
        const sr = { name: name ? (name.f ? { f: name.f } : { v: name.v }) : null, cat: refOf(kid(ser, 'cat') || kid(ser, 'xVal')), val: v };
        const color = fillColor(kid(ser, 'spPr'));
        if (color) sr.color = color;
        const pts = kids(ser, 'dPt');
        if (pts.length) {
          sr.points = [];
          for (const p of pts) {
            const i = X.numAttr(kid(p, 'idx'), 'val', -1);
            if (i >= 0 && i < 5000) sr.points[i] = fillColor(kid(p, 'spPr'));
          }
          for (let i = 0; i < sr.points.length; i++) if (sr.points[i] === undefined) sr.points[i] = null;
        }
        if (combined) sr.type = Charts.seriesKind({ type: gType });
        if (showsValues(ser)) chart.labels = true;
        if (type === 'scatter' && g.localName === 'scatterChart') {
          const style = val(kid(g, 'scatterStyle')) || 'marker';
          const ln = X.path(ser, 'spPr', 'ln');
          if (style !== 'marker' && !(ln && kid(ln, 'noFill'))) chart.lines = true;
        }
        chart.series.push(sr);
      }
    }
    const axes = kids(plot).filter((a) => /Ax$/.test(a.localName));
    if (type === 'scatter') {
      for (const ax of axes.filter((a) => a.localName === 'valAx')) {
        const pos = val(kid(ax, 'axPos'));
        if ((pos === 'b' || pos === 't') && !chart.xTitle) chart.xTitle = axisTitle(ax);
        if ((pos === 'l' || pos === 'r') && !chart.yTitle) chart.yTitle = axisTitle(ax);
      }
    } else {
      const cat = axes.find((a) => a.localName === 'catAx' || a.localName === 'dateAx');
      if (cat && axisTitle(cat)) chart.xTitle = axisTitle(cat);
      const v = axes.find((a) => a.localName === 'valAx' && axisTitle(a));
      if (v) chart.yTitle = axisTitle(v);
    }
    for (const k of ['xTitle', 'yTitle']) if (!chart[k]) delete chart[k];
    return chart;
  }

  // ---- writing ----

  const hex = (c) => (c || '#000000').replace('#', '').toUpperCase();
  const solid = (c) => '<a:solidFill><a:srgbClr val="' + hex(c) + '"/></a:solidFill>';
  const v0 = (tag, v) => '<c:' + tag + ' val="' + v + '"/>';

  function rich(text, size, bold) {
    return '<c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz="' + size + '"' + (bold ? ' b="1"' : '') + '/></a:pPr>' +
      '<a:r><a:rPr lang="en-US" sz="' + size + '"' + (bold ? ' b="1"' : '') + '/><a:t>' + esc(text) + '</a:t></a:r></a:p></c:rich></c:tx>';
  }

  function strCache(texts) {
    return '<c:strCache><c:ptCount val="' + texts.length + '"/>' +
      texts.map((t, i) => '<c:pt idx="' + i + '"><c:v>' + esc(t) + '</c:v></c:pt>').join('') + '</c:strCache>';
  }

  function numCache(nums) {
    let pts = '';
    nums.forEach((n, i) => {
      if (typeof n === 'number' && Number.isFinite(n)) pts += '<c:pt idx="' + i + '"><c:v>' + String(n) + '</c:v></c:pt>';
    });
    return '<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="' + nums.length + '"/>' + pts + '</c:numCache>';
  }

  const numRef = (f, nums) => '<c:numRef><c:f>' + esc(f) + '</c:f>' + numCache(nums) + '</c:numRef>';
  const strRef = (f, texts) => '<c:strRef><c:f>' + esc(f) + '</c:f>' + strCache(texts) + '</c:strRef>';

  function dLbls(value, percent) {
    return '<c:dLbls>' + v0('showLegendKey', 0) + v0('showVal', value ? 1 : 0) + v0('showCatName', 0) + v0('showSerName', 0) +
      v0('showPercent', percent ? 1 : 0) + v0('showBubbleSize', 0) + '</c:dLbls>';
  }

  // The markup of one series; kind is the group it sits in ("col", "line", "area", "pie", "scatter").
  function serXml(ctx, i, kind) {
    const { chart, d, book, s } = ctx;
    const sr = chart.series[i], sd = d.series[i];
    let x = '<c:ser>' + v0('idx', i) + v0('order', i);
    if (sr.name && sr.name.f) x += '<c:tx>' + strRef(sr.name.f, [sd.name]) + '</c:tx>';
    else if (sr.name && sr.name.v != null) x += '<c:tx><c:v>' + esc(sr.name.v) + '</c:v></c:tx>';
    const line = '<a:ln w="28575" cap="rnd">' + solid(sd.color) + '<a:round/></a:ln>';
    if (kind === 'line' || kind === 'scatter') {
      const noLine = kind === 'scatter' && !chart.lines;
      x += '<c:spPr>' + (noLine ? '<a:ln w="28575"><a:noFill/></a:ln>' : line) + '</c:spPr>';
      x += '<c:marker>' + v0('symbol', 'circle') + v0('size', 5) + '<c:spPr>' + solid(sd.color) + '<a:ln w="9525">' + solid(sd.color) +
        '</a:ln></c:spPr></c:marker>';
    } else {
      x += '<c:spPr>' + solid(sd.color) + '</c:spPr>';
      // Only bar series have this member; an area or pie series with it does not conform.
      if (kind === 'col') x += v0('invertIfNegative', 0);
    }
    if (kind === 'pie') {
      const pal = Charts.palette(book);
      sd.vals.forEach((v, j) => {
        const c = (sd.points && sd.points[j]) || pal[j % pal.length];
        x += '<c:dPt>' + v0('idx', j) + v0('bubble3D', 0) + '<c:spPr>' + solid(c) + '<a:ln w="19050">' + solid('#FFFFFF') +
          '</a:ln></c:spPr></c:dPt>';
      });
      if (chart.labels) x += dLbls(false, true);
    } else if (chart.labels) {
      x += dLbls(true, false);
    }
    const catCells = sr.cat && sr.cat.f ? Charts.refCells(book, sr.cat.f, s) : null;
    if (kind === 'scatter') {
      if (catCells) x += '<c:xVal>' + numRef(sr.cat.f, catCells.map(Charts.numberOf)) + '</c:xVal>';
      x += '<c:yVal>' + numRef(sr.val.f, sd.vals) + '</c:yVal>' + v0('smooth', 0);
    } else {
      if (catCells) {
        const allNum = catCells.length > 0 && catCells.every((c) => c && typeof c.v === 'number');
        x += '<c:cat>' + (allNum ? numRef(sr.cat.f, catCells.map((c) => c.v))
          : strRef(sr.cat.f, catCells.map((c) => (c && c.v != null && c.v !== '' ? book.shownText(c) : '')))) + '</c:cat>';
      }
      x += '<c:val>' + numRef(sr.val.f, sd.vals) + '</c:val>';
      if (kind === 'line') x += v0('smooth', 0);
    }
    return x + '</c:ser>';
  }

  const AX1 = 500000001, AX2 = 500000002;
  const axTitle = (t) => (t ? '<c:title>' + rich(t, 1000, true) + v0('overlay', 0) + '</c:title>' : '');
  const noTicks = v0('majorTickMark', 'none') + v0('minorTickMark', 'none') + v0('tickLblPos', 'nextTo');

  function catAx(pos, title) {
    return '<c:catAx>' + v0('axId', AX1) + '<c:scaling>' + v0('orientation', 'minMax') + '</c:scaling>' + v0('delete', 0) +
      v0('axPos', pos) + axTitle(title) + '<c:numFmt formatCode="General" sourceLinked="1"/>' + noTicks +
      '<c:spPr><a:ln w="9525">' + solid('#BFBFBF') + '</a:ln></c:spPr>' + v0('crossAx', AX2) + v0('crosses', 'autoZero') +
      v0('auto', 1) + v0('lblAlgn', 'ctr') + v0('lblOffset', 100) + v0('noMultiLvlLbl', 0) + '</c:catAx>';
  }

  function valAx(id, cross, pos, title, fmt, between, grid) {
    return '<c:valAx>' + v0('axId', id) + '<c:scaling>' + v0('orientation', 'minMax') + '</c:scaling>' + v0('delete', 0) +
      v0('axPos', pos) + (grid ? '<c:majorGridlines><c:spPr><a:ln w="9525">' + solid('#D9D9D9') + '</a:ln></c:spPr></c:majorGridlines>' : '') +
      axTitle(title) + '<c:numFmt formatCode="' + fmt + '" sourceLinked="0"/>' + noTicks + '<c:spPr><a:ln><a:noFill/></a:ln></c:spPr>' +
      v0('crossAx', cross) + v0('crosses', 'autoZero') + v0('crossBetween', between) + '</c:valAx>';
  }

  function plotXml(ctx) {
    const { chart } = ctx;
    const axIds = v0('axId', AX1) + v0('axId', AX2);
    const all = chart.series.map((sr, i) => i);
    if (chart.type === 'pie' || chart.type === 'doughnut') {
      const first = all.length ? serXml(ctx, 0, 'pie') : '';
      return '<c:' + chart.type + 'Chart>' + v0('varyColors', 1) + first + v0('firstSliceAng', 0) +
        (chart.type === 'doughnut' ? v0('holeSize', 50) : '') + '</c:' + chart.type + 'Chart>';
    }
    if (chart.type === 'scatter') {
      return '<c:scatterChart>' + v0('scatterStyle', 'lineMarker') + v0('varyColors', 0) + all.map((i) => serXml(ctx, i, 'scatter')).join('') +
        axIds + '</c:scatterChart>' + valAx(AX1, AX2, 'b', chart.xTitle, 'General', 'midCat', false) +
        valAx(AX2, AX1, 'l', chart.yTitle, 'General', 'midCat', true);
    }
    const kinds = { col: [], area: [], line: [] };
    for (const i of all) {
      const k = Charts.seriesKind(chart, chart.series[i]);
      (kinds[k] || kinds.col).push(i);
    }
    const clustered = chart.grouping !== 'stacked' && chart.grouping !== 'percentStacked';
    let x = '';
    if (kinds.col.length) {
      x += '<c:barChart>' + v0('barDir', chart.type === 'bar' ? 'bar' : 'col') + v0('grouping', chart.grouping || 'clustered') +
        v0('varyColors', 0) + kinds.col.map((i) => serXml(ctx, i, 'col')).join('') +
        (clustered ? v0('gapWidth', 150) : v0('gapWidth', 100) + v0('overlap', 100)) + axIds + '</c:barChart>';
    }
    if (kinds.area.length) {
      x += '<c:areaChart>' + v0('grouping', clustered ? 'standard' : chart.grouping) + v0('varyColors', 0) +
        kinds.area.map((i) => serXml(ctx, i, 'area')).join('') + axIds + '</c:areaChart>';
    }
    if (kinds.line.length) {
      const std = clustered || kinds.col.length > 0;
      x += '<c:lineChart>' + v0('grouping', std ? 'standard' : chart.grouping) + v0('varyColors', 0) +
        kinds.line.map((i) => serXml(ctx, i, 'line')).join('') + v0('marker', 1) + axIds + '</c:lineChart>';
    }
    const bar = chart.type === 'bar';
    const fmt = chart.grouping === 'percentStacked' ? '0%' : 'General';
    return x + catAx(bar ? 'l' : 'b', chart.xTitle) + valAx(AX2, AX1, bar ? 'b' : 'l', chart.yTitle, fmt, 'between', true);
  }

  function toXml(chart, book, s) {
    const ctx = { chart, book, s, d: Charts.data(book, chart, s) };
    let title;
    if (chart.titleRef) {
      title = '<c:title><c:tx>' + strRef(chart.titleRef, [chart.title || '']) + '</c:tx>' + v0('overlay', 0) + '</c:title>' + v0('autoTitleDeleted', 0);
    } else if (chart.title) {
      title = '<c:title>' + rich(chart.title, 1400, false) + v0('overlay', 0) + '</c:title>' + v0('autoTitleDeleted', 0);
    } else {
      title = v0('autoTitleDeleted', 1);
    }
    const legend = chart.legend ? '<c:legend>' + v0('legendPos', chart.legend) + v0('overlay', 0) + '</c:legend>' : '';
    return X.DECL + '<c:chartSpace xmlns:c="' + NS.c + '" xmlns:a="' + NS.a + '" xmlns:r="' + NS.r + '">' + v0('roundedCorners', 0) +
      '<c:chart>' + title + '<c:plotArea><c:layout/>' + plotXml(ctx) + '</c:plotArea>' + legend + v0('plotVisOnly', 1) +
      v0('dispBlanksAs', 'gap') + '</c:chart><c:spPr>' + solid('#FFFFFF') + '<a:ln w="9525">' + solid('#D9D9D9') + '</a:ln></c:spPr>' +
      '</c:chartSpace>';
  }

  Object.assign(Charts, { parseXml, toXml });
})();
