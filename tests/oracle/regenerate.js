#!/usr/bin/env node
'use strict';
// Recomputes tests/oracle/expected.json with LibreOffice Calc as an outside reference:
// writes every case's formula into a flat ODF spreadsheet, lets a headless soffice recalculate it
// and export the first sheet as CSV, and stores what it computed per case key.
// Needs `soffice` on the PATH (Debian: apt-get install libreoffice-calc). CI only reads the result.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { loadCases } = require('./cases.js');

const OUT = path.join(__dirname, 'expected.json');

const xml = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// Functions the reference's file format knows under another name. CEILING and FLOOR are there under
// their own names too, but with other argument rules; the COM.MICROSOFT. names take the usual ones.
const PEER_NAMES = { FORMULATEXT: 'FORMULA' };
for (const n of ('CEILING FLOOR AGGREGATE CEILING.MATH CEILING.PRECISE CONCAT FLOOR.MATH FLOOR.PRECISE ' +
  'FORECAST.LINEAR IFS ISO.CEILING MAXIFS MINIFS MODE.SNGL PERCENTILE.EXC PERCENTILE.INC QUARTILE.EXC ' +
  'QUARTILE.INC RANK.AVG RANK.EQ STDEV.P STDEV.S SWITCH TEXTJOIN VAR.P VAR.S').split(' ')) {
  PEER_NAMES[n] = 'COM.MICROSOFT.' + n;
}

// Spreadsheet formula text (comma separators, A1 references, {1,2;3,4} arrays) → OpenFormula.
function toOpenFormula(f) {
  // Rename called functions, leaving text literals alone.
  f = f.replace(/("(?:[^"]|"")*")|([A-Za-z][A-Za-z0-9.]*)(?=\()/g,
    (m, q, name) => q || PEER_NAMES[name.toUpperCase()] || name);
  let out = '';
  let braces = 0;
  for (let i = 0; i < f.length; i++) {
    const ch = f[i];
    if (ch === '"') {
      const end = f.indexOf('"', i + 1);
      let j = end;
      while (j >= 0 && f[j + 1] === '"') j = f.indexOf('"', j + 2);
      const stop = j < 0 ? f.length : j + 1;
      out += f.slice(i, stop);
      i = stop - 1;
      continue;
    }
    const ref = /^\$?[A-Z]{1,3}\$?\d+(?::\$?[A-Z]{1,3}\$?\d+)?(?![A-Za-z0-9_(])/.exec(f.slice(i));
    if (ref && !/[A-Za-z0-9_.]/.test(f[i - 1] || '')) {
      out += '[.' + ref[0].replace(':', ':.') + ']';
      i += ref[0].length - 1;
      continue;
    }
    if (ch === '{') braces++;
    if (ch === '}') braces--;
    if (ch === ',') out += ';';
    else if (ch === ';' && braces > 0) out += '|';
    else out += ch;
  }
  return 'of:' + out;
}

function cellXml(v) {
  if (typeof v === 'string' && v[0] === '=') return `<table:table-cell table:formula="${xml(toOpenFormula(v))}"/>`;
  if (typeof v === 'number') return `<table:table-cell office:value-type="float" office:value="${v}"/>`;
  if (typeof v === 'boolean') {
    return `<table:table-cell office:value-type="boolean" office:boolean-value="${v}"/>`;
  }
  return `<table:table-cell office:value-type="string"><text:p>${xml(v)}</text:p></table:table-cell>`;
}

// One sheet per case that brings its own input cells; the formula sits at `at` (default A1) there.
function caseSheet(c, n) {
  const grid = new Map();
  const put = (a, v) => {
    const m = /^([A-Z]+)(\d+)$/.exec(a);
    if (!m) throw new Error('oracle: bad cell address ' + a);
    let col = 0;
    for (const ch of m[1]) col = col * 26 + ch.charCodeAt(0) - 64;
    grid.set((Number(m[2]) - 1) * 100000 + col - 1, v);
  };
  for (const [a, v] of Object.entries(c.cells)) put(a, v);
  put(c.at || 'A1', c.formula);
  const rows = [];
  const keys = [...grid.keys()].sort((a, b) => a - b);
  const maxRow = Math.floor(keys[keys.length - 1] / 100000);
  for (let r = 0; r <= maxRow; r++) {
    let cells = '';
    let col = 0;
    for (const k of keys.filter((x) => Math.floor(x / 100000) === r)) {
      const cc = k % 100000;
      if (cc > col) cells += `<table:table-cell table:number-columns-repeated="${cc - col}"/>`;
      cells += cellXml(grid.get(k));
      col = cc + 1;
    }
    rows.push(`<table:table-row>${cells || '<table:table-cell/>'}</table:table-row>`);
  }
  return `<table:table table:name="C${n}">${rows.join('')}</table:table>`;
}

