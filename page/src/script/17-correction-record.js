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

/* salvarEdicaoModal(): "💾 Salvar Alterações": send the correction of the
** edited record; on success close the editor (and the report), on failure
** keep it open with its contents. */
async function salvarEdicaoModal() {
  const rec = _editingRecord;
  const updates = buildClosingUpdates(rec, readEditTables(), new Date().toISOString());
  if (!window.nativeBridge) { alert(NO_BRIDGE_TEXT); return; }
  const key = correctionKey(rec);
  if (!key) { alert('id_fechamento não encontrado.'); return; }
  console.log('sb_atualizar_fechamento:', key, JSON.stringify(updates));
  const btn = document.getElementById('edit-save-btn') || document.createElement('button');
  btn.disabled = true;
  btn.textContent = '⏳ Salvando...';
  try {
    await nextPaint();
    const answer = await window.nativeBridge.invoke('sb_atualizar_fechamento', { id_fechamento: key, updates });
    console.log('sb_atualizar_fechamento answer:', JSON.stringify(answer));
  } catch (e) {
    console.error('Erro ao salvar:', e);
    alert('Erro ao salvar: ' + errorMessage(e));
    return;
  } finally {
    btn.disabled = false;
    btn.textContent = EDIT_SAVE_TEXT;
    regainFocus(btn);
  }
  closeEditModal();
  if (document.getElementById('modal-relatorio')) closeRelatorioModal();
  alert('✅ Atualizado com sucesso!');
  // A main form that holds this closing takes it as corrected, so that a
  // later send does not put the old values back; work typed into it since
  // it was sent is replaced only when the operator agrees. An identity
  // typed since the last save makes the form another closing first.
  if (bindUuid()) storeDraft();
  if (formHoldsClosing(rec) && (await mayReplaceDraft())) {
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
