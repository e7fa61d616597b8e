// The keyboard and the page's dialogs, in the program's window with real key
// presses (WebDriver's actions), against the hosted-database peer on a real
// PostgreSQL: while a dialog or question is open, the focus is in it, Tab
// and Shift+Tab go round it and never reach the page behind it (nor a
// dialog beneath it), the focus comes back where it was when it closes, and
// its confirm button acts once.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, pressKeys } from './page-app.mjs';
import { startPeer, Peer, HostedApp, closingRow, waitFor } from './history-peer.mjs';
import { SAMPLE, fillForm } from './send-peer.mjs';

const { TAB, ENTER } = KEY;
const BACK = [KEY.SHIFT, KEY.TAB];
const PASSWORD = 's3nha';

let peerInfo, peer, app;

before(async () => {
  peerInfo = await startPeer();
  peer = new Peer(peerInfo);
  await peer.seed([closingRow({ data: '2026-06-11', operador: 'Marina', saldo_troco: 50, saldo_esperado: 50 }),
    // Another till's closing under the key a send of Ivo's 2026-06-01 writes.
    closingRow({ data: '2026-06-01', operador: 'Ivo', id_fechamento: 'lumeira_2026-06-01_ivo' })]);
  app = await new HostedApp(peerInfo).start();
  assert.equal(await app.setAdminPassword(PASSWORD), true);
  // Page code: where an element is: the overlay (or other child of the body)
  // with an id that holds it, the element (its id, else its text, else its
  // tag) and whether it is inert. The body itself is "body".
  await app.exec(`window.__where = el => {
    if (!el || el === document.body) return { dialog: null, el: 'body', inert: false };
    let part = el;
    while (part.parentElement && part.parentElement !== document.body) part = part.parentElement;
    return { dialog: part.id || null, el: el.id || el.textContent.trim() || el.tagName, inert: !!el.closest('[inert]') };
  };`);
});
after(async () => { await app?.stop(); await peerInfo?.stop(); });
beforeEach(async () => {
  await app.exec(`clearTimeout(_saveTimer); _saveTimer = null; localStorage.clear();
    closeConfirmModal(); closeConfig(); closeEditModal(); closeRelatorioModal(); closeConsultaModal();
    for (const id of ['pw-modal', 'clear-modal', 'replace-modal', 'server-replace-modal', 'print-preview-overlay'])
      document.getElementById(id)?.remove();
    estado = freshEstado(); init(); document.activeElement.blur();`);
  await peer.forgetRequests();
});

// Where the focus is: {dialog, el} (see __where).
const focusNow = async () => {
  const w = await app.exec('return __where(document.activeElement);');
  return { dialog: w.dialog, el: w.el };
};
const isOpen = id => app.exec(`const o = document.getElementById(arguments[0]);
  return !!o && (!o.classList.contains('modal-overlay') || o.classList.contains('open'));`, id);
const press = (...strokes) => pressKeys(app.s, strokes);
// Puts the focus on an element as a click would, then presses Enter.
async function enterOn(css) {
  await app.exec(`document.querySelector(arguments[0]).focus();`, css);
  await press(ENTER);
}
// The closing writes that reached the hosted database since the last reset.
const hostedWrites = async () =>
  (await peer.requests()).filter(r => r.method === 'POST' && r.url.startsWith('/rest/v1/fechamentos_web')).length;

// The Tab stops in an overlay: the controls that Tab reaches (a date field
// has three: day, month and year) and its frames.
const tabStops = id => app.exec(`let n = 0;
  for (const c of document.getElementById(arguments[0]).querySelectorAll('button, input, select, textarea, iframe')) {
    if (c.tabIndex < 0 || c.disabled || c.getClientRects().length === 0) continue;
    n += c.type === 'date' ? 3 : 1;
  }
  return n;`, id);

// Presses one stroke count times and answers where the focus was after
// each: the page notes it as each Tab key comes up (in the page, or in a
// frame of it), so a press whose focus left the page leaves no note.
async function tabRound(stroke, count) {
  await app.exec(`window.__tabs = [];
    window.__tabNotes = [document, ...Array.from(document.querySelectorAll('iframe'), f => f.contentDocument)]
      .filter(Boolean).map(doc => {
        const frame = doc === document ? null : doc.defaultView.frameElement;
        const note = ev => { if (ev.code === 'Tab') __tabs.push(__where(frame || document.activeElement)); };
        doc.addEventListener('keyup', note, true);
        return [doc, note];
      });`);
  await press(...Array(count).fill(stroke));
  return app.exec(`for (const [doc, note] of __tabNotes) doc.removeEventListener('keyup', note, true);
    return __tabs;`);
}

