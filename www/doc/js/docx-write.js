/* Saving a document as a Word file: the HTML parsed in an inert document, the body written by
 * docx-body.js, the pictures placed as inline drawings, and the package assembled with its styles,
 * numbering, settings and properties.
 * Adds to ZQ: htmlToDocx(html, settings, meta) → Promise of a .docx Blob. Adds to ZQ.wmlOut:
 * pictureSize(bytes, type). Needs JSZip, docx-body.js and the platform's DOMParser. */
(function () {
  'use strict';
  const ZQ = (window.ZQ = window.ZQ || {});
  const wout = ZQ.wmlOut;

  const DOCX_MIME = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
  const DEFAULTS = { font: 'Times New Roman', size: 12, line: 1, spaceAfter: 2, mTop: 72, mBottom: 54, mLeft: 54, mRight: 54 };
  const APP = 'RE Zivare';
  const EMU_PER_PT = 12700;
  const DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n';
  const NS_W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
  const NS_R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const NS_WP = 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing';
  const NS_A = 'http://schemas.openxmlformats.org/drawingml/2006/main';
  const NS_PIC = 'http://schemas.openxmlformats.org/drawingml/2006/picture';
  const REL = NS_R + '/';
  const CT = 'application/vnd.openxmlformats-officedocument.';
  const EXT_TYPE = { png: 'image/png', gif: 'image/gif', jpeg: 'image/jpeg', bmp: 'image/bmp' };

  const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

  // ---- pictures ----

  function dataUrlBytes(src) {
    const m = /^data:([^,]*?),(.*)$/s.exec(String(src || '').trim());
    if (!m) return null;
    try {
      if (/;base64$/i.test(m[1])) {
        const bin = atob(m[2].replace(/\s+/g, ''));
        const bytes = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
        return bytes;
      }
      // Percent escapes are bytes; other characters are UTF-8.
      const out = [];
      const text = m[2];
      for (let i = 0; i < text.length; i++) {
        if (text[i] === '%' && /^[0-9a-f]{2}$/i.test(text.substr(i + 1, 2))) {
          out.push(parseInt(text.substr(i + 1, 2), 16));
          i += 2;
        } else out.push(...new TextEncoder().encode(text[i]));
      }
      return new Uint8Array(out);
    } catch (e) {
      return null;
    }
  }

  // The picture's kind from its bytes; kinds Word can't show in a document are left out.
  function kindOf(b) {
    if (b.length > 24 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) return 'png';
    if (b.length > 10 && b[0] === 0x47 && b[1] === 0x49 && b[2] === 0x46) return 'gif';
    if (b.length > 4 && b[0] === 0xff && b[1] === 0xd8) return 'jpeg';
    if (b.length > 26 && b[0] === 0x42 && b[1] === 0x4d) return 'bmp';
    return null;
  }

  // Natural size in pixels from the picture's header, or null.
  function pictureSize(b, kind) {
    const be16 = (i) => (b[i] << 8) | b[i + 1];
    const be32 = (i) => ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];
    const le32 = (i) => (b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24));
    if (kind === 'png') return { w: be32(16), h: be32(20) };
    if (kind === 'gif') return { w: b[6] | (b[7] << 8), h: b[8] | (b[9] << 8) };
    if (kind === 'bmp') return { w: Math.abs(le32(18)), h: Math.abs(le32(22)) };
    if (kind === 'jpeg') {
      let i = 2;
      while (i + 9 < b.length) {
        if (b[i] !== 0xff) return null;
        const marker = b[i + 1];
        if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) return { w: be16(i + 7), h: be16(i + 5) };
        i += 2 + be16(i + 2);
      }
    }
    return null;
  }

  // Pictures in a document are often the same picture many times over (a logo, a repeated chart): each
  // distinct picture is one media part, however often it is shown.
  function pictureWriter(pictures) {
    const bySource = new Map();
    let drawings = 0;
    return function pictureRun(img, textWidth) {
      const src = img.getAttribute('src') || '';
      let pic = bySource.get(src);
      if (pic === undefined) {
        const bytes = dataUrlBytes(src);
        const kind = bytes && kindOf(bytes);
        const n = pictures.length + 1;
        pic = kind ? { name: 'image' + n + '.' + kind, kind, bytes, id: 'rIdImg' + n, natural: pictureSize(bytes, kind) } : null;
        if (pic) pictures.push(pic);
        bySource.set(src, pic);
      }
      if (!pic) return null;
      const n = ++drawings;
      const natural = pic.natural;
      const nat = natural && natural.w > 0 && natural.h > 0 ? natural : { w: 200, h: 80 };
      const st = wout.styleOf(img);
      const given = (prop) => [wout.ptLength(st[prop]), wout.ptLength(img.getAttribute(prop))].find((v) => v !== null && v > 0) || null;
      let w = given('width') || nat.w * 0.75;
      let h = given('height') || w * nat.h / nat.w;
      if (w > textWidth) {
        h = h * textWidth / w;
        w = textWidth;
      }
      const { name, id } = pic;
      const cx = Math.round(w * EMU_PER_PT);
      const cy = Math.round(h * EMU_PER_PT);
      const docPr = 100 + n;
      return '<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="' + cx + '" cy="' + cy + '"/>' +
        '<wp:docPr id="' + docPr + '" name="Picture ' + n + '"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect="1"/></wp:cNvGraphicFramePr>' +
        '<a:graphic><a:graphicData uri="' + NS_PIC + '"><pic:pic><pic:nvPicPr><pic:cNvPr id="' + docPr + '" name="' + name + '"/><pic:cNvPicPr/></pic:nvPicPr>' +
        '<pic:blipFill><a:blip r:embed="' + id + '"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>' +
        '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="' + cx + '" cy="' + cy + '"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>' +
        '</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>';
    };
  }

  // ---- parts ----

  function stylesXml(s) {
    const f = esc(s.font);
    const sz = Math.round(s.size * 2);
    return DECL + '<w:styles xmlns:w="' + NS_W + '"><w:docDefaults><w:rPrDefault><w:rPr>' +
      '<w:rFonts w:ascii="' + f + '" w:hAnsi="' + f + '" w:eastAsia="' + f + '" w:cs="' + f + '"/><w:sz w:val="' + sz + '"/><w:szCs w:val="' + sz + '"/>' +
      '<w:lang w:val="en-IN"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="' + Math.round(s.spaceAfter * 20) + '" w:line="' +
      Math.round((s.line || 1) * 240) + '" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>' +
      '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>' +
      '<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/></w:style>' +
      '<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:semiHidden/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/>' +
      '<w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>' +
      '<w:style w:type="numbering" w:default="1" w:styleId="NoList"><w:name w:val="No List"/><w:semiHidden/></w:style></w:styles>';
  }

  const BULLETS = [
    '<w:lvlText w:val="\uF0B7"/><w:lvlJc w:val="left"/>{ind}<w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol" w:hint="default"/></w:rPr>',
    '<w:lvlText w:val="o"/><w:lvlJc w:val="left"/>{ind}<w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New"/></w:rPr>',
    '<w:lvlText w:val="\uF0A7"/><w:lvlJc w:val="left"/>{ind}<w:rPr><w:rFonts w:ascii="Wingdings" w:hAnsi="Wingdings" w:hint="default"/></w:rPr>',
  ];
  const NUMBER_FORMATS = ['decimal', 'lowerLetter', 'lowerRoman'];

  function numberingXml(numberedLists) {
    const ind = (l) => '<w:pPr><w:ind w:left="' + 360 * (l + 1) + '" w:hanging="360"/></w:pPr>';
    const levels = (body) => Array.from({ length: 9 }, (x, l) => '<w:lvl w:ilvl="' + l + '"><w:start w:val="1"/>' + body(l) + '</w:lvl>').join('');
    const bullets = levels((l) => '<w:numFmt w:val="bullet"/>' + BULLETS[l % 3].replace('{ind}', ind(l)));
    const numbers = levels((l) => '<w:numFmt w:val="' + NUMBER_FORMATS[l % 3] + '"/><w:lvlText w:val="%' + (l + 1) + '."/><w:lvlJc w:val="left"/>' + ind(l));
    const instances = ['<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'];
    for (let i = 0; i < numberedLists; i++) {
      instances.push('<w:num w:numId="' + (i + 2) + '"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>');
    }
    return DECL + '<w:numbering xmlns:w="' + NS_W + '"><w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="hybridMultilevel"/>' + bullets +
      '</w:abstractNum><w:abstractNum w:abstractNumId="1"><w:multiLevelType w:val="hybridMultilevel"/>' + numbers + '</w:abstractNum>' +
      instances.join('') + '</w:numbering>';
  }

  function documentXml(blocks, s) {
    const body = blocks.map((b) => b.xml);
    if (!blocks.length || blocks[blocks.length - 1].kind === 'tbl') body.push('<w:p/>');
    const m = (v) => Math.round(v * 20);
    return DECL + '<w:document xmlns:w="' + NS_W + '" xmlns:r="' + NS_R + '" xmlns:wp="' + NS_WP + '" xmlns:a="' + NS_A + '" xmlns:pic="' + NS_PIC + '"><w:body>' +
      body.join('') + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="' + m(s.mTop) + '" w:right="' + m(s.mRight) + '" w:bottom="' + m(s.mBottom) +
      '" w:left="' + m(s.mLeft) + '" w:header="567" w:footer="567" w:gutter="0"/></w:sectPr></w:body></w:document>';
  }

  function contentTypesXml(pictures) {
    const kinds = Array.from(new Set(pictures.map((p) => p.kind)));
    const over = (part, type) => '<Override PartName="' + part + '" ContentType="' + type + '"/>';
    return DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
      kinds.map((k) => '<Default Extension="' + k + '" ContentType="' + EXT_TYPE[k] + '"/>').join('') +
      over('/word/document.xml', CT + 'wordprocessingml.document.main+xml') + over('/word/styles.xml', CT + 'wordprocessingml.styles+xml') +
      over('/word/numbering.xml', CT + 'wordprocessingml.numbering+xml') + over('/word/settings.xml', CT + 'wordprocessingml.settings+xml') +
      over('/docProps/core.xml', 'application/vnd.openxmlformats-package.core-properties+xml') + over('/docProps/app.xml', CT + 'extended-properties+xml') +
      '</Types>';
  }

  const rels = (list) => DECL + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    list.map(([id, type, target]) => '<Relationship Id="' + id + '" Type="' + type + '" Target="' + target + '"/>').join('') + '</Relationships>';

  function coreXml(title) {
    const now = new Date().toISOString().replace(/\.\d+Z$/, 'Z');
    return DECL + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" ' +
      'xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>' + esc(title) + '</dc:title><dc:creator>' + APP +
      '</dc:creator><dcterms:created xsi:type="dcterms:W3CDTF">' + now + '</dcterms:created><dcterms:modified xsi:type="dcterms:W3CDTF">' + now +
      '</dcterms:modified></cp:coreProperties>';
  }

  // ---- the file ----

  // The HTML is parsed in a document of its own that never runs scripts or loads pictures.
  function parseHtml(html) {
    const doc = new DOMParser().parseFromString('<!DOCTYPE html><html><body>' + String(html || '') + '</body></html>', 'text/html');
    return doc.body;
  }

  function settingsOf(settings) {
    const s = Object.assign({}, DEFAULTS);
    for (const k of Object.keys(DEFAULTS)) {
      const v = settings && settings[k];
      if (k === 'font' ? typeof v === 'string' && v.trim() : typeof v === 'number' && Number.isFinite(v)) s[k] = v;
    }
    return s;
  }

  async function htmlToDocx(html, settings, meta) {
    const s = settingsOf(settings);
    const root = parseHtml(html);
    const pictures = [];
    const body = wout.writeBody(root, s, pictureWriter(pictures));
    const zip = new JSZip();
    zip.file('[Content_Types].xml', contentTypesXml(pictures));
    zip.file('_rels/.rels', rels([['rId1', REL + 'officeDocument', 'word/document.xml'],
      ['rId2', 'http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties', 'docProps/core.xml'],
      ['rId3', REL + 'extended-properties', 'docProps/app.xml']]));
    zip.file('word/_rels/document.xml.rels', rels([['rId1', REL + 'styles', 'styles.xml'], ['rId2', REL + 'numbering', 'numbering.xml'],
      ['rId3', REL + 'settings', 'settings.xml']].concat(pictures.map((p) => [p.id, REL + 'image', 'media/' + p.name]))));
    zip.file('word/document.xml', documentXml(body.blocks, s));
    zip.file('word/styles.xml', stylesXml(s));
    zip.file('word/numbering.xml', numberingXml(body.numberedLists));
    zip.file('word/settings.xml', DECL + '<w:settings xmlns:w="' + NS_W + '"><w:defaultTabStop w:val="720"/><w:compat>' +
      '<w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat></w:settings>');
    zip.file('docProps/core.xml', coreXml((meta && meta.title) || 'Document'));
    zip.file('docProps/app.xml', DECL + '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>' + APP +
      '</Application></Properties>');
    // PNG, JPEG and GIF are compressed already: stored as they are, which saves the time of packing them again.
    for (const p of pictures) zip.file('word/media/' + p.name, p.bytes, { compression: p.kind === 'bmp' ? 'DEFLATE' : 'STORE' });
    return zip.generateAsync({ type: 'blob', mimeType: DOCX_MIME, compression: 'DEFLATE', compressionOptions: { level: 6 } });
  }

  wout.pictureSize = pictureSize;
  ZQ.htmlToDocx = htmlToDocx;
})();
