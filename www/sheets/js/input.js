/* Typed input: what a person types into a cell becomes a value (with a suggested number format), a
 * formula or forced text; and the reverse, the text the cell editor shows for a stored cell.
 * Adds to ZQX: parseInput, parseNumber, parseDate, parseTime, editText.
 * Needs core.js (partsToSerial, LOC, MONTHS) and numfmt.js (format, compileFormat, isPercentFormat). */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});

  const ERROR_TEXTS = ['#NULL!', '#DIV/0!', '#VALUE!', '#REF!', '#NAME?', '#NUM!', '#N/A'];

  // ---- Numbers ----

  // sign, "(", currency, sign, digits (plain, or grouped 1-3 then groups of 2-3), exponent, currency, ")", "%"
  const NUMBER_RE = new RegExp(
    '^([+-]?)\\s*(\\(?)\\s*([₹$€£¥]?)\\s*([+-]?)' +
    '((?:\\d{1,3}(?:,\\d{2,3})+|\\d+)(?:\\.(\\d*))?|\\.(\\d+))' +
    '(?:[eE]([+-]?\\d+))?\\s*([₹$€£¥]?)\\s*(\\)?)\\s*(%?)$');

  const zeros = (n) => '0'.repeat(n);
  // White space between the parts counts once, whatever its length: the patterns then try each run of
  // it one way, where a long run (a field of a damaged file) would take them ages to try every way.
  const oneSpaced = (t) => String(t).trim().replace(/\s+/g, ' ');

  function parseNumber(t) {
    const m = NUMBER_RE.exec(oneSpaced(t));
    if (!m) return null;
    const [, sign1, open, cur1, sign2, digits, decA, decB, expo, cur2, close, pct] = m;
    if (cur1 && cur2) return null;
    if (!open !== !close) return null; // a lone parenthesis is not a number
    // Percent shifts the decimal exponent, so 1.1% reads as the double nearest 0.011.
    const shift = (expo ? Number(expo) : 0) - (pct ? 2 : 0);
    let v = Number(digits.replace(/,/g, '') + 'e' + shift);
    if (!isFinite(v)) return null;
    if (sign1 === '-' || sign2 === '-' || open) v = -v;
    const decimals = (decA || decB || '').length;
    const cur = cur1 || cur2;
    let nf = null;
    if (pct) {
      nf = decimals ? '0.' + zeros(Math.min(decimals, 10)) + '%' : '0%';
    } else if (cur) {
      nf = '"' + cur + '"#,##0' + (decimals ? '.00' : ''); // typed cents always show two places
    } else if (digits.indexOf(',') >= 0) {
      nf = '#,##0' + (decimals ? '.' + zeros(Math.min(decimals, 10)) : '');
    } else if (expo) {
      nf = '0.00E+00';
    }
    if (v === 0) v = 0; // never keep a negative zero
    return { v, nf };
  }

  // ---- Times ----

  const TIME_RE = /^(\d{1,2}):(\d{1,2})(?::(\d{1,2})(\.\d+)?)?\s*(am|pm|a|p)?$/i;

  function parseTime(s) {
    const m = TIME_RE.exec(String(s).trim());
    if (!m) return null;
    let h = Number(m[1]);
    const mi = Number(m[2]);
    const sec = m[3] ? Number(m[3]) + (m[4] ? Number(m[4]) : 0) : 0;
    if (mi > 59 || sec >= 60) return null;
    const marker = m[5] && m[5][0].toLowerCase();
    if (marker) {
      if (h < 1 || h > 12) return null;
      h = (h % 12) + (marker === 'p' ? 12 : 0);
    }
    const nf = (m[3] ? 'h:mm:ss' : 'h:mm') + (marker ? ' AM/PM' : '');
    return { v: (h * 3600 + mi * 60 + sec) / 86400, nf };
  }

  // ---- Dates ----

  function monthFromName(name) {
    const low = name.toLowerCase();
    if (low.length < 3) return 0;
    const i = ZQX.MONTHS.findIndex((mn) => mn.toLowerCase().startsWith(low));
    return i + 1;
  }

  function fullYear(text) {
    if (!text) return new Date().getFullYear();
    const y = Number(text);
    if (text.length > 2) return y;
    return y < 30 ? 2000 + y : 1900 + y;
  }

  const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

  function daysInMonth(y, m, d1904) {
    if (m !== 2) return MONTH_DAYS[m - 1];
    const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0 || (y === 1900 && !d1904);
    return leap ? 29 : 28; // the 1900 system keeps its 29 February 1900
  }

  function serialOf(y, m, d, d1904) {
    if (!(m >= 1 && m <= 12) || d < 1 || d > daysInMonth(y, m, d1904)) return null;
    const v = ZQX.partsToSerial(y, m, d, d1904);
    return v >= 0 ? v : null;
  }

  const SEP = '(?:\\s*[-/]\\s*|\\s+)';
  const ISO_RE = /^(\d{4})([-/.])(\d{1,2})\2(\d{1,2})$/;
  const NUMERIC_RE = /^(\d{1,2})([-/.])(\d{1,2})(?:\2(\d{2,4}))?$/;
  const DAY_MONTH_RE = new RegExp('^(\\d{1,2})' + SEP + '([A-Za-z]{3,})\\.?(?:(?:' + SEP + '|\\s*,\\s*)(\\d{4}|\\d{2}))?$');
  const MONTH_DAY_RE = new RegExp('^([A-Za-z]{3,})\\.?' + SEP + '(\\d{1,2})(?:(?:\\s*,\\s*|' + SEP + ')(\\d{4}|\\d{2}))?$');
  const MONTH_YEAR_RE = /^([A-Za-z]{3,})\.?\s+(\d{4})$/;
  const TRAILING_TIME_RE = /^(.*\S)\s+(\d{1,2}:\d{1,2}(?::\d{1,2}(?:\.\d+)?)?(?:\s*(?:am|pm|a|p))?)$/i;

  // The date part alone: {v, nf} or null.
  function dateOnly(t, d1904) {
    const md = ZQX.LOC.md;
    let m;
    let y;
    let mo;
    let d;
    let nf;
    if ((m = ISO_RE.exec(t))) {
      [y, mo, d, nf] = [Number(m[1]), Number(m[3]), Number(m[4]), 'yyyy-mm-dd'];
    } else if ((m = NUMERIC_RE.exec(t))) {
      if (m[2] === '.' && !m[4]) return null;
      const a = Number(m[1]);
      const b = Number(m[3]);
      [mo, d] = md ? [a, b] : [b, a];
      y = fullYear(m[4]);
      nf = m[4] ? ZQX.LOC.shortDate : md ? 'mmm-d' : 'd-mmm';
    } else if ((m = DAY_MONTH_RE.exec(t))) {
      [d, mo, y] = [Number(m[1]), monthFromName(m[2]), fullYear(m[3])];
      nf = !m[3] ? 'd-mmm' : m[3].length === 4 ? 'd-mmm-yyyy' : 'd-mmm-yy';
    } else if ((m = MONTH_DAY_RE.exec(t))) {
      mo = monthFromName(m[1]);
      d = Number(m[2]);
      if (!m[3] && d > 31) {
        [y, d, nf] = [fullYear(m[2]), 1, 'mmm-yy'];
      } else {
        y = fullYear(m[3]);
        nf = m[3] ? 'mmm d, yyyy' : 'mmm-d';
      }
    } else if ((m = MONTH_YEAR_RE.exec(t))) {
      [mo, y, d, nf] = [monthFromName(m[1]), Number(m[2]), 1, 'mmm-yy'];
    } else {
      return null;
    }
    const v = serialOf(y, mo, d, d1904);
    return v === null ? null : { v, nf };
  }

  function parseDate(t, d1904) {
    const s = oneSpaced(t);
    const time = parseTime(s);
    if (time) return time;
    const m = TRAILING_TIME_RE.exec(s);
    if (!m) return dateOnly(s, d1904);
    const tm = parseTime(m[2]);
    const dt = tm && dateOnly(m[1], d1904);
    return dt ? { v: dt.v + tm.v, nf: dt.nf + ' ' + tm.nf } : null;
  }

  // ---- Whole input ----

  function parseInput(s, d1904) {
    if (s === null || s === undefined || s === '') return { v: null };
    s = String(s);
    if (s[0] === '=' && s.length > 1) return { f: s.slice(1) };
    if (s[0] === "'") return { v: s.slice(1), text: true };
    const t = s.trim();
    const up = t.toUpperCase();
    if (up === 'TRUE' || up === 'FALSE') return { v: up === 'TRUE', nf: null };
    if (ERROR_TEXTS.indexOf(up) >= 0) return { v: { e: up }, nf: null };
    return parseNumber(t) || parseDate(t, d1904) || { v: s, nf: null };
  }

  // ---- Editor text for a stored cell ----

  function plainNumber(n) {
    if (Number.isInteger(n) && Math.abs(n) < 1e21) return String(n);
    return String(Number(n.toPrecision(15))).replace('e', 'E');
  }

  function dateEditText(v, nf, d1904) {
    const sec = ZQX.compileFormat(nf).secs[0];
    if (sec.elapsed) return ZQX.format(v, '[h]:mm:ss', d1904).t;
    let hasDate = false;
    let hasTime = false;
    for (const t of sec.toks) {
      if (t.t === 'dt') {
        if (/^[ymd]/.test(t.v)) hasDate = true;
        else hasTime = true;
      } else if (t.t === 'ampm' || t.t === 'fs') hasTime = true;
    }
    const parts = [];
    if (hasDate || !hasTime) parts.push(ZQX.format(v, ZQX.LOC.shortDate, d1904).t);
    if (hasTime || (hasDate && v !== Math.floor(v))) {
      parts.push(ZQX.format(v, sec.ampm ? 'h:mm:ss AM/PM' : 'h:mm:ss', d1904).t);
    }
    return parts.join(' ');
  }

  function editText(cell, nf, d1904) {
    if (!cell) return '';
    if (cell.f) return '=' + cell.f;
    const v = cell.v;
    if (v === null || v === undefined || v === '') return '';
    if (typeof v === 'boolean') return v ? 'TRUE' : 'FALSE';
    if (typeof v === 'object') return String(v.e);
    if (typeof v === 'number') {
      if (nf && ZQX.isDateFormat(nf)) return dateEditText(v, nf, d1904);
      if (nf && ZQX.isPercentFormat(nf)) return plainNumber(Number((v * 100).toPrecision(15))) + '%';
      return plainNumber(v);
    }
    const s = String(v);
    if (nf === '@') return s;
    // Text that would be read back as something else keeps its apostrophe; so does text that
    // itself begins with one, which typing would otherwise strip.
    const back = parseInput(s, d1904);
    const other = back.f !== undefined || back.text || typeof back.v !== 'string';
    return other ? "'" + s : s;
  }

  Object.assign(ZQX, { parseInput, parseNumber, parseDate, parseTime, editText });
})();
