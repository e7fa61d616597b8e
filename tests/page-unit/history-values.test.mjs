// The history list's value rules: hosted amounts read as numbers, each
// row's cash balance, cancellations and difference, its band of R$ 4,50
// either way, and the list's date text.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-script.mjs';

const page = loadPage();

describe('history values', () => {
  test('readAmount: numbers as they are, text by its leading decimal number, anything else 0', () => {
    const cases = [
      [12.5, 12.5], [-3, -3], [NaN, 0], [Infinity, Infinity], [null, 0], [undefined, 0], ['', 0],
      ['150.00', 150], [' 7.25', 7.25], ['12,5', 12], ['1e3', 1000], ['-4.5x', -4.5], ['abc', 0],
      ['R$ 5', 0], [true, 0], [{}, 0],
    ];
    for (const [v, expected] of cases) {
      assert.strictEqual(page.run('return readAmount(arguments[0]);', v), expected, JSON.stringify(v) ?? String(v));
    }
  });

  test('historyFigures: the row\'s own values, else those in its dados; cancellations counted once', () => {
    const figures = row => page.run('return historyFigures(arguments[0]);', row);
    const columns = { saldo_troco: 1, saldo_credito: 2, saldo_debito: 4, saldo_alimentacao: 8, saldo_vales: 16,
      saldo_areceber: 32, total_pixcnpj: 64, total_cartao_pix: 128 };
    assert.deepEqual(figures({ ...columns, saldo_esperado: 200, total_cancelamentos: 5 }), { B: 255, C: 5, D: 50 });
    // 0, '' and null in the row stand for a missing value: dados speaks.
    assert.deepEqual(figures({ saldo_troco: 0, saldo_credito: '', saldo_debito: null, saldo_esperado: '10.5',
      dados: { saldo_troco: 150, saldo_credito: '2.5', saldo_debito: 'x', total_cancelamentos: 3, saldo_esperado: 99 } }),
    { B: 152.5, C: 3, D: 139 });
    assert.deepEqual(figures({ saldo_troco: 10, total_cancelamentos: 0, dados: { cancelamentos: '4' } }),
      { B: 10, C: 4, D: 6 }, 'the cancellations of dados when neither total is present');
    assert.deepEqual(figures({ saldo_troco: '12', total_cancelamentos: '2', dados: { total_cancelamentos: 7 } }),
      { B: 12, C: 2, D: 10 });
    for (const odd of [null, 'texto', [1, 2], { dados: 'texto' }]) {
      assert.deepEqual(figures(odd), { B: 0, C: 0, D: 0 }, JSON.stringify(odd));
    }
  });

  test('historyStatus: OK within R$ 4,50 either way on the whole cents, both bounds included', () => {
    const GREEN = '#2e7d32', ORANGE = '#e65100', RED = '#c0272d';
    const cases = [
      [0, '✓ OK (0)', GREEN], [5.684341886080802e-14, '✓ OK (0)', GREEN], [-0.004, '✓ OK (0)', GREEN],
      [0.005, '✓ OK (+0,01)', GREEN], [4.5, '✓ OK (+4,50)', GREEN], [4.504, '✓ OK (+4,50)', GREEN],
      [4.505, '+R$ 4,51 SOBRANDO', ORANGE], [4.51, '+R$ 4,51 SOBRANDO', ORANGE], [-4.5, '✓ OK (-4,50)', GREEN],
      [-4.504, '✓ OK (-4,50)', GREEN], [-4.505, '-R$ 4,51 FALTANDO', RED], [-1234.5, '-R$ 1234,50 FALTANDO', RED],
      [1234.5, '+R$ 1234,50 SOBRANDO', ORANGE],
    ];
    for (const [d, label, color] of cases) {
      assert.deepEqual(page.run('return historyStatus(arguments[0]);', d), { label, color }, String(d));
    }
  });

  test('money2 and dateText: two decimals without grouping, day/month/year', () => {
    assert.deepEqual(page.run(`return [money2(1234.5), money2(-0.125), money2(NaN), money2(Infinity), money2(0.005),
      dateText('2026-06-11'), dateText(''), dateText(null)];`),
    ['R$ 1234,50', 'R$ -0,13', 'R$ 0,00', 'R$ 0,00', 'R$ 0,01', '11/06/2026', '', '']);
  });
});
