// The past-closing editor: the record's values, its grids, live totals and the dialog.

/* --- Past-closing editor --- */

// The editor's ten grids, in dialog order: key, title, colour, column
// headings, the record keys of the columns and the amount column.
const EDIT_CARD_KINDS = ['credito', 'debito', 'alimentacao', 'pix'];
const EDIT_GRIDS = [
  { key: 'credito', title: '💳 Cartão de Crédito', color: '#1565c0', headers: ['Valor (R$)'], fields: ['valor'], amount: 0, card: true },
  { key: 'debito', title: '💳 Cartão de Débito', color: '#2e7d32', headers: ['Valor (R$)'], fields: ['valor'], amount: 0, card: true },
  { key: 'alimentacao', title: '🍽️ Alimentação', color: '#e65100', headers: ['Valor (R$)'], fields: ['valor'], amount: 0, card: true },
  { key: 'pix', title: '📱 PIX', color: '#7b1fa2', headers: ['Valor (R$)'], fields: ['valor'], amount: 0, card: true },
  { key: 'vales', title: '📋 Vales', color: '#c62828', headers: ['Nome', 'Valor (R$)', 'Obs'], fields: ['nome', 'valor', 'obs'], amount: 1 },
  { key: 'despesas', title: '💸 Despesas', color: '#ef6c00', headers: ['Descrição', 'Obs', 'Valor (R$)'], fields: ['desc', 'obs', 'valor'], amount: 2 },
  { key: 'sangrias', title: '🏧 Sangrias', color: '#00695c', headers: ['Hora', 'Valor (R$)', 'Gerente'], fields: ['hora', 'retirada', 'gerente'], amount: 1 },
  { key: 'pixcnpj', title: 'PIX CNPJ', color: '#6a1b9a', headers: ['Nome', 'Valor (R$)'], fields: ['nome', 'valor'], amount: 1 },
  { key: 'receber', title: '📬 A Receber', color: '#283593', headers: ['Nome', 'Valor (R$)'], fields: ['nome', 'valor'], amount: 1 },
  { key: 'cancelamentos', title: '❌ Cancelamentos', color: '#777', headers: ['Número', 'Valor (R$)', 'Motivo'], fields: ['numero', 'valor', 'motivo'], amount: 1 },
];

const EDIT_SAVE_TEXT = '💾 Salvar Alterações';

// The hosted record open in the editor, for its save.
let _editingRecord = null;
// What the hosted row may hold without the save asking, as heldContentText
// gives it: what it held when the editor opened, and each correction this
// editor tried to write.
let _editingKnown = [];

/* recordDados(rec): the record's dados as an object (JSON text decoded);
** an empty object when it has none or it is unreadable. */
function recordDados(rec) {
  return objectOf(rowContent(rec));
}

/* cardEntries(rec, dados, kind): one card list of a record: from
** dados.cartoes, else the record's own cartoes_<kind>, else empty. */
function cardEntries(rec, dados, kind) {
  const cards = objectOf(dados.cartoes);
  if (Array.isArray(cards[kind])) return cards[kind];
  const own = objectOf(rec)['cartoes_' + kind];
  return Array.isArray(own) ? own : [];
}

/* detailRows(dados, key): one detail list of dados as objects. */
function detailRows(dados, key) {
  return Array.isArray(dados[key]) ? dados[key].map(objectOf) : [];
}

/* gridRowsFromRecord(grid, rec, dados): a grid's rows as cell values: the
** amount as a number (NaN when unreadable), texts as texts. */
function gridRowsFromRecord(grid, rec, dados) {
  if (grid.card) {
    return cardEntries(rec, dados, grid.key).map(entry =>
      [plainNumber(entry && typeof entry === 'object' ? entry.valor : entry)]);
  }
  return detailRows(dados, grid.key).map(r => grid.fields.map((field, c) => {
    if (c === grid.amount) {
      let v = r[field];
      if (grid.key === 'sangrias' && v == null) v = r.valor;
      return plainNumber(v == null ? 0 : v);
    }
    const t = field === 'nome' && grid.key === 'pixcnpj' && r.nome == null ? r.desc : r[field];
    return t == null ? '' : String(t);
  }));
}

/* fmtBR(field): a field's value as editor money text; empty and zero give
** R$ 0,00. */
function fmtBR(field) {
  return fmt(parseNum(field.value));
}

