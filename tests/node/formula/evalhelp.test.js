'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFormula, makeBook } = require('./fakebook.js');

const Z = loadFormula();
const err = (e) => ({ e });

test('criteria', () => {
  const values = [10, 12, '12', 'Apple', 'a', '*', '', null, true, false, 'banana', 5, '5', ' 5 ', err('#N/A'),
    err('#DIV/0!'), 'a~b', 'a?c', 'abc', 'line\nbreak', Z.parseDate('1/2/2026', false).v];
  const label = (v) => (v === null ? 'empty' : JSON.stringify(v));
  const cases = [
    ['>=10', [10, 12, values[20]]], ['>10', [12, values[20]]], ['<12', [10, 5]], ['<>12', 'all but', [12, '12']],
    ['=12', [12, '12']], ['12', [12, '12']], [12, [12, '12']], [5, [5, '5', ' 5 ']],
    ['', ['', null]], ['=', ['', null]], ['<>', 'all but', ['', null]], [null, ['', null]],
    ['a*', ['Apple', 'a', 'a~b', 'a?c', 'abc']], ['A*', ['Apple', 'a', 'a~b', 'a?c', 'abc']], ['?', ['*', 'a', '5']],
    ['???', ['a~b', 'a?c', 'abc', ' 5 ']], ['~*', ['*']], ['a~?c', ['a?c']], ['a?c', ['a?c', 'abc']], ['a~~b', ['a~b']],
    ['*', ['12', 'Apple', 'a', '*', '', 'banana', '5', ' 5 ', 'a~b', 'a?c', 'abc', 'line\nbreak']],
    ['line*', ['line\nbreak']], ['<>a*', 'all but', ['Apple', 'a', 'a~b', 'a?c', 'abc']],
    ['true', [true]], ['FALSE', [false]], [true, [true]], ['#N/A', [err('#N/A')]], [err('#DIV/0!'), [err('#DIV/0!')]],
    ['<b', ['Apple', 'a', '*', '', '12', '5', ' 5 ', 'a~b', 'a?c', 'abc']], ['>=apple', ['Apple', 'banana', 'line\nbreak', 'a~b']],
    ['>a', ['Apple', 'banana', 'a~b', 'a?c', 'abc', 'line\nbreak']], ['=1/2/2026', [values[20]]], ['>=5', [10, 12, 5, values[20]]],
    ['= 5 ', [5, ' 5 ']], ['<>5', 'all but', [5, '5']],
  ];
  for (const [crit, mode, list] of cases.map((c) => (c.length === 2 ? [c[0], 'only', c[1]] : c))) {
    const test = Z.criterion(crit);
    const want = mode === 'only' ? list : values.filter((v) => !list.some((x) => JSON.stringify(x) === JSON.stringify(v)));
    const got = values.filter((v) => test(v));
    assert.deepEqual(got.map(label).sort(), want.map(label).sort(), `criterion ${JSON.stringify(crit)}`);
  }
});

test('wildcard patterns', () => {
  const cases = [
    ['a*', 'ABC', true], ['a*', 'ba', false], ['*b*', 'abc', true], ['a.c', 'abc', false], ['a.c', 'A.C', true],
    ['(x)', '(x)', true], ['[a]', 'a', false], ['~', '~', true], ['a~', 'a~', true], ['~x', '~x', true],
    ['\\d', '\\d', true], ['?', '\u{1F600}', true], ['$^', '$^', true], ['a|b', 'a', false],
  ];
  for (const [p, s, want] of cases) assert.equal(Z.wildcardRe(p).test(s), want, `${p} on ${s}`);
  assert.equal(Z.wildcardRe('b?', false).exec('abcd').index, 1, 'unanchored search');
});

test('nums collects numbers by the kind of argument', () => {
  const b = makeBook({ Sheet1: { A1: 1, A2: '2', A3: true, A4: 'x', A5: err('#N/A'), A7: 4 } });
  const ref = new Z.Ref(0, 0, 0, 9, 0, b);
  const cases = [
    [[new Z.Ref(0, 0, 0, 3, 0, b)], undefined, [1]],
    [[new Z.Ref(0, 1, 0, 1, 0, b)], undefined, []],
    [[ref], { skipErr: true }, [1, 4]],
    [[ref], { skipErr: true, a: true }, [1, 0, 1, 0, 4]],
    [[[[1, '2', true, null, 3]]], undefined, [1, 3]],
    [[[[1, '2', true, null]]], { a: true }, [1, 0, 1]],
    [['2', true, 3, null], undefined, [2, 1, 3]],
    [[null, 1], { missingZero: true }, [0, 1]],
  ];
  for (const [args, opts, want] of cases) assert.deepEqual(Z.nums(args, opts), want, JSON.stringify(opts));
  assert.throws(() => Z.nums([ref]), (e) => e.e === '#N/A');
  assert.throws(() => Z.nums(['x']), (e) => e === Z.E.val);
  assert.throws(() => Z.nums([err('#NUM!')], { skipErr: true }), (e) => e.e === '#NUM!', 'typed errors are thrown');
  assert.deepEqual(Z.allValues([new Z.Ref(0, 0, 0, 1, 0, b), [[5, 6]], 'x', undefined]), [1, '2', 5, 6, 'x', null]);
});

