'use strict';
// Recalculation side by side with HyperFormula (installed here only: `npm install` in bench/), in one
// node process. Each scenario builds a workbook from the same rows of values and "=" formulas and
// works every formula out; (d) then changes the head of a long chain. Prints the median of several
// runs for each engine and the ratio ours / peer (below 1.0: we are faster).
// Run: node bench/recalc.js [runs]
const path = require('node:path');
const { loadScripts } = require('../tests/node/load-scripts.js');
const { HyperFormula } = require(path.join(__dirname, 'node_modules/hyperformula'));

const FN_SCRIPTS = ['fn-base', 'fn-math', 'fn-stats', 'fn-text', 'fn-date', 'fn-logic-info', 'fn-lookup',
  'fn-array', 'fn-finance', 'fn-help'];
const Z = loadScripts(...['core', 'numfmt', 'input', 'formula', 'parse', 'eval', 'evalhelp', ...FN_SCRIPTS, 'book',
  'bookjson', 'deps', 'recalc', 'undo'].map((n) => `sheets/js/${n}.js`)).ZQX;

const RUNS = Number(process.argv[2]) || 5;
const PEER_OPTIONS = { licenseKey: 'gpl-v3', maxRows: Z.MAXR, maxColumns: Z.MAXC };

// ---- scenarios: rows of cell contents ----

function chained() {
  const rows = [];
  for (let i = 1; i <= 10000; i++) rows.push([i, `=A${i}*2`, `=B${i}+A${i}`, `=C${i}/3-B${i}`]);
  return rows;
}

function prefixSums() {
  const rows = [];
  for (let i = 1; i <= 5000; i++) rows.push([i, `=SUM($A$1:A${i})`]);
  return rows;
}

function concatenations() {
  const rows = [];
  for (let i = 1; i <= 10000; i++) {
    const t = ('text ' + i + ' ').padEnd(30, 'abcdefghijklmnopqrstuvwxyz');
    rows.push([t, t.split('').reverse().join(''), `=CONCATENATE(A${i},"|",B${i})`]);
  }
  return rows;
}

function chain() {
  const rows = [[1]];
  for (let i = 2; i <= 100001; i++) rows.push([`=A${i - 1}+1`]);
  return rows;
}

// ---- the two engines ----

function ourBuild(rows) {
  const book = Z.Book.blank();
  const sh = book.sheets[0];
  rows.forEach((row, r) => row.forEach((v, c) => {
    const cell = typeof v === 'string' && v[0] === '=' ? { f: v.slice(1), v: null } : { v };
    sh.cells.set(r * Z.MAXC + c, cell);
  }));
  sh.changed();
  book.recalc();
  return book;
}

const ours = {
  build: ourBuild,
  value: (book, r, c) => book.value(0, r, c),
  edit: (book, r, c, v) => book.op(() => book.putCell(0, r, c, { v })),
};

const peer = {
  build: (rows) => HyperFormula.buildFromArray(rows, PEER_OPTIONS),
  value: (hf, r, c) => hf.getCellValue({ sheet: 0, row: r, col: c }),
  edit: (hf, r, c, v) => hf.setCellContents({ sheet: 0, row: r, col: c }, [[v]]),
};

function ms(fn) {
  const t = process.hrtime.bigint();
  const out = fn();
  return [Number(process.hrtime.bigint() - t) / 1e6, out];
}

const median = (list) => list.slice().sort((a, b) => a - b)[list.length >> 1];

// One scenario: times of building (and of the edit, when given) for each engine, checked against each other.
function measure(name, make, check, edit) {
  const rows = make();
  const times = { ours: { build: [], edit: [] }, peer: { build: [], edit: [] } };
  for (let i = 0; i < RUNS; i++) {
    for (const [label, eng] of [['ours', ours], ['peer', peer]]) {
      const [tb, w] = ms(() => eng.build(rows));
      times[label].build.push(tb);
      if (edit) {
        const [te] = ms(() => eng.edit(w, edit.r, edit.c, edit.v));
        times[label].edit.push(te);
      }
      const got = eng.value(w, check.r, check.c);
      const want = edit ? check.after : check.want;
      if (typeof want === 'number' ? Math.abs(got - want) > 1e-6 * Math.abs(want) : got !== want) {
        throw new Error(`${name}: ${label} gives ${got} at ${Z.addr(check.r, check.c)}, expected ${want}`);
      }
      if (label === 'peer') w.destroy();
    }
  }
  const line = (what, a, b) => console.log(`${(name + ' ' + what).padEnd(44)} ours ${a.toFixed(1).padStart(8)} ms  ` +
    `peer ${b.toFixed(1).padStart(8)} ms  ratio ${(a / b).toFixed(2)}`);
  const ob = median(times.ours.build), pb = median(times.peer.build);
  line(edit ? 'build' : '', ob, pb);
  if (edit) {
    const oe = median(times.ours.edit), pe = median(times.peer.edit);
    line('edit', oe, pe);
    line('build + edit', ob + oe, pb + pe);
  }
}

const text30 = (i) => ('text ' + i + ' ').padEnd(30, 'abcdefghijklmnopqrstuvwxyz');
measure('(a) 10,000 rows x 3 chained formulas', chained, { r: 9999, c: 3, want: 10000 - 20000 });
measure('(b) 5,000 prefix sums', prefixSums, { r: 4999, c: 1, want: 5000 * 5001 / 2 });
measure('(c) 10,000 CONCATENATE', concatenations,
  { r: 9999, c: 2, want: text30(10000) + '|' + text30(10000).split('').reverse().join('') });
measure('(d) 100,000-formula chain', chain, { r: 100000, c: 0, want: 100001, after: 100005 }, { r: 0, c: 0, v: 5 });

// ---- memory: what a stored cell costs in a workbook of 1,000,000 cells ----

require('node:v8').setFlagsFromString('--expose-gc');
const collect = require('node:vm').runInNewContext('gc');
const heapUsed = () => {
  collect();
  collect();
  return process.memoryUsage().heapUsed;
};

// 100,000 rows of 10 cells: six numbers, a date, two texts from a list of 1,000 (as a file's shared
// strings give them) and a formula; recalculated, so its dependency graph is counted too.
function millionCells() {
  const texts = Array.from({ length: 1000 }, (x, i) => 'Customer ' + i);
  const book = Z.Book.blank();
  const sh = book.sheets[0];
  for (let r = 0; r < 100000; r++) {
    const base = r * Z.MAXC;
    for (let c = 0; c < 6; c++) sh.cells.set(base + c, { v: (r * 7 + c * 13) % 1000 / 8 });
    sh.cells.set(base + 6, { v: 44927 + (r % 730), s: 1 });
    sh.cells.set(base + 7, { v: texts[r % 1000] });
    sh.cells.set(base + 8, { v: texts[(r * 7) % 1000] });
    sh.cells.set(base + 9, { f: `A${r + 1}*B${r + 1}`, v: null });
  }
  sh.changed();
  book.recalc();
  return book;
}

const before = heapUsed();
const big = millionCells();
const bytes = heapUsed() - before;
const stored = big.sheets[0].cells.size;
console.log(`memory: ${stored.toLocaleString('en')} cells (10 % formulas) take ${(bytes / 1048576).toFixed(0)} MB of heap, ` +
  `${(bytes / stored).toFixed(0)} bytes per stored cell (goal: under 100)`);
