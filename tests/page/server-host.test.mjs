// The send messages name the host of the installation's base address, which
// the shell hands the page as window.nativeServerHost; the page's fixed
// host stands in when the installation gives no usable address.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeTempDir, removeDir, waitFor } from './page-app.mjs';
import { HostedApp, fillForm } from './send-peer.mjs';

const FALLBACK = 'supabase.vellamor.com.br';
const KEYS = { anon_key: 'anon', service_key: 'service' };

// [what, installation's base_url (none when undefined), host handed over]:
// nothing listens at these addresses, so each send fails at once.
const CASES = [
  ['an address with a port', 'http://127.0.0.1:9', '127.0.0.1:9'],
  ['user information and a path left out', 'https://ana:segredo@127.0.0.1:9/rest/', '127.0.0.1:9'],
  ['an address without a port', 'https://localhost', 'localhost'],
  ['an IPv6 address', 'http://[::1]:9', '[::1]:9'],
  ['an address that is not http', 'ftp://127.0.0.1:9', ''],
  ['no address', undefined, ''],
];

describe('the server the send messages name', () => {
  for (const [what, baseUrl, host] of CASES) {
    test(`${what}: ${host || 'the fixed host'}`, async () => {
      const dir = makeTempDir('page-host-');
      const installation = baseUrl === undefined ? KEYS : { base_url: baseUrl, ...KEYS };
      const app = await new HostedApp(dir, installation).start();
      try {
        assert.deepEqual(await app.exec(`return [typeof window.nativeServerHost, window.nativeServerHost];`),
          ['string', host]);
        assert.equal(await app.exec(`try { window.nativeServerHost = 'x'; } catch (e) {}
          try { delete window.nativeServerHost; } catch (e) {}
          return window.nativeServerHost;`), host, 'read-only');
        await fillForm(app);
        await app.exec(`openConfirmModal();`);
        const before = app.messageBoxes().length;
        await app.click('#confirm-send');
        await waitFor(() => app.messageBoxes().length > before, 'the send alert', 20000);
        const lines = app.messageBoxes().at(-1).split('\n');
        assert.equal(lines[0], '⚠️ Erro ao enviar para o Supabase.');
        assert.equal(lines[3], '🌐 Servidor: ' + (host || FALLBACK));
      } finally {
        await app.stop();
        removeDir(dir);
      }
    });
  }
});
