// The PDF editor page as a reader: the PDF's pages one under another, the title bar with Back, the name,
// zoom and the page indicator, and the finished PDF shared, saved or printed. Loaded last, after the
// store, the services, the PDF engine, pdfbuild.js, pdfui.js, pdfdocs.js, pdfmarks.js and pdfview.js.
// Adds window.zqCommand ("save", "print", "new") and window.__zqKeepSafe.
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var P = ZQ.pdf;
  var TEXT_AFTER_MS = 3000;
  var TEXT_CHARS = 120000;
  var AUTHOR = 'DE ZOR';

  var $ = function (id) { return document.getElementById(id); };
  var pdf = { id: null, rec: null, edits: null };
  var view = null;

  function back() {
    location.href = 'index.html';
  }

  function showName() {
    var name = pdf.rec.name || 'PDF';
    $('docName').textContent = name;
    document.title = name;
  }

  function preferences() {
    return ZQ.kv.get('pdf-tools', null).then(function (t) { return t || {}; }, function () { return {}; });
  }

  function exportAs(how) {
    if (!pdf.edits) return Promise.resolve();
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    return Promise.all([preferences(), ZQ.kv.get('pdf-author', '')]).then(function (got) {
      return ZQ.ui.exportPdf(pdf.edits, how, {
        title: pdf.rec.name || '',
        keepFields: got[0].keepFields !== false,
        author: String(got[1] || '').trim() || AUTHOR,
      });
    }).catch(function (error) { return ZQ.ui.fail(error); });
  }

  function more() {
    var body = document.createElement('div');
    body.className = 'acts';
    var panel = ZQ.ui.sheet({ title: pdf.rec ? pdf.rec.name || 'PDF' : 'PDF', body: body, focus: false });
    [['Save to Files', 'save'], ['Print', 'print']].forEach(function (it) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'btn';
      b.textContent = it[0];
      b.addEventListener('click', function () {
        panel.close();
        exportAs(it[1]);
      });
      body.appendChild(b);
    });
    body.querySelector('button').focus();
  }

  // 100% is real size: 96 pixels an inch, 0.75 points a pixel.
  function showZoom(z) {
    $('zoomN').textContent = Math.round(z * 75) + '%';
  }

  function showPage(i, n) {
    $('pgind').textContent = (i + 1) + ' / ' + n;
  }

  // A PDF made from a long file has no text for searching the list yet: it is read once the pages show,
  // and a PDF without any text keeps a single space so a scan is not read again every time.
  function readListText() {
    var keys = (pdf.rec.srcs || []).filter(Boolean);
    if (pdf.rec.text || !keys.length) return;
    P.plainText(keys, TEXT_CHARS).then(function (text) {
      return ZQ.docs.get(pdf.id).then(function (rec) {
        if (!rec || rec.text) return null;
        rec.text = text.trim() ? text : ' ';
        pdf.rec = rec;
        return ZQ.db.put('docs', rec);
      });
    }).catch(function () { /* read again next time */ });
  }

  function marksOf(entry) {
    var ann = pdf.edits && pdf.edits.ann;
    return ZQ.pdfMarks.svg(ann && ann[entry.u], pdf.edits && pdf.edits.imgs);
  }

  function bind() {
    $('bBack').addEventListener('click', back);
    $('bShare').addEventListener('click', function () { exportAs('share'); });
    $('bMore').addEventListener('click', more);
    $('bZoomIn').addEventListener('click', function () { view.zoomIn(); });
    $('bZoomOut').addEventListener('click', function () { view.zoomOut(); });
    $('zoomN').addEventListener('click', function () { view.fit(); });
    document.addEventListener('keydown', function (e) {
      var ctrl = e.ctrlKey || e.metaKey;
      if (e.key === 'Escape' && ZQ.ui.closeTop()) {
        e.preventDefault();
      } else if (ctrl && (e.key === 'p' || e.key === 'P')) {
        e.preventDefault();
        exportAs('print');
      } else if (ctrl && (e.key === '=' || e.key === '+')) {
        e.preventDefault();
        view.zoomIn();
      } else if (ctrl && e.key === '-') {
        e.preventDefault();
        view.zoomOut();
      } else if (ctrl && e.key === '0') {
        e.preventDefault();
        view.fit();
      }
    });
  }

  function start() {
    pdf.id = new URLSearchParams(location.search).get('id');
    // The reader has no field overlay of its own: form fields are drawn with their appearances.
    view = ZQ.pdfView.create({ scroller: $('view'), marks: marksOf, forms: false, onCurrent: showPage, onZoom: showZoom });
    bind();
    ZQ.theme.sync();
    ZQ.pdfDocs.load(pdf.id).then(function (both) {
      pdf.rec = both.rec;
      pdf.edits = both.edits;
      ['ann', 'forms', 'imgs', 'srcs'].forEach(function (k) {
        if (!pdf.edits[k] || typeof pdf.edits[k] !== 'object') pdf.edits[k] = {};
      });
      if (!Array.isArray(pdf.edits.pages)) pdf.edits.pages = [];
      showName();
      return view.build(pdf.edits.pages).then(function () {
        $('view').focus();
        setTimeout(readListText, TEXT_AFTER_MS);
      }, function (error) {
        return ZQ.ui.message('', 'Could not open this PDF: ' + (error && error.message || error)).then(back);
      });
    }, function (error) {
      return ZQ.ui.message('', error && error.message || String(error)).then(back);
    });
  }

  // Nothing here changes the PDF yet, so there is never unsaved work to keep.
  window.__zqKeepSafe = function () {};
  window.zqCommand = function (name) {
    if (name === 'print') exportAs('print');
    else if (name === 'save') ZQ.toast('Saved');
    else if (name === 'new') location.href = 'index.html?new=1';
  };

  start();
})();
