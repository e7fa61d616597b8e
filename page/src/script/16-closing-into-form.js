// A hosted closing taken into the main form as the draft (as the editor opens on it, or once its correction is saved): shop and shift matched by key form, its rows and amounts, the draft kept at once.

/* keyForm(text, shop): a shop or shift in key form: lower case, accents
** folded and, for a shop, blanks turned into "_". */
function keyForm(text, shop) {
  const folded = asText(text).toLowerCase()
    .replace(/[ãáàâ]/g, 'a').replace(/[éèê]/g, 'e').replace(/[íìî]/g, 'i')
    .replace(/[õóòô]/g, 'o').replace(/[úùû]/g, 'u').replace(/ç/g, 'c').replace(/ñ/g, 'n');
  return shop ? folded.replace(/ /g, '_') : folded;
}

/* selectByKey(id, wanted, shop): select the option of a main-form list
** whose value in key form equals wanted's; answers the option's value, or
** null (and no selection) when none matches. */
function selectByKey(id, wanted, shop) {
  const select = document.getElementById(id);
  if (!select) return null;
  const target = keyForm(wanted, shop);
  const index = Array.from(select.options).findIndex(o => keyForm(o.value, shop) === target);
  select.selectedIndex = index;
  return index < 0 ? null : select.options[index].value;
}

/* draftRows(list, shape): detail rows for the draft: amount keys read as
** amounts, the others as texts. */
function draftRows(list, shape) {
  if (!Array.isArray(list)) return [];
  return list.map(objectOf).map(r => {
    const out = {};
    for (const key of shape) out[key] = isMoneyCol(key) ? recordNum(r[key]) : asText(r[key]);
    return out;
  });
}

/* abrirEditaFechamento(rec): load a hosted record into the main form as
** the page's draft (the draft being typed is dropped), then open the
** editor on it. */
async function abrirEditaFechamento(rec) {
  loadRecordIntoForm(rec);
  openEditModal(rec);
}

/* loadRecordIntoForm(rec): a hosted record becomes the page's draft and
** fills the main form; the draft is stored and saved locally at once, so
** that a restart does not bring back the closing it replaced. */
function loadRecordIntoForm(rec) {
  giveIdFechamento(rec);
  const r = objectOf(rec);
  const dados = recordDados(r);
  const prev = estado;
  const listOf = key => (Array.isArray(dados[key]) ? dados[key] : Array.isArray(r[key]) ? r[key] : []);

  let loja;
  if (asText(r.loja) === '') {
    loja = prev.loja;
    setVal('f-loja', loja);
  } else {
    const chosen = selectByKey('f-loja', r.loja, true);
    loja = chosen === null ? r.loja : chosen;
  }
  const wantedTurno = asText(r.turno) === '' ? 'manha' : r.turno;
  const chosenTurno = selectByKey('f-turno', wantedTurno, false);
  const turno = chosenTurno === null ? wantedTurno : chosenTurno;

  const cartoes = {};
  for (const kind of EDIT_CARD_KINDS) {
    cartoes[kind] = cardEntries(r, dados, kind).map(entry =>
      ({ valor: recordNum(entry && typeof entry === 'object' ? entry.valor : entry) }));
  }
  const sangrias = listOf('sangrias').map(objectOf).map(s => ({
    hora: asText(s.hora),
    retirada: recordNum(s.retirada != null ? s.retirada : s.valor),
    gerente: asText(s.gerente),
  }));

  estado = {
    uuid: isPresent(r.uuid) ? r.uuid : newUuid(),
    id_local: r.id_local != null ? r.id_local : null,
    id: r.id != null ? r.id : null,
    // The hosted row this draft is from now on: its sends write its key.
    ...(isHostedKey(r.id_fechamento) ? { id_fechamento: r.id_fechamento } : {}),
    loja: loja,
    data: asText(r.data) || prev.data,
    operador: asText(r.operador),
    turno: turno,
    saldo_troco: recordNum(r.saldo_troco),
    fechamento: 0,
    saldo_esperado: recordNum(r.saldo_esperado),
    diferenca: recordNum(r.diferenca),
    clientes: leadingInt(r.clientes),
    frango: leadingInt(r.frango),
    vendas: recordNum(r.vendas),
    observacoes: asText(r.observacoes),
    sync_status: asText(r.sync_status) || 'synced',
    cartoes: cartoes,
    vales: draftRows(listOf('vales'), ['nome', 'valor', 'obs']),
    despesas: draftRows(listOf('despesas'), ['desc', 'obs', 'valor']),
    sangrias: sangrias,
    cancelamentos: draftRows(listOf('cancelamentos'), ['numero', 'valor', 'motivo']),
    pixcnpj: draftRows(listOf('pixcnpj'), ['nome', 'valor']),
    receber: draftRows(listOf('receber'), ['nome', 'valor']),
    // The counted box is the form's, taken below once the form has
    // recomputed it from the lists.
    fechamento_contado: { dinheiro: 0, cartoes: 0, receber: 0 },
  };
  // The record's uuid belongs to the closing as it was loaded. A draft that
  // already held it under another identity (the same closing taken again
  // after a correction of its shop, date, operator or shift) left it to the
  // local row of that identity, so the closing takes a fresh one; it stays
  // tied to its hosted row all the same.
  const identity = draftIdentity(estado);
  if (prev.uuid === estado.uuid && isIdentity(prev.identidade_uuid) && !sameIdentity(prev.identidade_uuid, identity)) {
    estado.uuid = newUuid();
  }
  estado.identidade_uuid = identity;

  setVal('sys-troco', fmtNum(estado.saldo_troco));
  setVal('f-saldo-esperado', fieldMoney(estado.saldo_esperado));
  setVal('f-vendas', fieldMoney(estado.vendas));
  setVal('f-obs', estado.observacoes);
  setVal('f-operador', estado.operador);
  setVal('f-clientes', estado.clientes ? String(estado.clientes) : '');
  setVal('f-frango', estado.frango ? String(estado.frango) : '');
  setVal('f-data', estado.data);
  syncHeader();
  renderAllTables();
  updateTotals();
  // The draft takes its figures from the form, as an edit's save would, so
  // that the screen, the draft, the receipt and the next send agree.
  copyFormFigures();
  const counted = estado.fechamento_contado;
  estado.fechamento = counted.dinheiro + counted.cartoes + counted.receber;
  keepTakenClosing(r);
}

/* keepTakenClosing(row): the form has just taken the closing of a hosted
** row: remember it as the server holds it (the row's dados is the one
** version of it this till knows), store the draft and hand it to the
** local store now (a pending autosave of the closing it replaced is
** dropped). */
function keepTakenClosing(row) {
  cancelPendingSave();
  markOnServer(buildEstadoForBackend());
  rememberTakenRow(row);
  estado.updatedAt = new Date().toISOString();
  storeDraft();
  if (window.nativeBridge) nativeSaveLocal();
}
