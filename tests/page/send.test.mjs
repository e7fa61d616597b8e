// Sending a closing: the fill-in check, the confirmation summary, and the
// send to the hosted-database peer (success and failure) with the local
// saves around it.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { KEY, makeTempDir, pointerActions, removeDir, saveScreenshot, somarelInvoke, waitFor } from './page-app.mjs';
import { HostedApp, SAMPLE, fillForm, startPeer } from './send-peer.mjs';

let app, dir, peer;
before(async () => {
  peer = await startPeer();
  dir = makeTempDir('page-send-');
  app = await new HostedApp(dir, peer.installation).start();
});
after(async () => { await app?.stop(); removeDir(dir); await peer?.stop(); });
beforeEach(async () => {
  await peer.reset();
  // An autosave the last test left pending would count as this test's.
  await app.exec(`clearTimeout(_saveTimer); _saveTimer = null;
    localStorage.clear(); closeConfirmModal(); document.getElementById('print-preview-overlay')?.remove();
    estado = freshEstado(); init();`);
});

// The closing writes that reached the hosted database since the last reset.
const hostedWrites = async () =>
  (await peer.requests()).filter(r => r.method === 'POST' && r.url.startsWith('/rest/v1/fechamentos_web')).length;

const FILL_IN = '⚠️ Preencha Operador, Turno e Loja antes de enviar.';
const DATE_MISSING = '⚠️ Preencha a Data antes de enviar.';
// The alerts name the host of the installation's base address: the peer's.
const host = () => new URL(peer.base_url).host;
const success = () => `✅ Enviado com sucesso!\n\n📋 Tabela: fechamentos_web\n🌐 Servidor: ${host()}\n\nAbra o Supabase Studio para verificar.`;
const LOCAL_FAILED = '⚠️ Não foi possível salvar localmente: ';
const failure = message => `⚠️ Erro ao enviar para o Supabase.\n\n📋 Tabela: fechamentos_web\n🌐 Servidor: ${host()}\n\n` +
  `O servidor pode estar offline. Dados salvos localmente.\n\nErro: ${message}`;

const confirmOpen = () => app.exec(`return document.getElementById('modal-confirm').classList.contains('open');`);
const summaryLines = () => app.exec(`return Array.from(document.getElementById('confirm-summary').children)
  .map(el => el.textContent);`);
const diffColour = () => app.exec(`return getComputedStyle(document.querySelector('#confirm-summary .sum-diff b')).color;`);
const sendButton = () => app.exec(`const b = document.getElementById('btn-enviar');
  return { text: b.textContent, disabled: b.disabled, cls: b.className };`);

/* nextMessage(action): run action and wait for the message box it shows. */
async function nextMessage(action) {
  const before = app.messageBoxes().length;
  await action();
  await waitFor(() => app.messageBoxes().length > before, 'a message box', 20000);
  return app.messageBoxes().at(-1);
}

