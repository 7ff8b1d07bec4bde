// What the editors' list pages share for searching names and text: pure functions over list entries, no
// page access. Each list brings its own rule for what matches (its `match`). Loaded after store.js (uses
// ZQ.esc). Adds to window.ZQ:
//   listSearch.normalise(s)       runs of white space, no-break and zero-width spaces become one space
//   listSearch.lower(s)           lower case that keeps every character in place
//   listSearch.count(hay, needle) occurrences, each search going on after the previous one, at most 999
//   listSearch.containsAll(hay, words)
//   listSearch.mark(text, terms)  escaped text with every term marked, longest first, ignoring case
//   listSearch.snippet(text, at, length, terms)  the marked text around a match, cut to whole words
//   listSearch.filter(entries, query, match)  the entries that match(entry, q) in list order, each {e, m}
//   listSearch.phraseOrWords(entry, q)  a match rule over {name, text, lower}: the query as a phrase, or
//                                 all its words apart (two or more), counted; the phrase, else the words marked
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var BEFORE = 32;
  var AFTER = 220;
  var MAX_COUNT = 999;

  function normalise(s) {
    return String(s == null ? '' : s).replace(/[\s\u00a0\u200b\u200c\u200d\ufeff]+/g, ' ').trim();
  }

  // Positions found in the lower-case text are positions in the text itself: characters that grow when
  // lower-cased (such as "İ") are kept as they are.
  function lower(text) {
    var l = text.toLowerCase();
    if (l.length === text.length) return l;
    return text.replace(/[\s\S]/g, function (c) {
      var x = c.toLowerCase();
      return x.length === 1 ? x : c;
    });
  }

  function count(hay, needle) {
    var n = 0;
    for (var i = hay.indexOf(needle); i >= 0 && n < MAX_COUNT; i = hay.indexOf(needle, i + needle.length)) n++;
    return n;
  }

  function containsAll(hay, words) {
    return words.every(function (w) { return hay.indexOf(w) >= 0; });
  }

  function regexText(s) {
    return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  }

  function mark(text, terms) {
    var found = (terms || []).filter(Boolean).sort(function (a, b) { return b.length - a.length; });
    if (!found.length) return ZQ.esc(text);
    var pattern = new RegExp('(' + found.map(regexText).join('|') + ')', 'gi');
    return String(text).split(pattern).map(function (piece, i) {
      return i % 2 ? '<mark>' + ZQ.esc(piece) + '</mark>' : ZQ.esc(piece);
    }).join('');
  }

  // From 32 characters before the match, moved on to a word start, to 220 after it, cut back to a word end.
  function snippet(text, at, length, terms) {
    var start = Math.max(0, at - BEFORE);
    var end = Math.min(text.length, at + length + AFTER);
    if (start > 0) {
      var space = text.indexOf(' ', start - 1);
      if (space >= 0 && space < at) start = space + 1;
    }
    if (end < text.length && text.charAt(end) !== ' ') {
      var last = text.lastIndexOf(' ', end);
      if (last >= at + length) end = last;
    }
    return (start > 0 ? '… ' : '') + mark(text.slice(start, end), terms) + (end < text.length ? ' …' : '');
  }

  // Name matches first, then whole-query matches, then more occurrences, then the most recently changed.
  function order(a, b) {
    return (b.m.byName - a.m.byName) || (b.m.phrase - a.m.phrase) || (b.m.count - a.m.count) ||
      (b.e.updated - a.e.updated);
  }

  function filter(entries, query, match) {
    var q = lower(normalise(query));
    var rows = [];
    entries.forEach(function (e) {
      var m = match(e, q);
      if (m) rows.push({ e: e, m: m });
    });
    return rows.sort(order);
  }

  function phraseOrWords(e, q) {
    var words = q.split(' ').filter(Boolean);
    if (!words.length) return null;
    var name = lower(normalise(e.name));
    var nameHasQuery = name.indexOf(q) >= 0;
    var byName = nameHasQuery || containsAll(name, words);
    var at = e.lower.indexOf(q);
    var phrase = at >= 0;
    var length = q.length;
    var occurrences = phrase ? count(e.lower, q) : 0;
    if (!phrase && words.length > 1 && containsAll(e.lower, words)) {
      words.forEach(function (w) {
        occurrences += count(e.lower, w);
        var i = e.lower.indexOf(w);
        if (at < 0 || i < at) {
          at = i;
          length = w.length;
        }
      });
    }
    if (!byName && at < 0) return null;
    var terms = phrase ? [q] : words;
    return {
      byName: byName,
      phrase: phrase,
      count: occurrences,
      name: mark(e.name, nameHasQuery ? [q] : words),
      snippet: at >= 0 ? snippet(e.text, at, length, terms) : '',
    };
  }

  ZQ.listSearch = {
    phraseOrWords: phraseOrWords,
    normalise: normalise,
    lower: lower,
    count: count,
    containsAll: containsAll,
    mark: mark,
    snippet: snippet,
    filter: filter,
  };
})();
