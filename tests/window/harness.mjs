// The window test harness: drives the real program (build/somarel) in a real
// window under Xvfb through WebKitWebDriver, with plain WebDriver HTTP calls.
// Shared by the shell's tests (tests/window) and the page's (tests/page).
//
// API (stable):
//
//   import * as h from '../window/harness.mjs';
//
//   h.PAGE_URL                      'somarel://localhost/index.html'
//   h.buildDir()                    the build folder (env SOMAREL_BUILD_DIR,
//                                   else <repo>/build)
//   h.outputDir()                   where screenshots go (env
//                                   SOMAREL_TEST_OUTPUT, else
//                                   <build>/test-output); created on demand
//   h.pageFile()                    the page as the build assembled it
//                                   (<build>/page/index.html)
//   h.pageCopy(dir)                 the assembled page and page/logo.png
//                                   copied into dir, for a browser that opens
//                                   the page from a file; -> the page's path
//   await h.startXvfb()             -> { display, stop() }  (own free display)
//   await h.startDriver({display})  -> { url, stop() }      (free port)
//   await h.environment()           -> { driverUrl }: the driver started by
//                                   run.sh (env SOMAREL_DRIVER_URL), or else
//                                   an Xvfb and a driver of its own, stopped
//                                   when the process exits
//   h.makeDataHome()                a fresh temporary HOME (XDG folders
//                                   inside); removed by removeDataHome(dir)
//   await h.openApp({ dataHome, installation, navigate })
//       starts the program on its own HOME/XDG_DATA_HOME (a fresh one when
//       dataHome is not given) and, unless navigate is false, opens the page
//       and waits for its load. `installation` (an object) is written as
//       installation.json beside a private copy of the program. `env`
//       (an object) adds to or overrides the program's environment (LANG is
//       C.UTF-8 otherwise). `driverUrl` names another driver than the
//       environment's (a second program window at once needs a driver of
//       its own: startDriver). -> Session (benchmarks may also pass program,
//       browserName and url)
//   h.startProgram(dataHome)        the program alone, as a normal run
//                                   (no driver, no --automation), on that
//                                   HOME -> { child, pid, stderr(), ended }
//                                   (ended: a promise of { code, signal })
//   await h.closeAsUser(session)    asks the window to close as a window
//                                   manager does (WM_DELETE_WINDOW), waits
//                                   for the program to end (throws when it
//                                   does not), then ends the session; the
//                                   data home is kept
//   await h.restartApp(session)     closeAsUser, then starts the program
//                                   again on the same data home (and
//                                   installation and env) -> Session
//
//   Session:
//     .dataHome, .pid
//     await .execute(script, args)        WebDriver "execute/sync": the
//                                         script is a function body; args
//                                         are arguments[0..]
//     await .executeAsync(script, args)   "execute/async": the last argument
//                                         is the callback
//     await .invoke(command, args)        window.nativeBridge.invoke, ->
//                                         { ok: true, value } or
//                                         { ok: false, error }
//     await .findElement(css)             -> element id (throws if absent)
//     await .findElements(css)            -> [element id]
//     await .click(el), .clear(el), .sendKeys(el, text), .text(el),
//           .property(el, name), .attribute(el, name)
//     await .navigate(url), .url(), .title()   (title = the document's)
//     await .windowRect(), .setWindowRect({x, y, width, height})
//     await .screenshot(path)             PNG of the window as the screen
//                                         shows it; path relative to
//                                         outputDir() unless absolute
//     await .picture()                    the same PNG, as bytes
//     .records()                          everything the program recorded in
//                                         automation mode (message boxes,
//                                         file choosers, external addresses,
//                                         refused navigations):
//                                         [{ kind, ... }]
//     .messageBoxes()                     the texts of the message boxes
//                                         shown, in order
//     await .waitFor(fn, { timeout })     polls fn() until truthy
//     await .tryToLeave(script, { navigates })
//                                         runs script (which may send the
//                                         page elsewhere) and waits until the
//                                         shell has decided on any navigation
//                                         it started; -> { left, stayed }:
//                                         whether the page was let go
//                                         (beforeunload), whether the same
//                                         document is still shown (and
//                                         mark, the document's mark). With
//                                         navigates, the script starts one
//                                         and the decision is waited for
//                                         (the refusal the shell records, or
//                                         the page let go); else the shell
//                                         has twenty bridge answers' time
//     .refusedNavigations()               the addresses of the navigations
//                                         the shell refused, in order
//     await .reconnect()                  after the page's web process ended
//                                         (the driver drops the session then):
//                                         a new session on the same program,
//                                         through its inspector address; the
//                                         ends logged so far were asked for
//     .unaskedPageEnds()                  the program's log lines of page
//                                         ends since the session began or
//                                         last reconnected
//     await .close()                      ends the session; the program exits
//                                         (after a reconnect, asked to close
//                                         as a window manager does)
//     await .waitExit()                   waits until the program has ended
//                                         (killed after the timeout); ->
//                                         whether it ended by itself
//
// A page that ends unasked: when the page's web process ends, the driver
// drops its session, and every later command of the file would fail on it
// ("invalid session id"). Under node's test runner a command that meets such
// an end fails naming the program's log line of it, the test in which it
// happened fails once (an after-each check, should the test not have noticed
// it), and the file's later tests on that session are skipped; a later
// group with a program of its own runs as usual. A test that ends the page
// itself says so with reconnect() or closes the session.
//
// The program is started through a small wrapper script so that every
// session has its own environment; the wrapper records the program's pid.
// Message boxes (and file choosers, external addresses, refused navigations)
// are recorded by the program itself, only when it runs under automation, in
// <data home>/br.com.vellamor.somarel/automation/record.jsonl.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { askToClose, findWindow, windowPicture } from '../page/x11.mjs';

