// The cost of the recompute on each keystroke, in the program's window:
// updateTotals with 50 rows in each of the ten tables, beside an empty
// recompute that writes the same elements without computing anything.
// Prints both medians and their ratio, and writes them to
// <test output>/page-update-totals.json.
//   node bench/page/bench.mjs   (env SOMAREL_BUILD_DIR: the build)
import fs from 'node:fs';
import path from 'node:path';
import * as harness from '../../tests/window/harness.mjs';
import { App, makeTempDir, removeDir } from '../../tests/page/page-app.mjs';

const dir = makeTempDir('page-bench-');
let app;
let result;
try {
  app = await new App(dir).start();
  result = await app.exec(`
    for (const id of PRE_FILL_TABLES) {
      const list = getField(id);
      list.length = 0;
      for (let i = 0; i < 50; i++) {
        const row = emptyRow(id);
        for (const col of TABLES[id].cols) row[col] = isMoneyCol(col) ? (i * 7.31) % 113 : 'item ' + i;
        list.push(row);
      }
      renderTable(id);
    }
    document.getElementById('sys-troco').value = '150,00';
    document.getElementById('f-saldo-esperado').value = '1.234,56';

    // The same element writes as updateTotals, with fixed texts and no sums.
    const TEXT_IDS = ['total-sangrias', 'total-despesas', 'total-pix', 'total-vales', 'total-receber',
      'total-cancelamentos', 'total-cartao-credito', 'total-cartao-debito', 'total-cartao-alimentacao',
      'total-cartao-pix', 'soma-cartoes', 'sys-total', 'fech-total'];
    const VALUE_IDS = ['sys-credito', 'sys-debito', 'sys-alimentacao', 'sys-pix', 'sys-pixcnpj', 'sys-vales',
      'sys-receber', 'f-fech-dinheiro', 'f-fech-cartoes', 'f-fech-receber'];
    function emptyRecompute() {
      for (const id of TEXT_IDS) setText(id, 'R$ 0,00');
      for (const id of VALUE_IDS) setVal(id, '');
      val('sys-troco'); val('f-saldo-esperado');
      const d = document.getElementById('diferenca');
      d.textContent = 'R$ 0,00'; d.className = 'dif-value zero';
      const b = document.getElementById('dif-badge');
      b.textContent = '✓ OK'; b.style.background = '#e8f5e9'; b.style.color = '#2e7d32'; b.style.display = 'inline';
    }

    // The web view rounds performance.now() to whole milliseconds: each run
    // times a batch of calls and divides.
    const BATCH = 100;
    function medianMs(fn) {
      for (let i = 0; i < 20; i++) fn();
      const runs = [];
      for (let r = 0; r < 200; r++) {
        const t0 = performance.now();
        for (let i = 0; i < BATCH; i++) fn();
        runs.push((performance.now() - t0) / BATCH);
      }
      runs.sort((a, b) => a - b);
      return (runs[99] + runs[100]) / 2;
    }
    const full = medianMs(updateTotals);
    const empty = medianMs(emptyRecompute);
    updateTotals();
    return { rowsPerTable: 50, runs: 200, batch: BATCH, updateTotalsMs: full, emptyRecomputeMs: empty,
      ratio: empty > 0 ? full / empty : null, userAgent: navigator.userAgent };`);
} finally {
  await app?.stop();
  removeDir(dir);
}
const line = `updateTotals ${result.updateTotalsMs.toFixed(3)} ms, empty recompute ` +
  `${result.emptyRecomputeMs.toFixed(3)} ms, ratio ${result.ratio ? result.ratio.toFixed(2) : 'n/a'} ` +
  `(median of ${result.runs} runs of ${result.batch} calls, ${result.rowsPerTable} rows per table)`;
console.log(line);
fs.writeFileSync(path.join(harness.outputDir(), 'page-update-totals.json'), JSON.stringify(result, null, 2) + '\n');
process.exit(0);
