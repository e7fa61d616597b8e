// History of closings: the history and report dialogs' state, a hosted record's key, the list, its band, filters, the lookup of a whole record, and the history button.

/* ------------------------------------------------------------------ *
 * History of closings
 * ------------------------------------------------------------------ */

// The fetched history list (rows addressed by their position in it), the
// record shown in the report and the filter of the open history dialog.
// _currentConsulta is also read by the print of a stored closing and the
// report's correction.
let _recentList = null;
let _currentConsulta = null;
let _filtrarConsulta = function () {};

const NO_BRIDGE_TEXT = '⚠️ Ponte nativa não disponível.';
const NOT_FOUND_TEXT = 'Registro não encontrado.';
const LOOKUP_FAILED_TEXT = '⚠️ Erro ao buscar o registro no servidor.';
const HISTORY_FAILED_TEXT = '⚠️ Erro ao buscar fechamentos no servidor.';
const HISTORY_LIMIT = 50;
const HISTORY_DAYS = 5;
const HISTORY_OK_BAND = 4.5;
const FIRST_VIEW_INFO = 'Mostrando últimos 5 dias';

/* dateText(d): a year-month-day text as day/month/year; empty for none. */
function dateText(d) {
  if (d == null || d === '') return '';
  return String(d).split('-').reverse().join('/');
}

/* naturalKey(rec): shop_date_operator of a record, lower-cased, blanks
** turned into "_"; null unless all three are non-empty. */
function naturalKey(rec) {
  const r = objectOf(rec);
  const parts = [asText(r.loja), asText(r.data), asText(r.operador)];
  if (parts.some(p => p === '')) return null;
  return parts.join('_').toLowerCase().replace(/ /g, '_');
}

/* giveIdFechamento(rec): a record without id_fechamento gets its natural
** key when it has one. */
function giveIdFechamento(rec) {
  if (!rec || typeof rec !== 'object' || isPresent(rec.id_fechamento)) return;
  const key = naturalKey(rec);
  if (key) rec.id_fechamento = key;
}

/* --- History list --- */

/* dataOf(row) / turnoOf(row): a list row's date and shift texts. */
function dataOf(row) { return asText(objectOf(row).data); }
function turnoOf(row) { return asText(objectOf(row).turno); }

/* historyFigures(row): cash balance B, cancellations C and difference D of
** a list row; a value missing from the row is taken from its dados. */
function historyFigures(row) {
  const r = objectOf(row);
  const dados = objectOf(r.dados);
  const F = name => readAmount(isPresent(r[name]) ? r[name] : isPresent(dados[name]) ? dados[name] : 0);
  const B = F('saldo_troco') + F('saldo_credito') + F('saldo_debito') + F('saldo_alimentacao') +
    F('saldo_vales') + F('saldo_areceber') + F('total_pixcnpj') + F('total_cartao_pix');
  const source = [r.total_cancelamentos, dados.total_cancelamentos, dados.cancelamentos].find(isPresent);
  const C = source === undefined ? 0 : readAmount(source);
  return { B, C, D: B - readAmount(r.saldo_esperado) - C };
}

/* historyStatus(diff): the list's label and colour of a difference, taken
** to whole cents; OK within R$ 4,50 either way (both bounds included). */
function historyStatus(diff) {
  const d = roundCents(diff);
  if (d === 0) return { label: '✓ OK (0)', color: '#2e7d32' };
  if (d > 0 && d <= HISTORY_OK_BAND) return { label: '✓ OK (+' + abs2(d) + ')', color: '#2e7d32' };
  if (d < 0 && d >= -HISTORY_OK_BAND) return { label: '✓ OK (-' + abs2(d) + ')', color: '#2e7d32' };
  if (d > HISTORY_OK_BAND) return { label: '+R$ ' + abs2(d) + ' SOBRANDO', color: '#e65100' };
  return { label: '-R$ ' + abs2(d) + ' FALTANDO', color: '#c0272d' };
}

/* openHistorico(): the history button: fetch the shop's recent closings
** and show them; the not-found alert when there are none, the failure
** alert with the error when the fetch failed. */
async function openHistorico() {
  let list = [];
  if (window.nativeBridge) {
    try {
      list = await whileHeld(document.getElementById('btn-anterior'), '⏳ Buscando...', () =>
        window.nativeBridge.invoke('sb_listar_recentes', { loja: val('f-loja') || SHOPS_DEFAULT, limite: HISTORY_LIMIT }));
    } catch (e) {
      console.error('sb_listar_recentes falhou:', e);
      alert(HISTORY_FAILED_TEXT + '\n\nErro: ' + errorMessage(e));
      return;
    }
  }
  if (list != null && !Array.isArray(list)) {
    alert(HISTORY_FAILED_TEXT + '\n\nErro: ' + 'a resposta do servidor não é uma lista.');
    return;
  }
  if (list == null || list.length === 0) {
    alert('Nenhum fechamento encontrado no servidor para esta loja.');
    return;
  }
  buildConsultaModal(list);
}

