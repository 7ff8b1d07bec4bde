'use strict';
// Writing workbooks back into the package they came from: untouched parts stay byte for byte, changed
// sheets keep what the program does not edit, and what was written reads back the same.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { Z, corpusFile } = require('./setup.js');
const { workbook, written, partText } = require('./fixture.js');

const at = (book, a, s = 0) => {
  const p = Z.parseAddr(a);
  return book.sheets[s].cells.get(Z.key(p.r, p.c)) || null;
};
const put = (book, s, a, text) => book.op(() => {
  const p = Z.parseAddr(a);
  book.input(s, p.r, p.c, text);
});

async function parts(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  const out = new Map();
  for (const name of Object.keys(zip.files)) if (!zip.files[name].dir) out.set(name, await zip.file(name).async('uint8array'));
  return out;
}

const sameBytes = (a, b) => !!a && !!b && a.length === b.length && a.every((x, i) => x === b[i]);

test('saving without changes keeps every worksheet part, moves only the tabSelected mark, drops the calculation chain', async () => {
  const source = corpusFile('xlsx/poi_55906_multisheet_3d_refs.xlsx');
  const book = await Z.importXlsx(source);
  book.active = 1;
  const out = await written(Z, book, source);
  const before = await parts(source);
  const after = await parts(out.bytes);
  const text = (m, p) => Buffer.from(m.get(p)).toString('utf8');
  for (const [name, bytes] of before) {
    if (!/^xl\/worksheets\/sheet\d+\.xml$/.test(name)) continue;
    const a = text(before, name).replace(/ tabSelected="1"/, ''), b = text(after, name).replace(/ tabSelected="1"/, '');
    assert.equal(b, a, name);
    assert.ok(bytes.length > 0);
  }
  assert.match(text(after, 'xl/worksheets/sheet2.xml'), /<sheetView tabSelected="1"/);
  assert.doesNotMatch(text(after, 'xl/worksheets/sheet1.xml'), /tabSelected/);
  assert.ok(before.has('xl/calcChain.xml') && !after.has('xl/calcChain.xml'));
  assert.doesNotMatch(text(after, '[Content_Types].xml'), /calcChain/);
  assert.doesNotMatch(text(after, 'xl/_rels/workbook.xml.rels'), /calcChain/);
  assert.match(text(after, 'xl/workbook.xml'), /<calcPr [^>]*fullCalcOnLoad="1"/);
  assert.match(text(after, 'xl/workbook.xml'), /activeTab="1"/);
});

test('one edited cell rewrites its sheet only; what the program does not edit stays byte for byte', async () => {
  const source = corpusFile('xlsx/poi_FormulaEvalTestData.xlsx');
  const book = await Z.importXlsx(source);
  const s = book.sheets.findIndex((sh) => sh.name === 'misc');
  put(book, s, 'H1', '=1+41');
  const out = await written(Z, book, source);
  const before = await parts(source), after = await parts(out.bytes);
  const sheetPath = book.sheets[s].src.path;
  const changed = [];
  for (const [name, bytes] of before) if (!sameBytes(bytes, after.get(name))) changed.push(name);
  const allowed = new Set([sheetPath, 'xl/workbook.xml', 'xl/_rels/workbook.xml.rels', '[Content_Types].xml', 'xl/styles.xml',
    'xl/sharedStrings.xml', 'docProps/core.xml', 'xl/calcChain.xml']);
  assert.deepEqual(changed.filter((n) => !allowed.has(n) && !/^xl\/worksheets\/sheet\d+\.xml$/.test(n)), []);
  // Other sheets differ at most by their tabSelected mark.
  for (const n of changed.filter((x) => /^xl\/worksheets\/sheet\d+\.xml$/.test(x) && x !== sheetPath)) {
    const strip = (b) => Buffer.from(b).toString('utf8').replace(/ tabSelected="1"/, '');
    assert.equal(strip(after.get(n)), strip(before.get(n)), n);
  }
  const again = await Z.importXlsx(out.bytes);
  assert.equal(at(again, 'H1', s).f, '1+41');
  assert.equal(at(again, 'H1', s).v, 42);
  book.sheets.forEach((sh, i) => {
    for (const [k, cell] of sh.cells) {
      const other = again.sheets[i].cells.get(k);
      assert.ok(other, sh.name + ' ' + k);
      assert.equal(other.f, cell.f, sh.name + ' ' + k);
      assert.deepEqual(other.v, cell.v, sh.name + ' ' + k);
      assert.equal(again.styles[other.s || 0].nf, book.styles[cell.s || 0].nf, sh.name + ' ' + k);
    }
    assert.deepEqual(again.sheets[i].merges, sh.merges);
  });
});

