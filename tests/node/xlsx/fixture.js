'use strict';
// Small workbook packages written by hand for tests, and helpers to look into packages.
//   await workbook({ sheets: [{ name, data: '<row r="1">…</row>', before: '…', after: '…', rels: [...] }],
//                    strings: ['a', 'b'], parts: { 'xl/tables/table1.xml': '…' }, names: '<definedName…' })
// `before` goes between sheetViews and sheetData, `after` after sheetData; sheet relationships are
// [{ id, type (last word), target }]; extra parts are added as they are (with a content type for tables,
// comments and drawings).
const JSZip = require('jszip');

const MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const PR = 'http://schemas.openxmlformats.org/package/2006/relationships';
const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.';

const STYLES = DECL + `<styleSheet xmlns="${MAIN}"><numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts>` +
  '<fonts count="2"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font>' +
  '<font><b/><sz val="11"/><color rgb="FFFF0000"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font></fonts>' +
  '<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>' +
  '<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/><bgColor indexed="64"/></patternFill></fill></fills>' +
  '<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border><border><left style="thin"><color indexed="64"/></left>' +
  '<right/><top/><bottom style="double"><color theme="4" tint="-0.249977111117893"/></bottom><diagonal/></border></borders>' +
  '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
  '<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>' +
  '<xf numFmtId="164" fontId="1" fillId="2" borderId="1" xfId="0" applyNumberFormat="1" applyFont="1" applyFill="1" applyBorder="1"/>' +
  '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"><alignment horizontal="center" wrapText="1"/></xf>' +
  '<xf numFmtId="10" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>' +
  '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>' +
  '<dxfs count="1"><dxf><font><b/><color rgb="FF9C0006"/></font><fill><patternFill><bgColor rgb="FFFFC7CE"/></patternFill></fill></dxf></dxfs>' +
  '</styleSheet>';

const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

function relsXml(list) {
  return DECL + `<Relationships xmlns="${PR}">` + list.map((r) => `<Relationship Id="${r.id}" Type="${r.type.includes('/') ? r.type : R + '/' + r.type}" Target="${r.target}"/>`).join('') + '</Relationships>';
}

async function workbook(plan) {
  const zip = new JSZip();
  const overrides = [['/xl/workbook.xml', CT + 'sheet.main+xml'], ['/xl/styles.xml', CT + 'styles+xml'], ['/xl/sharedStrings.xml', CT + 'sharedStrings+xml']];
  const wbRels = [{ id: 'rIdS', type: 'styles', target: 'styles.xml' }, { id: 'rIdT', type: 'sharedStrings', target: 'sharedStrings.xml' }];
  let sheetsXml = '';
  (plan.sheets || []).forEach((sh, i) => {
    const n = i + 1;
    const path = `xl/worksheets/sheet${n}.xml`;
    wbRels.push({ id: 'rId' + n, type: 'worksheet', target: `worksheets/sheet${n}.xml` });
    overrides.push(['/' + path, CT + 'worksheet+xml']);
    sheetsXml += `<sheet name="${esc(sh.name || 'Sheet' + n)}" sheetId="${n}"${sh.state ? ` state="${sh.state}"` : ''} r:id="rId${n}"/>`;
    const view = sh.view || `<sheetViews><sheetView${i === 0 ? ' tabSelected="1"' : ''} workbookViewId="0"/></sheetViews>`;
    zip.file(path, DECL + `<worksheet xmlns="${MAIN}" xmlns:r="${R}">${sh.head || ''}<dimension ref="A1"/>${view}` +
      `<sheetFormatPr defaultRowHeight="15"/>${sh.before || ''}<sheetData>${sh.data || ''}</sheetData>${sh.after || ''}</worksheet>`);
    if (sh.rels) zip.file(`xl/worksheets/_rels/sheet${n}.xml.rels`, relsXml(sh.rels));
  });
  for (const [p, text] of Object.entries(plan.parts || {})) {
    zip.file(p, text);
    const type = /tables\//.test(p) ? CT + 'table+xml' : /comments/.test(p) ? CT + 'comments+xml'
      : /drawings\/drawing/.test(p) ? 'application/vnd.openxmlformats-officedocument.drawing+xml'
        : /charts\/chart/.test(p) ? 'application/vnd.openxmlformats-officedocument.drawingml.chart+xml' : null;
    if (type) overrides.push(['/' + p, type]);
  }
  zip.file('[Content_Types].xml', DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
    '<Default Extension="xml" ContentType="application/xml"/><Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>' +
    overrides.map(([p, t]) => `<Override PartName="${p}" ContentType="${t}"/>`).join('') + '</Types>');
  zip.file('_rels/.rels', relsXml([{ id: 'rId1', type: 'officeDocument', target: 'xl/workbook.xml' }]));
  zip.file('xl/_rels/workbook.xml.rels', relsXml(wbRels.concat(plan.wbRels || [])));
  zip.file('xl/workbook.xml', DECL + `<workbook xmlns="${MAIN}" xmlns:r="${R}"><workbookPr${plan.d1904 ? ' date1904="1"' : ''}/>` +
    `<bookViews><workbookView activeTab="${plan.active || 0}"/></bookViews><sheets>${sheetsXml}</sheets>` +
    (plan.names ? `<definedNames>${plan.names}</definedNames>` : '') + '<calcPr calcId="191029"/></workbook>');
  zip.file('xl/styles.xml', plan.styles || STYLES);
  const strings = plan.strings || [];
  zip.file('xl/sharedStrings.xml', DECL + `<sst xmlns="${MAIN}" count="${strings.length}" uniqueCount="${strings.length}">` +
    strings.map((s) => (s.startsWith('<') ? s : `<si><t>${esc(s)}</t></si>`)).join('') + '</sst>');
  return zip.generateAsync({ type: 'uint8array' });
}

// The package a workbook is written to, as bytes and as an opened zip.
async function written(Z, book, source) {
  const pkg = await Z.ooxml.buildPackage(book, source || null);
  const bytes = await pkg.zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
  return { bytes, zip: await JSZip.loadAsync(bytes), mime: pkg.mime };
}

const partText = (zip, p) => (zip.file(p) ? zip.file(p).async('string') : Promise.resolve(null));

module.exports = { workbook, written, partText, relsXml, MAIN, R, DECL, STYLES };
