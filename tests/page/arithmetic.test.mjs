// Closing arithmetic and the difference bands, typed as an operator would.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { App, KEY, makeTempDir, removeDir, waitFor } from './page-app.mjs';

let app, dir;
before(async () => { dir = makeTempDir('page-arith-'); app = await new App(dir).start(); });
after(async () => { await app?.stop(); removeDir(dir); });
beforeEach(async () => {
  await app.exec(`localStorage.clear();
    for (const id of ['sys-troco', 'f-saldo-esperado']) document.getElementById(id).value = '';
    estado = freshEstado(); init();`);
});

const shown = () => app.exec(`const b = document.getElementById('dif-badge');
  return { dif: document.getElementById('diferenca').textContent,
           cls: document.getElementById('diferenca').className,
           badge: b.textContent, bg: getComputedStyle(b).backgroundColor, color: getComputedStyle(b).color,
           visible: getComputedStyle(b).display !== 'none',
           sysTotal: document.getElementById('sys-total').textContent,
           fechTotal: document.getElementById('fech-total').textContent,
           dinheiro: document.getElementById('f-fech-dinheiro').value,
           cartoes: document.getElementById('f-fech-cartoes').value };`);

// Types amounts into cells of a table, one row each (rows added with Enter).
async function typeRows(tbl, amounts) {
  for (let i = 0; i < amounts.length; i++) {
    await app.type(app.cell(tbl, i, 'valor'), amounts[i]);
    if (i + 1 < amounts.length) {
      await app.typeActive(KEY.ENTER);
      // Enter moves on a moment later: to the new row's first cell.
      await waitFor(async () => { const f = await app.focused(); return f && f.tbl === tbl && f.row === i + 1; }, 'the next row');
    }
  }
}

const OK = { badge: '✓ OK', bg: 'rgb(232, 245, 233)', color: 'rgb(46, 125, 50)' };
const SHORT = { badge: '⚠ FALTANDO', bg: 'rgb(255, 235, 238)', color: 'rgb(192, 39, 45)' };
const OVER = { badge: '⚠ SOBRANDO', bg: 'rgb(255, 243, 224)', color: 'rgb(230, 81, 0)' };

describe('difference bands', () => {
  test('a fresh draft reads zero everywhere with the OK badge', async () => {
    const s = await shown();
    assert.deepEqual(s, { dif: 'R$ 0,00', cls: 'dif-value zero', ...OK, visible: true, sysTotal: 'R$ 0,00',
      fechTotal: 'R$ 0,00', dinheiro: '', cartoes: '' });
  });

  // [float typed, expected balance typed, difference text, class, band]:
  // the band and the text are those of the difference rounded to whole
  // cents, halves away from zero.
  const cases = [
    ['', '5', 'R$ -5,00', 'neg', OK],
    ['', '5,01', 'R$ -5,01', 'neg', SHORT],
    ['', '0,01', 'R$ -0,01', 'neg', OK],
    ['3', '', 'R$ 3,00', 'zero', OK],
    ['3,01', '', 'R$ 3,01', 'pos', OVER],
    ['100', '100', 'R$ 0,00', 'zero', OK],
    ['0,004', '', 'R$ 0,00', 'zero', OK],
    ['0,005', '', 'R$ 0,01', 'zero', OK],
    ['', '0,004', 'R$ 0,00', 'zero', OK],
    ['', '5,004', 'R$ -5,00', 'neg', OK],
    ['', '5,006', 'R$ -5,01', 'neg', SHORT],
    ['3,004', '', 'R$ 3,00', 'zero', OK],
    ['3,005', '', 'R$ 3,01', 'pos', OVER],
  ];
  for (const [troco, esperado, dif, cls, band] of cases) {
    test(`float ${troco || '—'} and expected ${esperado || '—'} give ${dif} ${band.badge}`, async () => {
      if (troco) await app.type('#sys-troco', troco);
      if (esperado) await app.type('#f-saldo-esperado', esperado);
      const s = await shown();
      assert.deepEqual([s.dif, s.cls, s.badge, s.bg, s.color], [dif, 'dif-value ' + cls, band.badge, band.bg, band.color]);
    });
  }

  test('credit 1,10 + 2,20 less an expected 0,30 lies just above 3 and is read as the R$ 3,00 it shows', async () => {
    await typeRows('tbl-cartao-credito', ['1,10', '2,20']);
    await app.type('#f-saldo-esperado', '0,30');
    const s = await shown();
    assert.equal(await app.exec(`return parseNum(val('sys-troco')) + 1.1 + 2.2 - 0.3 > 3;`), true);
    assert.deepEqual([s.dif, s.cls, s.badge], ['R$ 3,00', 'dif-value zero', OK.badge]);
    assert.equal(s.cartoes, '3,30');
    assert.equal(await app.value('sys-credito'), '3,30');
  });

  test('float 150, credit 120,35 and debit 20,10 against a counted 290,45 is balanced', async () => {
    await app.type('#sys-troco', '150');
    await typeRows('tbl-cartao-credito', ['120,35']);
    await typeRows('tbl-cartao-debito', ['20,10']);
    await app.type('#f-saldo-esperado', '290,45');
    const s = await shown();
    assert.deepEqual([s.dif, s.cls, s.badge, s.bg], ['R$ 0,00', 'dif-value zero', OK.badge, OK.bg]);
  });

  test('withdrawals fill the counted cash but not the system total; cancellations lower the difference', async () => {
    await app.type(app.cell('tbl-sangrias', 0, 'retirada'), '100');
    let s = await shown();
    assert.deepEqual([s.sysTotal, s.dif, s.dinheiro, s.fechTotal], ['R$ 0,00', 'R$ 0,00', '100,00', 'R$ 100,00']);
    await app.type(app.cell('tbl-cancelamentos', 0, 'valor'), '10');
    s = await shown();
    assert.deepEqual([s.sysTotal, s.dif, s.badge], ['R$ 0,00', 'R$ -10,00', SHORT.badge]);
  });

  test('typing into a counted field is overwritten by the computed value at once', async () => {
    await app.type('#f-fech-dinheiro', '50');
    const s = await shown();
    assert.deepEqual([s.dinheiro, s.fechTotal], ['', 'R$ 0,00']);
  });

  test('the system total adds float, cards, advances, receivables and PIX CNPJ', async () => {
    await app.type('#sys-troco', '1234,5');
    await app.typeActive(KEY.ENTER);
    assert.equal(await app.value('sys-troco'), '1.234,50', 'Enter normalises the float');
    await app.type(app.cell('tbl-vales', 0, 'valor'), '10');
    await app.type(app.cell('tbl-receber', 0, 'valor'), '20');
    await app.type(app.cell('tbl-pix', 0, 'valor'), '30');
    await app.type(app.cell('tbl-cartao-pix', 0, 'valor'), '40');
    await app.type(app.cell('tbl-despesas', 0, 'valor'), '999');
    await app.type(app.cell('tbl-cartao-credito', 0, 'valor'), '-10');
    const s = await shown();
    assert.equal(s.sysTotal, 'R$ 1.324,50');
    assert.deepEqual(await app.exec(`return ['sys-credito','sys-vales','sys-receber','sys-pix','sys-pixcnpj','f-fech-receber']
      .map(id => document.getElementById(id).value);`), ['', '10,00', '20,00', '40,00', '30,00', '20,00']);
    assert.equal(await app.text('total-cartao-credito'), 'R$ -10,00');
    assert.equal(await app.text('soma-cartoes'), 'R$ 30,00');
  });
});
