'use strict';
// The corpus of real workbooks: which files there are, and the formula cells whose value after our
// recalculation differs from the value the file had cached. Shared by corpus.test.js and, run as
// `node tests/node/xlsx/corpus.js`, prints the differences as rows for corpus-mismatches.tsv.
const fs = require('node:fs');
const path = require('node:path');
const { Z, CORPUS } = require('./setup.js');

const WORKBOOK = /\.(xlsx|xlsm)$/i;
const TEXT = /\.(csv|tsv)$/i;

function corpusFiles(dir, re) {
  const full = path.join(CORPUS, dir);
  return fs.readdirSync(full).filter((f) => re.test(f)).sort().map((f) => path.join(dir, f));
}

// Numbers agree to 1e-9 relative; errors by their text; an empty text and an empty cell agree.
function sameValue(a, b) {
  if (a === b) return true;
  if (typeof a === 'number' && typeof b === 'number') return Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(a), Math.abs(b));
  if (a && b && typeof a === 'object' && typeof b === 'object') return a.e === b.e;
  return (a === null || a === '') && (b === null || b === '');
}

const show = (v) => (v === null || v === undefined ? '(empty)' : typeof v === 'object' ? v.e : JSON.stringify(v));

// [{file, cell: "Sheet!A1", formula, cached, ours}] for one workbook file.
async function mismatches(rel) {
  const book = await Z.importXlsx(fs.readFileSync(path.join(CORPUS, rel)), { recalc: false });
  const cached = [];
  book.sheets.forEach((sh, s) => {
    for (const [k, cell] of sh.cells) if (cell.f !== undefined || cell.sp !== undefined) cached.push([s, k, cell.v]);
  });
  book.recalc();
  const out = [];
  for (const [s, k, v] of cached) {
    const sh = book.sheets[s];
    const cell = sh.cells.get(k);
    const now = cell ? cell.v : null;
    if (sameValue(v, now)) continue;
    const anchor = cell && cell.f === undefined && cell.sp !== undefined ? sh.cells.get(cell.sp) : cell;
    out.push({ file: path.basename(rel), cell: sh.name + '!' + Z.addr(Z.keyR(k), Z.keyC(k)), formula: anchor && anchor.f !== undefined ? anchor.f : '',
      cached: show(v), ours: show(now) });
  }
  return out;
}

// The committed list: file and cell → reason code.
function listed() {
  const text = fs.readFileSync(path.join(__dirname, 'corpus-mismatches.tsv'), 'utf8');
  const map = new Map();
  for (const line of text.split('\n')) {
    if (!line.trim() || line.startsWith('#')) continue;
    const [file, cell, reason] = line.split('\t');
    if (file === 'file') continue;
    map.set(file + '\t' + cell, reason);
  }
  return map;
}

module.exports = { corpusFiles, mismatches, listed, sameValue, WORKBOOK, TEXT };

if (require.main === module) {
  (async () => {
    for (const rel of corpusFiles('xlsx', WORKBOOK)) {
      let list;
      try {
        list = await mismatches(rel);
      } catch (e) {
        continue;
      }
      for (const m of list) console.log([m.file, m.cell, '?', m.formula, m.cached, m.ours].join('\t'));
    }
  })();
}
