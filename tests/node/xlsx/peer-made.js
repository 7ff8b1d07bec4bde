'use strict';
// Workbooks made here, written as new packages and handed to LibreOffice Calc (headless) as a second
// program: what it read is compared with our workbook two ways.
//  - Read: LibreOffice saves each file as flat OpenDocument XML (.fods); the cells it shows (text, error or
//    not, formula or not), the merges, the conditional formats and the charts with their ranges must be ours.
//  - Written back: LibreOffice saves each file as .xlsx again and our reader opens it; cells, styles,
//    sizes, hidden rows and columns, merges, names, filters, rules and charts must be ours. This also runs
//    our reader on a second program's output.
// A sheet's CSV goes the same ways: LibreOffice reads our CSV, and our reader reads LibreOffice's CSV.
// Whatever LibreOffice 7.4 does not hold or reads its own way is listed in LIMITS with the reason.
//   node tests/node/xlsx/peer-made.js        prints every difference, the listed ones marked
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Z } = require('./setup.js');

const { SOFFICE, sofficePresent } = require('../soffice.js');
const X = Z.ooxml;
const g = (a) => Z.parseRange(a);
const put = (b, s, rows, r0 = 0, c0 = 0) => rows.forEach((row, r) => row.forEach((v, c) => v !== null && b.input(s, r0 + r, c0 + c, String(v))));
const chartAt = (row, col) => ({ from: { col, colOff: 0, row, rowOff: 0 }, to: { col: col + 6, colOff: 0, row: row + 14, rowOff: 0 } });

// A theme whose colours differ from the standard ones, so that a theme colour worked out with the wrong
// table shows.
const THEME = ['#FFFFFF', '#101010', '#EEECE1', '#1F497D', '#C0504D', '#9BBB59', '#8064A2', '#4BACC6', '#F79646', '#2C4D75', '#0000FF', '#800080'];

