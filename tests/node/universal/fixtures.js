'use strict';
// A Universal page holding one block of every kind, over the sample bundle's records and real files from
// the corpus: the bundle's document, its spreadsheet with the kept .xlsx, a presentation keeping a real
// .pptx, a PDF whose real original is stored as a file object (as the PDF editor stores it), a picture
// taken from a real presentation, a text block, a record of one's own placed on the page, a block whose
// record is gone and a block whose id has a dot.
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');

const CORPUS = path.resolve(__dirname, '../../../../shared/corpus');
const SEED = require('../../../www/samples/seed.json');

async function pictureFromCorpus() {
  const zip = await JSZip.loadAsync(fs.readFileSync(path.join(CORPUS, 'pptx/poi_54542_cropped_bitmap.pptx')));
  return zip.file('ppt/media/image1.png').async('base64');
}

async function fillSeed(ZQU) {
  for (const app of Object.keys(SEED)) {
    if (app === 'v') continue;
    for (const store of Object.keys(SEED[app])) {
      for (const r of SEED[app][store]) await ZQU.rec.put(app, store, r);
    }
  }
}

// Returns the page record (not yet saved) and the ids it uses.
async function pageWithEverything(ZQU) {
  await fillSeed(ZQU);
  const deck = SEED.slides.decks.find((d) => d.k === 'zqusample1deck');
  const pptx = fs.readFileSync(path.join(CORPUS, 'pptx/poi_backgrounds.pptx'));
  await ZQU.rec.put('slides', 'src', { k: 'xdeck2', b64: pptx.toString('base64') });
  await ZQU.rec.put('slides', 'decks', { ...deck, k: 'zqudeck2' });
  await ZQU.rec.put('slides', 'docs', { id: 'zqudeck2', name: 'Backgrounds', created: 5, updated: 6, slides: 5, w: 960, h: 540,
    text: 'Backgrounds talk', src: 'xdeck2', srcHash: 'ab'.repeat(32), srcName: 'poi_backgrounds.pptx' });

  const pdfBytes = fs.readFileSync(path.join(CORPUS, 'pdf/pdfjs_annotation-highlight.pdf'));
  await ZQU.rec.put('pdf', 'src', { k: 'sreal2', blob: new Blob([pdfBytes], { type: 'application/pdf' }) });
  await ZQU.rec.put('pdf', 'edits', { k: 'zqupdf2', pages: [{ u: 'pq0', s: 'sreal2', i: 0, r: 90 }], ann: {}, forms: { f1: 'yes' },
    imgs: {}, srcs: { sreal2: { name: 'Highlight', n: 1 } } });
  await ZQU.rec.put('pdf', 'docs', { id: 'zqupdf2', name: 'Highlight', created: 7, updated: 8, pages: 1, marks: 0, text: ' ',
    srcs: ['sreal2'] });

  await ZQU.assets.put('apicture1', await pictureFromCorpus(), 'image/png');

  const page = {
    id: 'ueverything', name: 'Everything: a/b', created: 1700000000000, updated: 1700000001000,
    page: { w: 1400, bg: 'grid' },
    blocks: [
      { id: 'btext', type: 'text', x: 40, y: 40, w: 640, h: 180, z: 1, title: 'Notes', html: '<h2>Plan</h2><p>Buy <b>milk</b> &amp; bread</p>' },
      { id: 'bpic', type: 'image', x: 700, y: 40, w: 480, h: 360, z: 2, title: 'Bitmap', asset: 'apicture1', fit: 'cover' },
      { id: 'bsheet', type: 'sheets', x: 40, y: 300, w: 920, h: 520, z: 3, title: 'Sample budget', ref: 'zqusample1sheet' },
      { id: 'bdoc', type: 'doc', x: 40, y: 900, w: 760, h: 900, z: 4, title: '', ref: 'zqusample1doc' },
      { id: 'bdeck', type: 'slides', x: 40, y: 1900, w: 960, h: 620, z: 5, title: 'Talk', ref: 'zqusample1deck' },
      { id: 'bdeck2', type: 'slides', x: 40, y: 2600, w: 960, h: 620, z: 6, title: 'Backgrounds', ref: 'zqudeck2' },
      { id: 'bpdf', type: 'pdf', x: 40, y: 3300, w: 720, h: 900, z: 7, title: 'PDF', ref: 'zqusample1pdf' },
      { id: 'bpdf2', type: 'pdf', x: 800, y: 3300, w: 720, h: 900, z: 8, title: 'Highlight', ref: 'zqupdf2' },
      { id: 'bown', type: 'doc', x: 40, y: 4300, w: 760, h: 900, z: 9, title: 'Mine', ref: 'dsample1doc', linked: 1 },
      { id: 'bgone', type: 'sheets', x: 40, y: 5300, w: 920, h: 520, z: 10, title: 'Gone', ref: 'zqunotthere' },
      { id: 'b.dot', type: 'doc', x: 40, y: 5900, w: 760, h: 900, z: 11, title: 'Dotted', ref: 'zqusample1doc' },
    ],
  };
  return page;
}

module.exports = { CORPUS, SEED, fillSeed, pageWithEverything, pictureFromCorpus };
