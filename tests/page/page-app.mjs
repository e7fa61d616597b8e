// Opens the page for a test and gives the helpers the tests share. The page
// runs in the program's own window through the shared window harness
// (tests/window/harness.mjs).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as harness from '../window/harness.mjs';

// WebDriver's codes of the keys the tests press.
export const KEY = { ENTER: '\uE007', TAB: '\uE004', BACKSPACE: '\uE003', END: '\uE010', SHIFT: '\uE008',
  ESCAPE: '\uE00C' };

/* pressKeys(session, strokes): real key presses in the window through
** WebDriver's actions (a harness session): each stroke is one key (a
** KEY code or a character) or a list of keys held together, pressed in
** that order and let go in the reverse ([KEY.SHIFT, KEY.TAB]). */
export async function pressKeys(session, strokes) {
  const actions = [];
  for (const stroke of strokes) {
    const keys = Array.isArray(stroke) ? stroke : [stroke];
    for (const k of keys) actions.push({ type: 'keyDown', value: k });
    for (const k of keys.slice().reverse()) actions.push({ type: 'keyUp', value: k });
  }
  await session.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions }] });
  await session.cmd('DELETE', '/actions');
}

/* pointerActions(session, steps): real mouse input in the window through
** WebDriver's actions, as one chain (so that a double click reaches the
** window as a user's does): each step is { to: elementId } (the pointer
** to the element's centre), { to: [x, y] } (to a point of the view),
** 'down' or 'up' (the left button), or { pause: ms }. */
export async function pointerActions(session, steps) {
  const actions = steps.map(step => {
    if (step === 'down') return { type: 'pointerDown', button: 0 };
    if (step === 'up') return { type: 'pointerUp', button: 0 };
    if ('pause' in step) return { type: 'pause', duration: step.pause };
    if (Array.isArray(step.to)) {
      return { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(step.to[0]), y: Math.round(step.to[1]) };
    }
    return { type: 'pointerMove', duration: 0, origin: { [harness.ELEMENT_KEY]: step.to }, x: 0, y: 0 };
  });
  await session.cmd('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });
  await session.cmd('DELETE', '/actions');
}

/* localDate(d): the date of d (now when not given) in this process's time
** zone, which the program's shares, as year-month-day text. */
export function localDate(d = new Date()) {
  return String(d.getFullYear()).padStart(4, '0') + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' +
    String(d.getDate()).padStart(2, '0');
}

/* fakeClock(localTime, timeZone): the program's environment for a clock
** that starts at localTime ("2026-06-11 23:30:00", the time of day in
** timeZone) and runs on from there: libfaketime (Debian's faketime
** package) preloaded into the program and the web processes it starts,
** and TZ. Monotonic time is left alone: the program's and WebKit's timers
** run on it. Throws when libfaketime is not installed. */
export function fakeClock(localTime, timeZone) {
  const lib = fs.readdirSync('/usr/lib', { withFileTypes: true })
    .filter(d => d.isDirectory())
    .map(d => path.join('/usr/lib', d.name, 'faketime', 'libfaketimeMT.so.1'))
    .find(f => fs.existsSync(f));
  if (!lib) throw new Error('libfaketime is missing (package faketime): run scripts/install-deps.sh');
  const env = { LD_PRELOAD: lib, FAKETIME: '@' + localTime, FAKETIME_DONT_FAKE_MONOTONIC: '1' };
  if (timeZone) env.TZ = timeZone;
  return env;
}

// When this test process began: a page takes today's date when it starts,
// and a run may pass midnight between that and what a test compares.
const RUN_START = new Date();

/* daysOfRun(): the local dates from this process's start to now, one or
** two: the dates a page started in this run may have taken as today. */
export function daysOfRun() {
  return [...new Set([localDate(RUN_START), localDate()])];
}

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const SOURCE_DIR = path.resolve(HERE, '..', '..');

/* makeTempDir(prefix): a fresh temporary folder; the caller removes it. */
export function makeTempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

/* somarelInvoke(dataFolder, command, args): one command through the real
** router on a data folder; -> the parsed answer (throws on an error). */
export function somarelInvoke(dataFolder, command, args) {
  const program = path.join(harness.buildDir(), 'somarel-invoke');
  const out = execFileSync(program, ['--data-dir', dataFolder, command, JSON.stringify(args)],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return JSON.parse(out);
}

/* localClosing(dataFolder, operador): the local store's closing of the
** operator at the shop Lumeira (buscar_fechamento_por_id), or null. */
export function localClosing(dataFolder, operador) {
  const row = somarelInvoke(dataFolder, 'listar_fechamentos', { loja: 'Lumeira' }).find(r => r.operador === operador);
  return row ? somarelInvoke(dataFolder, 'buscar_fechamento_por_id', { id: row.id }) : null;
}

/* draftOnDisk(app): the draft as the page's storage holds it on disk, or null. */
export function draftOnDisk(app) {
  const file = path.join(harness.appFolder(app.dataHome), 'webview', 'localstorage', 'somarel_localhost_0.localstorage');
  if (!fs.existsSync(file)) return null;
  try {
    const hex = execFileSync('sqlite3', ['-readonly', file, `SELECT hex(value) FROM ItemTable WHERE key = 'sm_v7';`],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
    return hex ? JSON.parse(Buffer.from(hex, 'hex').toString('utf16le')) : null;
  } catch {
    return null;  // the file not yet written whole
  }
}

/* saveScreenshot(app, name): the page's picture into the test output folder. */
export async function saveScreenshot(app, name) {
  const file = path.join(harness.outputDir(), name);
  fs.writeFileSync(file, await app.screenshot());
  return file;
}

export const removeDir = harness.removeDataHome;

export const sleep = ms => new Promise(r => setTimeout(r, ms));

/* waitFor(fn, what, limitMs): polls fn until it answers a truthy value. */
export async function waitFor(fn, what, limitMs = 10000) {
  const end = Date.now() + limitMs;
  let last;
  while (Date.now() < end) {
    last = await fn();
    if (last) return last;
    await sleep(50);
  }
  throw new Error('timed out waiting for ' + what + ' (last: ' + JSON.stringify(last) + ')');
}

/* endWithin(ended, limitMs): what the promise ended gives (a program's end,
** { code, signal }), or 'still running' after limitMs; the timer is cleared
** either way, so that it holds no test process open once it has its answer. */
export async function endWithin(ended, limitMs) {
  let timer;
  const late = new Promise(resolve => { timer = setTimeout(() => resolve('still running'), limitMs); });
  try {
    return await Promise.race([ended, late]);
  } finally {
    clearTimeout(timer);
  }
}

/* WindowSession: the harness's session of the real program, with the
** command names the page tests use. */
class WindowSession {
  constructor(session) { this.h = session; }
  exec(script, ...args) { return this.h.execute(script, args); }
  execAsync(script, ...args) { return this.h.executeAsync(script, args); }
  async find(css) { return this.h.findElement(css); }
  click(el) { return this.h.click(el); }
  sendKeys(el, text) { return this.h.sendKeys(el, text); }
  typeActive(text) { return pressKeys(this.h, Array.from(text)); }
  screenshot() { return this.h.picture(); }
  quit() { return this.h.close({ keepHome: true }); }
}

/* App: one run of the page on a data home (a temporary HOME for the
** program); restart() closes the window as the user does, waits for the
** program's end and starts it again on the same home. */
export class App {
  // installation: the installation file's settings, or none; env: more of
  // the program's environment; driverUrl: a driver of its own, for a second
  // window at once (harness.openApp).
  constructor(dataHome, installation = undefined, env = {}, driverUrl = undefined) {
    this.dataHome = dataHome;
    this.installation = installation;
    this.env = env;
    this.driverUrl = driverUrl;
    this.h = null;  // the harness's session
    this.s = null;
  }

  // The program's data folder ("fechamento.db" and "config.json").
  get dataFolder() { return harness.dataFolder(this.dataHome); }
  // The program's process id.
  get pid() { return this.h ? this.h.pid : null; }

  async start() {
    this.h = await harness.openApp({ dataHome: this.dataHome, installation: this.installation, env: this.env,
      driverUrl: this.driverUrl });
    this.s = new WindowSession(this.h);
    await this.started();
    return this;
  }

  // Waits until the page shown has started (its draft restored or begun).
  started() {
    return waitFor(() => this.s.exec('return document.readyState === "complete" && typeof estado === "object";'),
      'the page to start');
  }

  // A new session on the same program after the page's web process ended
  // (the driver drops its session then); waits for the page to start.
  async reconnect() {
    await this.h.reconnect();
    await this.started();
  }

  async stop() {
    if (this.s) { await this.s.quit().catch(() => {}); this.s = null; }
  }

  async restart() {
    const session = this.h;
    this.s = null;
    this.h = null;
    await harness.closeAsUser(session);
    return this.start();
  }

  // Page helpers.
  exec(script, ...args) { return this.s.exec(script, ...args); }
  execAsync(script, ...args) { return this.s.execAsync(script, ...args); }
  $(css) { return this.s.find(css); }
  // Scrolls the element to the middle of the view and waits until it stands
  // still there (the same place in three frames running, at most 2 s): a
  // click aimed while the view still moves would land on another element.
  // The bound holds also when the engine draws no frame meanwhile (a busy
  // machine may starve it for longer than the driver waits for a script).
  async reveal(css) {
    await harness.retrying(() => this.execAsync(`const done = arguments[arguments.length - 1];
      const el = document.querySelector(arguments[0]);
      if (!el) return done();
      el.scrollIntoView({ block: 'center', inline: 'nearest' });
      let last = '', still = 0, over = false;
      const finish = () => { if (!over) { over = true; done(); } };
      setTimeout(finish, 2000);
      const look = () => {
        if (over) return;
        const r = el.getBoundingClientRect();
        const now = [r.x, r.y, r.width, r.height, window.scrollX, window.scrollY].join();
        still = now === last ? still + 1 : 0;
        last = now;
        if (still >= 2) finish(); else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);`, css));
    return this.s.find(css);
  }
  async click(css) { await this.s.click(await this.reveal(css)); }
  // Clicks the element and types text into it (keys, as a user would).
  async type(css, text) {
    const el = await this.reveal(css);
    await this.s.click(el);
    await this.s.sendKeys(el, text);
  }
  // Types into whatever has the focus.
  typeActive(text) { return this.s.typeActive(text); }
  // Data attributes and value of the focused element.
  focused() {
    return this.exec('const a = document.activeElement; return a ? {id: a.id, tbl: a.dataset.tbl || null,' +
      ' row: a.dataset.row == null ? null : Number(a.dataset.row), col: a.dataset.col || null, value: a.value,' +
      ' selStart: a.selectionStart, selEnd: a.selectionEnd} : null;');
  }
  text(id) { return this.exec('return document.getElementById(arguments[0]).textContent;', id); }
  value(id) { return this.exec('return document.getElementById(arguments[0]).value;', id); }
  cell(tbl, row, col) {
    return `#${tbl} tbody tr:nth-child(${row + 1}) input[data-col="${col}"]`;
  }
  screenshot() { return this.s.screenshot(); }
}