test('large references visit only existing cells', () => {
  const b = makeBook({ Sheet1: { A1: 1, C900: 3, B2000: 2, Z1: 'far' } });
  const whole = new Z.Ref(0, 0, 0, Z.MAXR - 1, 2, b);
  b.reads = 0;
  assert.deepEqual(Z.refValues(whole), [1, 3, 2], 'in row and column order');
  assert.equal(b.reads, 3);
  assert.deepEqual(Z.refValues(new Z.Ref(0, 0, 0, 2, 1, b)), [1, null, null, null, null, null], 'a small area gives empties');
  assert.deepEqual(Z.refValues(new Z.Ref(0, 5000, 0, 6000, 0, b)), [], 'beyond the used area');
});

test('ifsMask and useSize', () => {
  const b = makeBook({ Sheet1: { A1: 'x', A2: 'y', A3: 'x', B1: 1, B2: 2, B3: 3, D5: 0 } });
  const R = (r1, c1, r2, c2) => new Z.Ref(0, r1, c1, r2, c2, b);
  assert.deepEqual(Z.ifsMask([[R(0, 0, 2, 0), 'x'], [R(0, 1, 2, 1), '>1']], 3, 1), [[false], [false], [true]]);
  assert.deepEqual(Z.ifsMask([[R(0, 0, 2, 0), 'x']], 4, 1), [[true], [false], [true], [false]]);
  assert.deepEqual(Z.ifsMask([[[['x'], ['z']], 'x']], 2, 1), [[true], [false]]);
  assert.deepEqual(Z.ifsMask([[R(0, 1, 2, 1), (v) => v !== 2]], 3, 1), [[true], [false], [true]]);
  assert.deepEqual(Z.ifsMask([[R(0, 0, 2, 0), R(0, 0, 0, 0)]], 3, 1), [[true], [false], [true]], 'a criterion in a cell');
  assert.throws(() => Z.ifsMask([[R(0, 0, 2, 0), 'x'], [R(0, 1, 1, 1), '>1']], 3, 1), (e) => e === Z.E.val);
  assert.throws(() => Z.ifsMask([[R(0, 0, 2, 0), 'x']], 3, 1, R(0, 2, 3, 2)), (e) => e === Z.E.val);
  assert.deepEqual(Z.useSize(R(0, 0, Z.MAXR - 1, 1)), { h: 5, w: 2 });
  assert.deepEqual(Z.useSize(R(2, 3, 9, 9)), { h: 3, w: 1 });
  assert.deepEqual(Z.useSize(R(10, 10, 20, 20)), { h: 0, w: 0 });
  assert.deepEqual(Z.useSize([[1, 2, 3]]), { h: 1, w: 3 });
  assert.deepEqual(Z.useSize(7), { h: 1, w: 1 });
});

test('lookupIndex', () => {
  const asc = [1, 3, 5, 7, 'a', 'c', true];
  const mixed = [1, null, 'x', 4, null, 9];
  const cases = [
    [asc, 5, 0, 2], [asc, 4, 0, -1], [asc, 'C', 0, 5], [asc, true, 0, 6], [asc, '5', 0, -1],
    [['apple', 'Banana', 'cherry'], 'b*', 0, 1], [['a*', 'ab'], 'a~*', 0, 0], [['x', 'y'], '?', 0, 0],
    [[1, 3, 5, 7], 6, 1, 2], [[1, 3, 5, 7], 7, 1, 3], [[1, 3, 5, 7], 100, 1, 3], [[1, 3, 5, 7], 0, 1, -1],
    [mixed, 5, 1, 3], [mixed, 10, 1, 5], [['a', 'b', 'd'], 'c', 1, 1], [[1, 'b', 3, 'x', 5], 4, 1, 2],
    [[7, 5, 3, 1], 4, -1, 1], [[7, 5, 3, 1], 5, -1, 1], [[7, 5, 3, 1], 8, -1, -1], [[7, null, 'x', 5, 3], 4, -1, 3],
    [[], 1, 1, -1], [[], 1, 0, -1],
  ];
  for (const [vals, x, mode, want] of cases) assert.equal(Z.lookupIndex(vals, x, mode), want, `${JSON.stringify(x)} mode ${mode} in ${JSON.stringify(vals)}`);
});

test('xfind', () => {
  const vals = [10, 'b', 20, 'B', 30, null, 20];
  const cases = [
    [20, 0, 1, 2], [20, 0, -1, 6], [20, 0, 2, 2], [20, 0, -2, 6], ['B', 0, 1, 1], ['B', 0, -1, 3],
    [25, -1, 1, 2], [25, 1, 1, 4], [5, 1, 1, 0], [35, -1, 1, 4], [25, -1, -1, 6], ['a', 1, 1, 1],
    ['?', 2, 1, 1], ['b', 2, -1, 3], [20, 2, 1, 2],
  ];
  for (const [x, mode, search, want] of cases) assert.equal(Z.xfind(vals, x, mode, search), want, `${x} mode ${mode} search ${search}`);
  for (const [x, mode] of [[25, 0], [35, 1], [5, -1], ['c', 0], [null, 0], ['2?', 2]]) {
    assert.throws(() => Z.xfind(vals, x, mode, 1), (e) => e === Z.E.na, `${x} mode ${mode}`);
  }
  assert.equal(Z.xfind([err('#N/A'), 1], err('#N/A'), 2, 1), 0);
});

test('sortCmp puts errors and then empties last', () => {
  const list = [null, err('#N/A'), true, 'b', 3, 'A', null, false, 1, err('#DIV/0!')];
  const sorted = list.slice().sort(Z.sortCmp);
  assert.deepEqual(sorted, [1, 3, 'A', 'b', false, true, err('#N/A'), err('#DIV/0!'), null, null]);
});
