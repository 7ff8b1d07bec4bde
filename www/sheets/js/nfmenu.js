/* The number-format menu of the sheet toolbar, with a preview of the active value in each format, and
 * the "Number format" dialog for a custom code with its examples.
 * Adds to ZQX.page: nfMenu(at), customFormat(). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;
  var PREVIEW_MAX = 24;

  function activeCell() {
    var a = P.active();
    var cell = P.book.cellAt(P.grid.s, a.r, a.c);
    var st = P.book.styles[P.sheet().styleAt(a.r, a.c)] || {};
    return { v: cell ? cell.v : null, nf: st.nf };
  }

  function render(v, code) {
    try {
      var out = ZQX.format(v, code || 'General', P.book.d1904);
      return out && out.t != null ? String(out.t) : '—';
    } catch (e) {
      return '—';
    }
  }

  function cut(t) {
    return t.length > PREVIEW_MAX ? t.slice(0, PREVIEW_MAX - 1) + '…' : t;
  }

  function previewValue(item, v) {
    var num = typeof v === 'number' ? v : null;
    if (item.code === '@') return 'abc';
    if (item.time) return num != null ? num - Math.floor(num) : 0.5;
    if (item.date) return num != null && num > 1 && ZQX.isDateFormat(activeCell().nf || 'General') ? num : ZQX.todaySerial();
    return num != null ? num : 1234.5;
  }

  P.nfMenu = function (at) {
    var now = activeCell();
    var items = ZQX.nfItems(P.CUR, ZQX.LOC.shortDate).map(function (item) {
      var preview = cut(render(previewValue(item, now.v), item.code));
      return {
        html: '<span class="nf-name">' + ZQ.esc(item.name) + '</span><span class="nf-prev">' + ZQ.esc(preview) + '</span>',
        on: (now.nf || 'General') === item.code,
        f: function () { P.setFormat(item.code === 'General' ? null : item.code); },
      };
    });
    items.push('-', { t: 'Custom format…', f: P.customFormat });
    ZQX.popup.open(at, items, { cls: 'nf-menu' });
  };

  P.customFormat = function () {
    var now = activeCell();
    var v = typeof now.v === 'number' ? now.v : 1234.567;
    var body = document.createElement('div');
    body.className = 'form nf-dialog';
    body.innerHTML = '<div class="nf-preview" id="nfPreview"></div>' +
      '<label class="field" for="nfCode"><span>Format code</span><input id="nfCode" type="text" autocomplete="off" spellcheck="false"></label>' +
      '<div class="nf-examples" role="list"></div>';
    var input = body.querySelector('#nfCode');
    var preview = body.querySelector('#nfPreview');
    var list = body.querySelector('.nf-examples');
    input.value = now.nf || 'General';
    var show = function () { preview.textContent = render(v, input.value.trim() || 'General'); };
    ZQX.NF_EXAMPLES(P.CUR).forEach(function (code) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'nf-ex';
      b.innerHTML = '<code>' + ZQ.esc(code) + '</code><span>' + ZQ.esc(render(v, code)) + '</span>';
      b.addEventListener('click', function () {
        input.value = code;
        show();
        input.focus();
      });
      list.appendChild(b);
    });
    input.addEventListener('input', show);
    show();
    var apply = function (panel) {
      var code = input.value.trim();
      panel.close();
      P.setFormat(!code || code === 'General' ? null : code);
    };
    var panel = ZQ.ui.sheet({
      title: 'Number format',
      body: body,
      buttons: [{ t: 'Cancel' }, { t: 'Apply', cls: 'primary', f: apply }],
    });
    input.addEventListener('keydown', function (e) {
      if (e.key === 'Enter') {
        e.preventDefault();
        apply(panel);
      }
    });
  };
})();
