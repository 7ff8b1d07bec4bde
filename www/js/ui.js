// Dialog helpers of a page. Loaded after store.js (uses ZQ.esc). Adds to window.ZQ:
//   ui.sheet({title, body, buttons, onClose, focus}) → {el, body, close}   a panel over the page
//   ui.confirm(title, msg, okText, danger) → true | false
//   ui.choose(title, msg, [{k, t, cls}]) → k | null
//   ui.form({title, intro, fields, ok}) → {k: value} | null
//   ui.message(title, msg) → resolves when closed;  ui.fail(error, prefix)  shows a failure unless cancelled
//   ui.when(ts)   "Today 09:30", "Yesterday 09:30", "3 Mar 09:30", "3 Mar 2023 09:30"
//   ui.closeTop() closes the newest open panel;  ui.ICON.x  the close icon
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var esc = ZQ.esc;
  var DAY = 86400000;
  var stack = [];

  var ICON = {
    x: '<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true"><path d="M6 6l12 12M18 6L6 18" ' +
      'fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/></svg>',
  };

  function sheet(opts) {
    var bg = document.createElement('div');
    bg.className = 'sheet-bg';
    var panel = document.createElement('div');
    panel.className = 'sheet';
    panel.setAttribute('role', 'dialog');
    panel.setAttribute('aria-modal', 'true');
    var hd = document.createElement('div');
    hd.className = 'hd';
    var title = document.createElement('b');
    title.textContent = opts.title == null ? '' : String(opts.title);
    var x = document.createElement('button');
    x.type = 'button';
    x.className = 'x';
    x.setAttribute('data-x', '');
    x.setAttribute('aria-label', 'Close');
    x.innerHTML = ICON.x;
    hd.appendChild(title);
    hd.appendChild(x);
    var bd = document.createElement('div');
    bd.className = 'bd';
    if (opts.body && typeof opts.body === 'object') bd.appendChild(opts.body);
    else bd.innerHTML = opts.body == null ? '' : String(opts.body);
    panel.appendChild(hd);
    panel.appendChild(bd);
    bg.appendChild(panel);

    var closed = false;
    var api = { el: panel, body: bd, close: close };
    function close() {
      if (closed) return;
      closed = true;
      bg.remove();
      var at = stack.indexOf(api);
      if (at >= 0) stack.splice(at, 1);
      if (opts.onClose) opts.onClose();
    }

    if (opts.buttons && opts.buttons.length) {
      var ft = document.createElement('div');
      ft.className = 'ft';
      opts.buttons.forEach(function (b) {
        var btn = document.createElement('button');
        btn.type = 'button';
        btn.className = 'btn' + (b.cls ? ' ' + b.cls : '');
        btn.innerHTML = b.t;
        btn.addEventListener('click', function () {
          if (b.f) b.f(api, btn);
          else close();
        });
        ft.appendChild(btn);
      });
      panel.appendChild(ft);
    }

    x.addEventListener('click', close);
    bg.addEventListener('click', function (e) {
      if (e.target === bg) close();
    });
    document.body.appendChild(bg);
    stack.push(api);
    if (opts.focus !== false) {
      setTimeout(function () {
        // Someone who already went to a field of the panel keeps it.
        var first = bd.querySelector('input:not([type=checkbox]), textarea');
        if (first && !closed && !panel.contains(document.activeElement)) first.focus();
      }, 60);
    }
    return api;
  }

  function paragraph(msg) {
    return msg ? '<p class="msg">' + esc(msg) + '</p>' : '';
  }

  function confirm(title, msg, okText, danger) {
    return new Promise(function (resolve) {
      var result = false;
      sheet({
        title: title,
        body: paragraph(msg),
        onClose: function () { resolve(result); },
        buttons: [
          { t: 'Cancel' },
          { t: esc(okText || 'OK'), cls: danger ? 'danger' : 'primary', f: function (p) { result = true; p.close(); } },
        ],
      });
    });
  }

  function choose(title, msg, opts) {
    return new Promise(function (resolve) {
      var result = null;
      sheet({
        title: title,
        body: paragraph(msg),
        onClose: function () { resolve(result); },
        buttons: opts.map(function (o) {
          return { t: esc(o.t), cls: o.cls, f: function (p) { result = o.k; p.close(); } };
        }),
      });
    });
  }

  function field(f) {
    var id = 'zqf-' + f.k;
    var input;
    if (f.type === 'select') {
      input = document.createElement('select');
      (f.options || []).forEach(function (o) {
        var option = document.createElement('option');
        option.value = Array.isArray(o) ? o[0] : o;
        option.textContent = Array.isArray(o) ? o[1] : o;
        input.appendChild(option);
      });
    } else if (f.type === 'textarea') {
      input = document.createElement('textarea');
      input.rows = 4;
    } else {
      input = document.createElement('input');
      input.type = f.type || 'text';
    }
    input.id = id;
    input.name = f.k;
    if (f.placeholder) input.placeholder = f.placeholder;
    if (f.value != null) input.value = f.value;
    var label = document.createElement('label');
    label.className = 'field';
    label.htmlFor = id;
    var text = document.createElement('span');
    text.textContent = f.label || '';
    label.appendChild(text);
    label.appendChild(input);
    return { label: label, input: input };
  }

  function form(opts) {
    return new Promise(function (resolve) {
      var result = null;
      var body = document.createElement('div');
      body.className = 'form';
      if (opts.intro) body.insertAdjacentHTML('beforeend', paragraph(opts.intro));
      var inputs = (opts.fields || []).map(function (f) {
        var made = field(f);
        body.appendChild(made.label);
        return { k: f.k, input: made.input };
      });
      var okButton = null;
      var panel = sheet({
        title: opts.title,
        body: body,
        onClose: function () { resolve(result); },
        buttons: [
          { t: 'Cancel' },
          {
            t: esc(opts.ok || 'Save'),
            cls: 'primary',
            f: function (p) {
              result = {};
              inputs.forEach(function (i) { result[i.k] = i.input.value; });
              p.close();
            },
          },
        ],
      });
      okButton = panel.el.querySelector('.ft .primary');
      inputs.forEach(function (i) {
        if (i.input.tagName !== 'INPUT') return;
        i.input.addEventListener('keydown', function (e) {
          if (e.key === 'Enter' && !e.isComposing) {
            e.preventDefault();
            okButton.click();
          }
        });
      });
    });
  }

  function message(title, msg) {
    return new Promise(function (resolve) {
      sheet({ title: title, body: paragraph(msg), onClose: resolve, buttons: [{ t: 'OK', cls: 'primary' }] });
    });
  }

  // The person closing a dialog is no failure to report.
  function isCancel(error) {
    var text = String(error && error.message != null ? error.message : error || '');
    return /cancel|abort/i.test(text);
  }

  function fail(error, prefix) {
    if (isCancel(error)) return Promise.resolve(false);
    var text = error && error.message != null ? error.message : String(error);
    return message('', (prefix || '') + text).then(function () { return true; });
  }

  function two(n) {
    return (n < 10 ? '0' : '') + n;
  }

  function clock(d) {
    try {
      return d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
    } catch (e) {
      return two(d.getHours()) + ':' + two(d.getMinutes());
    }
  }

  function when(ts, now) {
    var d = new Date(ts);
    var today = new Date(now == null ? Date.now() : now);
    today.setHours(0, 0, 0, 0);
    var day = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
    if (day === today.getTime()) return 'Today ' + clock(d);
    if (day === new Date(today.getTime() - DAY / 2).setHours(0, 0, 0, 0)) return 'Yesterday ' + clock(d);
    var shape = { day: 'numeric', month: 'short' };
    if (d.getFullYear() !== today.getFullYear()) shape.year = 'numeric';
    return d.toLocaleDateString([], shape) + ' ' + clock(d);
  }

  function closeTop() {
    var top = stack[stack.length - 1];
    if (!top) return false;
    top.close();
    return true;
  }

  ZQ.ui = ZQ.ui || {};
  ZQ.ui.ICON = ICON;
  ZQ.ui.sheet = sheet;
  ZQ.ui.confirm = confirm;
  ZQ.ui.choose = choose;
  ZQ.ui.form = form;
  ZQ.ui.message = message;
  ZQ.ui.isCancel = isCancel;
  ZQ.ui.fail = fail;
  ZQ.ui.when = when;
  ZQ.ui.closeTop = closeTop;
})();
