// The receipt record: of the form's closing (buildReciboData), and of a
// hosted closing for the print of a stored closing (consultaToPrintData).
import { describe, test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-script.mjs';
import { PUT_CLOSING, SAMPLE } from '../page/closing-cases.mjs';

const page = loadPage();
beforeEach(() => {
  page.clearFields();
  page.run('config = defaultConfig(); estado = freshEstado(); PRE_FILL_TABLES.forEach(ensureOneRow);');
});

const fillForm = () => page.run(PUT_CLOSING + ' updateTotals();', SAMPLE);
const recordText = () => page.run('return JSON.stringify(buildReciboData());');

// The record of SAMPLE, keys in the order sent; edited_at and uuid filled in.
function sampleRecord(uuid, editedAt) {
  return {
    uuid, id_local: null, loja: 'Lumeira', data: '2025-03-14', operador: 'Marina Souza', turno: 'tarde',
    saldo_troco: 150, saldo_esperado: 590.25, fechamento: 510.25, diferenca: 0, sys_total: 595.25,
    fechamento_dinheiro: 100, fechamento_cartoes: 380.25, fechamento_receber: 30,
    credito: 250.25, debito: 80, alimentacao: 40, voucher: 10, pixcnpj: 20, sangrias: 100, despesas: 45.5,
    vales: 15, areceber: 30, cancelamentos: 5,
    despesas_arr: [{ desc: 'Energia', obs: 'conta', valor: 45.5 }],
    sangrias_arr: [{ hora: '10:30', retirada: 100, gerente: 'Carlos' }, { hora: '', retirada: 0, gerente: '' }],
    pixcnpj_arr: [{ nome: '', valor: 20 }],
    vales_arr: [{ nome: 'Rui', obs: '', valor: 15 }],
    receber_arr: [{ nome: 'Bar do Zé', valor: 30 }],
    cancelamentos_arr: [{ numero: '12', valor: 5, motivo: 'troco' }],
    cartoes_credito: [200, 50.25], cartoes_debito: [80], cartoes_alimentacao: [40], cartoes_pix: [10],
    total_cartao_credito: 250.25, total_cartao_debito: 80, total_cartao_alimentacao: 40, total_cartao_pix: 10,
    total_pixcnpj: 20, total_sangrias: 100, total_despesas: 45.5, total_vales: 15, total_areceber: 30,
    total_cancelamentos: 5, observacoes: 'linha 1\n  linha 2', clientes: 42, frango: 7, vendas: 1234.5,
    edited_at: editedAt, edited_by: 'admin', sync_status: 'local',
  };
}

describe('receipt record', () => {
  test('a filled form gives exactly this record, keys in order', () => {
    fillForm();
    const before = page.run('return JSON.stringify(estado);');
    const text = recordText();
    const got = JSON.parse(text);
    assert.match(got.edited_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const uuid = page.run('return estado.uuid;');
    assert.equal(text, JSON.stringify(sampleRecord(uuid, got.edited_at)));
    assert.equal(page.run('return JSON.stringify(estado);'), before, 'the draft is left as it was');
  });

  test('form amounts that read 0 fall back on the draft; a loaded id, counters and admin_user travel', () => {
    fillForm();
    page.run(`setVal('sys-troco', ''); setVal('f-fech-dinheiro', ''); setVal('f-fech-cartoes', '0');
      setVal('f-fech-receber', ''); setVal('f-saldo-esperado', '');
      estado.saldo_troco = 80; estado.saldo_esperado = 500; estado.id = 77;
      estado.fechamento_contado = { dinheiro: 11, cartoes: 22, receber: '33,5' };
      config.admin_user = 'gerente';`);
    const rec = JSON.parse(recordText());
    assert.deepEqual(Object.keys(rec).slice(0, 4), ['uuid', 'id_local', 'id', 'loja']);
    assert.deepEqual([rec.id, rec.saldo_troco, rec.saldo_esperado, rec.fechamento_dinheiro, rec.fechamento_cartoes,
      rec.fechamento_receber, rec.fechamento, rec.sys_total, rec.diferenca, rec.edited_by],
    [77, 80, 500, 11, 22, 33.5, 66.5, 525.25, 20.25, 'gerente']);
  });
});

describe('hosted record to receipt record', () => {
  const convert = full => page.run('return consultaToPrintData(arguments[0]);', full);

  test('without dados: no detail section, the record\'s own card lists and vendas', () => {
    const rec = convert({ cartoes_credito: [10, '2.5', { valor: '1.25' }, null], vendas: 150,
      observacoes: null, clientes: null });
    assert.deepEqual([rec.despesas_arr, rec.sangrias_arr, rec.cartoes_credito, rec.cartoes_pix, rec.vendas,
      rec.observacoes, rec.clientes], [[], [], [10, 2.5, 1.25, 0], [], 150, '', 0]);
    assert.deepEqual([rec.loja, rec.data, rec.operador, rec.turno], ['?', '?', '?', '?']);
  });

  // [what, record, key, expected]
  const cases = [
    ['dados.vendas 0 wins over the record\'s 150', { vendas: 150, dados: { vendas: 0 } }, 'vendas', 0],
    ['dados.vendas null falls to the record', { vendas: '150.00', dados: { vendas: null } }, 'vendas', '150.00'],
    ['card objects read their valor, texts their leading number', {
      dados: { cartoes: { credito: [{ valor: '12.5' }, { valor: null }, '12,50', 3] } },
      cartoes_credito: [99] }, 'cartoes_credito', [12.5, 0, 12, 3]],
    ['dados that is text gives no lists', { dados: '{"despesas":[{"valor":5}]}' }, 'despesas_arr', []],
    ['a withdrawal row keeps retirada and valor apart', {
      dados: { sangrias: [{ hora: '9', valor: '7.5', gerente: 'Ana' }] } },
    'sangrias_arr', [{ hora: '9', gerente: 'Ana', retirada: 0, valor: 7.5 }]],
    ['the system total is the sum of the columns', {
      saldo_troco: '10.5', saldo_credito: 1, saldo_debito: 2, saldo_alimentacao: 3, total_cartao_pix: 4,
      total_pixcnpj: 5, saldo_vales: 6, saldo_areceber: 7, total_sangrias: 1000,
      dados: { cartoes: { credito: [500] } } }, 'sys_total', 38.5],
    ['an empty or false amount counts 0', { saldo_troco: '', saldo_esperado: false }, 'saldo_troco', 0],
  ];
  for (const [what, full, key, expected] of cases) {
    test(what, () => assert.deepEqual(convert(full)[key], expected));
  }
});
