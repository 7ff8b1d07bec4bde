// The documents list page: what is its own on the shared list page (../js/filelist.js): document records,
// their rows and search, new blank documents, Word and text files opened as documents, share, save,
// duplicate, rename, delete and the page set-up. Loaded last, after the store, the hand-off, the services,
// the duplicate check, the settings, the Word reader and writer, the text import, the list search,
// docsearch.js, docexport.js, pagesetup.js and filelist.js.
// Adds to window.ZQ:
//   docList.refresh()               reads the records again and redraws
//   docList.newDoc()                makes a blank document and opens it
//   docList.openFiles(files)        opens one file, or adds several without opening
//   docList.openDocFile(file, stay) opens (or with stay, only adds) one file → its record or null
//   docList.blankName(date)         "Document 13 Dec"
// The shared list page adds window.zqCommand ("new" makes a new document).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var BLANK_HTML = '<p><br></p>';
  var OPENING_MS = 60000;
  var OLD_DOC = 'Old .doc files (Word 97–2003) can’t be opened. Open it in Word or Pages and export it as .docx first.';
  var KINDS = 'Documents open Word (.docx) and text files (.txt, .rtf, .md, .json, .xml, .html, .yaml, .ini, .log).';
  var NONE_HANDED = 'Documents open Word (.docx) and text files (.txt, .rtf, .md, .json…).';
  var NOT_FOUND = 'This document was not found.';

  var $ = function (id) { return document.getElementById(id); };
  var plural = ZQ.fileList.plural;

  function extOf(name) {
    var m = /\.([^.]+)$/.exec(String(name || '').toLowerCase());
    return m ? m[1] : '';
  }

  function baseName(name) {
    return String(name || '').replace(/\.[^.]*$/, '').trim();
  }

  function blankName(date) {
    var d = date || new Date();
    var day;
    try {
      day = d.toLocaleDateString([], { day: 'numeric', month: 'short' });
    } catch (e) {
      day = d.getDate() + ' ' + ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][d.getMonth()];
    }
    return 'Document ' + day;
  }

  // The editor opens with its find bar on the search when the search was found as a phrase in the text.
  function address(e, m) {
    var to = 'editor.html?id=' + encodeURIComponent(e.id);
    var query = ZQ.listSearch.normalise($('q').value);
    return m && m.phrase && query ? to + '&find=' + encodeURIComponent(query) : to;
  }

  function meta(e, m) {
    return (e.updated ? ZQ.ui.when(e.updated) : '') + (m && m.count ? ' · ' + plural(m.count, 'match', 'matches') : '');
  }

  function record(id) {
    return ZQ.docs.get(id).then(function (rec) {
      if (!rec) throw new Error(NOT_FOUND);
      return rec;
    });
  }

  function create() {
    return ZQ.docs.save({ id: ZQ.docs.uid(), name: blankName(), html: BLANK_HTML });
  }

  function rename(e, name) {
    return record(e.id).then(function (rec) {
      rec.name = name;
      return ZQ.docs.save(rec);
    });
  }

  // The recovery copy the editor may have left goes with the document.
  function remove(e) {
    return ZQ.docs.remove(e.id).then(function () {
      return ZQ.db.del('kv', 'draft:' + e.id).catch(function () {});
    });
  }

  // A copy made here is no longer the file it came from: opening that file again finds the original.
  function duplicate(e) {
    return record(e.id).then(function (rec) {
      var copy = Object.assign({}, rec, { id: ZQ.docs.uid(), name: (rec.name || 'Document') + ' copy' });
      delete copy.created;
      delete copy.srcHash;
      delete copy.srcName;
      return ZQ.docs.save(copy);
    });
  }

  function share(e, how) {
    return record(e.id).then(function (rec) { return ZQ.ui.exportDoc(rec, how); });
  }

  // ---- opening files ----

  function refusal(name) {
    var ext = extOf(name);
    if (ext === 'doc') return OLD_DOC;
    if (ext !== 'docx' && !ZQ.isTextFile(name)) return KINDS;
    return '';
  }

  // {html, fmt}: a Word file brings its own layout, a text file takes the settings for new documents.
  function convert(file) {
    if (extOf(file.name) === 'docx') return ZQ.docxToHtml(file);
    return ZQ.textToHtml(file).then(function (got) { return { html: got.html }; });
  }

  function decide(file) {
    return ZQ.docs.list().then(function (list) { return ZQ.dedupe.check(file, list, 'document'); });
  }

  // Resolves to the record opened or added, or null when nothing was done.
  function openDocFile(file, stay) {
    var refused = refusal(file.name);
    if (refused) return ZQ.ui.message('', refused).then(function () { return null; });
    return decide(file).then(function (result) {
      if (!result || !result.act) return null;
      if (result.act === 'open') {
        if (result.same) ZQ.toast('Already here: opened your copy of ' + file.name);
        if (!stay) ZQ.go(address(result.rec, null));
        return result.rec;
      }
      if (!stay) ZQ.toast('Opening ' + file.name + '…', OPENING_MS);
      return convert(file).then(function (got) {
        var rec = result.act === 'replace'
          ? Object.assign({}, result.rec, { name: result.rec.name || baseName(file.name) })
          : { id: ZQ.docs.uid(), name: baseName(file.name) };
        rec.html = got.html;
        if (got.fmt) rec.fmt = got.fmt;
        else delete rec.fmt;
        Object.assign(rec, ZQ.dedupe.mark(result));
        return ZQ.docs.save(rec);
      }).then(function (rec) {
        if (!stay) ZQ.go(address(rec, null));
        return rec;
      });
    }).catch(function (error) {
      // Among several files a failure only lowers the count of those added.
      if (stay) return null;
      ZQ.toast('');
      return ZQ.ui.fail(error, 'Could not open ' + file.name + ': ').then(function () { return null; });
    });
  }

  var page = ZQ.fileList.start({
    one: 'document',
    many: 'documents',
    badge: 'DOCX',
    entry: ZQ.docSearch.entry,
    filter: ZQ.docSearch.filter,
    meta: meta,
    address: address,
    empty: { title: 'No documents yet', lines: ['Start a new one, or open a Word file', 'from Files, Mail or WhatsApp.'] },
    create: create,
    rename: rename,
    remove: remove,
    duplicate: duplicate,
    share: share,
    shareFailed: function (how) { return how === 'share' ? 'Could not share: ' : 'Could not save: '; },
    openFile: openDocFile,
    addingMs: OPENING_MS,
    takes: function (name) { return ZQ.handoff.kindOf(name) === 'doc'; },
    refuse: NONE_HANDED,
    menu: ZQ.fileList.sheetMenu,
    settings: function () { ZQ.pageSetup.open($('logoTpl').innerHTML); },
  });

  ZQ.docList = {
    refresh: page.refresh,
    newDoc: page.newFile,
    openFiles: page.openFiles,
    openDocFile: openDocFile,
    blankName: blankName,
  };
})();
