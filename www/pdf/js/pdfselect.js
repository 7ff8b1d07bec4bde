// The selected mark-up and what floats over the pages: its dashed frame and handles (in the page's UI
// layer), the selection bar (colour, Edit, Fill, Duplicate, Delete), the text box and note forms, the
// text bar over selected text (Highlight, underline, strike through, Copy), and marking a text range.
// Loaded after pdfview.js, pdfmarks.js and pdftools.js, before editor.js, which calls init(ed).
// Adds to window.ZQ:
//   pdfSelect.init(ed) gives ed: select(i, id), drop(), showSelection(), handleAt(i, point) → {name:
//     "end1", "end2" or "corner", at: the handle's point, inset: how far the handle sits outside the
//     mark-up's box} or null, hideSelBar(), editText(i, a, at), editNote(i, a), markRange(range, tool)
//     → the number of pages marked, hideTextBar()
//   pdfSelect.viewBoxes(rects, toView, page) → merged view space boxes of screen rectangles (pure)
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var P = ZQ.pdf;
  var T = ZQ.pdfTools;
  var FRAME = 4;
  var HANDLE = 14;
  var BAR_GAP = 12;
  var EDGE = 6;
  var TEXT_BAR_MS = 220;
  var MARKED_TEXT = 2000;
  var SIZES = [8, 10, 12, 14, 18, 24, 32, 48];

  // Screen rectangles of text, taken to view space: the specks and the boxes that cannot be a line of
  // text on this page (wider than it, or higher than half of it) are left out; the rest are merged.
  function viewBoxes(rects, toView, page) {
    var boxes = [];
    rects.forEach(function (r) {
      if (!(r.width > 0.5 && r.height > 0.5)) return;
      var b = P.bounds([toView(r.left, r.top), toView(r.right, r.top), toView(r.left, r.bottom), toView(r.right, r.bottom)]);
      if (b[2] > page.w * 1.01 || b[3] > page.h / 2) return;
      boxes.push(b);
    });
    return T.mergeBoxes(boxes);
  }

  function init(ed) {
    var selbar = document.createElement('div');
    selbar.id = 'selbar';
    selbar.className = 'floatbar';
    selbar.hidden = true;
    document.body.appendChild(selbar);
    var textbar = document.createElement('div');
    textbar.id = 'textbar';
    textbar.className = 'floatbar';
    textbar.hidden = true;
    textbar.innerHTML = '<button type="button" data-k="hl">Highlight</button><button type="button" data-k="ul">Underline</button>' +
      '<button type="button" data-k="st">Strike through</button><button type="button" data-k="copy">Copy</button>';
    document.body.appendChild(textbar);

    function z() {
      return ed.view.zoom();
    }

    function clearUi(i) {
      var l = ed.view.layers(i);
      if (l && l.ui) Array.prototype.slice.call(l.ui.querySelectorAll('.sel')).forEach(function (n) { n.remove(); });
    }

    function frameOf(a) {
      var b = T.box(a);
      var g = FRAME / z();
      return [b[0] - g, b[1] - g, b[2] + 2 * g, b[3] + 2 * g];
    }

    function handles(a) {
      if (a.t === 'line' || a.t === 'arrow') return { end1: [a.x1, a.y1], end2: [a.x2, a.y2] };
      if (['rect', 'oval', 'img', 'stamp', 'ink', 'text'].indexOf(a.t) < 0) return {};
      var f = frameOf(a);
      return { corner: [f[0] + f[2], f[1] + f[3]] };
    }

    function showSelection() {
      if (!ed.sel) return;
      var i = ed.sel.i;
      clearUi(i);
      var a = ed.get(i, ed.sel.id);
      var l = ed.view.layers(i);
      if (!a) {
        ed.drop();
        return;
      }
      if (l && l.ui) {
        var f = frameOf(a);
        var r = 6 / z();
        var h = handles(a);
        l.ui.insertAdjacentHTML('beforeend', '<g class="sel"><rect x="' + f[0] + '" y="' + f[1] + '" width="' + f[2] + '" height="' + f[3] +
          '" fill="none" stroke="#2563eb" stroke-width="1.2" stroke-dasharray="5 4" vector-effect="non-scaling-stroke"/>' +
          Object.keys(h).map(function (k) {
            return '<circle data-h="' + k + '" cx="' + h[k][0] + '" cy="' + h[k][1] + '" r="' + r + '" fill="#fff" stroke="#2563eb" stroke-width="1.5" vector-effect="non-scaling-stroke"/>';
          }).join('') + '</g>');
      }
      placeSelBar(a);
    }

    function select(i, id) {
      if (ed.sel) clearUi(ed.sel.i);
      ed.sel = { i: i, id: id };
      showSelection();
    }

    function drop() {
      if (ed.sel) clearUi(ed.sel.i);
      ed.sel = null;
      selbar.hidden = true;
    }

    function handleAt(i, pt) {
      if (!ed.sel || ed.sel.i !== i) return null;
      var a = ed.get(i, ed.sel.id);
      if (!a) return null;
      var h = handles(a);
      var reach = HANDLE / z();
      var keys = Object.keys(h);
      for (var k = 0; k < keys.length; k++) {
        var at = h[keys[k]];
        if (Math.hypot(pt[0] - at[0], pt[1] - at[1]) <= reach) return { name: keys[k], at: at, inset: keys[k] === 'corner' ? FRAME / z() : 0 };
      }
      return null;
    }

    // ---- the selection bar ----

    function floatAt(bar, rect, gap, below) {
      bar.hidden = false;
      var w = bar.offsetWidth;
      var h = bar.offsetHeight;
      var view = document.getElementById('view').getBoundingClientRect();
      var top = rect.top - gap - h;
      if (top < view.top) top = rect.bottom + (below || gap);
      if (top + h > window.innerHeight - EDGE) top = view.top + EDGE;
      var left = Math.max(EDGE, Math.min((rect.left + rect.right) / 2 - w / 2, window.innerWidth - w - EDGE));
      bar.style.left = Math.round(left) + 'px';
      bar.style.top = Math.round(top) + 'px';
    }

    function screenRect(i, b) {
      var pts = [[b[0], b[1]], [b[0] + b[2], b[1]], [b[0], b[1] + b[3]], [b[0] + b[2], b[1] + b[3]]].map(function (p) {
        return ed.view.toScreen(i, p[0], p[1]);
      });
      var bb = P.bounds(pts);
      return { left: bb[0], top: bb[1], right: bb[0] + bb[2], bottom: bb[1] + bb[3] };
    }

    function placeSelBar(a) {
      if (ed.busy || !ed.view.layers(ed.sel.i)) {
        selbar.hidden = true;
        return;
      }
      var c = ZQ.pdfMarks.hex(a.c);
      selbar.innerHTML = (a.t === 'img' ? '' : '<span class="sws">' + T.PALETTE.map(function (p) {
        return '<button type="button" class="sw' + (p === c ? ' on' : '') + '" data-c="' + p + '" title="' + p + '" style="background:' + p + '"></button>';
      }).join('') + '</span>') +
        (a.t === 'text' || a.t === 'note' ? '<button type="button" data-k="edit">Edit</button>' : '') +
        (a.t === 'rect' || a.t === 'oval' ? '<button type="button" data-k="fill">' + (a.fill ? 'No fill' : 'Fill') + '</button>' : '') +
        '<button type="button" data-k="dup">Duplicate</button><button type="button" data-k="del" class="danger">Delete</button>';
      floatAt(selbar, screenRect(ed.sel.i, frameOf(a)), BAR_GAP);
    }

    function hideSelBar() {
      selbar.hidden = true;
    }

    function change(edit) {
      var i = ed.sel.i;
      var a = ed.get(i, ed.sel.id);
      if (!a) return;
      ed.history.step();
      var b = JSON.parse(JSON.stringify(a));
      edit(b);
      ed.put(i, b);
      ed.history.changed();
    }

    selbar.addEventListener('pointerdown', function (e) { e.preventDefault(); });
    selbar.addEventListener('click', function (e) {
      if (!ed.sel) return;
      var b = e.target.closest('button');
      if (!b) return;
      var i = ed.sel.i;
      var a = ed.get(i, ed.sel.id);
      if (!a) return;
      var k = b.getAttribute('data-k');
      if (b.hasAttribute('data-c')) change(function (m) { m.c = b.getAttribute('data-c'); });
      else if (k === 'fill') change(function (m) { m.fill = !m.fill; });
      else if (k === 'edit' && a.t === 'text') editText(i, a);
      else if (k === 'edit') editNote(i, a);
      else if (k === 'del') ed.remove(i, a.id);
      else if (k === 'dup') {
        var copy = T.moved(a, 12, 12);
        delete copy.id;
        ed.add(i, copy, { select: true });
      }
    });

    // ---- text boxes and notes ----

    // In the text and note forms, Enter starts a new line; Ctrl+Enter (or ⌘Enter) gives the form's answer.
    function submitWithCtrlEnter() {
      var sheets = document.querySelectorAll('.sheet');
      var panel = sheets[sheets.length - 1];
      var area = panel && panel.querySelector('textarea');
      if (!area) return;
      area.addEventListener('keydown', function (e) {
        if (e.key !== 'Enter' || !(e.ctrlKey || e.metaKey)) return;
        e.preventDefault();
        panel.querySelector('.ft .primary').click();
      });
    }

    function editText(i, a, at) {
      var size = a ? a.size : ed.prefs.size;
      if (SIZES.indexOf(size) < 0) size = 14;
      var asked = ZQ.ui.form({
        title: a ? 'Edit text' : 'Add text',
        fields: [
          { k: 'text', label: 'Text', type: 'textarea', value: a ? a.text : '' },
          { k: 'size', label: 'Size', type: 'select', value: String(size), options: SIZES.map(function (s) { return [String(s), s + ' pt']; }) },
        ],
        ok: a && a.text ? 'Save' : 'Add',
      });
      submitWithCtrlEnter();
      return asked.then(function (got) {
        if (!got) return;
        var text = got.text;
        var s = Number(got.size) || 14;
        var page = ed.view.size(i);
        if (!a) {
          if (!text) return;
          ed.prefs.size = s;
          ed.savePrefs();
          var x = P.round2(at[0]);
          var y = P.round2(Math.max(0, at[1] - s * 0.6));
          ed.add(i, { t: 'text', x: x, y: y, w: T.textWidth(text, s, x, page.w), text: text, size: s, c: ed.colour('text') }, { select: true });
          return;
        }
        if (!text) {
          ed.remove(i, a.id);
          return;
        }
        if (text === a.text && s === a.size) return;
        ed.history.step();
        ed.put(i, Object.assign({}, a, { text: text, size: s, w: T.textWidth(text, s, a.x, page.w) }));
        ed.history.changed();
      });
    }

    function editNote(i, a, at) {
      var asked = ZQ.ui.form({
        title: a ? 'Note' : 'Add a note',
        fields: [{ k: 'text', label: 'Note', type: 'textarea', value: a ? a.text : '' }],
        ok: a ? 'Save' : 'Add',
      });
      submitWithCtrlEnter();
      return asked.then(function (got) {
        if (!got) return;
        if (!a) {
          ed.add(i, { t: 'note', x: P.round2(Math.max(0, at[0] - 11)), y: P.round2(Math.max(0, at[1] - 11)), text: got.text, c: ed.colour('note') },
            { select: true });
        } else if (!got.text) {
          ed.remove(i, a.id);
        } else if (got.text !== a.text) {
          ed.history.step();
          ed.put(i, Object.assign({}, a, { text: got.text }));
          ed.history.changed();
        }
      });
    }

    // ---- marking text ----

    // One record per page the range touches, all of them one undo step.
    function markRange(range, tool) {
      var made = [];
      for (var i = 0; i < ed.view.count(); i++) {
        var l = ed.view.layers(i);
        if (!l || !l.text || !range.intersectsNode(l.text)) continue;
        var part = document.createRange();
        part.selectNodeContents(l.text);
        if (range.compareBoundaryPoints(Range.START_TO_START, part) > 0) part.setStart(range.startContainer, range.startOffset);
        if (range.compareBoundaryPoints(Range.END_TO_END, part) < 0) part.setEnd(range.endContainer, range.endOffset);
        var page = ed.view.size(i);
        var k = i;
        var rects = viewBoxes(Array.prototype.slice.call(part.getClientRects()), function (x, y) { return ed.view.toView(k, x, y); }, page);
        if (rects.length) made.push({ i: i, a: { t: tool, rects: rects, c: ed.colour(tool), text: part.toString().slice(0, MARKED_TEXT) } });
      }
      if (!made.length) return 0;
      ed.history.step();
      made.forEach(function (m) { ed.add(m.i, m.a, { noStep: true }); });
      return made.length;
    }

    // ---- the text bar ----

    var barTimer = 0;

    function selectedRange() {
      var s = window.getSelection();
      if (!s || s.isCollapsed || !s.rangeCount) return null;
      var r = s.getRangeAt(0);
      var node = r.commonAncestorContainer;
      var el = node.nodeType === 1 ? node : node.parentNode;
      return el && el.closest && (el.closest('.textLayer') || el.closest('.pv-pages')) ? r : null;
    }

    function hideTextBar() {
      clearTimeout(barTimer);
      textbar.hidden = true;
    }

    document.addEventListener('selectionchange', function () {
      clearTimeout(barTimer);
      barTimer = setTimeout(function () {
        var r = ed.tool === 'read' ? selectedRange() : null;
        if (!r || !r.toString().trim()) {
          textbar.hidden = true;
          return;
        }
        floatAt(textbar, r.getBoundingClientRect(), BAR_GAP, 14);
      }, TEXT_BAR_MS);
    });

    // The bars float over the pages: they follow them while they scroll.
    var following = 0;
    document.getElementById('view').addEventListener('scroll', function () {
      if (following) return;
      following = requestAnimationFrame(function () {
        following = 0;
        if (ed.sel && !ed.busy) showSelection();
        var r = !textbar.hidden && selectedRange();
        if (r) floatAt(textbar, r.getBoundingClientRect(), BAR_GAP, 14);
      });
    }, { passive: true });

    textbar.addEventListener('pointerdown', function (e) { e.preventDefault(); });
    textbar.addEventListener('click', function (e) {
      var b = e.target.closest('button');
      var r = selectedRange();
      if (!b || !r) return;
      var k = b.getAttribute('data-k');
      if (k === 'copy') {
        var text = r.toString();
        var copied = navigator.clipboard && navigator.clipboard.writeText
          ? navigator.clipboard.writeText(text) : Promise.reject(new Error('no clipboard'));
        copied.catch(function () { document.execCommand('copy'); }).then(function () { ZQ.toast('Copied'); });
      } else {
        markRange(r, k);
      }
      window.getSelection().removeAllRanges();
      hideTextBar();
    });

    Object.assign(ed, {
      select: select,
      drop: drop,
      showSelection: showSelection,
      handleAt: handleAt,
      hideSelBar: hideSelBar,
      editText: editText,
      editNote: editNote,
      markRange: markRange,
      hideTextBar: hideTextBar,
    });
  }

  ZQ.pdfSelect = { init: init, viewBoxes: viewBoxes };
})();
