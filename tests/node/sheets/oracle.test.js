'use strict';
// Compares our results with the values LibreOffice Calc computed for the same formulas
// (tests/oracle/expected.json, made by tests/oracle/regenerate.js). Every disagreement must be listed
// in tests/oracle/known-differences.json with its reason and our own result.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { loadScripts } = require('../load-scripts.js');
const { loadCases } = require('../../oracle/cases.js');
const { makeDirect } = require('../../oracle/direct.js');

const ORACLE = path.join(__dirname, '../../oracle');
const readJson = (f) => JSON.parse(fs.readFileSync(path.join(ORACLE, f), 'utf8'));

loadScripts('sheets/js/core.js', 'sheets/js/numfmt.js', 'sheets/js/input.js');
const ZQX = globalThis.ZQX;
ZQX.setDateOrder(true); // the reference runs in the en-US locale, which reads dates month first

// Cases that need the formula evaluator go through tests/oracle/eval-adapter.js, written alongside
// the evaluator: {scripts: [page scripts to load], evaluate(case, ZQX) → value}. Until it exists
// those cases are counted as skipped.
function evalAdapter() {
  const file = path.join(ORACLE, 'eval-adapter.js');
  if (!fs.existsSync(file)) return null;
  const adapter = require(file);
  loadScripts(...(adapter.scripts || []));
  return adapter;
}

// An error the reference reports with its own code ("Err:502") has no counterpart name; any error agrees.
function agrees(ours, exp) {
  switch (exp.t) {
    case 'n':
      return typeof ours === 'number' &&
        (ours === exp.v || Math.abs(ours - exp.v) <= 1e-13 * Math.max(Math.abs(ours), Math.abs(exp.v)));
    case 's': return ours === exp.v;
    case 'b': return ours === exp.v;
    case 'e': return !!ours && typeof ours === 'object' && (/^Err:/.test(exp.v) || ours.e === exp.v);
  }
  return false;
}

const show = (v) => JSON.stringify(v);

test('oracle: our results agree with the reference spreadsheet or differ for a listed reason', () => {
  const cases = loadCases();
  const expected = readJson('expected.json').results;
  const known = readJson('known-differences.json');
  const direct = makeDirect(ZQX);
  const adapter = evalAdapter();

  let agree = 0;
  let knownCount = 0;
  let skipped = 0;
  const faults = [];
  const seen = new Set();
  for (const c of cases) {
    if (seen.has(c.key)) continue;
    seen.add(c.key);
    const exp = expected[c.key];
    if (!exp) {
      faults.push(`${c.file}: ${c.key} has no expected value (run tests/oracle/regenerate.js)`);
      continue;
    }
    if (c.via === 'eval' && !adapter) {
      skipped++;
      continue;
    }
    const ours = c.via === 'eval' ? adapter.evaluate(c, ZQX) : direct(c.fn, c.args);
    const k = known[c.key];
    if (agrees(ours, exp)) {
      agree++;
      if (k) faults.push(`${c.key}: listed as a known difference but now agrees (${show(ours)})`);
    } else if (!k) {
      faults.push(`${c.file}: ${c.key}: ours ${show(ours)}, reference ${show(exp.v)}`);
    } else if (show(k.ours) !== show(ours)) {
      faults.push(`${c.key}: known difference changed: ours now ${show(ours)}, listed ${show(k.ours)}`);
    } else {
      knownCount++;
    }
  }
  for (const key of Object.keys(known)) {
    if (!seen.has(key)) faults.push(`known-differences.json lists ${key}, which is no longer a case`);
  }
  const ran = seen.size - skipped;
  console.log(`oracle: ${agree}/${ran} agree, ${knownCount} known differences, ${skipped} evaluator cases skipped`);
  assert.deepStrictEqual(faults, []);
});
