'use strict';
// Every sheet of every workbook of the corpus, regenerated from the model: the workbook is opened, every
// sheet is marked changed (so none is copied as it was), written into its package and opened again, and
// the two models must agree aspect by aspect; the package must stay whole (every part its content types
// and relationships name is there), parts the save does not write stay byte for byte, and what the
// program does not edit stays in the sheet parts.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { Z, corpusFile } = require('./setup.js');
const { written } = require('./fixture.js');
const { corpusFiles, WORKBOOK } = require('./corpus.js');

const X = Z.ooxml;
const MAXC = 16384;
const ENCRYPTED = new Set(['poi_encrypted_VelvetSweatshop_protect.xlsx', 'poi_encrypted_agile_mixed_pw-Test001.xlsx']);

// Differences the writer cannot avoid yet, by file, sheet (or '*') and aspect, each with its reason:
// { file, sheet, aspect, reason }. None is left for the corpus. A listed loss that no longer happens
// fails the test, so that the list stays true.
//
// Not compared, because the written sheet means the same: shared formulas are written out cell by cell;
// the column bestFit, row thickTop/thickBot and formula ca (always recalculate) hints go; cells with
// neither value nor style and rows at the default height go; a pane's selection keeps its active cell
// only. A chart written again from its model keeps type, series, titles and legend but not the rest of
// its look (secondary axes, stock high-low lines), as for any chart changed here.
const KNOWN_LOSSES = [];

// ---- what is compared ----

const styleOf = (book, s) => book.styles[s || 0] || book.styles[0];
const styleAspect = (key) => (x, book) => {
  const v = styleOf(book, x.s)[key];
  return v === undefined || v === null || v === false ? null : v;
};

// The resolved style of a cell, row or column, one entry per property.
const STYLE = [
  ['font name', 'font'], ['font size', 'sz'], ['bold', 'b'], ['italic', 'i'], ['underline', 'u'], ['strike', 'st'],
  ['font colour', 'color'], ['fill', 'fill'], ['borders', 'bd'], ['horizontal alignment', 'h'], ['vertical alignment', 'v'],
  ['wrap', 'wrap'], ['indent', 'indent'], ['rotation', 'rot'], ['shrink to fit', 'shrink'], ['number format', 'nf'],
].map(([name, key]) => [name, styleAspect(key)]);

const orNull = (v) => (v === undefined ? null : v);
const errorOr = (v) => (v && typeof v === 'object' ? { e: v.e } : v);

const CELL = [
  ['value', (c) => errorOr(orNull(c.v))],
  ['formula', (c) => orNull(c.f)],
  ['array area', (c) => orNull(c.arr)],
  ['dynamic array', (c) => !!c.dyn],
  ['spilled from', (c) => orNull(c.sp)],
  ['rich text', (c) => orNull(c.rich)],
  ['value metadata', (c) => orNull(c.vm)],
  ...STYLE,
];

const GROUP = [['outline level', (e) => e.lvl || 0], ['collapsed', (e) => !!e.fold]];
const ROW = [['height', (e) => orNull(e.h)], ['hidden', (e) => !!e.hidden], ...GROUP, ...STYLE];
const COL = [['width', (e) => orNull(e.w)], ['hidden', (e) => !!e.hidden], ...GROUP, ...STYLE];

const area = (g) => Z.rangeStr(g);
const anchorText = (a) => JSON.stringify(a);

function ruleView(r) {
  const out = {};
  for (const k of ['sqref', 'type', 'op', 'f', 'text', 'rank', 'percent', 'bottom', 'above', 'equal', 'std', 'period', 'stop',
    'dxf', 'scale', 'bar', 'icons']) if (r[k] !== undefined) out[k] = r[k];
  return out;
}

