// Text in a PowerPoint file: a shape's text body read into the paragraph form, its style inherited level
// by level from the shape's own list style, its layout and master placeholders, the master's text styles
// and the presentation's default; what a placeholder inherits, kept for new text; speaker notes as plain
// text; and bullet characters of symbol fonts.
// Loaded after ../js/ooxml.js, slides.js and pptx-theme.js. Adds to window.ZQSlides.pptx:
//   readText(txBody, lists, bodyPrs, ctx, opts) → {html, base, anchor, lineH}
//       lists: list-style elements nearest first (lstStyle-like: lvl1pPr … lvl9pPr); bodyPrs nearest first;
//       opts: {scale (own font scale), colour (overrides every run's colour)}
//   inheritance(lists, bodyPrs, ctx) → {lv: five level styles, anchor, lineH}
//   paragraphsText(txBody) → the text, "\n" between paragraphs and for line breaks
//   bulletChar(char, typeface)
(function () {
  'use strict';
  var S = window.ZQSlides;
  var P = S.pptx = S.pptx || {};
  var X = window.ZQ.ooxml;
  var kid = X.kid, kids = X.kids, attr = X.attr, numAttr = X.numAttr;
  var LEVELS = 9;
  var DING = {
    0x6C: '●', 0x6E: '■', 0x6F: '□', 0x70: '◼', 0x71: '❑', 0x75: '◆', 0x76: '❖', 0x77: '◆', 0xA1: '○', 0xA7: '▪',
    0xA8: '◻', 0xAA: '✦', 0x9F: '•', 0xD7: '➢', 0xD8: '➢', 0xE0: '➔', 0xE8: '➔', 0xF0: '➔', 0xFB: '✘', 0xFC: '✔', 0xFE: '☑',
  };
  var SYMBOL = { 0xB7: '•', 0xDE: '⇒', 0xAE: '→' };

  function esc(s) {
    return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  function bulletChar(ch, typeface) {
    if (!ch) return '•';
    var code = ch.charCodeAt(0);
    var pua = code >= 0xF000 && code <= 0xF0FF;
    if (pua) code -= 0xF000;
    var face = String(typeface || '').toLowerCase();
    if (face === 'symbol') return SYMBOL[code] || '•';
    if (/wingdings|webdings/.test(face) || pua) return DING[code] || '•';
    return ch;
  }

  // The level's properties of each list, nearest first.
  function levelSources(lists, lvl) {
    var name = 'lvl' + (lvl + 1) + 'pPr';
    return lists.map(function (l) { return kid(l, name); }).filter(Boolean);
  }

  function firstAttr(els, name) {
    for (var i = 0; i < els.length; i++) {
      var v = attr(els[i], name);
      if (v !== null) return v;
    }
    return null;
  }

  function firstKid(els, local) {
    for (var i = 0; i < els.length; i++) {
      var k = kid(els[i], local);
      if (k) return k;
    }
    return null;
  }

  function typeface(face, ctx) {
    if (!face || /^\+mn/.test(face)) return ctx.minor;
    if (/^\+mj/.test(face)) return ctx.major;
    return face;
  }

  // A run's style from its own properties and then the sources' default run properties.
  function runStyle(rPrs, ctx, scale, colour) {
    var sz = firstAttr(rPrs, 'sz');
    var fill = null;
    for (var i = 0; i < rPrs.length && !fill; i++) fill = kid(rPrs[i], 'solidFill');
    var latin = firstKid(rPrs, 'latin');
    var u = firstAttr(rPrs, 'u');
    var b = firstAttr(rPrs, 'b'), it = firstAttr(rPrs, 'i');
    return {
      size: Math.round((sz !== null && isFinite(Number(sz)) ? Number(sz) / 100 : 18) * scale * 2) / 2,
      bold: b === '1' || b === 'true',
      italic: it === '1' || it === 'true',
      underline: u !== null && u !== 'none',
      color: colour || (fill ? P.colourIn(fill, ctx, null) : '#' + window.ZQ.dml.schemeHex('tx1', ctx)),
      font: typeface(attr(latin, 'typeface'), ctx),
    };
  }

  function defaults(sources) {
    return sources.map(function (s) { return kid(s, 'defRPr'); }).filter(Boolean);
  }

  function bulletOf(sources) {
    var kind = null;
    var bc = null;
    for (var i = 0; i < sources.length && kind === null; i++) {
      var s = sources[i];
      if (kid(s, 'buNone')) kind = 'none';
      else if (kid(s, 'buAutoNum')) kind = 'n';
      else if (kid(s, 'buChar') || kid(s, 'buBlip')) kind = '1';
    }
    if (kind === '1') {
      var buChar = null;
      for (var j = 0; j < sources.length; j++) {
        if (kid(sources[j], 'buNone') || kid(sources[j], 'buAutoNum')) break;
        buChar = kid(sources[j], 'buChar');
        if (buChar) break;
      }
      var font = firstKid(sources, 'buFont');
      bc = buChar ? bulletChar(attr(buChar, 'char'), attr(font, 'typeface')) : '•';
    }
    return { bul: kind === 'none' ? null : kind, bc: bc };
  }

  function spacing(sources, name, firstSize, scale) {
    var el = firstKid(sources, name);
    if (!el) return 0;
    var pts = kid(el, 'spcPts');
    if (pts) return numAttr(pts, 'val', 0) / 100 * scale;
    var pct = kid(el, 'spcPct');
    return pct ? numAttr(pct, 'val', 0) / 100000 * firstSize * 1.2 : 0;
  }

  function lineHeightOf(sources) {
    var ln = firstKid(sources, 'lnSpc');
    var pct = kid(ln, 'spcPct');
    return pct ? Math.round(numAttr(pct, 'val', 100000) / 100000 * 1.2 * 1000) / 1000 : null;
  }

  var ANCHORS = { ctr: 'ctr', b: 'b' };

  function anchorOf(bodyPrs) {
    var a = firstAttr(bodyPrs, 'anchor');
    return ANCHORS[a] || 't';
  }

  function spanStyle(st, base) {
    var css = [];
    if (st.size !== base.size) css.push('font-size: ' + st.size + 'px');
    if (st.color !== base.color) css.push('color: ' + st.color);
    if (st.font !== base.font) css.push('font-family: ' + String(st.font).replace(/[;"<>]/g, ''));
    if (st.bold !== base.bold) css.push('font-weight: ' + (st.bold ? 'bold' : 'normal'));
    if (st.italic !== base.italic) css.push('font-style: ' + (st.italic ? 'italic' : 'normal'));
    if (st.underline !== base.underline) css.push('text-decoration: ' + (st.underline ? 'underline' : 'none'));
    return css.join('; ');
  }

  function wrap(text, st, base) {
    var css = spanStyle(st, base);
    return css ? '<span style="' + esc(css) + ';">' + text + '</span>' : text;
  }

  function readText(txBody, lists, bodyPrs, ctx, opts) {
    var o = opts || {};
    var scale = o.scale || 1;
    var paras = kids(txBody, 'p');
    var read = [];
    var base = null;
    var lineH = null;
    paras.forEach(function (p, pi) {
      var pPr = kid(p, 'pPr');
      var lvl = Math.max(0, Math.min(LEVELS - 1, numAttr(pPr, 'lvl', 0) | 0));
      var sources = (pPr ? [pPr] : []).concat(levelSources(lists, lvl));
      var defs = defaults(sources);
      var runs = [];
      kids(p).forEach(function (n) {
        if (n.localName === 'r' || n.localName === 'fld') {
          var text = X.path(n, 't') ? X.path(n, 't').textContent : '';
          if (!text) return;
          runs.push({ text: text, st: runStyle([kid(n, 'rPr')].filter(Boolean).concat(defs), ctx, scale, o.colour) });
        } else if (n.localName === 'br') {
          runs.push({ br: true, st: runStyle([kid(n, 'rPr')].filter(Boolean).concat(defs), ctx, scale, o.colour) });
        }
      });
      var endSt = runStyle([kid(p, 'endParaRPr')].filter(Boolean).concat(defs), ctx, scale, o.colour);
      if (!base) {
        var first = runs.filter(function (r) { return !r.br; })[0];
        if (first) base = first.st;
      }
      if (lineH === null) lineH = lineHeightOf(sources);
      var firstSize = runs.length ? runs[0].st.size : endSt.size;
      read.push({
        lvl: lvl, runs: runs, end: endSt, algn: firstAttr(sources, 'algn') || 'l', bullet: bulletOf(sources),
        before: pi ? spacing(sources, 'spcBef', firstSize, scale) : 0, after: spacing(sources, 'spcAft', firstSize, scale),
      });
    });
    if (!base) base = read.length ? read[0].end : runStyle(defaults(levelSources(lists, 0)), ctx, scale, o.colour);
    var html = read.map(function (para) {
      var attrs = '';
      if (para.bullet.bul) attrs += ' data-b="' + para.bullet.bul + '"';
      if (para.bullet.bul === '1' && para.bullet.bc && para.bullet.bc !== '•') attrs += ' data-bc="' + esc(para.bullet.bc) + '"';
      if (para.lvl > 0) attrs += ' data-lvl="' + Math.min(para.lvl, 4) + '"';
      var css = ['text-align: ' + S.alignCss(para.algn)];
      if (para.before > 0.05) css.push('margin-top: ' + Math.round(para.before * 10) / 10 + 'px');
      if (para.after > 0.05) css.push('margin-bottom: ' + Math.round(para.after * 10) / 10 + 'px');
      attrs += ' style="' + css.join('; ') + ';"';
      var inner = para.runs.map(function (r) {
        return r.br ? '<br>' : wrap(esc(r.text), r.st, base);
      }).join('');
      if (!para.runs.some(function (r) { return !r.br; })) {
        inner += para.end.size !== base.size ? '<span style="font-size: ' + para.end.size + 'px;"><br></span>' : '<br>';
      } else if (para.runs[para.runs.length - 1].br) {
        inner += '<br>';
      }
      return '<div class="p"' + attrs + '>' + inner + '</div>';
    }).join('') || '<div class="p"><br></div>';
    return { html: html, base: base, anchor: anchorOf(bodyPrs), lineH: lineH || 1.2 };
  }

  function inheritance(lists, bodyPrs, ctx) {
    var lv = [];
    for (var i = 0; i < 5; i++) {
      var sources = levelSources(lists, i);
      var st = runStyle(defaults(sources), ctx, 1, null);
      var bullet = bulletOf(sources);
      lv.push({
        size: st.size, b: st.bold, i: st.italic, u: st.underline, color: st.color.slice(0, 7), font: st.font,
        algn: firstAttr(sources, 'algn') || 'l', bul: bullet.bul, bc: bullet.bc,
      });
    }
    return { lv: lv, anchor: anchorOf(bodyPrs), lineH: lineHeightOf(levelSources(lists, 0)) || 1.2 };
  }

  function paragraphsText(txBody) {
    return kids(txBody, 'p').map(function (p) {
      return kids(p).map(function (n) {
        if (n.localName === 'br') return '\n';
        if (n.localName === 'r' || n.localName === 'fld') return X.path(n, 't') ? X.path(n, 't').textContent : '';
        return '';
      }).join('');
    }).join('\n');
  }

  Object.assign(P, { readText: readText, inheritance: inheritance, paragraphsText: paragraphsText, bulletChar: bulletChar });
})();
