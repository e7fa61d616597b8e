// What the history, gate and editor tests share: the hosted-database peer
// (tests/hosted-peer, a real PostgreSQL behind it) and the program's window
// pointed at it through its installation file.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import * as harness from '../window/harness.mjs';
import { SOURCE_DIR, makeTempDir, removeDir, waitFor } from './page-app.mjs';

export { waitFor };

/* startPeer(): the peer on a free port of 127.0.0.1; -> { base_url,
** anon_key, service_key, stop() }. It also stops when this process ends
** (its standard input closes). */
export async function startPeer() {
  const child = spawn(path.join(SOURCE_DIR, 'tests', 'hosted-peer', 'start.sh'), ['--exit-on-stdin-close'],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  const info = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('peer did not start')), 60000);
    child.once('exit', code => { clearTimeout(timer); reject(new Error('peer exited: ' + code)); });
    lines.once('line', line => { clearTimeout(timer); resolve(JSON.parse(line)); });
  });
  const stop = () => new Promise(resolve => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
  });
  return { ...info, stop };
}

/* Peer: REST calls of a test on the peer, with the service key. */
export class Peer {
  constructor(info) { this.info = info; }

  async call(method, route, body, headers = {}) {
    const res = await fetch(this.info.base_url + route, {
      method,
      headers: {
        apikey: this.info.service_key, Authorization: 'Bearer ' + this.info.service_key,
        'Content-Type': 'application/json', ...headers,
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    if (!res.ok) throw new Error(`${method} ${route}: ${res.status} ${text}`);
    return text ? JSON.parse(text) : null;
  }

  // Empties both tables and forgets the recorded requests.
  reset() { return this.call('POST', '/__peer/reset'); }
  forgetRequests() { return this.call('POST', '/__peer/reset-requests'); }
  requests() { return this.call('GET', '/__peer/requests'); }
  // Shapes the next answer(s) of the peer: {status, body, times, ...}.
  next(shape) { return this.call('POST', '/__peer/next', shape); }

  // Inserts closing rows into fechamentos_web; -> the stored rows.
  async seed(rows) {
    const out = [];
    for (const row of rows) {
      const [stored] = await this.call('POST', '/rest/v1/fechamentos_web', row, { Prefer: 'return=representation' });
      out.push(stored);
    }
    await this.forgetRequests();
    return out;
  }

  // The client's GET requests to fechamentos_web, as their query texts.
  async lookups() {
    return (await this.requests())
      .filter(r => r.method === 'GET' && r.url.startsWith('/rest/v1/fechamentos_web'))
      .map(r => decodeURIComponent(r.url.slice(r.url.indexOf('?') + 1)));
  }
}

/* HostedApp: the program's window on its own data home, its installation
** pointing at the peer. */
export class HostedApp {
  // env: more of the program's environment (harness.openApp).
  constructor(peerInfo, env = {}) {
    this.installation = { base_url: peerInfo.base_url, anon_key: peerInfo.anon_key, service_key: peerInfo.service_key };
    this.dataHome = makeTempDir('page-history-');
    this.env = env;
    this.s = null;
  }

  async start() {
    this.s = await harness.openApp({ dataHome: this.dataHome, installation: this.installation, env: this.env });
    await waitFor(() => this.exec('return document.readyState === "complete" && typeof estado === "object";'),
      'the page to start');
    return this;
  }

  async stop() {
    if (this.s) { await this.s.close({ keepHome: true }).catch(() => {}); this.s = null; }
    removeDir(this.dataHome);
  }

  exec(script, ...args) { return this.s.execute(script, args); }
  execAsync(script, ...args) { return this.s.executeAsync(script, args); }
  invoke(command, args) { return this.s.invoke(command, args); }
  messageBoxes() { return this.s.messageBoxes(); }
  async click(css) {
    await this.exec(`const el = document.querySelector(arguments[0]);
      if (el) el.scrollIntoView({ block: 'center', inline: 'nearest' });`, css);
    await this.s.click(await this.s.findElement(css));
  }
  async type(css, text) {
    const el = await this.s.findElement(css);
    await this.s.sendKeys(el, text);
  }
  exists(css) { return this.exec('return !!document.querySelector(arguments[0]);', css); }
  text(css) { return this.exec('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', css); }
  value(css) { return this.exec('const e = document.querySelector(arguments[0]); return e ? e.value : null;', css); }
  // A picture of the view into the test output folder.
  // Waits for two painted frames first, so that the picture shows the
  // dialogs just built.
  async screenshot(name) {
    await this.execAsync(`const done = arguments[arguments.length - 1];
      requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
    return this.s.screenshot(name);
  }

  // Waits for the message box count to reach n; -> the texts.
  async messagesUntil(n) {
    return waitFor(() => { const m = this.messageBoxes(); return m.length >= n ? m : null; }, n + ' message boxes');
  }

  // The history dialog's body rows as cell texts.
  historyRows() {
    return this.exec(`return Array.from(document.querySelectorAll('#consulta-tbody tr'))
      .map(tr => Array.from(tr.cells).map(td => td.textContent));`);
  }

  // Opens the history dialog and waits for it.
  async openHistory() {
    await this.click('#btn-anterior');
    await waitFor(() => this.exists('#modal-consulta'), 'the history dialog');
  }

  // Sets the administrator password as the settings would store it.
  setAdminPassword(password, dailyCode = false) {
    return this.execAsync(`const done = arguments[arguments.length - 1];
      makePasswordRecord(arguments[0]).then(rec => {
        config.admin_password = rec; config.daily_code_enabled = arguments[1]; done(true);
      }, e => done('error: ' + e));`, password, dailyCode);
  }

  // Types an entry into the open prompt and presses OK.
  async enterPassword(entry) {
    await waitFor(() => this.exists('#pw-input'), 'the password prompt');
    if (entry !== '') await this.type('#pw-input', entry);
    await this.click('#pw-ok-btn');
  }
}

/* closingRow(overrides): one closing row of fechamentos_web for seeding. */
export function closingRow(overrides) {
  const r = {
    loja: 'lumeira', data: '2026-06-11', operador: 'Marina', turno: 'manha',
    saldo_troco: 100, saldo_credito: 0, saldo_debito: 0, saldo_alimentacao: 0, saldo_vales: 0,
    saldo_areceber: 0, total_pixcnpj: 0, total_cartao_pix: 0, saldo_esperado: 100,
    total_cancelamentos: 0, fechamento_dinheiro: 0, fechamento_cartoes: 0, fechamento_areceber: 0,
    observacoes: '', dados: {},
    ...overrides,
  };
  if (!r.id_fechamento) r.id_fechamento = (r.loja + '_' + r.data + '_' + r.operador + '_' + r.turno).toLowerCase().replace(/ /g, '_');
  return r;
}
