/* Worksheet functions: dates and times as serial numbers in the workbook's date system, their parts,
 * weeks, month arithmetic, day counts, working days and year fractions.
 * Adds to ZQX.FN the names of the table below. Needs fn-base.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const { E, num, str, bool, int, nums, scalarOf, numFn, d1904Of } = ZQX;

  // name → [implementation, fewest arguments, most arguments]
  const FUNCTIONS = {
    TODAY: [(args, ctx) => ZQX.todaySerial(d1904Of(ctx)), 0, 0],
    NOW: [(args, ctx) => ZQX.nowSerial(d1904Of(ctx)), 0, 0],
    DATE: [numFn(date, 3), 3, 3],
    TIME: [numFn(time, 3), 3, 3],
    YEAR: [numFn(([v], ctx) => parts(v, ctx).y), 1, 1],
    MONTH: [numFn(([v], ctx) => parts(v, ctx).m), 1, 1],
    DAY: [numFn(([v], ctx) => parts(v, ctx).d), 1, 1],
    HOUR: [numFn(([v], ctx) => parts(v, ctx).H), 1, 1],
    MINUTE: [numFn(([v], ctx) => parts(v, ctx).Mi), 1, 1],
    SECOND: [numFn(([v], ctx) => parts(v, ctx).S), 1, 1],
    WEEKDAY: [numFn(weekday, 2), 1, 2],
    WEEKNUM: [numFn(weeknum, 2), 1, 2],
    ISOWEEKNUM: [numFn(([v], ctx) => isoWeek(v, ctx)), 1, 1],
    EDATE: [numFn(edate, 2), 2, 2],
    EOMONTH: [numFn(eomonth, 2), 2, 2],
    DAYS: [numFn(([e, s]) => Math.floor(num(e)) - Math.floor(num(s)), 2), 2, 2],
    DAYS360: [numFn(([s, e, eu], ctx) => days360(s, e, eu !== null && bool(eu), ctx), 3), 2, 3],
    DATEDIF: [numFn(datedif, 3), 3, 3],
    NETWORKDAYS: [networkdays, 2, 3],
    WORKDAY: [workday, 2, 3],
    DATEVALUE: [numFn(datevalue), 1, 1],
    TIMEVALUE: [numFn(timevalue), 1, 1],
    YEARFRAC: [numFn(yearfrac, 3), 2, 3],
  };

  const toSerial = (y, m, d, ctx) => ZQX.partsToSerial(y, m, d, d1904Of(ctx));

  // The parts of a serial; a negative serial is #NUM!.
  function parts(v, ctx) {
    const n = num(v);
    if (n < 0) throw E.num;
    return ZQX.serialToParts(n, d1904Of(ctx));
  }

  function notNegative(n) {
    if (n < 0) throw E.num;
    return n;
  }

  function date([y, m, d], ctx) {
    let year = Math.trunc(num(y));
    if (year >= 0 && year <= 1899) year += 1900;
    if (year < 0 || year > 9999) throw E.num;
    return notNegative(toSerial(year, Math.trunc(num(m)), Math.trunc(num(d)), ctx));
  }

  // The fraction of the day, taken on the seconds so that whole days leave no rounding behind.
  function time([h, m, s]) {
    const secs = notNegative(num(h) * 3600 + num(m) * 60 + num(s));
    return (secs - 86400 * Math.floor(secs / 86400)) / 86400;
  }

  // ---- weeks ----
  // First day of the week (0 Sunday … 6 Saturday) for the WEEKDAY and WEEKNUM types.
  const WEEK_START = { 1: 0, 17: 0, 2: 1, 11: 1, 12: 2, 13: 3, 14: 4, 15: 5, 16: 6 };

  function weekday([v, type], ctx) {
    const wd = parts(v, ctx).wd;
    const k = type === null ? 1 : int(type);
    if (k === 3) return (wd + 6) % 7;
    if (!(k in WEEK_START)) throw E.num;
    return ((wd - WEEK_START[k] + 7) % 7) + 1;
  }

  // Week 1 holds 1 January; weeks begin on the type's first day.
  function weeknum([v, type], ctx) {
    const k = type === null ? 1 : int(type);
    if (k === 21) return isoWeek(v, ctx);
    if (!(k in WEEK_START)) throw E.num;
    const p = parts(v, ctx);
    const jan1 = toSerial(p.y, 1, 1, ctx);
    const offset = (ZQX.serialToParts(jan1, d1904Of(ctx)).wd - WEEK_START[k] + 7) % 7;
    return Math.floor((Math.floor(num(v)) - jan1 + offset) / 7) + 1;
  }

  // The week of the year of the Thursday in the date's Monday-based week.
  function isoWeek(v, ctx) {
    const n = Math.floor(num(v));
    const thursday = n - ((parts(v, ctx).wd + 6) % 7) + 3;
    const y = ZQX.serialToParts(thursday, d1904Of(ctx)).y;
    return Math.floor((thursday - toSerial(y, 1, 1, ctx)) / 7) + 1;
  }

  // ---- month arithmetic ----
  const lastOfMonth = (y, m, ctx) => toSerial(y, m + 1, 0, ctx);

  function edate([start, months], ctx) {
    const p = parts(start, ctx), k = Math.trunc(num(months));
    const first = toSerial(p.y, p.m + k, 1, ctx);
    return notNegative(Math.min(first + p.d - 1, lastOfMonth(p.y, p.m + k, ctx)));
  }

  function eomonth([start, months], ctx) {
    const p = parts(start, ctx);
    return notNegative(lastOfMonth(p.y, p.m + Math.trunc(num(months)), ctx));
  }

  // ---- day counts ----
  function days360(start, end, european, ctx) {
    const a = parts(start, ctx), b = parts(end, ctx);
    let d1 = a.d, d2 = b.d;
    if (european) {
      if (d1 === 31) d1 = 30;
      if (d2 === 31) d2 = 30;
    } else {
      const lastOfFeb = a.m === 2 && ZQX.serialToParts(Math.floor(num(start)) + 1, d1904Of(ctx)).m === 3;
      if (lastOfFeb || d1 >= 30) d1 = 30;
      if (d2 === 31 && d1 === 30) d2 = 30;
    }
    return (b.y - a.y) * 360 + (b.m - a.m) * 30 + d2 - d1;
  }

  function datedif([s, e, unit], ctx) {
    const a = Math.floor(num(s)), b = Math.floor(num(e));
    if (a > b) throw E.num;
    const p = parts(a, ctx), q = parts(b, ctx);
    const months = (q.y - p.y) * 12 + q.m - p.m - (q.d < p.d ? 1 : 0);
    switch (str(unit).toUpperCase()) {
      case 'D': return b - a;
      case 'M': return months;
      case 'Y': return Math.floor(months / 12);
      case 'YM': return months % 12;
      case 'MD': {
        const dd = q.d - p.d;
        if (dd >= 0) return dd;
        return dd + ZQX.serialToParts(toSerial(q.y, q.m, 0, ctx), d1904Of(ctx)).d;
      }
      case 'YD': {
        let anniversary = toSerial(q.y, p.m, p.d, ctx);
        if (anniversary > b) anniversary = toSerial(q.y - 1, p.m, p.d, ctx);
        return b - anniversary;
      }
      default: throw E.num;
    }
  }

  // ---- working days ----
  const isWorkday = (n, ctx) => {
    const wd = ZQX.serialToParts(n, d1904Of(ctx)).wd;
    return wd !== 0 && wd !== 6;
  };

  function holidaySet(h) {
    return new Set(h == null ? [] : nums([h]).map(Math.floor));
  }

  // Monday-to-Friday days in lo … hi. Whole weeks hold five each; serials up to 60 in the 1900
  // system (with its 29 February 1900) are walked one by one, as the weekday cycle breaks there.
  function workdaysIn(lo, hi, ctx) {
    let count = 0;
    let x = lo;
    if (!d1904Of(ctx)) for (; x <= hi && x <= 60; x++) if (isWorkday(x, ctx)) count++;
    if (x > hi) return count;
    const weeks = Math.floor((hi - x + 1) / 7);
    count += weeks * 5;
    for (x += weeks * 7; x <= hi; x++) if (isWorkday(x, ctx)) count++;
    return count;
  }

  function networkdays([start, end, holidays], ctx) {
    const s = Math.floor(num(scalarOf(start, ctx))), e = Math.floor(num(scalarOf(end, ctx)));
    const lo = Math.min(s, e), hi = Math.max(s, e);
    let n = workdaysIn(lo, hi, ctx);
    for (const h of holidaySet(holidays)) if (h >= lo && h <= hi && isWorkday(h, ctx)) n--;
    return e < s ? -n : n;
  }

  const LAST_SERIAL = 2958465; // 31 December 9999

  function workday([start, days, holidays], ctx) {
    let x = Math.floor(num(scalarOf(start, ctx)));
    let left = int(scalarOf(days, ctx));
    if (Math.abs(left) > LAST_SERIAL) throw E.num;
    const step = left < 0 ? -1 : 1;
    left = Math.abs(left);
    const off = holidaySet(holidays);
    while (left > 0) {
      x += step;
      if (isWorkday(x, ctx) && !off.has(x)) left--;
    }
    return notNegative(x);
  }

  // ---- text to dates and times ----
  function datevalue([t], ctx) {
    const s = str(t);
    const r = ZQX.parseTime(s) ? null : ZQX.parseDate(s, d1904Of(ctx));
    if (!r) throw E.val;
    return Math.floor(r.v);
  }

  function timevalue([t], ctx) {
    const s = str(t);
    const r = ZQX.parseTime(s) || ZQX.parseDate(s, d1904Of(ctx));
    if (!r) throw E.val;
    return r.v - Math.floor(r.v);
  }

  // ---- year fractions ----
  const yearLength = (y, ctx) => toSerial(y + 1, 1, 1, ctx) - toSerial(y, 1, 1, ctx);

  function yearfrac([s, e, basis], ctx) {
    let a = Math.floor(num(s)), b = Math.floor(num(e));
    if (a > b) [a, b] = [b, a];
    switch (basis === null ? 0 : int(basis)) {
      case 0: return days360(a, b, false, ctx) / 360;
      case 2: return (b - a) / 360;
      case 3: return (b - a) / 365;
      case 4: return days360(a, b, true, ctx) / 360;
      default: {
        const p = parts(a, ctx), q = parts(b, ctx);
        if (p.y === q.y) return (b - a) / yearLength(p.y, ctx);
        const span = toSerial(q.y + 1, 1, 1, ctx) - toSerial(p.y, 1, 1, ctx);
        return (b - a) / (span / (q.y - p.y + 1));
      }
    }
  }

  ZQX.defineFunctions(FUNCTIONS);
})();
