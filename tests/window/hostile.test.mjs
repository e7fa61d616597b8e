// The window against hostile content: the main frame sent away from the
// page, frames of other origins calling the bridge, calls whose arguments
// cannot become JSON, addresses with control characters for the desktop.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import * as h from './harness.mjs';

// Whether the window shows the embedded page, whole, and its bridge answers.
async function pageIsBack(s) {
  try {
    if ((await s.url()) !== h.PAGE_URL) return false;
    const shown = await s.execute(`return document.readyState === 'complete' &&
      document.title === 'Somarel — O Vellamor' && !!document.getElementById('f-loja') &&
      !document.getElementById('fora');`);
    if (!shown) return false;
    const answer = await s.invoke('pendentes_sync');
    return answer.ok && answer.value === 0;
  } catch {
    return false;  // the driver may be between documents
  }
}

// What a probe frame runs: shows a message box and counts the pending
// closings through the bridge, posts to the native handler itself, and
// reports to the top window.
// `mark` names the frame's boxes.
function probeCode(mark) {
  return `(function () {
    var report = { mark: ${JSON.stringify(mark)}, origin: self.origin };
    try {
      window.webkit.messageHandlers.somarelBridge.postMessage({ call: JSON.stringify(
        { command: 'plugin:dialog|message', args: { message: ${JSON.stringify(mark + ' direto')} } }) });
      report.direct = 'posted';
    } catch (e) { report.direct = 'refused'; }
    var send = function () { top.postMessage(report, '*'); };
    try {
      // A message box answers when it is closed: not awaited, as alerts.
      window.nativeBridge.invoke('plugin:dialog|message', { message: ${JSON.stringify(mark)} }).catch(function () {});
      window.nativeBridge.invoke('pendentes_sync', {}).then(
        function (v) { report.ok = true; report.value = v; send(); },
        function (e) { report.ok = false; report.error = e; send(); });
    } catch (e) { report.ok = false; report.error = 'threw ' + e; send(); }
  })();`;
}

function probeScript(mark) {
  return `<script>${probeCode(mark)}<\/script>`;
}

