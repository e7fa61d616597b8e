// The receipt: its record (buildReciboData, whose values tests/page-unit
// checks) and what the native printer makes of it, the receipt button, and
// the printable 80 mm receipt.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { makeTempDir, removeDir, saveScreenshot, waitFor } from './page-app.mjs';
import { HostedApp, SAMPLE, fillForm, readHtml, readPreview } from './send-peer.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-receipt-'); app = await new HostedApp(dir).start(); });
after(async () => { await app?.stop(); removeDir(dir); });
beforeEach(async () => {
  await app.exec(`localStorage.clear(); document.getElementById('print-preview-overlay')?.remove();
    document.getElementById('notice-toast')?.remove();
    for (const id of ['sys-troco', 'f-saldo-esperado', 'f-vendas', 'f-clientes', 'f-frango', 'f-obs']) setVal(id, '');
    config = defaultConfig(); estado = freshEstado(); init();`);
});

const recordText = () => app.exec(`return JSON.stringify(buildReciboData());`);
const NOT_CONFIGURED = 'Impressora nao configurada. Use o botao de detectar ou configure manualmente.';

describe('receipt record', () => {
  test('right after clearing the draft the record has no counters', async () => {
    await app.exec(`clearDraft();`);
    const rec = JSON.parse(await recordText());
    assert.equal('clientes' in rec, false);
    assert.equal('frango' in rec, false);
    assert.deepEqual(rec.despesas_arr, [], 'a cleared draft holds empty lists until it is rendered again');
  });

  test('the native reader takes the record; a counter out of range is refused', async () => {
    await fillForm(app);
    const ok = await app.invoke('imprimir_recibo', { data: await recordText() });
    assert.deepEqual(ok, { ok: false, error: NOT_CONFIGURED }, 'read, then refused only for want of a printer');
    await app.exec(`estado.clientes = 3000000000;`);
    const big = await app.invoke('imprimir_recibo', { data: await recordText() });
    assert.equal(big.ok, false);
    assert.match(big.error, /^Erro ao analisar dados: /);
  });
});

// The receipt of SAMPLE as the layout prints it: [label, value, class].
const SAMPLE_ROWS = [
  ['Data:', '2025-03-14', ''], ['Operador:', 'Marina Souza', ''], ['Turno:', 'tarde', ''],
  ['10:30: (Carlos)', 'R$ 100,00', ''], ['TOTAL SANGRIAS:', 'R$ 100,00', ''],
  ['Energia (conta)', 'R$ 45,50', ''], ['TOTAL DESPESAS:', 'R$ 45,50', ''],
  ['PIX CNPJ', 'R$ 20,00', ''], ['TOTAL PIX CNPJ:', 'R$ 20,00', ''],
  ['Rui', 'R$ 15,00', ''], ['TOTAL VALES:', 'R$ 15,00', ''],
  ['Bar do Zé', 'R$ 30,00', ''], ['TOTAL A RECEBER:', 'R$ 30,00', ''],
  ['Nº 12 (troco)', 'R$ 5,00', ''], ['TOTAL:', 'R$ 5,00', ''],
  ['Soma Cartões:', 'R$ 380,25', ''],
  ['Troco', 'R$ 150,00', ''], ['Crédito', 'R$ 250,25', ''], ['Débito', 'R$ 80,00', ''],
  ['Alimentação', 'R$ 40,00', ''], ['Vales', 'R$ 15,00', ''], ['À Receber', 'R$ 30,00', ''],
  ['PIX Cartão', 'R$ 10,00', ''], ['PIX CNPJ', 'R$ 20,00', ''], ['TOTAL SISTEMA', 'R$ 595,25', ''],
  ['Saldo Esperado', 'R$ 590,25', ''], ['DIFERENÇA', '+R$ 0,00 ✓ OK', 'diff-ok'],
  ['Dinheiro:', 'R$ 100,00', ''], ['Cartões:', 'R$ 380,25', ''], ['À Receber:', 'R$ 30,00', ''],
  ['TOTAL:', 'R$ 510,25', ''],
  ['Clientes:', '42', ''], ['Frango Assado:', '7', ''], ['Vendas:', 'R$ 1234,50', ''],
];
const ALL_TITLES = ['SANGRIAS', 'DESPESAS', 'PIX CNPJ', 'VALES', 'A RECEBER', 'CANCELAMENTOS',
  'DETALHAMENTO DE CARTÕES', 'SALDO DE CAIXA (SISTEMA) — RESUMO', 'FECHAMENTO (CONTADO)', 'CONTADORES'];
const GREY = 'rgb(85, 85, 85)';
const BLACK = 'rgb(0, 0, 0)';

