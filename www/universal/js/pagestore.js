// The Universal pages' records: pages and their blocks, the pictures of picture blocks, and everything one
// editor keeps for the record a block shows (its part), reached in that editor's own database. Loaded after
// store.js (ZQ.db.of opens any editor's database).
// Adds to window.ZQU:
//   KINDS               the editors a block can show: "doc", "sheets", "slides", "pdf"
//   MAIN                the store holding each editor's main record ({sheets: "books", …}; documents none)
//   PAGE_W              the default page width in page units (1200)
//   uid(prefix)         prefix + the time in base 36 + five random base-36 characters
//   esc(s)              HTML escaping
//   pageText(page)      the page's search text
//   rec.get/all/put/del(app, store, …)   any editor's records
//   pages.list/get/save/blank/remove     the page records
//   assets.get/put/remove                the pictures of picture blocks
//   parts.collect/write/copy/remove      a block's part: list record, main record and originals
//   originalKeys(app, docs)              the keys of the originals a list record names
//   kv.get(k, d), kv.set(k, v)           the pages' settings; a failed read gives the default
//   tidy(now) → {records, pictures}      removes page-owned records and pictures no page uses any more
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var ZQU = window.ZQU = window.ZQU || {};

  var KINDS = ['doc', 'sheets', 'slides', 'pdf'];
  var MAIN = { sheets: 'books', slides: 'decks', pdf: 'edits' };
  var PAGE_W = 1200;
  var UNTITLED = 'Untitled page';
  var TEXT_MAX = 20000;
  // Records and pictures younger than this are left by the tidy: a block being made right now may not
  // have reported its record to its page yet.
  var TIDY_AGE_MS = 10 * 60 * 1000;
  var OWNED = 'zqu';

  function uid(prefix) {
    var random = '';
    while (random.length < 5) random += Math.random().toString(36).slice(2);
    return (prefix == null ? '' : String(prefix)) + Date.now().toString(36) + random.slice(0, 5);
  }

  function isOwned(id) {
    return typeof id === 'string' && id.indexOf(OWNED) === 0;
  }

  function swallow() {}

  // ---- any editor's records ----

  var rec = {
    get: function (app, store, key) {
      if (key == null || key === '') return Promise.resolve(undefined);
      return ZQ.db.of(app).get(store, key);
    },
    all: function (app, store) { return ZQ.db.of(app).all(store); },
    put: function (app, store, record) { return ZQ.db.of(app).put(store, record); },
    del: function (app, store, key) { return ZQ.db.of(app).del(store, key); },
  };

  function hasStore(app, store) {
    var row = (ZQ.APPS || []).filter(function (a) { return a.key === app; })[0];
    return !!(row && row.stores[store]);
  }

  // ---- search text ----

  function htmlText(html) {
    return String(html || '')
      .replace(/<(p|div|li|br|h[1-6])(\s[^>]*)?\/?>/gi, ' ')
      .replace(/<[^>]*>/g, '')
      .replace(/&nbsp;/g, ' ')
      .replace(/&lt;/g, '<')
      .replace(/&gt;/g, '>')
      .replace(/&amp;/g, '&');
  }

  function pageText(page) {
    var bits = [];
    (page.blocks || []).forEach(function (b) {
      if (!b) return;
      bits.push(b.title || '');
      if (b.type === 'text') bits.push(htmlText(b.html));
    });
    return bits.join(' ').replace(/\s+/g, ' ').trim().slice(0, TEXT_MAX);
  }

  // ---- pages ----

  var pages = {
    list: function () {
      return rec.all('universal', 'docs').then(function (rows) {
        return rows.filter(function (r) { return r && r.id != null; })
          .sort(function (a, b) { return (b.updated || 0) - (a.updated || 0); });
      });
    },
    get: function (id) { return rec.get('universal', 'docs', id); },
    save: function (page) {
      page.updated = Date.now();
      if (!page.created) page.created = page.updated;
      page.count = (page.blocks || []).length;
      page.text = pageText(page);
      return rec.put('universal', 'docs', page).then(function () { return page; });
    },
    blank: function (name) {
      return { id: uid('u'), name: name || UNTITLED, page: { w: PAGE_W, bg: 'dots' }, blocks: [] };
    },
    remove: function (page) {
      return (page.blocks || []).reduce(function (chain, block) {
        return chain.then(function () { return parts.remove(block); });
      }, Promise.resolve()).then(function () {
        return rec.del('universal', 'docs', page.id);
      });
    },
  };

  // ---- pictures ----

  var assets = {
    get: function (key) { return rec.get('universal', 'assets', key); },
    put: function (key, b64, mime) {
      return rec.put('universal', 'assets', { k: key, b64: b64, mime: mime, t: Date.now() });
    },
    remove: function (key) { return rec.del('universal', 'assets', key); },
  };

  // ---- parts ----

  function originalKeys(app, docs) {
    if (!docs || !hasStore(app, 'src')) return [];
    var keys = app === 'pdf' ? (Array.isArray(docs.srcs) ? docs.srcs : []) : [docs.src];
    return keys.filter(function (k, i) { return typeof k === 'string' && k && keys.indexOf(k) === i; });
  }

  function collect(app, id) {
    return rec.get(app, 'docs', id).then(function (docs) {
      if (!docs) return undefined;
      return Promise.all([
        MAIN[app] ? rec.get(app, MAIN[app], id) : null,
        Promise.all(originalKeys(app, docs).map(function (k) { return rec.get(app, 'src', k); })),
      ]).then(function (got) {
        return { app: app, docs: docs, main: got[0] || null, src: got[1].filter(Boolean) };
      });
    });
  }

  // Originals first, so a list record is never stored before what it names.
  function write(part, id) {
    var app = part.app;
    var key = id || uid(OWNED);
    return (part.src || []).reduce(function (chain, original) {
      return chain.then(function () { return rec.put(app, 'src', original); });
    }, Promise.resolve()).then(function () {
      if (!MAIN[app] || !part.main) return null;
      return rec.put(app, MAIN[app], Object.assign({}, part.main, { k: key }));
    }).then(function () {
      return rec.put(app, 'docs', Object.assign({}, part.docs, { id: key, updated: Date.now() }));
    }).then(function () {
      return key;
    });
  }

  function copy(app, id) {
    return collect(app, id).then(function (part) { return part ? write(part) : undefined; });
  }

  // The record, its main record, its recovery copy, and each original no other list record still names.
  function removePart(app, id) {
    var named = [];
    return rec.get(app, 'docs', id).catch(swallow).then(function (docs) {
      named = originalKeys(app, docs);
      var main = MAIN[app] ? rec.del(app, MAIN[app], id).catch(swallow) : null;
      return Promise.all([main, rec.del(app, 'docs', id).catch(swallow), rec.del(app, 'kv', 'draft:' + id).catch(swallow)]);
    }).then(function () {
      if (!named.length) return null;
      return rec.all(app, 'docs').then(function (rows) {
        var still = {};
        rows.forEach(function (r) {
          originalKeys(app, r).forEach(function (k) { still[k] = true; });
        });
        return Promise.all(named.filter(function (k) { return !still[k]; }).map(function (k) {
          return rec.del(app, 'src', k).catch(swallow);
        }));
      }).catch(swallow);
    });
  }

  // A record of one's own placed on the page (its id not the page's) stays in its editor's list.
  function remove(block) {
    if (!block) return Promise.resolve();
    if (block.type === 'image') return block.asset ? assets.remove(block.asset).catch(swallow) : Promise.resolve();
    if (KINDS.indexOf(block.type) < 0 || !isOwned(block.ref)) return Promise.resolve();
    return removePart(block.type, block.ref).catch(swallow);
  }

  var parts = { collect: collect, write: write, copy: copy, remove: remove };

  // ---- settings ----

  var kv = {
    get: function (k, d) {
      return rec.get('universal', 'kv', k).then(function (r) { return r ? r.v : d; }, function () { return d; });
    },
    set: function (k, v) {
      return rec.put('universal', 'kv', { k: k, v: v }).then(function () { return v; });
    },
  };

  // ---- clearing what no page uses ----

  function usedBy(list) {
    var used = { records: {}, pictures: {} };
    list.forEach(function (page) {
      (page.blocks || []).forEach(function (b) {
        if (!b) return;
        if (b.ref != null) used.records[b.type + '\n' + b.ref] = true;
        if (b.type === 'image' && b.asset != null) used.pictures[b.asset] = true;
      });
    });
    return used;
  }

  // Blocks removed from a page keep their records until here, so undo on the page can bring them back.
  function tidy(now) {
    var before = (now || Date.now()) - TIDY_AGE_MS;
    var cleared = { records: 0, pictures: 0 };
    return pages.list().then(function (list) {
      var used = usedBy(list);
      var editors = KINDS.map(function (app) {
        return rec.all(app, 'docs').then(function (rows) {
          var stale = rows.filter(function (r) {
            return r && isOwned(r.id) && !used.records[app + '\n' + r.id] && (r.updated || 0) < before;
          });
          return stale.reduce(function (chain, r) {
            return chain.then(function () { return removePart(app, r.id); }).then(function () { cleared.records++; });
          }, Promise.resolve());
        }).catch(swallow);
      });
      var pictures = rec.all('universal', 'assets').then(function (rows) {
        var stale = rows.filter(function (a) { return a && !used.pictures[a.k] && (a.t || 0) < before; });
        return Promise.all(stale.map(function (a) {
          return assets.remove(a.k).then(function () { cleared.pictures++; }, swallow);
        }));
      }).catch(swallow);
      return Promise.all(editors.concat([pictures]));
    }).catch(swallow).then(function () {
      return cleared;
    });
  }

  ZQU.KINDS = KINDS;
  ZQU.MAIN = MAIN;
  ZQU.PAGE_W = PAGE_W;
  ZQU.uid = uid;
  ZQU.esc = ZQ.esc;
  ZQU.pageText = pageText;
  ZQU.rec = rec;
  ZQU.pages = pages;
  ZQU.assets = assets;
  ZQU.parts = parts;
  ZQU.originalKeys = originalKeys;
  ZQU.kv = kv;
  ZQU.tidy = tidy;
})();
