// Files handed from one page to the editor that opens them. Adds to window.ZQ:
//   handoff.kindOf(name)   the editor key for a file name ("doc", "sheets", …) or null
//   handoff.here()         the editor whose folder holds this page ("" outside the editors' folders)
//   handoff.editorOf(path) the same rule for any page path
//   handoff.give(files)    keeps the files in the hand-off database and makes them the waiting list;
//                          resolves to the editor of the first listed file, or null
//   handoff.pending()      the waiting list
//   handoff.file(entry)    the kept file of a waiting entry
//   handoff.clear(entries) takes these entries (by default every one of this editor) off the waiting list;
//                          returns how many are left
//   handoff.next()         goes on to the editor of the first waiting entry; false when there is none
//   handoff.take(opts)     a list page's round: take its files, import them, send the rest on
//   handoff.busy()         whether a round is running on this page
//   handoff.onDrop(open)   files dropped anywhere on the page go to open(files), not to the web view
(function () {
  'use strict';
  var ZQ = window.ZQ = window.ZQ || {};
  var LIST = 'zq-office-incoming';
  var DB = 'zq-handoff';
  var STORE = 'files';
  // Taken files stay readable this long for the page still importing them.
  var FORGET_MS = 2000;
  var KINDS = {
    zqu: 'universal',
    docx: 'doc', txt: 'doc', text: 'doc', rtf: 'doc', md: 'doc', markdown: 'doc', json: 'doc', xml: 'doc',
    html: 'doc', htm: 'doc', yaml: 'doc', yml: 'doc', ini: 'doc', cfg: 'doc', conf: 'doc', log: 'doc',
    xlsx: 'sheets', xlsm: 'sheets', csv: 'sheets', tsv: 'sheets',
    pptx: 'slides',
    pdf: 'pdf',
  };

  function kindOf(name) {
    var m = /\.([^.]+)$/.exec(String(name || '').toLowerCase());
    return m && Object.prototype.hasOwnProperty.call(KINDS, m[1]) ? KINDS[m[1]] : null;
  }

  // "/doc/index.html" → "doc"; a path of one segment ("/index.html") belongs to no editor.
  function editorOf(path) {
    var segments = String(path || '').replace(/^\//, '').split('/');
    return segments.length >= 2 ? segments[segments.length - 2] : '';
  }

  function here() {
    return editorOf(location.pathname);
  }

  function openFiles() {
    return new Promise(function (resolve, reject) {
      var request = window.indexedDB.open(DB, 1);
      request.onupgradeneeded = function () {
        if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
      };
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = function () { reject(request.error); };
    });
  }

  // One transaction on the files store; settles with the request's result once the transaction is done.
  function withFiles(mode, issue) {
    return openFiles().then(function (db) {
      return new Promise(function (resolve, reject) {
        var tx = db.transaction(STORE, mode);
        var request = issue(tx.objectStore(STORE));
        tx.oncomplete = function () { resolve(request && request.result); };
        tx.onerror = function () { reject(tx.error); };
        tx.onabort = function () { reject(tx.error || new Error('The hand-off was not stored')); };
      }).then(function (result) {
        db.close();
        return result;
      }, function (error) {
        db.close();
        throw error;
      });
    });
  }

  function pending() {
    var list;
    try { list = JSON.parse(sessionStorage.getItem(LIST) || '[]'); } catch (e) { return []; }
    if (list && !Array.isArray(list)) list = [list];
    return (list || []).filter(function (entry) { return entry && entry.name; });
  }

  function writeList(entries) {
    try {
      if (entries.length) sessionStorage.setItem(LIST, JSON.stringify(entries));
      else sessionStorage.removeItem(LIST);
    } catch (e) { /* without session storage nothing is carried */ }
  }

  // Deletes the kept files whose keys `keep` does not hold; failures leave them for a later sweep.
  function forgetFiles(keep) {
    return withFiles('readwrite', function (store) {
      var keys = store.getAllKeys();
      keys.onsuccess = function () {
        keys.result.forEach(function (key) {
          if (!keep(key)) store.delete(key);
        });
      };
      return null;
    }).catch(function () {});
  }

  function newKey() {
    return Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
  }

  // Gives run one after another, so a give never sweeps away the files another is still storing.
  var giving = Promise.resolve();

  function give(files) {
    var chosen = Array.prototype.filter.call(files, function (f) { return kindOf(f.name); });
    var run = giving.then(function () {
      if (!chosen.length) {
        writeList([]);
        return null;
      }
      var entries = [];
      return chosen.reduce(function (chain, f) {
        return chain.then(function () {
          var key = newKey();
          return withFiles('readwrite', function (store) { return store.put(f, key); }).then(function () {
            entries.push({ name: f.name, size: f.size, mime: f.type || '', idb: key });
          });
        });
      }, Promise.resolve()).then(function () {
        writeList(entries);
        // The list just written replaces the one before: files kept for that one are abandoned.
        var listed = {};
        entries.forEach(function (e) { listed[e.idb] = true; });
        return forgetFiles(function (key) { return listed[key] === true; });
      }).then(function () {
        return kindOf(entries[0].name);
      });
    });
    giving = run.catch(function () {});
    return run;
  }

  function unreadable(entry) {
    return new Error('Could not read ' + (entry && entry.name != null ? entry.name : ''));
  }

  function isFile(value) {
    return typeof File === 'function' && value instanceof File;
  }

  function file(entry) {
    if (!entry || !entry.idb) return Promise.reject(unreadable(entry));
    return withFiles('readonly', function (store) { return store.get(entry.idb); }).then(function (value) {
      if (value == null) throw unreadable(entry);
      if (isFile(value)) return value;
      return new File([value], entry.name, { type: entry.mime || value.type || 'application/octet-stream' });
    }, function () {
      throw unreadable(entry);
    });
  }

  function clear(entries) {
    var mine = here();
    var kept = [];
    var removed = {};
    var any = false;
    pending().forEach(function (entry) {
      var taken = entries ? entries.some(function (e) { return sameEntry(e, entry); })
        : mine && kindOf(entry.name) === mine;
      if (taken) {
        if (entry.idb) {
          removed[entry.idb] = true;
          any = true;
        }
      } else {
        kept.push(entry);
      }
    });
    writeList(kept);
    if (any) {
      setTimeout(function () {
        forgetFiles(function (key) { return removed[key] !== true; });
      }, FORGET_MS);
    }
    return kept.length;
  }

  function next() {
    var first = pending()[0];
    var kind = first ? kindOf(first.name) : null;
    if (!kind || kind === here()) {
      writeList([]);
      return false;
    }
    location.href = '../' + kind + '/index.html';
    return true;
  }

  function sameEntry(a, b) {
    return a.name === b.name && a.url === b.url && a.idb === b.idb;
  }

  // A file that cannot be read now will not be readable later either: it leaves the waiting list, so the
  // files after it still reach their editors and the failure is not reported again on every visit.
  function drop(entry) {
    writeList(pending().filter(function (e) { return !sameEntry(e, entry); }));
  }

  function show(msg) {
    if (ZQ.ui && ZQ.ui.message) return ZQ.ui.message('', msg);
    if (ZQ.toast) ZQ.toast(msg);
    return Promise.resolve();
  }

  function fail(error) {
    if (ZQ.ui && ZQ.ui.fail) return ZQ.ui.fail(error);
    return show(error && error.message != null ? error.message : String(error));
  }

  var taking = false;

  function busy() {
    return taking;
  }

  // The round of a list page, once it has loaded. opts:
  //   accepts(name, entry) → whether this editor opens the file (the entry's mime may tell)
  //   open(files, more) → promise; imports the files, `more` true when other editors' files are waiting
  //   refuse        the message when nothing here can be opened and nothing waits for another editor
  // Resolves to {taken, left, moved}, or null when nothing was waiting or a round is already running.
  function take(opts) {
    if (taking) return Promise.resolve(null);
    var incoming = ZQ.native.incoming;
    taking = true;
    var files = [];
    var left = 0;
    var again = false;
    var accepted = function (e) { return opts.accepts(e.name, e); };
    return Promise.resolve(incoming.pending()).then(function (list) {
      if (!list || !list.length) return null;
      var mine = list.filter(accepted);
      return mine.reduce(function (chain, entry) {
        return chain.then(function () {
          return incoming.toFiles([entry]).then(function (got) {
            files.push(got[0]);
          }, function (error) {
            drop(entry);
            throw error;
          });
        });
      }, Promise.resolve()).then(function () {
        // Only what this round took leaves the list (also a file taken by its type rather than its name):
        // files offered while it ran stay waiting.
        left = clear(mine);
        if (files.length) return opts.open(files, left > 0);
        return null;
      }).then(function () {
        // The program prints the pages' console, so whoever started it (a person, a test) can see each
        // round end.
        if (files.length) console.info('Tarvel: ' + here() + ' took ' + files.map(function (f) { return f.name; }).join(', '));
        // Files of this editor that arrived during the round get a round of their own before moving on.
        again = pending().some(accepted);
        return left > 0 && !again ? incoming.next() : false;
      }).then(function (moved) {
        if (!files.length && !moved && opts.refuse) show(opts.refuse);
        return { taken: files.length, left: left, moved: !!moved };
      });
    }).catch(function (error) {
      fail(error);
      return { taken: 0, left: pending().length, moved: false, error: error };
    }).then(function (result) {
      taking = false;
      return again ? take(opts) : result;
    });
  }

  function carriesFiles(e) {
    var types = e.dataTransfer && e.dataTransfer.types;
    return !!types && Array.prototype.indexOf.call(types, 'Files') >= 0;
  }

  // While files are dragged over the page the body has the class "dropping", for the page to show it.
  function onDrop(open) {
    var body = document.body;
    document.addEventListener('dragover', function (e) {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      body.classList.add('dropping');
    });
    document.addEventListener('dragleave', function (e) {
      if (!e.relatedTarget) body.classList.remove('dropping');
    });
    document.addEventListener('drop', function (e) {
      body.classList.remove('dropping');
      if (!carriesFiles(e)) return;
      e.preventDefault();
      var files = Array.prototype.slice.call(e.dataTransfer.files || []);
      if (files.length) open(files);
    });
  }

  ZQ.handoff = {
    onDrop: onDrop,
    kindOf: kindOf,
    here: here,
    editorOf: editorOf,
    give: give,
    pending: pending,
    file: file,
    clear: clear,
    next: next,
    take: take,
    busy: busy,
  };
})();
