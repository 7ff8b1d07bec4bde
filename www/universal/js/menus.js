// The page editor's panels: Add ("Add to the page"), a block's options, the page's More menu with its
// background and appearance, renaming, Your files, Share and Save to Files, and opening a block in its
// full editor. Loaded after adding.js. Adds to ZQU.canvas:
//   choices(title, items)   a panel of choices {t, sub, f, danger}; resolves when one is taken or it closes
//   addMenu(), blockMenu(id, button), pageMenu(), yourFiles(), renamePage(), showName(), openFull(id)
//   removeBlock(b)          the block leaves the page (one undo step); its records stay for undo
//   share(how)              "share" or "save": flushes, packs the page as .zqu and hands it on
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQU = window.ZQU;
  var C = ZQU.canvas;
  var EDITORS = { doc: 1, sheets: 1, slides: 1, pdf: 1 };
  var THEMES = { auto: 'Automatic', light: 'Light', dark: 'Dark' };
  var NEXT_THEME = { auto: 'light', light: 'dark', dark: 'auto' };
  var BACKGROUNDS = [['dots', 'Dots'], ['grid', 'Grid'], ['plain', 'Plain']];

  function choices(title, items) {
    var body = document.createElement('div');
    body.className = 'choices';
    var panel = ZQ.ui.sheet({ title: title, body: body, focus: false });
    items.forEach(function (it) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'choice' + (it.danger ? ' danger' : '');
      var t = document.createElement('b');
      t.textContent = it.t;
      b.appendChild(t);
      if (it.sub) {
        var s = document.createElement('small');
        s.textContent = it.sub;
        b.appendChild(s);
      }
      b.addEventListener('click', function () {
        panel.close();
        it.f();
      });
      body.appendChild(b);
    });
    var first = body.querySelector('button');
    if (first) first.focus();
    return panel;
  }

  // ---- Add ----

  function addMenu() {
    C.deactivate();
    choices('Add to the page', [
      { t: 'New document', sub: 'A blank Word-style document', f: function () { C.newBlock('doc', { blank: 1 }); } },
      { t: 'New spreadsheet', sub: 'Cells, formulas and charts', f: function () { C.newBlock('sheets', { blank: 1 }); } },
      { t: 'New presentation', sub: 'Slides you can also play', f: function () { C.newBlock('slides', { blank: 1 }); } },
      { t: 'PDF', sub: 'Open a PDF, or make one (merge, pictures, blank)', f: function () { C.newBlock('pdf', { blank: 1 }); } },
      { t: 'Your files…', sub: 'A document, spreadsheet, presentation or PDF you already have', f: yourFiles },
      { t: 'Open a file…', sub: '.docx · .xlsx · .pptx · .pdf · .txt · .rtf · .json…', f: function () { document.getElementById('fileIn').click(); } },
      { t: 'Text', sub: 'A heading, a note or a caption', f: function () { C.newBlock('text', { html: '' }); } },
      { t: 'Picture', sub: 'From Photos or Files', f: function () { document.getElementById('picIn').click(); } },
    ]);
  }

  function yourFiles() {
    return C.ownRecords().then(function (list) {
      if (!list.length) {
        ZQ.toast('No documents, spreadsheets, presentations or PDFs yet: use New or Open a file.');
        return;
      }
      choices('Your files', list.map(function (r) {
        return {
          t: r.rec.name || C.KIND_NAMES[r.app],
          sub: C.KIND_NAMES[r.app] + ' · ' + ZQ.ui.when(r.rec.updated || 0),
          f: function () { C.placeRecord(r.app, r.rec); },
        };
      }));
    });
  }

  // ---- a block's options ----

  function change(fn) {
    C.takeUndo();
    fn();
    C.draw();
    C.changed();
  }

  function topZ() {
    return C.page.blocks.reduce(function (m, x) { return Math.max(m, x.z || 1); }, 0);
  }

  function renameBlock(b) {
    ZQ.ui.form({ title: 'Rename block', fields: [{ k: 'name', label: 'Name', value: b.title || '' }], ok: 'Rename' }).then(function (got) {
      if (!got) return;
      change(function () { b.title = String(got.name || '').trim(); });
    });
  }

  function duplicate(b) {
    var copy = JSON.parse(JSON.stringify(b));
    copy.id = ZQU.uid('b');
    copy.x = Math.max(0, Math.min(C.page.page.w - b.w, b.x + 32));
    copy.y = b.y + 32;
    copy.z = topZ() + 1;
    var ready;
    if (EDITORS[b.type]) {
      copy.title = (b.title || C.kindName(b)) + ' copy';
      delete copy.linked;
      ready = Promise.resolve(C.frames.flushOne(b.id)).then(function () {
        return ZQU.parts.copy(b.type, b.ref);
      }).then(function (id) {
        if (!id) throw new Error('no record');
        copy.ref = id;
      });
    } else if (b.type === 'image' && b.asset) {
      ready = ZQU.assets.get(b.asset).then(function (a) {
        if (!a) return null;
        copy.asset = ZQU.uid('a');
        return ZQU.assets.put(copy.asset, a.b64, a.mime);
      });
    } else {
      C.readText();
      copy.html = b.html;
      ready = Promise.resolve();
    }
    return ready.then(function () {
      change(function () { C.page.blocks.push(copy); });
      C.select(copy.id);
    }, function () {
      ZQ.toast('Could not copy this block');
    });
  }

  // The block's records stay until the page list clears what no page uses, so undo brings it back whole.
  function removeBlock(b) {
    change(function () {
      if (C.active === b.id) C.deactivate();
      C.page.blocks = C.page.blocks.filter(function (x) { return x.id !== b.id; });
      C.drop(b.id);
      if (C.selected === b.id) C.selected = null;
    });
    ZQ.toast('Removed. Undo (⌘Z) brings it back.');
  }

  function blockMenu(id) {
    var b = C.find(id);
    if (!b) return;
    var canvas = C.mode === 'canvas';
    var items = [];
    if (EDITORS[b.type] && b.ref) {
      items.push({ t: 'Open in the full editor', sub: 'Every tool, then Back to this page', f: function () { openFull(id); } });
    }
    items.push({ t: 'Rename block', f: function () { renameBlock(b); } });
    if (canvas) {
      items.push({ t: 'Bring to front', f: function () { change(function () { b.z = topZ() + 1; }); } });
      items.push({ t: 'Send to back', f: function () {
        change(function () {
          C.page.blocks.forEach(function (x) { x.z = (x.z || 1) + 1; });
          b.z = 1;
        });
      } });
      items.push({ t: 'Full page width', f: function () { change(function () { b.x = 0; b.w = C.page.page.w; }); } });
    }
    if (b.type === 'image') {
      items.push({
        t: b.fit === 'cover' ? 'Show the whole picture' : 'Fill the block (crop)',
        f: function () { change(function () { b.fit = b.fit === 'cover' ? 'contain' : 'cover'; }); },
      });
    }
    if ((EDITORS[b.type] && b.ref) || b.type === 'text' || b.type === 'image') {
      items.push({ t: 'Duplicate', f: function () { duplicate(b); } });
    }
    items.push({ t: 'Remove from page', danger: true, f: function () { removeBlock(b); } });
    choices(C.titleOf(b), items);
  }

  // A normal page change, so the full editor's Back comes back here.
  function openFull(id) {
    var b = C.find(id);
    if (!b || !b.ref || !EDITORS[b.type]) return;
    C.flush().then(function () {
      location.href = '../' + b.type + '/editor.html?id=' + encodeURIComponent(b.ref);
    });
  }

  // ---- the page ----

  function showName() {
    var name = C.page.name || 'Untitled page';
    document.getElementById('docName').textContent = name;
    document.title = name;
  }

  function renamePage() {
    ZQ.ui.form({ title: 'Rename page', fields: [{ k: 'name', label: 'Name', value: C.page.name || '' }], ok: 'Rename' }).then(function (got) {
      var name = got && String(got.name || '').trim();
      if (!name) return;
      C.page.name = name;
      showName();
      C.changed();
    });
  }

  function share(how) {
    C.state('Packing…');
    return C.flush().then(function () {
      return ZQU.zqu.pack(C.page);
    }).then(function (file) {
      var name = ZQU.zqu.fileName(C.page);
      if (how === 'share') return ZQ.native.shareFile(file, name, C.page.name);
      return ZQ.native.saveFile(file, name).then(function (msg) { ZQ.toast(msg); });
    }).catch(function (error) {
      var msg = error && error.message ? error.message : String(error);
      if (!/cancel|abort/i.test(msg)) ZQ.ui.message('', 'Could not make the file: ' + msg);
    }).then(function () {
      C.state('Saved');
    });
  }

  function backgroundMenu() {
    choices('Page background', BACKGROUNDS.map(function (bg) {
      return {
        t: bg[1],
        f: function () {
          C.page.page.bg = bg[0];
          C.draw();
          C.changed();
        },
      };
    }));
  }

  function deletePage() {
    var text = '“' + (C.page.name || 'Untitled page') + '” and everything on it will be removed from this app. ' +
      'Copies you saved or shared stay where they are.';
    ZQ.ui.confirm('Delete page?', text, 'Delete', true).then(function (yes) {
      if (!yes) return null;
      C.deleted = true;
      return ZQU.pages.remove(C.page).then(function () {
        location.replace('index.html');
      });
    }).catch(function (error) {
      ZQ.ui.fail(error, 'Could not delete: ');
    });
  }

  function pageMenu() {
    var bg = BACKGROUNDS.filter(function (x) { return x[0] === (C.page.page.bg || 'dots'); })[0] || BACKGROUNDS[0];
    choices(C.page.name || 'Untitled page', [
      { t: 'Save to Files', sub: 'As an .zqu file', f: function () { share('save'); } },
      { t: 'Rename page', f: renamePage },
      { t: 'Page background', sub: bg[1], f: backgroundMenu },
      { t: 'Appearance: ' + THEMES[ZQ.theme.get()], f: function () { ZQ.theme.set(NEXT_THEME[ZQ.theme.get()]); } },
      { t: 'Delete this page', danger: true, f: deletePage },
    ]);
  }

  C.choices = choices;
  C.addMenu = addMenu;
  C.blockMenu = blockMenu;
  C.pageMenu = pageMenu;
  C.yourFiles = yourFiles;
  C.renamePage = renamePage;
  C.showName = showName;
  C.openFull = openFull;
  C.removeBlock = removeBlock;
  C.share = share;
})();
