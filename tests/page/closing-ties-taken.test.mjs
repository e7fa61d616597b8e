// A closing taken from the server keeps its row, in the program's window
// against the hosted-database peer: once an administrator corrected its
// operator, date or shop, its later corrections still reach the form and
// its send writes that row, also after a restart. Restarts go through the
// user's close and the program's end.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './page-app.mjs';
import { journeySuite } from './journey.mjs';
import { hostedRows, form } from './closing-ties.mjs';

let peerInfo, app, j;
journeySuite('page-ties-taken-', s => ({ app, peerInfo, j } = s));

describe('a closing taken from the server keeps its row', () => {
  // [what, the path of the first correction, what it changes in the editor,
  // the closing as the form then holds it, whether the program restarts
  // before the form is used again]
  const CASES = [
    ['the operator, from the record report', 'report', () => j.replaceTyped('#edit-operador', 'Ana Paula'),
      { operador: 'Ana Paula', data: '2026-01-07', loja: 'Lumeira' }, false],
    ['the operator, from a history row, across a restart', 'history', () => j.replaceTyped('#edit-operador', 'Ana Paula'),
      { operador: 'Ana Paula', data: '2026-01-07', loja: 'Lumeira' }, true],
    ['the date, from a history row, across a restart', 'history', () => app.exec(`setVal('edit-data', '2026-01-08');`),
      { operador: 'Ana', data: '2026-01-08', loja: 'Lumeira' }, true],
    ['the shop, from the record report, across a restart', 'report', () => app.exec(`setVal('edit-loja', 'ortelha');`),
      { operador: 'Ana', data: '2026-01-07', loja: 'Ortelha' }, true],
  ];
  for (const [what, path, change, held, restart] of CASES) {
    test(`${what}: its corrections reach the form, its send writes its row`, async () => {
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
    });
  }
});
