// The correction record (buildClosingUpdates) built from the editor's fields
// and grids over the edited hosted record, the key it is saved under
// (correctionKey), and the record as the correction leaves it.
import { describe, test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-script.mjs';

const page = loadPage();
beforeEach(() => {
  page.clearFields();
  page.run('estado = freshEstado();');
});

const NOW = '2026-06-13T12:00:00.000Z';
const RECORD = {
  id: 41, uuid: 'u-hosted', id_fechamento: 'lumeira_2026-06-11_op_2', loja: 'lumeira', data: '2026-06-11',
  turno: 'manha', operador: 'Op 2', observacoes: 'antes', saldo_troco: 1, diferenca: 999,
  dados: JSON.stringify({ uuid: 'u-local-1', id_local: 7, sync_status: 'synced', vendas: 900, clientes: 40, extra: 'kept' }),
};
// The editor's fields as typed, and its grids as readEditTables answers them.
const FIELDS = {
  'edit-troco': 'R$ 100,00', 'edit-esperado': 'R$ 160,00', 'edit-loja': 'lumeira', 'edit-data': '2026-06-13',
  'edit-turno': 'manha', 'edit-operador': 'Op 2', 'edit-clientes': '12.7', 'edit-frango': '3',
  'edit-vendas': 'R$ 900,00', 'edit-obs': '',
};
const TABLES = {
  credito: [[50], [0]], debito: [], alimentacao: [], pix: [],
  vales: [['Zé <i>', 20, '']], despesas: [['Gás', '', 10]], sangrias: [['10:00', 30, 'Carlos']],
  pixcnpj: [], receber: [], cancelamentos: [['12', 5, 'erro']],
};
const build = (rec = RECORD, tables = TABLES) =>
  page.run('return buildClosingUpdates(arguments[0], arguments[1], arguments[2]);', rec, tables, NOW);

describe('correction record', () => {
  test('the editor\'s fields and grids over the record: amounts, cash, difference, the rebuilt dados', () => {
    page.setFields(FIELDS);
    const zero = { total_cartao_debito: 0, total_cartao_alimentacao: 0, total_cartao_pix: 0, total_pixcnpj: 0,
      total_areceber: 0 };
    const cards = { credito: [50, 0], debito: [], alimentacao: [], pix: [] };
    assert.deepEqual(build(), {
      id_fechamento: 'lumeira_2026-06-13_Op 2', loja: 'lumeira', data: '2026-06-13', turno: 'manha', operador: 'Op 2',
      cartoes_credito: [50, 0], cartoes_debito: [], cartoes_alimentacao: [], cartoes_pix: [],
      total_cartao_credito: 50, ...zero, saldo_troco: 100, saldo_credito: 50, saldo_debito: 0, saldo_alimentacao: 0,
      saldo_vales: 20, saldo_areceber: 0, total_vales: 20, total_despesas: 10, total_sangrias: 30,
      total_cancelamentos: 5, diferenca: 5, fechamento_dinheiro: 30, fechamento_cartoes: 50, fechamento_areceber: 0,
      dados: {
        uuid: 'u-local-1', id_local: 7, sync_status: 'synced', extra: 'kept', cartoes: cards,
        vales: [{ nome: 'Zé <i>', valor: 20, obs: '' }], despesas: [{ desc: 'Gás', obs: '', valor: 10 }],
        sangrias: [{ hora: '10:00', retirada: 30, gerente: 'Carlos' }],
        cancelamentos: [{ numero: '12', valor: 5, motivo: 'erro' }], pixcnpj: [], receber: [],
        clientes: 12, frango: 3, vendas: 900, credito: 50, debito: 0, alimentacao: 0, fc: 50, fd: 30, fr: 0,
        fechamento: 80, saldo_troco: 100, total_vales: 20, total_despesas: 10, total_sangrias: 30,
        total_cancelamentos: 5, total_cartao_credito: 50, ...zero, saldo_esperado: 160, observacoes: '',
        data: '2026-06-13', loja: 'lumeira', turno: 'manha', operador: 'Op 2',
      },
      clientes: 12, frango: 3, vendas: 900, saldo_esperado: 160, observacoes: '', edited_at: NOW, edited_by: 'Op 2',
    });
  });

  // The counted box by the form's rule: cash the withdrawals, cards the
  // card total, receivables the receivables, each rounded to cents when
  // above 0, else 0. [what, grids, fechamento_dinheiro, _cartoes, _areceber]
  const COUNTED = [
    ['withdrawals, cards and receivables', { sangrias: [['', 30.125, ''], ['', 15, '']], credito: [[10]], pix: [[2.5]],
      receber: [['Bia', 7]], vales: [['Rui', 20, '']] }, 45.13, 12.5, 7],
    ['withdrawals and cards below zero', { sangrias: [['', -5, '']], debito: [[-10]], receber: [['Bia', -1]] }, 0, 0, 0],
    ['nothing', {}, 0, 0, 0],
  ];
  for (const [what, tables, fd, fc, fr] of COUNTED) {
    test(`the counted box by the form's rule: ${what}`, () => {
      page.setFields(FIELDS);
      const u = build(RECORD, tables);
      assert.deepEqual([u.fechamento_dinheiro, u.fechamento_cartoes, u.fechamento_areceber], [fd, fc, fr]);
      assert.deepEqual([u.dados.fd, u.dados.fc, u.dados.fr, u.dados.fechamento], [fd, fc, fr, fd + fc + fr]);
    });
  }

  test('empty identity fields: the key from the fields as they stand, dados keeps the record\'s', () => {
    page.setFields({ 'edit-troco': '', 'edit-esperado': 'abc' });
    page.run(`estado.operador = 'Helena';`);
    const u = build({ ...RECORD, dados: '{not json' }, {});
    assert.deepEqual([u.id_fechamento, u.loja, u.data, u.turno, u.operador, u.saldo_troco, u.saldo_esperado,
      u.diferenca, u.clientes, u.vendas, u.edited_by], ['__', '', '', '', '', 0, 0, 0, 0, 0, 'Helena']);
    assert.deepEqual([u.dados.loja, u.dados.data, u.dados.turno, u.dados.operador, u.dados.uuid, u.cartoes_credito],
      ['lumeira', '2026-06-11', 'manha', 'Op 2', undefined, []]);
    page.run(`estado.operador = '';`);
    const plain = build({ operador: '', dados: { uuid: 'u-9', cartoes: 'x' } }, {});
    assert.deepEqual([plain.edited_by, plain.dados.uuid, plain.dados.cartoes.credito], ['', 'u-9', []]);
  });

  test('correctionKey: the record\'s own id_fechamento, else its natural key; null without one', () => {
    assert.deepEqual(page.run(`return [correctionKey(arguments[0]),
      correctionKey({ loja: 'Lumeira', data: '2026-06-11', operador: 'Op  2' }),
      correctionKey({ loja: 'lumeira', data: '', operador: 'x' }), correctionKey({ id_fechamento: 0, loja: 'a',
      data: 'b', operador: 'c' }), correctionKey(null)];`, RECORD),
    ['lumeira_2026-06-11_op_2', 'lumeira_2026-06-11_op__2', null, 'a_b_c', null]);
    assert.deepEqual(page.run(`const a = { loja: 'Centro', data: '2026-06-01', operador: 'Op 2' };
      const b = { id_fechamento: 'kept', loja: 'x', data: 'y', operador: 'z' };
      const c = { loja: 'x', data: 'y' };
      giveIdFechamento(a); giveIdFechamento(b); giveIdFechamento(c); giveIdFechamento(null);
      return [a.id_fechamento, b.id_fechamento, 'id_fechamento' in c];`), ['centro_2026-06-01_op_2', 'kept', false]);
  });

  test('the corrected record: the correction over the record, its identity kept', () => {
    page.setFields(FIELDS);
    const corrected = page.run('return correctedRecord(arguments[0], buildClosingUpdates(arguments[0], arguments[1], "t"));',
      RECORD, TABLES);
    assert.deepEqual([corrected.id, corrected.uuid, corrected.id_fechamento, corrected.data, corrected.saldo_troco,
      corrected.diferenca, corrected.edited_at], [41, 'u-hosted', 'lumeira_2026-06-11_op_2', '2026-06-13', 100, 5, 't']);
    assert.equal(typeof corrected.dados, 'object');
  });
});

describe('what the save counts as the row its editor opened', () => {
  const DADOS = { uuid: 'u-local-1', saldo_troco: 1.5, cartoes: { credito: [60], debito: [] }, observacoes: 'ção' };
  const OPENED = { id: 41, uuid: 'u-hosted', id_fechamento: 'lumeira_2026-06-11_op_2', saldo_troco: 1.5,
    criado_em: '2026-06-11T20:00:00.1+00:00', atualizado_em: '2026-06-11T20:00:00.1+00:00', dados: DADOS };
  const BARE = (({ dados, ...rest }) => rest)(OPENED);
  const later = { atualizado_em: '2026-06-11T21:30:00.9+00:00', criado_em: '2026-06-11T21:30:00.9+00:00' };
  const held = rec => page.run('return heldContentText(arguments[0]);', rec);
  // [what, the row opened, the row now; -> whether it still holds what was opened]
  const CASES = [
    ['written again with the same dados', OPENED, { ...OPENED, ...later }, true],
    ['dados in the storage\'s key order, sent back as JSON text with 1.50',
      OPENED, { ...OPENED, dados: '{"uuid":"u-local-1","cartoes":{"debito":[],"credito":[60]},"observacoes":"ção","saldo_troco":1.50}' }, true],
    ['the same dados in a row with another id and uuid', OPENED, { ...OPENED, id: 42, uuid: 'u-other' }, true],
    ['dados a cent more', OPENED, { ...OPENED, dados: { ...DADOS, saldo_troco: 1.51 } }, false],
    ['dados with another credit', OPENED, { ...OPENED, dados: { ...DADOS, cartoes: { credito: [90], debito: [] } } }, false],
    ['dados gone', OPENED, BARE, false],
    ['dados come', BARE, OPENED, false],
    ['neither has dados, only the time stamps moved', BARE, { ...BARE, ...later }, true],
    ['neither has dados, unreadable alike', { ...BARE, dados: '{no' }, { ...BARE, dados: '{no', ...later }, true],
    ['neither has dados, an amount changed', BARE, { ...BARE, saldo_troco: 9 }, false],
    ['neither has dados, signed by a correction', BARE, { ...BARE, edited_by: 'Helena' }, false],
  ];
  for (const [what, opened, now, same] of CASES) {
    test(`${what}: ${same ? 'the same' : 'changed'}`, () => {
      assert.equal(held(opened) === held(now), same);
    });
  }

  test('no row holds nothing; a correction tried is known by the dados it writes', () => {
    assert.deepEqual([held(null), held([OPENED])], [null, null]);
    page.setFields(FIELDS);
    const u = build();
    const tried = page.run('return correctionContentText(arguments[0]);', u.dados);
    const stored = JSON.parse(JSON.stringify(u.dados));
    assert.equal(held({ ...RECORD, dados: JSON.stringify(Object.fromEntries(Object.entries(stored).reverse())) }), tried);
    assert.notEqual(held({ ...RECORD, dados: { ...stored, saldo_troco: 101 } }), tried);
  });
});
