'use strict';
// LibreOffice, headless and used only as a black box, for the tests that compare files with it:
//   SOFFICE          the command (the environment's SOFFICE, else "soffice")
//   sofficePresent() whether it answers
const { execFileSync } = require('node:child_process');

const SOFFICE = process.env.SOFFICE || 'soffice';

function sofficePresent() {
  try {
    execFileSync(SOFFICE, ['--version'], { stdio: 'ignore', timeout: 60000 });
    return true;
  } catch (e) {
    return false;
  }
}

module.exports = { SOFFICE, sofficePresent };