// name → function filling a blank workbook.
const CASES = {
  values(b) {
    put(b, 0, [['He said "hi"'], ['A & B <c> \'q\''], ['line1\nline2'], ['  leading'], ['trailing  '], ['Ünïcödé ✓ 日本 😀'], ['tab\there'],
      ['_x0041_ is not A'], ['1.5E+300'], ['1E-300'], ['-0.000001234'], ['123456789012345'], ['TRUE'], ['FALSE'], ['#N/A'], ['#REF!'],
      ['#DIV/0!'], ['=1/0'], ['=NA()'], ["'007"], ['=A1&"!"'], ['=LEN(A3)'], ['=""'], ['=1=1'], ['=IFERROR(1/0,"none")'],
      ['=CONCAT("a","b")'], ['=TEXTJOIN("-",TRUE,"a","b")'], ['=IFS(1>2,"a",TRUE,"b")'], ['=SUMPRODUCT((A9:A11>0)*1)'],
      ['=INDEX(A1:A12,3)'], ['=MATCH(-0.000001234,A1:A12,0)'], ['=TEXT(45000,"yyyy-mm-dd")'], ['12345678901234567890']]);
  },
  formats(b) {
    put(b, 0, Array.from({ length: 14 }, (x, i) => [String(1234.5678 * (i + 1))]));
    const looks = [{ b: true, i: true, u: true, st: true, sz: 14, color: '#FF0000', font: 'Arial' }, { fill: '#FFFF00' }, { nf: '#,##0.00' },
      { nf: '0.0%' }, { nf: 'yyyy-mm-dd' }, { nf: '"$"#,##0.00;[Red]-"$"#,##0.00' }, { h: 'center', v: 'top', wrap: true }, { h: 'left', indent: 2 },
      { u: 'double', shrink: true }, { nf: '0.00E+00' }, { nf: '@' }, { nf: '[h]:mm:ss' }, { nf: '#,##0,"K"' }, { font: 'Courier New', sz: 8.5, v: 'center', h: 'right' }];
    looks.forEach((look, r) => b.format(0, [{ r1: r, c1: 0, r2: r, c2: 0 }], look));
    b.border(0, g('C2:D3'), 'all', '#0000FF', 'thin');
    b.border(0, g('C5:D6'), 'outer', null, 'medium');
    b.border(0, g('C8'), 'doubleBottom', '#00FF00');
    [['C10', 'dashed'], ['D10', 'hair'], ['E10', 'thick'], ['F10', 'dotted'], ['G10', 'mediumDashDotDot']].forEach(([a, line]) => b.border(0, g(a), 'all', null, line));
    b.format(0, [{ r1: 15, c1: 0, r2: 15, c2: Z.MAXC - 1 }], { fill: '#FFEB9C', b: true });
    b.format(0, [{ r1: 0, c1: 8, r2: Z.MAXR - 1, c2: 8 }], { nf: '0.00', i: true });
    b.input(0, 15, 2, 'in a formatted row');
    b.input(0, 20, 8, '3');
  },
  themed(b) {
    b.theme = THEME.slice();
    put(b, 0, [['accent text', 'tinted fill'], ['border', 5]]);
    b.format(0, [g('A1')], { color: 'theme:4' });
    b.format(0, [g('B1')], { fill: 'theme:5:0.399975' });
    b.border(0, g('A2'), 'all', 'theme:6:-0.25', 'thin');
    b.sheets[0].tab = 'theme:7';
    b.replaceRules(0, [{ sqref: 'B2', type: 'cellIs', op: 'greaterThan', f: ['1'], dxf: { fill: 'theme:8', color: 'theme:9' } }]);
  },
  layout(b) {
    put(b, 0, Array.from({ length: 10 }, (x, r) => Array.from({ length: 5 }, (y, c) => String(r * 10 + c))));
    b.merge(0, g('A12:C13'));
    b.merge(0, g('E12:E15'));
    b.merge(0, g('A17:C18'), true);
    b.setColWidth(0, 0, 0, 120);
    b.setColWidth(0, 2, 3, 30);
    b.setRowHeight(0, 1, 1, 40);
    b.setRowHeight(0, 3, 4, 10);
    b.setHidden(0, 'r', 6, 7, true);
    b.setHidden(0, 'c', 4, 4, true);
    b.setFilter(0, g('A1:D10'));
    b.filterColumn(0, 1, { custom: [{ op: 'greaterThan', val: '20' }, { op: 'lessThan', val: '80' }], and: true });
    b.filterColumn(0, 2, { vals: ['2', '12', '22'] });
  },
  rules(b) {
    put(b, 0, Array.from({ length: 10 }, (x, r) => [r - 3, ['a', 'bc', null, 'abc', 'x', 'a', 'b', null, 'q', 'z'][r], null, r, r, r, r]));
    b.replaceRules(0, [
      { sqref: 'A1:A10', type: 'cellIs', op: 'greaterThan', f: ['5'], dxf: { fill: '#FFC7CE', color: '#9C0006' } },
      { sqref: 'A1:A10', type: 'cellIs', op: 'between', f: ['2', '4'], dxf: { b: true }, stop: true },
      { sqref: 'A1:A10', type: 'cellIs', op: 'equal', f: ['"x"'], dxf: { bd: { t: { s: 'thin', c: '#FF0000' }, b: { s: 'double', c: '#FF0000' } } } },
      { sqref: 'A1:A10 G1:G10', type: 'cellIs', op: 'notBetween', f: ['$H$1', '$H$2'], dxf: { nf: '0.000', i: true } },
      { sqref: 'B1:B10', type: 'containsText', text: 'b"c', dxf: { i: true } },
      { sqref: 'B1:B10', type: 'notContainsText', text: 'q', dxf: { st: true } },
      { sqref: 'B1:B10', type: 'beginsWith', text: 'a', dxf: { u: true } },
      { sqref: 'B1:B10', type: 'endsWith', text: 'c', dxf: { color: '#0000FF' } },
      { sqref: 'A1:A10', type: 'top10', rank: 3, dxf: { u: true } },
      { sqref: 'A1:A10', type: 'top10', rank: 20, percent: true, bottom: true, dxf: { st: true } },
      { sqref: 'A1:A10', type: 'aboveAverage', dxf: { color: '#00FF00' } },
      { sqref: 'A1:A10', type: 'aboveAverage', above: false, equal: true, dxf: { color: '#0000FF' } },
      { sqref: 'B1:B10', type: 'duplicateValues', dxf: { fill: '#DDEBF7' } },
      { sqref: 'B1:B10', type: 'uniqueValues', dxf: { fill: '#DDEB00' } },
      { sqref: 'B1:B10', type: 'containsBlanks', dxf: { fill: '#C6EFCE' } },
      { sqref: 'A1:B10', type: 'containsErrors', dxf: { fill: '#000000' } },
      { sqref: 'A1:B10', type: 'notContainsErrors', dxf: { fill: '#010101' } },
      { sqref: 'A1:A10', type: 'expression', f: ['MOD(A1,2)=0'], dxf: { fill: '#EEEEEE' } },
      { sqref: 'C1:C10', type: 'timePeriod', period: 'last7Days', dxf: { b: true } },
      { sqref: 'D1:D10', type: 'colorScale', scale: [{ t: 'min', color: '#63BE7B' }, { t: 'percentile', v: '50', color: '#FFEB84' }, { t: 'max', color: '#F8696B' }] },
      { sqref: 'D1:D10', type: 'colorScale', scale: [{ t: 'num', v: '0', color: '#FFFFFF' }, { t: 'formula', v: '$H$3', color: '#FF0000' }] },
      { sqref: 'E1:E10', type: 'dataBar', bar: { min: { t: 'min' }, max: { t: 'max' }, color: '#638EC6' } },
      { sqref: 'E1:E10', type: 'dataBar', bar: { min: { t: 'percent', v: '10' }, max: { t: 'percentile', v: '90' }, color: '#FF555A', hide: true } },
      { sqref: 'F1:F10', type: 'iconSet', icons: { set: '3Arrows', cfvo: [{ t: 'percent', v: '0' }, { t: 'percent', v: '33' }, { t: 'percent', v: '67' }] } },
      { sqref: 'G1:G10', type: 'iconSet', icons: { set: '5Rating', reverse: true, hide: true, cfvo: [0, 20, 40, 60, 80].map((v) => ({ t: 'percent', v: String(v) })) } },
    ]);
  },
  charts(b) {
    b.renameSheet(0, "Q1 'data' & more");
    b.addSheet(1, 'Charts');
    put(b, 0, [['Month', 'Sales', 'Cost', 'Staff'], ['Jan', 10, 7, -3], ['Feb', 20, 9, 4], ['Mar', 15, 12, 8], ['Apr', 30, 20, 1]]);
    const from = (t, range, more) => Object.assign(Z.Charts.fromRange(b, 0, g(range), t), more);
    const list = [
      from('col', 'A1:C5', { title: 'Columns', legend: 'b', labels: true, xTitle: 'Month', yTitle: 'Amount' }),
      from('colStack', 'A1:D5', { legend: 't' }),
      from('col', 'A1:D5', { grouping: 'percentStacked' }),
      from('bar', 'A1:C5', { title: 'Bars', xTitle: 'Month' }),
      from('line', 'A1:C5', { legend: 'l', labels: true }),
      from('area', 'A1:D5', { grouping: 'stacked' }),
      from('pie', 'A1:B5', { title: 'Share' }),
      from('doughnut', 'A1:C5', { labels: false }),
      from('scatter', 'B1:C5', { lines: true, xTitle: 'Sales', yTitle: 'Cost' }),
      from('scatter', 'B1:D5', { title: 'Dots' }),
      from('col', 'A1:D5', { title: 'Combined' }),
    ];
    const combo = list[list.length - 1];
    combo.series[1].type = 'line';
    combo.series[2].type = 'area';
    list[1].series[0].name = { v: 'Typed & <named>' };
    list[1].series[1].color = '#112233';
    list.forEach((chart, i) => b.addDrawing(1, { kind: 'chart', anchor: chartAt(16 * Math.floor(i / 2), 8 * (i % 2)), chart }));
  },
  sheets(b) {
    b.addSheet(1, 'Data & "Stuff"');
    b.addSheet(2, "It's");
    b.addSheet(3, 'Hidden one');
    b.sheets[3].hidden = true;
    b.sheets[2].tab = '#FF0000';
    put(b, 1, [[5], [7]]);
    put(b, 2, [[3], ['=Local+1']]);
    put(b, 3, [[10]]);
    b.names.push({ name: 'Total', f: "'Data & \"Stuff\"'!$A$1:$A$2" });
    b.names.push({ name: 'Local', f: "'It''s'!$A$1", sheet: 2 });
    b.names.push({ name: 'Const', f: '42' });
    b.names.push({ name: 'Twice', f: "'Hidden one'!$A$1*2" });
    b.names.push({ name: 'Quiet', f: "'Hidden one'!$A$1", hidden: true });
    put(b, 0, [["=SUM('Data & \"Stuff\"'!A1:A2)"], ["='It''s'!A1*2"], ['=SUM(Total)+Const+Twice+Quiet'], ['=DATE(2024,2,29)'], ['2024-02-29'],
      ['12:30'], ['1900-03-01'], ['2024-02-29 18:45'], ["='Hidden one'!A1"]]);
    b.active = 2;
  },
  dates1904(b) {
    b.d1904 = true;
    put(b, 0, [['2024-02-29'], ['=A1+1'], ['=DATE(1904,1,2)'], ['1904-01-01'], ['=YEAR(A1)']]);
  },
  arrays(b) {
    put(b, 0, [[1], [2], [3]]);
    b.input(0, 0, 1, '=A1:A3*2');
    b.input(0, 0, 3, '=SUM(A1:A3*A1:A3)');
    b.input(0, 5, 0, '=TRANSPOSE(A1:A3)');
  },
};

