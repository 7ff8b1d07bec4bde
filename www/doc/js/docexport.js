// A document leaving the program as a Word file, from the list page or the editor. Loaded after
// store.js, native.js, ui.js, docsettings.js and the Word writer (docx-write.js). Adds to window.ZQ:
//   ui.exportDoc(record, "share" | "save")  builds the .docx of the record and offers it; resolves to
//                                           what the platform answered
//   ui.docFileName(name)                    "Minutes_ 3_4.docx" for "Minutes: 3/4", "Document.docx" unnamed
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var SAVED_TOAST_MS = 3500;

  function docFileName(name) {
    return ZQ.native.fileName(name, 'docx', 'Document');
  }

  // A document made from a Word file keeps its own layout; others take the settings for new documents.
  function exportDoc(record, kind) {
    return ZQ.settings.load().then(function (settings) {
      var format = ZQ.settings.effective(record.fmt, settings);
      return ZQ.htmlToDocx(record.html || '', format, { title: record.name });
    }).then(function (blob) {
      var name = docFileName(record.name);
      if (kind === 'share') return ZQ.native.shareFile(blob, name, record.name);
      return ZQ.native.saveFile(blob, name).then(function (msg) {
        if (msg) ZQ.toast(msg, SAVED_TOAST_MS);
        return msg;
      });
    });
  }

  ZQ.ui = ZQ.ui || {};
  ZQ.ui.exportDoc = exportDoc;
  ZQ.ui.docFileName = docFileName;
})();
