// What ties the form's closing to a closing on the server, as the tests of
// it read it in the program's window and at the hosted-database peer, and
// the journey of a closing taken from the server that they share.
import assert from 'node:assert/strict';
import { waitFor } from './page-app.mjs';

/* hostedRows(peerInfo): every row of fechamentos_web at the peer. */
export const hostedRows = peerInfo => peerInfo.rows('fechamentos_web');

/* hostedOf(peerInfo, operador): that operator's hosted row, if any. */
export const hostedOf = async (peerInfo, operador) => (await hostedRows(peerInfo)).find(r => r.operador === operador);

/* form(app): what the window's form shows of its closing (operator, date,
** shift, shop, opening float, the credit slips) and whether a question is
** open. */
export const form = app => app.exec(`return [val('f-operador'), val('f-data'), val('f-turno'), val('f-loja'),
  val('sys-troco'), estado.cartoes.credito.map(c => c.valor), !!document.getElementById('replace-modal')];`);

/* takenKeepsItsRow(s, path, change, held, restart): the journey of a
** closing typed and sent here, taken from the server (path: 'report' for
** the record report, 'history' for a history row's "✏️ Editar") and
** corrected there by change(), in the window and at the peer of s ({ app,
** peerInfo, j }): the form then holds it as held ({ operador, data, loja }),
** across a restart when restart; a second correction reaches the form and
** the form's send writes the same row. */
export async function takenKeepsItsRow({ app, peerInfo, j }, path, change, held, restart) {
  const key = 'lumeira_2026-01-07_ana';
  await j.pick('f-data', '2026-01-07');
  await j.typeClosing({ operador: 'Ana', turno: 'manhã', credito: '50' });
  await j.send();
  const [sent] = await hostedRows(peerInfo);
  assert.equal(sent.id_fechamento, key, 'a closing never tied writes the built key');
  assert.equal('id_fechamento' in sent.dados, false);

  if (path === 'report') await j.editFromReport('Ana');
  else await j.editFromHistory('Ana');
  await change();
  await j.saveCorrection();
  const shown = async () => (await form(app)).slice(0, 4);
  const identity = [held.operador, held.data, 'manhã', held.loja];
  assert.deepEqual(await shown(), identity, 'the form takes the corrected closing');
  if (restart) await j.restart();

  // A second correction reaches the form through the row it is tied to.
  const [corrected] = await hostedRows(peerInfo);
  if (path === 'history') {
    assert.deepEqual(await app.exec(`return [estado.id, estado.uuid !== arguments[0] && estado.uuid !== arguments[1]];`,
      corrected.uuid, corrected.dados.uuid), [corrected.id, true], 'the hosted id is all that ties them');
  }
  await j.editFromReport(held.operador);
  await j.saveTroco('90');
  assert.equal(await app.value('sys-troco'), '90,00');
  assert.equal(await j.exists('#replace-modal'), false);

  await j.replaceTyped(j.creditCell(), '60');
  await waitFor(async () => (await j.storedDraft()).cartoes.credito[0].valor === 60, 'the autosave of 60');
  await j.send();
  const rows = await hostedRows(peerInfo);
  assert.equal(rows.length, 1, 'no second row');
  const r = rows[0];
  assert.deepEqual([r.id, r.id_fechamento, r.operador, r.data, r.loja, Number(r.saldo_credito), Number(r.saldo_troco)],
    [sent.id, key, held.operador, held.data, held.loja.toLowerCase(), 60, 90]);
  await j.restart();
  assert.deepEqual(await shown(), identity);
  assert.deepEqual(await app.exec(`return [estado.id, estado.id_fechamento];`), [sent.id, key]);
}