// Tab, then Shift+Tab, twice round the overlay: every press keeps the
// focus in it (on a control that is not inert), and after each round it is
// back where it started.
async function assertGoesRound(id) {
  const stops = await tabStops(id);
  for (const stroke of [TAB, BACK]) {
    const what = stroke === TAB ? 'Tab' : 'Shift+Tab';
    const start = await focusNow();
    const log = await tabRound(stroke, 2 * stops);
    assert.equal(log.length, 2 * stops, `${what}: every press reached the page`);
    assert.deepEqual(log.filter(w => w.dialog !== id || w.inert), [], `${what}: the focus stays in ${id}`);
    assert.deepEqual([log[stops - 1], log.at(-1)].map(({ dialog, el }) => ({ dialog, el })), [start, start],
      `${what}: round ${id} and back where it started`);
  }
}

// The history's first row opened as a report (a row opens by its cells).
async function openReport() {
  await enterOn('#btn-anterior');
  await waitFor(() => isOpen('modal-consulta'), 'the history', 20000);
  await app.click('#consulta-tbody tr:first-child td:first-child');
  await waitFor(() => isOpen('modal-relatorio'), 'the report', 20000);
}
// The stored closing's preview, once its frame shows the closing.
async function storedClosingShown() {
  await waitFor(() => app.exec(`const f = document.getElementById('print-iframe');
    const d = f && f.contentDocument;
    return !!d && d.readyState === 'complete' && d.body.textContent.includes('Marina');`), 'the stored closing\'s preview');
}
// The editor on the first row, through the report and the password prompt.
async function openEditorFromReport() {
  await openReport();
  await enterOn('#btn-edit-consulta');
  await waitFor(() => isOpen('pw-modal'), 'the prompt');
  await press(...PASSWORD, ENTER);
  await waitFor(() => isOpen('modal-edit'), 'the editor', 20000);
}

