// The summary report (buildReportHTML) and its print preview, opened from
// the send confirmation.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { makeTempDir, removeDir, saveScreenshot, waitFor } from './page-app.mjs';
import { HostedApp, fillForm, readHtml, readPreview } from './send-peer.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-print-'); app = await new HostedApp(dir).start(); });
after(async () => { await app?.stop(); removeDir(dir); });
beforeEach(async () => {
  await app.exec(`localStorage.clear(); document.getElementById('print-preview-overlay')?.remove();
    closeConfirmModal(); estado = freshEstado(); init();`);
});

const confirmOpen = () => app.exec(`return document.getElementById('modal-confirm').classList.contains('open');`);
const row = (d, label) => (d.rows.find(r => r[0] === label) || []).slice(1);
const clickPreviewButton = text => app.exec(`Array.from(document.querySelectorAll('#print-preview-overlay button'))
  .find(b => b.textContent === arguments[0]).click();`, text);

describe('summary report from the send confirmation', () => {
  test('the report of a filled form opens above the confirmation, which stays', async () => {
    await fillForm(app);
    await app.click('#btn-enviar');
    await waitFor(confirmOpen, 'the confirmation');
    const summary = await app.text('confirm-summary');
    await app.click('#confirm-print');
    const p = await waitFor(() => readPreview(app), 'the report preview');
    await saveScreenshot(app, 'report-preview.png');
    assert.deepEqual(p.children, ['frame', '🖨️ Imprimir', '✕ Fechar']);
    assert.equal(p.doc.title, 'Recibo');
    assert.deepEqual(p.doc.header, ['📅 Data: 2025-03-14', '👤 Operador: Marina Souza', '⏰ Turno: tarde',
      '🏪 Loja: Lumeira']);
    assert.deepEqual(p.doc.rows, [
      ['💸 Sangrias:', 'R$ 100,00', ''], ['📝 Despesas:', 'R$ 45,50', ''], ['💰 Vales:', 'R$ 15,00', ''],
      ['👥 À Receber:', 'R$ 30,00', ''], ['🔵 PIX CNPJ:', 'R$ 20,00', ''], ['💳 Crédito:', 'R$ 250,25', ''],
      ['💳 Débito:', 'R$ 80,00', ''], ['💳 Alimentação:', 'R$ 40,00', ''], ['❌ Cancelamentos:', 'R$ 5,00', ''],
      ['📋 Fechamento (contado):', 'R$ 510,25', ''], ['🖥️ Total Sistema:', 'R$ 595,25', ''],
      ['🎯 Saldo Esperado (contado):', 'R$ 590,25', ''], ['📐 Diferença:', '+R$ 0,00', 'diff-ok'],
      ['👥 Clientes:', '42', ''], ['🍗 Frango Assado:', '7', ''], ['💰 Vendas:', 'R$ 1234,50', ''],
    ]);
    assert.equal(p.doc.idLine, 'ID: Lumeira_2025-03-14_Marina Souza');
    assert.match(p.doc.footer, /^Gerado em \d\d\/\d\d\/\d{4},? \d\d:\d\d:\d\d$/);
    assert.equal(p.doc.footerWeight, '400', 'the report footer is of normal weight in the preview');
    assert.equal(await confirmOpen(), true, 'the confirmation stays beneath');

    await clickPreviewButton('✕ Fechar');
    assert.equal(await readPreview(app), null);
    assert.equal(await confirmOpen(), true);
    assert.equal(await app.text('confirm-summary'), summary, 'the same summary shows again');
    await app.click('#confirm-cancel');
    assert.equal(await confirmOpen(), false);
  });

  test('a record that cannot be built: alert, nothing opens, the confirmation stays', async () => {
    await fillForm(app);
    await app.click('#btn-enviar');
    await waitFor(confirmOpen, 'the confirmation');
    const before = app.messageBoxes().length;
    await app.exec(`window._build = buildReciboData; window.buildReciboData = () => { throw new Error('x'); };`);
    try {
      await app.click('#confirm-print');
      await waitFor(() => app.messageBoxes().length > before, 'the alert');
    } finally {
      await app.exec(`window.buildReciboData = window._build;`);
    }
    assert.equal(app.messageBoxes().at(-1), 'Erro ao montar dados do recibo.');
    assert.equal(await readPreview(app), null);
    assert.equal(await confirmOpen(), true);
  });
});

// [what, record, expectations on the report's rows]
const REPORT_CASES = [
  ['D exactly 0: green', { sys_total: 100, saldo_esperado: 100 }, { '📐 Diferença:': ['+R$ 0,00', 'diff-ok'] }],
  ['D = 0.01: red', { sys_total: 100.01, saldo_esperado: 100 }, { '📐 Diferença:': ['+R$ 0,01', 'diff-bad'] }],
  ['D = -5: red', { sys_total: 95, saldo_esperado: 100 }, { '📐 Diferença:': ['-R$ 5,00', 'diff-bad'] }],
  ['cancellations: the list sum, not the flat total', {
    sys_total: 10, saldo_esperado: 0, cancelamentos: 99, cancelamentos_arr: [{ valor: 2 }, { valor: 3 }],
  }, { '❌ Cancelamentos:': ['R$ 5,00', ''], '📐 Diferença:': ['+R$ 5,00', 'diff-bad'] }],
  ['a missing amount and a counter of 0 print 0', { vendas: null, clientes: 0 },
    { '💰 Vendas:': ['R$ 0,00', ''], '👥 Clientes:': ['0', ''], '🍗 Frango Assado:': ['0', ''] }],
];

describe('summary report layout', () => {
  for (const [what, rec, expected] of REPORT_CASES) {
    test(what, async () => {
      const d = await readHtml(app, await app.exec(`return buildReportHTML(arguments[0]);`, rec));
      assert.equal(d.title, 'Relatório de Fechamento');
      for (const [label, value] of Object.entries(expected)) assert.deepEqual(row(d, label), value, label);
    });
  }

  test('no line for the PIX card total; markup prints literally', async () => {
    const d = await readHtml(app, await app.exec(`return buildReportHTML(arguments[0]);`, {
      voucher: 10, loja: '<b>L&J</b>', data: '2025-01-02', operador: '"Zé" <i>', turno: "'t'",
    }));
    assert.equal(d.rows.length, 16);
    assert.equal(d.rows.some(r => r[1] === 'R$ 10,00'), false);
    assert.equal(d.injected, 0);
    assert.deepEqual(d.header, ['📅 Data: 2025-01-02', '👤 Operador: "Zé" <i>', "⏰ Turno: 't'", '🏪 Loja: <b>L&J</b>']);
    assert.equal(d.idLine, 'ID: <b>L&J</b>_2025-01-02_"Zé" <i>');
  });
});
