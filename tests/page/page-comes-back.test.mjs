// The page comes back when its web process ends: the shell logs the end and
// loads the page again, whose start restores the autosaved draft, and the
// bridge answers the new document; a page that keeps ending at once is
// loaded again at most twice, then the window shows a notice in its place.
// The web process killed is the program's own child, found by its parent and
// its name (other programs' run beside it). The driver drops its session
// when the page's process ends, so what follows an end goes through a new
// session on the same program.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import * as harness from '../window/harness.mjs';
import { App, KEY, draftOnDisk, endWithin, localClosing, makeTempDir, removeDir, waitFor } from './page-app.mjs';
import { askToClose, findWindow, screenPixels } from './x11.mjs';

const TITLE = 'A página do Somarel parou de funcionar';
const TEXT = 'A página desta janela parou várias vezes seguidas e não será aberta de novo.\n' +
  'Feche o programa e abra-o outra vez. O que já foi salvo automaticamente volta ao abrir.';
const RELOADED = /^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z WARN  somarel::shell\] Processo web da página terminou \(crashed\); a página é carregada de novo$/;
const GAVE_UP = /^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ERROR somarel::shell\] Processo web da página terminou \(crashed\) 3 vezes seguidas; a página não é carregada de novo$/;

/* webProcesses(pid): the ids of the WebKit web processes whose parent is
** process pid. */
function webProcesses(pid) {
  return harness.childProcesses(pid).filter(p => p.comm === 'WebKitWebProces').map(p => p.pid);
}

/* killWebProcess(pid): SIGKILL to the web processes of program pid; -> their ids. */
function killWebProcess(program) {
  const pids = webProcesses(program);
  assert.ok(pids.length > 0, 'the program has a web process');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
  return pids;
}

/* newWebProcess(pid, killed, limitMs): waits until program pid has a web
** process that is none of killed; -> the milliseconds it took, or null when
** none came within limitMs. */
async function newWebProcess(program, killed, limitMs) {
  const start = Date.now();
  try {
    await waitFor(() => webProcesses(program).some(pid => !killed.includes(pid)), 'a new web process', limitMs);
    return Date.now() - start;
  } catch {
    return null;
  }
}

/* laidOutText(pid): whether process pid has a font file mapped, as a web
** process has once it has laid out the page's text. */
function laidOutText(pid) {
  try {
    return /\.(ttf|otf|pfb|pcf)(\.gz)?$/m.test(fs.readFileSync(`/proc/${pid}/maps`, 'utf8'));
  } catch {
    return false;
  }
}

const shellLines = (stderr, pattern) => stderr.split('\n').filter(line => pattern.test(line));

/* localTroco(app, operador): the opening float of the operator's row in the
** local store (undefined when there is none). */
const localTroco = (app, operador) => localClosing(app.dataFolder, operador)?.saldo_troco;

/* typeClosing(app): a closing typed as the operator does; waits until its
** autosave has reached the local store and the page's storage on disk. */
async function typeClosing(app) {
  await app.type('#f-operador', 'Clara Nunes' + KEY.TAB);
  await app.exec(`const f = document.getElementById('f-turno'); f.value = 'tarde'; f.dispatchEvent(new Event('change'));`);
  await app.type(app.cell('tbl-cartao-credito', 0, 'valor'), '123,45');
  await app.type('#sys-troco', '150');
  await waitFor(() => localTroco(app, 'Clara Nunes') === 150, 'the autosave in the local store');
  await waitFor(() => {
    const d = draftOnDisk(app);
    return d && d.operador === 'Clara Nunes' && d.saldo_troco === 150 && d.cartoes.credito[0].valor === 123.45;
  }, 'the autosave in the page storage on disk');
}

/* theClosing(app): what the form shows of the typed closing. */
const theClosing = app => app.exec(`return ['f-operador', 'f-turno', 'sys-troco', 'sys-credito']
  .map(id => document.getElementById(id).value).concat(document.querySelector(arguments[0]).value);`,
app.cell('tbl-cartao-credito', 0, 'valor'));
const TYPED = ['Clara Nunes', 'tarde', '150,00', '123,45', '123,45'];

/* windowPixels(pid): what the window of program pid shows on the screen
** (RGB). */
async function windowPixels(program) {
  return screenPixels(await findWindow(program), { x: 0, y: 0, width: 1100, height: 780 });
}

