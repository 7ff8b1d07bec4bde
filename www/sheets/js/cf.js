/* Conditional formatting: which rules apply to a cell and how it looks under them (format overrides,
 * colour-scale fills, data bars, icons), the icons' drawing, rule descriptions and the offered presets.
 * Adds to ZQX.CF: forCell, drawIcon, ranges, PRESETS, SCALES, BARS, ICON_SETS, ICON_COLORS, describe,
 * matches, threshold. The grid asks for every visible cell on every frame, so parsed ranges, moved
 * formulas, sorted rule lists (per sheet, until its list changes) and area statistics (per rule, per
 * recalculation) are cached. Needs core.js, formula.js, eval.js and the workbook. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const CF = (ZQX.CF = ZQX.CF || {});
  const MAXC = 16384;

  const PRESETS = [
    { name: 'Light red fill with dark red text', dxf: { fill: '#FFC7CE', color: '#9C0006' } },
    { name: 'Yellow fill with dark yellow text', dxf: { fill: '#FFEB9C', color: '#9C5700' } },
    { name: 'Green fill with dark green text', dxf: { fill: '#C6EFCE', color: '#006100' } },
    { name: 'Light red fill', dxf: { fill: '#FFC7CE' } },
    { name: 'Red text', dxf: { color: '#9C0006' } },
    { name: 'Bold', dxf: { b: true } },
    { name: 'Blue fill with dark blue text', dxf: { fill: '#DDEBF7', color: '#1F4E79' } },
  ];
  const three = (a, b, c) => [{ t: 'min', v: null, color: a }, { t: 'percentile', v: '50', color: b }, { t: 'max', v: null, color: c }];
  const two = (a, b) => [{ t: 'min', v: null, color: a }, { t: 'max', v: null, color: b }];
  const SCALES = [
    { name: 'Green – yellow – red', scale: three('#63BE7B', '#FFEB84', '#F8696B') },
    { name: 'Red – yellow – green', scale: three('#F8696B', '#FFEB84', '#63BE7B') },
    { name: 'Blue – white – red', scale: three('#5A8AC6', '#FCFCFF', '#F8696B') },
    { name: 'White – green', scale: two('#FCFCFF', '#63BE7B') },
    { name: 'White – red', scale: two('#FCFCFF', '#F8696B') },
    { name: 'Green – white', scale: two('#63BE7B', '#FCFCFF') },
  ];
  const BARS = [['Blue', '#638EC6'], ['Green', '#63C384'], ['Red', '#FF555A'], ['Orange', '#FFB628'], ['Purple', '#D6007B']]
    .map(([name, color]) => ({ name, color }));
  const ICON_SETS = [['3Arrows', '3 arrows'], ['3TrafficLights1', '3 traffic lights'], ['3Symbols', '3 symbols (✓ ! ✗)'],
    ['3Flags', '3 flags'], ['4Arrows', '4 arrows'], ['5Arrows', '5 arrows'], ['5Rating', '5 ratings'], ['5Quarters', '5 quarters']]
    .map(([set, name]) => ({ set, name }));
  const ICON_COLORS = { red: '#d9534f', yellow: '#f0ad4e', green: '#3fae49', gray: '#8a8f98', black: '#333333' };

  // ---- caches ----

  const rangeCache = new Map();
  function ranges(sqref) {
    const key = String(sqref || '');
    let out = rangeCache.get(key);
    if (out) return out;
    if (rangeCache.size > 5000) rangeCache.clear();
    out = key.split(/\s+/).filter(Boolean).map(ZQX.parseRange).filter(Boolean);
    rangeCache.set(key, out);
    return out;
  }

  const movedCache = new Map();
  function moved(f, dr, dc) {
    if (!dr && !dc) return f;
    const key = dr + ',' + dc + ',' + f;
    let out = movedCache.get(key);
    if (out === undefined) {
      if (movedCache.size > 20000) movedCache.clear();
      out = ZQX.moveFormula(f, dr, dc);
      movedCache.set(key, out);
    }
    return out;
  }

  const sortedCache = new WeakMap();
  function sortedRules(sh) {
    const hit = sortedCache.get(sh);
    if (hit && hit.list === sh.cf) return hit.sorted;
    const sorted = sh.cf.map((rule, i) => ({ rule, i, areas: ranges(rule && rule.sqref) }))
      .filter((x) => x.rule && x.areas.length)
      .sort((a, b) => (a.rule.pri || 0) - (b.rule.pri || 0) || a.i - b.i);
    sortedCache.set(sh, { list: sh.cf, sorted });
    return sorted;
  }

  // ---- values ----

  const isErr = (v) => v !== null && typeof v === 'object' && typeof v.e === 'string';
  const empty = (v) => v === null || v === undefined || v === '';
  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

  function valueKey(v) {
    if (typeof v === 'number') return 'n' + v;
    if (typeof v === 'string') return 't' + v.toLowerCase();
    if (typeof v === 'boolean') return 'b' + v;
    return 'e' + (v && v.e);
  }

  const statsCache = new WeakMap();
  function stats(book, s, rule, areas) {
    const hit = statsCache.get(rule);
    if (hit && hit.gen === book.gen && hit.book === book && hit.s === s) return hit.st;
    const sh = book.sheets[s];
    const b = sh.bounds();
    const nums = [];
    const counts = new Map();
    for (const g of areas) {
      const r2 = Math.min(g.r2, b.r2), c2 = Math.min(g.c2, b.c2);
      if (r2 < g.r1 || c2 < g.c1) continue;
      for (const k of sh.keysIn(g.r1, g.c1, r2, c2)) {
        const v = sh.cells.get(k).v;
        if (empty(v)) continue;
        if (isNum(v)) nums.push(v);
        const key = valueKey(v);
        counts.set(key, (counts.get(key) || 0) + 1);
      }
    }
    nums.sort((x, y) => x - y);
    const n = nums.length;
    const mean = n ? nums.reduce((a, x) => a + x, 0) / n : 0;
    const sd = n >= 2 ? Math.sqrt(nums.reduce((a, x) => a + (x - mean) * (x - mean), 0) / n) : 0;
    const st = { nums, mean, sd, min: n ? nums[0] : 0, max: n ? nums[n - 1] : 0, counts };
    statsCache.set(rule, { gen: book.gen, book, s, st });
    return st;
  }

  // A rule formula worked out at a cell: moved from the top-left of the rule's first area.
  function evalAt(book, s, f, r, c, origin) {
    if (f == null || f === '') return null;
    try {
      let v = ZQX.evaluate(moved(String(f), r - origin.r1, c - origin.c1), { book, s, r, c });
      if (Array.isArray(v)) v = v.length && v[0].length ? v[0][0] : null;
      return v === undefined ? null : v;
    } catch (e) {
      return null;
    }
  }

  const truthy = (v) => v === true || (isNum(v) && v !== 0) || (typeof v === 'string' && v.toLowerCase() === 'true');

  function toNumber(v) {
    if (isNum(v)) return v;
    if (typeof v === 'boolean') return v ? 1 : 0;
    if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return Number(v);
    return null;
  }

  function percentile(sorted, p) {
    if (!sorted.length) return 0;
    const pos = ((sorted.length - 1) * p) / 100;
    const lo = Math.floor(pos), hi = Math.ceil(pos);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - lo);
  }

  // The number a threshold stands for over the rule's area.
  function threshold(t, st, ctx) {
    const type = t && t.t;
    const given = t && t.v != null && t.v !== '' ? Number(t.v) : NaN;
    const n = Number.isFinite(given) ? given : 0;
    switch (type) {
      case 'min': return st.min;
      case 'max': return st.max;
      case 'autoMin': return Math.min(0, st.min);
      case 'autoMax': return Math.max(0, st.max);
      case 'percent': return st.min + ((st.max - st.min) * n) / 100;
      case 'percentile': return percentile(st.nums, n);
      case 'formula': {
        const v = toNumber(evalAt(ctx.book, ctx.s, String(t.v || '').replace(/^=/, ''), ctx.origin.r1, ctx.origin.c1, ctx.origin));
        return v === null ? 0 : v;
      }
      default: return n;
    }
  }

  // ---- highlight rules ----

  const CMP = {
    equal: (d) => d === 0, notEqual: (d) => d !== 0, greaterThan: (d) => d > 0, lessThan: (d) => d < 0,
    greaterThanOrEqual: (d) => d >= 0, lessThanOrEqual: (d) => d <= 0,
  };

  function valueText(v) {
    if (empty(v)) return '';
    if (typeof v === 'number') return ZQX.numText(v);
    if (typeof v === 'boolean') return v ? 'TRUE' : 'FALSE';
    if (isErr(v)) return v.e;
    return String(v);
  }

  function dayOf(serial, d1904) {
    const p = ZQX.serialToParts(serial, d1904);
    return { y: p.y, m: p.m, wd: p.wd };
  }

  function inPeriod(period, v, d1904) {
    const d = Math.floor(v);
    const t = ZQX.todaySerial(d1904);
    const week = t - dayOf(t, d1904).wd;
    const month = (k) => {
      const p = dayOf(t, d1904);
      const start = ZQX.partsToSerial(p.y, p.m + k, 1, d1904);
      return d >= start && d < ZQX.partsToSerial(p.y, p.m + k + 1, 1, d1904);
    };
    switch (period) {
      case 'today': return d === t;
      case 'yesterday': return d === t - 1;
      case 'tomorrow': return d === t + 1;
      case 'last7Days': return d >= t - 6 && d <= t;
      case 'thisWeek': return d >= week && d <= week + 6;
      case 'lastWeek': return d >= week - 7 && d <= week - 1;
      case 'nextWeek': return d >= week + 7 && d <= week + 13;
      case 'thisMonth': return month(0);
      case 'lastMonth': return month(-1);
      case 'nextMonth': return month(1);
      default: return false;
    }
  }

  const formulaList = (rule) => (Array.isArray(rule.f) ? rule.f : typeof rule.f === 'string' ? [rule.f] : []);

  // Whether a highlight rule holds for value v at (r, c). ctx: {book, s, r, c, origin, areas}.
  function matches(rule, v, ctx) {
    const fs = formulaList(rule);
    switch (rule.type) {
      case 'cellIs': {
        const a = evalAt(ctx.book, ctx.s, fs[0], ctx.r, ctx.c, ctx.origin);
        if (isErr(v) || isErr(a)) return false;
        const x = empty(v) ? (typeof a === 'string' ? '' : 0) : v;
        if (rule.op === 'between' || rule.op === 'notBetween') {
          const b = evalAt(ctx.book, ctx.s, fs[1], ctx.r, ctx.c, ctx.origin);
          if (isErr(b)) return false;
          const [lo, hi] = ZQX.compare(a, b) <= 0 ? [a, b] : [b, a];
          const inside = ZQX.compare(x, lo) >= 0 && ZQX.compare(x, hi) <= 0;
          return rule.op === 'between' ? inside : !inside;
        }
        const test = CMP[rule.op || 'equal'];
        return !!test && test(ZQX.compare(x, a));
      }
      case 'expression': return truthy(evalAt(ctx.book, ctx.s, fs[0], ctx.r, ctx.c, ctx.origin));
      case 'containsText': case 'notContainsText': case 'beginsWith': case 'endsWith': {
        if (empty(v)) return rule.type === 'notContainsText';
        const t = valueText(v).toLowerCase(), q = String(rule.text || '').toLowerCase();
        if (rule.type === 'containsText') return t.includes(q);
        if (rule.type === 'notContainsText') return !t.includes(q);
        return rule.type === 'beginsWith' ? t.startsWith(q) : t.endsWith(q);
      }
      case 'containsBlanks': return empty(v) || (typeof v === 'string' && v.trim() === '');
      case 'notContainsBlanks': return !(empty(v) || (typeof v === 'string' && v.trim() === ''));
      case 'containsErrors': return isErr(v);
      case 'notContainsErrors': return !isErr(v);
      case 'duplicateValues': case 'uniqueValues': {
        if (empty(v)) return false;
        const n = stats(ctx.book, ctx.s, rule, ctx.areas).counts.get(valueKey(v)) || 0;
        return rule.type === 'duplicateValues' ? n > 1 : n === 1;
      }
      case 'top10': {
        if (!isNum(v)) return false;
        const nums = stats(ctx.book, ctx.s, rule, ctx.areas).nums;
        if (!nums.length) return false;
        const rank = rule.rank == null ? 10 : Number(rule.rank);
        const n = Math.min(nums.length, Math.max(1, rule.percent ? Math.floor((nums.length * rank) / 100) : rank));
        return rule.bottom ? v <= nums[n - 1] : v >= nums[nums.length - n];
      }
      case 'aboveAverage': {
        if (!isNum(v)) return false;
        const st = stats(ctx.book, ctx.s, rule, ctx.areas);
        const above = rule.above !== false;
        const limit = st.mean + (above ? 1 : -1) * (Number(rule.std) || 0) * st.sd;
        if (above) return rule.equal ? v >= limit : v > limit;
        return rule.equal ? v <= limit : v < limit;
      }
      case 'timePeriod': return isNum(v) && inPeriod(rule.period, v, ctx.book.d1904);
      default: return false;
    }
  }

  // ---- the look of one cell ----

  function hexRgb(c) {
    const n = parseInt(String(c).slice(1, 7), 16);
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
  }

  function mix(a, b, t) {
    const x = hexRgb(a), y = hexRgb(b);
    return '#' + x.map((ch, i) => Math.round(ch + (y[i] - ch) * t).toString(16).padStart(2, '0')).join('').toUpperCase();
  }

  function scaleColor(rule, v, ctx) {
    const st = stats(ctx.book, ctx.s, rule, ctx.areas);
    const pts = rule.scale.map((p) => ({ at: threshold(p, st, ctx), color: ZQX.resolveColor(p.color, ctx.book.theme, '#FFFFFF') || '#FFFFFF' }));
    if (v <= pts[0].at) return pts[0].color;
    const last = pts[pts.length - 1];
    if (v >= last.at) return last.color;
    for (let i = 0; i + 1 < pts.length; i++) {
      const a = pts[i], b = pts[i + 1];
      if (v >= a.at && v <= b.at) return b.at === a.at ? b.color : mix(a.color, b.color, (v - a.at) / (b.at - a.at));
    }
    return last.color;
  }

  function iconThresholds(icons) {
    if (Array.isArray(icons.cfvo) && icons.cfvo.length) return icons.cfvo;
    const n = parseInt(icons.set, 10) || 3;
    return Array.from({ length: n }, (x, k) => ({ t: 'percent', v: String(Math.round((k * 100) / n)) }));
  }

  const FORMAT_KEYS = ['fill', 'color', 'b', 'i', 'u', 'st', 'bd', 'nf'];

  function forCell(book, s, r, c) {
    const sh = book.sheets[s];
    if (!sh || !sh.cf || !sh.cf.length) return null;
    const cell = sh.cells.get(r * MAXC + c);
    const v = cell ? cell.v : null;
    let out = null;
    let scaled = false;
    for (const { rule, areas } of sortedRules(sh)) {
      if (!areas.some((g) => r >= g.r1 && r <= g.r2 && c >= g.c1 && c <= g.c2)) continue;
      const ctx = { book, s, r, c, origin: areas[0], areas };
      const type = rule.type;
      if (type === 'colorScale' || type === 'dataBar' || type === 'iconSet') {
        if (!isNum(v)) continue;
        if (type === 'colorScale' && rule.scale && rule.scale.length && !scaled) {
          scaled = true;
          if (!out || !out.fill) (out = out || {}).fill = scaleColor(rule, v, ctx);
        } else if (type === 'dataBar' && rule.bar && !(out && out.bar)) {
          const st = stats(book, s, rule, areas);
          const low = threshold(rule.bar.min || { t: 'min' }, st, ctx), high = threshold(rule.bar.max || { t: 'max' }, st, ctx);
          const f = high === low ? 1 : Math.min(1, Math.max(0, (v - low) / (high - low)));
          (out = out || {}).bar = { f: 0.1 + 0.8 * f, color: ZQX.resolveColor(rule.bar.color, book.theme, '#638EC6') || '#638EC6', only: !!rule.bar.hide };
        } else if (type === 'iconSet' && rule.icons && !(out && out.icon)) {
          const st = stats(book, s, rule, areas);
          const th = iconThresholds(rule.icons).map((t) => threshold(t, st, ctx));
          let i = 0;
          for (let k = 1; k < th.length; k++) if (v >= th[k]) i = k;
          const n = Math.max(3, th.length);
          if (rule.icons.reverse) i = n - 1 - i;
          (out = out || {}).icon = { set: rule.icons.set || '3TrafficLights1', i, n, only: !!rule.icons.hide };
        }
        continue;
      }
      if (!matches(rule, v, ctx)) continue;
      const dxf = rule.dxf || {};
      for (const k of FORMAT_KEYS) {
        if (dxf[k] === undefined || dxf[k] === null || dxf[k] === false) continue;
        if (!out) out = {};
        if (out[k] === undefined) out[k] = dxf[k];
      }
      if (rule.stop) break;
    }
    return out;
  }

  // ---- icons ----

  function iconColor(set, i, n) {
    const c = ICON_COLORS;
    if (/Rating|Quarters/.test(set)) return '#4472c4';
    if (/Gray/.test(set)) return c.gray;
    if (/RedToBlack/.test(set)) return ['#333333', '#808080', '#c0504d', '#ff0000'][Math.min(i, 3)];
    if (n === 4) return [c.red, c.yellow, '#9bbb59', c.green][i] || c.green;
    if (n >= 5) return [c.red, '#f79646', c.yellow, '#9bbb59', c.green][i] || c.green;
    return [c.red, c.yellow, c.green][i] || c.green;
  }

  function drawIcon(ctx, icon, x, y, sz) {
    const { set, i, n } = icon;
    const cx = x + sz / 2, cy = y + sz / 2, rad = 0.42 * sz;
    const color = iconColor(set, i, n);
    ctx.save();
    ctx.fillStyle = color;
    ctx.strokeStyle = color;
    ctx.lineJoin = 'round';
    ctx.lineCap = 'round';
    if (/Arrows/.test(set)) {
      ctx.translate(cx, cy);
      ctx.rotate(Math.PI * (1 - i / Math.max(1, n - 1)));
      ctx.beginPath();
      ctx.moveTo(0, -rad);
      ctx.lineTo(rad * 0.85, 0);
      ctx.lineTo(rad * 0.32, 0);
      ctx.lineTo(rad * 0.32, rad);
      ctx.lineTo(-rad * 0.32, rad);
      ctx.lineTo(-rad * 0.32, 0);
      ctx.lineTo(-rad * 0.85, 0);
      ctx.closePath();
      ctx.fill();
    } else if (/Rating/.test(set)) {
      const solid = Math.round(((i + 1) / n) * 4);
      const w = sz / 5.5;
      for (let k = 0; k < 4; k++) {
        const h = (0.3 + 0.17 * k) * sz;
        ctx.globalAlpha = k < solid ? 1 : 0.25;
        ctx.fillRect(x + w * 0.5 + k * w * 1.25, y + sz * 0.92 - h, w, h);
      }
    } else if (/Quarters/.test(set)) {
      ctx.lineWidth = Math.max(1, sz / 14);
      ctx.beginPath();
      ctx.arc(cx, cy, rad, 0, Math.PI * 2);
      ctx.stroke();
      const part = i / Math.max(1, n - 1);
      if (part > 0) {
        ctx.beginPath();
        ctx.moveTo(cx, cy);
        ctx.arc(cx, cy, rad, -Math.PI / 2, -Math.PI / 2 + part * Math.PI * 2);
        ctx.closePath();
        ctx.fill();
      }
    } else if (/Flags/.test(set)) {
      ctx.lineWidth = Math.max(1, sz / 12);
      ctx.beginPath();
      ctx.moveTo(cx - rad * 0.6, cy + rad);
      ctx.lineTo(cx - rad * 0.6, cy - rad);
      ctx.stroke();
      ctx.beginPath();
      ctx.moveTo(cx - rad * 0.6, cy - rad);
      ctx.lineTo(cx + rad, cy - rad * 0.45);
      ctx.lineTo(cx - rad * 0.6, cy + rad * 0.1);
      ctx.closePath();
      ctx.fill();
    } else {
      ctx.beginPath();
      ctx.arc(cx, cy, rad, 0, Math.PI * 2);
      ctx.fill();
      ctx.strokeStyle = '#ffffff';
      ctx.fillStyle = '#ffffff';
      if (/Symbols/.test(set)) {
        ctx.lineWidth = Math.max(1.2, sz / 8);
        ctx.beginPath();
        if (i === n - 1) {
          ctx.moveTo(cx - rad * 0.45, cy);
          ctx.lineTo(cx - rad * 0.1, cy + rad * 0.4);
          ctx.lineTo(cx + rad * 0.5, cy - rad * 0.4);
        } else if (i === 0) {
          ctx.moveTo(cx - rad * 0.4, cy - rad * 0.4);
          ctx.lineTo(cx + rad * 0.4, cy + rad * 0.4);
          ctx.moveTo(cx + rad * 0.4, cy - rad * 0.4);
          ctx.lineTo(cx - rad * 0.4, cy + rad * 0.4);
        } else {
          ctx.moveTo(cx, cy - rad * 0.5);
          ctx.lineTo(cx, cy + rad * 0.1);
          ctx.moveTo(cx, cy + rad * 0.45);
          ctx.lineTo(cx, cy + rad * 0.46);
        }
        ctx.stroke();
      } else {
        ctx.globalAlpha = 0.35;
        ctx.beginPath();
        ctx.arc(cx - rad * 0.3, cy - rad * 0.3, rad * 0.3, 0, Math.PI * 2);
        ctx.fill();
      }
    }
    ctx.restore();
  }

  // ---- descriptions ----

  const OPS = { equal: '=', notEqual: '≠', greaterThan: '>', lessThan: '<', greaterThanOrEqual: '≥', lessThanOrEqual: '≤',
    between: 'between', notBetween: 'not between' };

  function describe(rule) {
    const fs = formulaList(rule);
    const q = (t) => '“' + (t || '') + '”';
    switch (rule.type) {
      case 'cellIs': return 'Cell value ' + (OPS[rule.op] || OPS.equal) + ' ' + fs.join(' and ');
      case 'expression': return 'Formula: =' + (fs[0] || '');
      case 'containsText': return 'Text contains ' + q(rule.text);
      case 'notContainsText': return 'Text doesn’t contain ' + q(rule.text);
      case 'beginsWith': return 'Text begins with ' + q(rule.text);
      case 'endsWith': return 'Text ends with ' + q(rule.text);
      case 'duplicateValues': return 'Duplicate values';
      case 'uniqueValues': return 'Unique values';
      case 'top10': return (rule.bottom ? 'Bottom ' : 'Top ') + (rule.rank == null ? 10 : rule.rank) + (rule.percent ? '%' : '');
      case 'aboveAverage': return rule.above === false ? 'Below average' : 'Above average';
      case 'containsBlanks': return 'Blank cells';
      case 'notContainsBlanks': return 'Cells that aren’t blank';
      case 'containsErrors': return 'Cells with errors';
      case 'timePeriod': return 'Date: ' + (rule.period || '');
      case 'colorScale': return 'Colour scale';
      case 'dataBar': return 'Data bars';
      case 'iconSet': return 'Icon set';
      default: return String(rule.type || '');
    }
  }

  Object.assign(CF, { forCell, drawIcon, ranges, PRESETS, SCALES, BARS, ICON_SETS, ICON_COLORS, describe, matches, threshold });
})();
