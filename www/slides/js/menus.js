// The editor's drop-down menus: a panel opened under its button and kept 12 px inside the window; opening
// an open menu closes it, and a press outside any menu closes them all.
// Loaded before the scripts that open menus. Adds to window.ZQSlides:
//   openMenu(button, content) → the menu element (content: a node);  closeMenus();  menuOpen()
(function () {
  'use strict';
  var S = window.ZQSlides;
  var INSET = 12;
  var open = null; // {button, el}

  function closeMenus() {
    if (!open) return;
    open.el.remove();
    open.button.setAttribute('aria-expanded', 'false');
    open = null;
  }

  function place(el, button) {
    var r = button.getBoundingClientRect();
    el.style.left = '0px';
    el.style.top = '0px';
    el.style.maxHeight = (window.innerHeight - 2 * INSET) + 'px';
    var x = Math.max(INSET, Math.min(r.left, window.innerWidth - el.offsetWidth - INSET));
    var y = Math.max(INSET, Math.min(r.bottom + 4, window.innerHeight - el.offsetHeight - INSET));
    el.style.left = Math.round(x) + 'px';
    el.style.top = Math.round(y) + 'px';
  }

  function openMenu(button, content) {
    var again = open && open.button === button;
    closeMenus();
    if (again) return null;
    var el = document.createElement('div');
    el.className = 'smenu';
    el.setAttribute('role', 'menu');
    el.appendChild(content);
    document.body.appendChild(el);
    place(el, button);
    button.setAttribute('aria-expanded', 'true');
    open = { button: button, el: el };
    return el;
  }

  document.addEventListener('pointerdown', function (e) {
    if (open && !open.el.contains(e.target) && !open.button.contains(e.target)) closeMenus();
  }, true);
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Escape' && open) {
      e.preventDefault();
      e.stopPropagation();
      var button = open.button;
      closeMenus();
      button.focus();
    }
  }, true);
  window.addEventListener('resize', closeMenus);

  Object.assign(S, { openMenu: openMenu, closeMenus: closeMenus, menuOpen: function () { return !!open; } });
})();
