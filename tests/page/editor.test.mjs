// The past-closing editor and its correction save, in the program's window,
// against the hosted-database peer on a real PostgreSQL: what the editor
// shows, what loading a record does to the main form, and what reaches the
// server (read back with sb_buscar_por_id_fechamento).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPeer, Peer, HostedApp, closingRow, waitFor } from './history-peer.mjs';
import { KEY } from './page-app.mjs';

let peerInfo, peer, app, record;

const DADOS = {
  uuid: 'u-local-1', id_local: 7, sync_status: 'synced',
  cartoes: { credito: [{ valor: '12.5' }, 37.5], debito: [], alimentacao: [], pix: [] },
  vales: [{ nome: 'Zé <i>', valor: 20, obs: '' }],
  despesas: [{ desc: 'Gás', obs: '', valor: 10 }],
  sangrias: [{ hora: '10:00', retirada: 30, gerente: 'Carlos' }],
  cancelamentos: [{ numero: '12', valor: 5, motivo: 'erro' }],
  pixcnpj: [], receber: [], clientes: 40, frango: 3, vendas: 900,
};

before(async () => {
  peerInfo = await startPeer();
  peer = new Peer(peerInfo);
  [record] = await peer.seed([closingRow({
    data: '2026-06-11', operador: 'Op 2', turno: 'manha', saldo_troco: 100, saldo_credito: 50,
    saldo_vales: 20, saldo_esperado: 1234.5, observacoes: '<script>window.__pwned=1</script>',
    edited_at: '2026-06-12T10:20:30Z', edited_by: 'Helena', dados: DADOS,
  })]);
  app = await new HostedApp(peerInfo).start();
  assert.equal(await app.setAdminPassword('s3nha'), true);
});
after(async () => { await app?.stop(); await peerInfo?.stop(); });

const cells = key => app.exec(`return Array.from(document.querySelectorAll('#tbl-edit-' + arguments[0] + ' input'))
  .map(i => i.value);`, key);

// Sets one grid cell (or field) as typed text and tells the page.
const setCell = (css, text) => app.exec(`const i = document.querySelector(arguments[0]); i.value = arguments[1];
  i.dispatchEvent(new Event('input')); i.dispatchEvent(new Event('blur'));`, css, text);
const cell = (key, row, col) => `#tbl-edit-${key} input[data-row="${row}"][data-col="${col}"]`;

