// The window closed while a question waits for the operator, or with the
// editor open on a change not saved, in the real window against the
// hosted-database peer: nothing is sent or written, the window goes, and
// the closing typed into the form comes back at the next start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { SAMPLE } from './closing-cases.mjs';
import { Peer, closingRow } from './history-peer.mjs';
import { LIA, fillForm, localClosing, openEditorOnLia, sendClosing, startPeer, startTill, waitFor } from './close-work.mjs';
import { askToClose } from './x11.mjs';

let peer;
before(async () => { peer = await startPeer(); });
after(async () => { await peer?.stop(); });

const exists = (app, css) => app.exec(`return !!document.querySelector(arguments[0]);`, css);

/* typeSample(app): the sample closing typed into the form, its autosave
** pending. */
const typeSample = async app => { await fillForm(app); await app.exec(`scheduleSave();`); };

// [what, how the form comes to wait for the operator (-> what the form
// holds that must come back: the operator's name), the question's overlay]
const CASES = [
  ['the send\'s question waits', async (app, p) => {
    await typeSample(app);
    const key = await app.exec(`return sendKey();`);
    await p.seed([closingRow({ data: SAMPLE.data, operador: SAMPLE.operador, turno: 'manha', id_fechamento: key })]);
    await sendClosing(app);
    return SAMPLE.operador;
  }, '#server-replace-modal'],
  ['the correction\'s question waits', async (app, p) => {
    const [row] = await p.seed([LIA]);
    await openEditorOnLia(app, row);
    // Another administrator corrects it meanwhile.
    await p.call('PATCH', '/rest/v1/fechamentos_web?id=eq.' + row.id,
      { dados: { cartoes: { credito: [40], debito: [], alimentacao: [], pix: [] } } });
    await app.exec(`document.getElementById('edit-save-btn').click();`);
    return 'Lia';
  }, '#correction-replace-modal'],
  ['the editor holds a change not saved', async (app, p) => {
    const [row] = await p.seed([LIA]);
    await openEditorOnLia(app, row);
    return 'Lia';
  }, '#modal-edit'],
  ['the clear-draft question waits', async app => {
    await typeSample(app);
    await app.exec(`document.getElementById('btn-limpar').click();`);
    return SAMPLE.operador;
  }, '#clear-modal'],
];

for (const [what, wait, overlay] of CASES) {
  test(`closed while ${what}: nothing written, the form's closing kept`, async () => {
    await peer.reset();
    const p = new Peer(peer);
    const till = await startTill(peer);
    try {
      const { app } = till;
      const operador = await wait(app, p);
      await waitFor(() => exists(app, overlay), overlay);
      const before = await peer.rows('fechamentos_web');
      await peer.forgetRequests();
      await askToClose(till.window);
      assert.equal(await till.ended(), true);
      assert.equal(till.steps().at(-1), 'page-closed');
      assert.deepEqual((await peer.requests()).map(r => r.method), [], 'nothing asked of the server');
      assert.deepEqual(await peer.rows('fechamentos_web'), before);
      assert.ok(localClosing(app.dataFolder, operador), 'the local store holds the form\'s closing');
      await app.stop();
      await app.start();
      assert.equal(await app.exec(`return val('f-operador');`), operador, 'the form\'s closing comes back');
    } finally {
      await till.stop();
    }
  });
}