test('a macro workbook keeps its VBA project and is offered with the macro-enabled type', async () => {
  const source = corpusFile('xlsx/poi_SimpleMacro.xlsm');
  const book = await Z.importXlsx(source);
  put(book, 0, 'B2', 'changed');
  const out = await written(Z, book, source);
  const before = await parts(source), after = await parts(out.bytes);
  assert.ok(sameBytes(before.get('xl/vbaProject.bin'), after.get('xl/vbaProject.bin')));
  assert.equal(out.mime, 'application/vnd.ms-excel.sheet.macroEnabled.12');
  const blob = await Z.exportXlsx(book, source);
  assert.equal(blob.type, 'application/vnd.ms-excel.sheet.macroenabled.12', 'blob types are lower case');
  assert.equal(at(await Z.importXlsx(new Uint8Array(await blob.arrayBuffer())), 'B2').v, 'changed');
});

test('a workbook made here is written as a new minimal package that reads back the same', async () => {
  const book = Z.Book.blank('Made here');
  book.op(() => {
    book.input(0, 0, 0, 'Month');
    book.input(0, 0, 1, 'Sales');
    ['Jan', 'Feb', 'Mar'].forEach((m, i) => {
      book.input(0, i + 1, 0, m);
      book.input(0, i + 1, 1, String((i + 1) * 10));
    });
    book.input(0, 4, 1, '=SUM(B2:B4)');
    book.input(0, 5, 0, '12%');
    book.format(0, [{ r1: 0, c1: 0, r2: 0, c2: 1 }], { b: true, fill: '#FFEB9C' });
    book.merge(0, { r1: 6, c1: 0, r2: 6, c2: 2 });
    book.setColWidth(0, 0, 0, 120);
    book.setRowHeight(0, 2, 2, 40);
    book.addRule(0, { sqref: 'B2:B4', type: 'cellIs', op: 'greaterThan', f: ['15'], dxf: { fill: '#FFC7CE', color: '#9C0006' } });
    book.setFilter(0, { r1: 0, c1: 0, r2: 3, c2: 1 });
    book.addDrawing(0, { kind: 'chart', anchor: { from: { col: 3, colOff: 0, row: 1, rowOff: 0 }, to: { col: 9, colOff: 0, row: 15, rowOff: 0 } },
      chart: Z.Charts.fromRange(book, 0, { r1: 0, c1: 0, r2: 3, c2: 1 }, 'col') });
  });
  book.sheets[0].freeze = { r: 1, c: 0 };
  const out = await written(Z, book, null);
  const names = Object.keys(out.zip.files).filter((n) => !out.zip.files[n].dir).sort();
  assert.deepEqual(names, ['[Content_Types].xml', '_rels/.rels', 'docProps/app.xml', 'docProps/core.xml', 'xl/_rels/workbook.xml.rels',
    'xl/charts/chart1.xml', 'xl/drawings/_rels/drawing1.xml.rels', 'xl/drawings/drawing1.xml', 'xl/sharedStrings.xml', 'xl/styles.xml',
    'xl/workbook.xml', 'xl/worksheets/_rels/sheet1.xml.rels', 'xl/worksheets/sheet1.xml']);
  assert.match(await partText(out.zip, 'docProps/app.xml'), /<Application>RE Zivare<\/Application>/);
  const again = await Z.importXlsx(out.bytes);
  const sh = again.sheets[0];
  assert.equal(at(again, 'B5').f, 'SUM(B2:B4)');
  assert.equal(at(again, 'B5').v, 60);
  assert.equal(at(again, 'A6').v, 0.12);
  assert.equal(again.styles[at(again, 'A6').s].nf, '0%');
  const head = again.styles[at(again, 'A1').s];
  assert.equal(head.b, true);
  assert.equal(head.fill, '#FFEB9C');
  assert.deepEqual(sh.merges, [{ r1: 6, c1: 0, r2: 6, c2: 2 }]);
  assert.equal(sh.colW(0), 120);
  assert.equal(sh.rowH(2), 40);
  assert.deepEqual(sh.freeze, { r: 1, c: 0 });
  assert.equal(sh.af.ref, 'A1:B4');
  assert.equal(sh.cf.length, 1);
  assert.deepEqual([sh.cf[0].type, sh.cf[0].op, sh.cf[0].f, sh.cf[0].dxf], ['cellIs', 'greaterThan', ['15'], { fill: '#FFC7CE', color: '#9C0006' }]);
  assert.equal(sh.drawings.length, 1);
  assert.equal(sh.drawings[0].chart.type, 'col');
  assert.deepEqual(sh.drawings[0].chart.series.map((x) => x.val.f), ['Sheet1!$B$2:$B$4']);
  assert.ok(again.names.some((n) => n.name === '_xlnm._FilterDatabase' && n.sheet === 0 && n.f === 'Sheet1!$A$1:$B$4'));
});

