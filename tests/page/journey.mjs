// What an operator and the administrator do in the window, for the tests of
// whole journeys against the hosted-database peer: type a closing, send it,
// open a history row or the record report, pass the password, correct a
// closing. Each helper waits for what the page shows next.
import { before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, makeTempDir, removeDir, waitFor } from './page-app.mjs';
import { HostedApp, startPeer } from './send-peer.mjs';
import { Peer } from './history-peer.mjs';

export const SUCCESS = '✅ Enviado com sucesso!';

/* journeySuite(prefix, started): the peer and the program's window on it
** for one test file, started before its tests (started gets { app, peer,
** peerInfo, j }: the window, the peer's REST calls, its controls and the
** helpers) and stopped after them. Each test starts with an empty peer, no
** dialog, an empty form and the administrator password set. */
export function journeySuite(prefix, started) {
  let s = null;
  let dir;
  before(async () => {
    const peerInfo = await startPeer();
    dir = makeTempDir(prefix);
    const app = await new HostedApp(dir, peerInfo.installation).start();
    s = { app, peerInfo, peer: new Peer(peerInfo), j: journeyOf(app) };
    started(s);
  });
  after(async () => { await s?.app.stop(); removeDir(dir); await s?.peerInfo.stop(); });
  beforeEach(async () => {
    await s.peer.reset();
    await freshForm(s.app, s.j);
  });
}

/* freshForm(app, j): no dialog, an empty form (nothing stored) and the
** administrator password set, in one window (j its helpers). */
export async function freshForm(app, j) {
  await app.exec(`localStorage.clear(); cancelPendingSave(); closeConfirmModal(); closeEditModal();
    closeRelatorioModal(); closeConsultaModal();
    for (const id of ['pw-modal', 'replace-modal', 'server-replace-modal', 'correction-replace-modal',
      'print-preview-overlay'])
      document.getElementById(id)?.remove();
    for (const id of ['f-operador', 'f-turno', 'sys-troco', 'f-saldo-esperado', 'f-obs', 'f-vendas', 'f-clientes',
      'f-frango']) setVal(id, '');
    estado = freshEstado(); init();`);
  await j.setPassword();
}

/* journeyOf(app): the helpers on one HostedApp (send-peer.mjs). */
export function journeyOf(app) {
  const j = {};

  /* nextMessage(action): run action and wait for the message box it shows. */
  j.nextMessage = async action => {
    const before = app.messageBoxes().length;
    await action();
    await waitFor(() => app.messageBoxes().length > before, 'a message box', 20000);
    return app.messageBoxes().at(-1);
  };

  j.exists = css => app.exec(`return !!document.querySelector(arguments[0]);`, css);
  /* pick(id, value): choose a list's option (or set a date) as a change. */
  j.pick = (id, value) => app.exec(`const f = document.getElementById(arguments[0]); f.value = arguments[1];
    f.dispatchEvent(new Event('change'));`, id, value);
  j.creditCell = () => app.cell('tbl-cartao-credito', 0, 'valor');

  /* replaceTyped(css, text): select what a field holds and type text over it. */
  j.replaceTyped = async (css, text) => {
    await app.exec(`const i = document.querySelector(arguments[0]); i.scrollIntoView({ block: 'center' });
      i.focus(); i.select();`, css);
    await app.typeActive(text);
  };

  /* typeClosing(c): type a closing into the form as an operator does. */
  j.typeClosing = async ({ operador, turno, credito, troco }) => {
    await app.type('#f-operador', operador + KEY.TAB);
    await j.pick('f-turno', turno);
    await app.type(j.creditCell(), credito);
    if (troco) await app.type('#sys-troco', troco);
  };

  /* confirmSend(): the send button and its confirmation; -> the message
  ** the send shows, or 'asked' when the page asks before replacing a
  ** closing on the server. */
  j.confirmSend = async () => {
    await app.click('#btn-enviar');
    await waitFor(() => app.exec(`return document.getElementById('modal-confirm').classList.contains('open');`),
      'the confirmation');
    const before = app.messageBoxes().length;
    await app.click('#confirm-send');
    return waitFor(async () => (app.messageBoxes().length > before ? app.messageBoxes().at(-1)
      : (await j.exists('#server-replace-modal')) ? 'asked' : null), 'the send\'s message or question', 20000);
  };

  /* send(): send the form's closing; it must be sent without a question. */
  j.send = async () => {
    const text = await j.confirmSend();
    assert.ok(text.startsWith(SUCCESS), text);
  };

  /* setPassword() / enterPassword(): give the page an administrator
  ** password; pass the open prompt with it. */
  j.setPassword = async () => {
    assert.equal(await app.execAsync(`const done = arguments[arguments.length - 1];
      makePasswordRecord('s3nha').then(rec => { config.admin_password = rec; done(true); }, e => done(String(e)));`), true);
  };
  j.enterPassword = async () => {
    await waitFor(() => j.exists('#pw-input'), 'the password prompt');
    await app.type('#pw-input', 's3nha');
    await app.click('#pw-ok-btn');
  };

  /* historyRow(operador): the history dialog's row of that operator (open
  ** the dialog first); -> its CSS selector. */
  j.historyRow = async operador => {
    await app.click('#btn-anterior');
    await waitFor(() => j.exists('#modal-consulta'), 'the history dialog');
    const n = await app.exec(`return Array.from(document.querySelectorAll('#consulta-tbody tr'))
      .findIndex(tr => tr.cells[1] && tr.cells[1].textContent === arguments[0]) + 1;`, operador);
    assert.ok(n > 0, 'no history row of ' + operador);
    return `#consulta-tbody tr:nth-child(${n})`;
  };

  /* editFromReport(operador): the history row of that operator, its record
  ** report, "✏️ Editar (senha)" and the password; the editor is open. */
  j.editFromReport = async operador => {
    await app.click(`${await j.historyRow(operador)} td:first-child`);
    await waitFor(() => j.exists('#btn-edit-consulta'), 'the record report', 20000);
    await app.click('#btn-edit-consulta');
    await j.enterPassword();
    await waitFor(() => j.exists('#modal-edit'), 'the editor', 20000);
  };

  /* editFromHistory(operador): the history row's "✏️ Editar" and the
  ** password; the closing is in the form and the editor is open. */
  j.editFromHistory = async operador => {
    await app.click(`${await j.historyRow(operador)} .hx-edit-btn`);
    await j.enterPassword();
    await waitFor(() => j.exists('#modal-edit'), 'the editor', 20000);
  };

  /* saveCorrection(): "💾 Salvar Alterações"; the correction is saved. */
  j.saveCorrection = async () => {
    const said = await j.nextMessage(() => app.click('#edit-save-btn'));
    assert.equal(said, '✅ Atualizado com sucesso!');
  };

  /* restart(): close the window as the user does and start the program
  ** again on the same data; the administrator password is set again. */
  j.restart = async () => {
    await app.restart();
    await j.setPassword();
  };

  /* storedDraft(): the draft as stored under sm_v7. */
  j.storedDraft = async () => JSON.parse(await app.exec(`return localStorage.getItem('sm_v7');`));

  /* saveTroco(text): type the editor's "Troco" and save the correction. */
  j.saveTroco = async text => {
    await waitFor(() => j.exists('#modal-edit'), 'the editor', 20000);
    await j.replaceTyped('#edit-troco', text);
    await j.saveCorrection();
  };

  return j;
}
