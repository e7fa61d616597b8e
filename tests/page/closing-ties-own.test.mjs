// The form's own closing takes its corrections, in the program's window
// against the hosted-database peer: a closing taken from a history row or
// typed and sent here, also across a restart, takes a correction made from
// the record report without a question. Restarts go through the user's
// close and the program's end.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closingRow } from './history-peer.mjs';
import { journeySuite } from './journey.mjs';

let peer, app, j;
journeySuite('page-ties-own-', s => ({ app, peer, j } = s));

describe('the form\'s own closing takes its correction', () => {
  const takenFromHistory = async () => {
    await peer.seed([closingRow({ data: '2026-01-10', operador: 'Caio', turno: 'tarde', saldo_troco: 70 })]);
    await j.editFromHistory('Caio');
    await app.click('#edit-cancel-btn');
  };
  const typedAndSent = async () => {
    await j.pick('f-data', '2026-01-10');
    await j.typeClosing({ operador: 'Caio', turno: 'tarde', credito: '5', troco: '70' });
    await j.send();
  };
  // [what, how the form came to hold Caio's closing, whether the program
  // restarts before the correction]
  const OWN = [
    ['taken from a history row', takenFromHistory, false],
    ['typed and sent here', typedAndSent, false],
    ['taken from a history row, across a restart', takenFromHistory, true],
    ['typed and sent here, across a restart', typedAndSent, true],
  ];
  for (const [what, hold, restart] of OWN) {
    test(`the form's own closing, ${what}, takes its correction`, async () => {
      await hold();
      if (restart) await j.restart();
      await j.editFromReport('Caio');
      await j.saveTroco('80');
      assert.equal(await app.value('sys-troco'), '80,00');
      assert.equal(await j.exists('#replace-modal'), false);
    });
  }
});
