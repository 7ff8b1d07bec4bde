// The document editor page's host: reads the record and the settings, puts the document on the page,
// gives the editor core its context (saving, recovery copies, export, printing, the leave question) and
// owns the More menu, renaming, duplicating and deleting. Loaded last, after store.js, native.js, ui.js,
// ../js/editsave.js, safehtml.js, docsettings.js, docexport.js and the editor core (core.js).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var E = ZQ.editSave;
  var NARROW_PX = 760;
  var THEMES = { auto: 'Automatic', light: 'Light', dark: 'Dark' };
  var NEXT_THEME = { auto: 'light', light: 'dark', dark: 'auto' };

  var $ = function (id) { return document.getElementById(id); };
  var params = new URLSearchParams(location.search);
  var id = params.get('id') || '';
  var findWords = params.get('find');
  var rec = null;
  var editor = null;
  var draftKey = 'draft:' + id;

  function noop() {}

  function showName() {
    var name = rec.name || 'Document';
    $('docName').textContent = name;
    document.title = name;
  }

  function applyFormat(format) {
    var vars = ZQ.settings.pageVars(format);
    var root = document.documentElement;
    Object.keys(vars).forEach(function (k) { root.style.setProperty(k, vars[k]); });
  }

  function ask() {
    return E.askSave(rec.name || 'Document');
  }

  function context(format, remembered) {
    return {
      fmt: { font: format.font, size: format.size, line: format.line, spaceAfter: format.spaceAfter },
      zoom: remembered.zoom,
      setZoom: function (v) { ZQ.kv.set(remembered.zoomKey, v).catch(noop); },
      autosave: remembered.autosave,
      ask: ask,
      saveDraft: function (html) {
        return ZQ.kv.set(draftKey, { html: html, at: Date.now() }).catch(noop);
      },
      clearDraft: function () { return ZQ.kv.set(draftKey, null).catch(noop); },
      // The record on this page changes only once the store has taken the new version.
      save: function (html) {
        return ZQ.docs.save(Object.assign({}, rec, { html: html })).then(function (saved) { rec = saved; });
      },
      exportAs: function (kind, html) {
        return ZQ.ui.exportDoc(Object.assign({}, rec, { html: html }), kind);
      },
      print: function (layout) {
        return ZQ.native.printPage(rec.name || 'Document', layout.margins, layout.page, layout);
      },
      more: openMore,
    };
  }

  // ---- the More menu ----

  function rename() {
    return ZQ.ui.form({ title: 'Rename', fields: [{ k: 'name', label: 'Name', value: rec.name }] }).then(function (got) {
      var name = got && got.name.trim();
      if (!name) return null;
      // The stored contents stay as last saved; unsaved changes stay unsaved.
      return ZQ.docs.save(Object.assign({}, rec, { name: name })).then(function (saved) {
        rec = saved;
        showName();
      });
    }).catch(function (error) { return ZQ.ui.fail(error, 'Could not rename: '); });
  }

  function duplicate() {
    var copy = Object.assign({}, rec, { id: ZQ.docs.uid(), name: (rec.name || 'Document') + ' copy', html: window.__zqHtml() });
    delete copy.created;
    return window.__zqConfirmLeave().then(function (ok) {
      if (!ok) return null;
      return ZQ.docs.save(copy).then(function () {
        location.replace('editor.html?id=' + encodeURIComponent(copy.id));
      });
    }).catch(function (error) { return ZQ.ui.fail(error, 'Could not duplicate: '); });
  }

  function remove() {
    return ZQ.ui.confirm('Delete document?', 'It will be removed from this app. Copies you saved or shared stay where they are.',
      'Delete', true).then(function (yes) {
      if (!yes) return null;
      return ZQ.docs.remove(id).then(function () {
        editor.discard();
        location.href = 'index.html';
      });
    }).catch(function (error) { return ZQ.ui.fail(error, 'Could not delete: '); });
  }

  function openMore() {
    var body = document.createElement('div');
    body.className = 'menu-rows';
    var autosaveOn = editor.autosave();
    var breaksShown = !document.body.classList.contains('nobreaks');
    var spellOn = $('ed').spellcheck;
    var rows = [
      ['autosave', 'Autosave: ' + (autosaveOn ? 'On' : 'Off') + ' (tap to change)'],
      ['theme', 'Appearance: ' + THEMES[ZQ.theme.get()] + ' (tap to change)'],
      ['breaks', breaksShown ? 'Hide page-split lines' : 'Show page-split lines'],
      ['spell', spellOn ? 'Turn spell check off' : 'Turn spell check on'],
      ['rename', 'Rename'],
      ['print', 'Print or save as PDF'],
      ['dup', 'Duplicate'],
      ['del', 'Delete this document'],
    ];
    body.innerHTML = rows.map(function (r) {
      return '<button type="button" class="menu-row' + (r[0] === 'del' ? ' danger' : '') + '" data-k="' + r[0] + '">' +
        ZQ.esc(r[1]) + '</button>';
    }).join('');
    var panel = ZQ.ui.sheet({ title: rec.name || 'Document', body: body, focus: false });
    body.addEventListener('click', function (e) {
      var b = e.target.closest('button[data-k]');
      if (!b) return;
      panel.close();
      run(b.getAttribute('data-k'), { autosave: autosaveOn, breaks: breaksShown, spell: spellOn });
    });
  }

  function run(k, was) {
    if (k === 'autosave') {
      var on = !was.autosave;
      ZQ.kv.set('autosave', on).catch(noop);
      window.__zqSetAutosave(on);
      ZQ.toast(on ? 'Autosave on' : 'Autosave off: save with Save or ⌘S');
    } else if (k === 'theme') {
      ZQ.theme.set(NEXT_THEME[ZQ.theme.get()]);
      ZQ.toast('Appearance: ' + THEMES[ZQ.theme.get()]);
    } else if (k === 'breaks') {
      document.body.classList.toggle('nobreaks', was.breaks);
      ZQ.kv.set('breaks', !was.breaks).catch(noop);
      if (!was.breaks) window.__zqBreaks();
    } else if (k === 'spell') {
      $('ed').spellcheck = !was.spell;
      ZQ.kv.set('spell', !was.spell).catch(noop);
      ZQ.toast(was.spell ? 'Spell check off' : 'Spell check on');
    } else if (k === 'rename') {
      rename();
    } else if (k === 'print') {
      editor.print();
    } else if (k === 'dup') {
      duplicate();
    } else if (k === 'del') {
      remove();
    }
  }

  // ---- opening ----

  function readSetting(k, d) {
    return ZQ.kv.get(k, d).catch(function () { return d; });
  }

  // ZQ.docEd.recovery tells, once opening has decided, whether a recovery copy was offered ("offered", "none").
  function offerRecovery() {
    return readSetting(draftKey, null).then(function (draft) {
      var newer = draft && typeof draft.html === 'string' && draft.html &&
        draft.at > (rec.updated || 0) && draft.html !== (rec.html || '');
      ZQ.docEd.recovery = newer ? 'offered' : 'none';
      if (!newer) return null;
      return E.askRecover('document').then(function (answer) {
        if (answer === 'recover') editor.setHtml(draft.html);
        else if (answer === 'discard') ZQ.kv.set(draftKey, null).catch(noop);
      });
    });
  }

  function takeFindParam() {
    if (findWords === null) return;
    params.delete('find');
    var rest = params.toString();
    history.replaceState(history.state, '', location.pathname + (rest ? '?' + rest : '') + location.hash);
    var words = findWords;
    setTimeout(function () {
      if (typeof window.__zqFindOnOpen === 'function') window.__zqFindOnOpen(words);
    }, 60);
  }

  function open() {
    var narrow = window.innerWidth <= NARROW_PX;
    var zoomKey = narrow ? 'zoomPhone' : 'zoom';
    return Promise.all([ZQ.settings.load(), id ? ZQ.docs.get(id) : null]).then(function (got) {
      rec = got[1];
      if (!rec) return ZQ.ui.message('', 'This document was not found.').then(E.goBack);
      var format = ZQ.settings.effective(rec.fmt, got[0]);
      applyFormat(format);
      showName();
      $('ed').replaceChildren(ZQ.safeHtml.fragment(typeof rec.html === 'string' ? rec.html : ''));
      return Promise.all([
        readSetting(zoomKey, null), readSetting('autosave', false), readSetting('spell', true), readSetting('breaks', true),
        ZQ.theme.sync(),
      ]).then(function (s) {
        if (s[2] === false) $('ed').spellcheck = false;
        if (s[3] === false) document.body.classList.add('nobreaks');
        editor = window.__startEditor(context(format, { zoom: s[0], zoomKey: zoomKey, autosave: s[1] === true }));
        takeFindParam();
        return offerRecovery();
      });
    }).catch(function (error) {
      return ZQ.ui.message('', 'Could not open this document: ' + (error && error.message || error)).then(E.goBack);
    });
  }

  open();
})();