// What a chart shows, as the chart writer knows it. Series colours are left out: a regenerated chart
// names the colour each series is drawn with, where the file may have left it to the palette.
function chartView(ch) {
  if (!ch) return null;
  const out = {};
  for (const k of ['type', 'grouping', 'title', 'titleRef', 'legend', 'labels', 'lines', 'xTitle', 'yTitle']) out[k] = orNull(ch[k]);
  out.series = (ch.series || []).map((s) => ({ name: orNull(s.name), cat: orNull(s.cat), val: orNull(s.val), type: orNull(s.type) }));
  return out;
}

// Rules in the order they apply (the writer renumbers priorities 1, 2, … in that order).
const byPriority = (list) => list.map((r, i) => ({ r, i })).sort((a, b) => (a.r.pri || 0) - (b.r.pri || 0) || a.i - b.i).map((x) => x.r);

const SHEET = [
  ['name', (sh) => sh.name],
  ['hidden', (sh) => [!!sh.hidden, !!sh.veryHidden]],
  ['kind', (sh) => sh.kind || null],
  ['tab colour', (sh) => sh.tab || null],
  ['grid lines', (sh) => sh.grid],
  ['headings', (sh) => sh.headings],
  ['zoom', (sh) => sh.zoom],
  ['freeze panes', (sh) => sh.freeze],
  // A sheet view without a selection reads as none; written, it says A1, which is where the view
  // starts without one.
  ['selection', (sh) => sh.sel || { r: 0, c: 0, fr: 0, fc: 0 }],
  ['default sizes', (sh) => [sh.defW, sh.defH]],
  ['merges', (sh) => sh.merges.map(area).sort()],
  ['auto filter', (sh) => sh.af],
  ['conditional formats', (sh) => byPriority(sh.cf).map(ruleView)],
  ['drawings', (sh) => sh.drawings.map((d) => ({ kind: d.kind, name: d.name, anchor: anchorText(d.anchor), img: d.img || null, chart: chartView(d.chart) }))],
];

// The workbook's defined names; the filter database names are written from the sheets' filters
// (and compared with them below), so they are left out here.
const namesOf = (book) => book.names.filter((n) => n.name !== '_xlnm._FilterDatabase')
  .map((n) => ({ name: n.name, f: n.f, sheet: n.sheet == null ? null : n.sheet, hidden: !!n.hidden }));

const BOOK = [
  ['sheet order', (b) => b.sheets.map((sh) => sh.name)],
  ['active sheet', (b) => b.active],
  ['date system', (b) => !!b.d1904],
  ['defined names', namesOf],
];

// ---- comparing ----

const same = (a, b) => {
  try {
    assert.deepStrictEqual(a, b);
    return true;
  } catch (e) {
    return false;
  }
};
const show = (v) => {
  const s = JSON.stringify(v);
  return s && s.length > 160 ? s.slice(0, 160) + '…' : s;
};

// Every difference between the book as opened and as opened again after rewriting.
function differences(file, before, after) {
  const out = [];
  const at = (sheet, what) => [file, sheet, what].filter(Boolean).join(' › ');
  for (const [aspect, get] of BOOK) {
    const x = get(before), y = get(after);
    if (!same(x, y)) out.push({ sheet: '*', aspect, text: `${at('', '')} › ${aspect}: ${show(x)} became ${show(y)}` });
  }
  before.sheets.forEach((sa, s) => {
    const sb = after.sheets[s];
    if (!sb) return;
    const push = (aspect, what, x, y) => out.push({ sheet: sa.name, aspect, text: `${at(sa.name, what)} › ${aspect}: ${show(x)} became ${show(y)}` });
    for (const [aspect, get] of SHEET) {
      const x = get(sa), y = get(sb);
      if (!same(x, y)) push(aspect, '', x, y);
    }
    const keys = new Set([...sa.cells.keys(), ...sb.cells.keys()]);
    for (const k of keys) {
      const ca = sa.cells.get(k) || { v: null }, cb = sb.cells.get(k) || { v: null };
      const a1 = Z.addr(Math.floor(k / MAXC), k % MAXC);
      for (const [aspect, get] of CELL) {
        const x = get(ca, before), y = get(cb, after);
        if (!same(x, y)) push(aspect, a1, x, y);
      }
    }
    for (const [kind, table, ma, mb] of [['row', ROW, sa.rows, sb.rows], ['column', COL, sa.cols, sb.cols]]) {
      for (const i of new Set([...ma.keys(), ...mb.keys()])) {
        const what = kind === 'row' ? 'row ' + (i + 1) : 'column ' + Z.colName(i);
        for (const [aspect, get] of table) {
          const x = get(ma.get(i) || {}, before), y = get(mb.get(i) || {}, after);
          if (!same(x, y)) push(kind + ' ' + aspect, what, x, y);
        }
      }
    }
    // The filter database name follows the sheet's filter.
    const fdb = after.names.find((n) => n.name === '_xlnm._FilterDatabase' && n.sheet === s);
    if (!!sb.af !== !!fdb) push('filter name', '', !!sb.af, !!fdb);
  });
  return out;
}

