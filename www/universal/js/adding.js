// What goes onto a Universal page: new blocks of every kind, records of one's own placed as themselves,
// files opened or dropped (handed to a new block's frame to import), pictures, screenshots a PDF block
// sends, and the record a block's frame reports once it has made or opened one.
// Loaded after blocks.js. Adds to ZQU.canvas:
//   newBlock(type, fields) → the block   placed, drawn, saved, its frame started, selected
//   placeRecord(app, rec)                a record of one's own on the page, not a copy
//   ownRecords() → [{app, rec}]          the person's records of the four editors, newest first, at most 40
//   openFiles(files), addPictures(files)
//   screenshot(pdfBlock, picture)        a picture block beside the PDF block
//   reported(block, id, name)            the block shows the record its frame reports
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQU = window.ZQU;
  var C = ZQU.canvas;
  var G = ZQU.geo;
  var ACTIVATE_TEXT_MS = 50;
  var OWN_MAX = 40;
  var PLACED_MS = 5000;
  var REFUSED = 'Universal pages take .docx, .xlsx, .csv, .pptx, .pdf and text files (.txt, .rtf, .md, .json…), and pictures.';
  var EDITORS = ['doc', 'sheets', 'slides', 'pdf'];

  // A record of the person's own, not one that belongs to a Universal page.
  function own(r) {
    return !!r && r.id != null && String(r.id).indexOf('zqu') !== 0;
  }

  function pageW() {
    return C.page.page.w;
  }

  function topZ() {
    return (C.page.blocks || []).reduce(function (m, b) { return Math.max(m, b.z || 1); }, 0);
  }

  // The top of what the desk shows, in page units.
  function shownTop() {
    var desk = document.getElementById('desk');
    var paper = document.getElementById('paper');
    return Math.max(0, (desk.scrollTop - paper.offsetTop) / (C.scale || 1));
  }

  function baseName(name) {
    return String(name || '').replace(/\.[^.]*$/, '');
  }

  function addBlock(b) {
    C.takeUndo();
    C.page.blocks.push(b);
    C.draw();
    C.saveNow();
    if (EDITORS.indexOf(b.type) >= 0) C.frames.make(b);
    var el = C.els[b.id];
    if (el && el.scrollIntoView) el.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
    C.select(b.id);
    if (b.type === 'text') setTimeout(function () { C.activate(b.id); }, ACTIVATE_TEXT_MS);
    return b;
  }

  function newBlock(type, fields) {
    fields = fields || {};
    var size = fields.w && fields.h ? [fields.w, fields.h] : G.SIZES[type];
    var at = G.place(C.page.blocks, size, pageW(), { mode: C.mode, top: shownTop() });
    return addBlock(Object.assign({
      id: ZQU.uid('b'), type: type, x: at.x, y: at.y, w: size[0], h: size[1], z: topZ() + 1, title: '',
    }, fields));
  }

  function placeRecord(app, rec) {
    var name = rec.name || '';
    var b = newBlock(app, { ref: rec.id, linked: 1, title: name });
    ZQ.toast('“' + name + '” is on the page. It is the same file: changes show in both places.', PLACED_MS);
    return b;
  }

  function ownRecords() {
    return Promise.all(EDITORS.map(function (app) {
      return ZQU.rec.all(app, 'docs').then(function (rows) {
        return rows.filter(own).map(function (r) { return { app: app, rec: r }; });
      }, function () { return []; });
    })).then(function (lists) {
      return [].concat.apply([], lists).sort(function (a, b) {
        return (b.rec.updated || 0) - (a.rec.updated || 0);
      }).slice(0, OWN_MAX);
    });
  }

  // ---- files ----

  function isPicture(file) {
    return /^image\//.test(file.type || '') || /\.(png|jpe?g|gif|webp|svg|heic)$/i.test(file.name || '');
  }

  function editorOf(name) {
    var kind = ZQ.handoff.kindOf(name);
    return EDITORS.indexOf(kind) >= 0 ? kind : null;
  }

  // The same file opened before is placed as the record it became, not imported again.
  function openFile(file) {
    var app = editorOf(file.name);
    if (!app) {
      ZQ.toast(REFUSED);
      return Promise.resolve(null);
    }
    return Promise.all([ZQ.dedupe.hash(file), ZQU.rec.all(app, 'docs').catch(function () { return []; })]).then(function (got) {
      var same = got[1].filter(function (r) { return own(r) && r.srcHash && r.srcHash === got[0]; })[0];
      if (same) return placeRecord(app, same);
      var token = ZQU.uid('t');
      ZQU.handoff[token] = file;
      return newBlock(app, { take: token, title: baseName(file.name) });
    });
  }

  function openFiles(files) {
    files = Array.prototype.slice.call(files || []);
    var pictures = files.filter(isPicture);
    var others = files.filter(function (f) { return !isPicture(f); });
    return others.reduce(function (chain, f) {
      return chain.then(function () { return openFile(f); });
    }, Promise.resolve()).then(function () {
      return pictures.length ? addPictures(pictures) : null;
    }).catch(function (error) {
      ZQ.ui.fail(error, 'Could not add the file: ');
    });
  }

  // ---- pictures ----

  function naturalSize(file) {
    return new Promise(function (resolve) {
      var url = URL.createObjectURL(file);
      var img = new Image();
      img.onload = function () {
        URL.revokeObjectURL(url);
        resolve({ w: img.naturalWidth, h: img.naturalHeight });
      };
      img.onerror = function () {
        URL.revokeObjectURL(url);
        resolve({ w: 4, h: 3 });
      };
      img.src = url;
    });
  }

  function addPicture(file) {
    return Promise.all([ZQ.native.blobToBase64(file), naturalSize(file)]).then(function (got) {
      var key = ZQU.uid('a');
      return ZQU.assets.put(key, got[0], file.type || 'image/png').then(function () {
        var size = G.pictureSize(got[1].w, got[1].h);
        return newBlock('image', { asset: key, title: baseName(file.name), w: size.w, h: size.h });
      });
    });
  }

  function addPictures(files) {
    return Array.prototype.reduce.call(files, function (chain, f) {
      return chain.then(function () { return addPicture(f); });
    }, Promise.resolve()).catch(function (error) {
      ZQ.ui.fail(error, 'Could not add the picture: ');
    });
  }

  function screenshot(pdf, m) {
    var key = ZQU.uid('a');
    var pw = m.w > 0 && m.h > 0 ? m.w : 4;
    var ph = m.w > 0 && m.h > 0 ? m.h : 3;
    var w = Math.min(560, Math.max(200, Math.round(pw / 3)));
    var h = G.snap(w * ph / pw);
    return ZQU.assets.put(key, m.b64, m.mime || 'image/png').then(function () {
      var at = G.besidePdf(pdf, w, h, pageW());
      return addBlock({
        id: ZQU.uid('b'), type: 'image', x: at.x, y: at.y, w: w, h: h, z: topZ() + 1,
        title: m.title || 'Screenshot', asset: key,
      });
    }).catch(function (error) {
      ZQ.ui.fail(error, 'Could not add the picture: ');
    });
  }

  // ---- records reported by frames ----

  function takeRecord(b, id, name) {
    b.ref = id;
    delete b.blank;
    delete b.take;
    if (!b.title) b.title = name || '';
  }

  function reported(b, id, name) {
    if (b.take) delete ZQU.handoff[b.take];
    takeRecord(b, id, name);
    C.everySnapshot(function (blocks) {
      blocks.forEach(function (other) {
        if (other.id === b.id) takeRecord(other, id, name);
      });
    });
    C.draw();
    C.saveNow();
  }

  C.newBlock = newBlock;
  C.placeRecord = placeRecord;
  C.ownRecords = ownRecords;
  C.openFiles = openFiles;
  C.addPictures = addPictures;
  C.screenshot = screenshot;
  C.reported = reported;
})();
