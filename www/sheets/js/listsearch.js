// Search of the spreadsheets list: pure functions over list entries, no page access. Adds to window.ZQ:
//   sheetSearch.normalise(s)        runs of white space, no-break and zero-width spaces become one space
//   sheetSearch.lower(s)            lower case that keeps every character in place
//   sheetSearch.entry(rec)          {id, name, updated, sheets, text, lower} of a list record
//   sheetSearch.match(entry, q)     how an entry matches a normalised lower-case query, or null
//   sheetSearch.filter(entries, query)  the matching entries in order, each {e, m}
//   sheetSearch.mark(text, words)   escaped text with every word marked, longest first
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var BEFORE = 32;
  var AFTER = 220;
  var MAX_COUNT = 999;

  function esc(s) {
    return ZQ.esc(s);
  }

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

  function entry(rec) {
    var text = normalise(rec.text);
    return {
      id: rec.id,
      name: rec.name ? String(rec.name) : 'Spreadsheet',
      updated: Number(rec.updated) || 0,
      sheets: Number(rec.sheets) || 0,
      text: text,
      lower: lower(text),
    };
  }

  function count(hay, needle, limit) {
    var n = 0;
    for (var i = hay.indexOf(needle); i >= 0 && n < limit; i = hay.indexOf(needle, i + needle.length)) n++;
    return n;
  }

  function regexText(s) {
    return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  }

  function mark(text, words) {
    var found = (words || []).filter(Boolean).sort(function (a, b) { return b.length - a.length; });
    if (!found.length) return esc(text);
    var pattern = new RegExp('(' + found.map(regexText).join('|') + ')', 'gi');
    return String(text).split(pattern).map(function (piece, i) {
      return i % 2 ? '<mark>' + esc(piece) + '</mark>' : esc(piece);
    }).join('');
  }

  // From 32 characters before the match, moved on to a word start, to 220 after it, cut back to a word end.
  function snippet(text, at, length, words) {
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
    return (start > 0 ? '… ' : '') + mark(text.slice(start, end), words) + (end < text.length ? ' …' : '');
  }

  function containsAll(hay, words) {
    return words.every(function (w) { return hay.indexOf(w) >= 0; });
  }

  function match(e, q) {
    var words = q.split(' ').filter(Boolean);
    if (!words.length) return null;
    var name = lower(normalise(e.name));
    var byName = name.indexOf(q) >= 0 || containsAll(name, words);
    var phrase = e.lower.indexOf(q) >= 0;
    var occurrences = 0;
    var at = -1;
    var length = 0;
    if (phrase) {
      occurrences = count(e.lower, q, MAX_COUNT);
      at = e.lower.indexOf(q);
      length = q.length;
    } else if (containsAll(e.lower, words)) {
      words.forEach(function (w) {
        occurrences += count(e.lower, w, MAX_COUNT);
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
      name: mark(e.name, words),
      snippet: at >= 0 ? snippet(e.text, at, length, words) : '',
    };
  }

  function order(a, b) {
    return (b.m.byName - a.m.byName) || (b.m.phrase - a.m.phrase) || (b.m.count - a.m.count) ||
      (b.e.updated - a.e.updated);
  }

  function filter(entries, query) {
    var q = lower(normalise(query));
    var rows = [];
    entries.forEach(function (e) {
      var m = match(e, q);
      if (m) rows.push({ e: e, m: m });
    });
    return rows.sort(order);
  }

  ZQ.sheetSearch = { normalise: normalise, lower: lower, entry: entry, match: match, filter: filter, mark: mark };
})();
