// Writing a deck as a PowerPoint file: a new minimal package for decks made here (one master, one blank
// layout and a theme made from the deck's theme), the pictures of either kind of package, the speaker
// notes of both, and the choice between a new package and the rebuilt original (pptx-patch.js).
// Loaded after pptx-xml.js, ../js/ooxml.js and JSZip. Adds to window.ZQSlides:
//   buildPptx(deck) → Promise of the file's bytes      (the deck must be the open deck: colours resolve through it)
//   buildDeckBlob({onMissingOriginal}) → Promise of a Blob of the open deck: its rebuilt original when it has
//                                          one, else a new package
//   pptx.MIME, pptx.TYPES, pptx.REL, pptx.Media, pptx.writeNotes(pkg, deck, slidePaths, pres), pptx.finish(pkg)
(function () {
  'use strict';
  var S = window.ZQSlides;
  var P = S.pptx = S.pptx || {};
  var X = window.ZQ.ooxml;
  var kid = X.kid, kids = X.kids, attr = X.attr;
  var MIME = 'application/vnd.openxmlformats-officedocument.presentationml.presentation';
  var PML = 'application/vnd.openxmlformats-officedocument.presentationml.';
  var TYPES = {
    presentation: PML + 'presentation.main+xml', slide: PML + 'slide+xml', layout: PML + 'slideLayout+xml', master: PML + 'slideMaster+xml',
    notesSlide: PML + 'notesSlide+xml', notesMaster: PML + 'notesMaster+xml', presProps: PML + 'presProps+xml', viewProps: PML + 'viewProps+xml',
    tableStyles: PML + 'tableStyles+xml', theme: 'application/vnd.openxmlformats-officedocument.theme+xml',
    core: 'application/vnd.openxmlformats-package.core-properties+xml', app: 'application/vnd.openxmlformats-officedocument.extended-properties+xml',
    rels: 'application/vnd.openxmlformats-package.relationships+xml', xml: 'application/xml',
  };
  var REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';
  var CORE_REL = 'http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties';
  var IMAGE_TYPES = { png: 'image/png', jpeg: 'image/jpeg', gif: 'image/gif' };
  var DECL = X.DECL;
  var NS = P.NS_DECL;
  var BRAND = 'RE Rizure Zir';

  // ---- pictures ----

  function dataBytes(url) {
    var m = /^data:([^;,]+)((?:;[^;,]*)*),(.*)$/i.exec(String(url || ''));
    if (!m) return null;
    var mime = m[1].toLowerCase();
    if (/;base64/i.test(m[2])) {
      var bin = atob(m[3]);
      var u8 = new Uint8Array(bin.length);
      for (var i = 0; i < bin.length; i++) u8[i] = bin.charCodeAt(i);
      return { mime: mime, bytes: u8 };
    }
    return { mime: mime, bytes: new TextEncoder().encode(decodeURIComponent(m[3])) };
  }

  // Any other kind of picture is drawn onto a canvas at its own size and written as PNG.
  function redraw(url) {
    if (typeof document === 'undefined' || typeof Image === 'undefined') return Promise.resolve(null);
    return new Promise(function (resolve) {
      var img = new Image();
      img.onload = function () {
        try {
          var c = document.createElement('canvas');
          c.width = img.naturalWidth || 1200;
          c.height = img.naturalHeight || 900;
          c.getContext('2d').drawImage(img, 0, 0, c.width, c.height);
          resolve(dataBytes(c.toDataURL('image/png')));
        } catch (e) {
          resolve(null);
        }
      };
      img.onerror = function () { resolve(null); };
      img.src = url;
    });
  }

  // The pictures of one package: each picture key written once, under names made by `name(n, ext)`.
  function Media(pkg, name) {
    this.pkg = pkg;
    this.name = name;
    this.done = new Map();
  }

  Media.prototype.add = function (key) {
    var self = this;
    if (!this.done.has(key)) {
      this.done.set(key, (async function () {
        var url = S.images[key];
        if (!url) return null;
        var got = dataBytes(url);
        var ext = got && { 'image/png': 'png', 'image/jpeg': 'jpeg', 'image/jpg': 'jpeg', 'image/gif': 'gif' }[got.mime];
        if (!ext) {
          got = await redraw(url);
          ext = 'png';
        }
        if (!got) return null;
        var path = self.pkg.free(function (n) { return self.name(n, ext); });
        self.pkg.put(path, got.bytes);
        await self.pkg.setDefault(ext, IMAGE_TYPES[ext]);
        return path;
      })());
    }
    return this.done.get(key);
  };

  // ---- speaker notes ----

  function wantedNotes(slide) {
    return String(slide.notes || '').replace(/\r\n?/g, '\n').replace(/\s+$/, '');
  }

  function notesParas(text) {
    return text.split('\n').map(function (line) {
      return line ? '<a:p><a:r><a:rPr lang="en-US" dirty="0"/><a:t>' + P.escText(line) + '</a:t></a:r></a:p>'
        : '<a:p><a:endParaRPr lang="en-US" dirty="0"/></a:p>';
    }).join('');
  }

  function notesBody(id, paras) {
    return '<p:sp><p:nvSpPr><p:cNvPr id="' + id + '" name="Notes Placeholder ' + id + '"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>' +
      '<p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>' + paras + '</p:txBody></p:sp>';
  }

  var CLR_MAP = 'bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" ' +
    'accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"';

  function notesMasterXml(deck) {
    var imgW = 4572000, imgH = Math.round(4572000 * deck.h / deck.w);
    var imgX = Math.round((6858000 - imgW) / 2), imgY = 685800;
    var bodyY = imgY + imgH + 457200;
    var levels = '';
    for (var i = 1; i <= 5; i++) {
      levels += '<a:lvl' + i + 'pPr marL="' + 457200 * (i - 1) + '" algn="l" defTabSz="914400" rtl="0" eaLnBrk="1" latinLnBrk="0" hangingPunct="1">' +
        '<a:defRPr sz="1200" kern="1200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/><a:ea typeface="+mn-ea"/><a:cs typeface="+mn-cs"/></a:defRPr></a:lvl' + i + 'pPr>';
    }
    return DECL + '<p:notesMaster ' + NS + '><p:cSld><p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/></p:bgRef></p:bg><p:spTree>' +
      '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' +
      '<p:sp><p:nvSpPr><p:cNvPr id="2" name="Slide Image Placeholder 1"/><p:cNvSpPr><a:spLocks noGrp="1" noRot="1" noChangeAspect="1"/></p:cNvSpPr><p:nvPr><p:ph type="sldImg" idx="2"/></p:nvPr></p:nvSpPr>' +
      '<p:spPr><a:xfrm><a:off x="' + imgX + '" y="' + imgY + '"/><a:ext cx="' + imgW + '" cy="' + imgH + '"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/>' +
      '<a:ln w="12700"><a:solidFill><a:prstClr val="black"/></a:solidFill></a:ln></p:spPr></p:sp>' +
      '<p:sp><p:nvSpPr><p:cNvPr id="3" name="Notes Placeholder 2"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph type="body" sz="quarter" idx="3"/></p:nvPr></p:nvSpPr>' +
      '<p:spPr><a:xfrm><a:off x="685800" y="' + bodyY + '"/><a:ext cx="5486400" cy="' + Math.max(0, 9144000 - 685800 - bodyY) + '"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>' +
      '<p:txBody><a:bodyPr vert="horz" lIns="91440" tIns="45720" rIns="91440" bIns="45720" rtlCol="0"/><a:lstStyle/><a:p><a:endParaRPr lang="en-US"/></a:p></p:txBody></p:sp>' +
      '</p:spTree></p:cSld><p:clrMap ' + CLR_MAP + '/><p:notesStyle>' + levels + '</p:notesStyle></p:notesMaster>';
  }

  function notesSlideXml(text) {
    return DECL + '<p:notes ' + NS + '><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' +
      '<p:sp><p:nvSpPr><p:cNvPr id="2" name="Slide Image Placeholder 1"/><p:cNvSpPr><a:spLocks noGrp="1" noRot="1" noChangeAspect="1"/></p:cNvSpPr><p:nvPr><p:ph type="sldImg"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>' +
      '<p:sp><p:nvSpPr><p:cNvPr id="3" name="Notes Placeholder 2"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr>' +
      '<p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>' + notesParas(text) + '</p:txBody></p:sp></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:notes>';
  }

  // The package's notes master, or a new one (with a copy of the first theme) registered in the
  // presentation: {path, added}.
  async function notesMaster(pkg, deck, pres) {
    var root = pres.doc.documentElement;
    var listed = kid(kid(root, 'notesMasterIdLst'), 'notesMasterId');
    if (listed) {
      var rid = X.relAttr(listed, 'id');
      var rel = pres.rels.filter(function (r) { return r.id === rid && !r.external; })[0];
      if (rel && pkg.has(rel.path)) return { path: rel.path, added: false };
    }
    var themes = pkg.paths().filter(function (p) { return /^ppt\/theme\/theme\d+\.xml$/i.test(p); }).sort(function (a, b) {
      return Number(/(\d+)\.xml$/i.exec(a)[1]) - Number(/(\d+)\.xml$/i.exec(b)[1]);
    });
    var path = pkg.free(function (n) { return 'ppt/notesMasters/notesMaster' + n + '.xml'; });
    var masterRels = [];
    if (themes.length) {
      var theme = pkg.free(function (n) { return 'ppt/theme/theme' + n + '.xml'; });
      pkg.put(theme, await pkg.bytes(themes[0]));
      await pkg.setType(theme, TYPES.theme);
      masterRels.push({ id: 'rId1', type: REL + 'theme', target: X.relative(path, theme) });
    }
    pkg.put(path, notesMasterXml(deck));
    pkg.writeRels(path, masterRels);
    await pkg.setType(path, TYPES.notesMaster);
    var newRid = X.freeRid(pres.rels);
    pres.rels.push({ id: newRid, type: REL + 'notesMaster', kind: 'notesMaster', target: X.relative(pres.path, path), path: path });
    var list = pres.doc.createElementNS(X.NS.p, 'p:notesMasterIdLst');
    var entry = pres.doc.createElementNS(X.NS.p, 'p:notesMasterId');
    entry.setAttributeNS(X.NS.r, 'r:id', newRid);
    list.appendChild(entry);
    var after = kid(root, 'sldMasterIdLst');
    root.insertBefore(list, after ? after.nextSibling : root.firstChild);
    return { path: path, added: true };
  }

  function notesPlaceholder(doc) {
    return P.placeholdersOf(doc).filter(function (ph) { return ph.typeAttr === 'body'; })[0] || null;
  }

  // Each slide's notes written where they changed: the body placeholder's paragraphs replaced, or a new
  // notes slide (and a notes master when the package has none). pres: {path, doc, rels}.
  async function writeNotes(pkg, deck, slidePaths, pres) {
    var master = null;
    for (var i = 0; i < slidePaths.length; i++) {
      var slide = deck.slides[i];
      var path = slidePaths[i];
      var wanted = wantedNotes(slide);
      var rels = (await pkg.rels(path)).slice();
      var notesRel = rels.filter(function (r) { return r.kind === 'notesSlide' && !r.external; })[0];
      if (notesRel && pkg.has(notesRel.path)) {
        var doc = await pkg.xml(notesRel.path);
        var body = notesPlaceholder(doc);
        var now = body ? P.paragraphsText(kid(body.el, 'txBody')).replace(/\s+$/, '') : '';
        if (now === wanted) continue;
        var fresh = X.parseXml('<w ' + NS + '>' + (body ? '<a:bodyPr/><a:lstStyle/>' + notesParas(wanted) : notesBody(900 + i + 1, notesParas(wanted))) + '</w>', 'notes');
        if (body) {
          var tx = kid(body.el, 'txBody');
          if (!tx) {
            tx = doc.createElementNS(X.NS.p, 'p:txBody');
            body.el.appendChild(tx);
          }
          kids(tx, 'p').forEach(function (p) { tx.removeChild(p); });
          if (!kid(tx, 'bodyPr')) tx.appendChild(P.adopt(doc, kids(fresh.documentElement)[0]));
          kids(fresh.documentElement, 'p').forEach(function (p) { tx.appendChild(P.adopt(doc, p)); });
        } else {
          var tree = X.path(doc.documentElement, 'cSld', 'spTree');
          if (tree) tree.appendChild(P.adopt(doc, kids(fresh.documentElement)[0]));
        }
        pkg.put(notesRel.path, X.toXml(doc));
      } else if (wanted) {
        if (!master) master = await notesMaster(pkg, deck, pres);
        var notesPath = pkg.free(function (n) { return 'ppt/notesSlides/notesSlide' + n + '.xml'; });
        pkg.put(notesPath, notesSlideXml(wanted));
        pkg.writeRels(notesPath, [
          { id: 'rId1', type: REL + 'notesMaster', target: X.relative(notesPath, master.path) },
          { id: 'rId2', type: REL + 'slide', target: X.relative(notesPath, path) },
        ]);
        await pkg.setType(notesPath, TYPES.notesSlide);
        rels.push({ id: X.freeRid(rels), type: REL + 'notesSlide', kind: 'notesSlide', target: X.relative(path, notesPath), path: notesPath });
        pkg.writeRels(path, rels);
      }
    }
    if (master && master.added) {
      pkg.put(pres.path, X.toXml(pres.doc));
      pkg.writeRels(pres.path, pres.rels);
    }
    if (pkg.typesChanged) pkg.writeTypes();
  }

  // ---- a new package ----

  function hex6(c, fallback) {
    var h = P.hexOf(c);
    return h ? h.hex : fallback;
  }

  function themeXml(theme) {
    var t = theme || S.THEMES[0];
    var fill = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>';
    var line = '<a:ln w="6350" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/><a:miter lim="800000"/></a:ln>';
    var clr = function (n, v) { return '<a:' + n + '><a:srgbClr val="' + v + '"/></a:' + n + '>'; };
    return DECL + '<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="' + P.escText(t.name || BRAND) + '"><a:themeElements>' +
      '<a:clrScheme name="' + P.escText(t.name || BRAND) + '">' + clr('dk1', hex6(t.text, '000000')) + clr('lt1', hex6(t.bg, 'FFFFFF')) +
      clr('dk2', hex6(t.title, '44546A')) + clr('lt2', 'E7E6E6') + clr('accent1', hex6(t.accent, '4472C4')) + clr('accent2', hex6(t.accent2, 'ED7D31')) +
      clr('accent3', 'A5A5A5') + clr('accent4', 'FFC000') + clr('accent5', '5B9BD5') + clr('accent6', '70AD47') + clr('hlink', '0563C1') +
      clr('folHlink', '954F72') + '</a:clrScheme>' +
      '<a:fontScheme name="' + P.escText(t.name || BRAND) + '"><a:majorFont><a:latin typeface="' + P.escText(t.head || 'Calibri Light') + '"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>' +
      '<a:minorFont><a:latin typeface="' + P.escText(t.body || 'Calibri') + '"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>' +
      '<a:fmtScheme name="' + BRAND + '"><a:fillStyleLst>' + fill + fill + fill + '</a:fillStyleLst><a:lnStyleLst>' + line + line + line + '</a:lnStyleLst>' +
      '<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>' +
      '<a:bgFillStyleLst>' + fill + fill + fill + '</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>';
  }

  function styleXml(tag, size, font) {
    return '<p:' + tag + '><a:lvl1pPr marL="0" algn="l" defTabSz="914400" rtl="0" eaLnBrk="1" latinLnBrk="0" hangingPunct="1"><a:defRPr sz="' + size +
      '" kern="1200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="' + font + '"/><a:ea typeface="+mn-ea"/><a:cs typeface="+mn-cs"/></a:defRPr></a:lvl1pPr></p:' + tag + '>';
  }

  var EMPTY_TREE = '<p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x="0" y="0"/>' +
    '<a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>';

  function masterXml() {
    return DECL + '<p:sldMaster ' + NS + '><p:cSld><p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/></p:bgRef></p:bg>' + EMPTY_TREE + '</p:spTree></p:cSld>' +
      '<p:clrMap ' + CLR_MAP + '/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst><p:txStyles>' +
      styleXml('titleStyle', 4400, '+mj-lt') + styleXml('bodyStyle', 2400, '+mn-lt') + styleXml('otherStyle', 1800, '+mn-lt') + '</p:txStyles></p:sldMaster>';
  }

  function layoutXml() {
    return DECL + '<p:sldLayout ' + NS + ' type="blank" preserve="1"><p:cSld name="Blank">' + EMPTY_TREE + '</p:spTree></p:cSld>' +
      '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>';
  }

  // The background as drawn: the slide's own, else its layout's, else the theme's.
  function drawnBg(deck, slide) {
    var layout = slide.layout && deck.layouts ? deck.layouts[slide.layout] : null;
    if (slide.bg || slide.bgImage || slide.bgGrad) return { color: slide.bg || (layout && layout.bg) || (deck.theme && deck.theme.bg), image: slide.bgImage };
    if (layout) return { color: layout.bg || (deck.theme && deck.theme.bg), image: layout.bgImage };
    return { color: deck.theme && deck.theme.bg, image: null };
  }

  // Elements as a new package shows them: ghosts by their previews, frames by their drawings or their text.
  function flatten(els, dx, dy, out) {
    (els || []).forEach(function (el) {
      if (!el || typeof el !== 'object') return;
      if (el.type === 'ghost') return flatten(el.preview, dx, dy, out);
      var moved = Object.assign({}, el, { x: (Number(el.x) || 0) + dx, y: (Number(el.y) || 0) + dy });
      if (el.type === 'frame' || el.type === 'table' || el.type === 'chart') {
        var pv = el.preview || {};
        if (el.type === 'frame' && Array.isArray(pv.els) && pv.els.length) return flatten(pv.els, moved.x, moved.y, out);
        var rows = el.type === 'table' ? el.cells : pv.rows;
        var lines = Array.isArray(rows) ? rows.map(function (r) { return (r || []).join('   |   '); })
          : [el.type === 'chart' ? (el.chart && el.chart.title) || 'Chart' : pv.label || 'Object'];
        out.push(S.mkText({ x: moved.x, y: moved.y, w: el.w, h: el.h, size: 14, color: '#333333', font: 'Arial',
          html: lines.map(function (l) { return '<div class="p">' + P.escText(l) + '</div>'; }).join('') }));
        return;
      }
      out.push(moved);
    });
    return out;
  }

  function slideXml(parts) {
    return DECL + '<p:sld ' + NS + '><p:cSld>' + parts.bg + EMPTY_TREE + parts.shapes + '</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>';
  }

  async function newSlidePart(pkg, media, deck, slide, path) {
    var rels = [{ id: 'rId1', type: REL + 'slideLayout', target: '../slideLayouts/slideLayout1.xml' }];
    var addPicture = async function (key) {
      var mediaPath = key ? await media.add(key) : null;
      if (!mediaPath) return null;
      var rid = 'rId' + (rels.length + 1);
      rels.push({ id: rid, type: REL + 'image', target: X.relative(path, mediaPath) });
      return rid;
    };
    var bg = drawnBg(deck, slide);
    var bgRid = await addPicture(bg.image);
    var bgXml = bgRid ? '<p:bg><p:bgPr><a:blipFill dpi="0" rotWithShape="1"><a:blip r:embed="' + bgRid + '"/><a:srcRect/><a:stretch><a:fillRect/></a:stretch></a:blipFill><a:effectLst/></p:bgPr></p:bg>'
      : P.hexOf(bg.color) ? '<p:bg><p:bgPr>' + P.solidXml(bg.color) + '<a:effectLst/></p:bgPr></p:bg>' : '';
    var layout = slide.layout && deck.layouts ? deck.layouts[slide.layout] : null;
    var els = flatten((layout && !slide.hideMaster ? layout.els : []).concat(slide.els || []), 0, 0, []);
    var shapes = '';
    var id = 2;
    for (var i = 0; i < els.length; i++) {
      var el = els[i];
      if (el.type === 'image') {
        var rid = await addPicture(el.src);
        if (rid) shapes += P.pictureXml(el, id++, rid);
      } else if (el.type === 'shape') {
        shapes += P.shapeXml(el, id++, {});
      }
    }
    pkg.put(path, slideXml({ bg: bgXml, shapes: shapes }));
    pkg.writeRels(path, rels);
  }

  function w3c(d) {
    return d.toISOString().replace(/\.\d+Z$/, 'Z');
  }

  async function buildPptx(deck) {
    var pkg = new X.Pkg(new JSZip());
    pkg._types = { defaults: [{ ext: 'rels', type: TYPES.rels }, { ext: 'xml', type: TYPES.xml }], overrides: [] };
    var media = new Media(pkg, function (n, ext) { return 'ppt/media/image' + n + '.' + ext; });
    var n = deck.slides.length;
    var slidePaths = deck.slides.map(function (s, i) { return 'ppt/slides/slide' + (i + 1) + '.xml'; });
    for (var i = 0; i < n; i++) await newSlidePart(pkg, media, deck, deck.slides[i], slidePaths[i]);
    pkg.put('ppt/slideMasters/slideMaster1.xml', masterXml());
    pkg.writeRels('ppt/slideMasters/slideMaster1.xml', [
      { id: 'rId1', type: REL + 'slideLayout', target: '../slideLayouts/slideLayout1.xml' },
      { id: 'rId2', type: REL + 'theme', target: '../theme/theme1.xml' },
    ]);
    pkg.put('ppt/slideLayouts/slideLayout1.xml', layoutXml());
    pkg.writeRels('ppt/slideLayouts/slideLayout1.xml', [{ id: 'rId1', type: REL + 'slideMaster', target: '../slideMasters/slideMaster1.xml' }]);
    pkg.put('ppt/theme/theme1.xml', themeXml(deck.theme));
    var sldIds = slidePaths.map(function (p, k) { return '<p:sldId id="' + (256 + k) + '" r:id="rId' + (k + 3) + '"/>'; }).join('');
    var presXml = DECL + '<p:presentation ' + NS + ' saveSubsetFonts="1"><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>' +
      '<p:sldIdLst>' + sldIds + '</p:sldIdLst><p:sldSz cx="' + Math.round(deck.w * 12700) + '" cy="' + Math.round(deck.h * 12700) + '"/>' +
      '<p:notesSz cx="6858000" cy="9144000"/><p:defaultTextStyle/></p:presentation>';
    pkg.put('ppt/presentation.xml', presXml);
    var presRels = [
      { id: 'rId1', type: REL + 'slideMaster', target: 'slideMasters/slideMaster1.xml' },
      { id: 'rId2', type: REL + 'theme', target: 'theme/theme1.xml' },
    ].concat(slidePaths.map(function (p, k) { return { id: 'rId' + (k + 3), type: REL + 'slide', target: 'slides/slide' + (k + 1) + '.xml' }; }));
    presRels.push({ id: 'rId' + (n + 3), type: REL + 'presProps', target: 'presProps.xml' },
      { id: 'rId' + (n + 4), type: REL + 'viewProps', target: 'viewProps.xml' },
      { id: 'rId' + (n + 5), type: REL + 'tableStyles', target: 'tableStyles.xml' });
    pkg.writeRels('ppt/presentation.xml', presRels);
    pkg.put('ppt/presProps.xml', DECL + '<p:presentationPr ' + NS + '/>');
    pkg.put('ppt/viewProps.xml', DECL + '<p:viewPr ' + NS + '><p:gridSpacing cx="76200" cy="76200"/></p:viewPr>');
    pkg.put('ppt/tableStyles.xml', DECL + '<a:tblStyleLst xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" def="{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}"/>');
    var now = w3c(new Date());
    pkg.put('docProps/core.xml', DECL + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" ' +
      'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">' +
      '<dc:title>' + P.escText(deck.name || '') + '</dc:title><dc:creator>' + BRAND + '</dc:creator>' +
      '<dcterms:created xsi:type="dcterms:W3CDTF">' + now + '</dcterms:created><dcterms:modified xsi:type="dcterms:W3CDTF">' + now + '</dcterms:modified></cp:coreProperties>');
    pkg.put('docProps/app.xml', DECL + '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">' +
      '<Application>RE Zivare</Application><Slides>' + n + '</Slides></Properties>');
    pkg.writeRels('', [
      { id: 'rId1', type: REL + 'officeDocument', target: 'ppt/presentation.xml' },
      { id: 'rId2', type: CORE_REL, target: 'docProps/core.xml' },
      { id: 'rId3', type: REL + 'extended-properties', target: 'docProps/app.xml' },
    ]);
    var overrides = [['ppt/presentation.xml', TYPES.presentation], ['ppt/slideMasters/slideMaster1.xml', TYPES.master],
      ['ppt/slideLayouts/slideLayout1.xml', TYPES.layout], ['ppt/theme/theme1.xml', TYPES.theme], ['ppt/presProps.xml', TYPES.presProps],
      ['ppt/viewProps.xml', TYPES.viewProps], ['ppt/tableStyles.xml', TYPES.tableStyles], ['docProps/app.xml', TYPES.app]]
      .concat(slidePaths.map(function (p) { return [p, TYPES.slide]; })).concat([['docProps/core.xml', TYPES.core]]);
    for (var o = 0; o < overrides.length; o++) await pkg.setType(overrides[o][0], overrides[o][1]);
    var pres = { path: 'ppt/presentation.xml', doc: X.parseXml(presXml, 'presentation'), rels: presRels.map(function (r) {
      return Object.assign({ kind: X.relKind(r.type), path: X.resolve('ppt/presentation.xml', r.target) }, r);
    }) };
    await writeNotes(pkg, deck, slidePaths, pres);
    return finish(pkg);
  }

  function finish(pkg) {
    return pkg.zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', mimeType: MIME });
  }

  // The open deck as a file: the rebuilt original when it has one and it is still here, else a new package.
  async function buildDeckBlob(opts) {
    var deck = S.deck;
    var bytes = null;
    if (deck.source && deck.layouts && typeof S.buildFromSource === 'function') {
      bytes = await S.buildFromSource(deck);
      if (!bytes && opts && opts.onMissingOriginal) opts.onMissingOriginal();
    }
    if (!bytes) bytes = await buildPptx(deck);
    return new Blob([bytes], { type: MIME });
  }

  // A node of another document made this document's (a browser adopts on insertion anyway).
  P.adopt = function (doc, n) { return doc.importNode ? doc.importNode(n, true) : n; };
  P.escText = function (s) { return X.esc(s).replace(/"/g, '&quot;'); };
  Object.assign(P, { MIME: MIME, TYPES: TYPES, REL: REL, Media: Media, writeNotes: writeNotes, finish: finish, dataBytes: dataBytes });
  S.buildPptx = buildPptx;
  S.buildDeckBlob = buildDeckBlob;
})();
