// Draft storage and autosave: store and restore, the one-second autosave, local saves, the draft's fields, unsent work, clearing.

/* ------------------------------------------------------------------ *
 * Draft storage and autosave
 * ------------------------------------------------------------------ */

/* todayLocal(): today's date where the shop is (the computer's own time
** zone) as year-month-day text: a closing typed late in the evening is
** dated with that evening's day, whatever the date in UTC. */
function todayLocal() {
  const now = new Date();
  return String(now.getFullYear()).padStart(4, '0') + '-' + String(now.getMonth() + 1).padStart(2, '0') + '-' +
    String(now.getDate()).padStart(2, '0');
}

/* leadingInt(s): the integer at the start of a field's text, 0 when none. */
function leadingInt(s) {
  return parseInt(asText(s), 10) || 0;
}

/* init(): start a fresh draft in the form, dated today (local date). */
function init() {
  estado.data = todayLocal();
  setVal('f-data', estado.data);
  setVal('f-loja', estado.loja || SHOPS_DEFAULT);
  setVal('f-operador', estado.operador || '');
  setVal('f-turno', estado.turno || '');
  syncHeader();
  PRE_FILL_TABLES.forEach(ensureOneRow);
  renderAllTables();
  updateTotals();
}

/* saveState(): copy the form into the draft and store it under sm_v7; a
** failed write is ignored. */
function saveState() {
  estado.operador = String(val('f-operador'));
  estado.turno = String(val('f-turno'));
  estado.loja = String(val('f-loja'));
  copyFormFigures();
  estado.updatedAt = new Date().toISOString();
  bindUuid();
  storeDraft();
}

/* copyFormFigures(): copy the form's float, expected balance, counted box,
** counters and sales into the draft, as a save does. */
function copyFormFigures() {
  estado.saldo_troco = parseNum(val('sys-troco'));
  estado.saldo_esperado = parseNum(val('f-saldo-esperado'));
  estado.fechamento_contado = {
    dinheiro: parseNum(val('f-fech-dinheiro')),
    cartoes: parseNum(val('f-fech-cartoes')),
    receber: parseNum(val('f-fech-receber')),
  };
  estado.clientes = leadingInt(val('f-clientes'));
  estado.frango = leadingInt(val('f-frango'));
  estado.vendas = parseNum(val('f-vendas'));
}

/* storeDraft(): write the draft as it stands under sm_v7; a failed write is
** ignored. */
function storeDraft() {
  try {
    localStorage.setItem(LS_KEY, JSON.stringify(estado));
  } catch (e) { /* storage full or unavailable: the draft in memory stays */ }
}

/* restoredCards(stored): the four card lists of a stored draft as rows
** {valor}. */
function restoredCards(stored) {
  const cards = emptyCards();
  for (const kind of Object.keys(cards)) {
    const list = stored ? stored[kind] : undefined;
    if (!Array.isArray(list)) continue;
    cards[kind] = list.map(entry => ({ valor: parseNum(entry && typeof entry === 'object' ? entry.valor : entry) }));
  }
  return cards;
}

/* restoredRows(v, tblId): a stored list of a table's rows; a member that
** is no row object becomes a blank row, so that what is typed into it is
** kept. Not a list: an empty list. */
function restoredRows(v, tblId) {
  if (!Array.isArray(v)) return [];
  return v.map(row => (isRowObject(row) ? row : emptyRow(tblId)));
}

