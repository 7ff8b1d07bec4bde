'use strict';
// Text files opened as documents: the encodings, and what each kind of file becomes.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load-scripts.js');
require('./html-dom.js').install();

const ZQ = loadScripts('js/textimport.js').ZQ;
const K = ZQ.textKinds;
const file = (name, content) => {
  const bytes = typeof content === 'string' ? new TextEncoder().encode(content) : Uint8Array.from(content);
  return { name, size: bytes.length, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) };
};
const open = async (name, content) => (await ZQ.textToHtml(file(name, content))).html;
const MONO = `<span style="font-family:'Courier New',monospace">`;

test('the text kinds', () => {
  assert.deepEqual([...ZQ.TEXT_EXT].sort(), ['cfg', 'conf', 'htm', 'html', 'ini', 'json', 'log', 'markdown', 'md', 'rtf', 'text', 'txt', 'xml', 'yaml', 'yml']);
  const cases = [['notes.TXT', true], ['a.b.Markdown', true], ['report.docx', false], ['txt', false], ['', false], ['dir.md/file', false]];
  for (const [name, want] of cases) assert.equal(ZQ.isTextFile(name), want, name);
});

test('bytes become text: byte-order marks, UTF-16, and Windows-1252 for what isn’t UTF-8', async () => {
  const cases = [
    ['UTF-8 with a byte-order mark', [0xef, 0xbb, 0xbf, 0x41, 0xc3, 0xa9], 'Aé'],
    ['UTF-16 little-endian', [0xff, 0xfe, 0x41, 0x00, 0xac, 0x20], 'A€'],
    ['UTF-16 big-endian', [0xfe, 0xff, 0x00, 0x41, 0x20, 0xac], 'A€'],
    ['Windows-1252 quotes', [0x93, 0x68, 0x69, 0x94, 0x80], '“hi”€'],
    ['unassigned positions stay control characters', [0x41, 0x81, 0x8d], 'A\u0081\u008d'],
  ];
  for (const [name, bytes, want] of cases) assert.equal(K.decodeText(Uint8Array.from(bytes)), want, name);
  // Long files are decoded in slices without losing a byte.
  const long = new Uint8Array(20000).fill(0x93);
  assert.equal(K.decodeText(long), '“'.repeat(20000));
});

test('plain text and code, line for line', async () => {
  const cases = [
    ['three lines and two trailing empty ones', 'notes.txt', 'a\r\nb\rc\n\n\n', '<p>a</p><p>b</p><p>c</p>'],
    ['blank lines, tabs, escaping', 'a.text', 'x\t<y> & "z"\n   \nq', '<p>x\u2003&lt;y&gt; &amp; &quot;z&quot;</p><p><br></p><p>q</p>'],
    ['an empty file', 'e.txt', '', '<p><br></p>'],
    ['code keeps indentation and columns', 'a.ini', '[s]\n\tkey  =  1\n\n', `<p style="margin:0">${MONO}[s]</span></p><p style="margin:0">${MONO}\u00a0\u00a0\u00a0\u00a0key \u00a0= \u00a01</span></p>`],
    ['JSON is tidied', 'd.json', '{"a":[1,2]}', ['{', '\u00a0\u00a0"a": [', '\u00a0\u00a0\u00a0\u00a01,', '\u00a0\u00a0\u00a0\u00a02', '\u00a0\u00a0]', '}']
      .map((l) => `<p style="margin:0">${MONO}${l.replace(/"/g, '&quot;')}</span></p>`).join('')],
    ['JSON that doesn’t parse is kept', 'd.json', '{"a":', `<p style="margin:0">${MONO}{&quot;a&quot;:</span></p>`],
    ['an RTF file under another name', 'letter.txt', '  {\\rtf1 Hi}', '<p>Hi</p>'],
  ];
  for (const [name, fileName, text, want] of cases) assert.equal(await open(fileName, text), want, name);
});

test('Markdown', async () => {
  const cases = [
    ['a heading', '# Title #', '<h1>Title</h1>'],
    ['a task item', '- [x] done\n- [ ] todo', '<ul><li>☑ done</li><li>☐ todo</li></ul>'],
    ['bold and italic', '**bold** and *it* and _it2_ and snake_case_name', '<p><b>bold</b> and <i>it</i> and <i>it2</i> and snake_case_name</p>'],
    ['a javascript link is text', '[click](javascript:alert(1)) [web](https://x.org "t") [mail](MAILTO:a@b.c)',
      '<p>click) <a href="https://x.org">web</a> <a href="MAILTO:a@b.c">mail</a></p>'],
    ['a picture is its text, never fetched', '![a cat](https://x.org/cat.png)', '<p>a cat</p>'],
    ['code spans are not formatted', 'use `**not bold** <x>`', `<p>use ${MONO}**not bold** &lt;x&gt;</span></p>`],
    ['strike-through', '~~gone~~', '<p><s>gone</s></p>'],
    ['lines join into a paragraph', 'one\n  two\n\nthree', '<p>one two</p><p>three</p>'],
    ['numbers then bullets make two lists', '1. a\n2) b\n* c', '<ol><li>a</li><li>b</li></ol><ul><li>c</li></ul>'],
    ['an indented line continues the item', '- a\n  more', '<ul><li>a more</li></ul>'],
    ['a quote and a rule', '> said\n***', '<blockquote><p>said</p></blockquote><p><br></p>'],
    ['a fenced block, closed and unclosed', '```js\nlet a  = 1;\n```\ntext\n~~~\nopen', `<p style="margin:0">${MONO}let a \u00a0= 1;</span></p><p>text</p><p style="margin:0">${MONO}open</span></p>`],
    ['nothing at all', '\n\n', '<p><br></p>'],
  ];
  for (const [name, text, want] of cases) assert.equal(await open('a.md', text), want, name);
});

