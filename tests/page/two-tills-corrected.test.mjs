// Two tills on one hosted database, each the program's own window on a data
// folder of its own (the second stands for the administrator's machine),
// against the peer on a real PostgreSQL: a correction made elsewhere is
// never replaced unasked by a till's next send, and a correction enters a
// till's form only when the row held that form's closing. What counts is
// the hosted row, each till's local store and what each operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './page-app.mjs';
import { suite, twoTillsSuite, hostedRow, CHANGED, CORRECTED, lastStepAsked, takeFromHistory, typed, credit,
  sentUnasked, asked, answer, localMinuteOf } from './two-tills.mjs';

twoTillsSuite('page-two-tills-corrected-');
const { tills } = suite;

describe('a closing corrected at the administrator\'s machine is never replaced unasked', () => {
  for (const which of ['Cancelar', 'Substituir']) {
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
