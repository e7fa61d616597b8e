// The figures of a closing agree wherever it is shown, in the program's
// window against the hosted-database peer: a closing taken into the form
// prints as the form shows it (the counted box the form computes, not the
// one the row stored), before and after an edit and a restart; and a
// correction writes the counted box by the form's rule, so that one which
// changes nothing moves no figure.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './page-app.mjs';
import { closingRow } from './history-peer.mjs';
import { readPreview } from './send-peer.mjs';
import { journeySuite } from './journey.mjs';

let peerInfo, peer, app, j;
journeySuite('page-figures-', s => ({ app, peer, peerInfo, j } = s));

const hostedRows = () => peerInfo.rows('fechamentos_web');

describe('a closing taken into the form agrees with the form at once', () => {
  test('a corrected closing printed as taken, after an edit and after a restart', async () => {
    // Troco 100, an advance of 20, an expense of 10, no withdrawals: the
    // form's cash box is empty, while the row stored 110.
    await peer.seed([closingRow({ data: '2026-03-01', operador: 'Rui', turno: 'tarde', saldo_troco: 100, saldo_vales: 20,
      total_vales: 20, total_despesas: 10, fechamento_dinheiro: 110, edited_at: '2026-03-01T20:00:00.000Z',
      edited_by: 'admin', dados: { vales: [{ nome: 'Ana', valor: 20, obs: '' }],
        despesas: [{ desc: 'Gás', obs: '', valor: 10 }] } })]);
    await j.editFromHistory('Rui');
    await app.click('#edit-cancel-btn');

    const counted = ['f-fech-dinheiro', 'f-fech-cartoes', 'f-fech-receber'];
    const check = async when => {
      const shown = await app.exec(`return arguments[0].map(id => parseNum(val(id)));`, counted);
      assert.deepEqual(shown, [0, 0, 0], when + ': the form computes its own box');
      const draft = await j.storedDraft();
      assert.deepEqual([draft.fechamento_contado, draft.fechamento], [{ dinheiro: 0, cartoes: 0, receber: 0 }, 0],
        when + ': the stored draft');
      await app.click('#btn-recibo');
      const preview = await waitFor(() => readPreview(app), 'the receipt preview');
      const rows = preview.doc.rows.map(r => r.slice(0, 2));
      const at = rows.findIndex(r => r[0] === 'Dinheiro:');
      assert.deepEqual(rows.slice(at, at + 4), [['Dinheiro:', 'R$ 0,00'], ['Cartões:', 'R$ 0,00'],
        ['À Receber:', 'R$ 0,00'], ['TOTAL:', 'R$ 0,00']], when + ': the receipt');
      assert.deepEqual(rows.find(r => r[0] === 'Troco'), ['Troco', 'R$ 100,00']);
      const rec = await app.exec(`const r = buildReciboData();
        return [r.fechamento_dinheiro, r.fechamento_cartoes, r.fechamento_receber, r.fechamento, r.saldo_troco];`);
      assert.deepEqual(rec, [0, 0, 0, 0, 100], when + ': the receipt record');
      await app.exec(`document.getElementById('print-preview-overlay').remove();`);
      const sent = await app.exec(`const r = buildEstadoForBackend(); return [r.fd, r.fc, r.fr, r.fechamento];`);
      assert.deepEqual(sent, [0, 0, 0, 0], when + ': the next send');
    };
    await check('as taken');
    await app.type('#f-clientes', '5');
    await waitFor(async () => (await j.storedDraft()).clientes === 5, 'the autosave of the counter');
    await check('after an edit');
    await j.restart();
    await check('after a restart');
  });
});

describe('a correction writes the counted box by the form\'s rule', () => {
  // The counted figures of a hosted row: its three columns, and in its dados
  // fd, fc, fr and fechamento.
  const figures = r => [r.fechamento_dinheiro, r.fechamento_cartoes, r.fechamento_areceber,
    r.dados.fd, r.dados.fc, r.dados.fr, r.dados.fechamento].map(Number);
  // [what, what the editor changes, the figures after the correction]
  const CASES = [
    ['saved unchanged', async () => {}, [30, 50, 0, 30, 50, 0, 80]],
    ['a withdrawal changed to 45', () => j.replaceTyped('#tbl-edit-sangrias input[data-row="0"][data-col="1"]', '45'),
      [45, 50, 0, 45, 50, 0, 95]],
  ];
  for (const [what, change, after] of CASES) {
    test(`${what}: the figures are the form's`, async () => {
      // Troco 100, a credit of 50, an advance of 20, a withdrawal of 30, an
      // expense of 10, a cancellation of 5.
      await j.pick('f-data', '2026-03-02');
      await j.typeClosing({ operador: 'Gil', turno: 'tarde', credito: '50', troco: '100' });
      await app.type(app.cell('tbl-vales', 0, 'valor'), '20');
      await app.type(app.cell('tbl-sangrias', 0, 'retirada'), '30');
      await app.type(app.cell('tbl-despesas', 0, 'valor'), '10');
      await app.type(app.cell('tbl-cancelamentos', 0, 'valor'), '5');
      await j.send();
      const [sent] = await hostedRows();
      assert.deepEqual(figures(sent), [30, 50, 0, 30, 50, 0, 80], 'as the form sent them');

      await j.editFromReport('Gil');
      await change();
      await j.saveCorrection();
      const [corrected] = await hostedRows();
      assert.deepEqual(figures(corrected), after);
      // The form took the correction of its own closing and shows the same.
      const form = await app.exec(`return ['f-fech-dinheiro', 'f-fech-cartoes', 'f-fech-receber'].map(id => parseNum(val(id)));`);
      assert.deepEqual(form, after.slice(0, 3));
    });
  }
});
