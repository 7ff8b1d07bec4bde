// The PDFs list page: what is its own on the shared list page (../js/filelist.js): PDF records, their rows
// and search, opening PDF files (one, or several each as its own PDF), the Create sheet (merging, pictures,
// blank note pages), share, save, print, duplicate, rename, delete and the settings. Loaded last, after the
// store, the hand-off, the services, the duplicate check, the settings panel, the PDF engine, pdfui.js,
// pdfdocs.js, the list search, pdfsearch.js and filelist.js.
// Adds to window.ZQ:
//   pdfList.refresh()                  reads the records again and redraws
//   pdfList.create()                   shows the Create sheet
//   pdfList.openFiles(files, how)      how: "plain" (one file, the duplicate check first), "merge" or
//                                      "pictures"; makes one PDF of them and opens it
//   pdfList.addEach(files)             adds every PDF as its own, opening none
// The shared list page adds window.zqCommand ("new" shows the Create sheet).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var P = ZQ.pdf;
  var D = ZQ.pdfDocs;
  var ONLY = 'Only PDF files can be opened here.';
  var OPENING_MS = 60000;
  var PREPARING_MS = 20000;

  var $ = function (id) { return document.getElementById(id); };
  var plural = ZQ.fileList.plural;

  function editorAddress(id, find) {
    return 'editor.html?id=' + encodeURIComponent(id) + (find ? '&find=' + encodeURIComponent(find) : '');
  }

  // The search bar opens in the editor when the hit is in the text only, not in the name.
  function address(e, m) {
    var query = ZQ.listSearch.normalise($('q').value);
    return editorAddress(e.id, m && m.inText && !m.nameHasQuery && query ? query : '');
  }

  function meta(e, m) {
    return (e.pages ? plural(e.pages, 'page', 'pages') + ' · ' : '') +
      (e.marks ? plural(e.marks, 'mark-up', 'mark-ups') + ' · ' : '') +
      (e.updated ? ZQ.ui.when(e.updated) : '') + (m && m.count ? ' · ' + plural(m.count, 'match', 'matches') : '');
  }

  function author() {
    return ZQ.kv.get('pdf-author', '').then(function (name) { return String(name || '').trim(); }, function () { return ''; });
  }

  function share(e, how) {
    return D.load(e.id).then(function (both) {
      var title = both.rec.name || '';
      return author().then(function (who) {
        return ZQ.ui.exportPdf(both.edits, how, {
          title: title,
          keepFields: true,
          author: who || undefined,
          notice: 'Preparing ' + ZQ.ui.pdfFileName(title) + '…',
          noticeMs: PREPARING_MS,
        });
      });
    });
  }

  function alert(error) {
    ZQ.toast('');
    return ZQ.ui.fail(error);
  }

  // ---- opening files ----

  function openedToast(rec) {
    ZQ.toast(rec.pages === 1 ? 'Opened 1 page' : 'Opened ' + rec.pages + ' pages');
  }

  function check(file) {
    return ZQ.docs.list().then(function (list) { return ZQ.dedupe.check(file, list, 'PDF'); });
  }

  // One PDF opened plainly is checked for a copy already here first; merging and pictures are not.
  function openFiles(files, how) {
    files = Array.prototype.slice.call(files || []);
    var keep = files.filter(function (f) { return P.isPdf(f) || P.isImage(f); });
    if (!keep.length) {
      var first = files[0] ? files[0].name : '';
      return ZQ.ui.message('', 'DE ZOR opens PDF files and pictures. ' + first + ' is neither.').then(function () { return null; });
    }
    var checking = keep.length === 1 && P.isPdf(keep[0]) && how === 'plain' ? check(keep[0]) : Promise.resolve(null);
    return checking.then(function (result) {
      if (result && !result.act) return null;
      if (result && result.act === 'open') {
        if (result.same) ZQ.toast('Already here: opened your copy of ' + keep[0].name);
        location.href = editorAddress(result.rec.id);
        return result.rec;
      }
      ZQ.toast(keep.length === 1 ? 'Opening ' + keep[0].name + '…' : 'Opening ' + keep.length + ' files…', OPENING_MS);
      return P.addFiles(keep).then(function (sources) {
        var name = sources.length > 1 ? D.dated('Merged') : sources[0].name;
        var replace = result && result.act === 'replace' ? result.rec : null;
        return D.make(sources, name, replace, result ? ZQ.dedupe.mark(result) : null);
      }).then(function (rec) {
        openedToast(rec);
        location.href = editorAddress(rec.id);
        return rec;
      });
    }).catch(function (error) {
      return alert(error).then(function () { return null; });
    });
  }

  function alreadyHere(hash) {
    return ZQ.docs.list().then(function (list) {
      return list.some(function (r) { return r && String(r.id).indexOf('zqu') !== 0 && r.srcHash === hash; });
    });
  }

  function addedToast(added, already) {
    if (!added && !already) return;
    var msg = !added ? 'These PDFs are already here'
      : (added === 1 ? 'Added 1 PDF' : 'Added ' + added + ' PDFs') + (already ? ' (' + already + ' already here)' : '');
    ZQ.toast(msg, 4000);
  }

  function addEach(files) {
    var pdfs = Array.prototype.slice.call(files || []).filter(P.isPdf);
    var added = 0;
    var already = 0;
    return pdfs.reduce(function (chain, file, i) {
      return chain.then(function () {
        ZQ.toast('Adding ' + (i + 1) + ' of ' + pdfs.length + ': ' + file.name + '…', OPENING_MS);
        return ZQ.dedupe.hash(file).then(function (hash) {
          return alreadyHere(hash).then(function (here) {
            if (here) {
              already++;
              return null;
            }
            return P.addFiles([file]).then(function (sources) {
              return D.make(sources, null, null, { srcHash: hash, srcName: file.name });
            }).then(function () { added++; });
          });
        }).catch(function (error) {
          ZQ.toast('');
          return ZQ.ui.message('', 'Could not add ' + file.name + ': ' + (error && error.message || error));
        });
      });
    }, Promise.resolve()).then(function () {
      addedToast(added, already);
    });
  }

  // ---- the Create sheet ----

  function blankNotes() {
    return P.addBlank(3).then(function (src) {
      return D.make([src], D.dated('Notes'));
    }).then(function (rec) {
      location.href = editorAddress(rec.id);
    }).catch(alert);
  }

  function create() {
    var body = document.createElement('div');
    body.className = 'acts';
    var panel = ZQ.ui.sheet({ title: 'Create a PDF', body: body, focus: false });
    [
      ['Merge PDFs into one…', function () { $('mergeIn').click(); }],
      ['From photos or pictures…', function () { $('picIn').click(); }],
      ['Blank pages (A4) for notes', blankNotes],
    ].forEach(function (it) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'btn';
      b.textContent = it[0];
      b.addEventListener('click', function () {
        panel.close();
        it[1]();
      });
      body.appendChild(b);
    });
    var note = document.createElement('p');
    note.className = 'note';
    note.textContent = 'Merge: choose two or more PDFs; their pages are put one after another. You can reorder them after.';
    body.appendChild(note);
    body.querySelector('button').focus();
    return panel;
  }

  function chosen(input, use) {
    input.addEventListener('change', function () {
      var files = Array.prototype.slice.call(this.files || []);
      this.value = '';
      if (files.length) use(files);
    });
  }

  // ---- settings ----

  function openSettings() {
    var more = document.createElement('div');
    more.className = 'form';
    more.innerHTML = '<label class="field" for="setAuthor"><span>Your name on comments (sticky notes)</span>' +
      '<input id="setAuthor" type="text" placeholder="e.g. Dr. Morven" autocomplete="name"></label>';
    var field = more.querySelector('input');
    ZQ.kv.get('pdf-author', '').then(function (v) { if (!field.value) field.value = v || ''; });
    ZQ.settings.open({
      logo: $('logoTpl').innerHTML,
      product: 'DE ZOR',
      about: 'PDFs are kept only on this device. Nothing is uploaded.',
      version: true,
      more: more,
      onClose: function () { ZQ.kv.set('pdf-author', field.value.trim()).catch(function () {}); },
    });
  }

  // ---- the page ----

  var page = ZQ.fileList.start({
    one: 'PDF',
    many: 'PDFs',
    badge: 'PDF',
    entry: ZQ.pdfSearch.entry,
    filter: ZQ.pdfSearch.filter,
    meta: meta,
    address: address,
    empty: { title: 'No PDFs yet', lines: ['Open a PDF to read, highlight, sign or fill it in,', 'or share one to this app from Files, Mail or WhatsApp.'] },
    newFile: create,
    rename: function (e, name) { return D.rename(e.id, name); },
    remove: function (e) { return D.remove(e.id); },
    deleteText: function (e) {
      return (e.untitled ? 'This PDF' : '“' + e.name + '”') +
        ' and your mark-ups on it will be removed from this app. Copies you saved or shared stay where they are.';
    },
    duplicate: function (e) { return D.duplicate(e.id); },
    share: share,
    shareFailed: function () { return ''; },
    print: true,
    openFile: function (file) { return openFiles([file], 'plain'); },
    addMany: addEach,
    takes: function (name, entry) { return /\.pdf$/i.test(String(name || '')) || !!(entry && entry.mime === 'application/pdf'); },
    refuse: ONLY,
    menu: ZQ.fileList.sheetMenu,
    settings: openSettings,
  });

  chosen($('mergeIn'), function (files) { openFiles(files, files.length > 1 ? 'merge' : 'plain'); });
  chosen($('picIn'), function (files) { openFiles(files, 'pictures'); });

  ZQ.pdfList = { refresh: page.refresh, create: create, openFiles: openFiles, addEach: addEach };
})();