// Page code defining untilAnswered(cond, done): a navigation asks the shell
// on the connection the bridge's calls take, and the shell answers each in
// turn, so once bridge calls made after a navigation was scheduled have
// their answers, the shell has answered the navigation too, and one it let
// through runs the document's beforeunload. The page may take a few more
// turns of its event loop before it does (more under load): the calls go
// on, each after the last one's answer, until cond() holds or twenty have
// come back; then done(cond()).
const UNTIL_ANSWERED = `const untilAnswered = (cond, done) => {
  const ask = () => window.nativeBridge.invoke('pendentes_sync', {});
  let rounds = 0;
  const step = () => {
    if (cond() || ++rounds > 20) return done(cond());
    setTimeout(() => ask().then(step, step), 0);
  };
  step();
};`;

export const PAGE_URL = 'somarel://localhost/index.html';
export const IDENTIFIER = 'br.com.vellamor.somarel';
const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '..', '..');

export function buildDir() {
  return process.env.SOMAREL_BUILD_DIR || path.join(REPO, 'build');
}

export function outputDir() {
  const dir = process.env.SOMAREL_TEST_OUTPUT || path.join(buildDir(), 'test-output');
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

export function pageFile() {
  return path.join(buildDir(), 'page', 'index.html');
}

export function pageCopy(dir) {
  fs.mkdirSync(dir, { recursive: true });
  const page = path.join(dir, 'index.html');
  fs.copyFileSync(pageFile(), page);
  fs.copyFileSync(path.join(REPO, 'page', 'logo.png'), path.join(dir, 'logo.png'));
  return page;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- A page that ended unasked --------------------------------------------------

// The program's log line of a page's web process that ended.
const PAGE_ENDED = /Processo web da página terminou/;
// The sessions not yet closed, for the after- and before-each checks.
const openSessions = new Set();

/* pageEndLines(logFile): the log's lines of a page that ended, in order. */
function pageEndLines(logFile) {
  let text = '';
  try { text = fs.readFileSync(logFile, 'utf8'); } catch {}
  return text.split('\n').filter((line) => PAGE_ENDED.test(line));
}

/* pageEndText(session, lines): what a test reports of the page's ends. */
function pageEndText(session, lines) {
  return `the page's web process ended under the test (program ${session.pid}; its log: ` +
    `${lines.join(' | ')}); the driver's session on it is gone, so the file's later tests ` +
    'on it are skipped';
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

function stopChild(child) {
  return new Promise((resolve) => {
    if (!child || child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => { try { child.kill('SIGKILL'); } catch {} }, 3000);
    child.once('exit', () => { clearTimeout(timer); resolve(); });
    try { child.kill('SIGTERM'); } catch { clearTimeout(timer); resolve(); }
  });
}

// ---- Xvfb and the driver --------------------------------------------------

export async function startXvfb() {
  // Xvfb chooses a free display and writes its number on the -displayfd pipe
  // once it listens; -noreset: see run.sh (a restarted program must find the
  // display).
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 10000);
    child.once('exit', () => { clearTimeout(timer); reject(new Error('Xvfb did not start')); });
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      const m = /^(\d+)\n/.exec(text);
      if (m) { clearTimeout(timer); resolve(`:${m[1]}`); }
    });
  }).catch(async (err) => { await stopChild(child); throw err; });
  child.removeAllListeners('exit');
  child.stdio[3].destroy();
  return { display, child, stop: () => stopChild(child) };
}

