'use strict';
// Reading Word files: what each construct becomes in the editor's HTML, on small packages made here.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { ZQ } = require('./setup.js');
const { docx, p, r, drawing, PNG, GIF } = require('./fixture.js');

const read = async (plan) => ZQ.docxToHtml(await docx(plan));
const html = async (plan) => (await read(plan)).html;

const HEADING = '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:rPr><w:rFonts w:ascii="Calibri"/><w:sz w:val="22"/></w:rPr></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Heading1"><w:basedOn w:val="Normal"/><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>' +
  '<w:style w:type="character" w:styleId="Strong"><w:rPr><w:b/></w:rPr></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Loop1"><w:basedOn w:val="Loop2"/></w:style><w:style w:type="paragraph" w:styleId="Loop2"><w:basedOn w:val="Loop1"/><w:rPr><w:i/></w:rPr></w:style>';

test('runs: formatting found on the run, its character style or its paragraph style', async () => {
  const cases = [
    ['a heading style based on Normal', { styles: HEADING, body: p(r('Title'), '<w:pStyle w:val="Heading1"/>') }, '<p><span style="font-size:16pt"><b>Title</b></span></p>'],
    ['Normal text carries no span', { styles: HEADING, body: p(r('Plain')) }, '<p>Plain</p>'],
    ['the run’s own off beats a bold character style', { styles: HEADING, body: p(r('x', '<w:rStyle w:val="Strong"/><w:b w:val="0"/>')) }, '<p>x</p>'],
    ['a character style gives bold', { styles: HEADING, body: p(r('x', '<w:rStyle w:val="Strong"/>')) }, '<p><b>x</b></p>'],
    ['a loop of based-on styles ends', { styles: HEADING, body: p(r('x'), '<w:pStyle w:val="Loop1"/>') }, '<p><i>x</i></p>'],
    ['wrappers innermost first', { body: p(r('x', '<w:b/><w:i/><w:u w:val="single"/><w:strike/><w:vertAlign w:val="superscript"/>')) },
      '<p><sup><s><u><i><b>x</b></i></u></s></sup></p>'],
    ['underline none and on/off words', { body: p(r('x', '<w:u w:val="none"/><w:b w:val="false"/><w:i w:val="off"/>')) }, '<p>x</p>'],
    ['span styles in order', { body: p(r('x', '<w:rFonts w:ascii="Arial"/><w:caps/><w:color w:val="FF0000"/><w:sz w:val="28"/><w:highlight w:val="yellow"/>')) },
      `<p><span style="font-family:'Arial';font-size:14pt;color:#FF0000;background-color:#ffff00;text-transform:uppercase">x</span></p>`],
    ['black text, auto shading and unknown highlights add nothing', { body: p(r('x', '<w:color w:val="000000"/><w:shd w:fill="auto"/><w:highlight w:val="none"/>')) }, '<p>x</p>'],
    ['shading stands in for a missing highlight', { body: p(r('x', '<w:shd w:val="clear" w:fill="D9D9D9"/>')) }, '<p><span style="background-color:#D9D9D9">x</span></p>'],
    ['tabs, breaks, hyphens and escaping', { body: p('<w:r><w:t>a&lt;b&amp;</w:t><w:tab/><w:t>c</w:t><w:br/><w:t>d</w:t><w:noBreakHyphen/><w:cr/></w:r>') },
      '<p>a&lt;b&amp;\tc<br>d-<br></p>'],
    ['links and insertions are text, deletions and field codes are not', {
      body: p('<w:hyperlink r:id="rId9">' + r('link') + '</w:hyperlink><w:ins>' + r(' new') + '</w:ins><w:del><w:r><w:delText>old</w:delText></w:r></w:del>' +
        '<w:r><w:instrText>PAGE</w:instrText></w:r>' + r(' end')) }, '<p>link new end</p>'],
    ['markup in text and font names stays text', { body: p(r('&lt;img src=x onerror=alert(1)&gt;', `<w:rFonts w:ascii="x&apos;;background:url(https://e.org/a)&quot;&gt;"/>`)) },
      `<p><span style="font-family:'xbackground:url(https://e.org/a)'">&lt;img src=x onerror=alert(1)&gt;</span></p>`],
    ['an empty paragraph', { body: p('') }, '<p><br></p>'],
    ['an empty body', { body: '' }, '<p><br></p>'],
  ];
  for (const [name, plan, want] of cases) assert.equal(await html(plan), want, name);
});