/* loadState(): restore the stored draft into estado and the form; answers
** false when there is nothing usable (estado is then left as it was). */
function loadState() {
  const before = estado;
  try {
    const text = localStorage.getItem(LS_KEY);
    if (text == null) return false;
    const s = JSON.parse(text);
    if (!s || typeof s !== 'object' || Array.isArray(s)) return false;
    const restored = {
      uuid: s.uuid || before.uuid,
      loja: asText(s.loja) || SHOPS_DEFAULT,
      data: asText(s.data),
      operador: asText(s.operador),
      turno: asText(s.turno),
      saldo_troco: draftAmount(s.saldo_troco),
      fechamento: draftAmount(s.fechamento),
      saldo_esperado: draftAmount(s.saldo_esperado),
      diferenca: 0,
      despesas: restoredRows(s.despesas, 'tbl-despesas'),
      sangrias: restoredRows(s.sangrias, 'tbl-sangrias'),
      pixcnpj: restoredRows(s.pixcnpj, 'tbl-pix'),
      vales: restoredRows(s.vales, 'tbl-vales'),
      receber: restoredRows(s.receber, 'tbl-receber'),
      cancelamentos: restoredRows(s.cancelamentos, 'tbl-cancelamentos'),
      cartoes: s.cartoes ? restoredCards(s.cartoes) : emptyCards(),
      fechamento_contado: isRowObject(s.fechamento_contado) ? s.fechamento_contado
        : { dinheiro: 0, cartoes: 0, receber: 0 },
      clientes: leadingInt(s.clientes),
      frango: leadingInt(s.frango),
      vendas: draftAmount(s.vendas),
      observacoes: asText(s.observacoes),
      id_local: 'id_local' in s ? s.id_local : null,
      sync_status: s.sync_status || 'local',
    };
    // The hosted row the draft is tied to (taken from it, or corrected on
    // it), so that its sends write that row and its corrections reach the
    // form also after a restart. The id is taken only with the row's key:
    // a draft stored without the key kept the id of a row it may since
    // have been retyped away from.
    if (isHostedKey(s.id_fechamento)) {
      restored.id_fechamento = s.id_fechamento;
      if (typeof s.id === 'number') restored.id = s.id;
    }
    if (isIdentity(s.identidade_uuid)) restored.identidade_uuid = draftIdentity(s.identidade_uuid);
    if (typeof s.ultimo_envio === 'string') restored.ultimo_envio = s.ultimo_envio;
    // What the till knows of the hosted row.
    restoreKnownVersions(s, restored);
    estado = restored;

    setVal('f-data', estado.data || '');
    setVal('f-operador', estado.operador || '');
    setVal('f-turno', estado.turno || '');
    setVal('f-loja', estado.loja || SHOPS_DEFAULT);
    setVal('f-obs', estado.observacoes);
    setVal('f-saldo-esperado', fieldMoney(parseNum(estado.saldo_esperado)));
    setVal('sys-troco', fieldMoney(parseNum(estado.saldo_troco)));
    const counted = estado.fechamento_contado || {};
    setVal('f-fech-dinheiro', fieldMoney(parseNum(counted.dinheiro)));
    setVal('f-fech-cartoes', fieldMoney(parseNum(counted.cartoes)));
    setVal('f-fech-receber', fieldMoney(parseNum(counted.receber)));
    setVal('f-clientes', estado.clientes ? String(estado.clientes) : '');
    setVal('f-frango', estado.frango ? String(estado.frango) : '');
    setVal('f-vendas', fieldMoney(parseNum(estado.vendas)));

    syncHeader();
    PRE_FILL_TABLES.forEach(ensureOneRow);
    renderAllTables();
    updateTotals();
    return true;
  } catch (e) {
    console.warn('loadState:', e);
    estado = before;
    return false;
  }
}

/* scheduleSave(): (re)start the one-second save timer; when it fires the
** draft is stored and, inside the shell, sent to the local store. */
function scheduleSave() {
  if (_saveTimer) clearTimeout(_saveTimer);
  _saveTimer = setTimeout(runAutosave, 1000);
}

/* runAutosave(): the autosave: store the draft, then (inside the shell)
** hand the closing to the local store, not awaited. */
function runAutosave() {
  _saveTimer = null;
  saveState();
  if (window.nativeBridge) nativeSaveLocal();
}

/* flushPendingSave(): the page is going away (the window closes, or the
** page is loaded again): identity fields typed into but not yet left are
** taken as their change event would take them, and a pending or so started
** autosave runs at once, so that the last keystroke is kept. */
function flushPendingSave() {
  if (identityFieldsDiffer()) onIdentityChange();
  if (!_saveTimer) return;
  clearTimeout(_saveTimer);
  runAutosave();
}

/* identityFieldsDiffer(): whether the date or operator field holds another
** value than the draft. These two are typed into and tell a change only
** when left; the shift and shop lists tell theirs at once (and a list left
** without a selection is no edit). */
function identityFieldsDiffer() {
  return val('f-data') !== asText(estado.data) || val('f-operador') !== asText(estado.operador);
}

