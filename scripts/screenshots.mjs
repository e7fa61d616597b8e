// Photographs the real program for the README: the filled form, the send
// confirmation, the receipt preview, the history and the editor of a past
// closing, in the program's own window (1100 × 780, its size at start) on an
// Xvfb display of its own, driven by WebKitWebDriver, with the test stand-in
// for the firm's server (tests/hosted-peer on a temporary PostgreSQL) holding
// a week of the shop's closings. Every name and amount is made up.
//
// The program runs in the shop's language (pt_BR.UTF-8, dates written
// day/month/year) and under libfaketime, its clock started on the evening of
// the made-up closing being typed, so that today's date in the form and in
// the history's date fields matches the rows shown.
//
//   node scripts/screenshots.mjs [OUT_DIR]     (default: docs/screenshots)
//
// The build folder is SOMAREL_BUILD_DIR, else build/ (`make screenshots`
// builds first and sets it). Each picture is written as OUT_DIR/NAME.png and
// then recompressed with ImageMagick's convert.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import * as harness from '../tests/window/harness.mjs';
import { SOURCE_DIR, fakeClock, waitFor } from '../tests/page/page-app.mjs';
import { HostedApp, Peer, closingRow, startPeer } from '../tests/page/history-peer.mjs';
import { fillForm } from '../tests/page/send-peer.mjs';

const OUT = path.resolve(process.argv[2] || path.join(SOURCE_DIR, 'docs', 'screenshots'));

// The evening of TODAY's afternoon shift; each process's clock runs on from
// there (fakeClock).
const CLOCK = '2026-06-19 18:30:00';

// The closing of the afternoon shift being typed at the till: system total
// R$ 1.621,20, cancellations R$ 18,90, counted R$ 1.603,50: a difference of
// R$ -1,20, inside the band.
const TODAY = {
  data: '2026-06-19', operador: 'Marina Souza', turno: 'tarde', loja: 'Lumeira',
  sangrias: [{ hora: '14:30', retirada: 300, gerente: 'Carlos' }, { hora: '18:10', retirada: 250, gerente: 'Carlos' }],
  despesas: [{ desc: 'Gás de cozinha', obs: 'botijão P13', valor: 125 }, { desc: 'Hortifrúti', obs: 'alface e tomate', valor: 48.5 }],
  pixcnpj: [{ nome: 'Mercearia Boa Vista', valor: 95 }],
  vales: [{ nome: 'Rui', obs: 'adiantamento', valor: 50 }],
  receber: [{ nome: 'Oficina Alvorada', valor: 86.4 }],
  cancelamentos: [{ numero: '2041', valor: 18.9, motivo: 'pedido duplicado' }],
  cartoes: {
    credito: [{ valor: 412.3 }, { valor: 89.9 }, { valor: 156 }], debito: [{ valor: 230.5 }, { valor: 64.8 }],
    alimentacao: [{ valor: 118.4 }], pix: [{ valor: 75 }, { valor: 42.9 }],
  },
  troco: '200,00', esperado: '1.603,50', vendas: 2480, clientes: 96, frango: 34,
  observacoes: 'Troco conferido com o gerente.',
};

// The week before on the firm's server (its rows as the program sends them).
const WEEK = [
  { data: '2026-06-18', operador: 'Joana Lima', turno: 'tarde', saldo_troco: 200, saldo_credito: 702.15,
    saldo_debito: 310.4, saldo_alimentacao: 96, saldo_vales: 30, total_pixcnpj: 120, total_cartao_pix: 88.5,
    saldo_esperado: 1545.3, fechamento_dinheiro: 380, fechamento_cartoes: 1197.05, observacoes: 'Movimento normal.',
    dados: {
      cartoes: { credito: [{ valor: 512.15 }, { valor: 190 }], debito: [{ valor: 310.4 }], alimentacao: [{ valor: 96 }],
        pix: [{ valor: 88.5 }] },
      sangrias: [{ hora: '15:00', retirada: 380, gerente: 'Helena' }],
      despesas: [{ desc: 'Carvão', obs: '2 sacos', valor: 64 }],
      pixcnpj: [{ nome: 'Padaria Central', valor: 120 }], vales: [{ nome: 'Rui', obs: '', valor: 30 }],
      receber: [], cancelamentos: [], clientes: 88, frango: 31, vendas: 2210,
    } },
  { data: '2026-06-18', operador: 'Marina Souza', turno: 'manha', saldo_troco: 150, saldo_credito: 420.8,
    saldo_debito: 198.6, saldo_alimentacao: 64, saldo_areceber: 45, total_cartao_pix: 52.3, saldo_esperado: 918.2,
    total_cancelamentos: 12.5 },
  { data: '2026-06-17', operador: 'Rui Costa', turno: 'integral', saldo_troco: 200, saldo_credito: 1180.4,
    saldo_debito: 512.25, saldo_alimentacao: 210, saldo_vales: 80, total_pixcnpj: 150, total_cartao_pix: 140.8,
    saldo_esperado: 2461 },
  { data: '2026-06-16', operador: 'Joana Lima', turno: 'tarde', saldo_troco: 200, saldo_credito: 655,
    saldo_debito: 287.9, saldo_alimentacao: 120.6, saldo_areceber: 60, total_pixcnpj: 90, total_cartao_pix: 95.4,
    saldo_esperado: 1490, total_cancelamentos: 25.8 },
  { data: '2026-06-15', operador: 'Marina Souza', turno: 'tarde', saldo_troco: 200, saldo_credito: 590.1,
    saldo_debito: 240, saldo_alimentacao: 88, total_cartao_pix: 61.2, saldo_esperado: 1181.4 },
  { data: '2026-06-14', operador: 'Rui Costa', turno: 'integral', saldo_troco: 200, saldo_credito: 1320.75,
    saldo_debito: 604.3, saldo_alimentacao: 180, total_pixcnpj: 210, total_cartao_pix: 166.5, saldo_esperado: 2681.55 },
];