function make(name) {
  const b = Z.Book.blank();
  b.op(() => CASES[name](b));
  b.recalc();
  return b;
}

// ---- what LibreOffice 7.4 does not hold, or reads its own way ----

// [case, difference (the start of its text), reason]
const LIMITS = [
  ['values', 'A33 ', 'it keeps 15 significant digits of a number'],
  ['values', 'A3 wrap', 'it sets wrapping on a text holding a line break'],
  ['values', 'A27 formula', 'it writes TRUE as the function TRUE()'],
  ['values', 'A28 formula', 'it writes TRUE as the function TRUE()'],
  ['values', 'A13 formula', 'a boolean cell becomes the formula TRUE() or FALSE()'],
  ['values', 'A14 formula', 'a boolean cell becomes the formula TRUE() or FALSE()'],
  ['values', 'A15 formula', 'an error cell becomes a formula holding the error'],
  ['values', 'A16 formula', 'an error cell becomes a formula holding the error'],
  ['values', 'A17 formula', 'an error cell becomes a formula holding the error'],
  ['rules', 'rule stop', 'it has no stop-if-true'],
  ['rules', 'rule containsBlanks', 'it has no blank-cell rule and keeps it as a formula rule'],
  ['rules', 'dxf border', 'it writes differential borders without their colour'],
  ['sheets', 'name Quiet hidden', 'it has no hidden names'],
  ['charts', 'chart 10 series order', 'it orders the series of a combined chart by kind'],
];

