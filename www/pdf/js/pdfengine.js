// The PDF engine's reading side: original files opened with pdf.js (parsing in its worker, its character
// maps and standard fonts from the page table, nothing run from the file), their pages, text and form
// fields, each cached per source; the password question; pdf-lib loaded when a PDF is first written.
// Loaded after store.js, pdfstore.js, pdfgeom.js and vendor/pdf.min.js. Adds to window.ZQ.pdf:
//   lib                      the pdf.js library object
//   source(key) → the opened document (cached; a failed opening is tried again next time)
//   page(key, i) → the page (cached);  baseSize(entry) → {w, h}, the view space size
//   text(key, i) → its text content (cached);  readText(key, i) the same without keeping the page
//   plainText(keys, maxChars, maxPages) → all the text, for searching the list
//   fields(key, i) → the page's form fields [{name, type, rect, value, options, multi, readOnly, comb,
//                    onValue, size, maxLen}]
//   openData(bytes, key) → a document opened from bytes (asking for its password; remembered under key)
//   forget(key)              drops every cache entry of the source
//   onPassword(fn)           fn(again) → promise of the password, or null to give up
//   warmUp()                 starts pdf.js's worker now, for a page about to open a PDF
//   writer() → promise of the pdf-lib library object
//   isPasswordRefused(error), eachOpen(fn), MISSING (the message for an original that is not stored)
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var P = ZQ.pdf = ZQ.pdf || {};
  var lib = window.pdfjsLib;

  var MISSING = 'The original file of this PDF is missing.';
  var NO_PASSWORD = 'No password was given.';
  var MAX_IMAGE_PIXELS = 60000000;
  var WIDGET = 20;

  var me = typeof document !== 'undefined' ? document.currentScript : null;

  // The library's files sit beside this script's folder; pdf.js fetches its character maps and fonts
  // from its worker, which needs whole addresses.
  var VENDOR = (function () {
    try { return new URL('../vendor/', me && me.src ? me.src : document.baseURI).href; } catch (e) { return 'vendor/'; }
  })();

  if (lib) lib.GlobalWorkerOptions.workerSrc = VENDOR + 'pdf.worker.min.js';

  // A page that opens a PDF as soon as it loads says so on this script's tag ("data-warm"): the worker
  // then starts loading while the page's other scripts still load.
  var warmAtOnce = !!(me && me.hasAttribute('data-warm'));

  // What may come out of a file is drawn and read, never run: no eval in font programs, no XFA forms;
  // the page view never loads pdf.js's scripting or link handling either.
  var OPTIONS = {
    cMapUrl: VENDOR + 'cmaps/',
    cMapPacked: true,
    standardFontDataUrl: VENDOR + 'standard_fonts/',
    isEvalSupported: false,
    enableXfa: false,
    maxImageSize: MAX_IMAGE_PIXELS,
  };

  // One worker parses every document of the page: made once, by the first opening or by warmUp as a
  // page starts, so loading the worker overlaps with reading the page's records.
  var worker = null;
  function warmUp() {
    if (!worker && lib) worker = new lib.PDFWorker();
    return worker;
  }

  var docs = {};       // key → promise of the opened document
  var pages = {};      // "key#i" → promise of the page
  var texts = {};      // "key#i" → promise of the text content
  var passwords = {};  // key → the password that opened it, this session only
  var ask = function () { return Promise.resolve(null); };

  function id(key, i) {
    return key + '#' + i;
  }

  function passwordRefused() {
    var e = new Error(NO_PASSWORD);
    e.passwordRefused = true;
    return e;
  }

  function isPasswordRefused(e) {
    return !!(e && e.passwordRefused);
  }

  // The password's UTF-8 bytes, one character each: pdf.js reads a password byte by byte, and files
  // encrypted with AES-256 take theirs as UTF-8 ("pässwört").
  function utf8Bytes(text) {
    var bytes = new TextEncoder().encode(text);
    var out = '';
    for (var i = 0; i < bytes.length; i++) out += String.fromCharCode(bytes[i]);
    return out;
  }

  // A password typed earlier for this source is used again when the file merely asks; a wrong one asks
  // the person again, told it was wrong, once it has also been tried as UTF-8. No answer abandons the
  // opening.
  function openData(bytes, key) {
    return new Promise(function (resolve, reject) {
      var task = lib.getDocument(Object.assign({ data: bytes, worker: warmUp() }, OPTIONS));
      var tried = null;
      var asUtf8 = null;
      var done = false;
      function fail(e) {
        if (done) return;
        done = true;
        reject(e);
      }
      task.onPassword = function (update, reason) {
        var wrong = reason === lib.PasswordResponses.INCORRECT_PASSWORD;
        if (!wrong && key && passwords[key] != null) {
          tried = passwords[key];
          update(tried);
          return;
        }
        if (wrong && asUtf8 != null) {
          tried = asUtf8;
          asUtf8 = null;
          update(tried);
          return;
        }
        if (wrong && key) delete passwords[key];
        Promise.resolve().then(function () { return ask(wrong); }).then(function (answer) {
          if (answer == null) {
            fail(passwordRefused());
            task.destroy();
            return;
          }
          tried = String(answer);
          asUtf8 = utf8Bytes(tried) !== tried ? utf8Bytes(tried) : null;
          update(tried);
        }, function (e) {
          fail(e);
          task.destroy();
        });
      };
      task.promise.then(function (doc) {
        if (done) {
          doc.destroy();
          return;
        }
        done = true;
        if (key && tried != null) passwords[key] = tried;
        resolve(doc);
      }, fail);
    });
  }

  // A failed opening leaves the cache, so the next call tries again (a password given this time).
  function cached(map, k, make) {
    if (!map[k]) {
      var p = make();
      map[k] = p;
      p.catch(function () { if (map[k] === p) delete map[k]; });
    }
    return map[k];
  }

  function source(key) {
    return cached(docs, key, function () {
      return ZQ.srcs.get(key).then(function (bytes) {
        if (!bytes) throw new Error(MISSING);
        return openData(bytes, key);
      });
    });
  }

  function page(key, i) {
    return cached(pages, id(key, i), function () {
      return source(key).then(function (doc) { return doc.getPage(i + 1); });
    });
  }

  function baseSize(entry) {
    if (!entry || entry.s == null) return Promise.resolve({ w: (entry && entry.w) || P.A4.w, h: (entry && entry.h) || P.A4.h });
    return page(entry.s, entry.i).then(function (p) {
      var vp = p.getViewport({ scale: 1 });
      return { w: vp.width, h: vp.height };
    });
  }

  function text(key, i) {
    return cached(texts, id(key, i), function () {
      return page(key, i).then(function (p) { return p.getTextContent(); });
    });
  }

  // Text read for searching only: the page is let go at once instead of joining the kept ones.
  function readText(key, i) {
    var k = id(key, i);
    if (texts[k] || pages[k]) return text(key, i);
    return source(key).then(function (doc) { return doc.getPage(i + 1); }).then(function (p) {
      return p.getTextContent().then(function (content) {
        p.cleanup();
        return content;
      });
    });
  }

  function joined(content) {
    return content.items.map(function (it) { return (it.str || '') + (it.hasEOL ? '\n' : ''); }).join('') + '\n';
  }

  function idle() {
    return new Promise(function (resolve) {
      (function check() {
        if (P.busy && P.busy()) setTimeout(check, 300);
        else resolve();
      })();
    });
  }

  // Read only while nothing is being drawn, so a page coming on screen never waits for the search text.
  function plainText(keys, maxChars, maxPages) {
    var limit = maxChars || 200000;
    var pageLimit = maxPages || 400;
    var out = '';
    var read = 0;
    function full() {
      return out.length >= limit || read >= pageLimit;
    }
    function fromSource(key) {
      return source(key).then(function (doc) {
        function step(i) {
          if (i >= doc.numPages || full()) return Promise.resolve();
          return idle().then(function () { return readText(key, i); }).then(function (content) {
            out += joined(content);
            read++;
            return step(i + 1);
          });
        }
        return step(0);
      });
    }
    return (keys || []).reduce(function (chain, key) {
      return chain.then(function () { return full() ? null : fromSource(key); });
    }, Promise.resolve()).then(function () {
      return out.slice(0, limit).replace(/[ \t]+/g, ' ');
    });
  }

  function fieldOf(a, vp) {
    var type = null;
    if (a.fieldType === 'Tx') type = 'text';
    else if (a.fieldType === 'Btn') type = a.checkBox ? 'check' : a.radioButton ? 'radio' : null;
    else if (a.fieldType === 'Ch') type = 'choice';
    else if (a.fieldType === 'Sig') type = 'sig';
    if (!type) return null;
    var r = vp.convertToViewportRectangle(a.rect);
    var x = Math.min(r[0], r[2]);
    var y = Math.min(r[1], r[3]);
    return {
      name: a.fieldName,
      type: type,
      rect: [x, y, Math.abs(r[2] - r[0]), Math.abs(r[3] - r[1])],
      value: a.fieldValue,
      options: (a.options || []).map(function (o) { return { v: o.exportValue, t: o.displayValue }; }),
      multi: !!a.multiLine,
      readOnly: !!a.readOnly,
      comb: !!a.comb,
      onValue: a.checkBox ? a.exportValue : a.radioButton ? a.buttonValue : null,
      size: (a.defaultAppearanceData && a.defaultAppearanceData.fontSize) || 0,
      maxLen: a.maxLen || 0,
    };
  }

  function fields(key, i) {
    return page(key, i).then(function (p) {
      var vp = p.getViewport({ scale: 1 });
      return p.getAnnotations({ intent: 'display' }).then(function (list) {
        return list.filter(function (a) {
          return a.annotationType === WIDGET && a.fieldName && !a.hidden;
        }).map(function (a) { return fieldOf(a, vp); }).filter(Boolean);
      });
    });
  }

  function forget(key) {
    var open = docs[key];
    delete docs[key];
    delete passwords[key];
    var prefix = key + '#';
    [pages, texts].forEach(function (map) {
      Object.keys(map).forEach(function (k) { if (k.indexOf(prefix) === 0) delete map[k]; });
    });
    if (open) open.then(function (doc) { doc.destroy(); }, function () {});
  }

  function eachOpen(fn) {
    Object.keys(docs).forEach(function (key) {
      docs[key].then(fn, function () {});
    });
  }

  var writerLoading = null;
  function writer() {
    if (window.PDFLib) return Promise.resolve(window.PDFLib);
    if (!writerLoading) {
      writerLoading = new Promise(function (resolve, reject) {
        var s = document.createElement('script');
        s.src = VENDOR + 'pdf-lib.min.js';
        s.onload = function () {
          if (window.PDFLib) resolve(window.PDFLib);
          else reject(new Error('The PDF writer did not load.'));
        };
        s.onerror = function () {
          writerLoading = null;
          reject(new Error('The PDF writer did not load.'));
        };
        document.head.appendChild(s);
      });
    }
    return writerLoading;
  }

  if (warmAtOnce) warmUp();

  Object.assign(P, {
    lib: lib,
    MISSING: MISSING,
    source: source,
    page: page,
    baseSize: baseSize,
    text: text,
    readText: readText,
    plainText: plainText,
    fields: fields,
    openData: openData,
    forget: forget,
    eachOpen: eachOpen,
    warmUp: warmUp,
    onPassword: function (fn) { ask = fn || function () { return Promise.resolve(null); }; },
    isPasswordRefused: isPasswordRefused,
    writer: writer,
  });
})();
