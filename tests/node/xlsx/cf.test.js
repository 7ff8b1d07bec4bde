'use strict';
// Conditional formatting: which rules hold for a cell, in what order their formats combine, colour
// scales, data bars and icon sets, descriptions, and icons drawn on a canvas.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { Z } = require('./setup.js');

const CF = Z.CF;

// A one-sheet workbook: values typed into column A from row 1 (or into the given addresses), rules set.
function book(values, rules, more) {
  const b = Z.Book.blank();
  b.op(() => {
    values.forEach((v, i) => v !== undefined && b.input(0, i, 0, String(v)));
    for (const [a, v] of Object.entries(more || {})) {
      const p = Z.parseAddr(a);
      b.input(0, p.r, p.c, String(v));
    }
    b.replaceRules(0, rules);
  });
  return b;
}

const look = (b, a) => {
  const p = Z.parseAddr(a);
  return CF.forCell(b, 0, p.r, p.c);
};

test('two highlight rules: the first in priority sets the fill, the other adds bold; stop-if-true ends the walk', () => {
  const first = { sqref: 'A1:A3', type: 'cellIs', op: 'greaterThan', f: ['1'], pri: 1, dxf: { fill: '#FFC7CE' } };
  const second = { sqref: 'A1:A3', type: 'cellIs', op: 'greaterThan', f: ['0'], pri: 2, dxf: { fill: '#C6EFCE', b: true } };
  assert.deepEqual(look(book([5], [second, first]), 'A1'), { fill: '#FFC7CE', b: true });
  assert.deepEqual(look(book([5], [second, Object.assign({}, first, { stop: true })]), 'A1'), { fill: '#FFC7CE' });
  assert.deepEqual(look(book([1], [first, second]), 'A1'), { fill: '#C6EFCE', b: true });
  assert.equal(look(book([1], [first, second]), 'A5'), null);
});

test('a rule formula is written for the top-left cell and moved for the others', () => {
  const values = [50, 150, 150, 90];
  const more = { B1: 100, B2: 200, B3: 100, B4: 80 };
  const abs = book(values, [{ sqref: 'A1:A4', type: 'cellIs', op: 'greaterThan', f: ['$B$1'], dxf: { b: true } }], more);
  assert.deepEqual(['A1', 'A2', 'A3', 'A4'].map((a) => !!look(abs, a)), [false, true, true, false]);
  const rel = book(values, [{ sqref: 'A1:A4', type: 'cellIs', op: 'greaterThan', f: ['B1'], dxf: { b: true } }], more);
  assert.deepEqual(['A1', 'A2', 'A3', 'A4'].map((a) => !!look(rel, a)), [false, false, true, true]);
  const expr = book(values, [{ sqref: 'A2:A4', type: 'expression', f: ['A2>B2'], dxf: { i: true } }], more);
  assert.deepEqual(['A2', 'A3', 'A4'].map((a) => !!look(expr, a)), [false, true, true]);
});

test('cell value comparisons: between either way round, text against text without case, errors never match', () => {
  const cases = [
    [7, { op: 'between', f: ['10', '5'] }, true],
    [11, { op: 'between', f: ['5', '10'] }, false],
    [11, { op: 'notBetween', f: ['5', '10'] }, true],
    [5, { op: 'lessThanOrEqual', f: ['5'] }, true],
    ['Apple', { op: 'equal', f: ['"apple"'] }, true],
    ['b', { op: 'greaterThan', f: ['"A"'] }, true],
    ['=1/0', { op: 'notEqual', f: ['1'] }, false],
    [undefined, { op: 'equal', f: ['0'] }, true],
    [undefined, { op: 'equal', f: ['""'] }, true],
    [3, { op: 'equal', f: ['1/0'] }, false],
  ];
  for (const [v, rule, want] of cases) {
    const b = book([v], [Object.assign({ sqref: 'A1', type: 'cellIs', dxf: { b: true } }, rule)]);
    assert.equal(!!look(b, 'A1'), want, JSON.stringify([v, rule]));
  }
});

