// Two tills on one hosted database, each the program's own window on a data
// folder of its own, against the peer on a real PostgreSQL: after a till
// corrected its own closing, the other till's own closing of that
// operator's day and shift replaces it when asked, and the first till's next
// send is asked, naming it as another closing, answered "Cancelar" or
// "Substituir". What counts is the hosted row, each till's local store and
// what each operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './page-app.mjs';
import { suite, twoTillsSuite, hostedCredit, CHANGED, lastStepAsked, typed, credit, sentUnasked, asked, answer }
  from './two-tills.mjs';

twoTillsSuite('page-two-tills-another-');
const { tills } = suite;

describe('another till\'s own closing is never replaced unasked', () => {
  for (const which of ['Cancelar', 'Substituir']) {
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
  }
});
