// The document editor's keyboard. F1, Escape and Ctrl+H / Ctrl+F work anywhere in the page; the other
// shortcuts only while the text has the focus. Ctrl+S and Ctrl+P are the editor core's; Ctrl+Z and
// Ctrl+Shift+Z are left to the engine's own undo. Every key handled here stops the engine's own handling.
// "Ctrl" is Ctrl or the command key. Loaded after the modules it drives. Adds to ZQ.docEd:
//   keys(env, parts)   env {ed}; parts {cmds, find, tables, pictures, help, paste}
//   shortcutFor(e) → the action name a key press stands for in the text, or null
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;

  // Ctrl alone (neither Shift nor Alt held).
  var CTRL = {
    l: 'alignLeft', e: 'alignCenter', r: 'alignRight', j: 'alignFull',
    b: 'bold', i: 'italic', u: 'underline', y: 'redo',
    ']': 'sizeUp1', '[': 'sizeDown1', ' ': 'clear', '=': 'subscript', m: 'indent',
    '1': 'line1', '5': 'line15', '2': 'line2', Enter: 'pageBreak',
  };
  // Ctrl with Shift (the shifted character or the key under it).
  var CTRL_SHIFT = {
    '=': 'superscript', '+': 'superscript', '.': 'sizeNext', '>': 'sizeNext', ',': 'sizePrev', '<': 'sizePrev',
    l: 'bullets', '8': 'bullets', '*': 'bullets', '7': 'numbering', '&': 'numbering', m: 'outdent', v: 'plainPaste',
  };
  // Alt with Shift.
  var ALT_SHIFT = { '5': 'strike', '%': 'strike' };

  function keyOf(e) {
    return e.key.length === 1 ? e.key.toLowerCase() : e.key;
  }

  // The digit under the key, whatever the layout puts on it.
  function digitOf(e) {
    var m = /^Digit(\d)$/.exec(e.code || '');
    return m ? m[1] : null;
  }

  function shortcutFor(e) {
    var ctrl = e.ctrlKey || e.metaKey;
    var k = keyOf(e);
    var digit = digitOf(e);
    if (ctrl && !e.shiftKey && !e.altKey) return CTRL[k] || (digit && CTRL[digit]) || null;
    if (ctrl && e.shiftKey && !e.altKey) return CTRL_SHIFT[k] || (digit && CTRL_SHIFT[digit]) || null;
    if (!ctrl && e.shiftKey && e.altKey) return ALT_SHIFT[k] || (digit && ALT_SHIFT[digit]) || null;
    return null;
  }

  function keys(env, parts) {
    var ed = env.ed;
    var cmds = parts.cmds;

    var ACTIONS = {
      alignLeft: function () { cmds.run('justifyLeft'); },
      alignCenter: function () { cmds.run('justifyCenter'); },
      alignRight: function () { cmds.run('justifyRight'); },
      alignFull: function () { cmds.run('justifyFull'); },
      bold: function () { cmds.run('bold'); },
      italic: function () { cmds.run('italic'); },
      underline: function () { cmds.run('underline'); },
      strike: function () { cmds.run('strikeThrough'); },
      subscript: function () { cmds.run('subscript'); },
      superscript: function () { cmds.run('superscript'); },
      redo: function () { cmds.run('redo'); },
      sizeUp1: function () { cmds.sizeBy(1); },
      sizeDown1: function () { cmds.sizeBy(-1); },
      sizeNext: function () { cmds.sizeStep(1); },
      sizePrev: function () { cmds.sizeStep(-1); },
      clear: function () { cmds.clear(); },
      indent: function () { cmds.indent(1); },
      outdent: function () { cmds.indent(-1); },
      line1: function () { cmds.line(1); },
      line15: function () { cmds.line(1.5); },
      line2: function () { cmds.line(2); },
      pageBreak: function () { cmds.pageBreak(); },
      bullets: function () { cmds.run('insertUnorderedList'); },
      numbering: function () { cmds.run('insertOrderedList'); },
    };

    function inText(target) {
      return target === ed || ed.contains(target);
    }

    function escape() {
      var closed = true;
      if (parts.help.isOpen()) parts.help.close();
      else if (parts.find.isOpen()) parts.find.close();
      else if (parts.tables.menuOpen()) parts.tables.closeMenu();
      else closed = false;
      parts.pictures.unpick();
      return closed;
    }

    document.addEventListener('keydown', function (e) {
      if (e.defaultPrevented || e.isComposing) return;
      var ctrl = e.ctrlKey || e.metaKey;
      if (e.key === 'F1') {
        e.preventDefault();
        parts.help.toggle();
        return;
      }
      if (e.key === 'Escape') {
        if (escape()) e.preventDefault();
        return;
      }
      var k = keyOf(e);
      if (ctrl && !e.shiftKey && !e.altKey && (k === 'h' || k === 'f')) {
        e.preventDefault();
        parts.find.open();
        return;
      }
      if (!inText(e.target)) return;
      // Typing or moving on leaves a picked picture behind, so a later Backspace deletes text, not it.
      if (!/^(Shift|Control|Alt|Meta|Backspace|Delete)$/.test(e.key)) parts.pictures.unpick();
      if ((e.key === 'Backspace' || e.key === 'Delete') && !ctrl && !e.altKey) {
        var forward = e.key === 'Delete';
        if (parts.pictures.removePicked() || parts.tables.deleteKey(forward)) e.preventDefault();
        return;
      }
      if (e.key === 'Tab' && !ctrl && !e.altKey) {
        e.preventDefault();
        if (!parts.tables.tab(e.shiftKey)) cmds.tab(e.shiftKey);
        return;
      }
      var action = shortcutFor(e);
      if (!action) return;
      if (action === 'plainPaste') {
        // The engine goes on to paste; the paste handler takes it as plain text.
        parts.paste.plainNext();
        return;
      }
      e.preventDefault();
      ACTIONS[action]();
    });
  }

  D.keys = keys;
  D.shortcutFor = shortcutFor;
})();
