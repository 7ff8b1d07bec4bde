/* Charts and pictures on the grid view: where their anchors put them, painting them (charts drawn
 * once into a cached canvas), the frame of the selected one with its corner handles, and moving and
 * resizing it by pointer. The new anchor is reported through onDrawingChange.
 * Adds to Grid: drawBox, anchorFor, selectDrawing, _initDrawings, _drawingAt, _paintDrawings,
 * _paintDrawing, _placeFrame, _pressDrawing, _dragDrawing, _dropDrawing. Needs grid.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const G = ZQX.Grid.prototype;
  const EMU = 9525;
  const DEF_W = 4762500;
  const DEF_H = 2857500;
  const MIN_SIZE = 30;
  const MOVE_SLOP = 4;
  const EDIT_CLICK_MS = 400;
  const num = (v) => Number(v) || 0;

  const shown = (d) => d && (d.kind === 'chart' || d.kind === 'pic' || d.kind === 'picture');

  G._initDrawings = function () {
    const f = document.createElement('div');
    f.className = 'zg-frame';
    for (const h of ['nw', 'ne', 'sw', 'se']) {
      const i = document.createElement('i');
      i.dataset.h = h;
      f.appendChild(i);
    }
    this.layer.appendChild(f);
    this.frame = f;
    this._lastDrawClick = null;
    this._dragBox = null;
    f.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (this.drawSel < 0) return;
      const touch = e.pointerType === 'touch';
      if (touch !== this.touchUI) {
        this.touchUI = touch;
        this.draw();
      }
      this._call('onPointer');
      if (e.button === 2) {
        this.selectDrawing(this.drawSel, 'menu', { x: e.clientX, y: e.clientY });
        return;
      }
      const corner = e.target.dataset && e.target.dataset.h;
      this._startDrawingDrag(e, this.drawSel, corner || null, f);
    });
    f.addEventListener('pointermove', (e) => this._moveEvt(e));
    f.addEventListener('pointerup', (e) => this._up(e));
    f.addEventListener('pointercancel', (e) => this._cancel(e));
    f.addEventListener('contextmenu', (e) => e.preventDefault());
    f.addEventListener('mousedown', (e) => e.preventDefault());
  };

  // ---- Anchors ----

  // The box of a drawing in sheet px from the sheet's top-left corner, with the start cell.
  G.drawBox = function (d) {
    const a = (d && d.anchor) || {};
    if (a.pos && !a.from) {
      const x = num(a.pos.x) / EMU, y = num(a.pos.y) / EMU;
      const ext = a.ext || {};
      return { x, y, w: (num(ext.cx) || DEF_W) / EMU, h: (num(ext.cy) || DEF_H) / EMU, r: this.rows.at(y), c: this.cols.at(x) };
    }
    const from = a.from || {};
    const c = num(from.col), r = num(from.row);
    const x = this.cols.pos(c) + num(from.colOff) / EMU, y = this.rows.pos(r) + num(from.rowOff) / EMU;
    if (a.to) {
      const x2 = this.cols.pos(num(a.to.col)) + num(a.to.colOff) / EMU;
      const y2 = this.rows.pos(num(a.to.row)) + num(a.to.rowOff) / EMU;
      return { x, y, w: Math.max(4, x2 - x), h: Math.max(4, y2 - y), r, c };
    }
    const ext = a.ext || {};
    return { x, y, w: (num(ext.cx) || DEF_W) / EMU, h: (num(ext.cy) || DEF_H) / EMU, r, c };
  };

  // The cell and offset (EMU) at a sheet point.
  G._corner = function (x, y) {
    const col = this.cols.at(Math.max(0, x)), row = this.rows.at(Math.max(0, y));
    return {
      col, colOff: Math.max(0, Math.round((x - this.cols.pos(col)) * EMU)),
      row, rowOff: Math.max(0, Math.round((y - this.rows.pos(row)) * EMU)),
    };
  };

  // An anchor for a box of the same kind as `like` (absolute, one corner with extent, or two corners).
  G.anchorFor = function (box, like) {
    const out = Object.assign({}, like || {});
    const ext = { cx: Math.round(box.w * EMU), cy: Math.round(box.h * EMU) };
    delete out.from;
    delete out.to;
    delete out.pos;
    delete out.ext;
    if (like && like.pos && !like.from) {
      out.pos = { x: Math.round(box.x * EMU), y: Math.round(box.y * EMU) };
      out.ext = ext;
    } else if (like && like.from && !like.to) {
      out.from = this._corner(box.x, box.y);
      out.ext = ext;
    } else {
      out.from = this._corner(box.x, box.y);
      out.to = this._corner(box.x + box.w, box.y + box.h);
    }
    return out;
  };

  // The view box (sheet px from the view's top-left) of drawing i, or of the box being dragged, and
  // the top-left corner of the part of the view it shows in: a drawing that scrolls goes under the
  // frozen rows and columns.
  G._viewBox = function (i, fz) {
    const d = this.sheet().drawings[i];
    const b = this._dragBox && this._dragBox.i === i ? this._dragBox.box : this.drawBox(d);
    const fixX = b.c < fz.fc, fixY = b.r < fz.fr;
    return {
      x: this.hw + b.x - (fixX ? 0 : this.scrollX()),
      y: this.hh + b.y - (fixY ? 0 : this.scrollY()),
      w: b.w, h: b.h,
      left: this.hw + (fixX ? 0 : fz.fw), top: this.hh + (fixY ? 0 : fz.fh),
    };
  };

  // The topmost shown drawing under a host point, or −1.
  G._drawingAt = function (p) {
    const sh = this.sheet();
    if (!sh || !sh.drawings.length) return -1;
    const fz = this._frozen();
    const x = p.x / this.z, y = p.y / this.z;
    if (x < this.hw || y < this.hh) return -1;
    for (let i = sh.drawings.length - 1; i >= 0; i--) {
      if (!shown(sh.drawings[i])) continue;
      const b = this._viewBox(i, fz);
      if (x >= Math.max(b.x, b.left) && x <= b.x + b.w && y >= Math.max(b.y, b.top) && y <= b.y + b.h) return i;
    }
    return -1;
  };

  // ---- Painting ----

  G._chartImage = function (d, w, h) {
    const scale = this._Z;
    const key = d.id || d;
    const c = this.chartCache.get(key);
    if (c && c.chart === d.chart && c.gen === this.book.gen && c.w === w && c.h === h && c.scale === scale) return c.canvas;
    const canvas = (c && c.canvas) || document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(w * scale));
    canvas.height = Math.max(1, Math.round(h * scale));
    const cx = canvas.getContext('2d');
    cx.setTransform(scale, 0, 0, scale, 0, 0);
    try {
      ZQX.Charts.draw(cx, d.chart, this.book, this.s, w, h);
    } catch (e) {
      cx.fillStyle = '#ffffff';
      cx.fillRect(0, 0, w, h);
    }
    this.chartCache.set(key, { chart: d.chart, gen: this.book.gen, w, h, scale, canvas });
    return canvas;
  };

  // Paints the charts and pictures, or their parts inside `clip` (device px).
  G._paintDrawings = function (fz, clip) {
    const sh = this.sheet();
    if (!sh.drawings.length) return;
    const ctx = this.ctx, Z = this._Z;
    const W = this.vw / this.z, H = this.vh / this.z;
    ctx.save();
    if (clip) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
      ctx.clip();
    }
    sh.drawings.forEach((d, i) => {
      if (!shown(d)) return;
      const b = this._viewBox(i, fz);
      if (b.x > W || b.y > H || b.x + b.w < b.left || b.y + b.h < b.top) return;
      ctx.save();
      ctx.setTransform(Z, 0, 0, Z, 0, 0);
      ctx.beginPath();
      ctx.rect(b.left, b.top, W - b.left, H - b.top);
      ctx.clip();
      this._paintDrawing(d, b);
      ctx.restore();
    });
    ctx.restore();
  };

  G._paintDrawing = function (d, b) {
    const ctx = this.ctx;
    if (d.kind === 'chart') {
      if (d.chart && ZQX.Charts && ZQX.Charts.draw) ctx.drawImage(this._chartImage(d, b.w, b.h), b.x, b.y, b.w, b.h);
      return;
    }
    const img = d.img && this.images.get(d.img);
    if (img && img.complete && img.naturalWidth) {
      ctx.drawImage(img, b.x, b.y, b.w, b.h);
      return;
    }
    if (img && !img._zgWait && img.addEventListener) {
      img._zgWait = true;
      img.addEventListener('load', () => this.draw(), { once: true });
    }
    ctx.fillStyle = '#f3f5fa';
    ctx.fillRect(b.x, b.y, b.w, b.h);
    ctx.strokeStyle = '#c4ccdb';
    ctx.lineWidth = 1 / this._Z;
    ctx.strokeRect(b.x, b.y, b.w, b.h);
  };

  // ---- Selecting, moving and resizing ----

  G.selectDrawing = function (i, how, at) {
    const sh = this.sheet();
    const next = sh && i >= 0 && i < sh.drawings.length ? i : -1;
    const changed = next !== this.drawSel;
    this.drawSel = next;
    this._placeFrame();
    this.draw();
    if (changed || next >= 0) this._call('onDrawing', next, how, at);
  };

  G._placeFrame = function () {
    const f = this.frame;
    if (!f) return;
    const sh = this.sheet();
    const d = sh && this.drawSel >= 0 ? sh.drawings[this.drawSel] : null;
    if (!d) {
      f.style.display = 'none';
      return;
    }
    const b = this._viewBox(this.drawSel, this._frozen());
    const z = this.z;
    f.style.display = 'block';
    f.classList.toggle('zg-touch', this.touchUI);
    f.style.left = b.x * z + 'px';
    f.style.top = b.y * z + 'px';
    f.style.width = b.w * z + 'px';
    f.style.height = b.h * z + 'px';
  };

  // A press on a drawing that is not selected yet selects it and can drag it at once.
  G._pressDrawing = function (e, i) {
    if (i !== this.drawSel) this.selectDrawing(i);
    this._startDrawingDrag(e, i, null, this.scroller);
  };

  G._startDrawingDrag = function (e, i, corner, target) {
    const d = this.sheet().drawings[i];
    const b = this.drawBox(d);
    this._drag = {
      id: e.pointerId, kind: corner ? 'dsize' : 'dmove', i, corner, box: b, moved: false, touch: e.pointerType === 'touch',
      start: this._clampPoint(e), at: { x: e.clientX, y: e.clientY },
    };
    try {
      target.setPointerCapture(e.pointerId);
    } catch (err) { /* the pointer is gone already */ }
  };

  G._dragDrawing = function (p) {
    const d = this._drag;
    if (d.kind !== 'dmove' && d.kind !== 'dsize') return;
    const dx = (p.x - d.start.x) / this.z, dy = (p.y - d.start.y) / this.z;
    if (!d.moved && Math.hypot(dx * this.z, dy * this.z) <= MOVE_SLOP) return;
    d.moved = true;
    const b = Object.assign({}, d.box);
    if (d.kind === 'dmove') {
      b.x = Math.max(0, d.box.x + dx);
      b.y = Math.max(0, d.box.y + dy);
    } else {
      const right = d.box.x + d.box.w, bottom = d.box.y + d.box.h;
      if (d.corner[1] === 'w') {
        b.x = Math.max(0, Math.min(right - MIN_SIZE, d.box.x + dx));
        b.w = right - b.x;
      } else {
        b.w = Math.max(MIN_SIZE, d.box.w + dx);
      }
      if (d.corner[0] === 'n') {
        b.y = Math.max(0, Math.min(bottom - MIN_SIZE, d.box.y + dy));
        b.h = bottom - b.y;
      } else {
        b.h = Math.max(MIN_SIZE, d.box.h + dy);
      }
    }
    b.r = this.rows.at(b.y);
    b.c = this.cols.at(b.x);
    this._dragBox = { i: d.i, box: b };
    this.paint();
  };

  G._dropDrawing = function (d) {
    if (d.kind !== 'dmove' && d.kind !== 'dsize') return;
    const moved = this._dragBox && this._dragBox.i === d.i ? this._dragBox.box : null;
    this._dragBox = null;
    if (d.moved && moved) {
      const old = this.sheet().drawings[d.i];
      this.draw();
      this._call('onDrawingChange', d.i, this.anchorFor(moved, old && old.anchor));
      return;
    }
    if (d.touch) {
      this.selectDrawing(d.i, 'menu', d.at);
      return;
    }
    const now = Date.now(), last = this._lastDrawClick;
    this._lastDrawClick = { i: d.i, t: now };
    if (last && last.i === d.i && now - last.t <= EDIT_CLICK_MS) {
      this._lastDrawClick = null;
      this.selectDrawing(d.i, 'edit');
    }
  };
})();
