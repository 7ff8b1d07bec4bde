// The editor's records are asked for as soon as the store can, so the store reads them while the rest of
// the page's scripts load: a long deck's first slide then waits for little more than a short one's.
// Loaded on the editor page right after store.js. Adds to window.ZQ:
//   slideOpening {id, records, autosave, draft}   the presentation id of the address, and promises of
//   [list record, deck record], the autosave setting (false when unreadable) and its recovery draft (or null)
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var id = new URLSearchParams(location.search).get('id') || '';

  function setting(k, d) {
    return ZQ.kv.get(k, d).catch(function () { return d; });
  }

  var records = Promise.all([ZQ.docs.get(id), ZQ.db.get('decks', id)]);
  // The page takes the answer, or the failure, once its scripts have loaded.
  records.catch(function () {});
  ZQ.slideOpening = { id: id, records: records, autosave: setting('autosave', false), draft: setting('draft:' + id, null) };
})();
