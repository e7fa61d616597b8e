// The correction record built from the editor, its save to the hosted database, and the main form taking the corrected closing when it holds it.

/* --- Correction record and its save --- */

/* correctionKey(rec): the id_fechamento naming the row as it was loaded:
** the record's own, else its natural key; null when there is none. */
function correctionKey(rec) {
  const r = objectOf(rec);
  return isPresent(r.id_fechamento) ? String(r.id_fechamento) : naturalKey(r);
}

/* buildClosingUpdates(rec, tables, nowIso): the correction record of the
** editor's fields and grids (as readEditTables answers them) over the
** edited record; nowIso is the correction's time. */
function buildClosingUpdates(rec, tables, nowIso) {
  const r = objectOf(rec);
  const t = editSums(tables);
  const T = parseNum(val('edit-troco'));
  const E = parseNum(val('edit-esperado'));
  const grid = key => EDIT_GRIDS.find(g => g.key === key);
  const amounts = key => (tables[key] || []).map(row => row[grid(key).amount]);
  const objects = key => (tables[key] || []).map(row => {
    const out = {};
    grid(key).fields.forEach((field, c) => { out[field] = row[c]; });
    return out;
  });
  const loja = val('edit-loja');
  const data = val('edit-data');
  const turno = val('edit-turno');
  const operador = val('edit-operador');
  const clientes = leadingInt(val('edit-clientes'));
  const frango = leadingInt(val('edit-frango'));
  const vendas = parseNum(val('edit-vendas'));
  const observacoes = val('edit-obs');
  // The counted box by the form's own rule, so that a correction that
  // changes nothing leaves the figures as the form sent them.
  const counted = countedBox(t);
  const orRecord = (v, key) => v || asText(r[key]);

  const dados = Object.assign({}, recordDados(r), {
    cartoes: { credito: amounts('credito'), debito: amounts('debito'), alimentacao: amounts('alimentacao'), pix: amounts('pix') },
    vales: objects('vales'),
    despesas: objects('despesas'),
    sangrias: objects('sangrias'),
    cancelamentos: objects('cancelamentos'),
    pixcnpj: objects('pixcnpj'),
    receber: objects('receber'),
    clientes, frango, vendas,
    credito: t.Cc, debito: t.Cd, alimentacao: t.Ca,
    fd: counted.dinheiro, fc: counted.cartoes, fr: counted.receber,
    fechamento: counted.total,
    saldo_troco: T,
    total_vales: t.V, total_despesas: t.D, total_sangrias: t.S,
    total_pixcnpj: t.P, total_areceber: t.R, total_cancelamentos: t.C,
    total_cartao_credito: t.Cc, total_cartao_debito: t.Cd,
    total_cartao_alimentacao: t.Ca, total_cartao_pix: t.Cp,
    saldo_esperado: E,
    observacoes,
    data: orRecord(data, 'data'),
    loja: orRecord(loja, 'loja'),
    turno: orRecord(turno, 'turno'),
    operador: orRecord(operador, 'operador'),
  });

  return {
    id_fechamento: loja + '_' + data + '_' + operador,
    loja, data, turno, operador,
    cartoes_credito: amounts('credito'),
    cartoes_debito: amounts('debito'),
    cartoes_alimentacao: amounts('alimentacao'),
    cartoes_pix: amounts('pix'),
    total_cartao_credito: t.Cc,
    total_cartao_debito: t.Cd,
    total_cartao_alimentacao: t.Ca,
    total_cartao_pix: t.Cp,
    saldo_troco: T,
    saldo_credito: t.Cc,
    saldo_debito: t.Cd,
    saldo_alimentacao: t.Ca,
    saldo_vales: t.V,
    saldo_areceber: t.R,
    total_vales: t.V,
    total_despesas: t.D,
    total_sangrias: t.S,
    total_pixcnpj: t.P,
    total_areceber: t.R,
    total_cancelamentos: t.C,
    diferenca: T + t.Cc + t.Cd + t.Ca + t.Cp + t.P + t.V + t.R - E - t.C,
    fechamento_dinheiro: counted.dinheiro,
    fechamento_cartoes: counted.cartoes,
    fechamento_areceber: counted.receber,
    dados,
    clientes, frango, vendas,
    saldo_esperado: E,
    observacoes,
    edited_at: nowIso,
    edited_by: asText(estado.operador) || asText(r.operador) || '',
  };
}

// The hosted row's own time stamps, which its every write moves: they tell
// when the row was written, not what it holds.
const ROW_TIME_STAMPS = ['criado_em', 'atualizado_em'];
const CORRECTION_NOT_SAVED = '⚠️ Correção não salva.';
const SAVING_TEXT = '⏳ Salvando...';

/* heldContentText(row): what a hosted row holds, as the correction's save
** compares it: its dados by content (contentText, as the send compares
** it), never its id, uuid or time stamps; for a row without readable
** dados, its columns but the time stamps. null for no row. */
function heldContentText(row) {
  if (!row || typeof row !== 'object' || Array.isArray(row)) return null;
  const content = rowContent(row);
  if (content) return correctionContentText(content);
  const columns = Object.assign({}, row);
  for (const key of ROW_TIME_STAMPS) delete columns[key];
  return 'row ' + contentText(columns);
}

