'use strict';
// The function table as a whole: every name is there and callable with any kind of argument, the
// help entries name existing functions, and argument counts are checked.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadLibrary, makeBook, evalIn, err } = require('./helper.js');

const Z = loadLibrary();

const NAMES = ('ABS ACOS ADDRESS AGGREGATE AND ARABIC ASIN ATAN ATAN2 AVEDEV AVERAGE AVERAGEA AVERAGEIF AVERAGEIFS BIN2DEC ' +
  'CEILING CEILING.MATH CEILING.PRECISE CHAR CHOOSE CLEAN CODE COLUMN COLUMNS COMBIN CONCAT CONCATENATE CORREL COS COSH ' +
  'COUNT COUNTA COUNTBLANK COUNTIF COUNTIFS DATE DATEDIF DATEVALUE DAY DAYS DAYS360 DEC2BIN DEC2HEX DEGREES DEVSQ DOLLAR ' +
  'EDATE EFFECT EOMONTH ERROR.TYPE EVEN EXACT EXP FACT FALSE FILTER FIND FIXED FLOOR FLOOR.MATH FLOOR.PRECISE FORECAST ' +
  'FORECAST.LINEAR FORMULATEXT FV GCD GEOMEAN HARMEAN HEX2DEC HLOOKUP HOUR HYPERLINK IF IFERROR IFNA IFS INDEX INDIRECT ' +
  'INT INTERCEPT IPMT IRR ISBLANK ISERR ISERROR ISEVEN ISFORMULA ISLOGICAL ISNA ISNONTEXT ISNUMBER ISO.CEILING ISODD ' +
  'ISOWEEKNUM ISREF ISTEXT LARGE LCM LEFT LEN LN LOG LOG10 LOOKUP LOWER MATCH MAX MAXA MAXIFS MEDIAN MID MIN MINA MINIFS ' +
  'MINUTE MOD MODE MODE.SNGL MONTH MROUND N NA NETWORKDAYS NOMINAL NOT NOW NPER NPV NUMBERVALUE ODD OFFSET OR PEARSON ' +
  'PERCENTILE PERCENTILE.EXC PERCENTILE.INC PERMUT PI PMT POWER PPMT PRODUCT PROPER PV QUARTILE QUARTILE.EXC QUARTILE.INC ' +
  'QUOTIENT RADIANS RAND RANDBETWEEN RANK RANK.AVG RANK.EQ RATE REPLACE REPT RIGHT ROMAN ROUND ROUNDDOWN ROUNDUP ROW ROWS ' +
  'SEARCH SECOND SEQUENCE SHEET SHEETS SIGN SIN SINH SLN SLOPE SMALL SORT SORTBY SQRT STDEV STDEV.P STDEV.S STDEVP ' +
  'SUBSTITUTE SUBTOTAL SUM SUMIF SUMIFS SUMPRODUCT SUMSQ SWITCH T TAN TANH TEXT TEXTAFTER TEXTBEFORE TEXTJOIN TIME ' +
  'TIMEVALUE TODAY TRANSPOSE TRIM TRUE TRUNC TYPE UNICHAR UNICODE UNIQUE UPPER VALUE VAR VAR.P VAR.S VARP VLOOKUP WEEKDAY ' +
  'WEEKNUM WORKDAY XLOOKUP XMATCH XOR YEAR YEARFRAC').split(' ');

const LAZY = ['IF', 'IFS', 'IFERROR', 'IFNA', 'ISERROR', 'ISERR', 'ISNA', 'ERROR.TYPE', 'SWITCH', 'CHOOSE', 'XLOOKUP'];

