'use strict';
// Writing Word files: the parts of the package and what each piece of the editor's HTML becomes.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { ZQ } = require('./setup.js');
const { unpack, PNG, GIF, JPEG } = require('./fixture.js');

const SETTINGS = { font: 'Times New Roman', size: 12, line: 1, spaceAfter: 2, mTop: 72, mBottom: 72, mLeft: 72, mRight: 72 };
const write = async (html, settings = SETTINGS, meta = { title: 'T' }) => unpack(await ZQ.htmlToDocx(html, settings, meta));
// The body of the document part without its section properties.
const body = async (html, settings) => (await write(html, settings))['word/document.xml'].replace(/^[^]*<w:body>|<w:sectPr>[^]*$/g, '');
const dataUrl = (bytes, type) => `data:${type};base64,${Buffer.from(bytes).toString('base64')}`;

test('the package: parts, relationships, properties', async () => {
  const blob = await ZQ.htmlToDocx('<p>x</p>', SETTINGS, {});
  assert.equal(blob.type, 'application/vnd.openxmlformats-officedocument.wordprocessingml.document');
  const parts = await write(`<p><img src="${dataUrl(PNG, 'image/png')}"><img src="${dataUrl(GIF, 'image/gif')}"></p>`, SETTINGS, {});
  assert.deepEqual(Object.keys(parts).filter((n) => !n.endsWith('/')).sort(), ['[Content_Types].xml', '_rels/.rels', 'docProps/app.xml', 'docProps/core.xml',
    'word/_rels/document.xml.rels', 'word/document.xml', 'word/media/image1.png', 'word/media/image2.gif', 'word/numbering.xml', 'word/settings.xml', 'word/styles.xml']);
  for (const [name, text] of Object.entries(parts)) if (typeof text === 'string') assert.match(text, /^<\?xml version="1.0" encoding="UTF-8" standalone="yes"\?>/, name);
  assert.match(parts['[Content_Types].xml'], /<Default Extension="png" ContentType="image\/png"\/><Default Extension="gif" ContentType="image\/gif"\/>/);
  assert.match(parts['word/_rels/document.xml.rels'], /Id="rIdImg2" Type="[^"]+\/image" Target="media\/image2.gif"/);
  assert.match(parts['docProps/core.xml'], /<dc:title>Document<\/dc:title><dc:creator>RE Zivare<\/dc:creator><dcterms:created xsi:type="dcterms:W3CDTF">\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ</);
  assert.match(parts['docProps/app.xml'], /<Application>RE Zivare<\/Application>/);
  assert.match(parts['word/settings.xml'], /<w:defaultTabStop w:val="720"\/>.*w:name="compatibilityMode".*w:val="15"/);
  assert.match(parts['word/document.xml'], /<w:sectPr><w:pgSz w:w="11906" w:h="16838"\/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="567" w:footer="567" w:gutter="0"\/><\/w:sectPr>/);
});

