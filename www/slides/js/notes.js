// The speaker notes pane under the stage: the current slide's notes in a text area. Focusing it ends typing
// on the stage; the first input after focusing takes one undo entry; every input writes the notes of the
// slide the pane was opened for (no notes when empty) and saves. A title bar button shows and hides the
// pane, remembered in localStorage "zqNotesOpen".
// Loaded after edit.js; the page holds #notesPane > #notes and #bNotes. Adds to window.ZQSlides:
//   renderNotes()   shows the current slide's notes (left alone while they are being written)
//   bindNotes()
(function () {
  'use strict';
  var S = window.ZQSlides;
  var KEY = 'zqNotesOpen';

  var $ = function (id) { return document.getElementById(id); };
  var editing = null; // {slide, undone} while the text area has the focus

  function renderNotes() {
    var area = $('notes');
    if (!area || !S.deck) return;
    var slide = S.deck.slides[S.cur];
    if (editing && editing.slide === slide && document.activeElement === area) return;
    area.value = slide && typeof slide.notes === 'string' ? slide.notes : '';
  }

  function isOpen() {
    try {
      return localStorage.getItem(KEY) !== '0';
    } catch (e) {
      return true;
    }
  }

  function show(open) {
    $('notesPane').hidden = !open;
    $('bNotes').setAttribute('aria-pressed', String(open));
    $('bNotes').classList.toggle('on', open);
    if (S.deck) S.fitStage();
  }

  function bind() {
    var area = $('notes');
    area.addEventListener('focus', function () {
      S.endEditing();
      editing = { slide: S.deck.slides[S.cur], undone: false };
    });
    area.addEventListener('blur', function () { editing = null; });
    area.addEventListener('input', function () {
      if (!editing) return;
      if (!editing.undone) {
        S.pushUndo();
        editing.undone = true;
      }
      if (area.value) editing.slide.notes = area.value;
      else delete editing.slide.notes;
      S.save();
    });
    area.addEventListener('keydown', function (e) {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        area.blur();
      }
    });
    $('bNotes').addEventListener('click', function () {
      var open = $('notesPane').hidden;
      try {
        localStorage.setItem(KEY, open ? '1' : '0');
      } catch (e) {
        // a page without storage still shows and hides the pane
      }
      show(open);
    });
    show(isOpen());
    renderNotes();
  }

  Object.assign(S, { renderNotes: renderNotes, bindNotes: bind });
})();
