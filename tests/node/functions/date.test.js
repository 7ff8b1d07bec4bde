'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadLibrary, makeBook, evalIn, check, err } = require('./helper.js');

const Z = loadLibrary();
const NUM = err('#NUM!'), VAL = err('#VALUE!');
const serial = (y, m, d) => Z.partsToSerial(y, m, d, false);

// Holidays: Monday 26 January 2026 (twice), Saturday 31 January 2026 and a text.
const book = makeBook({ Sheet1: { H1: serial(2026, 1, 26), H2: serial(2026, 1, 26), H3: serial(2026, 1, 31), H4: 'x' } });

test('DATE and TIME build serials', () => {
  check(book, [
    ['DATE(2026,1,31)', serial(2026, 1, 31)], ['DATE(2026,13,1)', serial(2027, 1, 1)], ['DATE(2026,0,1)', serial(2025, 12, 1)],
    ['DATE(2026,2,29)', serial(2026, 3, 1)], ['DATE(2026,1,-1)', serial(2025, 12, 30)], ['DATE(99,1,1)', serial(1999, 1, 1)],
    ['DATE(1899,1,1)', serial(3799, 1, 1)], ['DATE(2026.9,1.9,1.9)', serial(2026, 1, 1)], ['DATE(-1,1,1)', NUM],
    ['DATE(10000,1,1)', NUM], ['DATE(1900,1,-5)', NUM], ['DATE("2026","3","4")', serial(2026, 3, 4)],
    ['TIME(12,0,0)', 0.5], ['TIME(25,0,0)', 1 / 24], ['TIME(48,0,1)', 1 / 86400], ['TIME(0,0,86400)', 0], ['TIME(1,-30,0)', 1 / 48],
    ['TIME(-1,0,0)', NUM], ['TIME(0,0,1.5)', 1.5 / 86400],
  ]);
});

test('date and time parts', () => {
  const t = serial(2026, 3, 15) + (18 * 3600 + 30 * 60 + 15) / 86400;
  check(book, [
    [`YEAR(${t})`, 2026], [`MONTH(${t})`, 3], [`DAY(${t})`, 15], [`HOUR(${t})`, 18], [`MINUTE(${t})`, 30], [`SECOND(${t})`, 15],
    ['YEAR("2026-03-15")', 2026], ['DAY("x")', VAL], ['HOUR(-0.5)', NUM], ['YEAR({46054,46400})', [[2026, 2027]]],
  ]);
});

test('WEEKDAY, WEEKNUM and ISOWEEKNUM', () => {
  const jan1 = serial(2026, 1, 1); // a Thursday
  const sun = serial(2026, 1, 4);
  check(book, [
    [`WEEKDAY(${jan1})`, 5], [`WEEKDAY(${jan1},2)`, 4], [`WEEKDAY(${jan1},3)`, 3], [`WEEKDAY(${sun},11)`, 7], [`WEEKDAY(${sun},12)`, 6],
    [`WEEKDAY(${sun},16)`, 2], [`WEEKDAY(${sun},17)`, 1], [`WEEKDAY(${jan1},4)`, NUM],
    [`WEEKNUM(${jan1})`, 1], [`WEEKNUM(${sun})`, 2], [`WEEKNUM(${sun},2)`, 1], [`WEEKNUM(${serial(2026, 12, 31)})`, 53],
    [`WEEKNUM(${serial(2026, 3, 15)},15)`, 12], [`WEEKNUM(${jan1},3)`, NUM], [`WEEKNUM(${serial(2024, 12, 30)},21)`, 1],
    [`ISOWEEKNUM(${serial(2027, 1, 1)})`, 53], [`ISOWEEKNUM(${serial(2021, 1, 3)})`, 53], [`ISOWEEKNUM(${serial(2026, 1, 5)})`, 2],
  ]);
});

