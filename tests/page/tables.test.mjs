// Entry tables from the keyboard: typing, Enter navigation, adding and
// deleting rows.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { App, KEY, makeTempDir, removeDir, waitFor } from './page-app.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-tables-'); app = await new App(dir).start(); });
after(async () => { await app?.stop(); removeDir(dir); });

// Each case starts from a fresh draft: one blank row per table.
beforeEach(async () => {
  await app.exec(`localStorage.clear(); estado = freshEstado(); init();`);
});

const list = field => app.exec(`return JSON.parse(JSON.stringify(${field}));`);

// Waits for the 50 ms Enter move to land on the given cell.
async function focusIs(tbl, row, col) {
  let seen = null;
  try {
    return await waitFor(async () => {
      const f = seen = await app.focused();
      return f && f.tbl === tbl && f.row === row && f.col === col ? f : null;
    }, `focus on ${tbl}[${row}].${col}`, 3000);
  } catch (e) {
    throw new Error(e.message + '; the focus was on ' + JSON.stringify(seen));
  }
}

describe('entry tables', () => {
  test('typing with Enter walks the withdrawal row and opens new rows', async () => {
    await app.type(app.cell('tbl-sangrias', 0, 'hora'), '1230');
    assert.equal((await app.focused()).value, '12:30', 'the time mask shows while typing');
    await app.typeActive(KEY.ENTER);
    await focusIs('tbl-sangrias', 0, 'retirada');
    await app.typeActive('1.234');
    assert.deepEqual((await list('estado.sangrias'))[0], { hora: '12:30', retirada: 1234, gerente: '' });
    await app.typeActive(KEY.ENTER);
    await focusIs('tbl-sangrias', 0, 'gerente');
    assert.equal(await app.value('f-fech-dinheiro'), '1.234,00');
    assert.equal(await app.text('total-sangrias'), 'R$ 1.234,00');
    await app.typeActive('Ana');
    await app.typeActive(KEY.ENTER);
    // Past the last cell of the last row: a new blank row, focus on its time.
    await focusIs('tbl-sangrias', 1, 'hora');
    await app.typeActive('ab9');
    assert.equal((await app.focused()).value, '9', 'letters vanish from time cells');
    // Enter through an untouched row keeps adding rows.
    for (const col of ['retirada', 'gerente']) {
      await app.typeActive(KEY.ENTER);
      await focusIs('tbl-sangrias', 1, col);
    }
    await app.typeActive(KEY.ENTER);
    await focusIs('tbl-sangrias', 2, 'hora');
    const rows = await list('estado.sangrias');
    assert.deepEqual(rows, [
      { hora: '12:30', retirada: 1234, gerente: 'Ana' },
      { hora: '9', retirada: 0, gerente: '' },
      { hora: '', retirada: 0, gerente: '' },
    ]);
    // The left amount cell shows field text; the blank one shows the placeholder.
    const shown = await app.exec(`return Array.from(document.querySelectorAll('#tbl-sangrias tbody input[data-col="retirada"]'))
      .map(i => [i.value, i.placeholder]);`);
    assert.deepEqual(shown, [['1.234,00', '0,00'], ['', '0,00'], ['', '0,00']]);
  });

  test('Enter in the last cell of an earlier row moves down without adding, and selects money text', async () => {
    await app.click('.add-btn[data-tbl="tbl-despesas"]');
    await app.type(app.cell('tbl-despesas', 0, 'valor'), '12,5');
    await app.typeActive(KEY.ENTER);
    await focusIs('tbl-despesas', 1, 'desc');
    assert.equal((await list('estado.despesas')).length, 2);
    assert.equal(await app.exec(`return document.querySelector('#tbl-despesas tbody tr input[data-col="valor"]').value;`), '12,50');
    // Enter into a money cell selects its text, so typing replaces it.
    await app.click(app.cell('tbl-despesas', 0, 'obs'));
    await app.typeActive(KEY.ENTER);
    const f = await focusIs('tbl-despesas', 0, 'valor');
    assert.deepEqual([f.selStart, f.selEnd], [0, '12,50'.length]);
    await app.typeActive('7');
    assert.equal((await list('estado.despesas'))[0].valor, 7);
    assert.equal(await app.text('total-despesas'), 'R$ 7,00');
  });

  test('deleting rows keeps order; deleting the only row blanks it', async () => {
    for (let i = 1; i < 3; i++) await app.click('.add-btn[data-tbl="tbl-vales"]');
    for (const [row, name, amount] of [[0, 'A', '1'], [1, 'B', '2'], [2, 'C', '3']]) {
      await app.type(app.cell('tbl-vales', row, 'nome'), name);
      await app.type(app.cell('tbl-vales', row, 'valor'), amount);
    }
    assert.equal(await app.text('total-vales'), 'R$ 6,00');
    await app.click('#tbl-vales tbody tr:nth-child(2) .row-del');
    assert.deepEqual(await list('estado.vales'), [{ nome: 'A', valor: 1 }, { nome: 'C', valor: 3 }]);
    assert.equal(await app.text('total-vales'), 'R$ 4,00');
    assert.equal(await app.value('sys-vales'), '4,00');
    // The remaining inputs carry the new positions.
    assert.deepEqual(await app.exec(`return Array.from(document.querySelectorAll('#tbl-vales tbody input[data-col="nome"]'))
      .map(i => [i.value, i.dataset.row]);`), [['A', '0'], ['C', '1']]);
    await app.click('#tbl-vales tbody tr:nth-child(1) .row-del');
    await app.click('#tbl-vales tbody tr:nth-child(1) .row-del');
    assert.deepEqual(await list('estado.vales'), [{ nome: '', valor: 0 }]);
    assert.equal(await app.text('total-vales'), 'R$ 0,00');
    assert.equal(await app.value('sys-vales'), '');
  });

  test('blanking a restored row keeps members that are no column', async () => {
    await app.exec(`estado.vales = [{nome: 'Rui', obs: 'adiantamento', valor: '12,5'}]; renderTable('tbl-vales'); updateTotals();`);
    assert.equal(await app.text('total-vales'), 'R$ 12,50', 'money text is summed through parseNum');
    await app.type(app.cell('tbl-vales', 0, 'nome'), 'z');
    assert.deepEqual((await list('estado.vales'))[0], { nome: 'Ruiz', obs: 'adiantamento', valor: '12,5' });
    await app.click('#tbl-vales tbody tr:nth-child(1) .row-del');
    assert.deepEqual(await list('estado.vales'), [{ nome: '', obs: 'adiantamento', valor: 0 }]);
  });

  test('add buttons add a blank row with the focus in its first cell, also after a clear', async () => {
    await app.click('.add-btn[data-tbl="tbl-sangrias"]');
    await focusIs('tbl-sangrias', 1, 'hora');
    const added = await app.exec(`const i = document.querySelector('#tbl-sangrias tbody tr:nth-child(2) input[data-col="retirada"]');
      return [i.value, i.placeholder];`);
    assert.deepEqual(added, ['', '0,00']);
    assert.deepEqual((await list('estado.sangrias'))[1], { hora: '', retirada: 0, gerente: '' });
    await app.click('.add-btn[data-tbl="tbl-cartao-pix"]');
    await focusIs('tbl-cartao-pix', 1, 'valor');
    // Cleared draft: no rows, but the add buttons still add one.
    await app.exec(`clearDraft();`);
    assert.equal(await app.exec(`return document.querySelectorAll('#tbl-cartao-debito tbody tr').length;`), 0);
    await app.click('.add-btn[data-tbl="tbl-cartao-debito"]');
    await focusIs('tbl-cartao-debito', 0, 'valor');
    await app.typeActive('33,333');
    assert.deepEqual(await list('estado.cartoes.debito'), [{ valor: 33.333 }]);
    assert.equal(await app.text('total-cartao-debito'), 'R$ 33,333');
    assert.equal(await app.value('sys-debito'), '33,33');
  });
});
