/* Opening a Word file: the body of word/document.xml turned into the editor's HTML (paragraphs, runs
 * with their inherited formatting, lists with levels, tables, picture blocks and page breaks) and the
 * document's base format into an fmt record.
 * Adds to ZQ: docxToHtml(fileOrBytes) → Promise of {html, fmt}.
 * Needs JSZip, docx-package.js, docx-styles.js and docx-pictures.js. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});
  const wml = ZQ.wml;
  const { isW, kids, kid, attr, num, onOff } = wml;

  const PAGE_BREAK = '<hr class="pb" contenteditable="false">';
  const PICTURE_TITLE = 'Picture. Tap it and press Delete to remove.';
  const MAX_LEVEL = 6;
  const EMU_PER_PT = 12700;
  // Containers whose runs are part of the paragraph's text; anything else (deletions, moved-away text,
  // field codes, bookmarks, comments) adds nothing. Of a ruby, the base text is read, not its reading aid.
  const ENTERED = new Set(['hyperlink', 'ins', 'moveTo', 'smartTag', 'fldSimple', 'customXml', 'sdt', 'sdtContent', 'dir', 'bdo']);
  const TYPED_BULLET = [/^[•·▪●\-–*][^\S\t]*\t/, /^[•·▪●]\s+/];
  const TYPED_NUMBER = /^\d{1,3}[.)]\t/;

  const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  const hex6 = (v) => (v && /^[0-9A-Fa-f]{6}$/.test(v) ? v : null);
  const cssString = (s) => s.replace(/['"\\<>&;{}]/g, '');

  // An r:id-style attribute whatever prefix the part gives the relationships namespace.
  function relAttr(el, local) {
    const list = el.attributes;
    for (let i = 0; i < list.length; i++) {
      const a = list[i];
      if (a.localName === local && /relationships$/.test(a.namespaceURI || '')) return a.value;
    }
    return el.getAttribute('r:' + local);
  }

  // Inside a text box or the fallback copy of a drawing: not read (the text box's text is not shown,
  // and the fallback repeats what its choice holds).
  function hidden(el, stop) {
    for (let n = el.parentNode; n && n !== stop; n = n.parentNode) {
      if (n.localName === 'Fallback' || n.localName === 'txbxContent') return true;
    }
    return false;
  }

  // ---- pictures, loaded before the body is walked ----

  function pictureRefs(scope) {
    const refs = [];
    for (const d of Array.from(scope.getElementsByTagNameNS('*', 'drawing'))) {
      if (!isW(d, 'drawing') || hidden(d, scope)) continue;
      const extent = d.getElementsByTagNameNS('*', 'extent')[0];
      const cx = extent ? Number(extent.getAttribute('cx')) : NaN;
      const cy = extent ? Number(extent.getAttribute('cy')) : NaN;
      const size = cx > 0 && cy > 0 ? { w: cx / EMU_PER_PT, h: cy / EMU_PER_PT } : null;
      for (const blip of Array.from(d.getElementsByTagNameNS('*', 'blip'))) refs.push({ el: blip, id: relAttr(blip, 'embed'), size, drawing: d });
    }
    for (const im of Array.from(scope.getElementsByTagNameNS('*', 'imagedata'))) {
      if (hidden(im, scope)) continue;
      const style = (im.parentNode && im.parentNode.getAttribute && im.parentNode.getAttribute('style')) || '';
      const w = /(?:^|;)\s*width\s*:\s*([\d.]+)pt/i.exec(style);
      const h = /(?:^|;)\s*height\s*:\s*([\d.]+)pt/i.exec(style);
      refs.push({ el: im, id: relAttr(im, 'id'), size: w && h ? { w: Number(w[1]), h: Number(h[1]) } : null });
    }
    return refs;
  }

  async function loadPictures(body, ctx, source) {
    const urls = new Map();
    await Promise.all(pictureRefs(body).map(async (ref) => {
      const path = ref.id && ctx.rels.get(ref.id);
      const url = path ? await source(path, ref.size && ref.size.w) : null;
      if (url) urls.set(ref.el, url);
    }));
    return urls;
  }

  // ---- runs ----

  // The wrappers of a run's text, innermost first: b, i, u, s, sup/sub, then a span with the styles.
  function runWrap(ctx, rPr, styleId) {
    const prop = (local) => wml.runProp(ctx, rPr, styleId, local);
    const tags = [];
    if (onOff(prop('b'))) tags.push('b');
    if (onOff(prop('i'))) tags.push('i');
    const u = prop('u');
    if (u && attr(u, 'val') !== 'none') tags.push('u');
    if (onOff(prop('strike'))) tags.push('s');
    const va = attr(prop('vertAlign'), 'val');
    if (va === 'superscript') tags.push('sup');
    else if (va === 'subscript') tags.push('sub');
    const css = [];
    const font = wml.fontOf(ctx, kid(rPr, 'rFonts'));
    if (font && cssString(font)) css.push("font-family:'" + cssString(font) + "'");
    const sz = num(prop('sz'), 'val');
    if (sz !== null && sz > 0) css.push('font-size:' + sz / 2 + 'pt');
    const color = hex6(attr(kid(rPr, 'color'), 'val'));
    if (color && color !== '000000') css.push('color:#' + color);
    const hl = wml.HIGHLIGHT[attr(kid(rPr, 'highlight'), 'val')];
    const fill = hex6(attr(kid(rPr, 'shd'), 'fill'));
    if (hl) css.push('background-color:' + hl);
    else if (fill && fill.toUpperCase() !== 'FFFFFF') css.push('background-color:#' + fill);
    if (onOff(prop('caps'))) css.push('text-transform:uppercase');
    let open = tags.map((t) => '<' + t + '>').reverse().join('');
    let close = tags.map((t) => '</' + t + '>').join('');
    if (css.length) {
      open = '<span style="' + css.join(';') + '">' + open;
      close += '</span>';
    }
    return { open, close };
  }

  // The paragraph's inline content as a list of pieces: {html, text} for text, and the markers PAGE
  // (a page break) and PICTURE (a drawing) where they stand among the runs.
  const PAGE = { page: true };
  const PICTURE = { picture: true };

  function inline(ctx, container, styleId, out) {
    const list = container.childNodes;
    for (let i = 0; i < list.length; i++) {
      const n = list[i];
      if (n.nodeType !== 1) continue;
      if (isW(n, 'r')) run(ctx, n, styleId, out);
      else if (isW(n, 'ruby')) inline(ctx, kid(n, 'rubyBase') || n, styleId, out);
      else if (ENTERED.has(n.localName) && isW(n, n.localName)) inline(ctx, n, styleId, out);
    }
    return out;
  }

  function run(ctx, r, styleId, out) {
    let wrap = null;
    let text = '';
    const flush = () => {
      if (!text) return;
      wrap = wrap || runWrap(ctx, kid(r, 'rPr'), styleId);
      out.push({ html: wrap.open + esc(text).replace(/\n/g, '<br>') + wrap.close, text });
      text = '';
    };
    const list = r.childNodes;
    for (let i = 0; i < list.length; i++) {
      const n = list[i];
      if (n.nodeType !== 1) continue;
      const local = n.localName;
      if (isW(n, 't')) text += n.textContent;
      else if (isW(n, 'tab')) text += '\t';
      else if (isW(n, 'br')) {
        if (attr(n, 'type') === 'page') {
          flush();
          out.push(PAGE);
        } else text += '\n';
      } else if (isW(n, 'cr')) text += '\n';
      else if (isW(n, 'noBreakHyphen')) text += '-';
      else if (isW(n, 'softHyphen')) text += '\u00ad';
      else if (isW(n, 'ruby')) {
        flush();
        inline(ctx, kid(n, 'rubyBase') || n, styleId, out);
      }
      else if (local === 'drawing' || local === 'pict' || local === 'object' || local === 'AlternateContent') {
        flush();
        out.push(PICTURE);
      }
    }
    flush();
  }

  // Cuts n text characters from the start of some HTML, stepping over tags; an entity is one character.
  function cutChars(html, n) {
    let i = 0;
    while (n > 0 && i < html.length) {
      if (html[i] === '<') i = html.indexOf('>', i) + 1 || html.length;
      else if (html[i] === '&') {
        html = html.slice(0, i) + html.slice(html.indexOf(';', i) + 1);
        n--;
      } else {
        html = html.slice(0, i) + html.slice(i + 1);
        n--;
      }
    }
    return html;
  }

  // ---- blocks ----

  // One container's output (the body, a table cell) with its stack of open lists.
  function blockWriter(out) {
    const lists = [];
    const top = () => lists[lists.length - 1];
    const pop = () => {
      const l = lists.pop();
      out.push((l.item ? '</li>' : '') + '</' + l.kind + '>');
    };
    return {
      out,
      closeLists() {
        while (lists.length) pop();
      },
      item(kind, level, css, content) {
        while (top() && top().level > level) pop();
        if (top() && top().level === level && top().kind !== kind) pop();
        if (top() && top().level === level) out.push('</li>');
        else {
          while (!top() || top().level < level) {
            lists.push({ kind, level: top() ? top().level + 1 : 0, item: false });
            out.push('<' + kind + '>');
          }
        }
        top().item = true;
        out.push('<li' + (css ? ' style="' + css + '"' : '') + '>' + (content || '<br>'));
      },
    };
  }

  function walkBlocks(r, container, writer) {
    const list = container.childNodes;
    for (let i = 0; i < list.length; i++) {
      const n = list[i];
      if (n.nodeType !== 1) continue;
      if (isW(n, 'p')) paragraph(r, n, writer);
      else if (isW(n, 'tbl')) {
        writer.closeLists();
        table(r, n, writer.out);
      } else if (isW(n, 'sdt')) {
        writer.closeLists();
        walkBlocks(r, kid(n, 'sdtContent') || n, writer);
      } else if (isW(n, 'customXml')) walkBlocks(r, n, writer);
    }
  }

  function pageBreakBefore(r, pPr, styleId) {
    const own = kid(pPr, 'pageBreakBefore');
    if (own) return onOff(own);
    for (const st of wml.chain(r.ctx, styleId)) {
      const el = kid(kid(st, 'pPr'), 'pageBreakBefore');
      if (el) return onOff(el);
    }
    return false;
  }

  function paragraph(r, p, writer) {
    const pPr = kid(p, 'pPr');
    const pStyle = attr(kid(pPr, 'pStyle'), 'val');
    const styleId = pStyle !== null ? pStyle : r.ctx.normalId;
    const pieces = inline(r.ctx, p, styleId, []);
    const text = pieces.map((x) => x.text || '').join('');
    const out = writer.out;
    const breakBefore = pageBreakBefore(r, pPr, styleId);

    const block = pictureBlock(r, p, pPr, text);
    if (block) {
      // A page break stays on its side of the pictures: before them when it comes first, else after.
      const first = pieces.indexOf(PICTURE);
      const pageAt = pieces.indexOf(PAGE);
      writer.closeLists();
      if (breakBefore || (pageAt >= 0 && (first < 0 || pageAt < first))) out.push(PAGE_BREAK);
      out.push(block);
      if (pageAt >= 0 && first >= 0 && pieces.lastIndexOf(PAGE) > first) out.push(PAGE_BREAK);
      return;
    }

    // Text split at its page breaks: each break stands where it was written, between the text before
    // it and the text after it (Word and LibreOffice often end a page's last paragraph with the break).
    const segments = [[]];
    for (const x of pieces) {
      if (x === PAGE) segments.push([]);
      else if (x !== PICTURE) segments[segments.length - 1].push(x);
    }
    const list = typedList(text, pPr) || wml.listOf(r.ctx, pPr, styleId);
    const marker = list && list.cut ? list.cut : 0;
    if (breakBefore) {
      writer.closeLists();
      out.push(PAGE_BREAK);
      if (segments.length === 1 && !text.trim()) return;
    }
    segments.forEach((seg, i) => {
      if (i > 0) {
        writer.closeLists();
        out.push(PAGE_BREAK);
      }
      const segText = seg.map((x) => x.text).join('');
      if (segments.length > 1 && !segText.trim()) return;
      let html = seg.map((x) => x.html).join('');
      if (i === 0 && marker) html = cutChars(html, marker);
      if (list) writer.item(list.kind, Math.min(list.level, MAX_LEVEL), wml.paraCss(pPr, true), html);
      else {
        writer.closeLists();
        const css = wml.paraCss(pPr, false);
        out.push('<p' + (css ? ' style="' + css + '"' : '') + '>' + (html || '<br>') + '</p>');
      }
    });
  }

  // A list marker typed by hand at the start of the text: {kind, level: 0, cut: characters to remove}.
  function typedList(text, pPr) {
    for (const re of TYPED_BULLET) {
      const m = re.exec(text);
      if (m) return { kind: 'ul', level: 0, cut: m[0].length };
    }
    const m = TYPED_NUMBER.exec(text);
    const hanging = num(kid(pPr, 'ind'), 'hanging');
    if (m && hanging !== null && hanging > 0) return { kind: 'ol', level: 0, cut: m[0].length };
    return null;
  }

  function pictureBlock(r, p, pPr, text) {
    const imgs = [];
    for (const ref of pictureRefs(p)) {
      const url = r.pictures.get(ref.el);
      if (!url) continue;
      const size = ref.size ? ' style="width:' + ref.size.w.toFixed(1) + 'pt;height:' + ref.size.h.toFixed(1) + 'pt"' : '';
      imgs.push('<img src="' + url + '" alt=""' + size + '>');
    }
    if (!imgs.length) return null;
    const jc = attr(kid(pPr, 'jc'), 'val');
    const align = jc === 'center' ? 'center' : jc === 'right' || jc === 'end' ? 'right' : 'left';
    const caption = text.trim() ? '<div>' + esc(text) + '</div>' : '';
    return '<div class="keep" contenteditable="false" style="text-align:' + align + '" title="' + PICTURE_TITLE + '">' + imgs.join('') + caption + '</div>';
  }

  // ---- tables ----

  // Rows and cells may stand inside content controls and custom XML; those are stepped through.
  function flatKids(el, local) {
    const out = [];
    for (const n of kids(el)) {
      if (n.localName === local) out.push(n);
      else if (n.localName === 'sdt') out.push(...flatKids(kid(n, 'sdtContent'), local));
      else if (n.localName === 'customXml' || n.localName === 'sdtContent') out.push(...flatKids(n, local));
    }
    return out;
  }

  function table(r, tbl, out) {
    out.push('<table>');
    const grid = kids(kid(tbl, 'tblGrid'), 'gridCol').map((c) => num(c, 'w') || 0);
    if (grid.length && grid.every((w) => w > 0)) {
      const total = grid.reduce((a, b) => a + b, 0);
      out.push('<colgroup>' + grid.map((w) => '<col style="width:' + (w / total * 100).toFixed(1) + '%">').join('') + '</colgroup>');
    }
    out.push('<tbody>');
    for (const tr of flatKids(tbl, 'tr')) {
      out.push('<tr>');
      for (const tc of flatKids(tr, 'tc')) {
        const tcPr = kid(tc, 'tcPr');
        const span = num(kid(tcPr, 'gridSpan'), 'val');
        const spanAttr = span > 1 ? ' colspan="' + span + '"' : '';
        const vMerge = kid(tcPr, 'vMerge');
        const v = vMerge && attr(vMerge, 'val');
        if (vMerge && (!v || v === 'continue')) {
          out.push('<td' + spanAttr + '><p><br></p></td>');
          continue;
        }
        const fill = hex6(attr(kid(tcPr, 'shd'), 'fill'));
        const bg = fill && fill.toUpperCase() !== 'FFFFFF' ? ' style="background-color:#' + fill + '"' : '';
        out.push('<td' + spanAttr + bg + '>');
        const start = out.length;
        const cell = blockWriter(out);
        walkBlocks(r, tc, cell);
        cell.closeLists();
        if (out.length === start) out.push('<p><br></p>');
        out.push('</td>');
      }
      out.push('</tr>');
    }
    out.push('</tbody></table>');
  }

  // ---- the file ----

  async function docxToHtml(input) {
    const pkg = await wml.open(input);
    if (!pkg.has('word/document.xml')) throw new Error(wml.NOT_DOCX);
    const xml = (path) => pkg.text(path).then((t) => (t === null ? null : wml.parseXml(t, path)));
    const [doc, styles, numbering, relsDoc] = await Promise.all(
      ['word/document.xml', 'word/styles.xml', 'word/numbering.xml', 'word/_rels/document.xml.rels'].map(xml));
    const rels = wml.readRels(relsDoc, 'word/');
    const themeRel = relsDoc && Array.from(relsDoc.getElementsByTagNameNS('*', 'Relationship')).find((x) => /\/theme$/.test(x.getAttribute('Type') || ''));
    const themePath = themeRel && rels.get(themeRel.getAttribute('Id'));
    const theme = themePath ? await xml(themePath) : null;
    const ctx = wml.readContext(styles, numbering, rels, theme);
    const body = kid(doc.documentElement, 'body');
    const fmt = wml.baseFormat(ctx, doc.documentElement);
    if (!body) return { html: '<p><br></p>', fmt };
    const reader = { ctx, pictures: await loadPictures(body, ctx, wml.pictureSource(pkg)) };
    const out = [];
    const writer = blockWriter(out);
    walkBlocks(reader, body, writer);
    writer.closeLists();
    return { html: out.join('') || '<p><br></p>', fmt };
  }

  ZQ.docxToHtml = docxToHtml;
})();
