// The difference and its bands: differenceBand on the difference taken to
// whole cents, the form's figures as updateTotals writes them, and the
// history list's band of the same closing as a hosted row.
import { describe, test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-script.mjs';
import { WHOLE_CENT_CASES as CASES } from '../page/closing-cases.mjs';

const page = loadPage();
beforeEach(() => {
  page.clearFields();
  page.run('estado = freshEstado();');
});

const OK = { text: '✓ OK', bg: '#e8f5e9', color: '#2e7d32' };
const SHORT = { text: '⚠ FALTANDO', bg: '#ffebee', color: '#c0272d' };
const OVER = { text: '⚠ SOBRANDO', bg: '#fff3e0', color: '#e65100' };

describe('difference bands', () => {
  // [difference, class, band]: OK from R$ 5 short to R$ 3 over, judged on
  // the difference rounded to whole cents.
  const cases = [
    [0, 'zero', OK], [-5, 'neg', OK], [-5.01, 'neg', SHORT], [-0.01, 'neg', OK], [3, 'zero', OK],
    [3.01, 'pos', OVER], [0.004, 'zero', OK], [0.005, 'zero', OK], [-0.004, 'zero', OK],
    [-5.004, 'neg', OK], [-5.006, 'neg', SHORT], [3.004, 'zero', OK], [3.005, 'pos', OVER],
    [5.684341886080802e-14, 'zero', OK], [-1000, 'neg', SHORT], [1000, 'pos', OVER],
  ];
  test('differenceBand', () => {
    for (const [d, cls, band] of cases) {
      assert.deepEqual(page.run(`const b = differenceBand(arguments[0]);
        return { cls: b.cls, text: b.text, bg: b.bg, color: b.color };`, d), { cls, ...band }, String(d));
    }
  });
});

const sum = list => list.reduce((s, n) => s + n, 0);
const brText = n => String(n).replace('.', ',');

describe('a difference is judged on its whole cents', () => {
  for (const [what, T, credit, debit, E, cents] of CASES) {
    test(what, () => {
      const sign = Math.sign(cents);

      // The form: the difference and its band, both of the whole cents.
      const form = page.run(`const [credit, debit] = arguments;
        estado.cartoes.credito = credit.map(valor => ({ valor }));
        estado.cartoes.debito = debit.map(valor => ({ valor }));
        setVal('sys-troco', arguments[2]); setVal('f-saldo-esperado', arguments[3]);
        updateTotals();
        const dif = document.getElementById('diferenca'), badge = document.getElementById('dif-badge');
        return { dif: dif.textContent, cls: dif.className, badge: badge.textContent, bg: badge.style.background,
          color: badge.style.color };`,
      credit, debit, brText(T), brText(E));
      const band = cents >= -5 && cents <= 3 ? OK : cents > 3 ? OVER : SHORT;
      assert.deepEqual(form, { dif: page.fn.fmt(cents), cls: 'dif-value ' + (cents > 3 ? 'pos' : cents < 0 ? 'neg' : 'zero'),
        badge: band.text, bg: band.bg, color: band.color }, 'the form');

      // The history list, from the closing as a hosted row.
      const hosted = { loja: 'lumeira', data: '2026-06-11', operador: 'Ana', turno: 'tarde', saldo_troco: T,
        saldo_credito: sum(credit), saldo_debito: sum(debit), saldo_esperado: E };
      const listed = page.run(`return historyStatus(historyFigures(arguments[0]).D);`, hosted);
      const magnitude = Math.abs(cents).toFixed(2).replace('.', ',');
      const label = sign === 0 ? '✓ OK (0)' : Math.abs(cents) <= 4.5 ? `✓ OK (${sign > 0 ? '+' : '-'}${magnitude})`
        : `${sign > 0 ? '+' : '-'}R$ ${magnitude} ${sign > 0 ? 'SOBRANDO' : 'FALTANDO'}`;
      assert.deepEqual(listed, { label, color: Math.abs(cents) <= 4.5 ? '#2e7d32' : sign > 0 ? '#e65100' : '#c0272d' },
        'history list');
    });
  }
});
