// The presentations list page: what is its own on the shared list page (../js/filelist.js): presentation
// records, their rows and search, the New presentation sheet (size and theme), opening PowerPoint files,
// share, save, PDF export, duplicate, rename, delete and the settings. Loaded last, after the store, the
// hand-off, the services, the duplicate check, the presentations engine (slides.js, paragraphs.js,
// shapes.js, draw.js, tabledraw.js, deckcheck.js, print.js, themecards.js), deckstore.js, the list search,
// the settings panel and filelist.js.
// Adds to window.ZQ:
//   slideList.refresh()                reads the records again and redraws
//   slideList.newDeck()                shows the New presentation sheet
//   slideList.openFiles(files)         opens one file, or adds several without opening
//   slideList.openDeckFile(file, stay) opens (or with stay, only adds) one .pptx → its record or null
// The shared list page adds window.zqCommand ("new" shows the New presentation sheet).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var S = window.ZQSlides;
  var F = ZQ.slideFiles;
  var L = ZQ.listSearch;
  var ONLY = 'Only PowerPoint .pptx files can be opened.';
  var NOT_PPTX = 'Only PowerPoint .pptx files can be opened. For an old .ppt file, open it in PowerPoint or Keynote and export it as .pptx first.';
  var OPENING_MS = 20000;
  var ADDING_MS = 60000;

  var $ = function (id) { return document.getElementById(id); };
  var plural = ZQ.fileList.plural;

  function editorAddress(id) {
    return 'editor.html?id=' + encodeURIComponent(id);
  }

  function entry(rec) {
    var text = L.normalise(rec.text);
    return {
      id: rec.id,
      name: rec.name ? String(rec.name) : 'Presentation',
      untitled: !rec.name,
      updated: Number(rec.updated) || 0,
      slides: Number(rec.slides) || 0,
      text: text,
      lower: L.lower(text),
    };
  }

  function filter(entries, query) {
    return L.filter(entries, query, L.phraseOrWords);
  }

  function meta(e, m) {
    return plural(e.slides, 'slide', 'slides') + ' · ' + (e.updated ? ZQ.ui.when(e.updated) : '') +
      (m ? ' · ' + plural(m.count, 'match', 'matches') : '');
  }

  function share(e, how) {
    if (how === 'pdf') return ZQ.ui.exportPdf({ id: e.id, name: e.name });
    return ZQ.ui.exportDoc({ id: e.id, name: e.name }, how);
  }

  // ---- new presentations ----

  function newDeck() {
    var body = document.createElement('div');
    body.className = 'new-deck';
    body.innerHTML = '<div class="segs" role="radiogroup" aria-label="Slide size">' +
      '<button type="button" class="seg on" data-wide="1" aria-pressed="true">Widescreen 16:9</button>' +
      '<button type="button" class="seg" data-wide="0" aria-pressed="false">Standard 4:3</button></div>' +
      '<div class="theme-cards">' + S.themeCards(null) + '</div>';
    var wide = true;
    var panel = ZQ.ui.sheet({ title: 'New presentation', body: body, focus: false });
    body.querySelector('.segs').addEventListener('click', function (ev) {
      var b = ev.target.closest('button');
      if (!b) return;
      wide = b.getAttribute('data-wide') === '1';
      Array.prototype.forEach.call(this.querySelectorAll('button'), function (x) {
        x.classList.toggle('on', x === b);
        x.setAttribute('aria-pressed', String(x === b));
      });
    });
    body.querySelector('.theme-cards').addEventListener('click', function (ev) {
      var card = ev.target.closest('.theme-card');
      if (!card) return;
      panel.close();
      F.create(card.getAttribute('data-theme'), wide).then(function (rec) {
        location.href = editorAddress(rec.id);
      }).catch(function (error) {
        return ZQ.ui.fail(error, 'Could not make a new presentation: ');
      });
    });
    body.querySelector('.theme-card').focus();
    return panel;
  }

  // ---- opening files ----

  function readBytes(file) {
    return (file.arrayBuffer ? file.arrayBuffer() : new Response(file).arrayBuffer()).then(function (b) { return new Uint8Array(b); });
  }

  function decide(file) {
    return ZQ.docs.list().then(function (list) { return ZQ.dedupe.check(file, list, 'presentation'); });
  }

  // The deck read from the file, its pictures, and its original kept beside it.
  function importFile(file) {
    return readBytes(file).then(function (bytes) {
      return Promise.resolve(S.importPptx({ name: file.name, bytes: bytes })).then(function (got) {
        var deck = got.deck;
        S.deck = deck;
        var images = S.usedImages();
        var original = deck.source ? S.sources[deck.source] || bytes : null;
        var keep = original ? ZQ.srcs.put(deck.source, original) : Promise.resolve();
        return keep.then(function () { return { deck: deck, images: images }; });
      });
    });
  }

  function storeImported(result, got) {
    var deck = got.deck;
    var rec;
    if (result.act === 'replace') {
      rec = Object.assign({}, result.rec);
      deck.name = rec.name || deck.name;
    } else {
      rec = { id: ZQ.docs.uid() };
    }
    Object.assign(rec, ZQ.dedupe.mark(result));
    return F.store(rec, deck, got.images);
  }

  // Resolves to the record opened or added, or null when nothing was done.
  function openDeckFile(file, stay) {
    if (!/\.pptx$/i.test(String(file.name || ''))) return ZQ.ui.message('', NOT_PPTX).then(function () { return null; });
    return decide(file).then(function (result) {
      if (!result || !result.act) return null;
      if (result.act === 'open') {
        if (result.same) ZQ.toast('Already here: opened your copy of ' + file.name);
        if (!stay) location.href = editorAddress(result.rec.id);
        return result.rec;
      }
      if (!stay) ZQ.toast('Opening ' + file.name + '…', OPENING_MS);
      return importFile(file).then(function (got) {
        return storeImported(result, got).then(function (rec) {
          if (!stay) {
            ZQ.toast('Opened ' + plural(got.deck.slides.length, 'slide', 'slides'));
            location.href = editorAddress(rec.id);
          }
          return rec;
        });
      });
    }).catch(function (error) {
      if (stay) return null;
      ZQ.toast('');
      return ZQ.ui.fail(error, 'Could not open ' + file.name + ': ').then(function () { return null; });
    });
  }

  // ---- settings ----

  function openSettings() {
    ZQ.settings.open({
      note: 'With Ask when closing, unsaved changes ask Save or Don’t Save when you close a presentation.',
      logo: $('logoTpl').innerHTML,
      about: 'Presentations are kept only on this device. Nothing is uploaded.',
    });
  }

  var page = ZQ.fileList.start({
    one: 'presentation',
    many: 'presentations',
    badge: 'PPTX',
    entry: entry,
    filter: filter,
    meta: meta,
    address: function (e) { return editorAddress(e.id); },
    empty: { title: 'No presentations yet', lines: ['Start a new one, or open a PowerPoint file', 'from Files, Mail or WhatsApp.'] },
    newFile: newDeck,
    rename: function (e, name) { return F.rename(e.id, name); },
    remove: function (e) { return F.remove(e.id); },
    duplicate: function (e) { return F.duplicate(e.id); },
    share: share,
    shareFailed: function (how) { return how === 'pdf' ? 'Could not make the PDF: ' : 'Could not make the .pptx file: '; },
    pdf: true,
    openFile: openDeckFile,
    addingMs: ADDING_MS,
    takes: function (name) { return /\.pptx$/i.test(String(name || '')); },
    refuse: ONLY,
    menu: ZQ.fileList.sheetMenu,
    settings: openSettings,
  });

  ZQ.slideList = { refresh: page.refresh, newDeck: page.newFile, openFiles: page.openFiles, openDeckFile: openDeckFile };
})();
