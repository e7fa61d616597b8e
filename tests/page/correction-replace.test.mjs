// A correction saved from an editor that stood open while someone else wrote
// the same closing on the server: two program windows, each on a data folder
// of its own, against the peer on a real PostgreSQL. The save reads the row
// first and asks before it replaces what another till sent or another
// administrator corrected meanwhile. What counts is the hosted row, what
// the administrator is told, and that the editor and the main form keep
// what was typed.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, pressKeys, waitFor } from './page-app.mjs';
import { suite, twoTillsSuite, hostedRow, hostedRequests, typed, sentUnasked, asked, answer, localMinuteOf }
  from './two-tills.mjs';
import { SAVED, pressSave, held, editorKeeps, ritaSent } from './correction-replace.mjs';

twoTillsSuite('page-correction-replace-');
const { tills } = suite;

const NOT_SAVED = '⚠️ Correção não salva.';
const changedLine = data => `O fechamento de Rita — ${data.split('-').reverse().join('/')} — Manhã foi alterado no servidor ` +
  'depois que este editor foi aberto.';
const REPLACES = 'Salvar irá substituir o que o servidor tem agora.';

/* question(t): the open question: its title, its text's lines and whether
** the focus is on its box. */
const question = t => t.app.exec(`const box = document.getElementById('correction-replace-modal').firstElementChild;
  return { title: box.firstElementChild.textContent, lines: box.querySelector('p').innerText.split('\\n'),
    focusOnBox: document.activeElement === box };`);

/* formOf(t): what the till's main form holds of its closing. */
const formOf = t => t.app.exec(`return [estado.uuid, val('sys-troco'), JSON.stringify(estado.cartoes),
  estado.versao_confirmada, estado.versoes_conhecidas];`);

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
