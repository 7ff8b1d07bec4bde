'use strict';
// Seeded mutation of real files for the reader fuzzers: byte flips, cuts, huge numbers, repeated slices and
// lying lengths on any file; entries renamed, dropped or rewritten, XML nested deep and sizes that lie in
// the directory of a zip package; tokens of the file's own kind spliced into text. The same seed always
// gives the same input, so a failure found in CI repeats anywhere.
const JSZip = require('jszip');

function mulberry32(seed) {
  return function next() {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// A seed for input i of one reader, so each input repeats on its own.
function seedOf(base, reader, i) {
  let h = base >>> 0;
  for (const ch of reader + '#' + i) h = Math.imul(h ^ ch.charCodeAt(0), 16777619) >>> 0;
  return h;
}

function random(seed) {
  const next = mulberry32(seed);
  const int = (n) => Math.floor(next() * n);
  return { next, int, pick: (list) => list[int(list.length)], chance: (p) => next() < p };
}

const HUGE_NUMBERS = ['99999999999999999999', '1e308', '-1', '-2147483649', '4294967296', '1048577', '16385', 'NaN',
  '0x7fffffff', '1e-400', '9'.repeat(400), '0', '-0'];
const LYING = [0xffffffff, 0x7fffffff, 0x80000000, 0, 1, 0x10000];
// Growth stays bounded, so what the reader does with the input is what the run measures.
const MAX_GROWTH = 1024 * 1024;

const enc = new TextEncoder();
const concat = (...parts) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
};

// ---- bytes ----

const BYTE_MUTATIONS = {
  flip(r, b) {
    const out = Uint8Array.from(b);
    for (let k = 1 + r.int(8); k > 0 && out.length; k--) out[r.int(out.length)] ^= 1 << r.int(8);
    return out;
  },
  cut(r, b) { return b.slice(0, r.int(b.length + 1)); },
  hugeNumber(r, b) {
    const at = r.int(b.length + 1);
    return concat(b.subarray(0, at), enc.encode(r.pick(HUGE_NUMBERS)), b.subarray(at));
  },
  repeatSlice(r, b) {
    if (!b.length) return b;
    const from = r.int(b.length);
    const len = 1 + r.int(Math.min(256, b.length - from));
    const times = 1 + r.int(Math.floor(MAX_GROWTH / len / 4));
    const repeated = new Uint8Array(len * times);
    for (let k = 0; k < times; k++) repeated.set(b.subarray(from, from + len), k * len);
    return concat(b.subarray(0, from), repeated, b.subarray(from));
  },
  lyingLength(r, b) {
    if (b.length < 4) return b;
    const out = Uint8Array.from(b);
    new DataView(out.buffer).setUint32(r.int(out.length - 3), r.pick(LYING), r.chance(0.5));
    return out;
  },
};

// ---- text ----

function textMutation(tokens) {
  return (r, b) => {
    let text = Buffer.from(b).toString('latin1');
    for (let k = 1 + r.int(4); k > 0; k--) {
      const at = r.int(text.length + 1);
      let token = r.pick(tokens);
      if (r.chance(0.15)) token = token.repeat(1 + r.int(20000));
      text = text.slice(0, at) + token + text.slice(at);
    }
    return Uint8Array.from(Buffer.from(text.slice(0, b.length + MAX_GROWTH), 'latin1'));
  };
}

// ---- zip packages ----

const XML_TAG = /<([A-Za-z_][\w.:-]*)(\s[^<>]*?)?(\/?)>/g;

const XML_MUTATIONS = {
  nestDeep(r, xml) {
    const tags = [...xml.matchAll(XML_TAG)].filter((m) => !m[3] && !m[1].startsWith('?'));
    if (!tags.length) return xml;
    const m = r.pick(tags);
    // Around the web view's own limit of 5000 levels: deep trees it builds, and deeper ones it refuses.
    const depth = r.pick([200, 1000, 2500, 4900, 6000, 40000]);
    const open = m[0];
    const close = '</' + m[1] + '>';
    return xml.slice(0, m.index) + open.repeat(depth) + close.repeat(depth - 1) + xml.slice(m.index + open.length);
  },
  hugeAttribute(r, xml) {
    const numbers = [...xml.matchAll(/="(-?\d+(?:\.\d+)?)"/g)];
    if (!numbers.length) return xml;
    const m = r.pick(numbers);
    return xml.slice(0, m.index) + '="' + r.pick(HUGE_NUMBERS) + '"' + xml.slice(m.index + m[0].length);
  },
  hugeReference(r, xml) {
    const refs = [...xml.matchAll(/\b([A-Z]{1,3})(\d{1,7})\b/g)];
    if (!refs.length) return xml;
    const m = r.pick(refs);
    const big = r.pick(['XFD1048576', 'A1:XFD1048576', 'ZZZZ99999999', 'A0', '$A$1:$XFD$1048576']);
    return xml.slice(0, m.index) + big + xml.slice(m.index + m[0].length);
  },
  dropCloseTag(r, xml) {
    const closes = [...xml.matchAll(/<\/[^>]+>/g)];
    if (!closes.length) return xml;
    const m = r.pick(closes);
    return xml.slice(0, m.index) + xml.slice(m.index + m[0].length);
  },
  longText(r, xml) {
    const at = xml.indexOf('>', r.int(xml.length)) + 1;
    return at ? xml.slice(0, at) + 'x'.repeat(1 + r.int(MAX_GROWTH)) + xml.slice(at) : xml;
  },
  entity(r, xml) {
    const at = xml.indexOf('>', r.int(xml.length)) + 1;
    return at ? xml.slice(0, at) + r.pick(['&#0;', '&#xD800;', '&#99999999;', '&unknown;', '&amp', ']]>', '<![CDATA[']) + xml.slice(at) : xml;
  },
};

const ENTRY_MUTATIONS = {
  async rename(r, zip, names) {
    const name = r.pick(names);
    const to = r.pick([name.toUpperCase(), '../' + name, '/' + name, name + '/', name.replace(/\//g, '\\'), r.pick(names), 'x' + name]);
    const data = await zip.file(name).async('uint8array');
    zip.remove(name);
    zip.file(to, data);
    return 'rename ' + name + ' → ' + to;
  },
  async drop(r, zip, names) {
    const name = r.pick(names);
    zip.remove(name);
    return 'drop ' + name;
  },
  async rewriteXml(r, zip, names) {
    const xmlNames = names.filter((n) => /\.(xml|rels)$/i.test(n));
    if (!xmlNames.length) return 'no xml';
    const name = r.pick(xmlNames);
    const kind = r.pick(Object.keys(XML_MUTATIONS));
    const text = await zip.file(name).async('string');
    zip.file(name, XML_MUTATIONS[kind](r, text));
    return kind + ' in ' + name;
  },
  async flipEntry(r, zip, names) {
    const name = r.pick(names);
    const data = await zip.file(name).async('uint8array');
    zip.file(name, BYTE_MUTATIONS.flip(r, data));
    return 'flip in ' + name;
  },
};

// Central-directory and local-header sizes that lie about what follows.
function lieAboutSizes(r, bytes) {
  const out = Uint8Array.from(bytes);
  const view = new DataView(out.buffer);
  const headers = [];
  for (let i = 0; i + 30 < out.length; i++) {
    const sig = view.getUint32(i, true);
    if (sig === 0x02014b50) headers.push([i, r.pick([20, 24])]);
    else if (sig === 0x04034b50) headers.push([i, r.pick([18, 22])]);
  }
  if (!headers.length) return out;
  const [at, field] = r.pick(headers);
  view.setUint32(at + field, r.pick(LYING), true);
  return out;
}

async function mutateZip(r, bytes) {
  let zip;
  try {
    zip = await JSZip.loadAsync(bytes);
  } catch {
    return { bytes: BYTE_MUTATIONS.flip(r, bytes), steps: ['not a zip: flip'] };
  }
  const steps = [];
  for (let k = 1 + r.int(3); k > 0; k--) {
    const names = Object.keys(zip.files).filter((n) => !zip.files[n].dir);
    if (!names.length) break;
    const kind = r.pick(Object.keys(ENTRY_MUTATIONS));
    steps.push(await ENTRY_MUTATIONS[kind](r, zip, names));
  }
  let out = await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 1 } });
  if (r.chance(0.2)) {
    out = lieAboutSizes(r, out);
    steps.push('lying sizes');
  }
  return { bytes: out, steps };
}

// One mutated input from a seed file: {bytes, steps}. `kind` is 'zip', 'text' (with `tokens`) or 'bytes'.
async function mutate(seed, bytes, { kind = 'bytes', tokens = [] } = {}) {
  const r = random(seed);
  if (kind === 'zip' && r.chance(0.8)) return mutateZip(r, bytes);
  const table = kind === 'text' && r.chance(0.7) ? { splice: textMutation(tokens) } : BYTE_MUTATIONS;
  let out = bytes;
  const steps = [];
  for (let k = 1 + r.int(3); k > 0; k--) {
    const name = r.pick(Object.keys(table));
    out = table[name](r, out);
    steps.push(name);
  }
  return { bytes: out, steps };
}

module.exports = { mutate, seedOf, random };
