// Money and time text: parseNum, fmt, fmtNum, fmtTime, brNumber and
// roundCents of the page's script against their tables.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-script.mjs';

const page = loadPage();

// Checks fn (a page function's name) over [input, expected] cases.
function checkTable(fn, cases) {
  for (const [input, expected] of cases) {
    assert.strictEqual(page.fn[fn](input), expected, `${fn}(${typeof input === 'string' ? JSON.stringify(input) : input})`);
  }
}

describe('money text', () => {
  test('parseNum reads typed amounts', () => {
    checkTable('parseNum', [
      [12.5, 12.5], [-3, -3], [NaN, 0], [undefined, 0], [null, 0], ['', 0], [false, 0],
      ['R$ 1.234,56', 1234.56], ['R$1.234,56', 1234.56], ['  R$   7,25 ', 7.25],
      ['12,5', 12.5], ['-12,50', -12.5], [',50', 0.5], ['150,', 150], ['1,234,56', 1234.56],
      ['1 234,56', 1], ['12,5abc', 12.5], ['1234', 1234], ['1.234', 1234], ['1.234.567', 1234567],
      ['12.50', 1250], ['0.5', 5], ['1,234.56', 123456], ['1e3', 1000], ['5 reais', 5],
      ['abc', 0], ['R$', 0], ['r$ 5', 0], ['-0', 0], ['R$ R$ 5', 0], ['-5', -5], ['Infinity', 0],
    ]);
  });

  test('fmt writes display text with two or three decimals', () => {
    checkTable('fmt', [
      [1234.5, 'R$ 1.234,50'], [0.125, 'R$ 0,125'], [0.1 + 0.2, 'R$ 0,30'], [-5, 'R$ -5,00'],
      [0, 'R$ 0,00'], [NaN, 'R$ 0,00'], [1.005, 'R$ 1,005'], [1.0005, 'R$ 1,001'],
      [1234567.8915, 'R$ 1.234.567,892'], [999.9996, 'R$ 1.000,00'], [-2.5, 'R$ -2,50'],
      ['12,5', 'R$ 12,00'], ['abc', 'R$ 0,00'], [1e21, 'R$ 1.000.000.000.000.000.000.000,00'],
      [1.5e-7, 'R$ 0,00'],
    ]);
  });

  test('fmtNum writes field text with exactly two decimals, halves away from zero', () => {
    checkTable('fmtNum', [
      [1505, '1.505,00'], [0.5, '0,50'], [-3, '-3,00'], ['12,5', '12,50'], [undefined, '0,00'],
      [NaN, ''], [1.005, '1,01'], [-1.005, '-1,01'], [2.675, '2,68'], [1.125, '1,13'],
      [0.995, '1,00'], [33.333, '33,33'], [1234, '1.234,00'], [123, '123,00'], [0.004, '0,00'],
      ['R$ 1.234,5', '1.234,50'],
    ]);
  });

  test('fmtTime masks withdrawal times', () => {
    checkTable('fmtTime', [
      ['9', '9'], ['12', '12'], ['123', '12:3'], ['1230', '12:30'], ['12:30', '12:30'],
      ['123456', '12:34'], ['99h99', '99:99'], ['ab', ''], [undefined, ''], ['', ''],
    ]);
  });

  test('brNumber: grouping, the decimals kept between its bounds, signs and infinities', () => {
    const cases = [
      [[1234567.5, 2, 3], '1.234.567,50'], [[0.1 + 0.2, 0, 3], '0,3'], [[12, 0, 2], '12'],
      [[-0, 2, 2], '-0,00'], [[-0.004, 2, 2], '-0,00'], [[999.995, 2, 2], '1.000,00'],
      [[5e-7, 2, 3], '0,00'], [[1.2345e-5, 2, 6], '0,000012'], [[123456789012, 2, 2], '123.456.789.012,00'],
      [[Infinity, 2, 2], '∞'], [[-Infinity, 2, 2], '-∞'],
    ];
    for (const [args, expected] of cases) assert.strictEqual(page.fn.brNumber(...args), expected, args.join(', '));
  });

  test('roundCents: whole cents, halves away from zero on the shortest decimal form; -0 as 0', () => {
    const cases = [
      [0.004, 0], [-0.004, 0], [0.005, 0.01], [-0.005, -0.01], [2.675, 2.68], [1.005, 1.01],
      [-5.004, -5], [-5.006, -5.01], [3.004, 3], [3.005, 3.01], [5.684341886080802e-14, 0],
      [150 + 120.35 + 20.1 - 290.45, 0], [1.1 + 2.2 - 0.3, 3], [-0, 0], [1e21, 1e21], [12, 12],
    ];
    for (const [d, expected] of cases) assert.strictEqual(page.fn.roundCents(d), expected, String(d));
    assert.ok(Number.isNaN(page.fn.roundCents(NaN)));
    assert.strictEqual(page.fn.roundCents(Infinity), Infinity);
    assert.strictEqual(page.fn.roundCents('1,5'), '1,5', 'a value that is no number comes back unchanged');
  });

  test('the sales field formats on leaving and unformats on entering', () => {
    const shown = page.run(`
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
