// The closing record handed to the native side (buildEstadoForBackend).
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { App, daysOfRun, makeTempDir, removeDir } from './page-app.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-record-'); app = await new App(dir).start(); });
after(async () => { await app?.stop(); removeDir(dir); });
beforeEach(async () => {
  await app.exec(`localStorage.clear(); document.getElementById('sys-troco').value = '';
    document.getElementById('f-saldo-esperado').value = ''; estado = freshEstado(); init();`);
});

// Read as JSON text so that the key order survives the trip.
const record = async () => JSON.parse(await app.exec(`return JSON.stringify(buildEstadoForBackend());`));

// The record's keys in the order sent.
const KEYS = ['uuid', 'id_local', 'loja', 'data', 'operador', 'turno', 'saldo_troco', 'saldo_esperado', 'fechamento',
  'credito', 'debito', 'alimentacao', 'pixcnpj', 'vales', 'receber', 'total_sangrias', 'total_despesas',
  'total_pixcnpj', 'total_vales', 'total_areceber', 'total_cancelamentos', 'total_cartao_credito',
  'total_cartao_debito', 'total_cartao_alimentacao', 'total_cartao_pix', 'fd', 'fc', 'fr', 'despesas', 'sangrias',
  'cancelamentos', 'cartoes', 'observacoes', 'clientes', 'frango', 'vendas', 'sync_status'];

describe('closing record', () => {
  test('a fresh draft gives zeros, one blank row per list and [0] per card list', async () => {
    const rec = await record();
    const d = await app.exec(`return {uuid: estado.uuid, data: estado.data};`);
    assert.ok(daysOfRun().includes(d.data), `a fresh draft is dated today (${d.data})`);
    assert.deepEqual(Object.keys(rec), KEYS);
    const zeros = Object.fromEntries(KEYS.filter(k => k.startsWith('total_') || k.startsWith('saldo_') ||
      ['fechamento', 'credito', 'debito', 'alimentacao', 'fd', 'fc', 'fr', 'clientes', 'frango', 'vendas'].includes(k))
      .map(k => [k, 0]));
    assert.deepEqual(rec, {
      ...zeros, uuid: d.uuid, id_local: null, loja: 'Lumeira', data: d.data,
      operador: '', turno: '', observacoes: '', sync_status: 'local',
      pixcnpj: [{ nome: '', valor: 0 }], vales: [{ nome: '', obs: '', valor: 0 }], receber: [{ nome: '', valor: 0 }],
      despesas: [{ desc: '', obs: '', valor: 0 }], sangrias: [{ hora: '', retirada: 0, gerente: '' }],
      cancelamentos: [{ numero: '', valor: 0, motivo: '' }],
      cartoes: { credito: [0], debito: [0], alimentacao: [0], pix: [0] },
    });
    assert.match(d.uuid, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  // [credit rows typed, credito, total_cartao_credito, fc, fechamento]
  const cardCases = [
    [['33,333'], 33.33, 33.333, 33.33, 33.33],
    [['-10'], -10, -10, 0, 0],
    [['0,004'], 0.004, 0.004, 0, 0],
  ];
  for (const [rows, credito, total, fc, fechamento] of cardCases) {
    test(`credit rows ${rows.join(' + ')}: rounded where the screen rounds, totals unrounded`, async () => {
      await app.type(app.cell('tbl-cartao-credito', 0, 'valor'), rows[0]);
      const rec = await record();
      assert.deepEqual([rec.credito, rec.total_cartao_credito, rec.fc, rec.fechamento, rec.cartoes.credito],
        [credito, total, fc, fechamento, [total]]);
    });
  }

  test('rows travel with exactly their shape; amounts from the fields and lists', async () => {
    await app.exec(`estado.vales = [{nome: 'Rui', valor: 5, extra: 'x'}, {nome: 'Bia', obs: 'ok', valor: '2,5'}];
      estado.sangrias = [{hora: '10:00', retirada: -3, gerente: 'Ana'}];
      estado.cancelamentos = [{numero: 17, valor: 1.5, motivo: 'erro'}];
      renderAllTables(); updateTotals();`);
    await app.type('#sys-troco', '50');
    await app.type('#f-saldo-esperado', '12,34');
    await app.type('#f-vendas', '99,9');
    const rec = await record();
    assert.deepEqual(rec.vales, [{ nome: 'Rui', obs: '', valor: 5 }, { nome: 'Bia', obs: 'ok', valor: 2.5 }]);
    assert.deepEqual(rec.sangrias, [{ hora: '10:00', retirada: -3, gerente: 'Ana' }]);
    assert.deepEqual(rec.cancelamentos, [{ numero: '17', valor: 1.5, motivo: 'erro' }]);
    assert.deepEqual([rec.saldo_troco, rec.saldo_esperado, rec.vendas, rec.total_vales, rec.total_sangrias, rec.fd,
      rec.total_cancelamentos], [50, 12.34, 99.9, 7.5, -3, 0, 1.5]);
    const again = await record();
    assert.deepEqual(again, rec, 'two records of one screen are equal');
  });
});
