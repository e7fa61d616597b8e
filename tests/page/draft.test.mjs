// The draft: the one-second autosave and the row it leaves in the local
// store, the draft after a restart of the program, the sales field's text
// around editing, and "Apagar tudo".
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { App, daysOfRun, makeTempDir, removeDir, sleep, somarelInvoke, waitFor } from './page-app.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-draft-'); app = await new App(dir).start(); });
after(async () => { await app?.stop(); removeDir(dir); });

const draft = () => app.exec(`return JSON.parse(JSON.stringify(estado));`);
const stored = () => app.exec(`return localStorage.getItem('sm_v7');`);

// Counts the autosaves: the timer calls these two page functions by name;
// at: when each draft save came.
const spySaves = () => app.exec(`
  window._saves = { state: 0, native: 0, at: [] };
  const saveState0 = saveState, native0 = nativeSaveLocal;
  window.saveState = function () { _saves.state++; _saves.at.push(performance.now()); return saveState0(); };
  window.nativeSaveLocal = function () { _saves.native++; return native0(); };`);
const saves = () => app.exec(`return { state: _saves.state, native: _saves.native };`);

// The local store's rows of a shop, read through the real router.
const storedRows = loja => somarelInvoke(app.dataFolder, 'listar_fechamentos', { loja });