const limit = (name, d) => LIMITS.find(([c, start]) => c === name && d.startsWith(start)) || null;

// ---- running LibreOffice ----

// Converts every file in one call; returns the paths of the results by input name.
function convert(files, format, outDir, profile, infilter) {
  const args = ['--headless', '--norestore', '-env:UserInstallation=file://' + profile];
  if (infilter) args.push('--infilter=' + infilter);
  execFileSync(SOFFICE, [...args, '--convert-to', format, '--outdir', outDir, ...files], { stdio: 'ignore', timeout: 300000 });
  const ext = format.split(':')[0];
  const out = {};
  for (const f of files) {
    const p = path.join(outDir, path.basename(f).replace(/\.[^.]+$/, '.' + ext));
    if (!fs.existsSync(p)) throw new Error('LibreOffice wrote nothing for ' + path.basename(f) + ' as ' + ext);
    out[path.basename(f).replace(/\.[^.]+$/, '')] = p;
  }
  return out;
}

// ---- reading a flat OpenDocument spreadsheet ----

const at = (el, q) => (el.hasAttribute(q) ? el.getAttribute(q) : null);

function paraText(p) {
  let s = '';
  for (let n = p.firstChild; n; n = n.nextSibling) {
    if (n.nodeType === 3) s += n.nodeValue;
    else if (n.nodeType !== 1) continue;
    else if (n.localName === 's') s += ' '.repeat(Number(at(n, 'text:c') || 1));
    else if (n.localName === 'tab') s += '\t';
    else if (n.localName === 'line-break') s += '\n';
    else s += paraText(n);
  }
  return s;
}

function tableRows(el) {
  const out = [];
  for (const k of X.kids(el)) {
    if (k.localName === 'table-row') out.push(k);
    else if (/^table-(rows|row-group|header-rows)$/.test(k.localName)) out.push(...tableRows(k));
  }
  return out;
}

// Splits a text at a separator outside quoted sheet names.
function splitOutside(text, sep) {
  const out = [''];
  let quoted = false;
  for (const ch of text) {
    if (ch === "'") quoted = !quoted;
    if (ch === sep && !quoted) out.push('');
    else out[out.length - 1] += ch;
  }
  return out;
}

