// The keyboard and the page's dialogs, in the program's window with real key
// presses (WebDriver's actions), against the hosted-database peer on a real
// PostgreSQL: while a dialog or question is open, the focus is in it, Tab
// and Shift+Tab go round it and never reach the page behind it (nor a
// dialog beneath it), the focus comes back where it was when it closes, and
// its confirm button acts once. A dialog comes up with the focus on its box,
// where Enter and Space do nothing, so that a double press (a double click,
// Enter twice) on the button that opened it leaves it open with nothing
// acted.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, pressKeys, pointerActions } from './page-app.mjs';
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
  // with an id that holds it, the element ("box" for a dialog's box, the
  // overlay's first child; else its id, else its text, else its tag) and
  // whether it is inert. The body itself is "body".
  await app.exec(`window.__where = el => {
    if (!el || el === document.body) return { dialog: null, el: 'body', inert: false };
    let part = el;
    while (part.parentElement && part.parentElement !== document.body) part = part.parentElement;
    const name = part.id && part.firstElementChild === el ? 'box' : el.id || el.textContent.trim() || el.tagName;
    return { dialog: part.id || null, el: name, inert: !!el.closest('[inert]') };
  };`);
});
after(async () => { await app?.stop(); await peerInfo?.stop(); });
beforeEach(async () => {
  await app.exec(`clearTimeout(_saveTimer); _saveTimer = null; localStorage.clear();
    closeConfirmModal(); closeConfig(); closeEditModal(); closeRelatorioModal(); closeConsultaModal();
    for (const id of ['pw-modal', 'clear-modal', 'replace-modal', 'server-replace-modal', 'correction-replace-modal',
      'print-preview-overlay']) document.getElementById(id)?.remove();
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
// The closing writes (sends, or corrections with PATCH) that reached the
// hosted database since the last reset.
const hostedWrites = async (method = 'POST') =>
  (await peer.requests()).filter(r => r.method === method && r.url.startsWith('/rest/v1/fechamentos_web')).length;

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

// Another party's write of the row the open editor corrects, each time with
// content of its own: the editor's save then asks first.
let otherWrites = 0;
async function changedOnServer() {
  const key = await app.exec('return correctionKey(_editingRecord);');
  await peer.call('PATCH', '/rest/v1/fechamentos_web?id_fechamento=eq.' + encodeURIComponent(key),
    { dados: { escrito_por: 'outro caixa', vez: ++otherWrites } });
  await peer.forgetRequests();
}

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

describe('a double press on a button that opens a dialog leaves that dialog open', () => {
  const DIALOG_IDS = ['modal-config', 'modal-confirm', 'modal-consulta', 'modal-relatorio', 'modal-edit', 'pw-modal',
    'clear-modal', 'replace-modal', 'server-replace-modal', 'correction-replace-modal', 'print-preview-overlay'];
  // Page code: the dialogs open now, and a watch from now on of the presses
  // that reach the page (the mouse button or Enter coming up; in a frame
  // once __watchFrames has looked there), of what they acted on inside a
  // dialog (a click, or Enter, on one of its controls not disabled) and of
  // each dialog that opens or closes.
  const WATCH = `const ids = arguments[0];
    window.__openDialogs = () => ids.filter(id => {
      const o = document.getElementById(id);
      return !!o && (!o.classList.contains('modal-overlay') || o.classList.contains('open'));
    });
    window.__presses = 0; window.__acted = []; window.__closed = []; window.__clicks = [];
    if (!window.__watching) {
      window.__watching = true;
      const onControl = ev => {
        // Enter is noted as it goes down; the click it makes (detail 0) is
        // the same press.
        if (ev.type === 'click' && ev.detail === 0) return;
        const w = __where(ev.target);
        if (ids.includes(w.dialog) && ev.target.matches('button, input, select, textarea, a[href]') && !ev.target.disabled) {
          __acted.push(w);
        }
      };
      const onKeyUp = ev => { if (ev.key === 'Enter') __presses++; };
      window.addEventListener('pointerup', () => { __presses++; }, true);
      // How many presses running each mouse press counts (2: the second
      // press of a double click).
      window.addEventListener('mousedown', ev => { __clicks.push(ev.detail); }, true);
      window.addEventListener('keyup', onKeyUp, true);
      window.__watchFrames = () => {
        for (const f of document.querySelectorAll('iframe')) {
          const doc = f.contentDocument;
          if (doc && !doc.__watched) { doc.__watched = true; doc.addEventListener('keyup', onKeyUp, true); }
        }
      };
      window.addEventListener('click', onControl, true);
      window.addEventListener('keydown', ev => { if (ev.key === 'Enter') onControl(ev); }, true);
      const look = () => {
        const now = __openDialogs();
        for (const id of now) if (!__lastOpen.includes(id)) __opened.push(id);
        for (const id of __lastOpen) if (!now.includes(id)) __closed.push(id);
        window.__lastOpen = now;
      };
      const watch = new MutationObserver(look);
      watch.observe(document.body, { childList: true });
      for (const o of document.querySelectorAll('.modal-overlay')) watch.observe(o, { attributes: true });
    }
    // Shown during the watch: those open now, and each that opens.
    window.__lastOpen = __openDialogs();
    window.__opened = __lastOpen.slice();`;
  const watch = () => app.exec(WATCH, DIALOG_IDS);
  // Everything a press could have acted on: the settings (in memory and
  // stored), the draft (in memory and stored), the closings sent and the
  // message boxes shown.
  const acted = async () => ({
    page: await app.exec(`return { config: JSON.stringify(config), stored: localStorage.getItem(CFG_KEY),
      operador: estado.operador, draft: localStorage.getItem(LS_KEY) !== null };`),
    sent: await hostedWrites(),
    corrected: await hostedWrites('PATCH'),
    boxes: app.messageBoxes().length,
  });
  // Waits until the page has seen count presses and dialog id shown during
  // the watch, and then for two painted frames, by which time a press has
  // done all that it does at once (a send or a clear closes its dialog
  // first).
  async function pressesDone(count, id) {
    await waitFor(() => app.exec(`return __presses >= arguments[0] && __opened.includes(arguments[1]);`, count, id),
      `${count} presses and ${id} shown`, 20000);
    await app.execAsync(`const done = arguments[arguments.length - 1];
      requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
  }
  // The window's view of a button, scrolled into sight.
  async function shown(css) {
    await app.exec(`document.querySelector(arguments[0]).scrollIntoView({ block: 'center' });`, css);
    return app.s.findElement(css);
  }
  const PRESSES = {
    // 90 ms between the clicks, within the one action chain.
    'a double click': async css => pointerActions(app.s, [{ to: await shown(css) }, 'down', 'up', { pause: 90 }, 'down', 'up']),
    'Enter twice': async css => {
      await app.exec(`document.querySelector(arguments[0]).focus();`, css);
      await press(ENTER, ENTER);
    },
    // As a slower hand does when the dialog comes after a native call.
    'Enter, and Enter again once the dialog is open': async (css, id) => {
      await app.exec(`document.querySelector(arguments[0]).focus();`, css);
      await press(ENTER);
      await waitFor(() => isOpen(id), id, 20000);
      await app.exec('__watchFrames();');
      await press(ENTER);
    },
  };
  // [button, its dialog, the dialog's first control, whether the dialog
  // comes once a native call has answered, the dialog it opens above and how
  // that opens]
  const BUTTONS = [
    ['#btn-enviar', 'modal-confirm', 'confirm-close', false],
    ['#btn-config', 'modal-config', 'modal-close', false],
    ['#btn-anterior', 'modal-consulta', 'consulta-busca-de', true],
    ['#btn-recibo', 'print-preview-overlay', '🖨️ Imprimir', true],
    ['#btn-limpar', 'clear-modal', 'clear-cancel', false],
    ['#edit-save-btn', 'correction-replace-modal', 'correction-replace-cancel', true, 'modal-edit', async () => {
      await openEditorFromReport();
      await changedOnServer();
    }],
  ];
  for (const [button, id, first, afterCall, beneath, openBeneath] of BUTTONS) {
    for (const how of Object.keys(PRESSES)) {
      if (how.startsWith('Enter, and') && !afterCall) continue;
      test(`${how} on ${button.slice(1)}: ${id} alone is open, nothing acted, the page behind inert`, async t => {
        await fillForm(app);
        await app.exec('saveState();');
        if (openBeneath) await openBeneath();
        await watch();
        const before = await acted();
        await PRESSES[how](button, id);
        await pressesDone(2, id);
        // The window takes two presses for a double click only when they
        // come within its double-click time; on a busy machine the driver's
        // may come further apart, and then they are two clicks, of which
        // the second, beside the box, rightly closes a dialog that closes so.
        // (A press on the held button, disabled, reaches no listener.)
        const clicks = await app.exec('return __clicks;');
        if (how === 'a double click' && clicks.length > 1 && clicks[1] !== 2) {
          t.skip(`the window took the presses as two clicks (${JSON.stringify(clicks)}), not as a double click`);
          return;
        }
        assert.deepEqual(await app.exec('return { open: __openDialogs(), closed: __closed, acted: __acted };'),
          // A button in a dialog acted once: it opened this one.
          { open: beneath ? [beneath, id] : [id], closed: [],
            acted: beneath ? [{ dialog: beneath, el: button.slice(1), inert: false }] : [] });
        assert.deepEqual(await acted(), before, 'nothing sent, stored, cleared or told');
        assert.deepEqual(await app.exec(`const o = document.getElementById(arguments[0]);
          return Array.from(document.body.children).filter(c => c !== o && !c.inert).map(c => c.id || c.tagName);`, id),
        [], 'the page behind is inert');
        // The focus is on the box (a double click's second press, beside
        // the box, leaves it there) and Tab goes on to the first control.
        assert.deepEqual(await focusNow(), { dialog: id, el: 'box' }, 'on its box');
        await press(TAB);
        assert.deepEqual(await focusNow(), { dialog: id, el: first }, 'Tab reaches its first control');
      });
    }
  }

  // The same watch sees a click beside the box close the two dialogs that
  // close so; a press that began in the box and is let go beside it does not.
  for (const [button, id] of [['#btn-config', 'modal-config'], ['#btn-enviar', 'modal-confirm']]) {
    test(`${id}: a click beside the box closes it, a press from inside the box let go beside it does not`, async () => {
      await fillForm(app);
      await enterOn(button);
      await waitFor(() => isOpen(id), id);
      const spots = await app.exec(`const r = document.querySelector('#' + arguments[0] + ' .modal-box').getBoundingClientRect();
        return { inside: [r.left + r.width / 2, r.top + 20], beside: [r.left / 2, r.top + r.height / 2] };`, id);
      await watch();
      await pointerActions(app.s, [{ to: spots.inside }, 'down', { to: spots.beside }, 'up']);
      await pressesDone(1, id);
      assert.deepEqual(await app.exec('return __closed;'), [], 'still open after the press from inside');
      await pointerActions(app.s, [{ to: spots.beside }, 'down', 'up']);
      await waitFor(async () => !(await isOpen(id)), id + ' to close');
      assert.deepEqual(await app.exec('return { presses: __presses, closed: __closed };'), { presses: 2, closed: [id] });
    });
  }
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

describe('the correction-replace question answers once', () => {
  // Opens the question on the editor's save, the row changed on the server.
  async function asked() {
    await openEditorFromReport();
    await changedOnServer();
    await enterOn('#edit-save-btn');
    await waitFor(() => isOpen('correction-replace-modal'), 'the question', 20000);
  }

  test('Enter twice on "Substituir": one write, one alert', async () => {
    await asked();
    const before = app.messageBoxes().length;
    await enterOn('#correction-replace-confirm');
    await press(ENTER);
    assert.equal((await app.messagesUntil(before + 1))[before], '✅ Atualizado com sucesso!');
    assert.equal(await isOpen('modal-edit'), false);
    // A second write of that correction would have come before the next
    // save's: it writes once more, with one alert more.
    await openEditorFromReport();
    await enterOn('#edit-save-btn');
    assert.equal((await app.messagesUntil(before + 2))[before + 1], '✅ Atualizado com sucesso!');
    assert.deepEqual([app.messageBoxes().length, await hostedWrites('PATCH')], [before + 2, 2]);
  });

  test('Enter twice on "Cancelar": nothing written; the second press, on the save button, asks again', async () => {
    await asked();
    const before = app.messageBoxes().length;
    await enterOn('#correction-replace-cancel');
    await press(ENTER);
    assert.equal((await app.messagesUntil(before + 1))[before], '⚠️ Correção não salva.');
    // The focus came back to "💾 Salvar Alterações", which the second press
    // pressed: the same question, on its box.
    await waitFor(() => isOpen('correction-replace-modal'), 'the question again', 20000);
    assert.deepEqual(await focusNow(), { dialog: 'correction-replace-modal', el: 'box' });
    await press(KEY.ESCAPE);
    assert.equal((await app.messagesUntil(before + 2))[before + 1], '⚠️ Correção não salva.');
    assert.deepEqual(await focusNow(), { dialog: 'modal-edit', el: 'edit-save-btn' });
    assert.equal(await hostedWrites('PATCH'), 0, 'nothing written');
  });
});

describe('a button held during a native call keeps the focus', () => {
  test('a failed correction save leaves the focus on "💾 Salvar Alterações": Enter tries again', async () => {
    await openEditorFromReport();
    const before = app.messageBoxes().length;
    await peer.next({ method: 'PATCH', status: 503, body: 'fora do ar', content_type: 'text/plain' });
    await enterOn('#edit-save-btn');
    assert.equal((await app.messagesUntil(before + 1))[before], 'Erro ao salvar: API error: HTTP 503: fora do ar');
    await waitFor(() => app.exec(`return !document.getElementById('edit-save-btn').disabled;`), 'the save to end');
    assert.deepEqual(await focusNow(), { dialog: 'modal-edit', el: 'edit-save-btn' });
    await press(ENTER);
    assert.equal((await app.messagesUntil(before + 2))[before + 1], '✅ Atualizado com sucesso!');
    assert.equal(await isOpen('modal-edit'), false);
  });
});

describe('a dialog that opens while its button is held gives the focus back, however the engine times its blur', () => {
  // WebKit takes the focus from a disabled button at its next rendering: on
  // a quiet machine before the call's answer opens the dialog, on a busy one
  // after the dialog's box has taken it. Page code: the dialog's opening
  // (the page function named) forced to come after that blur ("blurred") or
  // before it ("still focused"), and a log of where the held button's focus
  // went; then the real opening.
  const FORCE = `const [name, css, order] = arguments;
    window.__realOpen = window.__realOpen || {};
    const real = window.__realOpen[name] = window.__realOpen[name] || window[name];
    const btn = document.querySelector(css);
    window.__heldFocus = [];
    if (!btn.__logged) {
      btn.__logged = true;
      btn.addEventListener('focusout', ev => __heldFocus.push(__where(ev.relatedTarget)));
    }
    window[name] = function (...args) {
      if (!btn.disabled) throw new Error(css + ' is not held as its dialog opens');
      if (order === 'blurred' && document.activeElement === btn) btn.blur();
      if (order === 'still focused' && document.activeElement !== btn) {
        btn.disabled = false; btn.focus(); btn.disabled = true;
      }
      window[name] = real;
      return real.apply(this, args);
    };`;
  const held = (css, dialog) => `${css.slice(1)} held as ${dialog} opened`;
  // Ivo's closing sent, which the other till's closing under its key is in
  // the way of: the send asks first.
  async function sendIvo() {
    await fillForm(app, { ...SAMPLE, data: '2026-06-01', operador: 'Ivo' });
    await enterOn('#btn-enviar');
    await waitFor(() => isOpen('modal-confirm'), 'the confirmation');
    await enterOn('#confirm-send');
  }
  // [what, held button, the page function that opens its dialog, the
  // dialog, how the flow starts, how the dialog is answered (once open)]
  const FLOWS = [
    ['the send\'s question, answered "Cancelar"', '#btn-enviar', 'askServerReplace', 'server-replace-modal', sendIvo, async () => {
      const before = app.messageBoxes().length;
      await enterOn('#server-replace-cancel');
      assert.match((await app.messagesUntil(before + 1))[before], /^⚠️ Fechamento não enviado\./);
    }],
    ['the send\'s question, answered "Substituir"', '#btn-enviar', 'askServerReplace', 'server-replace-modal', sendIvo, async () => {
      const before = app.messageBoxes().length;
      await enterOn('#server-replace-confirm');
      assert.match((await app.messagesUntil(before + 1))[before], /^✅ Enviado com sucesso!/);
    }],
    ['the receipt preview, closed', '#btn-recibo', 'openPrintPreview', 'print-preview-overlay', async () => {
      await fillForm(app);
      await enterOn('#btn-recibo');
    }, async () => {
      await waitFor(() => app.exec(`return !document.getElementById('btn-recibo').disabled;`), 'the receipt button back');
      await press(TAB, TAB, ENTER);  // from its box to "✕ Fechar"
    }],
  ];
  for (const order of ['blurred', 'still focused']) {
    for (const [what, css, opener, dialog, start, answer] of FLOWS) {
      test(`${what}, the button ${order} as it opened: the focus is back on it once the hold ends`, async () => {
        await app.exec(FORCE, opener, css, order);
        await start();
        await waitFor(() => isOpen(dialog), dialog, 20000);
        // The order was as forced: the held button lost the focus to
        // nothing before the dialog opened, or straight to the dialog's box.
        const went = await app.exec('return __heldFocus;');
        assert.deepEqual(went.at(-1), order === 'blurred' ? { dialog: null, el: 'body', inert: false }
          : { dialog, el: 'box', inert: false }, held(css, dialog));
        await answer();
        await waitFor(async () => !(await isOpen(dialog)), dialog + ' to close');
        await waitFor(() => app.exec(`return !document.querySelector(arguments[0]).disabled;`, css), 'the hold to end');
        assert.deepEqual(await focusNow(), { dialog: null, el: css.slice(1) }, 'the focus came back');
        // Enter there acts on the button again.
        await press(ENTER);
        await waitFor(async () => (await isOpen(css === '#btn-enviar' ? 'modal-confirm' : dialog)), 'the button to act');
      });
    }
  }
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
