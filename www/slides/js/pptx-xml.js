// Slide elements written as PowerPoint XML: shapes and lines with their outline, fill and text, paragraphs
// and runs from the paragraph form (placeholders write only what differs from their layout, so they stay
// linked to it), and pictures. Both ways of writing a file use it: a new package and the rebuilt original.
// Loaded after slides.js. Adds to window.ZQSlides.pptx:
//   shapeXml(el, id, opts) → <p:sp> markup;  opts {placeholder: written as a placeholder, onLayout: the slide
//                            still follows the element's layout}
//   pictureXml(el, id, rid) → <p:pic> markup;  xfrmXml(el, tag)
//   parasXml(el, placeholder) → the <a:p> paragraphs of an element's text
//   geometryXml(el), fillXml(el), lineXml(el), colourXml(c)
//   hexOf(c) → "RRGGBB" and an opacity 0..1 of any colour this editor holds (theme names, #hex, rgb())
//   NS_DECL   the namespace declarations of slide parts
(function () {
  'use strict';
  var S = window.ZQSlides;
  var P = S.pptx = S.pptx || {};
  var EMU = 12700;
  var NS_DECL = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" ' +
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" ' +
    'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"';
  var PRESETS = { rect: 1, roundRect: 1, ellipse: 1, triangle: 1, diamond: 1, rightArrow: 1, chevron: 1, star5: 1, line: 1 };
  var ALIGN = { left: 'l', start: 'l', center: 'ctr', right: 'r', end: 'r', justify: 'just' };
  var BLOCK = /^(DIV|P|LI|H[1-6]|UL|OL|BLOCKQUOTE|PRE|TABLE|TR|TD|TH)$/;

  function esc(s) {
    return window.ZQ.ooxml.esc(s).replace(/"/g, '&quot;');
  }

  function emu(v) {
    return Math.round((Number(v) || 0) * EMU);
  }

  // ---- colours ----

  function hexOf(c) {
    var v = S.col(c);
    if (!v) return null;
    v = String(v).trim();
    var m = /^#([0-9a-f]{3})$/i.exec(v);
    if (m) return { hex: m[1].split('').map(function (x) { return x + x; }).join('').toUpperCase(), a: 1 };
    m = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(v);
    if (m) return { hex: m[1].toUpperCase(), a: m[2] ? parseInt(m[2], 16) / 255 : 1 };
    m = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:[\s,/]+([\d.]+%?))?\s*\)$/i.exec(v);
    if (m) {
      var two = function (x) { return Math.max(0, Math.min(255, Math.round(Number(x)))).toString(16).toUpperCase().padStart(2, '0'); };
      var a = m[4] == null ? 1 : /%$/.test(m[4]) ? parseFloat(m[4]) / 100 : Number(m[4]);
      return { hex: two(m[1]) + two(m[2]) + two(m[3]), a: isFinite(a) ? a : 1 };
    }
    var words = { black: '000000', white: 'FFFFFF', red: 'FF0000', green: '008000', blue: '0000FF', yellow: 'FFFF00', gray: '808080', grey: '808080' };
    return words[v.toLowerCase()] ? { hex: words[v.toLowerCase()], a: 1 } : null;
  }

  function colourXml(c) {
    var h = hexOf(c);
    if (!h) return '';
    return h.a < 0.995 ? '<a:srgbClr val="' + h.hex + '"><a:alpha val="' + Math.round(h.a * 100000) + '"/></a:srgbClr>'
      : '<a:srgbClr val="' + h.hex + '"/>';
  }

  function solid(c) {
    var x = colourXml(c);
    return x ? '<a:solidFill>' + x + '</a:solidFill>' : '';
  }

  // ---- shape properties ----

  function xfrmXml(el, tag) {
    var rot = ((Number(el.rot) || 0) % 360 + 360) % 360;
    var t = tag || 'a:xfrm';
    return '<' + t + (rot ? ' rot="' + Math.round(rot * 60000) + '"' : '') + (el.flipH ? ' flipH="1"' : '') + (el.flipV ? ' flipV="1"' : '') + '>' +
      '<a:off x="' + emu(el.x) + '" y="' + emu(el.y) + '"/><a:ext cx="' + Math.max(0, emu(el.w)) + '" cy="' + Math.max(0, emu(el.h)) + '"/></' + t + '>';
  }

  function geometryXml(el) {
    if (el.kind === 'cust' && el.custXml) return el.custXml;
    var prst = PRESETS[el.kind] ? el.kind : 'rect';
    return '<a:prstGeom prst="' + prst + '"><a:avLst/></a:prstGeom>';
  }

  function fillXml(el) {
    if (el.kind === 'line' || !S.col(el.fill)) return '<a:noFill/>';
    return solid(el.fill) || '<a:noFill/>';
  }

  function lineXml(el) {
    if (!S.col(el.stroke) || !(Number(el.strokeW) > 0)) return '<a:ln><a:noFill/></a:ln>';
    var heads = '';
    if (el.kind === 'line') {
      if (el.arrowStart) heads += '<a:headEnd type="triangle"/>';
      if (el.arrowEnd) heads += '<a:tailEnd type="triangle"/>';
    }
    return '<a:ln w="' + emu(el.strokeW) + '">' + solid(el.stroke) + heads + '</a:ln>';
  }

  // ---- text ----

  function parseHtml(html) {
    var doc = new DOMParser().parseFromString('<!doctype html><html><body>' + String(html || '') + '</body></html>', 'text/html');
    return doc.body;
  }

  function isBlock(n) {
    return n.nodeType === 1 && BLOCK.test(String(n.nodeName).toUpperCase());
  }

  // The paragraphs of a text: every block without blocks inside; loose inline content makes one more.
  function paragraphsOf(body) {
    var out = [];
    var loose = null;
    (function walk(parent) {
      Array.prototype.slice.call(parent.childNodes).forEach(function (n) {
        if (isBlock(n)) {
          loose = null;
          if (Array.prototype.some.call(n.childNodes, isBlock)) walk(n);
          else out.push({ el: n, nodes: Array.prototype.slice.call(n.childNodes) });
        } else if (n.nodeType === 1 || (n.nodeType === 3 && !/^[ \t\r\n]*$/.test(n.data))) {
          if (!loose) {
            loose = { el: null, nodes: [] };
            out.push(loose);
          }
          loose.nodes.push(n);
        }
      });
    })(body);
    return out.length ? out : [{ el: null, nodes: [] }];
  }

  function styleMap(el) {
    var out = {};
    String((el.getAttribute && el.getAttribute('style')) || '').split(';').forEach(function (d) {
      var i = d.indexOf(':');
      if (i > 0) out[d.slice(0, i).trim().toLowerCase()] = d.slice(i + 1).trim();
    });
    return out;
  }

  function pxOf(v) {
    var m = /^([\d.]+)(px|pt)?$/.exec(String(v || '').trim());
    if (!m) return null;
    return m[2] === 'pt' ? Number(m[1]) * 4 / 3 : Number(m[1]);
  }

  // The run style an inline element adds to what it sits in.
  function styled(st, n) {
    var out = Object.assign({}, st);
    var tag = String(n.nodeName).toUpperCase();
    if (tag === 'B' || tag === 'STRONG') out.bold = true;
    if (tag === 'I' || tag === 'EM') out.italic = true;
    if (tag === 'U') out.underline = true;
    if (tag === 'FONT') {
      if (n.getAttribute('color')) out.color = n.getAttribute('color');
      if (n.getAttribute('face')) out.font = n.getAttribute('face').split(',')[0].replace(/["']/g, '').trim();
    }
    var css = styleMap(n);
    var weight = css['font-weight'];
    if (weight) out.bold = weight === 'bold' || weight === 'bolder' || Number(weight) >= 600;
    if (css['font-style']) out.italic = /italic|oblique/.test(css['font-style']);
    if (css['text-decoration'] || css['text-decoration-line']) out.underline = /underline/.test(css['text-decoration'] || css['text-decoration-line']);
    if (css.color) out.color = css.color;
    if (css['font-size'] && pxOf(css['font-size'])) out.size = pxOf(css['font-size']);
    if (css['font-family']) out.font = css['font-family'].split(',')[0].replace(/["']/g, '').trim();
    return out;
  }

  function baseStyle(el) {
    var t = S.resolveText(el);
    return { size: Number(el.size) || 18, bold: !!el.bold, italic: !!el.italic, underline: !!el.underline, color: el.color || t.color,
      font: el.font || t.font, plainFont: el.font || null };
  }

  function levelStyle(el, lvl) {
    var lv = el.inh && Array.isArray(el.inh.lv) ? el.inh.lv[Math.min(lvl, el.inh.lv.length - 1)] || {} : {};
    return lv;
  }

  function sz(px) {
    return Math.max(100, Math.min(400000, Math.round(px * 100)));
  }

  function rPrXml(st, tag, el, lvl, placeholder) {
    var t = tag || 'a:rPr';
    if (placeholder) {
      var lv = levelStyle(el, lvl);
      var attrs = '';
      if (Math.abs(st.size - (lv.size || 18)) > 0.01) attrs += ' sz="' + sz(st.size) + '"';
      if (st.bold !== !!lv.b) attrs += ' b="' + (st.bold ? 1 : 0) + '"';
      if (st.italic !== !!lv.i) attrs += ' i="' + (st.italic ? 1 : 0) + '"';
      if (st.underline !== !!lv.u) attrs += ' u="' + (st.underline ? 'sng' : 'none') + '"';
      var kids = '';
      var mine = hexOf(st.color);
      var theirs = hexOf(lv.color);
      if (mine && (!theirs || mine.hex !== theirs.hex || mine.a < 0.995)) kids += solid(st.color);
      if (st.font && lv.font && st.font !== lv.font) kids += '<a:latin typeface="' + esc(st.font) + '"/><a:cs typeface="' + esc(st.font) + '"/>';
      return '<' + t + ' lang="en-US"' + attrs + ' dirty="0"' + (kids ? '>' + kids + '</' + t + '>' : '/>');
    }
    var face = esc(st.font || 'Calibri');
    return '<' + t + ' lang="en-US" sz="' + sz(st.size) + '" b="' + (st.bold ? 1 : 0) + '" i="' + (st.italic ? 1 : 0) + '"' +
      (st.underline ? ' u="sng"' : '') + ' dirty="0">' + solid(st.color) + '<a:latin typeface="' + face + '"/><a:cs typeface="' + face + '"/></' + t + '>';
  }

  // The runs of a paragraph: one per text node, a break per br (but the last node).
  function runsOf(nodes, st) {
    var out = [];
    (function walk(list, style) {
      list.forEach(function (n) {
        if (n.nodeType === 3) {
          var text = n.data.replace(/\u00a0/g, ' ').replace(/\u200b/g, '');
          if (text) out.push({ text: text, st: style });
        } else if (n.nodeType === 1) {
          var tag = String(n.nodeName).toUpperCase();
          if (tag === 'BR') out.push({ br: true, st: style });
          else walk(Array.prototype.slice.call(n.childNodes), styled(style, n));
        }
      });
    })(nodes, st);
    if (out.length && out[out.length - 1].br) out.endSt = out.pop().st;
    return out;
  }

  function firstStyled(nodes, st) {
    for (var i = 0; i < nodes.length; i++) {
      if (nodes[i].nodeType === 1 && String(nodes[i].nodeName).toUpperCase() !== 'BR') return styled(st, nodes[i]);
    }
    return st;
  }

  function bulletXml(kind, bc) {
    if (kind === 'n') return '<a:buFont typeface="+mj-lt"/><a:buAutoNum type="arabicPeriod"/>';
    if (kind === '1') return '<a:buFont typeface="Arial"/><a:buChar char="' + esc(bc || '•') + '"/>';
    return '<a:buNone/>';
  }

  function parasXml(el, placeholder) {
    var base = baseStyle(el);
    var inheritedLine = placeholder ? (el.inh && el.inh.lineH) || 1.2 : 1.2;
    return paragraphsOf(parseHtml(el.html)).map(function (para) {
      var p = para.el;
      var css = p ? styleMap(p) : {};
      var lvl = p ? Math.max(0, Math.min(4, parseInt(p.getAttribute('data-lvl'), 10) || 0)) : 0;
      var bul = p ? p.getAttribute('data-b') : null;
      bul = bul === '1' || bul === 'n' ? bul : null;
      var bc = p ? p.getAttribute('data-bc') : null;
      var algn = ALIGN[String(css['text-align'] || '').toLowerCase()] || el.align || 'l';
      if (algn === 'dist') algn = 'just';
      var attrs = '';
      var inner = '';
      var lineH = Number(el.lineH) || 1.2;
      var spc = Math.round(lineH / 1.2 * 100000);
      if (placeholder ? Math.abs(lineH - inheritedLine) > 0.001 : spc !== 100000) inner += '<a:lnSpc><a:spcPct val="' + spc + '"/></a:lnSpc>';
      var before = pxOf(css['margin-top']);
      var after = pxOf(css['margin-bottom']);
      if (before) inner += '<a:spcBef><a:spcPts val="' + Math.round(before * 100) + '"/></a:spcBef>';
      if (after) inner += '<a:spcAft><a:spcPts val="' + Math.round(after * 100) + '"/></a:spcAft>';
      if (placeholder) {
        var lv = levelStyle(el, lvl);
        if (lvl > 0) attrs += ' lvl="' + lvl + '"';
        if (algn !== (lv.algn || 'l')) attrs += ' algn="' + algn + '"';
        if ((lv.bul || null) !== bul) {
          attrs = (bul ? ' marL="' + (342900 + 457200 * lvl) + '" indent="-342900"' : ' marL="0" indent="0"') + attrs;
          inner += bulletXml(bul, bc);
        }
      } else {
        attrs += ' marL="' + (bul ? 342900 + 457200 * lvl : 457200 * lvl) + '" indent="' + (bul ? -342900 : 0) + '"';
        if (lvl > 0) attrs += ' lvl="' + lvl + '"';
        attrs += ' algn="' + algn + '"';
        inner += bulletXml(bul, bc);
      }
      var pPr = attrs || inner ? '<a:pPr' + attrs + (inner ? '>' + inner + '</a:pPr>' : '/>') : '';
      var runs = runsOf(para.nodes, base);
      var body = runs.map(function (r) {
        if (r.br) return '<a:br>' + rPrXml(r.st, 'a:rPr', el, lvl, placeholder) + '</a:br>';
        return '<a:r>' + rPrXml(r.st, 'a:rPr', el, lvl, placeholder) + '<a:t>' + esc(r.text) + '</a:t></a:r>';
      }).join('');
      var textRuns = runs.filter(function (r) { return !r.br; });
      var endSt = textRuns.length ? textRuns[textRuns.length - 1].st : runs.endSt || firstStyled(para.nodes, base);
      return '<a:p>' + pPr + body + rPrXml(endSt, 'a:endParaRPr', el, lvl, placeholder) + '</a:p>';
    }).join('');
  }

  // ---- elements ----

  function sitsInLayout(el, onLayout) {
    var b = el.phBox;
    if (!b || !onLayout || (Number(el.rot) || 0) !== 0 || el.flipH || el.flipV) return false;
    return ['x', 'y', 'w', 'h'].every(function (k) { return Math.abs((Number(el[k]) || 0) - (Number(b[k]) || 0)) <= 0.06; });
  }

  function shapeXml(el, id, opts) {
    var o = opts || {};
    var ph = o.placeholder && el.ph;
    var line = el.kind === 'line';
    var hasFill = !line && !!S.col(el.fill);
    var hasLine = !!S.col(el.stroke) && Number(el.strokeW) > 0;
    var name = ph ? 'Placeholder' : el.txBox ? 'TextBox' : line ? 'Line' : 'Shape';
    var nv = '<p:nvSpPr><p:cNvPr id="' + id + '" name="' + name + ' ' + id + '"/>';
    if (ph) {
      nv += '<p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph' + (el.ph.type ? ' type="' + esc(el.ph.type) + '"' : '') +
        (el.ph.idx != null ? ' idx="' + esc(el.ph.idx) + '"' : '') + '/></p:nvPr>';
    } else {
      nv += '<p:cNvSpPr' + (el.txBox && !hasFill && !hasLine ? ' txBox="1"' : '') + '/><p:nvPr/>';
    }
    nv += '</p:nvSpPr>';
    var sp;
    if (ph) {
      sp = (sitsInLayout(el, o.onLayout) ? '' : xfrmXml(el)) + (el.kind && el.kind !== 'rect' ? geometryXml(el) : '') +
        (hasFill ? solid(el.fill) : '') + (hasLine ? lineXml(el) : '');
    } else {
      sp = xfrmXml(el) + (line ? '<a:prstGeom prst="line"><a:avLst/></a:prstGeom>' : geometryXml(el)) + fillXml(el) + lineXml(el);
    }
    var tx = '';
    if (!line) {
      var anchor = el.valign === 'ctr' || el.valign === 'b' ? el.valign : 't';
      var bodyPr;
      if (ph) {
        var inherited = (el.inh && el.inh.anchor) || 't';
        bodyPr = anchor !== inherited ? '<a:bodyPr anchor="' + anchor + '"/>' : '<a:bodyPr/>';
      } else {
        bodyPr = '<a:bodyPr wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" rtlCol="0" anchor="' + anchor + '"><a:noAutofit/></a:bodyPr>';
      }
      var paras = el.html == null ? '<a:p><a:endParaRPr lang="en-US" dirty="0"/></a:p>' : parasXml(el, !!ph);
      tx = '<p:txBody>' + bodyPr + '<a:lstStyle/>' + paras + '</p:txBody>';
    }
    return '<p:sp>' + nv + '<p:spPr>' + sp + '</p:spPr>' + tx + '</p:sp>';
  }

  function pictureXml(el, id, rid) {
    var c = el.crop;
    var crop = c && (c.l || c.t || c.r || c.b) ? '<a:srcRect l="' + Math.round((c.l || 0) * 100000) + '" t="' + Math.round((c.t || 0) * 100000) +
      '" r="' + Math.round((c.r || 0) * 100000) + '" b="' + Math.round((c.b || 0) * 100000) + '"/>' : '';
    var alpha = el.opacity != null && el.opacity < 1 ? '<a:alphaModFix amt="' + Math.round(el.opacity * 100000) + '"/>' : '';
    return '<p:pic><p:nvPicPr><p:cNvPr id="' + id + '" name="Picture ' + id + '"/><p:cNvPicPr><a:picLocks noChangeAspect="1"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>' +
      '<p:blipFill><a:blip r:embed="' + rid + '"' + (alpha ? '>' + alpha + '</a:blip>' : '/>') + crop + '<a:stretch><a:fillRect/></a:stretch></p:blipFill>' +
      '<p:spPr>' + xfrmXml(el) + '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>';
  }

  Object.assign(P, {
    NS_DECL: NS_DECL, hexOf: hexOf, colourXml: colourXml, solidXml: solid, xfrmXml: xfrmXml, geometryXml: geometryXml,
    fillXml: fillXml, lineXml: lineXml, parasXml: parasXml, shapeXml: shapeXml, pictureXml: pictureXml, sitsInLayout: sitsInLayout,
    textOf: function (html) { return paragraphsOf(parseHtml(html)).map(function (p) { return p.nodes.map(function (n) { return n.textContent; }).join(''); }); },
  });
})();
