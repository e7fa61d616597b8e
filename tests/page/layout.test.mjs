// The form's layout in the real window: a filled form photographed into the
// test output folder, the minimum window size keeping its columns, and what
// an operator sees at the usual and the minimum window size: fields reached
// with Tab clear of the sticky header, the meta bar's fields of one height,
// large amounts whole in the system box, long values inside the 80 mm
// receipt.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { App, KEY, makeTempDir, removeDir, saveScreenshot, waitFor } from './page-app.mjs';
import { SAMPLE, fillForm } from './send-peer.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-layout-'); app = await new App(dir).start(); });
after(async () => { await app?.stop(); removeDir(dir); });

const rect = css => app.exec(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
  return { x: Math.round(r.x), y: Math.round(r.y), w: Math.round(r.width), h: Math.round(r.height) };`, css);

describe('layout', () => {
  test('a fresh page: labels, placeholders and the hidden badge', async () => {
    const s = await app.exec(`return {
      title: document.title, header: document.getElementById('fechamento-id').textContent === '—' ? 'dash' : 'id',
      badge: document.getElementById('dif-badge').style.display,
      turno: document.getElementById('f-turno').selectedOptions[0].textContent,
      loja: val('f-loja'), lang: document.documentElement.lang,
      readonlyTab: ['sys-credito','sys-pixcnpj'].map(id => document.getElementById(id).tabIndex),
      sendClass: document.getElementById('btn-enviar').className };`);
    // The badge shows from the first recompute on, which the start runs.
    assert.deepEqual(s, { title: 'Somarel — O Vellamor', header: 'id', badge: 'inline', turno: '—', loja: 'Lumeira',
      lang: 'pt-BR', readonlyTab: [-1, -1], sendClass: 'btn' });
  });

  test('a filled form, photographed', async () => {
    await app.type('#f-operador', 'Joana');
    await app.exec(`const t = document.getElementById('f-turno'); t.value = 'tarde'; t.dispatchEvent(new Event('change'));`);
    await app.type('#sys-troco', '200');
    await app.typeActive(KEY.ENTER);
    const typeRows = async (tbl, rows) => {
      for (let i = 0; i < rows.length; i++) {
        if (i > 0) await app.click(`.add-btn[data-tbl="${tbl}"]`);
        for (const [col, text] of Object.entries(rows[i])) await app.type(app.cell(tbl, i, col), text);
      }
    };
    await typeRows('tbl-sangrias', [{ hora: '1030', retirada: '300', gerente: 'Carlos' }, { hora: '1545', retirada: '150,5', gerente: 'Helena' }]);
    await typeRows('tbl-despesas', [{ desc: 'Energia', obs: 'conta de luz', valor: '89,9' }]);
    await typeRows('tbl-pix', [{ nome: 'Mercado Sol', valor: '120' }]);
    await typeRows('tbl-vales', [{ nome: 'Rui', valor: '50' }]);
    await typeRows('tbl-receber', [{ nome: 'Dona Lia', valor: '35,75' }]);
    await typeRows('tbl-cancelamentos', [{ numero: '1042', valor: '12', motivo: 'pedido errado' }]);
    await typeRows('tbl-cartao-credito', [{ valor: '1.250,40' }, { valor: '33,333' }]);
    await typeRows('tbl-cartao-debito', [{ valor: '640' }]);
    await typeRows('tbl-cartao-alimentacao', [{ valor: '210,3' }]);
    await typeRows('tbl-cartao-pix', [{ valor: '95' }]);
    await app.type('#f-saldo-esperado', '2624,03');
    await app.type('#f-vendas', '3500');
    await app.type('#f-clientes', '87');
    await app.type('#f-frango', '23');
    await app.type('#f-obs', 'Fechamento conferido.');
    await app.click('#f-data');
    assert.equal(await app.text('sys-total'), 'R$ 2.634,783');
    assert.equal(await app.text('diferenca'), 'R$ -1,25');
    assert.equal(await app.text('dif-badge'), '✓ OK');
    await app.exec(`window.scrollTo(0, 0);`);
    const top = await saveScreenshot(app, 'page-filled-top.png');
    await app.exec(`window.scrollTo(0, document.body.scrollHeight);`);
    const bottom = await saveScreenshot(app, 'page-filled-bottom.png');
    console.log('# screenshots:', top, bottom);
  });

  test('at the minimum window size the columns and card blocks stay side by side', async () => {
    await app.s.h.setWindowRect({ width: 900, height: 650 });
    const [left, right] = [await rect('.col-left'), await rect('.col-right')];
    assert.equal(left.y, right.y);
    assert.ok(right.x >= left.x + left.w - 1, JSON.stringify([left, right]));
    const cards = [];
    for (const t of ['credito', 'debito', 'alimentacao', 'pix']) cards.push(await rect(`#tbl-cartao-${t}`));
    assert.ok(cards.every(c => c.y === cards[0].y), JSON.stringify(cards));
    // The page scrolls as a whole while the header stays at the top.
    await app.exec(`window.scrollTo(0, 400);`);
    assert.ok(await app.exec(`return window.scrollY;`) > 0);
    assert.equal((await rect('.header')).y, 0);
    await saveScreenshot(app, 'page-minimum-size.png');
    await app.s.h.setWindowRect({ width: 1100, height: 780 });
  });
});

