'use strict';
// Writes www/samples/seed.json: the sample files of a first start, as records of the editors' stores.
// Every sample is made here: the spreadsheet's .xlsx with JSZip, the PDF with pdf-lib, the rest as records.
// Dates inside the generated files are fixed, so running it again gives the same bundle. The sample page is
// then packed from the bundle as "Sample page.zqu" (make-sample-page.js).
//   node www-common/samples/make-seed.js
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { PDFDocument, StandardFonts, rgb } = require('pdf-lib');
const { makeSamplePage } = require('./make-sample-page.js');

const OUT = path.resolve(__dirname, '../../www/samples/seed.json');
const FIXED = new Date(Date.UTC(2024, 0, 15, 9, 0, 0));
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const normalise = (s) => s.replace(/[\s\u00a0\u200b]+/g, ' ').trim();
const xmlEsc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// ---- Document -------------------------------------------------------------------------------------------
const REPORT_HTML = [
  '<h1 style="text-align: center">Library annual report</h1>',
  '<p style="text-align: center"><i>Westbrook Public Library · the year in review</i></p>',
  '<h2>A busy year</h2>',
  '<p>The library welcomed 48,200 visits this year, up from 41,900 the year before. Evening opening on ' +
    'Thursdays brought in many new readers, and the reading room was full on most Saturday mornings.</p>',
  '<h2>Loans and members</h2>',
  '<table><tbody><tr><th>Measure</th><th>Last year</th><th>This year</th></tr>' +
    '<tr><td>Books lent</td><td>63,400</td><td>71,250</td></tr>' +
    '<tr><td>E-books lent</td><td>8,100</td><td>11,730</td></tr>' +
    '<tr><td>New members</td><td>910</td><td>1,184</td></tr></tbody></table>',
  '<h2>Events</h2>',
  '<ul><li><p>Weekly story time for children, with 2,300 young listeners</p></li>' +
    '<li><p>A summer reading challenge finished by 412 readers</p></li>' +
    '<li><p>Help with computers every Tuesday afternoon</p></li></ul>',
  '<h2>Next year</h2>',
  '<p>We plan to open a quiet study corner, extend the local history collection and lend <b>board games</b>. ' +
    'Thank you to every volunteer and reader who made this year a success.</p>',
].join('');

// ---- Spreadsheet ----------------------------------------------------------------------------------------
const BUDGET = [
  ['Item', 'Planned', 'Actual', 'Difference'],
  ['Rent', 1200, 1200],
  ['Utilities', 260, 284.5],
  ['Groceries', 540, 512.3],
  ['Transport', 180, 166],
  ['Savings', 400, 400],
];
const TOTAL_ROW = BUDGET.length;  // row index (from 0) of the total line

function budgetCells() {
  const cells = [];  // [row, col, cell]
  BUDGET.forEach((line, r) => {
    line.forEach((v, c) => cells.push([r, c, r === 0 ? { v, s: 1 } : c === 0 ? { v } : { v, s: 2 }]));
    if (r > 0) cells.push([r, 3, { v: Math.round((line[2] - line[1]) * 100) / 100, f: `C${r + 1}-B${r + 1}`, s: 2 }]);
  });
  const sum = (c) => Math.round(BUDGET.slice(1).reduce((t, line) => t + line[c], 0) * 100) / 100;
  const last = BUDGET.length;
  cells.push([TOTAL_ROW, 0, { v: 'Total', s: 1 }]);
  cells.push([TOTAL_ROW, 1, { v: sum(1), f: `SUM(B2:B${last})`, s: 3 }]);
  cells.push([TOTAL_ROW, 2, { v: sum(2), f: `SUM(C2:C${last})`, s: 3 }]);
  cells.push([TOTAL_ROW, 3, { v: Math.round((sum(2) - sum(1)) * 100) / 100, f: `C${last + 1}-B${last + 1}`, s: 3 }]);
  return cells;
}

const colName = (c) => String.fromCharCode(65 + c);