test('RTF', async () => {
  const cases = [
    ['a Unicode character and its fallback', '{\\rtf1 \\u8364?5}', '<p>€5</p>'],
    ['\\uc2 skips two fallback characters, an escape counting as one', "{\\rtf1\\uc2 \\u8364\\'80xy}", '<p>€y</p>'],
    ['bold ends with its group', '{\\rtf1 {\\b bold} plain}', '<p><b>bold</b> plain</p>'],
    ['flags nest innermost s, u, i, b', '{\\rtf1 \\b\\i\\ul\\strike x\\plain y}', '<p><b><i><u><s>x</s></u></i></b>y</p>'],
    ['\\b0 and \\ulnone', '{\\rtf1 \\b a\\b0 b\\ul c\\ulnone d}', '<p><b>a</b>b<u>c</u>d</p>'],
    ['skipped destinations', '{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator Me;}{\\info{\\title T}}Body}', '<p>Body</p>'],
    ['paragraphs, lines, tabs, cells and rows', '{\\rtf1 a\\line b\\tab c\\par d\\cell e\\row\\par\\par}', '<p>a<br>b\u2003c</p><p>d\u2003e</p>'],
    ['special characters and escapes', "{\\rtf1 \\'93q\\'94 \\emdash\\bullet \\{x\\} \\\\ a\\~b\\_c}", '<p>“q” —•{x} \\ a\u00a0b\u2011c</p>'],
    ['a backslash before a line end', '{\\rtf1 one\\\ntwo}', '<p>one</p><p>two</p>'],
    ['binary data is skipped', '{\\rtf1 a\\bin4 {}\\b}', '<p>a</p>'],
    ['unbalanced braces: one too many closing, one left open', '{\\rtf1 a}}} b {\\b c', '<p>a b <b>c</b></p>'],
    ['escaping of text', '{\\rtf1 <a & b>}', '<p>&lt;a &amp; b&gt;</p>'],
    ['no text at all', '{\\rtf1 {\\*\\x}}', '<p><br></p>'],
  ];
  for (const [name, text, want] of cases) assert.equal(await open('a.rtf', text), want, name);
});

test('HTML keeps its text and formatting, nothing that runs or fetches', async () => {
  const page = '<html><head><title>T</title><style>p{color:red}</style><script>boom()</script><link rel="stylesheet" href="https://x.org/s.css"></head>' +
    '<body onload="boom()"><p class="c" id="i" style="color:#f00" onclick="boom()">Hi <a href="https://x.org" ping="https://t.org">web</a> ' +
    '<a href="javascript:boom()">js</a> <a href="data:image/svg+xml,<svg onload=boom()>">svg</a></p><img src="https://x.org/p.png" alt="Logo"><img src="data:image/png;base64,AAAA" onerror="boom()" srcset="https://x.org/2x.png 2x">' +
    '<iframe src="https://x.org"></iframe><object data="x.swf"></object><embed src="x"><form action="https://x.org"><input name="q"></form>' +
    '<div style="background:url(https://x.org/bg.png);font-weight:bold">bold</div><table background="https://x.org/t.png"><tr><td>c</td></tr></table></body></html>';
  const html = await open('page.html', page);
  assert.equal(html, '<p style="color:#f00">Hi <a href="https://x.org">web</a> <a>js</a> <a>svg</a></p><a href="https://x.org/p.png">Logo</a><img src="data:image/png;base64,AAAA">' +
    '<div style="font-weight:bold">bold</div><table><tbody><tr><td>c</td></tr></tbody></table>'.replace('<tbody>', '').replace('</tbody>', ''));
  assert.doesNotMatch(html, /on\w+=|script|iframe|object|embed|https:\/\/t\.org|bg\.png|2x\.png|s\.css|javascript/i);
  // A page without a body's content gives its text.
  assert.equal(await open('e.htm', '<html><body>   </body></html>'), '<p><br></p>');
});

test('a file too large to open is refused with a plain sentence', async () => {
  const big = { name: 'huge.txt', size: 50 * 1024 * 1024, arrayBuffer: async () => assert.fail('a refused file is not read') };
  await assert.rejects(ZQ.textToHtml(big), /^Error: This file is too large to open as a document: it is 50\.0 MB, and text files of up to 16 MB can be opened$/);
  // Just under the limit opens, line for line.
  const text = 'x'.repeat(99) + '\n';
  const html = await open('ok.log', text.repeat(Math.floor(K.MAX_BYTES / 100) - 1));
  assert.equal(html.split('<p ').length - 1, Math.floor(K.MAX_BYTES / 100) - 1);
});
