// Two tills on one hosted database, each the program's own window on a data
// folder of its own, against the peer on a real PostgreSQL: two tills take
// turns with one closing, and the send of the till whose closing the other
// changed on the server since it last saw it is asked, answered "Cancelar"
// or "Substituir". What counts is the hosted row, each till's local store
// and what each operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { suite, twoTillsSuite, hostedCredit, takeFromHistory, CHANGED, CORRECTED, lastStepAsked, typed, credit,
  sentUnasked, asked, answer } from './two-tills.mjs';

twoTillsSuite('page-two-tills-asked-');
const { tills } = suite;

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
  }
});