// The first range of LibreOffice's range address ('Sheet'.A1:'Sheet'.B2 …) as "Sheet!A1:B2" ("Sheet!A1"
// for one cell).
function odfRange(a) {
  const parts = splitOutside(splitOutside(String(a || ''), ' ')[0], ':').map((p) => {
    const m = /^(?:\$?'((?:[^']|'')*)'|\$?([^.]*))\.(.*)$/.exec(p);
    return m ? { sheet: m[1] !== undefined ? m[1].replace(/''/g, "'") : m[2], cell: m[3].replace(/\$/g, '') } : { sheet: '', cell: p };
  });
  const cells = parts.map((p) => p.cell);
  return parts[0].sheet + '!' + (cells[1] === cells[0] ? cells[0] : cells.join(':'));
}

// Our reference (quoted-sheet!$A$1:$B$2) in the same form.
function ourRange(f) {
  const m = /^(?:'((?:[^']|'')*)'|([^!]*))!(.*)$/.exec(String(f || ''));
  return m ? (m[1] !== undefined ? m[1].replace(/''/g, "'") : m[2]) + '!' + m[3].replace(/\$/g, '') : String(f);
}

const CHART_CLASS = { 'chart:bar': 'col', 'chart:line': 'line', 'chart:area': 'area', 'chart:circle': 'pie', 'chart:ring': 'doughnut', 'chart:scatter': 'scatter' };

function readFods(text) {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  const body = X.desc(doc.documentElement, 'spreadsheet')[0];
  return X.kids(body, 'table').map((t) => {
    const cells = new Map();
    const merges = [];
    let r = 0;
    for (const row of tableRows(t)) {
      let c = 0;
      for (const cell of X.kids(row)) {
        const n = Number(at(cell, 'table:number-columns-repeated') || 1);
        if (cell.localName === 'table-cell' && (cell.hasAttribute('office:value-type') || cell.hasAttribute('table:formula'))) {
          cells.set(Z.key(r, c), { type: at(cell, 'calcext:value-type') || at(cell, 'office:value-type'), formula: at(cell, 'table:formula'),
            text: X.kids(cell, 'p').map(paraText).join('\n') });
        }
        const span = [Number(at(cell, 'table:number-rows-spanned') || 1), Number(at(cell, 'table:number-columns-spanned') || 1)];
        if (span[0] > 1 || span[1] > 1) merges.push(Z.rangeStr({ r1: r, c1: c, r2: r + span[0] - 1, c2: c + span[1] - 1 }));
        c += n;
      }
      r += Number(at(row, 'table:number-rows-repeated') || 1);
    }
    const rules = X.desc(t, 'conditional-format').map((cf) => ({ range: at(cf, 'calcext:target-range-address'), count: X.kids(cf).length }));
    const charts = X.desc(t, 'chart').filter((el) => el.namespaceURI && /chart/.test(el.namespaceURI) && el.hasAttribute('chart:class')).map((el) => ({
      type: CHART_CLASS[at(el, 'chart:class')] || at(el, 'chart:class'),
      values: X.desc(el, 'series').map((s) => odfRange(at(s, 'chart:values-cell-range-address'))),
    }));
    return { name: at(t, 'table:name'), cells, merges, rules, charts };
  });
}

// ---- comparing ----

// Numbers agree to 15 significant digits; errors by their text; an empty text and an empty cell agree.
function sameValue(a, b) {
  if (a === b) return true;
  if (typeof a === 'number' && typeof b === 'number') return Math.abs(a - b) <= 1e-14 * Math.max(Math.abs(a), Math.abs(b));
  if (a && b && typeof a === 'object' && typeof b === 'object') return a.e === b.e;
  return (a === null || a === undefined || a === '') && (b === null || b === undefined || b === '');
}

const formulaKey = (f) => (f == null ? null : Z.fromFile(String(f)).replace(/\s+/g, '').toUpperCase().replace(/(\$?[A-Z]{1,3}\$?\d+):\1(?![\d$])/g, '$1'));
const hasFormula = (cell) => cell.f !== undefined && cell.sp === undefined;
const js = (v) => JSON.stringify(v === undefined ? null : v);

