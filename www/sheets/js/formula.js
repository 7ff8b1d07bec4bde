/* Formula text: tokens, references and rewriting.
 * Adds to ZQX: ERRS, NEWFN, tokenize, refText, quoteSheet, rewrite, moveFormula, shiftFormula,
 * renameSheetIn, dropSheetIn, toFile, fromFile.
 * A formula is kept as its text without the leading "="; every rewrite works on the token list and
 * writes untouched tokens back exactly as written, so a rewrite that changes nothing returns the same
 * string. Needs core.js (MAXR, MAXC, colName, colIndex) at call time. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});

  // Order matters: the first text that matches wins.
  const ERRS = ['#NULL!', '#DIV/0!', '#VALUE!', '#REF!', '#NAME?', '#NUM!', '#N/A', '#GETTING_DATA',
    '#SPILL!', '#CALC!', '#FIELD!', '#BLOCKED!', '#UNKNOWN!', '#CONNECT!', '#BUSY!'];

  // Functions that SpreadsheetML files write with the "_xlfn." prefix.
  const NEWFN = new Set(('IFS IFNA SWITCH XOR MAXIFS MINIFS CONCAT TEXTJOIN XLOOKUP XMATCH UNIQUE SORT ' +
    'SORTBY FILTER SEQUENCE RANDARRAY LET LAMBDA STDEV.S STDEV.P VAR.S VAR.P MODE.SNGL MODE.MULT ' +
    'PERCENTILE.INC PERCENTILE.EXC QUARTILE.INC QUARTILE.EXC RANK.EQ RANK.AVG CEILING.MATH FLOOR.MATH ' +
    'DAYS ISOWEEKNUM NUMBERVALUE UNICHAR UNICODE TEXTBEFORE TEXTAFTER TEXTSPLIT VSTACK HSTACK TOCOL ' +
    'TOROW CHOOSECOLS CHOOSEROWS TAKE DROP EXPAND WRAPROWS WRAPCOLS NORM.DIST NORM.INV NORM.S.DIST ' +
    'NORM.S.INV T.DIST T.INV T.TEST CHISQ.TEST F.TEST CONFIDENCE.NORM CONFIDENCE.T COVARIANCE.P ' +
    'COVARIANCE.S BINOM.DIST POISSON.DIST EXPON.DIST GAMMA.DIST LOGNORM.DIST WEIBULL.DIST AGGREGATE ' +
    'CEILING.PRECISE ISO.CEILING NETWORKDAYS.INTL WORKDAY.INTL ARABIC BASE DECIMAL FORECAST.LINEAR ' +
    'SHEET SHEETS FORMULATEXT ISFORMULA IMAGE').split(' '));

  // ---- character classes ----
  const SHEET_SRC = "(?:'(?:[^']|'')*'|[A-Za-z_\\u00A1-\\uFFFF][A-Za-z0-9_.\\u00A1-\\uFFFF]*)";
  const CELL_SRC = '(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})';
  // Groups: 1 sheet, 2 sheet2, 3-6 cell, 7-10 second cell, 11-14 columns, 15-18 rows, 19 #REF!.
  const REF_RE = new RegExp(`(?:(${SHEET_SRC})(?::(${SHEET_SRC}))?!)?(?:${CELL_SRC}(?::${CELL_SRC})?` +
    '|(\\$?)([A-Za-z]{1,3}):(\\$?)([A-Za-z]{1,3})|(\\$?)([0-9]{1,7}):(\\$?)([0-9]{1,7})|(#[Rr][Ee][Ff]!))', 'y');
  const NAME_RE = /[A-Za-z_\\\u00A1-\uFFFF][A-Za-z0-9_.?\\\u00A1-\uFFFF]*/y;
  const QUOTED_RE = /'(?:[^']|'')*'/y;
  const NUM_RE = /(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?/y;
  const WS_RE = /[ \t\r\n]+/y;
  const BARE_SHEET_RE = /^[A-Za-z_\u00A1-\uFFFF][A-Za-z0-9_.\u00A1-\uFFFF]*$/;
  const VALUE_TOKENS = new Set(['num', 'str', 'ref', 'name', 'bool', 'err', ')']);
  const isLetter = (ch) => ch !== undefined && /[A-Za-z]/.test(ch);
  const isDigit = (ch) => ch !== undefined && ch >= '0' && ch <= '9';
  const isWs = (ch) => ch === ' ' || ch === '\t' || ch === '\r' || ch === '\n';

  function sticky(re, f, i) {
    re.lastIndex = i;
    return re.exec(f);
  }

  function unquoteSheet(s) {
    return s[0] === "'" ? s.slice(1, -1).replace(/''/g, "'") : s;
  }

  function corner(dollarC, letters, dollarR, digits) {
    return { r: Number(digits) - 1, c: ZQX.colIndex(letters), ca: dollarC === '$', ra: dollarR === '$' };
  }

  const cellInSheet = (p) => p.c < ZQX.MAXC && p.r >= 0 && p.r < ZQX.MAXR;

  // A reference starting at i, or null when the text there is not one (see tokenize).
  function matchRef(f, i, prevTok) {
    if (prevTok && VALUE_TOKENS.has(prevTok.t)) return null;
    const m = sticky(REF_RE, f, i);
    if (!m) return null;
    const end = i + m[0].length;
    const after = f[end];
    const sheet = m[1] === undefined ? null : unquoteSheet(m[1]);
    const sheet2 = m[2] === undefined ? null : unquoteSheet(m[2]);
    let ref;
    if (m[19] !== undefined) {
      if (sheet === null) return null;
      return { end, ref: { sheet, sheet2, kind: 'bad', a: null, b: null } };
    }
    if (m[4] !== undefined) {
      const a = corner(m[3], m[4], m[5], m[6]);
      if (m[10] === undefined) {
        if (sheet === null) {
          let j = end;
          while (isWs(f[j])) j++;
          if (f[j] === '(') return null;
          if (after === '.' || after === '?' || after === '\\') return null;
        }
        if (!cellInSheet(a)) return null;
        ref = { sheet, sheet2, kind: 'cell', a, b: null };
      } else {
        const b = corner(m[7], m[8], m[9], m[10]);
        if (!cellInSheet(a) || !cellInSheet(b)) return null;
        ref = { sheet, sheet2, kind: 'range', a, b };
      }
    } else if (m[12] !== undefined) {
      const c1 = ZQX.colIndex(m[12]), c2 = ZQX.colIndex(m[14]);
      if (c1 >= ZQX.MAXC || c2 >= ZQX.MAXC) return null;
      ref = { sheet, sheet2, kind: 'cols',
        a: { r: 0, c: c1, ca: m[11] === '$', ra: true },
        b: { r: ZQX.MAXR - 1, c: c2, ca: m[13] === '$', ra: true } };
    } else {
      const r1 = Number(m[16]) - 1, r2 = Number(m[18]) - 1;
      if (r1 < 0 || r2 < 0 || r1 >= ZQX.MAXR || r2 >= ZQX.MAXR) return null;
      if (sheet === null && (after === '.' || after === 'e' || after === 'E')) return null;
      ref = { sheet, sheet2, kind: 'rows',
        a: { r: r1, c: 0, ra: m[15] === '$', ca: true },
        b: { r: r2, c: ZQX.MAXC - 1, ra: m[17] === '$', ca: true } };
    }
    if (isLetter(after) || isDigit(after) || after === '_' || after === '[') return null;
    return { end, ref };
  }

  // Index just past the "]" closing the first "[" at or after i (the end of text when unclosed).
  function bracketEnd(f, i) {
    let depth = 0;
    for (let j = f.indexOf('[', i); j < f.length; j++) {
      if (f[j] === '[') depth++;
      else if (f[j] === ']' && --depth === 0) return j + 1;
    }
    return f.length;
  }

  function funcName(s) {
    return s.toUpperCase().replace(/^(?:_XLFN\._XLWS\.|_XLFN\.|_XLWS\.)/, '');
  }

  function tokenize(f) {
    f = f == null ? '' : String(f);
    const toks = [];
    let prev = null; // last token other than white space
    let i = 0;
    const push = (tok) => {
      toks.push(tok);
      if (tok.t !== 'ws') prev = tok;
      i += tok.s.length;
    };
    while (i < f.length) {
      const ch = f[i];
      let m;
      if (isWs(ch)) {
        push({ t: 'ws', s: sticky(WS_RE, f, i)[0] });
        continue;
      }
      if (ch === '"') {
        let j = i + 1, v = '';
        for (;;) {
          const q = f.indexOf('"', j);
          if (q < 0) { v += f.slice(j); j = f.length; break; }
          v += f.slice(j, q);
          if (f[q + 1] === '"') { v += '"'; j = q + 2; } else { j = q + 1; break; }
        }
        push({ t: 'str', s: f.slice(i, j), v });
        continue;
      }
      if (ch === '#') {
        const up = f.slice(i, i + 14).toUpperCase();
        const e = ERRS.find((x) => up.startsWith(x));
        if (e) {
          push({ t: 'err', s: f.slice(i, i + e.length), v: e });
          continue;
        }
      }
      const r = matchRef(f, i, prev);
      if (r) {
        push({ t: 'ref', s: f.slice(i, r.end), ref: r.ref });
        continue;
      }
      const name = sticky(NAME_RE, f, i);
      if (ch === '[' || (name && f[i + name[0].length] === '[')) {
        push({ t: 'struct', s: f.slice(i, bracketEnd(f, i)) });
        continue;
      }
      if (!(prev === toks[toks.length - 1] && prev && prev.t === 'ref' && isDigit(ch)) &&
          (m = sticky(NUM_RE, f, i))) {
        push({ t: 'num', s: m[0], v: Number(m[0]) });
        continue;
      }
      if (name) {
        const s = name[0];
        let j = i + s.length;
        while (isWs(f[j])) j++;
        if (f[j] === '(') push({ t: 'func', s, v: funcName(s) });
        else if (/^(?:TRUE|FALSE)$/i.test(s)) push({ t: 'bool', s, v: s.toUpperCase() === 'TRUE' });
        else {
          const scoped = f[i + s.length] === '!' && sticky(NAME_RE, f, i + s.length + 1);
          const text = scoped ? s + '!' + scoped[0] : s;
          push({ t: 'name', s: text, v: text });
        }
        continue;
      }
      if (ch === "'" && (m = sticky(QUOTED_RE, f, i)) && f[i + m[0].length] === '!') {
        const scoped = sticky(NAME_RE, f, i + m[0].length + 1);
        if (scoped) {
          const text = m[0] + '!' + scoped[0];
          push({ t: 'name', s: text, v: text });
          continue;
        }
      }
      const two = f.slice(i, i + 2);
      if (two === '<=' || two === '>=' || two === '<>') push({ t: 'op', s: two });
      else if ('+-*/^&=<>%:@!'.includes(ch)) push({ t: 'op', s: ch });
      else if ('(),;{}'.includes(ch)) push({ t: ch, s: ch });
      else push({ t: 'bad', s: ch });
    }
    return toks;
  }

  // ---- writing references ----
  function quoteSheet(name) {
    name = String(name);
    const bare = BARE_SHEET_RE.test(name) && !/^[A-Za-z]{1,3}[0-9]+$/.test(name) &&
      !/^R[0-9]*C[0-9]*$/i.test(name) && !/^(?:TRUE|FALSE)$/i.test(name);
    return bare ? name : "'" + name.replace(/'/g, "''") + "'";
  }

  function sheetPrefix(ref) {
    if (ref.sheet == null) return '';
    return quoteSheet(ref.sheet) + (ref.sheet2 != null ? ':' + quoteSheet(ref.sheet2) : '') + '!';
  }

  const cellText = (p) => (p.ca ? '$' : '') + ZQX.colName(p.c) + (p.ra ? '$' : '') + (p.r + 1);

  function refText(ref) {
    const pre = sheetPrefix(ref);
    switch (ref.kind) {
      case 'cell': return pre + cellText(ref.a);
      case 'range': return pre + cellText(ref.a) + ':' + cellText(ref.b);
      case 'cols': return pre + (ref.a.ca ? '$' : '') + ZQX.colName(ref.a.c) + ':' + (ref.b.ca ? '$' : '') + ZQX.colName(ref.b.c);
      case 'rows': return pre + (ref.a.ra ? '$' : '') + (ref.a.r + 1) + ':' + (ref.b.ra ? '$' : '') + (ref.b.r + 1);
      default: return pre + '#REF!';
    }
  }

  // ---- rewriting ----
  const copyCorner = (p) => (p ? { r: p.r, c: p.c, ca: p.ca, ra: p.ra } : null);
  const copyRef = (ref) => ({ sheet: ref.sheet, sheet2: ref.sheet2, kind: ref.kind, a: copyCorner(ref.a), b: copyCorner(ref.b) });
  const sameCorner = (p, q) => (!p && !q) || (p && q && p.r === q.r && p.c === q.c && !p.ca === !q.ca && !p.ra === !q.ra);
  const sameRef = (x, y) => x.sheet === y.sheet && (x.sheet2 ?? null) === (y.sheet2 ?? null) && x.kind === y.kind &&
    sameCorner(x.a, y.a) && sameCorner(x.b, y.b);

  // fn gets a copy of each reference record: it returns a changed record, null for "#REF!",
  // or nothing to keep the reference as written.
  function rewrite(f, fn) {
    const toks = tokenize(f);
    let changed = false;
    for (const tok of toks) {
      if (tok.t !== 'ref' || tok.ref.kind === 'bad') continue;
      const res = fn(copyRef(tok.ref));
      if (res === undefined || (res !== null && sameRef(res, tok.ref))) continue;
      tok.s = res === null ? (tok.ref.sheet != null ? quoteSheet(tok.ref.sheet) + '!' : '') + '#REF!' : refText(res);
      changed = true;
    }
    return changed ? toks.map((t) => t.s).join('') : f;
  }

  function moveFormula(f, dr, dc) {
    if (!dr && !dc) return f;
    return rewrite(f, (ref) => {
      for (const p of [ref.a, ref.b]) {
        if (!p) continue;
        if (ref.kind !== 'cols' && !p.ra) p.r += dr;
        if (ref.kind !== 'rows' && !p.ca) p.c += dc;
        if (p.r < 0 || p.r >= ZQX.MAXR || p.c < 0 || p.c >= ZQX.MAXC) return null;
      }
      return ref;
    });
  }

  const sameSheet = (x, y) => x != null && y != null && String(x).toLowerCase() === String(y).toLowerCase();

  // New [lo, hi] of a span after rows/columns change, null when it vanishes, undefined when untouched.
  function shiftSpan(lo, hi, at, n, max, single) {
    if (n > 0) {
      const nlo = lo >= at ? lo + n : lo;
      if (nlo > max - 1) return null;
      if (single) return [nlo, nlo];
      return [nlo, hi >= at ? Math.min(hi + n, max - 1) : hi];
    }
    const d = -n, end = at + d;
    if (lo >= at && hi < end) return null;
    const nlo = lo >= end ? lo - d : lo >= at ? at : lo;
    const nhi = hi >= end ? hi - d : hi >= at ? at - 1 : hi;
    return nlo === lo && nhi === hi ? undefined : [nlo, nhi];
  }

  function shiftFormula(f, own, sheet, axis, at, n) {
    if (!n) return f;
    const k = axis === 'r' ? 'r' : 'c';
    const max = k === 'r' ? ZQX.MAXR : ZQX.MAXC;
    return rewrite(f, (ref) => {
      if (ref.sheet2 != null || !sameSheet(ref.sheet == null ? own : ref.sheet, sheet)) return undefined;
      if ((k === 'r' && ref.kind === 'cols') || (k === 'c' && ref.kind === 'rows')) return undefined;
      const single = ref.kind === 'cell';
      const x = ref.a[k], y = single ? x : ref.b[k];
      const span = shiftSpan(Math.min(x, y), Math.max(x, y), at, n, max, single);
      if (span === undefined || span === null) return span;
      ref.a[k] = x <= y ? span[0] : span[1];
      if (!single) ref.b[k] = x <= y ? span[1] : span[0];
      return ref;
    });
  }

  function renameSheetIn(f, from, to) {
    const out = rewrite(f, (ref) => {
      const a = sameSheet(ref.sheet, from), b = sameSheet(ref.sheet2, from);
      if (!a && !b) return undefined;
      if (a) ref.sheet = to;
      if (b) ref.sheet2 = to;
      return ref;
    });
    // Names scoped to a sheet (Data!Total, 'My data'!Total) carry the sheet name too.
    const toks = tokenize(out);
    let changed = false;
    for (const tok of toks) {
      if (tok.t !== 'name') continue;
      const m = /^('(?:[^']|'')*'|[^!']+)!/.exec(tok.s);
      if (!m || !sameSheet(unquoteSheet(m[1]), from)) continue;
      tok.s = quoteSheet(to) + tok.s.slice(m[1].length);
      changed = true;
    }
    return changed ? toks.map((t) => t.s).join('') : out;
  }

  function dropSheetIn(f, name) {
    return rewrite(f, (ref) => {
      if (!sameSheet(ref.sheet, name) && !sameSheet(ref.sheet2, name)) return undefined;
      return { sheet: name, sheet2: null, kind: 'bad', a: null, b: null };
    });
  }

  // ---- SpreadsheetML function names ----
  function toFile(f) {
    const toks = tokenize(f);
    let changed = false;
    for (const tok of toks) {
      if (tok.t === 'func' && NEWFN.has(tok.v) && !/^_xlfn\./i.test(tok.s)) {
        tok.s = '_xlfn.' + tok.s;
        changed = true;
      }
    }
    return changed ? toks.map((t) => t.s).join('') : f;
  }

  // String constants are left alone: only the formula's own words lose their prefixes.
  function fromFile(f) {
    if (f == null || !/_xl(?:fn|ws)\./i.test(f)) return f;
    const toks = tokenize(f);
    for (const tok of toks) {
      if (tok.t !== 'str') tok.s = tok.s.replace(/_xlfn\._xlws\.|_xlfn\.|_xlws\./gi, '');
    }
    return toks.map((t) => t.s).join('');
  }

  Object.assign(ZQX, {
    ERRS, NEWFN, tokenize, refText, quoteSheet, rewrite, moveFormula, shiftFormula,
    renameSheetIn, dropSheetIn, toFile, fromFile,
  });
})();
