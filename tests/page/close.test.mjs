// Closing the window as the user does (the window manager's close request):
// the page is asked first and stores a pending draft at once, the program
// then ends with status 0; a page that does not answer does not hold the
// window longer than its grace period.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { App, endWithin, makeTempDir, removeDir, somarelInvoke, waitFor } from './page-app.mjs';
import * as harness from '../window/harness.mjs';
import { askToClose, findWindow } from './x11.mjs';

const alive = pid => { try { process.kill(pid, 0); return true; } catch { return false; } };

const once = window => askToClose(window);
// [what, how the page answers the close, how the window is asked]
const LAST_EDIT = [
  ['closing the window within a second of it', async () => {}, once],
  // As on a slow, busy till: the page's answer to the close comes 1.5 s
  // after it is asked, later than WebKit waits for it.
  ['a page slow to answer the close', app => app.exec(`window.addEventListener('beforeunload', () => {
    const end = Date.now() + 1500; while (Date.now() < end) { /* busy */ } }, true);`), once],
  // A page busy for a while when the close comes is waited for. The driver
  // answers a script only once the page is free again: the loop tells its
  // start by a message box.
  ['a page busy for 3 s as the close comes', app => {
    app.exec(`setTimeout(() => { window.nativeBridge.invoke('plugin:dialog|message', { message: 'ocupada' });
      const end = Date.now() + 3000; while (Date.now() < end) { /* busy */ } }, 0);`).catch(() => {});
    return waitFor(() => app.h.messageBoxes().includes('ocupada'), 'the page busy');
  }, once],
  ['two close requests in quick succession', async () => {}, async window => { await once(window); await once(window); }],
];
for (const [what, answer, close] of LAST_EDIT) {
  test(`the last edit survives ${what}`, async () => {
    const dir = makeTempDir('page-close-');
    let app = await new App(dir).start();
    try {
      const pid = app.pid;
      const window = await findWindow(pid);
      await app.type('#sys-troco', '123');
      await app.type(app.cell('tbl-sangrias', 0, 'gerente'), 'Rui');
      await answer(app);
      await close(window);
      await waitFor(() => !alive(pid), 'the program to end', 15000);
      const rows = somarelInvoke(app.dataFolder, 'listar_fechamentos', { loja: 'Lumeira' });
      assert.equal(rows.length, 1, 'the local save ran before the window went');
      assert.equal(rows[0].saldo_esperado, 123);
      await app.stop();
      app = await new App(dir).start();
      assert.deepEqual(await app.exec(`return [estado.saldo_troco, val('sys-troco'), estado.sangrias[0].gerente];`),
        [123, '123,00', 'Rui']);
    } finally {
      await app.stop();
      removeDir(dir);
    }
  });
}

test('closed by the user, the program ends with status 0', async () => {
  const home = makeTempDir('page-close-status-');
  const { child, ended, stderr } = harness.startProgram(home);
  try {
    const window = await findWindow(child.pid);
    // The page has started once it has opened its storage (it reads its
    // draft there first).
    await waitFor(() => fs.existsSync(path.join(harness.appFolder(home), 'webview', 'storage')), 'the page', 15000);
    await askToClose(window);
    assert.deepEqual(await endWithin(ended, 15000), { code: 0, signal: null }, stderr());
  } finally {
    if (child.exitCode === null) child.kill('SIGKILL');
    removeDir(home);
  }
});

test('closed as soon as its window shows, the program ends with status 0', async () => {
  const home = makeTempDir('page-close-start-');
  const { child, ended, stderr } = harness.startProgram(home);
  try {
    await askToClose(await findWindow(child.pid));
    assert.deepEqual(await endWithin(ended, 15000), { code: 0, signal: null }, stderr());
  } finally {
    if (child.exitCode === null) child.kill('SIGKILL');
    removeDir(home);
  }
});

test('a page that does not answer does not hold the window', async () => {
  const dir = makeTempDir('page-close-hung-');
  const app = await new App(dir).start();
  try {
    const pid = app.pid;
    const window = await findWindow(pid);
    // The page is busy for 20 s once it is asked.
    await app.exec(`window.addEventListener('beforeunload', () => { const end = Date.now() + 20000;
      while (Date.now() < end) { /* busy */ } });`);
    const asked = Date.now();
    await askToClose(window);
    await waitFor(() => !alive(pid), 'the program to end', 12000);
    assert.ok(Date.now() - asked < 12000);
  } finally {
    await app.stop();
    removeDir(dir);
  }
});
