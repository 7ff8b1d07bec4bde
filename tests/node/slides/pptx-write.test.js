'use strict';
// Writing PowerPoint files: a deck opened from a file goes back into its original with every part it did
// not touch as it was, changed elements patched in their own XML, slides added, copied and removed with
// their notes, sections and animations kept sound; a deck made here becomes a new package with its notes.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { S, corpusDecks, corpusFile, open, partsOf } = require('./pptx-setup.js');

const text = (buf) => buf.toString('utf8');

async function rebuilt(deck) {
  S.deck = deck;
  return partsOf(await S.buildFromSource(deck));
}

test('a deck exported without changes gives every part of its original byte for byte', async () => {
  for (const name of corpusDecks()) {
    const before = await partsOf(corpusFile('pptx/' + name));
    const after = await rebuilt(await open(name));
    assert.deepEqual([...after.keys()].sort(), [...before.keys()].sort(), name + ': the same parts');
    for (const [part, bytes] of before) assert.ok(bytes.equals(after.get(part)), name + ': ' + part + ' unchanged');
  }
});

test('an edited title is patched into its own XML; every other part stays as it was', async () => {
  const name = 'poi_layouts_10_slides.pptx';
  const before = await partsOf(corpusFile('pptx/' + name));
  const deck = await open(name);
  const title = deck.slides[1].els.find((e) => e.role === 'title');
  title.html = '<div class="p">A new <b>title</b> &amp; more</div>';
  const after = await rebuilt(deck);
  const slide = text(after.get('ppt/slides/slide2.xml'));
  assert.match(slide, /<a:t>A new <\/a:t><\/a:r><a:r><a:rPr lang="en-US" b="1" dirty="0"\/><a:t>title<\/a:t>/, 'placeholders write only what differs');
  assert.match(slide, /<a:t> &amp; more<\/a:t>/);
  assert.doesNotMatch(slide, /<a:t>Title<\/a:t>/);
  assert.match(slide, /Level 9/, 'the other elements are kept');
  assert.doesNotMatch(slide.match(/<p:sp[ >].*?<\/p:sp>/)[0], /<a:xfrm/, 'the title still inherits its position');
  const changed = [...before.keys()].filter((p) => !before.get(p).equals(after.get(p)));
  assert.ok(changed.includes('ppt/slides/slide2.xml'));
  assert.deepEqual(changed.filter((p) => !/^ppt\/slides\/(_rels\/)?slide2\.xml(\.rels)?$/.test(p)), [], 'nothing else changed');
});

test('a placeholder moved gets a position; moved back to its layout box it inherits again', async () => {
  const deck = await open('poi_layouts_10_slides.pptx');
  const title = deck.slides[1].els.find((e) => e.role === 'title');
  title.x += 40;
  let slide = text((await rebuilt(deck)).get('ppt/slides/slide2.xml'));
  const sp = () => slide.match(/<p:sp[ >](?:(?!<\/p:sp>).)*?type="title"(?:(?!<\/p:sp>).)*<\/p:sp>/)[0];
  assert.match(sp(), new RegExp('<a:off x="' + Math.round(title.x * 12700) + '"'));
  title.x -= 40;
  title.y += 0.01;
  slide = text((await rebuilt(deck)).get('ppt/slides/slide2.xml'));
  assert.doesNotMatch(sp(), /<a:xfrm/);
});

