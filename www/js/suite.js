// The home page: every file of every editor, search, filters, new files, opening files, shared settings
// and the samples of the first start. Loaded last, after store, handoff, native, ui, search and settings.
// Adds to window.ZQ:
//   kv             the shared settings: read from the documents database, written to all five
//   home.refresh() reads the lists again and redraws;  home.addSamples() → whether samples were added
// Adds window.zqCommand (the menu's "new" opens the New panel).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var APPS = ZQ.APPS;
  var esc = ZQ.esc;
  var FILTER = 'zq-office-filter';
  var SAMPLES = 'zq-samples';
  var READ_LIMIT_MS = 5000;
  var SEARCH_WAIT_MS = 120;
  var MANY = 40;
  var OLDER_FORMATS = 'Tarvel opens Universal pages (.zqu), Word (.docx), Excel (.xlsx, .csv), PowerPoint ' +
    '(.pptx), PDF and text files (.txt, .rtf, .md, .json, .xml, .html). For an older .doc, .xls or .ppt file, ' +
    'save it in the newer format first.';

  var $ = function (id) { return document.getElementById(id); };
  var byKey = {};
  APPS.forEach(function (a) { byKey[a.key] = a; });

  // Shared settings: every editor keeps its own copy, so a write goes to all five databases at once and a
  // database that fails or never answers holds up none of the others.
  ZQ.kv = {
    get: function (k, d) {
      return ZQ.db.of('doc').get('kv', k).then(function (r) { return r ? r.v : d; }, function () { return d; });
    },
    set: function (k, v) {
      var writes = APPS.map(function (a) {
        return ZQ.db.of(a.key).put('kv', { k: k, v: v }).catch(function () {});
      });
      return Promise.race([Promise.all(writes), wait(READ_LIMIT_MS)]).then(function () { return v; });
    },
  };

  function wait(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  }

  var entries = [];
  var filter = readFilter();
  var drawn = 0;

  function readFilter() {
    var v = null;
    try { v = sessionStorage.getItem(FILTER); } catch (e) { /* the default applies */ }
    return byKey[v] ? v : 'all';
  }

  // A database that cannot be read, or does not answer in time (another page holds it), lists nothing.
  function readList(app) {
    var read = ZQ.db.of(app.key).all('docs').catch(function () { return []; });
    return Promise.race([read, wait(READ_LIMIT_MS).then(function () { return []; })]).then(function (rows) {
      return rows.filter(function (r) {
        if (!r || r.id == null) return false;
        return app.key === 'universal' || String(r.id).indexOf('zqu') !== 0;
      }).map(function (r) { return ZQ.search.entry(app, r); });
    });
  }

  function refresh() {
    var ticket = ++drawn;
    return Promise.all(APPS.map(readList)).then(function (lists) {
      if (ticket !== drawn) return;
      entries = [].concat.apply([], lists).sort(function (a, b) { return b.updated - a.updated; });
      draw();
    });
  }

  function badge(key) {
    var a = byKey[key];
    return '<svg class="badge" viewBox="0 0 40 48" aria-hidden="true" style="--k:var(--k-' + key + ')">' +
      '<path d="M5 0h22l13 13v30a5 5 0 0 1-5 5H5a5 5 0 0 1-5-5V5a5 5 0 0 1 5-5z"/>' +
      '<path class="fold" d="M27 0v8a5 5 0 0 0 5 5h8z"/>' +
      '<text x="20" y="38" text-anchor="middle" font-size="' + (a.badge.length > 3 ? 9.5 : 11) + '">' +
      a.badge + '</text></svg>';
  }

  function plural(n, one, many) {
    return n === 1 ? '1 ' + one : n + ' ' + many;
  }

  function rowHtml(e, m) {
    var small = [e.info, e.updated ? ZQ.ui.when(e.updated) : '', m && m.count ? plural(m.count, 'match', 'matches') : '']
      .filter(Boolean).join(' · ');
    return '<li class="row" data-app="' + e.app + '" data-id="' + esc(e.id) + '">' +
      '<a class="open" href="' + esc(e.app + '/editor.html?id=' + encodeURIComponent(e.id)) + '">' + badge(e.app) +
      '<span class="txt"><span class="name">' + (m ? m.name : esc(e.name)) + '</span>' +
      (m && m.snippet ? '<span class="snip">' + m.snippet + '</span>' : '') +
      (small ? '<span class="meta">' + esc(small) + '</span>' : '') + '</span></a>' +
      '<button class="more" type="button" aria-label="More for ' + esc(e.name) + '">More</button></li>';
  }

  function emptyHtml(query) {
    if (query) return '<p class="none">' + esc('Nothing matches “' + query + '”.') + '</p>';
    var logo = '<img class="logo" src="img/logo.svg" alt="" width="56" height="56">';
    if (filter === 'all') {
      return logo + '<h3>No files yet</h3><p>Start a Universal page, a document, spreadsheet or presentation,' +
        '<br>or open a file or PDF from Files, Mail or WhatsApp.</p>';
    }
    if (filter === 'pdf') return logo + '<h3>No PDFs yet</h3><p>Tap Open a file above, or share a PDF to RE Zivare.</p>';
    var a = byKey[filter];
    return logo + '<h3>' + esc('No ' + a.name.toLowerCase() + ' yet') + '</h3><p>' +
      esc('Tap New ' + a.one + ' above to start one.') + '</p>';
  }

  function draw() {
    var query = $('q').value.trim();
    var counts = { all: entries.length };
    entries.forEach(function (e) { counts[e.app] = (counts[e.app] || 0) + 1; });
    Array.prototype.forEach.call($('filters').querySelectorAll('button'), function (b) {
      var k = b.getAttribute('data-k');
      b.querySelector('.n').textContent = counts[k] ? String(counts[k]) : '';
      b.classList.toggle('on', k === filter);
      b.setAttribute('aria-pressed', String(k === filter));
    });

    var rows = filter === 'all' ? entries : entries.filter(function (e) { return e.app === filter; });
    var found = ZQ.search.normalise(query) ? ZQ.search.filter(rows, query) : rows.map(function (e) { return { e: e }; });

    $('secT').textContent = query ? 'Results' : filter === 'all' ? 'Recent' : byKey[filter].name;
    $('secN').textContent = found.length ? '· ' + found.length : '';
    var manage = $('manage');
    manage.hidden = filter === 'all';
    if (filter !== 'all') {
      manage.textContent = 'Manage ' + byKey[filter].name.toLowerCase() + ' ›';
      manage.href = filter + '/index.html';
    }

    $('list').innerHTML = found.map(function (r) { return rowHtml(r.e, r.m); }).join('');
    var empty = $('empty');
    empty.hidden = found.length > 0;
    empty.innerHTML = found.length ? '' : emptyHtml(query);
  }

  function entryOf(li) {
    var app = li.getAttribute('data-app');
    var id = li.getAttribute('data-id');
    for (var i = 0; i < entries.length; i++) if (entries[i].app === app && String(entries[i].id) === id) return entries[i];
    return null;
  }

  function editorAddress(e) {
    return e.app + '/editor.html?id=' + encodeURIComponent(e.id);
  }

  function more(e) {
    var a = byKey[e.app];
    ZQ.ui.sheet({
      title: e.name,
      body: '<p class="note">' + esc('Sharing, saving to Files, renaming, duplicating and deleting are in the ' +
        a.name + ' list.') + '</p>',
      buttons: [
        { t: 'Open', cls: 'primary', f: function () { location.href = editorAddress(e); } },
        { t: 'Share, Rename or Delete…', f: function () { location.href = e.app + '/index.html'; } },
      ],
    });
  }

  function openNew() {
    var links = APPS.filter(function (a) { return a.key !== 'pdf'; }).map(function (a) {
      return '<a class="pick" href="' + a.key + '/index.html?new=1">' + badge(a.key) + '<span>' +
        esc('New ' + a.one) + '</span></a>';
    }).join('') + '<a class="pick" href="pdf/index.html?new=1">' + badge('pdf') +
      '<span>New PDF (merge, pictures, blank)</span></a>';
    var panel = ZQ.ui.sheet({ title: 'New', body: '<div class="picks">' + links + '</div>', focus: false });
    panel.body.querySelector('a').focus();
  }

  function openSettings() {
    ZQ.settings.open({
      note: 'These apply to documents, spreadsheets and presentations alike.',
      logo: '<img src="img/logo.svg" alt="" width="36" height="36">',
      about: 'Your files are kept only on this device. Nothing is uploaded.',
    });
  }

  function openChosen(files) {
    var kept = files.filter(function (f) { return ZQ.handoff.kindOf(f.name); });
    if (!kept.length) return ZQ.ui.message('Open a file', OLDER_FORMATS);
    var dropped = files.length - kept.length;
    var first = dropped ? ZQ.ui.message('Open a file', dropped + (dropped === 1 ? ' file isn’t' : ' files aren’t') +
      ' a kind Tarvel opens (for an older .doc, .xls or .ppt file, save it in the newer format first). The others open now.')
      : Promise.resolve();
    return first.then(function () { return ZQ.handoff.give(kept); }).then(function (key) {
      if (key) location.href = key + '/index.html';
    }).catch(function (error) {
      return ZQ.ui.fail(error, 'Could not hand the files over: ');
    });
  }

  // Samples of the first start: records of the bundle go into the stores that do not hold them yet.
  function addSamples() {
    try {
      if (localStorage.getItem(SAMPLES) === '1') return Promise.resolve(false);
    } catch (e) {
      return Promise.resolve(false);  // without the flag deleted samples would come back at every start
    }
    var now = Date.now();
    return fetch('samples/seed.json').then(function (response) {
      if (!response.ok) throw new Error('The samples are missing');
      return response.json();
    }).then(function (seed) {
      var steps = [];
      APPS.forEach(function (a) {
        var member = seed && seed[a.key];
        if (!member) return;
        Object.keys(a.stores).forEach(function (store) {
          (Array.isArray(member[store]) ? member[store] : []).forEach(function (rec) {
            steps.push({ app: a.key, store: store, rec: rec, key: rec[a.stores[store]] });
          });
        });
      });
      return steps.reduce(function (chain, s) {
        return chain.then(function () {
          var db = ZQ.db.of(s.app);
          return db.get(s.store, s.key).then(function (have) {
            if (have !== undefined) return null;
            var rec = s.rec;
            if (s.store === 'docs') {
              rec = Object.assign({}, rec);
              rec.created = now;
              rec.updated = now;
            }
            return db.put(s.store, rec);
          });
        });
      }, Promise.resolve());
    }).then(function () {
      localStorage.setItem(SAMPLES, '1');
      return true;
    });
  }

  var searchTimer = 0;

  function bind() {
    $('filters').addEventListener('click', function (e) {
      var b = e.target.closest('button');
      if (!b) return;
      filter = b.getAttribute('data-k');
      try { sessionStorage.setItem(FILTER, filter); } catch (err) { /* kept for this page only */ }
      draw();
    });
    $('q').addEventListener('input', function () {
      clearTimeout(searchTimer);
      if (entries.length > MANY) searchTimer = setTimeout(draw, SEARCH_WAIT_MS);
      else draw();
    });
    $('list').addEventListener('click', function (e) {
      var li = e.target.closest('.row');
      if (!li) return;
      var entry = entryOf(li);
      if (!entry) return;
      e.preventDefault();
      if (e.target.closest('.more')) more(entry);
      else location.href = editorAddress(entry);
    });
    $('bSettings').addEventListener('click', openSettings);
    $('goOpen').addEventListener('click', function () { $('anyFile').click(); });
    ZQ.handoff.onDrop(openChosen);
    $('anyFile').addEventListener('change', function () {
      var files = Array.prototype.slice.call(this.files || []);
      this.value = '';
      if (files.length) openChosen(files);
    });
    document.addEventListener('keydown', function (e) {
      if (e.key === 'Escape' && ZQ.ui.closeTop()) e.preventDefault();
    });
    window.addEventListener('pageshow', function (e) {
      if (e.persisted) refresh();
    });
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'visible') refresh();
    });
  }

  window.zqCommand = function (name) {
    if (name === 'new') openNew();
  };

  ZQ.home = { refresh: refresh, addSamples: addSamples };

  bind();
  ZQ.theme.sync();
  refresh().then(function () {
    return addSamples().catch(function () { return true; });  // samples written before a failure stay
  }).then(function (added) {
    if (added) return refresh();
  });
})();