// What LibreOffice read, from its .fods, against our workbook.
function compareRead(book, tables) {
  const out = [];
  book.sheets.forEach((sh) => {
    const t = tables.find((x) => x.name === sh.name);
    if (!t) return out.push('sheet ' + sh.name + ' missing');
    for (const [k, cell] of sh.cells) {
      if ((cell.v === null || cell.v === undefined) && cell.f === undefined) continue;
      const a = Z.addr(Z.keyR(k), Z.keyC(k));
      const o = t.cells.get(k);
      if (!o) {
        out.push(a + ' missing');
        continue;
      }
      if (book.shownText(cell) !== o.text) out.push(a + ' shows ' + js(o.text) + ' for ' + js(book.shownText(cell)));
      if ((o.type === 'error') !== !!(cell.v && typeof cell.v === 'object')) out.push(a + ' error ' + (o.type === 'error'));
      if (!!o.formula !== hasFormula(cell)) out.push(a + ' formula ' + o.formula);
    }
    const mine = sh.merges.map(Z.rangeStr).sort(), theirs = t.merges.slice().sort();
    if (js(mine) !== js(theirs)) out.push(sh.name + ' merges ' + js(theirs) + ' for ' + js(mine));
    const groups = new Map();
    for (const rule of sh.cf) {
      const first = rule.sqref.split(' ')[0];
      groups.set(first, (groups.get(first) || 0) + 1);
    }
    const read = new Map();
    for (const x of t.rules) {
      const first = odfRange(x.range).replace(/^.*!/, '');
      read.set(first, (read.get(first) || 0) + x.count);
    }
    for (const [first, n] of groups) if (read.get(first) !== n) out.push(sh.name + ' rules on ' + first + ': ' + read.get(first) + ' for ' + n);
    const charts = sh.drawings.filter((d) => d.kind === 'chart');
    charts.forEach((d, i) => {
      const c = t.charts[i];
      if (!c) return out.push('chart ' + i + ' missing');
      const type = d.chart.type === 'bar' ? 'col' : d.chart.type;
      if (c.type !== type) out.push('chart ' + i + ' type ' + c.type + ' for ' + type);
      const want = d.chart.series.map((s) => ourRange(s.val.f)).sort(), got = c.values.slice().sort();
      if (js(want) !== js(got)) out.push('chart ' + i + ' values ' + js(got) + ' for ' + js(want));
    });
  });
  return out;
}

const STYLE = ['b', 'i', 'u', 'st', 'sz', 'font', 'h', 'v', 'wrap', 'indent', 'rot', 'shrink'];
const color = (book, c) => (Z.resolveColor(c || null, book.theme, null) || '').toUpperCase() || null;
const border = (book, bd) => js(['l', 'r', 't', 'b'].map((e) => (bd && bd[e] ? [bd[e].s, color(book, bd[e].c)] : null)));

function styleDiffs(ours, theirs, a, s, t) {
  const out = [];
  for (const p of STYLE) if (js(s[p] || null) !== js(t[p] || null)) out.push(a + ' ' + p + ' ' + js(t[p]) + ' for ' + js(s[p]));
  if (color(ours, s.color) !== color(theirs, t.color)) out.push(a + ' colour ' + color(theirs, t.color) + ' for ' + color(ours, s.color));
  if (color(ours, s.fill) !== color(theirs, t.fill)) out.push(a + ' fill ' + color(theirs, t.fill) + ' for ' + color(ours, s.fill));
  if (border(ours, s.bd) !== border(theirs, t.bd)) out.push(a + ' border ' + border(theirs, t.bd) + ' for ' + border(ours, s.bd));
  return out;
}

// A rule as the fields both programs keep; LibreOffice adds the formulas of text rules.
function ruleKey(book, r) {
  const keep = { sqref: r.sqref, type: r.type, op: r.type === 'cellIs' ? r.op : undefined, text: r.text || undefined, rank: r.rank, percent: r.percent,
    bottom: r.bottom, above: r.above, equal: r.equal, period: r.period };
  if (r.type === 'cellIs' || r.type === 'expression') keep.f = (r.f || []).map(formulaKey);
  const point = (p) => [p.t, p.t === 'min' || p.t === 'max' ? null : formulaKey(p.v)];
  if (r.scale) keep.scale = r.scale.map((p) => [...point(p), color(book, p.color)]);
  if (r.bar) keep.bar = [...point(r.bar.min), ...point(r.bar.max), color(book, r.bar.color), !!r.bar.hide];
  if (r.icons) keep.icons = [r.icons.set, !!r.icons.reverse, !!r.icons.hide, r.icons.cfvo.map(point)];
  const d = r.dxf || {};
  if (r.dxf) keep.dxf = [d.b, d.i, d.u, d.st, color(book, d.color), color(book, d.fill), d.nf, d.bd ? border(book, d.bd) : null].map((v) => v || null);
  keep.stop = !!r.stop;
  return js(keep);
}

