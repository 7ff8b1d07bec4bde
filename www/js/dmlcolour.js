/* DrawingML colours as every Office file reader needs them: a colour element (sRGB, system, scheme,
 * preset, scRGB, HSL) with its modifiers (alpha, luminance, saturation, tint, shade) resolved to
 * "#RRGGBB", with an opacity pair when it is not opaque; and gradient fills read into plain records.
 * Adds to window.ZQ: dml = {DEFAULT_SCHEME, DEFAULT_MAP, colour(el, ctx), colourOf(colourEl, ctx),
 * gradient(gradFill, ctx), rgb(hex), hex(r, g, b, a), luminance(hex)}.
 * ctx: {scheme: name → "RRGGBB", map: bg1/tx1/… → scheme name, ph: "RRGGBB" of the style reference being
 * resolved}. Needs ooxml.js. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});
  const { kids, attr, numAttr } = ZQ.ooxml;

  const DEFAULT_SCHEME = {
    dk1: '000000', lt1: 'FFFFFF', dk2: '44546A', lt2: 'E7E6E6', accent1: '4472C4', accent2: 'ED7D31', accent3: 'A5A5A5',
    accent4: 'FFC000', accent5: '5B9BD5', accent6: '70AD47', hlink: '0563C1', folHlink: '954F72',
  };
  const DEFAULT_MAP = { bg1: 'lt1', tx1: 'dk1', bg2: 'lt2', tx2: 'dk2' };
  const PRESET = {
    black: '000000', white: 'FFFFFF', red: 'FF0000', green: '008000', blue: '0000FF', yellow: 'FFFF00', gray: '808080',
    grey: '808080', orange: 'FFA500', purple: '800080',
  };

  const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
  const byte = (v) => Math.max(0, Math.min(255, Math.round(v)));

  function rgb(hex) {
    const h = /^#?([0-9a-f]{6})/i.exec(String(hex || ''));
    const n = h ? parseInt(h[1], 16) : 0;
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
  }

  function hex(r, g, b, a) {
    const two = (v) => byte(v).toString(16).toUpperCase().padStart(2, '0');
    return '#' + two(r) + two(g) + two(b) + (a != null && a < 0.995 ? two(a * 255) : '');
  }

  function toHsl(r, g, b) {
    r /= 255; g /= 255; b /= 255;
    const max = Math.max(r, g, b), min = Math.min(r, g, b);
    const l = (max + min) / 2;
    if (max === min) return [0, 0, l];
    const d = max - min;
    const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    let h;
    if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    return [h / 6, s, l];
  }

  function fromHsl(h, s, l) {
    if (s === 0) return [l * 255, l * 255, l * 255];
    const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const p = 2 * l - q;
    const part = (t) => {
      if (t < 0) t += 1;
      if (t > 1) t -= 1;
      if (t < 1 / 6) return p + (q - p) * 6 * t;
      if (t < 1 / 2) return q;
      if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
      return p;
    };
    return [part(h + 1 / 3) * 255, part(h) * 255, part(h - 1 / 3) * 255];
  }

  function schemeHex(name, ctx) {
    const c = ctx || {};
    const scheme = c.scheme || DEFAULT_SCHEME;
    const map = c.map || DEFAULT_MAP;
    const key = map[name] || name;
    return scheme[key] || scheme[name] || '000000';
  }

  function baseOf(el, ctx) {
    const val = attr(el, 'val');
    switch (el.localName) {
      case 'srgbClr': return rgb(val || '000000');
      case 'sysClr': return rgb(attr(el, 'lastClr') || (val === 'window' ? 'FFFFFF' : '000000'));
      case 'schemeClr': return rgb(val === 'phClr' ? (ctx && ctx.ph) || '000000' : schemeHex(val, ctx));
      case 'prstClr': return rgb(PRESET[val] || '000000');
      case 'scrgbClr': {
        const lin = (k) => 255 * Math.pow(clamp01(numAttr(el, k, 0) / 100000), 1 / 2.2);
        return [lin('r'), lin('g'), lin('b')];
      }
      case 'hslClr':
        return fromHsl(numAttr(el, 'hue', 0) / 21600000, clamp01(numAttr(el, 'sat', 0) / 100000), clamp01(numAttr(el, 'lum', 0) / 100000));
      default: return null;
    }
  }

  // A colour element (srgbClr, schemeClr, …) with its modifiers, in document order.
  function colourOf(el, ctx) {
    let c = el && baseOf(el, ctx);
    if (!c) return null;
    let alpha = 1;
    for (const m of kids(el)) {
      const v = numAttr(m, 'val', 0) / 100000;
      switch (m.localName) {
        case 'alpha': alpha = v; break;
        case 'alphaMod': alpha *= v; break;
        case 'alphaOff': alpha += v; break;
        case 'lumMod': case 'lumOff': case 'satMod': {
          const hsl = toHsl(c[0], c[1], c[2]);
          if (m.localName === 'lumMod') hsl[2] = clamp01(hsl[2] * v);
          else if (m.localName === 'lumOff') hsl[2] = clamp01(hsl[2] + v);
          else hsl[1] = clamp01(hsl[1] * v);
          c = fromHsl(hsl[0], hsl[1], hsl[2]);
          break;
        }
        case 'tint': c = c.map((x) => x + (255 - x) * (1 - v)); break;
        case 'shade': c = c.map((x) => x * v); break;
        default: break;
      }
    }
    return hex(c[0], c[1], c[2], clamp01(alpha));
  }

  // The colour held by an element: its first child whose name ends in "Clr".
  function colour(el, ctx) {
    if (!el) return null;
    const c = kids(el).find((k) => /Clr$/.test(k.localName));
    return c ? colourOf(c, ctx) : null;
  }

  // A gradient fill as {ang, radial, cx, cy, stops: [{p, c}]}; fewer than two stops is none.
  function gradient(g, ctx) {
    if (!g) return null;
    const list = kids(g, 'gsLst')[0];
    const stops = kids(list, 'gs').map((gs) => ({ p: numAttr(gs, 'pos', 0) / 1000, c: colour(gs, ctx) }))
      .filter((s) => s.c).sort((a, b) => a.p - b.p);
    if (stops.length < 2) return null;
    const lin = kids(g, 'lin')[0];
    const path = kids(g, 'path')[0];
    const out = { ang: lin ? numAttr(lin, 'ang', 0) / 60000 : 90, radial: !!path && !lin, cx: 50, cy: 50, stops };
    const rect = path && kids(path, 'fillToRect')[0];
    if (out.radial && rect) {
      const l = numAttr(rect, 'l', 0), t = numAttr(rect, 't', 0), r = numAttr(rect, 'r', 0), b = numAttr(rect, 'b', 0);
      out.cx = Math.round((l + (100000 - r)) / 2000 * 10) / 10;
      out.cy = Math.round((t + (100000 - b)) / 2000 * 10) / 10;
    }
    return out;
  }

  // Relative luminance of a colour (opacity mixed over white), 0..1.
  function luminance(h) {
    const c = rgb(h);
    const m = /^#[0-9a-f]{6}([0-9a-f]{2})$/i.exec(String(h || ''));
    const a = m ? parseInt(m[1], 16) / 255 : 1;
    const mix = c.map((x) => x * a + 255 * (1 - a));
    return (0.2126 * mix[0] + 0.7152 * mix[1] + 0.0722 * mix[2]) / 255;
  }

  ZQ.dml = { DEFAULT_SCHEME, DEFAULT_MAP, colour, colourOf, gradient, rgb, hex, luminance, schemeHex };
})();
