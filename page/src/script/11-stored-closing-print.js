// Printing a stored closing: a hosted record as a receipt record, in the print preview.

/* ---- Printing a stored closing ---- */

/* storedRows(dados, key, shape): the rows of one of dados' lists rebuilt to
** a shape {key: 'text' | 'amount'}; a list that is missing or no list gives
** none. */
function storedRows(dados, key, shape) {
  return printList(dados[key]).map(raw => {
    const r = raw && typeof raw === 'object' ? raw : {};
    const out = {};
    for (const [k, kind] of Object.entries(shape)) out[k] = kind === 'amount' ? storedAmount(r[k]) : asText(r[k]);
    return out;
  });
}

/* storedCards(full, dados, kind): one card list as numbers: dados.cartoes
** first, else the record's own list. */
function storedCards(full, dados, kind) {
  return cardEntries(full, dados, kind).map(entry =>
    (entry && typeof entry === 'object' ? storedCardAmount(entry.valor) : storedAmount(entry)));
}

/* consultaToPrintData(full): a receipt record of a hosted closing, for the
** detailed receipt; changes nothing. */
function consultaToPrintData(full) {
  full = full && typeof full === 'object' ? full : {};
  const dados = full.dados && typeof full.dados === 'object' && !Array.isArray(full.dados) ? full.dados : {};
  const name = k => (full[k] == null || full[k] === '' ? '?' : full[k]);
  const a = k => storedAmount(full[k]);
  const Fd = a('fechamento_dinheiro');
  const Fc = a('fechamento_cartoes');
  const Fr = a('fechamento_areceber');
  const vendas = dados.vendas != null ? dados.vendas : full.vendas != null ? full.vendas : 0;
  return {
    loja: name('loja'),
    data: name('data'),
    operador: name('operador'),
    turno: name('turno'),
    saldo_troco: a('saldo_troco'),
    saldo_esperado: a('saldo_esperado'),
    sys_total: a('saldo_troco') + a('saldo_credito') + a('saldo_debito') + a('saldo_alimentacao') +
      a('total_cartao_pix') + a('total_pixcnpj') + a('saldo_vales') + a('saldo_areceber'),
    fechamento_dinheiro: Fd,
    fechamento_cartoes: Fc,
    fechamento_receber: Fr,
    fechamento: Fd + Fc + Fr,
    despesas_arr: storedRows(dados, 'despesas', { desc: 'text', obs: 'text', valor: 'amount' }),
    sangrias_arr: storedRows(dados, 'sangrias', { hora: 'text', gerente: 'text', retirada: 'amount', valor: 'amount' }),
    pixcnpj_arr: storedRows(dados, 'pixcnpj', { nome: 'text', valor: 'amount' }),
    vales_arr: storedRows(dados, 'vales', { nome: 'text', obs: 'text', valor: 'amount' }),
    receber_arr: storedRows(dados, 'receber', { nome: 'text', valor: 'amount' }),
    cancelamentos_arr: storedRows(dados, 'cancelamentos', { numero: 'text', motivo: 'text', valor: 'amount' }),
    cartoes_credito: storedCards(full, dados, 'credito'),
    cartoes_debito: storedCards(full, dados, 'debito'),
    cartoes_alimentacao: storedCards(full, dados, 'alimentacao'),
    cartoes_pix: storedCards(full, dados, 'pix'),
    observacoes: asText(full.observacoes),
    clientes: full.clientes || 0,
    frango: full.frango || 0,
    vendas: vendas,
  };
}

/* printRelatorio(): the record report's print: the shown hosted closing as
** the detailed receipt in the print preview; nothing when none is shown. */
function printRelatorio() {
  // The shown record belongs to the history and report dialogs.
  const full = _currentConsulta;
  if (!full) return;
  const html = buildPrintHTML(consultaToPrintData(full));
  const { overlay, frame } = buildPreview(true);
  openDialog(overlay);
  frame.srcdoc = html;
}