/* nativeSaveLocal(): hand the closing record to the local store; answers
** null once it is stored, else the error text, which is also written to the
** console as a warning. A close of the window waits for it. */
async function nativeSaveLocal() {
  const work = holdCloseForWork();
  let failed;
  try {
    if (bindUuid()) storeDraft();
    failed = await storeLocally(buildEstadoForBackend());
  } catch (e) {
    failed = errorMessage(e);
  } finally {
    work.done();
  }
  if (failed !== null) console.warn('salvar_fechamento:', failed);
  return failed;
}

// What the local store answers for a uuid it keeps under another shop,
// date, operator or shift.
const UUID_TAKEN = 'UNIQUE constraint failed: fechamentos.uuid';

/* storeLocally(record): salvar_fechamento with a closing record of the
** draft; answers null once it is stored, else the store's error text. A
** uuid that the store keeps under another identity (a draft kept before
** its uuid's identity was remembered) gives way to a fresh one, in the
** record and in the draft, and the record is stored with it. */
async function storeLocally(record) {
  try {
    await window.nativeBridge.invoke('salvar_fechamento', { estado: record });
    return null;
  } catch (e) {
    const text = errorMessage(e);
    if (!text.includes(UUID_TAKEN) || record.uuid !== estado.uuid) return text;
  }
  estado.uuid = newUuid();
  estado.identidade_uuid = draftIdentity(record);
  record.uuid = estado.uuid;
  storeDraft();
  try {
    await window.nativeBridge.invoke('salvar_fechamento', { estado: record });
    return null;
  } catch (e) {
    return errorMessage(e);
  }
}

/* onIdentityChange(): date, operator, shift or shop changed. */
function onIdentityChange() {
  estado.data = val('f-data');
  estado.operador = val('f-operador');
  estado.turno = val('f-turno');
  estado.loja = val('f-loja');
  syncHeader();
  scheduleSave();
}

/* fmtMoneyInput(input): on leaving the sales field, show a positive amount in
** field text; leave anything else as typed. */
function fmtMoneyInput(input) {
  const n = parseNum(input.value);
  if (n > 0) input.value = fmtNum(n);
}

/* unfmtMoneyInput(input): on entering the sales field, show a positive amount
** as plain text for editing (decimal comma, no grouping). */
function unfmtMoneyInput(input) {
  const n = parseNum(input.value);
  if (n > 0) input.value = editingText(n);
}

/* attachDraftHandlers(): the page going away, identity, notes, counters,
** the sales field and the clear button. */
function attachDraftHandlers() {
  // The window's close tells the page first (onWindowClosing), since WebKit
  // closes a page that is slow to answer beforeunload without waiting.
  window.addEventListener('beforeunload', flushPendingSave);
  window.addEventListener('pagehide', flushPendingSave);
  for (const id of ['f-data', 'f-operador', 'f-turno', 'f-loja']) {
    document.getElementById(id).addEventListener('change', onIdentityChange);
  }
  document.getElementById('f-obs').addEventListener('input', () => {
    estado.observacoes = val('f-obs');
    scheduleSave();
  });
  document.getElementById('f-clientes').addEventListener('input', () => {
    estado.clientes = leadingInt(val('f-clientes'));
    scheduleSave();
  });
  document.getElementById('f-frango').addEventListener('input', () => {
    estado.frango = leadingInt(val('f-frango'));
    scheduleSave();
  });
  const vendas = document.getElementById('f-vendas');
  vendas.addEventListener('input', () => {
    estado.vendas = parseNum(val('f-vendas'));
    scheduleSave();
  });
  vendas.addEventListener('blur', () => fmtMoneyInput(vendas));
  vendas.addEventListener('focus', () => unfmtMoneyInput(vendas));
  document.getElementById('btn-limpar').addEventListener('click', openClearModal);
}

/* showNotice(text): a short notice at the bottom of the window. */
function showNotice(text) {
  const old = document.getElementById('notice-toast');
  if (old) old.remove();
  const el = document.createElement('div');
  el.id = 'notice-toast';
  el.className = 'toast';
  el.textContent = text;
  document.body.appendChild(el);
  setTimeout(() => el.remove(), 2500);
}