describe('each dialog keeps the keyboard', () => {
  // [dialog, overlay, how it opens, where the focus goes, how it closes
  // (keys), where the focus comes back]
  const DIALOGS = [
    ['settings', 'modal-config', () => enterOn('#btn-config'), 'modal-close',
      () => press(ENTER), { dialog: null, el: 'btn-config' }],
    ['send confirmation', 'modal-confirm', async () => { await fillForm(app); await enterOn('#btn-enviar'); },
      'confirm-close', () => press(ENTER), { dialog: null, el: 'btn-enviar' }],
    ['"Limpar rascunho" question', 'clear-modal', () => enterOn('#btn-limpar'), 'clear-cancel',
      () => press(ENTER), { dialog: null, el: 'btn-limpar' }],
    ['receipt preview', 'print-preview-overlay', () => enterOn('#btn-recibo'), '🖨️ Imprimir',
      () => press(TAB, ENTER), { dialog: null, el: 'btn-recibo' }],
    ['report preview above the send confirmation', 'print-preview-overlay', async () => {
      await fillForm(app);
      await enterOn('#btn-enviar');
      await waitFor(() => isOpen('modal-confirm'), 'the confirmation');
      await press(TAB, ENTER);
    }, '🖨️ Imprimir', () => press(TAB, ENTER), { dialog: 'modal-confirm', el: 'confirm-print' }],
    ['history', 'modal-consulta', () => enterOn('#btn-anterior'), 'consulta-busca-de',
      () => enterOn('#modal-consulta .hx-close-btn'), { dialog: null, el: 'btn-anterior' }],
    ['record report', 'modal-relatorio', openReport, '✕', () => press(ENTER), { dialog: null, el: 'btn-anterior' }],
    ['stored closing\'s preview above the report', 'print-preview-overlay', async () => {
      await openReport();
      await press(TAB, ENTER);
      await storedClosingShown();
    }, '✕ Fechar', () => press(ENTER), { dialog: 'modal-relatorio', el: '🖨️ Imprimir' }],
    ['password prompt above the report', 'pw-modal', async () => {
      await openReport();
      await enterOn('#btn-edit-consulta');
    }, 'pw-input', () => press(TAB, ENTER), { dialog: 'modal-relatorio', el: 'btn-edit-consulta' }],
    ['editor', 'modal-edit', openEditorFromReport, '✕', () => press(ENTER), { dialog: null, el: 'btn-anterior' }],
    ['"Substituir" question', 'replace-modal', async () => {
      await app.exec(`setVal('f-operador', 'Digitando'); estado.operador = 'Digitando';`);
      await enterOn('#btn-anterior');
      await waitFor(() => isOpen('modal-consulta'), 'the history', 20000);
      await enterOn('#consulta-tbody tr:first-child .hx-edit-btn');
      await waitFor(() => isOpen('pw-modal'), 'the prompt', 20000);
      await press(...PASSWORD, ENTER);
    }, 'replace-cancel', () => press(ENTER), { dialog: null, el: 'btn-anterior' }],
    ['server-replace question', 'server-replace-modal', async () => {
      await fillForm(app, { ...SAMPLE, data: '2026-06-01', operador: 'Ivo' });
      await enterOn('#btn-enviar');
      await waitFor(() => isOpen('modal-confirm'), 'the confirmation');
      await enterOn('#confirm-send');
    }, 'server-replace-cancel', async () => {
      // "Cancelar": the send ends with its alert and gives the button back.
      const before = app.messageBoxes().length;
      await press(ENTER);
      await waitFor(() => app.messageBoxes().length > before, 'the alert that nothing was sent');
    }, { dialog: null, el: 'btn-enviar' }],
  ];
  for (const [what, id, open, first, close, back] of DIALOGS) {
    test(`${what}: the focus goes in, Tab and Shift+Tab go round it, and it comes back`, async () => {
      await open();
      await waitFor(() => isOpen(id), id, 20000);
      assert.deepEqual(await focusNow(), { dialog: id, el: first }, 'the focus moved into it');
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
  assert.deepEqual(await focusNow(), { dialog: 'clear-modal', el: 'clear-cancel' });
  await assertGoesRound('clear-modal');
  await press(ENTER);  // "Cancelar"
  await waitFor(async () => !(await isOpen('clear-modal')), 'the question to close');
  assert.deepEqual(await focusNow(), { dialog: 'modal-consulta', el: 'consulta-busca-de' });
  await assertGoesRound('modal-consulta');
  await enterOn('#modal-consulta .hx-close-btn');
  assert.deepEqual(await focusNow(), { dialog: null, el: 'btn-limpar' });
});

describe('the confirm button acts once', () => {
  test('Enter twice on "✓ Sim, enviar e encerrar": one write, one alert', async () => {
    await fillForm(app);
    const before = app.messageBoxes().length;
    await enterOn('#btn-enviar');
    await waitFor(() => isOpen('modal-confirm'), 'the confirmation');
    await press(BACK);
    assert.deepEqual(await focusNow(), { dialog: 'modal-confirm', el: 'confirm-send' });
    await press(ENTER, ENTER);
    const boxes = await app.messagesUntil(before + 1);
    assert.match(boxes[before], /^✅ Enviado com sucesso!/);
    assert.equal(await isOpen('modal-confirm'), false);
    // The focus is back on the send button: a second confirmed send is
    // sent, so the wait for its alert would also have seen a second write
    // of the first one.
    await waitFor(() => app.exec(`return !document.getElementById('btn-enviar').disabled;`), 'the send to end');
    assert.deepEqual(await focusNow(), { dialog: null, el: 'btn-enviar' });
    await press(ENTER);
    await waitFor(() => isOpen('modal-confirm'), 'the confirmation again');
    await press(BACK, ENTER);
    assert.equal((await app.messagesUntil(before + 2)).length, before + 2, 'one alert per send');
    assert.equal(await hostedWrites(), 2, 'one write per send');
  });
});

describe('a button held during a native call keeps the focus', () => {
  test('a failed correction save leaves the focus on "💾 Salvar Alterações": Enter tries again', async () => {
    await openEditorFromReport();
    const before = app.messageBoxes().length;
    await peer.next({ status: 503, body: 'fora do ar', content_type: 'text/plain' });
    await enterOn('#edit-save-btn');
    assert.equal((await app.messagesUntil(before + 1))[before], 'Erro ao salvar: API error: HTTP 503: fora do ar');
    await waitFor(() => app.exec(`return !document.getElementById('edit-save-btn').disabled;`), 'the save to end');
    assert.deepEqual(await focusNow(), { dialog: 'modal-edit', el: 'edit-save-btn' });
    await press(ENTER);
    assert.equal((await app.messagesUntil(before + 2))[before + 1], '✅ Atualizado com sucesso!');
    assert.equal(await isOpen('modal-edit'), false);
  });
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
    await assertGoesRound('modal-relatorio');
    await press(TAB, ENTER);  // "🖨️ Imprimir"
    await storedClosingShown();
    await press(ENTER);  // "✕ Fechar"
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