/* shown(pixels): what the window shows: "nothing" (one colour, no text; a
** view without its process), "notice" (one background over nearly all of
** it, and dark text) or "page". */
function shown(pixels) {
  const count = new Map();
  let dark = 0;
  for (let i = 0; i < pixels.length; i += 3) {
    const colour = (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
    count.set(colour, (count.get(colour) || 0) + 1);
    if (pixels[i] + pixels[i + 1] + pixels[i + 2] < 300) dark++;
  }
  if (dark === 0) return 'nothing';
  return Math.max(...count.values()) / (pixels.length / 3) > 0.95 ? 'notice' : 'page';
}

describe('the web process killed while the form holds an autosaved closing', () => {
  let app, dir;
  before(async () => { dir = makeTempDir('page-back-'); app = await new App(dir).start(); });
  after(async () => { await app?.stop(); removeDir(dir); });

  test('the page is back with the closing, the bridge answers, the end is logged', async () => {
    await typeClosing(app);
    const uuid = await app.exec(`window.__old = true; return estado.uuid;`);
    const killed = killWebProcess(app.pid);
    await waitFor(() => shellLines(app.h.stderr(), RELOADED).length === 1, 'the log line of the end');
    assert.ok(await newWebProcess(app.pid, killed, 20000) !== null, 'a new web process');
    await app.reconnect();

    assert.equal(await app.exec(`return window.__old;`), null, 'a new document');
    assert.deepEqual(await theClosing(app), TYPED);
    assert.equal(await app.exec(`return estado.uuid;`), uuid, 'the same draft');
    await app.exec(`window.__kept = true;`);

    // The program's commands, the dialog plug-in (its script is in the new
    // document, its call granted) and the autosave all go through the bridge.
    assert.deepEqual(await app.h.invoke('pendentes_sync', {}), { ok: true, value: 1 });
    await app.exec(`alert('A página voltou');`);
    await waitFor(() => app.h.messageBoxes().includes('A página voltou'), 'the message box');
    await app.exec(`const i = document.getElementById('sys-troco'); i.scrollIntoView({ block: 'center' }); i.focus(); i.select();`);
    await app.typeActive('175');
    await waitFor(() => localTroco(app, 'Clara Nunes') === 175, 'the autosave after the end');
    await waitFor(() => draftOnDisk(app)?.saldo_troco === 175, 'the stored draft after the end');

    assert.equal(await app.exec(`return window.__kept;`), true, 'the page was loaded again only once');
    assert.equal(shellLines(app.h.stderr(), RELOADED).length, 1);
    assert.deepEqual(shellLines(app.h.stderr(), GAVE_UP), []);
    assert.deepEqual(app.h.records().filter(r => r.kind === 'page-stopped'), []);
  });
});

describe('three ends in a row, each after the page came back', () => {
  let app, dir;
  before(async () => { dir = makeTempDir('page-back3-'); app = await new App(dir).start(); });
  after(async () => { await app?.stop(); removeDir(dir); });

  test('loaded again twice, then the notice; no further load; the draft after a restart', async () => {
    await typeClosing(app);
    // The pixel check tells the page from the notice.
    await waitFor(async () => shown(await windowPixels(app.pid)) === 'page', 'the page on the screen', 20000);

    const took = [];
    for (const round of [1, 2]) {
      const killed = killWebProcess(app.pid);
      const ms = await newWebProcess(app.pid, killed, 20000);
      assert.ok(ms !== null, `a new web process after end ${round}`);
      took.push(ms);
      await waitFor(() => shellLines(app.h.stderr(), RELOADED).length === round, `the log line of end ${round}`);
      await app.reconnect();
      assert.deepEqual(await theClosing(app), TYPED, `the closing after end ${round}`);
    }

    const killed = killWebProcess(app.pid);
    await waitFor(() => shellLines(app.h.stderr(), GAVE_UP).length === 1, 'the log line of the last end');
    await waitFor(() => app.h.records().some(r => r.kind === 'page-stopped'), 'the notice');
    assert.deepEqual(app.h.records().filter(r => r.kind === 'page-stopped'),
      [{ kind: 'page-stopped', title: TITLE, text: TEXT, shown: true }]);
    await waitFor(async () => shown(await windowPixels(app.pid)) === 'notice', 'the notice on the screen', 20000);

    // The same wait saw each load again above, in took[i] ms.
    const watch = Math.max(3000, 4 * Math.max(...took));
    assert.equal(await newWebProcess(app.pid, killed, watch), null, 'no web process after the notice');
    assert.equal(shellLines(app.h.stderr(), RELOADED).length, 2, 'loaded again twice');
    assert.equal(shown(await windowPixels(app.pid)), 'notice', 'the notice stays');

    // What was autosaved comes back when the program is opened again.
    await app.restart();
    assert.deepEqual(await theClosing(app), TYPED);
  });
});

describe('a normal run, without the driver', () => {
  test('the page back on the screen twice, then the notice; the window still closes', async () => {
    const home = makeTempDir('page-back-plain-');
    const run = harness.startProgram(home);
    try {
      const screen = async () => shown(await windowPixels(run.pid));
      // The program's start, which on a busy machine takes as long as one
      // under the driver may (harness.openApp): its web process laying out
      // the page's text; then the page drawn.
      await waitFor(() => webProcesses(run.pid).some(laidOutText), 'the web process laying out the page', 60000);
      await waitFor(async () => (await screen()) === 'page', 'the page on the screen', 20000);
      const took = [];
      for (const round of [1, 2]) {
        // The window shows the old picture until the new process draws, and
        // the view without a page for a moment only, too short to be looked
        // for on a busy machine: the end the program noticed, and the new
        // process laying out the page's text, are what is waited for. (A
        // process ended while it still starts may be told to no one.)
        const killed = killWebProcess(run.pid);
        await waitFor(() => shellLines(run.stderr(), RELOADED).length === round, `the log line of end ${round}`);
        const ms = await newWebProcess(run.pid, killed, 20000);
        assert.ok(ms !== null, `a new web process after end ${round}`);
        took.push(ms);
        await waitFor(() => webProcesses(run.pid).some(pid => !killed.includes(pid) && laidOutText(pid)),
          `the new web process laying out the page after end ${round}`, 20000);
        await waitFor(async () => (await screen()) === 'page', `the page back after end ${round}`, 20000);
      }
      const killed = killWebProcess(run.pid);
      await waitFor(() => shellLines(run.stderr(), GAVE_UP).length === 1, 'the log line of the last end');
      await waitFor(async () => (await screen()) === 'notice', 'the notice on the screen', 20000);
      // The same wait saw each load again above, in took[i] ms.
      assert.equal(await newWebProcess(run.pid, killed, Math.max(3000, 4 * Math.max(...took))), null,
        'no web process after the notice');
      assert.equal(shellLines(run.stderr(), RELOADED).length, 2);

      await askToClose(await findWindow(run.pid));
      assert.deepEqual(await endWithin(run.ended, 15000), { code: 0, signal: null }, run.stderr());
    } finally {
      if (run.child.exitCode === null) run.child.kill('SIGKILL');
      removeDir(home);
    }
  });
});