test('month arithmetic keeps to the end of shorter months', () => {
  check(book, [
    [`EDATE(${serial(2026, 1, 31)},1)`, serial(2026, 2, 28)], [`EDATE(${serial(2024, 2, 29)},12)`, serial(2025, 2, 28)],
    [`EDATE(${serial(2026, 3, 31)},-1)`, serial(2026, 2, 28)], [`EDATE(${serial(2026, 1, 15)},1.9)`, serial(2026, 2, 15)],
    [`EDATE(${serial(2026, 1, 31)},-13)`, serial(2024, 12, 31)], ['EDATE(-1,1)', NUM],
    [`EOMONTH(${serial(2026, 1, 15)},1)`, serial(2026, 2, 28)], [`EOMONTH(${serial(2024, 1, 31)},1)`, serial(2024, 2, 29)],
    [`EOMONTH(${serial(2026, 1, 15)},-1)`, serial(2025, 12, 31)], ['EOMONTH(1,-2)', NUM],
  ]);
});

test('day counts: DAYS, DAYS360 and DATEDIF', () => {
  const d = (y, m, dd) => serial(y, m, dd);
  check(book, [
    [`DAYS(${d(2026, 3, 1)},${d(2026, 1, 1)})`, 59], ['DAYS(10.9,1.1)', 9], ['DAYS("x",1)', VAL],
    [`DAYS360(${d(2026, 1, 31)},${d(2026, 3, 31)})`, 60], [`DAYS360(${d(2026, 2, 28)},${d(2026, 3, 31)})`, 30],
    [`DAYS360(${d(2026, 2, 28)},${d(2026, 3, 31)},TRUE)`, 32], [`DAYS360(${d(2026, 1, 15)},${d(2026, 3, 31)})`, 76],
    [`DAYS360(${d(2026, 3, 1)},${d(2026, 1, 1)})`, -60],
    [`DATEDIF(${d(2026, 1, 31)},${d(2026, 3, 1)},"M")`, 1], [`DATEDIF(${d(2026, 1, 31)},${d(2026, 3, 1)},"D")`, 29],
    [`DATEDIF(${d(2020, 5, 15)},${d(2026, 5, 14)},"y")`, 5], [`DATEDIF(${d(2020, 5, 15)},${d(2026, 5, 15)},"Y")`, 6],
    [`DATEDIF(${d(2023, 12, 25)},${d(2026, 2, 5)},"YM")`, 1], [`DATEDIF(${d(2026, 1, 31)},${d(2026, 3, 1)},"MD")`, -2],
    [`DATEDIF(${d(2026, 1, 5)},${d(2026, 2, 3)},"md")`, 29], [`DATEDIF(${d(2023, 12, 25)},${d(2026, 2, 5)},"YD")`, 42],
    [`DATEDIF(${d(2025, 11, 30)},${d(2026, 1, 15)},"YD")`, 46], [`DATEDIF(${d(2026, 2, 3)},${d(2026, 1, 5)},"D")`, NUM],
    [`DATEDIF(${d(2026, 1, 5)},${d(2026, 2, 3)},"X")`, NUM],
  ]);
});