test('paragraph properties become styles', async () => {
  const cases = [
    ['<w:jc w:val="both"/>', 'text-align:justify'],
    ['<w:jc w:val="end"/>', 'text-align:right'],
    ['<w:ind w:left="720" w:hanging="360"/>', 'margin-left:36pt;text-indent:-18pt'],
    ['<w:ind w:start="360" w:firstLine="240"/>', 'margin-left:18pt;text-indent:12pt'],
    ['<w:ind w:left="5"/>', ''],
    ['<w:spacing w:before="0" w:after="200" w:line="360" w:lineRule="auto"/>', 'margin-top:0pt;margin-bottom:10pt;line-height:1.725'],
    ['<w:spacing w:line="300" w:lineRule="exact"/>', ''],
  ];
  for (const [pPr, css] of cases) assert.equal(await html({ body: p(r('x'), pPr) }), css ? `<p style="${css}">x</p>` : '<p>x</p>', pPr);
});

const NUMBERING = '<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl><w:lvl w:ilvl="1"><w:numFmt w:val="bullet"/></w:lvl>' +
  '<w:lvl w:ilvl="8"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>' +
  '<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>' +
  '<w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:numFmt w:val="none"/></w:lvl></w:abstractNum>' +
  '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num><w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num>';
const item = (text, numId, level = 0) => p(r(text), `<w:numPr><w:ilvl w:val="${level}"/><w:numId w:val="${numId}"/></w:numPr>`);

test('lists: levels nest, kinds switch, typed markers count', async () => {
  const cases = [
    ['levels 0, 1, 0', [item('a', 1), item('b', 1, 1), item('c', 1)], '<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>'],
    ['a bullet then a number at one level', [item('a', 1), item('b', 2)], '<ul><li>a</li></ul><ol><li>b</li></ol>'],
    ['a level-8 item is shown at level 6', [item('deep', 1, 8)], '<ul><ul><ul><ul><ul><ul><ul><li>deep</li></ul></ul></ul></ul></ul></ul></ul>'],
    ['format none is no list', [item('x', 3)], '<p>x</p>'],
    ['numId 0 is no list', [item('x', 0)], '<p>x</p>'],
    ['a missing numbering is a bullet', [item('x', 7)], '<ul><li>x</li></ul>'],
    ['a paragraph ends the list', [item('a', 2), p(r('b'))], '<ol><li>a</li></ol><p>b</p>'],
    ['numbering through the paragraph style', [p(r('s'), '<w:pStyle w:val="ListPara"/>')], '<ol><li>s</li></ol>'],
    ['"1.<tab>" with a hanging indent', [p('<w:r><w:t>1.</w:t><w:tab/><w:t>First</w:t></w:r>', '<w:ind w:left="720" w:hanging="360"/>')], '<ol><li>First</li></ol>'],
    ['"1.<tab>" without one stays a paragraph', [p('<w:r><w:t>1.</w:t><w:tab/><w:t>First</w:t></w:r>')], '<p>1.\tFirst</p>'],
    ['a typed bullet, the marker cut past tags', [p(r('• ', '<w:b/>') + r('point'))], '<ul><li><b></b>point</li></ul>'],
    ['a typed dash and tab', [p('<w:r><w:t>-</w:t><w:tab/><w:t>dash</w:t></w:r>')], '<ul><li>dash</li></ul>'],
    ['an item keeps alignment, not indents', [p(r('a'), '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr><w:jc w:val="center"/><w:ind w:left="720"/>')],
      '<ul><li style="text-align:center">a</li></ul>'],
  ];
  const styles = '<w:style w:type="paragraph" w:styleId="ListPara"><w:pPr><w:numPr><w:numId w:val="2"/></w:numPr></w:pPr></w:style>';
  for (const [name, body, want] of cases) assert.equal(await html({ body: body.join(''), numbering: NUMBERING, styles }), want, name);
});

