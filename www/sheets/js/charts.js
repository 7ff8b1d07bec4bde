/* Charts on sheets: chart kinds, building a chart from a block of cells, reading the cells a chart refers
 * to, colours, axis scales and number labels. Drawing is in charts-draw.js, the chart part of a file in
 * charts-xml.js.
 * Adds to ZQX.Charts: TYPES, PALETTE, palette, absRef, refCells, data, fromRange, niceScale, numLabel,
 * seriesKind, numberOf. Needs core.js, formula.js, numfmt.js, book.js and ops-data.js (shownText). */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const Charts = (ZQX.Charts = ZQX.Charts || {});
  const MAXC = 16384;

  const TYPES = [
    ['col', 'Column'], ['colStack', 'Stacked column'], ['bar', 'Bar'], ['line', 'Line'], ['area', 'Area'],
    ['pie', 'Pie'], ['doughnut', 'Doughnut'], ['scatter', 'Scatter (X Y)'],
  ].map(([key, label]) => ({ key, label }));

  const PALETTE = ['#4472C4', '#ED7D31', '#A5A5A5', '#FFC000', '#5B9BD5', '#70AD47'];
  const TINTS = [0, -0.4, 0.4, -0.6, 0.6];

  // Thirty colours: the theme's six accents, then the same tinted darker and lighter.
  function palette(book) {
    const theme = book && Array.isArray(book.theme) && book.theme.length >= 10 ? book.theme : null;
    const base = theme ? theme.slice(4, 10).map((c) => (c[0] === '#' ? c : '#' + c)) : PALETTE;
    const out = [];
    for (const t of TINTS) for (const c of base) out.push(ZQX.tint(c, t).toUpperCase());
    return out;
  }

  function absRef(sheetName, g) {
    const cell = (r, c) => '$' + ZQX.colName(c) + '$' + (r + 1);
    const one = g.r1 === g.r2 && g.c1 === g.c2;
    return ZQX.quoteSheet(sheetName) + '!' + cell(g.r1, g.c1) + (one ? '' : ':' + cell(g.r2, g.c2));
  }

  // The cells (null for empty positions) of every reference in f, row by row.
  function refCells(book, f, s) {
    const out = [];
    if (!f) return out;
    for (const tok of ZQX.tokenize(String(f).replace(/^=/, ''))) {
      if (tok.t !== 'ref' || !tok.ref || tok.ref.kind === 'bad' || tok.ref.sheet2 != null) continue;
      const si = tok.ref.sheet == null ? s : book.sheetIndex(tok.ref.sheet);
      const sh = book.sheets[si];
      if (!sh) continue;
      const a = tok.ref.a, b = tok.ref.b || a;
      const lim = sh.bounds();
      const r1 = Math.min(a.r, b.r), c1 = Math.min(a.c, b.c);
      const r2 = Math.min(Math.max(a.r, b.r), lim.r2, r1 + 4999), c2 = Math.min(Math.max(a.c, b.c), lim.c2, c1 + 499);
      for (let r = r1; r <= r2; r++) {
        for (let c = c1; c <= c2; c++) out.push(sh.cells.get(r * MAXC + c) || null);
      }
    }
    return out;
  }

  const blank = (cell) => !cell || cell.v === null || cell.v === undefined || cell.v === '';

  function numberOf(cell) {
    if (!cell) return null;
    if (typeof cell.v === 'number' && Number.isFinite(cell.v)) return cell.v;
    if (typeof cell.v === 'string' && /^\s*[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?\s*$/i.test(cell.v)) return Number(cell.v);
    return null;
  }

  const shown = (book, cell) => (blank(cell) ? '' : book.shownText(cell));

  // The kind a series is drawn as: its own in a combination chart, else the chart's.
  function seriesKind(chart, sr) {
    const t = (sr && sr.type) || chart.type;
    return t === 'bar' ? 'col' : t;
  }

  function resolve(book, c) {
    return c ? ZQX.resolveColor(c, book.theme, null) : null;
  }

  // The numbers and texts a chart shows.
  function data(book, chart, s) {
    const pal = palette(book);
    const series = (chart.series || []).map((sr, i) => {
      const vals = refCells(book, sr.val && sr.val.f, s).map(numberOf);
      const catCells = sr.cat && sr.cat.f ? refCells(book, sr.cat.f, s) : null;
      let name = '';
      if (sr.name && sr.name.f) name = refCells(book, sr.name.f, s).map((c) => shown(book, c)).filter((t) => t !== '').join(' ');
      else if (sr.name && sr.name.v != null) name = String(sr.name.v);
      if (!name) name = 'Series ' + (i + 1);
      const out = { name, vals, xs: catCells ? catCells.map(numberOf) : null, color: resolve(book, sr.color) || pal[i % pal.length],
        type: sr.type || null, catCells };
      if (sr.points) out.points = sr.points.map((c) => resolve(book, c));
      return out;
    });
    let cats;
    if (series.length && series[0].catCells) {
      cats = series[0].catCells.map((c) => shown(book, c));
    } else {
      const n = series.reduce((m, sr) => Math.max(m, sr.vals.length), 0);
      cats = Array.from({ length: n }, (x, i) => String(i + 1));
    }
    for (const sr of series) delete sr.catCells;
    return { cats, series };
  }

  // ---- building a chart from cells ----

  function fromRange(book, s, g, typeKey) {
    const sh = book.sheets[s];
    const at = (r, c) => sh.cells.get(r * MAXC + c) || null;
    const isText = (cell) => !!cell && typeof cell.v === 'string' && cell.v !== '';
    const hasNum = (cell) => !!cell && typeof cell.v === 'number';
    const rows = g.r2 - g.r1 + 1, cols = g.c2 - g.c1 + 1;
    const known = TYPES.some((t) => t.key === typeKey);
    const type = !known || typeKey === 'colStack' ? 'col' : typeKey;
    let head = rows > 1;
    for (let c = g.c1; c <= g.c2 && head; c++) {
      const cell = at(g.r1, c);
      if (!isText(cell) && !(c === g.c1 && blank(cell))) head = false;
    }
    const top = head ? g.r1 + 1 : g.r1;
    let label = cols > 1;
    for (let r = top; r <= g.r2 && label; r++) {
      const cell = at(r, g.c1);
      if (!blank(cell) && !isText(cell)) label = false;
    }
    if (type === 'scatter' && cols > 1) label = true;
    const left = label ? g.c1 + 1 : g.c1;
    const ref = (r1, c1, r2, c2) => ({ f: absRef(sh.name, { r1, c1, r2, c2 }) });

    const chart = { type, grouping: typeKey === 'colStack' ? 'stacked' : 'clustered', title: '', legend: 'r',
      series: [], range: absRef(sh.name, g), labels: false };
    const valueCols = [], valueRows = [];
    for (let c = left; c <= g.c2; c++) {
      let any = false;
      for (let r = top; r <= g.r2 && !any; r++) any = hasNum(at(r, c));
      if (any) valueCols.push(c);
    }
    for (let r = top; r <= g.r2; r++) {
      let any = false;
      for (let c = left; c <= g.c2 && !any; c++) any = hasNum(at(r, c));
      if (any) valueRows.push(r);
    }
    const byRow = !['scatter', 'pie', 'doughnut'].includes(type) && valueCols.length > valueRows.length;
    chart.byRow = byRow;
    if (!byRow) {
      const list = valueCols.length ? valueCols : Array.from({ length: g.c2 - left + 1 }, (x, i) => left + i);
      for (const c of list) {
        chart.series.push({ name: head ? ref(g.r1, c, g.r1, c) : null, cat: label ? ref(top, g.c1, g.r2, g.c1) : null,
          val: ref(top, c, g.r2, c) });
      }
    } else {
      for (const r of valueRows) {
        chart.series.push({ name: label ? ref(r, g.c1, r, g.c1) : null, cat: head ? ref(g.r1, left, g.r1, g.c2) : null,
          val: ref(r, left, r, g.c2) });
      }
    }
    if (type === 'pie' || type === 'doughnut') {
      chart.series = chart.series.slice(0, 1);
      chart.labels = true;
    }
    if (chart.series.length === 1) {
      const pie = type === 'pie' || type === 'doughnut';
      chart.legend = pie ? 'r' : null;
      const nm = chart.series[0].name;
      chart.title = nm && nm.f ? refCells(book, nm.f, s).map((c) => shown(book, c)).join(' ').trim() : '';
    }
    return chart;
  }

  // ---- scales and labels ----

  function niceScale(min, max, n) {
    if (min === max) {
      if (min === 0) return { min: 0, max: 1, step: 0.2 };
      min = Math.min(min, 0);
      max = Math.max(max, 0);
      if (min === max) max = min + 1;
    }
    const span = max - min;
    let step = Math.pow(10, Math.floor(Math.log10(span / n)));
    const e = span / n / step;
    if (e >= 7.5) step *= 10;
    else if (e >= 3.5) step *= 5;
    else if (e >= 1.5) step *= 2;
    return { min: Math.floor(min / step) * step, max: Math.ceil(max / step) * step, step };
  }

  // 1234567 → "12,34,567": the last three digits, then pairs.
  function indianGroups(digits) {
    if (digits.length <= 3) return digits;
    const head = digits.slice(0, -3), tail = digits.slice(-3);
    return head.replace(/\B(?=(\d{2})+(?!\d))/g, ',') + ',' + tail;
  }

  function numLabel(v) {
    if (typeof v !== 'number' || !Number.isFinite(v)) return '';
    const a = Math.abs(v), sign = v < 0 ? '-' : '';
    if (a >= 1e7) return sign + String(Number((a / 1e6).toPrecision(4))) + 'M';
    if (a >= 1e5 && Number.isInteger(v)) return sign + indianGroups(String(a));
    return ZQX.general(Number(v.toPrecision(10)));
  }

  Object.assign(Charts, { TYPES, PALETTE, palette, absRef, refCells, data, fromRange, niceScale, numLabel, seriesKind, numberOf });
})();
