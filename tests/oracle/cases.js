'use strict';
// Reads the oracle case tables (tests/oracle/cases/*.json) and gives every case its formula text and
// the key under which its expected value is stored. Shared by regenerate.js and the node test.
const fs = require('node:fs');
const path = require('node:path');

const CASES_DIR = path.join(__dirname, 'cases');

function literal(a) {
  if (typeof a === 'string') return '"' + a.replace(/"/g, '""') + '"';
  if (typeof a === 'boolean') return a ? 'TRUE' : 'FALSE';
  if (typeof a === 'number' && isFinite(a)) return String(a).replace('e', 'E');
  throw new Error('oracle: unsupported argument ' + JSON.stringify(a));
}

// A direct case {fn, args} reads as the formula =FN(arg1,arg2,…).
function formulaOf(c) {
  if (c.formula) return c.formula;
  return '=' + c.fn + '(' + c.args.map(literal).join(',') + ')';
}

// Cases with input cells are told apart by their cells as well as by their formula.
function caseKey(c) {
  const f = formulaOf(c);
  if (!c.cells) return f;
  const keys = Object.keys(c.cells).sort();
  return f + ' | ' + keys.map((k) => k + '=' + JSON.stringify(c.cells[k])).join(' ');
}

function loadCases() {
  const out = [];
  const files = fs.readdirSync(CASES_DIR).filter((f) => f.endsWith('.json')).sort();
  for (const file of files) {
    const table = JSON.parse(fs.readFileSync(path.join(CASES_DIR, file), 'utf8'));
    for (const c of table.cases) {
      const via = c.via || (c.fn ? 'direct' : 'eval');
      if (via === 'direct' && (!c.fn || !Array.isArray(c.args))) {
        throw new Error(`oracle: ${file}: a direct case needs fn and args: ${JSON.stringify(c)}`);
      }
      if (via === 'eval' && !c.formula) throw new Error(`oracle: ${file}: an eval case needs a formula`);
      out.push({ ...c, file, via, formula: formulaOf(c), key: caseKey(c) });
    }
  }
  return out;
}

module.exports = { loadCases, caseKey, formulaOf, CASES_DIR };
