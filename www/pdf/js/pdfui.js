// What the PDFs list and the PDF editor ask and hand over alike: the password question, and the finished
// PDF given to share, save or print. Loaded after store.js, native.js, ui.js and the PDF engine; makes the
// password question the engine's. Adds to window.ZQ.ui:
//   askPdfPassword(again) → the typed password, or null when the question was closed
//   exportPdf(rec, how, opts) → resolves once handed over; rec the edit record, how "share", "save" or
//     "print"; opts {title, keepFields, only, author, notice, noticeMs}
//   pdfFileName(title)   "Document.pdf" for an empty title, else the title with unsafe characters replaced
(function () {
  'use strict';
  var ZQ = window.ZQ;

  function askPdfPassword(again) {
    return ZQ.ui.form({
      title: again ? 'Wrong password' : 'Password needed',
      intro: again ? 'That password didn’t open it. Try again.' : 'This PDF is protected with a password.',
      fields: [{ k: 'pw', label: 'Password', type: 'password' }],
      ok: 'Open',
    }).then(function (got) { return got ? got.pw : null; });
  }

  function pdfFileName(title) {
    return ZQ.native.fileName(title, 'pdf', 'Document');
  }

  function exportPdf(rec, how, opts) {
    opts = opts || {};
    var title = opts.title || '';
    ZQ.toast(opts.notice || 'Preparing the PDF…', opts.noticeMs || 30000);
    return ZQ.pdf.build(rec, {
      title: title,
      keepFields: opts.keepFields !== false,
      only: opts.only,
      author: opts.author,
    }).then(function (bytes) {
      ZQ.toast('');
      var blob = new Blob([bytes], { type: 'application/pdf' });
      var name = pdfFileName(title);
      if (how === 'print') return ZQ.native.printPdf(blob, title);
      if (how === 'save') return ZQ.native.saveFile(blob, name).then(function (msg) { if (msg) ZQ.toast(msg, 3500); });
      return ZQ.native.shareFile(blob, name, title);
    }, function (error) {
      ZQ.toast('');
      throw error;
    });
  }

  ZQ.ui.askPdfPassword = askPdfPassword;
  ZQ.ui.exportPdf = exportPdf;
  ZQ.ui.pdfFileName = pdfFileName;
  ZQ.pdf.onPassword(askPdfPassword);
})();
