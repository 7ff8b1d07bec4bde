// Starts the document editor's editing tools together with the editor core: the toolbar, paste and drop,
// find and replace, tables, pictures, the shortcuts dialog and the keyboard. window.__startEditor (the
// core's) is wrapped, so the tools start right after the core, on the same editing element. Loaded after
// core.js and the tool modules, before host.js. Defines window.__zqFindOnOpen; adds ZQ.docEd.tools (the
// running tools: sel, cmds, toolbar, pictures, paste, find, tables, help).
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;

  var $ = function (id) { return document.getElementById(id); };

  function startTools(editor, ctx) {
    var ed = $('ed');
    var sel = D.selection(ed);
    var toolbar = null;
    var env = {
      ed: ed,
      page: $('page'),
      desk: $('desk'),
      tools: $('tools'),
      sel: sel,
      zoom: editor.zoom,
      changed: function () {
        editor.changed();
        if (toolbar) toolbar.refresh(true);
      },
    };
    var cmds = D.commands(env);
    toolbar = D.toolbar(env, cmds, ctx.fmt || {});
    var pictures = D.pictures(env);
    var paste = D.pasting(env, pictures);
    var find = D.finding(env);
    var tables = D.tables(env);
    var help = D.shortcuts(env);
    D.keys(env, { cmds: cmds, find: find, tables: tables, pictures: pictures, help: help, paste: paste });

    $('bFind').addEventListener('click', function () { find.open(); });
    $('bPic').addEventListener('click', pictures.choose);
    $('bTable').addEventListener('click', tables.toggleMenu);
    editor.zoom.afterLayout(pictures.placeNow);
    // What the engine writes while typing (a new paragraph, a joined line) can carry copies of the
    // page's own variables; they never reach the document.
    ed.addEventListener('input', function () { D.blocks.tidy(ed, sel); });

    window.__zqFindOnOpen = find.openOn;
    D.tools = { sel: sel, cmds: cmds, toolbar: toolbar, pictures: pictures, paste: paste, find: find, tables: tables, help: help };
  }

  var startCore = window.__startEditor;
  window.__startEditor = function (ctx) {
    var editor = startCore(ctx);
    startTools(editor, ctx);
    return editor;
  };
})();
