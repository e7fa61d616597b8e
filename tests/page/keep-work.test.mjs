// Work is never lost over a shift, in the program's window against the
// hosted-database peer: the last keystroke in the operator or date field
// when the window is closed as a window manager does it (or the page is
// loaded again), and work typed after a send. Restarts go through the
// user's close and the program's end, on the same data folders; what
// counts is the local store and what the form shows.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, somarelInvoke, waitFor } from './page-app.mjs';
import { closingRow } from './history-peer.mjs';
import { journeySuite } from './journey.mjs';

let peer, app, j;
journeySuite('page-keep-', s => ({ app, peer, j } = s));

const localRows = () => somarelInvoke(app.dataFolder, 'listar_fechamentos', { loja: 'Lumeira' });
const storedDraft = () => j.storedDraft();

describe('the last keystroke in an identity field', () => {
  // [what, the field, how it is left unfinished, the value, how the page goes]
  const CASES = [
    ['the operator, the window closed', 'f-operador', () => app.typeActive(' Clara'), 'Maria Clara', () => app.restart()],
    ['the operator, the page loaded again', 'f-operador', () => app.typeActive(' Clara'), 'Maria Clara', async () => {
      await app.exec(`window.__before = true; location.reload();`);
      await waitFor(() => app.exec(`return window.__before === undefined && document.readyState === 'complete' &&
        typeof estado === 'object';`).catch(() => false), 'the page loaded again');
    }],
    ['the date, the window closed', 'f-data', () => app.exec(`document.getElementById('f-data').value = '2026-06-10';`),
      'Maria', () => app.restart()],
  ];
  for (const [what, field, leave, operador, goAway] of CASES) {
    test(what, async () => {
      const today = await app.value('f-data');
      await app.type('#f-operador', 'Maria' + KEY.TAB);
      await waitFor(() => localRows().find(r => r.operador === 'Maria' && r.data === today), 'the autosave of "Maria"');
      await app.click('#f-operador');
      await app.typeActive(KEY.END);
      await leave();
      await goAway();
      const data = field === 'f-data' ? '2026-06-10' : today;
      assert.ok(localRows().find(r => r.operador === operador && r.data === data), 'the local store holds the last keystroke');
      assert.deepEqual(await app.exec(`return [val('f-operador'), val('f-data'), estado.operador, estado.data];`),
        [operador, data, operador, data]);
    });
  }
});

describe('work typed after a send', () => {
  const change = async () => {
    await j.replaceTyped(j.creditCell(), '62');
    await waitFor(async () => (await storedDraft())?.cartoes.credito[0]?.valor === 62, 'the autosave of 62');
  };
  // [what, after the send, whether the page asks]
  const CASES = [
    ['nothing typed', async () => {}, false],
    ['nothing typed, across a restart', () => j.restart(), false],
    ['the credit changed', change, true],
    ['the credit changed, across a restart', async () => { await change(); await j.restart(); }, true],
  ];
  for (const [what, after, asks] of CASES) {
    test(`${what}: ${asks ? 'asked first; "Cancelar" keeps it' : 'replaced without a question'}`, async () => {
      await peer.seed([closingRow({ data: '2026-06-01', operador: 'Outra' })]);
      await j.typeClosing({ operador: 'Juli', turno: 'integral', credito: '61' });
      await j.send();
      await after();
      await app.click(`${await j.historyRow('Outra')} .hx-edit-btn`);
      await j.enterPassword();
      const seen = await waitFor(async () => ((await j.exists('#replace-modal')) ? 'asked'
        : (await j.exists('#modal-edit')) ? 'opened' : null), 'the question or the editor', 20000);
      assert.equal(seen, asks ? 'asked' : 'opened');
      if (asks) {
        await app.click('#replace-cancel');
        assert.deepEqual(await app.exec(`return [val('f-operador'), estado.cartoes.credito[0].valor,
          document.getElementById('modal-edit') === null];`), ['Juli', 62, true]);
      } else {
        assert.equal(await app.value('f-operador'), 'Outra');
      }
    });
  }
});