describe('send button and confirmation', () => {
  test('the send button is a plain one at run time', async () => {
    assert.deepEqual(await sendButton(), { text: '💾 Enviar Fechamento', disabled: false, cls: 'btn' });
  });

  // The date field emptied as the operator leaves it (its change event).
  const CLEAR_DATE = `const f = document.getElementById('f-data'); f.value = ''; f.dispatchEvent(new Event('change'));`;
  // [what, form changes, the alert]
  const unfilled = [
    ['an operator of blanks', `setVal('f-operador', '   ');`, FILL_IN],
    ['the shift "—"', `setVal('f-turno', '');`, FILL_IN],
    ['a shop list without a selection', `document.getElementById('f-loja').selectedIndex = -1;`, FILL_IN],
    ['the date cleared', CLEAR_DATE, DATE_MISSING],
    // As Backspace leaves it: the field empty, its change event not yet fired.
    ['the date field emptied, not yet left', `setVal('f-data', '');`, DATE_MISSING],
    ['the date and the operator cleared', CLEAR_DATE + `setVal('f-operador', '');`, FILL_IN],
  ];
  for (const [what, change, alertText] of unfilled) {
    test(`${what} gives its alert, no dialog and nothing sent`, async () => {
      await fillForm(app);
      await app.exec(change);
      assert.equal(await nextMessage(() => app.click('#btn-enviar')), alertText);
      assert.equal(await confirmOpen(), false);
      assert.equal(await nextMessage(() => app.exec('openConfirmModal();')), alertText, 'the dialog checks again');
      assert.equal(await confirmOpen(), false);
      assert.equal(await hostedWrites(), 0);
    });
  }

  test('the summary of a filled form; the dialog closes by ✕, Cancelar and a click beside it', async () => {
    await fillForm(app);
    await app.click('#btn-enviar');
    await waitFor(confirmOpen, 'the confirmation');
    await saveScreenshot(app, 'send-confirmation.png');
    assert.deepEqual(await summaryLines(), [
      '📅 Data: 2025-03-14 \u00a0 👤 Operador: Marina Souza \u00a0 ⏰ Turno: tarde \u00a0 🏪 Loja: Lumeira', '',
      '💸 Sangrias: R$ 100,00', '📝 Despesas: R$ 45,50', '💰 Vales: R$ 15,00', '👥 À Receber: R$ 30,00',
      '🔵 PIX CNPJ: R$ 20,00', '💳 Crédito: R$ 250,25', '💳 Débito: R$ 80,00', '💳 Alimentação: R$ 40,00',
      '❌ Cancelamentos: R$ 5,00', '👥 Clientes: 42', '🍗 Frango Assado: 7', '💰 Vendas: R$ 1.234,50',
      '📋 Fechamento (contado): R$ 510,25', '🖥️ Total Sistema: R$ 595,25', '',
      '🎯 Saldo Esperado (contado): R$ 590,25', '📐 Diferença: R$ 0,00', 'ID: Lumeira_2025-03-14_Marina Souza',
    ]);
    assert.equal(await diffColour(), 'rgb(46, 125, 50)');
    // A click beside the box, as the mouse gives it (pressed and let go there).
    const clickBeside = async () => {
      const at = await app.exec(`const r = document.querySelector('#modal-confirm .modal-box').getBoundingClientRect();
        return [r.left / 2, r.top + r.height / 2];`);
      await pointerActions(app.h, [{ to: at }, 'down', 'up']);
    };
    for (const [what, close] of [['✕', () => app.exec(`document.getElementById('confirm-close').click();`)],
      ['Cancelar', () => app.exec(`document.getElementById('confirm-cancel').click();`)],
      ['a click beside the box', clickBeside]]) {
      await app.exec(`openConfirmModal();`);
      assert.equal(await confirmOpen(), true);
      await close();
      await waitFor(async () => !(await confirmOpen()), 'the confirmation to close by ' + what);
    }
    await app.exec(`openConfirmModal(); document.querySelector('#confirm-summary').click();`);
    assert.equal(await confirmOpen(), true, 'a click inside the box keeps it open');
  });

  // [expected balance typed, difference shown, colour]
  const diffCases = [['590,24', 'R$ 0,01', 'rgb(230, 81, 0)'], ['590,26', 'R$ -0,01', 'rgb(192, 39, 45)']];
  for (const [expected, shown, colour] of diffCases) {
    test(`a difference of ${shown} shows in ${colour}, whatever the form's band`, async () => {
      await fillForm(app, { ...SAMPLE, esperado: expected });
      await app.exec(`openConfirmModal();`);
      assert.equal((await summaryLines()).at(-2), '📐 Diferença: ' + shown);
      assert.equal(await diffColour(), colour);
    });
  }

  test('PIX card amounts count in the system total only; values stand as typed, as text', async () => {
    await fillForm(app, { ...SAMPLE, operador: ' Zé  <b>Lú</b> ', loja: 'Ortelha',
      cartoes: { credito: [], debito: [], alimentacao: [], pix: [{ valor: 70 }, { valor: 0.5 }] } });
    await app.exec(`openConfirmModal();`);
    const lines = await summaryLines();
    assert.equal(lines.some(l => l.includes('70,5')), false);
    assert.ok(lines.includes('🖥️ Total Sistema: R$ 285,50'), lines.join('|'));
    assert.ok(lines[0].includes('👤 Operador: Zé  <b>Lú</b> \u00a0'), 'trimmed field, markup as text');
    assert.equal(lines.at(-1), 'ID: Ortelha_2025-03-14_ Zé  <b>Lú</b> ', 'the draft values joined as they are');
  });
});

