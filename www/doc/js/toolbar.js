// The document toolbar's formatting controls: the engine's commands on buttons (each names its command in
// data-cmd), the font, size and line spacing lists, bigger and smaller, the two colour pickers, clearing
// formats and indents; and the toolbar following the text at the caret. Loaded after commands.js.
// Adds to ZQ.docEd:
//   toolbar(env, cmds, base) → {refresh(force), showFont(family), showSize(pt)}
//     env {ed, tools (the toolbar element)}; base {font, size}: the document's base format, shown at start
//     refresh(force): buttons pressed where the engine reports the command on, the lists showing the font
//     and size at the caret; force also after typing in one place (a command changed the text)
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;
  var REFRESH_MS = 160;
  var HISTORY = /^(undo|redo)$/;

  var $ = function (id) { return document.getElementById(id); };

  function firstFamily(list) {
    return String(list || '').split(',')[0].trim().replace(/^["']|["']$/g, '');
  }

  function toolbar(env, cmds, base) {
    var ed = env.ed;
    var fontSel = $('fontSel');
    var sizeSel = $('sizeSel');
    var lineSel = $('lineSel');
    var buttons = Array.prototype.slice.call(env.tools.querySelectorAll('button[data-cmd]'));
    var lastAnchor = null;
    var timer = 0;

    // A family the list lacks is added and stays.
    function showFont(family) {
      if (!family) return;
      var found = Array.prototype.some.call(fontSel.options, function (o) { return o.value === family; });
      if (!found) {
        var o = document.createElement('option');
        o.value = family;
        o.textContent = family;
        fontSel.appendChild(o);
      }
      fontSel.value = family;
    }

    // A size the list lacks replaces the one added before it.
    function showSize(pt) {
      if (pt == null) return;
      var value = String(pt);
      var extra = sizeSel.querySelector('option[data-extra]');
      var found = D.SIZES.indexOf(pt) >= 0;
      if (!found) {
        if (!extra) {
          extra = document.createElement('option');
          extra.setAttribute('data-extra', '');
        }
        extra.value = value;
        extra.textContent = value;
        // Kept in order among the list's sizes.
        var after = null;
        for (var i = 0; i < sizeSel.options.length && !after; i++) {
          var o = sizeSel.options[i];
          if (o !== extra && Number(o.value) > pt) after = o;
        }
        sizeSel.insertBefore(extra, after);
      }
      sizeSel.value = value;
    }

    function refresh(force) {
      var sel = window.getSelection();
      if (!sel || !sel.rangeCount || !sel.anchorNode) return;
      var anchor = sel.anchorNode.nodeType === 3 ? sel.anchorNode.parentNode : sel.anchorNode;
      if (!anchor || !ed.contains(anchor)) return;
      if (!force && anchor === lastAnchor && sel.isCollapsed) return;
      buttons.forEach(function (b) {
        var cmd = b.getAttribute('data-cmd');
        if (HISTORY.test(cmd)) return;
        var on = false;
        try {
          on = document.queryCommandState(cmd);
        } catch (e) { /* a command the engine doesn't know shows off */ }
        b.classList.toggle('on', !!on);
        b.setAttribute('aria-pressed', on ? 'true' : 'false');
      });
      if (anchor === lastAnchor) return;
      lastAnchor = anchor;
      var style = getComputedStyle(anchor);
      showFont(firstFamily(style.fontFamily));
      showSize(D.sizeAt(anchor));
    }

    document.addEventListener('selectionchange', function () {
      clearTimeout(timer);
      timer = setTimeout(function () { refresh(false); }, REFRESH_MS);
    });

    env.tools.addEventListener('click', function (e) {
      var b = e.target.closest('button');
      if (!b || b.disabled) return;
      var cmd = b.getAttribute('data-cmd');
      if (cmd) cmds.run(cmd);
      else if (b.id === 'bGrow') cmds.sizeStep(1);
      else if (b.id === 'bShrink') cmds.sizeStep(-1);
      else if (b.id === 'bClear') cmds.clear();
      else if (b.id === 'bIn') cmds.indent(1);
      else if (b.id === 'bOut') cmds.indent(-1);
      else if (b.id === 'bBreak') cmds.pageBreak();
    });

    fontSel.addEventListener('change', function () { cmds.run('fontName', fontSel.value); });
    sizeSel.addEventListener('change', function () { cmds.size(Number(sizeSel.value)); });
    lineSel.addEventListener('change', function () {
      var v = Number(lineSel.value);
      lineSel.value = '';
      if (v > 0) cmds.line(v);
    });

    // The bar under a picker's icon follows the colour being chosen; the command runs once it is chosen.
    [['fg', 'foreColor'], ['bg', 'hiliteColor']].forEach(function (pair) {
      var input = $(pair[0]);
      var bar = $(pair[0] + 'Bar');
      bar.style.background = input.value;
      input.addEventListener('input', function () { bar.style.background = input.value; });
      input.addEventListener('change', function () {
        bar.style.background = input.value;
        cmds.run(pair[1], input.value);
      });
    });

    showFont(base.font);
    showSize(base.size);

    return { refresh: refresh, showFont: showFont, showSize: showSize };
  }

  D.toolbar = toolbar;
})();
