// Run by page-end.test.mjs under node's test runner: a file whose page's web
// process ends unasked in its second test. SOMAREL_FIXTURE_MARKS names a
// folder where each test that runs leaves a file of its name.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import * as h from './harness.mjs';

const ran = (name) => fs.writeFileSync(path.join(process.env.SOMAREL_FIXTURE_MARKS, name), '');

async function pageTitle(session) {
  return session.execute('return document.title;');
}

describe('a window whose page ends', () => {
  let session;
  before(async () => { session = await h.openApp(); });
  after(async () => { await session?.close(); });

  test('before the end', async () => {
    ran('before-the-end');
    assert.equal(await pageTitle(session), 'Somarel — O Vellamor');
  });

  test('the end', async () => {
    ran('the-end');
    const web = h.childProcesses(session.pid).filter((p) => p.comm === 'WebKitWebProces');
    assert.ok(web.length > 0, 'the program has a web process');
    for (const p of web) process.kill(p.pid, 'SIGKILL');
    await session.waitFor(() => session.unaskedPageEnds().length > 0, { timeout: 30000 });
    // Whether the driver has dropped the session by now or not, the test
    // fails naming the end.
    await pageTitle(session);
  });

  test('after the end', async () => {
    ran('after-the-end');
    await pageTitle(session);
  });

  test('later still', async () => {
    ran('later-still');
  });
});

describe('another window after it', () => {
  let session;
  before(async () => { session = await h.openApp(); });
  after(async () => { await session?.close(); });

  test('a window of its own', async () => {
    ran('a-window-of-its-own');
    assert.equal(await pageTitle(session), 'Somarel — O Vellamor');
  });
});
