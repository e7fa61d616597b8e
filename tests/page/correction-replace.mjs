// A correction saved from an editor that stood open while someone else wrote
// the same closing on the server, for the tests of it in two program
// windows against the peer on a real PostgreSQL: what the administrator
// presses and what the tests read of the editor and the hosted row.
import assert from 'node:assert/strict';
import { waitFor } from './page-app.mjs';
import { suite, hostedRow, typed, sentUnasked } from './two-tills.mjs';

export const SAVED = '✅ Atualizado com sucesso!';

/* pressSave(t): "💾 Salvar Alterações" in the till's editor; -> the message
** the save shows, or 'asked' when it asks first. */
export async function pressSave(t) {
  const before = t.app.messageBoxes().length;
  await t.app.click('#edit-save-btn');
  return waitFor(async () => (t.app.messageBoxes().length > before ? t.app.messageBoxes().at(-1)
    : (await t.j.exists('#correction-replace-modal')) ? 'asked' : null), 'the save\'s message or question', 20000);
}

/* held(operador): what the hosted row of that closing holds: its credit
** slips and its opening float. */
export const held = async operador => {
  const row = await hostedRow(operador);
  return { credito: row.dados.cartoes.credito, troco: Number(row.saldo_troco) };
};

/* editorKeeps(t, troco): the till's editor is still open with the float
** typed into it. */
export const editorKeeps = async (t, troco) => {
  assert.equal(await t.j.exists('#modal-edit'), true, 'the editor stays open');
  assert.equal(await t.app.value('edit-troco'), troco, 'with what was typed');
};

/* ritaSent(data): till A types and sends Rita's closing of that day, credit
** 60; its administrator opens the record report's editor on it and types
** the float 9. */
export async function ritaSent(data) {
  const { A } = suite.tills;
  await typed(A, 'Rita', data, 60);
  await sentUnasked(A);
  await A.j.editFromReport('Rita');
  await A.j.replaceTyped('#edit-troco', '9');
}