async function budgetXlsx(cells) {
  const rows = new Map();
  for (const [r, c, cell] of cells) {
    if (!rows.has(r)) rows.set(r, []);
    const ref = colName(c) + (r + 1);
    const style = cell.s ? ` s="${cell.s}"` : '';
    const xml = typeof cell.v === 'string'
      ? `<c r="${ref}"${style} t="inlineStr"><is><t>${xmlEsc(cell.v)}</t></is></c>`
      : `<c r="${ref}"${style}>${cell.f ? `<f>${cell.f}</f>` : ''}<v>${cell.v}</v></c>`;
    rows.get(r).push(xml);
  }
  const sheetData = [...rows.keys()].sort((a, b) => a - b)
    .map((r) => `<row r="${r + 1}">${rows.get(r).join('')}</row>`).join('');
  const zip = new JSZip();
  // Without folder entries, which would carry the time of the run.
  const add = (name, text) => zip.file(name, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + text, { date: FIXED, createFolders: false });
  add('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
    '<Default Extension="xml" ContentType="application/xml"/>' +
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
    '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' +
    '</Types>');
  add('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>' +
    '</Relationships>');
  add('xl/workbook.xml', '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' +
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">' +
    '<sheets><sheet name="Budget" sheetId="1" r:id="rId1"/></sheets></workbook>');
  add('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>' +
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>' +
    '</Relationships>');
  add('xl/styles.xml', '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
    '<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts>' +
    '<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>' +
    '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>' +
    '<borders count="1"><border/></borders>' +
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
    '<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>' +
    '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>' +
    '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>' +
    '<xf numFmtId="164" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/></cellXfs>' +
    '</styleSheet>');
  add('xl/worksheets/sheet1.xml', '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
    '<cols><col min="1" max="1" width="18" customWidth="1"/><col min="2" max="4" width="13" customWidth="1"/></cols>' +
    `<sheetData>${sheetData}</sheetData></worksheet>`);
  return zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' });
}

function budgetBook(cells, sourceKey) {
  return {
    v: 1,
    name: 'Sample budget',
    sheets: [{
      id: 's1',
      name: 'Budget',
      cells: cells.map(([r, c, cell]) => [r * 16384 + c, cell]),
      cols: [[0, { w: 131 }], [1, { w: 96 }], [2, { w: 96 }], [3, { w: 96 }]],
      rows: [],
      merges: [],
      freeze: { r: 1, c: 0 },
      defW: 64,
      defH: 20,
      grid: true,
      headings: true,
      tab: null,
      zoom: 100,
      hidden: false,
      src: { path: 'xl/worksheets/sheet1.xml', rid: 'rId1', sheetId: '1' },
      touched: false,
      origName: 'Budget',
    }],
    styles: [
      { font: 'Calibri', sz: 11, _xf: 0 },
      { b: true, font: 'Calibri', sz: 11, _xf: 1 },
      { font: 'Calibri', sz: 11, nf: '#,##0.00', _xf: 2 },
      { b: true, font: 'Calibri', sz: 11, nf: '#,##0.00', _xf: 3 },
    ],
    names: [],
    d1904: false,
    active: 0,
    theme: null,
    source: sourceKey,
    log: [],
    fileInfo: { app: 'Tarvel', notShown: '', ext: 'xlsx' },
  };
}

// ---- Presentation ---------------------------------------------------------------------------------------
const WARD = { key: 'ward', name: 'Ward', bg: '#F2F7F9', title: '#0B4F6C', text: '#29414D', accent: '#0596C7',
  accent2: '#E4572E', head: 'Segoe UI', body: 'Segoe UI' };
const TALK = [
  ['Healthy habits', 'Small changes that add up'],
  ['Sleep well', 'Keep the same bedtime every day\nPut screens away an hour before sleep\nAim for seven to nine hours'],
  ['Move every day', 'Walk for thirty minutes\nTake the stairs\nStand up and stretch every hour'],
  ['Eat for energy', 'Fill half the plate with vegetables\nDrink water through the day\nEnjoy treats, but not every day'],
  ['Start small', 'Pick one habit this week\nWrite it down\nCelebrate every success'],
];

function textShape(id, role, x, y, w, h, text, size, extra) {
  const html = text.split('\n').map((line) => `<p>${xmlEsc(line)}</p>`).join('');
  return { id, type: 'shape', x, y, w, h, rot: 0, kind: 'rect', txBox: true, fill: null, stroke: null, strokeW: 0,
    html, role, font: null, size, color: null, bold: role === 'title', italic: false, underline: false,
    align: 'l', valign: 't', lineH: 1.2, hint: '', ...extra };
}

