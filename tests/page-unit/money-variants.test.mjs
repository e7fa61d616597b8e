// One table of every reader and writer of money text in the page's money
// module, fed the same inputs, so that each difference between them is in
// plain sight and kept on purpose: typed text against hosted values, the
// shortest-decimal rule (the form, the summary, the editor, every
// difference) against the binary-value rule (the printable documents, the
// history list, the record report). The writers the page gives numbers
// only are fed the numbers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadPage } from './page-script.mjs';

const page = loadPage();
const MONEY_MODULE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..',
  'page', 'src', 'script', '01-money-text.js');

const READERS = ['parseNum', 'draftAmount', 'recordNum', 'leadingNumber',
  'readAmount', 'floatOf', 'printAmount', 'storedAmount', 'storedCardAmount', 'plainNumber'];
// Writers the page gives text as well as numbers.
const TEXT_WRITERS = ['fmt', 'fmtNum', 'printMoney'];
// Writers the page gives numbers only.
const NUMBER_WRITERS = ['roundCents', 'fmtCents', 'fieldMoney', 'positiveField', 'editingText',
  'builtMoney', 'dashMoney', 'editorBalanceText', 'editorDiffText',
  'roundBinaryValue2', 'printNumber', 'cardCellText', 'diffText', 'money2', 'abs2', 'reportDiffText'];
// The module's digit-level steps, which the writers above are built on: listed
// so that every function of the module is accounted for, not fed the table
// (what they give shows through the writers' rows).
const STEPS = ['plainDigits', 'addOne', 'roundShortestDecimal', 'brNumber'];