// ---- the package ----

// Elements of a worksheet part that the program writes itself; the rest must stay as they were.
const REWRITTEN = new Set(['dimension', 'sheetViews', 'cols', 'sheetData', 'mergeCells', 'autoFilter', 'conditionalFormatting']);

// The local names of the worksheet's top-level elements that the writer keeps, with their counts of
// data validations, hyperlinks and other kept items.
function keptShape(text) {
  const root = X.parseXml(X.splitSheetData(text).rest, 'a sheet').documentElement;
  const top = X.kids(root).map((el) => el.localName).filter((l) => !REWRITTEN.has(l));
  const count = (local) => X.desc(root, local).length;
  // A split window is not modelled and must stay as it is (a frozen one is compared in the models).
  const pane = X.path(root, 'sheetViews', 'sheetView', 'pane');
  const split = pane && !/frozen/.test(X.attr(pane, 'state') || '') ? Array.from(pane.attributes).map((a) => a.name + '=' + a.value) : null;
  return { top, split, validations: count('dataValidation'), hyperlinks: count('hyperlink'), tables: count('tablePart'), breaks: count('brk') };
}

// Problems of a package: parts named by the content types or by relationships that are not there, and
// relationship parts of parts that are gone.
async function packageFaults(bytes) {
  const pkg = await X.Pkg.open(bytes);
  const faults = [];
  const types = await pkg.types();
  for (const o of types.overrides) if (!pkg.has(o.part)) faults.push('content type for missing part ' + o.part);
  for (const p of pkg.paths()) {
    const m = /^(.*?)_rels\/([^/]*)\.rels$/.exec(p);
    if (!m) continue;
    const owner = m[1] + m[2];
    if (owner && !pkg.has(owner)) faults.push('relationships of missing part ' + owner);
    for (const r of await pkg.rels(owner)) {
      if (!r.external && !pkg.has(r.path)) faults.push(`${p}: ${r.id} (${r.kind}) points to missing ${r.path}`);
    }
  }
  return { pkg, faults };
}

// The parts a rewrite of every sheet writes: the sheets, the workbook with its relationships, styles,
// shared strings, content types, the core properties (modified time), and the drawings and charts
// (written again here from their records). The calculation chain goes.
function partsWritten(book) {
  const set = new Set(['xl/styles.xml', 'xl/sharedstrings.xml', 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels', '[content_types].xml',
    'docprops/core.xml', 'xl/calcchain.xml']);
  for (const sh of book.sheets) {
    if (sh.src && sh.src.path) set.add(sh.src.path.toLowerCase());
    if (sh.drawingSrc) set.add(sh.drawingSrc.path.toLowerCase());
    for (const d of sh.drawings) if (d.part) set.add(d.part.toLowerCase());
  }
  return set;
}

