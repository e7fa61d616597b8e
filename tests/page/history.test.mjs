// The history of closings and the record report, in the program's window,
// against the hosted-database peer on a real PostgreSQL.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startPeer, Peer, HostedApp, closingRow, waitFor } from './history-peer.mjs';

const HOSTILE_NAME = '<img src=x onerror="window.__pwned=1">';
const HOSTILE_NOTE = '<b>x</b><img src=x onerror="window.__pwned=2">';

let peerInfo, peer, app, seeded;

// Seven closings over six dates; the differences sit on the edges of the
// list's R$ 4,50 band.
const ROWS = [
  closingRow({ data: '2026-06-11', turno: 'manha', saldo_troco: 104.5, saldo_esperado: 100 }),
  closingRow({ data: '2026-06-11', turno: 'tarde', operador: HOSTILE_NAME, observacoes: HOSTILE_NOTE,
    saldo_troco: 100, saldo_esperado: 104.51 }),
  closingRow({ data: '2026-06-10', turno: 'integral', operador: 'Paulo', saldo_troco: 0,
    saldo_esperado: 145.49, dados: { saldo_troco: 150 } }),
  closingRow({ data: '2026-06-09', saldo_troco: 100, saldo_esperado: 104.5 }),
  closingRow({ data: '2026-06-08', saldo_troco: 112, saldo_esperado: 100, total_cancelamentos: 12,
    dados: { total_cancelamentos: 12 } }),
  closingRow({ data: '2026-06-07', turno: 'tarde', saldo_troco: 1234.5, saldo_esperado: 1234.5 }),
  closingRow({ data: '2026-06-06', operador: 'Renata', saldo_troco: 10, saldo_esperado: 10 }),
];

before(async () => {
  peerInfo = await startPeer();
  peer = new Peer(peerInfo);
  seeded = await peer.seed(ROWS);
  app = await new HostedApp(peerInfo).start();
});
after(async () => { await app?.stop(); await peerInfo?.stop(); });

async function filter(de, ate, turno) {
  await app.exec(`setVal('consulta-busca-de', arguments[0]); setVal('consulta-busca-ate', arguments[1]);
    setVal('consulta-busca-turno', arguments[2]);`, de, ate, turno);
  await app.click('.hx-search-btn');
  return { info: await app.text('#consulta-info'), rows: await app.historyRows() };
}