/* openClearModal(): ask before clearing the draft. */
function openClearModal() {
  if (document.getElementById('clear-modal')) return;
  askInOverlay({ overlay: 'clear-modal', cancel: 'clear-cancel', confirm: 'clear-confirm' }, '⚠️ Limpar Rascunho',
    ['Tem certeza?', el('br'), 'Irá ', el('b', { text: 'apagar todas as informações' }),
      ' lançadas para iniciar uma nova.'], 'Apagar tudo')
    .then(yes => { if (yes) clearDraft(); });
}

/* rowHasContent(tblId, row): whether a table row holds any text or amount. */
function rowHasContent(tblId, row) {
  if (!isRowObject(row)) return false;
  return TABLES[tblId].cols.some(col => (isMoneyCol(col) ? draftAmount(row[col]) !== 0 : asText(row[col]).trim() !== ''));
}

/* closingFingerprint(record): a closing record (as buildEstadoForBackend
** gives it) as text that two records of the same closing share: its uuid,
** local id and sync mark left out, rows and card payments that hold
** nothing dropped, missing counters read as 0. */
function closingFingerprint(record) {
  const rec = Object.assign({}, record);
  delete rec.uuid;
  delete rec.id_local;
  delete rec.sync_status;
  const holds = v => (typeof v === 'number' ? v !== 0 : asText(v).trim() !== '');
  for (const key of ['sangrias', 'despesas', 'pixcnpj', 'vales', 'receber', 'cancelamentos']) {
    rec[key] = (Array.isArray(rec[key]) ? rec[key] : []).filter(row => Object.values(objectOf(row)).some(holds));
  }
  const cards = objectOf(rec.cartoes);
  rec.cartoes = {};
  for (const kind of Object.keys(emptyCards())) {
    rec.cartoes[kind] = (Array.isArray(cards[kind]) ? cards[kind] : []).filter(holds);
  }
  for (const key of ['clientes', 'frango', 'vendas']) rec[key] = rec[key] || 0;
  return JSON.stringify(rec);
}

/* markOnServer(record): remember a closing record as the hosted database
** now holds it (sent, or taken from it), so that only later edits count
** as unsent work. */
function markOnServer(record) {
  estado.ultimo_envio = closingFingerprint(record);
}

/* hasUnsentWork(): whether the draft holds work not yet sent: it was
** edited since it was last sent or taken from the hosted database (or
** never was), and has an operator, an amount, a counter, a note or a row
** with anything in it. */
function hasUnsentWork() {
  if (typeof estado.ultimo_envio === 'string' &&
    estado.ultimo_envio === closingFingerprint(buildEstadoForBackend())) return false;
  if (asText(estado.operador).trim() !== '' || val('f-operador').trim() !== '') return true;
  if (['sys-troco', 'f-saldo-esperado', 'f-vendas', 'f-clientes', 'f-frango'].some(id => parseNum(val(id)) !== 0)) return true;
  if (asText(estado.observacoes).trim() !== '') return true;
  return PRE_FILL_TABLES.some(tblId => (getField(tblId) || []).some(row => rowHasContent(tblId, row)));
}

/* cancelPendingSave(): drop the autosave that an edit scheduled, if any. */
function cancelPendingSave() {
  if (_saveTimer) { clearTimeout(_saveTimer); _saveTimer = null; }
}

/* clearDraft(): discard the draft: a new one that keeps shop and date, with
** empty tables; the stored entry is removed and nothing is saved. */
function clearDraft() {
  try { localStorage.removeItem(LS_KEY); } catch (e) { /* nothing stored to remove */ }
  cancelPendingSave();
  const fresh = freshEstado();
  fresh.loja = estado.loja;
  fresh.data = estado.data;
  // The counters come back with the next input in their fields or save.
  delete fresh.clientes;
  delete fresh.frango;
  delete fresh.vendas;
  estado = fresh;
  for (const id of ['f-operador', 'f-turno', 'f-fech-dinheiro', 'f-fech-cartoes', 'f-fech-receber',
    'f-saldo-esperado', 'f-obs', 'f-vendas', 'f-clientes', 'f-frango', 'sys-troco',
    'sys-credito', 'sys-debito', 'sys-alimentacao', 'sys-pixcnpj']) {
    setVal(id, '');
  }
  renderAllTables();
  updateTotals();
  showNotice('Rascunho limpo.');
}
