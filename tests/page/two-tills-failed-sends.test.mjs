// Two tills on one hosted database, each the program's own window on a data
// folder of its own, against the peer on a real PostgreSQL: what the server
// last confirmed holding stays known however many sends fail after it, so
// after nine failed sends the till's own closing still goes unasked, and
// another till's closing that came in between is still asked about. What
// counts is the hosted row and what each operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { suite, twoTillsSuite, hostedCredit, CHANGED, typed, credit, sentUnasked, asked, answer } from './two-tills.mjs';

twoTillsSuite('page-two-tills-failed-');
const { tills } = suite;

describe('a till\'s own closing after a completed send and failed ones', () => {
  for (const between of [false, true]) {
    test(`after a completed send and nine failed ones${between ? ', another till\'s send in between: asked'
      : ': unasked'}`, async () => {
      const { A, B } = tills;
      const data = between ? '2026-03-13' : '2026-03-12';
      await typed(A, 'Noa', data, 100);
      await sentUnasked(A);
      // Nine tries, each of another version of the closing.
      for (let i = 1; i <= 9; i++) {
        await credit(A, 100 + i);
        await suite.peer.next({ method: 'POST', status: 503, body: 'fora do ar', content_type: 'text/plain' });
        assert.match(await A.j.confirmSend(), /^⚠️ Erro ao enviar para o Supabase\./, `failed send ${i}`);
      }
      assert.equal(await hostedCredit('Noa'), 100, 'the server holds the send completed');
      if (between) {
        await typed(B, 'Noa', data, 200);
        await asked(B);
        await answer(B, 'Substituir');
      }
      await credit(A, 110);
      if (!between) {
        await sentUnasked(A);
        assert.equal(await hostedCredit('Noa'), 110);
        return;
      }
      assert.doesNotMatch(await asked(A), new RegExp(CHANGED), 'B\'s own closing is another closing');
      await answer(A, 'Cancelar');
      assert.equal(await hostedCredit('Noa'), 200, 'B\'s closing stays');
    });
  }
});
