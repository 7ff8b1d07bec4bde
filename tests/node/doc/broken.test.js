'use strict';
// Files that are not Word documents, damaged ones and hostile ones fail with a sentence a person can act
// on; nothing in them is expanded or fetched, and the bytes handed in are left as they were.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { ZQ, corpusFile } = require('./setup.js');
const { docx, p, r, drawing, NS, DECL } = require('./fixture.js');

async function rezip(bytes, change) {
  const zip = await JSZip.loadAsync(bytes);
  await change(zip);
  return zip.generateAsync({ type: 'uint8array' });
}

// The billion-laughs entities of the corpus's XML bomb, put into a Word part.
async function bombDoctype() {
  const zip = await JSZip.loadAsync(corpusFile('broken/poi_poc-xmlbomb.xlsx'));
  const text = await zip.file('xl/sharedStrings.xml').async('string');
  return /<!DOCTYPE[^]*?\]>/.exec(text)[0];
}

// A package whose central directory says word/document.xml unpacks to 300 MB.
async function claimsHugePart() {
  const bytes = await docx({ body: p(r('small')) });
  const view = Buffer.from(bytes);
  for (let i = 0; i < view.length - 46; i++) {
    const sig = view.readUInt32LE(i);
    const nameAt = sig === 0x02014b50 ? i + 46 : sig === 0x04034b50 ? i + 30 : -1;
    if (nameAt < 0 || view.toString('latin1', nameAt, nameAt + 17) !== 'word/document.xml') continue;
    view.writeUInt32LE(300 * 1024 * 1024, sig === 0x02014b50 ? i + 24 : i + 22);
  }
  return new Uint8Array(view);
}

test('broken and hostile files give a plain sentence and leave their bytes alone', async () => {
  const good = await docx({ body: p(r('Hello')) });
  const cfb = new Uint8Array(4096);
  cfb.set([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
  const bomb = await bombDoctype();
  const amplified = '&a5;'.repeat(200);
  const cases = [
    ['not a zip at all', new TextEncoder().encode('Dear Sir,\nplease find…'), /^This is not a Word \.docx file$/],
    ['an empty file', new Uint8Array(0), /^This is not a Word \.docx file$/],
    ['a truncated zip (corpus)', corpusFile('broken/poi_truncated62886.docx'), /^This Word file is damaged and can’t be opened \(its zip package is broken or cut short\)$/],
    ['half of a good file', good.slice(0, Math.floor(good.length / 2)), /^This Word file is damaged and can’t be opened/],
    ['a zip without word/document.xml', await rezip(good, (z) => z.remove('word/document.xml')), /^This is not a Word \.docx file$/],
    ['an older .doc file', cfb, /^This is not a Word \.docx file: it is an older Word document \(\.doc\)/],
    ['an encrypted .docx (corpus)', corpusFile('docx/poi_encrypted_agile_pw-pass.docx'), /^This Word file is protected with a password, which can’t be opened here/],
    ['an external entity (corpus)', corpusFile('broken/poi_ExternalEntityInText.docx'), /^This Word file is damaged and can’t be opened: word\/document\.xml declares a document type/],
    ['an entity bomb in the document', await docx({ document: DECL + bomb + `<w:document ${NS}><w:body>${p(r(amplified))}</w:body></w:document>` }),
      /word\/document\.xml declares a document type/],
    ['an entity bomb in the styles', await rezip(good, (z) => z.file('word/styles.xml', DECL + bomb + `<w:styles ${NS}><w:style w:styleId="a">${amplified}</w:style></w:styles>`)),
      /word\/styles\.xml declares a document type/],
    ['a document part that is not XML', await rezip(good, (z) => z.file('word/document.xml', '<w:document><w:body>')), /word\/document\.xml is not readable XML$/],
    ['a part that claims to unpack to 300 MB', await claimsHugePart(), /^This Word file is too large to open: word\/document\.xml unpacks to more than 256 MB$/],
  ];
  const parsed = [];
  const RealParser = globalThis.DOMParser;
  globalThis.DOMParser = class extends RealParser {
    parseFromString(text, type) {
      parsed.push(text);
      return super.parseFromString(text, type);
    }
  };
  try {
    for (const [name, bytes, message] of cases) {
      const before = Buffer.from(bytes);
      await assert.rejects(ZQ.docxToHtml(bytes), (e) => {
        assert.match(e.message, message, name);
        assert.doesNotMatch(e.message, /https?:|stuk\.github|undefined|\[object/, name + ': no library text in the sentence');
        return true;
      }, name);
      assert.ok(before.equals(Buffer.from(bytes)), name + ': the bytes are unchanged');
    }
  } finally {
    globalThis.DOMParser = RealParser;
  }
  // A part with a document type is refused before it reaches the XML parser at all.
  assert.equal(parsed.filter((t) => /<!DOCTYPE|<!ENTITY/i.test(t)).length, 0);
});

test('damaged parts that are not needed leave the document readable', async () => {
  const cases = [
    ['a picture part that is not a picture', await docx({ body: p(drawing('rId1')) + p(r('after')), rels: [{ id: 'rId1', target: 'media/x.jpeg' }],
      parts: { 'word/media/x.jpeg': Buffer.from('<html>not a picture</html>') } }), '<p><br></p><p>after</p>'],
    ['a picture relationship to a missing part', await docx({ body: p(drawing('rId1')), rels: [{ id: 'rId1', target: 'media/none.png' }] }), '<p><br></p>'],
    ['a drawing without a relationships part', await docx({ body: p(drawing('rId1')) }), '<p><br></p>'],
    ['numbering without styles or numbering parts', await docx({ body: p(r('x'), '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="4"/></w:numPr>') }), '<ul><li>x</li></ul>'],
    ['a Word file as a Blob', new Blob([await docx({ body: p(r('blob')) })]), '<p>blob</p>'],
  ];
  for (const [name, input, want] of cases) assert.equal((await ZQ.docxToHtml(input)).html, want, name);
});
