// Money and time text: parseNum, fmt, fmtNum and fmtTime evaluated in the
// page against their tables.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { App, makeTempDir, removeDir, stopDriver } from './page-app.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-money-'); app = await new App(dir).start(); });
after(async () => { await app?.stop(); stopDriver(); removeDir(dir); });

// Runs fn (a page helper's name) over the inputs in the page. Inputs travel
// as JSON; {absent: true} stands for undefined and {nan: true} for NaN.
async function evalInPage(fn, inputs) {
  return app.exec(`
    const fn = window[arguments[0]];
    const decode = v => (v && v.absent) ? undefined : (v && v.nan) ? NaN : v;
    return arguments[1].map(v => { const r = fn(decode(v)); return Object.is(r, -0) ? '-0' : r; });`,
  fn, inputs);
}

function checkTable(results, cases) {
  cases.forEach(([input, expected], i) => {
    assert.strictEqual(results[i], expected, `input ${JSON.stringify(input)}`);
  });
}

describe('money text', () => {
  test('parseNum reads typed amounts', async () => {
    const cases = [
      [12.5, 12.5], [-3, -3], [{ nan: true }, 0], [{ absent: true }, 0], [null, 0], ['', 0], [false, 0],
      ['R$ 1.234,56', 1234.56], ['R$1.234,56', 1234.56], ['  R$   7,25 ', 7.25],
      ['12,5', 12.5], ['-12,50', -12.5], [',50', 0.5], ['150,', 150], ['1,234,56', 1234.56],
      ['1 234,56', 1], ['12,5abc', 12.5], ['1234', 1234], ['1.234', 1234], ['1.234.567', 1234567],
      ['12.50', 1250], ['0.5', 5], ['1,234.56', 123456], ['1e3', 1000], ['5 reais', 5],
      ['abc', 0], ['R$', 0], ['r$ 5', 0], ['-0', 0], ['R$ R$ 5', 0], ['-5', -5], ['Infinity', 0],
    ];
    checkTable(await evalInPage('parseNum', cases.map(c => c[0])), cases);
  });

  test('fmt writes display text with two or three decimals', async () => {
    const cases = [
      [1234.5, 'R$ 1.234,50'], [0.125, 'R$ 0,125'], [0.1 + 0.2, 'R$ 0,30'], [-5, 'R$ -5,00'],
      [0, 'R$ 0,00'], [{ nan: true }, 'R$ 0,00'], [1.005, 'R$ 1,005'], [1.0005, 'R$ 1,001'],
      [1234567.8915, 'R$ 1.234.567,892'], [999.9996, 'R$ 1.000,00'], [-2.5, 'R$ -2,50'],
      ['12,5', 'R$ 12,00'], ['abc', 'R$ 0,00'], [1e21, 'R$ 1.000.000.000.000.000.000.000,00'],
      [1.5e-7, 'R$ 0,00'],
    ];
    checkTable(await evalInPage('fmt', cases.map(c => c[0])), cases);
  });

  test('fmtNum writes field text with exactly two decimals, halves away from zero', async () => {
    const cases = [
      [1505, '1.505,00'], [0.5, '0,50'], [-3, '-3,00'], ['12,5', '12,50'], [{ absent: true }, '0,00'],
      [{ nan: true }, ''], [1.005, '1,01'], [-1.005, '-1,01'], [2.675, '2,68'], [1.125, '1,13'],
      [0.995, '1,00'], [33.333, '33,33'], [1234, '1.234,00'], [123, '123,00'], [0.004, '0,00'],
      ['R$ 1.234,5', '1.234,50'],
    ];
    checkTable(await evalInPage('fmtNum', cases.map(c => c[0])), cases);
  });

  test('fmtTime masks withdrawal times', async () => {
    const cases = [
      ['9', '9'], ['12', '12'], ['123', '12:3'], ['1230', '12:30'], ['12:30', '12:30'],
      ['123456', '12:34'], ['99h99', '99:99'], ['ab', ''], [{ absent: true }, ''], ['', ''],
    ];
    checkTable(await evalInPage('fmtTime', cases.map(c => c[0])), cases);
  });

  test('the sales field formats on leaving and unformats on entering', async () => {
    const shown = await app.exec(`
      const el = document.getElementById('f-vendas');
      const out = [];
      for (const typed of ['1234,5', '150,50', '-5', '0', 'abc']) {
        el.value = typed;
        fmtMoneyInput(el); const left = el.value;
        unfmtMoneyInput(el); const entered = el.value;
        fmtMoneyInput(el);
        out.push([left, entered, el.value]);
      }
      el.value = '';
      return out;`);
    assert.deepStrictEqual(shown, [
      ['1.234,50', '1234,5', '1.234,50'],
      ['150,50', '150,5', '150,50'],
      ['-5', '-5', '-5'],
      ['0', '0', '0'],
      ['abc', 'abc', 'abc'],
    ]);
  });
});
