// The window closed during the send's look-up, whose answer is another
// closing on the server, in the real window against the hosted-database
// peer: the question comes and the window waits for the operator's answer,
// then for what it leads to: the message that the closing was not sent, or
// the send.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { SAMPLE } from './closing-cases.mjs';
import { Peer, closingRow } from './history-peer.mjs';
import { closeDuring, closeHeldByMessage, fillForm, localClosing, sendClosing, startPeer, startTill, waitFor }
  from './close-work.mjs';

let peer;
before(async () => { peer = await startPeer(); });
after(async () => { await peer?.stop(); });

const NOT_SENT = '⚠️ Fechamento não enviado.\n\nO servidor continua com o fechamento de Marina Souza — 14/03/2025 — ' +
  'Manhã.\n\nEste fechamento ficou salvo localmente.';

// [the answer, what the server then holds of the closing's shift]
const CASES = [['Cancelar', 'manha'], ['Substituir', 'tarde']];

for (const [answer, turno] of CASES) {
  test(`closed during the look-up that finds another closing: asked, "${answer}", then the window goes`, async () => {
    await peer.reset();
    const till = await startTill(peer);
    try {
      const { app } = till;
      await fillForm(app);
      await new Peer(peer).seed([closingRow({ data: SAMPLE.data, operador: SAMPLE.operador, turno: 'manha',
        id_fechamento: await app.exec(`return sendKey();`) })]);
      await closeDuring(till, peer, 'GET', {}, () => sendClosing(app));
      await waitFor(() => app.exec(`return !!document.getElementById('server-replace-modal');`), 'the question');
      assert.deepEqual([till.steps(), await app.exec(`return _closeHeld;`)], [['held'], true],
        'the window waits for the answer');
      await app.exec(`document.getElementById(arguments[0]).click();`,
        answer === 'Cancelar' ? 'server-replace-cancel' : 'server-replace-confirm');
      if (answer === 'Cancelar') {
        await closeHeldByMessage(till, NOT_SENT);
      } else {
        assert.equal(await till.ended(), true, 'the window goes once the send is done');
        assert.ok(till.boxes().at(-1).startsWith('✅ Enviado com sucesso!'));
      }
      assert.deepEqual((await peer.rows('fechamentos_web')).map(r => r.turno), [turno]);
      assert.equal(localClosing(app.dataFolder, SAMPLE.operador).turno, 'tarde');
    } finally {
      await till.stop();
    }
  });
}
