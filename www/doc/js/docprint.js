// Printing a document: the page is laid out at its real size, its page cuts worked out as the marks are,
// and the print layout handed to the print service; afterwards the zoom and the scroll come back.
// Loaded after pages.js and zoom.js. Adds to ZQ.docEd:
//   printLayout(ed, page, units) → the print layout (positions, page starts and ends, page size, margins)
//   printDocument(view) → resolves when printing is over
//     view {ed, page, desk, zoom, print(layout), before()}; before() takes the focus and drops a picked picture
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var D = ZQ.docEd;
  var PAGE = { w: 595.3, h: 841.9 };
  var PX_PER_PT = 96 / 72;

  function frames(n) {
    return new Promise(function (resolve) {
      (function next(left) {
        if (!left) resolve();
        else requestAnimationFrame(function () { next(left - 1); });
      })(n);
    });
  }

  function printLayout(ed, page, units) {
    var style = getComputedStyle(page);
    var pad = {
      top: parseFloat(style.paddingTop) || 0, right: parseFloat(style.paddingRight) || 0,
      bottom: parseFloat(style.paddingBottom) || 0, left: parseFloat(style.paddingLeft) || 0,
    };
    var width = page.clientWidth;
    var ch = width * PAGE.h / PAGE.w - pad.top - pad.bottom;
    var splits = D.pageStarts(ed, ch, units);
    var r = ed.getBoundingClientRect();
    var es = getComputedStyle(ed);
    var root = document.documentElement;
    function pt(px) { return Math.round(px / PX_PER_PT * 100) / 100; }
    return {
      edLeft: r.left + window.scrollX,
      edTop: r.top + window.scrollY,
      edWidth: ed.clientWidth - (parseFloat(es.paddingLeft) || 0) - (parseFloat(es.paddingRight) || 0),
      docW: Math.max(root.scrollWidth, page.offsetWidth),
      docH: root.scrollHeight,
      starts: [0].concat(splits),
      ends: splits.concat([ed.offsetHeight]),
      page: { w: PAGE.w, h: PAGE.h },
      margins: { top: pt(pad.top), right: pt(pad.right), bottom: pt(pad.bottom), left: pt(pad.left) },
    };
  }

  // The printed sheet's size and margins; the page element then prints without its own padding.
  function pageRule(layout) {
    var m = layout.margins;
    var el = document.createElement('style');
    el.id = 'printPageRule';
    el.textContent = '@page{size:' + layout.page.w + 'pt ' + layout.page.h + 'pt;margin:' + m.top + 'pt ' + m.right + 'pt ' +
      m.bottom + 'pt ' + m.left + 'pt}';
    document.head.appendChild(el);
    return el;
  }

  var running = false;

  function printDocument(view) {
    if (running) return Promise.resolve();
    running = true;
    view.before();
    var value = view.zoom.value();
    var scroll = { x: view.desk.scrollLeft, y: view.desk.scrollTop };
    var body = document.body;
    var root = document.documentElement;
    var rule = null;
    body.classList.add('printing', 'pdfmode');
    root.classList.add('pdfmode');
    view.zoom.unzoom();
    return frames(2).then(function () {
      var layout = printLayout(view.ed, view.page, { offset: 1, visual: 1 });
      rule = pageRule(layout);
      return view.print(layout);
    }).catch(function (error) {
      if (!ZQ.ui.isCancel(error)) ZQ.toast('Could not print: ' + (error && error.message || error));
    }).then(function () {
      if (rule) rule.remove();
      body.classList.remove('printing', 'pdfmode');
      root.classList.remove('pdfmode');
      view.zoom.restore(value);
      view.desk.scrollLeft = scroll.x;
      view.desk.scrollTop = scroll.y;
      running = false;
    });
  }

  D.printLayout = printLayout;
  D.printDocument = printDocument;
})();