function chartKey(c) {
  const axes = c.type !== 'pie' && c.type !== 'doughnut';
  return js({ type: c.type, grouping: c.grouping || 'clustered', title: c.title || '', legend: c.legend || null, labels: !!c.labels, lines: !!c.lines,
    xTitle: axes ? c.xTitle || '' : '', yTitle: axes ? c.yTitle || '' : '' });
}

const seriesKey = (c, s) => js([s.name || null, s.cat ? ourRange(s.cat.f) : null, ourRange(s.val.f), Z.Charts.seriesKind(c, s)]);

// What LibreOffice wrote back, read with our reader, against our workbook.
function compareWritten(ours, theirs) {
  const out = [];
  if (ours.d1904 !== theirs.d1904) out.push('date system');
  ours.sheets.forEach((sh, s) => {
    const o = theirs.sheets[s];
    if (!o || o.name !== sh.name) return out.push('sheet ' + sh.name + ' is ' + (o && o.name));
    if (!!sh.hidden !== !!o.hidden || color(ours, sh.tab) !== color(theirs, o.tab)) out.push(sh.name + ' hidden or tab colour');
    for (const [k, cell] of sh.cells) {
      const a = Z.addr(Z.keyR(k), Z.keyC(k));
      const t = o.cells.get(k) || { v: null };
      if (!sameValue(cell.v, t.v)) out.push(a + ' value ' + js(t.v) + ' for ' + js(cell.v));
      if (hasFormula(cell) && formulaKey(cell.f) !== formulaKey(t.f)) out.push(a + ' formula ' + t.f + ' for ' + cell.f);
      if (ours.shownText(cell) !== theirs.shownText(t)) out.push(a + ' shown ' + js(theirs.shownText(t)) + ' for ' + js(ours.shownText(cell)));
      out.push(...styleDiffs(ours, theirs, a, ours.styles[cell.s || 0], theirs.styles[t.s || 0] || {}));
    }
    for (const [lines, what, size] of [['cols', 'column', 'w'], ['rows', 'row', 'h']]) {
      for (const [i, e] of sh[lines]) {
        const t = o[lines].get(i) || {};
        const name = what + ' ' + (i + 1);
        if (!!e.hidden !== !!t.hidden) out.push(name + ' hidden ' + !!t.hidden);
        if (!e.hidden && e[size] != null && Math.abs(e[size] - (t[size] ?? -99)) > 1) out.push(name + ' size ' + t[size] + ' for ' + e[size]);
        if (e.s) out.push(...styleDiffs(ours, theirs, name, ours.styles[e.s], theirs.styles[t.s || 0] || {}));
      }
    }
    const merges = (x) => js(x.merges.map(Z.rangeStr).sort());
    if (merges(sh) !== merges(o)) out.push(sh.name + ' merges ' + merges(o) + ' for ' + merges(sh));
    if (js(sh.af) !== js(o.af && { ref: o.af.ref, cols: JSON.parse(JSON.stringify(o.af.cols), (k, v) => (k === 'blank' && !v ? undefined : v)) })) {
      out.push(sh.name + ' filter ' + js(o.af) + ' for ' + js(sh.af));
    }
    const mine = sh.cf.map((r) => ruleKey(ours, r)), read = o.cf.map((r) => ruleKey(theirs, r));
    sh.cf.forEach((r, i) => {
      if (read.includes(mine[i])) return;
      const near = o.cf.find((x) => x.sqref === r.sqref && x.type === r.type && (x.op || null) === (r.op || null));
      if (r.stop && near && !near.stop) out.push('rule stop ' + r.type);
      else if (r.dxf && r.dxf.bd && near) out.push('dxf border ' + r.type);
      else out.push('rule ' + r.type + ' ' + mine[i] + ' became ' + (near ? ruleKey(theirs, near) : 'nothing'));
    });
    sh.drawings.forEach((d, i) => {
      const t = o.drawings[i];
      if (!t || t.kind !== d.kind) return out.push('drawing ' + i + ' missing');
      if (d.kind !== 'chart') return;
      if (chartKey(d.chart) !== chartKey(t.chart)) out.push('chart ' + i + ' ' + chartKey(t.chart) + ' for ' + chartKey(d.chart));
      const a = d.chart.series.map((x) => seriesKey(d.chart, x)), b = t.chart.series.map((x) => seriesKey(t.chart, x));
      if (js(a) === js(b)) return;
      out.push('chart ' + i + (js(a.slice().sort()) === js(b.slice().sort()) ? ' series order' : ' series ' + js(b) + ' for ' + js(a)));
    });
  });
  const names = (b) => b.names.filter((n) => !/^_xlnm\./.test(n.name)).map((n) => [n.name, formulaKey(n.f), n.sheet == null ? null : n.sheet, !!n.hidden]);
  const theirNames = names(theirs);
  for (const n of names(ours)) {
    const t = theirNames.find((x) => x[0] === n[0]);
    if (!t) out.push('name ' + n[0] + ' missing');
    else if (js(t.slice(0, 3)) !== js(n.slice(0, 3))) out.push('name ' + n[0] + ' ' + js(t) + ' for ' + js(n));
    else if (t[3] !== n[3]) out.push('name ' + n[0] + ' hidden ' + t[3]);
  }
  return out;
}

