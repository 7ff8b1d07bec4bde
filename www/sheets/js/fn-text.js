/* Worksheet functions: joining, cutting, searching, replacing and converting text, character codes,
 * and numbers written as text (TEXT, VALUE, FIXED, DOLLAR).
 * Adds to ZQX.FN the names of the table below. Lengths and positions count characters (code points).
 * Needs fn-base.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const { E, ANY, num, str, bool, int, lift, scalarOf, allValues, numOfText, isErr, wildcardRe, numFn,
    roundDigits, d1904Of } = ZQX;

  const MAX_TEXT = 32767;

  // name → [implementation, fewest arguments, most arguments]
  const FUNCTIONS = {
    CONCATENATE: [lift((list) => list.map(str).join('')), 1, ANY],
    CONCAT: [(args) => allValues(args).map(str).join(''), 1, ANY],
    TEXTJOIN: [textjoin, 3, ANY],
    LEFT: [lift(left, 2), 1, 2],
    RIGHT: [lift(right, 2), 1, 2],
    MID: [lift(mid, 3), 3, 3],
    LEN: [numFn(([t]) => chars(t).length), 1, 1],
    LOWER: [lift(([t]) => str(t).toLowerCase()), 1, 1],
    UPPER: [lift(([t]) => str(t).toUpperCase()), 1, 1],
    PROPER: [lift(proper), 1, 1],
    TRIM: [lift(([t]) => str(t).replace(/ {2,}/g, ' ').trim()), 1, 1],
    CLEAN: [lift(([t]) => str(t).replace(/[\x00-\x1f]/g, '')), 1, 1],
    SUBSTITUTE: [lift(substitute, 4), 3, 4],
    REPLACE: [lift(replace, 4), 4, 4],
    FIND: [numFn((a) => find(a, false), 3), 2, 3],
    SEARCH: [numFn((a) => find(a, true), 3), 2, 3],
    REPT: [lift(rept, 2), 2, 2],
    TEXT: [lift(text, 2), 2, 2],
    VALUE: [numFn(value), 1, 1],
    NUMBERVALUE: [numFn(numbervalue, 3), 1, 3],
    EXACT: [lift(([a, b]) => str(a) === str(b), 2), 2, 2],
    CHAR: [lift(([n]) => charOf(n, 255, String.fromCharCode)), 1, 1],
    UNICHAR: [lift(([n]) => charOf(n, 0x10ffff, String.fromCodePoint)), 1, 1],
    CODE: [numFn(([t]) => nonEmpty(t).charCodeAt(0)), 1, 1],
    UNICODE: [numFn(([t]) => nonEmpty(t).codePointAt(0)), 1, 1],
    T: [lift(([v]) => (isErr(v) ? thrown(v) : typeof v === 'string' ? v : '')), 1, 1],
    N: [n, 1, 1],
    FIXED: [lift(fixed, 3), 1, 3],
    DOLLAR: [lift(dollar, 2), 1, 2],
    TEXTBEFORE: [lift((a) => split(a, true), 3), 2, 3],
    TEXTAFTER: [lift((a) => split(a, false), 3), 2, 3],
  };

  const chars = (t) => Array.from(str(t));

  function thrown(e) {
    throw e;
  }

  // A count argument: truncated, never negative.
  function count(v, dflt) {
    const k = v === null ? dflt : int(v);
    if (k < 0) throw E.val;
    return k;
  }

  function limit(s) {
    if (s.length > MAX_TEXT) throw E.val;
    return s;
  }

  // ---- joining ----
  // Delimiters (a range gives several, used in turn) between the values of every other argument.
  function textjoin([delims, ignoreEmpty, ...rest], ctx) {
    const d = allValues([delims]).map(str);
    const skip = bool(scalarOf(ignoreEmpty, ctx));
    let items = allValues(rest).map(str);
    if (skip) items = items.filter((s) => s !== '');
    let out = items.length ? items[0] : '';
    for (let i = 1; i < items.length; i++) out += d[(i - 1) % d.length] + items[i];
    return limit(out);
  }

  // ---- cutting ----
  function left([t, k]) {
    return chars(t).slice(0, count(k, 1)).join('');
  }

  function right([t, k]) {
    const c = chars(t);
    return c.slice(Math.max(0, c.length - count(k, 1))).join('');
  }

  function mid([t, start, k]) {
    const s = int(start), len = count(k, 0);
    if (s < 1) throw E.val;
    return chars(t).slice(s - 1, s - 1 + len).join('');
  }

  // Upper case for each letter that does not follow another letter.
  function proper([t]) {
    let out = '', prev = false;
    for (const ch of str(t).toLowerCase()) {
      const letter = /[a-z\u00c0-\u024f]/.test(ch);
      const up = ch.toUpperCase();
      out += letter && !prev && up.length === 1 ? up : ch;
      prev = letter;
    }
    return out;
  }

  // ---- replacing ----
  // Only the instance-th occurrence when one is given, each search starting one character after the
  // previous hit; too few occurrences leave the text as it is.
  function substitute([t, oldText, newText, instance]) {
    const s = str(t), o = str(oldText), nw = str(newText);
    if (o === '') return s;
    if (instance === null) return s.split(o).join(nw);
    const k = int(instance);
    if (k < 1) throw E.val;
    let at = -1;
    for (let i = 0; i < k; i++) {
      at = s.indexOf(o, at + 1);
      if (at < 0) return s;
    }
    return s.slice(0, at) + nw + s.slice(at + o.length);
  }

  function replace([t, start, k, newText]) {
    const s = int(start), len = int(k);
    if (s < 1 || len < 0) throw E.val;
    const c = chars(t);
    return c.slice(0, s - 1).join('') + str(newText) + c.slice(s - 1 + len).join('');
  }

  function rept([t, k]) {
    const s = str(t), n = int(k);
    if (n < 0 || Array.from(s).length * n > MAX_TEXT) throw E.val;
    return s.repeat(n);
  }

  // ---- searching ----
  // FIND matches case and characters exactly; SEARCH ignores case and reads * ? ~ as a pattern.
  function find([what, within, start], pattern) {
    const w = str(within), c = Array.from(w);
    const s = start === null ? 1 : int(start);
    if (s < 1 || s > c.length + 1) throw E.val;
    const from = c.slice(0, s - 1).join('').length;
    let at;
    if (pattern) {
      const m = wildcardRe(str(what), false).exec(w.slice(from));
      at = m ? from + m.index : -1;
    } else {
      at = w.indexOf(str(what), from);
    }
    if (at < 0) throw E.val;
    return Array.from(w.slice(0, at)).length + 1;
  }

  // The position of the instance-th delimiter, counted from the end when instance is negative.
  function split([t, delim, instance], before) {
    const s = str(t), d = str(delim);
    const k = instance === null ? 1 : int(instance);
    if (k === 0) throw E.val;
    let at;
    if (d === '') {
      at = k > 0 ? 0 : s.length;
    } else {
      at = k > 0 ? -d.length : s.length + d.length;
      for (let i = 0; i < Math.abs(k); i++) {
        at = k > 0 ? s.indexOf(d, at + d.length) : at - d.length < 0 ? -1 : s.lastIndexOf(d, at - d.length);
        if (at < 0) throw E.na;
      }
    }
    return before ? s.slice(0, at) : s.slice(at + d.length);
  }

  // ---- numbers and text ----
  function text([v, code], ctx) {
    if (isErr(v)) throw v;
    const x = typeof v === 'string' && numOfText(v) !== null ? numOfText(v) : v;
    return ZQX.format(x, str(code), d1904Of(ctx)).t;
  }

  function value([v], ctx) {
    if (typeof v === 'number') return v;
    const s = str(v).trim();
    if (s === '') throw E.val;
    const r = ZQX.parseNumber(s) || ZQX.parseDate(s, d1904Of(ctx)) || ZQX.parseTime(s);
    if (!r) throw E.val;
    return r.v;
  }

  const sepOf = (v, dflt) => (v === null ? dflt : str(v).charAt(0));

  // White space and group separators out, the first decimal separator made ".", each trailing %
  // a division by 100.
  function numbervalue([t, decimal, group]) {
    const dec = sepOf(decimal, '.'), grp = sepOf(group, ',');
    let s = str(t).replace(/\s+/g, '');
    if (grp) s = s.split(grp).join('');
    if (dec) s = s.replace(dec, '.');
    let scale = 1;
    while (s.endsWith('%')) {
      s = s.slice(0, -1);
      scale *= 100;
    }
    if (s === '') return 0;
    if (!/^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/.test(s)) throw E.val;
    return Number(s) / scale;
  }

  function charOf(v, max, make) {
    const k = int(v);
    if (k < 1 || k > max) throw E.val;
    return make(k);
  }

  function nonEmpty(t) {
    const s = str(t);
    if (s === '') throw E.val;
    return s;
  }

  function n([v], ctx) {
    const x = scalarOf(v, ctx);
    if (isErr(x)) throw x;
    return typeof x === 'number' ? x : typeof x === 'boolean' ? (x ? 1 : 0) : 0;
  }

  // Decimal places for FIXED and DOLLAR: at most 127; none when not positive.
  function places(d) {
    const k = d === null ? 2 : int(d);
    if (k > 127) throw E.val;
    return k > 0 ? '.' + '0'.repeat(k) : '';
  }

  function fixed([v, d, noCommas]) {
    const dec = places(d);
    const r = roundDigits(num(v), d === null ? 2 : int(d));
    return ZQX.format(r, (noCommas !== null && bool(noCommas) ? '0' : '#,##0') + dec, false).t;
  }

  function dollar([v, d]) {
    const dec = places(d);
    const r = roundDigits(num(v), d === null ? 2 : int(d));
    return ZQX.format(r, `"₹"#,##0${dec};-"₹"#,##0${dec}`, false).t;
  }

  ZQX.defineFunctions(FUNCTIONS);
})();
