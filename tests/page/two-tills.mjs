// Two tills on one hosted database, for the tests of what one party does to
// another's work: each the program's own window on a data folder of its own
// (the second also stands for the administrator's machine where a test needs
// one), against the peer on a real PostgreSQL. One suite per test file: the
// helpers below act on its peer and its two windows.
import { before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as harness from '../window/harness.mjs';
import { makeTempDir, removeDir, somarelInvoke, waitFor } from './page-app.mjs';
import { HostedApp, startPeer } from './send-peer.mjs';
import { Peer } from './history-peer.mjs';
import { SUCCESS, freshForm, journeyOf } from './journey.mjs';

// The suite's peer (peerInfo: its process and controls, peer: REST calls)
// and its tills A and B ({ name, app, j }: the window and its helpers).
export const suite = { peerInfo: null, peer: null, tills: {} };

/* twoTillsSuite(prefix): the peer and the two windows for one test file,
** started before its tests and stopped after them. Each test starts with
** an empty peer and, in each window, no dialog, an empty form and the
** administrator password set. */
export function twoTillsSuite(prefix) {
  let driverB;
  const dirs = [];
  before(async () => {
    suite.peerInfo = await startPeer();
    suite.peer = new Peer(suite.peerInfo);
    for (const name of ['A', 'B']) {
      const dir = makeTempDir(`${prefix}${name.toLowerCase()}-`);
      dirs.push(dir);
      // Each window needs a driver of its own: A the run's, B one started
      // here on the same display.
      if (name === 'B') driverB = await harness.startDriver({ display: process.env.DISPLAY });
      const app = await new HostedApp(dir, suite.peerInfo.installation, {}, driverB?.url).start();
      suite.tills[name] = { name, app, j: journeyOf(app) };
    }
  });
  after(async () => {
    for (const t of Object.values(suite.tills)) await t.app.stop();
    await driverB?.stop();
    dirs.forEach(removeDir);
    await suite.peerInfo?.stop();
  });
  beforeEach(async () => {
    await suite.peer.reset();
    for (const t of Object.values(suite.tills)) await freshForm(t.app, t.j);
  });
}

/* hostedRow(operador): the one hosted row of that operator's closing. */
export async function hostedRow(operador) {
  const rows = (await suite.peerInfo.rows('fechamentos_web')).filter(r => r.operador === operador);
  assert.equal(rows.length, 1, 'one hosted row of ' + operador);
  return rows[0];
}

/* hostedRequests(method): how many requests of that method the peer has
** had on fechamentos_web. */
export async function hostedRequests(method) {
  return (await suite.peerInfo.requests())
    .filter(r => r.method === method && r.url.startsWith('/rest/v1/fechamentos_web')).length;
}

/* typed(t, operador, data, credito): the till types that operator's
** morning closing. */
export async function typed(t, operador, data, credito) {
  await t.j.pick('f-data', data);
  await t.j.typeClosing({ operador, turno: 'manhã', credito: String(credito) });
}

/* credit(t, credito): the till types another credit over the first slip
** and the autosave keeps it. */
export async function credit(t, credito) {
  await t.j.replaceTyped(t.j.creditCell(), String(credito));
  await waitFor(async () => (await t.j.storedDraft())?.cartoes.credito[0]?.valor === credito, 'the autosave');
}

/* sentUnasked(t): the till sends; it must go without a question. */
export async function sentUnasked(t) {
  const said = await t.j.confirmSend();
  assert.ok(said.startsWith(SUCCESS), `${t.name}: ${said}`);
}

/* asked(t): the till sends and the page asks; -> the question's text. */
export async function asked(t) {
  assert.equal(await t.j.confirmSend(), 'asked', `${t.name} is asked`);
  return t.app.exec(`return document.getElementById('server-replace-modal').textContent;`);
}

/* answer(t, which): "Cancelar" or "Substituir" on the send's open
** question; -> the message the send then shows. */
export async function answer(t, which) {
  const said = await t.j.nextMessage(() => t.app.click(which === 'Cancelar' ? '#server-replace-cancel'
    : '#server-replace-confirm'));
  if (which === 'Substituir') assert.ok(said.startsWith(SUCCESS), said);
  else assert.ok(said.startsWith('⚠️ Fechamento não enviado.'), said);
  return said;
}

/* localMinuteOf(instant): a stored time as the questions show it here. */
export function localMinuteOf(text) {
  const d = new Date(text);
  const two = n => String(n).padStart(2, '0');
  return `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

/* hostedCredit(operador): the credit total of that operator's hosted row. */
export const hostedCredit = async operador => Number((await hostedRow(operador)).saldo_credito);

// The send's question when the closing this till last saw on the server was
// changed there since.
export const CHANGED = 'Este fechamento foi alterado no servidor depois do último envio deste caixa.';

/* takeFromHistory(t, operador): the history row's "✏️ Editar", the password,
** "Substituir" when the page asks before replacing unsent work, and
** "Cancelar" in the editor: the closing is in the form. */
export async function takeFromHistory(t, operador) {
  await t.app.click(`${await t.j.historyRow(operador)} .hx-edit-btn`);
  await t.j.enterPassword();
  await waitFor(async () => (await t.j.exists('#replace-modal')) || t.j.exists('#modal-edit'), 'the question or the editor',
    20000);
  if (await t.j.exists('#replace-modal')) await t.app.click('#replace-confirm');
  await waitFor(() => t.j.exists('#modal-edit'), 'the editor', 20000);
  await t.app.click('#edit-cancel-btn');
}

/* localCredit(t, operador, data): the credit total of the till's local row
** of that morning closing (a pause while the till typed it may have stored
** the closing with no shift yet as a row of its own). */
export const localCredit = (t, operador, data) => {
  const row = somarelInvoke(t.app.dataFolder, 'listar_fechamentos', { loja: 'Lumeira' })
    .find(r => r.operador === operador && r.data === data && r.turno === 'manhã');
  assert.ok(row, `${t.name} keeps ${operador}'s closing of ${data} locally`);
  return somarelInvoke(t.app.dataFolder, 'buscar_fechamento_por_id', { id: row.id }).cartoes.credito;
};

// Who corrected the closing, as the question says it.
export const CORRECTED = /Corrigido por (.+) em (\d{2}\/\d{2}\/\d{4} \d{2}:\d{2})\./;

/* lastStepAsked(t, operador, data, typedCredit, held, which): the step
** that replaced another party's closing unasked: asked now; "Cancelar"
** leaves the server's row as it was (credit held) and keeps the typed
** credit locally; "Substituir" replaces it. */
export async function lastStepAsked(t, operador, data, typedCredit, held, which) {
  const writes = await hostedRequests('POST');
  const question = await asked(t);
  assert.equal(await hostedRequests('POST'), writes, 'nothing written while the page asks');
  await answer(t, which);
  if (which === 'Cancelar') {
    assert.equal(await hostedRequests('POST'), writes, 'nothing written');
    assert.equal(await hostedCredit(operador), held, 'the server keeps its closing');
  } else {
    assert.equal(await hostedCredit(operador), typedCredit, 'the till\'s closing replaces it');
  }
  assert.equal(localCredit(t, operador, data), typedCredit, 'the local store keeps the edit');
  return question;
}

/* nineFailedSends(t, data): the till types Noa's morning closing of that
** day (credit 100) and sends it, then tries nine sends that fail, each of
** another version of the closing (credit 101 to 109): the server holds the
** send completed. */
export async function nineFailedSends(t, data) {
  await typed(t, 'Noa', data, 100);
  await sentUnasked(t);
  for (let i = 1; i <= 9; i++) {
    await credit(t, 100 + i);
    await suite.peer.next({ method: 'POST', status: 503, body: 'fora do ar', content_type: 'text/plain' });
    assert.match(await t.j.confirmSend(), /^⚠️ Erro ao enviar para o Supabase\./, `failed send ${i}`);
  }
  assert.equal(await hostedCredit('Noa'), 100, 'the server holds the send completed');
}
