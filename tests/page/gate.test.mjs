// The administrator gate in the program's window: the password prompt, its
// matching against the stored password records, and the two ways from the
// history list and the report to the editor.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPeer, Peer, HostedApp, closingRow, waitFor } from './history-peer.mjs';

let peerInfo, peer, app;

before(async () => {
  peerInfo = await startPeer();
  peer = new Peer(peerInfo);
  await peer.seed([closingRow({ data: '2026-06-11', operador: 'Marina', saldo_troco: 50, saldo_esperado: 50 })]);
  app = await new HostedApp(peerInfo).start();
});
after(async () => { await app?.stop(); await peerInfo?.stop(); });

// Opens the prompt on its own; -> a handle whose result() is its outcome.
async function openPrompt() {
  await app.exec(`window.__gate = 'pending'; askPassword().then(v => { window.__gate = v; });`);
  await waitFor(() => app.exists('#pw-modal'), 'the prompt');
}
const outcome = () => app.exec('return window.__gate;');
const refusedAndEmptied = () => app.exec(`const e = document.getElementById('pw-error');
  return e && getComputedStyle(e).display !== 'none' && val('pw-input') === '' &&
    document.activeElement === document.getElementById('pw-input');`);

// Types an entry and presses OK; -> true when the prompt closed accepting
// it, false when it refused it (and stays open).
async function tryEntry(entry) {
  await app.exec(`const e = document.getElementById('pw-error'); if (e) e.style.display = 'none';`);
  await app.enterPassword(entry);
  const settled = await waitFor(async () => {
    if (await outcome() === true) return 'accepted';
    if (await refusedAndEmptied()) return 'refused';
    return null;
  }, 'the prompt to decide', 20000);
  return settled === 'accepted';
}

describe('password prompt', () => {
  test('with no password set and the daily code off, nothing opens the gate', async () => {
    await app.exec(`delete config.admin_password; delete config.dynamic_password; config.daily_code_enabled = false;`);
    await openPrompt();
    assert.equal(await app.exec(`return document.activeElement.id;`), 'pw-input');
    const code = await app.exec('return getDynamicPw();');
    assert.match(code, /^\d{4}$/);
    for (const entry of ['', 'admin', code]) assert.equal(await tryEntry(entry), false, entry);
    assert.equal(await app.text('#pw-error'), 'Senha incorreta');
    await app.click('#pw-cancel-btn');
    await waitFor(async () => (await outcome()) === false, 'the prompt to settle false');
    assert.equal(await app.exists('#pw-modal'), false);
  });

  test('a stored password record: wrong entries, blanks around it, then the right one', async () => {
    assert.equal(await app.setAdminPassword('s3nha'), true);
    await openPrompt();
    for (const entry of ['errada', ' s3nha', 's3nha ']) assert.equal(await tryEntry(entry), false, entry);
    assert.equal(await tryEntry('s3nha'), true);
    assert.equal(await app.exists('#pw-modal'), false);
    // A password still kept in clear is accepted too (the next settings
    // save turns it into a record).
    await app.exec(`config.dynamic_password = 'segunda';`);
    await openPrompt();
    assert.equal(await tryEntry('segunda'), true);
  });

  test('the daily code only while the settings enable it', async () => {
    // Read at one moment, so that midnight cannot fall between the two.
    const [code, expected] = await app.exec(`const d = new Date();
      return [getDynamicPw(), String(d.getDate()).padStart(2, '0') + String(d.getMonth() + 1).padStart(2, '0')];`);
    assert.equal(code, expected);
    await app.exec('config.daily_code_enabled = false;');
    await openPrompt();
    assert.equal(await tryEntry(code), false);
    await app.click('#pw-cancel-btn');
    await app.exec('config.daily_code_enabled = true;');
    await openPrompt();
    assert.equal(await tryEntry(code), true);
    await app.exec('config.daily_code_enabled = false;');
  });
});

describe('paths to the editor', () => {
  test('report path: cancel keeps the report; accepted opens the editor and leaves the main form', async () => {
    await app.exec(`setVal('f-operador', 'Digitando'); estado.operador = 'Digitando';`);
    await app.openHistory();
    await app.click('#consulta-tbody tr:first-child td:first-child');
    await waitFor(() => app.exists('#modal-relatorio'), 'the report');
    await app.click('#btn-edit-consulta');
    await waitFor(() => app.exists('#pw-modal'), 'the prompt');
    await app.click('#pw-cancel-btn');
    await waitFor(async () => !(await app.exists('#pw-modal')), 'the prompt to close');
    assert.equal(await app.exists('#modal-relatorio'), true);

    await app.click('#btn-edit-consulta');
    await app.enterPassword('s3nha');
    await waitFor(() => app.exists('#modal-edit'), 'the editor', 20000);
    assert.equal(await app.exists('#modal-relatorio'), false);
    assert.equal(await app.value('#edit-operador'), 'Marina');
    assert.equal(await app.value('#f-operador'), 'Digitando', 'the main form is left alone');
    await app.click('#edit-cancel-btn');
    assert.equal(await app.exists('#modal-edit'), false);
  });

  test('history path: not found keeps the list; cancelled closes it and opens nothing', async () => {
    const before = app.messageBoxes().length;
    await app.openHistory();
    await peer.next({ status: 200, body: '[]', content_type: 'application/json; charset=utf-8', times: 2 });
    await app.click('#consulta-tbody tr:first-child .hx-edit-btn');
    const boxes = await app.messagesUntil(before + 1);
    assert.equal(boxes[before], 'Registro não encontrado.');
    assert.equal(await app.exists('#modal-consulta'), true);
    assert.equal(await app.exists('#pw-modal'), false);

    await app.click('#consulta-tbody tr:first-child .hx-edit-btn');
    await waitFor(() => app.exists('#pw-modal'), 'the prompt');
    assert.equal(await app.exists('#modal-consulta'), false);
    await app.click('#pw-cancel-btn');
    await waitFor(async () => !(await app.exists('#pw-modal')), 'the prompt to close');
    assert.deepEqual(await app.exec(`return ['modal-consulta', 'modal-relatorio', 'modal-edit']
      .filter(id => document.getElementById(id));`), []);
    assert.equal(await app.value('#f-operador'), 'Digitando', 'the draft was not replaced');
  });
});