test('shared formulas are moved for the cells that follow them', async () => {
  const bytes = await workbook({ sheets: [{ data: '<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2</f><v>2</v></c></row>' +
    '<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>4</v></c></row>' +
    '<row r="3"><c r="A3"><v>3</v></c><c r="B3"><f t="shared" si="0"/><v>6</v></c></row>' }] });
  const book = await Z.importXlsx(bytes);
  assert.deepEqual(['B1', 'B2', 'B3'].map((a) => at(book, a).f), ['A1*2', 'A2*2', 'A3*2']);
  assert.deepEqual(['B1', 'B2', 'B3'].map((a) => at(book, a).v), [2, 4, 6]);
});

const DV = '<dataValidations count="1"><dataValidation type="list" allowBlank="1" sqref="A5"><formula1>$C$1:$C$3</formula1></dataValidation></dataValidations>';

test('inserting a row above a validated cell moves its validation; deleting that row removes it', async () => {
  const bytes = await workbook({ sheets: [{ data: '<row r="5"><c r="A5"><v>1</v></c></row>', after: DV }] });
  const book = await Z.importXlsx(bytes);
  assert.match(book.fileInfo.notShown, /drop-down lists/);
  book.op(() => book.shift(0, 'r', 0, 1));
  let out = await written(Z, book, bytes);
  let xml = await partText(out.zip, 'xl/worksheets/sheet1.xml');
  assert.match(xml, /<dataValidation [^>]*sqref="A6"[^>]*><formula1>\$C\$2:\$C\$4<\/formula1>/);
  assert.match(xml, /<dataValidations count="1">/);
  const book2 = await Z.importXlsx(bytes);
  book2.op(() => book2.shift(0, 'r', 4, -1));
  out = await written(Z, book2, bytes);
  xml = await partText(out.zip, 'xl/worksheets/sheet1.xml');
  assert.doesNotMatch(xml, /dataValidation/);
});

test('a table names its columns after the header cells, which are written as text', async () => {
  const table = '<?xml version="1.0" encoding="UTF-8"?><table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" name="T" ' +
    'displayName="T" ref="A1:C3" totalsRowShown="0"><autoFilter ref="A1:C3"/><tableColumns count="3"><tableColumn id="1" name="Year"/>' +
    '<tableColumn id="2" name="Amount"/><tableColumn id="3" name="Column3"/></tableColumns>' +
    '<tableStyleInfo name="TableStyleMedium2" showFirstColumn="0" showLastColumn="0" showRowStripes="1" showColumnStripes="0"/></table>';
  const bytes = await workbook({
    strings: ['Year', 'Amount'],
    sheets: [{ data: '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row><row r="2"><c r="A2"><v>1</v></c></row>',
      after: '<tableParts count="1"><tablePart r:id="rId9"/></tableParts>', rels: [{ id: 'rId9', type: 'table', target: '../tables/table1.xml' }] }],
    parts: { 'xl/tables/table1.xml': table },
  });
  const book = await Z.importXlsx(bytes);
  put(book, 0, 'A1', '2026');
  put(book, 0, 'B1', 'year');
  const out = await written(Z, book, bytes);
  const t = await partText(out.zip, 'xl/tables/table1.xml');
  assert.match(t, /<tableColumn id="1" name="2026"\/><tableColumn id="2" name="year"\/><tableColumn id="3" name="Column3"\/>/);
  const again = await Z.importXlsx(out.bytes);
  assert.equal(at(again, 'A1').v, '2026');
  assert.equal(at(again, 'C1').v, 'Column3');
  assert.match(t, /<tableStyleInfo name="TableStyleMedium2"/);
});