async function packageCheck(file, source, book, bytes) {
  const faults = [];
  const was = await packageFaults(source);
  const now = await packageFaults(bytes);
  for (const f of now.faults) if (!was.faults.includes(f)) faults.push(file + ' › ' + f);
  const writes = partsWritten(book);
  for (const p of was.pkg.paths()) {
    if (writes.has(p.toLowerCase())) continue;
    const a = await was.pkg.zip.file(was.pkg.name(p)).async('uint8array');
    const f = now.pkg.name(p) && now.pkg.zip.file(now.pkg.name(p));
    const b = f ? await f.async('uint8array') : null;
    if (!b || Buffer.compare(Buffer.from(a), Buffer.from(b)) !== 0) faults.push(`${file} › ${p} ${b ? 'changed' : 'is gone'}`);
  }
  const strings = (pkg) => pkg.text('xl/sharedStrings.xml').then((t) => X.readStrings(t));
  const sa = await strings(was.pkg), sb = await strings(now.pkg);
  if (!same(sb.slice(0, sa.length), sa)) faults.push(`${file} › the shared strings of the file changed`);
  for (const sh of book.sheets) {
    if (sh.kind === 'other' || !sh.src || !sh.src.path) continue;
    const a = await was.pkg.text(sh.src.path), b = await now.pkg.text(sh.src.path);
    if (!b) {
      faults.push(`${file} › ${sh.name}: the part ${sh.src.path} is gone`);
      continue;
    }
    const ka = keptShape(a), kb = keptShape(b);
    if (!same(ka, kb)) faults.push(`${file} › ${sh.name}: kept elements ${show(ka)} became ${show(kb)}`);
    if (!outOfOrder(a) && outOfOrder(b)) faults.push(`${file} › ${sh.name}: elements out of order`);
  }
  return faults;
}

// Whether the worksheet's top-level elements break their schema order (Excel refuses such a sheet).
function outOfOrder(text) {
  const root = X.parseXml(X.splitSheetData(text).rest, 'a sheet').documentElement;
  const rank = X.kids(root).map((el) => X.SHEET_ORDER.indexOf(el.localName)).filter((i) => i >= 0);
  return rank.some((r, i) => i > 0 && r < rank[i - 1]);
}

// ---- the run ----

// How the workbook's styles are handed to the writer: as read (each is the file's own cell format), as
// if each had been changed to the same look (a new cell format derived from its own), or as if each came
// from elsewhere (a new cell format built from its properties alone).
const STYLE_MODES = [
  ['as read', () => {}],
  ['restyled', (st) => {
    if (st._xf != null) st._base = st._xf;
    delete st._xf;
  }],
  ['from elsewhere', (st) => {
    delete st._xf;
    delete st._base;
  }],
];

async function rewrite(rel, mode) {
  const source = corpusFile(rel);
  const book = await Z.importXlsx(source, { recalc: false });
  for (const sh of book.sheets) {
    book._touchSheet(sh);
    // Drawings too: every anchor is written again from its record, every chart from its model.
    for (const d of sh.drawings) {
      d.moved = true;
      if (d.kind === 'chart') d.dirty = true;
    }
  }
  book.styles.slice(1).forEach(mode);
  const out = await written(Z, book, source);
  const again = await Z.importXlsx(out.bytes, { recalc: false });
  return { source, book, out, again };
}

const files = corpusFiles('xlsx', WORKBOOK).filter((rel) => !ENCRYPTED.has(path.basename(rel)));

const listed = (file, d) => KNOWN_LOSSES.find((l) => l.file === file && (l.sheet === '*' || l.sheet === d.sheet) && l.aspect === d.aspect);

for (const [modeName, mode] of STYLE_MODES) {
  test(`every sheet of every workbook, written again from the model with styles ${modeName}, reads back the same; the package stays whole`, async () => {
    assert.ok(files.length >= 30, 'the corpus is there');
    const unexplained = [];
    const faults = [];
    const seen = new Set();
    for (const rel of files) {
      const file = path.basename(rel);
      const { source, book, out, again } = await rewrite(rel, mode);
      assert.equal(again.sheets.length, book.sheets.length, file + ' › sheet count');
      for (const d of differences(file, book, again)) {
        const hit = listed(file, d);
        if (hit) seen.add(hit);
        else unexplained.push(d.text);
      }
      faults.push(...await packageCheck(file, source, book, out.bytes));
    }
    assert.deepEqual(unexplained.slice(0, 40), [], unexplained.length + ' differences');
    assert.deepEqual(faults, [], 'package faults');
    if (modeName === 'as read') assert.deepEqual(KNOWN_LOSSES.filter((l) => !seen.has(l)), [], 'listed losses that no longer happen');
  });
}