describe('history list', () => {
  test('first view: the five newest dates, newest first, with the list band', async () => {
    await app.openHistory();
    const rows = await app.historyRows();
    assert.deepEqual(rows.map(r => r[0]),
      ['11/06/2026', '11/06/2026', '10/06/2026', '09/06/2026', '08/06/2026', '07/06/2026']);
    // Equal dates keep the server's order (latest update first).
    assert.deepEqual(rows.map(r => r[1]), [HOSTILE_NAME, 'Marina', 'Paulo', 'Marina', 'Marina', 'Marina']);
    assert.deepEqual(rows.map(r => r[6]), ['-R$ 4,51 FALTANDO', '✓ OK (+4,50)', '+R$ 4,51 SOBRANDO',
      '✓ OK (-4,50)', '✓ OK (0)', '✓ OK (0)']);
    // The row's own balance, else the one in dados; cancellations once;
    // no grouping.
    assert.deepEqual(rows[2].slice(2, 6), ['integral', 'R$ 150,00', 'R$ 145,49', 'R$ 0,00']);
    assert.deepEqual(rows[4].slice(3, 6), ['R$ 112,00', 'R$ 100,00', 'R$ 12,00']);
    assert.deepEqual(rows[5].slice(3, 5), ['R$ 1234,50', 'R$ 1234,50']);
    assert.equal(rows[0][7], '✏️ Editar');
    const colours = await app.exec(`return Array.from(document.querySelectorAll('#consulta-tbody td.hx-status'))
      .slice(0, 3).map(td => getComputedStyle(td).color);`);
    assert.deepEqual(colours, ['rgb(192, 39, 45)', 'rgb(46, 125, 50)', 'rgb(230, 81, 0)']);
    assert.equal(await app.text('#consulta-info'), 'Mostrando últimos 5 dias');
    assert.equal(await app.exec(`return document.getElementById('consulta-busca-ate').max;`), '2026-06-11');
    // Hosted texts are shown as text: no element came from them.
    assert.equal(await app.exec(`return document.querySelectorAll('#modal-consulta img, #modal-consulta b').length;`), 1);
    assert.equal(await app.exec('return window.__pwned === undefined;'), true);
    await app.screenshot('history-list.png');
  });

  test('filters work on the whole fetched list; Buscar with nothing set shows the first view', async () => {
    let f = await filter('2026-06-09', '2026-06-11', '');
    assert.equal(f.info, '4 registros de 09/06/2026 a 11/06/2026');
    f = await filter('', '2026-06-06', '');
    assert.equal(f.info, '1 registro até 06/06/2026');
    assert.equal(f.rows[0][1], 'Renata');
    f = await filter('', '', 'tarde');
    assert.equal(f.info, '2 registros');
    f = await filter('2026-06-11', '2026-06-01', '');
    assert.equal(f.info, '0 registros de 11/06/2026 a 01/06/2026');
    assert.deepEqual(f.rows, [['Nenhum registro encontrado.']]);
    f = await filter('', '', '');
    assert.equal(f.info, 'Mostrando últimos 5 dias');
    assert.equal(f.rows.length, 6);
  });

  test('a filtered row opens its own record, found by id', async () => {
    await filter('', '2026-06-06', '');
    await peer.forgetRequests();
    await app.click('#consulta-tbody tr:first-child td:first-child');
    await waitFor(() => app.exists('#modal-relatorio'), 'the report');
    assert.equal(await app.exists('#modal-consulta'), false);
    assert.match(await app.text('.hx-rep-info'), /2026-06-06.*Renata/);
    const lookups = await peer.lookups();
    assert.equal(lookups.length, 1);
    assert.match(lookups[0], new RegExp('(^|&)id=eq\\.' + seeded[6].id + '(&|$)'));
    await app.click('#modal-relatorio .hx-close-btn');
    assert.equal(await app.exec('return _currentConsulta === null && _recentList === null;'), true);
  });

  test('the record lookup tries id, then uuid, then id_fechamento', async () => {
    await peer.forgetRequests();
    const found = await app.execAsync(`const done = arguments[arguments.length - 1];
      buscarRegistroCompleto({ id: 987654, uuid: 'nao-existe', id_fechamento: arguments[0] })
        .then(r => done(r && r.operador), e => done('error: ' + e));`, seeded[3].id_fechamento);
    assert.equal(found, 'Marina');
    const lookups = await peer.lookups();
    assert.equal(lookups.length, 3);
    assert.match(lookups[0], /(^|&)id=eq\.987654(&|$)/);
    assert.match(lookups[1], /=eq\.nao-existe(&|$)/);
    assert.match(lookups[2], new RegExp('(^|&)id_fechamento=eq\\.' + seeded[3].id_fechamento + '(&|$)'));
  });

  test('a record no lookup finds: the list closes and the not-found alert shows', async () => {
    const before = app.messageBoxes().length;
    await app.openHistory();
    await peer.next({ status: 200, body: '[]', content_type: 'application/json; charset=utf-8', times: 2 });
    await app.click('#consulta-tbody tr:first-child td:nth-child(2)');
    const boxes = await app.messagesUntil(before + 1);
    assert.equal(boxes[before], 'Registro não encontrado.');
    assert.equal(await app.exists('#modal-consulta'), false);
    assert.equal(await app.exists('#modal-relatorio'), false);
  });
});

describe('a record lookup that fails is told as a failure', () => {
  const FAILED = '⚠️ Erro ao buscar o registro no servidor.\n\nErro: ';
  const failing = body => ({ status: 503, body, content_type: 'text/plain' });
  const nothing = { status: 200, body: '[]', content_type: 'application/json; charset=utf-8' };
  // [what, the answers of the lookups in turn (a list row has an id and an
  // id_fechamento: two lookups), the alert (null: none)]
  const ANSWERS = [
    ['every lookup failing', [failing('por id'), failing('por chave')], FAILED + 'API error: HTTP 503: por chave'],
    ['the first failing and the next finding it', [failing('por id')], null],
    ['every lookup answering nothing', [nothing, nothing], 'Registro não encontrado.'],
  ];
  // [the row action, how it starts, what opens once the record is found,
  // whether the list stays open when it is not]
  const PATHS = [
    ['the report', () => app.click('#consulta-tbody tr:first-child td:first-child'), '#modal-relatorio', false],
    ['"✏️ Editar"', () => app.click('#consulta-tbody tr:first-child .hx-edit-btn'), '#pw-modal', true],
  ];
  beforeEach(() => app.exec(`closeConsultaModal(); closeRelatorioModal(); document.getElementById('pw-modal')?.remove();`));
  for (const [path, start, opens, listStays] of PATHS) {
    for (const [what, answers, alertText] of ANSWERS) {
      test(`${path}, ${what}: ${alertText === null ? 'no alert' : 'its alert'}`, async () => {
        const before = app.messageBoxes().length;
        await app.openHistory();
        await peer.forgetRequests();
        for (const answer of answers) await peer.next(answer);
        await start();
        if (alertText === null) {
          await waitFor(() => app.exists(opens), opens, 20000);
          assert.equal(app.messageBoxes().length, before, 'no alert');
          await app.click(opens === '#pw-modal' ? '#pw-cancel-btn' : '#modal-relatorio .hx-close-btn');
        } else {
          const boxes = await app.messagesUntil(before + 1);
          assert.equal(boxes[before], alertText);
          assert.equal(await app.exists(opens), false);
          assert.equal(await app.exists('#modal-consulta'), listStays);
          await app.exec('closeConsultaModal();');
        }
        assert.equal((await peer.lookups()).length, 2, 'both keys were asked');
      });
    }
  }

  test('the lookup itself answers the last failure when no key found the record', async () => {
    await peer.next(failing('por id'));
    await peer.next(failing('por uuid'));
    await peer.next({ status: 500, body: 'por chave', content_type: 'text/plain' });
    const got = await app.execAsync(`const done = arguments[arguments.length - 1];
      buscarRegistroCompleto({ id: arguments[0], uuid: 'u-1', id_fechamento: arguments[1] })
        .then(r => done({ found: r && r.operador }), e => done({ error: errorMessage(e) }));`,
    seeded[0].id, seeded[0].id_fechamento);
    assert.deepEqual(got, { error: 'API error: HTTP 500: por chave' });
  });
});

