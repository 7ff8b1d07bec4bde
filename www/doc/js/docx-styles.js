/* Formatting of a Word document as the reader needs it: the styles with their inheritance, the numbering
 * definitions, the document's base format (the fmt record), the formatting a run inherits, the CSS of
 * a paragraph's own properties and the list a paragraph belongs to.
 * Adds to ZQ.wml: readContext, baseFormat, runProp, paraCss, listOf, chain, fontOf, HIGHLIGHT. Needs docx-package.js. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});
  const wml = ZQ.wml;
  const { kids, kid, attr, num } = wml;

  const HIGHLIGHT = {
    yellow: '#ffff00', green: '#00ff00', cyan: '#00ffff', magenta: '#ff00ff', blue: '#0000ff', red: '#ff0000',
    darkBlue: '#000080', darkCyan: '#008080', darkGreen: '#008000', darkMagenta: '#800080', darkRed: '#800000',
    darkYellow: '#808000', darkGray: '#808080', lightGray: '#c0c0c0', black: '#000000',
  };

  const round = (n, places) => Number(n.toFixed(places));

  // Everything the reader looks up while walking the body, built once per file from the styles and
  // numbering parts (either may be missing) and the document's relationships.
  function readContext(stylesDoc, numberingDoc, rels, themeDoc) {
    const ctx = { styles: new Map(), rDefault: null, pDefault: null, normalId: 'Normal', abstract: new Map(), nums: new Map(), rels, themeFonts: themeFonts(themeDoc) };
    const root = stylesDoc && stylesDoc.documentElement;
    if (root) {
      const defaults = kid(root, 'docDefaults');
      ctx.rDefault = kid(kid(defaults, 'rPrDefault'), 'rPr');
      ctx.pDefault = kid(kid(defaults, 'pPrDefault'), 'pPr');
      let normal = null;
      for (const st of kids(root, 'style')) {
        const id = attr(st, 'styleId');
        if (id !== null && !ctx.styles.has(id)) ctx.styles.set(id, st);
        const isDefault = attr(st, 'default');
        if (!normal && attr(st, 'type') === 'paragraph' && (isDefault === '1' || isDefault === 'true')) normal = id;
      }
      if (normal) ctx.normalId = normal;
    }
    const nroot = numberingDoc && numberingDoc.documentElement;
    if (nroot) {
      for (const a of kids(nroot, 'abstractNum')) ctx.abstract.set(attr(a, 'abstractNumId'), a);
      for (const n of kids(nroot, 'num')) ctx.nums.set(attr(n, 'numId'), { abstractId: attr(kid(n, 'abstractNumId'), 'val'), num: n });
    }
    return ctx;
  }

  // The theme's body and heading fonts: {minor, major} typefaces for Latin text.
  function themeFonts(themeDoc) {
    const out = {};
    if (!themeDoc) return out;
    for (const which of ['minor', 'major']) {
      const scheme = themeDoc.getElementsByTagNameNS('*', which + 'Font')[0];
      const latin = scheme && Array.from(scheme.childNodes).find((n) => n.localName === 'latin');
      if (latin && latin.getAttribute('typeface')) out[which] = latin.getAttribute('typeface');
    }
    return out;
  }

  // The font an rFonts element names for Latin text: its own name, else the theme font it refers to
  // (most files made by Word since 2007 name their fonts this way).
  function fontOf(ctx, rFonts) {
    if (!rFonts) return null;
    const named = attr(rFonts, 'ascii') || attr(rFonts, 'hAnsi');
    if (named) return named;
    const theme = attr(rFonts, 'asciiTheme') || attr(rFonts, 'hAnsiTheme');
    return (theme && ctx.themeFonts[/^major/.test(theme) ? 'major' : 'minor']) || null;
  }

  // The style, the style it is based on, and so on; a loop or a missing style ends the chain.
  function chain(ctx, id) {
    const out = [];
    const seen = new Set();
    while (id !== null && id !== undefined && !seen.has(id)) {
      seen.add(id);
      const st = ctx.styles.get(id);
      if (!st) break;
      out.push(st);
      id = attr(kid(st, 'basedOn'), 'val');
    }
    return out;
  }

  // The base format: font, size, line spacing and gap after from the Normal style, else the
  // document defaults; margins from the last section.
  function baseFormat(ctx, docRoot) {
    const normal = ctx.styles.get(ctx.normalId);
    const nr = kid(normal, 'rPr');
    const np = kid(normal, 'pPr');
    const font = fontOf(ctx, kid(nr, 'rFonts')) || fontOf(ctx, kid(ctx.rDefault, 'rFonts'));
    const sz = num(kid(nr, 'sz'), 'val') !== null ? num(kid(nr, 'sz'), 'val') : num(kid(ctx.rDefault, 'sz'), 'val');
    const spacing = kid(np, 'spacing') || kid(ctx.pDefault, 'spacing');
    const fmt = { font: font || 'Times New Roman', size: sz !== null && sz > 0 ? sz / 2 : 12, line: 1, spaceAfter: 0 };
    if (spacing) {
      const rule = attr(spacing, 'lineRule');
      const line = num(spacing, 'line');
      if (line !== null && line > 0 && (!rule || rule === 'auto')) fmt.line = round(line / 240, 4);
      const after = num(spacing, 'after');
      if (after !== null) fmt.spaceAfter = round(after / 20, 2);
    }
    const sections = Array.from(docRoot.getElementsByTagNameNS('*', 'sectPr')).filter((s) => wml.isW(s, 'sectPr') && s.parentNode.localName !== 'sectPrChange');
    const mar = kid(sections[sections.length - 1], 'pgMar');
    if (mar) {
      for (const [field, name] of [['mTop', 'top'], ['mBottom', 'bottom'], ['mLeft', 'left'], ['mRight', 'right']]) {
        const v = num(mar, name);
        if (v !== null) fmt[field] = round(Math.abs(v) / 20, 2);
      }
    }
    return fmt;
  }

  // The first element of this local name along the run's own properties, its character style's chain
  // and its paragraph style's chain (the Normal style left out: its formatting is the base format).
  function runProp(ctx, rPr, pStyleId, local) {
    const own = kid(rPr, local);
    if (own) return own;
    const charStyle = attr(kid(rPr, 'rStyle'), 'val');
    if (charStyle !== null) {
      for (const st of chain(ctx, charStyle)) {
        const el = kid(kid(st, 'rPr'), local);
        if (el) return el;
      }
    }
    for (const st of chain(ctx, pStyleId)) {
      if (attr(st, 'styleId') === ctx.normalId) continue;
      const el = kid(kid(st, 'rPr'), local);
      if (el) return el;
    }
    return null;
  }

  // The CSS of a paragraph's own properties: alignment, indents (not for list items) and spacing.
  function paraCss(pPr, listItem) {
    const css = [];
    const jc = attr(kid(pPr, 'jc'), 'val');
    if (jc === 'center') css.push('text-align:center');
    else if (jc === 'right' || jc === 'end') css.push('text-align:right');
    else if (jc === 'both' || jc === 'distribute') css.push('text-align:justify');
    const ind = kid(pPr, 'ind');
    if (ind && !listItem) {
      const left = num(ind, 'left') !== null ? num(ind, 'left') : num(ind, 'start');
      if (left !== null && left / 20 > 0.5) css.push('margin-left:' + round(left / 20, 2) + 'pt');
      const first = num(ind, 'firstLine');
      const hanging = num(ind, 'hanging');
      if (first !== null && first / 20 > 0.5) css.push('text-indent:' + round(first / 20, 2) + 'pt');
      else if (hanging !== null && hanging / 20 > 0.5) css.push('text-indent:-' + round(hanging / 20, 2) + 'pt');
    }
    const spacing = kid(pPr, 'spacing');
    if (spacing) {
      const before = num(spacing, 'before');
      const after = num(spacing, 'after');
      if (before !== null) css.push('margin-top:' + round(before / 20, 2) + 'pt');
      if (after !== null) css.push('margin-bottom:' + round(after / 20, 2) + 'pt');
      const line = num(spacing, 'line');
      const rule = attr(spacing, 'lineRule');
      if (line !== null && line > 0 && (!rule || rule === 'auto')) css.push('line-height:' + (line / 240 * 1.15).toFixed(3));
    }
    return css.join(';');
  }

  // The list a paragraph belongs to through its numbering: {kind: 'ul'|'ol', level}, or null.
  function listOf(ctx, pPr, pStyleId) {
    let numPr = kid(pPr, 'numPr');
    if (!numPr) {
      for (const st of chain(ctx, pStyleId)) {
        numPr = kid(kid(st, 'pPr'), 'numPr');
        if (numPr) break;
      }
    }
    if (!numPr) return null;
    const numId = attr(kid(numPr, 'numId'), 'val');
    if (numId === null || numId === '0') return null;
    const level = Math.max(0, num(kid(numPr, 'ilvl'), 'val') || 0);
    const format = levelFormat(ctx, numId, level);
    if (format === 'none') return null;
    return { kind: format === 'bullet' ? 'ul' : 'ol', level };
  }

  // The number format of a level: an override in the numbering instance first, then the abstract
  // numbering's level; "bullet" when it can't be found.
  function levelFormat(ctx, numId, level) {
    const inst = ctx.nums.get(numId);
    if (!inst) return 'bullet';
    const find = (parent) => kids(parent, 'lvl').find((l) => (num(l, 'ilvl') || 0) === level);
    for (const o of kids(inst.num, 'lvlOverride')) {
      if (num(o, 'ilvl') === level) {
        const f = attr(kid(kid(o, 'lvl'), 'numFmt'), 'val');
        if (f) return f;
      }
    }
    let abstract = ctx.abstract.get(inst.abstractId);
    // A list style's numbering holds no levels of its own; they are in the numbering the style names.
    const link = attr(kid(abstract, 'numStyleLink'), 'val');
    if (link !== null && !kids(abstract, 'lvl').length) {
      const linked = ctx.nums.get(attr(kid(kid(kid(ctx.styles.get(link), 'pPr'), 'numPr'), 'numId'), 'val'));
      abstract = linked && ctx.abstract.get(linked.abstractId);
    }
    return attr(kid(find(abstract), 'numFmt'), 'val') || 'bullet';
  }

  Object.assign(wml, { HIGHLIGHT, readContext, baseFormat, runProp, paraCss, listOf, chain, fontOf });
})();
