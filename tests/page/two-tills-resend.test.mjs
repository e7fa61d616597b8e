// Two tills on one hosted database, each the program's own window on a data
// folder of its own, against the peer on a real PostgreSQL: a till's own
// closing is sent again without a question however it came to know it: its
// own send, across a restart, a send whose answer was lost on the way, and
// another till's row taken and edited. What counts is the hosted row and
// what each operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { suite, twoTillsSuite, hostedCredit, takeFromHistory, typed, credit, sentUnasked } from './two-tills.mjs';

twoTillsSuite('page-two-tills-resend-');
const { tills } = suite;

describe('a till\'s own closing is sent again without a question', () => {
  for (const restart of [false, true]) {
    test(`its own resend${restart ? ', across a restart' : ''}`, async () => {
      const { A } = tills;
      const data = restart ? '2026-03-08' : '2026-03-07';
      await typed(A, 'Lia', data, 20);
      await sentUnasked(A);
      await credit(A, 21);
      if (restart) await A.j.restart();
      await sentUnasked(A);
      assert.equal(await hostedCredit('Lia'), 21);
    });
  }

  test('after a send whose request reached the server and whose answer was lost, across a restart', async () => {
    const { A } = tills;
    await typed(A, 'Ivo', '2026-03-09', 30);
    await suite.peer.next({ method: 'POST', write_then_close: true });
    const said = await A.j.confirmSend();
    assert.match(said, /^⚠️ Erro ao enviar para o Supabase\.[^]*Erro: HTTP error: /);
    assert.equal(await hostedCredit('Ivo'), 30, 'the server wrote it all the same');
    await A.j.restart();
    await credit(A, 31);
    await sentUnasked(A);
    assert.equal(await hostedCredit('Ivo'), 31);
  });

  test('after taking another till\'s row and editing it', async () => {
    const { A, B } = tills;
    await typed(B, 'Caio', '2026-03-10', 50);
    await sentUnasked(B);
    await takeFromHistory(A, 'Caio');
    await credit(A, 55);
    await sentUnasked(A);
    assert.equal(await hostedCredit('Caio'), 55);
  });
});
