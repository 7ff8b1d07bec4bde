'use strict';
// LibreOffice Calc reads what we write: values, formulas, merges and number formats survive a round trip
// through it (see peer-libreoffice.js). Skipped, with a note, only where LibreOffice is not installed.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { CASES, roundTrip, sofficePresent } = require('./peer-libreoffice.js');

const present = sofficePresent();
if (!present) console.log('# skipped: soffice (LibreOffice) is not installed, so the round trip through it is not checked');

test('LibreOffice reads back an edited corpus workbook and a new one as we wrote them', { skip: present ? false : 'soffice is not installed', timeout: 600000 }, async () => {
  for (const c of CASES) {
    const r = await roundTrip(c);
    assert.ok(r.edited, r.rel + ': the edited cell is there');
    assert.deepEqual(r.differences, [], r.rel);
  }
});
