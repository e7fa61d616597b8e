// The receipt record of the form's closing and the receipt button (thermal print, then preview).

/* ---- Receipt record and the receipt button ---- */

/* fallbackAmount(fieldText, stored): the form's amount, or the draft's when
** the form reads 0. */
function fallbackAmount(fieldText, stored) {
  return parseNum(fieldText) || parseNum(stored) || 0;
}

/* buildReciboData(): a new receipt record of the closing that the form
** shows (form amounts first, the draft's where the form reads 0); changes
** nothing. */
function buildReciboData() {
  const t = closingSums();
  const counted = estado.fechamento_contado || {};
  const T = fallbackAmount(val('sys-troco'), estado.saldo_troco);
  const E = fallbackAmount(val('f-saldo-esperado'), estado.saldo_esperado);
  const Fd = fallbackAmount(val('f-fech-dinheiro'), counted.dinheiro);
  const Fc = fallbackAmount(val('f-fech-cartoes'), counted.cartoes);
  const Fr = fallbackAmount(val('f-fech-receber'), counted.receber);
  const sysTotal = T + t.Cc + t.Cd + t.Ca + t.Cp + t.P + t.V + t.R;
  const c = estado.cartoes || {};
  const adminUser = typeof config.admin_user === 'string' && config.admin_user !== '' ? config.admin_user : 'admin';
  return {
    uuid: estado.uuid,
    id_local: estado.id_local === undefined ? null : estado.id_local,
    id: estado.id,
    loja: estado.loja,
    data: estado.data,
    operador: estado.operador,
    turno: estado.turno,
    saldo_troco: T,
    saldo_esperado: E,
    fechamento: Fd + Fc + Fr,
    diferenca: sysTotal - E - t.C,
    sys_total: sysTotal,
    fechamento_dinheiro: Fd,
    fechamento_cartoes: Fc,
    fechamento_receber: Fr,
    credito: t.Cc,
    debito: t.Cd,
    alimentacao: t.Ca,
    voucher: t.Cp,
    pixcnpj: t.P,
    sangrias: t.S,
    despesas: t.D,
    vales: t.V,
    areceber: t.R,
    cancelamentos: t.C,
    despesas_arr: rowsFor(estado.despesas, ['desc', 'obs', 'valor']),
    sangrias_arr: rowsFor(estado.sangrias, ['hora', 'retirada', 'gerente']),
    pixcnpj_arr: rowsFor(estado.pixcnpj, ['nome', 'valor']),
    vales_arr: rowsFor(estado.vales, ['nome', 'obs', 'valor']),
    receber_arr: rowsFor(estado.receber, ['nome', 'valor']),
    cancelamentos_arr: rowsFor(estado.cancelamentos, ['numero', 'valor', 'motivo']),
    cartoes_credito: cardNumbers(c.credito),
    cartoes_debito: cardNumbers(c.debito),
    cartoes_alimentacao: cardNumbers(c.alimentacao),
    cartoes_pix: cardNumbers(c.pix),
    total_cartao_credito: t.Cc,
    total_cartao_debito: t.Cd,
    total_cartao_alimentacao: t.Ca,
    total_cartao_pix: t.Cp,
    total_pixcnpj: t.P,
    total_sangrias: t.S,
    total_despesas: t.D,
    total_vales: t.V,
    total_areceber: t.R,
    total_cancelamentos: t.C,
    observacoes: asText(estado.observacoes),
    clientes: estado.clientes,
    frango: estado.frango,
    vendas: estado.vendas == null ? 0 : estado.vendas,
    edited_at: new Date().toISOString(),
    edited_by: adminUser,
    sync_status: estado.sync_status,
  };
}

/* nativeRecibo(): send the receipt record to the thermal printer; resolves
** with the number of bytes written, rejects with the printer's error. */
async function nativeRecibo() {
  try {
    const data = JSON.stringify(buildReciboData());
    return await window.nativeBridge.invoke('imprimir_recibo', { data: data });
  } catch (e) {
    console.warn('ESC/POS falhou:', e);
    throw e;
  }
}

/* printReceipt(): the receipt button: the thermal receipt first (its
** outcome only logged), then the printable receipt in the preview. */
async function printReceipt() {
  const release = holdButton(document.getElementById('btn-recibo'), null);
  try {
    await nextPaint();
    try {
      await nativeRecibo();
    } catch (e) {
      console.warn('ESC/POS falhou:', e);
    }
    try {
      openPrintPreview(buildReciboData(), 'recibo');
    } catch (e) {
      console.error('Preview falhou:', e);
      alert('Erro ao gerar preview do recibo.');
    }
  } finally {
    release();
  }
}

/* attachReceiptHandlers(): the footer's receipt button. */
function attachReceiptHandlers() {
  document.getElementById('btn-recibo').addEventListener('click', printReceipt);
}
