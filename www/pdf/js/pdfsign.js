// Signing, stamping and pictures: the "Sign" sheet (kept signatures, a pad to draw on or a typed name in
// a script face, the ink, keeping it for next time), the "Stamp" sheet, the picture chooser, and placing
// what was chosen with a tap. Kept signatures stay in this PDF database's key-value store and go nowhere
// else. Loaded after pdftools.js and ui.js, before editor.js, which calls init(ed).
// Adds to window.ZQ:
//   pdfSign.init(ed) gives ed: sign(), stamp(), picture(), place(i, point)
//   pdfSign.trimBox(alpha, w, h, margin) → [x, y, w, h] around the drawn pixels, or null (pure)
//   pdfSign.stampDate(date) → today's stamp label
(function () {
  'use strict';
  var ZQ = window.ZQ;
  var P = ZQ.pdf;
  var T = ZQ.pdfTools;
  var KEPT = 'pdf-signatures';
  var KEEP_AT_MOST = 6;
  var SIGNATURE_WIDTH = 170;
  var PICTURE_SIDE = 1800;
  var PX_TO_PT = 0.75;
  var PLACE_TOAST_MS = 2600;
  var SCRIPT_FACES = ['Snell Roundhand', 'Segoe Script', 'Brush Script MT', 'Apple Chancery'];
  var INKS = [['Black', '#111111'], ['Blue', '#1f3fbf']];
  var BAD_PICTURE = 'Could not read that picture.';

  // The box of the pixels whose alpha is above 8, grown by the margin and kept on the canvas.
  function trimBox(alpha, w, h, margin) {
    var x0 = w;
    var y0 = h;
    var x1 = -1;
    var y1 = -1;
    for (var y = 0; y < h; y++) {
      for (var x = 0; x < w; x++) {
        if (alpha[(y * w + x) * 4 + 3] <= 8) continue;
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
    if (x1 < 0) return null;
    x0 = Math.max(0, x0 - margin);
    y0 = Math.max(0, y0 - margin);
    x1 = Math.min(w - 1, x1 + margin);
    y1 = Math.min(h - 1, y1 + margin);
    return [x0, y0, x1 - x0 + 1, y1 - y0 + 1];
  }

  function stampDate(d) {
    var text;
    try {
      text = d.toLocaleDateString([], { day: 'numeric', month: 'short', year: 'numeric' });
    } catch (e) {
      text = d.toDateString();
    }
    return text.toUpperCase();
  }

  function trimmed(canvas) {
    var data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    var b = trimBox(data, canvas.width, canvas.height, 6);
    if (!b) return null;
    var out = document.createElement('canvas');
    out.width = b[2];
    out.height = b[3];
    out.getContext('2d').drawImage(canvas, b[0], b[1], b[2], b[3], 0, 0, b[2], b[3]);
    return { url: out.toDataURL('image/png'), w: b[2], h: b[3] };
  }

  // The first script face the computer has: a face that is missing measures as the fallback does.
  var scriptFace = null;
  function pickScriptFace() {
    if (scriptFace) return scriptFace;
    var ctx = document.createElement('canvas').getContext('2d');
    var sample = 'Morven Ashdale 0123';
    var width = function (font) {
      ctx.font = '40px ' + font;
      return ctx.measureText(sample).width;
    };
    var plain = width('monospace');
    scriptFace = 'cursive';
    for (var k = 0; k < SCRIPT_FACES.length; k++) {
      if (Math.abs(width('"' + SCRIPT_FACES[k] + '", monospace') - plain) > 0.5) {
        scriptFace = '"' + SCRIPT_FACES[k] + '", cursive';
        break;
      }
    }
    return scriptFace;
  }

  function typedSignature(name, ink) {
    var canvas = document.createElement('canvas');
    var ctx = canvas.getContext('2d');
    var font = '96px ' + pickScriptFace();
    ctx.font = font;
    canvas.width = Math.ceil(ctx.measureText(name).width + 40);
    canvas.height = 150;
    ctx.font = font;
    ctx.fillStyle = ink;
    ctx.textBaseline = 'middle';
    ctx.fillText(name, 20, 78);
    return canvas;
  }

  // A picture file decoded, at most 1800 px on its longer side, as PNG (PNG, GIF, WebP) or JPEG.
  function readPicture(file) {
    var url = URL.createObjectURL(file);
    return new Promise(function (resolve, reject) {
      var img = new Image();
      img.onload = function () { resolve(img); };
      img.onerror = function () { reject(new Error(BAD_PICTURE)); };
      img.src = url;
    }).then(function (img) {
      URL.revokeObjectURL(url);
      var w = img.naturalWidth;
      var h = img.naturalHeight;
      if (!(w > 0 && h > 0)) throw new Error(BAD_PICTURE);
      var k = Math.min(1, PICTURE_SIDE / Math.max(w, h));
      var canvas = document.createElement('canvas');
      canvas.width = Math.max(1, Math.round(w * k));
      canvas.height = Math.max(1, Math.round(h * k));
      var ctx = canvas.getContext('2d');
      var png = /^image\/(png|gif|webp)$/i.test(file.type) || /\.(png|gif|webp)$/i.test(file.name || '');
      if (!png) {
        ctx.fillStyle = '#fff';
        ctx.fillRect(0, 0, canvas.width, canvas.height);
      }
      ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
      return { url: png ? canvas.toDataURL('image/png') : canvas.toDataURL('image/jpeg', 0.9), w: canvas.width, h: canvas.height };
    }, function (error) {
      URL.revokeObjectURL(url);
      throw error;
    });
  }

  function init(ed) {
    function startPlacing(what, toast) {
      ed.setTool('place');
      ed.pending = what;
      ZQ.toast(toast, PLACE_TOAST_MS);
    }

    function place(i, pt) {
      var what = ed.pending;
      if (!what) return;
      var page = ed.view.size(i);
      if (what.t === 'stamp') {
        var b = P.stampBox(what.label, T.STAMP_SIZE);
        var at = T.stampPlace(b, pt);
        ed.add(i, { t: 'stamp', x: at.x, y: at.y, w: P.round2(b.w), h: P.round2(b.h), label: what.label, size: T.STAMP_SIZE, c: what.c }, { select: true });
        return;
      }
      var key = ZQ.uid('i');
      ed.edits.imgs[key] = what.url;
      var r = T.picturePlace({ w: what.w, h: what.h }, pt, page, null);
      ed.add(i, { t: 'img', x: r.x, y: r.y, w: r.w, h: r.h, img: key, sig: !!what.sig }, { select: true });
    }

    // ---- pictures ----

    var chooser = document.createElement('input');
    chooser.type = 'file';
    chooser.accept = 'image/*';
    chooser.id = 'pictureIn';
    chooser.hidden = true;
    document.body.appendChild(chooser);
    chooser.addEventListener('change', function () {
      var file = chooser.files && chooser.files[0];
      chooser.value = '';
      if (!file) return;
      readPicture(file).then(function (pic) {
        startPlacing({ t: 'img', url: pic.url, w: pic.w * PX_TO_PT / 2, h: pic.h * PX_TO_PT / 2, sig: false }, 'Tap the page where it should go');
      }, function () {
        ZQ.ui.message('', BAD_PICTURE);
      });
    });

    function picture() {
      chooser.click();
    }

    // ---- stamps ----

    function stamp() {
      var body = document.createElement('div');
      body.className = 'stamps';
      var all = T.STAMPS.map(function (s) { return { label: s.label || stampDate(new Date()), c: s.c }; });
      body.innerHTML = '<div class="stamp-grid">' + all.map(function (s, k) {
        return '<button type="button" class="stamp-b" data-k="' + k + '" style="color:' + s.c + ';border-color:' + s.c + '">' + ZQ.esc(s.label) + '</button>';
      }).join('') + '</div><label class="field"><span>Your own stamp</span><div class="own"><input id="stampOwn" type="text" ' +
        'placeholder="e.g. DR. MORVEN · RADIOLOGY"><button type="button" class="btn" data-own>Use</button></div></label>';
      var panel = ZQ.ui.sheet({ title: 'Stamp', body: body, focus: false });
      function use(s) {
        panel.close();
        startPlacing({ t: 'stamp', label: s.label, c: s.c }, 'Tap the page where it should go');
      }
      body.addEventListener('click', function (e) {
        var b = e.target.closest('button');
        if (!b) return;
        if (b.hasAttribute('data-own')) {
          var text = body.querySelector('#stampOwn').value.trim();
          if (text) use({ label: text, c: '#1f3fbf' });
        } else {
          use(all[Number(b.getAttribute('data-k'))]);
        }
      });
    }

    // ---- signing ----

    function keep(url) {
      return ZQ.kv.get(KEPT, []).then(function (list) {
        var kept = [{ id: ZQ.uid('g'), u: url }].concat(Array.isArray(list) ? list : []).slice(0, KEEP_AT_MOST);
        return ZQ.kv.set(KEPT, kept);
      }).catch(function () {});
    }

    function useSignature(pic) {
      var w = SIGNATURE_WIDTH;
      startPlacing({ t: 'img', url: pic.url, w: w, h: w * pic.h / pic.w, sig: true }, 'Tap where to sign');
    }

    function pad(canvas, onFirst) {
      var ctx = canvas.getContext('2d');
      var drawn = false;
      var last = null;
      function at(e) {
        var r = canvas.getBoundingClientRect();
        return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
      }
      canvas.addEventListener('pointerdown', function (e) {
        e.preventDefault();
        canvas.setPointerCapture(e.pointerId);
        last = at(e);
      });
      canvas.addEventListener('pointermove', function (e) {
        if (!last) return;
        var p = at(e);
        var k = canvas.width / canvas.getBoundingClientRect().width;
        ctx.lineWidth = (e.pointerType === 'pen' ? 1.2 + (e.pressure || 0) * 2.6 : 2.4) * k;
        ctx.lineCap = 'round';
        ctx.lineJoin = 'round';
        ctx.strokeStyle = pad.ink;
        ctx.beginPath();
        ctx.moveTo(last[0], last[1]);
        ctx.lineTo(p[0], p[1]);
        ctx.stroke();
        last = p;
        if (!drawn) {
          drawn = true;
          onFirst();
        }
      });
      ['pointerup', 'pointercancel'].forEach(function (n) { canvas.addEventListener(n, function () { last = null; }); });
      return {
        clear: function () {
          ctx.clearRect(0, 0, canvas.width, canvas.height);
          drawn = false;
        },
      };
    }

    function sign() {
      var body = document.createElement('div');
      body.className = 'signing';
      body.innerHTML = '<div class="kept"></div>' +
        '<div class="seg" role="group"><button type="button" class="on" data-mode="draw">Draw</button><button type="button" data-mode="type">Type</button></div>' +
        '<div class="padbox"><canvas class="pad" width="920" height="340"></canvas><span class="hint">Sign with your finger, Apple Pencil or mouse</span></div>' +
        '<label class="field typed" hidden><span>Your name</span><input id="signName" type="text" autocomplete="name"></label>' +
        '<div class="inks">' + INKS.map(function (ink, k) {
          return '<label><input type="radio" name="ink" value="' + ink[1] + '"' + (k ? '' : ' checked') + '> ' + ink[0] + '</label>';
        }).join('') + '<label class="keep"><input type="checkbox" id="signKeep" checked> Keep for next time</label></div>';
      var mode = 'draw';
      var panel = ZQ.ui.sheet({
        title: 'Sign',
        body: body,
        focus: false,
        buttons: [
          { t: 'Clear', f: function () { surface.clear(); body.querySelector('.hint').hidden = false; body.querySelector('#signName').value = ''; } },
          { t: 'Use signature', cls: 'primary', f: function (p) { finish(p); } },
        ],
      });
      var canvas = body.querySelector('.pad');
      var name = body.querySelector('#signName');
      name.style.fontFamily = pickScriptFace();
      pad.ink = INKS[0][1];
      var surface = pad(canvas, function () { body.querySelector('.hint').hidden = true; });

      body.addEventListener('change', function (e) {
        if (e.target.name === 'ink') pad.ink = e.target.value;
      });
      body.querySelector('.seg').addEventListener('click', function (e) {
        var b = e.target.closest('[data-mode]');
        if (!b) return;
        mode = b.getAttribute('data-mode');
        Array.prototype.forEach.call(body.querySelectorAll('[data-mode]'), function (x) { x.classList.toggle('on', x === b); });
        body.querySelector('.padbox').hidden = mode !== 'draw';
        body.querySelector('.typed').hidden = mode !== 'type';
        if (mode === 'type') name.focus();
      });

      function finish(p) {
        var ink = body.querySelector('input[name=ink]:checked').value;
        var source = mode === 'type' ? (name.value.trim() ? typedSignature(name.value.trim(), ink) : null) : canvas;
        var pic = source && trimmed(source);
        if (!pic) return;
        p.close();
        var kept = body.querySelector('#signKeep').checked ? keep(pic.url) : Promise.resolve();
        kept.then(function () { useSignature(pic); });
      }

      ZQ.kv.get(KEPT, []).then(function (list) {
        var box = body.querySelector('.kept');
        (Array.isArray(list) ? list : []).forEach(function (s) {
          if (!s || !/^data:image\/png;base64,/.test(String(s.u))) return;
          var item = document.createElement('span');
          item.className = 'kept-sig';
          var use = document.createElement('button');
          use.type = 'button';
          use.className = 'kept-use';
          use.title = 'Use this signature';
          var img = document.createElement('img');
          img.src = s.u;
          img.alt = 'Kept signature';
          use.appendChild(img);
          var x = document.createElement('button');
          x.type = 'button';
          x.className = 'kept-x';
          x.textContent = '×';
          x.title = 'Remove';
          use.addEventListener('click', function () {
            panel.close();
            var probe = new Image();
            probe.onload = function () { useSignature({ url: s.u, w: probe.naturalWidth, h: probe.naturalHeight }); };
            probe.src = s.u;
          });
          x.addEventListener('click', function () {
            item.remove();
            ZQ.kv.get(KEPT, []).then(function (all) {
              return ZQ.kv.set(KEPT, (all || []).filter(function (o) { return o && o.id !== s.id; }));
            }).catch(function () {});
          });
          item.appendChild(use);
          item.appendChild(x);
          box.appendChild(item);
        });
      });
    }

    Object.assign(ed, { sign: sign, stamp: stamp, picture: picture, place: place });
  }

  ZQ.pdfSign = { init: init, trimBox: trimBox, stampDate: stampDate };
})();