describe('the send', () => {
  const localRows = loja => somarelInvoke(app.dataFolder, 'listar_fechamentos', { loja });

  test('success: saved locally, upserted, the draft marked "synced" and kept', async () => {
    await fillForm(app);
    await app.exec(`openConfirmModal();`);
    const text = await nextMessage(() => app.click('#confirm-send'));
    assert.equal(text, success());
    assert.equal(await confirmOpen(), false);
    assert.deepEqual(await sendButton(), { text: '💾 Enviar Fechamento', disabled: false, cls: 'btn' });

    const uuid = await app.exec('return estado.uuid;');
    const hosted = await peer.rows('fechamentos_web');
    assert.equal(hosted.length, 1);
    assert.equal(hosted[0].id_fechamento, 'lumeira_2025-03-14_marina_souza');
    const dados = typeof hosted[0].dados === 'string' ? JSON.parse(hosted[0].dados) : hosted[0].dados;
    assert.equal(dados.uuid, uuid);
    assert.equal(dados.sync_status, 'local', 'the record was built before the mark');
    const local = localRows('Lumeira').filter(r => r.data === '2025-03-14' && r.operador === 'Marina Souza');
    assert.equal(local.length, 1);
    assert.equal(local[0].uuid, uuid);
    assert.equal(local[0].sync_status, 'local', 'the stored row keeps "local"');

    const draft = JSON.parse(await app.exec(`return localStorage.getItem('sm_v7');`));
    assert.equal(draft.sync_status, 'synced');
    assert.equal(draft.uuid, uuid);
    assert.equal(await app.value('f-operador'), 'Marina Souza', 'the form keeps the closing');
    await app.type('#sys-troco', '1');
    assert.equal(await app.exec(`return buildEstadoForBackend().sync_status;`), 'synced', 'later edits keep the mark');
  });

  test('failure: the error text in the alert, saved locally once more, the mark unchanged', async () => {
    await fillForm(app, { ...SAMPLE, operador: 'Paulo' });
    await peer.next({ status: 500, body: 'boom', content_type: 'text/plain', method: 'POST' });
    // Only the send's own saves count: the field the test before typed into
    // still has the focus, and leaving it (the confirmation takes the focus)
    // would start the one-second autosave.
    await app.exec(`document.activeElement.blur(); cancelPendingSave();
      window._localSaves = 0; const saveLocal0 = nativeSaveLocal;
      window.nativeSaveLocal = function () { window._localSaves++; return saveLocal0(); };`);
    await app.exec(`openConfirmModal();`);
    const text = await nextMessage(() => app.click('#confirm-send'));
    assert.equal(text, failure('API error: HTTP 500: boom'));
    assert.equal(await app.exec('return window._localSaves;'), 1, 'one more local save after the failure');
    assert.equal(await app.exec('return estado.sync_status;'), 'local');
    assert.deepEqual(await sendButton(), { text: '💾 Enviar Fechamento', disabled: false, cls: 'btn' });
    assert.equal((await peer.rows('fechamentos_web')).length, 0);
    const local = localRows('Lumeira').filter(r => r.operador === 'Paulo');
    assert.equal(local.length, 1, 'the local store holds the closing');
  });

  test('an unreachable server: the client error text', async () => {
    await fillForm(app, { ...SAMPLE, operador: 'Renata' });
    // One press sends the closing once: the client never sends a write again.
    await peer.next({ close: true, method: 'POST' });
    await app.exec(`openConfirmModal();`);
    const text = await nextMessage(() => app.click('#confirm-send'));
    assert.match(text, /\n\nErro: HTTP error: .+$/);
    assert.equal(await hostedWrites(), 1);
    assert.equal(text.slice(0, failure('').length - 1), failure('').slice(0, -1));
  });
});

