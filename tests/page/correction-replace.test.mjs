// A correction saved from an editor that stood open while someone else wrote
// the same closing on the server: two program windows, each on a data folder
// of its own, against the peer on a real PostgreSQL. The save reads the row
// first and replaces what it holds unasked only when that is what the editor
// opened, or a correction this editor itself tried to write. What counts is
// the hosted row, what the administrator is told, and that the editor and
// the main form keep what was typed.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, pressKeys, waitFor } from './page-app.mjs';
import { suite, twoTillsSuite, hostedRow, hostedRequests, typed, sentUnasked, asked, answer, localMinuteOf }
  from './two-tills.mjs';

twoTillsSuite('page-correction-replace-');
const { tills } = suite;

const SAVED = '✅ Atualizado com sucesso!';
const NOT_SAVED = '⚠️ Correção não salva.';
const changedLine = data => `O fechamento de Rita — ${data.split('-').reverse().join('/')} — Manhã foi alterado no servidor ` +
  'depois que este editor foi aberto.';
const REPLACES = 'Salvar irá substituir o que o servidor tem agora.';

/* pressSave(t): "💾 Salvar Alterações" in the till's editor; -> the message
** the save shows, or 'asked' when it asks first. */
async function pressSave(t) {
  const before = t.app.messageBoxes().length;
  await t.app.click('#edit-save-btn');
  return waitFor(async () => (t.app.messageBoxes().length > before ? t.app.messageBoxes().at(-1)
    : (await t.j.exists('#correction-replace-modal')) ? 'asked' : null), 'the save\'s message or question', 20000);
}

/* question(t): the open question: its title, its text's lines and whether
** the focus is on its box. */
const question = t => t.app.exec(`const box = document.getElementById('correction-replace-modal').firstElementChild;
  return { title: box.firstElementChild.textContent, lines: box.querySelector('p').innerText.split('\\n'),
    focusOnBox: document.activeElement === box };`);

/* held(operador): what the hosted row of that closing holds: its credit
** slips and its opening float. */
const held = async operador => {
  const row = await hostedRow(operador);
  return { credito: row.dados.cartoes.credito, troco: Number(row.saldo_troco) };
};

/* editorKeeps(t, troco): the till's editor is still open with the float
** typed into it. */
const editorKeeps = async (t, troco) => {
  assert.equal(await t.j.exists('#modal-edit'), true, 'the editor stays open');
  assert.equal(await t.app.value('edit-troco'), troco, 'with what was typed');
};

/* formOf(t): what the till's main form holds of its closing. */
const formOf = t => t.app.exec(`return [estado.uuid, val('sys-troco'), JSON.stringify(estado.cartoes),
  estado.versao_confirmada, estado.versoes_conhecidas];`);

/* ritaSent(data): till A types and sends Rita's closing of that day, credit
** 60; its administrator opens the record report's editor on it and types
** the float 9. */
async function ritaSent(data) {
  const { A } = tills;
  await typed(A, 'Rita', data, 60);
  await sentUnasked(A);
  await A.j.editFromReport('Rita');
  await A.j.replaceTyped('#edit-troco', '9');
}

describe('a correction over a closing that changed since its editor opened is asked first', () => {
  test('journey 1: till B replaced Rita\'s closing while A\'s editor stood open: "Cancelar", Escape, then "Substituir"',
    async () => {
      const { A, B } = tills;
      const data = '2026-04-01';
      await ritaSent(data);
      const form = await formOf(A);
      await typed(B, 'Rita', data, 90);
      await asked(B);
      await answer(B, 'Substituir');
      assert.deepEqual(await held('Rita'), { credito: [90], troco: 0 });

      const patches = await hostedRequests('PATCH');
      assert.equal(await pressSave(A), 'asked');
      assert.deepEqual(await question(A), { title: '⚠️ Fechamento alterado no servidor',
        lines: [changedLine(data), REPLACES], focusOnBox: true });
      for (const how of ['Cancelar', 'Escape']) {
        if (how === 'Escape') assert.equal(await pressSave(A), 'asked', 'asked again');
        const said = await A.j.nextMessage(() => (how === 'Cancelar' ? A.app.click('#correction-replace-cancel')
          : pressKeys(A.app.h, [KEY.ESCAPE])));
        assert.equal(said, NOT_SAVED, how);
        assert.equal(await A.j.exists('#correction-replace-modal'), false);
        assert.equal(await hostedRequests('PATCH'), patches, 'nothing written');
        assert.deepEqual(await held('Rita'), { credito: [90], troco: 0 }, 'B\'s closing stays');
        await editorKeeps(A, 'R$ 9,00');
        assert.deepEqual(await formOf(A), form, 'A\'s form as it was');
      }

      assert.equal(await pressSave(A), 'asked');
      assert.equal(await A.j.nextMessage(() => A.app.click('#correction-replace-confirm')), SAVED);
      assert.deepEqual(await held('Rita'), { credito: [60], troco: 9 }, 'the correction as built');
      assert.equal(await A.j.exists('#modal-edit'), false);
    });

  test('journey 2: two administrators at two machines: the second save asks, naming who corrected it and when',
    async () => {
      const { A, B } = tills;
      const data = '2026-04-02';
      await typed(A, 'Rita', data, 60);
      await sentUnasked(A);
      // The administrator at B, whose form names Helena, opens the editor
      // first.
      await B.app.type('#f-operador', 'Helena' + KEY.TAB);
      await waitFor(async () => (await B.j.storedDraft())?.operador === 'Helena', 'B\'s draft');
      await B.j.editFromReport('Rita');
      await A.j.editFromReport('Rita');
      await A.j.replaceTyped('#edit-troco', '9');
      await B.j.replaceTyped('#edit-troco', '8');
      assert.equal(await pressSave(B), SAVED, 'the first save: the row is as its editor opened it');
      const corrected = await hostedRow('Rita');
      assert.equal(corrected.edited_by, 'Helena');

      assert.equal(await pressSave(A), 'asked');
      assert.deepEqual((await question(A)).lines,
        [changedLine(data), `Corrigido por Helena em ${localMinuteOf(corrected.edited_at)}.`, REPLACES]);
      assert.equal(await A.j.nextMessage(() => A.app.click('#correction-replace-cancel')), NOT_SAVED);
      assert.deepEqual(await held('Rita'), { credito: [60], troco: 8 }, 'Helena\'s correction stays');
      await editorKeeps(A, 'R$ 9,00');
    });
});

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