test('duplicate header names get numbers, compared without regard to case', async () => {
  const table = '<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" name="T" displayName="T" ref="A1:C2">' +
    '<tableColumns count="3"><tableColumn id="1" name="a"/><tableColumn id="2" name="b"/><tableColumn id="3" name="c"/></tableColumns></table>';
  const bytes = await workbook({
    strings: ['Name', 'name', 'NAME'],
    sheets: [{ data: '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>',
      rels: [{ id: 'rId9', type: 'table', target: '../tables/table1.xml' }] }],
    parts: { 'xl/tables/table1.xml': table },
  });
  const book = await Z.importXlsx(bytes);
  book.sheets[0].touched = true;
  const t = await partText((await written(Z, book, bytes)).zip, 'xl/tables/table1.xml');
  assert.match(t, /name="Name"\/><tableColumn id="2" name="name2"\/><tableColumn id="3" name="NAME3"\/>/);
});

test('the parts a file holds but the program does not show are named once, in the order met', async () => {
  const comments = '<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><authors><author>a</author></authors>' +
    '<commentList><comment ref="B2" authorId="0"><text><t>note</t></text></comment></commentList></comments>';
  const cases = [
    { plan: { sheets: [{ data: '', after: DV }, { data: '', rels: [{ id: 'rId3', type: 'comments', target: '../comments1.xml' }] }],
      parts: { 'xl/comments1.xml': comments } },
    text: 'This file’s drop-down lists and comments aren’t shown here, but they are kept when you save or share it.' },
    { plan: { sheets: [{ data: '' }] }, text: null },
  ];
  for (const c of cases) assert.equal((await Z.importXlsx(await workbook(c.plan))).fileInfo.notShown, c.text);
  assert.equal(Z.ooxml.notShownText(['drop-down lists', 'shapes and text boxes', 'comments']),
    'This file’s drop-down lists, shapes and text boxes and comments aren’t shown here, but they are kept when you save or share it.');
  const book = await Z.importXlsx(corpusFile('xlsx/poi_WithChartSheet_pivot.xlsx'));
  assert.equal(book.fileInfo.notShown, 'This file’s chart sheets aren’t shown here, but they are kept when you save or share it.');
  const chartSheet = book.sheets.find((sh) => sh.kind === 'other');
  assert.ok(chartSheet && chartSheet.hidden);
  assert.ok(!book.sheets[book.active].hidden && book.sheets[book.active].kind !== 'other');
});

test('comments and note shapes move with inserted rows; a deleted row takes its note along', async () => {
  const comments = '<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><authors><author>a</author></authors>' +
    '<commentList><comment ref="B2" authorId="0"><text><t>two</t></text></comment><comment ref="B4" authorId="0"><text><t>four</t></text></comment></commentList></comments>';
  const note = (r) => `<v:shape id="s${r}" type="#_x0000_t202"><x:ClientData ObjectType="Note"><x:Row>${r}</x:Row><x:Column>1</x:Column></x:ClientData></v:shape>`;
  const vml = '<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:x="urn:schemas-microsoft-com:office:excel">' + note(1) + note(3) + '</xml>';
  const bytes = await workbook({
    sheets: [{ data: '<row r="2"><c r="B2"><v>2</v></c></row><row r="4"><c r="B4"><v>4</v></c></row>', after: '<legacyDrawing r:id="rId2"/>',
      rels: [{ id: 'rId1', type: 'comments', target: '../comments1.xml' }, { id: 'rId2', type: 'vmlDrawing', target: '../drawings/vmlDrawing1.vml' }] }],
    parts: { 'xl/comments1.xml': comments, 'xl/drawings/vmlDrawing1.vml': vml },
  });
  const book = await Z.importXlsx(bytes);
  book.op(() => book.shift(0, 'r', 1, -1));
  book.op(() => book.shift(0, 'r', 0, 2));
  const out = await written(Z, book, bytes);
  const c = await partText(out.zip, 'xl/comments1.xml');
  assert.doesNotMatch(c, /two/);
  assert.match(c, /<comment ref="B5" authorId="0"><text><t>four<\/t>/);
  const v = await partText(out.zip, 'xl/drawings/vmlDrawing1.vml');
  assert.doesNotMatch(v, /id="s1"/);
  assert.match(v, /<x:Row>4<\/x:Row><x:Column>1<\/x:Column>/);
});

