// Search of the documents list: the text of a document and the documents' rule for what matches. Loaded
// after the shared list search (../js/listsearch.js). Adds to window.ZQ:
//   docSearch.spaced(html)     the HTML without pictures, a space before every block's start and end and
//                              every line break
//   docSearch.docText(html)    the plain text of a document's HTML, normalised
//   docSearch.entry(rec)       {id, name, untitled, updated, text, lower} of a document record
//   docSearch.fromText(rec, text)  the same entry for a text already worked out
//   docSearch.match(entry, q)  how an entry matches a normalised lower-case query, or null
//   docSearch.filter(entries, query)  the matching entries in order, each {e, m}
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var S = ZQ.listSearch;

  // An img tag whatever its attributes hold (a quoted value may contain ">").
  var PICTURE = /<img\b(?:"[^"]*"|'[^']*'|[^'">])*>/gi;
  // Where a block or a line ends, and where one begins: a list inside a list item follows its words at once.
  var BLOCK_EDGE = /<\/?(?:p|li|td|th|h[1-6]|div|tr|table|ul|ol)\b[^>]*>/gi;
  var LINE_BREAK = /<br\b/gi;

  // Pictures go before parsing: their data addresses are most of a document's size and hold no words.
  // The spaces keep the words of neighbouring paragraphs and cells apart.
  function spaced(html) {
    return String(html == null ? '' : html).replace(PICTURE, '').replace(BLOCK_EDGE, ' $&').replace(LINE_BREAK, ' $&');
  }

  // Parsed in a document of its own, which has no window: nothing in the HTML runs or loads.
  function docText(html) {
    var body = new DOMParser().parseFromString(spaced(html), 'text/html').body;
    return S.normalise(body ? body.textContent : '');
  }

  function fromText(rec, text) {
    var named = rec.name != null && String(rec.name) !== '';
    return {
      id: rec.id,
      name: named ? String(rec.name) : 'Document',
      untitled: !named,
      updated: Number(rec.updated) || 0,
      text: text,
      lower: S.lower(text),
    };
  }

  function entry(rec) {
    return fromText(rec, docText(rec.html));
  }

  // A phrase match counts the query and opens the editor on it; words apart (two or more) only match,
  // with the snippet at the first word. The phrase, or else the words, are marked.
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
      name: S.mark(e.name, nameHasQuery ? [q] : words),
      snippet: at >= 0 ? S.snippet(e.text, at, length, phrase ? [q] : words) : '',
    };
  }

  function filter(entries, query) {
    return S.filter(entries, query, match);
  }

  ZQ.docSearch = { spaced: spaced, docText: docText, entry: entry, fromText: fromText, match: match, filter: filter };
})();