// The usual window and the minimum one.
const SIZES = [{ width: 1100, height: 780 }, { width: 900, height: 650 }];

/* resize(size): the window at that size, laid out and painted. */
async function resize(size) {
  await app.s.h.setWindowRect(size);
  await waitFor(() => app.exec(`return innerWidth === arguments[0] && innerHeight === arguments[1];`,
    size.width, size.height), 'the window at ' + size.width + ' × ' + size.height);
  await app.execAsync(`const done = arguments[arguments.length - 1];
    requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
}

/* pressKeys(keys, modifier): each key pressed and released in turn, with
** the modifier key held down throughout when one is given. */
async function pressKeys(keys, modifier) {
  const actions = [];
  if (modifier) actions.push({ type: 'keyDown', value: modifier });
  for (const k of keys) actions.push({ type: 'keyDown', value: k }, { type: 'keyUp', value: k });
  if (modifier) actions.push({ type: 'keyUp', value: modifier });
  await app.s.h.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions }] });
  await app.s.h.cmd('DELETE', '/actions');
  await app.execAsync(`const done = arguments[arguments.length - 1];
    requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
}
const SHIFT = '\uE008';

describe('what the operator sees at both window sizes', () => {
  before(async () => {
    await app.exec(`localStorage.clear(); document.getElementById('print-preview-overlay')?.remove();
      estado = freshEstado(); init();`);
  });
  after(async () => {
    await app.exec(`document.getElementById('print-preview-overlay')?.remove();`);
    await resize(SIZES[0]);
  });

  // Each case: the field focused first, the page scrolled so that the
  // element `at` has its top `top` px below the top of the view (the header
  // is 54 px high), the keys, and the field that must end up focused and in
  // full view below the header.
  const TAB_CASES = [
    { what: 'Tab from the last button of the left column up to the float at the top of the right one',
      from: '.add-btn[data-tbl="tbl-cancelamentos"]', at: '.add-btn[data-tbl="tbl-cancelamentos"]', top: 300,
      keys: [KEY.TAB], to: 'sys-troco' },
    { what: 'Shift+Tab from the counted cash just below the header up to the expected balance',
      from: '#f-fech-dinheiro', at: '#f-fech-dinheiro', top: 60, shift: true, keys: [KEY.TAB], to: 'f-saldo-esperado' },
    { what: 'Tab into the expected balance lying under the header',
      from: '#sys-troco', at: '#f-saldo-esperado', top: 20, keys: [KEY.TAB], to: 'f-saldo-esperado' },
    { what: 'Shift+Tab from the second withdrawal just below the header back to the first',
      from: '#tbl-sangrias tbody tr:nth-child(2) input', at: '#tbl-sangrias tbody tr:nth-child(2) input',
      top: 60, shift: true, keys: [KEY.TAB, KEY.TAB], to: 'tbl-sangrias' },
  ];

  for (const size of SIZES) {
    const name = size.width + 'x' + size.height;

    test(`${name}: a field reached with the keyboard is not hidden under the sticky header`, async () => {
        await resize(size);
      const hidden = [];
      for (const c of TAB_CASES) {
        await app.exec(`estado.sangrias = [{ hora: '10:30', retirada: 100, gerente: 'Carlos' },
          { hora: '15:45', retirada: 150.5, gerente: 'Helena' }]; renderAllTables();`);
        await app.exec(`document.querySelector(arguments[0]).focus({ preventScroll: true });
          const at = document.querySelector(arguments[1]);
          window.scrollTo(0, at.getBoundingClientRect().top + window.scrollY - arguments[2]);`, c.from, c.at, c.top);
        await pressKeys(c.keys, c.shift ? SHIFT : null);
        const got = await app.exec(`const a = document.activeElement, r = a.getBoundingClientRect();
          return { id: a.id || a.dataset.tbl || '', top: r.top, bottom: r.bottom,
            header: document.querySelector('.header').getBoundingClientRect().bottom, view: innerHeight };`);
        if (got.id !== c.to || got.top < got.header || got.bottom > got.view) hidden.push({ case: c.what, ...got });
      }
      assert.deepEqual(hidden, []);
      await saveScreenshot(app, `keyboard-focus-${name}.png`);
      await app.exec(`document.activeElement.blur(); estado.sangrias = []; renderAllTables(); updateTotals();
        window.scrollTo(0, 0);`);
    });

    test(`${name}: the meta bar's four fields are of one height and their labels on one line`, async () => {
      await resize(size);
      await app.exec(`window.scrollTo(0, 0);`);
      const got = await app.exec(`return ['f-data', 'f-operador', 'f-turno', 'f-loja'].map(id => {
        const field = document.getElementById(id).getBoundingClientRect();
        const label = document.querySelector('label[for="' + id + '"]').getBoundingClientRect();
        return { id, height: field.height, top: field.top, label: label.top };
      });`);
      for (const key of ['height', 'top', 'label']) {
        assert.equal(new Set(got.map(f => f[key])).size, 1, `${key}: ${JSON.stringify(got)}`);
      }
      await saveScreenshot(app, `meta-bar-${name}.png`);
    });

    test(`${name}: amounts up to R$ 9.999.999,99 show whole in the system box`, async () => {
      await resize(size);
      await app.exec(`window.scrollTo(0, 0);`);
      // The credit total arrives as the form computes it; the other fields
      // are written as the form writes them.
      await app.exec(`estado.cartoes.credito = [{ valor: 9999999.99 }]; renderAllTables(); updateTotals();`);
      const got = await app.exec(`const ids = ['sys-troco', 'sys-credito', 'sys-debito', 'sys-alimentacao', 'sys-vales',
          'sys-receber', 'sys-pix', 'sys-pixcnpj'];
        for (const id of ids) if (id !== 'sys-credito') setVal(id, '9.999.999,99');
        return ids.map(id => { const el = document.getElementById(id);
          return { id, value: el.value, scroll: el.scrollWidth, client: el.clientWidth }; });`);
      for (const f of got) {
        assert.equal(f.value, '9.999.999,99', f.id);
        assert.ok(f.scroll <= f.client, `${f.id} cut: ${JSON.stringify(f)}`);
      }
      await saveScreenshot(app, `system-box-${name}.png`);
      await app.exec(`estado.cartoes.credito = []; renderAllTables(); setVal('sys-troco', ''); updateTotals();`);
    });

    test(`${name}: long values wrap inside the 80 mm receipt`, async () => {
      await resize(size);
      await app.exec(`document.getElementById('print-preview-overlay')?.remove();`);
      const operador = 'Zé <b>x</b> & "Conceição"';
      await fillForm(app, { ...SAMPLE, operador,
        despesas: [{ desc: 'Manutenção da câmara fria do estoque', obs: 'técnico', valor: 1234.5 },
          { desc: 'Hortifrutigranjeirosdosítio', obs: '', valor: 80 }] });
      await app.click('#btn-recibo');
      await waitFor(() => app.exec(`const f = document.getElementById('print-iframe');
        return !!(f && f.contentDocument && f.contentDocument.querySelector('.footer'));`), 'the receipt preview');
      const got = await app.exec(`const doc = document.getElementById('print-iframe').contentDocument;
        const body = doc.body.getBoundingClientRect(), pad = 8;
        const column = { left: body.left + pad, right: body.right - pad };
        const lines = el => { const range = doc.createRange(); range.selectNodeContents(el);
          return new Set(Array.from(range.getClientRects()).map(r => Math.round(r.top))).size; };
        return { column, page: [doc.documentElement.scrollWidth, doc.documentElement.clientWidth],
          rows: Array.from(doc.querySelectorAll('.row')).map(row => ({ text: row.textContent,
            value: row.querySelector('.val').textContent, valueLines: lines(row.querySelector('.val')),
            scroll: row.scrollWidth, client: row.clientWidth,
            parts: Array.from(row.children).map(c => { const r = c.getBoundingClientRect(); return [r.left, r.right]; }) })) };`);
      // 80 mm at 96 px to the inch, less the 8 px padding on each side.
      assert.ok(Math.abs(got.column.right - got.column.left - (80 * 96 / 25.4 - 16)) < 1, JSON.stringify(got.column));
      assert.ok(got.rows.some(r => r.text === 'Operador:' + operador), 'the operator row shows the whole name');
      for (const r of got.rows) {
        assert.ok(r.scroll <= r.client, `row runs past the column: ${JSON.stringify(r)}`);
        for (const [left, right] of r.parts) {
          assert.ok(left >= got.column.left - 0.5 && right <= got.column.right + 0.5, `outside the column: ${JSON.stringify(r)}`);
        }
      }
      assert.ok(got.page[0] <= got.page[1], 'the receipt is not wider than its frame');
      // Amounts stay on one line; the long label beside one wraps instead.
      const amounts = got.rows.filter(r => /^[+-]?R\$ /.test(r.value));
      assert.ok(amounts.some(r => r.text.startsWith('Manutenção')), 'the long expense has its row');
      for (const r of amounts) assert.equal(r.valueLines, 1, `amount split: ${JSON.stringify(r)}`);
      assert.equal(got.rows.find(r => r.text.startsWith('Operador:')).valueLines, 1, 'the name wraps as a whole');
      await saveScreenshot(app, `receipt-long-values-${name}.png`);
      await app.exec(`document.getElementById('print-preview-overlay')?.remove();`);
    });
  }
});
