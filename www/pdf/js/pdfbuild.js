// The finished PDF: the edit record's pages built from their originals with pdf-lib, form values filled
// in, rotations and crops set, every mark-up drawn into the page in its view space, sticky notes as PDF
// comments; and a picture of part of a page as it will be shared. Originals are read, never changed.
// Loaded after pdfstore.js, pdfgeom.js, pdfengine.js, pdfdraw.js and native.js (for its notices).
// Adds to window.ZQ.pdf:
//   build(rec, {title, keepFields, only, author}) → the bytes of the finished PDF
//   snapshot(rec, entry, box, {author, px}) → {canvas, w, h}   box [x, y, w, h] in view space
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var P = ZQ.pdf = ZQ.pdf || {};

  var PRODUCER = 'DE ZOR';
  var NO_PAGES = 'There are no pages to save.';
  var NOTE_BOX = 22;
  var PICTURE_SCALE = 2;
  var TEXT_PICTURE_SCALE = 4;

  function flip(h) {
    return [1, 0, 0, -1, 0, h];
  }

  function ownRotation(page) {
    var a = page.getRotation().angle || 0;
    return a % 90 ? 0 : ((a % 360) + 360) % 360;
  }

  function hasKeys(o) {
    return !!o && Object.keys(o).length > 0;
  }

  function stamp14(d) {
    var two = function (v) { return (v < 10 ? '0' : '') + v; };
    return d.getUTCFullYear() + two(d.getUTCMonth() + 1) + two(d.getUTCDate()) + two(d.getUTCHours()) +
      two(d.getUTCMinutes()) + two(d.getUTCSeconds());
  }

  function canvasBytes(canvas, type, quality) {
    return new Promise(function (resolve, reject) {
      canvas.toBlob(function (blob) {
        if (!blob) reject(new Error('The picture could not be made.'));
        else blob.arrayBuffer().then(function (b) { resolve(new Uint8Array(b)); }, reject);
      }, type, quality);
    });
  }

  // Pictures of mark-ups are PNG or JPEG data addresses; anything else in a stored record (an address
  // that would fetch) is left out rather than followed.
  var PICTURE_URL = /^data:image\/(png|jpe?g);base64,/i;

  // ---- originals and form values ----

  function loadOriginal(L, key) {
    return ZQ.srcs.get(key).then(function (bytes) {
      if (!bytes) throw new Error(P.MISSING);
      return L.PDFDocument.load(bytes, { updateMetadata: false }).catch(function () { return null; });
    });
  }

  function setField(L, field, v, font) {
    if (field instanceof L.PDFTextField) {
      if (v == null) return;
      var was = field.getText();
      field.setText(String(v));
      try {
        field.updateAppearances(font);
      } catch (e) {
        field.setText(was);
        throw e;
      }
      return;
    }
    if (field instanceof L.PDFCheckBox) {
      if (v === true) field.check();
      else field.uncheck();
    } else if (field instanceof L.PDFRadioGroup) {
      if (v && field.getOptions().indexOf(v) >= 0) field.select(v);
      else if (!v) field.clear();
    } else if (field instanceof L.PDFDropdown || field instanceof L.PDFOptionList) {
      if (v == null || v === '') field.clear();
      else field.select(String(v));
    } else {
      return;
    }
    if (field.needsAppearancesUpdate()) field.defaultUpdateAppearances(font);
  }

  function fillForm(L, doc, values, failed) {
    var form;
    try {
      form = doc.getForm();
    } catch (e) {
      failed.push.apply(failed, Object.keys(values));
      return;
    }
    var font = form.getDefaultFont();
    Object.keys(values).forEach(function (name) {
      var field = null;
      try { field = form.getFieldMaybe(name); } catch (e) { field = null; }
      if (!field) return;
      try {
        setField(L, field, values[name], font);
      } catch (e) {
        failed.push(name);
      }
    });
  }

  // ---- pages ----

  function pictureOf(L, out, entry) {
    var canvas = document.createElement('canvas');
    return P.page(entry.s, entry.i).then(function (page) {
      var vp = page.getViewport({ scale: 1 });
      return P.render({ s: entry.s, i: entry.i }, canvas, PICTURE_SCALE, { dpr: 1, forms: false }).done.then(function () {
        return canvasBytes(canvas, 'image/jpeg', 0.88);
      }).then(function (bytes) {
        canvas.width = 0;
        canvas.height = 0;
        return out.embedJpg(bytes);
      }).then(function (image) {
        var p = out.addPage([vp.width, vp.height]);
        p.drawImage(image, { x: 0, y: 0, width: vp.width, height: vp.height });
        return { page: p, kind: 'picture', h: vp.height };
      });
    });
  }

  // Each original page is copied once per use: the first uses of one original in a single call, so fonts
  // and pictures they share are written once.
  function assemble(L, out, list, originals) {
    var firstUses = {};
    var seen = {};
    list.forEach(function (e) {
      if (e.s == null || !originals[e.s]) return;
      var k = e.s + '#' + e.i;
      if (seen[k]) return;
      seen[k] = true;
      (firstUses[e.s] = firstUses[e.s] || []).push(e.i);
    });
    var copies = {};
    return Object.keys(firstUses).reduce(function (chain, key) {
      return chain.then(function () {
        return out.copyPages(originals[key], firstUses[key]).then(function (pages) {
          pages.forEach(function (p, n) { copies[key + '#' + firstUses[key][n]] = p; });
        });
      });
    }, Promise.resolve()).then(function () {
      var placed = [];
      return list.reduce(function (chain, e) {
        return chain.then(function () {
          if (e.s == null) {
            var w = e.w || P.A4.w;
            var h = e.h || P.A4.h;
            placed.push({ page: out.addPage([w, h]), kind: 'blank', h: h });
            return null;
          }
          if (!originals[e.s]) return pictureOf(L, out, e).then(function (got) { placed.push(got); });
          var k = e.s + '#' + e.i;
          var first = copies[k];
          delete copies[k];
          var copy = first ? Promise.resolve([first]) : out.copyPages(originals[e.s], [e.i]);
          return copy.then(function (pages) {
            placed.push({ page: out.addPage(pages[0]), kind: 'original' });
          });
        });
      }, Promise.resolve()).then(function () { return placed; });
    });
  }

  // ---- mark-ups ----

  function Painter(L, out, page) {
    this.L = L;
    this.out = out;
    this.page = page;
  }

  Painter.prototype.rgb = function (c) {
    var v = P.colour(c);
    return this.L.rgb(v[0], v[1], v[2]);
  };

  // Upright at (x, y): text and pictures stand upright with their bottom-left corner at view point (x, y).
  Painter.prototype.upright = function (x, y, draw) {
    var L = this.L;
    this.page.pushOperators(L.pushGraphicsState(), L.concatTransformationMatrix(1, 0, 0, -1, x, y));
    draw();
    this.page.pushOperators(L.popGraphicsState());
  };

  Painter.prototype.band = function (x, y, w, h, c) {
    this.page.drawRectangle({ x: x, y: y, width: w, height: h, color: this.rgb(c) });
  };

  Painter.prototype.line = function (x1, y1, x2, y2, w, c) {
    this.page.drawLine({ start: { x: x1, y: y1 }, end: { x: x2, y: y2 }, thickness: w, color: this.rgb(c),
      lineCap: this.L.LineCapStyle.Round });
  };

  function canEncode(font, text) {
    try {
      font.encodeText(text);
      return true;
    } catch (e) {
      return false;
    }
  }

  function textPicture(a, box) {
    var canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.ceil(a.w * TEXT_PICTURE_SCALE));
    canvas.height = Math.max(1, Math.ceil(box.h * TEXT_PICTURE_SCALE));
    var ctx = canvas.getContext('2d');
    ctx.scale(TEXT_PICTURE_SCALE, TEXT_PICTURE_SCALE);
    ctx.fillStyle = '#' + P.colour(a.c).map(function (v) { return ('0' + Math.round(v * 255).toString(16)).slice(-2); }).join('');
    ctx.font = a.size + 'px ' + P.FONT;
    box.lines.forEach(function (line, i) {
      ctx.fillText(line, 0, a.size * P.ASC + i * a.size * P.LINE);
    });
    return canvasBytes(canvas, 'image/png');
  }

  // Draws one mark-up in view space (the page's matrix is already applied).
  function paint(pt, a, ctx) {
    var L = pt.L;
    var page = pt.page;
    switch (a.t) {
      case 'hl':
        P.boxesOf(a).forEach(function (r) {
          page.drawRectangle({ x: r[0], y: r[1], width: r[2], height: r[3], color: pt.rgb(a.c), opacity: 0.38,
            blendMode: L.BlendMode.Multiply });
        });
        return null;
      case 'ul':
      case 'st':
        P.boxesOf(a).forEach(function (r) {
          var t = Math.max(0.8, r[3] * 0.07);
          pt.band(r[0], a.t === 'ul' ? r[1] + r[3] - t : r[1] + r[3] * 0.55, r[2], t, a.c);
        });
        return null;
      case 'ink': {
        var o = a.o == null ? 1 : a.o;
        var path = P.inkPath(P.pointsOf(a));
        if (!path) return null;
        pt.upright(0, 0, function () {
          page.drawSvgPath(path, { x: 0, y: 0, borderColor: pt.rgb(a.c), borderWidth: a.w || 1, borderOpacity: o,
            borderLineCap: L.LineCapStyle.Round, blendMode: o < 1 ? L.BlendMode.Multiply : undefined });
        });
        return null;
      }
      case 'rect':
      case 'oval': {
        var style = { borderColor: pt.rgb(a.c), borderWidth: a.lw || 1 };
        if (a.fill) {
          style.color = pt.rgb(a.c);
          style.opacity = 0.25;
        }
        if (a.t === 'rect') page.drawRectangle(Object.assign({ x: a.x, y: a.y, width: a.w, height: a.h }, style));
        else page.drawEllipse(Object.assign({ x: a.x + a.w / 2, y: a.y + a.h / 2, xScale: a.w / 2, yScale: a.h / 2 }, style));
        return null;
      }
      case 'line':
      case 'arrow':
        pt.line(a.x1, a.y1, a.x2, a.y2, a.w || 1, a.c);
        if (a.t === 'arrow') {
          P.arrowHead(a).forEach(function (h) { pt.line(a.x2, a.y2, h[0], h[1], a.w || 1, a.c); });
        }
        return null;
      case 'text': {
        var box = P.textBox(a);
        if (box.lines.every(function (l) { return canEncode(ctx.font, l); })) {
          box.lines.forEach(function (line, k) {
            if (!line) return;
            pt.upright(a.x, a.y + a.size * P.ASC + k * a.size * P.LINE, function () {
              page.drawText(line, { x: 0, y: 0, size: a.size, font: ctx.font, color: pt.rgb(a.c) });
            });
          });
          return null;
        }
        // Other alphabets and emoji: Helvetica cannot write them, so the box goes in as a picture.
        return textPicture(a, box).then(function (png) { return pt.out.embedPng(png); }).then(function (image) {
          pt.upright(a.x, a.y + box.h, function () {
            page.drawImage(image, { x: 0, y: 0, width: a.w, height: box.h });
          });
        });
      }
      case 'stamp': {
        var frame = P.roundRect(a.x, a.y, a.w, a.h, a.h * 0.18);
        pt.upright(0, 0, function () {
          page.drawSvgPath(frame, { x: 0, y: 0, color: pt.rgb(a.c), opacity: 0.06, borderColor: pt.rgb(a.c),
            borderWidth: Math.max(1.5, a.size * 0.12) });
        });
        var label = String(a.label == null ? '' : a.label);
        if (label && canEncode(ctx.bold, label)) {
          var lw = ctx.bold.widthOfTextAtSize(label, a.size);
          pt.upright(a.x + (a.w - lw) / 2, a.y + a.h / 2 + a.size * 0.35, function () {
            page.drawText(label, { x: 0, y: 0, size: a.size, font: ctx.bold, color: pt.rgb(a.c) });
          });
        }
        return null;
      }
      case 'img': {
        var url = ctx.imgs[a.img];
        if (!url) return null;
        return ctx.picture(url).then(function (image) {
          if (!image) return;
          pt.upright(a.x, a.y + a.h, function () {
            page.drawImage(image, { x: 0, y: 0, width: a.w, height: a.h });
          });
        });
      }
      default:
        return null;
    }
  }

  function addNote(L, out, page, m, a, author, when) {
    var c = P.colour(a.c);
    var corners = [P.apply(m, a.x, a.y), P.apply(m, a.x + NOTE_BOX, a.y + NOTE_BOX)];
    var b = P.bounds(corners);
    var dict = out.context.obj({
      Type: 'Annot',
      Subtype: 'Text',
      Rect: [b[0], b[1], b[0] + b[2], b[1] + b[3]],
      Contents: L.PDFHexString.fromText(String(a.text == null ? '' : a.text)),
      Name: 'Comment',
      C: c,
      F: 4,
      Open: false,
      T: L.PDFHexString.fromText(author),
      M: L.PDFString.of('D:' + when),
    });
    page.node.addAnnot(out.context.register(dict));
  }

  function viewMatrix(e, placed) {
    if (placed.kind !== 'original') return Promise.resolve(flip(placed.h));
    return P.page(e.s, e.i).then(function (p) { return P.viewToPdf(p.getViewport({ scale: 1 }).transform); });
  }

  function finishPage(L, out, e, placed, rec, ctx) {
    var page = placed.page;
    var own = placed.kind === 'original' ? ownRotation(page) : 0;
    var turn = (((own + (Number(e.r) || 0)) % 360) + 360) % 360;
    if (turn !== own) page.setRotation(L.degrees(turn));
    var marks = (rec.ann && rec.ann[e.u]) || [];
    var drawn = marks.filter(function (a) { return a && a.t !== 'note'; });
    var notes = marks.filter(function (a) { return a && a.t === 'note'; });
    var crop = Array.isArray(e.c) && e.c[2] > 0 && e.c[3] > 0 ? e.c : null;
    if (!drawn.length && !notes.length && !crop) return Promise.resolve();
    return viewMatrix(e, placed).then(function (m) {
      if (crop) {
        var box = P.bounds([[crop[0], crop[1]], [crop[0] + crop[2], crop[1]], [crop[0], crop[1] + crop[3]],
          [crop[0] + crop[2], crop[1] + crop[3]]].map(function (q) { return P.apply(m, q[0], q[1]); }));
        page.setCropBox(box[0], box[1], box[2], box[3]);
      }
      notes.forEach(function (a) { addNote(L, out, page, m, a, ctx.author, ctx.when); });
      if (!drawn.length) return null;
      // The page's own content may leave its graphics state changed; wrapping it first keeps ours clean.
      page.node.normalize();
      page.pushOperators(L.pushGraphicsState(), L.concatTransformationMatrix(m[0], m[1], m[2], m[3], m[4], m[5]));
      var pt = new Painter(L, out, page);
      return drawn.reduce(function (chain, a) {
        return chain.then(function () { return paint(pt, a, ctx); });
      }, Promise.resolve()).then(function () {
        page.pushOperators(L.popGraphicsState());
      });
    });
  }

  function fonts(L, out, rec, list) {
    var needs = list.some(function (e) {
      return ((rec.ann && rec.ann[e.u]) || []).some(function (a) { return a && (a.t === 'text' || a.t === 'stamp'); });
    });
    if (!needs) return Promise.resolve({});
    return Promise.all([out.embedFont(L.StandardFonts.Helvetica), out.embedFont(L.StandardFonts.HelveticaBold)])
      .then(function (f) { return { font: f[0], bold: f[1] }; });
  }

  // ---- the whole PDF ----

  function build(rec, opts) {
    opts = opts || {};
    var all = rec.pages || [];
    var list = Array.isArray(opts.only) ? opts.only.map(function (i) { return all[i]; }).filter(Boolean) : all.slice();
    if (!list.length) return Promise.reject(new Error(NO_PAGES));
    var keys = [];
    list.forEach(function (e) { if (e.s != null && keys.indexOf(e.s) < 0) keys.push(e.s); });
    var failed = [];
    var L;
    var originals = {};
    return P.writer().then(function (lib) {
      L = lib;
      return keys.reduce(function (chain, key) {
        return chain.then(function () { return loadOriginal(L, key); }).then(function (doc) { originals[key] = doc; });
      }, Promise.resolve());
    }).then(function () {
      var forms = rec.forms || {};
      keys.forEach(function (key) {
        if (originals[key] && hasKeys(forms[key])) fillForm(L, originals[key], forms[key], failed);
      });
      var one = keys.length === 1 ? originals[keys[0]] : null;
      var identity = !!one && list.length === one.getPageCount() &&
        list.every(function (e, j) { return e.s === keys[0] && e.i === j; });
      keys.forEach(function (key) {
        if (!originals[key] || !hasKeys(forms[key]) || (identity && opts.keepFields)) return;
        try { originals[key].getForm().flatten({ updateFieldAppearances: false }); } catch (e) { /* the fields stay */ }
      });
      if (identity) return { out: one, placed: one.getPages().map(function (p) { return { page: p, kind: 'original' }; }) };
      return L.PDFDocument.create().then(function (out) {
        return assemble(L, out, list, originals).then(function (placed) { return { out: out, placed: placed }; });
      });
    }).then(function (made) {
      var out = made.out;
      var pictures = {};
      return fonts(L, out, rec, list).then(function (f) {
        var ctx = {
          font: f.font,
          bold: f.bold,
          imgs: rec.imgs || {},
          author: opts.author || PRODUCER,
          when: stamp14(new Date()),
          picture: function (url) {
            var kind = PICTURE_URL.exec(url);
            if (!kind) return Promise.resolve(null);
            if (!pictures[url]) {
              var bytes = ZQ.b64.from(url.slice(url.indexOf(',') + 1));
              pictures[url] = kind[1].toLowerCase() === 'png' ? out.embedPng(bytes) : out.embedJpg(bytes);
            }
            return pictures[url];
          },
        };
        return list.reduce(function (chain, e, j) {
          return chain.then(function () { return finishPage(L, out, e, made.placed[j], rec, ctx); });
        }, Promise.resolve());
      }).then(function () {
        if (opts.title) out.setTitle(String(opts.title));
        out.setProducer(PRODUCER);
        out.setModificationDate(new Date());
        return out.save({ useObjectStreams: true, updateFieldAppearances: false });
      });
    }).then(function (bytes) {
      if (failed.length && ZQ.toast) ZQ.toast('Some form fields could not be filled: ' + failed.slice(0, 3).join(', '), 5000);
      return bytes;
    });
  }

  // ---- a picture of part of a page ----

  function turned(canvas, r) {
    if (!r) return canvas;
    var side = r === 90 || r === 270;
    var out = document.createElement('canvas');
    out.width = side ? canvas.height : canvas.width;
    out.height = side ? canvas.width : canvas.height;
    var ctx = out.getContext('2d');
    ctx.translate(out.width / 2, out.height / 2);
    ctx.rotate(r * Math.PI / 180);
    ctx.drawImage(canvas, -canvas.width / 2, -canvas.height / 2);
    canvas.width = 0;
    canvas.height = 0;
    return out;
  }

  function snapshot(rec, entry, box, opts) {
    opts = opts || {};
    var flat = Object.assign({}, entry, { r: 0 });
    delete flat.c;
    var one = { pages: [flat], ann: {}, forms: rec.forms, imgs: rec.imgs, srcs: rec.srcs };
    one.ann[entry.u] = (rec.ann && rec.ann[entry.u]) || [];
    var r = (((Number(entry.r) || 0) % 360) + 360) % 360;
    return build(one, { keepFields: false, author: opts.author }).then(function (bytes) {
      return P.openData(bytes);
    }).then(function (doc) {
      return doc.getPage(1).then(function (page) {
        var k = Math.min(5, Math.max(2, (opts.px || 2600) / Math.max(box[2], box[3])));
        var size = P.pixelSize(box[2], box[3], k, P.CANVAS_LIMIT);
        var f = size.w / (box[2] * k);
        var canvas = document.createElement('canvas');
        canvas.width = size.w;
        canvas.height = size.h;
        var ctx = canvas.getContext('2d');
        ctx.fillStyle = '#fff';
        ctx.fillRect(0, 0, size.w, size.h);
        return page.render({
          canvasContext: ctx,
          viewport: page.getViewport({ scale: k }),
          transform: [f, 0, 0, f, -box[0] * k * f, -box[1] * k * f],
          annotationMode: P.lib.AnnotationMode.ENABLE,
        }).promise.then(function () {
          return canvas;
        });
      }).finally(function () { doc.destroy(); });
    }).then(function (canvas) {
      var side = r === 90 || r === 270;
      return { canvas: turned(canvas, r), w: side ? box[3] : box[2], h: side ? box[2] : box[3] };
    });
  }

  Object.assign(P, { build: build, snapshot: snapshot });
})();