test('working days with holidays, in both directions', () => {
  const jan1 = serial(2026, 1, 1), jan31 = serial(2026, 1, 31);
  check(book, [
    [`NETWORKDAYS(${jan1},${jan31})`, 22], [`NETWORKDAYS(${jan31},${jan1})`, -22], [`NETWORKDAYS(${jan1},${jan31},H1:H4)`, 21],
    [`NETWORKDAYS(${jan31},${jan1},H1:H3)`, -21], [`NETWORKDAYS(${serial(2026, 1, 3)},${serial(2026, 1, 4)})`, 0],
    [`NETWORKDAYS(${jan1},${serial(2026, 12, 31)})`, 261], [`NETWORKDAYS(${serial(2000, 1, 1)},${serial(2030, 12, 31)})`, 8087],
    [`NETWORKDAYS(${jan1},${jan31},"x")`, VAL],
    [`WORKDAY(${jan1},10)`, serial(2026, 1, 15)], [`WORKDAY(${jan1},-10)`, serial(2025, 12, 18)],
    [`WORKDAY(${serial(2026, 1, 3)},0)`, serial(2026, 1, 3)], [`WORKDAY(${serial(2026, 1, 23)},2,H1:H3)`, serial(2026, 1, 28)],
    [`WORKDAY(${serial(2026, 1, 27)},-2,H1:H3)`, serial(2026, 1, 22)], ['WORKDAY(10,-100)', NUM], ['WORKDAY(1,1E+9)', NUM],
  ]);
  // Whole weeks are counted five days at a time: the count agrees with walking day by day.
  for (const [a, b] of [[61, 400], [100, 107], [1, 60], [1, 100], [45000, 45013], [59, 70]]) {
    let n = 0;
    for (let x = a; x <= b; x++) if (![0, 6].includes(Z.serialToParts(x, false).wd)) n++;
    assert.equal(evalIn(book, `NETWORKDAYS(${a},${b})`), n, `NETWORKDAYS(${a},${b})`);
  }
});

test('text to dates and times', () => {
  check(book, [
    ['DATEVALUE("2026-03-15")', serial(2026, 3, 15)], ['DATEVALUE("15/3/2026")', serial(2026, 3, 15)],
    ['DATEVALUE("15-Mar-2026 18:00")', serial(2026, 3, 15)], ['DATEVALUE("12:30")', VAL], ['DATEVALUE(46000)', VAL],
    ['TIMEVALUE("6:30 PM")', 18.5 / 24], ['TIMEVALUE("15/3/2026 6:00")', 0.25], ['TIMEVALUE("2026-03-15")', 0],
    ['TIMEVALUE("x")', VAL],
  ]);
});

test('YEARFRAC by basis', () => {
  const a = serial(2026, 1, 1), b = serial(2026, 7, 1);
  check(book, [
    [`YEARFRAC(${a},${b})`, 0.5], [`YEARFRAC(${b},${a})`, 0.5], [`YEARFRAC(${a},${b},1)`, 181 / 365], [`YEARFRAC(${a},${b},2)`, 181 / 360],
    [`YEARFRAC(${a},${b},3)`, 181 / 365], [`YEARFRAC(${a},${b},4)`, 0.5], [`YEARFRAC(${a},${b},9)`, 181 / 365],
    [`YEARFRAC(${serial(2024, 1, 1)},${serial(2024, 12, 31)},1)`, 365 / 366],
    [`YEARFRAC(${serial(2024, 3, 1)},${serial(2026, 3, 1)},1)`, 730 / ((366 + 365 + 365) / 3)],
    [`YEARFRAC(${serial(2026, 1, 31)},${serial(2026, 3, 31)})`, 60 / 360], [`YEARFRAC(${serial(2026, 1, 31)},${serial(2026, 3, 31)},4)`, 60 / 360],
  ]);
});

test('the 1904 date system', () => {
  const b = makeBook({ Sheet1: {} }, [], { d1904: true });
  check(b, [
    ['DATE(1904,1,1)', 0], ['DATE(2026,1,1)', Z.partsToSerial(2026, 1, 1, true)], ['YEAR(0)', 1904], ['WEEKDAY(0)', 6],
    ['EOMONTH(0,1)', 59], ['DATEVALUE("2026-01-01")', Z.partsToSerial(2026, 1, 1, true)], ['DATE(1903,12,31)', NUM],
  ]);
});

test('TODAY and NOW read the clock in the workbook\'s date system', () => {
  const today = evalIn(book, 'TODAY()');
  assert.ok(today === Z.todaySerial(false) || today === Z.todaySerial(false) - 1, 'today, or just before midnight');
  const now = evalIn(book, 'NOW()');
  assert.ok(now >= today && now < today + 2);
  const b = makeBook({ Sheet1: {} }, [], { d1904: true });
  assert.equal(evalIn(b, 'TODAY()'), Z.todaySerial(true));
});
