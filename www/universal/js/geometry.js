// Where blocks go on a Universal page: sizes, the grid, the scale of the canvas, the height of the sheet,
// reading order, the heights of blocks in the column layout, where a new block is put, and moving and
// resizing by a drag. Pure functions over block records in page units; nothing here touches the page.
// Loaded before the page editor's other scripts. Adds to window.ZQU:
//   geo.SIZES {kind: [w, h]}, geo.MIN_W, geo.MIN_H, geo.GRID, geo.BAR, geo.PAD, geo.EDGE
//   geo.snap(v)                               to the nearest multiple of the grid
//   geo.scaleFor(deskInnerWidth, pageW)       page units to pixels in the canvas layout
//   geo.pageHeight(blocks)                    the sheet's height in page units
//   geo.readingOrder(blocks)                  top to bottom, then left to right
//   geo.columnHeight(block, W)                a block's body height in pixels in the column layout
//   geo.place(blocks, size, pageW, opts)      {x, y} of a new block (opts: mode, top)
//   geo.moved(start, dx, dy, pageW)           {x, y} after a move by (dx, dy)
//   geo.resized(start, sides, dx, dy, opts)   {x, y, w, h} after a resize (opts: pageW, keepRatio)
//   geo.pictureSize(w, h)                     a picture block's size for a picture of that many pixels
//   geo.besidePdf(pdf, w, h, pageW)           {x, y} of a screenshot block next to its PDF block
(function () {
  'use strict';
  var ZQU = window.ZQU = window.ZQU || {};

  var SIZES = {
    doc: [760, 900], sheets: [920, 520], slides: [960, 620], pdf: [720, 900], text: [640, 180], image: [480, 360],
  };
  var MIN_W = 160;
  var MIN_H = 90;
  var GRID = 8;
  var BAR = 34;
  var PAD = 24;
  // A block dragged right keeps this much of itself on the sheet.
  var EDGE = 40;
  var SCALE_MIN = 0.3;
  var SCALE_MAX = 1.25;
  var ROOM_BELOW = 360;
  var MIN_PAGE_H = 1400;
  var STEP_DOWN = 48;
  var TRIES = 60;
  var GAP = 32;

  function snap(v) {
    return Math.round(v / GRID) * GRID;
  }

  function clamp(v, lo, hi) {
    return Math.max(lo, Math.min(hi, v));
  }

  function scaleFor(deskInner, pageW) {
    return clamp((deskInner - 2 * PAD) / (pageW || 1), SCALE_MIN, SCALE_MAX);
  }

  function lowest(blocks) {
    return blocks.reduce(function (m, b) { return Math.max(m, (b.y || 0) + (b.h || 0)); }, 0);
  }

  function pageHeight(blocks) {
    return Math.max(lowest(blocks) + ROOM_BELOW, MIN_PAGE_H);
  }

  function readingOrder(blocks) {
    return blocks.slice().sort(function (a, b) { return (a.y || 0) - (b.y || 0) || (a.x || 0) - (b.x || 0); });
  }

  function columnHeight(b, W) {
    var w = b.w || 1;
    if (b.type === 'text') return Math.max(120, b.h * Math.min(1, W / w) + 40);
    if (b.type === 'image') return b.h * Math.min(1.3, W / w);
    return Math.max(b.type === 'sheets' ? 360 : 460, Math.min(b.h, 760));
  }

  // Boxes count their title bar, so a block placed below another never hides the other's body.
  function overlaps(a, blocks) {
    return blocks.some(function (b) {
      return a.x < b.x + b.w && b.x < a.x + a.w && a.y - BAR < b.y + b.h && b.y - BAR < a.y + a.h;
    });
  }

  function place(blocks, size, pageW, opts) {
    var w = size[0];
    var h = size[1];
    var x = Math.max(0, snap((pageW - w) / 2));
    var below = blocks.length ? snap(lowest(blocks) + GAP) : PAD;
    if (opts.mode !== 'canvas') return { x: x, y: below };
    var y = Math.max(0, snap((opts.top || 0) + PAD));
    for (var i = 0; i < TRIES; i++) {
      if (!overlaps({ x: x, y: y, w: w, h: h }, blocks)) return { x: x, y: y };
      y += STEP_DOWN;
    }
    return { x: x, y: below };
  }

  function moved(s, dx, dy, pageW) {
    return { x: clamp(snap(s.x + dx), 0, pageW - EDGE), y: Math.max(0, snap(s.y + dy)) };
  }

  // sides: "n", "s", "e", "w" or two of them for a corner. The opposite sides stay where they were.
  function resized(s, sides, dx, dy, opts) {
    var west = sides.indexOf('w') >= 0;
    var east = sides.indexOf('e') >= 0;
    var north = sides.indexOf('n') >= 0;
    var south = sides.indexOf('s') >= 0;
    var w = s.w + (east ? dx : west ? -dx : 0);
    var h = s.h + (south ? dy : north ? -dy : 0);
    if (opts.keepRatio && (east || west) && (north || south) && s.w > 0 && s.h > 0) {
      var ratio = s.w / s.h;
      if (Math.abs(w - s.w) / s.w >= Math.abs(h - s.h) / s.h) h = w / ratio;
      else w = h * ratio;
    }
    var maxW = west ? s.x + s.w : opts.pageW - s.x;
    var maxH = north ? s.y + s.h : Infinity;
    w = Math.max(MIN_W, Math.min(maxW, snap(w)));
    h = Math.max(MIN_H, Math.min(maxH, snap(h)));
    return { x: west ? s.x + s.w - w : s.x, y: north ? s.y + s.h - h : s.y, w: w, h: h };
  }

  function pictureSize(nw, nh) {
    if (!(nw > 0 && nh > 0)) {
      nw = 4;
      nh = 3;
    }
    var w = Math.min(640, Math.max(200, nw));
    return { w: w, h: snap(w * nh / nw) };
  }

  function besidePdf(pdf, w, h, pageW) {
    var right = pdf.x + pdf.w + PAD;
    if (right + w <= pageW) return { x: right, y: pdf.y };
    return { x: Math.max(0, Math.min(pdf.x, pageW - w)), y: pdf.y + pdf.h + PAD + BAR };
  }

  ZQU.geo = {
    SIZES: SIZES, MIN_W: MIN_W, MIN_H: MIN_H, GRID: GRID, BAR: BAR, PAD: PAD, EDGE: EDGE,
    snap: snap,
    scaleFor: scaleFor,
    pageHeight: pageHeight,
    readingOrder: readingOrder,
    columnHeight: columnHeight,
    place: place,
    moved: moved,
    resized: resized,
    pictureSize: pictureSize,
    besidePdf: besidePdf,
  };
})();
