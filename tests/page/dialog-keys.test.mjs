// The keyboard and the page's dialogs, in the program's window with real key
// presses (WebDriver's actions), against the hosted-database peer on a real
// PostgreSQL: while a dialog or question is open, the focus is in it, Tab
// and Shift+Tab go round it and never reach the page behind it (nor a
// dialog beneath it), and the focus comes back where it was when it closes.
// A dialog comes up with the focus on its box.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './page-app.mjs';
import { SAMPLE, fillForm } from './send-peer.mjs';
import { app, keysSuite, TAB, ENTER, BACK, PASSWORD, focusNow, isOpen, press, enterOn, hostedWrites, tabStops, tabRound,
  assertGoesRound, openReport, storedClosingShown, openEditorFromReport, changedOnServer } from './dialog-keys.mjs';

keysSuite();

describe('each dialog keeps the keyboard', () => {
  // [dialog, overlay, how it opens, where the focus goes (its box, where
  // Enter and Space do nothing; a preview's box is its frame), where one Tab
  // takes it (the first control), how it closes from there (keys), where
  // the focus comes back]
  const DIALOGS = [
    ['settings', 'modal-config', () => enterOn('#btn-config'), 'box', 'modal-close',
      () => press(ENTER), { dialog: null, el: 'btn-config' }],
    ['send confirmation', 'modal-confirm', async () => { await fillForm(app); await enterOn('#btn-enviar'); },
      'box', 'confirm-close', () => press(ENTER), { dialog: null, el: 'btn-enviar' }],
    ['"Limpar rascunho" question', 'clear-modal', () => enterOn('#btn-limpar'), 'box', 'clear-cancel',
      () => press(ENTER), { dialog: null, el: 'btn-limpar' }],
    ['receipt preview', 'print-preview-overlay', () => enterOn('#btn-recibo'), 'box', '🖨️ Imprimir',
      () => press(TAB, ENTER), { dialog: null, el: 'btn-recibo' }],
    ['report preview above the send confirmation', 'print-preview-overlay', async () => {
      await fillForm(app);
      await enterOn('#btn-enviar');
      await waitFor(() => isOpen('modal-confirm'), 'the confirmation');
      await press(TAB, TAB, ENTER);
    }, 'box', '🖨️ Imprimir', () => press(TAB, ENTER), { dialog: 'modal-confirm', el: 'confirm-print' }],
    ['history', 'modal-consulta', () => enterOn('#btn-anterior'), 'box', 'consulta-busca-de',
      () => enterOn('#modal-consulta .hx-close-btn'), { dialog: null, el: 'btn-anterior' }],
    ['record report', 'modal-relatorio', openReport, 'box', '✕', () => press(ENTER), { dialog: null, el: 'btn-anterior' }],
    ['stored closing\'s preview above the report', 'print-preview-overlay', async () => {
      await openReport();
      await press(TAB, TAB, ENTER);
      await storedClosingShown();
    }, 'box', '✕ Fechar', () => press(ENTER), { dialog: 'modal-relatorio', el: '🖨️ Imprimir' }],
    // The prompt's field takes the focus: Enter there is the prompt's own.
    ['password prompt above the report', 'pw-modal', async () => {
      await openReport();
      await enterOn('#btn-edit-consulta');
    }, 'pw-input', 'pw-cancel-btn', () => press(ENTER), { dialog: 'modal-relatorio', el: 'btn-edit-consulta' }],
    ['editor', 'modal-edit', openEditorFromReport, 'box', '✕', () => press(ENTER), { dialog: null, el: 'btn-anterior' }],
    ['"Substituir" question', 'replace-modal', async () => {
      await app.exec(`setVal('f-operador', 'Digitando'); estado.operador = 'Digitando';`);
      await enterOn('#btn-anterior');
      await waitFor(() => isOpen('modal-consulta'), 'the history', 20000);
      await enterOn('#consulta-tbody tr:first-child .hx-edit-btn');
      await waitFor(() => isOpen('pw-modal'), 'the prompt', 20000);
      await press(...PASSWORD, ENTER);
    }, 'box', 'replace-cancel', () => press(ENTER), { dialog: null, el: 'btn-anterior' }],
    ['server-replace question', 'server-replace-modal', async () => {
      await fillForm(app, { ...SAMPLE, data: '2026-06-01', operador: 'Ivo' });
      await enterOn('#btn-enviar');
      await waitFor(() => isOpen('modal-confirm'), 'the confirmation');
      await enterOn('#confirm-send');
    }, 'box', 'server-replace-cancel', async () => {
      // "Cancelar": the send ends with its alert and gives the button back.
      const before = app.messageBoxes().length;
      await press(ENTER);
      await waitFor(() => app.messageBoxes().length > before, 'the alert that nothing was sent');
      // The alert is recorded as it is shown; the send gives the button back after it.
      await waitFor(() => app.exec(`return !document.getElementById('btn-enviar').disabled;`), 'the send button back');
    }, { dialog: null, el: 'btn-enviar' }],
    ['correction-replace question above the editor', 'correction-replace-modal', async () => {
      await openEditorFromReport();
      await changedOnServer();
      await enterOn('#edit-save-btn');
    }, 'box', 'correction-replace-cancel', async () => {
      // "Cancelar": the save ends with its alert.
      const before = app.messageBoxes().length;
      await press(ENTER);
      await waitFor(() => app.messageBoxes().length > before, 'the alert that nothing was saved');
    }, { dialog: 'modal-edit', el: 'edit-save-btn' }],
  ];
  for (const [what, id, open, lands, first, close, back] of DIALOGS) {
    test(`${what}: the focus goes in, Tab and Shift+Tab go round it, and it comes back`, async () => {
      await open();
      await waitFor(() => isOpen(id), id, 20000);
      assert.deepEqual(await focusNow(), { dialog: id, el: lands }, 'the focus moved into it');
      await press(TAB);
      assert.deepEqual(await focusNow(), { dialog: id, el: first }, 'Tab went on to its first control');
      await assertGoesRound(id);
      await close();
      await waitFor(async () => !(await isOpen(id)), id + ' to close');
      assert.deepEqual(await focusNow(), back, 'the focus came back');
      // A dialog beneath takes the keys again.
      if (back.dialog) await assertGoesRound(back.dialog);
    });
  }
});

