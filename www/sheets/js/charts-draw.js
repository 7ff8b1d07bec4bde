/* Drawing a chart on a 2-D canvas: frame, title, legend, axes with grid lines, and the plot of each
 * kind (columns, bars, lines, areas and their combinations, pies and doughnuts, scatter charts).
 * Adds to ZQX.Charts: draw, valueRange. Sizes are CSS pixels of the box the chart is drawn into.
 * Needs charts.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const Charts = (ZQX.Charts = ZQX.Charts || {});

  const FAMILY = 'system-ui, -apple-system, "Segoe UI", Carlito, sans-serif';
  const font = (px, weight) => (weight ? weight + ' ' : '') + px + 'px ' + FAMILY;
  const GRID = '#e3e3e3', AXIS = '#bfbfbf', LABEL = '#595959', ROW = 17;

  // Text cut with "…" to fit a width.
  function fit(ctx, text, max) {
    text = String(text == null ? '' : text);
    if (max <= 0) return '';
    if (ctx.measureText(text).width <= max) return text;
    let lo = 0, hi = text.length;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (ctx.measureText(text.slice(0, mid) + '…').width <= max) lo = mid;
      else hi = mid - 1;
    }
    return lo ? text.slice(0, lo) + '…' : '…';
  }

  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);
  const stackedOf = (chart) => chart.grouping === 'stacked' || chart.grouping === 'percentStacked';

  // Values per series as drawn: percent-stacked charts show shares of each category's total.
  function shownValues(chart, d) {
    if (chart.grouping !== 'percentStacked') return d.series.map((sr) => sr.vals);
    const n = d.cats.length;
    const totals = Array.from({ length: n }, (x, i) => d.series.reduce((a, sr) => a + Math.abs(isNum(sr.vals[i]) ? sr.vals[i] : 0), 0));
    return d.series.map((sr) => sr.vals.map((v, i) => (isNum(v) && totals[i] ? (v / totals[i]) * 100 : null)));
  }

  // The span the value axis must show.
  function valueRange(chart, vals, n) {
    let lo = Infinity, hi = -Infinity;
    if (stackedOf(chart)) {
      for (let i = 0; i < n; i++) {
        let pos = 0, neg = 0;
        for (const list of vals) {
          const v = list[i];
          if (isNum(v)) v >= 0 ? (pos += v) : (neg += v);
        }
        hi = Math.max(hi, pos);
        lo = Math.min(lo, neg);
      }
    } else {
      for (const list of vals) for (const v of list) if (isNum(v)) {
        lo = Math.min(lo, v);
        hi = Math.max(hi, v);
      }
    }
    if (lo === Infinity) return { lo: 0, hi: 1 };
    if (chart.type === 'col' || chart.type === 'bar' || chart.type === 'area') {
      lo = Math.min(lo, 0);
      hi = Math.max(hi, 0);
    } else if (lo > 0 && lo < 0.6 * hi) {
      lo = 0;
    }
    if (hi < 0) hi = 0;
    return { lo, hi };
  }

  const tickText = (chart, v) => (chart.grouping === 'percentStacked' ? Math.round(v) + '%' : Charts.numLabel(v));

  function ticks(scale) {
    const out = [];
    for (let v = scale.min, k = 0; v <= scale.max + scale.step / 1e6 && k < 60; k++, v = scale.min + k * scale.step) {
      out.push(Math.abs(v) < scale.step / 1e9 ? 0 : Number(v.toPrecision(12)));
    }
    return out;
  }

  // ---- legend ----

  function legendItems(chart, d, pal) {
    if (chart.type === 'pie' || chart.type === 'doughnut') {
      const sr = d.series[0];
      return d.cats.map((name, i) => ({ name, color: (sr && sr.points && sr.points[i]) || pal[i % pal.length], line: false }));
    }
    return d.series.map((sr) => {
      const kind = Charts.seriesKind(chart, sr);
      return { name: sr.name, color: sr.color, line: kind === 'line' || kind === 'scatter' };
    });
  }

  function drawKey(ctx, item, x, y) {
    ctx.fillStyle = item.color;
    ctx.strokeStyle = item.color;
    if (item.line) {
      ctx.lineWidth = 2;
      ctx.beginPath();
      ctx.moveTo(x, y);
      ctx.lineTo(x + 12, y);
      ctx.stroke();
      ctx.beginPath();
      ctx.arc(x + 6, y, 2.5, 0, Math.PI * 2);
      ctx.fill();
    } else {
      ctx.fillRect(x + 1, y - 5, 10, 10);
    }
  }

  // Draws the legend and returns the box left for the plot.
  function drawLegend(ctx, chart, items, box, w) {
    if (!chart.legend || !items.length) return box;
    ctx.font = font(11);
    ctx.textBaseline = 'middle';
    const side = chart.legend === 'r' || chart.legend === 'l';
    if (side) {
      const textW = Math.max(...items.map((it) => ctx.measureText(it.name).width));
      const width = Math.min(0.35 * w, textW + 26);
      const rows = Math.min(items.length, Math.max(1, Math.floor(box.h / ROW)));
      const x = chart.legend === 'r' ? box.x + box.w - width : box.x;
      let y = box.y + (box.h - rows * ROW) / 2 + ROW / 2;
      for (const it of items.slice(0, rows)) {
        drawKey(ctx, it, x + 2, y);
        ctx.fillStyle = LABEL;
        ctx.textAlign = 'left';
        ctx.fillText(fit(ctx, it.name, width - 22), x + 18, y);
        y += ROW;
      }
      return chart.legend === 'r' ? { x: box.x, y: box.y, w: box.w - width - 6, h: box.h } : { x: box.x + width + 6, y: box.y, w: box.w - width - 6, h: box.h };
    }
    const cells = items.map((it) => ({ it, text: fit(ctx, it.name, 140) }));
    const rows = [];
    let row = [], rowW = 0;
    for (const cell of cells) {
      cell.w = ctx.measureText(cell.text).width + 30;
      if (row.length && rowW + cell.w > box.w) {
        rows.push({ row, rowW });
        row = [];
        rowW = 0;
        if (rows.length === 3) break;
      }
      row.push(cell);
      rowW += cell.w;
    }
    if (row.length && rows.length < 3) rows.push({ row, rowW });
    const height = rows.length * ROW;
    let y = chart.legend === 'b' ? box.y + box.h - height + ROW / 2 : box.y + ROW / 2;
    for (const { row: r, rowW: rw } of rows) {
      let x = box.x + (box.w - rw) / 2;
      for (const cell of r) {
        drawKey(ctx, cell.it, x, y);
        ctx.fillStyle = LABEL;
        ctx.textAlign = 'left';
        ctx.fillText(cell.text, x + 16, y);
        x += cell.w;
      }
      y += ROW;
    }
    return chart.legend === 'b' ? { x: box.x, y: box.y, w: box.w, h: box.h - height - 4 } : { x: box.x, y: box.y + height + 4, w: box.w, h: box.h - height - 4 };
  }

  // ---- pies ----

  function drawPie(ctx, chart, d, pal, box) {
    const sr = d.series[0];
    const vals = sr ? sr.vals.map((v) => (isNum(v) && v > 0 ? v : 0)) : [];
    const total = vals.reduce((a, v) => a + v, 0);
    const cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    const r = Math.max(10, Math.min(box.w, box.h) / 2 - 6);
    const doughnut = chart.type === 'doughnut';
    if (!total) {
      ctx.strokeStyle = '#d9d9d9';
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.arc(cx, cy, r, 0, Math.PI * 2);
      ctx.stroke();
      return;
    }
    let a = -Math.PI / 2;
    const slices = [];
    vals.forEach((v, i) => {
      if (!v) return;
      const b = a + (v / total) * Math.PI * 2;
      ctx.fillStyle = (sr.points && sr.points[i]) || pal[i % pal.length];
      ctx.beginPath();
      ctx.moveTo(cx, cy);
      ctx.arc(cx, cy, r, a, b);
      ctx.closePath();
      ctx.fill();
      ctx.strokeStyle = '#ffffff';
      ctx.lineWidth = 1.5;
      ctx.stroke();
      slices.push({ a, b, share: v / total });
      a = b;
    });
    if (doughnut) {
      ctx.fillStyle = '#ffffff';
      ctx.beginPath();
      ctx.arc(cx, cy, r / 2, 0, Math.PI * 2);
      ctx.fill();
    }
    if (chart.labels) {
      ctx.font = font(11, 600);
      ctx.fillStyle = '#ffffff';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      const at = doughnut ? 0.75 : 0.62;
      for (const sl of slices) {
        if (sl.share < 0.04) continue;
        const m = (sl.a + sl.b) / 2;
        ctx.fillText(Math.round(sl.share * 100) + '%', cx + Math.cos(m) * r * at, cy + Math.sin(m) * r * at);
      }
    }
  }

  // ---- axes ----

  function axisTitles(ctx, chart, box) {
    ctx.font = font(11, 600);
    ctx.fillStyle = LABEL;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    const out = Object.assign({}, box);
    if (chart.yTitle) {
      ctx.save();
      ctx.translate(box.x + 8, box.y + box.h / 2);
      ctx.rotate(-Math.PI / 2);
      ctx.fillText(fit(ctx, chart.yTitle, box.h), 0, 0);
      ctx.restore();
      out.x += 16;
      out.w -= 16;
    }
    if (chart.xTitle) {
      ctx.fillText(fit(ctx, chart.xTitle, box.w), box.x + box.w / 2, box.y + box.h - 8);
      out.h -= 16;
    }
    return out;
  }

  const clampSteps = (px) => Math.min(8, Math.max(2, Math.floor(px / 40)));

  // ---- columns, lines and areas ----

  function drawCategories(ctx, chart, d, box) {
    const bar = chart.type === 'bar';
    const vals = shownValues(chart, d);
    const n = Math.max(1, d.cats.length);
    const range = valueRange(chart, vals, n);
    ctx.font = font(11);
    const catW = Math.max(0, ...d.cats.map((c) => ctx.measureText(c).width));
    let plot;
    let scale;
    if (bar) {
      const left = Math.min(0.35 * box.w, catW + 8);
      plot = { x: box.x + left, y: box.y, w: box.w - left - 6, h: box.h - 18 };
      scale = Charts.niceScale(range.lo, range.hi, clampSteps(plot.w));
    } else {
      const bottom = 18;
      const h0 = box.h - bottom;
      scale = Charts.niceScale(range.lo, range.hi, clampSteps(h0));
      const labW = Math.max(...ticks(scale).map((v) => ctx.measureText(tickText(chart, v)).width));
      plot = { x: box.x + labW + 6, y: box.y + 4, w: box.w - labW - 10, h: h0 - 4 };
    }
    if (plot.w < 4 || plot.h < 4) return;
    const span = scale.max - scale.min || 1;
    const pos = bar ? (v) => plot.x + ((v - scale.min) / span) * plot.w : (v) => plot.y + plot.h - ((v - scale.min) / span) * plot.h;

    // Grid lines and value labels.
    ctx.lineWidth = 1;
    ctx.fillStyle = LABEL;
    // A line across the plot at value v: upright in bar charts, level in the others.
    const valueLine = (v, color) => {
      const p = Math.round(pos(v)) + 0.5;
      ctx.strokeStyle = color;
      ctx.beginPath();
      if (bar) {
        ctx.moveTo(p, plot.y);
        ctx.lineTo(p, plot.y + plot.h);
      } else {
        ctx.moveTo(plot.x, p);
        ctx.lineTo(plot.x + plot.w, p);
      }
      ctx.stroke();
      return p;
    };
    for (const v of ticks(scale)) {
      const p = valueLine(v, GRID);
      ctx.textBaseline = bar ? 'top' : 'middle';
      ctx.textAlign = bar ? 'center' : 'right';
      if (bar) ctx.fillText(tickText(chart, v), p, plot.y + plot.h + 4);
      else ctx.fillText(tickText(chart, v), plot.x - 4, p);
    }

    // Category labels. Bar charts run their categories upward from the axis, the first at the bottom.
    const band = (bar ? plot.h : plot.w) / n;
    const slot = (j) => (bar ? n - 1 - j : j);
    // The point of value v in category j: along the category axis at the middle of its band.
    const at = (j, v) => (bar ? { x: pos(v), y: plot.y + band * (slot(j) + 0.5) } : { x: plot.x + band * (j + 0.5), y: pos(v) });
    const widest = catW + 6;
    const every = bar ? Math.max(1, Math.ceil(ROW / band)) : Math.max(1, Math.ceil(widest / Math.max(band, 1)));
    ctx.fillStyle = LABEL;
    d.cats.forEach((c, i) => {
      if (i % every) return;
      if (bar) {
        ctx.textAlign = 'right';
        ctx.textBaseline = 'middle';
        ctx.fillText(fit(ctx, c, plot.x - box.x - 6), plot.x - 4, plot.y + band * (slot(i) + 0.5));
      } else {
        ctx.textAlign = 'center';
        ctx.textBaseline = 'top';
        ctx.fillText(fit(ctx, c, band * every - 4), plot.x + band * (i + 0.5), plot.y + plot.h + 4);
      }
    });

    const stacked = stackedOf(chart);
    const kinds = d.series.map((sr) => Charts.seriesKind(chart, sr));
    // Areas grow from zero, or from the axis end when zero is outside the scale; the axis line is drawn there.
    const baseValue = Math.min(Math.max(0, scale.min), scale.max);
    const labels = [];

    // Areas behind everything.
    const areaIdx = kinds.map((k, i) => (k === 'area' ? i : -1)).filter((i) => i >= 0);
    const base = new Array(n).fill(0);
    ctx.save();
    ctx.globalAlpha = stacked ? 0.9 : 0.75;
    for (const i of areaIdx) {
      const top = vals[i].map((v, j) => (isNum(v) ? v : 0) + (stacked ? base[j] : 0));
      ctx.fillStyle = d.series[i].color;
      ctx.beginPath();
      for (let j = 0; j < n; j++) {
        const p = at(j, top[j]);
        if (j === 0) ctx.moveTo(p.x, p.y);
        else ctx.lineTo(p.x, p.y);
      }
      for (let j = n - 1; j >= 0; j--) {
        const p = at(j, stacked ? base[j] : baseValue);
        ctx.lineTo(p.x, p.y);
      }
      ctx.closePath();
      ctx.fill();
      if (stacked) top.forEach((v, j) => (base[j] = v));
    }
    ctx.restore();

    // Columns (or bars).
    const colIdx = kinds.map((k, i) => (k === 'col' ? i : -1)).filter((i) => i >= 0);
    if (colIdx.length) {
      const share = stacked ? 0.6 : 0.7, start = stacked ? 0.2 : 0.15;
      const each = stacked ? band * share : (band * share) / colIdx.length;
      const pos0 = new Array(n).fill(0), neg0 = new Array(n).fill(0);
      colIdx.forEach((i, k) => {
        ctx.fillStyle = d.series[i].color;
        vals[i].forEach((v, j) => {
          if (!isNum(v)) return;
          let from = 0, to = v;
          if (stacked) {
            from = v >= 0 ? pos0[j] : neg0[j];
            to = from + v;
            if (v >= 0) pos0[j] = to;
            else neg0[j] = to;
          }
          // Series side by side within a band; in bar charts the first series is the lowest.
          const off = band * slot(j) + band * start + (stacked ? 0 : each * (bar ? colIdx.length - 1 - k : k));
          const a = pos(from), b = pos(to);
          if (bar) ctx.fillRect(Math.min(a, b), plot.y + off, Math.abs(b - a), each);
          else ctx.fillRect(plot.x + off, Math.min(a, b), each, Math.abs(b - a));
          if (chart.labels) labels.push(bar ? { x: Math.max(a, b) + 3, y: plot.y + off + each / 2, v: d.series[i].vals[j], side: true }
            : { x: plot.x + off + each / 2, y: Math.min(a, b) - 3, v: d.series[i].vals[j] });
        });
      });
    }

    // Lines in front.
    const lineIdx = kinds.map((k, i) => (k === 'line' ? i : -1)).filter((i) => i >= 0);
    const lineBase = new Array(n).fill(0);
    for (const i of lineIdx) {
      const ys = vals[i].map((v, j) => (isNum(v) ? (stacked ? (lineBase[j] += v) : v) : null));
      ctx.strokeStyle = d.series[i].color;
      ctx.fillStyle = d.series[i].color;
      ctx.lineWidth = 2.25;
      ctx.lineJoin = 'round';
      ctx.lineCap = 'round';
      ctx.beginPath();
      let open = false;
      ys.forEach((v, j) => {
        if (v === null) {
          open = false;
          return;
        }
        const p = at(j, v);
        if (open) ctx.lineTo(p.x, p.y);
        else ctx.moveTo(p.x, p.y);
        open = true;
      });
      ctx.stroke();
      ys.forEach((v, j) => {
        if (v === null) return;
        const p = at(j, v);
        if (n <= 40) {
          ctx.beginPath();
          ctx.arc(p.x, p.y, 3, 0, Math.PI * 2);
          ctx.fill();
        }
        if (chart.labels) labels.push(bar ? { x: p.x + 6, y: p.y, v: d.series[i].vals[j], side: true } : { x: p.x, y: p.y - 6, v: d.series[i].vals[j] });
      });
    }

    ctx.font = font(11);
    ctx.fillStyle = '#404040';
    for (const l of labels) {
      ctx.textAlign = l.side ? 'left' : 'center';
      ctx.textBaseline = l.side ? 'middle' : 'bottom';
      ctx.fillText(Charts.numLabel(l.v), l.x, l.y);
    }
    ctx.lineWidth = 1;
    valueLine(baseValue, AXIS);
  }

  // ---- scatter ----

  function drawScatter(ctx, chart, d, box) {
    const pts = d.series.map((sr) => sr.vals.map((y, i) => ({ x: sr.xs && isNum(sr.xs[i]) ? sr.xs[i] : sr.xs ? null : i + 1, y })));
    const xs = [], ys = [];
    for (const list of pts) for (const p of list) if (isNum(p.x) && isNum(p.y)) {
      xs.push(p.x);
      ys.push(p.y);
    }
    const yr = valueRange(chart, [ys], ys.length);
    ctx.font = font(11);
    const ySc = Charts.niceScale(yr.lo, yr.hi, clampSteps(box.h - 18));
    const labW = Math.max(...ticks(ySc).map((v) => ctx.measureText(Charts.numLabel(v)).width));
    const plot = { x: box.x + labW + 6, y: box.y + 4, w: box.w - labW - 12, h: box.h - 22 };
    if (plot.w < 4 || plot.h < 4) return;
    let xlo = xs.length ? Math.min(...xs) : 0, xhi = xs.length ? Math.max(...xs) : 1;
    if (xlo > 0 && xlo < 0.6 * xhi) xlo = 0;
    const xSc = Charts.niceScale(xlo, xhi, Math.max(2, Math.round(plot.w / 60)));
    const X = (v) => plot.x + ((v - xSc.min) / (xSc.max - xSc.min || 1)) * plot.w;
    const Y = (v) => plot.y + plot.h - ((v - ySc.min) / (ySc.max - ySc.min || 1)) * plot.h;
    ctx.lineWidth = 1;
    ctx.fillStyle = LABEL;
    for (const v of ticks(ySc)) {
      const p = Math.round(Y(v)) + 0.5;
      ctx.strokeStyle = GRID;
      ctx.beginPath();
      ctx.moveTo(plot.x, p);
      ctx.lineTo(plot.x + plot.w, p);
      ctx.stroke();
      ctx.textAlign = 'right';
      ctx.textBaseline = 'middle';
      ctx.fillText(Charts.numLabel(v), plot.x - 4, p);
    }
    for (const v of ticks(xSc)) {
      const p = Math.round(X(v)) + 0.5;
      ctx.strokeStyle = '#efefef';
      ctx.beginPath();
      ctx.moveTo(p, plot.y);
      ctx.lineTo(p, plot.y + plot.h);
      ctx.stroke();
      ctx.textAlign = 'center';
      ctx.textBaseline = 'top';
      ctx.fillText(Charts.numLabel(v), p, plot.y + plot.h + 4);
    }
    ctx.strokeStyle = AXIS;
    ctx.beginPath();
    const z = Math.round(Y(Math.min(Math.max(0, ySc.min), ySc.max))) + 0.5;
    ctx.moveTo(plot.x, z);
    ctx.lineTo(plot.x + plot.w, z);
    ctx.stroke();
    pts.forEach((list, i) => {
      const color = d.series[i].color;
      const good = list.filter((p) => isNum(p.x) && isNum(p.y));
      if (chart.lines && good.length > 1) {
        ctx.strokeStyle = color;
        ctx.lineWidth = 2;
        ctx.lineJoin = 'round';
        ctx.beginPath();
        good.forEach((p, k) => (k ? ctx.lineTo(X(p.x), Y(p.y)) : ctx.moveTo(X(p.x), Y(p.y))));
        ctx.stroke();
      }
      ctx.fillStyle = color;
      for (const p of good) {
        ctx.beginPath();
        ctx.arc(X(p.x), Y(p.y), 3.5, 0, Math.PI * 2);
        ctx.fill();
        if (chart.labels) {
          ctx.save();
          ctx.fillStyle = '#404040';
          ctx.textAlign = 'center';
          ctx.textBaseline = 'bottom';
          ctx.fillText(Charts.numLabel(p.y), X(p.x), Y(p.y) - 5);
          ctx.restore();
        }
      }
    });
  }

  function draw(ctx, chart, book, s, w, h) {
    ctx.save();
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, w, h);
    ctx.strokeStyle = '#d9d9d9';
    ctx.lineWidth = 1;
    ctx.strokeRect(0.5, 0.5, w - 1, h - 1);
    if (!chart || chart.type === 'unknown' || !Array.isArray(chart.series)) {
      ctx.font = font(12);
      ctx.fillStyle = '#7a8394';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(fit(ctx, 'Chart (kept, shown in Excel)', w - 8), w / 2, h / 2);
      ctx.restore();
      return;
    }
    const d = Charts.data(book, chart, s);
    const pal = Charts.palette(book);
    let box = { x: 8, y: 8, w: w - 16, h: h - 16 };
    if (chart.title) {
      ctx.font = font(14, 600);
      ctx.fillStyle = '#404040';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(fit(ctx, chart.title, box.w), w / 2, box.y + 10);
      box = { x: box.x, y: box.y + 24, w: box.w, h: box.h - 24 };
    }
    box = drawLegend(ctx, chart, legendItems(chart, d, pal), box, w);
    if (box.w > 8 && box.h > 8) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(box.x - 2, box.y - 2, box.w + 4, box.h + 4);
      ctx.clip();
      if (chart.type === 'pie' || chart.type === 'doughnut') {
        drawPie(ctx, chart, d, pal, box);
      } else {
        const plotBox = axisTitles(ctx, chart, box);
        if (chart.type === 'scatter') drawScatter(ctx, chart, d, plotBox);
        else drawCategories(ctx, chart, d, plotBox);
      }
      ctx.restore();
    }
    ctx.restore();
  }

  Object.assign(Charts, { draw, valueRange });
})();
