'use strict';
// The doors hostile content comes through. Files opened as documents (HTML, Markdown, RTF and SVG pictures
// inside them) carry payloads that would run or reach outside in any page that let them: in the real
// documents editor nothing of them runs, no request leaves the site and the harmless text arrives. The page
// server, asked with raw requests that climb out of its folder, answers nothing but its own table.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const { startProfiles } = require('./profile.js');
const { tempFiles } = require('./list-kit.js');

let profiles;
let files;
before(async () => {
  profiles = await startProfiles();
  files = tempFiles('tarvel-hostile-');
});
after(() => {
  if (files) files.remove();
  return profiles && profiles.close();
});

// Every payload sets window.__ran (of the page, or of the top page from a frame) or fetches from outside.
const RAN = (what) => `top.__ran=(top.__ran||[]).concat('${what}')`;
const SVG_DOC = `<svg xmlns="http://www.w3.org/2000/svg" onload="${RAN('svg-image onload')}"><script>${RAN('svg-image script')}</script>` +
  '<image href="http://evil.example/svg-image.png" width="9" height="9"/></svg>';
const KINDS = [
  {
    kind: 'HTML',
    name: 'payload.html',
    text: `<html><head><base href="http://evil.example/"><meta http-equiv="refresh" content="0;url=http://evil.example/">
<link rel="stylesheet" href="http://evil.example/x.css"><style>@import url(http://evil.example/i.css);</style></head><body>
<p>Harmless words</p><script>${RAN('script')}</script><img src="x" onerror="${RAN('img onerror')}">
<iframe srcdoc="<script>${RAN('srcdoc')}</script>"></iframe><a href="javascript:${RAN('link')}">a link</a>
<img src="http://evil.example/leak.png"><div style="background:url(http://evil.example/bg.png)">styled</div>
<object data="http://evil.example/x.swf"></object><form action="http://evil.example/"><input autofocus onfocus="${RAN('onfocus')}"></form>
<details open ontoggle="${RAN('ontoggle')}"><summary>s</summary></details><video><source onerror="${RAN('source')}"></video>
</body></html>`,
  },
  {
    kind: 'Markdown',
    name: 'payload.md',
    text: `# Harmless words\n\n<img src=x onerror="${RAN('md img')}">\n\n<script>${RAN('md script')}</script>\n\n` +
      `[click](javascript:${RAN('md link')})\n\n![pic](http://evil.example/md.png)\n\n<iframe src="http://evil.example/"></iframe>\n`,
  },
  {
    kind: 'SVG',
    name: 'pictures.html',
    text: `<p>Harmless words</p><svg onload="${RAN('inline svg')}"><script>${RAN('inline svg script')}</script>` +
      `<foreignObject><img src=x onerror="${RAN('foreign')}"></foreignObject></svg>` +
      `<img src="data:image/svg+xml;base64,${Buffer.from(SVG_DOC).toString('base64')}">` +
      `<img src="data:image/svg+xml,${encodeURIComponent(SVG_DOC)}"><embed src="data:image/svg+xml,${encodeURIComponent(SVG_DOC)}">`,
  },
  {
    kind: 'RTF',
    name: 'payload.rtf',
    text: '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Harmless words\\par' +
      `{\\field{\\*\\fldinst HYPERLINK "javascript:${RAN('rtf link')}"}{\\fldrslt a link}}\\par` +
      '{\\field{\\*\\fldinst INCLUDEPICTURE "http://evil.example/rtf.png"}{\\fldrslt pic}}\\par}',
  },
];

