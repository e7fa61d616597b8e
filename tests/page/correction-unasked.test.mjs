// A correction saved from an editor whose row the server still holds as the
// editor opened it is written unasked, in two program windows, each on a
// data folder of its own, against the peer on a real PostgreSQL: also when
// the till that sent the closing sent the same content again meanwhile. A
// save that cannot tell what the server holds writes nothing and keeps the
// editor open; a save whose answer was lost is told as failed, and the next
// press finds its own try and writes unasked. What counts is the hosted row
// and what the administrator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { suite, twoTillsSuite, hostedRow, hostedRequests, typed, sentUnasked } from './two-tills.mjs';
import { SAVED, pressSave, held, editorKeeps, ritaSent } from './correction-replace.mjs';

twoTillsSuite('page-correction-unasked-');
const { tills } = suite;

describe('a correction over the row as its editor opened it is written unasked', () => {
  // [what, how the editor opens at A on Rita's closing of 2026-04-03, what
  // happens at the server while it is open; -> the credit the row holds]
  const CASES = [
    ['from the record report', async () => ritaSent('2026-04-03'), async () => {}, [60]],
    ['from the history\'s "✏️ Editar"', async () => {
      const { A } = tills;
      await typed(A, 'Rita', '2026-04-03', 60);
      await sentUnasked(A);
      await A.j.editFromHistory('Rita');
      await A.j.replaceTyped('#edit-troco', '9');
    }, async () => {}, [60]],
    ['the till that sent it sends the same closing again meanwhile', async () => {
      const { A, B } = tills;
      await typed(B, 'Rita', '2026-04-03', 90);
      // Twice, so that its sync mark is the same in the resend.
      await sentUnasked(B);
      await sentUnasked(B);
      await A.j.editFromReport('Rita');
      await A.j.replaceTyped('#edit-troco', '9');
    }, async () => {
      const before = await hostedRow('Rita');
      await sentUnasked(tills.B);
      const after = await hostedRow('Rita');
      assert.notEqual(after.atualizado_em, before.atualizado_em, 'the row was written again');
      assert.deepEqual(after.dados, before.dados, 'with the same content');
    }, [90]],
  ];
  for (const [what, open, meanwhile, credito] of CASES) {
    test(what, async () => {
      await open();
      await meanwhile();
      assert.equal(await pressSave(tills.A), SAVED);
      assert.deepEqual(await held('Rita'), { credito, troco: 9 });
    });
  }
});

describe('a save that cannot tell what the server holds, or whose answer is lost', () => {
  // [what, the peer's answer to the look-up; -> the message after "Erro ao salvar: "]
  const LOOKUPS = [
    ['the look-up answered with an error', { method: 'GET', status: 500, content_type: 'application/json; charset=utf-8',
      body: '{"code":"XX000","details":null,"hint":null,"message":"falhou"}' }, /^API error: HTTP 500: .*falhou/],
    ['the look-up\'s connection dropped', { method: 'GET', close: true }, /^HTTP error: /],
  ];
  for (const [what, shape, error] of LOOKUPS) {
    test(`${what}: told, nothing written, the editor keeps the correction`, async () => {
      await ritaSent('2026-04-04');
      await suite.peer.next(shape);
      const said = await pressSave(tills.A);
      assert.ok(said.startsWith('Erro ao salvar: ') && error.test(said.slice('Erro ao salvar: '.length)), said);
      assert.equal(await hostedRequests('PATCH'), 0, 'nothing written');
      assert.deepEqual(await held('Rita'), { credito: [60], troco: 0 });
      await editorKeeps(tills.A, 'R$ 9,00');
      // The same save again, the server answering: written.
      assert.equal(await pressSave(tills.A), SAVED);
      assert.deepEqual(await held('Rita'), { credito: [60], troco: 9 });
    });
  }

  test('a row gone since the editor opened: told as the write finds none', async () => {
    await ritaSent('2026-04-05');
    await suite.peer.reset();
    assert.equal(await pressSave(tills.A), 'Erro ao salvar: API error: Nenhum registro atualizado');
    await editorKeeps(tills.A, 'R$ 9,00');
  });

  test('a write whose answer was lost: told as a failure; the next press finds its own try and writes unasked',
    async () => {
      await ritaSent('2026-04-06');
      await suite.peer.next({ method: 'PATCH', write_then_close: true });
      assert.match(await pressSave(tills.A), /^Erro ao salvar: HTTP error: /);
      assert.deepEqual(await held('Rita'), { credito: [60], troco: 9 }, 'the server wrote it all the same');
      await editorKeeps(tills.A, 'R$ 9,00');
      assert.equal(await pressSave(tills.A), SAVED);
      assert.equal(await hostedRequests('PATCH'), 2);
    });
});
