// Presentation records: the deck records with their pictures, the kept original files, and what the list
// and the editor do with whole presentations (make, store, load, duplicate, rename, remove, export).
// Loaded after store.js, native.js, ui.js, slides.js and deckcheck.js (print.js for the PDF export).
// Adds to window.ZQ:
//   decks.get(id) → {deck, images} | null;  decks.put(id, deck, images);  decks.remove(id)
//   srcs.get(k) → the kept file's bytes | null;  srcs.put(k, bytes);  srcs.remove(k)   (kept as base64)
//   slideFiles.blankName(date)       "Presentation 3 Mar"
//   slideFiles.create(themeKey, wide) a deck with one title slide in that theme, stored → its list record
//   slideFiles.store(rec, deck, images)  the deck record, then the list record made from it → rec
//   slideFiles.load(id) → {rec, stored}  fails with NOT_FOUND;  found([listRecord, deckRecord]) the same for
//                                    records already read
//   slideFiles.duplicate(id) → the copy's list record;  rename(id, name);  remove(id)
//   slideFiles.dropSourceIfUnused(key)   the kept original goes once no list record uses it
//   slideFiles.listFileName(name), editorFileName(name)   the .pptx's name as the list and the editor give it
//   ui.exportDoc(rec, "share" | "save"), ui.exportPdf(rec)   a presentation out without opening it
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var S = window.ZQSlides;
  var CHUNK = 0x8000;
  var NOT_FOUND = 'This presentation was not found.';
  var NO_WRITER = 'PowerPoint files can’t be written here yet. Export it as a PDF instead.';
  var FORBIDDEN_RUN = /[\\/:*?"<>|]+/g;

  function toBase64(bytes) {
    var u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    var parts = [];
    for (var i = 0; i < u8.length; i += CHUNK) parts.push(String.fromCharCode.apply(null, u8.subarray(i, i + CHUNK)));
    return btoa(parts.join(''));
  }

  function fromBase64(b64) {
    var bin = atob(b64);
    var u8 = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) u8[i] = bin.charCodeAt(i);
    return u8;
  }

  ZQ.decks = {
    get: function (id) {
      return ZQ.db.get('decks', id).then(function (r) {
        if (!r) return null;
        return { deck: r.deck, images: r.images && typeof r.images === 'object' ? r.images : {} };
      });
    },
    put: function (id, deck, images) { return ZQ.db.put('decks', { k: id, deck: deck, images: images || {} }); },
    remove: function (id) { return ZQ.db.del('decks', id); },
  };

  ZQ.srcs = {
    get: function (k) {
      if (!k) return Promise.resolve(null);
      return ZQ.db.get('src', k).then(function (r) { return r && typeof r.b64 === 'string' ? fromBase64(r.b64) : null; });
    },
    put: function (k, bytes) { return ZQ.db.put('src', { k: k, b64: toBase64(bytes) }); },
    remove: function (k) { return ZQ.db.del('src', k); },
  };

  function blankName(date) {
    var d = date || new Date();
    var day;
    try {
      day = d.toLocaleDateString([], { day: 'numeric', month: 'short' });
    } catch (e) {
      day = d.getDate() + ' ' + ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][d.getMonth()];
    }
    return 'Presentation ' + day;
  }

  function dropSourceIfUnused(key) {
    if (!key) return Promise.resolve();
    return ZQ.db.all('docs').then(function (rows) {
      var used = rows.some(function (r) { return r && r.src === key; });
      return used ? null : ZQ.srcs.remove(key);
    }).catch(function () {});
  }

  // The list record follows the deck: name, slide count, size, searchable text and kept original.
  function store(rec, deck, images) {
    var before = rec.src || null;
    var fields = {
      name: deck.name, slides: deck.slides.length, w: deck.w, h: deck.h, text: S.deckText(deck), src: deck.source || null,
    };
    return ZQ.decks.put(rec.id, deck, images).then(function () {
      Object.assign(rec, fields);
      return ZQ.docs.save(rec);
    }).then(function () {
      // A deck detached from its file no longer needs the original.
      if (before && before !== fields.src) return dropSourceIfUnused(before);
      return null;
    }).then(function () { return rec; });
  }

  function create(themeKey, wide) {
    var deck = S.blankDeck(wide === false ? 720 : 960, 540, blankName());
    deck.theme = S.themeCopy(themeKey);
    var was = S.deck;
    S.deck = deck;
    try {
      deck.slides.push(S.newSlide('title'));
    } finally {
      S.deck = was;
    }
    return store({ id: ZQ.docs.uid() }, deck, {});
  }

  // [list record, deck record] as read → {rec, stored}, or NOT_FOUND when either is missing.
  function found(pair) {
    var stored = pair[1];
    if (!pair[0] || !stored) throw new Error(NOT_FOUND);
    return { rec: pair[0], stored: { deck: stored.deck, images: stored.images && typeof stored.images === 'object' ? stored.images : {} } };
  }

  function load(id) {
    return Promise.all([ZQ.docs.get(id), ZQ.db.get('decks', id)]).then(found);
  }

  // A copy made here is not the file it came from (opening that file again finds the original), but it
  // shares the kept original.
  function duplicate(id) {
    return load(id).then(function (got) {
      var copy = Object.assign({}, got.rec, { id: ZQ.docs.uid(), name: (got.rec.name || 'Presentation') + ' copy' });
      delete copy.created;
      delete copy.srcHash;
      delete copy.srcName;
      var deck = S.clone(got.stored.deck);
      deck.name = copy.name;
      return ZQ.decks.put(copy.id, deck, got.stored.images).then(function () { return ZQ.docs.save(copy); });
    });
  }

  function rename(id, name) {
    return load(id).then(function (got) {
      got.stored.deck.name = name;
      got.rec.name = name;
      return ZQ.decks.put(id, got.stored.deck, got.stored.images).then(function () { return ZQ.docs.save(got.rec); });
    });
  }

  function remove(id) {
    return ZQ.docs.get(id).then(function (rec) {
      var key = rec && rec.src;
      return Promise.all([ZQ.docs.remove(id), ZQ.decks.remove(id), ZQ.db.del('kv', 'draft:' + id)]).then(function () {
        return dropSourceIfUnused(key);
      });
    });
  }

  function listFileName(name) {
    return ZQ.native.fileName(name, 'pptx', 'Presentation');
  }

  // The editor puts one space for each run of characters no file system takes.
  function editorFileName(name) {
    var base = String(name == null ? '' : name).replace(FORBIDDEN_RUN, ' ').trim();
    return (base || 'Presentation') + '.pptx';
  }

  // The engine is pointed at a stored deck, with its pictures, before anything is built from it.
  function openStored(rec) {
    return load(rec.id).then(function (got) {
      var read = S.readDeck(got.stored);
      read.deck.name = got.rec.name || read.deck.name;
      Object.assign(S.images, read.images);
      S.deck = read.deck;
      return read.deck;
    });
  }

  function exportDoc(rec, how) {
    return openStored(rec).then(function (deck) {
      if (typeof S.buildDeckBlob !== 'function') throw new Error(NO_WRITER);
      return Promise.resolve(S.buildDeckBlob()).then(function (blob) {
        var name = listFileName(deck.name);
        if (how === 'share') return ZQ.native.shareFile(blob, name, deck.name);
        return ZQ.native.saveFile(blob, name).then(function (msg) {
          if (msg) ZQ.toast(msg, 3500);
          return msg;
        });
      });
    });
  }

  function exportPdf(rec) {
    return openStored(rec).then(function () { return S.exportPdf(); });
  }

  ZQ.slideFiles = {
    NOT_FOUND: NOT_FOUND,
    NO_WRITER: NO_WRITER,
    blankName: blankName,
    create: create,
    store: store,
    load: load,
    found: found,
    duplicate: duplicate,
    rename: rename,
    remove: remove,
    dropSourceIfUnused: dropSourceIfUnused,
    listFileName: listFileName,
    editorFileName: editorFileName,
  };
  ZQ.ui = ZQ.ui || {};
  ZQ.ui.exportDoc = exportDoc;
  ZQ.ui.exportPdf = exportPdf;
})();
