// What holds the window's close in the page: work under way, the questions
// and failure messages of that work when the close was asked before them
// (or during the command whose answer led to them), and nothing else. The
// shell's side is played here: its closing event, and the page's answer
// that the window may go.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-script.mjs';

let page;
beforeEach(() => {
  page = loadPage();
  // A bridge whose every call waits until the test answers it; the page's
  // "the window may go" counted.
  page.run(`window.__calls = [];
    window.nativeBridge = { invoke: (command, args) => new Promise(resolve => window.__calls.push({ command, resolve })) };
    window.__mayClose = 0;
    addEventListener('somarel-window-may-close', () => { window.__mayClose++; });
    attachWindowClose();`);
});

/* close(duringCalls): the shell's closing event; -> whether the page holds
** the close. */
const close = (duringCalls = []) => page.run(`const ev = new CustomEvent('somarel-window-closing',
  { cancelable: true, detail: { duringCalls: arguments[0] } });
  return !dispatchEvent(ev);`, duringCalls);
const mayClose = () => page.run(`return window.__mayClose;`);
// Lets the page's promises settle.
const settle = () => new Promise(resolve => setImmediate(resolve));
/* answer(command): answers the oldest waiting call of command. */
const answer = command => {
  page.run(`const i = window.__calls.findIndex(c => c.command === arguments[0]);
    window.__calls.splice(i, 1)[0].resolve(null);`, command);
  return settle();
};

test('work under way holds the close until it is done, then lets the window go once', async () => {
  page.run(`window.__work = holdCloseForWork();`);
  assert.equal(close(), true);
  page.run(`window.__work.done(); window.__work.done();`);
  assert.equal(mayClose(), 1);
  assert.equal(close(), false, 'asked again, nothing holds it');
});

test('a local save under way holds the close until the store has answered', async () => {
  page.run(`nativeSaveLocal();`);
  assert.equal(close(), true);
  assert.equal(mayClose(), 0);
  await answer('salvar_fechamento');
  assert.equal(mayClose(), 1);
});

// [what, when the close comes, the commands the shell names, whether it is held]
const QUESTIONS = [
  ['a close while the question waits', 'asking', [], false],
  ['a close during an autosave while the question waits', 'asking', ['salvar_fechamento'], false],
  ['a close during the look-up that led to the question', 'asking', ['salvar_fechamento', 'sb_buscar_por_id_fechamento'], true],
  ['a close before the question came', 'before', [], true],
];
for (const [what, when, during, held] of QUESTIONS) {
  test(`a question of work: ${what} ${held ? 'is held until it is answered' : 'goes'}`, async () => {
    page.run(`window.__work = holdCloseForWork();
      window.__question = new Promise(resolve => { window.__answerQuestion = resolve; });`);
    if (when === 'before') assert.equal(close(during), true);
    page.run(`window.__asked = window.__work.ask(window.__question, 'sb_buscar_por_id_fechamento');`);
    if (when === 'asking') assert.equal(close(during), held);
    page.run(`window.__answerQuestion(true);`);
    await settle();
    assert.equal(mayClose(), 0, 'the work goes on after the answer');
    page.run(`window.__work.done();`);
    assert.equal(mayClose(), held ? 1 : 0);
  });
}

// [what, when the close comes, the commands the shell names, whether it is held]
const MESSAGES = [
  ['a close once it stands', 'after', [], false],
  ['a close during another command once it stands', 'after', ['salvar_fechamento'], false],
  ['a close during the write whose failure it tells', 'after', ['sb_atualizar_fechamento'], true],
  ['a close held before it came', 'before', [], true],
];
for (const [what, when, during, held] of MESSAGES) {
  test(`a failure message: ${what} ${held ? 'is held until the message is closed' : 'goes'}`, async () => {
    page.run(`window.__work = holdCloseForWork();`);
    if (when === 'before') assert.equal(close(during), true);
    page.run(`tellFailure('Erro ao salvar: API error: HTTP 503: {}', 'sb_atualizar_fechamento'); window.__work.done();`);
    if (when === 'after') assert.equal(close(during), held);
    assert.equal(mayClose(), 0, 'not while the message stands');
    await answer('plugin:dialog|message');
    assert.equal(mayClose(), held ? 1 : 0, 'the window may go once the message is closed');
  });
}
