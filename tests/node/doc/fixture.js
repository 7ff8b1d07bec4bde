'use strict';
// Small Word packages written by hand for tests, and a look into packages we wrote.
//   await docx({ body: '<w:p>…</w:p>', styles: '<w:style…>…', docDefaults: '<w:docDefaults>…', numbering: '<w:abstractNum…>…',
//                rels: [{ id, type (last word), target, mode }], parts: { 'word/media/a.png': bytes } })
// A part given as null is left out of the package.
const JSZip = require('jszip');

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const NS = `xmlns:w="${W}" xmlns:r="${R}" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" ` +
  'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" ' +
  'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"';
const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

// A 1 × 1 PNG, a tiny GIF and the start of a JPEG whose frame says 320 × 240.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
const GIF = Buffer.from('R0lGODlhAwACAIAAAP///wAAACwAAAAAAwACAAACAoRRADs=', 'base64');
const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
  0xff, 0xc0, 0, 17, 8, 0x00, 0xf0, 0x01, 0x40, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1, 0xff, 0xd9]);

const p = (inner, pPr) => `<w:p>${pPr ? '<w:pPr>' + pPr + '</w:pPr>' : ''}${inner}</w:p>`;
const r = (text, rPr) => `<w:r>${rPr ? '<w:rPr>' + rPr + '</w:rPr>' : ''}<w:t xml:space="preserve">${text}</w:t></w:r>`;

// An inline picture of w × h points showing the picture of relationship `id`.
const drawing = (id, w = 100, h = 50) => `<w:r><w:drawing><wp:inline><wp:extent cx="${w * 12700}" cy="${h * 12700}"/><a:graphic><a:graphicData>` +
  `<pic:pic><pic:blipFill><a:blip r:embed="${id}"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>`;

async function docx(plan = {}) {
  const zip = new JSZip();
  zip.file('[Content_Types].xml', DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
    '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>');
  zip.file('_rels/.rels', DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    `<Relationship Id="rId1" Type="${R}/officeDocument" Target="word/document.xml"/></Relationships>`);
  const document = plan.document !== undefined ? plan.document : DECL + `<w:document ${NS}><w:body>${plan.body || ''}</w:body></w:document>`;
  if (document !== null) zip.file('word/document.xml', document);
  if (plan.styles !== undefined || plan.docDefaults !== undefined) {
    zip.file('word/styles.xml', DECL + `<w:styles ${NS}>${plan.docDefaults || ''}${plan.styles || ''}</w:styles>`);
  }
  if (plan.numbering !== undefined) zip.file('word/numbering.xml', DECL + `<w:numbering ${NS}>${plan.numbering}</w:numbering>`);
  if (plan.rels) {
    zip.file('word/_rels/document.xml.rels', DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      plan.rels.map((x) => `<Relationship Id="${x.id}" Type="${R}/${x.type || 'image'}" Target="${x.target}"${x.mode ? ` TargetMode="${x.mode}"` : ''}/>`).join('') +
      '</Relationships>');
  }
  for (const [name, data] of Object.entries(plan.parts || {})) zip.file(name, data);
  return zip.generateAsync({ type: 'uint8array' });
}

// The parts of a package we wrote, as text (pictures as byte counts).
async function unpack(blob) {
  const zip = await JSZip.loadAsync(new Uint8Array(await blob.arrayBuffer()));
  const out = {};
  for (const name of Object.keys(zip.files).filter((n) => !zip.files[n].dir)) {
    out[name] = /\.xml$|\.rels$/.test(name) ? await zip.file(name).async('string') : (await zip.file(name).async('uint8array')).length;
  }
  return out;
}

module.exports = { docx, unpack, p, r, drawing, PNG, GIF, JPEG, W, NS, DECL };