function buildDocument(cases) {
  const extra = [];
  const rows = cases.map((c, i) => {
    const r = i + 1;
    let a;
    if (c.cells) {
      extra.push(caseSheet(c, r));
      a = `of:=[$C${r}.${c.at || 'A1'}]`;
    } else {
      a = toOpenFormula(c.formula);
    }
    const kind = `of:=IF(ISERROR([.A${r}]);"e";IF(ISTEXT([.A${r}]);"s";IF(ISLOGICAL([.A${r}]);"b";"n")))`;
    const number = `of:=IF(ISNUMBER([.A${r}]);N([.A${r}]);"")`;
    return `<table:table-row><table:table-cell table:formula="${xml(a)}"/>` +
      `<table:table-cell table:formula="${xml(kind)}"/><table:table-cell table:formula="${xml(number)}"/></table:table-row>`;
  });
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles><style:default-style style:family="table-cell"><style:text-properties fo:language="en" fo:country="US"/></style:default-style></office:styles>
<office:body><office:spreadsheet>
<table:calculation-settings table:case-sensitive="false" table:search-criteria-must-apply-to-whole-cell="true"
 table:use-regular-expressions="false" table:use-wildcards="true" table:automatic-find-labels="false"/>
<table:table table:name="Cases">${rows.join('\n')}</table:table>${extra.join('')}</office:spreadsheet></office:body></office:document>
`;
}

// RFC 4180 records; the export quotes every text cell, so a quoted field is text.
function parseCsv(text) {
  const rows = [];
  let row = [];
  let i = 0;
  while (i < text.length) {
    let field;
    let quoted = false;
    if (text[i] === '"') {
      quoted = true;
      let j = i + 1;
      field = '';
      for (;;) {
        const q = text.indexOf('"', j);
        if (q < 0) throw new Error('oracle: unterminated CSV field');
        field += text.slice(j, q);
        if (text[q + 1] === '"') {
          field += '"';
          j = q + 2;
        } else {
          i = q + 1;
          break;
        }
      }
    } else {
      let j = i;
      while (j < text.length && text[j] !== ',' && text[j] !== '\n' && text[j] !== '\r') j++;
      field = text.slice(i, j);
      i = j;
    }
    row.push({ v: field, quoted });
    if (text[i] === ',') i++;
    else {
      if (text[i] === '\r') i++;
      if (text[i] === '\n') i++;
      rows.push(row);
      row = [];
    }
  }
  return rows;
}

function main() {
  const cases = loadCases();
  const unique = [];
  const seen = new Set();
  for (const c of cases) if (!seen.has(c.key)) seen.add(c.key) && unique.push(c);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zq-oracle-'));
  const doc = path.join(dir, 'cases.fods');
  fs.writeFileSync(doc, buildDocument(unique));
  const version = execFileSync('soffice', ['--version'], { encoding: 'utf8' }).trim();
  // 44 comma, 34 quote, 76 UTF-8, 1 first line, (no column types), 1033 en-US, quote all text cells
  execFileSync('soffice', ['--headless', '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,true',
    '--outdir', dir, doc], { stdio: 'ignore', env: { ...process.env, HOME: dir } });
  const rows = parseCsv(fs.readFileSync(path.join(dir, 'cases.csv'), 'utf8'));
  if (rows.length !== unique.length) throw new Error(`oracle: ${rows.length} result rows for ${unique.length} cases`);
  const results = {};
  unique.forEach((c, i) => {
    const [shown, kind, number] = rows[i];
    const t = kind.v;
    let v;
    if (t === 'n') v = Number(number.v);
    else if (t === 'b') v = shown.v === 'TRUE';
    else v = shown.v;
    results[c.key] = { t, v };
  });
  const out = { peer: version.split(' ').slice(0, 2).join(' '), locale: 'en-US', results };
  // One result per line keeps reviews of a regenerated file readable.
  const lines = Object.entries(results).map(([k, r]) => '  ' + JSON.stringify(k) + ': ' + JSON.stringify(r));
  const head = `{\n "peer": ${JSON.stringify(out.peer)},\n "locale": ${JSON.stringify(out.locale)},\n "results": {\n`;
  fs.writeFileSync(OUT, head + lines.join(',\n') + '\n }\n}\n');
  fs.rmSync(dir, { recursive: true, force: true });
  console.log(`oracle: ${unique.length} cases computed by ${out.peer} → ${path.relative(process.cwd(), OUT)}`);
}

main();
