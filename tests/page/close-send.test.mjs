// The window closed while a send is under way, in the real window against the
// hosted-database peer: the close is asked while the peer holds the send's
// request, which it then lets go. A failure is told and the window waits
// until the operator has closed its message; a send the server took lets
// the window go. Either way the local store holds the closing, saved once
// more after a failure, before the window went.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { SAMPLE } from './closing-cases.mjs';
import { closeDuring, closeHeldByMessage, fillForm, localClosing, localSaveTime, sendClosing, startPeer, startTill, waitFor } from './close-work.mjs';

let peer;
before(async () => { peer = await startPeer(); });
after(async () => { await peer?.stop(); });

const host = () => new URL(peer.base_url).host;
const failure = error => `⚠️ Erro ao enviar para o Supabase.\n\n📋 Tabela: fechamentos_web\n🌐 Servidor: ${host()}\n\n` +
  `O servidor pode estar offline. Dados salvos localmente.\n\nErro: ${error}`;
const hostedRows = async () => (await peer.rows('fechamentos_web')).filter(r => r.operador === SAMPLE.operador);

// [what, the request held, what the peer then answers, the error told
// (null: the send succeeds), whether the server then holds the closing]
const CASES = [
  ['a write the server took', 'POST', {}, null, true],
  ['a look-up, then the write', 'GET', {}, null, true],
  ['a write the server refused (503)', 'POST',
    { status: 503, body: '{"message":"em manutenção"}', content_type: 'application/json' },
    'API error: HTTP 503: {"message":"em manutenção"}', false],
  ['a write done at the server, its answer lost', 'POST', { write_then_close: true }, /^HTTP error: /, true],
];

for (const [what, method, shape, error, onServer] of CASES) {
  test(`closed during ${what}`, async () => {
    await peer.reset();
    const till = await startTill(peer);
    try {
      await fillForm(till.app);
      const releasedAt = await closeDuring(till, peer, method, shape, () => sendClosing(till.app));
      if (error === null) {
        assert.equal(await till.ended(), true, 'the window goes once the send is done');
        assert.equal(till.steps().at(-1), 'page-closed');
        assert.ok(till.boxes().at(-1).startsWith('✅ Enviado com sucesso!'));
      } else {
        const told = await waitFor(() => till.boxes().find(t => t.startsWith('⚠️ Erro ao enviar')), 'the failure', 30000);
        if (typeof error === 'string') assert.equal(told, failure(error));
        else assert.match(told.split('Erro: ').at(-1), error);
        await closeHeldByMessage(till, told, () => {
          // Saved here once more after the failure, before the message.
          assert.ok(localSaveTime(till.app.dataFolder, SAMPLE.operador) >= releasedAt,
            'the local save after the failure');
        });
      }
      assert.equal((await hostedRows()).length, onServer ? 1 : 0);
      const local = localClosing(till.app.dataFolder, SAMPLE.operador);
      assert.deepEqual([local.saldo_troco, local.fechamento], [150, 510.25]);
      if (error === null) {
        // The draft was marked sent before the window went.
        await till.app.stop();
        await till.app.start();
        assert.equal(await till.app.exec(`return estado.sync_status;`), 'synced');
      }
    } finally {
      await till.stop();
    }
  });
}
