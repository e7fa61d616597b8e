// Printing a stored closing: a hosted row (from the peer) converted by
// consultaToPrintData (whose values tests/page-unit checks) and shown by
// printRelatorio.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { makeTempDir, removeDir, saveScreenshot, waitFor } from './page-app.mjs';
import { HostedApp, fillForm, readHtml, readPreview, startPeer } from './send-peer.mjs';

let app, dir, peer;
before(async () => {
  peer = await startPeer();
  dir = makeTempDir('page-print-stored-');
  app = await new HostedApp(dir, peer.installation).start();
});
after(async () => { await app?.stop(); removeDir(dir); await peer?.stop(); });
beforeEach(async () => {
  await app.exec(`localStorage.clear(); document.getElementById('print-preview-overlay')?.remove();
    _currentConsulta = null; estado = freshEstado(); init();`);
});

const row = (d, label) => (d.rows.find(r => r[0] === label) || [])[1];
const printed = async full => readHtml(app, await app.exec(`return buildPrintHTML(consultaToPrintData(arguments[0]));`, full));

describe('printing a stored closing', () => {
  test('a hosted row prints as the receipt, frame then ✕ Fechar then 🖨️ Imprimir', async () => {
    await fillForm(app);
    const sent = await app.execAsync(`const done = arguments[arguments.length - 1];
      window.nativeBridge.invoke('sb_salvar_fechamento', { estado: buildEstadoForBackend() }).then(done, e => done({ error: e }));`);
    assert.equal(sent.ok, true, JSON.stringify(sent));
    const found = await app.invoke('sb_buscar_por_id_fechamento', { idFechamento: sent.id_fechamento });
    assert.equal(found.ok, true);
    const full = found.value;
    await app.exec(`_currentConsulta = arguments[0]; printRelatorio();`, full);
    const p = await waitFor(async () => {
      const v = await readPreview(app);
      return v && v.doc.title === 'Somarel' ? v : null;
    }, 'the stored receipt');
    await saveScreenshot(app, 'stored-receipt-preview.png');
    assert.deepEqual(p.children, ['frame', '✕ Fechar', '🖨️ Imprimir']);
    assert.equal(p.z, '99999');
    assert.deepEqual(p.doc.header, [full.loja, 'Somarel']);
    assert.deepEqual(['Data:', 'Operador:', 'Turno:'].map(l => row(p.doc, l)), [full.data, full.operador, full.turno]);
    assert.equal(row(p.doc, '10:30: (Carlos)'), 'R$ 100,00', 'detail lists from dados');
    assert.deepEqual(p.doc.cards, [['CRÉD', 'DÉBIT', 'ALIM', 'PIX'], ['200,00', '80,00', '40,00', '10,00'],
      ['50,25', '-', '-', '-'], ['250,25', '80,00', '40,00', '10,00']]);
    assert.deepEqual(p.doc.cardColours.map(r => r[2]), Array(4).fill('rgb(0, 0, 0)'), 'no grey cells here');
    const sysTotal = ['saldo_troco', 'saldo_credito', 'saldo_debito', 'saldo_alimentacao', 'total_cartao_pix',
      'total_pixcnpj', 'saldo_vales', 'saldo_areceber'].reduce((s, k) => s + Number(full[k] || 0), 0);
    assert.equal(row(p.doc, 'TOTAL SISTEMA'), 'R$ ' + sysTotal.toFixed(2).replace('.', ','));
    assert.deepEqual([row(p.doc, 'Clientes:'), row(p.doc, 'Frango Assado:'), row(p.doc, 'Vendas:')],
      ['42', '7', 'R$ 1234,50']);
    assert.equal(p.doc.obs, full.observacoes);
    assert.deepEqual(await app.exec(`return _currentConsulta;`), full, 'the shown record is left as it was');

    await app.exec(`const w = document.getElementById('print-iframe').contentWindow; window._prints = 0;
      w.print = () => { window._prints++; };
      Array.from(document.querySelectorAll('#print-preview-overlay button')).find(b => b.textContent === '🖨️ Imprimir').click();`);
    assert.equal(await app.exec('return window._prints;'), 1);
    await app.exec(`Array.from(document.querySelectorAll('#print-preview-overlay button'))
      .find(b => b.textContent === '✕ Fechar').click();`);
    assert.equal(await readPreview(app), null);
  });

  test('no record held: nothing opens', async () => {
    await app.exec(`_currentConsulta = null; printRelatorio();`);
    assert.equal(await readPreview(app), null);
  });
});

describe('hosted record to receipt record', () => {
  test('the counted box from the three columns', async () => {
    const d = await printed({ fechamento_areceber: 30, fechamento_dinheiro: 100, fechamento_cartoes: 50 });
    assert.deepEqual([row(d, 'À Receber:'), d.rows.filter(r => r[0] === 'TOTAL:').pop()[1]], ['R$ 30,00', 'R$ 180,00']);
  });

  test('columns and lists disagree: totals follow the columns, summary lines the lists', async () => {
    const d = await printed({ saldo_troco: 100, saldo_credito: 50, saldo_esperado: 150, diferenca: 999,
      dados: { cartoes: { credito: [20] }, vales: [{ nome: 'Rui', valor: 5 }] } });
    assert.deepEqual(['Crédito', 'Vales', 'TOTAL SISTEMA', 'DIFERENÇA'].map(l => row(d, l)),
      ['R$ 20,00', 'R$ 5,00', 'R$ 150,00', '+R$ 0,00 ✓ OK']);
    assert.equal(d.rows.find(r => r[0] === 'DIFERENÇA')[2], 'diff-ok');
    assert.equal(d.rows.some(r => r[1].includes('999')), false, 'the stored difference never shows');
  });

  test('a text that is no number prints R$ 0,00; markup prints literally', async () => {
    const d = await printed({ saldo_troco: 'abc', loja: '<b>x</b>', operador: 'a&b', observacoes: '<i>n</i>',
      dados: { receber: [{ nome: '<img src=x>', valor: 2 }] } });
    assert.equal(row(d, 'Troco'), 'R$ 0,00');
    assert.equal(d.injected, 0);
    assert.deepEqual([d.header[0], row(d, 'Operador:'), d.obs, row(d, '<img src=x>')],
      ['<b>x</b>', 'a&b', '<i>n</i>', 'R$ 2,00']);
  });
});