describe('receipt button', () => {
  test('without a printer the preview of the receipt opens; print and close', async () => {
    await fillForm(app);
    const boxesBefore = app.messageBoxes().length;
    await app.click('#btn-recibo');
    const p = await waitFor(() => readPreview(app), 'the receipt preview');
    await saveScreenshot(app, 'receipt-preview.png');
    await app.exec(`const w = document.getElementById('print-iframe').contentWindow; w.scrollTo(0, w.document.body.scrollHeight);`);
    await saveScreenshot(app, 'receipt-preview-end.png');
    assert.deepEqual(p.children, ['frame', '🖨️ Imprimir', '✕ Fechar']);
    assert.equal(p.z, '99999');
    assert.equal(p.doc.title, 'Recibo');
    assert.deepEqual(p.doc.header, ['Lumeira', 'Somarel']);
    assert.deepEqual(p.doc.titles, ALL_TITLES);
    assert.deepEqual(p.doc.rows, SAMPLE_ROWS);
    assert.deepEqual(p.doc.cards, [['CRÉD', 'DÉBIT', 'ALIM', 'PIX'], ['200,00', '80,00', '40,00', '10,00'],
      ['50,25', '-', '-', '-'], ['250,25', '80,00', '40,00', '10,00']]);
    assert.deepEqual(p.doc.cardColours.map(r => r[2]), [BLACK, GREY, GREY, GREY], 'ALIM cells grey, heading black');
    assert.equal(p.doc.cardColours[1][1], BLACK);
    assert.equal(p.doc.obs, SAMPLE.observacoes);
    assert.match(p.doc.footer, /^Gerado em \d\d\/\d\d\/\d{4},? \d\d:\d\d:\d\d$/);
    assert.equal(p.doc.footerWeight, '700', 'the receipt footer stays bold');
    assert.equal(p.doc.background, 'rgb(255, 255, 255)');
    assert.equal(await app.exec(`return document.getElementById('btn-recibo').disabled;`), false);
    assert.equal(app.messageBoxes().length, boxesBefore, 'a printer failure shows nothing');

    // The system print dialog would hold the page: count the calls instead.
    await app.exec(`const w = document.getElementById('print-iframe').contentWindow;
      window._prints = 0; w.print = () => { window._prints++; };`);
    await app.exec(`Array.from(document.querySelectorAll('#print-preview-overlay button'))
      .find(b => b.textContent === '🖨️ Imprimir').click();`);
    assert.equal(await app.exec('return window._prints;'), 1);
    assert.ok((await readPreview(app)), 'printing leaves the preview open');
    await app.exec(`Array.from(document.querySelectorAll('#print-preview-overlay button'))
      .find(b => b.textContent === '✕ Fechar').click();`);
    assert.equal(await readPreview(app), null);
    assert.equal(await app.exec(`return document.getElementById('modal-confirm').classList.contains('open');`), false);
  });

  test('a second receipt replaces the open preview', async () => {
    await app.click('#btn-recibo');
    await waitFor(() => readPreview(app), 'the first preview');
    await app.exec(`document.getElementById('btn-recibo').click();`);
    await waitFor(async () => (await readPreview(app))?.overlays === 1, 'one preview');
  });
});

