// An identity typed by the operator lets go of the closing the form held,
// in the program's window against the hosted-database peer: the draft
// becomes another closing, nothing of the former one travels with it, and a
// correction of the former one no longer reaches the form. Restarts go
// through the user's close and the program's end.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, somarelInvoke, waitFor } from './page-app.mjs';
import { closingRow } from './history-peer.mjs';
import { journeySuite } from './journey.mjs';
import { hostedOf, form } from './closing-ties.mjs';

let peerInfo, peer, app, j;
journeySuite('page-ties-typed-', s => ({ app, peer, peerInfo, j } = s));

const localRows = loja => somarelInvoke(app.dataFolder, 'listar_fechamentos', { loja });

describe('an identity typed by the operator lets go of the former closing', () => {
  test('Zeca\'s closing taken into the form, Yara\'s typed over it and sent: a correction of Zeca\'s leaves it', async () => {
    const [zeca] = await peer.seed([closingRow({ data: '2026-01-05', operador: 'Zeca', turno: 'tarde', saldo_troco: 70,
      saldo_credito: 5, total_cartao_credito: 5, fechamento_cartoes: 5, dados: { cartoes: { credito: [5] } } })]);
    await j.editFromHistory('Zeca');
    await app.click('#edit-cancel-btn');
    assert.deepEqual(await app.exec(`return [estado.id, estado.id_fechamento, estado.sync_status];`),
      [zeca.id, zeca.id_fechamento, 'synced'], 'the form holds Zeca\'s closing');

    await j.replaceTyped('#f-operador', 'Yara' + KEY.TAB);
    await j.pick('f-data', '2026-01-06');
    await j.pick('f-turno', 'manhã');
    await j.replaceTyped(j.creditCell(), '40');
    const draft = await waitFor(async () => {
      const d = await j.storedDraft();
      return d && d.operador === 'Yara' && d.cartoes.credito[0].valor === 40 && d;
    }, 'the autosave of Yara\'s closing');
    assert.deepEqual([draft.id, draft.id_fechamento, draft.id_local, draft.sync_status, draft.ultimo_envio],
      [undefined, undefined, null, 'local', undefined], 'nothing of Zeca\'s closing is left in the draft');
    assert.notEqual(draft.uuid, zeca.uuid);
    await j.send();
    const yara = await hostedOf(peerInfo, 'Yara');
    assert.equal(yara.id_fechamento, 'lumeira_2026-01-06_yara');
    assert.deepEqual([yara.dados.uuid, yara.dados.id_fechamento, yara.dados.id_local, yara.dados.sync_status],
      [draft.uuid, undefined, null, 'local']);

    await j.editFromReport('Zeca');
    await j.saveTroco('80');
    assert.equal(Number((await hostedOf(peerInfo, 'Zeca')).saldo_troco), 80);
    const yaras = ['Yara', '2026-01-06', 'manhã', 'Lumeira', '70,00', [40], false];
    assert.deepEqual(await form(app), yaras, 'the form keeps Yara\'s closing, without a question');
    await j.restart();
    assert.deepEqual(await form(app), yaras, 'also after a restart');
    assert.ok(localRows('Lumeira').some(r => r.operador === 'Yara' && r.data === '2026-01-06'));
  });

  test('a draft stored with a row\'s id but not its key is tied to no row', async () => {
    // As an earlier version of the program left a closing taken from the
    // server and retyped into another one.
    const [zeca] = await peer.seed([closingRow({ data: '2026-01-12', operador: 'Zeca', turno: 'tarde', saldo_troco: 70 })]);
    const identity = { loja: 'Lumeira', data: '2026-01-13', operador: 'Yara', turno: 'tarde' };
    await app.exec(`localStorage.setItem('sm_v7', JSON.stringify(arguments[0]));`, { ...identity,
      uuid: '6c1d2e3f-4051-4a62-8b73-8d9eaf0b1c2d', id: zeca.id, saldo_troco: 70, cartoes: { credito: [{ valor: 40 }] },
      sync_status: 'synced', identidade_uuid: identity });
    await j.restart();
    assert.equal(await app.exec(`return 'id' in estado;`), false);
    await j.editFromReport('Zeca');
    await j.saveTroco('80');
    assert.deepEqual(await form(app), ['Yara', '2026-01-13', 'tarde', 'Lumeira', '70,00', [40], false]);
  });

  test('a restored draft\'s local id and sync mark travel with its identity only', async () => {
    await app.exec(`localStorage.setItem('sm_v7', JSON.stringify(arguments[0]));`, {
      uuid: '5b0c1d2e-3f40-4a51-8b62-7c8d9e0f1a2b', loja: 'Lumeira', data: '2026-01-09', operador: 'Lia', turno: 'tarde',
      cartoes: { credito: [{ valor: 12 }] }, id_local: 7, sync_status: 'synced',
      identidade_uuid: { loja: 'Lumeira', data: '2026-01-09', operador: 'Lia', turno: 'tarde' },
    });
    await j.restart();
    await j.send();
    const dados = async operador => (await hostedOf(peerInfo, operador)).dados;
    assert.deepEqual([(await dados('Lia')).id_local, (await dados('Lia')).sync_status], [7, 'synced'],
      'the same identity carries them');
    await j.replaceTyped('#f-operador', 'Lia Maria' + KEY.TAB);
    await j.pick('f-data', '2026-01-11');
    await j.send();
    assert.deepEqual([(await dados('Lia Maria')).id_local, (await dados('Lia Maria')).sync_status], [null, 'local']);
  });
});
