// The window shell in a real window under Xvfb, driven by WebKitWebDriver:
// the window, the embedded assets, the bridge, the plug-ins, the page
// permissions, navigation and the page's storage across a restart.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { shownWindows } from '../page/x11.mjs';
import * as h from './harness.mjs';

const PAGE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'page');

describe('the running window', () => {
  let s;
  before(async () => { s = await h.openApp(); });
  after(async () => { if (s) await s.close(); });

  test('title, size and centring of the native window', async () => {
    assert.deepEqual(await s.invoke('plugin:window|title'), { ok: true, value: 'Somarel — O Vellamor' });
    assert.deepEqual(await s.invoke('plugin:window|inner_size'), { ok: true, value: { width: 1100, height: 780 } });
    const rect = await s.windowRect();
    assert.equal(rect.width, 1100);
    assert.equal(rect.height, 780);
    const screen = await s.execute('return [screen.width, screen.height];');
    const pos = (await s.invoke('plugin:window|outer_position')).value;
    assert.equal(pos.x, Math.floor((screen[0] - 1100) / 2));
    assert.equal(pos.y, Math.floor((screen[1] - 780) / 2));
    assert.deepEqual(await s.invoke('plugin:window|is_resizable'), { ok: true, value: true });
  });

  test('the window cannot be made smaller than 900 x 650', async () => {
    await s.setWindowRect({ width: 500, height: 400 });
    const small = (await s.invoke('plugin:window|inner_size')).value;
    assert.ok(small.width >= 900 && small.height >= 650, JSON.stringify(small));
    await s.setWindowRect({ width: 1000, height: 700 });
    assert.deepEqual((await s.invoke('plugin:window|inner_size')).value, { width: 1000, height: 700 });
    await s.setWindowRect({ width: 1100, height: 780 });
  });

  test('the two assets are served unchanged with their types; other paths are refused', async () => {
    const fetched = await s.executeAsync(`
      const done = arguments[arguments.length - 1];
      const get = async (url) => {
        try {
          const r = await fetch(url);
          const bytes = new Uint8Array(await r.arrayBuffer());
          let bin = '';
          for (let i = 0; i < bytes.length; i += 8192) bin += String.fromCharCode(...bytes.subarray(i, i + 8192));
          return { status: r.status, b64: btoa(bin) };
        } catch (e) { return { failed: String(e) }; }
      };
      (async () => done({
        page: await get('./index.html'), logo: await get('./logo.png'),
        other: await get('./config.json'), up: await get('somarel://localhost/%2e%2e/etc/passwd'),
        root: await get('somarel://localhost/'), host: await get('somarel://elsewhere/index.html'),
        // WebKit's fetch shows no headers of a custom scheme; the types show
        // in what the engine makes of each response.
        docType: document.contentType,
        logoWidth: await new Promise((ok) => {
          const img = new Image(); img.onload = () => ok(img.naturalWidth); img.onerror = () => ok(-1);
          img.src = './logo.png?' + Date.now();
        }),
      }))();`);
    assert.equal(fetched.page.status, 200);
    assert.equal(fetched.docType, 'text/html');
    assert.ok(Buffer.from(fetched.page.b64, 'base64').equals(fs.readFileSync(h.pageFile())));
    assert.equal(fetched.logo.status, 200);
    assert.ok(fetched.logoWidth > 0);
    assert.ok(Buffer.from(fetched.logo.b64, 'base64').equals(fs.readFileSync(path.join(PAGE_DIR, 'logo.png'))));
    for (const name of ['other', 'up', 'root', 'host']) {
      const r = fetched[name];
      assert.ok(r.failed || r.status === 404, `${name}: ${JSON.stringify(r).slice(0, 200)}`);
    }
  });

  test('an alert returns at once while its message box is shown', async () => {
    const ran = await s.execute(`
      window.__afterAlert = false;
      alert('Fechamento salvo — teste');
      window.__afterAlert = true;
      return window.__afterAlert;`);
    assert.equal(ran, true);
    await s.waitFor(() => s.messageBoxes().includes('Fechamento salvo — teste'));
    const box = s.records().find((r) => r.kind === 'message' && r.text === 'Fechamento salvo — teste');
    assert.equal(box.shown, true);
    // The whole screen, native box included, once the box's window is shown.
    await s.waitFor(async () => (await shownWindows(s.pid)).length >= 2, { timeout: 10000 });
    execFileSync('import', ['-window', 'root', path.join(h.outputDir(), 'window-with-message-box.png')]);
  });

  test('confirm asks "plugin:dialog|confirm", which the permissions refuse', async () => {
    const before = s.records().length;
    const r = await s.executeAsync(`
      const done = arguments[arguments.length - 1];
      confirm('Apagar?').then((v) => done({ ok: true, v }), (e) => done({ ok: false, e }));`);
    assert.equal(r.ok, false);
    assert.match(r.e, /plugin:dialog\|confirm not allowed/);
    assert.equal(s.records().length, before, 'nothing shown');
  });

  test('own commands answer through the bridge; errors reject with their text', async () => {
    assert.deepEqual(await s.invoke('get_loja_fixa', {}), { ok: true, value: null });
    assert.deepEqual(await s.invoke('pendentes_sync'), { ok: true, value: 0 });
    assert.deepEqual(await s.invoke('sb_onlinE', {}), { ok: false, error: 'Command sb_onlinE not found' });
    const bad = await s.invoke('buscar_fechamento_por_id', { id: '12' });
    assert.equal(bad.ok, false);
    assert.match(bad.error, /^invalid args `id` for command `buscar_fechamento_por_id`: invalid type: string "12", expected i64$/);
    // A byte payload reaches the router as such.
    const bytes = await s.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.nativeBridge.invoke('buscar_fechamento_por_id', new Uint8Array([1, 2]))
        .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e }));`);
    assert.equal(bytes.ok, false);
    assert.match(bytes.e, /bytes payload/);
  });

  test('plug-in keys outside the table are refused; granted keys without support say so', async () => {
    for (const key of ['plugin:shell|execute', 'plugin:dialog|ask', 'plugin:fs|nothing', 'plugin:x|y', 'plugin:']) {
      const r = await s.invoke(key, {});
      assert.equal(r.ok, false, key);
      assert.match(r.error, /not allowed/, key);
    }
    const menu = await s.invoke('plugin:menu|new', {});
    assert.deepEqual(menu, { ok: false, error: 'plugin:menu|new is not supported by this program' });
    const watch = await s.invoke('plugin:fs|watch', {});
    assert.deepEqual(watch, { ok: false, error: 'plugin:fs|watch is not supported by this program' });
    assert.deepEqual(await s.invoke('plugin:app|version'), { ok: true, value: '1.0.0' });
  });

  test('file access stays inside the application folders', async () => {
    const app = h.appFolder(s.dataHome);
    const file = path.join(app, 'nota.txt');
    assert.deepEqual(await s.invoke('plugin:fs|write_text_file', { path: file, data: 'olá' }), { ok: true, value: null });
    assert.equal(fs.readFileSync(file, 'utf8'), 'olá');
    assert.deepEqual(await s.invoke('plugin:fs|read_text_file', { path: file }), { ok: true, value: 'olá' });
    assert.deepEqual(await s.invoke('plugin:fs|exists', { path: file }), { ok: true, value: true });
    // Out of scope: above the folder, deeper than one level, through a link.
    fs.mkdirSync(path.join(app, 'sub'), { recursive: true });
    fs.symlinkSync(s.dataHome, path.join(app, 'fora'));
    fs.writeFileSync(path.join(s.dataHome, 'segredo.txt'), 'x');
    for (const p of [
      path.join(app, '..', 'segredo.txt'),
      `${app}/sub/../../segredo.txt`,
      path.join(app, 'sub', 'deep.txt'),
      path.join(app, 'fora', 'segredo.txt'),
      'nota.txt',
    ]) {
      const r = await s.invoke('plugin:fs|read_text_file', { path: p });
      assert.equal(r.ok, false, p);
      const w = await s.invoke('plugin:fs|write_text_file', { path: p, data: 'y' });
      assert.equal(w.ok, false, p);
    }
    assert.equal(fs.readFileSync(path.join(s.dataHome, 'segredo.txt'), 'utf8'), 'x');
  });

  test('the view stays on the embedded page; web links go to the desktop', async () => {
    // A navigation the shell lets go (it then loads the page again) waits
    // for the shell's decision; WebKit refuses one to a file in the page's
    // own process, and the page never leaves. A web address the page is
    // sent to is refused by the shell, which records it.
    const blank = await s.tryToLeave(`location.href = 'about:blank';`, { navigates: true });
    assert.equal(blank.left, true, 'the wait sees a navigation that goes');
    await s.waitFor(async () => {
      try {
        return await s.execute(`return document.readyState === 'complete' && !!document.getElementById('f-loja') &&
          window.__stayMark === undefined;`);
      } catch { return false; }
    }, { timeout: 15000 });
    const file = await s.tryToLeave(`location.href = 'file:///etc/passwd';`);
    assert.deepEqual([file.left, file.stayed], [false, true]);
    const web = await s.tryToLeave(`location.href = 'https://example.org/';`, { navigates: true });
    assert.deepEqual([web.left, web.stayed], [false, true]);
    assert.deepEqual(s.refusedNavigations(), ['https://example.org/']);
    assert.equal(await s.url(), h.PAGE_URL);
    const el = await s.execute(`
      const a = document.createElement('a');
      a.href = 'https://example.org/ajuda'; a.target = '_blank'; a.id = 'ext-link'; a.textContent = 'ajuda';
      a.style = 'position:fixed;top:0;left:0;z-index:1000000';
      document.body.appendChild(a);
      return true;`);
    assert.equal(el, true);
    await s.click(await s.findElement('#ext-link'));
    await s.waitFor(() => s.records().some((r) => r.kind === 'open-address' && r.address === 'https://example.org/ajuda'));
    assert.equal(await s.url(), h.PAGE_URL);
    const refused = await s.invoke('plugin:shell|open', { path: 'file:///etc/passwd' });
    assert.equal(refused.ok, false);
    await s.execute(`document.getElementById('ext-link').remove();`);
  });

  test('a screenshot of the window is written as PNG', async () => {
    const file = await s.screenshot('window.png');
    const head = fs.readFileSync(file).subarray(0, 8);
    assert.ok(head.equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])));
  });
});

describe('the page storage', () => {
  test('local storage survives a restart of the program', async () => {
    let s = await h.openApp();
    try {
      await s.execute(`localStorage.setItem('sm_cfg', JSON.stringify({ marca: 'reinício' }));`);
      // WebKit writes local storage in batches; closed as the user closes
      // it, the program writes them before it ends.
      s = await h.restartApp(s);
      assert.equal(await s.execute(`return localStorage.getItem('sm_cfg');`), JSON.stringify({ marca: 'reinício' }));
    } finally {
      await s.close();
    }
  });
});