test('a duplicated slide gets its own part and notes of its own; a deleted one takes its notes along', async () => {
  const deck = await open('poi_PPTWithAttachments.pptm');
  const withNotes = deck.slides.findIndex((s) => s.notes);
  const other = deck.slides.findIndex((s) => !s.notes);
  const copy = S.clone(deck.slides[withNotes]);
  copy.id = 'copy';
  deck.slides.push(copy);
  let parts = await rebuilt(deck);
  const orig = deck.slides[withNotes].orig;
  const slides = [...parts.keys()].filter((p) => /^ppt\/slides\/slide\d+\.xml$/.test(p));
  assert.equal(slides.length, 3);
  const added = slides.find((p) => !deck.slides.some((s) => s.orig === p));
  assert.ok(added);
  assert.ok(parts.get(added).equals(parts.get(orig)), 'the copy has the same XML');
  const notesOf = (p) => (text(parts.get(p.replace('slides/', 'slides/_rels/') + '.rels')).match(/notesSlides\/notesSlide\d+\.xml/) || [null])[0];
  assert.ok(notesOf(added) && notesOf(orig) && notesOf(added) !== notesOf(orig), 'the copy has notes of its own, not the original\'s');
  assert.match(text(parts.get('ppt/' + notesOf(added))), /кўрмоқ, три, ahorseback/);
  assert.match(text(parts.get('ppt/presentation.xml')), /<p:sldId id="\d+" r:id="rId\d+"\/><\/p:sldIdLst>/);
  assert.match(text(parts.get('docProps/app.xml')), /<Slides>3<\/Slides>/);

  deck.slides.splice(withNotes, 1);
  deck.slides.pop();
  parts = await rebuilt(deck);
  assert.ok(!parts.has(orig), 'the deleted slide is gone');
  assert.deepEqual([...parts.keys()].filter((p) => /notesSlide/.test(p)), [], 'and its notes with it');
  assert.ok(parts.has(deck.slides[0].orig) && other >= 0);
  assert.doesNotMatch(text(parts.get('[Content_Types].xml')), new RegExp(orig));
});

test('a slide whose animated shape was deleted loses its animations', async () => {
  const deck = await open('poi_EmbeddedVideo.pptx');
  const slide = deck.slides[0];
  const kept = text((await rebuilt(deck)).get(slide.orig));
  assert.match(kept, /<p:timing>/);
  slide.els = slide.els.filter((e) => e.spid !== 2);
  assert.doesNotMatch(text((await rebuilt(deck)).get(slide.orig)), /<p:timing>/);
});

test('sections list every slide once; a new slide joins the section of the slide before it', async () => {
  const deck = await open('poi_layouts_10_slides.pptx');
  const bytes = corpusFile('pptx/poi_layouts_10_slides.pptx');
  const zip = await JSZip.loadAsync(bytes);
  let pres = await zip.file('ppt/presentation.xml').async('string');
  const ids = [...pres.matchAll(/<p:sldId id="(\d+)"/g)].map((m) => m[1]);
  const section = (n, list) => '<p14:section name="' + n + '" id="{00000000-0000-0000-0000-00000000000' + n.length + '}"><p14:sldIdLst>' +
    list.map((id) => '<p14:sldId id="' + id + '"/>').join('') + '</p14:sldIdLst></p14:section>';
  pres = pres.replace('</p:presentation>', '<p:extLst><p:ext uri="{521415D9-36F7-43E2-AB2F-B90AF26B5E84}"><p14:sectionLst ' +
    'xmlns:p14="http://schemas.microsoft.com/office/powerpoint/2010/main">' + section('A', ids.slice(0, 5)) + section('BB', ids.slice(5)) +
    '</p14:sectionLst></p:ext></p:extLst></p:presentation>');
  zip.file('ppt/presentation.xml', pres);
  S.sources[deck.source] = await zip.generateAsync({ type: 'uint8array' });
  S.deck = deck;
  deck.slides.splice(5, 0, S.slideFromLayout(deck.slides[4].layout));
  const out = text((await rebuilt(deck)).get('ppt/presentation.xml'));
  const lists = [...out.matchAll(/<p14:sldIdLst>(.*?)<\/p14:sldIdLst>/g)].map((m) => [...m[1].matchAll(/id="(\d+)"/g)].map((x) => x[1]));
  assert.deepEqual(lists.map((l) => l.length), [6, 5]);
  assert.deepEqual(lists[0].slice(0, 5), ids.slice(0, 5));
  assert.deepEqual(lists[1], ids.slice(5));
  const order = [...out.matchAll(/<p:sldId id="(\d+)"/g)].map((m) => m[1]);
  assert.equal(order[5], lists[0][5], 'the new slide sits sixth, in the first section');
});

