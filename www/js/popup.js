/* Pop-up menus: lists of commands under a button or at a point, with sub-menus, kept inside the window;
 * a layer behind them closes them on any press outside. Styles in css/menu.css.
 * Adds to window.ZQ: popup.open(at, items, opts) → {el, close}, popup.close(), popup.isOpen(); the
 * spreadsheet pages, whose scripts all hang off ZQX, find the same object as ZQX.popup.
 * `at` is an element (the menu opens under it, or above it when there is no room) or a point {x, y}.
 * Items: {t label, k shortcut text, f action, danger, disabled, on (ticked), sub: items}, '-' for a
 * line, {head: text} for a heading. opts: {onClose, cls, focus (default true)}. */
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var MARGIN = 6;
  var open = null; // {layer, menus: [el], close, opts}

  function place(el, at, side) {
    var vw = window.innerWidth, vh = window.innerHeight;
    el.style.left = '0px';
    el.style.top = '0px';
    el.style.maxHeight = (vh - 2 * MARGIN) + 'px';
    var w = el.offsetWidth, h = el.offsetHeight;
    var x, y;
    if (side) {
      // A sub-menu opens beside its item, on the left when the right has no room.
      x = side.right - 2;
      if (x + w > vw - MARGIN) x = side.left - w + 2;
      y = side.top - 5;
    } else if (at && at.getBoundingClientRect) {
      var r = at.getBoundingClientRect();
      x = r.left;
      y = r.bottom + 4;
      if (y + h > vh - MARGIN && r.top - h - 4 >= MARGIN) y = r.top - h - 4;
    } else {
      x = at.x;
      y = at.y;
      if (y + h > vh - MARGIN) y = Math.max(MARGIN, at.y - h);
    }
    x = Math.max(MARGIN, Math.min(x, vw - w - MARGIN));
    y = Math.max(MARGIN, Math.min(y, vh - h - MARGIN));
    el.style.left = Math.round(x) + 'px';
    el.style.top = Math.round(y) + 'px';
  }

  function buttons(menu) {
    return Array.prototype.filter.call(menu.querySelectorAll(':scope > button'), function (b) { return !b.disabled; });
  }

  function build(items, level) {
    var menu = document.createElement('div');
    menu.className = 'zmenu' + (open && open.opts.cls ? ' ' + open.opts.cls : '');
    menu.setAttribute('role', 'menu');
    menu.tabIndex = -1;
    items.forEach(function (it) {
      if (!it) return;
      if (it === '-') {
        var line = document.createElement('div');
        line.className = 'sep';
        menu.appendChild(line);
        return;
      }
      if (it.head) {
        var head = document.createElement('div');
        head.className = 'head';
        head.textContent = it.head;
        menu.appendChild(head);
        return;
      }
      var b = document.createElement('button');
      b.type = 'button';
      b.setAttribute('role', it.on === undefined ? 'menuitem' : 'menuitemcheckbox');
      if (it.on !== undefined) b.setAttribute('aria-checked', String(!!it.on));
      b.className = (it.danger ? 'danger' : '') + (it.sub ? ' has-sub' : '') + (it.on ? ' on' : '');
      b.disabled = !!it.disabled;
      var label = document.createElement('span');
      label.className = 't';
      if (it.html) label.innerHTML = it.html;
      else label.textContent = it.t;
      b.appendChild(label);
      if (it.k || it.sub) {
        var k = document.createElement('span');
        k.className = 'k';
        k.textContent = it.sub ? '›' : it.k;
        b.appendChild(k);
      }
      b.addEventListener('click', function (e) {
        e.stopPropagation();
        if (it.sub) {
          showSub(b, it.sub, level + 1);
          return;
        }
        close();
        if (it.f) it.f();
      });
      b.addEventListener('pointerenter', function (e) {
        if (e.pointerType !== 'mouse') return;
        b.focus({ preventScroll: true });
        if (it.sub) showSub(b, it.sub, level + 1);
        else dropFrom(level + 1);
      });
      menu.appendChild(b);
    });
    menu.addEventListener('keydown', function (e) { onKey(e, menu, level); });
    return menu;
  }

  function dropFrom(level) {
    if (!open) return;
    while (open.menus.length > level) open.menus.pop().remove();
  }

  function showSub(button, items, level) {
    dropFrom(level);
    var sub = build(items, level);
    sub.classList.add('sub');
    open.layer.appendChild(sub);
    open.menus.push(sub);
    place(sub, null, button.getBoundingClientRect());
    var first = buttons(sub)[0];
    if (first) first.focus({ preventScroll: true });
  }

  function onKey(e, menu, level) {
    var list = buttons(menu);
    var i = list.indexOf(document.activeElement);
    var stop = true;
    switch (e.key) {
      case 'ArrowDown': if (list.length) list[(i + 1) % list.length].focus(); break;
      case 'ArrowUp': if (list.length) list[(i - 1 + list.length) % list.length].focus(); break;
      case 'Home': if (list.length) list[0].focus(); break;
      case 'End': if (list.length) list[list.length - 1].focus(); break;
      case 'ArrowRight':
        if (i >= 0 && list[i].classList.contains('has-sub')) list[i].click();
        break;
      case 'ArrowLeft':
      case 'Escape':
        if (level > 0) {
          dropFrom(level);
          var parent = open.menus[level - 1].querySelector('button.has-sub:focus, button.has-sub');
          if (parent) parent.focus();
        } else if (e.key === 'Escape') {
          close();
        }
        break;
      case 'Tab': break;
      default: stop = false;
    }
    if (stop) {
      e.preventDefault();
      e.stopPropagation();
    }
  }

  function close() {
    if (!open) return;
    var was = open;
    open = null;
    was.layer.remove();
    if (was.opts.onClose) was.opts.onClose();
  }

  function show(at, items, opts) {
    close();
    opts = opts || {};
    var layer = document.createElement('div');
    layer.className = 'zmenu-layer';
    open = { layer: layer, menus: [], opts: opts, close: close };
    var menu = build(items, 0);
    open.menus.push(menu);
    layer.appendChild(menu);
    // Any press outside the menus closes them; the press itself goes no further.
    layer.addEventListener('pointerdown', function (e) {
      if (e.target === layer) {
        e.preventDefault();
        close();
      }
    });
    // The press that opened a context menu ends with a contextmenu event over the new layer: it only
    // keeps the browser's own menu away (a later press outside has closed the menu already).
    layer.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    document.body.appendChild(layer);
    place(menu, at);
    if (opts.focus !== false) {
      var first = buttons(menu)[0];
      if (first) first.focus({ preventScroll: true });
      else menu.focus({ preventScroll: true });
    }
    return { el: menu, close: close };
  }

  ZQ.popup = {
    open: show,
    close: close,
    isOpen: function () { return !!open; },
  };
  if (window.ZQX) window.ZQX.popup = ZQ.popup;
})();
