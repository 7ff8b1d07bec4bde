// Search of the PDFs list: list entries of PDF records and the rule for what matches, no page access.
// Loaded after the shared list search (../js/listsearch.js). Adds to window.ZQ:
//   pdfSearch.entry(rec)        {id, name, untitled, updated, pages, marks, text, lower} of a list record
//   pdfSearch.match(entry, q)   how an entry matches a normalised lower-case query, or null:
//                               {byName, phrase, count, inText, nameHasQuery, name, snippet}
//   pdfSearch.filter(entries, query)  the matching entries in order, each {e, m}
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var S = ZQ.listSearch;

  function entry(rec) {
    var text = S.normalise(rec.text);
    var named = rec.name != null && String(rec.name) !== '';
    return {
      id: rec.id,
      name: named ? String(rec.name) : 'PDF',
      untitled: !named,
      updated: Number(rec.updated) || 0,
      pages: Number(rec.pages) || 0,
      marks: Number(rec.marks) || 0,
      text: text,
      lower: S.lower(text),
    };
  }

  // Matches are counted for a phrase only; words apart (two or more) match, with the snippet at the first.
  function match(e, q) {
    var words = q.split(' ').filter(Boolean);
    if (!words.length) return null;
    var name = S.lower(S.normalise(e.name));
    var nameHasQuery = name.indexOf(q) >= 0;
    var byName = nameHasQuery || S.containsAll(name, words);
    var at = e.lower.indexOf(q);
    var phrase = at >= 0;
    var length = q.length;
    if (!phrase && words.length >= 2 && S.containsAll(e.lower, words)) {
      at = e.lower.indexOf(words[0]);
      length = words[0].length;
    }
    if (!byName && at < 0) return null;
    return {
      byName: byName,
      phrase: phrase,
      count: phrase ? S.count(e.lower, q) : 0,
      inText: at >= 0,
      nameHasQuery: nameHasQuery,
      name: S.mark(e.name, nameHasQuery ? [q] : words),
      snippet: at >= 0 ? S.snippet(e.text, at, length, phrase ? [q] : words) : '',
    };
  }

  function filter(entries, query) {
    return S.filter(entries, query, match);
  }

  ZQ.pdfSearch = { entry: entry, match: match, filter: filter };
})();