describe('hostile content in the window', () => {
  let s;
  before(async () => { s = await h.openApp(); });
  after(async () => { if (s) await s.close(); });

  test('the main frame sent away comes back to the page, which answers', async () => {
    // Each: the script, and what becomes of it: the shell refuses the
    // navigation (the page never leaves; the shell's record of it is waited
    // for), WebKit refuses it in the page's own process (a file, a port
    // browsers never reach), or the shell undoes it (the page is loaded
    // again).
    const targets = [
      [`location.href = 'about:blank';`, 'undone'],
      [`location.href = 'about:srcdoc';`, 'undone'],
      [`location.href = 'data:text/html,<p id=fora>fora</p>';`, 'refused'],
      [`location.href = 'file:///etc/hostname';`, 'blocked'],
      [`location.href = 'http://127.0.0.1:9/';`, 'blocked'],
      // A javascript: address that answers text replaces the document in
      // place: no new load, the same address.
      [`location.href = 'javascript:"<p id=fora>substituída</p>"';`, 'undone'],
      [`const a = document.createElement('a'); a.href = 'about:blank'; a.target = '_top';
       document.body.appendChild(a); a.click();`, 'undone'],
      [`window.open('about:blank', '_self');`, 'undone'],
      [`setTimeout(() => { document.open(); document.write('<p id=fora>escrita</p>'); document.close(); }, 0);`,
        'undone'],
    ];
    for (const [script, outcome] of targets) {
      const tried = await s.tryToLeave(script, { navigates: outcome === 'refused' });
      if (outcome !== 'undone') {
        assert.deepEqual([tried.left, tried.stayed], [false, true], `${outcome}: ${script}`);
        assert.equal(await pageIsBack(s), true, script);
        continue;
      }
      // Undone: a new document of the page (the old one's mark is gone).
      await s.waitFor(async () => {
        try {
          if ((await s.execute('return window.__stayMark;')) === tried.mark) return false;
        } catch { return false; }
        return pageIsBack(s);
      }, { timeout: 15000 }).catch(() => {
        throw new Error(`the page did not come back after: ${script}`);
      });
    }
    assert.equal(s.records().filter((r) => r.kind === 'open-address').length, 0, 'nothing opened');
    // The page that is back stays; it is not loaded again and again.
    const settled = await s.tryToLeave('');
    assert.deepEqual([settled.left, settled.stayed], [false, true]);
  });

  test('only the page\'s own frames reach the bridge', async () => {
    const own = ['srcdoc', 'blank child', 'written child'];
    const refused = ['sandboxed', 'inside sandboxed'];
    const neverRun = ['data', 'blob'];
    await s.execute(`
      window.__reports = [];
      window.addEventListener('message', (e) => { if (e.data && e.data.mark) window.__reports.push(e.data); });
      const add = (setup) => { const f = document.createElement('iframe'); f.className = 'sonda'; setup(f); document.body.appendChild(f); return f; };
      add((f) => { f.srcdoc = arguments[0]; });
      const blank = add(() => {});
      const run = blank.contentDocument.createElement('script');
      run.textContent = arguments[1];
      blank.contentDocument.documentElement.appendChild(run);
      // As the page's print preview fills its frame.
      const written = add(() => {});
      written.contentDocument.open(); written.contentDocument.write(arguments[2]); written.contentDocument.close();
      add((f) => { f.setAttribute('sandbox', 'allow-scripts'); f.srcdoc = arguments[3]; });
      // The frames that must never run, and a control frame sent to a
      // document the shell lets frames load, note in their first (blank)
      // document whether a navigation was let go (beforeunload).
      window.__frameLeft = {};
      const watched = (name, go) => {
        const f = document.createElement('iframe');
        f.className = 'sonda';
        document.body.appendChild(f);
        window.__frameLeft[name] = false;
        f.contentWindow.addEventListener('beforeunload', () => { window.__frameLeft[name] = true; });
        go(f);
      };
      watched('control', (f) => { f.srcdoc = '<p>controle</p>'; });
      watched('data', (f) => { f.src = 'data:text/html,' + encodeURIComponent(arguments[4]); });
      watched('blob', (f) => { f.src = URL.createObjectURL(new Blob([arguments[5]], { type: 'text/html' })); });`,
    [
      probeScript('sonda srcdoc'),
      probeCode('sonda blank child'),
      probeScript('sonda written child'),
      // The sandboxed frame also holds a frame of its own (of its opaque origin).
      probeScript('sonda sandboxed') + `<iframe srcdoc="${probeScript('sonda inside sandboxed').replace(/"/g, '&quot;')}"></iframe>`,
      probeScript('sonda data'),
      probeScript('sonda blob'),
    ]);
    const expected = own.length + refused.length;
    await s.waitFor(async () => (await s.execute('return window.__reports.length;')) >= expected, { timeout: 10000 })
      .catch(async () => { throw new Error(`reports: ${JSON.stringify(await s.execute('return window.__reports;'))}`); });
    // Once the shell has answered the frames' navigations (the control
    // frame let go, see the harness's untilShellAnswered), the data: and
    // blob: frames were not.
    await s.untilShellAnswered('window.__frameLeft.control');
    assert.deepEqual(await s.execute('return window.__frameLeft;'), { control: true, data: false, blob: false });
    const reports = await s.execute('return window.__reports;');
    const byFrame = new Map(reports.map((r) => [r.mark.slice('sonda '.length), r]));
    for (const name of own) {
      const r = byFrame.get(name);
      assert.ok(r, `${name}: no report`);
      assert.equal(r.origin, 'somarel://localhost', name);
      assert.deepEqual([r.ok, r.value], [true, 0], `${name}: ${r.error}`);
    }
    for (const name of refused) {
      const r = byFrame.get(name);
      assert.ok(r, `${name}: no report`);
      assert.equal(r.origin, 'null', name);
      assert.equal(r.ok, false, name);
      assert.equal(r.error, 'the bridge answers only the frames of the embedded page', name);
    }
    // data: and blob: frames are never loaded; if one were, it is refused.
    for (const name of neverRun) {
      const r = byFrame.get(name);
      assert.ok(!r || r.ok === false, `${name}: ${JSON.stringify(r)}`);
    }
    // The native handler is out of every frame's reach.
    for (const r of reports) assert.equal(r.direct, 'refused', r.mark);
    await s.waitFor(() => own.every((name) => s.messageBoxes().includes(`sonda ${name}`)));
    const boxes = s.messageBoxes().filter((t) => t.startsWith('sonda'));
    assert.deepEqual(boxes.sort(), own.map((name) => `sonda ${name}`).sort());
    await s.execute(`document.querySelectorAll('iframe.sonda').forEach((f) => f.remove());`);
  });

  test('arguments that cannot become JSON reject at once with a text', async () => {
    const cases = {
      'a function': `({ estado: { total: function () {} } })`,
      'a function as the arguments': `(function () {})`,
      'a Symbol': `({ id: Symbol('x') })`,
      'a BigInt': `({ id: 10n })`,
      'a DOM node': `({ linhas: [document.body] })`,
      'the window': `({ w: window })`,
      'a 10 000-deep nesting': `(() => { let v = {}; for (let i = 0; i < 10000; i++) v = { v }; return v; })()`,
      'a 10 000-deep array': `(() => { let v = []; for (let i = 0; i < 10000; i++) v = [v]; return v; })()`,
      'a cycle': `(() => { const v = { a: [] }; v.a.push(v); return v; })()`,
    };
    for (const [name, args] of Object.entries(cases)) {
      const r = await s.executeAsync(`
        const done = arguments[arguments.length - 1];
        const late = setTimeout(() => done({ pending: true }), 5000);
        let call;
        try { call = window.nativeBridge.invoke('salvar_fechamento', ${args}); }
        catch (e) { clearTimeout(late); done({ threw: String(e) }); return; }
        call.then((v) => { clearTimeout(late); done({ ok: true, v }); },
                  (e) => { clearTimeout(late); done({ ok: false, e }); });`);
      assert.equal(r.ok, false, `${name}: ${JSON.stringify(r)}`);
      assert.equal(typeof r.e, 'string', name);
      assert.match(r.e, /cannot become JSON|cannot read/, name);
    }
    // Members JSON leaves out (undefined) and plain values still travel.
    assert.deepEqual(await s.invoke('get_loja_fixa', { nada: undefined, data: new Date(0).toJSON() }),
      { ok: true, value: null });
  });

  test('shell open refuses addresses holding control characters', async () => {
    const before = s.records().filter((r) => r.kind === 'open-address').length;
    for (const c of ['\n', '\r', '\t', '\0', '\u0085', '\u2028']) {
      const address = `https://example.org/ajuda${c}--outro`;
      const r = await s.invoke('plugin:shell|open', { path: address });
      assert.equal(r.ok, false, JSON.stringify(address));
      assert.match(r.error, /control character/, JSON.stringify(address));
    }
    assert.deepEqual(await s.invoke('plugin:shell|open', { path: 'https://example.org/ajuda' }), { ok: true, value: null });
    const opened = s.records().filter((r) => r.kind === 'open-address').slice(before);
    assert.deepEqual(opened.map((r) => r.address), ['https://example.org/ajuda']);
  });
});
