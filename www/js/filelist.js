// The list page of an editor: its rows, search, new file, opening one file or adding several, files handed
// over, the row actions (share, save, open, duplicate, rename, delete) and the page's life. The editor
// brings what is its own: its list entries and search rule, its records, how it opens a file.
// Loaded after store.js, handoff.js, native.js, ui.js, listsearch.js (and popup.js for pop-up row menus);
// the page holds #q, #list, #secT, #secN, #empty, #bNew, #bOpen, #fileIn, #bSettings and a #logoTpl template.
// Adds to window.ZQ:
//   fileList.start(opts) → {refresh(), newFile(), openFiles(files)}   runs the page (opts below)
//   fileList.badge(text)  the file icon with its kind written on it
//   fileList.plural(n, one, many)  "1 sheet", "3 sheets"
//   fileList.popupMenu, fileList.sheetMenu   the two ways of showing a row's More commands
// Adds window.zqCommand ("new" makes a new file).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var esc = ZQ.esc;
  var SEARCH_WAIT_MS = 120;
  var MANY = 40;

  var ICON_SHARE = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true"><g fill="none" stroke="currentColor" ' +
    'stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M12 15V4M8 8l4-4 4 4"/>' +
    '<path d="M6 11H5a1 1 0 0 0-1 1v7a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-7a1 1 0 0 0-1-1h-1"/></g></svg>';
  var ICON_MORE = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true"><g fill="currentColor">' +
    '<circle cx="5.5" cy="12" r="1.7"/><circle cx="12" cy="12" r="1.7"/><circle cx="18.5" cy="12" r="1.7"/></g></svg>';

  function plural(n, one, many) {
    return n === 1 ? '1 ' + one : n + ' ' + many;
  }

  function badge(text) {
    return '<svg class="badge" viewBox="0 0 40 48" aria-hidden="true"><path d="M5 0h22l13 13v30a5 5 0 0 1-5 5H5a5 5 0 0 1-5-5V5a5 5 0 0 1 5-5z"/>' +
      '<path class="fold" d="M27 0v8a5 5 0 0 0 5 5h8z"/><text x="20" y="38" text-anchor="middle" font-size="10">' +
      esc(text) + '</text></svg>';
  }

  // A row's commands in a pop-up menu under its More button.
  function popupMenu(e, button, items) {
    ZQ.popup.open(button, items);
  }

  // A row's commands as a panel titled with its name, one wide button per command.
  function sheetMenu(e, button, items) {
    var body = document.createElement('div');
    body.className = 'acts';
    var panel = ZQ.ui.sheet({ title: e.name, body: body, focus: false });
    items.forEach(function (it) {
      if (it === '-') return;
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'btn' + (it.danger ? ' danger' : '');
      b.textContent = it.t;
      b.addEventListener('click', function () {
        panel.close();
        it.f();
      });
      body.appendChild(b);
    });
    body.querySelector('button').focus();
  }

  // opts:
  //   one, many          the editor's singular and plural in texts ("document", "documents")
  //   badge              the kind written on each row's icon ("DOCX")
  //   entry(rec)         the list entry of a record {id, name, updated, untitled?, …}; worked out again only
  //                      when the record's `updated` changes
  //   filter(entries, query)  the entries matching a search, in order, each {e, m}
  //   meta(e, m)         the small line of a row (m while searching)
  //   address(e, m)      the editor's address for the entry (m when opened from a search)
  //   empty              {title, lines}: the empty list's heading and lines
  //   create()           a new blank record → the record;  newFile()  instead: what New does ("new", "?new=1")
  //   rename(e, name), remove(e), duplicate(e) → the copy;  share(e, "share" | "save" | "print" | "pdf")
  //   shareFailed(how)   the beginning of a failed share's or save's message
  //   print              true to offer Print among a row's commands;  pdf  true to offer Export as PDF
  //   deleteText(e)      the question before deleting, when the editor says it its own way
  //   openFile(file, stay) → record | null   opens it, or with `stay` only adds it
  //   addMany(files)     instead: adds several files without opening any, telling how it went
  //   addingMs           how long each "Adding i of n" notice may stay while its file is read
  //   takes(name)        whether a handed-over file is this editor's;  refuse  the message when none is
  //   menu               popupMenu or sheetMenu;  settings()  opens the settings panel (a page without
  //                      #bSettings has none)
  //   ready()            called once the list is first drawn (not when the page came to make a new file)
  function start(opts) {
    var $ = function (id) { return document.getElementById(id); };
    var entries = [];
    var shown = {};  // id → how the row now on screen matched the search
    var cache = {};  // id → {updated, entry}
    var drawn = 0;
    var searchTimer = 0;

    function entryOf(rec) {
      var hit = cache[rec.id];
      if (hit && hit.updated === rec.updated) return hit.entry;
      var e = opts.entry(rec);
      cache[rec.id] = { updated: rec.updated, entry: e };
      return e;
    }

    // Records of a Universal page's blocks belong to that page and are not listed here.
    function refresh() {
      var ticket = ++drawn;
      return ZQ.docs.list().then(function (rows) {
        if (ticket !== drawn) return;
        entries = rows.filter(function (r) { return r && r.id != null && String(r.id).indexOf('zqu') !== 0; }).map(entryOf);
        draw();
      });
    }

    function rowHtml(e, m) {
      return '<li class="row" data-id="' + esc(e.id) + '">' +
        '<a class="open" href="' + esc(opts.address(e, m)) + '">' + badge(opts.badge) +
        '<span class="txt"><span class="name">' + (m ? m.name : esc(e.name)) + '</span>' +
        (m && m.snippet ? '<span class="snip">' + m.snippet + '</span>' : '') +
        '<span class="meta">' + esc(opts.meta(e, m)) + '</span></span></a>' +
        '<button class="act share" type="button" title="Share" aria-label="Share ' + esc(e.name) + '">' + ICON_SHARE + '</button>' +
        '<button class="act more" type="button" title="More" aria-label="More for ' + esc(e.name) + '">' + ICON_MORE + '</button></li>';
    }

    function emptyHtml(query) {
      if (query) return '<p class="none">' + esc('Nothing matches “' + query + '”.') + '</p>';
      return $('logoTpl').innerHTML + '<h3>' + esc(opts.empty.title) + '</h3><p>' +
        opts.empty.lines.map(esc).join('<br>') + '</p>';
    }

    function draw() {
      var query = $('q').value.trim();
      var searching = !!ZQ.listSearch.normalise(query);
      var found = searching ? opts.filter(entries, query) : entries.map(function (e) { return { e: e }; });
      shown = {};
      found.forEach(function (r) { shown[r.e.id] = r.m; });
      $('secT').textContent = searching ? 'Results' : 'Recent';
      $('secN').textContent = found.length ? '· ' + found.length : '';
      $('list').innerHTML = found.map(function (r) { return rowHtml(r.e, r.m); }).join('');
      var empty = $('empty');
      empty.hidden = found.length > 0;
      empty.innerHTML = found.length ? '' : emptyHtml(query);
    }

    function findEntry(id) {
      for (var i = 0; i < entries.length; i++) if (String(entries[i].id) === id) return entries[i];
      return null;
    }

    function failed(prefix) {
      return function (error) { return ZQ.ui.fail(error, prefix); };
    }

    // Inside a Universal page's block the editor opens in place (ZQ.go of embed.js).
    function open(e, m) {
      if (ZQ.go) ZQ.go(opts.address(e, m));
      else location.href = opts.address(e, m);
    }

    function share(e, how) {
      return Promise.resolve().then(function () { return opts.share(e, how); }).catch(failed(opts.shareFailed(how)));
    }

    function rename(e) {
      var was = e.untitled ? '' : e.name;
      return ZQ.ui.form({ title: 'Rename', fields: [{ k: 'name', label: 'Name', value: was }], ok: 'Rename' })
        .then(function (got) {
          var name = got && got.name.trim();
          if (!name || name === was) return null;
          return opts.rename(e, name).then(refresh);
        }).catch(failed('Could not rename: '));
    }

    function deleteText(e) {
      var who = e.untitled ? 'This ' + opts.one : '“' + e.name + '”';
      return who + ' will be removed from this app. Copies you saved or shared stay where they are.';
    }

    function remove(e) {
      return ZQ.ui.confirm('Delete ' + opts.one + '?', (opts.deleteText || deleteText)(e), 'Delete', true).then(function (yes) {
        if (!yes) return null;
        return opts.remove(e).then(refresh);
      }).catch(failed('Could not delete: '));
    }

    function duplicate(e) {
      return opts.duplicate(e).then(function (copy) {
        ZQ.toast('Made “' + copy.name + '”');
        return refresh();
      }).catch(failed('Could not duplicate: '));
    }

    function more(e, button) {
      opts.menu(e, button, [
        { t: 'Open', f: function () { open(e, null); } },
        { t: 'Share…', f: function () { share(e, 'share'); } },
        { t: 'Save to Files', f: function () { share(e, 'save'); } },
      ].concat(opts.print ? [{ t: 'Print', f: function () { share(e, 'print'); } }] : [],
        opts.pdf ? [{ t: 'Export as PDF', f: function () { share(e, 'pdf'); } }] : [], [
        { t: 'Duplicate', f: function () { duplicate(e); } },
        { t: 'Rename', f: function () { rename(e); } },
        '-',
        { t: 'Delete', danger: true, f: function () { remove(e); } },
      ]));
    }

    function newFile() {
      if (opts.newFile) return opts.newFile();
      return opts.create().then(function (rec) {
        open(rec, null);
      }).catch(failed('Could not make a new ' + opts.one + ': '));
    }

    // Several files are added without opening any of them.
    function addFiles(files) {
      if (opts.addMany) return Promise.resolve(opts.addMany(files)).then(refresh);
      var added = 0;
      return files.reduce(function (chain, file, i) {
        return chain.then(function () {
          ZQ.toast('Adding ' + (i + 1) + ' of ' + files.length + ': ' + file.name + '…', opts.addingMs);
          return opts.openFile(file, true).then(function (rec) { if (rec) added++; });
        });
      }, Promise.resolve()).then(function () {
        var msg = added === files.length ? (added === 1 ? 'Added 1 file' : 'Added ' + added + ' files')
          : 'Added ' + added + ' of ' + files.length + ' files';
        ZQ.toast(msg, 4000);
        return refresh();
      });
    }

    function openFiles(files) {
      files = Array.prototype.slice.call(files || []);
      return files.length === 1 ? opts.openFile(files[0], false) : addFiles(files);
    }

    // Files handed over by the home page or the shell: this editor's are taken, the rest go on. One file
    // opens; several, or one while others wait for another editor, are only added.
    function takeIncoming() {
      return ZQ.handoff.take({
        accepts: opts.takes,
        open: function (files, more) {
          return files.length === 1 && !more ? opts.openFile(files[0], false) : addFiles(files);
        },
        refuse: opts.refuse,
      });
    }

    function bind() {
      $('q').addEventListener('input', function () {
        clearTimeout(searchTimer);
        if (entries.length > MANY) searchTimer = setTimeout(draw, SEARCH_WAIT_MS);
        else draw();
      });
      // The whole row opens its file, with Ctrl held too: the editor replaces this page.
      $('list').addEventListener('click', function (ev) {
        var li = ev.target.closest('.row');
        var e = li && findEntry(li.getAttribute('data-id'));
        if (!e) return;
        ev.preventDefault();
        var act = ev.target.closest('.act');
        if (act && act.classList.contains('share')) share(e, 'share');
        else if (act) more(e, act);
        else open(e, shown[e.id]);
      });
      $('bNew').addEventListener('click', newFile);
      $('bOpen').addEventListener('click', function () { $('fileIn').click(); });
      $('fileIn').addEventListener('change', function () {
        var files = Array.prototype.slice.call(this.files || []);
        this.value = '';
        if (files.length) openFiles(files);
      });
      if ($('bSettings')) $('bSettings').addEventListener('click', opts.settings);
      ZQ.handoff.onDrop(openFiles);
      document.addEventListener('keydown', function (e) {
        if (e.key === 'Escape' && ZQ.ui.closeTop()) e.preventDefault();
      });
      window.addEventListener('pageshow', function (e) {
        if (!e.persisted) return;
        refresh();
        takeIncoming();
      });
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'visible') refresh();
      });
    }

    // "?new=1" makes a new file once: the parameter leaves the address first, so going back to this page
    // does not make another.
    function takeNewParam() {
      var params = new URLSearchParams(location.search);
      if (params.get('new') !== '1') return false;
      params.delete('new');
      var rest = params.toString();
      history.replaceState(null, '', location.pathname + (rest ? '?' + rest : '') + location.hash);
      return true;
    }

    window.zqCommand = function (name) {
      if (name === 'new') newFile();
    };

    bind();
    ZQ.theme.sync();
    // New leaves this page, unless it is the editor's own sheet shown over the list.
    var wantsNew = takeNewParam();
    if (wantsNew) newFile();
    if (!wantsNew || opts.newFile) {
      refresh().then(function () {
        if (!wantsNew && opts.ready) opts.ready();
      }, failed('Could not read the ' + opts.many + ': ')).then(takeIncoming);
    }
    return { refresh: refresh, newFile: newFile, openFiles: openFiles };
  }

  ZQ.fileList = { start: start, badge: badge, plural: plural, popupMenu: popupMenu, sheetMenu: sheetMenu };
})();