test('styles and numbering parts follow the settings', async () => {
  const parts = await write('<ol><li>a</li></ol><ol><li>b</li></ol>', { font: 'Arial', size: 10.5, line: 1.5, spaceAfter: 6, mTop: 72, mBottom: 72, mLeft: 72, mRight: 72 });
  const styles = parts['word/styles.xml'];
  assert.match(styles, /<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:eastAsia="Arial" w:cs="Arial"\/><w:sz w:val="21"\/><w:szCs w:val="21"\/><w:lang w:val="en-IN"\/>/);
  assert.match(styles, /<w:spacing w:after="120" w:line="360" w:lineRule="auto"\/>/);
  for (const id of ['Normal', 'DefaultParagraphFont', 'TableNormal', 'NoList']) assert.match(styles, new RegExp(`w:styleId="${id}"`));
  const numbering = parts['word/numbering.xml'];
  assert.match(numbering, /<w:lvl w:ilvl="1"><w:start w:val="1"\/><w:numFmt w:val="bullet"\/><w:lvlText w:val="o"\/>.*?Courier New/);
  assert.match(numbering, /<w:lvl w:ilvl="2"><w:start w:val="1"\/><w:numFmt w:val="lowerRoman"\/><w:lvlText w:val="%3."\/>/);
  // Each numbered list has its own instance, starting again at 1.
  assert.match(numbering, /<w:num w:numId="2"><w:abstractNumId w:val="1"\/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"\/><\/w:lvlOverride><\/w:num><w:num w:numId="3">/);
  assert.match(parts['word/document.xml'], /<w:numId w:val="2"\/>.*<w:numId w:val="3"\/>/);
  // Written even when there are no lists.
  assert.match((await write('<p>x</p>'))['word/numbering.xml'], /<w:abstractNum w:abstractNumId="0">/);
});

const EMPTY_CELL = '<w:p><w:pPr><w:spacing w:after="0"/></w:pPr></w:p>';

test('blocks and runs', async () => {
  const cases = [
    ['an empty document', '', '<w:p/>'],
    ['an empty line', '<p><br></p>', '<w:p></w:p>'],
    ['trailing line breaks show nothing', '<p>a<br><br></p>', '<w:p><w:r><w:t xml:space="preserve">a</w:t></w:r></w:p>'],
    ['a tab inside one run', '<p>a\tb</p>', '<w:p><w:r><w:t xml:space="preserve">a</w:t><w:tab/><w:t xml:space="preserve">b</w:t></w:r></w:p>'],
    ['zero-width spaces and line feeds', '<p>a\u200B\nb &amp; "c"</p>', '<w:p><w:r><w:t xml:space="preserve">a b &amp; &quot;c&quot;</w:t></w:r></w:p>'],
    ['a page break', '<hr class="pb" contenteditable="false">', '<w:p><w:r><w:br w:type="page"/></w:r></w:p>'],
    ['paragraph properties', '<p style="text-align:center;margin-left:36pt;line-height:1.725">x</p>',
      '<w:p><w:pPr><w:spacing w:line="360" w:lineRule="auto"/><w:ind w:left="720"/><w:jc w:val="center"/></w:pPr><w:r><w:t xml:space="preserve">x</w:t></w:r></w:p>'],
    ['a line height with a unit is not written', '<p style="line-height:14pt">x</p>', '<w:p><w:r><w:t xml:space="preserve">x</w:t></w:r></w:p>'],
    ['a heading is bold', '<h2>T</h2>', '<w:p><w:r><w:rPr><w:b/><w:bCs/></w:rPr><w:t xml:space="preserve">T</w:t></w:r></w:p>'],
    ['bold cleared on a span', '<p style="font-weight:bold">a<span style="font-weight:normal">b</span></p>',
      '<w:p><w:r><w:rPr><w:b/><w:bCs/></w:rPr><w:t xml:space="preserve">a</w:t></w:r><w:r><w:t xml:space="preserve">b</w:t></w:r></w:p>'],
    ['the document’s font and size write nothing', `<p><span style="font-family:'Times New Roman';font-size:12.005pt">x</span></p>`,
      '<w:p><w:r><w:t xml:space="preserve">x</w:t></w:r></w:p>'],
    ['run properties in schema order', '<p><font face="Arial" color="#0f0"><sup><u><s><i><b style="font-size:150%;background-color:rgb(255, 255, 0)">x</b></i></s></u></sup></font></p>',
      '<w:p><w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:b/><w:bCs/><w:i/><w:iCs/><w:strike/><w:color w:val="00FF00"/>' +
      '<w:sz w:val="36"/><w:szCs w:val="36"/><w:u w:val="single"/><w:shd w:val="clear" w:color="auto" w:fill="FFFF00"/><w:vertAlign w:val="superscript"/></w:rPr>' +
      '<w:t xml:space="preserve">x</w:t></w:r></w:p>'],
    ['sizes in px and by keyword, transparent colours', '<p><span style="font-size:16px;color:transparent">a</span><font size="7">b</font></p>',
      '<w:p><w:r><w:t xml:space="preserve">a</w:t></w:r><w:r><w:rPr><w:sz w:val="72"/><w:szCs w:val="72"/></w:rPr><w:t xml:space="preserve">b</w:t></w:r></w:p>'],
    ['text-decoration none clears underline', '<p><u><span style="text-decoration:none">x</span></u></p>', '<w:p><w:r><w:t xml:space="preserve">x</w:t></w:r></w:p>'],
    ['scripts and styles are skipped', '<p>a<script>alert(1)</script><style>p{}</style></p>', '<w:p><w:r><w:t xml:space="preserve">a</w:t></w:r></w:p>'],
    ['stray text between blocks', 'loose<p>x</p>', '<w:p><w:r><w:t xml:space="preserve">loose</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">x</w:t></w:r></w:p>'],
    ['an empty picture block is dropped', '<div class="keep"><div>caption only</div></div><p>x</p>', '<w:p><w:r><w:t xml:space="preserve">x</w:t></w:r></w:p>'],
  ];
  for (const [name, html, want] of cases) assert.equal(await body(html), want, name);
});

test('lists: levels, continuation paragraphs, bullets at level 1', async () => {
  const cases = [
    ['nested bullets', '<ul><li>a<ul><li>b</li></ul></li></ul>', [['a', 0, 1], ['b', 1, 1]]],
    ['a list straight inside a list', '<ol><li>a</li><ul><li>b</li></ul></ol>', [['a', 0, 2], ['b', 1, 1]]],
    ['deep levels stop at 8', '<ul>'.repeat(11) + '<li>x</li>' + '</ul>'.repeat(11), [['x', 8, 1]]],
    ['a p inside an item carries the numbering', '<ol><li><p>a</p><p>more</p></li></ol>', [['a', 0, 2], ['more', null]]],
  ];
  for (const [name, html, want] of cases) {
    const paras = (await body(html)).match(/<w:p>.*?<\/w:p>/g).map((x) => {
      const num = /<w:ilvl w:val="(\d)"\/><w:numId w:val="(\d+)"\/>/.exec(x);
      const text = (/<w:t[^>]*>([^<]*)/.exec(x) || [])[1];
      return num ? [text, Number(num[1]), Number(num[2])] : [text, null];
    });
    assert.deepEqual(paras, want, name);
  }
  // A continuation paragraph lines up with its item's text.
  assert.match(await body('<ol><li>a<br>b<table><tr><td>t</td></tr></table>after</li></ol>'), /<\/w:tbl><w:p><w:pPr><w:ind w:left="360"\/><\/w:pPr><w:r><w:t xml:space="preserve">after/);
});

test('tables: widths, spans, shading, padding rows, paragraphs between tables', async () => {
  const x = await body('<table><colgroup><col style="width:25%"><col width="75%"></colgroup><tbody><tr><td colspan="2" style="background-color:#ff0000">a</td></tr>' +
    '<tr><th>h</th></tr></tbody></table><table><tr><td></td></tr></table>');
  // 595.3 − 144 = 451.3 pt of text width = 9026 twentieths.
  assert.match(x, /^<w:tbl><w:tblPr><w:tblW w:w="9026" w:type="dxa"\/><w:tblBorders><w:top w:val="single" w:sz="8" w:space="0" w:color="000000"\/>/);
  assert.match(x, /<w:tblLayout w:type="fixed"\/><w:tblCellMar><w:left w:w="100" w:type="dxa"\/><w:right w:w="100" w:type="dxa"\/><\/w:tblCellMar><w:tblLook w:val="04A0"\/>/);
  assert.match(x, /<w:tblGrid><w:gridCol w:w="2257"\/><w:gridCol w:w="6770"\/><\/w:tblGrid>/);
  assert.match(x, /<w:tc><w:tcPr><w:tcW w:w="9027" w:type="dxa"\/><w:gridSpan w:val="2"\/><w:shd w:val="clear" w:color="auto" w:fill="FF0000"\/><\/w:tcPr><w:p><w:pPr><w:spacing w:after="0"\/><\/w:pPr><w:r><w:t xml:space="preserve">a/);
  assert.match(x, /<w:r><w:rPr><w:b\/><w:bCs\/><\/w:rPr><w:t xml:space="preserve">h<\/w:t><\/w:r><\/w:p><\/w:tc><w:tc><w:tcPr><w:tcW w:w="6770" w:type="dxa"\/><\/w:tcPr>/);
  assert.match(x, /<\/w:tbl><w:p><w:pPr><w:spacing w:after="0"\/><\/w:pPr><\/w:p><w:tbl>/);
  assert.match(x, /<w:tblGrid><w:gridCol w:w="9026"\/><\/w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="9026" w:type="dxa"\/><\/w:tcPr>/);
  assert.ok(x.endsWith('</w:tbl><w:p/>'), 'a document ending with a table ends with a paragraph');
  // A cell ending with a table gets a paragraph after it; a table without rows writes nothing.
  assert.match(await body('<table><tr><td><table><tr><td>i</td></tr></table></td></tr></table>'), /<\/w:tbl><w:p><w:pPr><w:spacing w:after="0"\/><\/w:pPr><\/w:p><\/w:tc>/);
  assert.equal(await body('<table></table><p>x</p>'), '<w:p><w:r><w:t xml:space="preserve">x</w:t></w:r></w:p>');
  // Equal widths when the col elements don't match the columns.
  assert.match(await body('<table><col style="width:10%"><tr><td>a</td><td>b</td></tr></table>'), /<w:gridCol w:w="4513"\/><w:gridCol w:w="4513"\/>/);
});

test('pictures: size from styles, attributes or the picture itself, fitted to the text width', async () => {
  // A PNG header saying 2000 × 1000 pixels.
  const wide = Buffer.from(PNG);
  wide.writeUInt32BE(2000, 16);
  wide.writeUInt32BE(1000, 20);
  const extent = async (img) => {
    const m = /<wp:extent cx="(\d+)" cy="(\d+)"\/>/.exec(await body(`<p>${img}</p>`));
    return m && [Number(m[1]) / 12700, Number(m[2]) / 12700];
  };
  const cases = [
    ['natural size of a JPEG frame', `<img src="${dataUrl(JPEG, 'image/jpeg')}">`, [240, 180]],
    ['a wide picture is fitted to 451.3 pt', `<img src="${dataUrl(wide, 'image/png')}">`, [451.3, 225.65]],
    ['styles in pt', `<img src="${dataUrl(PNG, 'image/png')}" style="width:100pt;height:40pt">`, [100, 40]],
    ['attributes in cm, height scaled', `<img src="${dataUrl(GIF, 'image/gif')}" width="3cm">`, [85.0395, 56.693]],
    ['percent-encoded data', `<img src="data:image/gif,${Array.from(GIF, (b) => '%' + b.toString(16).padStart(2, '0')).join('')}">`, [2.25, 1.5]],
    ['a web address writes nothing', '<img src="https://example.com/a.png">', null],
    ['bytes that are no picture write nothing', `<img src="${dataUrl(Buffer.from('hello'), 'image/png')}">`, null],
  ];
  for (const [name, img, want] of cases) {
    const got = await extent(img);
    if (want === null) assert.equal(got, null, name);
    else {
      assert.ok(got && Math.abs(got[0] - want[0]) < 0.01 && Math.abs(got[1] - want[1]) < 0.01, name + ': ' + got);
    }
  }
  const pic = await body(`<div class="keep" style="text-align:right"><img src="${dataUrl(PNG, 'image/png')}"><div>Caption</div></div>`);
  assert.match(pic, /^<w:p><w:pPr><w:jc w:val="right"\/><\/w:pPr><w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="9525" cy="9525"\/>/);
  assert.match(pic, /<wp:docPr id="101" name="Picture 1"\/>.*<pic:cNvPr id="101" name="image1.png"\/>.*<a:blip r:embed="rIdImg1"\/>/);
  assert.match(pic, /<\/w:r><\/w:p><w:p><w:pPr><w:jc w:val="right"\/><\/w:pPr><w:r><w:t xml:space="preserve">Caption<\/w:t><\/w:r><\/w:p>$/);
});

test('a picture shown several times is one media part', async () => {
  const img = `<img src="${dataUrl(PNG, 'image/png')}">`;
  const parts = await write(`<p>${img}${img}</p><p><img src="${dataUrl(GIF, 'image/gif')}">${img}</p>`);
  assert.deepEqual(Object.keys(parts).filter((n) => n.startsWith('word/media/')).sort(), ['word/media/image1.png', 'word/media/image2.gif']);
  const doc = parts['word/document.xml'];
  assert.deepEqual(Array.from(doc.matchAll(/<wp:docPr id="(\d+)"/g), (m) => m[1]), ['101', '102', '103', '104']);
  assert.deepEqual(Array.from(doc.matchAll(/r:embed="(\w+)"/g), (m) => m[1]), ['rIdImg1', 'rIdImg1', 'rIdImg2', 'rIdImg1']);
});

test('what we write reads back the same', async () => {
  const html = '<p style="text-align:center"><b>Bold</b> and <i>italic</i> <span style="font-size:16pt;color:#FF0000">red</span></p>' +
    '<ul><li>one<ul><li>two</li></ul></li></ul><ol><li>first</li></ol>' +
    '<table><colgroup><col style="width:50.0%"><col style="width:50.0%"></colgroup><tbody><tr><td colspan="2" style="background-color:#D9D9D9"><p style="margin-bottom:0pt">wide</p></td></tr>' +
    '<tr><td><p style="margin-bottom:0pt">a</p></td><td><p style="margin-bottom:0pt">b</p></td></tr></tbody></table>' +
    '<hr class="pb" contenteditable="false"><p>after</p>';
  const back = await ZQ.docxToHtml(new Uint8Array(await (await ZQ.htmlToDocx(html, SETTINGS, {})).arrayBuffer()));
  assert.equal(back.html, html);
  assert.deepEqual(back.fmt, SETTINGS);
});
