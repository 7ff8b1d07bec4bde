/* Helpers the worksheet functions are built from: reading ranges, collecting numbers, criteria with
 * wildcards, the lookup searches and the sorting order.
 * Adds to ZQX: refValues, allValues, nums, occupied, valueAt, wildcardRe, criterion, ifsMask, sameSizes,
 * useSize, lookupIndex, xfind, sortCmp. Needs eval.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const { E, Ref, isErr, num, compare, numOfText, matrix, scalarOf } = ZQX;

  const LARGE_AREA = 4096;

  // The cells of a reference cut at the used area; a large area visits only the cells that exist.
  function refValues(ref) {
    const b = ref.book.bounds(ref.s);
    const r2 = Math.min(ref.r2, b.r2), c2 = Math.min(ref.c2, b.c2);
    if (r2 < ref.r1 || c2 < ref.c1) return [];
    const out = [];
    if ((r2 - ref.r1 + 1) * (c2 - ref.c1 + 1) > LARGE_AREA) {
      const keys = Array.from(ref.book.keysIn(ref.s, ref.r1, ref.c1, r2, c2)).sort((x, y) => x - y);
      for (const k of keys) out.push(ref.at(ZQX.keyR(k), ZQX.keyC(k)));
      return out;
    }
    for (let r = ref.r1; r <= r2; r++) {
      for (let c = ref.c1; c <= c2; c++) out.push(ref.at(r, c));
    }
    return out;
  }

  // The positions of an h × w area, read from the top-left corners of `args`, that can hold anything:
  // for a large area of references, the offsets (row × w + column) of the cells that exist in any of
  // them, ascending; every other position is empty in all of them. Null when the area is small or an
  // argument is not a reference: then every position is read. Whole-sheet ranges cost their data.
  function occupied(args, h, w) {
    if (h * w <= LARGE_AREA || !args.every((a) => a instanceof Ref)) return null;
    const seen = new Set();
    for (const ref of args) {
      const b = ref.book.bounds(ref.s);
      const r2 = Math.min(ref.r1 + h - 1, b.r2), c2 = Math.min(ref.c1 + w - 1, b.c2);
      if (r2 < ref.r1 || c2 < ref.c1) continue;
      for (const k of ref.book.keysIn(ref.s, ref.r1, ref.c1, r2, c2)) {
        seen.add((ZQX.keyR(k) - ref.r1) * w + ZQX.keyC(k) - ref.c1);
      }
    }
    return Float64Array.from(seen).sort();
  }

  // The value at row i, column j of an area read from a reference's top-left corner.
  const valueAt = (ref, i, j) => ref.at(ref.r1 + i, ref.c1 + j);

  function flatInto(out, rows) {
    for (const row of rows) for (const v of row) out.push(v);
    return out;
  }

  // References and arrays flattened; other arguments as they are.
  function allValues(args) {
    const out = [];
    for (const a of args) {
      if (a instanceof Ref) for (const v of refValues(a)) out.push(v);
      else if (Array.isArray(a)) flatInto(out, a);
      else out.push(a === undefined ? null : a);
    }
    return out;
  }

  // The numbers of SUM-like functions. opts: skipErr (errors in ranges skipped), a (booleans in
  // ranges count 1/0, other non-empty values 0), missingZero (an empty argument counts as 0).
  function nums(args, opts) {
    const o = opts || {};
    const out = [];
    for (const a of args) {
      if (a instanceof Ref || Array.isArray(a)) {
        const vals = a instanceof Ref ? refValues(a) : flatInto([], a);
        for (const v of vals) {
          if (typeof v === 'number') out.push(v);
          else if (isErr(v)) { if (!o.skipErr) throw v; }
          else if (o.a && typeof v === 'boolean') out.push(v ? 1 : 0);
          else if (o.a && v != null) out.push(0);
        }
      } else if (a == null) {
        if (o.missingZero) out.push(0);
      } else {
        out.push(num(a));
      }
    }
    return out;
  }

  // Only the syntax characters may be escaped in a Unicode regular expression.
  const literal = (ch) => (/[\\^$.*+?()[\]{}|/]/.test(ch) ? '\\' + ch : ch);

  // A pattern with * (any run), ? (one character) and ~ (next character literal), case ignored.
  function wildcardRe(pattern, anchored) {
    let src = '';
    for (let i = 0; i < pattern.length; i++) {
      const ch = pattern[i];
      if (ch === '~' && i + 1 < pattern.length && '*?~'.includes(pattern[i + 1])) src += literal(pattern[++i]);
      else if (ch === '*') src += '[\\s\\S]*';
      else if (ch === '?') src += '[\\s\\S]';
      else src += literal(ch);
    }
    return new RegExp(anchored === false ? src : '^(?:' + src + ')$', 'iu');
  }

  // A whole-text match test for a pattern; plain text needs no regular expression.
  function patternTest(p) {
    if (/[*?~]/.test(p)) {
      const re = wildcardRe(p, true);
      return (v) => typeof v === 'string' && re.test(v);
    }
    const low = p.toLowerCase();
    return (v) => typeof v === 'string' && v.toLowerCase() === low;
  }

  const isBlank = (v) => v == null || v === '';

  function equalsTest(operand) {
    if (operand === '') return isBlank;
    const text = patternTest(operand);
    const n = numOfText(operand);
    if (n !== null) return (v) => v === n || text(v);
    const low = operand.toLowerCase();
    if (low === 'true' || low === 'false') {
      const b = low === 'true';
      return (v) => v === b;
    }
    const e = ZQX.ERRS.find((x) => x === operand.toUpperCase());
    if (e) return (v) => isErr(v) && v.e === e;
    return text;
  }

  const ORDER = { '<': (c) => c < 0, '>': (c) => c > 0, '<=': (c) => c <= 0, '>=': (c) => c >= 0 };

  // A criterion of COUNTIF and friends as a test of one value.
  function criterion(c) {
    if (isErr(c)) return (v) => isErr(v) && v.e === c.e;
    if (typeof c === 'number') {
      return (v) => v === c || (typeof v === 'string' && v.trim() !== '' && (ZQX.parseNumber(v) || {}).v === c);
    }
    if (typeof c === 'boolean') return (v) => v === c;
    if (c == null || c === '') return isBlank;
    const s = String(c);
    const m = /^(<=|>=|<>|<|>|=)?([\s\S]*)$/.exec(s);
    const op = m[1] || '=', operand = m[2];
    if (op === '=' || op === '<>') {
      const eq = equalsTest(operand);
      return op === '=' ? eq : (v) => !eq(v);
    }
    const holds = ORDER[op];
    const n = numOfText(operand);
    if (n !== null) return (v) => typeof v === 'number' && holds(compare(v, n));
    return (v) => typeof v === 'string' && holds(compare(v, operand));
  }

  // Flags of the h × w cells that meet every (range, criterion) pair; a criterion may be a test.
  // Ranges that are references must have the full size of `first` (the function's first range).
  function ifsMask(pairs, h, w, first) {
    sameSizes(pairs, first);
    const mask = [];
    for (let i = 0; i < h; i++) mask.push(new Array(w).fill(true));
    for (const [range, crit] of pairs) {
      const test = typeof crit === 'function' ? crit : criterion(scalarOf(crit));
      const m = matrix(range, h, w);
      for (let i = 0; i < h; i++) {
        for (let j = 0; j < w; j++) {
          if (!mask[i][j]) continue;
          const v = m[i] !== undefined && m[i][j] !== undefined ? m[i][j] : null;
          if (!test(v)) mask[i][j] = false;
        }
      }
    }
    return mask;
  }

  // Criteria ranges that are references must have the full size of `first` (else #VALUE!).
  function sameSizes(pairs, first) {
    const lead = first === undefined ? pairs[0] && pairs[0][0] : first;
    const full = lead instanceof Ref ? [lead.h, lead.w] : Array.isArray(lead) ? [lead.length, lead.length ? lead[0].length : 0] : [1, 1];
    for (const [range] of pairs) {
      if (range instanceof Ref && (range.h !== full[0] || range.w !== full[1])) throw E.val;
    }
  }

  // The size worth reading: a reference cut at its sheet's used area, an array's own size.
  function useSize(v) {
    if (v instanceof Ref) {
      const b = v.book.bounds(v.s);
      return { h: Math.max(0, Math.min(v.r2, b.r2) - v.r1 + 1), w: Math.max(0, Math.min(v.c2, b.c2) - v.c1 + 1) };
    }
    if (Array.isArray(v)) return { h: v.length, w: v.length ? v[0].length : 0 };
    return { h: 1, w: 1 };
  }

  const kindOf = (v) => (v == null ? 'z' : isErr(v) ? 'e' : typeof v);

  // Position of x in a flat list: mode 0 exact (text with * ? ~ as a pattern), 1 the largest value
  // ≤ x in ascending data (binary search), −1 the smallest value ≥ x in descending data; −1 when none.
  function lookupIndex(vals, x, mode) {
    const kx = kindOf(x);
    if (!mode) {
      if (typeof x === 'string' && /[*?~]/.test(x)) {
        const test = patternTest(x);
        return vals.findIndex(test);
      }
      return vals.findIndex((v) => kindOf(v) === kx && compare(v, x) === 0);
    }
    let best = -1;
    if (mode > 0) {
      let lo = 0, hi = vals.length - 1;
      while (lo <= hi) {
        const mid = (lo + hi) >> 1;
        let k = mid;
        while (k <= hi && kindOf(vals[k]) !== kx) k++;
        if (k > hi) { hi = mid - 1; continue; }
        if (compare(vals[k], x) <= 0) { best = k; lo = k + 1; } else hi = mid - 1;
      }
      return best;
    }
    for (let i = 0; i < vals.length; i++) {
      if (kindOf(vals[i]) !== kx) continue;
      if (compare(vals[i], x) < 0) break;
      best = i;
    }
    return best;
  }

  // Position for XMATCH / XLOOKUP: mode 0 exact, −1 exact or next smaller, 1 exact or next larger,
  // 2 wildcard; search −1 or −2 goes from the end. Nothing found: #N/A is thrown.
  function xfind(vals, x, mode, search) {
    const n = vals.length;
    const back = search === -1 || search === -2;
    const kx = kindOf(x);
    const test = mode === 2 && typeof x === 'string' ? patternTest(x) : null;
    let best = -1;
    for (let s = 0; s < n; s++) {
      const i = back ? n - 1 - s : s;
      const v = vals[i];
      if (mode === 2) {
        if (test ? test(v) : kx !== 'z' && (v === x || (kx === 'e' && isErr(v) && v.e === x.e))) return i;
        continue;
      }
      if (kx === 'z' || kindOf(v) !== kx) continue;
      const c = compare(v, x);
      if (c === 0) return i;
      if (mode === -1 && c < 0 && (best < 0 || compare(v, vals[best]) > 0)) best = i;
      if (mode === 1 && c > 0 && (best < 0 || compare(v, vals[best]) < 0)) best = i;
    }
    if (best >= 0) return best;
    throw E.na;
  }

  // Order of sorted results: values by compare, then errors, then empties.
  function sortCmp(x, y) {
    const ex = x == null, ey = y == null;
    if (ex || ey) return ex && ey ? 0 : ex ? 1 : -1;
    const rx = isErr(x), ry = isErr(y);
    if (rx || ry) return rx && ry ? 0 : rx ? 1 : -1;
    return compare(x, y);
  }

  Object.assign(ZQX, {
    refValues, allValues, nums, occupied, valueAt, wildcardRe, criterion, ifsMask, sameSizes, useSize, lookupIndex,
    xfind, sortCmp,
  });
})();