// ---- the whole run ----

// Every difference of every case: {name: {read, written}} with the listed ones taken out, and the
// listed ones seen, for the report.
async function run() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvel-lo-made-'));
  try {
    const profile = path.join(dir, 'profile');
    const books = {};
    const files = [];
    for (const name of Object.keys(CASES)) {
      books[name] = make(name);
      const file = path.join(dir, 'in', name + '.xlsx');
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, Buffer.from(await (await Z.exportXlsx(books[name], null)).arrayBuffer()));
      files.push(file);
    }
    const flat = convert(files, 'fods', path.join(dir, 'fods'), profile);
    const again = convert(files, 'xlsx:Calc MS Excel 2007 XML', path.join(dir, 'xlsx'), profile);
    const result = {};
    const listed = [];
    for (const name of Object.keys(CASES)) {
      const theirs = await Z.importXlsx(fs.readFileSync(again[name]), { recalc: false });
      const sort = (list) => list.filter((d) => {
        const l = limit(name, d);
        if (l) listed.push(name + ': ' + d + ' (' + l[2] + ')');
        return !l;
      });
      result[name] = { read: sort(compareRead(books[name], readFods(fs.readFileSync(flat[name], 'utf8')))), written: sort(compareWritten(books[name], theirs)) };
    }
    result.csv = await csvRun(books.values, dir, profile);
    return { result, listed };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Our CSV read by LibreOffice (as comma-separated UTF-8), and LibreOffice's CSV of our workbook read by us.
async function csvRun(book, dir, profile) {
  const mine = path.join(dir, 'csv', 'values.csv');
  fs.mkdirSync(path.dirname(mine), { recursive: true });
  const text = Z.exportCSV(book, 0);
  fs.writeFileSync(mine, text);
  const flat = convert([mine], 'fods', path.join(dir, 'csv-fods'), profile, 'CSV:44,34,76,1');
  const table = readFods(fs.readFileSync(flat.values, 'utf8'))[0];
  const read = [];
  Z.parseCSV(text).forEach((row, r) => row.forEach((field, c) => {
    const o = table.cells.get(Z.key(r, c));
    // LibreOffice types what looks like a number, a truth value or an error; the texts must be ours.
    if (o && o.type !== 'string') return;
    if ((o ? o.text : '') !== field) read.push(Z.addr(r, c) + ' reads ' + js(o && o.text) + ' for ' + js(field));
  }));
  const back = convert([path.join(dir, 'in', 'values.xlsx')], 'csv:Text - txt - csv (StarCalc):44,34,76,1', path.join(dir, 'csv-back'), profile);
  const theirs = Z.parseCSV(fs.readFileSync(back.values, 'utf8'));
  const written = [];
  Z.parseCSV(text).forEach((row, r) => {
    const other = theirs[r] || [];
    row.forEach((field, c) => {
      const a = Z.addr(r, c);
      if ((other[c] ?? '') !== field && !limit('values', a + ' ')) written.push(a + ' reads ' + js(other[c]) + ' for ' + js(field));
    });
    if (other.length > row.length) written.push('row ' + (r + 1) + ' has ' + other.length + ' fields for ' + row.length);
  });
  return { read, written };
}

module.exports = { CASES, LIMITS, make, run, sofficePresent, readFods, odfRange, ourRange };

if (require.main === module) {
  (async () => {
    if (!sofficePresent()) return console.log('soffice is not installed: nothing to compare with');
    const { result, listed } = await run();
    for (const [name, r] of Object.entries(result)) {
      for (const way of ['read', 'written']) for (const d of r[way]) console.log(name + ' ' + way + ': ' + d);
    }
    for (const l of listed) console.log('listed: ' + l);
  })();
}
