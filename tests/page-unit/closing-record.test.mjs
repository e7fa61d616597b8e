// The closing record handed to the native side (buildEstadoForBackend),
// built from the draft and the form's fields as updateTotals leaves them,
// and the draft's uuid tied to the identity it is saved under (bindUuid).
import { describe, test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-script.mjs';
import { PUT_CLOSING, SAMPLE } from '../page/closing-cases.mjs';

const page = loadPage();
beforeEach(() => {
  page.clearFields();
  page.run('estado = freshEstado(); PRE_FILL_TABLES.forEach(ensureOneRow);');
});

const fill = (c = SAMPLE) => page.run(PUT_CLOSING + ' updateTotals();', c);
// The record as JSON text, so that the key order shows.
const recordText = () => page.run('return JSON.stringify(buildEstadoForBackend());');
const record = () => JSON.parse(recordText());
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('closing record', () => {
  test('a filled form gives exactly this record, keys in the order sent', () => {
    fill();
    const uuid = page.run('return estado.uuid;');
    assert.match(uuid, UUID_V4);
    assert.equal(recordText(), JSON.stringify({
      uuid, id_local: null, loja: 'Lumeira', data: '2025-03-14', operador: 'Marina Souza', turno: 'tarde',
      saldo_troco: 150, saldo_esperado: 590.25, fechamento: 510.25, credito: 250.25, debito: 80, alimentacao: 40,
      pixcnpj: [{ nome: '', valor: 20 }], vales: [{ nome: 'Rui', obs: '', valor: 15 }],
      receber: [{ nome: 'Bar do Zé', valor: 30 }], total_sangrias: 100, total_despesas: 45.5, total_pixcnpj: 20,
      total_vales: 15, total_areceber: 30, total_cancelamentos: 5, total_cartao_credito: 250.25,
      total_cartao_debito: 80, total_cartao_alimentacao: 40, total_cartao_pix: 10, fd: 100, fc: 380.25, fr: 30,
      despesas: [{ desc: 'Energia', obs: 'conta', valor: 45.5 }],
      sangrias: [{ hora: '10:30', retirada: 100, gerente: 'Carlos' }, { hora: '', retirada: 0, gerente: '' }],
      cancelamentos: [{ numero: '12', valor: 5, motivo: 'troco' }],
      cartoes: { credito: [200, 50.25], debito: [80], alimentacao: [40], pix: [10] },
      observacoes: 'linha 1\n  linha 2', clientes: 42, frango: 7, vendas: 1234.5, sync_status: 'local',
    }));
  });

  // [credit rows, credito, total_cartao_credito, fc, fechamento]: the fields
  // hold what the screen shows (two decimals), the totals the exact sums.
  const cardCases = [
    [[33.333], 33.33, 33.333, 33.33, 33.33],
    [[-10], -10, -10, 0, 0],
    [[0.004], 0.004, 0.004, 0, 0],
    [[1.1, 2.2], 3.3, 1.1 + 2.2, 3.3, 3.3],
  ];
  for (const [rows, credito, total, fc, fechamento] of cardCases) {
    test(`credit rows ${rows.join(' + ')}: rounded where the screen rounds, totals unrounded`, () => {
      page.run('estado.cartoes.credito = arguments[0].map(valor => ({ valor })); updateTotals();', rows);
      const rec = record();
      assert.deepEqual([rec.credito, rec.total_cartao_credito, rec.fc, rec.fechamento, rec.cartoes.credito],
        [credito, total, fc, fechamento, rows]);
    });
  }

  test('rows travel with exactly their shape; odd members as blank rows; nothing in the draft changes', () => {
    page.run(`estado.vales = [{ nome: 'Rui', valor: 5, extra: 'x' }, { nome: 'Bia', obs: 'ok', valor: '2,5' }, null, 7];
      estado.sangrias = [{ hora: '10:00', retirada: -3, gerente: 'Ana' }];
      estado.cancelamentos = [{ numero: 17, valor: 1.5, motivo: 'erro' }];
      estado.receber = 'no list';
      estado.cartoes = { credito: [{ valor: '12,5' }, { valor: 3 }, 'abc', null, { valor: NaN }], pix: 'no list' };
      setVal('sys-troco', '50'); setVal('f-saldo-esperado', '12,34');
      updateTotals();`);
    const before = page.run('return JSON.stringify(estado);');
    const rec = record();
    assert.deepEqual(rec.vales, [{ nome: 'Rui', obs: '', valor: 5 }, { nome: 'Bia', obs: 'ok', valor: 2.5 },
      { nome: '', obs: '', valor: 0 }, { nome: '', obs: '', valor: 0 }]);
    assert.deepEqual(rec.sangrias, [{ hora: '10:00', retirada: -3, gerente: 'Ana' }]);
    assert.deepEqual(rec.cancelamentos, [{ numero: '17', valor: 1.5, motivo: 'erro' }]);
    assert.deepEqual(rec.receber, []);
    assert.deepEqual(rec.cartoes, { credito: [12.5, 3, 0, 0, 0], debito: [], alimentacao: [], pix: [] });
    assert.deepEqual([rec.saldo_troco, rec.saldo_esperado, rec.total_vales, rec.total_sangrias, rec.fd,
      rec.total_cancelamentos, rec.total_cartao_credito, rec.credito], [50, 12.34, 7.5, -3, 0, 1.5, 15.5, 15.5]);
    assert.equal(page.run('return JSON.stringify(estado);'), before, 'the draft is left as it was');
    assert.deepEqual(record(), rec, 'two records of one screen are equal');
  });

  test('counters only when the draft holds them; a missing id_local travels as null', () => {
    page.run('delete estado.clientes; delete estado.frango; estado.vendas = 0; delete estado.id_local;');
    const rec = record();
    assert.deepEqual(['clientes' in rec, 'frango' in rec, rec.vendas, rec.id_local], [false, false, 0, null]);
    page.run('estado.id_local = 7; estado.clientes = 3; estado.sync_status = "synced";');
    assert.deepEqual(Object.entries(record()).filter(([k]) => ['id_local', 'clientes', 'sync_status'].includes(k)),
      [['id_local', 7], ['clientes', 3], ['sync_status', 'synced']]);
  });
});

describe('draft identity and uuid', () => {
  const state = () => page.run('return { uuid: estado.uuid, tie: estado.identidade_uuid };');
  const bind = () => page.run('return bindUuid();');

  test('the first save ties the uuid; the same identity keeps it; another gives a fresh one', () => {
    page.run(`estado.operador = 'Ana'; estado.turno = 'tarde'; estado.data = '2026-06-11';`);
    const first = state();
    assert.equal(first.tie, undefined);
    assert.equal(bind(), true, 'a first tie changes the draft');
    assert.deepEqual(state(), { uuid: first.uuid, tie: { loja: 'Lumeira', data: '2026-06-11', operador: 'Ana', turno: 'tarde' } });
    assert.equal(bind(), false);
    assert.equal(state().uuid, first.uuid);

    page.run(`estado.operador = 'Ana Maria';`);
    assert.equal(bind(), true);
    const renamed = state();
    assert.notEqual(renamed.uuid, first.uuid);
    assert.match(renamed.uuid, UUID_V4);
    assert.deepEqual(renamed.tie, { loja: 'Lumeira', data: '2026-06-11', operador: 'Ana Maria', turno: 'tarde' });
    assert.equal(record().uuid, renamed.uuid, 'the record carries the uuid of its identity');
  });

  test('a fresh uuid lets go of the former closing: its hosted row, local id and sync mark', () => {
    page.run(`estado.operador = 'Zeca'; estado.turno = 'tarde'; bindUuid();
      Object.assign(estado, { id: 41, id_fechamento: 'lumeira_2026-01-05_zeca', id_local: 7, sync_status: 'synced',
        ultimo_envio: '{}', diferenca: 3 });`);
    const tied = () => page.run(`return [estado.id, estado.id_fechamento, estado.id_local, estado.sync_status,
      estado.ultimo_envio, estado.diferenca, buildEstadoForBackend().id_fechamento, sendKey()];`);
    assert.deepEqual(tied(), [41, 'lumeira_2026-01-05_zeca', 7, 'synced', '{}', 3, 'lumeira_2026-01-05_zeca',
      'lumeira_2026-01-05_zeca'], 'the tie travels and names the key the send writes');
    assert.equal(bind(), false);
    assert.equal(tied()[0], 41, 'the same identity keeps it');
    page.run(`estado.operador = 'Yara'; estado.data = '2026-01-06';`);
    assert.equal(bind(), true);
    assert.deepEqual(tied(), [undefined, undefined, null, 'local', undefined, 0, undefined, 'lumeira_2026-01-06_yara']);
    assert.equal('id_fechamento' in record(), false);
  });

  test('a tie that is no identity is made anew and keeps the uuid; identities are texts', () => {
    page.run(`estado.identidade_uuid = { loja: 'Lumeira', data: 1, operador: '', turno: '' };`);
    const uuid = state().uuid;
    assert.equal(bind(), true);
    assert.equal(state().uuid, uuid);
    assert.deepEqual(page.run(`return [draftIdentity({ loja: null, data: 20260611, operador: { toString: 1 } }),
      isIdentity({ loja: '', data: '', operador: '', turno: '' }), isIdentity({ loja: '', data: '', operador: '' }),
      isIdentity(null)];`),
    [{ loja: '', data: '20260611', operador: '', turno: '' }, true, false, false]);
  });
});
