'use strict';
// Loads the spreadsheet scripts with the file readers and writers, JSZip and the XML DOM they use, and
// helpers for the corpus of real files.
const fs = require('node:fs');
const path = require('node:path');
const { loadScripts } = require('../load-scripts.js');
require('./dom.js').install();
globalThis.JSZip = require('jszip');

const ENGINE = ['core', 'numfmt', 'input', 'formula', 'parse', 'eval', 'evalhelp', 'fn-base', 'fn-math', 'fn-stats',
  'fn-text', 'fn-date', 'fn-logic-info', 'fn-lookup', 'fn-array', 'fn-finance', 'fn-help', 'book', 'bookjson', 'deps',
  'recalc', 'undo', 'ops-format', 'ops-layout', 'ops-shift', 'ops-clip', 'ops-fill', 'ops-data', 'ops-sheets'];
const FILES = ['xlsx-xml', 'xlsx-styles', 'xlsx-sheetread', 'charts', 'charts-xml', 'charts-draw', 'xlsx-drawing', 'xlsx-read',
  'xlsx-stylewrite', 'xlsx-sheetwrite', 'xlsx-patch', 'xlsx-write', 'csv', 'cf'];

const Z = loadScripts(...[...ENGINE, ...FILES].map((n) => `sheets/js/${n}.js`)).ZQX;

const CORPUS = path.resolve(__dirname, '../../../../shared/corpus');
const corpusFile = (rel) => fs.readFileSync(path.join(CORPUS, rel));

module.exports = { Z, CORPUS, corpusFile };
