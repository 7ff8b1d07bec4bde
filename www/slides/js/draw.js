// Drawing slides: a slide becomes a tree of absolutely positioned page elements in slide units (SVG shapes,
// styled HTML text, pictures, backgrounds), drawn by the web view and scaled as a whole with one CSS
// transform. Every place that shows a slide (stage, thumbnails, layout previews, print and PDF pages) draws
// it here, with css/slide.css. Nothing is rasterised, so text stays sharp at every zoom and in print.
// Loaded after slides.js, paragraphs.js and shapes.js. Adds to window.ZQSlides:
//   drawers                       element type → draw(el, node, mode); a later script may add its own
//   renderSlide(slide, mode)      the slide's div.slide-static, unscaled ("edit" shows prompts; else "static")
//   scaledSlide(slide, width, mode)  a box `width` wide holding the slide scaled to fit it
//   drawElement(el, mode)         one element's node (div.el)
//   bgOf(slide) → {color, image, grad, tile};  paintBg(node, bg)
//   pictureUrl(key)               a displayable address for a picture of the picture map, or null
//   MISSING_PICTURE               the words a missing picture shows
(function () {
  'use strict';
  var S = window.ZQSlides;
  var MISSING_PICTURE = 'Picture not found';
  var FRAME_NOTE = 'Kept from the file. Edit it in PowerPoint.';
  var PICTURE = /^data:(image\/[a-z0-9.+-]+)((?:;[a-z-]+=[^;,]*)*)(;base64)?,/i;
  var VALIGN = { t: 'flex-start', ctr: 'center', b: 'flex-end' };
  var drawn = 0;  // drawings made, to keep gradient ids apart when one slide shows twice on a page
  var urls = {};

  function num(v) {
    var n = Number(v);
    return isFinite(n) ? n : 0;
  }

  function div(cls) {
    var d = document.createElement('div');
    if (cls) d.className = cls;
    return d;
  }

  function safeId(id) {
    return String(id == null ? '' : id).replace(/[^\w-]/g, '_');
  }

  // ---- pictures ----

  function bytesOf(base64) {
    var bin = atob(base64.replace(/\s+/g, ''));
    var out = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  // Pictures are shown from object addresses made once per picture: a data address written into every
  // thumbnail and page would be copied and parsed again each time.
  function pictureUrl(key) {
    var data = key != null ? S.images[key] : null;
    if (typeof data !== 'string') return null;
    var known = urls[key];
    if (known && known.data === data) return known.url;
    var m = PICTURE.exec(data);
    if (!m) return null;
    var body = data.slice(m[0].length);
    var url;
    try {
      var bytes = m[3] ? bytesOf(body) : new TextEncoder().encode(decodeURIComponent(body));
      url = URL.createObjectURL(new Blob([bytes], { type: m[1].toLowerCase() }));
    } catch (e) {
      return null;  // damaged picture data shows as a missing picture
    }
    if (known) URL.revokeObjectURL(known.url);
    urls[key] = { data: data, url: url };
    return url;
  }

  function cssUrl(url) {
    return 'url("' + url + '")';
  }

  // ---- backgrounds ----

  function ownBg(slide) {
    return slide.bg != null || slide.bgImage != null || slide.bgGrad != null;
  }

  function layoutOf(slide) {
    var deck = S.deck;
    return slide.layout && deck && deck.layouts ? deck.layouts[slide.layout] || null : null;
  }

  function bgOf(slide) {
    var theme = (S.deck && S.deck.theme) || {};
    var layout = layoutOf(slide);
    if (ownBg(slide)) {
      return {
        color: S.col(slide.bg) || (layout && S.col(layout.bg)) || theme.bg || null,
        image: slide.bgImage || null, grad: slide.bgGrad || null, tile: !!slide.bgTile,
      };
    }
    if (layout) {
      return { color: S.col(layout.bg) || theme.bg || null, image: layout.bgImage || null, grad: layout.bgGrad || null, tile: !!layout.bgTile };
    }
    return { color: theme.bg || null, image: null, grad: null, tile: false };
  }

  function cssGradient(grad) {
    var stops = (Array.isArray(grad.stops) ? grad.stops : []).map(function (s) {
      var c = S.safeColour(S.col(s && s.c));
      return c ? c + ' ' + Math.min(100, Math.max(0, num(s.p))) + '%' : null;
    }).filter(Boolean);
    if (!stops.length) return '';
    if (stops.length === 1) stops.push(stops[0]);
    if (grad.radial) return 'radial-gradient(circle farthest-corner at ' + num(grad.cx) + '% ' + num(grad.cy) + '%, ' + stops.join(', ') + ')';
    return 'linear-gradient(' + ((num(grad.ang) + 90) % 360) + 'deg, ' + stops.join(', ') + ')';
  }

  function paintBg(node, bg) {
    var colour = S.safeColour(bg.color);
    var url = bg.image ? pictureUrl(bg.image) : null;
    var st = node.style;
    st.backgroundColor = colour || '#FFFFFF';
    if (url) {
      st.backgroundImage = cssUrl(url);
      st.backgroundRepeat = bg.tile ? 'repeat' : 'no-repeat';
      st.backgroundSize = bg.tile ? 'auto' : '100% 100%';
      st.backgroundPosition = bg.tile ? '0 0' : 'center';
    } else if (bg.grad && typeof bg.grad === 'object') {
      st.backgroundImage = cssGradient(bg.grad);
    }
  }

  // ---- text ----

  function textLayer(el, mode) {
    var t = S.resolveText(el);
    var layer = div('tx');
    layer.style.justifyContent = VALIGN[el.valign] || 'flex-start';
    var content = div('txc');
    var st = content.style;
    st.fontFamily = S.fontStack(t.font);
    st.fontSize = Math.max(num(el.size) || 18, 0.1) + 'px';
    var colour = S.safeColour(t.color);
    if (colour) st.color = colour;
    st.lineHeight = String(num(el.lineH) || 1.2);
    st.fontWeight = el.bold ? '700' : '400';
    st.fontStyle = el.italic ? 'italic' : 'normal';
    st.textDecoration = el.underline ? 'underline' : 'none';
    st.textAlign = S.alignCss(el.align);
    content.appendChild(S.textNode(el.html));
    layer.appendChild(content);
    if (mode === 'edit' && el.hint && S.isEmptyText(content)) {
      layer.classList.add('hinted');
      var hint = div('hint');
      hint.textContent = String(el.hint);
      var first = content.firstElementChild;
      if (first && first.hasAttribute('data-b')) hint.classList.add('bul');
      content.appendChild(hint);
    }
    return layer;
  }

  // ---- element kinds ----

  function drawShape(el, node, mode) {
    node.innerHTML = S.shapeSvg(el, 'gr' + safeId(el.id) + '-' + drawn);
    if (el.html != null && el.kind !== 'line') node.appendChild(textLayer(el, mode));
  }

  function missing(node, words) {
    node.classList.add('missing');
    var label = div('lbl');
    label.textContent = words;
    node.appendChild(label);
  }

  function flipCss(el) {
    return el.flipH || el.flipV ? 'scale(' + (el.flipH ? -1 : 1) + ',' + (el.flipV ? -1 : 1) + ')' : '';
  }

  function drawImage(el, node) {
    var url = pictureUrl(el.src);
    if (!url) return missing(node, MISSING_PICTURE);
    var opacity = el.opacity != null && num(el.opacity) < 1 ? String(Math.max(0, num(el.opacity))) : '';
    var crop = el.crop && typeof el.crop === 'object' ? el.crop : null;
    var l = crop ? num(crop.l) : 0;
    var t = crop ? num(crop.t) : 0;
    var r = crop ? num(crop.r) : 0;
    var b = crop ? num(crop.b) : 0;
    var kw = 1 - l - r;
    var kh = 1 - t - b;
    var layer;
    if (crop && kw > 0.001 && kh > 0.001 && l >= 0 && t >= 0 && r >= 0 && b >= 0) {
      layer = div('pic');
      layer.style.backgroundImage = cssUrl(url);
      layer.style.backgroundRepeat = 'no-repeat';
      layer.style.backgroundSize = (100 / kw) + '% ' + (100 / kh) + '%';
      layer.style.backgroundPosition = (l + r ? l / (l + r) * 100 : 0) + '% ' + (t + b ? t / (t + b) * 100 : 0) + '%';
    } else if (crop && kw > 0.001 && kh > 0.001) {
      node.classList.add('clip');
      layer = div('pic');
      var img = document.createElement('img');
      img.src = url;
      img.alt = '';
      img.draggable = false;
      img.style.cssText = 'position:absolute;width:' + (100 / kw) + '%;height:' + (100 / kh) + '%;left:' + (-l / kw * 100) +
        '%;top:' + (-t / kh * 100) + '%';
      layer.appendChild(img);
    } else {
      layer = document.createElement('img');
      layer.className = 'pic';
      layer.src = url;
      layer.alt = '';
      layer.draggable = false;
    }
    layer.style.transform = flipCss(el);
    if (opacity) layer.style.opacity = opacity;
    node.appendChild(layer);
  }

  function frameTable(preview) {
    var table = document.createElement('table');
    var widths = Array.isArray(preview.colW) ? preview.colW.map(num) : [];
    var total = widths.reduce(function (a, w) { return a + Math.max(w, 0); }, 0);
    if (total > 0) {
      var group = document.createElement('colgroup');
      widths.forEach(function (w) {
        var c = document.createElement('col');
        c.style.width = (Math.max(w, 0) / total * 100) + '%';
        group.appendChild(c);
      });
      table.appendChild(group);
    }
    (Array.isArray(preview.rows) ? preview.rows : []).forEach(function (row, i) {
      var tr = table.insertRow();
      (Array.isArray(row) ? row : []).forEach(function (text) {
        var cell = tr.insertCell();
        cell.textContent = text == null ? '' : String(text);
        if (i === 0) cell.className = 'th';
      });
    });
    return table;
  }

  function placeholderBox(node, label, note) {
    node.classList.add('holder');
    var inner = div('lbl');
    var b = document.createElement('b');
    b.textContent = label;
    inner.appendChild(b);
    if (note) {
      var small = document.createElement('small');
      small.textContent = note;
      inner.appendChild(small);
    }
    node.appendChild(inner);
  }

  function drawFrame(el, node) {
    node.classList.add('frame');
    var preview = el.preview && typeof el.preview === 'object' ? el.preview : {};
    if (Array.isArray(preview.els)) {
      node.classList.add('dgm');
      preview.els.forEach(function (child) {
        var n = drawElement(child, 'static');
        if (n) {
          n.classList.add('decor');
          node.appendChild(n);
        }
      });
    } else if (Array.isArray(preview.rows)) {
      node.appendChild(frameTable(preview));
    } else {
      placeholderBox(node, preview.label ? String(preview.label) : 'Object', FRAME_NOTE);
    }
  }

  function drawGhost(el, node) {
    node.classList.add('decor', 'ghost');
    (Array.isArray(el.preview) ? el.preview : []).forEach(function (child) {
      var n = drawElement(child, 'static');
      if (n) {
        n.classList.add('decor');
        node.appendChild(n);
      }
    });
  }

  // Until charts are drawn from their model, a chart shows as a labelled box.
  function drawChart(el, node) {
    node.classList.add('chart');
    var chart = el.chart && typeof el.chart === 'object' ? el.chart : {};
    var numbers = (Array.isArray(chart.series) ? chart.series : []).some(function (s) {
      return s && Array.isArray(s.vals) && s.vals.some(function (v) { return typeof v === 'number' && isFinite(v); });
    }) || (Array.isArray(chart.values) && chart.values.length > 0);
    placeholderBox(node, chart.title ? String(chart.title) : 'Chart', numbers ? '' : 'No numbers yet');
  }

  var drawers = {
    shape: drawShape,
    image: drawImage,
    frame: drawFrame,
    ghost: drawGhost,
    chart: drawChart,
  };

  // An element of a kind this page does not know is kept in the deck and drawn as nothing.
  function drawElement(el, mode) {
    if (!el || typeof el !== 'object') return null;
    var draw = Object.prototype.hasOwnProperty.call(drawers, el.type) ? drawers[el.type] : null;
    if (!draw) return null;
    var node = div('el');
    node.setAttribute('data-id', String(el.id == null ? '' : el.id));
    var st = node.style;
    if (el.type !== 'ghost') {
      st.left = num(el.x) + 'px';
      st.top = num(el.y) + 'px';
      st.width = Math.max(num(el.w), 0) + 'px';
      st.height = Math.max(num(el.h), 0) + 'px';
      var rot = num(el.rot);
      if (rot) st.transform = 'rotate(' + rot + 'deg)';
    }
    draw(el, node, mode);
    return node;
  }

  function renderSlide(slide, mode) {
    drawn++;
    var deck = S.deck || { w: 960, h: 540 };
    var root = div('slide-static');
    root.style.width = num(deck.w) + 'px';
    root.style.height = num(deck.h) + 'px';
    if (!slide || typeof slide !== 'object') return root;
    paintBg(root, bgOf(slide));
    var layout = layoutOf(slide);
    if (layout && !slide.hideMaster) {
      (Array.isArray(layout.els) ? layout.els : []).forEach(function (el) {
        var n = drawElement(el, 'static');
        if (n) {
          n.classList.add('decor');
          root.appendChild(n);
        }
      });
    }
    (Array.isArray(slide.els) ? slide.els : []).forEach(function (el) {
      var n = drawElement(el, mode);
      if (n) root.appendChild(n);
    });
    return root;
  }

  function scaledSlide(slide, width, mode) {
    var deck = S.deck || { w: 960, h: 540 };
    var scale = width / (num(deck.w) || 960);
    var holder = div('sbox');
    holder.style.width = width + 'px';
    holder.style.height = (num(deck.h) * scale) + 'px';
    var s = renderSlide(slide, mode || 'static');
    s.style.transform = 'scale(' + scale + ')';
    holder.appendChild(s);
    return holder;
  }

  Object.assign(S, {
    MISSING_PICTURE: MISSING_PICTURE,
    drawers: drawers,
    drawElement: drawElement,
    renderSlide: renderSlide,
    scaledSlide: scaledSlide,
    bgOf: bgOf,
    paintBg: paintBg,
    pictureUrl: pictureUrl,
  });
})();