function talkDeck() {
  return {
    name: 'Healthy habits talk',
    w: 960,
    h: 540,
    theme: WARD,
    slides: TALK.map(([title, body], i) => ({
      id: 'sl' + (i + 1),
      bg: null,
      bgImage: null,
      els: i === 0
        ? [
          textShape('t1', 'title', 80, 180, 800, 110, title, 60, { align: 'ctr', valign: 'b' }),
          textShape('b1', 'body', 80, 300, 800, 60, body, 28, { align: 'ctr' }),
          { id: 'bar1', type: 'shape', x: 400, y: 380, w: 160, h: 6, rot: 0, kind: 'rect', fill: 'accent', stroke: null,
            strokeW: 0, html: null, role: null },
        ]
        : [
          textShape('t' + (i + 1), 'title', 60, 40, 840, 80, title, 40, { valign: 'b' }),
          textShape('b' + (i + 1), 'body', 60, 150, 840, 330, body, 28),
        ],
      layout: null,
      orig: null,
    })),
  };
}

// ---- PDF ------------------------------------------------------------------------------------------------
const PDF_PAGES = [
  ['RE Zivare sample', [
    'This PDF shows what the PDF editor can do.',
    'Highlight, underline or strike through text, draw with a pen or a marker,',
    'add text boxes, sticky notes, shapes and stamps, and sign your name.',
    'The original file is never changed: a new PDF is made when you share it.',
  ]],
  ['Pages', [
    'Turn, crop, copy and delete pages, or bring in pages from other PDFs.',
    'Search finds words on every page, and page pictures can be saved.',
  ]],
  ['Thank you', [
    'Open your own PDF from the home page with Open a file.',
  ]],
];

async function samplePdf() {
  const pdf = await PDFDocument.create();
  pdf.setTitle('RE Zivare sample');
  pdf.setCreator('Tarvel');
  pdf.setProducer('Tarvel');
  pdf.setCreationDate(FIXED);
  pdf.setModificationDate(FIXED);
  const regular = await pdf.embedFont(StandardFonts.Helvetica);
  const bold = await pdf.embedFont(StandardFonts.HelveticaBold);
  PDF_PAGES.forEach(([title, lines], i) => {
    const page = pdf.addPage([595.28, 841.89]);
    page.drawRectangle({ x: 0, y: 781.89, width: 595.28, height: 60, color: rgb(0.85, 0.19, 0.16) });
    page.drawText(title, { x: 56, y: 700, size: 28, font: bold, color: rgb(0.09, 0.13, 0.2) });
    lines.forEach((line, j) => page.drawText(line, { x: 56, y: 650 - j * 22, size: 13, font: regular, color: rgb(0.2, 0.24, 0.32) }));
    page.drawText(`Page ${i + 1} of ${PDF_PAGES.length}`, { x: 56, y: 48, size: 10, font: regular, color: rgb(0.45, 0.5, 0.58) });
  });
  return Buffer.from(await pdf.save({ useObjectStreams: false }));
}

function pdfEdits(id, sourceKey) {
  const pages = PDF_PAGES.map((_, i) => ({ u: `p${id}${i}`, s: sourceKey, i, r: 0 }));
  return {
    k: id,
    pages,
    ann: {
      [pages[0].u]: [
        { id: 'a' + id + 'h', t: 'hl', rects: [[55, 180.5, 262.6, 16]], c: '#ffd43b', text: 'This PDF shows what the PDF editor can do.' },
        { id: 'a' + id + 'n', t: 'note', x: 500, y: 120, text: 'Notes like this one stay with the PDF.', c: '#ffd43b' },
      ],
    },
    forms: {},
    imgs: {},
    srcs: { [sourceKey]: { name: 'RE Zivare sample', n: PDF_PAGES.length } },
  };
}

