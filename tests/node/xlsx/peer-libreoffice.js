'use strict';
// Round trip through LibreOffice Calc: a corpus workbook is opened here, one cell is edited, the workbook
// is saved into its package, and LibreOffice (headless) opens that file and saves it again as .xlsx.
// Reading LibreOffice's file back (its values, worked out by LibreOffice on opening) must give the same
// values, formulas, merges and number formats as our workbook.
//   node tests/node/xlsx/peer-libreoffice.js            prints the differences for every case
// libreoffice.test.js runs the same check when soffice is installed.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Z, corpusFile } = require('./setup.js');
const { sameValue } = require('./corpus.js');

const { SOFFICE, sofficePresent } = require('../soffice.js');

// The workbooks and the one edit made to each: [file, sheet index, address, typed text].
const CASES = [
  ['xlsx/poi_shared_formulas.xlsx', 0, 'B2', 'Edited here'],
  ['xlsx/poi_simple-monthly-budget.xlsx', 0, 'C5', '4321'],
  ['xlsx/poi_CVLKRA-KYC_30_sheets.xlsx', 0, 'A1', '=1+1'],
  ['xlsx/poi_55906_multisheet_3d_refs.xlsx', 0, 'A1', '7'],
  [null, 0, 'D1', '=SUM(B2:B4)'],
];

// A workbook made here, written as a new package.
function madeHere() {
  const book = Z.importCSV('Item,Amount,Share\nRent,1200,=B2/SUM(B$2:B$4)\nFood,450.5,=B3/SUM(B$2:B$4)\nTravel,99,=B4/SUM(B$2:B$4)\n', 'Budget');
  book.op(() => {
    book.format(0, [{ r1: 1, c1: 2, r2: 3, c2: 2 }], { nf: '0.0%' });
    book.format(0, [{ r1: 1, c1: 1, r2: 3, c2: 1 }], { nf: '#,##0.00' });
    book.format(0, [{ r1: 0, c1: 0, r2: 0, c2: 2 }], { b: true });
    book.merge(0, { r1: 5, c1: 0, r2: 6, c2: 2 });
    book.input(0, 5, 0, 'Notes');
  });
  return book;
}

// Number format codes as both programs may spell them.
const fmt = (nf) => String(nf || 'General').toLowerCase().replace(/\\(.)/g, '$1').replace(/"/g, '').replace(/;@$/, '');
// A single-cell area written as a range (A1:A1) is the cell.
const formula = (f) => (f == null ? null : ZQ(f).replace(/\s+/g, '').toUpperCase().replace(/(\$?[A-Z]{1,3}\$?\d+):\1(?![\d$])/g, '$1'));
const ZQ = (f) => Z.fromFile(String(f));

function convert(file, outDir, profile) {
  execFileSync(SOFFICE, ['--headless', '--norestore', '-env:UserInstallation=file://' + profile, '--convert-to', 'xlsx:Calc MS Excel 2007 XML',
    '--outdir', outDir, file], { stdio: 'ignore', timeout: 180000 });
  const out = path.join(outDir, path.basename(file));
  if (!fs.existsSync(out)) throw new Error('LibreOffice wrote nothing for ' + file);
  return fs.readFileSync(out);
}

// Differences between our workbook and the one LibreOffice read from our file, as sentences.
function compare(ours, theirs) {
  const out = [];
  ours.sheets.forEach((sh, s) => {
    if (sh.kind === 'other') return;
    const other = theirs.sheets.find((x) => x.name === sh.name);
    if (!other) return out.push('sheet ' + sh.name + ' is missing');
    const where = (k) => sh.name + '!' + Z.addr(Z.keyR(k), Z.keyC(k));
    for (const [k, cell] of sh.cells) {
      const o = other.cells.get(k) || { v: null };
      const v = cell.v === null || cell.v === undefined ? null : cell.v;
      if (!sameValue(v, o.v === undefined ? null : o.v)) out.push(where(k) + ' value ' + JSON.stringify(v) + ' became ' + JSON.stringify(o.v));
      if (cell.f !== undefined && cell.sp === undefined && formula(cell.f) !== formula(o.f)) out.push(where(k) + ' formula ' + cell.f + ' became ' + o.f);
      if (v !== null && typeof v === 'number') {
        const a = fmt(ours.styles[cell.s || 0].nf), b = fmt(theirs.styles[o.s || 0].nf);
        if (a !== b) out.push(where(k) + ' number format ' + a + ' became ' + b);
      }
    }
    const key = (m) => Z.rangeStr(m);
    const a = sh.merges.map(key).sort(), b = other.merges.map(key).sort();
    if (a.join() !== b.join()) out.push(sh.name + ' merges differ: ' + a.filter((x) => !b.includes(x)).concat(b.filter((x) => !a.includes(x))).slice(0, 5).join(' '));
  });
  return out;
}

async function roundTrip([rel, s, address, text]) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-lo-'));
  try {
    const source = rel ? corpusFile(rel) : null;
    const book = rel ? await Z.importXlsx(source) : madeHere();
    const p = Z.parseAddr(address);
    book.op(() => book.input(s, p.r, p.c, text));
    const blob = await Z.exportXlsx(book, source);
    const mine = path.join(dir, 'in', rel ? path.basename(rel) : 'made-here.xlsx');
    fs.mkdirSync(path.dirname(mine));
    fs.writeFileSync(mine, Buffer.from(await blob.arrayBuffer()));
    const back = convert(mine, path.join(dir, 'out'), path.join(dir, 'profile'));
    const theirs = await Z.importXlsx(back, { recalc: false });
    return { rel: rel || 'a workbook made here', edited: theirs.sheets[s].cells.get(Z.key(p.r, p.c)), differences: compare(book, theirs) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { CASES, roundTrip, sofficePresent };

if (require.main === module) {
  (async () => {
    if (!sofficePresent()) {
      console.log('soffice is not installed: nothing to compare with');
      return;
    }
    for (const c of CASES) {
      const r = await roundTrip(c);
      console.log(r.rel + ': ' + r.differences.length + ' differences; edited cell reads ' + JSON.stringify(r.edited && r.edited.v));
      for (const d of r.differences.slice(0, 20)) console.log('  ' + d);
    }
  })();
}
