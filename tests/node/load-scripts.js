'use strict';
// Runs page scripts (classic scripts that extend window.ZQ, ZQX, ZQSlides or ZQU) inside node, in this
// process's own global context, so values they return compare equal to plain test literals.
// Each test file runs in its own process under `node --test`, so the globals never leak between files.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const WWW = path.resolve(__dirname, '../../www');

function loadScripts(...relativePaths) {
  globalThis.window = globalThis;
  globalThis.self = globalThis;
  for (const rel of relativePaths) {
    const file = path.join(WWW, rel);
    vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
  }
  return globalThis;
}

module.exports = { loadScripts, WWW };
