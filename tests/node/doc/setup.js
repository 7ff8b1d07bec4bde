'use strict';
// Loads the document converters into node with JSZip and the XML DOM they use, and helpers for the
// corpus of real Word files.
const fs = require('node:fs');
const path = require('node:path');
const { loadScripts } = require('../load-scripts.js');
require('../xlsx/dom.js').install();
globalThis.JSZip = require('jszip');

const READER = ['docx-package', 'docx-styles', 'docx-pictures', 'docx-read'].map((n) => `doc/js/${n}.js`);
const ZQ = loadScripts(...READER).ZQ;

const CORPUS = path.resolve(__dirname, '../../../../shared/corpus');
const corpusFile = (rel) => fs.readFileSync(path.join(CORPUS, rel));
// Every Word file of the corpus that is meant to open (the encrypted one is a compound file, not a package).
const CORPUS_DOCX = fs.readdirSync(path.join(CORPUS, 'docx')).filter((n) => /\.doc[xm]$/.test(n) && !/encrypted/.test(n))
  .map((n) => 'docx/' + n);

module.exports = { ZQ, CORPUS, corpusFile, CORPUS_DOCX, READER };
