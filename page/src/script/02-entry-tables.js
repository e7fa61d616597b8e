// The ten entry tables: their registry, rows on screen, typing and the time mask, Enter, adding and deleting rows, the add buttons.

/* ------------------------------------------------------------------ *
 * Entry tables
 * ------------------------------------------------------------------ */

const TABLES = {
  'tbl-sangrias': { field: 'sangrias', cols: ['hora', 'retirada', 'gerente'],
    enterNav: { hora: 'retirada', retirada: 'gerente', gerente: '_nextRow' } },
  'tbl-despesas': { field: 'despesas', cols: ['desc', 'obs', 'valor'],
    enterNav: { desc: 'obs', obs: 'valor', valor: '_nextRow' } },
  'tbl-pix': { field: 'pixcnpj', cols: ['nome', 'valor'],
    enterNav: { nome: 'valor', valor: '_nextRow' } },
  'tbl-vales': { field: 'vales', cols: ['nome', 'valor'],
    enterNav: { nome: 'valor', valor: '_nextRow' } },
  'tbl-receber': { field: 'receber', cols: ['nome', 'valor'],
    enterNav: { nome: 'valor', valor: '_nextRow' } },
  'tbl-cancelamentos': { field: 'cancelamentos', cols: ['numero', 'valor', 'motivo'],
    enterNav: { numero: 'valor', valor: 'motivo', motivo: '_nextRow' } },
  'tbl-cartao-credito': { field: 'cartoes.credito', cols: ['valor'], enterNav: { valor: '_nextRow' } },
  'tbl-cartao-debito': { field: 'cartoes.debito', cols: ['valor'], enterNav: { valor: '_nextRow' } },
  'tbl-cartao-alimentacao': { field: 'cartoes.alimentacao', cols: ['valor'], enterNav: { valor: '_nextRow' } },
  'tbl-cartao-pix': { field: 'cartoes.pix', cols: ['valor'], enterNav: { valor: '_nextRow' } },
};
const PRE_FILL_TABLES = Object.keys(TABLES);
const MONEY_COLS = ['valor', 'retirada'];
const TIME_COL = 'hora';

/* fmtTime(v): the time mask of a withdrawal cell: at most four digits, a
** colon after the second when there are more than two. */
function fmtTime(v) {
  const d = asText(v).replace(/[^0-9]/g, '').slice(0, 4);
  return d.length <= 2 ? d : d.slice(0, 2) + ':' + d.slice(2);
}

/* isMoneyCol(col): whether the column holds an amount. */
function isMoneyCol(col) { return MONEY_COLS.indexOf(col) >= 0; }

/* suggestionListFor(tblId, col): the id of the datalist that serves a cell,
** or null. */
function suggestionListFor(tblId, col) {
  if (col === 'gerente') return 'dl-gerente';
  if (col === 'desc') return 'dl-despesa';
  if (col === 'nome' && tblId === 'tbl-vales') return 'dl-vales';
  return null;
}

/* getField(tblId): the live list of estado that a table shows, or undefined. */
function getField(tblId) {
  const entry = TABLES[tblId];
  if (!entry) return undefined;
  let node = estado;
  for (const part of entry.field.split('.')) {
    if (node == null || typeof node !== 'object') return undefined;
    node = node[part];
  }
  return Array.isArray(node) ? node : undefined;
}

/* isRowObject(v): whether a list member is a row object (not an array). */
function isRowObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

/* emptyRow(tblId): a blank row: 0 in money columns, empty text elsewhere. */
function emptyRow(tblId) {
  const row = {};
  for (const col of TABLES[tblId].cols) row[col] = isMoneyCol(col) ? 0 : '';
  return row;
}

/* makeRow(tblId, rowIndex, rowData): a new table row showing one list row. */
function makeRow(tblId, rowIndex, rowData) {
  const data = rowData && typeof rowData === 'object' ? rowData : {};
  const tr = document.createElement('tr');
  for (const col of TABLES[tblId].cols) {
    const td = document.createElement('td');
    const input = document.createElement('input');
    input.type = 'text';
    input.autocomplete = 'off';
    const v = data[col];
    if (isMoneyCol(col)) {
      td.className = 'num';
      input.placeholder = '0,00';
      input.value = fieldMoney(parseNum(v));
    } else {
      if (col === TIME_COL) input.placeholder = 'HH:MM';
      input.value = asText(v);
    }
    input.dataset.tbl = tblId;
    input.dataset.row = String(rowIndex);
    input.dataset.col = col;
    const list = suggestionListFor(tblId, col);
    if (list) input.setAttribute('list', list);
    input.addEventListener('input', onTableInput);
    input.addEventListener('blur', onCellBlur);
    input.addEventListener('keydown', onCellKeydown);
    td.appendChild(input);
    tr.appendChild(td);
  }
  const delTd = document.createElement('td');
  delTd.className = 'del-cell';
  const del = document.createElement('button');
  del.type = 'button';
  del.className = 'row-del';
  del.textContent = '✕';
  del.dataset.tbl = tblId;
  del.dataset.row = String(rowIndex);
  del.addEventListener('click', onDeleteRow);
  delTd.appendChild(del);
  tr.appendChild(delTd);
  return tr;
}

