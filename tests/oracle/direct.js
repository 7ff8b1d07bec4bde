'use strict';
// Worksheet functions that the oracle's direct cases call, written over the spreadsheet core's own
// operations (ZQX.format, partsToSerial, serialToParts, parseNumber, parseDate, parseTime) with the
// argument rules of the function library. They let the number format, date and typed-input cases run
// before (and independently of) the formula evaluator. Results: number, string, boolean or {e}.

const NUM = { e: '#NUM!' };
const VALUE = { e: '#VALUE!' };

function makeDirect(ZQX, d1904 = false) {
  // Text the evaluator's `num` would accept becomes a number; other text stays text.
  function numOrText(v) {
    if (typeof v !== 'string') return v;
    const t = v.trim();
    if (!t) return v;
    const r = ZQX.parseNumber(t) || ZQX.parseDate(t, d1904);
    return r ? r.v : v;
  }

  function num(v) {
    if (typeof v === 'number') return v;
    if (typeof v === 'boolean') return v ? 1 : 0;
    const r = numOrText(v);
    if (typeof r !== 'number') throw VALUE;
    return r;
  }

  function parts(v) {
    const n = num(v);
    if (n < 0) throw NUM;
    return ZQX.serialToParts(n, d1904);
  }

  const WEEKDAY_START = { 1: 0, 17: 0, 2: 1, 11: 1, 12: 2, 13: 3, 14: 4, 15: 5, 16: 6 };

  const fns = {
    TEXT(v, code) {
      return ZQX.format(numOrText(v), String(code), d1904).t;
    },
    DATE(y, m, d) {
      y = Math.trunc(num(y));
      if (y >= 0 && y <= 1899) y += 1900;
      if (y < 0 || y > 9999) throw NUM;
      const s = ZQX.partsToSerial(y, Math.trunc(num(m)), Math.trunc(num(d)), d1904);
      if (s < 0) throw NUM;
      return s;
    },
    YEAR: (v) => parts(v).y,
    MONTH: (v) => parts(v).m,
    DAY: (v) => parts(v).d,
    HOUR: (v) => parts(v).H,
    MINUTE: (v) => parts(v).Mi,
    SECOND: (v) => parts(v).S,
    WEEKDAY(v, type = 1) {
      const wd = parts(v).wd;
      const k = Math.trunc(num(type));
      if (k === 3) return (wd + 6) % 7;
      if (!(k in WEEKDAY_START)) throw NUM;
      return ((wd - WEEKDAY_START[k] + 7) % 7) + 1;
    },
    VALUE(v) {
      if (typeof v === 'number') return v;
      const t = String(v).trim();
      if (!t) throw VALUE;
      const r = ZQX.parseNumber(t) || ZQX.parseDate(t, d1904) || ZQX.parseTime(t);
      if (!r) throw VALUE;
      return r.v;
    },
    DATEVALUE(v) {
      const r = ZQX.parseDate(String(v), d1904);
      if (!r || ZQX.parseTime(String(v))) throw VALUE;
      return Math.floor(r.v);
    },
    TIMEVALUE(v) {
      const r = ZQX.parseTime(String(v)) || ZQX.parseDate(String(v), d1904);
      if (!r) throw VALUE;
      return r.v - Math.floor(r.v);
    },
  };

  return function call(fn, args) {
    const f = fns[fn];
    if (!f) throw new Error('oracle: no direct implementation of ' + fn);
    try {
      return f(...args);
    } catch (err) {
      if (err && typeof err.e === 'string') return err;
      throw err;
    }
  };
}

module.exports = { makeDirect };