/* editCell(key, row, col, isAmount, value): one grid cell. */
function editCell(key, row, col, isAmount, value) {
  const input = el('input', { cls: 'hx-edit-cell' + (isAmount ? ' num' : '') });
  input.type = 'text';
  input.autocomplete = 'off';
  input.dataset.grid = key;
  input.dataset.row = String(row);
  input.dataset.col = String(col);
  input.value = isAmount ? (value === '' ? '' : builtMoney(value)) : value;
  if (isAmount) {
    input.addEventListener('input', _recalcEditTotals);
    input.addEventListener('blur', () => { input.value = fmtBR(input); _recalcEditTotals(); });
  }
  return input;
}

/* editRow(key, row, cells, amountCol): one grid row of cells. */
function editRow(key, row, cells, amountCol) {
  const tr = el('tr');
  cells.forEach((v, c) => tr.appendChild(el('td', null, editCell(key, row, c, c === amountCol, v))));
  return tr;
}

/* editTableHTML(key, headers, rows, amountCol): one grid (header and rows)
** as a table element; rows are lists of cell values. */
function editTableHTML(key, headers, rows, amountCol) {
  const head = el('tr');
  headers.forEach((h, c) => head.appendChild(el('th', { cls: c === amountCol ? 'num' : '', text: h })));
  const body = el('tbody');
  rows.forEach((cells, r) => body.appendChild(editRow(key, r, cells, amountCol)));
  return el('table', { cls: 'hx-edit-table' }, el('thead', null, head), body);
}

/* _editAddRow(key): append an empty row to a grid and recalculate. */
function _editAddRow(key) {
  const grid = EDIT_GRIDS.find(g => g.key === key);
  const box = document.getElementById('tbl-edit-' + key);
  const body = box && box.querySelector('tbody');
  if (!grid || !body) return;
  body.appendChild(editRow(key, body.rows.length, grid.headers.map(() => ''), grid.amount));
  _recalcEditTotals();
}

/* readEditTables(): grid key -> rows in on-screen order, each the list of
** its cells: the amount as a number, the others trimmed texts. Rows whose
** cells are all empty are left out. */
function readEditTables() {
  const out = {};
  for (const grid of EDIT_GRIDS) {
    const rows = [];
    const box = document.getElementById('tbl-edit-' + grid.key);
    if (box) {
      const amountCol = Number(box.dataset.amountCol);
      const byRow = new Map();
      box.querySelectorAll('input[data-grid]').forEach(input => {
        const r = input.dataset.row;
        if (!byRow.has(r)) byRow.set(r, []);
        byRow.get(r)[Number(input.dataset.col)] = input.value;
      });
      for (const cells of byRow.values()) {
        if (cells.every(t => t === '')) continue;
        rows.push(Array.from(cells, (t, c) => (c === amountCol ? parseNum(t) : String(t == null ? '' : t).trim())));
      }
    }
    out[grid.key] = rows;
  }
  return out;
}

/* editSums(tables): the amount sums of the ten grids. */
function editSums(tables) {
  const sum = key => {
    const grid = EDIT_GRIDS.find(g => g.key === key);
    let s = 0;
    for (const row of tables[key] || []) s += row[grid.amount];
    return s;
  };
  return {
    Cc: sum('credito'), Cd: sum('debito'), Ca: sum('alimentacao'), Cp: sum('pix'),
    V: sum('vales'), D: sum('despesas'), S: sum('sangrias'), P: sum('pixcnpj'),
    R: sum('receber'), C: sum('cancelamentos'),
  };
}

/* _recalcEditTotals(): recompute the editor's totals, read-only balances,
** cash balance and difference (no tolerance band). */
function _recalcEditTotals() {
  if (!document.getElementById('modal-edit')) return;
  const t = editSums(readEditTables());
  const totals = [['credito', t.Cc], ['debito', t.Cd], ['alimentacao', t.Ca], ['pix', t.Cp],
    ['sangrias', t.S], ['despesas', t.D], ['vales', t.V], ['pixcnpj', t.P], ['receber', t.R], ['cancel', t.C]];
  for (const [name, n] of totals) setText('edit-total-' + name, dashMoney(n));
  const balances = [['credito', t.Cc], ['debito', t.Cd], ['alimentacao', t.Ca], ['vales', t.V],
    ['pixcnpj', t.P], ['areceber', t.R], ['pixcartao', t.Cp]];
  for (const [name, n] of balances) setVal('edit-sld-' + name, dashMoney(n));
  const T = parseNum(val('edit-troco') || '0');
  const E = parseNum(val('edit-esperado'));
  const saldo = T + t.Cc + t.Cd + t.Ca + t.Cp + t.P + t.V + t.R;
  const dif = saldo - E - t.C;
  setText('edit-saldo-caixa', editorBalanceText(saldo));
  setText('edit-diferenca', editorDiffText(dif));
  const cents = roundCents(dif);
  const box = document.getElementById('edit-diferenca-box');
  if (box) box.style.background = cents === 0 ? '#e8f5e9' : cents > 0 ? '#fff3e0' : '#ffebee';
}

