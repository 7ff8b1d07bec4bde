/* Spreadsheet core: cell keys, addresses and ranges, serial dates, the typed-date locale and colours.
 * Adds to ZQX: MAXR, MAXC, key, keyR, keyC, colName, colIndex, addr, parseAddr, parseRange, rangeStr,
 * serialToParts, partsToSerial, todaySerial, nowSerial, LOC, setDateOrder, MONTHS, DAYS, BUILTIN,
 * COLORS, INDEXED, OFFICE_THEME, tint, resolveColor. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});

  const MAXR = 1048576;
  const MAXC = 16384;

  const key = (r, c) => r * MAXC + c;
  const keyR = (k) => Math.floor(k / MAXC);
  const keyC = (k) => k % MAXC;

  // ---- Column names and addresses ----

  const colCache = [];

  function colName(c) {
    if (c >= 0 && c < 1000 && colCache[c] !== undefined) return colCache[c];
    let n = c + 1;
    let s = '';
    while (n > 0) {
      const m = (n - 1) % 26;
      s = String.fromCharCode(65 + m) + s;
      n = (n - m - 1) / 26;
    }
    if (c >= 0 && c < 1000) colCache[c] = s;
    return s;
  }

  function colIndex(s) {
    let n = 0;
    for (let i = 0; i < s.length; i++) n = n * 26 + (s.charCodeAt(i) & 31);
    return n - 1;
  }

  const addr = (r, c) => colName(c) + (r + 1);

  const ADDR_RE = /^\$?([A-Za-z]{1,3})\$?(\d{1,7})$/;

  function parseAddr(s) {
    const m = ADDR_RE.exec(s);
    if (!m) return null;
    const c = colIndex(m[1]);
    const r = Number(m[2]) - 1;
    if (c >= MAXC || r < 0 || r >= MAXR) return null;
    return { r, c, ca: s[0] === '$', ra: s.indexOf('$', 1) > 0 };
  }

  function sortedRange(r1, c1, r2, c2) {
    return { r1: Math.min(r1, r2), c1: Math.min(c1, c2), r2: Math.max(r1, r2), c2: Math.max(c1, c2) };
  }

  function parseRange(s) {
    const t = String(s).replace(/\$/g, '');
    const colon = t.indexOf(':');
    if (colon < 0) {
      const a = parseAddr(t);
      return a && { r1: a.r, c1: a.c, r2: a.r, c2: a.c };
    }
    const p = t.slice(0, colon);
    const q = t.slice(colon + 1);
    if (/^[A-Za-z]{1,3}$/.test(p) && /^[A-Za-z]{1,3}$/.test(q)) {
      const c1 = colIndex(p);
      const c2 = colIndex(q);
      return c1 < MAXC && c2 < MAXC ? sortedRange(0, c1, MAXR - 1, c2) : null;
    }
    if (/^\d{1,7}$/.test(p) && /^\d{1,7}$/.test(q)) {
      const r1 = Number(p) - 1;
      const r2 = Number(q) - 1;
      const ok = r1 >= 0 && r2 >= 0 && r1 < MAXR && r2 < MAXR;
      return ok ? sortedRange(r1, 0, r2, MAXC - 1) : null;
    }
    const a = parseAddr(p);
    const b = parseAddr(q);
    return a && b ? sortedRange(a.r, a.c, b.r, b.c) : null;
  }

  function rangeStr(g) {
    if (g.r1 === 0 && g.r2 === MAXR - 1) return colName(g.c1) + ':' + colName(g.c2);
    if (g.c1 === 0 && g.c2 === MAXC - 1) return g.r1 + 1 + ':' + (g.r2 + 1);
    if (g.r1 === g.r2 && g.c1 === g.c2) return addr(g.r1, g.c1);
    return addr(g.r1, g.c1) + ':' + addr(g.r2, g.c2);
  }

  // ---- Serial dates ----
  // Calendar arithmetic on whole day counts (days since 1970-01-01, proleptic Gregorian), so any
  // finite serial gives a date without building Date objects.

  function daysFromCivil(y, m, d) {
    y -= m <= 2 ? 1 : 0;
    const era = Math.floor(y / 400);
    const yoe = y - era * 400;
    const doy = Math.floor((153 * (m > 2 ? m - 3 : m + 9) + 2) / 5) + d - 1;
    const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
    return era * 146097 + doe - 719468;
  }

  function civilFromDays(z) {
    z += 719468;
    const era = Math.floor(z / 146097);
    const doe = z - era * 146097;
    const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
    const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
    const mp = Math.floor((5 * doy + 2) / 153);
    const d = doy - Math.floor((153 * mp + 2) / 5) + 1;
    const m = mp < 10 ? mp + 3 : mp - 9;
    return { y: yoe + era * 400 + (m <= 2 ? 1 : 0), m, d };
  }

  const EPOCH_1900 = daysFromCivil(1899, 12, 30); // serial 0 counts from here (shifted below 61)
  const EPOCH_1904 = daysFromCivil(1904, 1, 1);
  const DAY_MS = 86400000;

  function serialToParts(v, d1904) {
    const days = Math.floor(v);
    let ms = Math.round((v - days) * DAY_MS);
    if (ms >= DAY_MS) ms = DAY_MS - 1;
    let p;
    if (!d1904 && days === 60) {
      p = { y: 1900, m: 2, d: 29, wd: 3 };
    } else {
      const z = d1904 ? EPOCH_1904 + days : EPOCH_1900 + (days < 60 ? days + 1 : days);
      p = civilFromDays(z);
      p.wd = (((z + 4) % 7) + 7) % 7; // 1970-01-01 was a Thursday
    }
    p.H = Math.floor(ms / 3600000);
    p.Mi = Math.floor(ms / 60000) % 60;
    p.S = Math.floor(ms / 1000) % 60;
    p.ms = ms % 1000;
    return p;
  }

  function partsToSerial(y, m, d, d1904) {
    y = Math.trunc(y);
    m = Math.trunc(m);
    d = Math.trunc(d);
    if (y >= 0 && y <= 99) y += 1900;
    y += Math.floor((m - 1) / 12);
    m = ((((m - 1) % 12) + 12) % 12) + 1;
    const z = daysFromCivil(y, m, 1) + d - 1;
    if (d1904) return z - EPOCH_1904;
    if (y === 1900 && m === 2 && d === 29) return 60;
    const n = z - EPOCH_1900;
    return n < 61 ? n - 1 : n;
  }

  function todaySerial(d1904) {
    const now = new Date();
    return partsToSerial(now.getFullYear(), now.getMonth() + 1, now.getDate(), d1904);
  }

  function nowSerial(d1904) {
    const now = new Date();
    const secs = now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
    return partsToSerial(now.getFullYear(), now.getMonth() + 1, now.getDate(), d1904) + secs / 86400;
  }

  // ---- Locale date order and built-in format ids ----

  const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
    'October', 'November', 'December'];
  const DAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

  const BUILTIN = {
    0: 'General', 1: '0', 2: '0.00', 3: '#,##0', 4: '#,##0.00',
    5: '"₹"#,##0;\\-"₹"#,##0', 6: '"₹"#,##0;[Red]\\-"₹"#,##0',
    7: '"₹"#,##0.00;\\-"₹"#,##0.00', 8: '"₹"#,##0.00;[Red]\\-"₹"#,##0.00',
    9: '0%', 10: '0.00%', 11: '0.00E+00', 12: '# ?/?', 13: '# ??/??',
    14: 'm/d/yyyy', 15: 'd-mmm-yy', 16: 'd-mmm', 17: 'mmm-yy', 18: 'h:mm AM/PM', 19: 'h:mm:ss AM/PM',
    20: 'h:mm', 21: 'h:mm:ss', 22: 'm/d/yyyy h:mm', 27: 'dd/mm/yyyy', 30: 'm/d/yy', 36: 'dd/mm/yyyy',
    37: '#,##0 ;(#,##0)', 38: '#,##0 ;[Red](#,##0)', 39: '#,##0.00;(#,##0.00)', 40: '#,##0.00;[Red](#,##0.00)',
    45: 'mm:ss', 46: '[h]:mm:ss', 47: 'mmss.0', 48: '##0.0E+0', 49: '@', 50: 'dd/mm/yyyy', 57: 'dd/mm/yyyy',
  };

  const navLang = typeof navigator !== 'undefined' && navigator.language;
  const LOC = { lang: navLang || 'en-IN', md: false, shortDate: 'dd/mm/yyyy' };

  function setDateOrder(md) {
    LOC.md = !!md;
    LOC.shortDate = md ? 'm/d/yyyy' : 'dd/mm/yyyy';
    BUILTIN[14] = md ? 'm/d/yyyy' : 'dd-mm-yyyy';
    BUILTIN[22] = md ? 'm/d/yyyy h:mm' : 'dd-mm-yyyy h:mm';
  }
  setDateOrder(/^(en-us|en-ph|fil|es-us)/i.test(LOC.lang));

  // ---- Colours ----

  const COLORS = {
    black: '#000000', blue: '#0000FF', cyan: '#00FFFF', green: '#00FF00',
    magenta: '#FF00FF', red: '#FF0000', white: '#FFFFFF', yellow: '#FFFF00',
  };

  const INDEXED = [
    '#000000', '#FFFFFF', '#FF0000', '#00FF00', '#0000FF', '#FFFF00', '#FF00FF', '#00FFFF',
    '#000000', '#FFFFFF', '#FF0000', '#00FF00', '#0000FF', '#FFFF00', '#FF00FF', '#00FFFF',
    '#800000', '#008000', '#000080', '#808000', '#800080', '#008080', '#C0C0C0', '#808080',
    '#9999FF', '#993366', '#FFFFCC', '#CCFFFF', '#660066', '#FF8080', '#0066CC', '#CCCCFF',
    '#000080', '#FF00FF', '#FFFF00', '#00FFFF', '#800080', '#800000', '#008080', '#0000FF',
    '#00CCFF', '#CCFFFF', '#CCFFCC', '#FFFF99', '#99CCFF', '#FF99CC', '#CC99FF', '#FFCC99',
    '#3366FF', '#33CCCC', '#99CC00', '#FFCC00', '#FF9900', '#FF6600', '#666699', '#969696',
    '#003366', '#339966', '#003300', '#333300', '#993300', '#993366', '#333399', '#333333',
  ];

  // lt1, dk1, lt2, dk2, accent1-6, hlink, folHlink
  const OFFICE_THEME = ['#FFFFFF', '#000000', '#E7E6E6', '#44546A', '#4472C4', '#ED7D31', '#A5A5A5',
    '#FFC000', '#5B9BD5', '#70AD47', '#0563C1', '#954F72'];

  function hex2(n) {
    const s = Math.round(Math.min(255, Math.max(0, n))).toString(16);
    return s.length < 2 ? '0' + s : s;
  }

  function hueToRgb(p, q, h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h < 1 / 6) return p + (q - p) * 6 * h;
    if (h < 1 / 2) return q;
    if (h < 2 / 3) return p + (q - p) * (2 / 3 - h) * 6;
    return p;
  }

  // Lightens (t > 0) or darkens (t < 0) a colour in HSL space, as theme colour tints do.
  function tint(hex, t) {
    if (!t) return hex;
    const m = /^#?([0-9a-f]{6})$/i.exec(hex);
    if (!m) return hex;
    const n = parseInt(m[1], 16);
    const r = (n >> 16) / 255, g = ((n >> 8) & 255) / 255, b = (n & 255) / 255;
    const max = Math.max(r, g, b), min = Math.min(r, g, b);
    let h = 0, s = 0, l = (max + min) / 2;
    if (max !== min) {
      const dd = max - min;
      s = l > 0.5 ? dd / (2 - max - min) : dd / (max + min);
      if (max === r) h = (g - b) / dd + (g < b ? 6 : 0);
      else if (max === g) h = (b - r) / dd + 2;
      else h = (r - g) / dd + 4;
      h /= 6;
    }
    l = t < 0 ? l * (1 + t) : l * (1 - t) + t;
    l = Math.min(1, Math.max(0, l));
    if (s === 0) return '#' + hex2(l * 255) + hex2(l * 255) + hex2(l * 255);
    const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const p = 2 * l - q;
    return '#' + hex2(hueToRgb(p, q, h + 1 / 3) * 255) + hex2(hueToRgb(p, q, h) * 255) +
      hex2(hueToRgb(p, q, h - 1 / 3) * 255);
  }

  function resolveColor(c, theme, def) {
    const fallback = def === undefined ? null : def;
    if (!c) return fallback;
    if (c[0] === '#') return c;
    let m = /^theme:(\d+)(?::(-?[\d.]+))?$/.exec(c);
    if (m) {
      const list = theme && theme.length ? theme : OFFICE_THEME;
      let base = list[Number(m[1])];
      if (!base) base = '#000000';
      else if (base[0] !== '#') base = '#' + base;
      return tint(base, m[2] ? Number(m[2]) || 0 : 0);
    }
    m = /^indexed:(\d+)$/.exec(c);
    if (m) return INDEXED[Number(m[1])] || fallback;
    return fallback;
  }

  Object.assign(ZQX, {
    MAXR, MAXC, key, keyR, keyC, colName, colIndex, addr, parseAddr, parseRange, rangeStr,
    serialToParts, partsToSerial, todaySerial, nowSerial, LOC, setDateOrder, MONTHS, DAYS, BUILTIN,
    COLORS, INDEXED, OFFICE_THEME, tint, resolveColor,
  });
})();
