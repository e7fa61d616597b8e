// Presses on the page's dialogs, in the program's window with real key
// presses and mouse input (WebDriver's actions), against the hosted-database
// peer on a real PostgreSQL: a dialog comes up with the focus on its box,
// where Enter and Space do nothing, so that a double press (a double click,
// Enter twice) on the button that opened it leaves it open with nothing
// acted; a dialog's confirm button acts once; and a button held during a
// native call keeps the focus, also when a dialog opened and closed over it,
// however the engine times its blur.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, pointerActions, waitFor } from './page-app.mjs';
import { SAMPLE, fillForm } from './send-peer.mjs';
import { app, peer, keysSuite, TAB, ENTER, BACK, focusNow, isOpen, press, enterOn, hostedWrites, openEditorFromReport,
  changedOnServer } from './dialog-keys.mjs';

keysSuite();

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