export async function startDriver({ display } = {}) {
  const port = await freePort();
  const env = { ...process.env };
  if (display) env.DISPLAY = display;
  const child = spawn('WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`], {
    stdio: ['ignore', 'pipe', 'pipe'], env,
  });
  // What the driver printed, for the report when it never answers; only the
  // start is kept, and the pipes are drained so that it never blocks.
  let log = '';
  const keep = (chunk) => { if (log.length < 65536) log += chunk; };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100 && child.exitCode === null && child.signalCode === null; i++) {
    try {
      const res = await fetch(`${url}/status`);
      if (res.ok) {
        for (const p of [child.stdout, child.stderr]) p.unref?.();
        return { url, child, stop: () => stopChild(child) };
      }
    } catch {}
    await sleep(50);
  }
  await stopChild(child);
  throw new Error(`WebKitWebDriver did not answer on port ${port}; its log:\n${log || '(nothing)'}`);
}

let ownEnvironment = null;

export async function environment() {
  if (process.env.SOMAREL_DRIVER_URL) return { driverUrl: process.env.SOMAREL_DRIVER_URL };
  if (!ownEnvironment) {
    ownEnvironment = (async () => {
      let display = process.env.DISPLAY;
      let xvfb = null;
      if (!display) {
        xvfb = await startXvfb();
        display = xvfb.display;
        process.env.DISPLAY = display;
      }
      const driver = await startDriver({ display });
      // Neither keeps the test process alive; both end with it.
      for (const c of [driver.child, xvfb && xvfb.child]) {
        if (!c) continue;
        c.unref();
        process.once('exit', () => { try { c.kill('SIGTERM'); } catch {} });
      }
      return { driverUrl: driver.url };
    })();
  }
  return ownEnvironment;
}

// ---- Data homes -------------------------------------------------------------

export function makeDataHome() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'somarel-home-'));
}

export function removeDataHome(dir) {
  // A closed session waited for the helper processes it saw, but one it never
  // saw (a web process started after the last look) may still be writing.
  if (dir && dir.startsWith(os.tmpdir()))
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}

// The program's own data folder ("Somarel", where config.json and
// fechamento.db live) and the identifier's folder (page storage, records).
export function dataFolder(dataHome) { return path.join(dataHome, '.local', 'share', 'Somarel'); }
export function appFolder(dataHome) { return path.join(dataHome, '.local', 'share', IDENTIFIER); }