// [input, what each reader and writer makes of it]
const TABLE = [
  // Zero: the form's fields empty, the editor's recalculated totals a dash, the receipt's card cell a dash.
  [0, {
    parseNum: 0, draftAmount: 0, recordNum: 0, leadingNumber: 0,
    readAmount: 0, floatOf: 0, printAmount: 0, storedAmount: 0, storedCardAmount: 0, plainNumber: 0,
    fmt: 'R$ 0,00', fmtNum: '0,00', printMoney: 'R$ 0,00',
    roundCents: 0, fmtCents: 'R$ 0,00', fieldMoney: '', positiveField: '', editingText: '0',
    builtMoney: 'R$ 0,00', dashMoney: '—', editorBalanceText: 'R$ 0,00', editorDiffText: 'R$ 0,00',
    roundBinaryValue2: '0,00', printNumber: '0,00', cardCellText: '-', diffText: '+R$ 0,00',
    money2: 'R$ 0,00', abs2: '0,00', reportDiffText: 'R$ 0,00 (+)',
  }],
  // -0 keeps its sign in fmt, fmtNum and builtMoney; a difference never shows it.
  [-0, {
    parseNum: -0, draftAmount: 0, recordNum: -0, leadingNumber: 0,
    readAmount: -0, floatOf: -0, printAmount: -0, storedAmount: 0, storedCardAmount: -0, plainNumber: -0,
    fmt: 'R$ -0,00', fmtNum: '-0,00', printMoney: 'R$ 0,00',
    roundCents: 0, fmtCents: 'R$ 0,00', fieldMoney: '', positiveField: '', editingText: '0',
    builtMoney: 'R$ -0,00', dashMoney: '—', editorBalanceText: 'R$ 0,00', editorDiffText: 'R$ 0,00',
    roundBinaryValue2: '0,00', printNumber: '0,00', cardCellText: '-', diffText: '+R$ 0,00',
    money2: 'R$ 0,00', abs2: '0,00', reportDiffText: 'R$ 0,00 (+)',
  }],
  // Half a cent: up by every rule (its binary value lies above the half); the display keeps the third decimal.
  [0.005, {
    parseNum: 0.005, draftAmount: 0.005, recordNum: 0.005, leadingNumber: 0.005,
    readAmount: 0.005, floatOf: 0.005, printAmount: 0.005, storedAmount: 0.005, storedCardAmount: 0.005,
    plainNumber: 0.005,
    fmt: 'R$ 0,005', fmtNum: '0,01', printMoney: 'R$ 0,01',
    roundCents: 0.01, fmtCents: 'R$ 0,01', fieldMoney: '0,01', positiveField: '0,01', editingText: '0,005',
    builtMoney: 'R$ 0,005', dashMoney: 'R$ 0,005', editorBalanceText: 'R$ 0,005', editorDiffText: 'R$ 0,01',
    roundBinaryValue2: '0,01', printNumber: '0,01', cardCellText: '0,01', diffText: '+R$ 0,01',
    money2: 'R$ 0,01', abs2: '0,01', reportDiffText: 'R$ 0,01 (+)',
  }],
  // An exact binary tie: up in every page writer; the paper receipt (the printer plug-in, ties to the even
  // digit) prints R$ 0,12 here. The display, the editor's fields and the balance keep the third decimal.
  [0.125, {
    parseNum: 0.125, draftAmount: 0.125, recordNum: 0.125, leadingNumber: 0.125,
    readAmount: 0.125, floatOf: 0.125, printAmount: 0.125, storedAmount: 0.125, storedCardAmount: 0.125,
    plainNumber: 0.125,
    fmt: 'R$ 0,125', fmtNum: '0,13', printMoney: 'R$ 0,13',
    roundCents: 0.13, fmtCents: 'R$ 0,13', fieldMoney: '0,13', positiveField: '0,13', editingText: '0,125',
    builtMoney: 'R$ 0,125', dashMoney: 'R$ 0,125', editorBalanceText: 'R$ 0,125', editorDiffText: 'R$ 0,13',
    roundBinaryValue2: '0,13', printNumber: '0,13', cardCellText: '0,13', diffText: '+R$ 0,13',
    money2: 'R$ 0,13', abs2: '0,13', reportDiffText: 'R$ 0,13 (+)',
  }],
  [0.135, {
    parseNum: 0.135, draftAmount: 0.135, recordNum: 0.135, leadingNumber: 0.135,
    readAmount: 0.135, floatOf: 0.135, printAmount: 0.135, storedAmount: 0.135, storedCardAmount: 0.135,
    plainNumber: 0.135,
    fmt: 'R$ 0,135', fmtNum: '0,14', printMoney: 'R$ 0,14',
    roundCents: 0.14, fmtCents: 'R$ 0,14', fieldMoney: '0,14', positiveField: '0,14', editingText: '0,135',
    builtMoney: 'R$ 0,135', dashMoney: 'R$ 0,135', editorBalanceText: 'R$ 0,135', editorDiffText: 'R$ 0,14',
    roundBinaryValue2: '0,14', printNumber: '0,14', cardCellText: '0,14', diffText: '+R$ 0,14',
    money2: 'R$ 0,14', abs2: '0,14', reportDiffText: 'R$ 0,14 (+)',
  }],
  // Binary value just below the half: the printable writers 1,00, the shortest-decimal writers 1,01; a
  // difference of 1.005 prints +R$ 1,01, since its band is decided on whole cents.
  [1.005, {
    parseNum: 1.005, draftAmount: 1.005, recordNum: 1.005, leadingNumber: 1.005,
    readAmount: 1.005, floatOf: 1.005, printAmount: 1.005, storedAmount: 1.005, storedCardAmount: 1.005,
    plainNumber: 1.005,
    fmt: 'R$ 1,005', fmtNum: '1,01', printMoney: 'R$ 1,00',
    roundCents: 1.01, fmtCents: 'R$ 1,01', fieldMoney: '1,01', positiveField: '1,01', editingText: '1,005',
    builtMoney: 'R$ 1,005', dashMoney: 'R$ 1,005', editorBalanceText: 'R$ 1,005', editorDiffText: 'R$ 1,01',
    roundBinaryValue2: '1,00', printNumber: '1,00', cardCellText: '1,00', diffText: '+R$ 1,01',
    money2: 'R$ 1,00', abs2: '1,00', reportDiffText: 'R$ 1,01 (+)',
  }],
  // As 1.005: 2,67 printed, 2,68 in the form.
  [2.675, {
    parseNum: 2.675, draftAmount: 2.675, recordNum: 2.675, leadingNumber: 2.675,
    readAmount: 2.675, floatOf: 2.675, printAmount: 2.675, storedAmount: 2.675, storedCardAmount: 2.675,
    plainNumber: 2.675,
    fmt: 'R$ 2,675', fmtNum: '2,68', printMoney: 'R$ 2,67',
    roundCents: 2.68, fmtCents: 'R$ 2,68', fieldMoney: '2,68', positiveField: '2,68', editingText: '2,675',
    builtMoney: 'R$ 2,675', dashMoney: 'R$ 2,675', editorBalanceText: 'R$ 2,675', editorDiffText: 'R$ 2,68',
    roundBinaryValue2: '2,67', printNumber: '2,67', cardCellText: '2,67', diffText: '+R$ 2,68',
    money2: 'R$ 2,67', abs2: '2,67', reportDiffText: 'R$ 2,68 (+)',
  }],
  // A residue below half a cent: '-0,00' in the form's fields and the printable amounts, 0 as a difference.
  [-0.004, {
    parseNum: -0.004, draftAmount: -0.004, recordNum: -0.004, leadingNumber: -0.004,
    readAmount: -0.004, floatOf: -0.004, printAmount: -0.004, storedAmount: -0.004, storedCardAmount: -0.004,
    plainNumber: -0.004,
    fmt: 'R$ -0,004', fmtNum: '-0,00', printMoney: 'R$ -0,00',
    roundCents: 0, fmtCents: 'R$ 0,00', fieldMoney: '-0,00', positiveField: '', editingText: '-0,004',
    builtMoney: 'R$ -0,004', dashMoney: '—', editorBalanceText: 'R$ 0,00', editorDiffText: 'R$ 0,00',
    roundBinaryValue2: '-0,00', printNumber: '-0,00', cardCellText: '-', diffText: '+R$ 0,00',
    money2: 'R$ -0,00', abs2: '0,00', reportDiffText: 'R$ 0,00 (+)',
  }],
  [-0.005, {
    parseNum: -0.005, draftAmount: -0.005, recordNum: -0.005, leadingNumber: -0.005,
    readAmount: -0.005, floatOf: -0.005, printAmount: -0.005, storedAmount: -0.005, storedCardAmount: -0.005,
    plainNumber: -0.005,
    fmt: 'R$ -0,005', fmtNum: '-0,01', printMoney: 'R$ -0,01',
    roundCents: -0.01, fmtCents: 'R$ -0,01', fieldMoney: '-0,01', positiveField: '', editingText: '-0,005',
    builtMoney: 'R$ -0,005', dashMoney: '—', editorBalanceText: 'R$ 0,00', editorDiffText: '-R$ 0,01',
    roundBinaryValue2: '-0,01', printNumber: '-0,01', cardCellText: '-', diffText: '-R$ 0,01',
    money2: 'R$ -0,01', abs2: '0,01', reportDiffText: 'R$ 0,01 (-)',
  }],
  // Negative: the printable amounts keep the sign after the prefix, the differences put it first.
  [-12.5, {
    parseNum: -12.5, draftAmount: -12.5, recordNum: -12.5, leadingNumber: -12.5,
    readAmount: -12.5, floatOf: -12.5, printAmount: -12.5, storedAmount: -12.5, storedCardAmount: -12.5,
    plainNumber: -12.5,
    fmt: 'R$ -12,50', fmtNum: '-12,50', printMoney: 'R$ -12,50',
    roundCents: -12.5, fmtCents: 'R$ -12,50', fieldMoney: '-12,50', positiveField: '', editingText: '-12,5',
    builtMoney: 'R$ -12,50', dashMoney: '—', editorBalanceText: 'R$ 0,00', editorDiffText: '-R$ 12,50',
    roundBinaryValue2: '-12,50', printNumber: '-12,50', cardCellText: '-', diffText: '-R$ 12,50',
    money2: 'R$ -12,50', abs2: '12,50', reportDiffText: 'R$ 12,50 (-)',
  }],
  // Grouping in the form and the editor, none in the printable documents, the history and the report.
  [1234567.891, {
    parseNum: 1234567.891, draftAmount: 1234567.891, recordNum: 1234567.891, leadingNumber: 1234567.891,
    readAmount: 1234567.891, floatOf: 1234567.891, printAmount: 1234567.891, storedAmount: 1234567.891,
    storedCardAmount: 1234567.891, plainNumber: 1234567.891,
    fmt: 'R$ 1.234.567,891', fmtNum: '1.234.567,89', printMoney: 'R$ 1234567,89',
    roundCents: 1234567.89, fmtCents: 'R$ 1.234.567,89', fieldMoney: '1.234.567,89', positiveField: '1.234.567,89',
    editingText: '1234567,891',
    builtMoney: 'R$ 1.234.567,891', dashMoney: 'R$ 1.234.567,891', editorBalanceText: 'R$ 1.234.567,891',
    editorDiffText: 'R$ 1.234.567,89',
    roundBinaryValue2: '1234567,89', printNumber: '1234567,89', cardCellText: '1234567,89',
    diffText: '+R$ 1234567,89',
    money2: 'R$ 1234567,89', abs2: '1234567,89', reportDiffText: 'R$ 1234567,89 (+)',
  }],
  // NaN: read as 0 by the typed-text and hosted readers, kept by the printable ones; a NaN difference prints
  // '-R$ 0,00' and '(-)'.
  [NaN, {
    parseNum: 0, draftAmount: 0, recordNum: 0, leadingNumber: NaN,
    readAmount: 0, floatOf: NaN, printAmount: NaN, storedAmount: 0, storedCardAmount: NaN, plainNumber: NaN,
    fmt: 'R$ 0,00', fmtNum: '', printMoney: 'R$ 0,00',
    roundCents: NaN, fmtCents: 'R$ 0,00', fieldMoney: '', positiveField: '', editingText: 'NaN',
    builtMoney: '', dashMoney: '—', editorBalanceText: 'R$ 0,00', editorDiffText: 'R$ 0,00',
    roundBinaryValue2: 'NaN', printNumber: '0,00', cardCellText: '-', diffText: '-R$ 0,00',
    money2: 'R$ 0,00', abs2: 'NaN', reportDiffText: 'R$ 0,00 (-)',
  }],
  // Infinity: ∞ in the form, its own name in the printable documents, R$ 0,00 in the history and the report.
  [Infinity, {
    parseNum: Infinity, draftAmount: Infinity, recordNum: Infinity, leadingNumber: NaN,
    readAmount: Infinity, floatOf: Infinity, printAmount: Infinity, storedAmount: Infinity,
    storedCardAmount: Infinity, plainNumber: Infinity,
    fmt: 'R$ ∞', fmtNum: '∞', printMoney: 'R$ Infinity',
    roundCents: Infinity, fmtCents: 'R$ ∞', fieldMoney: '∞', positiveField: '∞', editingText: 'Infinity',
    builtMoney: 'R$ ∞', dashMoney: 'R$ ∞', editorBalanceText: 'R$ ∞', editorDiffText: 'R$ ∞',
    roundBinaryValue2: 'Infinity', printNumber: 'Infinity', cardCellText: 'Infinity', diffText: '+R$ Infinity',
    money2: 'R$ 0,00', abs2: 'Infinity', reportDiffText: 'R$ 0,00 (+)',
  }],
  // Brazilian text: read whole only as typed text; the hosted and printable readers stop at the comma.
  ['1.234,56', {
    parseNum: 1234.56, draftAmount: 1234.56, recordNum: 1234.56, leadingNumber: 1.234,
    readAmount: 1.234, floatOf: 1.234, printAmount: 1.234, storedAmount: 1.234, storedCardAmount: 1.234,
    plainNumber: NaN,
    fmt: 'R$ 1,234', fmtNum: '1.234,56', printMoney: 'R$ 1,23',
  }],
  ['12,5', {
    parseNum: 12.5, draftAmount: 12.5, recordNum: 12.5, leadingNumber: 12,
    readAmount: 12, floatOf: 12, printAmount: 12, storedAmount: 12, storedCardAmount: 12, plainNumber: NaN,
    fmt: 'R$ 12,00', fmtNum: '12,50', printMoney: 'R$ 12,00',
  }],
  // Decimal-point text: typed, the point groups thousands (15000); hosted or printable, it is the decimal point.
  ['150.00', {
    parseNum: 15000, draftAmount: 15000, recordNum: 150, leadingNumber: 150,
    readAmount: 150, floatOf: 150, printAmount: 150, storedAmount: 150, storedCardAmount: 150, plainNumber: 150,
    fmt: 'R$ 150,00', fmtNum: '15.000,00', printMoney: 'R$ 150,00',
  }],
  // The prefix is read only as typed text.
  ['R$ 7,25', {
    parseNum: 7.25, draftAmount: 7.25, recordNum: 7.25, leadingNumber: NaN,
    readAmount: 0, floatOf: NaN, printAmount: NaN, storedAmount: NaN, storedCardAmount: NaN, plainNumber: NaN,
    fmt: 'R$ 0,00', fmtNum: '7,25', printMoney: 'R$ 0,00',
  }],
  ['-0', {
    parseNum: 0, draftAmount: 0, recordNum: -0, leadingNumber: -0,
    readAmount: -0, floatOf: -0, printAmount: -0, storedAmount: -0, storedCardAmount: -0, plainNumber: -0,
    fmt: 'R$ -0,00', fmtNum: '0,00', printMoney: 'R$ 0,00',
  }],
  // The text Infinity: only the float readers take it.
  ['Infinity', {
    parseNum: 0, draftAmount: 0, recordNum: 0, leadingNumber: NaN,
    readAmount: 0, floatOf: Infinity, printAmount: Infinity, storedAmount: Infinity, storedCardAmount: Infinity,
    plainNumber: NaN,
    fmt: 'R$ 0,00', fmtNum: '0,00', printMoney: 'R$ Infinity',
  }],
  ['abc', {
    parseNum: 0, draftAmount: 0, recordNum: 0, leadingNumber: NaN,
    readAmount: 0, floatOf: NaN, printAmount: NaN, storedAmount: NaN, storedCardAmount: NaN, plainNumber: NaN,
    fmt: 'R$ 0,00', fmtNum: '0,00', printMoney: 'R$ 0,00',
  }],
  // Empty text: 0 everywhere except a hosted card payment's valor, which gives NaN.
  ['', {
    parseNum: 0, draftAmount: 0, recordNum: 0, leadingNumber: NaN,
    readAmount: 0, floatOf: NaN, printAmount: 0, storedAmount: 0, storedCardAmount: NaN, plainNumber: NaN,
    fmt: 'R$ 0,00', fmtNum: '0,00', printMoney: 'R$ 0,00',
  }],
  [null, {
    parseNum: 0, draftAmount: 0, recordNum: 0, leadingNumber: NaN,
    readAmount: 0, floatOf: NaN, printAmount: 0, storedAmount: 0, storedCardAmount: 0, plainNumber: NaN,
    fmt: 'R$ 0,00', fmtNum: '0,00', printMoney: 'R$ 0,00',
  }],
  [undefined, {
    parseNum: 0, draftAmount: 0, recordNum: 0, leadingNumber: NaN,
    readAmount: 0, floatOf: NaN, printAmount: 0, storedAmount: 0, storedCardAmount: 0, plainNumber: NaN,
    fmt: 'R$ 0,00', fmtNum: '0,00', printMoney: 'R$ 0,00',
  }],
  // false: 0 for the readers that take it as missing, NaN for the printable ones.
  [false, {
    parseNum: 0, draftAmount: 0, recordNum: 0, leadingNumber: NaN,
    readAmount: 0, floatOf: NaN, printAmount: NaN, storedAmount: 0, storedCardAmount: NaN, plainNumber: NaN,
    fmt: 'R$ 0,00', fmtNum: '0,00', printMoney: 'R$ 0,00',
  }],
];

// The name of an input as a case's title.
const nameOf = v => (Object.is(v, -0) ? '-0' : typeof v === 'string' ? JSON.stringify(v) : String(v));

test('every reader and writer of the money module stands in the table', () => {
  const defined = [...fs.readFileSync(MONEY_MODULE, 'utf8').matchAll(/^function (\w+)\(/gm)].map(m => m[1]);
  const listed = [...READERS, ...TEXT_WRITERS, ...NUMBER_WRITERS, ...STEPS];
  assert.deepStrictEqual(defined.filter(name => !listed.includes(name)), [], 'functions missing from the table');
  assert.deepStrictEqual(listed.filter(name => !defined.includes(name)), [], 'names not in the module');
});

for (const [input, expected] of TABLE) {
  test('money text of ' + nameOf(input), () => {
    const names = [...READERS, ...TEXT_WRITERS, ...(typeof input === 'number' ? NUMBER_WRITERS : [])];
    const actual = Object.fromEntries(names.map(name => [name, page.fn[name](input)]));
    assert.deepStrictEqual(actual, expected);
  });
}
