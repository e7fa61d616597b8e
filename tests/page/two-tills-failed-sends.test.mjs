// Two tills on one hosted database, each the program's own window on a data
// folder of its own, against the peer on a real PostgreSQL: what the server
// last confirmed holding stays known however many sends fail after it, so
// after a completed send and nine failed ones the till's own closing still
// goes unasked. What counts is the hosted row and what the operator is told.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { suite, twoTillsSuite, hostedCredit, nineFailedSends, credit, sentUnasked } from './two-tills.mjs';

twoTillsSuite('page-two-tills-failed-');
const { tills } = suite;

test('after a completed send and nine failed ones: unasked', async () => {
  const { A } = tills;
  await nineFailedSends(A, '2026-03-12');
  await credit(A, 110);
  await sentUnasked(A);
  assert.equal(await hostedCredit('Noa'), 110);
});