test('tables: grid widths, merges, shading, nested blocks', async () => {
  const tc = (inner, tcPr = '') => `<w:tc>${tcPr ? '<w:tcPr>' + tcPr + '</w:tcPr>' : ''}${inner}</w:tc>`;
  const body = '<w:tbl><w:tblGrid><w:gridCol w:w="1000"/><w:gridCol w:w="3000"/></w:tblGrid>' +
    '<w:tr>' + tc(p(r('top')), '<w:vMerge w:val="restart"/><w:shd w:fill="FF0000"/>') + tc(p(r('b'))) + '</w:tr>' +
    '<w:tr>' + tc(p(''), '<w:vMerge/>') + tc('') + '</w:tr>' +
    '<w:tr>' + tc(item('li', 1) + '<w:tbl><w:tr>' + tc(p(r('in'))) + '</w:tr></w:tbl>', '<w:gridSpan w:val="2"/><w:shd w:fill="FFFFFF"/>') + '</w:tr></w:tbl>';
  assert.equal(await html({ body, numbering: NUMBERING }),
    '<table><colgroup><col style="width:25.0%"><col style="width:75.0%"></colgroup><tbody>' +
    '<tr><td style="background-color:#FF0000"><p>top</p></td><td><p>b</p></td></tr>' +
    '<tr><td><p><br></p></td><td><p><br></p></td></tr>' +
    '<tr><td colspan="2"><ul><li>li</li></ul><table><tbody><tr><td><p>in</p></td></tr></tbody></table></td></tr></tbody></table>');
  assert.doesNotMatch(await html({ body: '<w:tbl><w:tblGrid><w:gridCol w:w="0"/></w:tblGrid><w:tr>' + tc(p('')) + '</w:tr></w:tbl>' }), /colgroup/);
});

test('page breaks stand where they were written', async () => {
  const br = '<w:r><w:br w:type="page"/></w:r>';
  const HR = '<hr class="pb" contenteditable="false">';
  const pic = { rels: [{ id: 'rIdP', target: 'media/a.png' }], parts: { 'word/media/a.png': PNG } };
  const cases = [
    ['a break alone', { body: p(br) }, HR],
    ['a break before the text', { body: p(br + r('next')) }, HR + '<p>next</p>'],
    ['a break after the text', { body: p(r('last') + br) + p(r('next')) }, '<p>last</p>' + HR + '<p>next</p>'],
    ['a break inside the text splits it', { body: p(r('a') + br + r('b'), '<w:jc w:val="center"/>') },
      '<p style="text-align:center">a</p>' + HR + '<p style="text-align:center">b</p>'],
    ['page break before a paragraph', { body: p(r('x'), '<w:pageBreakBefore/>') }, HR + '<p>x</p>'],
    ['page break before an empty paragraph', { body: p('', '<w:pageBreakBefore/>') }, HR],
    ['a break ends a list', { body: item('a', 1) + p(br) + item('b', 1), numbering: NUMBERING }, '<ul><li>a</li></ul>' + HR + '<ul><li>b</li></ul>'],
    ['a break after a picture is kept', Object.assign({ body: p(drawing('rIdP') + br) + p(r('next')) }, pic), /^<div class="keep"[^]*<\/div><hr class="pb"[^>]*><p>next<\/p>$/],
    ['a break before a picture is kept', Object.assign({ body: p(br + drawing('rIdP')) }, pic), /^<hr class="pb"[^>]*><div class="keep"[^]*<\/div>$/],
  ];
  for (const [name, plan, want] of cases) {
    const got = await html(plan);
    if (want instanceof RegExp) assert.match(got, want, name);
    else assert.equal(got, want, name);
  }
});

