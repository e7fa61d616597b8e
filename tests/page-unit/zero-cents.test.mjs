// A difference's text is written from its whole cents wherever a band is
// decided on them: a residue of the double sums (0,30 less 0,10 + 0,20 is
// -5.6e-17) reads as the zero that its band says, never "-0,00", in the
// form, the receipt and report documents, the stored closing's print and
// the history list (the send summary, the record report and the editor:
// tests/page/keep-work.test.mjs). Stored and sent values stay unrounded.
import { describe, test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-script.mjs';

const page = loadPage();
beforeEach(() => {
  page.clearFields();
  page.run('estado = freshEstado();');
});

const sum = list => list.reduce((s, n) => s + n, 0);

// The value and its class of a printable document's row.
function docRow(html, label) {
  const m = new RegExp('<span>' + label + '</span><span class="val([^"]*)">([^<]*)</span>').exec(html);
  assert.ok(m, 'no row ' + label);
  return [m[2], m[1].trim()];
}

// [case, credit rows, cancellation rows, expected balance, texts by place]
const CASES = [
  ['credit 0,30 against cancellations 0,10 + 0,20', [0.3], [0.1, 0.2], 0, {
    form: 'R$ 0,00', receipt: '+R$ 0,00 ✓ OK', report: '+R$ 0,00', stored: '+R$ 0,00 ✓ OK', history: '✓ OK (0)',
  }],
  ['a shortfall of 0,004', [], [], 0.004, {
    form: 'R$ 0,00', receipt: '+R$ 0,00 ✓ OK', report: '+R$ 0,00', stored: '+R$ 0,00 ✓ OK', history: '✓ OK (0)',
  }],
  ['a shortfall of 0,005 is a cent', [], [], 0.005, {
    form: 'R$ -0,01', receipt: '-R$ 0,01', report: '-R$ 0,01', stored: '-R$ 0,01', history: '✓ OK (-0,01)',
  }],
  ['credit 1,10 + 2,20 against 0,30, just above 3', [1.1, 2.2], [], 0.3, {
    form: 'R$ 3,00', receipt: '+R$ 3,00', report: '+R$ 3,00', stored: '+R$ 3,00', history: '✓ OK (+3,00)',
  }],
  ['a shortfall of 5,006', [], [], 5.006, {
    form: 'R$ -5,01', receipt: '-R$ 5,01', report: '-R$ 5,01', stored: '-R$ 5,01', history: '-R$ 5,01 FALTANDO',
  }],
];

describe('a difference reads as its whole cents', () => {
  for (const [what, credit, cancels, E, texts] of CASES) {
    test(what, () => {
      const raw = sum(credit) - E - sum(cancels);
      const cancelRows = cancels.map((valor, i) => ({ numero: String(i + 1), valor, motivo: '' }));

      const form = page.run(`const [credit, cancels, esperado] = arguments;
        estado.cartoes.credito = credit.map(valor => ({ valor }));
        estado.cancelamentos = cancels;
        setVal('f-saldo-esperado', esperado);
        updateTotals();
        return [document.getElementById('diferenca').textContent, buildEstadoForBackend()];`,
      credit, cancelRows, String(E).replace('.', ','));
      assert.equal(form[0], texts.form, 'form');
      const sent = form[1];
      assert.equal(sum(sent.cartoes.credito) - sent.saldo_esperado - sent.total_cancelamentos, raw,
        'the record sent keeps the unrounded amounts');

      const doc = { sys_total: sum(credit), saldo_esperado: E, cancelamentos_arr: cancelRows };
      const receipt = docRow(page.fn.buildPrintHTML(doc), 'DIFERENÇA');
      assert.deepEqual(receipt, [texts.receipt, texts.receipt.endsWith('✓ OK') ? 'diff-ok' : 'diff-bad'], 'receipt');
      assert.equal(docRow(page.fn.buildReportHTML(doc), '📐 Diferença:')[0], texts.report, 'report document');

      const hosted = { loja: 'lumeira', data: '2026-06-11', operador: 'Ana', turno: 'tarde', saldo_credito: sum(credit),
        saldo_esperado: E, total_cancelamentos: sum(cancels), dados: { cancelamentos: cancelRows } };
      const stored = page.run(`return buildPrintHTML(consultaToPrintData(arguments[0]));`, hosted);
      assert.equal(docRow(stored, 'DIFERENÇA')[0], texts.stored, 'stored closing print');
      assert.equal(page.run(`return historyStatus(historyFigures(arguments[0]).D).label;`, hosted), texts.history,
        'history list');
    });
  }
});