function prepareLaunch(dataHome, installation, programPath, env = {}) {
  const launchDir = path.join(dataHome, '.launch');
  fs.mkdirSync(launchDir, { recursive: true });
  let program = programPath || path.join(buildDir(), 'somarel');
  if (!fs.existsSync(program)) throw new Error(`program not built: ${program}`);
  if (installation) {
    // The program reads installation.json beside itself: give it a copy.
    const copy = path.join(launchDir, 'somarel');
    fs.copyFileSync(program, copy);
    fs.chmodSync(copy, 0o755);
    fs.writeFileSync(path.join(launchDir, 'installation.json'), JSON.stringify(installation));
    program = copy;
  }
  const pidFile = path.join(launchDir, 'pid');
  const logFile = path.join(launchDir, 'stderr.log');
  const inspectorFile = path.join(launchDir, 'inspector');
  const q = (s) => `'${String(s).replace(/'/g, `'\\''`)}'`;
  const wrapper = path.join(launchDir, 'run.sh');
  fs.writeFileSync(wrapper, [
    '#!/bin/sh',
    `export HOME=${q(dataHome)}`,
    `export XDG_DATA_HOME=${q(path.join(dataHome, '.local', 'share'))}`,
    `export XDG_CONFIG_HOME=${q(path.join(dataHome, '.config'))}`,
    `export XDG_CACHE_HOME=${q(path.join(dataHome, '.cache'))}`,
    'export LANG=C.UTF-8',
    // Keeps the GL helpers from writing a shader cache into the data home.
    'export MESA_SHADER_CACHE_DISABLE=true',
    `echo $$ > ${q(pidFile)}`,
    // Where the driver reaches the program, for a session started later.
    `printf '%s\\n' "\${WEBKIT_INSPECTOR_SERVER:-}" > ${q(inspectorFile)}`,
    `date +%s%N > ${q(pidFile + '.start')}`,
    // After the start is taken: env may fake the program's clock.
    ...Object.entries(env).map(([name, value]) => `export ${name}=${q(value)}`),
    `exec ${q(program)} "$@" 2>>${q(logFile)}`,
    '',
  ].join('\n'));
  fs.chmodSync(wrapper, 0o755);
  try { fs.rmSync(pidFile); } catch {}
  return { wrapper, pidFile, logFile, inspectorFile };
}

export function startProgram(dataHome) {
  const share = path.join(dataHome, '.local', 'share');
  const child = spawn(path.join(buildDir(), 'somarel'), [], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: { ...process.env, HOME: dataHome, XDG_DATA_HOME: share, XDG_CONFIG_HOME: path.join(dataHome, '.config'),
      XDG_CACHE_HOME: path.join(dataHome, '.cache'), LANG: 'C.UTF-8', MESA_SHADER_CACHE_DISABLE: 'true' },
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return { child, pid: child.pid, stderr: () => stderr, ended };
}

// ---- WebDriver ----------------------------------------------------------------

async function wd(base, method, route, body, { timeout } = {}) {
  const res = await fetch(base + route, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: timeout ? AbortSignal.timeout(timeout) : undefined,
  });
  const text = await res.text();
  let json;
  try { json = JSON.parse(text); } catch { json = { value: text }; }
  if (!res.ok) {
    const v = json.value || {};
    const err = new Error(`WebDriver ${method} ${route}: ${v.error || res.status}: ${v.message || text}`);
    err.webdriver = v;
    throw err;
  }
  return json.value;
}

// WebDriver's key of an element reference (also for the tests' own actions).
export const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

// On a loaded machine WebKitWebDriver now and then answers a command with an
// "unknown error" that carries no message at all, before the command reached
// the page, or, for a script, "Could not parse script result" (seen once in a
// full parallel run, not again in runs of that file alone or under load). A
// command that only looks (finds, reads, scrolls) is safe to send again:
// retrying(fn) runs fn, at most three times in all for those answers. A page
// that went away fails its next try all the same.
const GLITCHES = ['', 'Could not parse script result'];
export async function retrying(fn) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await fn();
    } catch (e) {
      const v = e.webdriver || {};
      if (attempt >= 3 || v.error !== 'unknown error' || !GLITCHES.includes(v.message || '')) throw e;
      await new Promise((r) => setTimeout(r, 200 * attempt));
    }
  }
}

function pidAlive(pid) {
  try { process.kill(pid, 0); return true; } catch { return false; }
}

/* processStat(pid): the name, parent and start time (clock ticks since boot)
** of process pid, or null when it is gone. */
function processStat(pid) {
  let stat;
  try { stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8'); } catch { return null; }
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  const end = stat.lastIndexOf(')');
  const fields = stat.slice(end + 2).split(' ');
  return { pid, comm: stat.slice(stat.indexOf('(') + 1, end), state: fields[0], ppid: Number(fields[1]),
    start: fields[19] };
}

/* childProcesses(pid): the processes whose parent is process pid, each as
** { pid, comm, state, ppid, start } (the kernel keeps 15 characters of a name). */
export function childProcesses(pid) {
  const found = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = processStat(Number(name));
    if (stat && stat.ppid === pid) found.push(stat);
  }
  return found;
}

// Whether the process seen as `seen` (childProcesses) still runs: its id
// names a process started at the same tick, not a later one given that id,
// and not one that ended and waits to be reaped.
const stillRuns = (seen) => {
  const now = processStat(seen.pid);
  return now !== null && now.start === seen.start && now.state !== 'Z';
};

class Session {
  constructor({ driverUrl, id, dataHome, installation, env, ownsHome, logFile, inspectorFile, browserName, pid,
    pageEndsBefore }) {
    Object.assign(this, { driverUrl, id, dataHome, installation, env, ownsHome, logFile, inspectorFile,
      browserName, pid });
    this.base = `${driverUrl}/session/${id}`;
    this.closed = false;
    this.helpers = new Map();  // WebKit's processes for the program, by id
    // The page ends the log held before the session began are not its own.
    this.pageEndsAsked = pageEndsBefore;
    this.pageEndTold = null;  // the text of an unasked end once reported
    openSessions.add(this);
  }

  // Notes the program's helper processes (WebKit's web and network
  // processes) while it runs: they outlive it for a moment, writing the
  // page's storage into the data home, and are waited for with it.
  noteHelpers() {
    if (!this.pid || !pidAlive(this.pid)) return;
    for (const child of childProcesses(this.pid)) this.helpers.set(child.pid, child);
  }

  async cmd(method, route, body) {
    try {
      return await wd(this.base, method, route, body);
    } catch (err) {
      throw await this.pageEndError(err);
    }
  }

  unaskedPageEnds() { return pageEndLines(this.logFile).slice(this.pageEndsAsked); }

  // err, or an error naming the page's unasked end when there is one. The
  // driver may tell of the dropped session before the program has logged
  // the end: then the log line is waited for, at most 10 s.
  async pageEndError(err) {
    const gone = err.webdriver && err.webdriver.error === 'invalid session id';
    const end = Date.now() + (gone ? 10000 : 0);
    for (;;) {
      const lines = this.unaskedPageEnds();
      if (lines.length > 0) return new Error(pageEndText(this, lines), { cause: err });
      if (Date.now() >= end) return err;
      await sleep(100);
    }
  }

  execute(script, args = []) { return this.cmd('POST', '/execute/sync', { script, args }); }
  executeAsync(script, args = []) { return this.cmd('POST', '/execute/async', { script, args }); }

  invoke(command, args) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.nativeBridge.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error: error }));`,
      [command, args === undefined ? {} : args]);
  }

  async findElements(css) {
    const found = await retrying(() => this.cmd('POST', '/elements', { using: 'css selector', value: css }));
    return found.map((e) => e[ELEMENT_KEY]);
  }
  async findElement(css) {
    const e = await retrying(() => this.cmd('POST', '/element', { using: 'css selector', value: css }));
    return e[ELEMENT_KEY];
  }
  click(el) { return this.cmd('POST', `/element/${el}/click`, {}); }
  clear(el) { return this.cmd('POST', `/element/${el}/clear`, {}); }
  sendKeys(el, text) { return this.cmd('POST', `/element/${el}/value`, { text: String(text) }); }
  text(el) { return retrying(() => this.cmd('GET', `/element/${el}/text`)); }
  property(el, name) { return retrying(() => this.cmd('GET', `/element/${el}/property/${name}`)); }
  attribute(el, name) { return retrying(() => this.cmd('GET', `/element/${el}/attribute/${name}`)); }

  navigate(url) { return this.cmd('POST', '/url', { url }); }
  url() { return this.cmd('GET', '/url'); }
  title() { return this.cmd('GET', '/title'); }
  windowRect() { return this.cmd('GET', '/window/rect'); }
  setWindowRect(rect) { return this.cmd('POST', '/window/rect', rect); }

  async screenshot(file) {
    const out = path.isAbsolute(file) ? file : path.join(outputDir(), file);
    fs.mkdirSync(path.dirname(out), { recursive: true });
    fs.writeFileSync(out, await this.picture());
    return out;
  }

  // The window as the screen shows it, PNG bytes. WebDriver's own
  // screenshot waits for a composited frame, which a view drawn without the
  // GL compositor never gives: it would wait for ever.
  async picture() {
    return windowPicture(await findWindow(this.pid));
  }

  records() {
    const file = path.join(appFolder(this.dataHome), 'automation', 'record.jsonl');
    if (!fs.existsSync(file)) return [];
    return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  }
  messageBoxes() {
    return this.records().filter((r) => r.kind === 'message').map((r) => r.text);
  }

  async waitFor(fn, { timeout = 5000, interval = 50 } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const v = await fn();
      if (v) return v;
      if (Date.now() > end) throw new Error('waitFor: condition not met in time');
      await sleep(interval);
    }
  }

  async tryToLeave(script, { navigates = false } = {}) {
    const mark = `m${Date.now()}${Math.random()}`;
    if (navigates) return this.leaveDecided(script, mark);
    const left = await this.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.__stayMark = arguments[0];
      window.__left = false;
      window.addEventListener('beforeunload', () => { window.__left = true; }, { once: true });
      ${UNTIL_ANSWERED}
      (0, eval)(arguments[1]);
      untilAnswered(() => window.__left, done);`,
    [mark, script]).catch(() => true);  // the document went while the script ran
    let stayed = false;
    try { stayed = (await this.execute('return window.__stayMark;')) === mark; } catch {}
    return { left: left === true, stayed, mark };
  }

  // tryToLeave for a script that starts a navigation: waits for the shell's
  // decision on it, the refusal it records or the document let go
  // (beforeunload, or another document shown), however long it takes.
  async leaveDecided(script, mark) {
    const refusedBefore = this.refusedNavigations().length;
    await this.execute(`
      window.__stayMark = arguments[0];
      window.__left = false;
      window.addEventListener('beforeunload', () => { window.__left = true; }, { once: true });
      (0, eval)(arguments[1]);`, [mark, script]).catch(() => {});  // the document went at once
    const decided = await this.waitFor(async () => {
      if (this.refusedNavigations().length > refusedBefore) return 'refused';
      try {
        const [left, shown] = await this.execute('return [window.__left, window.__stayMark];');
        return left === true || shown !== mark ? 'left' : null;
      } catch {
        return null;  // between two documents
      }
    }, { timeout: 30000 });
    let stayed = false;
    try { stayed = (await this.execute('return window.__stayMark;')) === mark; } catch {}
    return { left: decided === 'left', stayed, mark };
  }

  // The addresses of the navigations the shell refused, in order.
  refusedNavigations() {
    return this.records().filter((r) => r.kind === 'navigation-refused').map((r) => r.address);
  }

  // Bridge calls, each after the last one's answer, until the page
  // expression `condition` holds or twenty answers came back (see
  // UNTIL_ANSWERED); -> whether it holds.
  async untilShellAnswered(condition) {
    return this.executeAsync(`const done = arguments[arguments.length - 1];
      ${UNTIL_ANSWERED}
      untilAnswered(() => (${condition}), done);`);
  }

  stderr() {
    try { return fs.readFileSync(this.logFile, 'utf8'); } catch { return ''; }
  }

  // Waits for the program's end, then for its helpers' (noteHelpers), each
  // killed once the timeout is over; -> whether the program ended in time.
  async waitExit({ timeout = 10000 } = {}) {
    const end = Date.now() + timeout;
    let ended = true;
    while (this.pid && pidAlive(this.pid)) {
      this.noteHelpers();
      if (Date.now() > end) {
        try { process.kill(this.pid, 'SIGKILL'); } catch {}
        ended = false;
        break;
      }
      await sleep(50);
    }
    for (const helper of this.helpers.values()) {
      while (stillRuns(helper)) {
        if (Date.now() > end) {
          try { process.kill(helper.pid, 'SIGKILL'); } catch {}
          break;
        }
        await sleep(50);
      }
    }
    this.helpers.clear();
    return ended;
  }

  async reconnect({ timeout = 30000 } = {}) {
    try { await wd(this.driverUrl, 'DELETE', `/session/${this.id}`, undefined, { timeout }); } catch {}
    const target = fs.readFileSync(this.inspectorFile, 'utf8').trim();
    if (!target) throw new Error('the driver gave the program no inspector address');
    const capabilities = { alwaysMatch: { browserName: this.browserName,
      'webkitgtk:browserOptions': { targetAddress: target } } };
    const value = await wd(this.driverUrl, 'POST', '/session', { capabilities }, { timeout });
    this.id = value.sessionId;
    this.base = `${this.driverUrl}/session/${this.id}`;
    this.reconnected = true;
    this.pageEndsAsked = pageEndLines(this.logFile).length;
    this.pageEndTold = null;
  }

  async close({ keepHome = false } = {}) {
    if (this.closed) return;
    this.closed = true;
    openSessions.delete(this);
    this.noteHelpers();
    try { await wd(this.driverUrl, 'DELETE', `/session/${this.id}`, undefined, { timeout: 30000 }); } catch {}
    // The driver ends only a program it started itself and still holds a
    // session on: one it reached again, or whose page ended, is asked to
    // close as a window manager does.
    if ((this.reconnected || this.unaskedPageEnds().length > 0) && pidAlive(this.pid)) {
      try { await askToClose(await findWindow(this.pid, 5000)); } catch {}
    }
    await this.waitExit();
    if (this.ownsHome && !keepHome) removeDataHome(this.dataHome);
  }
}

async function waitPid(pidFile) {
  for (let i = 0; i < 100; i++) {
    try {
      const pid = Number(fs.readFileSync(pidFile, 'utf8').trim());
      if (pid > 0) return pid;
    } catch {}
    await sleep(20);
  }
  return 0;
}

// The driver waits for ever on a program that never connects to it (one that
// ended at start, or whose inspector port was taken). A start takes about a
// second, so after SESSION_START_MS the program is ended and started again;
// what it printed is shown so that a real start-up fault stays visible.
const SESSION_START_MS = 60000;
const SESSION_START_ATTEMPTS = 3;

async function startSession(driverUrl, browserName, wrapper, pidFile, logFile) {
  const capabilities = {
    alwaysMatch: {
      browserName,
      'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation'] },
    },
  };
  for (let attempt = 1; ; attempt++) {
    const logStart = fs.existsSync(logFile) ? fs.statSync(logFile).size : 0;
    try {
      return await wd(driverUrl, 'POST', '/session', { capabilities }, { timeout: SESSION_START_MS });
    } catch (err) {
      if (err.name !== 'TimeoutError') throw err;
      let pid = 0;
      try { pid = Number(fs.readFileSync(pidFile, 'utf8').trim()); } catch {}
      const state = !pid ? 'never started' : pidAlive(pid) ? 'still running' : 'had ended';
      if (pid) { try { process.kill(pid, 'SIGKILL'); } catch {} }
      let printed = '';
      try { printed = fs.readFileSync(logFile).subarray(logStart).toString('utf8'); } catch {}
      const report = `the program opened no WebDriver session within ${SESSION_START_MS / 1000} s ` +
        `(attempt ${attempt}, program ${state}); its standard error:\n${printed || '(nothing)'}`;
      if (attempt >= SESSION_START_ATTEMPTS) throw new Error(report);
      console.error(`harness: ${report}`);
      try { fs.rmSync(pidFile); } catch {}
    }
  }
}

export async function openApp({
  dataHome, installation, navigate = true, env = {}, driverUrl: ownDriver,
  program, browserName = 'somarel', url = PAGE_URL,  // another program (benchmarks)
} = {}) {
  const driverUrl = ownDriver || (await environment()).driverUrl;
  const ownsHome = !dataHome;
  const home = dataHome || makeDataHome();
  const { wrapper, pidFile, logFile, inspectorFile } = prepareLaunch(home, installation, program, env);
  const pageEndsBefore = pageEndLines(logFile).length;
  const value = await startSession(driverUrl, browserName, wrapper, pidFile, logFile);
  const session = new Session({
    driverUrl, id: value.sessionId, dataHome: home, installation, env, ownsHome, logFile, inspectorFile,
    browserName, pid: await waitPid(pidFile), pageEndsBefore,
  });
  try {
    // When the wrapper started the program (epoch nanoseconds).
    session.startedAtNs = BigInt(fs.readFileSync(pidFile + '.start', 'utf8').trim());
  } catch {}
  if (navigate) {
    await session.navigate(url);
    await session.waitFor(() => session.execute('return document.readyState === "complete";'));
  }
  return session;
}

export async function closeAsUser(session, { timeout = 15000 } = {}) {
  // The page stores what it holds while the window closes, and WebKit writes
  // its storage before the program ends: the end is what is waited for.
  session.noteHelpers();
  await askToClose(await findWindow(session.pid));
  const ended = await session.waitExit({ timeout });
  await session.close({ keepHome: true });
  if (!ended) {
    throw new Error(`the program did not end within ${timeout / 1000} s of the close request; ` +
      `its standard error:\n${session.stderr() || '(nothing)'}`);
  }
}

export async function restartApp(session, { navigate = true } = {}) {
  const { dataHome, installation, env, ownsHome, driverUrl } = session;
  await closeAsUser(session);
  const next = await openApp({ dataHome, installation, env, navigate, driverUrl });
  next.ownsHome = ownsHome;
  return next;
}

// Under node's test runner (not in the benchmarks and scripts that share this
// file): a test fails once when a session's page ended unasked during it,
// and the tests after it skip while that session stays open.
if (process.env.NODE_TEST_CONTEXT || /\.test\.mjs$/.test(process.argv[1] || '')) {
  const { beforeEach, afterEach } = await import('node:test');
  afterEach(() => {
    for (const session of openSessions) {
      if (session.pageEndTold) continue;
      const lines = session.unaskedPageEnds();
      if (lines.length === 0) continue;
      session.pageEndTold = pageEndText(session, lines);
      throw new Error(session.pageEndTold);
    }
  });
  beforeEach((t) => {
    for (const session of openSessions) {
      if (!session.pageEndTold) continue;
      t.skip('the page\'s web process ended in an earlier test');
      // A hook's error keeps the test's body from running; the test counts
      // as skipped.
      throw new Error(`not run: ${session.pageEndTold}`);
    }
  });
}