describe('past-closing editor', () => {
  test('from a history row: the record loads into the main form and the editor shows it', async () => {
    await app.openHistory();
    await app.click('#consulta-tbody tr:first-child .hx-edit-btn');
    await app.enterPassword('s3nha');
    await waitFor(() => app.exists('#modal-edit'), 'the editor', 20000);
    // Recalculated 50 ms after it shows.
    await waitFor(async () => (await app.text('#edit-total-debito')) === '—', 'the first recalculation');

    // Main form: key forms matched to the form's options; the record's uuid kept.
    assert.deepEqual(await app.exec(`return [val('f-loja'), val('f-turno'), val('f-saldo-esperado'),
      val('sys-troco'), val('f-operador'), val('f-data'), estado.uuid, estado.cartoes.credito,
      document.getElementById('total-cartao-credito').textContent];`),
    ['Lumeira', 'manhã', '1.234,50', '100,00', 'Op 2', '2026-06-11', record.uuid,
      [{ valor: 12.5 }, { valor: 37.5 }], 'R$ 50,00']);

    // The editor.
    assert.deepEqual(await app.exec(`return [val('edit-loja'), val('edit-turno'), val('edit-data'),
      val('edit-operador'), val('edit-troco'), val('edit-esperado'), val('edit-clientes'), val('edit-vendas'),
      val('edit-obs')];`),
    ['lumeira', 'manha', '2026-06-11', 'Op 2', 'R$ 100,00', 'R$ 1.234,50', '40', 'R$ 900,00',
      '<script>window.__pwned=1</script>']);
    assert.equal(await app.text('#edit-last-note'), '⚠️ Última edição: 2026-06-12 10:20 por Helena');
    assert.deepEqual(await cells('credito'), ['R$ 12,50', 'R$ 37,50']);
    assert.deepEqual(await cells('debito'), ['']);
    assert.deepEqual(await cells('vales'), ['Zé <i>', 'R$ 20,00', '']);
    assert.deepEqual(await cells('sangrias'), ['10:00', 'R$ 30,00', 'Carlos']);
    assert.equal(await app.text('#edit-total-credito'), 'R$ 50,00');
    assert.equal(await app.value('#edit-sld-credito'), 'R$ 50,00');
    assert.equal(await app.text('#edit-saldo-caixa'), 'R$ 170,00');
    assert.equal(await app.text('#edit-diferenca'), '-R$ 1.069,50');
    assert.equal(await app.exec(`return getComputedStyle(document.getElementById('edit-diferenca-box')).backgroundColor;`),
      'rgb(255, 235, 238)');
    assert.equal(await app.exec(`return document.querySelectorAll('#modal-edit script, #modal-edit i').length;`), 0);
    assert.equal(await app.exec('return window.__pwned === undefined;'), true);
    await app.screenshot('editor.png');
    await app.exec(`document.getElementById('modal-edit').scrollTop = 1e6;`);
    await app.screenshot('editor-bottom.png');
  });

  test('typed amounts are read as money text and the totals follow at once; Tab keeps an empty row', async () => {
    const first = await app.s.findElement(cell('credito', 0, 0));
    await app.s.clear(first);
    await app.s.sendKeys(first, '1.234,5' + KEY.TAB);
    assert.equal(await app.value(cell('credito', 0, 0)), 'R$ 1.234,50');
    assert.equal(await app.text('#edit-total-credito'), 'R$ 1.272,00');
    assert.equal(await app.value('#edit-sld-credito'), 'R$ 1.272,00');
    // Passing through the empty debit cell makes it R$ 0,00 and keeps the row.
    await app.exec(`document.querySelector(arguments[0]).focus();`, cell('debito', 0, 0));
    await app.exec(`document.querySelector(arguments[0]).blur();`, cell('debito', 0, 0));
    assert.equal(await app.value(cell('debito', 0, 0)), 'R$ 0,00');
    assert.deepEqual(await app.exec('return readEditTables().debito;'), [[0]]);
    assert.equal(await app.text('#edit-total-debito'), '—');
    // "+ Linha" appends an empty row, which the save leaves out.
    await app.click('.hx-edit-section:has(#tbl-edit-receber) .hx-edit-add');
    assert.deepEqual(await cells('receber'), ['', '', '', '']);
    assert.deepEqual(await app.exec('return readEditTables().receber;'), []);
  });

  test('save: a failure keeps the editor, the retry reaches the server with the rebuilt record', async () => {
    // Troco 100, one credit of 50, a staff advance of 20, a withdrawal of 30,
    // an expense of 10, a cancellation of 5, expected 160.
    await setCell('#edit-troco', '100');
    await setCell(cell('credito', 0, 0), '50');
    // Emptying a cell and leaving it shows R$ 0,00: the row stays.
    await setCell(cell('credito', 1, 0), '');
    assert.equal(await app.value(cell('credito', 1, 0)), 'R$ 0,00');
    await setCell('#edit-esperado', '160');
    await setCell('#edit-data', '2026-06-13');
    await setCell('#edit-clientes', '12.7');
    await setCell('#edit-obs', '');
    assert.equal(await app.text('#edit-diferenca'), 'R$ 5,00');
    assert.equal(await app.exec(`return getComputedStyle(document.getElementById('edit-diferenca-box')).backgroundColor;`),
      'rgb(255, 243, 224)');
    const local = await app.exec(`return buildClosingUpdates(_editingRecord, readEditTables(), 'x');`);
    assert.equal(local.id_fechamento, 'lumeira_2026-06-13_Op 2', 'built from the fields as they stand');

    const before = app.messageBoxes().length;
    await peer.next({ method: 'PATCH', status: 500, body: '{"message":"falhou"}', content_type: 'application/json' });
    await app.click('#edit-save-btn');
    let boxes = await app.messagesUntil(before + 1);
    assert.match(boxes[before], /^Erro ao salvar: API error: HTTP 500: /);
    assert.equal(await app.exists('#modal-edit'), true);

    const startedAt = Date.now();
    await app.click('#edit-save-btn');
    boxes = await app.messagesUntil(before + 2);
    assert.equal(boxes[before + 1], '✅ Atualizado com sucesso!');
    assert.equal(await app.exists('#modal-edit'), false);

    const back = await app.invoke('sb_buscar_por_id_fechamento', { idFechamento: record.id_fechamento });
    assert.equal(back.ok, true);
    const row = back.value;
    assert.equal(row.id, record.id, 'the row as it was loaded');
    assert.equal(row.id_fechamento, record.id_fechamento);
    assert.equal(row.data, '2026-06-13');
    for (const [key, want] of Object.entries({
      diferenca: 5, fechamento_dinheiro: 30, fechamento_cartoes: 50, fechamento_areceber: 0,
      saldo_vales: 20, saldo_credito: 50, total_sangrias: 30, total_despesas: 10, total_cancelamentos: 5,
      saldo_troco: 100, saldo_esperado: 160, clientes: 12, frango: 3,
    })) assert.equal(Number(row[key]), want, key);
    assert.equal(row.observacoes, '');
    assert.equal(row.edited_by, 'Op 2', 'the loaded draft\'s operator');
    assert.ok(Math.abs(Date.parse(row.edited_at) - startedAt) < 120000, 'edited_at is the save time');
    assert.equal(row.cartoes_credito, null, 'card lists reach the row only inside dados');
    const d = row.dados;
    assert.deepEqual([d.fd, d.fr, d.fc, d.fechamento, d.data, d.observacoes], [30, 0, 50, 80, '2026-06-13', '']);
    assert.deepEqual([d.uuid, d.id_local, d.sync_status], ['u-local-1', 7, 'synced']);
    assert.deepEqual(d.cartoes, { credito: [50, 0], debito: [0], alimentacao: [], pix: [] });
    assert.deepEqual(d.vales, [{ nome: 'Zé <i>', valor: 20, obs: '' }]);
    assert.deepEqual(d.sangrias, [{ hora: '10:00', retirada: 30, gerente: 'Carlos' }]);
    assert.deepEqual(d.cancelamentos, [{ numero: '12', valor: 5, motivo: 'erro' }]);
    assert.equal(d.clientes, 12);
  });

  test('the main form that holds the corrected closing takes it as corrected', async () => {
    // Stored at once: under its new date it has a uuid of its own.
    assert.deepEqual(await app.exec(`return [estado.id, JSON.parse(localStorage.getItem('sm_v7')).uuid === estado.uuid,
      val('f-data'), val('sys-troco'), val('f-saldo-esperado'), val('f-clientes'), val('f-obs'), estado.cartoes.credito,
      document.getElementById('total-cartao-credito').textContent];`),
    [record.id, true, '2026-06-13', '100,00', '160,00', '12', '', [{ valor: 50 }, { valor: 0 }], 'R$ 50,00']);
    // What a later send would carry.
    const rec = await app.exec(`return buildEstadoForBackend();`);
    assert.deepEqual([rec.data, rec.saldo_troco, rec.saldo_esperado, rec.total_cartao_credito, rec.clientes],
      ['2026-06-13', 100, 160, 50, 12]);
    assert.deepEqual(rec.sangrias, [{ hora: '10:00', retirada: 30, gerente: 'Carlos' }]);
  });

  test('a correction from the report leaves a main form that holds another closing', async () => {
    await app.exec(`estado.id = -1; estado.uuid = newUuid(); forgetVersions(); setVal('f-saldo-esperado', '1,00');`);
    // The row as the server holds it now, with another figure shown.
    const now = await app.invoke('sb_buscar_por_id_fechamento', { idFechamento: record.id_fechamento });
    await app.exec(`openEditModal(arguments[0]);`, { ...now.value, saldo_esperado: 7 });
    await waitFor(() => app.exists('#modal-edit'), 'the editor');
    const before = app.messageBoxes().length;
    await app.click('#edit-save-btn');
    assert.equal((await app.messagesUntil(before + 1))[before], '✅ Atualizado com sucesso!');
    assert.deepEqual(await app.exec(`return [estado.id, val('f-saldo-esperado')];`), [-1, '1,00']);
  });

  test('a correction that matches no row on the server is told as a failure', async () => {
    await app.exec(`openEditModal(arguments[0]);`, { ...record, id_fechamento: 'lumeira_2026-06-11_ninguem' });
    await waitFor(() => app.exists('#modal-edit'), 'the editor');
    const before = app.messageBoxes().length;
    await app.click('#edit-save-btn');
    assert.equal((await app.messagesUntil(before + 1))[before], 'Erro ao salvar: API error: Nenhum registro atualizado');
    assert.equal(await app.exists('#modal-edit'), true, 'the editor keeps the correction for another try');
    await app.click('#modal-edit .hx-close-btn');
  });

  test('a record without a known shop or shift; its key made from shop, date and operator', async () => {
    await app.exec(`abrirEditaFechamento({ loja: 'Centro', turno: 'noite', data: '2026-06-01', operador: 'Op 2' });`);
    await waitFor(() => app.exists('#modal-edit'), 'the editor');
    assert.deepEqual(await app.exec(`return [document.getElementById('f-loja').selectedIndex,
      document.getElementById('f-turno').selectedIndex, estado.loja, estado.turno, typeof estado.uuid,
      val('edit-loja'), val('edit-turno'), _editingRecord.id_fechamento, correctionKey({ loja: 'lumeira',
      data: '2026-06-11', operador: 'Op 2' }), correctionKey({ loja: 'lumeira', data: '', operador: 'x' })];`),
    [-1, -1, 'Centro', 'noite', 'string', 'ortelha', 'manha', 'centro_2026-06-01_op_2', 'lumeira_2026-06-11_op_2', null]);
    await app.click('#modal-edit .hx-close-btn');
    assert.equal(await app.exists('#modal-edit'), false);
  });
});

