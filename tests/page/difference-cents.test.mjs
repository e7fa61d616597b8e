// A difference is judged on its whole cents: the residues that double sums
// of cent amounts leave (a balanced closing's D is about 5.7e-14) must not
// turn a balanced closing into a surplus anywhere the page shows one: the
// send summary, the receipt and report documents, the record report and the
// editor (the form's band and the history list's: tests/page-unit).
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { App, makeTempDir, removeDir, waitFor } from './page-app.mjs';
import { fillForm, readHtml } from './send-peer.mjs';
import { WHOLE_CENT_CASES as CASES } from './closing-cases.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-cents-'); app = await new App(dir).start(); });
after(async () => { await app?.stop(); removeDir(dir); });
beforeEach(async () => {
  await app.exec(`localStorage.clear(); closeConfirmModal(); closeEditModal(); closeRelatorioModal();
    estado = freshEstado(); init();`);
});

const sum = list => list.reduce((s, n) => s + n, 0);
const brText = n => String(n).replace('.', ',');
const GREEN = 'rgb(46, 125, 50)';
const ORANGE = 'rgb(230, 81, 0)';
const RED = 'rgb(192, 39, 45)';
const BACKGROUND = { 0: 'rgb(232, 245, 233)', 1: 'rgb(255, 243, 224)', '-1': 'rgb(255, 235, 238)' };
const row = (d, label) => d.rows.find(r => r[0] === label).slice(1);

describe('a difference is judged on its whole cents', () => {
  for (const [what, T, credit, debit, E, cents] of CASES) {
    test(what, async () => {
      const raw = T + sum(credit) + sum(debit) - E;
      const sign = Math.sign(cents);
      const colour = sign === 0 ? GREEN : sign > 0 ? ORANGE : RED;

      // The send summary.
      await fillForm(app, {
        data: '2026-06-11', operador: 'Ana', turno: 'tarde', loja: 'Lumeira', sangrias: [], despesas: [],
        pixcnpj: [], vales: [], receber: [], cancelamentos: [],
        cartoes: { credito: credit.map(valor => ({ valor })), debito: debit.map(valor => ({ valor })),
          alimentacao: [], pix: [] },
        troco: brText(T), esperado: brText(E), vendas: 0, clientes: 0, frango: 0, observacoes: '',
      });
      await app.exec(`openConfirmModal();`);
      assert.equal(await app.exec(`return getComputedStyle(document.querySelector('#confirm-summary .sum-diff b')).color;`),
        colour, 'send summary');
      await app.exec(`closeConfirmModal();`);

      // The receipt and report documents (a stored closing prints the receipt).
      const doc = { sys_total: T + sum(credit) + sum(debit), saldo_esperado: E };
      const receipt = await readHtml(app, await app.exec(`return buildPrintHTML(arguments[0]);`, doc));
      const [text, cls] = row(receipt, 'DIFERENÇA');
      assert.equal(cls, sign === 0 ? 'diff-ok' : 'diff-bad', 'receipt colour');
      assert.equal(text.endsWith(' ✓ OK'), sign === 0, 'receipt mark');
      assert.equal(text.replace(' ✓ OK', ''), await app.exec(`return diffText(arguments[0]);`, raw), 'receipt text');
      const stored = await readHtml(app, await app.exec(`return buildPrintHTML(consultaToPrintData(arguments[0]));`,
        { saldo_troco: T, saldo_credito: sum(credit), saldo_debito: sum(debit), saldo_esperado: E }));
      assert.equal(row(stored, 'DIFERENÇA')[1], cls, 'stored closing print');
      const report = await readHtml(app, await app.exec(`return buildReportHTML(arguments[0]);`, doc));
      assert.equal(row(report, '📐 Diferença:')[1], cls, 'report document');

      // The record report, from a hosted row.
      const hosted = { loja: 'lumeira', data: '2026-06-11', operador: 'Ana', turno: 'tarde', saldo_troco: T,
        saldo_credito: sum(credit), saldo_debito: sum(debit), saldo_esperado: E };
      await app.exec(`buildRelatorioModal(arguments[0]);`, hosted);
      assert.deepEqual(await app.exec(`const s = document.getElementById('relatorio-status');
        return [s.textContent, getComputedStyle(s).color];`),
      [sign === 0 ? '✓ OK' : sign > 0 ? '⚠ SOBRANDO' : '⚠ FALTANDO', colour], 'record report');
      await app.exec(`closeRelatorioModal();`);

      // The editor, recalculated 50 ms after it shows.
      await app.exec(`openEditModal(arguments[0]);`,
        { ...hosted, cartoes_credito: credit, cartoes_debito: debit, dados: {} });
      await waitFor(async () => (await app.exec(`return document.getElementById('edit-diferenca-box').style.background;`)) !== '',
        'the editor\'s recalculation');
      assert.equal(await app.exec(`return getComputedStyle(document.getElementById('edit-diferenca-box')).backgroundColor;`),
        BACKGROUND[sign], 'editor');
    });
  }
});