describe('a draft whose identity changes', () => {
  const localRows = loja => somarelInvoke(app.dataFolder, 'listar_fechamentos', { loja });
  const storedDraft = async () => JSON.parse(await app.exec(`return localStorage.getItem('sm_v7');`));
  const pick = (id, value) => app.exec(`const f = document.getElementById(arguments[0]); f.value = arguments[1];
    f.dispatchEvent(new Event('change'));`, id, value);
  const sqlite = sql => execFileSync('sqlite3', [path.join(app.dataFolder, 'fechamento.db'), sql], { encoding: 'utf8' });
  const unsaved = text => failure('').replace('Dados salvos localmente.', LOCAL_FAILED + text);

  test('is stored under its new identity from the next save on, also after a restart', async () => {
    const data = await app.value('f-data');
    await app.exec(`for (const id of ['sys-troco', 'f-saldo-esperado', 'f-vendas', 'f-obs', 'f-clientes', 'f-frango'])
      setVal(id, ''); updateTotals();`);
    await pick('f-loja', 'Ortelha');
    await pick('f-turno', 'tarde');
    await app.type('#f-operador', 'Ana' + KEY.TAB);
    const first = await waitFor(() => localRows('Ortelha').find(r => r.operador === 'Ana'), 'the row of "Ana"');
    assert.equal(first.uuid, (await storedDraft()).uuid);
    await app.restart();

    await app.type('#f-operador', KEY.END + ' Maria');
    await app.type('#sys-troco', '150');
    await app.type(app.cell('tbl-cartao-credito', 0, 'valor'), '120,35');
    await app.type('#f-saldo-esperado', '270,35');
    const row = await waitFor(() => localRows('Ortelha').find(r => r.operador === 'Ana Maria'), 'the row of "Ana Maria"');
    const draft = await storedDraft();
    assert.notEqual(row.uuid, first.uuid, 'a fresh uuid');
    assert.equal(draft.uuid, row.uuid, 'the stored draft carries it');
    assert.deepEqual(draft.identidade_uuid, { loja: 'Ortelha', data, operador: 'Ana Maria', turno: 'tarde' });

    // The send with the hosted database down: both local saves store the
    // closing as typed, and the alert says so.
    await peer.next({ close: true, method: 'POST' });
    await app.exec(`openConfirmModal();`);
    const text = await nextMessage(() => app.click('#confirm-send'));
    assert.match(text, /\n\nErro: HTTP error: .+$/);
    assert.equal(await hostedWrites(), 1);
    assert.ok(text.startsWith(failure('').slice(0, -1)), text);
    // A pause of a second while the identity was typed (a busy machine
    // makes them) stores the identity the form held then as a row of its
    // own: the shop picked before the name, a name half typed.
    const rows = localRows('Ortelha');
    const passing = rows.filter(r => !['Ana', 'Ana Maria'].includes(r.operador));
    assert.deepEqual(passing.filter(r => !'Ana Maria'.startsWith(r.operador)), [], 'no row of another identity');
    assert.deepEqual(rows.filter(r => !passing.includes(r)).map(r => [r.operador, r.uuid])
      .sort((a, b) => a[0].localeCompare(b[0])), [['Ana', first.uuid], ['Ana Maria', row.uuid]],
    'the earlier row stays as it was');
    const full = somarelInvoke(app.dataFolder, 'buscar_fechamento_por_id', { id: row.id });
    assert.deepEqual([full.saldo_troco, full.saldo_esperado, full.fechamento], [150, 270.35, 120.35]);
  });

  test('the send says when the closing could not be stored locally', async () => {
    await fillForm(app, { ...SAMPLE, loja: 'Ortelha', operador: 'Caio' });
    await app.exec(`return nativeSaveLocal();`);
    await waitFor(() => localRows('Ortelha').find(r => r.operador === 'Caio'), 'the row of "Caio"');
    // A row stored with the last update time a save can write: the store
    // keeps it and answers that the save wrote no row.
    sqlite(`UPDATE fechamentos SET uuid = 'held-elsewhere', atualizado_em = '9999-12-31T23:59:59.999Z'
      WHERE operador = 'Caio'`);
    const refused = 'SQLite error: Query returned no rows';

    await peer.next({ status: 500, body: 'boom', content_type: 'text/plain', method: 'POST' });
    await app.exec(`openConfirmModal();`);
    let text = await nextMessage(() => app.click('#confirm-send'));
    assert.equal(text, unsaved(refused) + 'API error: HTTP 500: boom');

    await app.exec(`openConfirmModal();`);
    text = await nextMessage(() => app.click('#confirm-send'));
    assert.equal(text, success() + '\n\n' + LOCAL_FAILED + refused);
    assert.equal((await peer.rows('fechamentos_web')).length, 1);
  });

  test('a uuid the store keeps under another identity gives way to a fresh one', async () => {
    // A draft kept before its uuid's identity was remembered, whose uuid the
    // store holds under the operator's earlier name.
    const held = '3f1c3a52-8d7e-4c0b-9a51-0c9e1f6b2d77';
    somarelInvoke(app.dataFolder, 'salvar_fechamento',
      { estado: { uuid: held, loja: 'Ortelha', data: '2026-01-05', operador: 'Bia', turno: 'manhã' } });
    await app.exec(`localStorage.setItem('sm_v7', JSON.stringify(arguments[0])); loadState();`,
      { uuid: held, loja: 'Ortelha', data: '2026-01-05', operador: 'Bia Lima', turno: 'manhã' });
    await app.type('#sys-troco', '10');
    const row = await waitFor(() => localRows('Ortelha').find(r => r.operador === 'Bia Lima'), 'the row of "Bia Lima"');
    assert.notEqual(row.uuid, held);
    assert.equal((await storedDraft()).uuid, row.uuid);
    assert.equal(localRows('Ortelha').find(r => r.operador === 'Bia').uuid, held);
  });
});
