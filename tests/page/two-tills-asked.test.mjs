// Two tills on one hosted database, each the program's own window on a data
// folder of its own (the second also stands for the administrator's machine
// where a journey needs one), against the peer on a real PostgreSQL: a send
// never replaces unasked a closing that someone else changed on the server
// since this till last saw it, and a correction enters a till's form only
// when the row held that form's closing. What counts is the hosted row,
// each till's local store and what each operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { somarelInvoke, waitFor } from './page-app.mjs';
import { suite, twoTillsSuite, hostedRow, hostedRequests, hostedCredit, takeFromHistory, CHANGED, typed, credit,
  sentUnasked, asked, answer, localMinuteOf } from './two-tills.mjs';

twoTillsSuite('page-two-tills-asked-');
const { tills } = suite;

const hostedWrites = () => hostedRequests('POST');
/* localCredit(t, operador, data): the credit total of the till's local row
** of that morning closing (a pause while the till typed it may have stored
** the closing with no shift yet as a row of its own). */
const localCredit = (t, operador, data) => {
  const row = somarelInvoke(t.app.dataFolder, 'listar_fechamentos', { loja: 'Lumeira' })
    .find(r => r.operador === operador && r.data === data && r.turno === 'manhã');
  assert.ok(row, `${t.name} keeps ${operador}'s closing of ${data} locally`);
  return somarelInvoke(t.app.dataFolder, 'buscar_fechamento_por_id', { id: row.id }).cartoes.credito;
};

// Who corrected the closing, as the question says it.
const CORRECTED = /Corrigido por (.+) em (\d{2}\/\d{2}\/\d{4} \d{2}:\d{2})\./;

/* lastStepAsked(t, operador, data, typedCredit, held, which): the step
** that replaced another party's closing unasked: asked now; "Cancelar"
** leaves the server's row as it was (credit held) and keeps the typed
** credit locally; "Substituir" replaces it. */
async function lastStepAsked(t, operador, data, typedCredit, held, which) {
  const writes = await hostedWrites();
  const question = await asked(t);
  assert.equal(await hostedWrites(), writes, 'nothing written while the page asks');
  await answer(t, which);
  if (which === 'Cancelar') {
    assert.equal(await hostedWrites(), writes, 'nothing written');
    assert.equal(await hostedCredit(operador), held, 'the server keeps its closing');
  } else {
    assert.equal(await hostedCredit(operador), typedCredit, 'the till\'s closing replaces it');
  }
  assert.equal(localCredit(t, operador, data), typedCredit, 'the local store keeps the edit');
  return question;
}

describe('a closing someone else changed on the server is never replaced unasked', () => {
  for (const which of ['Cancelar', 'Substituir']) {
    test(`two tills take turns with Rui's closing; the last send is asked; "${which}"`, async () => {
      const { A, B } = tills;
      const data = which === 'Cancelar' ? '2026-03-01' : '2026-03-02';
      await typed(A, 'Rui', data, 11);
      await sentUnasked(A);
      await typed(B, 'Rui', data, 12);
      assert.doesNotMatch(await asked(B), new RegExp(CHANGED), 'another till\'s closing, not this one changed');
      await answer(B, 'Cancelar');

      await takeFromHistory(B, 'Rui');
      await credit(B, 13);
      await sentUnasked(B);
      assert.equal(await hostedCredit('Rui'), 13, 'B holds what it took');
      await B.j.restart();

      await credit(A, 14);
      await asked(A);
      await answer(A, 'Substituir');
      assert.equal(await hostedCredit('Rui'), 14);

      await credit(B, 15);
      const question = await lastStepAsked(B, 'Rui', data, 15, 14, which);
      assert.match(question, new RegExp(CHANGED), 'the closing B took, changed by A since');
      assert.doesNotMatch(question, CORRECTED);
    });

    test(`a correction at A, then B's own closing of Nei's day and shift: A's next send is asked; "${which}"`, async () => {
      const { A, B } = tills;
      const data = which === 'Cancelar' ? '2026-03-03' : '2026-03-04';
      await typed(A, 'Nei', data, 70);
      await sentUnasked(A);
      await A.j.editFromReport('Nei');
      await A.j.saveTroco('9');
      await waitFor(async () => (await A.app.value('sys-troco')) === '9,00', 'A\'s form to take the correction');

      await typed(B, 'Nei', data, 80);
      await asked(B);
      await answer(B, 'Substituir');
      assert.equal(await hostedCredit('Nei'), 80);

      await credit(A, 71);
      const question = await lastStepAsked(A, 'Nei', data, 71, 80, which);
      assert.match(question, /O servidor já tem o fechamento de Nei — \d{2}\/03\/2026 — Manhã\./);
      assert.doesNotMatch(question, new RegExp(CHANGED), 'B\'s own closing is another closing');
    });

    test(`Téo's closing corrected at the administrator's machine: A's next send is asked; "${which}"`, async () => {
      const { A, B: admin } = tills;
      const data = which === 'Cancelar' ? '2026-03-05' : '2026-03-06';
      await typed(A, 'Téo', data, 40);
      await sentUnasked(A);
      await A.j.restart();

      await admin.j.editFromReport('Téo');
      await admin.j.saveTroco('9');
      const corrected = await hostedRow('Téo');
      assert.equal(Number(corrected.saldo_troco), 9);
      assert.ok(corrected.edited_by && corrected.edited_at, 'the correction is signed');

      await credit(A, 41);
      const question = await lastStepAsked(A, 'Téo', data, 41, 40, which);
      assert.match(question, new RegExp(CHANGED));
      const said = CORRECTED.exec(question);
      assert.ok(said, question);
      assert.deepEqual([said[1], said[2]], [corrected.edited_by, localMinuteOf(corrected.edited_at)]);
      const row = await hostedRow('Téo');
      assert.equal(Number(row.saldo_troco), which === 'Cancelar' ? 9 : 0, 'the correction stays until replaced');
    });
  }
});

describe('a correction enters the form only when the row held the form\'s closing', () => {
  test('a correction at A of the row A is tied to, now holding B\'s closing, leaves A\'s form as it was', async () => {
    const { A, B } = tills;
    await typed(A, 'Ana', '2026-03-11', 50);
    await sentUnasked(A);
    await takeFromHistory(A, 'Ana');
    const ours = await A.app.exec(`return [estado.id, val('sys-troco'), estado.cartoes.credito.map(c => c.valor)];`);
    assert.equal(ours[0], (await hostedRow('Ana')).id, 'A is tied to the row');

    await typed(B, 'Ana', '2026-03-11', 60);
    await asked(B);
    await answer(B, 'Substituir');
    await A.j.editFromReport('Ana');
    await A.j.saveTroco('9');
    assert.equal(Number((await hostedRow('Ana')).saldo_troco), 9, 'the correction was written');
    assert.deepEqual(await A.app.exec(`return [estado.id, val('sys-troco'), estado.cartoes.credito.map(c => c.valor)];`),
      ours, 'A keeps its own closing');
    assert.equal(await A.j.exists('#replace-modal'), false, 'and nothing is asked');

    // Control: a correction of the form's own closing enters it.
    await credit(A, 52);
    await asked(A);
    await answer(A, 'Substituir');
    await A.j.editFromReport('Ana');
    await A.j.saveTroco('7');
    await waitFor(async () => (await A.app.value('sys-troco')) === '7,00', 'A\'s form to take its own correction');
    await credit(A, 53);
    await sentUnasked(A);
  });
});
