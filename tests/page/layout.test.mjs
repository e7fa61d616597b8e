// The form's layout in the real window: a filled form photographed into the
// test output folder, and the minimum window size keeping its columns.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { App, KEY, makeTempDir, removeDir, saveScreenshot, stopDriver } from './page-app.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-layout-'); app = await new App(dir).start(); });
after(async () => { await app?.stop(); stopDriver(); removeDir(dir); });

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
    assert.equal(await app.text('diferenca'), 'R$ -1,247');
    assert.equal(await app.text('dif-badge'), '✓ OK');
    await app.exec(`window.scrollTo(0, 0);`);
    const top = await saveScreenshot(app, 'page-filled-top.png');
    await app.exec(`window.scrollTo(0, document.body.scrollHeight);`);
    const bottom = await saveScreenshot(app, 'page-filled-bottom.png');
    console.log('# screenshots:', top, bottom);
  });

  test('at the minimum window size the columns and card blocks stay side by side', async () => {
    if (!app.inWindow) return;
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
