// Error answers reach the page whole: a NUL in a text (a command's name, a
// printer port) shows as U+FFFD, and the text goes on past it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import * as h from './harness.mjs';

describe('error texts through the bridge', () => {
  let s;
  before(async () => { s = await h.openApp(); });
  after(async () => { if (s) await s.close(); });

  test('a text holding a NUL arrives whole, the NUL shown', async () => {
    // [what, calls before the one checked, the call, the whole text]
    const cases = [
      ['a command name with a NUL', [], ['pendentes_sync\u0000x', {}], 'Command pendentes_sync\uFFFDx not found'],
      ['a command name that is one NUL', [], ['\u0000', {}], 'Command \uFFFD not found'],
      ['a name with NULs on both sides', [], ['\u0000sb_online\u0000', {}], 'Command \uFFFDsb_online\uFFFD not found'],
      ['a plug-in key with a NUL', [], ['plugin:dialog|message\u0000x', { message: 'nunca' }],
        'plugin:dialog|message\uFFFDx not allowed: not granted by the page permissions'],
      ['a printer port with a NUL', [['configurar_impressora', { path: 'porta\u0000x' }]], ['teste_impressora', {}],
        'Falha ao enviar dados para porta\uFFFDx. Verifique se a impressora USB está conectada e ligada. ' +
        'Tente configurar manualmente em Config > Impressora.'],
      // Without a NUL the text is unchanged.
      ['a command name without a NUL', [], ['pendentes_syncx', {}], 'Command pendentes_syncx not found'],
    ];
    for (const [what, setup, [command, args], whole] of cases) {
      for (const [name, a] of setup) assert.deepEqual(await s.invoke(name, a), { ok: true, value: null }, what);
      const r = await s.invoke(command, args);
      assert.deepEqual(r, { ok: false, error: whole }, what);
    }
    assert.ok(!s.messageBoxes().includes('nunca'), 'the refused call showed nothing');
  });

  test('a value answer holding a NUL is whole, and the program still answers', async () => {
    assert.deepEqual(await s.invoke('set_loja', { loja: 'Loja\u0000B' }), { ok: true, value: null });
    assert.deepEqual(await s.invoke('get_loja'), { ok: true, value: 'Loja\u0000B' });
    assert.deepEqual(await s.invoke('pendentes_sync'), { ok: true, value: 0 });
  });
});
