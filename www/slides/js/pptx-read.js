// Opening a PowerPoint file (.pptx): the package walked from its presentation part to its slides, their
// layouts and masters with their themes, every slide read into the deck record with its background, notes
// and signature, the pictures inlined once each, and the original bytes kept for export.
// Loaded after the pptx-*.js readers, ../js/ooxml.js, ../js/dmlcolour.js, ../js/tiff.js, ../js/metafile.js
// and JSZip. Adds to window.ZQSlides:
//   importPptx({name, bytes}) → Promise of {deck}; the bytes go into S.sources under the deck's source key.
//   pptx.MESSAGES   the sentences for files that are not presentations, damaged or locked
(function () {
  'use strict';
  var S = window.ZQSlides;
  var P = S.pptx = S.pptx || {};
  var ZQ = window.ZQ;
  var X = ZQ.ooxml;
  var kid = X.kid, kids = X.kids, attr = X.attr, numAttr = X.numAttr;
  var EMU = 12700;
  var NO_ZIP = 'The zip library did not load. Check your connection and reload.';
  var NO_PRESENTATION = 'This file has no presentation part. Is it really a .pptx?';
  var NO_SLIDES = 'No slides were found in this file.';
  var MESSAGES = {
    other: 'This file is not a PowerPoint .pptx file.',
    old: 'This is an older PowerPoint file (.ppt). Open it in PowerPoint or Keynote and save it as .pptx first.',
    locked: 'This PowerPoint file is protected with a password, which can’t be opened here. Remove the password in PowerPoint and open it again.',
    damaged: 'This PowerPoint file is damaged and can’t be opened',
    tooBig: 'This PowerPoint file is too large to open',
  };
  var MIME = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', svg: 'image/svg+xml', webp: 'image/webp', bmp: 'image/bmp' };

  function toBytes(b) {
    if (b instanceof Uint8Array) return b;
    if (b instanceof ArrayBuffer) return new Uint8Array(b);
    if (b && ArrayBuffer.isView(b)) return new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
    throw new Error(MESSAGES.other);
  }

  var CHUNK = 0x8000;

  async function dataUrl(pkg, path, mime) {
    var bytes = await pkg.bytes(path);
    if (bytes === null) return null;
    var parts = [];
    for (var i = 0; i < bytes.length; i += CHUNK) parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK)));
    return 'data:' + mime + ';base64,' + btoa(parts.join(''));
  }

  function Reader(pkg) {
    this.pkg = pkg;
    this.parts = new Map();
    this.contexts = new Map();
    this.layouts = new Map();
    this.pictures = new Map();
    this.defaultTextStyle = null;
  }

  // A part with its relationships, read once: {path, doc, rels}, or null when the package has no such part.
  Reader.prototype.part = function (path) {
    var self = this;
    if (!this.parts.has(path)) {
      this.parts.set(path, (async function () {
        if (!path || !self.pkg.has(path)) return null;
        var doc = await self.pkg.xml(path);
        var rels = await self.pkg.rels(path);
        return { path: path, doc: doc, rels: rels };
      })());
    }
    return this.parts.get(path);
  };

  Reader.prototype.relOf = function (part, kind) {
    return part ? part.rels.filter(function (r) { return r.kind === kind && !r.external; })[0] || null : null;
  };

  Reader.prototype.context = function (master) {
    var self = this;
    if (!master) return Promise.resolve(P.defaultContext());
    if (!this.contexts.has(master.path)) {
      this.contexts.set(master.path, P.masterContext(this.pkg, master, function (p) { return self.part(p); }));
    }
    return this.contexts.get(master.path);
  };

  // A picture file as a key of the picture map: kept as it is when the web view shows it, decoded when it
  // is a metafile or a TIFF, null when it can't be shown.
  Reader.prototype.picture = function (path) {
    var self = this;
    if (!this.pictures.has(path)) {
      this.pictures.set(path, (async function () {
        var ext = String(path).split('.').pop().toLowerCase();
        var url = null;
        try {
          if (MIME[ext]) {
            url = await dataUrl(self.pkg, path, MIME[ext]);
          } else if (ext === 'tif' || ext === 'tiff') {
            url = ZQ.tiffToDataUrl ? ZQ.tiffToDataUrl(await self.pkg.bytes(path)) : null;
          } else if (ext === 'emf' || ext === 'wmf') {
            url = ZQ.metafileToDataUrl ? await ZQ.metafileToDataUrl(await self.pkg.bytes(path)) : null;
          }
          if (!url && (ext === 'tif' || ext === 'tiff' || ext === 'emf' || ext === 'wmf')) console.warn('Could not read ' + path);
        } catch (e) {
          console.warn('Could not read ' + path, e);
          url = null;
        }
        if (!url) return null;
        var key = 'i' + S.uid();
        S.images[key] = url;
        return key;
      })());
    }
    return this.pictures.get(path);
  };

  Reader.prototype.env = function (part, ctx, layout, mode) {
    var self = this;
    return {
      part: part, ctx: ctx, layout: layout, layoutPath: layout ? layout.path : null, mode: mode, tr: P.IDENTITY,
      defaultTextStyle: this.defaultTextStyle,
      picture: function (p) { return self.picture(p); },
      readPart: function (p) { return self.part(p); },
    };
  };

  Reader.prototype.background = async function (parts, ctx) {
    for (var i = 0; i < parts.length; i++) {
      var part = parts[i];
      var bg = part ? X.path(part.doc.documentElement, 'cSld', 'bg') : null;
      if (!bg) continue;
      var got = P.background(bg, ctx, part);
      if (!got) continue;
      if (kid(bg, 'bgRef') && got.image === undefined) got.image = null;
      var key = got.image ? await this.picture(got.image) : null;
      return { bg: got.color, bgImage: key, bgGrad: got.grad, bgTile: !!got.tile && !!key };
    }
    return null;
  };

  function hidesMaster(part) {
    return !!part && attr(part.doc.documentElement, 'showMasterSp') === '0';
  }

  function treeOf(part) {
    return part ? X.path(part.doc.documentElement, 'cSld', 'spTree') : null;
  }

  // A layout, read once with its master's context: the layout record and what slides need of it.
  Reader.prototype.layout = function (path) {
    var self = this;
    if (!this.layouts.has(path)) this.layouts.set(path, (async function () {
      var part = await self.part(path);
      if (!part) return null;
      var masterRel = self.relOf(part, 'slideMaster');
      var master = masterRel ? await self.part(masterRel.path) : null;
      var ctx = await self.context(master);
      var decorEnv = self.env(null, ctx, null, 'decor');
      var els = [];
      if (master && !hidesMaster(part)) els = els.concat(await P.readTree(treeOf(master), Object.assign({}, decorEnv, { part: master })));
      els = els.concat(await P.readTree(treeOf(part), Object.assign({}, decorEnv, { part: part })));
      var bg = await self.background([part, master], ctx) || {};
      var phs = P.placeholdersOf(part.doc);
      var cSld = kid(part.doc.documentElement, 'cSld');
      var record = {
        path: path, name: attr(cSld, 'name') || attr(part.doc.documentElement, 'type') || 'Layout', master: master ? master.path : null,
        bg: bg.bg || null, bgImage: bg.bgImage || null, bgGrad: bg.bgGrad || null, bgTile: !!bg.bgTile, els: els,
        phs: phs.filter(function (ph) { return ph.el.localName === 'sp'; }).map(function (ph) {
          var masterPh = ctx.phs.filter(function (m) { return m.type === ph.type; })[0];
          var box = P.mapBox(X.path(ph.el, 'spPr', 'xfrm'), null) || (masterPh ? P.mapBox(X.path(masterPh.el, 'spPr', 'xfrm'), null) : null);
          if (!box) return null;
          var style = /title/i.test(ph.type) ? ctx.styles.title : ph.type === 'body' ? ctx.styles.body : ctx.styles.other;
          var lists = [X.path(ph.el, 'txBody', 'lstStyle'), masterPh && X.path(masterPh.el, 'txBody', 'lstStyle'), style, self.defaultTextStyle].filter(Boolean);
          var bodyPrs = [X.path(ph.el, 'txBody', 'bodyPr'), masterPh && X.path(masterPh.el, 'txBody', 'bodyPr')].filter(Boolean);
          return { type: ph.type, typeAttr: ph.typeAttr, idx: ph.idx, box: { x: box.x, y: box.y, w: box.w, h: box.h },
            inh: P.inheritance(lists, bodyPrs, ctx), hint: P.hintOf(ph.typeAttr) };
        }).filter(Boolean),
      };
      return { record: record, part: part, ctx: ctx, phs: phs, path: path };
    })());
    return this.layouts.get(path);
  };

  Reader.prototype.notes = async function (slidePart) {
    var rel = this.relOf(slidePart, 'notesSlide');
    var part = rel ? await this.part(rel.path).catch(function () { return null; }) : null;
    if (!part) return '';
    var body = P.placeholdersOf(part.doc).filter(function (ph) { return ph.typeAttr === 'body'; })[0];
    return body ? P.paragraphsText(kid(body.el, 'txBody')).replace(/\s+$/, '') : '';
  };

  Reader.prototype.slide = async function (path) {
    var part = await this.part(path);
    if (!part) return null;
    var layoutRel = this.relOf(part, 'slideLayout');
    var layout = layoutRel ? await this.layout(layoutRel.path).catch(function (e) {
      console.warn('Could not read ' + layoutRel.path, e);
      return null;
    }) : null;
    var ctx = layout ? layout.ctx : P.defaultContext();
    var env = this.env(part, ctx, layout, 'slide');
    var els = await P.readTree(treeOf(part), env);
    var own = await this.background([part], ctx);
    var slide = {
      id: S.uid(), bg: own ? own.bg : null, bgImage: own ? own.bgImage : null, els: els, layout: layout ? layout.path : null,
      orig: path, hideMaster: hidesMaster(part),
    };
    if (own && own.bgGrad) slide.bgGrad = own.bgGrad;
    if (own && own.bgTile) slide.bgTile = true;
    slide._obg = { bg: slide.bg, bgImage: slide.bgImage };
    var notes = await this.notes(part);
    if (notes) slide.notes = notes;
    slide._sig = S.sigOf(slide);
    return { slide: slide, layout: layout, ctx: ctx };
  };

  function themeFrom(first) {
    var ctx = first ? first.ctx : P.defaultContext();
    var hexOf = function (name) { return '#' + ZQ.dml.schemeHex(name, ctx); };
    var layoutBg = first && first.layout ? first.layout.record.bg : null;
    return {
      key: 'imported', name: 'From file', bg: (layoutBg || hexOf('bg1')).slice(0, 7), title: hexOf('tx1'), text: hexOf('tx1'),
      accent: hexOf('accent1'), accent2: hexOf('accent2'), head: ctx.major, body: ctx.minor,
    };
  }

  async function importPptx(file) {
    if (typeof JSZip !== 'function') throw new Error(NO_ZIP);
    var bytes = toBytes(file.bytes);
    var name = String(file.name || 'Presentation.pptx');
    var pkg = await X.Pkg.open(bytes, MESSAGES);
    var reader = new Reader(pkg);
    var root = await pkg.rels('');
    var office = root.filter(function (r) { return r.kind === 'officeDocument' && !r.external; })[0];
    var presPath = office && pkg.has(office.path) ? office.path : 'ppt/presentation.xml';
    var pres = await reader.part(presPath);
    if (!pres || pres.doc.documentElement.localName !== 'presentation') throw new Error(NO_PRESENTATION);
    var proot = pres.doc.documentElement;
    var sz = kid(proot, 'sldSz');
    var w = Math.round(numAttr(sz, 'cx', 12192000) / EMU) || 960;
    var h = Math.round(numAttr(sz, 'cy', 6858000) / EMU) || 540;
    reader.defaultTextStyle = kid(proot, 'defaultTextStyle');
    var target = function (el) {
      var rid = X.relAttr(el, 'id');
      var rel = pres.rels.filter(function (r) { return r.id === rid && !r.external; })[0];
      return rel ? rel.path : null;
    };
    var layoutOrder = [];
    var layouts = {};
    var masters = kids(kid(proot, 'sldMasterIdLst'), 'sldMasterId').map(target).filter(Boolean);
    for (var m = 0; m < masters.length; m++) {
      var master = await reader.part(masters[m]).catch(function () { return null; });
      if (!master) continue;
      var ids = kids(kid(master.doc.documentElement, 'sldLayoutIdLst'), 'sldLayoutId');
      for (var l = 0; l < ids.length; l++) {
        var rid = X.relAttr(ids[l], 'id');
        var rel = master.rels.filter(function (r) { return r.id === rid && !r.external; })[0];
        if (!rel || layouts[rel.path]) continue;
        var got = await reader.layout(rel.path).catch(function () { return null; });
        if (!got) continue;
        layouts[rel.path] = got.record;
        layoutOrder.push(rel.path);
      }
    }
    var slides = [];
    var first = null;
    var paths = kids(kid(proot, 'sldIdLst'), 'sldId').map(target).filter(Boolean);
    for (var s = 0; s < paths.length; s++) {
      var read = null;
      try {
        read = await reader.slide(paths[s]);
      } catch (e) {
        console.warn('Could not read ' + paths[s], e);
      }
      if (!read) continue;
      if (!first) first = read;
      if (read.layout && !layouts[read.layout.path]) {
        layouts[read.layout.path] = read.layout.record;
        layoutOrder.push(read.layout.path);
      }
      slides.push(read.slide);
    }
    if (!slides.length) throw new Error(NO_SLIDES);
    var source = 'src' + S.uid();
    S.sources[source] = bytes;
    return {
      deck: {
        name: name.replace(/\.pptx$/i, ''), w: w, h: h, theme: themeFrom(first), slides: slides, source: source, sourceName: name,
        layouts: layouts, layoutOrder: layoutOrder,
      },
    };
  }

  P.MESSAGES = MESSAGES;
  S.importPptx = importPptx;
})();
