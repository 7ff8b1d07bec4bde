'use strict';
// Workbooks made here, in every kind the model holds (values, formats, layout, rules, charts, sheets,
// names, both date systems, arrays, and a sheet as CSV), read by LibreOffice Calc as we wrote them, and
// LibreOffice's own files of them read by us as the same workbooks (see peer-made.js). All files go
// through LibreOffice in a few batched calls. Skipped, with a note, only where LibreOffice is not installed.
const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const { CASES, run, sofficePresent } = require('./peer-made.js');

const present = sofficePresent();
if (!present) console.log('# skipped: soffice (LibreOffice) is not installed, so workbooks made here are not checked against it');
const skip = present ? false : 'soffice is not installed';

let outcome = null;
before(async () => {
  if (present) outcome = await run();
}, { timeout: 600000 });

for (const name of [...Object.keys(CASES), 'csv']) {
  test('LibreOffice reads the ' + name + ' workbook as we wrote it, and we read its file back the same', { skip }, () => {
    const r = outcome.result[name];
    assert.deepEqual(r.read, [], name + ': what LibreOffice read');
    assert.deepEqual(r.written, [], name + ': LibreOffice’s file read by us');
  });
}
