// The send asks before it replaces another closing on the server, in the
// program's window against the hosted-database peer: the hosted key names
// the shop, date and operator (no shift), so the afternoon after the
// morning, another till's closing under that key, and a draft of an earlier
// version that kept no mark of what it sent are asked about; "Cancelar"
// writes nothing and keeps the closing on this machine, "Substituir"
// replaces the server's. What counts is the hosted row, the local store and
// what the operator is told.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closingRow } from './history-peer.mjs';
import { SUCCESS } from './journey.mjs';
import { app, peer, j, serverReplaceSuite, hostedRows, localRows, hostedWrites, bia, changeCredit }
  from './server-replace.mjs';

serverReplaceSuite('page-server-replace-asked-');

describe('the send asks before it replaces another closing on the server', () => {
  // [what, the date, what came before the send, the server's closing as the
  // question names it, the credit it holds, the shift and credit of the
  // form's closing, whether the question says the form's closing changed
  // on the server]
  const ASKED = [
    ['the afternoon after the morning, from one form', '2026-02-05', async () => {
      await bia('2026-02-05', 'manhã', '50');
      await j.send();
      await j.pick('f-turno', 'tarde');
      await changeCredit('70');
    }, 'Bia — 05/02/2026 — Manhã', 50, ['tarde', 70], false],
    ['a closing of that operator, day and shift sent from another till', '2026-02-06', async () => {
      await peer.seed([closingRow({ data: '2026-02-06', operador: 'Bia', turno: 'manha', id_fechamento: 'lumeira_2026-02-06_bia',
        saldo_credito: 30, dados: { uuid: 'd9c8b7a6-0000-4000-8000-000000000006', cartoes: { credito: [30] } } })]);
      await bia('2026-02-06', 'manhã', '50');
    }, 'Bia — 06/02/2026 — Manhã', 30, ['manha', 50], false],
    ['a draft of an earlier version of the program, which kept no mark of what it sent', '2026-02-08', async () => {
      // Its draft knows neither what the server was given nor the identity
      // its uuid is tied to; the server's row names its uuid, which tells
      // the closing but not which version of it the server holds.
      const uuid = '0d1e2f30-4152-4637-8849-5a6b7c8d9e0f';
      const closing = { uuid, loja: 'Lumeira', data: '2026-02-08', operador: 'Bia', turno: 'manhã', sync_status: 'synced' };
      const sent = await app.invoke('sb_salvar_fechamento', { estado: { ...closing, sync_status: 'local',
        credito: 30, cartoes: { credito: [30] } } });
      assert.equal(sent.ok, true);
      await app.exec(`localStorage.setItem('sm_v7', JSON.stringify(arguments[0]));`,
        { ...closing, cartoes: { credito: [{ valor: 30 }] }, id_local: null });
      await j.restart();
      await changeCredit('50');
    }, 'Bia — 08/02/2026 — Manhã', 30, ['manha', 50], true],
  ];
  for (const [what, data, before, named, held, [turno, credito], changed] of ASKED) {
    for (const answer of ['Cancelar', 'Substituir']) {
      test(`${what}: asked; "${answer}"`, async () => {
        await before();
        const mark = await app.exec(`return estado.sync_status;`);
        const writes = await hostedWrites();
        assert.equal(await j.confirmSend(), 'asked');
        assert.equal(await app.exec(`const m = document.getElementById('server-replace-modal');
          return [m.textContent, getComputedStyle(m).zIndex, document.getElementById('server-replace-cancel').textContent,
            document.getElementById('server-replace-confirm').textContent].join('|');`),
        `⚠️ Substituir no ServidorO servidor já tem o fechamento de ${named}.` +
          (changed ? 'Este fechamento foi alterado no servidor depois do último envio deste caixa.' : '') +
          'Ele guarda um fechamento por loja, data e ' +
          'operador: enviar este irá substituir o fechamento do servidor.CancelarSubstituir|999999|Cancelar|Substituir');
        assert.equal(await hostedWrites(), writes, 'nothing written while the page asks');
        assert.equal(await app.exec(`return document.getElementById('btn-enviar').disabled;`), true, 'the send waits');

        const said = await j.nextMessage(() => app.click(answer === 'Cancelar' ? '#server-replace-cancel'
          : '#server-replace-confirm'));
        assert.equal(await j.exists('#server-replace-modal'), false);
        const rows = await hostedRows();
        assert.equal(rows.length, 1);
        const local = localRows().filter(r => r.operador === 'Bia' && r.data === data);
        if (answer === 'Cancelar') {
          assert.equal(said, `⚠️ Fechamento não enviado.\n\nO servidor continua com o fechamento de ${named}.\n\n` +
            'Este fechamento ficou salvo localmente.');
          assert.equal(await hostedWrites(), writes, 'nothing written');
          assert.deepEqual([rows[0].turno, Number(rows[0].saldo_credito)], ['manha', held], 'the server keeps its closing');
          assert.ok(local.some(r => r.turno === (turno === 'tarde' ? 'tarde' : 'manhã')), 'the local store holds the form\'s');
          assert.equal(await app.exec(`return estado.sync_status;`), mark, 'the sync mark as it was');
        } else {
          assert.ok(said.startsWith(SUCCESS), said);
          assert.deepEqual([rows[0].turno, Number(rows[0].saldo_credito)], [turno, credito], 'the form\'s closing replaces it');
        }
        if (turno === 'tarde') {
          // A pause of a second between the name and the shift (a busy
          // machine makes them) rightly stores Bia's closing with no shift
          // yet as a row of its own.
          assert.deepEqual(local.map(r => r.turno).filter(t => t !== '').sort(), ['manhã', 'tarde'],
            'the local store keeps both shifts');
        }
        assert.equal(await app.exec(`return document.getElementById('btn-enviar').disabled;`), false);
      });
    }
  }
});
