// Work is never lost over a shift, in the program's window against the
// hosted-database peer: the last keystroke in the operator or date field
// when the window is closed as a window manager does it (or the page is
// loaded again), a correction of a closing that the form holds, work typed
// after a send, and a difference of zero cents. Restarts go through the
// user's close and the program's end, on the same data folders; what
// counts is the local store, the hosted row and what the form shows.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, localDate, somarelInvoke, waitFor } from './page-app.mjs';
import { closingRow } from './history-peer.mjs';
import { journeySuite } from './journey.mjs';

let peerInfo, peer, app, j;
journeySuite('page-keep-', s => ({ app, peer, peerInfo, j } = s));

const localRows = () => somarelInvoke(app.dataFolder, 'listar_fechamentos', { loja: 'Lumeira' });
// The opening float of the local row of an operator (undefined when none).
const localTroco = operador => {
  const row = localRows().find(r => r.operador === operador);
  return row && somarelInvoke(app.dataFolder, 'buscar_fechamento_por_id', { id: row.id }).saldo_troco;
};
const hostedRows = () => peerInfo.rows('fechamentos_web');
const storedDraft = () => j.storedDraft();

describe('the last keystroke in an identity field', () => {
  // [what, the field, how it is left unfinished, the value, how the page goes]
  const CASES = [
    ['the operator, the window closed', 'f-operador', () => app.typeActive(' Clara'), 'Maria Clara', () => app.restart()],
    ['the operator, the page loaded again', 'f-operador', () => app.typeActive(' Clara'), 'Maria Clara', async () => {
      await app.exec(`window.__before = true; location.reload();`);
      await waitFor(() => app.exec(`return window.__before === undefined && document.readyState === 'complete' &&
        typeof estado === 'object';`).catch(() => false), 'the page loaded again');
    }],
    ['the date, the window closed', 'f-data', () => app.exec(`document.getElementById('f-data').value = '2026-06-10';`),
      'Maria', () => app.restart()],
  ];
  for (const [what, field, leave, operador, goAway] of CASES) {
    test(what, async () => {
      const today = await app.value('f-data');
      await app.type('#f-operador', 'Maria' + KEY.TAB);
      await waitFor(() => localRows().find(r => r.operador === 'Maria' && r.data === today), 'the autosave of "Maria"');
      await app.click('#f-operador');
      await app.typeActive(KEY.END);
      await leave();
      await goAway();
      const data = field === 'f-data' ? '2026-06-10' : today;
      assert.ok(localRows().find(r => r.operador === operador && r.data === data), 'the local store holds the last keystroke');
      assert.deepEqual(await app.exec(`return [val('f-operador'), val('f-data'), estado.operador, estado.data];`),
        [operador, data, operador, data]);
    });
  }
});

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

describe('work typed after a send', () => {
  const change = async () => {
    await j.replaceTyped(j.creditCell(), '62');
    await waitFor(async () => (await storedDraft())?.cartoes.credito[0]?.valor === 62, 'the autosave of 62');
  };
  // [what, after the send, whether the page asks]
  const CASES = [
    ['nothing typed', async () => {}, false],
    ['nothing typed, across a restart', () => j.restart(), false],
    ['the credit changed', change, true],
    ['the credit changed, across a restart', async () => { await change(); await j.restart(); }, true],
  ];
  for (const [what, after, asks] of CASES) {
    test(`${what}: ${asks ? 'asked first; "Cancelar" keeps it' : 'replaced without a question'}`, async () => {
      await peer.seed([closingRow({ data: '2026-06-01', operador: 'Outra' })]);
      await j.typeClosing({ operador: 'Juli', turno: 'integral', credito: '61' });
      await j.send();
      await after();
      await app.click(`${await j.historyRow('Outra')} .hx-edit-btn`);
      await j.enterPassword();
      const seen = await waitFor(async () => ((await j.exists('#replace-modal')) ? 'asked'
        : (await j.exists('#modal-edit')) ? 'opened' : null), 'the question or the editor', 20000);
      assert.equal(seen, asks ? 'asked' : 'opened');
      if (asks) {
        await app.click('#replace-cancel');
        assert.deepEqual(await app.exec(`return [val('f-operador'), estado.cartoes.credito[0].valor,
          document.getElementById('modal-edit') === null];`), ['Juli', 62, true]);
      } else {
        assert.equal(await app.value('f-operador'), 'Outra');
      }
    });
  }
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
