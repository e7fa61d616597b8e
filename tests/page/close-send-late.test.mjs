// The window closed while a send waits past the client's 15-second bound, in
// the real window against the hosted-database peer, which never answers:
// the send fails on its bound, the failure is told and saved here once more,
// and the window waits until the operator has closed the message.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { SAMPLE } from './closing-cases.mjs';
import { closeDuring, closeHeldByMessage, fillForm, localSaveTime, sendClosing, startPeer, startTill, waitFor }
  from './close-work.mjs';

let peer;
before(async () => { peer = await startPeer(); });
after(async () => { await peer?.stop(); });

test('closed during a send held past the client\'s bound: the failure told, the window waits for it', async () => {
  const till = await startTill(peer);
  try {
    await fillForm(till.app);
    const askedAt = await closeDuring(till, peer, 'POST', {}, () => sendClosing(till.app), false);
    const told = await waitFor(() => till.boxes().find(t => t.startsWith('⚠️ Erro ao enviar')), 'the failure', 60000);
    assert.match(told.split('Erro: ').at(-1), /^HTTP error: /);
    await closeHeldByMessage(till, told, () => {
      assert.ok(localSaveTime(till.app.dataFolder, SAMPLE.operador) >= askedAt, 'the local save after the failure');
    });
    assert.deepEqual(await peer.rows('fechamentos_web'), [], 'nothing written while the request was held');
  } finally {
    await peer.reset();
    await till.stop();
  }
});
