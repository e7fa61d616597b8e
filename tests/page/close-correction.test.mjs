// The window closed while an administrator's correction is under way, in the
// real window against the hosted-database peer: the form holds the closing
// being corrected (taken from the server into it as the editor opened), and
// the close is asked while the peer holds the correction's look-up or its
// write. A correction the server took is in the local store before the
// window goes; one it refused is told, and the window waits until the
// operator has closed the message.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Peer } from './history-peer.mjs';
import { LIA, closeDuring, closeHeldByMessage, localClosing, openEditorOnLia, startPeer, startTill } from './close-work.mjs';

let peer;
before(async () => { peer = await startPeer(); });
after(async () => { await peer?.stop(); });

/* hostedCredit(): the credit total of Lia's closing on the server. */
const hostedCredit = async () => Number((await peer.rows('fechamentos_web')).find(r => r.operador === 'Lia').total_cartao_credito);

// [what, the request held, what the peer then answers, the failure told
// (null: the correction is saved)]
const CASES = [
  ['its write, which the server took', 'PATCH', {}, null],
  ['its look-up, then the write', 'GET', {}, null],
  ['its write, which the server refused (503)', 'PATCH',
    { status: 503, body: '{"message":"em manutenção"}', content_type: 'application/json' },
    'Erro ao salvar: API error: HTTP 503: {"message":"em manutenção"}'],
];

for (const [what, method, shape, failure] of CASES) {
  test(`closed during a correction, ${what}`, async () => {
    await peer.reset();
    const [row] = await new Peer(peer).seed([LIA]);
    const till = await startTill(peer);
    try {
      const { app } = till;
      await openEditorOnLia(app, row);
      await closeDuring(till, peer, method, shape,
        () => app.exec(`document.getElementById('edit-save-btn').click();`));
      if (failure === null) {
        assert.equal(await till.ended(), true, 'the window goes once the correction is done');
        assert.equal(till.steps().at(-1), 'page-closed');
        assert.equal(till.boxes().at(-1), '✅ Atualizado com sucesso!');
      } else {
        await closeHeldByMessage(till, failure);
      }
      const credit = failure === null ? 25 : 10;
      assert.equal(await hostedCredit(), credit);
      assert.equal(localClosing(app.dataFolder, 'Lia').cartoes.credito, credit, 'the local store holds the closing as the server does');
    } finally {
      await till.stop();
    }
  });
}
