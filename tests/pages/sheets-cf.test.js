'use strict';
// Conditional formatting from the "Conditional" menu and the list of functions, worked as a person
// does: each rule dialog adds the rule it should (and undo takes it away), wrong input keeps the dialog
// open with its message, presets, clearing, the list of rules, and inserting a function into a formula.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startProfiles, newWorkbook, values, typeIn, toast } = require('./sheets-kit.js');

let profiles;
before(async () => (profiles = await startProfiles()));
after(() => profiles && profiles.close());

const rules = (page) => page.evaluate(() => ZQX.page.sheet().cf.map((r) => {
  const out = Object.assign({}, r);
  delete out.pri;
  return out;
}));

async function cfItem(page, label, sub) {
  await page.click('#toolbar [data-menu="cf"]');
  await page.locator('.zmenu > button', { hasText: label }).first().click();
  if (sub) await page.locator('.zmenu.sub > button', { hasText: sub }).first().click();
}

async function numbersIn(page) {
  await page.evaluate(() => ZQX.page.goTo('A1'));
  for (const v of ['5', '20', '20', '', '40']) await typeIn(page, v);
}

const DIALOGS = [
  { item: 'Greater than…', title: 'Greater than', fill: { '#cfValue': '15' },
    rule: { type: 'cellIs', op: 'greaterThan', f: ['15'] } },
  { item: 'Between…', title: 'Between', fill: { '#cfFrom': '10', '#cfTo': '=B1' },
    rule: { type: 'cellIs', op: 'between', f: ['10', 'B1'] } },
  { item: 'Equal to…', title: 'Equal to', fill: { '#cfValue': 'say "hi"' },
    rule: { type: 'cellIs', op: 'equal', f: ['"say ""hi"""'] } },
  { item: 'Less than…', title: 'Less than', fill: { '#cfValue': '50%' },
    rule: { type: 'cellIs', op: 'lessThan', f: ['0.5'] } },
  { item: 'Text that contains…', title: 'Text that contains', fill: { '#cfText': 'late' },
    rule: { type: 'containsText', text: 'late' } },
  { item: 'Duplicate values…', title: 'Duplicate values', select: { '#cfUnique': '1' }, rule: { type: 'uniqueValues' } },
  { item: 'Top 10…', title: 'Top items', fill: { '#cfCount': '3' }, select: { '#cfPercent': '1' },
    rule: { type: 'top10', rank: 3, percent: true, bottom: false } },
  { item: 'Bottom 10…', title: 'Bottom items', fill: { '#cfCount': '0' }, rule: { type: 'top10', rank: 1, percent: false, bottom: true } },
  { item: 'Below average…', title: 'Below average', rule: { type: 'aboveAverage', above: false } },
  { item: 'Blank cells…', title: 'Blank cells', rule: { type: 'containsBlanks' } },
  { item: 'Use a formula…', title: 'Format cells where this formula is true', fill: { '#cfFormula': '=MOD(A1,2)=0' },
    rule: { type: 'expression', f: ['MOD(A1,2)=0'] } },
];

