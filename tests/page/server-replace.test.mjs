// The send looks at the server first, in the program's window against the
// hosted-database peer: the hosted key names the shop, date and operator
// (no shift) and the send merges on it, so before it writes, the page looks
// at the row under that key. A closing this till sent or took goes without
// a question, whatever form the server keeps its content in; a server that
// does not answer gets nothing written. What counts is the hosted row, the
// local store and what the operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closingRow } from './history-peer.mjs';
import { SUCCESS } from './journey.mjs';
import { app, peer, peerInfo, j, serverReplaceSuite, hostedRows, localRows, hostedWrites, bia, changeCredit }
  from './server-replace.mjs';

serverReplaceSuite('page-server-replace-');

describe('the send looks at the server first', () => {
  // [what, the date, what came before the send; -> the row that the send
  // must leave on the server: its shift and credit]
  const SENT = [
    ['a first send', '2026-02-01', () => bia('2026-02-01', 'manhã', '50'), ['manha', 50]],
    ['the same closing sent again', '2026-02-02', async () => {
      await bia('2026-02-02', 'manhã', '50');
      await j.send();
      await changeCredit('55');
    }, ['manha', 55]],
    ['a closing taken from the server, edited', '2026-02-03', async () => {
      await peer.seed([closingRow({ data: '2026-02-03', operador: 'Bia', turno: 'manha', saldo_credito: 50,
        dados: { cartoes: { credito: [50] } } })]);
      await j.editFromHistory('Bia');
      await app.click('#edit-cancel-btn');
      await changeCredit('55');
    }, ['manha', 55]],
    ['a draft kept by the previous version of the program after its send', '2026-02-04', async () => {
      // That version marked only what it last sent (ultimo_envio), as this
      // one still does; it knew no versions.
      await bia('2026-02-04', 'manhã', '50');
      await j.send();
      await app.exec(`const d = JSON.parse(localStorage.getItem('sm_v7'));
        delete d.versoes_conhecidas; delete d.uuids_conhecidos;
        localStorage.setItem('sm_v7', JSON.stringify(d));`);
      await j.restart();
      await changeCredit('55');
    }, ['manha', 55]],
  ];
  for (const [what, data, before, [turno, credito]] of SENT) {
    test(`${what}: sent without a question`, async () => {
      await before();
      const said = await j.confirmSend();
      assert.ok(said.startsWith(SUCCESS), said);
      const rows = await hostedRows();
      assert.equal(rows.length, 1);
      assert.deepEqual([rows[0].data, rows[0].operador, rows[0].turno, Number(rows[0].saldo_credito)],
        [data, 'Bia', turno, credito]);
      const lookups = await peer.lookups();
      assert.ok(lookups.some(q => q.includes('id_fechamento=eq.' + rows[0].id_fechamento)), 'the row was looked at');
    });
  }

  test('a server that does not answer: the failure is told and nothing is written', async () => {
    await bia('2026-02-07', 'manhã', '50');
    await peer.next({ close: true });
    const said = await j.confirmSend();
    assert.match(said, /^⚠️ Erro ao enviar para o Supabase\.\n[^]*\nO servidor pode estar offline\. Dados salvos localmente\.\n\nErro: HTTP error: .+$/);
    assert.equal((await peerInfo.requests()).filter(r => r.url.startsWith('/rest/v1/fechamentos_web')).length, 1,
      'the lookup reached the server');
    assert.equal(await hostedWrites(), 0);
    assert.equal((await hostedRows()).length, 0);
    assert.ok(localRows().some(r => r.operador === 'Bia' && r.data === '2026-02-07'), 'the local store holds it');
  });
});

describe('what the server holds is compared by its content, as PostgreSQL keeps it', () => {
  const KEY = 'lumeira_2026-02-09_bia';
  const SENT = { uuid: '6a7b8c9d-0e1f-4a2b-8c3d-4e5f6a7b8c9d', id_local: null, loja: 'Lumeira', data: '2026-02-09',
    operador: 'Bia', turno: 'manhã', saldo_troco: 1.5, fechamento: 100, credito: 10.25,
    cartoes: { credito: [10.25], debito: [] }, observacoes: 'ção "x"', sync_status: 'local' };
  const other = JSON.stringify(SENT);
  // [what, dados as another writer sent it (JSON text), -> known]
  const FORMS = [
    ['as the page sends it', other, true],
    ['keys in another order, 1.50, 1e2 and 10.250', '{"sync_status":"local","observacoes":"ção \\"x\\"",' +
      '"cartoes":{"debito":[],"credito":[10.250]},"credito":10.250,"fechamento":1e2,"saldo_troco":1.50,' +
      '"turno":"manhã","operador":"Bia","data":"2026-02-09","loja":"Lumeira","id_local":null,"uuid":"' + SENT.uuid + '"}', true],
    ['the whole of it as a JSON text', JSON.stringify(other), true],
    ['a cent more', other.replace('"credito":10.25,', '"credito":10.26,'), false],
    ['a member more', other.replace('"sync_status":"local"', '"sync_status":"local","edited":true'), false],
  ];
  for (const [what, dados, known] of FORMS) {
    test(`${what}: ${known ? 'a version this till knows' : 'not one it knows'}`, async () => {
      const body = `{"id_fechamento":"${KEY}","loja":"lumeira","data":"2026-02-09","operador":"Bia","turno":"manha",` +
        `"dados":${dados}}`;
      const res = await fetch(peerInfo.base_url + '/rest/v1/fechamentos_web', { method: 'POST', body,
        headers: { apikey: peerInfo.service_key, Authorization: 'Bearer ' + peerInfo.service_key,
          'Content-Type': 'application/json' } });
      assert.equal(res.status, 201, await res.text());
      const stored = await (await fetch(peerInfo.base_url + '/rest/v1/fechamentos_web?select=dados',
        { headers: { apikey: peerInfo.service_key, Authorization: 'Bearer ' + peerInfo.service_key } })).text();
      assert.ok(stored.startsWith('[{"dados":'), stored);
      if (dados.includes('1.50')) assert.ok(stored.includes('1.50') && !stored.includes('1e2'), 'jsonb keeps 1.50, not 1e2');
      assert.equal(await app.execAsync(`const done = arguments[arguments.length - 1];
        rememberVersion(arguments[0], true);
        window.nativeBridge.invoke('sb_buscar_por_id_fechamento', { idFechamento: arguments[1] })
          .then(row => done(knowsServerVersion(row)), e => done('lookup failed: ' + e));`, SENT, KEY), known);
    });
  }
});