test('charts the save does not rewrite follow renamed sheets and moved rows', async () => {
  const source = corpusFile('xlsx/xlsxwriter_chart_combined05_secondary_axis.xlsx');
  const book = await Z.importXlsx(source);
  const sheetName = book.sheets[0].name;
  book.op(() => book.renameSheet(0, 'Data 2'));
  book.op(() => book.shift(0, 'r', 0, 1));
  const out = await written(Z, book, source);
  const chart = await partText(out.zip, 'xl/charts/chart1.xml');
  assert.equal(sheetName, 'Sheet1');
  assert.deepEqual(chart.match(/<c:f>[^<]*<\/c:f>/g), ["<c:f>'Data 2'!$A$2:$A$6</c:f>", "<c:f>'Data 2'!$B$2:$B$6</c:f>"]);
  const again = await Z.importXlsx(out.bytes);
  assert.equal(again.sheets[0].name, 'Data 2');
  assert.equal(again.sheets[0].drawings[0].chart.series[0].val.f, book.sheets[0].drawings[0].chart.series[0].val.f);
});

test('deleted sheets leave the package; added sheets get a new part and sheet id', async () => {
  const source = corpusFile('xlsx/poi_55906_multisheet_3d_refs.xlsx');
  const book = await Z.importXlsx(source);
  const gone = book.sheets[2].src.path;
  book.op(() => book.deleteSheet(2));
  book.op(() => book.addSheet(null, 'Fresh'));
  put(book, 2, 'A1', 'hello');
  const out = await written(Z, book, source);
  const wb = await partText(out.zip, 'xl/workbook.xml');
  const ids = Array.from(wb.matchAll(/<sheet name="([^"]+)" sheetId="(\d+)"/g)).map((m) => [m[1], Number(m[2])]);
  assert.equal(ids.length, 3);
  assert.equal(ids[2][0], 'Fresh');
  assert.ok(ids[2][1] > Math.max(ids[0][1], ids[1][1]));
  assert.equal(out.zip.file(gone), null);
  assert.doesNotMatch(await partText(out.zip, '[Content_Types].xml'), new RegExp(gone));
  const again = await Z.importXlsx(out.bytes);
  assert.deepEqual(again.sheets.map((sh) => sh.name), book.sheets.map((sh) => sh.name));
  assert.equal(at(again, 'A1', 2).v, 'hello');
});

test('sheet views, column widths, hidden rows and tab colours read back as they were written', async () => {
  const source = corpusFile('xlsx/poi_WidthsAndHeights_hidden_rowcol.xlsx');
  const book = await Z.importXlsx(source);
  const sh = book.sheets[0];
  sh.touched = true;
  sh.tab = '#FF0000';
  sh.grid = false;
  sh.zoom = 150;
  sh.freeze = { r: 2, c: 1 };
  sh.sel = { r: 4, c: 3 };
  const out = await written(Z, book, source);
  const again = (await Z.importXlsx(out.bytes)).sheets[0];
  for (const k of ['tab', 'grid', 'zoom', 'freeze', 'defW', 'defH']) assert.deepEqual(again[k], sh[k], k);
  assert.deepEqual(Array.from(again.cols), Array.from(sh.cols));
  assert.deepEqual(Array.from(again.rows), Array.from(sh.rows));
  assert.deepEqual([again.sel.r, again.sel.c], [4, 3]);
  const xml = await partText(out.zip, sh.src.path);
  assert.match(xml, /<pane xSplit="1" ySplit="2" topLeftCell="B3" activePane="bottomRight" state="frozen"\/>/);
});