test('a dialog that opens beneath an open question waits until the question closes', async () => {
  await enterOn('#btn-limpar');
  await waitFor(() => isOpen('clear-modal'), 'the question');
  // The history's answer, as it comes when the question was asked while
  // the list was fetched.
  await app.exec(`buildConsultaModal([{ id: 1, id_fechamento: 'k', data: '2026-06-11', operador: 'Marina' }]);`);
  assert.deepEqual(await focusNow(), { dialog: 'clear-modal', el: 'box' });
  await press(TAB);
  await assertGoesRound('clear-modal');
  await press(ENTER);  // "Cancelar"
  await waitFor(async () => !(await isOpen('clear-modal')), 'the question to close');
  // The history comes up as it would have: on its box.
  assert.deepEqual(await focusNow(), { dialog: 'modal-consulta', el: 'box' });
  await press(TAB);
  assert.deepEqual(await focusNow(), { dialog: 'modal-consulta', el: 'consulta-busca-de' });
  await assertGoesRound('modal-consulta');
  await enterOn('#modal-consulta .hx-close-btn');
  assert.deepEqual(await focusNow(), { dialog: null, el: 'btn-limpar' });
});

describe('keys never reach the page behind a dialog', () => {
  // Page code: notes whether the send confirmation ever opened and whether
  // a send ever started (the send button shows "⏳ Enviando...").
  const WATCH_SEND = `window.__confirmOpened = false; window.__sendStarted = false;
    new MutationObserver(() => {
      if (document.getElementById('modal-confirm').classList.contains('open')) window.__confirmOpened = true;
    }).observe(document.getElementById('modal-confirm'), { attributes: true });
    new MutationObserver(() => {
      if (document.getElementById('btn-enviar').textContent === SENDING_TEXT) window.__sendStarted = true;
    }).observe(document.getElementById('btn-enviar'), { childList: true, characterData: true, subtree: true });`;

  test('from the editor, Shift+Tab never reaches the send button or its confirmation: nothing is sent', async () => {
    await fillForm(app);
    await openEditorFromReport();
    await app.exec(WATCH_SEND);
    const stops = await tabStops('modal-edit');
    const log = await tabRound(BACK, stops);
    assert.equal(log.length, stops);
    assert.deepEqual(log.filter(w => w.dialog !== 'modal-edit' || w.inert), []);
    assert.equal(log.at(-1).el, '✕', 'round the editor');
    await press(ENTER);  // on ✕: the editor closes
    await waitFor(async () => !(await isOpen('modal-edit')), 'the editor to close');
    assert.deepEqual(await app.exec('return [__confirmOpened, __sendStarted];'), [false, false]);
    assert.equal(await hostedWrites(), 0);
  });

  test('from the send confirmation, typing never reaches a card cell: what is sent is what the summary shows', async () => {
    const none = { credito: [], debito: [], alimentacao: [], pix: [] };
    // A closing of its own (another day): the server's closings of the
    // other tests are not in the way of this send.
    await fillForm(app, { ...SAMPLE, data: '2025-03-15', operador: 'Teca Lima', sangrias: [], despesas: [],
      pixcnpj: [], vales: [], receber: [], cancelamentos: [], cartoes: none, troco: '150,00', esperado: '150,00' });
    const before = app.messageBoxes().length;
    await enterOn('#btn-enviar');
    await waitFor(() => isOpen('modal-confirm'), 'the confirmation');
    const summary = () => app.text('#confirm-summary');
    assert.match(await summary(), /🖥️ Total Sistema: R\$ 150,00/);
    const log = await tabRound(BACK, 2 * (await tabStops('modal-confirm')));
    assert.deepEqual(log.filter(w => w.dialog !== 'modal-confirm' || w.inert), []);
    await press('5', '0', '0');
    await press(BACK);
    assert.deepEqual(await focusNow(), { dialog: 'modal-confirm', el: 'confirm-send' });
    await press(ENTER);
    assert.match((await app.messagesUntil(before + 1))[before], /^✅ Enviado com sucesso!/);
    const found = await app.invoke('sb_buscar_por_id_fechamento', { idFechamento: 'lumeira_2025-03-15_teca_lima' });
    assert.equal(found.ok, true);
    const row = found.value;
    assert.deepEqual([row.saldo_troco, row.total_cartao_credito, row.total_cartao_debito, row.total_cartao_alimentacao,
      row.total_cartao_pix], [150, 0, 0, 0, 0]);
    assert.equal(await app.exec(`return JSON.stringify(estado.cartoes);`), JSON.stringify(none), 'the form unchanged');
  });

  test('from the record report, keys never reach the history button: its print and edit buttons work', async () => {
    await openReport();
    await press(TAB);  // from its box to "✕"
    await assertGoesRound('modal-relatorio');
    await press(TAB, ENTER);  // "🖨️ Imprimir"
    await storedClosingShown();
    await press(TAB, ENTER);  // from its frame to "✕ Fechar"
    await waitFor(async () => !(await isOpen('print-preview-overlay')), 'the preview to close');
    await press(TAB, ENTER);  // "✏️ Editar (senha)"
    await waitFor(() => isOpen('pw-modal'), 'the prompt');
    await press(...PASSWORD, ENTER);
    await waitFor(() => isOpen('modal-edit'), 'the editor', 20000);
    assert.deepEqual(await app.exec(`return [val('edit-operador'), val('edit-data')];`), ['Marina', '2026-06-11']);
  });

  test('in the settings, Tab never reaches "⚙️ Configurar": the password being typed is kept and saved once', async () => {
    await enterOn('#btn-config');
    await waitFor(() => isOpen('modal-config'), 'the settings');
    await press(BACK, BACK, BACK, BACK);  // Salvar, the switch, the second and the first password
    assert.deepEqual(await focusNow(), { dialog: 'modal-config', el: 'cfg-admin-password' });
    await press(...'nova-senha');
    const stops = await tabStops('modal-config');
    const log = await tabRound(TAB, stops);
    assert.deepEqual(log.filter(w => w.dialog !== 'modal-config' || w.inert), []);
    assert.equal(log.at(-1).el, 'cfg-admin-password', 'round the settings');
    assert.equal(await app.value('#cfg-admin-password'), 'nova-senha', 'nothing wiped');
    await app.exec(`window.__cfgWrites = 0; window.__setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (k, v) { if (k === CFG_KEY) window.__cfgWrites++; return __setItem.call(this, k, v); };`);
    await press(TAB, TAB, TAB, ENTER, ENTER);  // "Salvar Configuração", twice
    await waitFor(async () => !(await isOpen('modal-config')), 'the settings to close', 20000);
    assert.deepEqual(await focusNow(), { dialog: null, el: 'btn-config' });
    assert.equal(await app.execAsync(`const done = arguments[arguments.length - 1];
      checkPassword(config.admin_password, 'nova-senha').then(done);`), true);
    assert.equal(await app.exec('Storage.prototype.setItem = __setItem; return window.__cfgWrites;'), 1, 'saved once');
    assert.equal(await app.setAdminPassword(PASSWORD), true);
  });
});
