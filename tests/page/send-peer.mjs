// The page in the real window pointed at the hosted-database peer
// (tests/hosted-peer on a real PostgreSQL), for the send and stored-closing
// tests.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { App, SOURCE_DIR, waitFor } from './page-app.mjs';
import { PUT_CLOSING, SAMPLE } from './closing-cases.mjs';

export { SAMPLE };

/* startPeer(): the peer as a child process; -> { base_url, anon_key,
** service_key, stop(), rows(table), next(shape), release(), reset(),
** requests(), forgetRequests() }. */
export async function startPeer() {
  const script = path.join(SOURCE_DIR, 'tests', 'hosted-peer', 'start.sh');
  const child = spawn(script, ['--exit-on-stdin-close'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    const rl = readline.createInterface({ input: child.stdout });
    rl.once('line', resolve);
    child.once('exit', code => reject(new Error('peer exited with ' + code)));
  });
  const info = JSON.parse(line);
  const control = async (method, route, body) => {
    const res = await fetch(info.base_url + '/__peer/' + route, {
      method, headers: { apikey: info.service_key, 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return text ? JSON.parse(text) : null;
  };
  return {
    ...info,
    installation: { base_url: info.base_url, anon_key: info.anon_key, service_key: info.service_key },
    rows: table => control('GET', 'rows/' + table),
    next: shape => control('POST', 'next', shape),
    release: () => control('POST', 'release'),
    reset: () => control('POST', 'reset'),
    requests: () => control('GET', 'requests'),
    forgetRequests: () => control('POST', 'reset-requests'),
    stop: () => new Promise(resolve => {
      if (child.exitCode !== null) return resolve();
      child.once('exit', resolve);
      child.kill('SIGTERM');
    }),
  };
}

/* HostedApp: App (page-app.mjs) on a program whose installation file names
** the peer; also gives the message boxes the program showed. */
export class HostedApp extends App {
  messageBoxes() { return this.h.messageBoxes(); }
  invoke(command, args) { return this.h.invoke(command, args); }
}

/* fillForm(app, closing): put a closing into the draft and the form as the
** operator would leave it, and recompute. */
export function fillForm(app, c = SAMPLE) {
  return app.exec(PUT_CLOSING + ' renderAllTables(); updateTotals();', c);
}

// Function body run in the page: the texts of a printable document
// (arguments[0]), for assertions.
export const READ_DOC = `
  const doc = arguments[0];
  const txt = el => (el ? el.textContent : null);
  return {
    title: doc.title,
    header: Array.from(doc.querySelectorAll('.header > *')).map(txt),
    titles: Array.from(doc.querySelectorAll('.section-title')).map(txt),
    rows: Array.from(doc.querySelectorAll('.row')).map(r => {
      const v = r.querySelector('.val');
      return [txt(r.children[0]), txt(v), v && v.className.replace('val', '').trim()];
    }),
    cards: Array.from(doc.querySelectorAll('.cart-table tr')).map(tr => Array.from(tr.cells).map(txt)),
    cardColours: Array.from(doc.querySelectorAll('.cart-table tr')).map(tr =>
      Array.from(tr.cells).map(c => doc.defaultView.getComputedStyle(c).color)),
    obs: txt(doc.querySelector('.obs')),
    idLine: txt(doc.querySelector('.id-line')),
    footer: txt(doc.querySelector('.footer')),
    footerWeight: doc.querySelector('.footer') && doc.defaultView.getComputedStyle(doc.querySelector('.footer')).fontWeight,
    background: doc.defaultView.getComputedStyle(doc.body).backgroundColor,
    injected: doc.querySelectorAll('script, b, i, img').length,
  };`;

/* readPreview(app): the open preview: its buttons in order and the texts of
** the frame's document. */
export function readPreview(app) {
  return app.exec(`const overlay = document.getElementById('print-preview-overlay');
    if (!overlay) return null;
    const frame = document.getElementById('print-iframe');
    const read = new Function(${JSON.stringify(READ_DOC)});
    return { overlays: document.querySelectorAll('#print-preview-overlay').length,
      z: overlay.style.zIndex, children: Array.from(overlay.children).map(c => c.tagName === 'IFRAME' ? 'frame' : c.textContent),
      doc: read(frame.contentDocument) };`);
}

/* readHtml(app, html): the texts of a document given as text. */
export function readHtml(app, html) {
  return app.exec(`const frame = document.createElement('iframe');
    document.body.appendChild(frame);
    frame.contentDocument.open(); frame.contentDocument.write(arguments[0]); frame.contentDocument.close();
    const out = new Function(${JSON.stringify(READ_DOC)})(frame.contentDocument);
    frame.remove();
    return out;`, html);
}
