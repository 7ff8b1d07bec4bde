'use strict';
// The readers under fuzzing, each as it meets a file in the pages: where its seed files come from, how its
// inputs are mutated, how it is loaded (inside the fuzzing worker, so each reader gets its own globals)
// and the plain sentences it may refuse an input with (as plain errors, `refusals`). Anything else it throws
// is a fault.
const fs = require('node:fs');
const path = require('node:path');

const CORPUS = path.resolve(__dirname, '../../../../shared/corpus');
const WWW = path.resolve(__dirname, '../../../www');
const SEEDS = path.join(__dirname, 'seeds');
// Seeds stay small, so each run spends its time on many inputs rather than one large file.
const MAX_SEED_BYTES = 400 * 1024;

function filesIn(dir, pattern) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir).filter((n) => pattern.test(n)).map((n) => path.join(dir, n))
    .filter((f) => fs.statSync(f).size <= MAX_SEED_BYTES).sort();
}
const corpus = (folder, pattern) => filesIn(path.join(CORPUS, folder), pattern);

const asFile = (name, bytes) => ({
  name,
  size: bytes.length,
  arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
});

// The first element of converted HTML that could run or reach out, as the page would parse it: what an
// opened file must never bring into a page. Needs the HTML DOM of ../doc/html-dom.js installed.
const RUNS = /^(SCRIPT|IFRAME|OBJECT|EMBED|FRAME|FRAMESET|LINK|META|BASE|FORM|SVG|MATH|STYLE|TEMPLATE|PORTAL)$/;
const RUNNABLE_ADDRESS = /^\s*(javascript|vbscript|data:text\/html)/i;
const OUTSIDE_ADDRESS = /^\s*(https?:|\/\/)/i;
function runnableIn(html) {
  const pending = [new DOMParser().parseFromString(String(html), 'text/html').body];
  while (pending.length) {
    const node = pending.pop();
    for (const child of node.childNodes) if (child.nodeType === 1) pending.push(child);
    if (node.nodeName === 'BODY') continue;
    const attrs = node.attributes.map((a) => a.name + '="' + a.value + '"').join(' ');
    const what = '<' + node.nodeName.toLowerCase() + (attrs ? ' ' + attrs : '') + '>';
    if (RUNS.test(node.nodeName)) return what;
    for (const a of node.attributes) {
      if (/^on/i.test(a.name)) return what;
      if (/^(href|src|action|formaction|xlink:href|srcdoc)$/i.test(a.name) && RUNNABLE_ADDRESS.test(a.value)) return what;
      if (/^(src|srcset|background)$/i.test(a.name) && OUTSIDE_ADDRESS.test(a.value)) return what;
    }
  }
  return null;
}

const TEXT_TOKENS = {
  formats: ['0', '#', '?', '.', ',', '%', 'E+', '"', '\\', '_', '*', '[', ']', '[Red]', '[<=100]', '[h]', '[$€-407]', 'yyyy',
    'mmmmm', 'AM/PM', ';', '@', '# ??/??', '0'.repeat(400), '[Color99]', '[>1e308]', '\n'],
  formulas: ['(', ')', 'SUM(', 'A1:XFD1048576', 'A:A', '1:1048576', 'INDIRECT("A"&', 'OFFSET(A1,1e9,1e9)', 'REPT("x",1e9)',
    '1e308*10', '"', ',', ';', '{1,2;3,4}', 'LET(x,', 'LAMBDA(x,x)(', 'Sheet9!A1', "'no sheet'!A1", '#REF!', '-', '^', '&', '%',
    'SEQUENCE(1e6)', 'MMULT(', 'TEXT(1,"', ':', '@', '#', '\n'],
  csv: [',', ';', '\t', '"', '""', '\r\n', '\n', '\r', '=SUM(A:A)', '=1/0', '1e308', '-1e-400', '12/31/9999', '1,5', '€',
    '"a\nb"', '\u0000', '\ufeff', '%', '$1,000.00', '(5)', 'TRUE', '#N/A'],
  rtf: ['{', '}', '\\par ', '\\u-1?', '\\u65535?', '\\uc9 ', "\\'ff", "\\'", '\\bin99999 ', '{\\*\\unknown x}',
    '{\\pict\\pngblip 89504e47}', '{\\field{\\*\\fldinst HYPERLINK "javascript:alert(1)"}{\\fldrslt x}}', '\\fs99999999 ',
    '\\cf-1 ', '{\\colortbl;\\red999\\green-1\\blue0;}', '\\tab ', '\\\\', '\\ansicpg99999 ', '{\\fonttbl{\\f0 x;}}', '\\'],
  markdown: ['# ', '**', '*', '_', '`', '```\n', '> ', '- ', '1. ', '[a](javascript:alert(1))', '![x](http://example.com/a.png)',
    '<script>alert(1)</script>', '<img src=x onerror=alert(1)>', '\\', '|a|b|\n|-|-|\n', '\n\n', '[', ']', '(', ')', '&#0;', '<'],
  html: ['<div>', '</div>', '<b>', '<table><tr><td>', '</td></tr></table>', '<script>alert(1)</script>', '<img src=x onerror=alert(1)>',
    '<a href="javascript:alert(1)">x</a>', '<svg onload=alert(1)>', '<iframe src="http://example.com">', '<style>*{}</style>',
    '<p style="background:url(http://example.com/x)">', '<!--', '-->', '&#0;', '&#xD800;', '<![CDATA[', '<math>', '<object data=x>',
    '<base href="http://example.com/">', '<meta http-equiv="refresh" content="0;url=http://example.com">', '<form action=http://e>'],
};

