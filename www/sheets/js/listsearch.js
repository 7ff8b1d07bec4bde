// Search of the spreadsheets list: its rule for what matches, over list entries, no page access. Loaded
// after the shared list search (../js/listsearch.js). Adds to window.ZQ:
//   sheetSearch.normalise(s)        runs of white space, no-break and zero-width spaces become one space
//   sheetSearch.lower(s)            lower case that keeps every character in place
//   sheetSearch.entry(rec)          {id, name, updated, sheets, text, lower} of a list record
//   sheetSearch.match(entry, q)     how an entry matches a normalised lower-case query, or null
//   sheetSearch.filter(entries, query)  the matching entries in order, each {e, m}
//   sheetSearch.mark(text, words)   escaped text with every word marked, longest first
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var S = ZQ.listSearch;
  var MAX_COUNT = 999;

  function entry(rec) {
    var text = S.normalise(rec.text);
    return {
      id: rec.id,
      name: rec.name ? String(rec.name) : 'Spreadsheet',
      updated: Number(rec.updated) || 0,
      sheets: Number(rec.sheets) || 0,
      text: text,
      lower: S.lower(text),
    };
  }

  // A whole-query match counts the query; words apart count every word, and the snippet starts at the
  // word found first. Every word is marked either way.
  function match(e, q) {
    var words = q.split(' ').filter(Boolean);
    if (!words.length) return null;
    var name = S.lower(S.normalise(e.name));
    var byName = name.indexOf(q) >= 0 || S.containsAll(name, words);
    var phrase = e.lower.indexOf(q) >= 0;
    var occurrences = 0;
    var at = -1;
    var length = 0;
    if (phrase) {
      occurrences = S.count(e.lower, q);
      at = e.lower.indexOf(q);
      length = q.length;
    } else if (S.containsAll(e.lower, words)) {
      words.forEach(function (w) {
        occurrences += S.count(e.lower, w);
        var i = e.lower.indexOf(w);
        if (at < 0 || i < at) {
          at = i;
          length = w.length;
        }
      });
      occurrences = Math.min(occurrences, MAX_COUNT);
    }
    if (!byName && at < 0) return null;
    return {
      byName: byName,
      phrase: phrase,
      count: occurrences,
      name: S.mark(e.name, words),
      snippet: at >= 0 ? S.snippet(e.text, at, length, words) : '',
    };
  }

  function filter(entries, query) {
    return S.filter(entries, query, match);
  }

  ZQ.sheetSearch = { normalise: S.normalise, lower: S.lower, entry: entry, match: match, filter: filter, mark: S.mark };
})();
