// The settings panel of the pages that list files: appearance, saving and an about line. Loaded after
// store.js, theme.js and ui.js (and native.js on a page that shows the version). Adds to window.ZQ:
//   settings.open({note, logo, about, product, version, title, more, buttons, onClose}) → the panel {el, body, close}
//     note     the line under the choices, when there is one;  logo  the about line's picture (HTML)
//     about    the line under the product's name;  product  that name ("RE Zivare" unless given)
//     version  true to add the program's version when it is known;  onClose  called when the panel closes
//     title    the panel's title ("Settings");  more  an element of the editor's own settings, shown
//              before the about line;  buttons  the panel's buttons (ZQ.ui.sheet), else "Done"
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var esc = ZQ.esc;

  var THEMES = [['auto', 'Automatic'], ['light', 'Light'], ['dark', 'Dark']];
  var SAVING = [['off', 'Ask when closing'], ['on', 'Autosave']];

  function choice(buttons, current) {
    return buttons.map(function (b) {
      return '<button type="button" class="seg' + (b[0] === current ? ' on' : '') + '" data-v="' + b[0] +
        '" aria-pressed="' + (b[0] === current) + '">' + b[1] + '</button>';
    }).join('');
  }

  function mark(group, value) {
    Array.prototype.forEach.call(group.querySelectorAll('button'), function (b) {
      var on = b.getAttribute('data-v') === value;
      b.classList.toggle('on', on);
      b.setAttribute('aria-pressed', String(on));
    });
  }

  // Calls pick(value) for a click on one of the group's buttons.
  function onPick(group, pick) {
    group.addEventListener('click', function (e) {
      var b = e.target.closest('button');
      if (b) pick(b.getAttribute('data-v'));
    });
  }

  function open(opts) {
    var body = document.createElement('div');
    body.className = 'settings';
    body.innerHTML =
      '<h4>Appearance</h4><div class="segs" id="setTheme">' + choice(THEMES, ZQ.theme.get()) + '</div>' +
      '<h4>Saving</h4><div class="segs" id="setSave">' + choice(SAVING, '') + '</div>' +
      (opts.note ? '<p class="note">' + esc(opts.note) + '</p>' : '') +
      '<div class="about">' + opts.logo + '<div><b>' + esc(opts.product || 'RE Zivare') + '</b>' +
      (opts.version ? ' <span id="setVer"></span>' : '') +
      '<p>' + esc(opts.about) + '</p></div></div>';
    if (opts.more) body.insertBefore(opts.more, body.querySelector('.about'));
    var themes = body.querySelector('#setTheme');
    var saving = body.querySelector('#setSave');
    onPick(themes, function (v) {
      ZQ.theme.set(v);
      mark(themes, ZQ.theme.get());
    });
    onPick(saving, function (v) {
      mark(saving, v);
      ZQ.kv.set('autosave', v === 'on');
    });
    ZQ.kv.get('autosave', false).then(function (on) { mark(saving, on ? 'on' : 'off'); });
    if (opts.version) {
      ZQ.native.version().then(function (v) {
        if (v) body.querySelector('#setVer').textContent = 'version ' + v;
      });
    }
    var panel = ZQ.ui.sheet({
      title: opts.title || 'Settings',
      body: body,
      buttons: opts.buttons || [{ t: 'Done', cls: 'primary' }],
      onClose: opts.onClose,
      focus: false,
    });
    themes.querySelector('.on').focus();  // the keyboard starts inside the panel
    return panel;
  }

  ZQ.settings = ZQ.settings || {};
  ZQ.settings.open = open;
})();
