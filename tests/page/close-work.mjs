// What the tests of a window closed while a send or a correction is under
// way share: a till on the hosted-database peer, started afresh for each
// test since each ends it; the close asked as a window manager does while
// the peer holds the request, which is then let go; the message boxes
// closed as the operator closes them; and the shell's record of the close.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { localClosing, makeTempDir, removeDir, waitFor } from './page-app.mjs';
import { closingRow } from './history-peer.mjs';
import { HostedApp, fillForm, startPeer } from './send-peer.mjs';
import { askToClose, findWindow, shownWindows } from './x11.mjs';

export { fillForm, localClosing, startPeer, waitFor };

/* Till: one run of the program on its own data home, pointed at the peer;
** -> { app, window (its main window), dataFolder, steps(), boxes(),
** closeBoxes(), ended(), stop() }. */
export async function startTill(peer, dataHome = makeTempDir('page-close-work-')) {
  const app = await new HostedApp(dataHome, peer.installation).start();
  const window = await findWindow(app.pid);
  return {
    app, window, dataHome,
    // The steps of the window's close as the shell recorded them.
    steps: () => app.h.records().filter(r => r.kind === 'close').map(r => r.step),
    boxes: () => app.messageBoxes(),
    // Closes the message boxes shown now, as the operator closes them.
    async closeBoxes() {
      for (const w of await shownWindows(app.pid)) if (w !== window) await askToClose(w);
    },
    // Waits for the program's end; -> whether it ended by itself.
    ended: () => app.h.waitExit({ timeout: 30000 }),
    async stop(keep = false) {
      await app.stop();
      if (!keep) removeDir(dataHome);
    },
  };
}

/* closeDuring(till, peer, method, shape, start, release): start work
** (start()) whose request of method the peer holds (shape: what it then
** answers, nothing for the database's own answer); once it is at the peer,
** the window is asked to close and, unless release is false, the request
** let go. -> the time just before it was let go (ms since 1970). */
export async function closeDuring(till, peer, method, shape, start, release = true) {
  await peer.forgetRequests();
  await peer.next({ method, hold: true, ...shape });
  await start();
  await waitFor(async () => (await peer.requests()).some(r => r.method === method &&
    r.url.startsWith('/rest/v1/fechamentos_web')), `the ${method} held at the peer`, 30000);
  await askToClose(till.window);
  const releasedAt = Date.now();
  if (release) assert.deepEqual(await peer.release(), { released: 1 });
  return releasedAt;
}

/* sendClosing(app): confirm the send of the form's closing. */
export const sendClosing = app => app.exec(`openConfirmModal(); document.getElementById('confirm-send').click();`);

/* localSaveTime(dataFolder, operador): when the local store last saved the
** operator's closing (ms since 1970), read from its file; NaN for none. */
export function localSaveTime(dataFolder, operador) {
  const text = execFileSync('sqlite3', ['-readonly', path.join(dataFolder, 'fechamento.db'),
    `SELECT atualizado_em FROM fechamentos WHERE operador = '${operador.replace(/'/g, "''")}';`], { encoding: 'utf8' });
  return Date.parse(text.trim());
}

/* closeHeldByMessage(till, text): the window stays while the message box
** with text stands open: waits for it and for the page's work to be over,
** then checks that the page holds the close for that box alone and the
** shell still waits. Then the box is closed, as the operator does, and the
** program ends: the positive control of the wait. */
export async function closeHeldByMessage(till, text, atWait = async () => {}) {
  await waitFor(() => till.boxes().includes(text), 'the message: ' + text, 30000);
  assert.deepEqual(await waitFor(async () => {
    const state = await till.app.exec(`return [_closeHeld, _closeWork, Array.from(_failureBoxes).filter(b => b.holds).length];`);
    return state[1] === 0 ? state : null;
  }, 'the page\'s work to be over', 30000), [true, 0, 1], 'the open message alone holds the close');
  assert.deepEqual(till.steps(), ['held'], 'the shell waits for the page');
  assert.equal(till.boxes().filter(t => t === text).length, 1);
  await atWait();
  assert.ok((await shownWindows(till.app.pid)).includes(till.window), 'the window is still there');
  await till.closeBoxes();
  assert.equal(await till.ended(), true, 'the program ends once the message is closed');
  assert.deepEqual(till.steps(), ['held', 'let-go', 'page-closed']);
}

// Lia's closing on the server, one credit slip of 10, for the correction's
// tests.
export const LIA = closingRow({
  operador: 'Lia', saldo_credito: 10, total_cartao_credito: 10,
  dados: { cartoes: { credito: [10], debito: [], alimentacao: [], pix: [] } },
});

/* openEditorOnLia(app, row): the editor open on Lia's closing (the row as
** the server holds it), taken into the form and stored here as it opened;
** its credit slip typed over with 25. */
export async function openEditorOnLia(app, row) {
  await app.exec(`abrirEditaFechamento(arguments[0]);`, row);
  await waitFor(() => localClosing(app.dataFolder, 'Lia')?.cartoes.credito === 10, 'the taken closing stored here');
  await waitFor(() => app.exec(`return document.getElementById('edit-total-credito')?.textContent === 'R$ 10,00';`),
    'the editor\'s first recalculation');
  await app.exec(`const i = document.querySelector('#tbl-edit-credito input[data-row="0"][data-col="0"]');
    i.value = '25'; i.dispatchEvent(new Event('input')); i.dispatchEvent(new Event('blur'));`);
}
