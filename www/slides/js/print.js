// Printing a presentation and exporting it as a PDF: every slide on its own page, drawn as on the stage,
// shown alone while the platform prints (where saving as PDF is one of the destinations), then removed.
// Serves the editor and the list page, which points the engine at a stored deck first.
// Loaded after draw.js, store.js and native.js (uses ZQ.native.printPage, makePdf). Adds to window.ZQSlides:
//   printPages(kind) → the pages' element ("print": 745 px high for the printer's margins; "pdf": whole
//                      A4 landscape sheets of 1122 × 793 px with a 24 px margin)
//   printSlides(print) → resolves when printed; print(title) prints the page (ZQ.native.printPage)
//   exportPdf()        → resolves when the print dialog is done
//   NO_SLIDES          the sentence for a deck without slides
(function () {
  'use strict';
  var S = window.ZQSlides;
  var ZQ = window.ZQ;
  var NO_SLIDES = 'This presentation has no slides.';
  var KINDS = {
    print: { w: 1040, h: 745, pad: 0, page: '@page { size: 297mm 210mm; margin: 18pt; }' },
    pdf: { w: 1122, h: 793, pad: 24, page: '@page { size: 297mm 210mm; margin: 0; }' },
  };
  var running = false;

  function frames(n) {
    return new Promise(function (resolve) {
      (function next(left) {
        if (!left) resolve();
        else requestAnimationFrame(function () { next(left - 1); });
      })(n);
    });
  }

  function printPages(kind) {
    var k = KINDS[kind] || KINDS.print;
    var deck = S.deck;
    var scale = Math.min((k.w - 2 * k.pad) / deck.w, (k.h - 2 * k.pad) / deck.h);
    var host = document.createElement('div');
    host.className = 'slide-print ' + kind;
    deck.slides.forEach(function (slide) {
      var page = document.createElement('div');
      page.className = 'pp';
      var box = S.scaledSlide(slide, deck.w * scale, 'static');
      box.classList.add('pframe');
      page.appendChild(box);
      host.appendChild(page);
    });
    return host;
  }

  // Pictures shown as backgrounds are decoded too: a page printed before its pictures is blank there.
  function picturesReady(host) {
    var waits = [];
    Array.prototype.forEach.call(host.querySelectorAll('img'), function (img) {
      if (img.decode) waits.push(img.decode().catch(function () {}));
    });
    Array.prototype.forEach.call(host.querySelectorAll('.slide-static, .pic'), function (n) {
      var m = /url\("([^"]+)"\)/.exec(n.style.backgroundImage || '');
      if (!m) return;
      var img = new Image();
      img.src = m[1];
      if (img.decode) waits.push(img.decode().catch(function () {}));
    });
    return Promise.all(waits);
  }

  function fontsReady() {
    return document.fonts && document.fonts.ready ? document.fonts.ready.catch(function () {}) : Promise.resolve();
  }

  // Scroll positions of the page's scrolled parts, to give back once the pages are gone.
  function scrolls() {
    var kept = [{ el: null, x: window.scrollX, y: window.scrollY }];
    Array.prototype.forEach.call(document.querySelectorAll('body *'), function (el) {
      if (el.scrollTop || el.scrollLeft) kept.push({ el: el, x: el.scrollLeft, y: el.scrollTop });
    });
    return kept;
  }

  function restore(kept) {
    kept.forEach(function (s) {
      if (!s.el) window.scrollTo(s.x, s.y);
      else {
        s.el.scrollLeft = s.x;
        s.el.scrollTop = s.y;
      }
    });
  }

  // The pages are shown alone while `print` runs, then removed.
  function withPages(kind, print) {
    if (running) return Promise.resolve();
    if (!S.deck || !S.deck.slides || !S.deck.slides.length) return Promise.reject(new Error(NO_SLIDES));
    running = true;
    var kept = scrolls();
    var host = printPages(kind);
    var rule = document.createElement('style');
    rule.textContent = KINDS[kind].page;
    document.head.appendChild(rule);
    document.body.appendChild(host);
    document.documentElement.classList.add('slides-printing');
    var title = S.deck.name || 'Presentation';
    var ready = kind === 'pdf' ? Promise.all([fontsReady(), picturesReady(host)]).then(function () { return frames(2); }) : frames(1);
    return ready.then(function () { return print(title); }).then(function () {
      finish();
    }, function (error) {
      finish();
      throw error;
    });
    function finish() {
      host.remove();
      rule.remove();
      document.documentElement.classList.remove('slides-printing');
      restore(kept);
      running = false;
    }
  }

  function platformPrint(title) {
    return ZQ.native.printPage(title, { top: 18, right: 18, bottom: 18, left: 18 }, { w: 841.9, h: 595.3 });
  }

  function printSlides(print) {
    return withPages('print', print || platformPrint);
  }

  // The platform makes no PDF itself here, so the sheets go to its print dialog.
  function exportPdf() {
    var deck = S.deck;
    if (!deck || !deck.slides || !deck.slides.length) return Promise.reject(new Error(NO_SLIDES));
    return Promise.resolve().then(function () {
      return ZQ.native.makePdf({ title: deck.name, w: deck.w, h: deck.h });
    }).catch(function () {
      return withPages('pdf', function (title) {
        return ZQ.native.printPage(title, { top: 0, right: 0, bottom: 0, left: 0 }, { w: 841.9, h: 595.3 });
      });
    });
  }

  Object.assign(S, { NO_SLIDES: NO_SLIDES, printPages: printPages, printSlides: printSlides, exportPdf: exportPdf });
})();