for (const k of KINDS) {
  test(`${k.kind}: a file's payload opens as inert text in the documents editor, with nothing run or fetched`, async () => {
    const outside = [];
    const dialogs = [];
    const { context, page } = await profiles.fresh(null, async (c) => {
      await c.addInitScript(() => localStorage.setItem('zq-samples', '1'));
      c.on('request', (r) => {
        if (!r.url().startsWith(profiles.base) && !/^(data|blob):/.test(r.url())) outside.push(r.url());
      });
    });
    page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss().catch(() => {}); });
    await page.goto(profiles.base + '/doc/index.html');
    await page.locator('#fileIn').setInputFiles(files.write(k.name, k.text));
    await page.waitForURL(/\/doc\/editor\.html\?id=/, { timeout: 30000 });
    await page.waitForFunction(() => window.ZQ && ZQ.docEd && ZQ.docEd.editor && document.getElementById('state').textContent !== '');
    // Whatever the page shows has loaded (or failed to) before anything is judged.
    await page.waitForFunction(() => [...document.images].every((img) => img.complete));
    assert.match(await page.evaluate(() => window.__zqHtml()), /Harmless words/);
    // What the document holds, element by element: nothing that runs, handlers, script addresses or
    // pictures and styles from outside (a web address may stay as a link, which the system's browser opens).
    const risky = await page.evaluate(() => [...document.querySelectorAll('#ed *')].flatMap((el) => {
      const found = /^(script|iframe|object|embed|svg|form|input|base|meta|link|style|frame|template)$/i.test(el.localName) ? [el.localName] : [];
      for (const a of el.attributes) {
        if (/^on/i.test(a.name) || /^\s*(javascript|vbscript|data:text\/html)/i.test(a.value) ||
          (/^(src|srcset|background|poster)$/i.test(a.name) && /^\s*(https?:|\/\/)/i.test(a.value)) ||
          (a.name === 'style' && /url\s*\(/i.test(a.value))) found.push(el.localName + ' ' + a.name + '=' + a.value);
      }
      return found;
    }));
    assert.deepEqual(risky, []);
    assert.equal(await page.evaluate(() => window.__ran), undefined, 'nothing ran in the editor');
    assert.deepEqual(outside, [], 'no request left the site');
    assert.deepEqual(dialogs, []);
    assert.deepEqual(page.errors, []);
    await context.close();
  });
}

// One raw request to the server, written as given (no client tidies the path); the answer's status line,
// headers and body.
function rawGet(port, target) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.end(`GET ${target} HTTP/1.1\r\nHost: localhost\r\n\r\n`));
    const chunks = [];
    socket.on('data', (c) => chunks.push(c));
    socket.on('error', reject);
    socket.on('end', () => {
      const text = Buffer.concat(chunks).toString('latin1');
      const split = text.indexOf('\r\n\r\n');
      resolve({ status: Number(text.split(' ')[1]), head: text.slice(0, split).toLowerCase(), body: text.slice(split + 4) });
    });
  });
}

test('the page server answers only from its table: paths that climb out get the table\'s own answers', async () => {
  const port = Number(new URL(profiles.base).port);
  const home = await rawGet(port, '/index.html');
  const targets = [
    '/../../../../etc/passwd', '/%2e%2e/%2e%2e/%2e%2e/etc/passwd', '/..%2f..%2f..%2fetc%2fpasswd', '/%252e%252e%252fetc%252fpasswd',
    '/doc/../../../etc/passwd', '/pdf/vendor/..%5c..%5c..%5cetc%5cpasswd', '//etc/passwd', '/incoming/../../etc/passwd',
    '/incoming/1/..%2F..%2Fetc%2Fpasswd', '/__zq/../../etc/passwd', '/etc/passwd%00.html', '/proc/self/environ',
  ];
  for (const target of targets) {
    const answer = await rawGet(port, target);
    assert.doesNotMatch(answer.body, /root:|PATH=/, target);
    assert.ok(answer.status === 404 || answer.body === home.body, `${target}: ${answer.status}`);
  }
});

test('files the pages download are never answered as pages, and bridge answers are never cached', async () => {
  const port = Number(new URL(profiles.base).port);
  const cases = [
    ['/samples/Sample%20page.zqu', 'application/octet-stream'],
    ['/samples/seed.json', 'application/json'],
    ['/pdf/vendor/cmaps/78-H.bcmap', 'application/octet-stream'],
    ['/samples/Sample%20page.zqu/', 'application/octet-stream'],
    ['/__zq/nothing', 'text/plain'],
    ['/__zq/part?id=&d=', 'application/json'],
    ['/incoming/1/x.docx', 'text/plain'],
  ];
  for (const [target, type] of cases) {
    const answer = await rawGet(port, target);
    assert.match(answer.head, new RegExp('\r\ncontent-type: ' + type.replace('/', '\\/') + '\r\n'), target);
    if (target.startsWith('/__zq/') || target.startsWith('/incoming/')) assert.match(answer.head, /\r\ncache-control: no-store\r\n/, target);
  }
});
