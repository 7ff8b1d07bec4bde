/* Number formats: compiling format codes and turning cell values into the text a cell shows.
 * Adds to ZQX: compileFormat, format, general, round, isDateFormat, isTextFormat, isPercentFormat.
 * Needs core.js (serialToParts, MONTHS, DAYS, COLORS, INDEXED). */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});

  const GENERAL = Object.freeze({ general: true });
  const CACHE_MAX = 2000;
  const cache = new Map();

  // Longest first within each letter, so "yyyy" wins over "yy".
  const DATE_CODES = ['yyyy', 'yyy', 'yy', 'y', 'e', 'mmmmm', 'mmmm', 'mmm', 'mm', 'm', 'dddd', 'ddd', 'dd', 'd',
    'hh', 'h', 'ss', 's', 'bb', 'b'];
  const DATE_ALIAS = { yyy: 'yyyy', y: 'yy', e: 'yyyy', bb: 'yyyy', b: 'yy' };
  const COND_RE = /^(<=|>=|<>|<|>|=)\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?)$/i;
  const NUM_EL = { h: 24, m: 1440, s: 86400 };

  // ---- Compiling ----

  function compileFormat(code) {
    const text = code == null ? '' : String(code);
    let f = cache.get(text);
    if (f) return f;
    f = text === '' || text.toLowerCase() === 'general' ? GENERAL : { secs: splitSections(text).map(compileSection) };
    if (cache.size >= CACHE_MAX) cache.clear();
    cache.set(text, f);
    return f;
  }

  function splitSections(code) {
    const out = [];
    let start = 0;
    let quoted = false;
    let bracket = false;
    for (let i = 0; i < code.length; i++) {
      const ch = code[i];
      if (quoted) quoted = ch !== '"';
      else if (bracket) bracket = ch !== ']';
      else if (ch === '"') quoted = true;
      else if (ch === '[') bracket = true;
      else if (ch === '\\') i++;
      else if (ch === ';') {
        out.push(code.slice(start, i));
        start = i + 1;
      }
    }
    out.push(code.slice(start));
    return out;
  }

  function pushLit(toks, v) {
    const last = toks[toks.length - 1];
    if (last && last.t === 'lit') last.v += v;
    else toks.push({ t: 'lit', v });
  }

  function dateCodeAt(src, i) {
    const ahead = src.substr(i, 5).toLowerCase();
    for (const c of DATE_CODES) if (ahead.startsWith(c)) return c;
    return null;
  }

  function readBracket(sec, inner) {
    const s = inner.trim();
    const low = s.toLowerCase();
    let m;
    if (ZQX.COLORS[low]) sec.color = ZQX.COLORS[low];
    else if ((m = /^color\s*(\d+)$/.exec(low))) sec.color = ZQX.INDEXED[Number(m[1])] || null;
    else if ((m = COND_RE.exec(s))) sec.cond = { op: m[1], v: Number(m[2]) };
    else if (s[0] === '$') {
      const dash = s.indexOf('-');
      const sym = dash < 0 ? s.slice(1) : s.slice(1, dash);
      if (sym) pushLit(sec.toks, sym);
    } else if (/^(h+|m+|s+)$/.test(low)) {
      sec.toks.push({ t: 'el', v: low[0], n: low.length });
      sec.date = true;
      sec.elapsed = true;
    }
  }

  function readSection(src) {
    const sec = {
      toks: [], color: null, cond: null, date: false, text: false, comma: false, exp: false, frac: false,
      elapsed: false, gen: false, ampm: false, pct: 0, scale: 0,
    };
    const toks = sec.toks;
    const n = src.length;
    let i = 0;
    while (i < n) {
      const ch = src[i];
      const lo = ch.toLowerCase();
      if (ch === '"') {
        let end = src.indexOf('"', i + 1);
        if (end < 0) end = n;
        if (end > i + 1) pushLit(toks, src.slice(i + 1, end));
        i = end + 1;
      } else if (ch === '\\') {
        if (i + 1 < n) pushLit(toks, src[i + 1]);
        i += 2;
      } else if (ch === '_') {
        pushLit(toks, ' ');
        i += 2;
      } else if (ch === '*') {
        i += 2;
      } else if (ch === '[') {
        let end = src.indexOf(']', i + 1);
        if (end < 0) end = n;
        readBracket(sec, src.slice(i + 1, end));
        i = end + 1;
      } else if (lo === 'g' && src.substr(i, 7).toLowerCase() === 'general') {
        toks.push({ t: 'gen' });
        sec.gen = true;
        i += 7;
      } else if (lo === 'a' && src.substr(i, 5).toLowerCase() === 'am/pm') {
        toks.push({ t: 'ampm', v: src.substr(i, 5) });
        sec.date = true;
        i += 5;
      } else if (lo === 'a' && src.substr(i, 3).toLowerCase() === 'a/p') {
        toks.push({ t: 'ampm', v: src.substr(i, 3) });
        sec.date = true;
        i += 3;
      } else if (lo === 'e' && (src[i + 1] === '+' || src[i + 1] === '-')) {
        toks.push({ t: 'exp', v: src[i + 1], s: src.substr(i, 2) });
        sec.exp = true;
        i += 2;
      } else if (dateCodeAt(src, i)) {
        const c = dateCodeAt(src, i);
        toks.push({ t: 'dt', v: DATE_ALIAS[c] || c });
        sec.date = true;
        i += c.length;
      } else if (ch === '0' || ch === '#' || ch === '?') {
        toks.push({ t: 'd', v: ch });
        i++;
      } else if (ch === '.' && sec.date && src[i + 1] === '0') {
        let j = i + 1;
        while (src[j] === '0') j++;
        toks.push({ t: 'fs', n: j - i - 1 });
        i = j;
      } else if (ch === '.') {
        toks.push({ t: 'dot' });
        i++;
      } else if (ch === ',') {
        toks.push({ t: 'comma' });
        i++;
      } else if (ch === '%') {
        toks.push({ t: 'pct' });
        sec.pct++;
        i++;
      } else if (ch === '/' && !sec.date && toks.some((t) => t.t === 'd')) {
        // A denominator written as a number ("?/8", "# ?/100") is fixed.
        const m = /^[1-9]\d*/.exec(src.slice(i + 1));
        toks.push(m ? { t: 'slash', den: Number(m[0]) } : { t: 'slash' });
        sec.frac = true;
        i += 1 + (m ? m[0].length : 0);
      } else if (ch === '@') {
        toks.push({ t: 'text' });
        sec.text = true;
        i++;
      } else {
        pushLit(toks, ch);
        i++;
      }
    }
    return sec;
  }

  const isHourCode = (t) => (t.t === 'dt' && (t.v === 'h' || t.v === 'hh')) || (t.t === 'el' && t.v === 'h');
  const isSecondCode = (t) => (t.t === 'dt' && (t.v === 's' || t.v === 'ss')) || (t.t === 'el' && t.v === 's');
  const isDateOrElapsed = (t) => t.t === 'dt' || t.t === 'el';

  function finishDateSection(sec) {
    const toks = [];
    for (const t of sec.toks) {
      if (t.t === 'comma') pushLit(toks, ',');
      else if (t.t === 'pct') pushLit(toks, '%');
      else if (t.t === 'slash') pushLit(toks, '/' + (t.den || ''));
      else if (t.t === 'exp') pushLit(toks, t.s);
      else if (t.t === 'lit') pushLit(toks, t.v);
      else toks.push(t);
    }
    sec.toks = toks;
    sec.pct = 0;
    sec.exp = false;
    sec.frac = false;
    // "m" and "mm" mean minutes next to an hour before or a second after; "M"/"MM" mark minutes.
    for (let i = 0; i < toks.length; i++) {
      const t = toks[i];
      if (t.t !== 'dt' || (t.v !== 'm' && t.v !== 'mm')) continue;
      let before = null;
      for (let j = i - 1; j >= 0 && !before; j--) if (isDateOrElapsed(toks[j])) before = toks[j];
      let after = null;
      for (let j = i + 1; j < toks.length && !after; j++) if (isDateOrElapsed(toks[j])) after = toks[j];
      if ((before && isHourCode(before)) || (after && isSecondCode(after))) t.v = t.v.toUpperCase();
    }
    sec.ampm = toks.some((t) => t.t === 'ampm');
    sec.fsec = toks.some((t) => t.t === 'fs');
  }

  function finishNumberSection(sec) {
    const src = sec.toks;
    let first = -1;
    let last = -1;
    let intEnd = -1;
    src.forEach((t, i) => {
      if (t.t === 'd') {
        if (first < 0) first = i;
        last = i;
      }
      if (intEnd < 0 && (t.t === 'dot' || t.t === 'exp')) intEnd = i;
    });
    if (intEnd < 0) intEnd = last + 1;
    const toks = [];
    let seenDot = false;
    let seenExp = false;
    for (let i = 0; i < src.length; i++) {
      const t = src[i];
      if (t.t === 'comma') {
        if (first >= 0 && i > first && i < intEnd && i < last) {
          sec.comma = true;
          continue;
        }
        let j = i - 1;
        while (j > last && src[j].t === 'comma') j--;
        if (last >= 0 && j === last) {
          sec.scale++;
          continue;
        }
        pushLit(toks, ',');
      } else if ((t.t === 'dot' && (seenDot || seenExp)) || (t.t === 'exp' && seenExp)) {
        pushLit(toks, t.t === 'dot' ? '.' : t.s);
      } else if (t.t === 'lit') {
        pushLit(toks, t.v);
      } else {
        if (t.t === 'dot') seenDot = true;
        if (t.t === 'exp') seenExp = true;
        toks.push(t);
      }
    }
    sec.toks = toks;
    // Positions used when printing: the decimal point, the exponent, and placeholder counts per part.
    sec.dotAt = toks.findIndex((t) => t.t === 'dot');
    sec.expAt = toks.findIndex((t) => t.t === 'exp');
    sec.intStop = sec.dotAt >= 0 ? sec.dotAt : sec.expAt >= 0 ? sec.expAt : toks.length;
    sec.decStop = sec.expAt >= 0 ? sec.expAt : toks.length;
    sec.firstInt = -1;
    sec.intPh = 0;
    sec.intHash = false;
    sec.decPh = 0;
    sec.expPh = 0;
    toks.forEach((t, i) => {
      if (t.t !== 'd') return;
      if (i < sec.intStop) {
        if (sec.firstInt < 0) sec.firstInt = i;
        sec.intPh++;
        if (t.v === '#') sec.intHash = true;
      } else if (i < sec.decStop) sec.decPh++;
      else sec.expPh++;
    });
  }

  function compileSection(src) {
    const sec = readSection(src);
    if (sec.date) finishDateSection(sec);
    else finishNumberSection(sec);
    return sec;
  }

  // ---- Rounding and General ----

  // Rounds half away from zero on the decimal value (1.005 → "1.01"), working on the digits of a
  // d + 4 decimal rendering so binary noise from the multiplication never decides a half.
  function round(n, d) {
    d = d > 15 ? 15 : d > 0 ? Math.floor(d) : 0;
    if (!isFinite(n)) return String(n);
    const neg = n < 0;
    const a = Math.abs(n);
    if (a >= 1e21) return (neg ? '-' : '') + BigInt(a).toString() + (d ? '.' + '0'.repeat(d) : '');
    const s = a.toFixed(Math.min(d + 4, 20));
    const point = s.indexOf('.');
    let digits = s.slice(0, point) + s.slice(point + 1, point + 1 + d);
    if (s.charCodeAt(point + 1 + d) >= 53) {
      // add one unit in the last place, carrying leftwards
      const arr = digits.split('');
      let k = arr.length - 1;
      while (k >= 0 && arr[k] === '9') arr[k--] = '0';
      if (k >= 0) arr[k] = String.fromCharCode(arr[k].charCodeAt(0) + 1);
      else arr.unshift('1');
      digits = arr.join('');
    }
    const intLen = digits.length - d;
    const out = d ? digits.slice(0, intLen) + '.' + digits.slice(intLen) : digits;
    return neg && /[1-9]/.test(out) ? '-' + out : out;
  }

  function stripZeros(s) {
    return s.indexOf('.') < 0 ? s : s.replace(/0+$/, '').replace(/\.$/, '');
  }

  function sci(v, dec) {
    const s = v.toExponential(Math.min(dec, 100));
    const e = s.indexOf('e');
    const digits = s.slice(e + 2);
    return stripZeros(s.slice(0, e)) + 'E' + s[e + 1] + (digits.length < 2 ? '0' + digits : digits);
  }

  function general(v, width) {
    const room = width != null && width < 11 ? Math.max(1, Math.floor(width)) : 11;
    if (v === 0) return '0';
    const a = Math.abs(v);
    if (Number.isInteger(v) && a < 1e11) {
      const s = String(v);
      if (s.length <= room) return s;
    }
    if (a >= 1e11 || a < 1e-9) {
      for (let p = Math.max(1, room - (v < 0 ? 6 : 5)); p >= 1; p--) {
        const s = sci(v, p - 1);
        if (s.length <= room) return s;
      }
      return sci(v, 0);
    }
    const intDigits = a < 1 ? 1 : String(Math.floor(a)).length;
    const dec = Math.min(15, Math.max(0, room - intDigits - (v < 0 ? 1 : 0) - 1));
    const s = stripZeros(round(v, dec));
    return s === '0' || s === '-0' ? sci(v, Math.max(0, room - 6)) : s;
  }

  // ---- Numbers ----

  function scale10(x, k) {
    if (k > 300) return scale10(x * 1e300, k - 300);
    if (k < -300) return scale10(x / 1e300, k + 300);
    return k >= 0 ? x * 10 ** k : x / 10 ** -k;
  }

  function fmtNumber(sec, x) {
    const toks = sec.toks;
    for (let k = 0; k < sec.pct; k++) x *= 100;
    for (let k = 0; k < sec.scale; k++) x /= 1000;
    if (!isFinite(x)) return '#NUM!'; // percent signs can push the largest numbers past the double range
    let e = 0;
    if (sec.expAt >= 0 && x !== 0) {
      const cnt = Math.max(1, sec.intPh);
      const eng = sec.intPh >= 2 && sec.intHash;
      e = Math.floor(Math.log10(x));
      e = eng ? Math.floor(e / cnt) * cnt : e - (cnt - 1);
      let m = scale10(x, -e);
      if (Number(round(m, sec.decPh)) >= 10 ** cnt) {
        e += eng ? cnt : 1;
        m = scale10(x, -e);
      }
      x = m;
    }
    const r = round(x, sec.decPh);
    const point = r.indexOf('.');
    let ip = point < 0 ? r : r.slice(0, point);
    const fp = point < 0 ? '' : r.slice(point + 1);
    if (ip === '0') ip = '';

    // Integer part, right to left.
    const parts = [];
    let left = ip.length;
    let printed = 0;
    const digit = (ch) => {
      if (sec.comma && printed > 0 && printed % 3 === 0) parts.push(',');
      parts.push(ch);
      printed++;
    };
    const fill = (ph) => {
      if (ph === '0') digit('0');
      else if (ph === '?') parts.push(' ');
    };
    for (let i = sec.intStop - 1; i >= 0; i--) {
      const t = toks[i];
      if (t.t === 'd') {
        if (left === 0) fill(t.v);
        else if (i === sec.firstInt) while (left > 0) digit(ip[--left]);
        else digit(ip[--left]);
      } else if (t.t === 'lit') parts.push(t.v);
      else if (t.t === 'pct') parts.push('%');
    }
    // Without integer placeholders the integer digits lead the whole text (".00" gives "12.50").
    let out = (sec.intPh === 0 ? ip : '') + parts.reverse().join('');

    // Decimal part: digits from the left, then optional placeholders trimmed from the right.
    if (sec.dotAt >= 0) {
      const dec = [];
      let k = 0;
      for (let i = sec.dotAt + 1; i < sec.decStop; i++) {
        const t = toks[i];
        if (t.t === 'd') dec.push({ ph: t.v, ch: fp[k++] || '0' });
        else dec.push(t.t === 'lit' ? t.v : t.t === 'pct' ? '%' : '');
      }
      for (let i = dec.length - 1; i >= 0; i--) {
        const c = dec[i];
        if (typeof c === 'string') continue;
        if (c.ph === '0' || c.ch !== '0') break;
        dec[i] = c.ph === '?' ? ' ' : '';
      }
      out += '.';
      for (const c of dec) out += typeof c === 'string' ? c : c.ch;
    }

    if (sec.expAt >= 0) {
      const sign = e < 0 ? '-' : toks[sec.expAt].v === '+' ? '+' : '';
      let ed = String(Math.abs(e));
      while (ed.length < Math.max(1, sec.expPh)) ed = '0' + ed;
      out += 'E' + sign;
      let placed = false;
      for (let i = sec.expAt + 1; i < toks.length; i++) {
        const t = toks[i];
        if (t.t === 'd' && !placed) {
          out += ed;
          placed = true;
        } else if (t.t === 'lit') out += t.v;
        else if (t.t === 'pct') out += '%';
      }
      if (!placed) out += ed;
    }
    return out;
  }

  // ---- Fractions ----

  function fmtFraction(sec, x) {
    const toks = sec.toks;
    const slashAt = toks.findIndex((t) => t.t === 'slash');
    const firstPh = toks.findIndex((t) => t.t === 'd');
    let split = false;
    for (let i = firstPh + 1; i < slashAt; i++) if (toks[i].t === 'lit' && /\s/.test(toks[i].v)) split = true;
    let whole = split ? Math.floor(x) : 0;
    const f = split ? x - whole : x;
    let num;
    let den = toks[slashAt].den;
    if (den) {
      num = Math.round(f * den);
    } else {
      let k = 0;
      for (let i = slashAt + 1; i < toks.length; i++) if (toks[i].t === 'd') k++;
      // Denominators past five digits would make every redraw scan millions of candidates.
      const maxDen = 10 ** Math.min(Math.max(k, 1), 5) - 1;
      num = Math.round(f);
      den = 1;
      let err = Math.abs(f - num);
      for (let q = 2; q <= maxDen && err > 1e-12; q++) {
        const p = Math.round(f * q);
        const e = Math.abs(f - p / q);
        if (e < err - 1e-12) {
          num = p;
          den = q;
          err = e;
        }
      }
    }
    if (split && num === den) {
      whole++;
      num = 0;
    }
    if (split && num === 0) return String(whole);
    return (whole ? whole + ' ' : '') + num + '/' + den;
  }

  // ---- Dates and times ----

  const pad2 = (n) => (n < 10 ? '0' + n : String(n));

  const END_1900 = 2958466; // 1 January 10000, the first day past the calendar
  const END_1904 = END_1900 - 1462;

  function fmtDate(sec, v, d1904) {
    if (v < 0) return sec.elapsed ? '-' + fmtDate(sec, -v, d1904) : '########';
    // Beyond 31 December 9999 the calendar ends; elapsed counts end where seconds stop being finite.
    if (sec.elapsed ? !isFinite(v * 86400) : v >= (d1904 ? END_1904 : END_1900)) return '########';
    let p = ZQX.serialToParts(v, d1904);
    if (!sec.fsec && p.ms >= 500) {
      v += 0.5 / 86400;
      p = ZQX.serialToParts(v, d1904);
    }
    const hour = sec.ampm ? p.H % 12 || 12 : p.H;
    let out = '';
    for (const t of sec.toks) {
      switch (t.t) {
        case 'lit': out += t.v; break;
        case 'dt': out += dateCode(t.v, p, hour); break;
        case 'el': {
          let s = round(Math.floor(v * NUM_EL[t.v] + 1e-9), 0);
          while (s.length < t.n) s = '0' + s;
          out += s;
          break;
        }
        case 'fs': {
          const ms = String(p.ms + 1000).slice(1);
          out += '.' + (t.n <= 3 ? ms.slice(0, t.n) : ms + '0'.repeat(t.n - 3));
          break;
        }
        case 'ampm': {
          const pm = p.H >= 12;
          const word = t.v.length === 3 ? (pm ? 'P' : 'A') : pm ? 'PM' : 'AM';
          out += t.v[0] === 'A' || t.v[0] === 'P' ? word : word.toLowerCase();
          break;
        }
        case 'd': if (t.v === '0') out += '0'; break;
        case 'dot': out += '.'; break;
      }
    }
    return out;
  }

  function dateCode(code, p, hour) {
    switch (code) {
      case 'yyyy': return String(p.y);
      case 'yy': return pad2(((p.y % 100) + 100) % 100);
      case 'mmmmm': return ZQX.MONTHS[p.m - 1][0];
      case 'mmmm': return ZQX.MONTHS[p.m - 1];
      case 'mmm': return ZQX.MONTHS[p.m - 1].slice(0, 3);
      case 'mm': return pad2(p.m);
      case 'm': return String(p.m);
      case 'dddd': return ZQX.DAYS[p.wd];
      case 'ddd': return ZQX.DAYS[p.wd].slice(0, 3);
      case 'dd': return pad2(p.d);
      case 'd': return String(p.d);
      case 'hh': return pad2(hour);
      case 'h': return String(hour);
      case 'MM': return pad2(p.Mi);
      case 'M': return String(p.Mi);
      case 'ss': return pad2(p.S);
      case 's': return String(p.S);
    }
    return '';
  }

  // ---- Choosing a section and formatting a value ----

  function meets(cond, v) {
    switch (cond.op) {
      case '<': return v < cond.v;
      case '>': return v > cond.v;
      case '<=': return v <= cond.v;
      case '>=': return v >= cond.v;
      case '=': return v === cond.v;
      default: return v !== cond.v;
    }
  }

  // The section's literals, with `fill` wherever the given token kind stands.
  function withLiterals(sec, kind, fill) {
    let t = '';
    for (const tok of sec.toks) t += tok.t === 'lit' ? tok.v : tok.t === kind ? fill : '';
    return t;
  }

  function fmtString(f, s) {
    if (f.general) return { t: s, color: null };
    const secs = f.secs;
    const sec = secs.length >= 4 ? secs[3] : secs.find((x) => x.text);
    if (!sec) return { t: s, color: null };
    return { t: withLiterals(sec, 'text', s), color: sec.color };
  }

  function format(v, code, d1904, width) {
    if (v === null || v === undefined || v === '') return { t: '', color: null };
    if (typeof v === 'boolean') return { t: v ? 'TRUE' : 'FALSE', color: null };
    if (typeof v === 'object') return { t: v.e == null ? '' : String(v.e), color: null };
    const f = compileFormat(code);
    if (typeof v === 'string') return fmtString(f, v);
    if (typeof v !== 'number' || !isFinite(v)) return { t: '#NUM!', color: null };
    if (f.general) return { t: general(v, width), color: null };

    const S = f.secs;
    let sec;
    let minus;
    if (S[0].cond || (S[1] && S[1].cond)) {
      if (S[0].cond && meets(S[0].cond, v)) sec = S[0];
      else if (S[1] && S[1].cond && meets(S[1].cond, v)) sec = S[1];
      else sec = (S[1] && S[1].cond ? S[2] : S[1]) || S[0];
      minus = v < 0 && !sec.cond;
    } else if (v < 0 && S.length >= 2) {
      sec = S[1];
      minus = false;
    } else if (v === 0 && S.length >= 3) {
      sec = S[2];
      minus = false;
    } else {
      sec = S[0];
      minus = v < 0;
    }

    const x = Math.abs(v);
    const sign = minus ? '-' : '';
    let t;
    if (sec.date) t = fmtDate(sec, v, d1904);
    else if (sec.gen) t = sign + withLiterals(sec, 'gen', general(x, width));
    else if (sec.text && !sec.toks.some((tok) => tok.t === 'd')) t = sign + withLiterals(sec, 'text', general(x));
    else if (sec.frac) t = sign + fmtFraction(sec, x);
    else if (sec.intPh + sec.decPh + sec.expPh + sec.pct === 0) t = withLiterals(sec, 'lit', ''); // text only, as in ;;;
    else t = sign + fmtNumber(sec, x);
    return { t, color: sec.color };
  }

  // ---- Tests on a code ----

  function isDateFormat(code) {
    const f = compileFormat(code);
    return !f.general && f.secs[0].date;
  }

  const isTextFormat = (code) => code === '@';

  function isPercentFormat(code) {
    const f = compileFormat(code);
    return !f.general && f.secs[0].pct > 0;
  }

  Object.assign(ZQX, { compileFormat, format, general, round, isDateFormat, isTextFormat, isPercentFormat });
})();