/* renderConsultaRows(items): the table body for items {row, index}, index
** being the row's position in the fetched list. */
function renderConsultaRows(items) {
  const body = document.getElementById('consulta-tbody');
  if (!body) return;
  if (items.length === 0) {
    const td = el('td', { cls: 'hx-empty', text: 'Nenhum registro encontrado.' });
    td.colSpan = 8;
    body.replaceChildren(el('tr', null, td));
    return;
  }
  const frag = document.createDocumentFragment();
  items.forEach((item, i) => {
    const r = objectOf(item.row);
    const f = historyFigures(r);
    const status = historyStatus(f.D);
    const tr = el('tr', { cls: i % 2 === 0 ? 'hx-stripe-a' : 'hx-stripe-b' });
    const cells = [
      el('td', { text: dateText(r.data) }),
      el('td', { text: isPresent(r.operador) ? String(r.operador) : '?' }),
      el('td', { text: isPresent(r.turno) ? String(r.turno) : '?' }),
      el('td', { cls: 'num', text: money2(f.B) }),
      el('td', { cls: 'num', text: money2(readAmount(r.saldo_esperado)) }),
      el('td', { cls: 'num', text: money2(f.C) }),
      el('td', { cls: 'hx-status', css: 'color:' + status.color, text: status.label }),
    ];
    for (const td of cells) {
      td.classList.add('hx-open');
      td.addEventListener('click', () => openConsultaRegistro(item.index));
      tr.appendChild(td);
    }
    const edit = button('✏️ Editar', 'hx-edit-btn', () => abrirEditaFechamentoIndex(item.index));
    tr.appendChild(el('td', { cls: 'hx-action' }, edit));
    frag.appendChild(tr);
  });
  body.replaceChildren(frag);
}

/* buildConsultaModal(list): build and show the history dialog for a
** non-empty list of hosted rows; first view: every row of the five newest
** dates, newest first. */
function buildConsultaModal(list) {
  const old = document.getElementById('modal-consulta');
  if (old) old.remove();
  const all = list.map((row, index) => ({ row, index }));
  // Stable sort: equal dates keep the server's order.
  const sorted = all.slice().sort((a, b) => {
    const da = dataOf(a.row), db = dataOf(b.row);
    return da < db ? 1 : da > db ? -1 : 0;
  });
  const days = new Set();
  const firstView = [];
  for (const item of sorted) {
    const d = dataOf(item.row);
    if (!days.has(d)) {
      if (days.size === HISTORY_DAYS) break;
      days.add(d);
    }
    firstView.push(item);
  }
  const newest = sorted.length ? dataOf(sorted[0].row) : '';

  const de = el('input', { id: 'consulta-busca-de' });
  de.type = 'date';
  const ate = el('input', { id: 'consulta-busca-ate' });
  ate.type = 'date';
  if (newest) { de.max = newest; ate.max = newest; }
  const turno = el('select', { id: 'consulta-busca-turno' });
  for (const [value, label] of [['', 'Todos turnos'], ['manha', 'Manhã'], ['tarde', 'Tarde'], ['integral', 'Integral']]) {
    const opt = el('option', { text: label });
    opt.value = value;
    turno.appendChild(opt);
  }
  for (const field of [de, ate]) {
    field.addEventListener('keydown', ev => { if (ev.key === 'Enter') { ev.preventDefault(); _filtrarConsulta(); } });
  }

  const heads = ['DATA', 'OPERADOR', 'TURNO', 'SALDO CAIXA', 'ESPERADO', 'CANCEL.', 'DIFERENÇA', 'AÇÃO'];
  const headRow = el('tr');
  heads.forEach((h, i) => {
    headRow.appendChild(el('th', { cls: i >= 3 && i <= 5 ? 'num' : i >= 6 ? 'hx-center' : '', text: h }));
  });

  const overlay = el('div', { id: 'modal-consulta', cls: 'hx-overlay' },
    el('div', { cls: 'hx-consulta-box' },
      el('div', { cls: 'hx-consulta-title', text: '📅 Consultar Fechamentos' }),
      el('div', { cls: 'hx-filter' },
        el('label', { text: 'De:' }), de,
        el('label', { text: 'Até:' }), ate,
        turno,
        button('🔍 Buscar', 'hx-search-btn', () => _filtrarConsulta()),
        button('✕', 'hx-close-btn', () => closeConsultaModal())),
      el('div', { id: 'consulta-info', cls: 'hx-info', text: FIRST_VIEW_INFO }),
      el('div', { cls: 'hx-table-frame' },
        el('table', { cls: 'hx-consulta-table' },
          el('thead', null, headRow),
          el('tbody', { id: 'consulta-tbody' }))),
      el('div', { cls: 'hx-consulta-foot' },
        'Mostrando últimos 5 dias. Use a ', el('b', { text: 'busca por data' }),
        ' para encontrar registros mais antigos.')));
  openDialog(overlay);
  renderConsultaRows(firstView);

  _recentList = list;
  _filtrarConsulta = function () {
    const from = val('consulta-busca-de');
    const to = val('consulta-busca-ate');
    const shift = val('consulta-busca-turno');
    if (!from && !to && !shift) {
      renderConsultaRows(firstView);
      setText('consulta-info', FIRST_VIEW_INFO);
      return;
    }
    let kept = all;
    if (from) kept = kept.filter(item => dataOf(item.row) >= from);
    if (to) kept = kept.filter(item => dataOf(item.row) <= to);
    if (shift) kept = kept.filter(item => turnoOf(item.row).toLowerCase() === shift);
    renderConsultaRows(kept);
    let info = kept.length + ' registro' + (kept.length === 1 ? '' : 's');
    if (from && to) info += ' de ' + dateText(from) + ' a ' + dateText(to);
    else if (from) info += ' a partir de ' + dateText(from);
    else if (to) info += ' até ' + dateText(to);
    setText('consulta-info', info);
  };
}