/* labelled(label, field): a small label above a field. */
function labelled(label, field) {
  return el('div', { cls: 'hx-edit-field' }, el('label', { text: label }), field);
}

/* editInput(id, value, cls): a one-line text field. */
function editInput(id, value, cls) {
  const input = el('input', { id, cls: cls || '' });
  input.type = 'text';
  input.autocomplete = 'off';
  input.value = value;
  return input;
}

/* selectOf(id, options, selected): a list of [value, label] options with
** the given value selected, else the first. */
function selectOf(id, options, selected) {
  const select = el('select', { id });
  for (const [value, label] of options) {
    const opt = el('option', { text: label });
    opt.value = value;
    select.appendChild(opt);
  }
  select.selectedIndex = Math.max(0, options.findIndex(o => o[0] === selected));
  return select;
}

/* openEditModal(rec): build and show the editor on a hosted record and
** remember the record for the save. */
function openEditModal(rec) {
  const old = document.getElementById('modal-edit');
  if (old) old.remove();
  _editingRecord = rec;
  _editingKnown = [heldContentText(rec)];
  const r = objectOf(rec);
  const dados = recordDados(r);

  const head = el('div', { cls: 'hx-edit-head' },
    el('span', { cls: 'hx-edit-title', text: '✏️ Editar Fechamento Completo' }),
    button('✕', 'hx-close-btn', () => closeEditModal()));

  let note = null;
  if (isPresent(r.edited_at)) {
    note = el('div', { id: 'edit-last-note', cls: 'hx-edit-note' },
      '⚠️ Última edição: ' + String(r.edited_at).replace('T', ' ').slice(0, 16) + ' por ',
      el('b', { text: isPresent(r.edited_by) ? String(r.edited_by) : '?' }));
  }

  const dateField = el('input', { id: 'edit-data' });
  dateField.type = 'date';
  dateField.value = asText(r.data);
  const ident = el('div', { cls: 'hx-edit-band hx-cols4' },
    labelled('Data:', dateField),
    labelled('Loja:', selectOf('edit-loja', [['ortelha', 'Ortelha'], ['lumeira', 'Lumeira']],
      asText(r.loja).toLowerCase())),
    labelled('Turno:', selectOf('edit-turno', [['manha', 'Manhã'], ['tarde', 'Tarde'], ['integral', 'Integral']],
      asText(r.turno))),
    labelled('Operador:', editInput('edit-operador', asText(r.operador))));

  // The grids' rows, and the totals box as built from the record's lists.
  const gridRows = {};
  for (const grid of EDIT_GRIDS) gridRows[grid.key] = gridRowsFromRecord(grid, r, dados);
  const builtSum = key => {
    const grid = EDIT_GRIDS.find(g => g.key === key);
    let s = 0;
    for (const row of gridRows[key]) { const n = row[grid.amount]; s += Number.isNaN(n) ? 0 : n; }
    return s;
  };
  const totalsBox = el('div', { cls: 'hx-edit-band hx-cols4 hx-edit-totals' });
  for (const [label, id, key] of [['Total Crédito:', 'credito', 'credito'], ['Total Débito:', 'debito', 'debito'],
    ['Total Alimentação:', 'alimentacao', 'alimentacao'], ['Total PIX:', 'pix', 'pix'],
    ['Total Sangrias:', 'sangrias', 'sangrias'], ['Total Despesas:', 'despesas', 'despesas'],
    ['Total Vales:', 'vales', 'vales'], ['Total PIX CNPJ:', 'pixcnpj', 'pixcnpj'],
    ['Total Receber:', 'receber', 'receber'], ['Total Cancel:', 'cancel', 'cancelamentos']]) {
    totalsBox.appendChild(el('div', null, label + ' ', el('b', { id: 'edit-total-' + id, text: fmt(builtSum(key)) })));
  }

  const grids = EDIT_GRIDS.map(grid => {
    const rows = gridRows[grid.key].length ? gridRows[grid.key] : [grid.headers.map(() => '')];
    const container = el('div', { id: 'tbl-edit-' + grid.key, cls: 'hx-edit-grid' },
      editTableHTML(grid.key, grid.headers, rows, grid.amount));
    container.dataset.amountCol = String(grid.amount);
    const add = button('+ Linha', 'hx-edit-add', () => _editAddRow(grid.key));
    add.style.background = grid.color;
    return el('div', { cls: 'hx-edit-section' },
      el('div', { cls: 'hx-edit-grid-head' },
        el('span', { css: 'color:' + grid.color, text: grid.title }), add),
      container);
  });

  const money = key => builtMoney(plainNumber(r[key]));
  const troco = editInput('edit-troco', money('saldo_troco'), 'num hx-edit-troco');
  const esperado = editInput('edit-esperado', money('saldo_esperado'), 'num hx-edit-esperado');
  for (const field of [troco, esperado]) {
    field.addEventListener('input', _recalcEditTotals);
    field.addEventListener('blur', () => { field.value = fmtBR(field); _recalcEditTotals(); });
  }
  const readOnly = (id, key) => {
    const field = editInput(id, money(key), 'num hx-edit-ro');
    field.readOnly = true;
    field.tabIndex = -1;
    return field;
  };
  const balance = el('div', { cls: 'hx-edit-section' },
    el('div', { cls: 'hx-edit-grid-head' },
      el('span', { css: 'color:#333', text: '💰 Saldo de Caixa' }),
      el('span', { cls: 'hx-edit-hint', text: '(apenas Troco é editável)' })),
    el('div', { cls: 'hx-cols4' },
      labelled('Troco:', troco),
      labelled('Saldo Esperado:', esperado),
      labelled('Crédito:', readOnly('edit-sld-credito', 'saldo_credito')),
      labelled('Débito:', readOnly('edit-sld-debito', 'saldo_debito')),
      labelled('Alimentação:', readOnly('edit-sld-alimentacao', 'saldo_alimentacao')),
      labelled('Vales:', readOnly('edit-sld-vales', 'saldo_vales')),
      labelled('PIX CNPJ:', readOnly('edit-sld-pixcnpj', 'total_pixcnpj')),
      labelled('À Receber:', readOnly('edit-sld-areceber', 'saldo_areceber')),
      labelled('PIX Cartão:', readOnly('edit-sld-pixcartao', 'total_cartao_pix'))),
    el('div', { cls: 'hx-edit-results' },
      el('div', { cls: 'hx-edit-saldo' }, el('span', { text: 'SALDO CAIXA:' }),
        el('span', { id: 'edit-saldo-caixa', text: 'R$ 0,00' })),
      el('div', { id: 'edit-diferenca-box', cls: 'hx-edit-dif' }, el('span', { text: 'DIFERENÇA:' }),
        el('span', { id: 'edit-diferenca', text: 'R$ 0,00' }))));

  const counter = (id, key) => {
    const field = el('input', { id });
    field.type = 'number';
    field.min = '0';
    const v = dados[key] != null ? dados[key] : r[key] != null ? r[key] : 0;
    field.value = String(v);
    return field;
  };
  const vendasValue = dados.vendas != null ? dados.vendas : r.vendas != null ? r.vendas : 0;
  const vendas = editInput('edit-vendas', builtMoney(plainNumber(vendasValue)), 'num hx-edit-vendas');
  vendas.addEventListener('blur', () => { vendas.value = fmtBR(vendas); });
  const counters = el('div', { cls: 'hx-cols3' },
    labelled('Clientes:', counter('edit-clientes', 'clientes')),
    labelled('Frango Assado:', counter('edit-frango', 'frango')),
    labelled('Vendas (R$):', vendas));

  const obs = el('textarea', { id: 'edit-obs', cls: 'hx-edit-obs' });
  obs.value = asText(r.observacoes);

  const save = button(EDIT_SAVE_TEXT, 'hx-edit-save', () => salvarEdicaoModal());
  save.id = 'edit-save-btn';
  const cancel = button('Cancelar', 'hx-edit-cancel', () => closeEditModal());
  cancel.id = 'edit-cancel-btn';

  const box = el('div', { cls: 'hx-edit-box' },
    head, note, ident, totalsBox, ...grids, balance, counters,
    labelled('Observações:', obs),
    el('div', { cls: 'hx-edit-buttons' }, save, cancel));
  openDialog(el('div', { id: 'modal-edit', cls: 'hx-edit-overlay' }, box));
  setTimeout(_recalcEditTotals, 50);
}

/* closeEditModal(): remove the editor; unsaved changes are dropped. */
function closeEditModal() {
  const overlay = document.getElementById('modal-edit');
  if (overlay) overlay.remove();
  _editingRecord = null;
  _editingKnown = [];
}
