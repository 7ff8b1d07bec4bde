'use strict';
// What the editors' list page tests share: a fresh profile whose samples are already in and whose editor
// page is stood in for by a page that only shows its address, notices kept across page moves, files
// handed over as the shell hands them, and reading what the list shows.
//   const { fresh, editorOpened, backToList, offer } = listKit(() => profiles, 'doc', () => window.ZQ && ZQ.docList);
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const STAND_IN = '<!doctype html><meta charset="utf-8"><title>editor</title><p id="at"></p>' +
  '<script>document.getElementById("at").textContent = location.search;</script>';

// Notices shown in this tab, kept in its session: a page that moves on right after one takes it along.
function keepNotices() {
  new MutationObserver(() => {
    const el = document.getElementById('zqToast');
    const seen = JSON.parse(sessionStorage.getItem('seenToasts') || '[]');
    if (el && el.textContent && seen[seen.length - 1] !== el.textContent) {
      sessionStorage.setItem('seenToasts', JSON.stringify(seen.concat(el.textContent)));
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const noticesSeen = (page) => page.evaluate(() => JSON.parse(sessionStorage.getItem('seenToasts') || '[]'));
const rows = (page) => page.locator('#list .row .name').allTextContents();
const exactly = (text) => new RegExp('^' + text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$');
const row = (page, name) => page.locator('#list .row').filter({ has: page.locator('.name', { hasText: exactly(name) }) });

async function toastSays(page, text) {
  await page.waitForFunction((t) => {
    const el = document.getElementById('zqToast');
    return el && el.textContent === t;
  }, text, { timeout: 15000 }).catch(() => {});
  return page.locator('#zqToast').textContent();
}

// The message of the alert now open; it is closed with OK.
async function alertText(page) {
  await page.locator('.sheet .msg').waitFor({ timeout: 15000 });
  const text = await page.locator('.sheet .msg').textContent();
  await page.locator('.sheet button', { hasText: 'OK' }).click();
  return text;
}

// A folder for the files a test chooses, removed with remove().
function tempFiles(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  return {
    dir,
    write(name, content) {
      const p = path.join(dir, name);
      fs.writeFileSync(p, content);
      return p;
    },
    copy(source, name) {
      const p = path.join(dir, name);
      fs.copyFileSync(source, p);
      return p;
    },
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

// `profilesOf` gives the test file's profiles (made before its tests run); `app` is the editor's folder;
// `ready` a page function telling that its list page has started.
function listKit(profilesOf, app, ready) {
  const listAddress = '/' + app + '/index.html';
  const editorPage = new RegExp('/' + app + '/editor\\.html\\?');
  return {
    fresh(sitePath, setup) {
      return profilesOf().fresh(sitePath, async (context) => {
        await context.addInitScript(() => localStorage.setItem('zq-samples', '1'));
        await context.addInitScript(keepNotices);
        await context.route(new RegExp('/' + app + '/editor\\.html'), (route) => route.fulfill({ contentType: 'text/html', body: STAND_IN }));
        if (setup) await setup(context);
      });
    },
    // The address the editor was opened with: {id, find}.
    async editorOpened(page) {
      await page.waitForURL(editorPage, { timeout: 20000 });
      const u = new URL(page.url());
      return { id: u.searchParams.get('id'), find: u.searchParams.get('find') };
    },
    async backToList(page) {
      await page.goto(profilesOf().base + listAddress);
      await page.waitForFunction(ready);
      await page.locator('#list .row, #empty h3').first().waitFor();
    },
    // Files waiting as the shell leaves them in the session, then the page that takes them.
    async offer(page, list, target) {
      const { base } = profilesOf();
      await page.goto(base + '/js/store.js');
      await page.evaluate((text) => sessionStorage.setItem('zq-office-incoming', text), JSON.stringify(list));
      await page.goto(base + target);
    },
  };
}

module.exports = { STAND_IN, listKit, tempFiles, noticesSeen, rows, row, exactly, toastSays, alertText };
