/* Comma- and tab-separated text: splitting it into rows of fields, reading it as a one-sheet workbook,
 * writing a sheet as CSV, and turning a file's bytes into text.
 * Adds to ZQX: parseCSV, importCSV, exportCSV, csvText.
 * The separator is found from the text; a caller that knows it (a .tsv file is tab-separated even when
 * its texts hold more commas than tabs) passes it as the last argument of parseCSV and importCSV.
 * Needs core.js, numfmt.js, input.js, eval.js (numText), book.js, recalc.js. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const MAXC = 16384;

  // The separator that occurs most often near the start: comma, semicolon or tab (comma on a tie).
  // Those inside quoted fields are not counted: a one-column file of texts holding tabs is still one
  // column.
  function delimiter(text) {
    const head = text.slice(0, 5000);
    const count = { ',': 0, ';': 0, '\t': 0 };
    let quoted = false;
    for (const ch of head) {
      if (ch === '"') quoted = !quoted;
      else if (!quoted && count[ch] !== undefined) count[ch]++;
    }
    let best = ',', most = 0;
    for (const d of [',', ';', '\t']) {
      if (count[d] > most) {
        best = d;
        most = count[d];
      }
    }
    return best;
  }

  function parseCSV(text, sep) {
    let t = String(text == null ? '' : text);
    if (t.charCodeAt(0) === 0xfeff) t = t.slice(1);
    const d = sep === ',' || sep === ';' || sep === '\t' ? sep : delimiter(t);
    const rows = [];
    let row = [];
    let i = 0;
    const n = t.length;
    if (!n) return rows;
    for (;;) {
      let field = '';
      if (t[i] === '"') {
        i++;
        for (;;) {
          const q = t.indexOf('"', i);
          if (q < 0) {
            field += t.slice(i);
            i = n;
            break;
          }
          field += t.slice(i, q);
          if (t[q + 1] === '"') {
            field += '"';
            i = q + 2;
          } else {
            i = q + 1;
            break;
          }
        }
      }
      // Unquoted text, or whatever follows a closing quote, up to the next separator or line end.
      let j = i;
      while (j < n && t[j] !== d && t[j] !== '\n' && t[j] !== '\r') j++;
      field += t.slice(i, j);
      row.push(field);
      i = j;
      if (i >= n) {
        rows.push(row);
        break;
      }
      if (t[i] === d) {
        i++;
        continue;
      }
      rows.push(row);
      row = [];
      i += t[i] === '\r' && t[i + 1] === '\n' ? 2 : 1;
      if (i >= n) break;
    }
    return rows;
  }

  function sheetName(name) {
    const s = String(name || '').replace(/[\\/?*[\]:]/g, '_').slice(0, 31);
    return s.trim() ? s : 'Sheet1';
  }

  function importCSV(text, name, sep) {
    const book = ZQX.Book.blank(name || 'Spreadsheet');
    const sh = book.sheets[0];
    sh.name = sheetName(name);
    const styleOf = new Map();
    parseCSV(text, sep).forEach((fields, r) => {
      if (r >= ZQX.MAXR) return;
      fields.forEach((field, c) => {
        if (field === '' || c >= MAXC) return;
        let cell;
        if (/^0\d+$/.test(field) || /^\d{16,}$/.test(field)) {
          cell = { v: field };
        } else {
          const p = ZQX.parseInput(field, false);
          if (p.f !== undefined || p.v === undefined || p.v === null) {
            cell = { v: field };
          } else {
            cell = { v: p.v };
            if (p.nf) {
              if (!styleOf.has(p.nf)) styleOf.set(p.nf, book.style({ font: 'Calibri', sz: 11, nf: p.nf }));
              cell.s = styleOf.get(p.nf);
            }
          }
        }
        sh.cells.set(r * MAXC + c, cell);
      });
    });
    sh.changed();
    book.recalc();
    return book;
  }

  function fieldText(book, cell) {
    const v = cell ? cell.v : null;
    if (v === null || v === undefined) return '';
    if (typeof v === 'number') {
      const nf = (book.styles[cell.s || 0] || {}).nf;
      return nf && nf !== 'General' ? ZQX.format(v, nf, book.d1904).t : ZQX.numText(v);
    }
    if (typeof v === 'boolean') return v ? 'TRUE' : 'FALSE';
    if (typeof v === 'object') return String(v.e || '');
    return String(v);
  }

  // Fields holding a tab or semicolon are quoted too, so that a reader guessing the separator keeps them whole.
  const quote = (t) => (/["\r\n,;\t]|^\s|\s$/.test(t) ? '"' + t.replace(/"/g, '""') + '"' : t);

  function exportCSV(book, s) {
    const sh = book.sheets[s];
    const b = sh.dataBounds();
    const lines = [];
    for (let r = 0; r <= b.r2; r++) {
      const fields = [];
      for (let c = 0; c <= b.c2; c++) fields.push(quote(fieldText(book, sh.cells.get(r * MAXC + c))));
      lines.push(fields.join(',') + '\r\n');
    }
    return '\ufeff' + lines.join('');
  }

  // The text of a CSV or TSV file: UTF-8 (with or without a byte-order mark), UTF-16 with its mark,
  // and, for bytes that are not UTF-8, Windows-1252 (a superset of Latin-1), so no byte is lost.
  function csvText(bytes) {
    const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    if (b[0] === 0xff && b[1] === 0xfe) return new TextDecoder('utf-16le').decode(b.subarray(2));
    if (b[0] === 0xfe && b[1] === 0xff) return new TextDecoder('utf-16be').decode(b.subarray(2));
    if (b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf) return new TextDecoder('utf-8').decode(b.subarray(3));
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(b);
    } catch (e) {
      return windows1252(b);
    }
  }

  // Bytes 0x80-0x9F of Windows-1252 (the rest is Latin-1), decoded here because not every text
  // decoder knows the difference.
  const CP1252 = '€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ';

  function windows1252(b) {
    const parts = [];
    for (let i = 0; i < b.length; i += 8192) {
      const chunk = Array.from(b.subarray(i, i + 8192), (x) => (x >= 0x80 && x < 0xa0 ? CP1252[x - 0x80] : String.fromCharCode(x)));
      parts.push(chunk.join(''));
    }
    return parts.join('');
  }

  Object.assign(ZQX, { parseCSV, importCSV, exportCSV, csvText });
})();