describe('record report', () => {
  test('the report works the difference out exactly and shows hosted texts as text', async () => {
    await app.openHistory();
    await app.click('#consulta-tbody tr:first-child td:first-child');  // the hostile row
    await waitFor(() => app.exists('#modal-relatorio'), 'the report');
    assert.equal(await app.text('.hx-rep-title'), '🧾 Relatório — LUMEIRA');
    assert.ok((await app.text('.hx-rep-info')).includes('Operador: ' + HOSTILE_NAME));
    assert.equal(await app.text('#relatorio-obs'), 'Obs: ' + HOSTILE_NOTE);
    assert.equal(await app.text('#relatorio-status'), '⚠ FALTANDO');
    const lines = await app.exec(`return Array.from(document.querySelectorAll('#relatorio-inner .hx-rep-line'))
      .map(l => l.firstChild.textContent + '=' + l.lastChild.textContent);`);
    assert.ok(lines.includes('TOTAL SISTEMA=R$ 100,00'));
    assert.ok(lines.includes('Diferenca=R$ 4,51 (-)'));
    assert.ok(lines.includes('Cancelamentos=- R$ 0,00'));
    assert.equal(await app.exec(`return document.querySelectorAll('#relatorio-inner img').length;`), 0);
    assert.equal(await app.exec('return window.__pwned === undefined;'), true);
    await app.screenshot('history-report.png');
    await app.click('#modal-relatorio .hx-close-btn');

    // 4.50 over is OK in the list but SOBRANDO here: no band in the report.
    await app.openHistory();
    await app.click('#consulta-tbody tr:nth-child(2) td:first-child');
    await waitFor(() => app.exists('#modal-relatorio'), 'the report');
    assert.equal(await app.text('#relatorio-status'), '⚠ SOBRANDO');
    assert.equal(await app.exists('#relatorio-obs'), false, 'no notes box for empty notes');
    await app.click('#modal-relatorio .hx-close-btn');
  });

  // [what, the answer of the list request, the alert]
  const FAILED = '⚠️ Erro ao buscar fechamentos no servidor.\n\nErro: ';
  const LIST_ANSWERS = [
    ['the server down', { close: true, times: 5 }, new RegExp('^' + FAILED + 'HTTP error: .+')],
    ['a refused key', { status: 401, body: '{"message":"JWT expired"}', content_type: 'application/json' },
      FAILED + 'API error: HTTP 401: {"message":"JWT expired"}'],
    ['an answer that is no list', { status: 200, body: '{"id":1}', content_type: 'application/json' },
      new RegExp('^' + FAILED + 'HTTP error: .+')],
    ['a real empty answer', { status: 200, body: '[]', content_type: 'application/json; charset=utf-8' },
      'Nenhum fechamento encontrado no servidor para esta loja.'],
  ];
  for (const [what, shape, alertText] of LIST_ANSWERS) {
    test(`${what}: its own alert, and nothing opens`, async () => {
      const before = app.messageBoxes().length;
      await peer.reset();  // also drops what an earlier shape left unused
      await peer.next(shape);
      await app.click('#btn-anterior');
      const boxes = await app.messagesUntil(before + 1);
      if (alertText instanceof RegExp) assert.match(boxes[before], alertText);
      else assert.equal(boxes[before], alertText);
      assert.equal(await app.exists('#modal-consulta'), false);
    });
  }
});
