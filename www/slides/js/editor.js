// The presentation editor page: reads the presentation and its recovery draft, gives the engine its context
// (storing, drafts, the leave question, export, printing, the More menu, Back), owns renaming, duplicating
// and deleting, and starts the views. Loaded last, after store.js, opening.js, native.js, ui.js,
// ../js/editsave.js, ../js/safehtml.js, deckstore.js and the engine (slides.js … inspector.js).
// Adds to window.ZQ: slideEditor {rec()} — the list record as last stored, for anyone looking in.
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var S = window.ZQSlides;
  var F = ZQ.slideFiles;
  var E = ZQ.editSave;
  var THEMES = { auto: 'Automatic', light: 'Light', dark: 'Dark' };
  var NEXT_THEME = { auto: 'light', light: 'dark', dark: 'auto' };
  var PRINT_MARGINS = { top: 18, right: 18, bottom: 18, left: 18 };
  var A4_LANDSCAPE = { w: 841.9, h: 595.3 };

  var $ = function (id) { return document.getElementById(id); };
  var id = ZQ.slideOpening.id;
  var draftKey = 'draft:' + id;
  var rec = null;

  function noop() {}

  function name() {
    return S.deck.name || 'Presentation';
  }

  function showName() {
    $('docName').textContent = name();
    document.title = name();
  }

  function leave() {
    return S.confirmLeave().then(function (ok) { if (ok) E.goBack(); });
  }

  function failed(prefix) {
    return function (error) { return ZQ.ui.fail(error, prefix); };
  }

  // ---- the context ----

  function context(autosave) {
    return {
      autosave: autosave,
      save: function (snap) {
        return F.store(rec, snap.deck, snap.images).then(function (stored) { rec = stored; });
      },
      saveDraft: function (snap) {
        return ZQ.kv.set(draftKey, { deck: snap.deck, images: snap.images, at: Date.now() }).catch(noop);
      },
      clearDraft: function () { return ZQ.kv.set(draftKey, null).catch(noop); },
      ask: function () { return E.askSave(name()); },
      exportAs: function (kind, file, fileName) {
        if (kind === 'share') return ZQ.native.shareFile(file, fileName, name());
        return ZQ.native.saveFile(file, fileName).then(function (msg) { if (msg) ZQ.toast(msg, 3500); });
      },
      print: function () { return ZQ.native.printPage(name(), PRINT_MARGINS, A4_LANDSCAPE); },
      more: openMore,
      back: leave,
    };
  }

  // ---- the More menu ----

  // The stored copy takes the new name at once; changes not saved yet stay unsaved (and in the draft).
  function rename() {
    return ZQ.ui.form({ title: 'Rename', fields: [{ k: 'name', label: 'Name', value: S.deck.name }] }).then(function (got) {
      var next = got && got.name.trim();
      if (!next) return null;
      return F.rename(id, next).then(function (stored) {
        rec = stored;
        S.deck.name = next;
        showName();
        if (S.isDirty()) return S.keepSafe();
        return null;
      });
    }).catch(failed('Could not rename: '));
  }

  function duplicate() {
    var snap = S.snapshotDoc();
    snap.deck.name = name() + ' copy';
    var copy = { id: ZQ.docs.uid() };
    return F.store(copy, snap.deck, snap.images).then(function () {
      return S.confirmLeave();
    }).then(function (ok) {
      if (ok) location.replace('editor.html?id=' + encodeURIComponent(copy.id));
    }).catch(failed('Could not duplicate: '));
  }

  function remove() {
    return ZQ.ui.confirm('Delete presentation?', 'It will be removed from this app. Copies you saved or shared stay where they are.',
      'Delete', true).then(function (yes) {
      if (!yes) return null;
      S.discard();
      return F.remove(id).then(function () { location.href = 'index.html'; });
    }).catch(failed('Could not delete: '));
  }

  function exportPdf() {
    S.endEditing();
    return S.exportPdf().catch(function (error) {
      if (!ZQ.ui.isCancel(error)) ZQ.ui.message('', 'Could not make the PDF: ' + (error && error.message || error));
    });
  }

  function run(k, autosaveWas) {
    if (k === 'autosave') {
      var on = !autosaveWas;
      ZQ.kv.set('autosave', on).catch(noop);
      S.setAutosave(on);
      ZQ.toast(on ? 'Autosave on' : 'Autosave off: save with Save or ⌘S');
    } else if (k === 'theme') {
      ZQ.theme.set(NEXT_THEME[ZQ.theme.get()]);
      ZQ.toast('Appearance: ' + THEMES[ZQ.theme.get()]);
    } else if (k === 'rename') {
      rename();
    } else if (k === 'pdf') {
      exportPdf();
    } else if (k === 'print') {
      S.print();
    } else if (k === 'dup') {
      duplicate();
    } else if (k === 'del') {
      remove();
    }
  }

  function openMore() {
    var autosaveOn = S.autosaveOn();
    var rows = [
      ['autosave', 'Autosave: ' + (autosaveOn ? 'On' : 'Off') + ' (tap to change)'],
      ['theme', 'Appearance: ' + THEMES[ZQ.theme.get()] + ' (tap to change)'],
      ['rename', 'Rename'],
      ['pdf', 'Export as PDF'],
      ['print', 'Print'],
      ['dup', 'Duplicate'],
      ['del', 'Delete this presentation'],
    ];
    var body = document.createElement('div');
    body.className = 'menu-rows';
    body.innerHTML = rows.map(function (r) {
      return '<button type="button" class="menu-row' + (r[0] === 'del' ? ' danger' : '') + '" data-k="' + r[0] + '">' +
        ZQ.esc(r[1]) + '</button>';
    }).join('');
    var panel = ZQ.ui.sheet({ title: name(), body: body, focus: false });
    body.addEventListener('click', function (e) {
      var b = e.target.closest('button[data-k]');
      if (!b) return;
      panel.close();
      run(b.getAttribute('data-k'), autosaveOn);
    });
    body.querySelector('button').focus();
  }

  // ---- opening ----

  function notices(read) {
    var said = [];
    if (read.empty) said.push('This presentation had no slides, so a blank one was put in.');
    if (read.unknown) said.push(read.unknown === 1 ? '1 object can’t be shown here; it is kept as it is.'
      : read.unknown + ' objects can’t be shown here; they are kept as they are.');
    if (read.missing) said.push(read.missing === 1 ? '1 picture is missing from this presentation.'
      : read.missing + ' pictures are missing from this presentation.');
    if (said.length) ZQ.toast(said.join(' '), 6000);
  }

  function offerRecovery(draft) {
    if (!draft || !draft.deck || !(draft.at > (rec.updated || 0))) return null;
    var read;
    try {
      read = S.readDeck(draft);
    } catch (e) {
      return null;  // a draft that cannot be read is not offered
    }
    if (read.empty) return null;
    return E.askRecover('presentation').then(function (answer) {
      if (answer === 'discard') return ZQ.kv.set(draftKey, null).catch(noop);
      if (answer !== 'recover') return null;
      S.pushUndo();
      Object.assign(S.images, read.images);
      read.deck.name = S.deck.name;
      S.deck = read.deck;
      S.cur = 0;
      S.selId = null;
      S.redrawAll();
      S.save();
      return null;
    });
  }

  function start(got, autosave, draft) {
    rec = got.rec;
    var read = S.readDeck(got.stored);
    Object.assign(S.images, read.images);
    S.deck = read.deck;
    if (rec.name) S.deck.name = rec.name;
    if (read.empty) S.deck.slides.push(S.newSlide('blank'));
    S.cur = 0;
    S.selId = null;
    showName();
    S.init(context(autosave));
    S.bindViews();
    S.bindEditing();
    $('docName').addEventListener('click', rename);
    S.renderStage();
    // The moment the first slide goes to the screen, for anyone timing the page.
    requestAnimationFrame(function () { if (window.performance && performance.mark) performance.mark('zq-first-slide'); });
    S.renderThumbs();
    S.renderInspector();
    notices(read);
    return offerRecovery(draft);
  }

  // The records were asked for while the page's scripts loaded (opening.js).
  function open() {
    var early = ZQ.slideOpening;
    var loading = early.records.then(F.found).catch(function (error) {
      if (error && error.message === F.NOT_FOUND) return null;
      throw error;
    });
    return Promise.all([loading, early.autosave, early.draft, ZQ.theme.sync()]).then(function (got) {
      if (!got[0]) return ZQ.ui.message('', F.NOT_FOUND).then(E.goBack);
      return start(got[0], got[1] === true, got[2]);
    }).catch(function (error) {
      return ZQ.ui.message('', 'Could not open this presentation: ' + (error && error.message || error)).then(E.goBack);
    });
  }

  ZQ.slideEditor = { rec: function () { return rec; } };
  open();
})();
