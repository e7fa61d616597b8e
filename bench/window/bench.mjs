// Time from process start to the page's load event: the program (the page
// on its own scheme) against a minimal WebKitGTK window loading the same
// page from a file. Both are started by WebKitWebDriver, which navigates
// each to its page, so the driver's share is the same on both sides. Runs
// alternate; prints each median and the ratio program / baseline.
//   node bench/window/bench.mjs [RUNS]   (env SOMAREL_BUILD_DIR: the build)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import * as h from '../../tests/window/harness.mjs';

const RUNS = Math.max(1, Math.min(50, Number(process.argv[2]) || 7));
const baseline = path.join(h.buildDir(), 'bench', 'window', 'window_baseline');
// The built page with its logo beside it, as the baseline opens it from a file.
const pageDir = fs.mkdtempSync(path.join(os.tmpdir(), 'somarel-bench-page-'));
const pageFile = pathToFileURL(h.pageCopy(pageDir)).href;

// Milliseconds from the program's start to the end of the page's load event.
async function once(options) {
  const s = await h.openApp(options);
  try {
    const loadEnd = await s.execute(`
      const nav = performance.getEntriesByType('navigation')[0];
      return performance.timeOrigin + nav.loadEventEnd;`);
    return loadEnd - Number(s.startedAtNs / 1000000n);
  } finally {
    await s.close();
  }
}

const median = (xs) => { const v = [...xs].sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };

// One data home per side, kept across its runs: each start after the first
// finds its folders, database and web storage in place, as on a till.
const programHome = h.makeDataHome();
const baseHome = h.makeDataHome();
const asProgram = { dataHome: programHome };
const asBaseline = { dataHome: baseHome, program: baseline, browserName: 'baseline', url: pageFile };
const program = [];
const base = [];
try {
  await once(asProgram);  // first starts create the folders; not counted
  await once(asBaseline);
  for (let i = 0; i < RUNS; i++) {
    program.push(await once(asProgram));
    base.push(await once(asBaseline));
  }
} finally {
  h.removeDataHome(programHome);
  h.removeDataHome(baseHome);
  fs.rmSync(pageDir, { recursive: true, force: true });
}
const ratio = median(program) / median(base);
console.log(`program  median ${median(program).toFixed(1)} ms  runs ${program.map((x) => x.toFixed(0)).join(' ')}`);
console.log(`baseline median ${median(base).toFixed(1)} ms  runs ${base.map((x) => x.toFixed(0)).join(' ')}`);
console.log(`ratio ${ratio.toFixed(3)} (goal <= 1.2)`);
process.exit(0);
