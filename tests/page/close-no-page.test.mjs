// The window closed when no page answers: its web process ends just before
// the close request or just after it, and the program ends without waiting
// for a page (none is loaded again, or one just loaded closes at once), the
// autosaved closing coming back at the next start; or the page is busy and
// answers nothing, and the window goes after ten seconds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as harness from '../window/harness.mjs';
import { App, KEY, draftOnDisk, makeTempDir, removeDir, somarelInvoke, waitFor } from './page-app.mjs';
import { askToClose, findWindow } from './x11.mjs';

/* killWebProcesses(pid): SIGKILL to the web processes of program pid. */
function killWebProcesses(pid) {
  const web = harness.childProcesses(pid).filter(p => p.comm === 'WebKitWebProces');
  assert.ok(web.length > 0, 'the program has a web process');
  for (const p of web) process.kill(p.pid, 'SIGKILL');
}

const closeSteps = app => app.h.records().filter(r => r.kind === 'close').map(r => r.step);
const localRow = app => somarelInvoke(app.dataFolder, 'listar_fechamentos', { loja: 'Lumeira' })
  .find(r => r.operador === 'Clara Nunes')?.id;

// [what, the two steps in order]
const CASES = [
  ['just before the close request', (app, window) => { killWebProcesses(app.pid); return askToClose(window); }],
  ['just after the close request', async (app, window) => { await askToClose(window); killWebProcesses(app.pid); }],
];

for (const [what, endAndClose] of CASES) {
  test(`the page's process ends ${what}: the program ends, the autosaved closing kept`, async () => {
    const dir = makeTempDir('page-close-end-');
    let app = await new App(dir).start();
    try {
      const window = await findWindow(app.pid);
      await app.type('#f-operador', 'Clara Nunes' + KEY.TAB);
      await app.type('#sys-troco', '150');
      await waitFor(() => localRow(app) !== undefined, 'the autosave in the local store');
      await waitFor(() => draftOnDisk(app)?.saldo_troco === 150, 'the autosave in the page\'s storage on disk');
      await endAndClose(app, window);
      assert.equal(await app.h.waitExit({ timeout: 30000 }), true, 'the program ends by itself');
      const steps = closeSteps(app);
      assert.ok(['page-ended', 'page-closed'].includes(steps.at(-1)),
        `the window went without waiting for a page (${steps.join(', ')})`);
      // The end was this test's own.
      await app.stop();
      app = await new App(dir).start();
      assert.deepEqual(await app.exec(`return [val('f-operador'), val('sys-troco')];`), ['Clara Nunes', '150,00']);
    } finally {
      await app.stop();
      removeDir(dir);
    }
  });
}

test('a page busy for a minute as the close comes: the window goes after its ten seconds', async () => {
  const app = await new App().start();
  try {
    // The driver answers a script only once the page is free again: the
    // loop tells its start by a message box.
    const busy = app.exec(`setTimeout(() => {
      window.nativeBridge.invoke('plugin:dialog|message', { message: 'ocupada' });
      const end = Date.now() + 60000; while (Date.now() < end) { /* busy */ } }, 0);`).catch(() => 'gone');
    await waitFor(() => app.h.messageBoxes().includes('ocupada'), 'the page busy');
    await askToClose(await findWindow(app.pid));
    assert.equal(await app.h.waitExit({ timeout: 40000 }), true, 'the program ends by itself');
    assert.deepEqual(closeSteps(app), ['unanswered']);
    assert.equal(await busy, 'gone');
  } finally {
    await app.stop();
  }
});