/* correctionContentText(dados): a row's dados (an object) as
** heldContentText gives it, so that what a correction writes compares with
** what a row holds. */
function correctionContentText(dados) {
  return 'dados ' + contentText(dados);
}

/* askCorrectionReplace(row): ask, over the editor, before the correction
** replaces what the hosted row holds now, changed since the editor
** opened; settles to true to replace it. Escape means "Cancelar". */
function askCorrectionReplace(row) {
  const corrected = correctedByLine(row);
  return askInOverlay({ overlay: 'correction-replace-modal', cancel: 'correction-replace-cancel',
    confirm: 'correction-replace-confirm', escapeCancels: true },
  '⚠️ Fechamento alterado no servidor',
  ['O fechamento de ', el('b', { text: hostedClosingName(row) }),
    ' foi alterado no servidor depois que este editor foi aberto.', el('br'),
    ...(corrected === null ? [] : [corrected, el('br')]),
    'Salvar irá substituir o que o servidor tem agora.'], 'Substituir');
}

/* salvarEdicaoModal(): "💾 Salvar Alterações": send the correction of the
** edited record; on success close the editor (and the report), on failure
** keep it open with its contents. It first reads the row under the key:
** one that holds neither what the editor opened nor a correction this
** editor tried is replaced only when the administrator agrees. A close of
** the window waits for all of it (the corrected closing stored here
** included), and for the operator to close the message of a correction
** not saved. */
async function salvarEdicaoModal() {
  const work = holdCloseForWork();
  try {
    await saveCorrection(work);
  } finally {
    work.done();
  }
}

/* saveCorrection(work): salvarEdicaoModal's steps, its questions asked
** through work (holdCloseForWork). */
async function saveCorrection(work) {
  const rec = _editingRecord;
  const known = _editingKnown;
  const updates = buildClosingUpdates(rec, readEditTables(), new Date().toISOString());
  if (!window.nativeBridge) { alert(NO_BRIDGE_TEXT); return; }
  const key = correctionKey(rec);
  if (!key) { alert('id_fechamento não encontrado.'); return; }
  const btn = document.getElementById('edit-save-btn') || document.createElement('button');
  let now;
  try {
    now = await whileHeld(btn, SAVING_TEXT, () =>
      window.nativeBridge.invoke('sb_buscar_por_id_fechamento', { idFechamento: key }));
  } catch (e) {
    console.error('Erro ao salvar:', e);
    tellFailure('Erro ao salvar: ' + errorMessage(e), 'sb_buscar_por_id_fechamento');
    return;
  }
  // No row: the write below finds none and says so.
  const held = heldContentText(now);
  if (held !== null && !known.includes(held) && !(await work.ask(askCorrectionReplace(now), 'sb_buscar_por_id_fechamento'))) {
    tellFailure(CORRECTION_NOT_SAVED);
    return;
  }
  // Once sent, the correction may be on the server though its answer is
  // lost: this editor's next save then finds its own try there.
  const tried = correctionContentText(updates.dados);
  if (!known.includes(tried)) known.push(tried);
  console.log('sb_atualizar_fechamento:', key, JSON.stringify(updates));
  try {
    const answer = await whileHeld(btn, SAVING_TEXT, () =>
      window.nativeBridge.invoke('sb_atualizar_fechamento', { id_fechamento: key, updates }));
    console.log('sb_atualizar_fechamento answer:', JSON.stringify(answer));
  } catch (e) {
    console.error('Erro ao salvar:', e);
    tellFailure('Erro ao salvar: ' + errorMessage(e), 'sb_atualizar_fechamento');
    return;
  }
  closeEditModal();
  if (document.getElementById('modal-relatorio')) closeRelatorioModal();
  alert('✅ Atualizado com sucesso!');
  // A main form that holds this closing takes it as corrected, so that a
  // later send does not put the old values back; work typed into it since
  // it was sent is replaced only when the operator agrees. An identity
  // typed since the last save makes the form another closing first.
  if (bindUuid()) storeDraft();
  if (formHoldsClosing(rec) && (await work.ask(mayReplaceDraft(), 'sb_atualizar_fechamento'))) {
    loadRecordIntoForm(correctedRecord(rec, updates));
  }
}

/* formHoldsClosing(rec): whether the hosted row rec, as the editor took
** it, held the main form's closing: its dados names the draft's uuid, or
** is a version of the form's closing that this till sent or took. The
** row's id and uuid name the row, which keeps them when another till's
** send replaces what it holds, so they tell nothing here; nor does the
** key, which names no shift. */
function formHoldsClosing(rec) {
  const uuid = closingUuidOf(rowContent(rec));
  return (uuid !== null && uuid === estado.uuid) || knowsServerVersion(rec);
}

/* correctedRecord(rec, updates): the hosted record as a correction leaves
** it: the correction's values over the record's, its identity keys (the
** row's id, uuid and id_fechamento) kept. */
function correctedRecord(rec, updates) {
  const r = objectOf(rec);
  return Object.assign({}, r, updates, { id: r.id, uuid: r.uuid, id_fechamento: r.id_fechamento });
}