// ---- the faults the corpus showed, each in a small workbook ----

const { workbook } = require('./fixture.js');

async function rewritten(plan, change) {
  const source = await workbook(plan);
  const book = await Z.importXlsx(source);
  for (const sh of book.sheets) book._touchSheet(sh);
  if (change) change(book);
  const out = await written(Z, book, source);
  return { book, out, again: await Z.importXlsx(out.bytes), sheet: await out.zip.file('xl/worksheets/sheet1.xml').async('string') };
}

const cellAt = (book, a) => {
  const p = Z.parseAddr(a);
  return book.sheets[0].cells.get(Z.key(p.r, p.c));
};

test('line ends written as CR LF read as one line feed, as an XML reader takes them; a CR written as a reference stays', async () => {
  const { book, again, out } = await rewritten({
    strings: ['Handle\r\nBars', '<si><t>Lone\rCR</t></si>', '<si><t>Kept&#13;CR</t></si>'],
    sheets: [{ data: '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>' +
      '<c r="D1" t="str"><v>two\r\nlines</v></c><c r="E1" t="inlineStr"><is><t>in\r\nline</t></is></c></row>' }],
  }, (b) => b.op(() => b.input(0, 1, 0, 'new\rtext')));
  const cases = [['A1', 'Handle\nBars'], ['B1', 'Lone\nCR'], ['C1', 'Kept\rCR'], ['D1', 'two\nlines'], ['E1', 'in\nline'], ['A2', 'new\rtext']];
  for (const [a, v] of cases) {
    assert.equal(cellAt(book, a).v, a === 'A2' ? 'new\rtext' : v, 'read ' + a);
    assert.equal(cellAt(again, a).v, v, 'read back ' + a);
  }
  assert.match(await out.zip.file('xl/sharedStrings.xml').async('string'), /new&#13;text/);
});

test('a table whose header holds a line break keeps its column name, written as Excel writes it', async () => {
  const table = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' +
    'id="1" name="T" displayName="T" ref="A1:B2"><autoFilter ref="A1:B2"/><tableColumns count="2"><tableColumn id="1" name="Handle_x000a_Bars"/>' +
    '<tableColumn id="2" name="Seat"/></tableColumns></table>';
  const plan = (second) => ({
    strings: ['Handle\r\nBars', second],
    sheets: [{ data: '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row><row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c></row>',
      after: '<tableParts count="1"><tablePart r:id="rIdT1"/></tableParts>', rels: [{ id: 'rIdT1', type: 'table', target: '../tables/table1.xml' }] }],
    parts: { 'xl/tables/table1.xml': table },
  });
  const same = await rewritten(plan('Seat'));
  assert.equal(await same.out.zip.file('xl/tables/table1.xml').async('string'), table);
  const renamed = await rewritten(plan('Seat'), (b) => b.op(() => b.input(0, 0, 1, 'Back\nrest')));
  assert.match(await renamed.out.zip.file('xl/tables/table1.xml').async('string'),
    /<tableColumn id="1" name="Handle_x000a_Bars"\/><tableColumn id="2" name="Back_x000a_rest"\/>/);
});

test('dynamic arrays keep their cell metadata mark, pictures in cells their value metadata; split windows stay', async () => {
  const META = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<metadata xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
    '<metadataTypes count="2"><metadataType name="XLRICHVALUE"/><metadataType name="XLDAPR"/></metadataTypes>' +
    '<cellMetadata count="2"><bk><rc t="1" v="0"/></bk><bk><rc t="2" v="0"/></bk></cellMetadata></metadata>';
  const data = '<row r="1"><c r="A1"><v>3</v></c><c r="B1" cm="2"><f t="array" ref="B1:B2">SORT(A1:A2)</f><v>1</v></c>' +
    '<c r="C1" t="e" vm="1"><v>#VALUE!</v></c></row><row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>3</v></c></row>';
  const view = '<sheetViews><sheetView workbookViewId="0"><pane xSplit="1350" ySplit="600" topLeftCell="B2" activePane="bottomRight"/>' +
    '<selection pane="topRight" activeCell="B1" sqref="B1"/><selection pane="bottomRight" activeCell="C3" sqref="C3"/></sheetView></sheetViews>';
  const plan = (meta) => ({ sheets: [{ data, view }], parts: meta ? { 'xl/metadata.xml': META } : {},
    wbRels: meta ? [{ id: 'rIdM', type: 'sheetMetadata', target: 'metadata.xml' }] : [] });

  const { sheet, again } = await rewritten(plan(true), (b) => b.op(() => b.input(0, 4, 0, 'x')));
  assert.match(sheet, /<c r="B1" cm="2"><f t="array" ref="B1:B2">_xlfn\.SORT\(A1:A2\)<\/f>/);
  assert.match(sheet, /<c r="C1" vm="1" t="e"><v>#VALUE!<\/v><\/c>/);
  assert.equal(cellAt(again, 'B1').dyn, true);
  assert.equal(cellAt(again, 'C1').vm, '1');
  assert.match(sheet, /<pane xSplit="1350" ySplit="600" topLeftCell="B2" activePane="bottomRight"\/><selection pane="topRight" activeCell="B1" sqref="B1"\/>/);
  assert.match(sheet, /<selection pane="bottomRight" activeCell="C3" sqref="C3"\/><\/sheetView>/);
  assert.equal((sheet.match(/<selection /g) || []).length, 2);

  // Without a metadata part the dynamic array gets a new one to point at; freezing the sheet replaces the split.
  const bare = await rewritten(plan(false), (b) => {
    b.sheets[0].freeze = { r: 1, c: 0 };
  });
  assert.match(bare.sheet, /<c r="B1" cm="1"><f t="array"/);
  assert.match(bare.sheet, /<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"\/>/);
  assert.doesNotMatch(bare.sheet, /xSplit/);
  // An edited cell is a new cell: its value metadata goes.
  const edited = await rewritten(plan(true), (b) => b.op(() => b.input(0, 0, 2, '5')));
  assert.match(edited.sheet, /<c r="C1"><v>5<\/v><\/c>/);
});

test('grouped rows and columns keep their outline levels and collapsed marks', async () => {
  const { sheet, again } = await rewritten({ sheets: [{
    before: '<cols><col min="2" max="3" width="9" hidden="1" outlineLevel="1" customWidth="1"/><col min="4" max="4" width="9" collapsed="1" customWidth="1"/></cols>',
    data: '<row r="1"><c r="A1"><v>1</v></c></row><row r="2" hidden="1" outlineLevel="2"><c r="A2"><v>2</v></c></row>' +
      '<row r="3" hidden="1" outlineLevel="1"/><row r="4" collapsed="1"><c r="A4"><v>4</v></c></row>' }] });
  assert.match(sheet, /<col min="2" max="3" width="[\d.]+" hidden="1" customWidth="1" outlineLevel="1"\/><col min="4" max="4" width="[\d.]+" customWidth="1" collapsed="1"\/>/);
  assert.match(sheet, /<row r="2" hidden="1" outlineLevel="2">.*<row r="3" hidden="1" outlineLevel="1"\/><row r="4" collapsed="1">/);
  const sh = again.sheets[0];
  assert.deepEqual([sh.rows.get(1), sh.rows.get(2), sh.rows.get(3)], [{ hidden: true, lvl: 2 }, { hidden: true, lvl: 1 }, { fold: true }]);
  assert.deepEqual([sh.cols.get(1).lvl, sh.cols.get(2).lvl, sh.cols.get(3).fold], [1, 1, true]);
});