test('pictures: blocks with sizes, alignment and captions; what can’t be shown is left out', async () => {
  const rels = [{ id: 'rIdP', target: 'media/a.png' }, { id: 'rIdG', target: '/word/media/b.gif' }, { id: 'rIdE', target: 'media/c.emf' },
    { id: 'rIdF', target: 'media/fake.png' }, { id: 'rIdX', target: 'https://example.com/x.png', mode: 'External' },
    { id: 'rIdU', target: '../../etc/passwd.png' }];
  const parts = { 'word/media/a.png': PNG, 'word/media/b.gif': GIF, 'word/media/c.emf': Buffer.from('EMF not shown'),
    'word/media/fake.png': Buffer.from('this is not a picture') };
  const b64 = PNG.toString('base64');
  const cases = [
    ['one picture, centred, with its caption', p(drawing('rIdP') + r('Figure 1'), '<w:jc w:val="center"/>'),
      `<div class="keep" contenteditable="false" style="text-align:center" title="Picture. Tap it and press Delete to remove.">` +
      `<img src="data:image/png;base64,${b64}" alt="" style="width:100.0pt;height:50.0pt"><div>Figure 1</div></div>`],
    ['a path from the package root, and VML sizes', p(`<w:r><w:pict><v:shape style="width:30pt;height:20pt"><v:imagedata r:id="rIdG"/></v:shape></w:pict></w:r>`),
      /^<div class="keep"[^>]*style="text-align:left"[^>]*><img src="data:image\/gif;base64,[^"]+" alt="" style="width:30.0pt;height:20.0pt"><\/div>$/],
    ['an EMF picture alone leaves an empty paragraph', p(drawing('rIdE')), '<p><br></p>'],
    ['a part named .png that is not a picture', p(drawing('rIdF')), '<p><br></p>'],
    ['an external picture is not fetched', p(drawing('rIdX')), '<p><br></p>'],
    ['a target climbing out of the package', p(drawing('rIdU')), '<p><br></p>'],
    ['the fallback copy of a drawing is not shown twice', p('<w:r><mc:AlternateContent><mc:Choice Requires="wps">' + drawing('rIdP').slice(5, -6) +
      '</mc:Choice><mc:Fallback>' + drawing('rIdP').slice(5, -6) + '</mc:Fallback></mc:AlternateContent></w:r>'), (got) => got.split('<img').length === 2],
  ];
  for (const [name, body, want] of cases) {
    const got = await html({ body, rels, parts });
    if (typeof want === 'function') assert.ok(want(got), name + ': ' + got.slice(0, 300));
    else if (want instanceof RegExp) assert.match(got, want, name);
    else assert.equal(got, want, name);
  }
});

test('the base format and margins', async () => {
  const normal = '<w:style w:type="paragraph" w:default="1" w:styleId="Body"><w:pPr><w:spacing w:after="160" w:line="264" w:lineRule="auto"/></w:pPr>' +
    '<w:rPr><w:rFonts w:hAnsi="Cambria"/><w:sz w:val="21"/></w:rPr></w:style>';
  const defaults = '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Arial"/><w:sz w:val="20"/></w:rPr></w:rPrDefault>' +
    '<w:pPrDefault><w:pPr><w:spacing w:after="100"/></w:pPr></w:pPrDefault></w:docDefaults>';
  const sect = '<w:sectPr><w:pgMar w:top="-1440" w:bottom="720" w:left="1134" w:right="1134"/></w:sectPr>';
  const cases = [
    ['no styles at all', {}, { font: 'Times New Roman', size: 12, line: 1, spaceAfter: 0 }],
    ['the default paragraph style', { styles: normal, docDefaults: defaults }, { font: 'Cambria', size: 10.5, line: 1.1, spaceAfter: 8 }],
    ['the document defaults', { docDefaults: defaults }, { font: 'Arial', size: 10, line: 1, spaceAfter: 5 }],
    ['margins, a negative top taken as positive', { body: p(r('x')) + sect }, { font: 'Times New Roman', size: 12, line: 1, spaceAfter: 0, mTop: 72, mBottom: 36, mLeft: 56.7, mRight: 56.7 }],
  ];
  for (const [name, plan, want] of cases) assert.deepEqual((await read(plan)).fmt, want, name);
});

test('fonts named through the theme', async () => {
  const theme = '<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements><a:fontScheme name="Office">' +
    '<a:majorFont><a:latin typeface="Cambria"/></a:majorFont><a:minorFont><a:latin typeface="Calibri"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>';
  const plan = {
    docDefaults: '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi"/></w:rPr></w:rPrDefault></w:docDefaults>',
    body: p(r('Title', '<w:rFonts w:asciiTheme="majorHAnsi"/>')),
    rels: [{ id: 'rIdT', type: 'theme', target: 'theme/theme1.xml' }],
    parts: { 'word/theme/theme1.xml': theme },
  };
  const got = await read(plan);
  assert.equal(got.fmt.font, 'Calibri');
  assert.equal(got.html, `<p><span style="font-family:'Cambria'">Title</span></p>`);
  // Without the theme part, the names can't be known.
  assert.equal((await read(Object.assign({}, plan, { parts: {} }))).fmt.font, 'Times New Roman');
});