/* closeConsultaModal(): remove the history dialog; forget the list and the
** shown record. */
function closeConsultaModal() {
  const overlay = document.getElementById('modal-consulta');
  if (overlay) overlay.remove();
  _recentList = null;
  _currentConsulta = null;
}

/* buscarRegistroCompleto(row): the whole hosted record of a list row, by
** id, then uuid, then id_fechamento (each only when the row has it): the
** first record a lookup answers. null when every lookup answered none;
** when none found it and a lookup failed, rejects with the last failure,
** so that a server that could not be asked is not told as a record that
** is not there. */
async function buscarRegistroCompleto(row) {
  const r = objectOf(row);
  const steps = [];
  if (isPresent(r.id)) steps.push(['sb_buscar_por_id', { id: r.id }]);
  if (isPresent(r.uuid)) steps.push(['sb_buscar_por_uuid', { uuid: r.uuid }]);
  if (isPresent(r.id_fechamento)) steps.push(['sb_buscar_por_id_fechamento', { idFechamento: r.id_fechamento }]);
  let failure = null;
  for (const [command, args] of steps) {
    try {
      const found = await window.nativeBridge.invoke(command, args);
      if (found && typeof found === 'object' && !Array.isArray(found)) return found;
    } catch (e) {
      // The next key may still find it.
      failure = { error: e };
    }
  }
  if (failure !== null) throw failure.error;
  return null;
}

/* recordOrAlert(row): the whole hosted record of a list row; null after
** the alert that says why there is none: not found, or the lookup failed
** (with its error). */
async function recordOrAlert(row) {
  try {
    const rec = await buscarRegistroCompleto(row);
    if (!rec) alert(NOT_FOUND_TEXT);
    return rec;
  } catch (e) {
    console.error('busca do registro falhou:', e);
    alert(LOOKUP_FAILED_TEXT + '\n\nErro: ' + errorMessage(e));
    return null;
  }
}

/* openConsultaRegistro(index): the row action: close the list, fetch the
** whole record and show its report. */
async function openConsultaRegistro(index) {
  const row = Array.isArray(_recentList) ? _recentList[index] : undefined;
  if (row == null) return;
  closeConsultaModal();
  if (!window.nativeBridge) { alert(NO_BRIDGE_TEXT); return; }
  const rec = await recordOrAlert(row);
  if (!rec) return;
  _currentConsulta = rec;
  buildRelatorioModal(rec);
}

/* attachHistoryHandlers(): the footer's history button. */
function attachHistoryHandlers() {
  document.getElementById('btn-anterior').addEventListener('click', openHistorico);
}
