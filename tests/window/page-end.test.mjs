// A file whose page's web process ends unasked fails once, naming the end,
// and not in each later test on the dropped session: page-end.fixture.mjs,
// run under node's test runner as CTest runs a test file, ends its page in
// its second test; a later group with a window of its own still runs.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const FIXTURE = path.join(path.dirname(fileURLToPath(import.meta.url)), 'page-end.fixture.mjs');

/* runFixture(marks): the fixture's TAP report and exit code, run with the
** driver of this file (run.sh's) and marks as its folder of marks. */
function runFixture(marks) {
  const env = { ...process.env, SOMAREL_FIXTURE_MARKS: marks };
  delete env.NODE_TEST_CONTEXT;  // a runner of its own, reporting on stdout
  const child = spawn(process.execPath, ['--test', '--test-reporter=tap', FIXTURE],
    { env, stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  return new Promise((resolve) => child.once('close', (code) => resolve({ out, code })));
}

/* results(tap): each test's name -> { ok, skip, block } (block: its report). */
function results(tap) {
  const found = new Map();
  const blocks = tap.split(/^\s*# Subtest: /m).slice(1);
  for (const block of blocks) {
    const name = block.slice(0, block.indexOf('\n'));
    const line = block.match(/^\s*(not ok|ok) \d+ - (.*)$/m);
    if (!line || !line[2].startsWith(name)) continue;  // a group: its tests come first
    found.set(name, { ok: line[1] === 'ok', skip: / # SKIP/.test(line[2]), block });
  }
  return found;
}

test('the test that meets the end fails naming it; the later ones skip; another window runs', async () => {
  const marks = fs.mkdtempSync(path.join(os.tmpdir(), 'somarel-page-end-'));
  try {
    const { out, code } = await runFixture(marks);
    const r = results(out);
    const report = `the fixture's report:\n${out}`;
    assert.notEqual(code, 0, report);
    assert.equal(r.get('before the end')?.ok, true, report);
    const end = r.get('the end');
    assert.equal(end?.ok, false, report);
    assert.equal(end.skip, false, report);
    assert.match(end.block, /the page's web process ended under the test/, report);
    assert.match(end.block, /Processo web da página terminou \(crashed\)/, report);
    for (const name of ['after the end', 'later still']) {
      assert.equal(r.get(name)?.skip, true, `${name}: skipped\n${report}`);
    }
    // The group after it ran, in a window of its own: the marks could be seen.
    assert.equal(r.get('a window of its own')?.ok, true, report);
    assert.deepEqual(fs.readdirSync(marks).sort(), ['a-window-of-its-own', 'before-the-end', 'the-end']);
    assert.match(out, /^# fail 1$/m, report);
  } finally {
    fs.rmSync(marks, { recursive: true, force: true });
  }
});
