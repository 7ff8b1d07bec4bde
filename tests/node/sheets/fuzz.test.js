'use strict';
// Random and malformed format codes, values and typed texts must never throw and must always give
// results of the documented shape. The generator is seeded, so a failure repeats; the failing input
// is in the assertion message.
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('../load-scripts.js');

loadScripts('sheets/js/core.js', 'sheets/js/numfmt.js', 'sheets/js/input.js');
const Z = globalThis.ZQX;

function mulberry32(seed) {
  return function next() {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const FORMAT_PIECES = ['0', '#', '?', '.', ',', '%', 'E+', 'E-', 'e', '/', '@', ';', '"', '\\', '_', '*', '[', ']',
  '[Red]', '[Color12]', '[<=100]', '[>-1]', '[=0]', '[h]', '[mm]', '[ss]', '[$€-407]', '[$-409]', 'General', 'AM/PM',
  'A/P', 'am/pm', 'y', 'yy', 'yyyy', 'm', 'mm', 'mmm', 'mmmmm', 'd', 'dddd', 'h', 'hh', 's', 'ss', '.000', 'b', 'q',
  ' ', '-', '(', ')', '$', '₹', ':', '?/?', '# ??/??', '/8', '/100', 'x', '0.0E+00', '#,##0', ',,', '\u0000', '\uD800'];

const VALUES = [0, -0, 1, -1, 0.5, -0.5, 1.005, 1e-320, -1e-320, 1e308, -1e308, 1e21, 123456789.123, 0.99999999999,
  -0.99999999999, 2958465.99999, 60, 59.5, -36522, 1e15 + 0.5, Number.MAX_SAFE_INTEGER, Number.EPSILON, NaN, Infinity,
  -Infinity, '', 'text', '12', '-5', true, false, null, undefined, { e: '#N/A' }];

const INPUT_PIECES = ['1', '0', '9', '12', '2026', '1900', '.', ',', '-', '+', '/', ':', ' ', '%', '(', ')', '$', '₹', '€',
  'e', 'E', 'am', 'pm', 'Jan', 'Sept', 'March', 'TRUE', '#N/A', '=', "'", '\t', '\n', '\u00a0', 'x', '31', '29', '99'];

function pick(rand, list) {
  return list[Math.floor(rand() * list.length)];
}

function randomText(rand, pieces, maxLen) {
  let s = '';
  const n = Math.floor(rand() * maxLen);
  for (let i = 0; i < n; i++) {
    s += rand() < 0.85 ? pick(rand, pieces) : String.fromCharCode(Math.floor(rand() * 0x3000));
  }
  return s;
}

function randomNumber(rand) {
  const r = rand();
  if (r < 0.4) return pick(rand, VALUES);
  if (r < 0.7) return (rand() - 0.5) * 10 ** Math.floor(rand() * 30 - 10);
  return Math.floor(rand() * 3e6) + rand();
}

test('random format codes and values never throw and give text with a colour or null', () => {
  const rand = mulberry32(20260315);
  for (let i = 0; i < 4000; i++) {
    const code = randomText(rand, FORMAT_PIECES, 12);
    for (let j = 0; j < 5; j++) {
      const v = randomNumber(rand);
      const d1904 = rand() < 0.2;
      const width = rand() < 0.2 ? Math.floor(rand() * 14) : undefined;
      let r;
      try {
        r = Z.format(v, code, d1904, width);
      } catch (err) {
        assert.fail(`format(${String(v)}, ${JSON.stringify(code)}) threw ${err.message}`);
      }
      assert.strictEqual(typeof r.t, 'string', JSON.stringify(code));
      assert.ok(r.color === null || /^#[0-9A-F]{6}$/.test(r.color), JSON.stringify(code));
      assert.ok(!/NaN|undefined/.test(r.t) || /NaN|undefined/.test(code + String(v)), `${v} ${JSON.stringify(code)} → ${r.t}`);
    }
    assert.doesNotThrow(() => [Z.isDateFormat(code), Z.isPercentFormat(code), Z.isTextFormat(code)], JSON.stringify(code));
  }
});

test('random typed text never throws and gives a typed input record', () => {
  const rand = mulberry32(42);
  for (let i = 0; i < 20000; i++) {
    const s = randomText(rand, INPUT_PIECES, 8);
    let r;
    try {
      r = Z.parseInput(s, rand() < 0.2);
    } catch (err) {
      assert.fail(`parseInput(${JSON.stringify(s)}) threw ${err.message}`);
    }
    const ok = r.f !== undefined ? typeof r.f === 'string'
      : r.text ? typeof r.v === 'string'
      : r.v === null || ['number', 'string', 'boolean'].includes(typeof r.v) || typeof r.v.e === 'string';
    assert.ok(ok, `${JSON.stringify(s)} → ${JSON.stringify(r)}`);
    if (typeof r.v === 'number') assert.ok(Number.isFinite(r.v), JSON.stringify(s));
    const text = Z.editText(r.f !== undefined ? r : { v: r.v }, r.nf || null, false);
    assert.strictEqual(typeof text, 'string', JSON.stringify(s));
  }
});

test('random and malformed addresses and ranges give records in bounds or null', () => {
  const rand = mulberry32(7);
  const pieces = ['A', 'Z', 'XFD', 'XFE', 'a', '$', ':', '0', '1', '9', '1048576', '1048577', '', ' ', '-'];
  for (let i = 0; i < 20000; i++) {
    const s = randomText(rand, pieces, 6);
    const a = Z.parseAddr(s);
    if (a) assert.ok(a.r >= 0 && a.r < Z.MAXR && a.c >= 0 && a.c < Z.MAXC, s);
    const g = Z.parseRange(s);
    if (g) {
      assert.ok(g.r1 >= 0 && g.r1 <= g.r2 && g.r2 < Z.MAXR && g.c1 >= 0 && g.c1 <= g.c2 && g.c2 < Z.MAXC, s);
      assert.deepStrictEqual(Z.parseRange(Z.rangeStr(g)), g, s);
    }
  }
});
