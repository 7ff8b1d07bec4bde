/* What the grid view works out before it paints: fonts, row and column positions, where the scroller
 * stands for a sheet position, the text a cell shows and how text wraps. Pure functions; text widths
 * come from the measuring function passed in.
 * Adds to ZQX: familyOf, fontCss, REF_COLORS, GridAxis, ScrollMap, SCROLL_CAP, gridCellText, gridWrap,
 * BORDER_LINES.
 * Needs numfmt.js (format, general) and book.js (lowerBound). */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});

  const UI = 'system-ui';
  const FAMILIES = {
    calibri: 'Carlito, Calibri',
    cambria: 'Caladea, Cambria',
    'calibri light': 'Carlito, "Calibri Light"',
    aptos: UI + ', "Segoe UI", Carlito',
    'aptos narrow': '"Arial Narrow", Carlito',
    arial: 'Arial, Helvetica',
    'times new roman': '"Times New Roman", Times',
    verdana: 'Verdana',
    tahoma: 'Tahoma, Verdana',
    'segoe ui': UI + ', "Segoe UI"',
    georgia: 'Georgia',
    'courier new': '"Courier New", Courier',
    helvetica: 'Helvetica, Arial',
    'helvetica neue': '"Helvetica Neue", Helvetica, Arial',
    consolas: 'Menlo, Consolas, monospace',
    'trebuchet ms': '"Trebuchet MS"',
    garamond: 'Garamond, Georgia',
    'book antiqua': '"Book Antiqua", Palatino, Georgia',
  };

  const REF_COLORS = ['#2f63cf', '#d13438', '#8a5cd8', '#0f9d58', '#c2610f', '#d1338a', '#0c8299', '#7a6b00'];

  // Line width in screen pixels and dash pattern of each border line style.
  const BORDER_LINES = {
    thin: { w: 1 }, hair: { w: 1, dash: [1, 1] }, dotted: { w: 1, dash: [1, 1] }, dashed: { w: 1, dash: [3, 2] },
    dashDot: { w: 1, dash: [5, 2, 1, 2] }, dashDotDot: { w: 1, dash: [5, 2, 1, 2, 1, 2] },
    medium: { w: 2 }, mediumDashed: { w: 2, dash: [6, 2] }, mediumDashDot: { w: 2, dash: [6, 2, 2, 2] },
    mediumDashDotDot: { w: 2, dash: [6, 2, 2, 2, 2, 2] }, slantDashDot: { w: 2, dash: [6, 2, 2, 2] },
    thick: { w: 3 }, double: { w: 3, double: true },
  };

  const familyCache = new Map();

  // The CSS family list for a font name: known names map to metric-compatible or similar fonts, other
  // names are used as they are; every list ends with the system UI font and sans-serif.
  function familyOf(name) {
    const key = String(name || 'Calibri');
    let out = familyCache.get(key);
    if (out) return out;
    const low = key.trim().toLowerCase();
    const known = FAMILIES[low];
    out = (known || '"' + key.replace(/["\\]/g, '') + '"') + ', ' + UI + ', sans-serif';
    familyCache.set(key, out);
    return out;
  }

  // The canvas font of a style: size in points shown as pixels at 96 dpi.
  function fontCss(style) {
    const st = style || {};
    const pt = Number(st.sz) > 0 ? Number(st.sz) : 11;
    return (st.i ? 'italic ' : '') + (st.b ? 'bold ' : '') + (pt * 4 / 3).toFixed(2) + 'px ' + familyOf(st.font);
  }

  // ---- Axis: positions of rows or columns ----

  // `sizes` maps the indexes whose size is not `def` to their size (hidden ones 0); `limit` is the count.
  function GridAxis(def, sizes, limit) {
    this.def = def;
    this.limit = limit;
    this.sizes = new Map();
    for (const [i, px] of sizes) if (px !== def && i >= 0 && i < limit) this.sizes.set(i, px);
    this.ix = Array.from(this.sizes.keys()).sort((a, b) => a - b);
    this.cum = new Float64Array(this.ix.length + 1);
    for (let k = 0; k < this.ix.length; k++) this.cum[k + 1] = this.cum[k] + this.sizes.get(this.ix[k]) - def;
  }

  GridAxis.prototype.size = function (i) {
    const px = this.sizes.get(i);
    return px === undefined ? this.def : px;
  };

  // Start of index i: i default sizes plus the differences of the listed indexes below i.
  GridAxis.prototype.pos = function (i) {
    return i * this.def + this.cum[ZQX.lowerBound(this.ix, i)];
  };

  // The index whose span holds p (the last index for points past the end).
  GridAxis.prototype.at = function (p) {
    let lo = 0, hi = this.limit - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.pos(mid) <= p) lo = mid;
      else hi = mid - 1;
    }
    while (lo > 0 && this.size(lo) === 0) lo--;
    return lo;
  };

  // The first index from i on that takes space.
  GridAxis.prototype.first = function (i) {
    while (i < this.limit - 1 && this.size(i) === 0) i++;
    return i;
  };

  // ---- Scroll position along one axis ----

  // Browsers cap an element's size (Chromium near 33.5 million px, which 1,048,576 rows pass at 160 %
  // zoom); a scroller longer than this is shrunk to it and its positions are mapped onto the sheet's.
  const SCROLL_CAP = 16000000;
  // Moves of the scroller up to this many views long come from the wheel, touch, keys or the scroll
  // bar's arrows and move the sheet as far; longer ones (the thumb dragged, the track clicked) go to
  // the same fraction of the sheet.
  const RELATIVE_VIEWS = 2;

  // The position `at` along one axis in content px (sheet px × zoom, headers included) and the
  // scroller position `native` that stands for it. Content no longer than SCROLL_CAP maps one to one;
  // longer content maps proportionally, and after every move the scroller is put where the position
  // maps (`target`), so the thumb tells where the view is and the ends meet the ends.
  function ScrollMap() {
    this.len = 0; // content length
    this.view = 0; // visible length
    this.at = 0;
    this.native = 0;
  }

  // Sets the content and view lengths; returns the length the scroller's content takes.
  ScrollMap.prototype.resize = function (len, view) {
    this.len = Math.max(0, len);
    this.view = Math.max(0, view);
    this.at = Math.min(this.at, this.max());
    return Math.min(this.len, SCROLL_CAP);
  };

  ScrollMap.prototype.max = function () {
    return Math.max(0, this.len - this.view);
  };

  ScrollMap.prototype.mapped = function () {
    return this.len > SCROLL_CAP;
  };

  // Scroller px per content px: 1 unless mapped.
  ScrollMap.prototype.ratio = function () {
    const max = this.max();
    return this.mapped() && max > 0 ? Math.max(0, SCROLL_CAP - this.view) / max : 1;
  };

  // The scroller position for content position `at`.
  ScrollMap.prototype.target = function (at) {
    return this.mapped() ? Math.round(at * this.ratio()) : at;
  };

  // Moves to content position `at` (clamped); returns the scroller position to put.
  ScrollMap.prototype.moveTo = function (at) {
    this.at = Math.max(0, Math.min(this.max(), at));
    return this.target(this.at);
  };

  // Follows the scroller to position p; returns whether the content position changed.
  ScrollMap.prototype.follow = function (p) {
    if (Math.abs(p - this.native) < 0.5 && (this.mapped() || p === this.at)) return false;
    const before = this.at;
    if (!this.mapped()) {
      this.at = p;
    } else {
      const end = Math.max(0, SCROLL_CAP - this.view);
      const d = p - this.native;
      if (p <= 0) this.at = 0;
      else if (p >= end - 0.5) this.at = this.max();
      else if (Math.abs(d) > RELATIVE_VIEWS * Math.max(1, this.view)) this.at = p / this.ratio();
      else this.at = Math.max(0, Math.min(this.max(), this.at + d));
    }
    this.native = p;
    return this.at !== before;
  };

  // ---- The text a cell shows ----

  const hashes = (room, measure) => '#'.repeat(Math.max(1, Math.floor(room / Math.max(1, measure('#')))));

  // Text and format colour of value v in format nf, where `room` is the width the text may take and
  // `measure(text)` its width: General numbers drop digits to fit, then become "#"s; other numbers that
  // do not fit become "#"s at once.
  function gridCellText(v, nf, d1904, room, measure) {
    if (v === null || v === undefined || v === '') return { t: '', color: null };
    const general = !nf || nf === 'General';
    if (typeof v === 'number' && general && isFinite(v)) {
      let t = ZQX.general(v);
      if (measure(t) <= room) return { t, color: null };
      for (let w = 10; w >= 1; w--) {
        t = ZQX.general(v, w);
        if (measure(t) <= room) return { t, color: null };
      }
      return { t: hashes(room, measure), color: null };
    }
    const out = ZQX.format(v, general ? 'General' : nf, d1904);
    if (typeof v === 'number' && measure(out.t) > room + 1) return { t: hashes(room, measure), color: out.color };
    return out;
  }

  // Lines of text wrapped at `width`: each paragraph's words (with their following spaces) fill a line
  // until the next would make it wider; a word wider than the width alone is broken letter by letter.
  function gridWrap(measure, text, width) {
    const lines = [];
    for (const para of String(text).split(/\r\n|\r|\n/)) {
      const words = para.match(/\s*\S+\s*/g) || [para];
      let line = '';
      for (const word of words) {
        if (line !== '' && measure((line + word).trimEnd()) > width) {
          lines.push(line.trimEnd());
          line = '';
        }
        if (line === '' && measure(word.trimEnd()) > width) {
          let part = '';
          for (const ch of Array.from(word)) {
            if (part !== '' && measure((part + ch).trimEnd()) > width) {
              lines.push(part);
              part = '';
            }
            part += ch;
          }
          line = part;
        } else {
          line += word;
        }
      }
      lines.push(line.trimEnd());
    }
    return lines;
  }

  Object.assign(ZQX, { familyOf, fontCss, REF_COLORS, GridAxis, ScrollMap, SCROLL_CAP, gridCellText, gridWrap, BORDER_LINES });
})();