describe('draft and autosave', () => {
  test('ten keystrokes 200 ms apart give one save, a second after the last', async () => {
    assert.equal(await stored(), null, 'starting stores nothing');
    await spySaves();
    const field = await app.reveal('#sys-troco');
    await app.s.click(field);
    // When each keystroke reached the page: a busy machine may space two of
    // them by more than the second the autosave waits for, and then it
    // rightly saves between them.
    await app.exec(`window._keys = [];
      document.getElementById('sys-troco').addEventListener('input', () => _keys.push(performance.now()), true);`);
    for (const ch of '1234567,89') {
      await app.s.sendKeys(field, ch);
      await sleep(200);
    }
    await waitFor(async () => app.exec(`return _saves.at.length > 0 && _saves.at.at(-1) > _keys.at(-1);`),
      'the autosave after the last keystroke', 5000);
    const { keys, times } = await app.exec(`return { keys: _keys, times: _saves.at };`);
    assert.equal(keys.length, 10, 'every keystroke reached the field');
    // Each save a second after the keystroke before it, none between two
    // keystrokes less than a second apart, one after the last: one save in
    // all when they came as typed.
    const gaps = keys.map((k, i) => (keys[i + 1] ?? Infinity) - k);
    const expected = gaps.filter(g => g >= 1000).length;
    const early = times.filter(t => { const before = keys.filter(k => k < t); return t - before.at(-1) < 995; });
    assert.deepEqual(early, [], 'no save within a second of a keystroke');
    assert.ok(times.length <= expected,
      `${times.length} saves for ${expected - 1} pauses of a second or more between keystrokes (${gaps.map(Math.round)})`);
    assert.equal(times.filter(t => t > keys.at(-1)).length, 1, 'one save after the last keystroke');
    // Every save runs from the one timer: with none pending, no other comes.
    assert.equal(await app.exec(`return _saveTimer;`), null, 'no further save pending');
    assert.deepEqual(await saves(), { state: times.length, native: times.length }, 'each save stored locally too');
    const d = JSON.parse(await stored());
    assert.equal(d.saldo_troco, 1234567.89);
    assert.match(d.updatedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const rows = await waitFor(() => { const r = storedRows('Lumeira'); return r.length ? r : null; }, 'the stored row');
    assert.equal(rows.length, 1);
    assert.deepEqual([rows[0].uuid, rows[0].data, rows[0].sync_status], [d.uuid, d.data, 'local']);
    const row = somarelInvoke(app.dataFolder, 'buscar_fechamento_por_id', { id: rows[0].id });
    assert.deepEqual([row.uuid, row.loja, row.saldo_troco], [d.uuid, 'Lumeira', 1234567.89]);
  });

  test('the draft comes back after a restart of the program', async () => {
    await app.type('#f-operador', 'Joana Lima');
    await app.exec(`document.getElementById('f-turno').value = 'manhã';
      document.getElementById('f-turno').dispatchEvent(new Event('change'));`);
    // A closing of a new identity is an unsent one: the mark of a send is
    // set once the draft is saved under it.
    await waitFor(async () => JSON.parse(await stored() || '{}').turno === 'manhã', 'the save of the identity');
    await app.exec(`estado.sync_status = 'synced';`);
    await app.type('#f-saldo-esperado', '150,5');
    await app.type(app.cell('tbl-sangrias', 0, 'hora'), '0930');
    await app.type(app.cell('tbl-sangrias', 0, 'retirada'), '200');
    await app.type(app.cell('tbl-cartao-credito', 0, 'valor'), '33,333');
    await app.type('#f-clientes', '42');
    await app.type('#f-frango', '7');
    await app.type('#f-vendas', '1234,5');
    await app.type('#f-obs', 'Troco <b>conferido</b>');
    await app.click('#f-data');
    await waitFor(async () => JSON.parse(await stored() || '{}').observacoes === 'Troco <b>conferido</b>', 'the save');
    const before = await draft();
    await app.restart();
    const after = await draft();
    for (const key of ['uuid', 'loja', 'data', 'operador', 'turno', 'saldo_troco', 'saldo_esperado', 'sangrias',
      'cartoes', 'clientes', 'frango', 'vendas', 'observacoes', 'sync_status', 'id_local']) {
      assert.deepEqual(after[key], before[key], key);
    }
    assert.equal(after.sync_status, 'synced');
    const form = await app.exec(`return ['f-operador', 'f-turno', 'f-loja', 'sys-troco', 'f-saldo-esperado', 'f-clientes',
      'f-frango', 'f-vendas', 'f-obs', 'f-fech-dinheiro', 'sys-credito'].map(id => document.getElementById(id).value);`);
    assert.deepEqual(form, ['Joana Lima', 'manhã', 'Lumeira', '1.234.567,89', '150,50', '42', '7', '1.234,50',
      'Troco <b>conferido</b>', '200,00', '33,33']);
    assert.equal(await app.text('fechamento-id'), `Lumeira_${before.data}_op`);
    assert.equal(await app.text('total-cartao-credito'), 'R$ 33,333');
    assert.equal(await app.exec(`return document.querySelector('#tbl-sangrias tbody input[data-col="hora"]').value;`), '09:30');
    assert.equal(await app.exec(`return document.querySelectorAll('#tbl-despesas tbody tr').length;`), 1,
      'an empty list gets one blank row');
  });

  test('a stored draft of another day keeps its date; unreadable text gives a fresh draft', async () => {
    await app.exec(`const d = JSON.parse(localStorage.getItem('sm_v7')); d.data = '2020-02-03'; d.turno = 'noite';
      localStorage.setItem('sm_v7', JSON.stringify(d));`);
    assert.equal(await app.exec(`return loadState();`), true);
    assert.deepEqual(await app.exec(`return [estado.data, val('f-data'), val('f-turno'), document.getElementById('f-turno').selectedIndex];`),
      ['2020-02-03', '2020-02-03', '', -1]);
    await app.exec(`localStorage.setItem('sm_v7', '{not json');`);
    const uuid = (await draft()).uuid;
    assert.equal(await app.exec(`return loadState();`), false);
    assert.equal((await draft()).uuid, uuid, 'a failed restore leaves the draft alone');
  });

  test('the sales field shows a positive amount in field text when left and as plain text when entered', async () => {
    await app.exec(`setVal('f-vendas', '');`);
    await app.type('#f-vendas', '1234,5');
    await app.click('#f-obs');
    assert.equal(await app.value('f-vendas'), '1.234,50', 'left');
    await app.click('#f-vendas');
    assert.equal(await app.value('f-vendas'), '1234,5', 'entered');
    await app.click('#f-obs');
    assert.equal(await app.value('f-vendas'), '1.234,50', 'left again');
    assert.equal((await draft()).vendas, 1234.5);
    // A negative amount stays as typed, left and entered.
    await app.exec(`setVal('f-vendas', '');`);
    await app.type('#f-vendas', '-5');
    await app.click('#f-obs');
    await app.click('#f-vendas');
    assert.equal(await app.value('f-vendas'), '-5');
    await app.click('#f-obs');
    assert.equal(await app.value('f-vendas'), '-5');
  });

  test('"Apagar tudo" starts a new draft that keeps shop and date, with no rows', async () => {
    await app.exec(`localStorage.setItem('sm_v7', JSON.stringify(estado));`);
    // The shop's change is saved at once: a new shop gives the draft a
    // fresh uuid at its save, which must not fall inside the question below.
    await app.exec(`document.getElementById('f-loja').value = 'Ortelha';
      document.getElementById('f-loja').dispatchEvent(new Event('change')); flushPendingSave();`);
    const old = await draft();
    await app.click('#btn-limpar');
    const box = await app.exec(`const m = document.getElementById('clear-modal');
      return m && [m.textContent, getComputedStyle(m).zIndex];`);
    assert.ok(box[0].includes('⚠️ Limpar Rascunho') && box[0].includes('apagar todas as informações'), box[0]);
    assert.equal(box[1], '999999');
    await app.click('#clear-cancel');
    assert.equal(await app.exec(`return document.getElementById('clear-modal');`), null);
    assert.equal((await draft()).uuid, old.uuid, 'Cancelar changes nothing');

    await spySaves();
    await app.click('#btn-limpar');
    await app.click('#clear-confirm');
    const d = await draft();
    assert.notEqual(d.uuid, old.uuid);
    assert.deepEqual({ ...d, uuid: 'X' }, {
      uuid: 'X', loja: 'Ortelha', data: old.data, operador: '', turno: '', saldo_troco: 0, fechamento: 0,
      saldo_esperado: 0, diferenca: 0, despesas: [], sangrias: [], pixcnpj: [], vales: [], receber: [],
      cancelamentos: [], cartoes: { credito: [], debito: [], alimentacao: [], pix: [] },
      fechamento_contado: { dinheiro: 0, cartoes: 0, receber: 0 }, observacoes: '', id_local: null, sync_status: 'local',
    });
    assert.equal(await stored(), null);
    assert.equal(await app.exec(`return document.querySelectorAll('tbody tr').length;`), 0);
    assert.deepEqual(await app.exec(`return ['f-operador', 'f-turno', 'f-loja', 'f-data', 'sys-troco', 'f-saldo-esperado', 'f-obs',
      'f-vendas', 'f-clientes', 'f-frango', 'sys-credito'].map(val);`), ['', '', 'Ortelha', old.data, '', '', '', '', '', '', '']);
    assert.equal(await app.text('fechamento-id'), `Lumeira_${old.data}_op`.replace('Lumeira', 'Ortelha'));
    assert.equal(await app.text('total-cartao-credito'), 'R$ 0,00');
    assert.equal(await app.exec(`const t = document.getElementById('notice-toast'); return t && t.textContent;`), 'Rascunho limpo.');
    // The record right after the clear: empty lists, no counters, no sales.
    const rec = await app.exec(`return buildEstadoForBackend();`);
    assert.deepEqual([rec.sangrias, rec.cartoes.credito, 'clientes' in rec, 'frango' in rec, 'vendas' in rec],
      [[], [], false, false, false]);
    assert.equal(await app.exec(`return _saveTimer;`), null, 'clearing schedules no save');
    assert.deepEqual(await saves(), { state: 0, native: 0 }, 'clearing saved nothing');
    await app.restart();
    const fresh = await draft();
    assert.deepEqual([daysOfRun().includes(fresh.data), fresh.loja, fresh.sangrias.length], [true, 'Lumeira', 1],
      `a restart before any edit starts a fresh draft dated today (${fresh.data})`);
  });
});

describe('restored drafts that hold odd rows', () => {
  // Members a stored draft may hold that are no rows, or that cannot be
  // made text ({"toString": 1} makes String() throw).
  const ODD = {
    uuid: 'u-odd', loja: 'Lumeira', data: '2026-06-11', operador: { toString: 1 }, turno: 'tarde',
    saldo_troco: { toString: 1 }, clientes: { toString: 1 }, observacoes: { toString: 1 },
    sangrias: [5, null],
    despesas: [{ desc: { toString: 1 }, obs: 'conta', valor: { toString: 1 } }],
    vales: [[1, 2]],
    receber: 'no list',
    cartoes: { credito: [{ valor: { toString: 1 } }, 'abc', 7] },
  };
  const cells = tbl => app.exec(`return Array.from(document.querySelectorAll('#' + arguments[0] + ' tbody tr'))
    .map(tr => Array.from(tr.querySelectorAll('input')).map(i => i.value));`, tbl);

  test('odd members show as blank rows and empty text, and take what is typed', async () => {
    await app.exec(`localStorage.setItem('sm_v7', JSON.stringify(arguments[0]));`, ODD);
    assert.equal(await app.exec(`return loadState();`), true);
    // [table, rows as shown]
    const shown = [
      ['tbl-sangrias', [['', '', ''], ['', '', '']]],
      ['tbl-despesas', [['', 'conta', '']]],
      ['tbl-vales', [['', '']]],
      ['tbl-receber', [['', '']]],
      ['tbl-cartao-credito', [[''], [''], ['7,00']]],
    ];
    for (const [tbl, rows] of shown) assert.deepEqual(await cells(tbl), rows, tbl);
    assert.deepEqual(await app.exec(`return ['f-operador', 'f-obs', 'sys-troco', 'f-clientes'].map(val);`), ['', '', '', '']);

    await app.type(app.cell('tbl-sangrias', 1, 'hora'), '0930');
    await app.type(app.cell('tbl-sangrias', 0, 'retirada'), '50');
    await app.type(app.cell('tbl-despesas', 0, 'desc'), 'Gás');
    await app.type(app.cell('tbl-vales', 0, 'nome'), 'Rui');
    await app.type(app.cell('tbl-vales', 0, 'valor'), '5');
    await waitFor(async () => JSON.parse(await stored()).vales[0].valor === 5, 'the autosave');
    const d = JSON.parse(await stored());
    assert.deepEqual(d.sangrias, [{ hora: '', retirada: 50, gerente: '' }, { hora: '09:30', retirada: 0, gerente: '' }]);
    assert.deepEqual([d.despesas[0].desc, d.despesas[0].obs], ['Gás', 'conta']);
    assert.deepEqual(d.vales, [{ nome: 'Rui', valor: 5 }]);
    const rec = await app.exec(`return buildEstadoForBackend();`);
    assert.deepEqual([rec.operador, rec.observacoes, rec.total_sangrias, rec.total_despesas, rec.total_vales,
      rec.cartoes.credito], ['', '', 50, 0, 5, [0, 0, 7]]);
    assert.deepEqual(rec.despesas, [{ desc: 'Gás', obs: 'conta', valor: 0 }]);
    await app.exec(`fillConfirmSummary();`);
    assert.match(await app.text('confirm-summary'), /💸 Sangrias: R\$ 50,00/, 'the summary builds');
    const receipt = await app.exec(`return buildPrintHTML(buildReciboData()).length > 0;`);
    assert.equal(receipt, true, 'the receipt builds');
    const row = await waitFor(() => storedRows('Lumeira').find(r => r.data === '2026-06-11' && r.turno === 'tarde'),
      'the stored row');
    assert.equal(row.uuid, d.uuid);
  });
});
