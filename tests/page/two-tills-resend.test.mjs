// Two tills on one hosted database, each the program's own window on a data
// folder of its own, against the peer on a real PostgreSQL: a till's own
// closing is sent again without a question however it came to know it (its
// own send, across a restart, an answer lost on the way, failed sends after
// a completed one, another till's row taken and edited), and a send that
// another till's closing came in between is still asked. What counts is the
// hosted row and what each operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { suite, twoTillsSuite, hostedCredit, takeFromHistory, CHANGED, typed, credit, sentUnasked, asked, answer }
  from './two-tills.mjs';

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