const HELP_GROUPS = {
  Math: 'SUM SUMIF SUMIFS SUMPRODUCT PRODUCT ROUND ROUNDUP ROUNDDOWN MROUND CEILING FLOOR INT TRUNC MOD ABS SQRT POWER EXP ' +
    'LN LOG LOG10 PI RAND RANDBETWEEN SUBTOTAL SEQUENCE',
  Statistics: 'AVERAGE COUNT COUNTA COUNTBLANK MAX MIN MEDIAN MODE STDEV STDEV.S STDEV.P VAR LARGE SMALL RANK PERCENTILE ' +
    'QUARTILE CORREL FORECAST COUNTIF COUNTIFS AVERAGEIF AVERAGEIFS MAXIFS MINIFS',
  Logic: 'IF IFS IFERROR IFNA AND OR NOT XOR SWITCH',
  Text: 'CONCATENATE CONCAT TEXTJOIN LEFT RIGHT MID LEN LOWER UPPER PROPER TRIM SUBSTITUTE REPLACE FIND SEARCH TEXT VALUE ' +
    'REPT EXACT TEXTBEFORE TEXTAFTER',
  'Date & time': 'TODAY NOW DATE TIME YEAR MONTH DAY HOUR MINUTE WEEKDAY WEEKNUM EDATE EOMONTH DATEDIF DAYS NETWORKDAYS ' +
    'WORKDAY DATEVALUE YEARFRAC',
  Lookup: 'CHOOSE VLOOKUP HLOOKUP XLOOKUP LOOKUP INDEX MATCH XMATCH OFFSET INDIRECT ROW COLUMN ROWS COLUMNS TRANSPOSE ' +
    'UNIQUE SORT FILTER HYPERLINK',
  Finance: 'PMT PV FV NPER RATE NPV IRR IPMT PPMT',
  Information: 'ISBLANK ISNUMBER ISTEXT ISERROR ISNA NA',
};

test('the table holds exactly the 223 names, sorted into FUNCTION_NAMES', () => {
  assert.equal(NAMES.length, 223);
  assert.deepEqual(Object.keys(Z.FN).sort(), [...NAMES].sort());
  assert.deepEqual(Z.FUNCTION_NAMES, [...NAMES].sort());
  for (const name of NAMES) {
    assert.equal(typeof Z.FN[name].f, 'function', name);
    assert.equal(Z.FN[name].lazy, LAZY.includes(name), `${name} lazy`);
  }
});

test('help entries name existing functions, in their groups', () => {
  const entries = Object.entries(Z.FN_HELP);
  assert.equal(entries.length, 134);
  for (const [name, [args, desc, group]] of entries) {
    assert.ok(Z.FN[name], `${name} has help but no function`);
    assert.equal(typeof args, 'string');
    assert.ok(desc.length > 5 && !desc.includes('\n'), `${name} description is one line`);
    assert.ok(Z.FN_GROUPS.includes(group) && group !== 'Common', `${name} group ${group}`);
  }
  for (const [group, list] of Object.entries(HELP_GROUPS)) {
    const names = entries.filter(([, e]) => e[2] === group).map(([n]) => n);
    assert.deepEqual(names.sort(), list.split(' ').sort(), group);
  }
  assert.deepEqual(Z.FN_GROUPS, ['Common', 'Math', 'Statistics', 'Logic', 'Text', 'Date & time', 'Lookup', 'Finance', 'Information']);
  assert.deepEqual(Z.FN_COMMON, ['SUM', 'AVERAGE', 'COUNT', 'MAX', 'MIN', 'IF', 'SUMIF', 'COUNTIF', 'VLOOKUP', 'XLOOKUP', 'ROUND',
    'IFERROR', 'TODAY', 'CONCAT', 'TEXT']);
  for (const name of Z.FN_COMMON) assert.ok(Z.FN_HELP[name], `common ${name} has help`);
  const telling = {
    SUM: ['number1, [number2], …', 'Adds the numbers', 'Math'],
    SUMIFS: ['sum_range, criteria_range1, criteria1, …', 'Adds the cells that meet every condition', 'Math'],
    RANK: ['number, ref, [order]', 'Position of a number in a list (0 = largest first)', 'Statistics'],
    PERCENTILE: ['array, k', 'Value at the k-th percentile (k from 0 to 1)', 'Statistics'],
    TODAY: ['', "Today's date", 'Date & time'],
    PMT: ['rate, nper, pv, [fv], [type]', 'Payment for a loan (e.g. monthly EMI: rate/12)', 'Finance'],
    RATE: ['nper, pmt, pv, [fv], [type], [guess]', 'Interest rate per period', 'Finance'],
    NA: ['', 'The #N/A error', 'Information'],
    HYPERLINK: ['link_location, [friendly_name]', 'Text for a link (links open in Excel)', 'Lookup'],
  };
  for (const [name, entry] of Object.entries(telling)) assert.deepEqual(Z.FN_HELP[name], entry, name);
});

