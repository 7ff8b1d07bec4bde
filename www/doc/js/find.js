// Find and replace in the document: the find bar, every match highlighted, Find next, Replace (through
// the engine, so Undo takes it back) and Replace all (straight on the text, for speed). The text is
// searched as one string made of the document's text nodes, so a phrase is found across bold or coloured
// parts, but never across two paragraphs. Loaded after blocks.js. Adds to ZQ.docEd:
//   textIndex(ed) → {text, nodes, starts, at}   the searchable text and where each text node starts in it
//   findPattern(text, matchCase, wholeWord) → a global RegExp, or null for an empty search
//   finding(env) → {open(), close(), isOpen(), openOn(words)}   env {ed, sel, changed}
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;
  var HIGHLIGHT = 'zq-find';
  var CURRENT = 'zq-find-current';
  var MAX_RANGES = 3000;
  var RETYPE_MS = 150;
  var SEED_MAX = 80;
  var BLOCK = /^(p|li|td|th|h[1-6]|blockquote|pre|div)$/;
  var WORD_CHAR = /[\p{L}\p{N}_]/u;

  var $ = function (id) { return document.getElementById(id); };

  function blockAround(node, ed) {
    for (var n = node.parentNode; n && n !== ed; n = n.parentNode) if (BLOCK.test(n.localName)) return n;
    return ed;
  }

  // Text inside picture blocks (captions) is left out.
  function textIndex(ed) {
    var walker = document.createTreeWalker(ed, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode: function (n) {
        if (n.nodeType === 1) return n.classList.contains('keep') ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_SKIP;
        return NodeFilter.FILTER_ACCEPT;
      },
    });
    var nodes = [];
    var starts = [];
    var parts = [];
    var pos = 0;
    var lastBlock = null;
    while (walker.nextNode()) {
      var t = walker.currentNode;
      var block = blockAround(t, ed);
      if (nodes.length && block !== lastBlock) {
        parts.push('\n');
        pos++;
      }
      nodes.push(t);
      starts.push(pos);
      parts.push(t.data);
      pos += t.data.length;
      lastBlock = block;
    }
    var order = new Map();
    nodes.forEach(function (n, i) { order.set(n, i); });
    // A start position belongs to the last node starting at or before it, an end position to the last
    // node starting before it.
    function at(pos, isEnd) {
      var lo = 0;
      var hi = starts.length - 1;
      var found = -1;
      while (lo <= hi) {
        var mid = (lo + hi) >> 1;
        if (isEnd ? starts[mid] < pos : starts[mid] <= pos) {
          found = mid;
          lo = mid + 1;
        } else {
          hi = mid - 1;
        }
      }
      if (found < 0) found = 0;
      var node = nodes[found];
      return { i: found, node: node, offset: Math.max(0, Math.min(node ? node.length : 0, pos - starts[found])) };
    }
    return { text: parts.join(''), nodes: nodes, starts: starts, order: order, at: at };
  }

  function findPattern(text, matchCase, wholeWord) {
    if (!text) return null;
    var source = text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
    if (wholeWord) {
      if (WORD_CHAR.test(text.charAt(0))) source = '(?<![\\p{L}\\p{N}_])' + source;
      if (WORD_CHAR.test(text.charAt(text.length - 1))) source += '(?![\\p{L}\\p{N}_])';
    }
    return new RegExp(source, matchCase ? 'gu' : 'giu');
  }

  // The next non-empty match at or after re.lastIndex.
  function nextMatch(re, text) {
    var m;
    while ((m = re.exec(text))) {
      if (m[0].length) return m;
      re.lastIndex++;
    }
    return null;
  }

  function rangeOf(index, from, to) {
    var a = index.at(from, false);
    var b = index.at(to, true);
    var r = document.createRange();
    r.setStart(a.node, a.offset);
    r.setEnd(b.node, b.offset);
    return r;
  }

  function finding(env) {
    var ed = env.ed;
    var sel = env.sel;
    var bar = $('find');
    var box = $('fFind');
    var rep = $('fRep');
    var caseBox = $('fCase');
    var wordBox = $('fWord');
    var note = $('fNote');
    var canHighlight = typeof window.Highlight === 'function' && window.CSS && CSS.highlights;
    var last = null;
    var retype = 0;
    var watcher = new MutationObserver(function () { later(); });

    function pattern() {
      return findPattern(box.value, caseBox.checked, wordBox.checked);
    }

    function isOpen() {
      return !bar.hidden;
    }

    function say(text) {
      note.textContent = text;
    }

    function unhighlight() {
      if (!canHighlight) return;
      CSS.highlights.delete(HIGHLIGHT);
      CSS.highlights.delete(CURRENT);
    }

    function highlight() {
      clearTimeout(retype);
      if (canHighlight) CSS.highlights.delete(HIGHLIGHT);
      var re = pattern();
      if (!re) {
        say('');
        return 0;
      }
      var index = textIndex(ed);
      var ranges = [];
      var count = 0;
      var m;
      while ((m = nextMatch(re, index.text))) {
        count++;
        if (ranges.length < MAX_RANGES) ranges.push(rangeOf(index, m.index, m.index + m[0].length));
      }
      if (canHighlight && ranges.length) {
        var marks = new window.Highlight();
        ranges.forEach(function (r) { marks.add(r); });
        CSS.highlights.set(HIGHLIGHT, marks);
      }
      say(count === 1 ? '1 match' : count ? count + ' matches' : 'Not found');
      return count;
    }

    function later() {
      clearTimeout(retype);
      retype = setTimeout(highlight, RETYPE_MS);
    }

    // The match is selected in the text and marked as the current one, which still shows while the
    // search or replace box keeps the focus (for the next Enter).
    function show(range) {
      var back = document.activeElement;
      sel.select(range);
      if (canHighlight) CSS.highlights.set(CURRENT, new window.Highlight(range));
      var node = range.startContainer;
      var el = node.nodeType === 3 ? node.parentNode : node;
      if (el.scrollIntoView) el.scrollIntoView({ block: 'center', inline: 'nearest' });
      if (back && bar.contains(back)) back.focus({ preventScroll: true });
    }

    function findNext() {
      var re = pattern();
      if (!re) return false;
      var index = textIndex(ed);
      var from = 0;
      var r = sel.last();
      if (r && r.endContainer.nodeType === 3 && index.order.has(r.endContainer)) {
        from = index.starts[index.order.get(r.endContainer)] + r.endOffset;
      }
      re.lastIndex = from;
      var m = nextMatch(re, index.text);
      if (!m) {
        re.lastIndex = 0;
        m = nextMatch(re, index.text);
      }
      if (!m) {
        say('Not found');
        return false;
      }
      var range = rangeOf(index, m.index, m.index + m[0].length);
      last = range;
      show(range);
      return true;
    }

    function matchesExactly(re, text) {
      return new RegExp('^(?:' + re.source + ')$', re.flags.replace('g', '')).test(text);
    }

    function replaceOne() {
      var re = pattern();
      if (!re) return;
      var target = null;
      if (last && ed.contains(last.startContainer) && matchesExactly(re, last.toString())) {
        target = last;
      } else {
        var r = sel.last();
        if (r && !r.collapsed && matchesExactly(re, r.toString())) target = r;
      }
      last = null;
      if (target) {
        var back = document.activeElement;
        ed.focus({ preventScroll: true });
        sel.select(target.cloneRange());
        if (rep.value) document.execCommand('insertText', false, rep.value);
        else document.execCommand('delete', false, null);
        D.blocks.tidy(ed, sel);
        env.changed();
        if (back && bar.contains(back)) back.focus({ preventScroll: true });
      }
      findNext();
    }

    // Straight on the text nodes: matches are replaced from the last one back, so the positions of the
    // earlier ones in the same node still hold.
    function replaceAll() {
      var re = pattern();
      if (!re) return;
      var index = textIndex(ed);
      var byNode = new Map();
      var count = 0;
      var m;
      while ((m = nextMatch(re, index.text))) {
        var a = index.at(m.index, false);
        var b = index.at(m.index + m[0].length, true);
        if (a.i !== b.i) continue;
        if (!byNode.has(a.node)) byNode.set(a.node, []);
        byNode.get(a.node).push([a.offset, b.offset]);
        count++;
      }
      var text = rep.value;
      byNode.forEach(function (spans, node) {
        var data = node.data;
        for (var i = spans.length - 1; i >= 0; i--) data = data.slice(0, spans[i][0]) + text + data.slice(spans[i][1]);
        node.data = data;
      });
      watcher.takeRecords();
      clearTimeout(retype);
      last = null;
      unhighlight();
      say(count ? 'Replaced ' + count : 'Not found');
      if (count) env.changed();
    }

    function open(seed) {
      // The caret the search starts from is noted now: the selection's own change event may still be queued.
      sel.remember();
      if (typeof seed === 'string') {
        box.value = seed;
      } else {
        var r = sel.range();
        var picked = r ? r.toString() : '';
        if (picked.trim() && picked.length < SEED_MAX) box.value = picked;
      }
      bar.hidden = false;
      watcher.observe(ed, { childList: true, characterData: true, subtree: true });
      box.focus();
      box.select();
      return highlight();
    }

    function close() {
      if (!isOpen()) return;
      bar.hidden = true;
      watcher.disconnect();
      clearTimeout(retype);
      last = null;
      say('');
      unhighlight();
      sel.restore();
    }

    // Opened from a search of the documents list: the words, all matches shown, the first one selected.
    function openOn(words) {
      if (!open(String(words == null ? '' : words))) return;
      var re = pattern();
      var index = textIndex(ed);
      var m = nextMatch(re, index.text);
      if (m) {
        last = rangeOf(index, m.index, m.index + m[0].length);
        show(last);
      }
    }

    box.addEventListener('input', later);
    [caseBox, wordBox].forEach(function (b) { b.addEventListener('change', highlight); });
    box.addEventListener('keydown', function (e) {
      if (e.key === 'Enter' && !e.isComposing) {
        e.preventDefault();
        findNext();
      }
    });
    rep.addEventListener('keydown', function (e) {
      if (e.key === 'Enter' && !e.isComposing) {
        e.preventDefault();
        replaceOne();
      }
    });
    $('fNext').addEventListener('click', findNext);
    $('fOne').addEventListener('click', replaceOne);
    $('fAll').addEventListener('click', replaceAll);
    $('fClose').addEventListener('click', close);
    // The bar's buttons leave the selection where a match put it.
    bar.addEventListener('mousedown', function (e) {
      if (e.target.closest('button')) e.preventDefault();
    });

    return { open: open, close: close, isOpen: isOpen, openOn: openOn };
  }

  D.textIndex = textIndex;
  D.findPattern = findPattern;
  D.finding = finding;
})();
