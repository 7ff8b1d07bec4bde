// Search over the home page's list entries: pure functions, no page access. Adds to window.ZQ:
//   search.normalise(s)       runs of white space, no-break and zero-width spaces become one space
//   search.docText(html)      the plain text of a document's HTML
//   search.entry(app, rec)    the list entry {app, id, name, updated, text, lower, info} of a record
//   search.match(entry, q)    how an entry matches a lower-case search text, or null
//   search.mark(text, terms)  escaped text with every found term wrapped in <mark>
//   search.order(a, b)        sort order of matched rows
//   search.filter(entries, query)  the matching rows of a query, in order, each {e, m}
//   search.lower(s)           lower case, character for character;  search.capitalised(app)  "Document"
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var esc = ZQ.esc;
  var BEFORE = 32;
  var AFTER = 200;
  var MAX_COUNT = 999;

  function normalise(s) {
    return String(s == null ? '' : s).replace(/[\s\u00a0\u200b]+/g, ' ').trim();
  }

  var ENTITIES = { '&nbsp;': ' ', '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };

  // Block tags, opening and closing, part words; other tags are dropped.
  function docText(html) {
    return normalise(String(html == null ? '' : html)
      .replace(/<\/?(?:p|div|li|td|th|tr|br|h[1-6])(?:[\s/][^>]*)?>/gi, ' ')
      .replace(/<[^>]*>/g, '')
      .replace(/&(?:nbsp|amp|lt|gt|quot|#39);/g, function (e) { return ENTITIES[e]; }));
  }

  // Lower case that keeps every character in place, so positions found in it are positions in the text
  // (a few characters, such as "İ", grow when lower-cased and are kept as they are).
  function lowerInPlace(text) {
    var lower = text.toLowerCase();
    if (lower.length === text.length) return lower;
    return text.replace(/[\s\S]/g, function (c) {
      var l = c.toLowerCase();
      return l.length === 1 ? l : c;
    });
  }

  function plural(n, one, many) {
    return n === 1 ? '1 ' + one : n + ' ' + many;
  }

  function capitalised(app) {
    return app.upper ? app.one : app.one.charAt(0).toUpperCase() + app.one.slice(1);
  }

  function infoOf(app, rec) {
    var n;
    switch (app.key) {
      case 'sheets':
        n = Number(rec.sheets) || 0;
        return n ? plural(n, 'sheet', 'sheets') : '';
      case 'slides':
        n = Number(rec.slides) || 0;
        return n ? plural(n, 'slide', 'slides') : '';
      case 'pdf':
        n = Number(rec.pages) || 0;
        return n ? plural(n, 'page', 'pages') : '';
      case 'universal':
        n = Number(rec.count) || 0;
        return n ? plural(n, 'block', 'blocks') : 'Empty page';
      default:
        return '';
    }
  }

  function entry(app, rec) {
    var text = app.key === 'doc' ? docText(rec.html) : normalise(rec.text);
    return {
      app: app.key,
      id: rec.id,
      name: rec.name ? String(rec.name) : capitalised(app),
      updated: Number(rec.updated) || 0,
      text: text,
      lower: lowerInPlace(text),
      info: infoOf(app, rec),
    };
  }

  function regexText(s) {
    return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  }

  function mark(text, terms) {
    var found = (terms || []).filter(Boolean).sort(function (a, b) { return b.length - a.length; });
    if (!found.length) return esc(text);
    var pattern = new RegExp('(' + found.map(regexText).join('|') + ')', 'gi');
    return String(text).split(pattern).map(function (piece, i) {
      return i % 2 ? '<mark>' + esc(piece) + '</mark>' : esc(piece);
    }).join('');
  }

  function containsAll(text, words) {
    return words.every(function (w) { return text.indexOf(w) >= 0; });
  }

  // The part of the text around a place, cut to whole words, with the terms marked.
  function snippet(text, at, length, terms) {
    var start = Math.max(0, at - BEFORE);
    var end = Math.min(text.length, at + length + AFTER);
    if (start > 0) {
      var space = text.indexOf(' ', start);
      if (space >= 0 && space < at) start = space + 1;
    }
    if (end < text.length) {
      var last = text.lastIndexOf(' ', end);
      if (last >= at + length) end = last;
    }
    return (start > 0 ? '… ' : '') + mark(text.slice(start, end), terms) + (end < text.length ? ' …' : '');
  }

  // q is the normalised, lower-case search text.
  function match(e, q) {
    var words = q.split(' ').filter(Boolean);
    var name = lowerInPlace(normalise(e.name));
    var byName = name.indexOf(q) >= 0 || containsAll(name, words);
    var at = e.lower.indexOf(q);
    var phrase = at >= 0;
    var count = 0;
    var length = q.length;
    if (phrase) {
      for (var i = at; i >= 0 && count < MAX_COUNT; i = e.lower.indexOf(q, i + q.length)) count++;
    } else if (words.length >= 2 && containsAll(e.lower, words)) {
      at = e.lower.indexOf(words[0]);
      length = words[0].length;
    }
    if (!byName && at < 0) return null;
    var terms = phrase ? [q] : words;
    return {
      byName: byName,
      phrase: phrase,
      count: count,
      name: mark(e.name, name.indexOf(q) >= 0 ? [q] : words),
      snippet: at >= 0 ? snippet(e.text, at, length, terms) : '',
    };
  }

  function order(a, b) {
    return (b.m.byName - a.m.byName) || (b.m.phrase - a.m.phrase) || (b.m.count - a.m.count) ||
      (b.e.updated - a.e.updated);
  }

  function filter(entries, query) {
    var q = lowerInPlace(normalise(query));
    var rows = [];
    entries.forEach(function (e) {
      var m = match(e, q);
      if (m) rows.push({ e: e, m: m });
    });
    return rows.sort(order);
  }

  ZQ.search = {
    normalise: normalise,
    docText: docText,
    entry: entry,
    match: match,
    mark: mark,
    order: order,
    filter: filter,
    capitalised: capitalised,
    lower: lowerInPlace,
  };
})();
