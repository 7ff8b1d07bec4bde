'use strict';
// Reading PowerPoint files: every real file of the corpus opens; positions through groups, placeholders
// linked to their layouts, colours, text inheritance, crops and backgrounds come out as the files say;
// bad input gets a plain sentence.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { S, g, corpusDecks, corpusFile, open, zipOf } = require('./pptx-setup.js');

const X = g.ZQ.ooxml;

test('every deck of the corpus opens, with its slides signed and its pictures in the picture map', async () => {
  for (const name of corpusDecks()) {
    const deck = await open(name);
    assert.ok(deck.slides.length > 0, name);
    assert.equal(deck.name, name.replace(/\.pptx$/i, ''), name);
    assert.ok(deck.layoutOrder.length > 0 && deck.layoutOrder.every((p) => deck.layouts[p]), name + ': layouts listed');
    assert.ok(S.sources[deck.source], name + ': the original is kept');
    for (const slide of deck.slides) {
      assert.equal(S.sigOf(slide), slide._sig, name + ' ' + slide.orig + ': read slides are untouched');
      for (const el of slide.els) {
        if (el.type === 'image') assert.match(S.images[el.src], /^data:image\//, name + ': picture ' + el.src);
        assert.ok(typeof el.raw === 'string' && el._o, name + ': every element keeps its XML');
      }
    }
  }
});

test('slide size, theme and layouts of a deck with one slide per layout', async () => {
  const deck = await open('poi_layouts_10_slides.pptx');
  assert.deepEqual([deck.w, deck.h, deck.slides.length], [720, 540, 10]);
  assert.deepEqual([deck.theme.key, deck.theme.name, deck.theme.head, deck.theme.body], ['imported', 'From file', 'Calibri', 'Calibri']);
  const title = deck.slides[1].els.find((e) => e.role === 'title');
  assert.deepEqual(title.ph, { type: 'title', idx: null });
  assert.deepEqual({ x: title.x, y: title.y, w: title.w, h: title.h }, title.phBox, 'a title without a position of its own sits in its layout box');
  assert.equal(title.hint, 'Click to add title');
  assert.equal(title.phLayout, deck.slides[1].layout);
  const body = deck.slides[1].els.find((e) => e.role === 'body');
  assert.match(body.html, /data-lvl="4"/, 'levels deeper than 4 are drawn at 4');
  assert.ok(deck.slides.every((s) => s.notes === undefined), 'empty notes slides give no notes');
  const attached = await open('poi_PPTWithAttachments.pptm');
  assert.equal(attached.slides.filter((s) => s.notes).length, 1);
  assert.match(attached.slides.find((s) => s.notes).notes, /^кўрмоқ, три, ahorseback/);
});

test('a group\'s children sit at the group\'s scaled positions and are tied by one key', async () => {
  const deck = await open('pypptx_shp-groupshape.pptx');
  const grouped = deck.slides[0].els.filter((e) => e.grp);
  assert.equal(grouped.length, 3);
  assert.ok(grouped.every((e) => e.grp.key === grouped[0].grp.key && e.grp.n === 3));
  assert.ok(grouped[0].grp.raw.includes('grpSp') && !grouped[1].grp.raw, 'the first carries the group\'s XML');
  assert.deepEqual(grouped.map((e) => [e.kind, e.x, e.y]), [['roundRect', 263.6, 173.6], ['ellipse', 467.7, 213.3], ['triangle', 343, 332.4]]);
  assert.ok(grouped.every((e) => e.inGroup));
});

test('pictures keep their crops, negative ones included', async () => {
  const deck = await open('poi_54542_cropped_bitmap.pptx');
  const crops = deck.slides[0].els.filter((e) => e.type === 'image' && e.crop).map((e) => e.crop);
  assert.ok(crops.some((c) => c.b < 0), 'a negative crop pads the picture');
  assert.deepEqual(crops[0], { l: 0, t: 0.52941, r: 0, b: -0.17647 });
  const keys = new Set(deck.slides[0].els.filter((e) => e.type === 'image').map((e) => e.src));
  assert.ok(keys.size < 6, 'a picture file used twice is one picture key');
});

test('backgrounds: gradients, tiled pictures and the layout\'s colour', async () => {
  const deck = await open('poi_backgrounds.pptx');
  const [a, b, , d] = deck.slides;
  assert.equal(a.bg, null);
  assert.equal(deck.layouts[a.layout].bg, '#DDD9C3');
  assert.ok(b.bgGrad && b.bgGrad.stops.length === 4 && b.bg === b.bgGrad.stops[0].c);
  assert.ok(d.bgImage && d.bgTile && S.images[d.bgImage]);
  assert.deepEqual(d._obg, { bg: d.bg, bgImage: d.bgImage });
});

test('diagrams show PowerPoint\'s drawing of them; tables their text', async () => {
  const art = await open('poi_SmartArt.pptx');
  const frame = art.slides[0].els[0];
  assert.equal(frame.type, 'frame');
  assert.ok(frame.preview.els.length >= 3, 'the drawing\'s shapes');
  const table = await open('poi_table-with-theme.pptx');
  const t = table.slides[0].els.find((e) => e.type === 'frame');
  assert.ok(Array.isArray(t.preview.rows) && t.preview.rows.length > 1 && t.preview.colW.length === t.preview.rows[0].length);
});

// ---- small files made here ----

const NS = X.NS;
const ROOT_RELS = '<Relationships xmlns="' + NS.rels + '"><Relationship Id="rId1" Type="' + NS.r + '/officeDocument" Target="ppt/presentation.xml"/></Relationships>';

// A deck made by the writer whose first slide's shape tree is replaced by `shapes` (and the theme by `theme`).
async function deckWith(shapes, { theme, slideAttrs = '' } = {}) {
  S.deck = Object.assign(S.blankDeck(960, 540, 'Made'), { slides: [{ id: 'a', bg: null, bgImage: null, els: [] }] });
  const zip = await JSZip.loadAsync(await S.buildPptx(S.deck));
  zip.file('ppt/slides/slide1.xml', '<?xml version="1.0" encoding="UTF-8"?><p:sld ' + importNs() + slideAttrs + '><p:cSld><p:spTree>' +
    '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' + shapes + '</p:spTree></p:cSld></p:sld>');
  if (theme) zip.file('ppt/theme/theme1.xml', (await zip.file('ppt/theme/theme1.xml').async('string')).replace(/<a:accent1>.*?<\/a:accent1>/, theme));
  return open('Made.pptx', await zip.generateAsync({ type: 'uint8array' }));
}

function importNs() {
  return 'xmlns:a="' + NS.a + '" xmlns:r="' + NS.r + '" xmlns:p="' + NS.p + '" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"';
}

function sp(inner, { geom = 'rect', fill = '<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>', xfrm = '<a:xfrm><a:off x="127000" y="254000"/><a:ext cx="1270000" cy="635000"/></a:xfrm>' } = {}) {
  return '<p:sp><p:nvSpPr><p:cNvPr id="5" name="S"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>' + xfrm + '<a:prstGeom prst="' + geom + '"><a:avLst/></a:prstGeom>' +
    fill + '</p:spPr>' + (inner || '') + '</p:sp>';
}

test('colours: scheme colours with luminance changes, opacity, and the diagram of presets', async () => {
  const deck = await deckWith(sp('', { fill: '<a:solidFill><a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr></a:solidFill>' }) +
    sp('', { fill: '<a:solidFill><a:srgbClr val="336699"><a:alpha val="50000"/></a:srgbClr></a:solidFill>' }) +
    sp('', { fill: '<a:solidFill><a:prstClr val="orange"/></a:solidFill>' }), { theme: '<a:accent1><a:srgbClr val="4472C4"/></a:accent1>' });
  // 4472C4 is HSL(218°, 52%, 52%); three quarters of the lightness is 39%.
  assert.deepEqual(deck.slides[0].els.map((e) => e.fill), ['#2F5597', '#33669980', '#FFA500']);
});

test('text: a font scale, theme fonts, bullets of symbol fonts, line spacing and spacing before', async () => {
  const body = '<p:txBody><a:bodyPr anchor="ctr"><a:normAutofit fontScale="62500"/></a:bodyPr><a:lstStyle/>' +
    '<a:p><a:pPr><a:lnSpc><a:spcPct val="150000"/></a:lnSpc><a:buFont typeface="Wingdings"/><a:buChar char="§"/></a:pPr>' +
    '<a:r><a:rPr sz="3200" b="1"><a:latin typeface="+mj-lt"/></a:rPr><a:t>Big</a:t></a:r></a:p>' +
    '<a:p><a:pPr lvl="1"><a:spcBef><a:spcPts val="1200"/></a:spcBef><a:buFont typeface="Symbol"/><a:buChar char="\uF0B7"/></a:pPr><a:r><a:rPr sz="1600"/><a:t>small &amp; more</a:t></a:r></a:p></p:txBody>';
  const deck = await deckWith(sp(body));
  const el = deck.slides[0].els[0];
  assert.deepEqual([el.size, el.bold, el.font, el.valign, el.lineH], [20, true, 'Georgia', 'ctr', 1.8], 'the heading font of the made theme');
  assert.equal(el.html, '<div class="p" data-b="1" data-bc="▪" style="text-align: left;">Big</div>' +
    '<div class="p" data-b="1" data-lvl="1" style="text-align: left; margin-top: 7.5px;"><span style="font-size: 10px; font-family: Calibri; font-weight: normal;">small &amp; more</span></div>');
});

test('positions: rotation, flips, and freeform paths in a unit box', async () => {
  const cust = '<p:sp><p:nvSpPr><p:cNvPr id="7" name="F"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm rot="5400000" flipH="1"><a:off x="0" y="0"/><a:ext cx="1270000" cy="1270000"/></a:xfrm>' +
    '<a:custGeom><a:avLst/><a:gdLst><a:gd name="half" fmla="*/ w 1 2"/></a:gdLst><a:pathLst><a:path w="100" h="100"><a:moveTo><a:pt x="0" y="0"/></a:moveTo>' +
    '<a:lnTo><a:pt x="half" y="100"/></a:lnTo><a:close/></a:path></a:pathLst></a:custGeom><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill></p:spPr></p:sp>';
  const el = (await deckWith(cust)).slides[0].els[0];
  assert.deepEqual([el.kind, el.rot, el.flipH, el.w], ['cust', 90, true, 100]);
  assert.deepEqual(el.cust, [{ d: 'M0 0 L0.5 1 Z', fill: true, stroke: true }]);
  assert.match(el.custXml, /custGeom/);
});

test('an alternate-content block shows its fallback and is kept whole', async () => {
  const alt = '<mc:AlternateContent><mc:Choice Requires="a14">' + sp('', { fill: '<a:solidFill><a:srgbClr val="0000FF"/></a:solidFill>' }) +
    '</mc:Choice><mc:Fallback>' + sp('', { fill: '<a:solidFill><a:srgbClr val="00FF00"/></a:solidFill>' }) + '</mc:Fallback></mc:AlternateContent>';
  const el = (await deckWith(alt)).slides[0].els[0];
  assert.equal(el.type, 'ghost');
  assert.equal(el.preview.length, 1);
  assert.equal(el.preview[0].fill, '#00FF00');
  assert.match(el.raw, /^<mc:AlternateContent/);
});

// ---- bad input ----

const CFB = Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
const BOMB = '<?xml version="1.0"?><!DOCTYPE p [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><p:presentation xmlns:p="' + NS.p + '">&b;</p:presentation>';
const XXE = '<?xml version="1.0"?><!DOCTYPE p [<!ENTITY x SYSTEM "file:///etc/passwd">]><p:presentation xmlns:p="' + NS.p + '">&x;</p:presentation>';

test('bad input gets a plain sentence', async () => {
  const real = corpusFile('pptx/poi_layouts_10_slides.pptx');
  const cases = [
    ['not a zip', Buffer.from('Just some words, not a presentation.'), /^This file is not a PowerPoint \.pptx file\.$/],
    ['truncated', real.subarray(0, 3000), /^This PowerPoint file is damaged and can’t be opened/],
    ['no presentation part', await zipOf({ '[Content_Types].xml': '<Types/>', 'word/document.xml': '<w/>' }), /^This file has no presentation part\. Is it really a \.pptx\?$/],
    ['an older .ppt', Buffer.concat([CFB, Buffer.alloc(600, 1)]), /older PowerPoint file \(\.ppt\)/],
    ['encrypted', Buffer.concat([CFB, Buffer.alloc(100), Buffer.from('EncryptedPackage', 'utf16le'), Buffer.alloc(100)]), /protected with a password/],
    ['XML bomb', await zipOf({ '_rels/.rels': ROOT_RELS, 'ppt/presentation.xml': BOMB }), /damaged.*document type declaration/],
    ['external entity', await zipOf({ '_rels/.rels': ROOT_RELS, 'ppt/presentation.xml': XXE }), /damaged.*document type declaration/],
    ['no slides', await zipOf({ '_rels/.rels': ROOT_RELS, 'ppt/presentation.xml': '<p:presentation xmlns:p="' + NS.p + '"/>' }), /^No slides were found in this file\.$/],
    ['broken corpus file', corpusFile('broken/pypptx_missing_rels_item.pptx'), null],
  ];
  for (const [what, bytes, sentence] of cases) {
    const before = Object.keys(S.sources).length;
    if (!sentence) {
      const deck = await open('x.pptx', bytes);
      assert.ok(deck.slides.length > 0, what + ' still opens');
      continue;
    }
    await assert.rejects(open('x.pptx', bytes), (e) => sentence.test(e.message), what);
    assert.equal(Object.keys(S.sources).length, before, what + ': nothing kept');
  }
});
