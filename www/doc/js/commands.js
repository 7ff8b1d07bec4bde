// The document's editing commands: the engine's own (bold, lists, alignment, colours, undo…), font sizes,
// clearing formats, line spacing, indents, tabs and page breaks. Each one puts the focus and selection
// back in the text first and marks the document changed after. Loaded after blocks.js and fontsize.js.
// Adds to ZQ.docEd:
//   commands(env) → {run(cmd, value), size(pt), sizeStep(dir), sizeBy(delta), clear(), line(v),
//                    indent(dir), tab(back), pageBreak(), inList()}
//     env {ed, sel, changed}
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;
  var B = D.blocks;
  var INDENT_PT = 36;
  var LINE_FACTOR = 1.15;
  var PT_PER = { pt: 1, px: 0.75, 'in': 72, cm: 72 / 2.54, mm: 72 / 25.4, pc: 12 };
  var PAGE_BREAK = '<hr class="pb" contenteditable="false"><p><br></p>';

  function marginLeftPt(el) {
    var m = /^(-?[\d.]+)(pt|px|in|cm|mm|pc)$/.exec(el.style.marginLeft || '');
    return m ? parseFloat(m[1]) * PT_PER[m[2]] : 0;
  }

  function setMarginLeft(el, pt) {
    if (pt > 0) el.style.marginLeft = Math.round(pt * 100) / 100 + 'pt';
    else el.style.removeProperty('margin-left');
    if (!el.getAttribute('style')) el.removeAttribute('style');
  }

  function commands(env) {
    var ed = env.ed;
    var sel = env.sel;

    function run(cmd, value) {
      sel.restore();
      try {
        document.execCommand(cmd, false, value == null ? null : value);
      } catch (e) { /* a command the engine refuses changes nothing */ }
      B.tidy(ed, sel);
      env.changed();
    }

    function currentSize() {
      var range = sel.range();
      return range ? D.sizeAt(range.startContainer) : null;
    }

    function sizeStep(dir) {
      var now = currentSize();
      var next = now == null ? null : D.nextSize(now, dir);
      if (next != null) D.setSize(env, next);
    }

    function sizeBy(delta) {
      var now = currentSize();
      if (now != null) D.setSize(env, Math.max(1, now + delta));
    }

    // Formatting elements the selection touches go too: the engine leaves spans that only hold sizes.
    function clear() {
      sel.restore();
      try {
        document.execCommand('removeFormat', false, null);
      } catch (e) { /* nothing to remove */ }
      var range = sel.range();
      if (range) {
        var common = range.commonAncestorContainer;
        if (common.nodeType !== 1) common = common.parentNode;
        var found = Array.prototype.slice.call(common.querySelectorAll('span, font, sup, sub'));
        for (var up = common; up && up !== ed; up = up.parentNode) if (/^(span|font|sup|sub)$/.test(up.localName)) found.push(up);
        sel.keep(function () {
          found.forEach(function (el) {
            if (el.parentNode && range.intersectsNode(el) && !el.closest('.keep')) D.unwrap(el);
          });
        });
      }
      B.tidy(ed, sel);
      env.changed();
    }

    function line(v) {
      sel.restore();
      var height = String(Math.round(v * LINE_FACTOR * 1000) / 1000);
      B.selected(ed, sel.range()).forEach(function (el) { el.style.lineHeight = height; });
      env.changed();
    }

    function inList() {
      var range = sel.range();
      if (!range) return false;
      var n = range.startContainer.nodeType === 1 ? range.startContainer : range.startContainer.parentNode;
      var li = n.closest('li');
      return !!li && ed.contains(li);
    }

    // List items move a level with the engine; other blocks take a left margin in steps.
    function indent(dir) {
      sel.restore();
      if (inList()) return run(dir > 0 ? 'indent' : 'outdent');
      B.selected(ed, sel.range()).forEach(function (el) {
        setMarginLeft(el, Math.max(0, marginLeftPt(el) + dir * INDENT_PT));
      });
      env.changed();
    }

    function tab(back) {
      sel.restore();
      if (inList()) return indent(back ? -1 : 1);
      if (back) return indent(-1);
      return run('insertText', '\t');
    }

    function pageBreak() {
      return B.insert(env, PAGE_BREAK, 'p');
    }

    return {
      run: run,
      size: function (pt) { D.setSize(env, pt); },
      sizeStep: sizeStep,
      sizeBy: sizeBy,
      clear: clear,
      line: line,
      indent: indent,
      tab: tab,
      pageBreak: pageBreak,
      inList: inList,
    };
  }

  D.commands = commands;
})();
