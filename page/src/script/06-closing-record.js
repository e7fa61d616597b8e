// The closing record handed to the native side, built from the draft and the form, and the hosted key a send of it writes.

/* ------------------------------------------------------------------ *
 * Closing record for the native side
 * ------------------------------------------------------------------ */

/* rowsFor(list, shape): the list rebuilt with exactly the keys of its shape;
** amount keys as numbers, the others as text. */
function rowsFor(list, shape) {
  if (!Array.isArray(list)) return [];
  return list.map(row => {
    const r = row && typeof row === 'object' ? row : {};
    const out = {};
    for (const key of shape) out[key] = isMoneyCol(key) ? draftAmount(r[key]) : asText(r[key]);
    return out;
  });
}

/* cardNumbers(list): one number per card payment, 0 for a missing or
** unusable amount. */
function cardNumbers(list) {
  if (!Array.isArray(list)) return [];
  return list.map(row => parseNum(row && typeof row === 'object' ? row.valor : row));
}

/* buildEstadoForBackend(): a new closing record built from the draft and the
** form's amount fields as they stand; changes nothing. */
function buildEstadoForBackend() {
  const t = closingSums();
  const fd = parseNum(val('f-fech-dinheiro'));
  const fc = parseNum(val('f-fech-cartoes'));
  const fr = parseNum(val('f-fech-receber'));
  const c = estado.cartoes || {};
  const rec = {
    uuid: estado.uuid,
    id_local: estado.id_local === undefined ? null : estado.id_local,
    // The key of the hosted row the draft is tied to, which the send
    // writes (a correction may have changed the row's shop, date or
    // operator, but never its key).
    ...(isHostedKey(estado.id_fechamento) ? { id_fechamento: estado.id_fechamento } : {}),
    loja: estado.loja,
    data: estado.data,
    operador: estado.operador,
    turno: estado.turno,
    saldo_troco: parseNum(val('sys-troco')),
    saldo_esperado: parseNum(val('f-saldo-esperado')),
    fechamento: fd + fc + fr,
    credito: parseNum(val('sys-credito')) || t.Cc,
    debito: parseNum(val('sys-debito')) || t.Cd,
    alimentacao: parseNum(val('sys-alimentacao')) || t.Ca,
    pixcnpj: rowsFor(estado.pixcnpj, ['nome', 'valor']),
    vales: rowsFor(estado.vales, ['nome', 'obs', 'valor']),
    receber: rowsFor(estado.receber, ['nome', 'valor']),
    total_sangrias: t.S,
    total_despesas: t.D,
    total_pixcnpj: t.P,
    total_vales: t.V,
    total_areceber: t.R,
    total_cancelamentos: t.C,
    total_cartao_credito: t.Cc,
    total_cartao_debito: t.Cd,
    total_cartao_alimentacao: t.Ca,
    total_cartao_pix: t.Cp,
    fd: fd,
    fc: fc,
    fr: fr,
    despesas: rowsFor(estado.despesas, ['desc', 'obs', 'valor']),
    sangrias: rowsFor(estado.sangrias, ['hora', 'retirada', 'gerente']),
    cancelamentos: rowsFor(estado.cancelamentos, ['numero', 'valor', 'motivo']),
    cartoes: {
      credito: cardNumbers(c.credito),
      debito: cardNumbers(c.debito),
      alimentacao: cardNumbers(c.alimentacao),
      pix: cardNumbers(c.pix),
    },
    observacoes: estado.observacoes,
  };
  if (estado.clientes !== undefined) rec.clientes = estado.clientes;
  if (estado.frango !== undefined) rec.frango = estado.frango;
  if (estado.vendas !== undefined) rec.vendas = estado.vendas;
  rec.sync_status = estado.sync_status;
  return rec;
}

/* draftClosingKey(): the id_fechamento that the hosted database builds for
** the draft: the shop key, the date and the operator joined by "_",
** lower-cased, blanks turned into "_". */
function draftClosingKey() {
  return (keyForm(estado.loja, true) + '_' + asText(estado.data) + '_' + asText(estado.operador))
    .toLowerCase().replace(/ /g, '_');
}

/* sendKey(): the id_fechamento that a send of the draft writes: the key of
** the hosted row the draft is tied to, else the one built for it. */
function sendKey() {
  return isHostedKey(estado.id_fechamento) ? estado.id_fechamento : draftClosingKey();
}