// Lines of a seed text file, each read on its own (number format codes, formulas).
const linesOf = (bytes) => Buffer.from(bytes).toString('utf8').split('\n').filter(Boolean);
const FORMAT_VALUES = [0, -1.5, 1234.5678, 45000.25, -0.0001, 1e300, 'text', true];

const READERS = {
  xlsx: {
    kind: 'zip',
    seeds: () => [...corpus('xlsx', /\.xls[xm]$/), ...corpus('broken', /\.xlsx$/)],
    load() {
      require('../xlsx/dom.js').install();
      globalThis.JSZip = require('jszip');
      const { Z } = require('../xlsx/setup.js');
      return (bytes) => Z.importXlsx(bytes);
    },
    refusals: /^(This file is damaged and can’t be opened as an Excel workbook\.|This file is not an Excel workbook\.|The workbook part is missing\.|This workbook is protected with a password|Old \.xls files)/,
  },
  csv: {
    kind: 'text',
    tokens: TEXT_TOKENS.csv,
    seeds: () => corpus('csv', /\.csv$/),
    load() {
      const { Z } = require('../xlsx/setup.js');
      return (bytes) => Z.importCSV(Z.csvText(bytes), 'fuzz.csv');
    },
    refusals: null,
  },
  docx: {
    kind: 'zip',
    seeds: () => [...corpus('docx', /\.docx$/).filter((f) => !/encrypted/.test(f)), ...corpus('broken', /\.docx$/)],
    load() {
      const { ZQ } = require('../doc/setup.js');
      return (bytes) => ZQ.docxToHtml(bytes).then((out) => {
        const html = typeof out === 'string' ? out : out && out.html;
        const bad = runnableIn(html);
        if (bad) throw new TypeError('the document would carry ' + bad);
      });
    },
    refusals: /^This (is not a Word \.docx file|Word file is (damaged|too large|protected))/,
  },
  rtf: textReader('rtf', 'letter.rtf'),
  markdown: textReader('markdown', 'notes.md'),
  html: textReader('html', 'page.html'),
  zqu: {
    kind: 'zip',
    seeds: () => [path.join(WWW, 'samples/Sample page.zqu'), ...filesIn(SEEDS, /\.zqu$/)],
    load() {
      const { universalInNode } = require('../universal/memory-stores.js');
      const u = universalInNode();
      return async (bytes) => {
        const before = JSON.stringify(u.count());
        try {
          await u.g.ZQU.zqu.unpack(bytes, 'fuzz');
        } catch (error) {
          if (JSON.stringify(u.count()) !== before) throw new TypeError('a refused package left records behind: ' + error.message);
          throw error;
        }
      };
    },
    refusals: /^(This is not an ZQ Universal file\.|This file (is damaged|names parts outside|would unpack to more|holds more parts)|This page was made by a newer)/,
  },
  pptx: {
    kind: 'zip',
    seeds: () => [...corpus('pptx', /\.pptx$/), ...corpus('broken', /\.pptx$/)],
    load() {
      const { S } = require('../slides/pptx-setup.js');
      console.warn = () => {};
      return (bytes) => S.importPptx({ name: 'fuzz.pptx', bytes });
    },
    refusals: /^(This file is not a PowerPoint|This is an older PowerPoint|This PowerPoint file is (protected|damaged|too large)|This file has no presentation part|No slides were found)/,
  },
  // Metafile and TIFF pictures give nothing for what they can't read, never an exception.
  pictures: {
    kind: 'bytes',
    seeds: () => corpus('pictures', /\.(emf|wmf|tif)$/),
    load() {
      const { loadScripts } = require('../load-scripts.js');
      const { ZQ } = loadScripts('js/tiff.js', 'js/metafile.js');
      return async (bytes) => {
        ZQ.tiff.decode(bytes);
        ZQ.metafile.bitmaps(bytes);
      };
    },
    refusals: null,
  },
  // Format codes found in the corpus's workbooks: every value formats to a text, whatever the code.
  formats: {
    kind: 'text',
    tokens: TEXT_TOKENS.formats,
    seeds: () => filesIn(SEEDS, /^formats\.txt$/),
    load() {
      const { Z } = require('../xlsx/setup.js');
      return async (bytes) => {
        for (const code of linesOf(bytes)) {
          for (const v of FORMAT_VALUES) {
            const out = Z.format(v, code);
            if (!out || typeof out.t !== 'string') throw new TypeError('no text for ' + JSON.stringify(v) + ' in ' + code);
          }
        }
      };
    },
    refusals: null,
  },
  // Formulas found in the corpus's workbooks, worked out in a small workbook: errors are values, never throws.
  formulas: {
    kind: 'text',
    tokens: TEXT_TOKENS.formulas,
    seeds: () => filesIn(SEEDS, /^formulas\.txt$/),
    load() {
      const { Z } = require('../xlsx/setup.js');
      const book = Z.importCSV('1,2,3\n4,text,TRUE\n,7.5,-1', 'f.csv');
      return async (bytes) => {
        for (const f of linesOf(bytes)) {
          // The one thing evaluate may throw: a formula it can't work out, whose saved value the book keeps.
          try { Z.evaluate(f, { book, s: 0, r: 20, c: 20 }); } catch (e) { if (e !== Z.UNSUP) throw e; }
        }
      };
    },
    refusals: null,
  },
  pdf: {
    kind: 'bytes',
    seeds: () => [...corpus('pdf', /\.pdf$/), ...corpus('broken', /\.pdf$/)],
    load() {
      const lib = require('pdfjs-dist/legacy/build/pdf.js');
      const vendor = path.dirname(require.resolve('pdfjs-dist/package.json'));
      // The options the PDF engine opens files with: nothing in a file runs.
      const options = {
        cMapUrl: path.join(vendor, 'cmaps/'),
        cMapPacked: true,
        standardFontDataUrl: path.join(vendor, 'standard_fonts/'),
        isEvalSupported: false,
        enableXfa: false,
        maxImageSize: 60000000,
        verbosity: 0,
      };
      return async (bytes) => {
        const task = lib.getDocument({ ...options, data: Uint8Array.from(bytes) });
        task.onPassword = (_, reason) => task.destroy();
        try {
          const doc = await task.promise;
          for (let i = 1; i <= Math.min(3, doc.numPages); i++) {
            const page = await doc.getPage(i);
            await page.getTextContent();
            await page.getAnnotations({ intent: 'display' });
            await page.getOperatorList();
          }
        } finally {
          await task.destroy();
        }
      };
    },
    // The engine turns any failure to open into its own sentence; what must not happen is a hang or a
    // run without bound.
    refuses: (error) => error instanceof Error,
  },
};

function textReader(kind, name) {
  const ext = path.extname(name);
  return {
    kind: 'text',
    tokens: TEXT_TOKENS[kind],
    seeds: () => filesIn(SEEDS, new RegExp('\\' + ext + '$')),
    load() {
      require('../doc/html-dom.js').install();
      const { loadScripts } = require('../load-scripts.js');
      const ZQ = loadScripts('js/textimport.js').ZQ;
      return async (bytes) => {
        const { html } = await ZQ.textToHtml(asFile(name, bytes));
        const bad = runnableIn(html);
        if (bad) throw new TypeError('the document would carry ' + bad);
      };
    },
    refusals: /^This file is too large to open as a document/,
  };
}

module.exports = { READERS, runnableIn };
