'use strict';
// Loads the document converters into node with JSZip and the XML and HTML parsing they use, and helpers for the
// corpus of real Word files.
const fs = require('node:fs');
const path = require('node:path');
const { loadScripts } = require('../load-scripts.js');
require('./html-dom.js').install();
globalThis.JSZip = require('jszip');

// The converters in the order the document pages load them.
const SCRIPTS = ['docx-package', 'docx-styles', 'docx-pictures', 'docx-read', 'docx-body', 'docx-write'].map((n) => `doc/js/${n}.js`);
const ZQ = loadScripts(...SCRIPTS).ZQ;

const CORPUS = path.resolve(__dirname, '../../../../shared/corpus');
const corpusFile = (rel) => fs.readFileSync(path.join(CORPUS, rel));
// Every Word file of the corpus that is meant to open (the encrypted one is a compound file, not a package).
const CORPUS_DOCX = fs.readdirSync(path.join(CORPUS, 'docx')).filter((n) => /\.doc[xm]$/.test(n) && !/encrypted/.test(n))
  .map((n) => 'docx/' + n);

module.exports = { ZQ, CORPUS, corpusFile, CORPUS_DOCX, SCRIPTS };
