// A same-document address change (history.pushState, replaceState) leaves
// the page the page: its plug-in calls and its alerts go on; a document of
// another origin is still refused.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import * as h from './harness.mjs';

// A frame's script that calls a plug-in command and alerts `mark`, and
// reports the call's outcome to the top window.
function probe(mark) {
  return `<script>(function () {
    var report = { mark: ${JSON.stringify(mark)}, origin: self.origin };
    alert(${JSON.stringify(mark)});
    window.nativeBridge.invoke('plugin:app|name', {}).then(
      function (v) { report.ok = true; report.value = v; top.postMessage(report, '*'); },
      function (e) { report.ok = false; report.error = e; top.postMessage(report, '*'); });
  })();<\/script>`;
}

describe('same-document address changes', () => {
  let s;
  let name;
  before(async () => {
    s = await h.openApp();
    await s.execute('window.__mesmoDocumento = true;');
    const r = await s.invoke('plugin:app|name');
    assert.equal(r.ok, true, r.error);
    name = r.value;
  });
  after(async () => { if (s) await s.close(); });

  test('the page keeps its plug-in calls and alerts after each change', async () => {
    const changes = [
      ["history.pushState({}, '', '/outro/caminho');", 'somarel://localhost/outro/caminho'],
      ["history.replaceState({}, '', '/terceiro?x=1#fim');", 'somarel://localhost/terceiro?x=1#fim'],
      ["history.pushState({ n: 2 }, '', 'relativo/mais');", 'somarel://localhost/relativo/mais'],
      ["history.pushState({}, '', '#so-ancora');", 'somarel://localhost/relativo/mais#so-ancora'],
      ["history.replaceState({}, '', '/index.html');", h.PAGE_URL],
    ];
    for (const [i, [change, address]] of changes.entries()) {
      await s.execute(change);
      assert.equal(await s.execute('return location.href;'), address, change);
      // The view's address follows the change; the caller is judged by its document, not by this address.
      await s.waitFor(async () => (await s.url()) === address);
      assert.equal(await s.execute('return window.__mesmoDocumento === true;'), true, `${change}: same document`);
      assert.deepEqual(await s.invoke('plugin:app|name'), { ok: true, value: name }, change);
      const text = `alerta depois da mudança ${i}`;
      await s.execute('alert(arguments[0]);', [text]);
      await s.waitFor(() => s.messageBoxes().includes(text)).catch(() => {
        throw new Error(`${change}: no message box; boxes: ${JSON.stringify(s.messageBoxes())}`);
      });
    }
  });

  test('under a changed address a frame of the page is served and a foreign one refused', async () => {
    await s.execute("history.pushState({}, '', '/outro/caminho');");
    await s.execute(`
      window.__reports = [];
      window.addEventListener('message', (e) => { if (e.data && e.data.mark) window.__reports.push(e.data); });
      const own = document.createElement('iframe');
      own.className = 'sonda'; own.srcdoc = arguments[0];
      document.body.appendChild(own);
      const foreign = document.createElement('iframe');
      foreign.className = 'sonda'; foreign.setAttribute('sandbox', 'allow-scripts'); foreign.srcdoc = arguments[1];
      document.body.appendChild(foreign);`,
    [probe('sonda da página'), probe('sonda de fora')]);
    await s.waitFor(async () => (await s.execute('return window.__reports.length;')) >= 2, { timeout: 10000 });
    const reports = new Map((await s.execute('return window.__reports;')).map((r) => [r.mark, r]));
    const own = reports.get('sonda da página');
    assert.deepEqual([own.origin, own.ok, own.value], ['somarel://localhost', true, name], own.error);
    const foreign = reports.get('sonda de fora');
    assert.deepEqual([foreign.origin, foreign.ok, foreign.error],
      ['null', false, 'the bridge answers only the frames of the embedded page']);
    // The page frame's box shows; the foreign frame's, asked at the same
    // moment and refused at once, does not.
    await s.waitFor(() => s.messageBoxes().includes('sonda da página'));
    assert.ok(!s.messageBoxes().includes('sonda de fora'), JSON.stringify(s.messageBoxes()));
    await s.execute(`document.querySelectorAll('iframe.sonda').forEach((f) => f.remove());
      history.replaceState({}, '', '/index.html');`);
    assert.deepEqual(await s.invoke('pendentes_sync'), { ok: true, value: 0 });
  });
});
