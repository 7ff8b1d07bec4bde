/* Formula help while typing: pure functions over the editor's text and caret (the text includes its
 * leading "=").
 * Adds to ZQX.fx: wordAt(text, caret) → {word, start} | null; complete(word) → [names];
 * accept(text, caret, word start, name) → {text, caret}; callAt(text, caret) → {name, arg} | null;
 * hintParts(name, arg) → {name, args: [text], current} | null; canPoint(text, caret, point);
 * cycleRef(text, caret) → {text, caret} | null; closeBrackets(text); refsOf(text) → [{ref, start, end}].
 * Needs formula.js (tokenize, refText) and fn-help.js (FN_HELP, FUNCTION_NAMES). */
(function () {
  'use strict';
  var ZQX = window.ZQX = window.ZQX || {};
  var MAX_LIST = 8;
  var POINT_AFTER = '=(,+-*/^&<>:;';

  // Tokens of the formula (without its "=") with their places in the editor text.
  function tokensOf(text) {
    var at = 1;
    return ZQX.tokenize(String(text).slice(1)).map(function (t) {
      var tok = { t: t.t, s: t.s, v: t.v, ref: t.ref, start: at, end: at + t.s.length };
      at = tok.end;
      return tok;
    });
  }

  function insideString(before) {
    return (before.split('"').length - 1) % 2 === 1;
  }

  // The word being typed: a letter, then letters, digits and dots, at the start of the formula or after
  // an operator, bracket, separator or space, that is not a cell address.
  function wordAt(text, caret) {
    if (String(text).charAt(0) !== '=') return null;
    var before = text.slice(0, caret);
    if (insideString(before)) return null;
    var m = /(^=|[=+\-*/^&<>(,;{ ])([A-Za-z][A-Za-z0-9.]*)$/.exec(before);
    if (!m) return null;
    var word = m[2];
    if (/^[A-Za-z]{1,3}[0-9]+$/.test(word)) return null;
    return { word: word, start: caret - word.length };
  }

  // Up to eight function names beginning with the word: those with help first, then shorter, then A to Z.
  // A single name equal to the word lists nothing.
  function complete(word) {
    var up = String(word).toUpperCase();
    var help = ZQX.FN_HELP || {};
    var found = (ZQX.FUNCTION_NAMES || []).filter(function (n) { return n.indexOf(up) === 0; });
    found.sort(function (a, b) {
      return (help[b] ? 1 : 0) - (help[a] ? 1 : 0) || a.length - b.length || (a < b ? -1 : a > b ? 1 : 0);
    });
    if (found.length === 1 && found[0] === up) return [];
    return found.slice(0, MAX_LIST);
  }

  function accept(text, caret, start, name) {
    var after = text.slice(caret);
    var open = after.charAt(0) === '(';
    var head = text.slice(0, start) + name + (open ? '' : '(');
    return { text: head + after, caret: head.length + (open ? 1 : 0) };
  }

  // The innermost function call around the caret, and which of its arguments the caret is in.
  function callAt(text, caret) {
    if (String(text).charAt(0) !== '=') return null;
    var before = text.slice(0, caret);
    if (insideString(before)) return null;
    var stack = [];
    var pending = null;
    ZQX.tokenize(before.slice(1)).forEach(function (t) {
      if (t.t === 'ws') return;
      if (t.t === 'func') {
        pending = t.v;
        return;
      }
      if (t.t === '(') stack.push({ name: pending, arg: 0 });
      else if (t.t === '{') stack.push({ name: null, arg: 0, array: true });
      else if (t.t === ')' || t.t === '}') stack.pop();
      else if ((t.t === ',' || t.t === ';') && stack.length && !stack[stack.length - 1].array) stack[stack.length - 1].arg++;
      pending = null;
    });
    for (var i = stack.length - 1; i >= 0; i--) {
      if (stack[i].array) continue;
      return stack[i].name ? { name: stack[i].name, arg: stack[i].arg } : null;
    }
    return null;
  }

  // The help arguments of a call, and which one is current: an argument written with "…" stays current
  // for every later position.
  function hintParts(name, arg) {
    var help = (ZQX.FN_HELP || {})[name];
    var args = help && help[0] ? help[0].split(/,\s*/) : [];
    var current = arg < args.length ? arg : -1;
    for (var i = 0; i < args.length; i++) {
      if (args[i].indexOf('…') >= 0 && arg >= i) {
        current = i;
        break;
      }
    }
    return { name: name, args: args, current: current, desc: help ? help[1] : '' };
  }

  // A click may insert a reference: right after the one pointed last, or after an operator or separator.
  function canPoint(text, caret, point) {
    if (String(text).charAt(0) !== '=') return false;
    if (point && point.end === caret && point.start < point.end) return true;
    var before = text.slice(0, caret).replace(/\s+$/, '');
    if (insideString(before)) return false;
    return POINT_AFTER.indexOf(before.charAt(before.length - 1)) >= 0;
  }

  // A1 → $A$1 → A$1 → $A1 → A1, for the cell or both cells of the range at the caret.
  function cycleRef(text, caret) {
    if (String(text).charAt(0) !== '=') return null;
    var toks = tokensOf(text);
    for (var i = 0; i < toks.length; i++) {
      var t = toks[i];
      if (t.t !== 'ref' || caret < t.start || caret > t.end) continue;
      if (t.ref.kind !== 'cell' && t.ref.kind !== 'range') continue;
      var a = t.ref.a;
      var next = !a.ca && !a.ra ? [true, true] : a.ca && a.ra ? [false, true] : !a.ca && a.ra ? [true, false] : [false, false];
      var ref = JSON.parse(JSON.stringify(t.ref));
      [ref.a, ref.b].forEach(function (p) {
        if (!p) return;
        p.ca = next[0];
        p.ra = next[1];
      });
      var s = ZQX.refText(ref);
      return { text: text.slice(0, t.start) + s + text.slice(t.end), caret: t.start + s.length };
    }
    return null;
  }

  // Missing closing brackets (one to nine) are added when the quotes are balanced.
  function closeBrackets(text) {
    if (String(text).charAt(0) !== '=' || (text.split('"').length - 1) % 2) return text;
    var depth = 0;
    tokensOf(text).forEach(function (t) {
      if (t.t === '(') depth++;
      else if (t.t === ')') depth--;
    });
    return depth >= 1 && depth <= 9 ? text + new Array(depth + 1).join(')') : text;
  }

  function refsOf(text) {
    if (String(text).charAt(0) !== '=') return [];
    return tokensOf(text).filter(function (t) { return t.t === 'ref' && t.ref.kind !== 'bad'; })
      .map(function (t) { return { ref: t.ref, start: t.start, end: t.end }; });
  }

  ZQX.fx = {
    wordAt: wordAt,
    complete: complete,
    accept: accept,
    callAt: callAt,
    hintParts: hintParts,
    canPoint: canPoint,
    cycleRef: cycleRef,
    closeBrackets: closeBrackets,
    refsOf: refsOf,
  };
})();
