'use strict';
// Loads the presentation engine with the PowerPoint reader and writers, JSZip and the XML and HTML DOM
// they use, and gives helpers for the corpus of real files and for reading a written package back.
const fs = require('node:fs');
const path = require('node:path');
const { loadScripts } = require('../load-scripts.js');
require('../doc/html-dom.js').install();
globalThis.JSZip = require('jszip');

const g = loadScripts('js/ooxml.js', 'js/dmlcolour.js', 'js/tiff.js', 'js/metafile.js', 'slides/js/slides.js',
  'slides/js/pptx-theme.js', 'slides/js/pptx-geometry.js', 'slides/js/pptx-text.js', 'slides/js/pptx-elements.js',
  'slides/js/pptx-read.js', 'slides/js/pptx-xml.js', 'slides/js/pptx-write.js', 'slides/js/pptx-patch.js');
const S = g.ZQSlides;

const CORPUS = path.resolve(__dirname, '../../../../shared/corpus');
const PPTX = path.join(CORPUS, 'pptx');
const corpusDecks = () => fs.readdirSync(PPTX).filter((f) => /\.pptx?m?$/i.test(f)).sort();
const corpusFile = (rel) => fs.readFileSync(path.join(CORPUS, rel));

// Reading a file quietly: the reader logs each element it keeps without showing.
async function open(name, bytes) {
  const warn = console.warn;
  console.warn = () => {};
  try {
    const { deck } = await S.importPptx({ name, bytes: bytes || corpusFile('pptx/' + name) });
    S.deck = deck;
    return deck;
  } finally {
    console.warn = warn;
  }
}

// Every file of a package → its bytes (Buffer).
async function partsOf(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  const out = new Map();
  for (const name of Object.keys(zip.files)) {
    if (!zip.files[name].dir) out.set(name, Buffer.from(await zip.file(name).async('uint8array')));
  }
  return out;
}

// A zip made of {path: text or bytes}.
function zipOf(files) {
  const zip = new JSZip();
  for (const [name, content] of Object.entries(files)) zip.file(name, content);
  return zip.generateAsync({ type: 'uint8array' });
}

// The text of every element of a slide (ghost and frame drawings too), and of its layout's drawing.
function slideWords(deck, slide) {
  const out = [];
  const walk = (els) => (els || []).forEach((el) => {
    if (!el) return;
    if (typeof el.html === 'string') out.push(el.html.replace(/<br\b[^>]*>/gi, ' ').replace(/<\/div>/gi, ' </div>').replace(/<[^>]*>/g, ''));
    if (el.type === 'ghost') walk(el.preview);
    if (el.type === 'frame' && el.preview) {
      walk(el.preview.els);
      (el.preview.rows || []).forEach((r) => out.push(r.join(' ')));
    }
  });
  const layout = slide.layout && deck.layouts ? deck.layouts[slide.layout] : null;
  if (layout && !slide.hideMaster) walk(layout.els);
  walk(slide.els);
  return out.join(' ').replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&nbsp;/g, ' ');
}

module.exports = { S, g, CORPUS, PPTX, corpusDecks, corpusFile, open, partsOf, zipOf, slideWords };
