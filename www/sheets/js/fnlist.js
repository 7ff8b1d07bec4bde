/* The list of worksheet functions ("Insert a function"): a search field, the help groups and the
 * functions with their arguments and descriptions. Choosing one puts "NAME(" into the formula.
 * Adds to ZQX: functionsShown(group, query) → [name]. Adds to ZQX.page: functionList(). */
(function () {
  'use strict';
  var ZQX = window.ZQX;
  var ZQ = window.ZQ;
  var P = ZQX.page;

  // Names of a group ("Common", a help group or "All"), or every name matching the query when there is one.
  ZQX.functionsShown = function (group, query) {
    var help = ZQX.FN_HELP;
    var q = String(query || '').trim().toLowerCase();
    if (q) {
      return ZQX.FUNCTION_NAMES.filter(function (name) {
        var h = help[name];
        return name.toLowerCase().indexOf(q) >= 0 || (!!h && h[1].toLowerCase().indexOf(q) >= 0);
      });
    }
    if (group === 'Common') return ZQX.FN_COMMON.slice();
    if (group === 'All') return ZQX.FUNCTION_NAMES.slice();
    return ZQX.FUNCTION_NAMES.filter(function (name) { return help[name] && help[name][2] === group; });
  };

  // Puts "NAME(" at the caret of the edit in progress, or starts one with "=NAME(".
  function insert(name, caret) {
    if (!P.ed) {
      P.startEdit('=' + name + '(', 'edit');
      return;
    }
    var field = P.editField();
    var text = field.value;
    var at = caret || { start: text.length, end: text.length };
    var piece = text === '' ? '=' + name + '(' : name + '(';
    field.focus();
    field.setRangeText(piece, at.start, at.end, 'end');
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }

  P.functionList = function () {
    var caret = null;
    if (P.ed) {
      var field = P.editField();
      caret = { start: field.selectionStart, end: field.selectionEnd };
    }
    var group = 'Common';
    var body = document.createElement('div');
    body.className = 'fn-list';
    body.innerHTML = '<input id="fnSearch" class="fn-search" type="search" placeholder="Search functions" ' +
      'aria-label="Search functions" autocomplete="off" spellcheck="false">' +
      '<div class="fn-groups" role="tablist"></div><div class="fn-items" role="listbox"></div>';
    var search = body.querySelector('#fnSearch');
    var groups = body.querySelector('.fn-groups');
    var items = body.querySelector('.fn-items');
    var panel;

    var show = function () {
      var names = ZQX.functionsShown(group, search.value);
      groups.querySelectorAll('button').forEach(function (b) {
        var on = !search.value.trim() && b.getAttribute('data-group') === group;
        b.classList.toggle('on', on);
        b.setAttribute('aria-selected', String(on));
      });
      if (!names.length) {
        items.innerHTML = '<p class="note">No functions match.</p>';
        return;
      }
      items.innerHTML = names.map(function (name) {
        var h = ZQX.FN_HELP[name];
        return '<button type="button" class="fn-item" role="option" data-fn="' + ZQ.esc(name) + '"><b>' +
          ZQ.esc(name) + '(' + ZQ.esc(h ? h[0] : '…') + ')</b>' + (h ? '<span>' + ZQ.esc(h[1]) + '</span>' : '') + '</button>';
      }).join('');
      items.scrollTop = 0;
    };

    ZQX.FN_GROUPS.concat(['All']).forEach(function (name) {
      var b = document.createElement('button');
      b.type = 'button';
      b.setAttribute('role', 'tab');
      b.setAttribute('data-group', name);
      b.textContent = name;
      b.addEventListener('click', function () {
        group = name;
        search.value = '';
        show();
      });
      groups.appendChild(b);
    });
    items.addEventListener('click', function (e) {
      var b = e.target.closest('[data-fn]');
      if (!b) return;
      panel.close();
      insert(b.getAttribute('data-fn'), caret);
    });
    search.addEventListener('input', show);
    search.addEventListener('keydown', function (e) {
      if (e.key === 'Enter') {
        var first = items.querySelector('[data-fn]');
        if (first) first.click();
        e.preventDefault();
      } else if (e.key === 'ArrowDown') {
        var next = items.querySelector('[data-fn]');
        if (next) next.focus();
        e.preventDefault();
      }
    });
    items.addEventListener('keydown', function (e) {
      var now = document.activeElement;
      if (!now || !now.matches('[data-fn]')) return;
      var to = e.key === 'ArrowDown' ? now.nextElementSibling : e.key === 'ArrowUp' ? now.previousElementSibling || search : null;
      if (to) {
        to.focus();
        e.preventDefault();
      }
    });
    show();
    panel = ZQ.ui.sheet({
      title: 'Insert a function',
      body: body,
      onClose: function () {
        if (P.ed) P.editField().focus();
        else P.focusGrid();
      },
    });
    panel.el.classList.add('wide');
  };
})();