/* shot(app, name): the view as OUT/name.png once the page has painted. */
async function shot(app, name) {
  const file = path.join(OUT, name + '.png');
  await app.screenshot(file);
  // 256 colours are plenty for the page and make the file a third as big.
  execFileSync('convert', [file, '-strip', '+dither', '-colors', '256', '-define', 'png:compression-level=9',
    'PNG8:' + file]);
  console.log('screenshots: ' + path.relative(process.cwd(), file) + ' (' +
    Math.round(fs.statSync(file).size / 1024) + ' KiB)');
}

const isOpen = (app, id) => app.exec(`const el = document.getElementById(arguments[0]);
  return !!el && (!el.classList.contains('modal-overlay') || el.classList.contains('open'));`, id);

async function photograph(app) {
  await fillForm(app, TODAY);
  await app.exec(`document.activeElement.blur(); window.scrollTo(0, 0);`);
  await shot(app, 'form');
  await app.exec(`window.scrollTo(0, document.body.scrollHeight);`);
  await shot(app, 'form-cards');

  await app.click('#btn-enviar');
  await waitFor(() => isOpen(app, 'modal-confirm'), 'the send confirmation');
  await shot(app, 'send-confirmation');
  const boxes = app.messageBoxes().length;
  await app.click('#confirm-send');
  const [answer] = (await app.messagesUntil(boxes + 1)).slice(boxes);
  if (!answer.startsWith('✅')) throw new Error('the send failed: ' + answer);

  await app.click('#btn-recibo');
  await waitFor(() => app.exec(`const f = document.getElementById('print-iframe');
    return !!(f && f.contentDocument && f.contentDocument.querySelector('.footer'));`), 'the receipt preview');
  await shot(app, 'receipt-preview');
  await app.exec(`document.getElementById('print-preview-overlay').remove();`);

  await app.openHistory();
  await shot(app, 'history');

  await app.setAdminPassword('gerente-lumeira');
  // The afternoon of the day before.
  const row = await app.exec(`return 1 + Array.from(document.querySelectorAll('#consulta-tbody tr'))
    .findIndex(tr => tr.cells[0].textContent === '18/06/2026' && tr.cells[1].textContent === 'Joana Lima');`);
  await app.click(`#consulta-tbody tr:nth-child(${row}) .hx-edit-btn`);
  await app.enterPassword('gerente-lumeira');
  await waitFor(() => isOpen(app, 'modal-edit'), 'the editor', 20000);
  await shot(app, 'editor');
}

/* shopEnvironment(): the program's environment for the pictures: the
** shop's locale, and libfaketime (Debian's faketime package) preloaded into
** the program and the web processes it starts. Throws when either is not
** installed (scripts/install-deps.sh installs both). */
function shopEnvironment() {
  let locales = '';
  try { locales = execFileSync('locale', ['-a'], { encoding: 'utf8' }); } catch {}
  if (!/^pt_BR\.utf-?8$/im.test(locales))
    throw new Error('the pt_BR.UTF-8 locale is missing: run scripts/install-deps.sh');
  return { LANG: 'pt_BR.UTF-8', LC_ALL: 'pt_BR.UTF-8', ...fakeClock(CLOCK) };
}

async function main() {
  const env = shopEnvironment();
  fs.mkdirSync(OUT, { recursive: true });
  const xvfb = await harness.startXvfb();
  let driver, peerInfo, app;
  try {
    driver = await harness.startDriver({ display: xvfb.display });
    // The pictures are taken of the window on that display.
    process.env.DISPLAY = xvfb.display;
    process.env.SOMAREL_DRIVER_URL = driver.url;
    peerInfo = await startPeer();
    await new Peer(peerInfo).seed(WEEK.map(closingRow));
    app = await new HostedApp(peerInfo, env).start();
    await photograph(app);
  } finally {
    await app?.stop();
    await peerInfo?.stop();
    await driver?.stop();
    await xvfb.stop();
  }
}

main().catch(err => {
  console.error('screenshots: ' + (err && err.stack ? err.stack : err));
  process.exit(1);
});
