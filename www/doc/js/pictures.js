// Pictures in the document editor: inserting picture files (scaled down and re-encoded so documents stay
// small), picking a picture with a click, and the overlay on a picked picture: an outline, a bar with
// widths, alignments and delete, and a handle that resizes it. Loaded after blocks.js. Adds to ZQ.docEd:
//   fitPicture(width, height) → {width, height, shown}   pixel size to store and width (pt) to show
//   pictures(env) → {insertFiles(files), choose(), unpick(), removePicked(), place(), placeNow()}
//     env {ed, page, desk, sel, zoom, changed}; removePicked() returns true when something was removed;
//     place() puts the overlay on the picked picture at the next frame, placeNow() at once
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var D = ZQ.docEd;
  var MAX_PX = 900;
  var MAX_SHOWN_PT = 220;
  var MIN_PX = 16;
  var PT_PER_PX = 0.75;
  var JPEG_QUALITY = 0.88;
  var BAR_ROOM = 50;
  var UNREADABLE = 'That picture could not be read. Try saving it as PNG or JPEG first.';

  var $ = function (id) { return document.getElementById(id); };

  function fitPicture(width, height) {
    var w = Math.max(1, Math.min(MAX_PX, width));
    var h = Math.max(1, Math.round(height * w / width));
    return { width: w, height: h, shown: Math.round(Math.min(w * PT_PER_PX, MAX_SHOWN_PT)) };
  }

  function decode(file) {
    return new Promise(function (resolve, reject) {
      var url = URL.createObjectURL(file);
      var img = new Image();
      img.onload = function () {
        URL.revokeObjectURL(url);
        if (img.naturalWidth && img.naturalHeight) resolve(img);
        else reject(new Error('empty picture'));
      };
      img.onerror = function () {
        URL.revokeObjectURL(url);
        reject(new Error('unreadable picture'));
      };
      img.src = url;
    });
  }

  // A JPEG stays a JPEG; everything else becomes PNG, which keeps a transparent background.
  function encode(img, file) {
    var size = fitPicture(img.naturalWidth, img.naturalHeight);
    var canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    canvas.getContext('2d').drawImage(img, 0, 0, size.width, size.height);
    var jpeg = /jpe?g/i.test(file.type || '') || /\.jpe?g$/i.test(file.name || '');
    var src = jpeg ? canvas.toDataURL('image/jpeg', JPEG_QUALITY) : canvas.toDataURL('image/png');
    return { src: src, shown: size.shown };
  }

  function pictures(env) {
    var ed = env.ed;
    var page = env.page;
    var ui = $('imgUi');
    var grip = ui.querySelector('.img-grip');
    var picked = null;
    var pickedBlock = null;
    var chooser = null;
    var queue = Promise.resolve();
    var frame = 0;

    function units() {
      return env.zoom.units();
    }

    // ---- inserting ----

    function insertOne(file) {
      return decode(file).then(function (img) {
        var made = encode(img, file);
        var html = '<div class="keep" contenteditable="false" style="text-align:left"><img src="' + made.src +
          '" alt="" style="width:' + made.shown + 'pt"></div><p><br></p>';
        var after = D.blocks.insert(env, html, 'p');
        // The engine drops an alignment that only repeats the default; the block keeps it written out.
        var block = after && after.previousElementSibling;
        if (block && block.classList.contains('keep') && !block.style.textAlign) block.style.textAlign = 'left';
      }, function () {
        ZQ.toast(UNREADABLE);
      });
    }

    function insertFiles(files) {
      Array.prototype.forEach.call(files, function (file) {
        queue = queue.then(function () { return insertOne(file); });
      });
      return queue;
    }

    function choose() {
      env.sel.remember();
      if (!chooser) {
        chooser = document.createElement('input');
        chooser.type = 'file';
        chooser.accept = 'image/*';
        chooser.multiple = true;
        chooser.hidden = true;
        chooser.addEventListener('change', function () {
          var files = Array.prototype.slice.call(chooser.files || []);
          chooser.value = '';
          if (files.length) insertFiles(files);
        });
        document.body.appendChild(chooser);
      }
      chooser.click();
    }

    // ---- picking ----

    function pickBlock(block) {
      if (pickedBlock === block) return;
      if (pickedBlock) pickedBlock.classList.remove('picked');
      pickedBlock = block;
      if (block) block.classList.add('picked');
    }

    function pick(img) {
      picked = img;
      pickBlock(img.closest('.keep'));
      placeNow();
    }

    function unpick() {
      picked = null;
      ui.hidden = true;
    }

    function placeNow() {
      frame = 0;
      if (pickedBlock && !ed.contains(pickedBlock)) pickBlock(null);
      if (!picked) return;
      if (!ed.contains(picked)) {
        unpick();
        return;
      }
      var v = units().visual || 1;
      var p = page.getBoundingClientRect();
      var r = picked.getBoundingClientRect();
      var top = (r.top - p.top) / v;
      ui.style.left = (r.left - p.left) / v + 'px';
      ui.style.top = top + 'px';
      ui.style.width = r.width / v + 'px';
      ui.style.height = r.height / v + 'px';
      ui.classList.toggle('below', top < BAR_ROOM);
      ui.hidden = false;
    }

    function place() {
      if (!frame) frame = requestAnimationFrame(placeNow);
    }

    // ---- changing the picked picture ----

    function textWidth() {
      return ed.getBoundingClientRect().width / (units().visual || 1);
    }

    function shownWidth() {
      return picked.getBoundingClientRect().width / (units().visual || 1);
    }

    function setWidth(px) {
      var w = Math.max(MIN_PX, Math.min(textWidth(), px));
      picked.style.width = Math.round(w * PT_PER_PX * 10) / 10 + 'pt';
      picked.style.removeProperty('height');
      placeNow();
    }

    function align(where) {
      var holder = picked.closest('.keep') || picked.closest('p, li, td, th, h1, h2, h3, h4, h5, h6, div');
      if (!holder || !ed.contains(holder)) return;
      holder.style.textAlign = where;
      env.changed();
      placeNow();
    }

    function removePicture() {
      var block = picked.closest('.keep');
      (block || picked).remove();
      if (block === pickedBlock) pickBlock(null);
      unpick();
      env.changed();
    }

    // Delete and Backspace take a picked picture block whole, else a picked picture.
    function removePicked() {
      if (pickedBlock && ed.contains(pickedBlock)) {
        pickedBlock.remove();
        pickBlock(null);
        unpick();
        env.changed();
        return true;
      }
      if (picked && ed.contains(picked)) {
        removePicture();
        return true;
      }
      return false;
    }

    ed.addEventListener('click', function (e) {
      var img = e.target.closest && e.target.closest('img');
      if (img && ed.contains(img)) pick(img);
      else unpick();
      var block = e.target.closest && e.target.closest('.keep');
      pickBlock(block && ed.contains(block) ? block : null);
    });

    ui.addEventListener('mousedown', function (e) { e.preventDefault(); });
    ui.addEventListener('click', function (e) {
      var b = e.target.closest('button');
      if (!b || !picked) return;
      if (b.hasAttribute('data-width')) {
        setWidth(textWidth() * Number(b.getAttribute('data-width')));
        env.changed();
      } else if (b.hasAttribute('data-align')) {
        align(b.getAttribute('data-align'));
      } else if (b.hasAttribute('data-drop')) {
        removePicture();
      }
    });

    var drag = null;
    grip.addEventListener('pointerdown', function (e) {
      if (!picked) return;
      e.preventDefault();
      grip.setPointerCapture(e.pointerId);
      drag = { x: e.clientX, width: shownWidth() };
    });
    grip.addEventListener('pointermove', function (e) {
      if (!drag) return;
      setWidth(drag.width + (e.clientX - drag.x) / (env.zoom.scale() || 1));
    });
    function endDrag(e) {
      if (!drag) return;
      drag = null;
      if (grip.hasPointerCapture(e.pointerId)) grip.releasePointerCapture(e.pointerId);
      env.changed();
    }
    grip.addEventListener('pointerup', endDrag);
    grip.addEventListener('pointercancel', endDrag);

    // Printing drops the picked picture, so its overlay doesn't come back over an unpicked one after.
    window.addEventListener('beforeprint', function () {
      unpick();
      pickBlock(null);
    });
    env.desk.addEventListener('scroll', place, { passive: true });
    window.addEventListener('resize', place);
    ed.addEventListener('input', place);
    ed.addEventListener('load', place, true);

    return {
      insertFiles: insertFiles,
      choose: choose,
      unpick: function () {
        unpick();
        pickBlock(null);
      },
      removePicked: removePicked,
      place: place,
      placeNow: placeNow,
    };
  }

  D.fitPicture = fitPicture;
  D.pictures = pictures;
})();