// Every function, called directly with every kind of argument and several argument counts, either
// gives a value or throws an error value; only AGGREGATE and INDIRECT may throw UNSUP. A JavaScript
// failure inside a function (which evaluate would hide as #VALUE!) fails here.
test('every function is callable with any kind of argument', () => {
  const book = makeBook({ Sheet1: { A1: 1, A2: 'two', A3: true, B1: 4, B2: err('#N/A'), B3: -2.5 } });
  const ctx = { book, s: 0, r: 9, c: 9 };
  const ref = new Z.Ref(0, 0, 0, 2, 1, book);
  const one = new Z.Ref(0, 0, 1, 0, 1, book);
  const kinds = [3, -1.5, 0, 'text', '', '2', true, null, err('#DIV/0!'), [[1, 'x'], [true, 2]], ref, one];
  const node = (v) => {
    if (v instanceof Z.Ref) return { t: 'ref', ref: { sheet: null, kind: 'range', a: { r: v.r1, c: v.c1 }, b: { r: v.r2, c: v.c2 } } };
    if (Array.isArray(v)) return { t: 'arr', rows: v };
    if (v === null) return { t: 'miss' };
    if (Z.isErr(v)) return { t: 'err', v: v.e };
    return { t: typeof v === 'number' ? 'num' : typeof v === 'string' ? 'str' : 'bool', v };
  };
  let calls = 0;
  for (const name of NAMES) {
    const fn = Z.FN[name];
    for (let n = 0; n <= 4; n++) {
      for (let k = 0; k < kinds.length; k++) {
        const args = Array.from({ length: n }, (_, i) => kinds[(k + i * 5) % kinds.length]);
        try {
          const v = fn.lazy ? fn.f(args.map(node), ctx, args.map(node)) : fn.f(args, ctx, args.map(node));
          assert.notEqual(v, undefined, `${name}(${n} args) gave undefined`);
        } catch (e) {
          if (e === Z.UNSUP && (name === 'AGGREGATE' || name === 'INDIRECT')) continue;
          assert.ok(Z.isErr(e), `${name} with ${JSON.stringify(args)} threw ${e && e.stack ? e.stack : e}`);
        }
        calls++;
      }
    }
  }
  assert.ok(calls > 5000);
});

test('a call with too few or too many arguments is #VALUE!, and an unknown name is UNSUP', () => {
  const book = makeBook({ Sheet1: {} });
  const cases = ['ROUND(1)', 'ABS(1,2)', 'PI(1)', 'IF()', 'IF(1,2,3,4)', 'MID("a",1)', 'VLOOKUP(1,2)', 'TODAY(1)', 'SUMIFS(A1:A2,B1:B2)'];
  for (const f of cases) assert.deepEqual(evalIn(book, f), err('#VALUE!'), f);
  assert.throws(() => evalIn(book, 'NOSUCH(1)'), (e) => e === Z.UNSUP);
  assert.throws(() => evalIn(book, 'AGGREGATE(13,0,1)'), (e) => e === Z.UNSUP, 'AGGREGATE outside its numbers');
  assert.throws(() => evalIn(book, 'INDIRECT("R1C1",FALSE)'), (e) => e === Z.UNSUP, 'INDIRECT in R1C1 mode');
});
