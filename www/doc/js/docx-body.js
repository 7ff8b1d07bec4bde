/* The body of a Word file written from the editor's HTML: paragraphs with their properties, runs with the
 * formatting carried down the HTML tree, lists with levels, tables, page breaks and inline pictures.
 * Adds to ZQ.wmlOut: writeBody(root, settings) → {xml, pictures, lists}, runProps, parseColor, ptLength.
 * Reads the DOM only through nodeType, nodeName, childNodes, data and getAttribute, and styles from the
 * style attribute's text, so the result never depends on what the page's style sheets say. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});
  const out = (ZQ.wmlOut = ZQ.wmlOut || {});

  const PAGE_WIDTH = 595.3;
  const LINE_FACTOR = 1.15;
  const CONTINUATION_INDENT = 18;
  const MAX_LEVEL = 8;
  const BLOCK_TAGS = new Set(['P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'UL', 'OL', 'TABLE', 'HR', 'BLOCKQUOTE', 'PRE']);
  const FONT_SIZES = [0, 7.5, 10, 12, 13.5, 18, 24, 36];
  const SIZE_WORDS = { 'xx-small': 7, 'x-small': 7.5, small: 10, medium: 12, large: 13.5, 'x-large': 18, 'xx-large': 24, 'xxx-large': 36 };
  const COLOR_NAMES = { black: '000000', white: 'FFFFFF', red: 'FF0000', blue: '0000FF', green: '008000', yellow: 'FFFF00' };
  const CELL_TAGS = new Set(['TABLE', 'TBODY', 'THEAD', 'TFOOT', 'TR', 'TD', 'TH']);
  const UNIT_PT = { pt: 1, in: 72, cm: 28.3465, mm: 2.83465, px: 0.75, '': 0.75 };

  const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  const tag = (n) => (n.nodeType === 1 ? n.nodeName.toUpperCase() : '');

  // The declarations of an element's style attribute, by lower-case property name.
  function styleOf(el) {
    const out = {};
    const text = el.getAttribute('style');
    if (!text) return out;
    for (const decl of text.split(';')) {
      const i = decl.indexOf(':');
      if (i > 0) out[decl.slice(0, i).trim().toLowerCase()] = decl.slice(i + 1).trim().replace(/\s*!important$/i, '');
    }
    return out;
  }

  // A colour as six upper-case hex digits, or null for no colour.
  function parseColor(v) {
    if (!v) return null;
    const s = String(v).trim().toLowerCase();
    let m = /^#([0-9a-f]{6})$/.exec(s);
    if (m) return m[1].toUpperCase();
    m = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(s);
    if (m) return (m[1] + m[1] + m[2] + m[2] + m[3] + m[3]).toUpperCase();
    m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+%?)\s*)?\)$/.exec(s);
    if (m) {
      if (m[4] !== undefined && parseFloat(m[4]) === 0) return null;
      return [m[1], m[2], m[3]].map((x) => Math.max(0, Math.min(255, Math.round(Number(x)))).toString(16).padStart(2, '0')).join('').toUpperCase();
    }
    return COLOR_NAMES[s] || null;
  }

  // A CSS length in points (pt, in, cm, mm, px or a bare number as pixels), or null.
  function ptLength(v) {
    const m = /^\s*(-?[\d.]+)\s*(pt|in|cm|mm|px|)\s*$/i.exec(String(v == null ? '' : v));
    if (!m || !Number.isFinite(Number(m[1]))) return null;
    return Number(m[1]) * UNIT_PT[m[2].toLowerCase()];
  }

  function fontSize(v, current) {
    const s = String(v).trim().toLowerCase();
    if (SIZE_WORDS[s]) return SIZE_WORDS[s];
    const m = /^([\d.]+)(pt|px|em|%)$/.exec(s);
    if (!m || !Number.isFinite(Number(m[1]))) return null;
    const n = Number(m[1]);
    return { pt: n, px: n * 0.75, em: n * current, '%': n / 100 * current }[m[2]];
  }

  // The run properties in force inside an element: its tag's and its style's formatting laid over the parent's.
  function runProps(parent, el, docSize) {
    const p = Object.assign({}, parent);
    const t = tag(el);
    if (t === 'B' || t === 'STRONG') p.b = true;
    else if (t === 'I' || t === 'EM') p.i = true;
    else if (t === 'U' || t === 'INS') p.u = true;
    else if (t === 'S' || t === 'STRIKE' || t === 'DEL') p.strike = true;
    else if (t === 'SUP') p.va = 'superscript';
    else if (t === 'SUB') p.va = 'subscript';
    else if (t === 'FONT') {
      const face = el.getAttribute('face');
      if (face) p.font = face.split(',')[0].trim().replace(/^["']|["']$/g, '');
      const size = Number(el.getAttribute('size'));
      if (size >= 1 && size <= 7) p.size = FONT_SIZES[Math.round(size)];
      const color = parseColor(el.getAttribute('color'));
      if (color) p.color = color;
    }
    const st = styleOf(el);
    const weight = st['font-weight'];
    if (weight) {
      if (/^(bold|bolder|[6-9]00)$/i.test(weight)) p.b = true;
      else if (/^(normal|lighter|[1-5]00)$/i.test(weight)) p.b = false;
    }
    if (st['font-style']) p.i = /italic|oblique/i.test(st['font-style']);
    const deco = st['text-decoration-line'] || st['text-decoration'];
    if (deco) {
      if (/\bnone\b/i.test(deco)) p.u = p.strike = false;
      if (/underline/i.test(deco)) p.u = true;
      if (/line-through/i.test(deco)) p.strike = true;
    }
    if (st['vertical-align']) {
      if (/^super/i.test(st['vertical-align'])) p.va = 'superscript';
      else if (/^sub/i.test(st['vertical-align'])) p.va = 'subscript';
    }
    if (st['font-family']) {
      const first = st['font-family'].split(',')[0].trim().replace(/^["']|["']$/g, '');
      if (first) p.font = first;
    }
    if (st['font-size']) {
      const size = fontSize(st['font-size'], p.size || docSize);
      if (size) p.size = size;
    }
    if (st.color) {
      const c = parseColor(st.color);
      if (c) p.color = c;
    }
    // A cell's background is its shading (written on the cell), not a highlight of every run in it.
    if (st['background-color'] && !CELL_TAGS.has(t)) {
      const c = parseColor(st['background-color']);
      if (c) p.hl = c;
    }
    return p;
  }

  function rPrXml(p, s) {
    const x = [];
    if (p.font && p.font !== s.font) x.push('<w:rFonts w:ascii="' + esc(p.font) + '" w:hAnsi="' + esc(p.font) + '" w:cs="' + esc(p.font) + '"/>');
    if (p.b) x.push('<w:b/><w:bCs/>');
    if (p.i) x.push('<w:i/><w:iCs/>');
    if (p.strike) x.push('<w:strike/>');
    if (p.color) x.push('<w:color w:val="' + p.color + '"/>');
    if (p.size && Math.abs(p.size - s.size) > 0.01) x.push('<w:sz w:val="' + Math.round(p.size * 2) + '"/><w:szCs w:val="' + Math.round(p.size * 2) + '"/>');
    if (p.u) x.push('<w:u w:val="single"/>');
    if (p.hl) x.push('<w:shd w:val="clear" w:color="auto" w:fill="' + p.hl + '"/>');
    if (p.va) x.push('<w:vertAlign w:val="' + p.va + '"/>');
    return x.length ? '<w:rPr>' + x.join('') + '</w:rPr>' : '';
  }

  // ---- the writer ----

  function writeBody(root, settings, pictureRun) {
    const s = settings;
    const textWidth = PAGE_WIDTH - s.mLeft - s.mRight;
    let nextOl = 2;
    const olCount = () => nextOl - 2;

    function textRun(text, p) {
      const clean = text.replace(/\u200B/g, '').replace(/\r?\n|\r/g, ' ');
      if (!clean) return null;
      const pieces = clean.split('\t');
      let x = '<w:r>' + rPrXml(p, s);
      pieces.forEach((piece, i) => {
        if (i > 0) x += '<w:tab/>';
        if (piece) x += '<w:t xml:space="preserve">' + esc(piece) + '</w:t>';
      });
      return { kind: 'run', xml: x + '</w:r>' };
    }

    // Items of a block's inline content: runs, line breaks and nested blocks.
    function collect(node, p, items) {
      for (const n of Array.from(node.childNodes)) {
        if (n.nodeType === 3) {
          const r = textRun(n.data, p);
          if (r) items.push(r);
          continue;
        }
        if (n.nodeType !== 1) continue;
        const t = tag(n);
        if (t === 'BR') items.push({ kind: 'br', xml: '<w:r>' + rPrXml(p, s) + '<w:br/></w:r>' });
        else if (t === 'IMG') {
          const r = pictureRun(n, textWidth);
          if (r) items.push({ kind: 'run', xml: r });
        } else if (t === 'STYLE' || t === 'SCRIPT') continue;
        else if (BLOCK_TAGS.has(t)) items.push({ kind: 'block', node: n, p });
        else collect(n, runProps(p, n, s.size), items);
      }
      return items;
    }

    function pPrXml(el, opts) {
      const x = [];
      if (opts.numbering) x.push('<w:numPr><w:ilvl w:val="' + opts.numbering.level + '"/><w:numId w:val="' + opts.numbering.numId + '"/></w:numPr>');
      const st = el ? styleOf(el) : {};
      const spacing = [];
      const lh = st['line-height'];
      if (lh && /^[\d.]+$/.test(lh) && Number(lh) > 0) spacing.push('w:line="' + Math.round(Number(lh) / LINE_FACTOR * 240) + '" w:lineRule="auto"');
      if (opts.inCell) spacing.push('w:after="0"');
      if (spacing.length) x.push('<w:spacing ' + spacing.join(' ') + '/>');
      if (!opts.numbering) {
        const margin = ptLength(st['margin-left']) !== null ? ptLength(st['margin-left']) : ptLength(st['padding-left']);
        const left = Math.max(0, margin || 0) + (opts.indent || 0);
        if (left > 0) x.push('<w:ind w:left="' + Math.round(left * 20) + '"/>');
      }
      const align = String(st['text-align'] || (el && el.getAttribute('align')) || opts.align || '').toLowerCase();
      if (align === 'center') x.push('<w:jc w:val="center"/>');
      else if (align === 'right' || align === 'end') x.push('<w:jc w:val="right"/>');
      else if (align === 'justify') x.push('<w:jc w:val="both"/>');
      return x.length ? '<w:pPr>' + x.join('') + '</w:pPr>' : '';
    }

    // A block whose content is inline, written as one paragraph or, around nested blocks, several.
    // ctx: {inCell, list: {numId, level} while its first paragraph is still to carry the numbering,
    // listLevel: the level of the item a continuation paragraph lines up with}.
    function paragraph(el, p, ctx, outList) {
      const items = collect(el, p, []);
      let runs = [];
      let wrote = false;
      let sawBlock = false;
      const writeRuns = () => {
        while (runs.length && runs[runs.length - 1].kind === 'br') runs.pop();
        if (!runs.length) return;
        const numbering = ctx.list && !ctx.list.used ? ctx.list : null;
        if (numbering) numbering.used = true;
        const indent = ctx.list && !numbering ? CONTINUATION_INDENT * (ctx.list.level + 1) : 0;
        outList.push({ kind: 'p', xml: '<w:p>' + pPrXml(el, { numbering, inCell: ctx.inCell, indent, align: ctx.align }) + runs.map((r) => r.xml).join('') + '</w:p>' });
        runs = [];
        wrote = true;
      };
      // Blocks inside this one (a picture's caption, a quote's paragraphs) keep its alignment.
      const own = el ? styleOf(el)['text-align'] || el.getAttribute('align') : null;
      const inner = own ? Object.assign({}, ctx, { align: own }) : ctx;
      for (const item of items) {
        if (item.kind !== 'block') {
          runs.push(item);
          continue;
        }
        writeRuns();
        sawBlock = true;
        const t = tag(item.node);
        const n = outList.length;
        if ((t === 'UL' || t === 'OL') && ctx.list && el && tag(el) === 'LI') list(item.node, ctx.list.level + 1, item.p, inner, outList);
        else if (t === 'UL' || t === 'OL') list(item.node, 0, item.p, inner, outList);
        else if ((t === 'P' || t === 'DIV') && ctx.list && !ctx.list.used) paragraph(item.node, runProps(item.p, item.node, s.size), inner, outList);
        else block(item.node, item.p, ctx.list ? Object.assign({}, inner, { list: Object.assign({}, ctx.list, { used: true }) }) : inner, outList);
        if (outList.length > n) wrote = true;
      }
      writeRuns();
      if (!wrote && !sawBlock) {
        const numbering = ctx.list && !ctx.list.used ? ctx.list : null;
        if (numbering) numbering.used = true;
        outList.push({ kind: 'p', xml: '<w:p>' + pPrXml(el, { numbering, inCell: ctx.inCell, align: ctx.align }) + '</w:p>' });
      }
    }

    function list(el, level, p, ctx, outList) {
      const numId = tag(el) === 'OL' ? nextOl++ : 1;
      const lp = runProps(p, el, s.size);
      for (const n of Array.from(el.childNodes)) {
        const t = tag(n);
        if (t === 'LI') {
          const lvl = Math.min(level, MAX_LEVEL);
          paragraph(n, runProps(lp, n, s.size), { inCell: ctx.inCell, align: ctx.align, list: { numId, level: lvl, used: false } }, outList);
        } else if (t === 'UL' || t === 'OL') list(n, level + 1, lp, ctx, outList);
      }
    }

    function block(el, p, ctx, outList) {
      const t = tag(el);
      if (t === 'UL' || t === 'OL') list(el, 0, p, ctx, outList);
      else if (t === 'TABLE') table(el, p, ctx, outList);
      else if (t === 'HR') outList.push({ kind: 'p', xml: '<w:p><w:r><w:br w:type="page"/></w:r></w:p>' });
      else {
        const own = runProps(p, el, s.size);
        if (/^H[1-6]$/.test(t)) own.b = true;
        paragraph(el, own, ctx, outList);
      }
    }

    const isEmptyKeep = (n) => tag(n) === 'DIV' && /(^|\s)keep(\s|$)/.test(n.getAttribute('class') || '') && !hasImg(n);
    const hasImg = (n) => Array.from(n.childNodes).some((c) => tag(c) === 'IMG' || (c.nodeType === 1 && hasImg(c)));

    // The blocks of a container, with an empty paragraph between two tables (Word would join them).
    function blocks(container, p, ctx) {
      const outList = [];
      let pending = null;
      const flush = () => {
        if (pending) paragraph(pending, p, ctx, outList);
        pending = null;
      };
      for (const n of Array.from(container.childNodes)) {
        const t = tag(n);
        if (BLOCK_TAGS.has(t)) {
          if (isEmptyKeep(n)) continue;
          flush();
          block(n, p, ctx, outList);
        } else if (n.nodeType === 3 && !/\S/.test(n.data) && !pending) continue;
        else if (n.nodeType === 1 || n.nodeType === 3) {
          pending = pending || { nodeType: 1, nodeName: '#inline', childNodes: [], getAttribute: () => null };
          pending.childNodes.push(n);
        }
      }
      flush();
      const spacer = { kind: 'p', xml: '<w:p><w:pPr><w:spacing w:after="0"/></w:pPr></w:p>' };
      const joined = [];
      outList.forEach((b, i) => {
        if (i > 0 && b.kind === 'tbl' && outList[i - 1].kind === 'tbl') joined.push(spacer);
        joined.push(b);
      });
      return joined;
    }

    function table(el, p, ctx, outList) {
      const rows = [];
      const gather = (node) => {
        for (const n of Array.from(node.childNodes)) {
          const t = tag(n);
          if (t === 'TR') rows.push(n);
          else if (t === 'TBODY' || t === 'THEAD' || t === 'TFOOT') gather(n);
        }
      };
      gather(el);
      if (!rows.length) return;
      const cellsOf = (tr) => Array.from(tr.childNodes).filter((c) => tag(c) === 'TD' || tag(c) === 'TH');
      const spanOf = (c) => Math.max(1, parseInt(c.getAttribute('colspan'), 10) || 1);
      const cols = Math.max(1, ...rows.map((tr) => cellsOf(tr).reduce((a, c) => a + spanOf(c), 0)));
      const tableW = Math.round(textWidth * 20);
      const widths = columnWidths(el, cols, tableW);
      const border = (side) => '<w:' + side + ' w:val="single" w:sz="8" w:space="0" w:color="000000"/>';
      const x = ['<w:tbl><w:tblPr><w:tblW w:w="' + tableW + '" w:type="dxa"/><w:tblBorders>' +
        ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'].map(border).join('') +
        '</w:tblBorders><w:tblLayout w:type="fixed"/><w:tblCellMar><w:left w:w="100" w:type="dxa"/><w:right w:w="100" w:type="dxa"/></w:tblCellMar>' +
        '<w:tblLook w:val="04A0"/></w:tblPr><w:tblGrid>' + widths.map((w) => '<w:gridCol w:w="' + w + '"/>').join('') + '</w:tblGrid>'];
      const emptyCell = '<w:p><w:pPr><w:spacing w:after="0"/></w:pPr></w:p>';
      for (const tr of rows) {
        x.push('<w:tr>');
        let col = 0;
        for (const c of cellsOf(tr)) {
          if (col >= cols) break;
          const span = Math.min(spanOf(c), cols - col);
          const w = widths.slice(col, col + span).reduce((a, b) => a + b, 0);
          const fill = parseColor(styleOf(c)['background-color']);
          const cp = runProps(p, c, s.size);
          if (tag(c) === 'TH') cp.b = true;
          const content = blocks(c, cp, { inCell: true });
          if (content.length && content[content.length - 1].kind === 'tbl') content.push({ kind: 'p', xml: emptyCell });
          x.push('<w:tc><w:tcPr><w:tcW w:w="' + w + '" w:type="dxa"/>' + (span > 1 ? '<w:gridSpan w:val="' + span + '"/>' : '') +
            (fill ? '<w:shd w:val="clear" w:color="auto" w:fill="' + fill + '"/>' : '') + '</w:tcPr>' +
            (content.length ? content.map((b) => b.xml).join('') : emptyCell) + '</w:tc>');
          col += span;
        }
        for (; col < cols; col++) x.push('<w:tc><w:tcPr><w:tcW w:w="' + widths[col] + '" w:type="dxa"/></w:tcPr>' + emptyCell + '</w:tc>');
        x.push('</w:tr>');
      }
      x.push('</w:tbl>');
      outList.push({ kind: 'tbl', xml: x.join('') });
    }

    // Equal columns, unless the table's col elements (one per column) give percentage widths.
    function columnWidths(el, cols, tableW) {
      const colEls = [];
      const find = (node) => {
        for (const n of Array.from(node.childNodes)) {
          if (tag(n) === 'COL') colEls.push(n);
          else if (tag(n) === 'COLGROUP') find(n);
        }
      };
      find(el);
      const pct = colEls.map((c) => {
        const m = /^([\d.]+)%$/.exec(String(styleOf(c).width || c.getAttribute('width') || '').trim());
        return m ? Number(m[1]) : null;
      });
      const known = pct.filter((v) => v > 0);
      if (colEls.length !== cols || !known.length) return new Array(cols).fill(Math.floor(tableW / cols));
      const filler = known.reduce((a, b) => a + b, 0) / known.length;
      const shares = pct.map((v) => (v > 0 ? v : filler));
      const sum = shares.reduce((a, b) => a + b, 0);
      return shares.map((v) => Math.round(tableW * v / sum));
    }

    const body = blocks(root, {}, { inCell: false });
    return { blocks: body, numberedLists: olCount() };
  }

  Object.assign(out, { writeBody, runProps, parseColor, ptLength, styleOf });
})();