test('each rule dialog adds its rule over the selection, first in line, undone in one step', async () => {
  const { context, page } = await newWorkbook(profiles);
  await numbersIn(page);
  await page.evaluate(() => ZQX.page.goTo('A1:A5'));
  // A rule already there stays behind each new one.
  await cfItem(page, 'Blank cells…');
  await page.click('.sheet .btn.primary');
  for (const d of DIALOGS) {
    const before = await rules(page);
    await cfItem(page, d.item);
    assert.equal(await page.locator('.sheet .hd b').textContent(), d.title, d.item);
    assert.equal(await page.locator('.sheet .note').first().textContent(), 'Cells A1:A5');
    for (const [sel, v] of Object.entries(d.fill || {})) await page.fill(`.sheet ${sel}`, v);
    for (const [sel, v] of Object.entries(d.select || {})) await page.selectOption(`.sheet ${sel}`, v);
    await page.selectOption('.sheet #cfStyle', { label: 'Green fill with dark green text' });
    await page.click('.sheet .btn.primary');
    const error = await page.locator('#cfError').count() ? await page.locator('#cfError').textContent() : '';
    assert.equal(await page.locator('.sheet').count(), 0, `${d.item} closes ${error}`);
    const now = await page.evaluate(() => ZQX.page.sheet().cf);
    assert.deepEqual(Object.assign({}, now[0], { pri: undefined }),
      Object.assign({ sqref: 'A1:A5' }, d.rule, { dxf: { fill: '#C6EFCE', color: '#006100' }, pri: undefined }), d.item);
    assert.ok(now[0].pri < now[1].pri, `${d.item} goes first`);
    await page.click('[data-act="undo"]');
    assert.deepEqual(await rules(page), before, `undo of ${d.item}`);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a dialog with wrong or missing input says so and adds nothing', async () => {
  const { context, page } = await newWorkbook(profiles);
  const CASES = [
    ['Greater than…', {}, 'Type a value first.'],
    ['Between…', { '#cfFrom': '1' }, 'Type a value first.'],
    ['Text that contains…', {}, 'Type the text first.'],
    ['Use a formula…', {}, 'Type a formula first.'],
    ['Use a formula…', { '#cfFormula': '=SUM(A1' }, null],
  ];
  for (const [item, fill, message] of CASES) {
    await cfItem(page, item);
    for (const [sel, v] of Object.entries(fill)) await page.fill(`.sheet ${sel}`, v);
    await page.press('.sheet input >> nth=0', 'Enter');
    const shown = await page.locator('#cfError').textContent();
    if (message) assert.equal(shown, message, item);
    else assert.ok(shown.length > 0, `${item}: the parser's message is shown`);
    assert.equal(await page.locator('.sheet').count(), 1);
    await page.click('.sheet .btn:not(.primary)');
  }
  assert.deepEqual(await rules(page), []);
  await context.close();
});

test('colour scales, data bars and icon sets come from the sub-menus; clearing reports what it did', async () => {
  const { context, page } = await newWorkbook(profiles);
  await numbersIn(page);
  await page.evaluate(() => ZQX.page.goTo('A1:A5'));
  await cfItem(page, 'Colour scales', 'White – green');
  await cfItem(page, 'Data bars', 'Orange');
  await cfItem(page, 'Icon sets', '4 arrows');
  assert.deepEqual(await rules(page), [
    { sqref: 'A1:A5', type: 'iconSet', icons: { set: '4Arrows', cfvo: [
      { t: 'percent', v: '0' }, { t: 'percent', v: '25' }, { t: 'percent', v: '50' }, { t: 'percent', v: '75' }] } },
    { sqref: 'A1:A5', type: 'dataBar', bar: { min: { t: 'min' }, max: { t: 'max' }, color: '#FFB628' } },
    { sqref: 'A1:A5', type: 'colorScale', scale: [{ t: 'min', v: null, color: '#FCFCFF' }, { t: 'max', v: null, color: '#63BE7B' }] },
  ]);
  // The grid draws them: the 40 gets a bar and an icon.
  const look = await page.evaluate(() => {
    const p = ZQX.page;
    return ZQX.CF.forCell(p.book, p.grid.s, 4, 0);
  });
  assert.ok(look && look.bar && look.icon && look.fill, JSON.stringify(look));

  await page.evaluate(() => ZQX.page.goTo('C1'));
  await cfItem(page, 'Clear rules from selected cells');
  assert.equal(await toast(page), 'No rules in the selected cells');
  await page.evaluate(() => ZQX.page.goTo('A4:A5'));
  await cfItem(page, 'Clear rules from selected cells');
  assert.equal(await toast(page), 'Rules cleared from the selection');
  assert.deepEqual((await rules(page)).map((r) => r.sqref), ['A1:A3', 'A1:A3', 'A1:A3']);
  await cfItem(page, 'Clear rules from this sheet');
  assert.equal(await toast(page), 'All rules cleared from this sheet');
  assert.deepEqual(await rules(page), []);
  await cfItem(page, 'Clear rules from this sheet');
  assert.equal(await toast(page), 'This sheet has no rules');
  await page.click('[data-act="undo"]');
  assert.equal((await rules(page)).length, 3);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the list of rules shows those touching the selection, or all, and deletes one at a time', async () => {
  const { context, page } = await newWorkbook(profiles);
  await page.evaluate(() => {
    const p = ZQX.page;
    p.change((book, snap) => {
      book.addRule(snap.s, { sqref: 'D1:D9', type: 'containsBlanks', dxf: { fill: '#FFC7CE' } });
      book.addRule(snap.s, { sqref: 'A1:B4', type: 'cellIs', op: 'greaterThan', f: ['3'], dxf: { b: true } });
      book.addRule(snap.s, { sqref: 'A1:A2 C5', type: 'colorScale', scale: ZQX.CF.SCALES[0].scale });
    });
    p.goTo('A2');
  });
  await cfItem(page, 'Manage rules…');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Conditional formatting rules');
  const listed = () => page.locator('.cf-item .cf-what b').allTextContents();
  assert.deepEqual(await listed(), ['Colour scale', 'Cell value > 3']);
  assert.deepEqual(await page.locator('.cf-item .cf-what small').allTextContents(), ['A1:A2 C5', 'A1:B4']);
  await page.check('#cfAll');
  assert.deepEqual(await listed(), ['Colour scale', 'Cell value > 3', 'Blank cells']);
  await page.locator('.cf-item', { hasText: 'Cell value > 3' }).locator('.cf-del').click();
  assert.deepEqual(await listed(), ['Colour scale', 'Blank cells']);
  assert.deepEqual((await rules(page)).map((r) => r.type), ['colorScale', 'containsBlanks']);
  await page.uncheck('#cfAll');
  await page.locator('.cf-del').click();
  assert.equal(await page.locator('.cf-list .note').textContent(), 'No rules here.');
  await page.click('.sheet .btn.primary');
  await page.click('[data-act="undo"]');
  assert.deepEqual((await rules(page)).map((r) => r.type), ['colorScale', 'containsBlanks']);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the function list searches, shows groups, and puts the function into the formula', async () => {
  const { context, page } = await newWorkbook(profiles);
  await page.click('#bFx');
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Insert a function');
  const names = () => page.locator('.fn-item').evaluateAll((els) => els.map((e) => e.dataset.fn));
  assert.deepEqual((await names()).slice(0, 3), ['SUM', 'AVERAGE', 'COUNT']);
  await page.click('.fn-groups [data-group="Text"]');
  const text = await names();
  assert.ok(text.includes('LEFT') && text.includes('SUBSTITUTE') && !text.includes('SUM'), text.join());
  await page.click('.fn-groups [data-group="All"]');
  assert.ok((await names()).length >= 223);
  // Matches the name or the description, without regard to case.
  await page.fill('#fnSearch', 'vlook');
  assert.deepEqual(await names(), ['VLOOKUP']);
  assert.match(await page.locator('.fn-item b').textContent(), /^VLOOKUP\(.+\)$/);
  await page.fill('#fnSearch', 'zzqq');
  assert.equal(await page.locator('.fn-items .note').textContent(), 'No functions match.');
  // Without an edit, choosing starts one.
  await page.fill('#fnSearch', 'sumif');
  await page.locator('.fn-item[data-fn="SUMIF"]').click();
  assert.equal(await page.locator('.sheet').count(), 0);
  assert.equal(await page.locator('#cellEd').inputValue(), '=SUMIF(');
  await page.keyboard.type('A2:A3,">0")');
  await page.keyboard.press('Enter');
  // During an edit, the name goes in at the caret.
  await page.keyboard.type('=1+');
  await page.click('#bFx');
  await page.fill('#fnSearch', 'abs');
  await page.press('#fnSearch', 'Enter');
  assert.equal(await page.locator('#cellEd').inputValue(), '=1+ABS(');
  await page.keyboard.type('-4)');
  await page.keyboard.press('Enter');
  assert.deepEqual(await values(page, 'A1', 'A2'), [5, 5]);
  // "All functions…" in the Σ menu opens the same list.
  await page.click('#toolbar [data-menu="sum"]');
  await page.locator('.zmenu button', { hasText: 'All functions…' }).click();
  assert.equal(await page.locator('.sheet .hd b').textContent(), 'Insert a function');
  assert.deepEqual(page.errors, []);
  await context.close();
});
