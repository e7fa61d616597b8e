// What the till knows of the hosted row its closing goes to: versions of
// the closing compared by content (whatever form the server gives them back
// in), never by the row's own id or uuid; which corrected row holds the
// form's closing; and what the send's question says of a closing changed on
// the server since.
import { describe, test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-script.mjs';

process.env.TZ = 'America/Sao_Paulo';
const page = loadPage();
beforeEach(() => {
  page.clearFields();
  page.run(`estado = freshEstado(); estado.uuid = '11111111-1111-4111-8111-111111111111';`);
});

// A closing record as the send gives it (fewer keys than the page's, the
// same kinds of values).
const SENT = {
  uuid: '11111111-1111-4111-8111-111111111111', id_local: null, loja: 'Lumeira', data: '2026-03-01',
  operador: 'Rui', turno: 'manhã', saldo_troco: 1.5, fechamento: 100, credito: 10.25,
  vales: [{ nome: 'Zé "Bigode"', obs: '', valor: 15 }], cartoes: { credito: [10.25], debito: [], alimentacao: [], pix: [] },
  observacoes: 'linha 1\nlinha 2 ção', clientes: 100, sync_status: 'local',
};
const remember = (content, alone) => page.run('rememberVersion(arguments[0], arguments[1]);', content, alone);
const knows = row => page.run('return knowsServerVersion(arguments[0]);', row);
// The row as the peer keeps it: server columns of its own around dados.
const row = (dados, extra = {}) => ({ id: 7, uuid: '99999999-9999-4999-8999-999999999999', id_fechamento: 'lumeira_2026-03-01_rui',
  atualizado_em: '2026-03-01T21:00:00.123456+00:00', dados, ...extra });
// SENT's keys as jsonb orders them (shorter keys first).
const jsonbOrder = o => Object.fromEntries(Object.entries(o).sort(([a], [b]) => a.length - b.length || (a < b ? -1 : 1)));

describe('a version known is told by its content', () => {
  // [what, the row's dados; -> whether it is the version sent]
  const CASES = [
    ['as sent', SENT, true],
    ['keys in the storage\'s order', jsonbOrder(SENT), true],
    ['sent back as JSON text, with 1.50, 1e2 and 10.250', JSON.stringify(jsonbOrder(SENT))
      .replace('"saldo_troco":1.5', '"saldo_troco":1.50').replace('"fechamento":100', '"fechamento":1e2')
      .replace('"credito":10.25', '"credito":10.250'), true],
    ['one amount a cent more', { ...SENT, saldo_troco: 1.51 }, false],
    ['a key more', { ...SENT, edited_by: 'Helena' }, false],
    ['a key less', (({ observacoes, ...rest }) => rest)(SENT), false],
    ['a number as text', { ...SENT, saldo_troco: '1.5' }, false],
    ['rows in another order', { ...SENT, cartoes: { ...SENT.cartoes, credito: [], debito: [10.25] } }, false],
    ['no dados', undefined, false],
    ['dados null', null, false],
    ['dados that is no JSON', '{"uuid":', false],
    ['dados that is a list', [SENT], false],
  ];
  for (const [what, dados, known] of CASES) {
    test(`${what}: ${known ? 'known' : 'not known'}`, () => {
      remember(SENT, true);
      assert.equal(knows(row(dados)), known);
    });
  }

  test('the row\'s own id and uuid tell nothing: the draft tied to the row does not know its new content', () => {
    remember(SENT, true);
    page.run(`estado.id = 7; estado.uuid = '99999999-9999-4999-8999-999999999999';`);
    assert.equal(knows(row({ ...SENT, uuid: '22222222-2222-4222-8222-222222222222', saldo_troco: 9 })), false);
    assert.equal(knows(row(SENT)), true, 'control: its own content is known');
  });

  test('a send tried is known beside the one completed; a completed send is then the only one', () => {
    const tried = { ...SENT, credito: 11 };
    remember(SENT, true);
    remember(tried, false);
    assert.deepEqual([knows(row(SENT)), knows(row(tried))], [true, true]);
    const done = { ...SENT, credito: 12 };
    remember(done, true);
    assert.deepEqual([knows(row(SENT)), knows(row(tried)), knows(row(done))], [false, false, true]);
  });

  test('the version the server confirmed stays known however many tries follow; the oldest try goes first', () => {
    remember(SENT, true);
    const tries = Array.from({ length: 9 }, (_, i) => ({ ...SENT, credito: 20 + i }));
    for (const t of tries) remember(t, false);
    assert.equal(knows(row(SENT)), true, 'the confirmed version');
    assert.deepEqual(tries.map(t => knows(row(t))), [false, true, true, true, true, true, true, true, true]);
    assert.equal(page.run('return estado.versoes_conhecidas.length;'), 8);
    assert.equal(knows(row({ ...SENT, credito: 99 })), false, 'control: a version never sent');
  });

  describe('what a stored draft knew is known again after a restart', () => {
    const C = page.run('return contentText(arguments[0]);', SENT);
    const tryText = i => page.run('return contentText(arguments[0]);', { ...SENT, credito: 20 + i });
    const restored = stored => page.run(`const r = {};
      restoreKnownVersions(arguments[0], r);
      estado = Object.assign(freshEstado(), r);
      return r;`, stored);
    const knowsTry = i => knows(row({ ...SENT, credito: 20 + i }));
    // [what, the stored draft's members; -> [SENT known, try 0 known] at
    // once, and after 8 more tries]
    const CASES = [
      ['kept by this version', { versao_confirmada: C, versoes_conhecidas: [tryText(0)] }, [true, true], [true, false]],
      ['kept by this version, none confirmed', { versao_confirmada: null, versoes_conhecidas: [tryText(0)] },
        [false, true], [false, false]],
      ['kept by the version before: its first is the confirmed one', { versoes_conhecidas: [C, tryText(0)] },
        [true, true], [true, false]],
      ['kept by the version before, knowing none', { versoes_conhecidas: [] }, [false, false], [false, false]],
    ];
    for (const [what, stored, atOnce, after] of CASES) {
      test(what, () => {
        restored(stored);
        assert.deepEqual([knows(row(SENT)), knowsTry(0)], atOnce);
        for (let i = 1; i <= 8; i++) remember({ ...SENT, credito: 20 + i }, false);
        assert.deepEqual([knows(row(SENT)), knowsTry(0)], after);
        assert.equal(knowsTry(8), true);
        // Stored again and restored: the same.
        restored(page.run('return JSON.parse(JSON.stringify(estado));'));
        assert.deepEqual([knows(row(SENT)), knowsTry(0), knowsTry(8)], [...after, true]);
      });
    }
  });

  test('a draft kept by the earlier version knows what it last sent, by that version\'s mark', () => {
    // That version marked a closing without its uuid, local id and sync
    // mark, rows holding nothing left out.
    const mark = page.run('return closingFingerprint(arguments[0]);', { ...SENT, vales: [...SENT.vales, { nome: '', obs: '', valor: 0 }] });
    page.run('estado.impressao_anterior = arguments[0];', mark);
    assert.equal(knows(row(jsonbOrder({ ...SENT, sync_status: 'synced', uuid: 'x' }))), true);
    assert.equal(knows(row({ ...SENT, credito: 10.26 })), false);
    remember({ ...SENT, credito: 30 }, true);
    assert.equal(knows(row(SENT)), false, 'a completed send replaces that mark');
  });

  test('a taken row is the one version known; a row without dados leaves none', () => {
    remember({ ...SENT, credito: 1 }, false);
    page.run('rememberTakenRow(arguments[0]);', row(JSON.stringify(SENT)));
    assert.deepEqual([knows(row(SENT)), knows(row({ ...SENT, credito: 1 }))], [true, false]);
    page.run('rememberTakenRow(arguments[0]);', row(null));
    assert.equal(knows(row(SENT)), false);
  });

  test('an identity change forgets every version', () => {
    remember(SENT, true);
    page.run(`estado.identidade_uuid = draftIdentity(estado); estado.operador = 'Outro'; bindUuid();`);
    assert.deepEqual(page.run('return [estado.versoes_conhecidas, estado.uuids_conhecidos];'), [undefined, undefined]);
    assert.equal(knows(row(SENT)), false);
  });
});

describe('which corrected row held the form\'s closing', () => {
  const OTHER = '33333333-3333-4333-8333-333333333333';
  // [what, the draft's state, the row; -> whether the form held it]
  const CASES = [
    ['dados names the draft\'s uuid', () => {}, row({ ...SENT, saldo_troco: 9 }), true],
    ['a version known, without a uuid', () => remember({ saldo_troco: 4 }, true), row({ saldo_troco: 4 }), true],
    ['a version known under another uuid', () => remember({ ...SENT, uuid: OTHER }, true), row({ ...SENT, uuid: OTHER }), true],
    ['another till\'s closing, in the row the draft is tied to', () => {
      remember(SENT, true);
      page.run(`estado.id = 7; estado.uuid = '99999999-9999-4999-8999-999999999999';`);
    }, row({ ...SENT, uuid: OTHER, credito: 80 }), false],
    ['an unknown row without a uuid', () => remember(SENT, true), row({ saldo_troco: 4 }), false],
    ['a row without dados', () => remember(SENT, true), row(undefined, { uuid: SENT.uuid }), false],
  ];
  for (const [what, arrange, rec, held] of CASES) {
    test(`${what}: ${held ? 'held' : 'not held'}`, () => {
      arrange();
      assert.equal(page.run('return formHoldsClosing(arguments[0]);', rec), held);
    });
  }
});

describe('what the question adds for the form\'s closing changed on the server', () => {
  const lines = r => page.run('return serverChangeLines(arguments[0]);', r);
  const CHANGED = 'Este fechamento foi alterado no servidor depois do último envio deste caixa.';

  test('corrected elsewhere: who and when, in local time', () => {
    remember(SENT, true);
    assert.deepEqual(lines(row({ ...SENT, saldo_troco: 9 }, { edited_by: 'Helena', edited_at: '2026-03-02T01:30:00.5+00:00' })),
      [CHANGED, 'Corrigido por Helena em 01/03/2026 22:30.']);
  });

  test('sent by another till with the closing\'s uuid: changed, no correction line', () => {
    page.run(`estado.uuid = 'fresh-after-a-restart';`);
    remember(SENT, true);
    assert.deepEqual(lines(row({ ...SENT, credito: 14 }, { edited_by: '', edited_at: null })), [CHANGED]);
  });

  test('another closing: nothing added', () => {
    assert.deepEqual(lines(row({ ...SENT, uuid: '44444444-4444-4444-8444-444444444444' },
      { edited_by: 'Helena', edited_at: '2026-03-02T01:30:00Z' })), []);
    assert.deepEqual(lines(row({ saldo_troco: 1 })), []);
  });

  // [stored time; -> as the question shows it in São Paulo, or null]
  const TIMES = [
    ['2026-12-16T08:11:36.262Z', '16/12/2026 05:11'],
    ['2026-12-16T08:11:36.262512+00:00', '16/12/2026 05:11'],
    ['2026-12-16 08:11:36+00', '16/12/2026 05:11'],
    ['2026-12-16T08:11:36+05:30', '15/12/2026 23:41'],
    ['2026-01-01T01:00:00Z', '31/12/2025 22:00'],
    ['2026-12-16T08:11', '16/12/2026 05:11'],
    ['2026-02-30T10:00:00Z', null],
    ['2026-12-16T24:00:00Z', null],
    ['ontem', null],
    ['', null],
  ];
  for (const [stored, shown] of TIMES) {
    test(`edited_at ${JSON.stringify(stored)} shows ${shown}`, () => {
      assert.equal(page.run('return localMinute(arguments[0]);', stored), shown);
    });
  }
});
