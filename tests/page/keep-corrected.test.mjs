// A correction stays corrected, in the program's window against the
// hosted-database peer: a correction of a closing that the form holds, made
// from the record report or a history row, is what the form, the local
// store and the next send keep, also across a restart; and a difference of
// zero cents reads as zero in the form, the send's summary, the report and
// the editor. Restarts go through the user's close and the program's end,
// on the same data folders.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, localClosing, localDate, waitFor } from './page-app.mjs';
import { closingRow } from './history-peer.mjs';
import { journeySuite } from './journey.mjs';

let peerInfo, peer, app, j;
journeySuite('page-keep-corrected-', s => ({ app, peer, peerInfo, j } = s));

// The opening float of the local row of an operator (undefined when none).
const localTroco = operador => localClosing(app.dataFolder, operador)?.saldo_troco;
const hostedRows = () => peerInfo.rows('fechamentos_web');
const storedDraft = () => j.storedDraft();

describe('a correction stays corrected', () => {
  test('from the record report, of a closing typed and sent in this form', async () => {
    await j.typeClosing({ operador: 'Iris', turno: 'manhã', credito: '50', troco: '100' });
    await j.send();
    await app.click(`${await j.historyRow('Iris')} td:first-child`);
    await waitFor(() => j.exists('#btn-edit-consulta'), 'the record report', 20000);
    await app.click('#btn-edit-consulta');
    await j.enterPassword();
    await j.saveTroco('150');
    assert.equal(Number((await hostedRows()).find(r => r.operador === 'Iris').saldo_troco), 150);
    assert.equal(await app.value('sys-troco'), '150,00', 'the form takes the correction');
    await waitFor(() => localTroco('Iris') === 150, 'the local save');

    await j.send();
    assert.equal(Number((await hostedRows()).find(r => r.operador === 'Iris').saldo_troco), 150, 'a send keeps it');
    await app.restart();
    assert.equal(await app.value('sys-troco'), '150,00');
    assert.equal(localTroco('Iris'), 150);
  });

  test('through a history row, across a restart', async () => {
    await j.typeClosing({ operador: 'Nina', turno: 'tarde', credito: '90', troco: '100' });
    await j.send();
    await app.click(`${await j.historyRow('Nina')} .hx-edit-btn`);
    await j.enterPassword();
    await j.saveTroco('175');
    assert.equal(await app.value('sys-troco'), '175,00');
    await waitFor(() => localTroco('Nina') === 175, 'the local save');

    await app.restart();
    assert.equal(await app.value('sys-troco'), '175,00');
    await j.send();
    assert.equal(Number((await hostedRows()).find(r => r.operador === 'Nina').saldo_troco), 175, 'a send keeps it');
  });

  test('loading a history row into the form stores it at once', async () => {
    await peer.seed([closingRow({ data: '2026-06-01', operador: 'Outra', saldo_troco: 33 })]);
    await app.click(`${await j.historyRow('Outra')} .hx-edit-btn`);
    await j.enterPassword();
    await waitFor(() => j.exists('#modal-edit'), 'the editor', 20000);
    await waitFor(() => localTroco('Outra') === 33, 'the local save');
    assert.equal((await storedDraft()).operador, 'Outra');
    await app.restart();
    assert.deepEqual(await app.exec(`return [val('f-operador'), val('sys-troco')];`), ['Outra', '33,00']);
  });
});

describe('a difference of zero cents reads as zero', () => {
  test('credit 0,30 against cancellations 0,10 + 0,20', async () => {
    await app.type('#f-operador', 'Rosa' + KEY.TAB);
    await j.pick('f-turno', 'tarde');
    await app.type(j.creditCell(), '0,30');
    await app.type(app.cell('tbl-cancelamentos', 0, 'valor'), '0,1');
    await app.click('.add-btn[data-tbl="tbl-cancelamentos"]');
    await app.type(app.cell('tbl-cancelamentos', 1, 'valor'), '0,2');
    assert.equal(await app.exec(`return closingSums().Cc - closingSums().C < 0;`), true, 'the residue is there');
    assert.deepEqual(await app.exec(`const d = document.getElementById('diferenca');
      return [d.textContent, d.className, document.getElementById('dif-badge').textContent];`),
    ['R$ 0,00', 'dif-value zero', '✓ OK']);
    await app.click('#btn-enviar');
    const line = await waitFor(() => app.exec(`const l = document.querySelector('#confirm-summary .sum-diff');
      return l && [l.textContent, getComputedStyle(l.querySelector('b')).color];`), 'the send summary');
    assert.deepEqual(line, ['📐 Diferença: R$ 0,00', 'rgb(46, 125, 50)']);
    await app.click('#confirm-cancel');

    // The same closing as a hosted row with its amounts unrounded.
    const hosted = { loja: 'lumeira', data: localDate(), operador: 'Rosa', turno: 'tarde', saldo_credito: 0.3,
      total_cancelamentos: 0.1 + 0.2, cartoes_credito: [0.3],
      dados: { cancelamentos: [{ numero: '1', valor: 0.1, motivo: '' }, { numero: '2', valor: 0.2, motivo: '' }] } };
    await app.exec(`buildRelatorioModal(arguments[0]);`, hosted);
    assert.equal(await app.exec(`return Array.from(document.querySelectorAll('#relatorio-inner .hx-rep-line'))
      .map(l => l.firstChild.textContent + '=' + l.lastChild.textContent).find(t => t.startsWith('Diferenca='));`),
    'Diferenca=R$ 0,00 (+)', 'record report');
    await app.exec(`closeRelatorioModal(); openEditModal(arguments[0]);`, hosted);
    await waitFor(async () => (await app.exec(`return document.getElementById('edit-diferenca-box').style.background;`)) !== '',
      'the editor\'s recalculation');
    assert.equal(await app.exec(`return document.getElementById('edit-diferenca').textContent;`), 'R$ 0,00', 'editor');
  });
});