/* renderTable(tblId): rebuild the table's body from its list. */
function renderTable(tblId) {
  const table = document.getElementById(tblId);
  const body = table && table.tBodies[0];
  if (!body) return;
  const list = getField(tblId) || [];
  const frag = document.createDocumentFragment();
  list.forEach((row, i) => frag.appendChild(makeRow(tblId, i, row)));
  body.replaceChildren(frag);
}

/* renderAllTables(): render the ten tables. */
function renderAllTables() {
  for (const id of PRE_FILL_TABLES) renderTable(id);
}

/* onTableInput(ev): a cell's text changed: update its row member, recompute
** and schedule a save. */
function onTableInput(ev) {
  const input = ev.target;
  const list = getField(input.dataset.tbl);
  const index = Number(input.dataset.row);
  if (!list || !(index >= 0 && index < list.length)) return;
  // A row that is no object takes what is typed as a blank row would.
  if (!isRowObject(list[index])) list[index] = emptyRow(input.dataset.tbl);
  const row = list[index];
  const col = input.dataset.col;
  if (isMoneyCol(col)) {
    row[col] = parseNum(input.value);
  } else if (col === TIME_COL) {
    const masked = fmtTime(input.value);
    if (masked !== input.value) input.value = masked;
    row[col] = masked;
  } else {
    row[col] = input.value;
  }
  updateTotals();
  scheduleSave();
}

/* onCellBlur(ev): leaving a money cell shows its amount in field text (empty
** for 0) and recomputes. */
function onCellBlur(ev) {
  const input = ev.target;
  if (!isMoneyCol(input.dataset.col)) return;
  input.value = fieldMoney(parseNum(input.value));
  updateTotals();
}

/* onCellKeydown(ev): Enter moves on to the next cell 50 ms later (so that a
** suggestion being picked is filled in first). */
function onCellKeydown(ev) {
  if (ev.key !== 'Enter') return;
  const input = ev.target;
  setTimeout(() => {
    const tblId = input.dataset.tbl;
    const entry = TABLES[tblId];
    if (!entry) return;
    const rowIndex = Number(input.dataset.row);
    const next = entry.enterNav[input.dataset.col];
    if (next === '_nextRow') {
      const list = getField(tblId);
      if (list && rowIndex + 1 < list.length) focusInput(tblId, rowIndex + 1, entry.cols[0]);
      else addRowAndFocus(tblId, entry.cols[0]);
    } else if (next) {
      focusInput(tblId, rowIndex, next);
    }
  }, 50);
}

/* focusInput(tblId, rowIndex, col): focus one cell; money and time cells get
** their text selected. */
function focusInput(tblId, rowIndex, col) {
  const table = document.getElementById(tblId);
  const body = table && table.tBodies[0];
  const tr = body && body.rows[rowIndex];
  if (!tr) return;
  const input = Array.from(tr.querySelectorAll('input')).find(el => el.dataset.col === col);
  if (!input) return;
  input.focus();
  if (isMoneyCol(col) || col === TIME_COL) input.select();
}

/* addRowAndFocus(tblId, focusCol): append a blank row and focus one of its
** cells. */
function addRowAndFocus(tblId, focusCol) {
  const list = getField(tblId);
  if (!list) return;
  list.push(emptyRow(tblId));
  renderTable(tblId);
  focusInput(tblId, list.length - 1, focusCol);
}

/* onDeleteRow(ev): remove a row; the only row is blanked instead. */
function onDeleteRow(ev) {
  const btn = ev.currentTarget;
  const tblId = btn.dataset.tbl;
  const list = getField(tblId);
  if (!list) return;
  const index = Number(btn.dataset.row);
  if (list.length > 1) {
    if (index < 0 || index >= list.length) return;
    list.splice(index, 1);
  } else if (list.length === 1) {
    const row = isRowObject(list[0]) ? list[0] : (list[0] = {});
    for (const col of TABLES[tblId].cols) row[col] = isMoneyCol(col) ? 0 : '';
  } else {
    return;
  }
  renderTable(tblId);
  updateTotals();
  scheduleSave();
}

/* ensureOneRow(tblId): give an empty list one blank row. */
function ensureOneRow(tblId) {
  const list = getField(tblId);
  if (list && list.length === 0) list.push(emptyRow(tblId));
}

/* attachTableHandlers(): the add buttons of the ten tables. */
function attachTableHandlers() {
  document.querySelectorAll('.add-btn[data-tbl]').forEach(btn => {
    btn.addEventListener('click', () => {
      const tblId = btn.dataset.tbl;
      if (!TABLES[tblId]) return;
      addRowAndFocus(tblId, TABLES[tblId].cols[0]);
    });
  });
}
