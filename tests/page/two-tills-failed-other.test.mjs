// Two tills on one hosted database, each the program's own window on a data
// folder of its own, against the peer on a real PostgreSQL: after a
// completed send and nine failed ones, another till's closing sent in
// between under the same key is still asked about, as another closing, and
// "Cancelar" leaves it on the server. What counts is the hosted row and
// what each operator is told.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { suite, twoTillsSuite, hostedCredit, nineFailedSends, CHANGED, typed, credit, asked, answer } from './two-tills.mjs';

twoTillsSuite('page-two-tills-failed-other-');
const { tills } = suite;

test('after a completed send and nine failed ones, another till\'s send in between: asked', async () => {
  const { A, B } = tills;
  const data = '2026-03-13';
  await nineFailedSends(A, data);
  await typed(B, 'Noa', data, 200);
  await asked(B);
  await answer(B, 'Substituir');
  await credit(A, 110);
  assert.doesNotMatch(await asked(A), new RegExp(CHANGED), 'B\'s own closing is another closing');
  await answer(A, 'Cancelar');
  assert.equal(await hostedCredit('Noa'), 200, 'B\'s closing stays');
});
