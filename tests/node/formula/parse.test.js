'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFormula } = require('./fakebook.js');

const Z = loadFormula();

// Writes a tree back as fully bracketed text so that precedence is visible.
function show(n) {
  switch (n.t) {
    case 'num': case 'bool': return String(n.v);
    case 'str': return JSON.stringify(n.v);
    case 'err': case 'name': case 'struct': return n.v;
    case 'ref': return Z.refText(n.ref);
    case 'fn': return n.name + '(' + n.args.map(show).join(',') + ')';
    case 'bin': return '(' + show(n.l) + n.op + show(n.r) + ')';
    case 'neg': return '-' + show(n.x);
    case 'pct': return show(n.x) + '%';
    case 'at': return '@' + show(n.x);
    case 'arr': return '{' + n.rows.map((r) => r.map((v) => (v && v.e) || JSON.stringify(v)).join(',')).join(';') + '}';
    case 'miss': return '_';
    default: throw new Error('node ' + n.t);
  }
}

test('precedence and associativity', () => {
  const cases = [
    ['1+2*3', '(1+(2*3))'],
    ['1*2+3', '((1*2)+3)'],
    ['1-2-3', '((1-2)-3)'],
    ['2^3^2', '((2^3)^2)'],
    ['-2^2', '(-2^2)'],
    ['2^-2', '(2^-2)'],
    ['+-+2', '-2'],
    ['--A1', '--A1'],
    ['1&2+3', '(1&(2+3))'],
    ['1+2&3', '((1+2)&3)'],
    ['1=2&3', '(1=(2&3))'],
    ['1<2=TRUE', '((1<2)=true)'],
    ['a<=b>=c<>d', '(((a<=b)>=c)<>d)'],
    ['50%%', '50%%'],
    ['-50%', '-50%'],
    ['2^50%', '(2^50%)'],
    ['A1:B2:C3', '(A1:B2:C3)'],
    ['alpha:beta:A1', '((alpha:beta):A1)'],
    ['-alpha:beta', '-(alpha:beta)'],
    ['@alpha:beta+1', '(@(alpha:beta)+1)'],
    ['(1+2)*3', '((1+2)*3)'],
    ['SUM(1,2)*2', '(SUM(1,2)*2)'],
    ['SUM(,1)', 'SUM(_,1)'],
    ['IF(A1,,)', 'IF(A1,_,_)'],
    ['NOW()', 'NOW()'],
    ['f( 1 , 2 )', 'F(1,2)'],
    ['_xlfn.IFS(1,2)', 'IFS(1,2)'],
    ['{1,2;3,4}', '{1,2;3,4}'],
    ['{-1,"a";TRUE,#N/A}', '{-1,"a";true,#N/A}'],
    ['Data!#REF!+1', '(#REF!+1)'],
    ['T[x]&Total', '(T[x]&Total)'],
    ['Sheet1!Total', 'Sheet1!Total'],
  ];
  for (const [f, want] of cases) assert.equal(show(Z.parse(f)), want, f);
});

test('parse failures carry their message', () => {
  const cases = [
    ['', 'The formula ends too early'],
    ['1+', 'The formula ends too early'],
    ['-', 'The formula ends too early'],
    ['SUM(1,2', 'A bracket is missing'],
    ['(1+2', 'A bracket is missing'],
    ['SUM(', 'The formula ends too early'],
    ['1 2', 'Something is wrong near \u201c2\u201d'],
    ['1)', 'Something is wrong near \u201c)\u201d'],
    ['A1 B1', 'Something is wrong near \u201cB1\u201d'],
    ['*2', 'Formula error'],
    ['SUM(1;2)', 'Formula error'],
    ['SUM 1', 'Something is wrong near \u201c1\u201d'],
    ['{1,A1}', 'Formula error'],
    ['{1,2;3}', 'Formula error'],
    ['{}', 'Formula error'],
    ['{1,2', 'A bracket is missing'],
    ['{-"a"}', 'Formula error'],
    ['1+$', 'Formula error'],
    ['(1 2)', 'Formula error'],
  ];
  for (const [f, msg] of cases) {
    assert.throws(() => Z.parse(f), (e) => e.parse === msg, f);
    assert.equal(Z.check(f), msg, f);
  }
  assert.equal(Z.check('SUM(A1:A3)'), '');
});

test('missing arguments and array constants', () => {
  assert.deepEqual(Z.parse('SUM(,1)').args, [{ t: 'miss' }, { t: 'num', v: 1 }]);
  assert.deepEqual(Z.parse('SUM()').args, []);
  assert.deepEqual(Z.parse('{1,2;3,4}'), { t: 'arr', rows: [[1, 2], [3, 4]] });
  assert.deepEqual(Z.parse('{"a",#div/0!}').rows, [['a', { e: '#DIV/0!' }]]);
});

test('trees are cached by text and cannot be changed by their users', () => {
  const a = Z.parse('SUM(A1:A3)*2');
  assert.equal(Z.parse('SUM(A1:A3)*2'), a);
  assert.notEqual(Z.parse('SUM(A1:A3) *2'), a);
  assert.throws(() => { a.op = '+'; }, TypeError);
  assert.throws(() => { a.l.args.push(1); }, TypeError);
  for (let i = 0; i < 20050; i++) Z.parse(String(i));
  assert.notEqual(Z.parse('SUM(A1:A3)*2'), a, 'the cache is emptied when it grows too large');
});

test('formulas nested deeper than the parser reads are refused as formulas, never as a stack overflow', () => {
  const nest = (n, open, close) => open.repeat(n) + '1' + close.repeat(n);
  const refused = [
    nest(300, '(', ')'),
    nest(300, 'SUM(', ')'),
    nest(100000, '(', ')'),
    nest(100000, 'IF(1,', ')'),
    '-(' .repeat(50000) + '1' + ')'.repeat(50000),
  ];
  for (const f of refused) {
    assert.throws(() => Z.parse(f), (e) => e.parse === 'Formula error' && e.deep === true, f.slice(0, 12));
    assert.equal(Z.check(f), 'Formula error');
  }
  // What people write still reads, however long: chains and prefix runs are read without recursion.
  const readable = [nest(200, 'SUM(', ')'), nest(250, '(', ')'), '1' + '+1'.repeat(100000), '-'.repeat(100000) + '1',
    '1' + '%'.repeat(100000), 'A1' + ':A1'.repeat(50000)];
  for (const f of readable) assert.equal(Z.check(f), '', f.slice(0, 12));
  assert.equal(show(Z.parse('-@-1%')), '-@-1%');
  assert.equal(Z.parse('+-+-2').x.x.v, 2);
});