test('pictures of the kept package come out as blobs a page can draw', async () => {
  const source = corpusFile('xlsx/poi_WithDrawing_images.xlsx');
  const book = await Z.importXlsx(source);
  const pics = book.sheets[0].drawings.filter((d) => d.kind === 'pic');
  assert.equal(pics.length, 5);
  const blobs = await Z.xlsxPictures(source, pics.map((d) => d.img));
  const types = Array.from(blobs.values()).map((b) => b.type).sort();
  assert.deepEqual(types, ['image/jpeg', 'image/png']);
  for (const [p, blob] of blobs) assert.ok(blob.size > 100, p);
  assert.ok(pics.some((d) => /\.(emf|wmf)$/i.test(d.img) && !blobs.has(d.img)));
});

test('the tabSelected mark of an untouched sheet is set or cleared without touching the rest', () => {
  const cases = [
    ['<sheetViews><sheetView tabSelected="0" workbookViewId="0"/>', true, '<sheetViews><sheetView tabSelected="1" workbookViewId="0"/>'],
    ['<sheetView tabSelected="1" workbookViewId="0">', false, '<sheetView workbookViewId="0">'],
    ['<x:sheetView workbookViewId="0">', true, '<x:sheetView tabSelected="1" workbookViewId="0">'],
    ['<sheetView tabSelected="1">', true, '<sheetView tabSelected="1">'],
    ['<worksheet><sheetData/></worksheet>', true, '<worksheet><sheetData/></worksheet>'],
  ];
  for (const [text, selected, want] of cases) assert.equal(Z.ooxml.markSelected(text, selected), want, text);
});

test('formulas that spill are written as dynamic arrays, with cell metadata added when the package has none', async () => {
  const cases = [
    ['a new workbook', null],
    ['an opened workbook without metadata', corpusFile('xlsx/poi_simple-monthly-budget.xlsx')],
  ];
  for (const [what, source] of cases) {
    const book = source ? await Z.importXlsx(source) : Z.Book.blank('Spills');
    put(book, 0, 'K1', '=SEQUENCE(3)');
    put(book, 0, 'L1', '=SUM(SEQUENCE(3))');
    const out = await written(Z, book, source);
    const sheet = await partText(out.zip, book.sheets[0].src ? book.sheets[0].src.path : 'xl/worksheets/sheet1.xml');
    assert.match(sheet, /<c r="K1"[^>]* cm="1"[^>]*><f t="array" ref="K1:K3">_xlfn.SEQUENCE\(3\)<\/f>/, what);
    assert.match(sheet, /<c r="L1"(?![^>]* cm=)[^>]*><f>SUM\(_xlfn.SEQUENCE\(3\)\)<\/f>/, what + ': a single value is a plain formula');
    const metadata = await partText(out.zip, 'xl/metadata.xml');
    assert.match(metadata, /<metadataType name="XLDAPR"/, what);
    assert.match(metadata, /<xda:dynamicArrayProperties fDynamic="1"/, what);
    assert.match(await partText(out.zip, 'xl/_rels/workbook.xml.rels'), /relationships\/sheetMetadata" Target="metadata.xml"/, what);
    assert.match(await partText(out.zip, '[Content_Types].xml'), /PartName="\/xl\/metadata.xml" ContentType="[^"]*sheetMetadata\+xml"/, what);
    const again = await Z.importXlsx(out.bytes);
    assert.equal(at(again, 'K1').dyn, true, what);
    assert.deepEqual(['K1', 'K2', 'K3'].map((a) => at(again, a).v), [1, 2, 3], what);
  }
  // Without a spilling formula the package stays as it was.
  const plain = Z.Book.blank('Plain');
  put(plain, 0, 'A1', '=1+1');
  assert.equal((await written(Z, plain, null)).zip.file('xl/metadata.xml'), null);
});
