// New originals: PDF files stored as they are, pictures turned into a PDF of a page each, and blank pages.
// Loaded after pdfstore.js and pdfengine.js. Adds to window.ZQ.pdf:
//   isPdf(file), isImage(file)         by name or type
//   addFiles(files) → [{key, name, n}]  every PDF a source of its own, then the pictures together as one;
//                                       on a failure nothing stays stored and the error says which file
//   addBlank(count, size) → {key, name: "Blank", n}
//   picturesToPdf(files) → the bytes of a PDF with a page per picture
//   baseName(name)                     the name without its last extension
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var P = ZQ.pdf = ZQ.pdf || {};

  var PICTURE_EXTS = /\.(jpe?g|png|heic|heif|gif|webp|bmp|tiff?)$/i;
  var LONGEST_PX = 3000;
  var PAGE_LONG_SIDE = 842;
  var HEAD_BYTES = 1024;

  function isPdf(file) {
    return /\.pdf$/i.test(String(file && file.name || '')) || (file && file.type) === 'application/pdf';
  }

  function isImage(file) {
    return /^image\//.test(String(file && file.type || '')) || PICTURE_EXTS.test(String(file && file.name || ''));
  }

  function baseName(name) {
    return String(name || '').replace(/\.[^.]*$/, '');
  }

  function bytesOf(file) {
    return (file.arrayBuffer ? file.arrayBuffer() : new Response(file).arrayBuffer()).then(function (b) {
      return new Uint8Array(b);
    });
  }

  function startsLikePdf(bytes) {
    var head = bytes.subarray(0, HEAD_BYTES);
    for (var i = 0; i + 3 < head.length; i++) {
      if (head[i] === 0x25 && head[i + 1] === 0x50 && head[i + 2] === 0x44 && head[i + 3] === 0x46) return true;
    }
    return false;
  }

  // "No password was given for …" stays recognisable as a refused password.
  function unreadable(file, e) {
    var refused = P.isPasswordRefused(e);
    var out = new Error(refused ? 'No password was given for ' + file.name + '.'
      : 'Could not read ' + file.name + ': ' + (e && e.message || e));
    out.passwordRefused = refused;
    return out;
  }

  // Stored first, then opened to count its pages; a file that does not open leaves the store again.
  function addPdf(file) {
    return bytesOf(file).then(function (bytes) {
      if (!startsLikePdf(bytes)) throw new Error(file.name + ' is not a PDF file.');
      var key = ZQ.srcs.uid();
      return ZQ.srcs.put(key, bytes).then(function () {
        return P.source(key);
      }).then(function (doc) {
        return { key: key, name: String(file.name).replace(/\.pdf$/i, ''), n: doc.numPages };
      }, function (e) {
        P.forget(key);
        return ZQ.srcs.remove(key).catch(function () {}).then(function () { throw unreadable(file, e); });
      });
    });
  }

  function decodePicture(file) {
    var fail = function () { throw new Error('Could not read the picture ' + file.name); };
    if (typeof createImageBitmap === 'function') {
      return createImageBitmap(file).then(function (bmp) {
        return { img: bmp, w: bmp.width, h: bmp.height, close: function () { bmp.close(); } };
      }).catch(function () { return decodeByImage(file); }).catch(fail);
    }
    return decodeByImage(file).catch(fail);
  }

  function decodeByImage(file) {
    return new Promise(function (resolve, reject) {
      var url = URL.createObjectURL(file);
      var img = new Image();
      img.onload = function () {
        URL.revokeObjectURL(url);
        if (!img.naturalWidth) reject(new Error('empty'));
        else resolve({ img: img, w: img.naturalWidth, h: img.naturalHeight, close: function () {} });
      };
      img.onerror = function () {
        URL.revokeObjectURL(url);
        reject(new Error('not a picture'));
      };
      img.src = url;
    });
  }

  function canvasJpeg(canvas, quality) {
    return new Promise(function (resolve, reject) {
      canvas.toBlob(function (blob) {
        if (!blob) reject(new Error('The picture could not be made.'));
        else bytesOf(blob).then(resolve, reject);
      }, 'image/jpeg', quality);
    });
  }

  // At most 3000 px on its longer side, on white (a transparent picture would turn black as JPEG).
  function pictureJpeg(file) {
    return decodePicture(file).then(function (pic) {
      var f = Math.min(1, LONGEST_PX / Math.max(pic.w, pic.h));
      var canvas = document.createElement('canvas');
      canvas.width = Math.max(1, Math.round(pic.w * f));
      canvas.height = Math.max(1, Math.round(pic.h * f));
      var ctx = canvas.getContext('2d');
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.drawImage(pic.img, 0, 0, canvas.width, canvas.height);
      pic.close();
      return canvasJpeg(canvas, 0.9).then(function (bytes) {
        var w = canvas.width;
        var h = canvas.height;
        canvas.width = 0;
        canvas.height = 0;
        return { bytes: bytes, w: w, h: h };
      });
    });
  }

  function picturesToPdf(files) {
    return P.writer().then(function (L) {
      return L.PDFDocument.create().then(function (doc) {
        return files.reduce(function (chain, file) {
          return chain.then(function () { return pictureJpeg(file); }).then(function (pic) {
            return doc.embedJpg(pic.bytes).then(function (image) {
              var long = PAGE_LONG_SIDE;
              var w = pic.w >= pic.h ? long : long * pic.w / pic.h;
              var h = pic.w >= pic.h ? long * pic.h / pic.w : long;
              doc.addPage([w, h]).drawImage(image, { x: 0, y: 0, width: w, height: h });
            });
          });
        }, Promise.resolve()).then(function () { return doc.save({ useObjectStreams: true }); });
      });
    });
  }

  function storeNew(bytes, name, n) {
    var key = ZQ.srcs.uid();
    return ZQ.srcs.put(key, bytes).then(function () { return { key: key, name: name, n: n }; });
  }

  function addFiles(files) {
    var list = Array.prototype.slice.call(files || []);
    var pdfs = list.filter(isPdf);
    var pictures = list.filter(function (f) { return !isPdf(f) && isImage(f); });
    var made = [];
    return pdfs.reduce(function (chain, file) {
      return chain.then(function () { return addPdf(file); }).then(function (src) { made.push(src); });
    }, Promise.resolve()).then(function () {
      if (!pictures.length) return null;
      var name = pictures.length === 1 ? baseName(pictures[0].name) : 'Pictures';
      return picturesToPdf(pictures).then(function (bytes) {
        return storeNew(bytes, name, pictures.length);
      }).then(function (src) { made.push(src); });
    }).then(function () {
      return made;
    }, function (e) {
      // What this call stored before the failure goes again: a failed opening changes nothing.
      return Promise.all(made.map(function (src) {
        P.forget(src.key);
        return ZQ.srcs.remove(src.key).catch(function () {});
      })).then(function () { throw e; });
    });
  }

  function addBlank(count, size) {
    var n = Math.max(1, Math.floor(count) || 1);
    var w = (size && size.w) || P.A4.w;
    var h = (size && size.h) || P.A4.h;
    return P.writer().then(function (L) {
      return L.PDFDocument.create().then(function (doc) {
        for (var i = 0; i < n; i++) doc.addPage([w, h]);
        return doc.save({ useObjectStreams: true });
      });
    }).then(function (bytes) { return storeNew(bytes, 'Blank', n); });
  }

  Object.assign(P, {
    isPdf: isPdf,
    isImage: isImage,
    addFiles: addFiles,
    addBlank: addBlank,
    picturesToPdf: picturesToPdf,
    baseName: baseName,
  });
})();