// ---- The bundle -----------------------------------------------------------------------------------------
async function main() {
  const cells = budgetCells();
  const xlsx = await budgetXlsx(cells);
  const pdfBytes = await samplePdf();
  const deck = talkDeck();

  const sheetText = normalise(cells.map(([, , cell]) => String(cell.v)).join(' '));
  const deckText = normalise(TALK.map(([t, b]) => t + ' ' + b).join(' ')).slice(0, 20000);
  const pdfText = normalise(PDF_PAGES.map(([t, lines]) => t + ' ' + lines.join(' ')).join(' '));
  const reportText = normalise(REPORT_HTML.replace(/<\/?(p|li|td|th|tr|h\d)[^>]*>/g, ' ').replace(/<[^>]*>/g, ''));

  // Each file twice: on its own ("d…") and as a block of the sample page ("zqu…", hidden from lists).
  const own = { doc: 'dsample1doc', sheets: 'dsample1sheet', slides: 'dsample1deck', pdf: 'dsample1pdf' };
  const inPage = { doc: 'zqusample1doc', sheets: 'zqusample1sheet', slides: 'zqusample1deck', pdf: 'zqusample1pdf' };
  const src = { sheets: 'xsample1', pdf: 'ssample1' };
  const marks = (bytes, name) => ({ srcHash: sha256(bytes), srcName: name });

  const docRecord = (id) => ({ id, name: 'Library annual report', created: 0, updated: 0, html: REPORT_HTML });
  const sheetRecord = (id) => ({ id, name: 'Sample budget', created: 0, updated: 0, sheets: 1, text: sheetText, src: src.sheets });
  const deckRecord = (id) => ({ id, name: 'Healthy habits talk', created: 0, updated: 0, slides: TALK.length, w: 960, h: 540, text: deckText });
  const pdfRecord = (id) => ({ id, name: 'RE Zivare sample', created: 0, updated: 0, pages: PDF_PAGES.length, marks: 2, text: pdfText, srcs: [src.pdf] });

  const introHtml = '<h2>Welcome to your sample page</h2><p>A Universal page holds documents, spreadsheets, ' +
    'presentations and PDFs side by side. Drag a block by its bar, resize it from a corner, and open any ' +
    'block to edit it in place.</p>';
  const blocks = [
    { id: 'bsample1text', type: 'text', x: 40, y: 40, w: 520, h: 220, z: 1, title: 'Welcome', html: introHtml },
    { id: 'bsample1doc', type: 'doc', x: 600, y: 40, w: 560, h: 520, z: 2, title: 'Library annual report', ref: inPage.doc },
    { id: 'bsample1sheet', type: 'sheets', x: 40, y: 300, w: 520, h: 260, z: 3, title: 'Sample budget', ref: inPage.sheets },
    { id: 'bsample1deck', type: 'slides', x: 40, y: 600, w: 520, h: 320, z: 4, title: 'Healthy habits talk', ref: inPage.slides },
    { id: 'bsample1pdf', type: 'pdf', x: 600, y: 600, w: 560, h: 520, z: 5, title: 'RE Zivare sample', ref: inPage.pdf },
  ];
  const pageText = normalise(blocks.map((b) => b.title).join(' ') + ' ' + introHtml.replace(/<[^>]*>/g, ' '));

  const seed = {
    v: 1,
    universal: {
      docs: [{ id: 'usample1', name: 'Sample page', created: 0, updated: 0, count: blocks.length, text: pageText,
        page: { w: 1200, bg: 'dots' }, blocks }],
    },
    doc: { docs: [docRecord(own.doc), docRecord(inPage.doc)] },
    sheets: {
      docs: [{ ...sheetRecord(own.sheets), ...marks(xlsx, 'Sample budget.xlsx') }, sheetRecord(inPage.sheets)],
      books: [{ k: own.sheets, book: budgetBook(cells, src.sheets) }, { k: inPage.sheets, book: budgetBook(cells, src.sheets) }],
      src: [{ k: src.sheets, b64: xlsx.toString('base64') }],
    },
    slides: {
      docs: [deckRecord(own.slides), deckRecord(inPage.slides)],
      decks: [{ k: own.slides, deck, images: {} }, { k: inPage.slides, deck, images: {} }],
    },
    pdf: {
      docs: [{ ...pdfRecord(own.pdf), ...marks(pdfBytes, 'RE Zivare sample.pdf') }, pdfRecord(inPage.pdf)],
      edits: [pdfEdits(own.pdf, src.pdf), pdfEdits(inPage.pdf, src.pdf)],
      src: [{ k: src.pdf, b64: pdfBytes.toString('base64') }],
    },
  };
  fs.writeFileSync(OUT, JSON.stringify(seed) + '\n');
  console.log(`wrote ${OUT} (${fs.statSync(OUT).size} bytes)`);
  await makeSamplePage();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
