// PDFs as records: making one from new originals, reading one whole, duplicating, renaming and deleting
// it, with its edit record and the originals no other PDF uses. Loaded after store.js, pdfstore.js and
// the PDF engine. Adds to window.ZQ:
//   pdfDocs.make(sources, name, replace, extra) → the list record; sources [{key, name, n}], replace the
//                      list record whose id and name are kept (its old originals pruned), extra more fields
//   pdfDocs.pageEntries(sources) → page entries, each with its own id
//   pdfDocs.load(id) → {rec, edits} (either missing: NOT_FOUND)
//   pdfDocs.duplicate(id) → the copy's list record;  rename(id, name);  remove(id)
//   pdfDocs.searchText(keys, pages) → the text kept for searching the list ("" for long PDFs, " " for none)
//   pdfDocs.dated(prefix, date)  "Merged 14 Dec"
//   pdfDocs.NOT_FOUND
(function () {
  'use strict';
  var ZQ = window.ZQ;

  var NOT_FOUND = 'This PDF was not found.';
  var TEXT_NOW_PAGES = 30;
  var TEXT_CHARS = 120000;
  var MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

  function dated(prefix, date) {
    var d = date || new Date();
    var day;
    try {
      day = d.toLocaleDateString([], { day: 'numeric', month: 'short' });
    } catch (e) {
      day = d.getDate() + ' ' + MONTHS[d.getMonth()];
    }
    return prefix + ' ' + day;
  }

  // One stem per PDF and the page's place after it: ids made in the same millisecond never meet.
  function pageEntries(sources) {
    var stem = ZQ.uid('p');
    var pages = [];
    sources.forEach(function (src) {
      for (var i = 0; i < src.n; i++) pages.push({ u: stem + '_' + pages.length.toString(36), s: src.key, i: i, r: 0 });
    });
    return pages;
  }

  // Read now for short PDFs only; the editor reads a long one's text once its pages show.
  function searchText(keys, pages) {
    if (pages > TEXT_NOW_PAGES) return Promise.resolve('');
    return ZQ.pdf.plainText(keys, TEXT_CHARS).then(function (text) {
      return text.trim() ? text : ' ';
    }, function () { return ''; });
  }

  function make(sources, name, replace, extra) {
    var pages = pageEntries(sources);
    var keys = sources.map(function (s) { return s.key; });
    var srcs = {};
    sources.forEach(function (s) { srcs[s.key] = { name: s.name, n: s.n }; });
    var id = replace ? replace.id : ZQ.docs.uid();
    var edits = { pages: pages, ann: {}, forms: {}, imgs: {}, srcs: srcs };
    return ZQ.edits.put(id, edits).then(function () {
      return searchText(keys, pages.length);
    }).then(function (text) {
      var rec = Object.assign({}, replace || {}, {
        id: id,
        name: (replace && replace.name) || name || (sources[0] && sources[0].name) || 'PDF',
        pages: pages.length,
        marks: 0,
        text: text,
        srcs: keys,
      }, extra || {});
      return ZQ.docs.save(rec);
    }).then(function (rec) {
      if (!replace) return rec;
      var old = (replace.srcs || []).filter(function (k) { return keys.indexOf(k) < 0; });
      old.forEach(function (k) { ZQ.pdf.forget(k); });
      return ZQ.srcs.prune(old).then(function () { return rec; });
    });
  }

  function load(id) {
    return Promise.all([ZQ.docs.get(id), ZQ.edits.get(id)]).then(function (got) {
      if (!got[0] || !got[1]) throw new Error(NOT_FOUND);
      return { rec: got[0], edits: got[1] };
    });
  }

  // A copy made here is not the file it came from: opening that file again finds the original record.
  function duplicate(id) {
    return load(id).then(function (both) {
      var copyId = ZQ.docs.uid();
      var copy = Object.assign({}, both.rec, { id: copyId, name: (both.rec.name || 'PDF') + ' copy' });
      delete copy.created;
      delete copy.srcHash;
      delete copy.srcName;
      return ZQ.edits.put(copyId, JSON.parse(JSON.stringify(both.edits))).then(function () { return ZQ.docs.save(copy); });
    });
  }

  function rename(id, name) {
    return ZQ.docs.get(id).then(function (rec) {
      if (!rec) throw new Error(NOT_FOUND);
      rec.name = name;
      return ZQ.docs.save(rec);
    });
  }

  // The recovery copy the editor may have left goes with the PDF.
  function remove(id) {
    return ZQ.docs.get(id).then(function (rec) {
      var keys = (rec && rec.srcs) || [];
      return ZQ.edits.remove(id).then(function () {
        return ZQ.docs.remove(id);
      }).then(function () {
        return ZQ.db.del('kv', 'draft:pdf:' + id).catch(function () {});
      }).then(function () {
        keys.forEach(function (k) { ZQ.pdf.forget(k); });
        return ZQ.srcs.prune(keys);
      });
    });
  }

  ZQ.pdfDocs = {
    make: make,
    pageEntries: pageEntries,
    load: load,
    duplicate: duplicate,
    rename: rename,
    remove: remove,
    searchText: searchText,
    dated: dated,
    NOT_FOUND: NOT_FOUND,
  };
})();
