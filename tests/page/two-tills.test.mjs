// Two tills on one hosted database, each the program's own window on a data
// folder of its own (the second also stands for the administrator's machine
// where a journey needs one), against the peer on a real PostgreSQL: a send
// never replaces unasked a closing that someone else changed on the server
// since this till last saw it, and a till's own closing is sent again
// without a question however it came to know it. What counts is the hosted
// row, each till's local store and what each operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { somarelInvoke, waitFor } from './page-app.mjs';
import { suite, twoTillsSuite, hostedRow, hostedRequests, typed, credit, sentUnasked, asked, answer, localMinuteOf }
  from './two-tills.mjs';

twoTillsSuite('page-two-tills-');
const { tills } = suite;

const hostedCredit = async operador => Number((await hostedRow(operador)).saldo_credito);
const hostedWrites = () => hostedRequests('POST');
/* localCredit(t, operador, data): the credit total of the till's local row
** of that closing. */
const localCredit = (t, operador, data) => {
  const row = somarelInvoke(t.app.dataFolder, 'listar_fechamentos', { loja: 'Lumeira' })
    .find(r => r.operador === operador && r.data === data);
  assert.ok(row, `${t.name} keeps ${operador}'s closing of ${data} locally`);
  return somarelInvoke(t.app.dataFolder, 'buscar_fechamento_por_id', { id: row.id }).cartoes.credito;
};

/* takeFromHistory(t, operador): the history row's "✏️ Editar", the password,
** "Substituir" when the page asks before replacing unsent work, and
** "Cancelar" in the editor: the closing is in the form. */
async function takeFromHistory(t, operador) {
  await t.app.click(`${await t.j.historyRow(operador)} .hx-edit-btn`);
  await t.j.enterPassword();
  await waitFor(async () => (await t.j.exists('#replace-modal')) || t.j.exists('#modal-edit'), 'the question or the editor',
    20000);
  if (await t.j.exists('#replace-modal')) await t.app.click('#replace-confirm');
  await waitFor(() => t.j.exists('#modal-edit'), 'the editor', 20000);
  await t.app.click('#edit-cancel-btn');
}

// The question's texts.
const CHANGED = 'Este fechamento foi alterado no servidor depois do último envio deste caixa.';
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