test('text, blank, error, duplicate and unique rules', () => {
  const values = ['ABC', 123, 'xyz', '', '=1/0', 'abc', ' '];
  const rule = (type, extra) => Object.assign({ sqref: 'A1:A7', type, dxf: { b: true } }, extra);
  const cases = [
    [rule('containsText', { text: 'ab' }), [true, false, false, false, false, true, false]],
    [rule('containsText', { text: '2' }), [false, true, false, false, false, false, false]],
    [rule('notContainsText', { text: 'ab' }), [false, true, true, true, true, false, true]],
    [rule('beginsWith', { text: 'X' }), [false, false, true, false, false, false, false]],
    [rule('endsWith', { text: '23' }), [false, true, false, false, false, false, false]],
    [rule('containsBlanks'), [false, false, false, true, false, false, true]],
    [rule('notContainsBlanks'), [true, true, true, false, true, true, false]],
    [rule('containsErrors'), [false, false, false, false, true, false, false]],
    [rule('notContainsErrors'), [true, true, true, true, false, true, true]],
    [rule('duplicateValues'), [true, false, false, false, false, true, false]],
    [rule('uniqueValues'), [false, true, true, false, true, false, true]],
  ];
  for (const [r, want] of cases) {
    const b = book(values, [r]);
    assert.deepEqual(want.map((x, i) => !!look(b, 'A' + (i + 1))), want, r.type + ' ' + (r.text || ''));
  }
});

