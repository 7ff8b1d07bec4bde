/* Pointer, touch, pinch and wheel input on the grid view: selecting cells, columns and rows, pointing
 * references while a formula is edited, filter buttons, the fill square, resizing columns and rows,
 * touch selection handles, long presses and zooming. Edits are reported through the callbacks.
 * Adds to Grid: _initInput, _placeHandles. Needs grid.js, grid-paint.js, grid-drawings.js. */
(function () {
  'use strict';
  const ZQX = window.ZQX;
  const G = ZQX.Grid.prototype;
  const LONG_PRESS_MS = 520;
  const TAP_SLOP = 8;
  const EDGE_ZONE = 24;
  const AUTO_STEP = 18;
  const CURSORS = ['zg-col-resize', 'zg-row-resize', 'zg-cross', 'zg-pointer', 'zg-move'];

  G._initInput = function () {
    const sc = this.scroller;
    this._drag = null;
    this._touch = null;
    this._pinch = null;
    this.handles = [0, 1].map(() => {
      const h = document.createElement('div');
      h.className = 'zg-handle';
      this.layer.appendChild(h);
      return h;
    });
    this.handles.forEach((h, i) => this._initHandle(h, i));
    sc.addEventListener('pointerdown', (e) => this._down(e));
    sc.addEventListener('pointermove', (e) => this._moveEvt(e));
    sc.addEventListener('pointerup', (e) => this._up(e));
    sc.addEventListener('pointercancel', (e) => this._cancel(e));
    sc.addEventListener('lostpointercapture', (e) => {
      if (this._drag && this._drag.id === e.pointerId) this._up(e);
    });
    // A press on the grid keeps the focus where it is (the cell editor while pointing references).
    sc.addEventListener('mousedown', (e) => {
      if (this._point(e)) e.preventDefault();
    });
    sc.addEventListener('dblclick', (e) => this._dbl(e));
    sc.addEventListener('contextmenu', (e) => e.preventDefault());
    sc.addEventListener('wheel', (e) => this._wheel(e), { passive: false });
    sc.addEventListener('touchstart', (e) => this._pinchStart(e), { passive: false });
    sc.addEventListener('touchmove', (e) => this._pinchMove(e), { passive: false });
    sc.addEventListener('touchend', (e) => this._pinchEnd(e));
    sc.addEventListener('touchcancel', (e) => this._pinchEnd(e));
  };

  // Host px of a pointer event; null over the scroll bars.
  G._point = function (e) {
    const b = this.scroller.getBoundingClientRect();
    const p = { x: e.clientX - b.left, y: e.clientY - b.top };
    return p.x < 0 || p.y < 0 || p.x >= this.vw || p.y >= this.vh ? null : p;
  };

  const inRange = (g, r, c) => r >= g.r1 && r <= g.r2 && c >= g.c1 && c <= g.c2;

  // ---- What lies under a point ----

  // A header edge within reach: {axis, index, start (view px of the line's start)} or null.
  G._edgeAt = function (hit) {
    if (hit.area !== 'col' && hit.area !== 'row') return null;
    const tol = (this.touchUI ? 10 : 4) / this.z;
    const [axis, list, i, at] = hit.area === 'col' ? ['c', this.cols, hit.c, hit.x] : ['r', this.rows, hit.r, hit.y];
    let index = -1;
    if (Math.abs(at - list.pos(i + 1)) <= tol) index = i;
    else if (i > 0 && Math.abs(at - list.pos(i)) <= tol) index = i - 1;
    if (index < 0) return null;
    const fz = this._frozen();
    const start = axis === 'c' ? this._colX(index, fz) : this._rowY(index, fz);
    return { axis, index, start };
  };

  G._filterAt = function (hit) {
    const af = this.sheet().af;
    if (!af || hit.area !== 'cell') return false;
    const g = ZQX.parseRange(af.ref || '');
    if (!g || hit.r !== g.r1 || hit.c < g.c1 || hit.c > g.c2) return false;
    return hit.x >= this.cols.pos(hit.c + 1) - (this.touchUI ? 26 : 19);
  };

  G._onFillSquare = function (p) {
    const q = this._fillSq;
    return !!q && Math.abs(p.x - q.x) <= 6 && Math.abs(p.y - q.y) <= 6;
  };

  G._drawingUnder = function (p) {
    return this._drawingAt ? this._drawingAt(p) : -1;
  };

  // ---- Selecting by pointer ----

  G._mayChange = function () {
    return this._call('beforeSelect') !== false;
  };

  G._deselectDrawing = function () {
    if (this.drawSel >= 0 && this.selectDrawing) this.selectDrawing(-1);
  };

  // Selects whole columns or rows from `from` to `to`, the active cell in the top-left visible part.
  G._selectLines = function (axis, from, to) {
    const fz = this._frozen();
    const top = Math.max(fz.fr, this.rows.at(this.scrollY() + fz.fh));
    const left = Math.max(fz.fc, this.cols.at(this.scrollX() + fz.fw));
    if (axis === 'c') {
      this.selectRange({ r1: 0, c1: from, r2: ZQX.MAXR - 1, c2: to }, { r: top, c: from }, true);
    } else {
      this.selectRange({ r1: from, c1: 0, r2: to, c2: ZQX.MAXC - 1 }, { r: from, c: left }, true);
    }
  };

  G._selectAll = function () {
    this.selectRange({ r1: 0, c1: 0, r2: ZQX.MAXR - 1, c2: ZQX.MAXC - 1 }, { r: this.sel.r, c: this.sel.c }, true);
  };

  // Selects what a press hit unless it lies in the selection already (right-click, long press).
  G._selectUnlessInside = function (hit) {
    const g = this.range();
    const inside = hit.area === 'cell' ? inRange(g, hit.r, hit.c)
      : hit.area === 'col' ? this.sel.wholeCols && hit.c >= g.c1 && hit.c <= g.c2
        : hit.area === 'row' ? this.sel.wholeRows && hit.r >= g.r1 && hit.r <= g.r2 : true;
    if (inside || !this._mayChange()) return;
    this._deselectDrawing();
    if (hit.area === 'cell') this.select(hit.r, hit.c);
    else if (hit.area === 'col') this._selectLines('c', hit.c, hit.c);
    else this._selectLines('r', hit.r, hit.r);
  };

  // ---- Mouse and pen ----

  G._down = function (e) {
    if (!this.sheet()) return;
    if (e.pointerType === 'touch') {
      this._touchDown(e);
      return;
    }
    const p = this._point(e);
    if (!p) return;
    if (this.touchUI) {
      this.touchUI = false;
      this.draw();
    }
    this._call('onPointer');
    const hit = this.hit(p.x, p.y);
    if (e.button === 2) {
      this._rightClick(e, p, hit);
      return;
    }
    if (e.button !== 0) return;
    const start = (drag) => {
      this._drag = Object.assign({ id: e.pointerId, p }, drag);
      try {
        this.scroller.setPointerCapture(e.pointerId);
      } catch (err) { /* the pointer is gone already */ }
    };
    const edge = this._edgeAt(hit);
    if (edge) {
      const size = edge.axis === 'c' ? this.cols.size(edge.index) : this.rows.size(edge.index);
      start({ kind: 'resize', edge, size, old: size });
      this.resizeGuide = { axis: edge.axis, at: edge.start + size };
      this.draw();
      return;
    }
    if (this.editing && hit.area === 'cell' && this._call('onPointRef', hit, false, true) === true) {
      start({ kind: 'point', r: hit.r, c: hit.c });
      return;
    }
    if (hit.area === 'corner') {
      if (this._mayChange()) {
        this._deselectDrawing();
        this._selectAll();
      }
      return;
    }
    if (hit.area === 'col' || hit.area === 'row') {
      if (!this._mayChange()) return;
      this._deselectDrawing();
      const axis = hit.area === 'col' ? 'c' : 'r';
      const at = axis === 'c' ? hit.c : hit.r;
      const whole = axis === 'c' ? this.sel.wholeCols : this.sel.wholeRows;
      const anchor = e.shiftKey && whole ? (axis === 'c' ? this.sel.c : this.sel.r) : at;
      this._selectLines(axis, Math.min(anchor, at), Math.max(anchor, at));
      start({ kind: 'lines', axis, anchor, at });
      return;
    }
    if (this._filterAt(hit)) {
      this._call('onFilter', hit.c);
      return;
    }
    const d = this._drawingUnder(p);
    if (d >= 0) {
      this._pressDrawing(e, d);
      return;
    }
    if (!this.editing && this._onFillSquare(p)) {
      start({ kind: 'fill', src: this.range() });
      return;
    }
    if (!this._mayChange()) return;
    this._deselectDrawing();
    this.select(hit.r, hit.c, e.shiftKey);
    start({ kind: 'cells', r: hit.r, c: hit.c });
  };

  G._rightClick = function (e, p, hit) {
    const at = { x: e.clientX, y: e.clientY };
    const d = this._drawingUnder(p);
    if (d >= 0 && this.selectDrawing) {
      this.selectDrawing(d, 'menu', at);
      return;
    }
    this._selectUnlessInside(hit);
    this._call('onContext', hit, at, false);
  };

  G._moveEvt = function (e) {
    if (this._touch && e.pointerId === this._touch.id) {
      const t = this._touch;
      if (Math.hypot(e.clientX - t.cx, e.clientY - t.cy) > TAP_SLOP) this._touchGone();
      return;
    }
    const d = this._drag;
    if (!d) {
      if (e.pointerType === 'mouse') this._hover(e);
      return;
    }
    if (d.id !== e.pointerId) return;
    const p = this._point(e) || this._clampPoint(e);
    d.p = p;
    this._dragTo(p);
    this._autoScroll();
  };

  G._clampPoint = function (e) {
    const b = this.scroller.getBoundingClientRect();
    return {
      x: Math.max(0, Math.min(this.vw - 1, e.clientX - b.left)),
      y: Math.max(0, Math.min(this.vh - 1, e.clientY - b.top)),
    };
  };

  G._dragTo = function (p) {
    const d = this._drag;
    const hit = this.hit(p.x, p.y);
    if (d.kind === 'resize') {
      const at = (d.edge.axis === 'c' ? p.x : p.y) / this.z;
      d.size = Math.max(0, Math.round(at - d.edge.start));
      this.resizeGuide = { axis: d.edge.axis, at: d.edge.start + d.size };
      this._call('onResizing', { axis: d.edge.axis, index: d.edge.index, size: d.size });
      this.draw();
    } else if (d.kind === 'point') {
      if (hit.r !== d.r || hit.c !== d.c) {
        d.r = hit.r;
        d.c = hit.c;
        this._call('onPointRef', hit, false, false);
      }
    } else if (d.kind === 'lines') {
      const at = d.axis === 'c' ? hit.c : hit.r;
      if (at !== d.at) {
        d.at = at;
        this._selectLines(d.axis, Math.min(d.anchor, at), Math.max(d.anchor, at));
      }
    } else if (d.kind === 'cells') {
      if (hit.r !== d.r || hit.c !== d.c) {
        d.r = hit.r;
        d.c = hit.c;
        this.select(hit.r, hit.c, true);
      }
    } else if (d.kind === 'fill') {
      const prev = JSON.stringify(this.fillPreview);
      this.fillPreview = fillArea(d.src, hit.r, hit.c);
      if (JSON.stringify(this.fillPreview) !== prev) this.draw();
    } else if (d.kind === 'handle') {
      const g = { r1: Math.min(d.fixed.r, hit.r), c1: Math.min(d.fixed.c, hit.c), r2: Math.max(d.fixed.r, hit.r), c2: Math.max(d.fixed.c, hit.c) };
      this.selectRange(g, { r: this.sel.r, c: this.sel.c });
    } else if (this._dragDrawing) {
      this._dragDrawing(p);
    }
  };

  // The fill square drags the selection one way only: whichever way the pointer is further outside
  // (rows win a tie). Null while the pointer is inside the selection.
  function fillArea(src, r, c) {
    const dr = r > src.r2 ? r - src.r2 : r < src.r1 ? src.r1 - r : 0;
    const dc = c > src.c2 ? c - src.c2 : c < src.c1 ? src.c1 - c : 0;
    if (!dr && !dc) return null;
    const out = Object.assign({}, src);
    if (dr >= dc) {
      if (r > src.r2) out.r2 = r;
      else out.r1 = r;
    } else if (c > src.c2) {
      out.c2 = c;
    } else {
      out.c1 = c;
    }
    return out;
  }

  // While dragging near the view's right or bottom edge, or over the headers, the view scrolls.
  G._autoScroll = function () {
    const d = this._drag;
    if (!d || (d.kind !== 'cells' && d.kind !== 'lines' && d.kind !== 'fill' && d.kind !== 'point' && d.kind !== 'handle')) return;
    const p = d.p;
    const dx = p.x > this.vw - EDGE_ZONE ? AUTO_STEP : p.x < this.hw * this.z ? -AUTO_STEP : 0;
    const dy = p.y > this.vh - EDGE_ZONE ? AUTO_STEP : p.y < this.hh * this.z ? -AUTO_STEP : 0;
    if ((!dx && !dy) || this._autoRaf) return;
    this._autoRaf = requestAnimationFrame(() => {
      this._autoRaf = 0;
      if (this._drag !== d) return;
      this.scrollTo(this.scrollX() + dx / this.z, this.scrollY() + dy / this.z);
      this._dragTo(d.p);
      this._autoScroll();
    });
  };

  G._up = function (e) {
    if (e.pointerType === 'touch' && this._touch && e.pointerId === this._touch.id) {
      this._touchUp(e);
      return;
    }
    const d = this._drag;
    if (!d || d.id !== e.pointerId) return;
    this._drag = null;
    if (d.kind === 'resize') {
      this.resizeGuide = null;
      this._call('onResizing', null);
      this.draw();
      if (d.size !== d.old) this._call('onResize', d.edge.axis, d.edge.index, d.size);
    } else if (d.kind === 'point') {
      const p = this._point(e) || d.p;
      this._call('onPointRef', this.hit(p.x, p.y), true, false);
    } else if (d.kind === 'fill') {
      const dest = this.fillPreview;
      this.fillPreview = null;
      this.draw();
      if (dest) this._call('onFill', d.src, dest);
    } else if (d.kind === 'handle') {
      this._call('onHandleEnd');
    } else if (this._dropDrawing) {
      this._dropDrawing(d);
    }
  };

  G._cancel = function (e) {
    if (this._touch && e.pointerId === this._touch.id) this._touchGone();
    const d = this._drag;
    if (d && d.id === e.pointerId) {
      this._drag = null;
      this.fillPreview = null;
      this.resizeGuide = null;
      this.draw();
    }
  };

  G._dbl = function (e) {
    if (!this.sheet()) return;
    const p = this._point(e);
    if (!p || this.touchUI) return;
    const hit = this.hit(p.x, p.y);
    const edge = this._edgeAt(hit);
    if (edge) {
      this._call('onAutofit', edge.axis, edge.index);
      return;
    }
    const d = this._drawingUnder(p);
    if (d >= 0) {
      if (this.selectDrawing) this.selectDrawing(d, 'edit');
      return;
    }
    if (!this.editing && this._onFillSquare(p)) {
      this._call('onFillDown');
      return;
    }
    if (hit.area === 'cell' && !this._filterAt(hit)) this._call('onEdit', 'dbl');
  };

  G._hover = function (e) {
    const p = this._point(e);
    let cls = '';
    if (p) {
      const hit = this.hit(p.x, p.y);
      const edge = this._edgeAt(hit);
      if (edge) cls = edge.axis === 'c' ? 'zg-col-resize' : 'zg-row-resize';
      else if (this._filterAt(hit)) cls = 'zg-pointer';
      else if (this._drawingUnder(p) >= 0) cls = 'zg-move';
      else if (!this.editing && this._onFillSquare(p)) cls = 'zg-cross';
    }
    if (cls === this._cursor) return;
    this._cursor = cls;
    for (const c of CURSORS) this.scroller.classList.toggle(c, c === cls);
  };

  // ---- Touch: nothing is decided on press, since the touch may become a scroll ----

  G._touchDown = function (e) {
    if (!this.touchUI) {
      this.touchUI = true;
      this.draw();
    }
    this._call('onPointer');
    this._touchGone();
    if (this._pinch) return;
    const p = this._point(e);
    if (!p) return;
    const t = { id: e.pointerId, p, cx: e.clientX, cy: e.clientY, long: false };
    t.timer = setTimeout(() => this._longPress(t), LONG_PRESS_MS);
    this._touch = t;
  };

  G._touchGone = function () {
    if (!this._touch) return;
    clearTimeout(this._touch.timer);
    this._touch = null;
  };

  G._longPress = function (t) {
    if (this._touch !== t) return;
    t.long = true;
    const at = { x: t.cx, y: t.cy };
    const d = this._drawingUnder(t.p);
    if (d >= 0 && this.selectDrawing) {
      this.selectDrawing(d, 'menu', at);
      return;
    }
    const hit = this.hit(t.p.x, t.p.y);
    this._selectUnlessInside(hit);
    this._call('onContext', hit, at, true);
  };

  G._touchUp = function () {
    const t = this._touch;
    this._touchGone();
    if (!t || t.long) return;
    this._tap(t.p);
  };

  G._tap = function (p) {
    const hit = this.hit(p.x, p.y);
    if (this.editing && hit.area === 'cell' && this._call('onPointRef', hit, true, true) === true) return;
    if (this._filterAt(hit)) {
      this._call('onFilter', hit.c);
      return;
    }
    const d = this._drawingUnder(p);
    if (d >= 0) {
      if (this.selectDrawing) this.selectDrawing(d);
      return;
    }
    if (hit.area !== 'cell') {
      if (!this._mayChange()) return;
      this._deselectDrawing();
      if (hit.area === 'corner') this._selectAll();
      else if (hit.area === 'col') this._selectLines('c', hit.c, hit.c);
      else this._selectLines('r', hit.r, hit.r);
      return;
    }
    const g = this.range();
    const m = this.sheet().mergeAt(this.sel.r, this.sel.c);
    const act = m || { r1: this.sel.r, c1: this.sel.c, r2: this.sel.r, c2: this.sel.c };
    const single = g.r1 === act.r1 && g.r2 === act.r2 && g.c1 === act.c1 && g.c2 === act.c2;
    if (single && inRange(act, hit.r, hit.c) && this.drawSel < 0) {
      this._call('onEdit', 'tap');
      return;
    }
    if (!this._mayChange()) return;
    this._deselectDrawing();
    this.select(hit.r, hit.c);
  };

  // ---- Touch selection handles ----

  G._initHandle = function (h, i) {
    h.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      const g = this.range();
      const fixed = i === 0 ? { r: g.r2, c: g.c2 } : { r: g.r1, c: g.c1 };
      this._drag = { id: e.pointerId, kind: 'handle', fixed, p: this._clampPoint(e) };
      try {
        h.setPointerCapture(e.pointerId);
      } catch (err) { /* the pointer is gone already */ }
    });
    h.addEventListener('pointermove', (e) => this._moveEvt(e));
    h.addEventListener('pointerup', (e) => this._up(e));
    h.addEventListener('pointercancel', (e) => this._cancel(e));
  };

  // Places the touch handles at the selection's corners (the top-left one only for several cells).
  G._placeHandles = function () {
    const show = this.touchUI && !this.hideSel && !this.editing && this.drawSel < 0 && !this.sel.wholeCols && !this.sel.wholeRows;
    const g = this.range();
    const b = show && this._box(g);
    const m = this.sheet().mergeAt(this.sel.r, this.sel.c);
    const single = !m ? g.r1 === g.r2 && g.c1 === g.c2 : g.r1 === m.r1 && g.r2 === m.r2 && g.c1 === m.c1 && g.c2 === m.c2;
    const z = this.z;
    const spots = b ? [single ? null : { x: b.x * z, y: b.y * z }, { x: (b.x + b.w) * z, y: (b.y + b.h) * z }] : [null, null];
    spots.forEach((s, i) => {
      const h = this.handles[i];
      const visible = s && s.x >= this.hw * z && s.y >= this.hh * z && s.x <= this.vw && s.y <= this.vh;
      h.style.display = visible ? 'block' : 'none';
      if (visible) {
        h.style.left = s.x + 'px';
        h.style.top = s.y + 'px';
      }
    });
  };

  // ---- The wheel; zoom: Ctrl or Meta with the wheel, two-finger pinch ----

  G._wheel = function (e) {
    if (!this.sheet()) return;
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? this.vh : 1;
    if (!e.ctrlKey && !e.metaKey) {
      // Where the scroller's positions are mapped, the wheel moves the sheet by its own distance.
      if ((e.deltaX && this._mx.mapped()) || (e.deltaY && this._my.mapped())) {
        e.preventDefault();
        this.scrollTo(this.scrollX() + (e.deltaX * unit) / this.z, this.scrollY() + (e.deltaY * unit) / this.z);
      }
      return;
    }
    e.preventDefault();
    const p = this._point(e) || this._clampPoint(e);
    // A mouse wheel step is some 100 px; steps are held to half of that so one click is not a jump.
    const d = Math.max(-50, Math.min(50, e.deltaY * unit));
    this.setZoom(this.z * Math.exp(-d * 0.01), p);
  };

  function spread(touches) {
    const a = touches[0], b = touches[1];
    return { d: Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY), x: (a.clientX + b.clientX) / 2, y: (a.clientY + b.clientY) / 2 };
  }

  G._pinchStart = function (e) {
    if (e.touches.length !== 2) return;
    const s = spread(e.touches);
    if (!s.d) return;
    e.preventDefault();
    this._touchGone();
    this._pinch = { d: s.d, z: this.z };
  };

  G._pinchMove = function (e) {
    if (!this._pinch || e.touches.length < 2) return;
    e.preventDefault();
    const s = spread(e.touches);
    const b = this.scroller.getBoundingClientRect();
    this.setZoom(this._pinch.z * (s.d / this._pinch.d), { x: s.x - b.left, y: s.y - b.top });
  };

  G._pinchEnd = function (e) {
    if (this._pinch && e.touches.length < 2) this._pinch = null;
  };
})();
