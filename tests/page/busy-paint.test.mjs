// A native command holds the window while it runs, so the page must let the
// window paint its busy state before the call: otherwise the operator sees
// the old screen frozen for as long as the hosted database takes. Each case
// stalls the hosted answer and reads what the window shows on the screen
// meanwhile (X11, outside the held program), against the busy state painted
// on purpose beforehand; the peer holds the answer until then.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import * as harness from '../window/harness.mjs';
import { makeTempDir, removeDir, waitFor } from './page-app.mjs';
import { HostedApp, fillForm, startPeer } from './send-peer.mjs';
import { findWindow, screenPixels } from './x11.mjs';

let app, dir, peer, window;
before(async () => {
  peer = await startPeer();
  dir = makeTempDir('page-busy-');
  app = await new HostedApp(dir, peer.installation).start();
  window = await findWindow(app.pid);
});
after(async () => { await app?.stop(); removeDir(dir); await peer?.stop(); });

// Two frames of the page drawn: what was set before is on the screen.
const nextFrames = () => app.execAsync(`const done = arguments[arguments.length - 1];
  requestAnimationFrame(() => requestAnimationFrame(() => done()));`);

// The rectangle as the screen shows it once it has changed from `from` (more
// than a few pixels) and holds still over two captures: the new state painted.
// The first paint of the confirmation dialog may take seconds on a loaded
// machine; the bound is generous.
async function paintedOver(rect, from) {
  let last = null;
  let seen = 'nothing captured';
  try {
    return await waitFor(() => {
      const now = screenPixels(window, rect);
      seen = `${differing(now, from)} pixels off the state before, ${last ? differing(now, last) : 'no'} off the capture before`;
      const done = differing(now, from) > 20 && last && differing(now, last) === 0;
      last = now;
      return done ? now : null;
    }, 'the window to show the new state', 30000);
  } catch (e) {
    // The whole screen as it stood, for whoever reads the failure.
    execFileSync('import', ['-window', 'root', path.join(harness.outputDir(), 'busy-paint-not-painted.png')]);
    throw new Error(`${e.message}: last, ${seen}`);
  }
}

// The rectangle as the screen shows it once two captures running agree.
async function stillShown(rect) {
  let last = screenPixels(window, rect);
  return waitFor(() => {
    const now = screenPixels(window, rect);
    const same = differing(now, last) === 0;
    last = now;
    return same ? now : null;
  }, 'the screen to hold still', 10000);
}

// The element's rectangle on the screen, brought into view first and once
// the view stands still there.
const rectOf = async id => {
  await app.reveal('#' + id);
  return app.exec(`const r = document.getElementById(arguments[0]).getBoundingClientRect();
    return { x: Math.ceil(r.left), y: Math.ceil(r.top), width: Math.floor(r.width) - 1, height: Math.floor(r.height) - 1 };`,
  id);
};

// How many pixels of two captures of one rectangle differ clearly (text
// rendering may differ by a shade between two paints of one state).
function differing(a, b) {
  let n = 0;
  for (let i = 0; i + 2 < a.length; i += 3) {
    if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2])) > 48) n++;
  }
  return n;
}

// Held at the peer until the captures are taken, then answered.
const HELD = { hold: true, status: 500, body: '{"message":"lento"}', content_type: 'application/json' };
const RECORD = { id: 1, id_fechamento: 'lumeira_2026-06-11_op', loja: 'lumeira', data: '2026-06-11', operador: 'Op',
  turno: 'manha', dados: {} };

// [what, busy element, its busy text, what shows before, the click]
const CASES = [
  ['the send', 'btn-enviar', '⏳ Enviando...',
    async () => { await fillForm(app); }, `openConfirmModal();`, `document.getElementById('confirm-send').click();`],
  ['the history fetch', 'btn-anterior', '⏳ Buscando...', async () => {}, ``,
    `document.getElementById('btn-anterior').click();`],
  ['the correction save', 'edit-save-btn', '⏳ Salvando...',
    async () => {
      await app.exec(`openEditModal(arguments[0]);`, RECORD);
      // It recalculates 50 ms after it shows.
      await waitFor(async () => (await app.exec(`return document.getElementById('edit-diferenca-box').style.background;`))
        !== '', 'the editor\'s recalculation');
    }, ``, `document.getElementById('edit-save-btn').click();`],
];

describe('the busy state is painted before the window is held', () => {
  for (const [what, id, busyText, setUp, beforeClick, click] of CASES) {
    test(what, async () => {
      await setUp();
      const rect = await rectOf(id);
      await nextFrames();
      const before = screenPixels(window, rect);
      // The busy state as it looks on the screen.
      const idle = await app.exec(`const e = document.getElementById(arguments[0]); const t = e.textContent;
        e.disabled = true; e.textContent = arguments[1]; return t;`, id, busyText);
      const busy = await paintedOver(rect, before);
      await app.exec(`const e = document.getElementById(arguments[0]); e.disabled = false; e.textContent = arguments[1];
        ${beforeClick}`, id, idle);
      const idleShown = await paintedOver(rect, busy);

      const boxes = app.messageBoxes().length;
      await peer.forgetRequests();
      await peer.next(HELD);
      await app.exec(click);
      // The held request at the peer: the program is inside the call, and
      // the screen shows what the window sent it before, once the X server
      // has drawn it (the same over two captures).
      await waitFor(async () => (await peer.requests()).length > 0, 'the request at the peer', 10000);
      const held = await stillShown(rect);
      assert.deepEqual(await peer.release(), { released: 1 }, 'captured while the call still waited for its answer');
      await waitFor(() => app.messageBoxes().length > boxes, 'the alert after the call', 20000);
      const [fromBusy, fromIdle] = [differing(held, busy), differing(held, idleShown)];
      assert.ok(fromBusy * 4 < fromIdle, `the window showed the busy state while it was held (${fromBusy} pixels ` +
        `off the busy state, ${fromIdle} off the idle one)`);
      await app.exec(`closeEditModal();`);
    });
  }
});