test('top and bottom, by count and by percent', () => {
  const values = Array.from({ length: 25 }, (x, i) => i + 1);
  const marked = (r) => {
    const b = book(values, [Object.assign({ sqref: 'A1:A25', type: 'top10', dxf: { b: true } }, r)]);
    return values.filter((v, i) => look(b, 'A' + (i + 1)));
  };
  assert.deepEqual(marked({ rank: 10, percent: true }), [24, 25]);
  assert.deepEqual(marked({ rank: 10, bottom: true }), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  assert.deepEqual(marked({ rank: 3 }), [23, 24, 25]);
  assert.deepEqual(marked({ rank: 1, percent: true }), [25]);
  assert.deepEqual(marked({ rank: 40 }), values);
});

test('above and below the average, with equal values and standard deviations', () => {
  const values = [1, 2, 3, 4, 5];
  const marked = (r) => {
    const b = book(values, [Object.assign({ sqref: 'A1:A5', type: 'aboveAverage', dxf: { b: true } }, r)]);
    return values.filter((v, i) => look(b, 'A' + (i + 1)));
  };
  assert.deepEqual(marked({}), [4, 5]);
  assert.deepEqual(marked({ equal: true }), [3, 4, 5]);
  assert.deepEqual(marked({ above: false }), [1, 2]);
  assert.deepEqual(marked({ std: 1 }), [5]);
  assert.deepEqual(marked({ above: false, std: 1 }), [1]);
});

test('date periods count from today, weeks from Sunday', () => {
  const t = Z.todaySerial(false);
  const wd = Z.serialToParts(t, false).wd;
  const sunday = t - wd;
  const days = [t, t - 1, t + 1, t - 6, t - 7, sunday, sunday + 6, sunday - 1, sunday + 7, t + 0.75];
  const periods = {
    today: [true, false, false, false, false, sunday === t, sunday + 6 === t, false, false, true],
    yesterday: [false, true, false, false, false, sunday === t - 1, false, sunday - 1 === t - 1, false, false],
    last7Days: days.map((d) => Math.floor(d) >= t - 6 && Math.floor(d) <= t),
    thisWeek: days.map((d) => Math.floor(d) >= sunday && Math.floor(d) <= sunday + 6),
    lastWeek: days.map((d) => Math.floor(d) >= sunday - 7 && Math.floor(d) < sunday),
    nextWeek: days.map((d) => Math.floor(d) >= sunday + 7 && Math.floor(d) <= sunday + 13),
  };
  for (const [period, want] of Object.entries(periods)) {
    const b = book(days, [{ sqref: 'A1:A10', type: 'timePeriod', period, dxf: { b: true } }]);
    assert.deepEqual(days.map((d, i) => !!look(b, 'A' + (i + 1))), want, period);
  }
  const p = Z.serialToParts(t, false);
  const first = Z.partsToSerial(p.y, p.m, 1, false);
  const b = book([first, first - 1, Z.partsToSerial(p.y, p.m + 1, 1, false)], [
    { sqref: 'A1:A3', type: 'timePeriod', period: 'thisMonth', dxf: { b: true } },
    { sqref: 'A1:A3', type: 'timePeriod', period: 'lastMonth', dxf: { i: true } },
    { sqref: 'A1:A3', type: 'timePeriod', period: 'nextMonth', dxf: { u: true } }]);
  assert.deepEqual(['A1', 'A2', 'A3'].map((a) => look(b, a)), [{ b: true }, { i: true }, { u: true }]);
});

test('a three-point colour scale mixes between its points; the first scale that applies wins', () => {
  const rule = { sqref: 'A1:A5', type: 'colorScale', scale: CF.SCALES[0].scale };
  const b = book([0, 25, 50, 75, 100, 'text'], [rule, { sqref: 'A1:A5', type: 'colorScale', scale: CF.SCALES[3].scale }]);
  assert.deepEqual(look(b, 'A1'), { fill: '#63BE7B' });
  assert.deepEqual(look(b, 'A2'), { fill: '#B1D580' });
  assert.deepEqual(look(b, 'A3'), { fill: '#FFEB84' });
  assert.deepEqual(look(b, 'A5'), { fill: '#F8696B' });
  assert.equal(look(b, 'A6'), null);
  const hl = book([0, 100], [{ sqref: 'A1:A2', type: 'cellIs', op: 'equal', f: ['0'], pri: 1, dxf: { fill: '#000000' } }, Object.assign({ pri: 2 }, rule)]);
  assert.deepEqual(look(hl, 'A1'), { fill: '#000000' });
});

test('data bars run from a tenth to nine tenths of the width; icons follow their thresholds', () => {
  const values = Array.from({ length: 10 }, (x, i) => i + 1);
  const bars = book(values, [{ sqref: 'A1:A10', type: 'dataBar', bar: { min: { t: 'min' }, max: { t: 'max' }, color: '#638EC6' } }]);
  assert.deepEqual(look(bars, 'A1').bar, { f: 0.1, color: '#638EC6', only: false });
  assert.ok(Math.abs(look(bars, 'A10').bar.f - 0.9) < 1e-12);
  const flat = book([4, 4], [{ sqref: 'A1:A2', type: 'dataBar', bar: { min: { t: 'min' }, max: { t: 'max' }, hide: true } }]);
  assert.deepEqual(look(flat, 'A1').bar, { f: 0.9, color: '#638EC6', only: true });

  const hundred = Array.from({ length: 101 }, (x, i) => i);
  const cfvo = [{ t: 'percent', v: '0' }, { t: 'percent', v: '33' }, { t: 'percent', v: '67' }];
  const icons = book(hundred, [{ sqref: 'A1:A101', type: 'iconSet', icons: { set: '3Arrows', cfvo } }]);
  assert.deepEqual(look(icons, 'A51').icon, { set: '3Arrows', i: 1, n: 3, only: false });
  assert.deepEqual(look(icons, 'A81').icon, { set: '3Arrows', i: 2, n: 3, only: false });
  assert.deepEqual(look(icons, 'A11').icon, { set: '3Arrows', i: 0, n: 3, only: false });
  const reversed = book(hundred, [{ sqref: 'A1:A101', type: 'iconSet', icons: { set: '3Arrows', cfvo, reverse: true } }]);
  assert.equal(look(reversed, 'A81').icon.i, 0);
});

test('thresholds: extremes, automatic ends, percent, percentile, numbers and formulas', () => {
  const st = { nums: [2, 4, 6, 8], min: 2, max: 8 };
  const b = book([], [], { B1: 7 });
  const ctx = { book: b, s: 0, origin: { r1: 0, c1: 0 } };
  const cases = [[{ t: 'min' }, 2], [{ t: 'max' }, 8], [{ t: 'autoMin' }, 0], [{ t: 'autoMax' }, 8], [{ t: 'percent', v: '50' }, 5],
    [{ t: 'percentile', v: '50' }, 5], [{ t: 'percentile', v: '25' }, 3.5], [{ t: 'num', v: '3' }, 3], [{ t: 'num', v: 'x' }, 0],
    [{ t: 'formula', v: '$B$1*2' }, 14], [{ t: 'formula', v: '"a"' }, 0]];
  for (const [t, want] of cases) assert.equal(CF.threshold(t, st, ctx), want, JSON.stringify(t));
  assert.equal(CF.threshold({ t: 'percentile', v: '50' }, { nums: [], min: 0, max: 0 }, ctx), 0);
});

test('area statistics follow the workbook as it is recalculated', () => {
  const b = book([1, 2, 3], [{ sqref: 'A1:A3', type: 'top10', rank: 1, dxf: { b: true } }]);
  assert.ok(look(b, 'A3'));
  b.op(() => b.input(0, 0, 0, '9'));
  assert.ok(look(b, 'A1'));
  assert.equal(look(b, 'A3'), null);
});

test('rule descriptions', () => {
  const cases = [
    [{ type: 'cellIs', op: 'greaterThan', f: ['100'] }, 'Cell value > 100'],
    [{ type: 'cellIs', op: 'between', f: ['1', '$B$1'] }, 'Cell value between 1 and $B$1'],
    [{ type: 'cellIs', op: 'notEqual', f: ['"x"'] }, 'Cell value ≠ "x"'],
    [{ type: 'expression', f: ['A1>B1'] }, 'Formula: =A1>B1'],
    [{ type: 'containsText', text: 'ab' }, 'Text contains “ab”'],
    [{ type: 'notContainsText', text: 'ab' }, 'Text doesn’t contain “ab”'],
    [{ type: 'top10', rank: 5, percent: true, bottom: true }, 'Bottom 5%'],
    [{ type: 'top10' }, 'Top 10'],
    [{ type: 'aboveAverage', above: false }, 'Below average'],
    [{ type: 'notContainsBlanks' }, 'Cells that aren’t blank'],
    [{ type: 'timePeriod', period: 'last7Days' }, 'Date: last7Days'],
    [{ type: 'iconSet' }, 'Icon set'],
    [{ type: 'somethingNew' }, 'somethingNew'],
  ];
  for (const [rule, want] of cases) assert.equal(CF.describe(rule), want);
});

test('presets carry the offered formats, scales, bars and icon sets', () => {
  assert.deepEqual(CF.PRESETS[0], { name: 'Light red fill with dark red text', dxf: { fill: '#FFC7CE', color: '#9C0006' } });
  assert.deepEqual(CF.SCALES[2].scale.map((p) => [p.t, p.color]), [['min', '#5A8AC6'], ['percentile', '#FCFCFF'], ['max', '#F8696B']]);
  assert.deepEqual(CF.BARS.map((b) => b.color), ['#638EC6', '#63C384', '#FF555A', '#FFB628', '#D6007B']);
  assert.equal(CF.ICON_SETS.length, 8);
  assert.equal(CF.ranges('A1:B2 $D$4').length, 2);
  assert.deepEqual(CF.ranges('A1:B2 $D$4')[1], { r1: 3, c1: 3, r2: 3, c2: 3 });
});

// A canvas context that records the colours it fills and strokes with.
function recorder() {
  const log = [];
  const ctx = { globalAlpha: 1, lineWidth: 1 };
  for (const m of ['save', 'restore', 'beginPath', 'closePath', 'moveTo', 'lineTo', 'arc', 'translate', 'rotate']) ctx[m] = () => {};
  ctx.fill = () => log.push(['fill', ctx.fillStyle, ctx.globalAlpha]);
  ctx.stroke = () => log.push(['stroke', ctx.strokeStyle]);
  ctx.fillRect = () => log.push(['rect', ctx.fillStyle, ctx.globalAlpha]);
  return { ctx, log };
}

test('icons take the colour of their place in the set', () => {
  const cases = [
    [{ set: '3TrafficLights1', i: 0, n: 3 }, '#d9534f'],
    [{ set: '3TrafficLights1', i: 2, n: 3 }, '#3fae49'],
    [{ set: '4Arrows', i: 2, n: 4 }, '#9bbb59'],
    [{ set: '5Arrows', i: 1, n: 5 }, '#f79646'],
    [{ set: '3ArrowsGray', i: 2, n: 3 }, '#8a8f98'],
    [{ set: '4RedToBlack', i: 3, n: 4 }, '#ff0000'],
    [{ set: '5Quarters', i: 2, n: 5 }, '#4472c4'],
  ];
  for (const [icon, color] of cases) {
    const { ctx, log } = recorder();
    CF.drawIcon(ctx, icon, 0, 0, 16);
    assert.equal(log[0][1], color, icon.set);
  }
  const { ctx, log } = recorder();
  CF.drawIcon(ctx, { set: '5Rating', i: 1, n: 5 }, 0, 0, 16);
  assert.deepEqual(log.map((e) => e[2]), [1, 1, 0.25, 0.25]);
});
