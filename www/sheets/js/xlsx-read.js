/* Opening an .xlsx or .xlsm package as a workbook: the workbook part, shared strings, styles, theme,
 * every sheet with its drawings, defined names and the facts about the file.
 * Adds to ZQX: importXlsx. Adds to ZQX.ooxml: readStrings, fileKind, notShownText.
 * Needs the workbook scripts, xlsx-xml.js, xlsx-styles.js, xlsx-sheetread.js, xlsx-drawing.js and JSZip. */
(function () {
  'use strict';
  const ZQX = (window.ZQX = window.ZQX || {});
  const X = ZQX.ooxml;
  const { kid, kids, attr, isTrue, numAttr } = X;

  const NOT_WORKBOOK = 'This file is not an Excel workbook.';
  const NO_WORKBOOK_PART = 'The workbook part is missing.';
  const LOCKED = 'This workbook is protected with a password, which can’t be opened here. Remove the password in Excel and open the file again.';
  const OLD_XLS = 'Old .xls files (Excel 97–2003) can’t be opened. Open it in Excel or Numbers and export it as .xlsx first.';

  const SI_RE = /<(?:[\w.-]+:)?si\b[^>]*?(?:\/>|>([\s\S]*?)<\/(?:[\w.-]+:)?si>)/g;
  const RUN_RE = /<(?:[\w.-]+:)?r[\s>]/;

  // Shared strings, read with text patterns: plain texts, and {text, rich} for entries with runs.
  function readStrings(text) {
    const out = [];
    if (!text) return out;
    if (/<!DOCTYPE|<!ENTITY/i.test(text.slice(0, 65536))) throw new Error(X.DAMAGED + ' (the shared strings hold a document type declaration)');
    SI_RE.lastIndex = 0;
    let m;
    while ((m = SI_RE.exec(text))) {
      const inner = m[1] || '';
      const t = X.itemText(inner);
      out.push(RUN_RE.test(inner) ? { text: t, rich: m[0] } : t);
    }
    return out;
  }

  const u8 = (bytes) => (bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes.buffer || bytes, bytes.byteOffset || 0, bytes.byteLength));

  // What the first bytes say: "zip", "cfb" (a compound file: an old .xls, or an encrypted package),
  // or "other".
  function fileKind(bytes) {
    const b = u8(bytes);
    if (b[0] === 0x50 && b[1] === 0x4b) return 'zip';
    const cfb = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
    if (cfb.every((x, i) => b[i] === x)) return 'cfb';
    return 'other';
  }

  // Whether a compound file holds an encrypted Office package (its stream names are UTF-16).
  function isEncrypted(bytes) {
    const b = u8(bytes);
    const name = 'EncryptedPackage';
    outer: for (let i = 0; i + name.length * 2 <= Math.min(b.length, 1 << 20); i++) {
      for (let j = 0; j < name.length; j++) if (b[i + j * 2] !== name.charCodeAt(j) || b[i + j * 2 + 1] !== 0) continue outer;
      return true;
    }
    return false;
  }

  function notShownText(words) {
    if (!words.length) return null;
    const list = words.length === 1 ? words[0] : words.slice(0, -1).join(', ') + ' and ' + words[words.length - 1];
    return 'This file’s ' + list + ' aren’t shown here, but they are kept when you save or share it.';
  }

  async function importXlsx(bytes, opts) {
    const kind = fileKind(bytes);
    if (kind === 'cfb') throw new Error(isEncrypted(bytes) ? LOCKED : OLD_XLS);
    if (kind !== 'zip') throw new Error(NOT_WORKBOOK);
    const pkg = await X.Pkg.open(bytes);
    const rootRels = await pkg.rels('');
    const office = rootRels.find((r) => r.kind === 'officeDocument' && !r.external);
    if (!office) throw new Error(NOT_WORKBOOK);
    if (!pkg.has(office.path)) throw new Error(NO_WORKBOOK_PART);
    const wbPath = office.path;
    const wb = (await pkg.xml(wbPath)).documentElement;
    const rels = await pkg.rels(wbPath);
    const byKind = (k) => rels.find((r) => r.kind === k && !r.external && pkg.has(r.path));
    const textOf = (r) => (r ? pkg.text(r.path) : Promise.resolve(null));
    const appRel = rootRels.find((r) => r.kind === 'extended-properties');
    const [stylesText, themeText, stringsText, appText] = await Promise.all([
      textOf(byKind('styles')), textOf(byKind('theme')), textOf(byKind('sharedStrings')), textOf(appRel && pkg.has(appRel.path) ? appRel : null)]);

    const book = new ZQX.Book();
    book.d1904 = isTrue(attr(kid(wb, 'workbookPr'), 'date1904'));
    const theme = X.readTheme(themeText ? X.parseXml(themeText, 'the theme') : null);
    book.theme = theme.colors;
    const st = X.readStyles(stylesText ? X.parseXml(stylesText, 'the styles') : null, theme.minor);
    book.styles = st.styles;
    book.reindexStyles();
    const strings = readStrings(stringsText);

    const notes = [];
    const note = (w) => {
      if (!notes.includes(w)) notes.push(w);
    };
    const ctx = { strings, nStyles: book.styles.length, dxfs: st.dxfs, d1904: book.d1904, note, theme: book.theme };
    let chartSheets = false;
    for (const el of kids(kid(wb, 'sheets'), 'sheet')) {
      const sh = new ZQX.Sheet(attr(el, 'name') || 'Sheet' + (book.sheets.length + 1));
      const rid = X.relAttr(el, 'id');
      const rel = rels.find((r) => r.id === rid);
      sh.src = { path: rel && rel.path, rid, sheetId: numAttr(el, 'sheetId', book.sheets.length + 1) };
      sh.origName = sh.name;
      const state = attr(el, 'state');
      if (state === 'hidden' || state === 'veryHidden') sh.hidden = true;
      if (state === 'veryHidden') sh.veryHidden = true;
      book.sheets.push(sh);
      if (!rel || rel.kind !== 'worksheet' || !pkg.has(rel.path)) {
        sh.kind = 'other';
        sh.hidden = true;
        if (rel && rel.kind === 'chartsheet') chartSheets = true;
        continue;
      }
      X.readSheet(await pkg.text(rel.path), sh, ctx);
      const sheetRels = await pkg.rels(rel.path);
      const drawing = sheetRels.find((r) => r.kind === 'drawing' && !r.external && pkg.has(r.path));
      if (drawing) await X.readDrawing(pkg, drawing.path, sh, ctx);
      if (sheetRels.some((r) => r.kind === 'comments' || r.kind === 'threadedComment')) note('comments');
      sh.touched = false;
    }
    if (!book.sheets.length) book.sheets.push(new ZQX.Sheet('Sheet1'));
    if (chartSheets) note('chart sheets');

    if (!book.sheets.some((sh) => !sh.hidden)) {
      for (const sh of book.sheets) if (sh.kind !== 'other') sh.hidden = sh.veryHidden = false;
    }
    const activeTab = numAttr(X.path(wb, 'bookViews', 'workbookView'), 'activeTab', 0);
    const shown = (i) => book.sheets[i] && !book.sheets[i].hidden && book.sheets[i].kind !== 'other';
    book.active = shown(activeTab) ? activeTab : Math.max(0, book.sheets.findIndex((sh, i) => shown(i)));

    for (const el of kids(kid(wb, 'definedNames'), 'definedName')) {
      const name = attr(el, 'name');
      if (!name) continue;
      const local = attr(el, 'localSheetId');
      book.names.push({ name, f: ZQX.fromFile(el.textContent.trim().replace(/^=/, '')),
        sheet: local !== null && /^\d+$/.test(local) ? Number(local) : null, hidden: isTrue(attr(el, 'hidden')) });
    }

    const app = appText ? /<(?:[\w.-]+:)?Application>([^<]*)</.exec(appText) : null;
    book.fileInfo = { app: app ? X.unent(app[1]).trim() : null, notShown: notShownText(notes) };
    for (const sh of book.sheets) sh.changed();
    if (!opts || opts.recalc !== false) book.recalc();
    return book;
  }

  ZQX.importXlsx = importXlsx;
  Object.assign(X, { readStrings, fileKind, notShownText });
})();
