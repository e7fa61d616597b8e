// The keyboard and the page's dialogs, for the tests of them in the
// program's window with real key presses (WebDriver's actions), against the
// hosted-database peer on a real PostgreSQL: the peer and the window of one
// test file, and the helpers that press keys, tell where the focus is, go
// round a dialog with Tab and open the history's report and editor.
import { before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { KEY, pressKeys } from './page-app.mjs';
import { startPeer, Peer, HostedApp, closingRow, waitFor } from './history-peer.mjs';

export const { TAB, ENTER } = KEY;
export const BACK = [KEY.SHIFT, KEY.TAB];
export const PASSWORD = 's3nha';

// The file's peer (its controls, and its REST calls) and window, set as
// its tests start.
export let peerInfo, peer, app;

/* keysSuite(): the peer, seeded, and the window with the administrator
** password set, started before the file's tests and stopped after them;
** each test starts with no dialog, an empty form, nothing focused and no
** request noted at the peer. */
export function keysSuite() {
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
}

// Where the focus is: {dialog, el} (see __where).
export const focusNow = async () => {
  const w = await app.exec('return __where(document.activeElement);');
  return { dialog: w.dialog, el: w.el };
};
export const isOpen = id => app.exec(`const o = document.getElementById(arguments[0]);
  return !!o && (!o.classList.contains('modal-overlay') || o.classList.contains('open'));`, id);
export const press = (...strokes) => pressKeys(app.s, strokes);
// Puts the focus on an element as a click would, then presses Enter.
export async function enterOn(css) {
  await app.exec(`document.querySelector(arguments[0]).focus();`, css);
  await press(ENTER);
}
// The closing writes (sends, or corrections with PATCH) that reached the
// hosted database since the last reset.
export const hostedWrites = async (method = 'POST') =>
  (await peer.requests()).filter(r => r.method === method && r.url.startsWith('/rest/v1/fechamentos_web')).length;

// The Tab stops in an overlay: the controls that Tab reaches (a date field
// has three: day, month and year) and its frames.
export const tabStops = id => app.exec(`let n = 0;
  for (const c of document.getElementById(arguments[0]).querySelectorAll('button, input, select, textarea, iframe')) {
    if (c.tabIndex < 0 || c.disabled || c.getClientRects().length === 0) continue;
    n += c.type === 'date' ? 3 : 1;
  }
  return n;`, id);

// Presses one stroke count times and answers where the focus was after
// each: the page notes it as each Tab key comes up (in the page, or in a
// frame of it), so a press whose focus left the page leaves no note.
export async function tabRound(stroke, count) {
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
export async function assertGoesRound(id) {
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
export async function openReport() {
  await enterOn('#btn-anterior');
  await waitFor(() => isOpen('modal-consulta'), 'the history', 20000);
  await app.click('#consulta-tbody tr:first-child td:first-child');
  await waitFor(() => isOpen('modal-relatorio'), 'the report', 20000);
}
// The stored closing's preview, once its frame shows the closing.
export async function storedClosingShown() {
  await waitFor(() => app.exec(`const f = document.getElementById('print-iframe');
    const d = f && f.contentDocument;
    return !!d && d.readyState === 'complete' && d.body.textContent.includes('Marina');`), 'the stored closing\'s preview');
}
// The editor on the first row, through the report and the password prompt.
export async function openEditorFromReport() {
  await openReport();
  await enterOn('#btn-edit-consulta');
  await waitFor(() => isOpen('pw-modal'), 'the prompt');
  await press(...PASSWORD, ENTER);
  await waitFor(() => isOpen('modal-edit'), 'the editor', 20000);
}

// Another party's write of the row the open editor corrects, each time with
// content of its own: the editor's save then asks first.
let otherWrites = 0;
export async function changedOnServer() {
  const key = await app.exec('return correctionKey(_editingRecord);');
  await peer.call('PATCH', '/rest/v1/fechamentos_web?id_fechamento=eq.' + encodeURIComponent(key),
    { dados: { escrito_por: 'outro caixa', vez: ++otherWrites } });
  await peer.forgetRequests();
}

