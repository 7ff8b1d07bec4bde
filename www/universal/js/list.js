// The Universal pages list: what is its own on the shared list page (../js/filelist.js): page rows with a
// summary of their blocks, new pages, .zqu files opened (chosen, or handed over by the home page and the
// shell), share and save as .zqu, duplicate, rename, delete, and clearing the records and pictures no page
// uses any more. Loaded last, after the store, the hand-off, the services, the duplicate check, the list
// search, pagestore.js, zqu.js and filelist.js.
// Adds to window.ZQU:
//   pageList.refresh()              reads the pages again and redraws
//   pageList.newPage()              makes a blank page and opens it
//   pageList.openFiles(files)       opens one .zqu file, or adds several without opening
//   pageList.summary(blocks)        "1 document, 2 decks, 1 picture" ("Empty" without blocks)
//   pageList.blankName(date)        "Page 13 Dec"
// The shared list page adds window.zqCommand ("new" makes a new page).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQU = window.ZQU;
  var OPENING_MS = 60000;
  var TIDY_AFTER_MS = 1500;
  var CHOOSE = 'Choose an ZQ Universal (.zqu) file.';
  var NOT_FOUND = 'This page was not found.';
  var plural = ZQ.fileList.plural;
  var search = ZQ.listSearch;

  // The kinds a summary names, in its order.
  var KIND_WORDS = [
    ['doc', 'document', 'documents'],
    ['sheets', 'sheet', 'sheets'],
    ['slides', 'deck', 'decks'],
    ['pdf', 'PDF', 'PDFs'],
    ['text', 'text', 'texts'],
    ['image', 'picture', 'pictures'],
  ];

  function summary(blocks) {
    if (!blocks || !blocks.length) return 'Empty';
    var counts = {};
    blocks.forEach(function (b) {
      if (b) counts[b.type] = (counts[b.type] || 0) + 1;
    });
    return KIND_WORDS.filter(function (k) { return counts[k[0]]; }).map(function (k) {
      return plural(counts[k[0]], k[1], k[2]);
    }).join(', ');
  }

  function blankName(date) {
    var d = date || new Date();
    var day;
    try {
      day = d.toLocaleDateString([], { day: 'numeric', month: 'short' });
    } catch (e) {
      day = d.getDate() + ' ' + ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][d.getMonth()];
    }
    return 'Page ' + day;
  }

  function baseName(name) {
    return String(name || '').replace(/\.zqu$/i, '').trim();
  }

  function entry(rec) {
    var text = search.normalise(rec.text);
    return {
      id: rec.id,
      name: rec.name ? String(rec.name) : 'Untitled page',
      updated: Number(rec.updated) || 0,
      summary: summary(rec.blocks),
      text: text,
      lower: search.lower(text),
    };
  }

  function filter(entries, query) {
    return search.filter(entries, query, search.phraseOrWords);
  }

  function meta(e, m) {
    return [e.summary, e.updated ? ZQ.ui.when(e.updated) : '', m && m.count ? plural(m.count, 'match', 'matches') : '']
      .filter(Boolean).join(' · ');
  }

  function address(e) {
    return 'editor.html?id=' + encodeURIComponent(e.id);
  }

  function record(id) {
    return ZQU.pages.get(id).then(function (page) {
      if (!page) throw new Error(NOT_FOUND);
      return page;
    });
  }

  function create() {
    return ZQU.pages.save(ZQU.pages.blank(blankName()));
  }

  function rename(e, name) {
    return record(e.id).then(function (page) {
      page.name = name;
      return ZQU.pages.save(page);
    });
  }

  // Every record and picture the page owns goes with it; records of one's own placed on it stay.
  function remove(e) {
    return ZQU.pages.get(e.id).then(function (page) {
      return page ? ZQU.pages.remove(page) : ZQ.docs.remove(e.id);
    });
  }

  function deleteText(e) {
    return '“' + e.name + '” and everything on it will be removed from this app. Copies you saved or shared stay where they are.';
  }

  // Packing and opening again copies every block's records, originals and pictures under new ids.
  function duplicate(e) {
    return record(e.id).then(ZQU.zqu.pack).then(function (file) {
      return ZQU.zqu.unpack(file, e.name);
    }).then(function (copy) {
      copy.name = e.name + ' copy';
      return ZQU.pages.save(copy);
    });
  }

  function share(e, how) {
    return record(e.id).then(function (page) {
      ZQ.toast('Packing ' + e.name + '…');
      return ZQU.zqu.pack(page).then(function (file) {
        var name = ZQU.zqu.fileName(page);
        if (how === 'share') return ZQ.native.shareFile(file, name, page.name);
        return ZQ.native.saveFile(file, name).then(function (msg) { ZQ.toast(msg); });
      });
    });
  }

  // ---- opening .zqu files ----

  function decide(file) {
    return ZQ.docs.list().then(function (list) {
      return ZQ.dedupe.check(file, list, 'Universal page', { noReplace: true });
    });
  }

  // Resolves to the page opened or added, or null when nothing was done.
  function openPageFile(file, stay) {
    if (!/\.zqu$/i.test(file.name)) return ZQ.ui.message('', CHOOSE).then(function () { return null; });
    return decide(file).then(function (result) {
      if (!result || !result.act) return null;
      if (result.act === 'open') {
        if (result.same) ZQ.toast('Already here: opened your copy of ' + file.name);
        if (!stay) location.href = address(result.rec);
        return result.rec;
      }
      if (!stay) ZQ.toast('Opening ' + file.name + '…', OPENING_MS);
      return ZQU.zqu.unpack(file, baseName(file.name)).then(function (page) {
        return ZQU.pages.save(Object.assign(page, ZQ.dedupe.mark(result)));
      }).then(function (page) {
        if (!stay) location.href = address(page);
        return page;
      });
    }).catch(function (error) {
      ZQ.toast('');
      return ZQ.ui.fail(error, 'Could not open ' + file.name + ': ').then(function () { return null; });
    });
  }

  var page = ZQ.fileList.start({
    one: 'page',
    many: 'pages',
    badge: 'ZQU',
    entry: entry,
    filter: filter,
    meta: meta,
    address: address,
    empty: { title: 'No pages yet', lines: ['A Universal page holds documents, spreadsheets, presentations,', 'PDFs, text and pictures together, in one .zqu file.'] },
    create: create,
    rename: rename,
    remove: remove,
    deleteText: deleteText,
    duplicate: duplicate,
    share: share,
    shareFailed: function (how) { return how === 'share' ? 'Could not share: ' : 'Could not save: '; },
    openFile: openPageFile,
    addingMs: OPENING_MS,
    takes: function (name) { return ZQ.handoff.kindOf(name) === 'universal'; },
    menu: ZQ.fileList.sheetMenu,
    ready: function () { setTimeout(ZQU.tidy, TIDY_AFTER_MS); },
  });

  ZQU.pageList = {
    refresh: page.refresh,
    newPage: page.newFile,
    openFiles: page.openFiles,
    summary: summary,
    blankName: blankName,
  };
})();