describe('a closing loaded over an unsent draft', () => {
  const start = () => app.exec(`clearDraft(); PRE_FILL_TABLES.forEach(ensureOneRow); renderAllTables();`);
  // Opens a history row's editor past the password; -> 'asked' when the
  // question shows first, 'opened' when the editor opens at once.
  async function editFromHistory() {
    await app.openHistory();
    await app.click('#consulta-tbody tr:first-child .hx-edit-btn');
    await app.enterPassword('s3nha');
    return waitFor(async () => ((await app.exists('#replace-modal')) ? 'asked'
      : (await app.exists('#modal-edit')) ? 'opened' : null), 'the question or the editor', 20000);
  }
  const form = () => app.exec(`return [estado.uuid, val('f-operador'), val('sys-troco'),
    JSON.stringify(estado.sangrias)];`);

  // [what, how the draft is left, whether the page asks]
  const CASES = [
    ['an empty draft', async () => {}, false],
    ['an operator', () => app.type('#f-operador', 'Digitando'), true],
    ['an amount', () => app.type('#sys-troco', '10'), true],
    ['a row', () => app.type('#tbl-sangrias tbody tr:first-child input[data-col="gerente"]', 'Rui'), true],
    ['work marked "synced" but never sent', async () => {
      await app.type('#f-operador', 'Digitando');
      await app.exec(`estado.sync_status = 'synced';`);
    }, true],
  ];
  for (const [what, leave, asks] of CASES) {
    test(`${what}: ${asks ? 'asked first; cancelling changes nothing' : 'replaced without a question'}`, async () => {
      await start();
      await leave();
      await app.exec(`document.activeElement.blur();`);  // as the click on the history button does
      const before = await form();
      assert.equal(await editFromHistory(), asks ? 'asked' : 'opened');
      if (asks) {
        assert.equal(await app.exec(`const m = document.getElementById('replace-modal');
          return [m.textContent, getComputedStyle(m).zIndex].join('|');`),
        '⚠️ Substituir RascunhoO rascunho atual ainda não foi enviado.Irá substituir as informações lançadas ' +
          'pelo fechamento do servidor.CancelarSubstituir|999999');
        await app.click('#replace-cancel');
        assert.equal(await app.exists('#replace-modal'), false);
        assert.equal(await app.exists('#modal-edit'), false);
        assert.deepEqual(await form(), before);
      } else {
        assert.equal(await app.value('#f-operador'), 'Op 2');
        await app.click('#edit-cancel-btn');
      }
    });
  }

  test('"Substituir" loads the closing and opens the editor', async () => {
    await start();
    await app.type('#f-operador', 'Digitando');
    assert.equal(await editFromHistory(), 'asked');
    await app.click('#replace-confirm');
    await waitFor(() => app.exists('#modal-edit'), 'the editor');
    assert.deepEqual(await app.exec(`return [val('f-operador'), estado.id];`), ['Op 2', record.id]);
    await app.click('#edit-cancel-btn');
  });
});