// [what, record, check(doc)]
const LAYOUT_CASES = [
  ['every list empty: no detail section, four "-" totals', {}, d => {
    assert.deepEqual(d.titles, ALL_TITLES.slice(6));
    assert.deepEqual(d.cards, [['CRÉD', 'DÉBIT', 'ALIM', 'PIX'], ['-', '-', '-', '-']]);
    assert.deepEqual(row(d, 'Soma Cartões:'), 'R$ 0,00');
    assert.equal(d.obs, null);
  }],
  ['withdrawals 10 and -3: one line, total 7; an amount under valor is listed', {
    sangrias_arr: [{ hora: '09:00', retirada: 10, gerente: '' }, { hora: '', retirada: -3, gerente: 'Ana' },
      { hora: '', gerente: 'Rui', valor: 4 }],
    despesas_arr: [{ desc: 'x', obs: '', valor: 0 }],
  }, d => {
    assert.deepEqual(d.titles, ['SANGRIAS', ...ALL_TITLES.slice(6)], 'a list of zeros prints no section');
    assert.deepEqual(d.rows.slice(3, 6).map(r => r.slice(0, 2)),
      [['09:00: ', 'R$ 10,00'], ['(Rui)', 'R$ 4,00'], ['TOTAL SANGRIAS:', 'R$ 11,00']]);
  }],
  ['labels: PIX without name, expense with only a note, cancellation number and reason', {
    pixcnpj_arr: [{ nome: '', valor: 1 }], despesas_arr: [{ desc: '', obs: 'x', valor: 2 }],
    cancelamentos_arr: [{ numero: '', valor: 3, motivo: 'erro' }, { numero: '12', valor: 4, motivo: '' }],
    vales_arr: [{ nome: 'Bia', obs: 'adiant.', valor: 5 }],
  }, d => {
    assert.deepEqual(d.rows.slice(3).filter(r => /R\$ [1-5],00/.test(r[1]) && !r[0].startsWith('TOTAL'))
      .map(r => r[0]).slice(0, 5), [' (x)', 'PIX CNPJ', 'Bia (adiant.)', ' (erro)', 'Nº 12']);
    assert.equal(row(d, 'TOTAL:'), 'R$ 7,00', 'the cancellations total row');
  }],
  ['money text: two decimals of the exact value, sign after the prefix, NaN as 0', {
    saldo_troco: 1234.5, saldo_esperado: -12.5, fechamento_dinheiro: 0.125, fechamento_cartoes: 1.005,
    fechamento_receber: NaN, vendas: 1e6,
  }, d => {
    assert.deepEqual(['Troco', 'Saldo Esperado', 'Dinheiro:', 'Cartões:', 'À Receber:', 'Vendas:'].map(l => row(d, l)),
      ['R$ 1234,50', 'R$ -12,50', 'R$ 0,13', 'R$ 1,00', 'R$ 0,00', 'R$ 1000000,00']);
  }],
  ['card cells of 0 or below show "-" and still count', {
    cartoes_credito: [5, -5], cartoes_debito: [0, 0, 2.5], cartoes_pix: [-1],
  }, d => {
    assert.deepEqual(d.cards.slice(1), [['5,00', '-', '-', '-'], ['-', '-', '-', '-'],
      ['-', '2,50', '-', '-'], ['-', '2,50', '-', '-']]);
    assert.equal(row(d, 'Soma Cartões:'), 'R$ 1,50');
  }],
  ['counted total 0 prints the sum of the three', {
    fechamento: 0, fechamento_dinheiro: 100, fechamento_cartoes: 50, fechamento_receber: 0,
  }, d => assert.equal(d.rows.filter(r => r[0] === 'TOTAL:').pop()[1], 'R$ 150,00')],
  ['markup in values prints literally', {
    loja: '<b>A&B</b>', operador: '"O\'Neil" <i>x</i>', turno: '&amp;', observacoes: '<img src=x onerror="alert(1)">',
    receber_arr: [{ nome: '<script>alert(2)</script>', valor: 1 }], clientes: '<b>9</b>',
  }, d => {
    assert.equal(d.injected, 0);
    assert.deepEqual(d.header, ['<b>A&B</b>', 'Somarel']);
    assert.deepEqual([row(d, 'Operador:'), row(d, 'Turno:'), row(d, 'Clientes:')],
      ['"O\'Neil" <i>x</i>', '&amp;', '<b>9</b>']);
    assert.equal(d.obs, '<img src=x onerror="alert(1)">');
    assert.equal(d.rows.find(r => r[1] === 'R$ 1,00')[0], '<script>alert(2)</script>');
  }],
];
const row = (d, label) => (d.rows.find(r => r[0] === label) || [])[1];

// [sys_total, saldo_esperado, cancellations, text, class]
const DIFF_CASES = [
  [10, 10, [], '+R$ 0,00 ✓ OK', 'diff-ok'],
  [13.5, 10, [], '+R$ 3,50', 'diff-bad'],
  [10, 10, [{ valor: 5 }], '-R$ 5,00', 'diff-bad'],
  // Residues below half a cent are OK and read as the zero they are.
  [0.004, 0, [], '+R$ 0,00 ✓ OK', 'diff-ok'],
  [0, 0.004, [], '+R$ 0,00 ✓ OK', 'diff-ok'],
  [0.005, 0, [], '+R$ 0,01', 'diff-bad'],
];

describe('printable receipt layout', () => {
  for (const [what, rec, check] of LAYOUT_CASES) {
    test(what, async () => {
      const html = await app.exec(`return buildPrintHTML(arguments[0]);`, rec);
      const d = await readHtml(app, html);
      assert.equal(d.title, 'Somarel');
      check(d);
    });
  }

  test('the difference and its mark', async () => {
    for (const [sys, exp, cancels, text, cls] of DIFF_CASES) {
      const d = await readHtml(app, await app.exec(`return buildPrintHTML(arguments[0]);`,
        { sys_total: sys, saldo_esperado: exp, cancelamentos_arr: cancels }));
      assert.deepEqual(d.rows.find(r => r[0] === 'DIFERENÇA').slice(1), [text, cls], `D = ${sys} - ${exp}`);
    }
  });
});
