/* Text files opened as documents: plain text, code and settings files, logs, JSON, Markdown, HTML and
 * RTF turned into the documents editor's HTML. Nothing in an opened file can run or reach the network:
 * HTML keeps only harmless elements and attributes, and a picture at a web address becomes a link.
 * Adds to ZQ: TEXT_EXT, isTextFile(name), textToHtml(file) → Promise of {html}, and ZQ.textKinds
 * (decodeText and the converters by kind, for tests). Needs the platform's TextDecoder and DOMParser. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});

  const KINDS = {
    rtf: 'rtf', md: 'markdown', markdown: 'markdown', html: 'html', htm: 'html', json: 'json',
    xml: 'code', yaml: 'code', yml: 'code', ini: 'code', cfg: 'code', conf: 'code', log: 'code', txt: 'plain', text: 'plain',
  };
  const TEXT_EXT = Object.freeze(Object.keys(KINDS));
  // The editor keeps a whole document laid out; past this a text file would stall the page.
  const MAX_BYTES = 16 * 1024 * 1024;
  const MONO = "font-family:'Courier New',monospace";
  const EM_SPACE = '\u2003';

  const extOf = (name) => (/\.([^.\\/]+)$/.exec(String(name || '')) || [])[1];
  const isTextFile = (name) => Object.prototype.hasOwnProperty.call(KINDS, String(extOf(name) || '').toLowerCase());
  const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  const lines = (text) => text.split(/\r\n|\r|\n/);

  // ---- bytes to text ----

  const CP1252 = '€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ';

  function decodeText(bytes) {
    const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    if (b[0] === 0xff && b[1] === 0xfe) return new TextDecoder('utf-16le').decode(b.subarray(2));
    if (b[0] === 0xfe && b[1] === 0xff) return new TextDecoder('utf-16be').decode(b.subarray(2));
    try {
      return new TextDecoder('utf-8', { fatal: true, ignoreBOM: false }).decode(b);
    } catch (e) {
      let out = '';
      for (let i = 0; i < b.length; i += 8192) {
        const slice = Array.from(b.subarray(i, i + 8192), (c) => (c >= 0x80 && c <= 0x9f ? CP1252[c - 0x80] : String.fromCharCode(c)));
        out += slice.join('');
      }
      return out;
    }
  }

  // ---- line for line ----

  function dropTrailingEmpty(list, empty) {
    while (list.length > 1 && list[list.length - 1] === empty) list.pop();
    return list.length ? list : [empty];
  }

  function plainToHtml(text) {
    const out = lines(text).map((l) => (/\S/.test(l) ? '<p>' + esc(l).replace(/\t/g, EM_SPACE) + '</p>' : '<p><br></p>'));
    return dropTrailingEmpty(out, '<p><br></p>').join('');
  }

  // Leading spaces and inner runs of spaces become no-break spaces, so indentation and columns survive.
  function codeLine(line) {
    const t = esc(line.replace(/\t/g, '    '))
      .replace(/^ +/, (m) => '\u00a0'.repeat(m.length))
      .replace(/ {2,}/g, (m) => ' ' + '\u00a0'.repeat(m.length - 1));
    return t ? '<p style="margin:0"><span style="' + MONO + '">' + t + '</span></p>' : '<p style="margin:0"><br></p>';
  }

  function codeToHtml(text) {
    return dropTrailingEmpty(lines(text).map(codeLine), '<p style="margin:0"><br></p>').join('');
  }

  function jsonToHtml(text) {
    let tidy = text;
    try {
      tidy = JSON.stringify(JSON.parse(text), null, 2);
    } catch (e) {
      // Not JSON after all: shown as it is.
    }
    return codeToHtml(tidy);
  }

  // ---- HTML ----

  const DROPPED = new Set(['SCRIPT', 'STYLE', 'LINK', 'META', 'IFRAME', 'FRAME', 'FRAMESET', 'OBJECT', 'EMBED', 'NOSCRIPT', 'TEMPLATE',
    'SVG', 'CANVAS', 'FORM', 'INPUT', 'BUTTON', 'SELECT', 'TEXTAREA', 'BASE', 'AUDIO', 'VIDEO', 'SOURCE', 'TRACK', 'APPLET', 'PARAM', 'MATH', 'PORTAL']);
  // Attributes that only describe the content; everything else (event handlers, ids and classes, and
  // the many attributes that fetch something: srcset, background, poster, ping, …) is removed.
  const KEPT_ATTRS = new Set(['style', 'href', 'src', 'alt', 'title', 'colspan', 'rowspan', 'align', 'valign', 'width', 'height', 'face',
    'size', 'color', 'dir', 'lang', 'start', 'type', 'span']);
  const LINK_SCHEME = /^(https?:|mailto:)/i;
  // Style declarations that load something (a background picture, a font, an import) are dropped.
  const FETCHING_STYLE = /url\s*\(|image-set\s*\(|image\s*\(|expression\s*\(|@import|behavior\s*:|-moz-binding/i;

  function cleanStyle(style) {
    return style.split(';').filter((d) => d.trim() && !FETCHING_STYLE.test(d)).join(';').trim();
  }

  function cleanElement(el) {
    const name = el.nodeName.toUpperCase();
    for (const a of Array.from(el.attributes)) {
      const n = a.name.toLowerCase();
      const v = a.value.trim();
      let keep = KEPT_ATTRS.has(n);
      // A link to a data: address would open it in the window (an SVG picture there can run script).
      if (n === 'href') keep = name === 'A' && LINK_SCHEME.test(v);
      if (n === 'src') keep = name === 'IMG' && /^data:image\//i.test(v);
      if (n === 'style') {
        const clean = cleanStyle(a.value);
        if (clean && keep) {
          if (clean !== a.value) el.setAttribute('style', clean);
          continue;
        }
        keep = false;
      }
      if (!keep) el.removeAttribute(a.name);
    }
  }

  // A picture at a web address would be fetched as soon as the document is shown, telling that site
  // the file was opened: it becomes a link to the picture instead.
  function pictureLink(img, src) {
    const doc = img.ownerDocument;
    if (!LINK_SCHEME.test(src)) {
      img.parentNode.removeChild(img);
      return;
    }
    const a = doc.createElement('a');
    a.setAttribute('href', src);
    a.appendChild(doc.createTextNode((img.getAttribute('alt') || '').trim() || 'Picture: ' + src));
    img.parentNode.replaceChild(a, img);
  }

  function cleanTree(node) {
    for (const n of Array.from(node.childNodes)) {
      if (n.nodeType === 8) {
        node.removeChild(n);
        continue;
      }
      if (n.nodeType !== 1) continue;
      const name = n.nodeName.toUpperCase();
      if (DROPPED.has(name) || n.namespaceURI && !/xhtml/.test(n.namespaceURI)) {
        node.removeChild(n);
        continue;
      }
      if (name === 'IMG') {
        const src = (n.getAttribute('src') || '').trim();
        if (!/^data:image\//i.test(src)) {
          pictureLink(n, src);
          continue;
        }
      }
      cleanElement(n);
      cleanTree(n);
    }
  }

  function htmlToHtml(text) {
    const doc = new DOMParser().parseFromString(text, 'text/html');
    const body = doc.body;
    if (body) cleanTree(body);
    const html = body ? body.innerHTML.trim() : '';
    if (html) return html;
    return plainToHtml(doc.documentElement ? doc.documentElement.textContent || '' : '');
  }

  // ---- Markdown ----

  function mdInline(text) {
    const codes = [];
    let s = text.replace(/`([^`]+)`/g, (m, code) => '\u0000' + (codes.push(code) - 1) + '\u0000');
    s = esc(s);
    s = s.replace(/!\[([^\]]*)\]\([^)]*\)/g, '$1');
    s = s.replace(/\[([^\]]+)\]\(\s*([^)\s]+)(?:\s[^)]*)?\)/g, (m, label, href) =>
      (LINK_SCHEME.test(href) ? '<a href="' + href + '">' + label + '</a>' : label));
    s = s.replace(/\*\*(?!\s)(.+?)\*\*/g, '<b>$1</b>').replace(/__(?!\s)(.+?)__/g, '<b>$1</b>');
    s = s.replace(/(^|[^*\w])\*(?![\s*])([^*]+?)\*(?![*\w])/g, '$1<i>$2</i>');
    s = s.replace(/(^|[^_\w])_(?![\s_])([^_]+?)_(?![_\w])/g, '$1<i>$2</i>');
    s = s.replace(/~~(.+?)~~/g, '<s>$1</s>');
    return s.replace(/\u0000(\d+)\u0000/g, (m, i) => '<span style="' + MONO + '">' + esc(codes[Number(i)]) + '</span>');
  }

  function markdownToHtml(text) {
    const out = [];
    let para = null;
    let list = null;
    let fence = null;
    const endPara = () => {
      if (para) out.push('<p>' + mdInline(para.join(' ')) + '</p>');
      para = null;
    };
    const endList = () => {
      if (list) out.push('<' + list.kind + '>' + list.items.map((i) => '<li>' + mdInline(i) + '</li>').join('') + '</' + list.kind + '>');
      list = null;
    };
    const FENCE = /^\s*(```|~~~)/;
    for (const raw of lines(text)) {
      if (fence) {
        if (FENCE.test(raw)) {
          out.push(codeToHtml(fence.join('\n')));
          fence = null;
        } else fence.push(raw);
        continue;
      }
      if (FENCE.test(raw)) {
        endPara();
        endList();
        fence = [];
        continue;
      }
      const line = raw.replace(/\s+$/, '');
      let m;
      if (!line) {
        endPara();
        endList();
      } else if ((m = /^ {0,3}(#{1,6})\s+(.*?)[\s#]*$/.exec(line))) {
        endPara();
        endList();
        out.push('<h' + m[1].length + '>' + mdInline(m[2]) + '</h' + m[1].length + '>');
      } else if (/^ {0,3}([-*_])(?:\s*\1){2,}$/.test(line)) {
        endPara();
        endList();
        out.push('<p><br></p>');
      } else if ((m = /^\s*([-*+]|\d+[.)])\s+(.*)$/.exec(line))) {
        endPara();
        const kind = /\d/.test(m[1]) ? 'ol' : 'ul';
        if (list && list.kind !== kind) endList();
        list = list || { kind, items: [] };
        list.items.push(m[2].replace(/^\[ \]\s+/, '☐ ').replace(/^\[x\]\s+/i, '☑ '));
      } else if ((m = /^\s*> ?(.*)$/.exec(line))) {
        endPara();
        endList();
        out.push('<blockquote><p>' + (mdInline(m[1]) || '<br>') + '</p></blockquote>');
      } else if (list && /^ {2,}\S/.test(line)) {
        list.items[list.items.length - 1] += ' ' + line.trim();
      } else {
        endList();
        para = para || [];
        para.push(line.trim());
      }
    }
    if (fence) out.push(codeToHtml(fence.join('\n')));
    endPara();
    endList();
    return out.join('') || '<p><br></p>';
  }

  // ---- RTF ----

  const RTF_SKIP = new Set(['fonttbl', 'colortbl', 'stylesheet', 'info', 'pict', 'object', 'header', 'footer', 'headerl', 'headerr', 'headerf',
    'footerl', 'footerr', 'footerf', 'footnote', 'themedata', 'colorschememapping', 'latentstyles', 'datastore', 'xmlnstbl', 'listtable',
    'listoverridetable', 'rsidtbl', 'generator', 'mmathPr', 'fldinst', 'pgdsctbl', 'revtbl', 'filetbl', 'shp', 'nonshppict', 'shpinst',
    'blipuid', 'wgrffmtfilter', 'pntext', 'pntxta', 'pntxtb', 'listtext', 'operator', 'author', 'title', 'company', 'comment', 'bkmkstart',
    'bkmkend', 'xe', 'tc', 'atnid', 'annotation']);
  const RTF_CHARS = { emdash: '—', endash: '–', bullet: '•', lquote: '‘', rquote: '’', ldblquote: '“', rdblquote: '”', emspace: '\u2003', enspace: '\u2002', qmspace: '\u2005' };
  const CONTROL = /\\([a-zA-Z]+)(-?\d+)? ?/y;

  function rtfToHtml(text) {
    const paras = [];
    let runs = [];
    let st = { b: false, i: false, u: false, s: false, skip: false, uc: 1 };
    const stack = [];
    let pendingSkip = 0;
    const add = (chars) => {
      if (st.skip) return;
      const last = runs[runs.length - 1];
      if (last && last.b === st.b && last.i === st.i && last.u === st.u && last.s === st.s) last.text += chars;
      else runs.push({ b: st.b, i: st.i, u: st.u, s: st.s, text: chars });
    };
    const endPara = () => {
      if (st.skip) return;
      paras.push(runs);
      runs = [];
    };
    // A character of the document, unless it is the fallback of a \u character being skipped.
    const emit = (ch) => {
      if (pendingSkip > 0) pendingSkip--;
      else add(ch);
    };
    let i = 0;
    while (i < text.length) {
      const c = text[i];
      if (c === '{') {
        stack.push(st);
        st = Object.assign({}, st);
        pendingSkip = 0;
        i++;
      } else if (c === '}') {
        if (stack.length) st = stack.pop();
        pendingSkip = 0;
        i++;
      } else if (c === '\\') {
        const next = text[i + 1];
        if (next === '*') {
          st.skip = true;
          i += 2;
        } else if (next === "'") {
          const code = parseInt(text.substr(i + 2, 2), 16);
          if (Number.isFinite(code)) emit(code >= 0x80 && code <= 0x9f ? CP1252[code - 0x80] : String.fromCharCode(code));
          i += 4;
        } else if (next === '\\' || next === '{' || next === '}') {
          emit(next);
          i += 2;
        } else if (next === '~') {
          emit('\u00a0');
          i += 2;
        } else if (next === '_') {
          emit('\u2011');
          i += 2;
        } else if (next === '\n' || next === '\r') {
          endPara();
          i += 2;
        } else {
          CONTROL.lastIndex = i;
          const m = CONTROL.exec(text);
          if (!m) {
            i += 2;
            continue;
          }
          i = CONTROL.lastIndex;
          const word = m[1];
          const arg = m[2] === undefined ? null : Number(m[2]);
          if (word === 'bin' && arg > 0) {
            i += arg;
            continue;
          }
          if (RTF_SKIP.has(word)) st.skip = true;
          else if (word === 'par' || word === 'sect' || word === 'row') endPara();
          else if (word === 'line') emit('\n');
          else if (word === 'tab' || word === 'cell') emit('\t');
          else if (word === 'b' || word === 'i') st[word] = arg !== 0;
          else if (word === 'strike') st.s = arg !== 0;
          else if (word === 'ul' || word === 'uld' || word === 'uldb' || word === 'ulw') st.u = arg !== 0;
          else if (word === 'ulnone') st.u = false;
          else if (word === 'plain') st.b = st.i = st.u = st.s = false;
          else if (word === 'uc') st.uc = arg === null ? 1 : Math.max(0, arg);
          else if (word === 'u' && arg !== null) {
            if (pendingSkip > 0) pendingSkip = 0;
            add(String.fromCharCode(arg < 0 ? arg + 65536 : arg));
            pendingSkip = st.uc;
          } else if (RTF_CHARS[word]) emit(RTF_CHARS[word]);
        }
      } else if (c === '\n' || c === '\r') i++;
      else {
        emit(c);
        i++;
      }
    }
    if (runs.length) paras.push(runs);
    const html = paras.map((p) => {
      if (!p.some((r) => /\S/.test(r.text))) return '<p><br></p>';
      return '<p>' + p.map((r) => {
        let h = esc(r.text).replace(/\n/g, '<br>').replace(/\t/g, EM_SPACE);
        for (const [flag, t] of [['s', 's'], ['u', 'u'], ['i', 'i'], ['b', 'b']]) if (r[flag]) h = '<' + t + '>' + h + '</' + t + '>';
        return h;
      }).join('') + '</p>';
    });
    return dropTrailingEmpty(html, '<p><br></p>').join('');
  }

  // ---- the file ----

  const CONVERT = { plain: plainToHtml, code: codeToHtml, json: jsonToHtml, html: htmlToHtml, markdown: markdownToHtml, rtf: rtfToHtml };

  async function textToHtml(file) {
    const size = file && typeof file.size === 'number' ? file.size : 0;
    if (size > MAX_BYTES) {
      throw new Error('This file is too large to open as a document: it is ' + (size / 1048576).toFixed(1) + ' MB, and text files of up to ' +
        MAX_BYTES / 1048576 + ' MB can be opened');
    }
    const text = decodeText(new Uint8Array(await file.arrayBuffer()));
    const ext = String(extOf(file.name) || '').toLowerCase();
    const kind = /^\s*\{\\rtf/.test(text.slice(0, 256)) ? 'rtf' : KINDS[ext] || 'plain';
    // Whatever stands before an RTF file's opening brace is not part of the document.
    return { html: CONVERT[kind](kind === 'rtf' ? text.slice(Math.max(0, text.indexOf('{'))) : text) };
  }

  Object.assign(ZQ, { TEXT_EXT, isTextFile, textToHtml });
  ZQ.textKinds = Object.assign({ decodeText, MAX_BYTES }, CONVERT);
})();