test('a new deck: one master, one layout, its slides and shapes, and notes only where there are notes', async () => {
  S.deck = Object.assign(S.blankDeck(960, 540, 'Walks'), { theme: S.themeCopy('field') });
  const pic = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  S.images.ione = pic;
  S.deck.slides = [
    { id: 'a', bg: null, bgImage: null, els: [S.mkText({ html: '<div class="p">First &lt;walk&gt;</div>' }), S.mkShape('arrow', { x: 10, y: 10 })] },
    { id: 'b', bg: '#102030', bgImage: null, notes: 'Say hello\n\nthen go', els: [{ id: 'p', type: 'image', x: 1, y: 2, w: 30, h: 40, rot: 0, src: 'ione', crop: { l: 0.1, t: 0, r: 0.2, b: 0 } }] },
  ];
  const parts = await partsOf(await S.buildPptx(S.deck));
  const names = [...parts.keys()];
  assert.deepEqual(names.filter((p) => /notes/i.test(p)).sort(), ['ppt/notesMasters/_rels/notesMaster1.xml.rels', 'ppt/notesMasters/notesMaster1.xml',
    'ppt/notesSlides/_rels/notesSlide1.xml.rels', 'ppt/notesSlides/notesSlide1.xml']);
  assert.ok(parts.has('ppt/theme/theme2.xml'), 'the notes master has its own theme');
  assert.doesNotMatch(text(parts.get('ppt/slides/_rels/slide1.xml.rels')), /notesSlide/);
  assert.match(text(parts.get('ppt/slides/_rels/slide2.xml.rels')), /notesSlide/);
  const notes = text(parts.get('ppt/notesSlides/notesSlide1.xml'));
  assert.match(notes, /<a:t>Say hello<\/a:t><\/a:r><\/a:p><a:p><a:endParaRPr lang="en-US" dirty="0"\/><\/a:p><a:p><a:r><a:rPr lang="en-US" dirty="0"\/><a:t>then go<\/a:t>/);
  const one = text(parts.get('ppt/slides/slide1.xml'));
  assert.match(one, /<a:t>First &lt;walk&gt;<\/a:t>/);
  assert.match(one, /<a:prstGeom prst="line">.*<a:tailEnd type="triangle"\/>/);
  const two = text(parts.get('ppt/slides/slide2.xml'));
  assert.match(two, /<p:bg><p:bgPr><a:solidFill><a:srgbClr val="102030"\/>/);
  assert.match(two, /<a:srcRect l="10000" t="0" r="20000" b="0"\/>/, 'a crop stays in a new package');
  assert.ok(parts.has('ppt/media/image1.png'));
  const pres = text(parts.get('ppt/presentation.xml'));
  assert.match(pres, /<p:sldIdLst><p:sldId id="256" r:id="rId3"\/><p:sldId id="257" r:id="rId4"\/><\/p:sldIdLst><p:sldSz cx="12192000" cy="6858000"\/>/);
  assert.match(pres, /<p:notesMasterIdLst>/);
  assert.match(text(parts.get('ppt/theme/theme1.xml')), /<a:accent1><a:srgbClr val="2E8B57"\/><\/a:accent1>/);
  assert.match(text(parts.get('docProps/app.xml')), /<Application>RE Zivare<\/Application><Slides>2<\/Slides>/);
  const types = text(parts.get('[Content_Types].xml'));
  for (const p of ['/ppt/slides/slide2.xml', '/ppt/notesSlides/notesSlide1.xml', '/ppt/notesMasters/notesMaster1.xml', '/docProps/core.xml']) assert.ok(types.includes('PartName="' + p + '"'), p);
  assert.match(types, /Extension="png" ContentType="image\/png"/);
});

test('a deck whose original is gone builds nothing from it, so the caller writes a new package', async () => {
  const deck = await open('pypptx_shp-groupshape.pptx');
  delete S.sources[deck.source];
  S.deck = deck;
  assert.equal(await S.buildFromSource(deck), null);
});
