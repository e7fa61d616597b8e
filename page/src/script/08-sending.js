// Sending a closing: the fill-in check, the confirmation summary, the question before another closing on the server is replaced, the send and its messages, the summary report's print, the send button and the confirmation's buttons.

/* ------------------------------------------------------------------ *
 * Sending a closing
 * ------------------------------------------------------------------ */

// The hosted database's host as the send messages name it when the shell
// gives none (window.nativeServerHost, from the installation's address).
const HOSTED_SERVER_HOST = 'supabase.vellamor.com.br';
const SEND_BUTTON_TEXT = '💾 Enviar Fechamento';
const SENDING_TEXT = '⏳ Enviando...';
const FILL_IN_ALERT = '⚠️ Preencha Operador, Turno e Loja antes de enviar.';
const DATE_ALERT = '⚠️ Preencha a Data antes de enviar.';
const LOCAL_SAVE_FAILED = '⚠️ Não foi possível salvar localmente: ';

/* ---- Send confirmation and the send ---- */

/* identityFilled(): whether operator, shift and shop are filled in once
** trimmed. */
function identityFilled() {
  return val('f-operador').trim() !== '' && val('f-turno').trim() !== '' && val('f-loja').trim() !== '';
}

/* sendRefusal(): the alert that stops a send before anything is written,
** or null when the closing may be sent: operator, shift and shop first,
** then the date (in the field and in the draft that the send writes). */
function sendRefusal() {
  if (!identityFilled()) return FILL_IN_ALERT;
  if (val('f-data').trim() === '' || asText(estado.data).trim() === '') return DATE_ALERT;
  return null;
}

/* summaryLine(label, value, cls): one summary line: the label, then the
** value in bold; both set as text. */
function summaryLine(label, value, cls) {
  const line = document.createElement('div');
  line.className = 'sum-line' + (cls ? ' ' + cls : '');
  const b = document.createElement('b');
  b.textContent = value;
  line.append(label, b);
  return line;
}

/* summaryRule(): the dashed rule between summary blocks. */
function summaryRule() {
  const rule = document.createElement('div');
  rule.className = 'sum-rule';
  return rule;
}

/* fillConfirmSummary(): write the closing's summary into confirm-summary,
** from the draft's lists and the form's fields as they stand now. */
function fillConfirmSummary() {
  const t = closingSums();
  const counted = parseNum(val('f-fech-dinheiro')) + parseNum(val('f-fech-cartoes')) + parseNum(val('f-fech-receber'));
  const E = parseNum(val('f-saldo-esperado'));
  const T = parseNum(val('sys-troco'));
  const sysTotal = T + t.Cc + t.Cd + t.Ca + t.Cp + t.V + t.R + t.P;
  const diff = sysTotal - E - t.C;

  const head = document.createElement('div');
  head.className = 'sum-head';
  const pairs = [
    ['📅 Data:', estado.data], ['👤 Operador:', val('f-operador').trim()],
    ['⏰ Turno:', val('f-turno').trim()], ['🏪 Loja:', val('f-loja').trim()],
  ];
  pairs.forEach(([label, value], i) => {
    if (i > 0) head.append(' \u00a0 ');
    const b = document.createElement('b');
    b.textContent = label;
    head.append(b, ' ' + asText(value));
  });

  const count = v => (v == null ? '0' : asText(v));
  const diffLine = summaryLine('📐 Diferença: ', fmtCents(diff), 'sum-diff');
  const cents = roundCents(diff);
  diffLine.querySelector('b').style.color = cents === 0 ? '#2e7d32' : cents > 0 ? '#e65100' : '#c0272d';
  const id = document.createElement('div');
  id.className = 'sum-id';
  id.textContent = 'ID: ' + estado.loja + '_' + estado.data + '_' + estado.operador;

  document.getElementById('confirm-summary').replaceChildren(
    head, summaryRule(),
    summaryLine('💸 Sangrias: ', fmt(t.S)),
    summaryLine('📝 Despesas: ', fmt(t.D)),
    summaryLine('💰 Vales: ', fmt(t.V)),
    summaryLine('👥 À Receber: ', fmt(t.R)),
    summaryLine('🔵 PIX CNPJ: ', fmt(t.P)),
    summaryLine('💳 Crédito: ', fmt(t.Cc)),
    summaryLine('💳 Débito: ', fmt(t.Cd)),
    summaryLine('💳 Alimentação: ', fmt(t.Ca)),
    summaryLine('❌ Cancelamentos: ', fmt(t.C)),
    summaryLine('👥 Clientes: ', count(estado.clientes)),
    summaryLine('🍗 Frango Assado: ', count(estado.frango)),
    summaryLine('💰 Vendas: ', fmt(estado.vendas || 0)),
    summaryLine('📋 Fechamento (contado): ', fmt(counted)),
    summaryLine('🖥️ Total Sistema: ', fmt(sysTotal)),
    summaryRule(),
    summaryLine('🎯 Saldo Esperado (contado): ', fmt(E)),
    diffLine, id);
}

/* openConfirmModal(): show the send confirmation with a fresh summary; only
** when operator, shift, shop and date are filled in. The page beneath
** takes no keys while it is open. */
function openConfirmModal() {
  const refusal = sendRefusal();
  if (refusal !== null) {
    alert(refusal);
    return;
  }
  fillConfirmSummary();
  const overlay = document.getElementById('modal-confirm');
  overlay.classList.add('open');
  openDialog(overlay);
}

/* closeConfirmModal(): hide the send confirmation. */
function closeConfirmModal() {
  const overlay = document.getElementById('modal-confirm');
  overlay.classList.remove('open');
  closeDialog(overlay);
}

/* nativeEnviar(outcome): store the closing locally, then send the same
** record to the hosted database; resolves with the hosted answer, rejects
** with its error. A failed local save is logged and does not stop the
** send; outcome.localError is set to its error text (null once stored),
** outcome.record to the record sent. The record is a version the server
** may hold from then on (a send whose answer is lost may have been
** written), so the draft knows it before it goes. */
async function nativeEnviar(outcome = {}) {
  if (bindUuid()) storeDraft();
  const record = buildEstadoForBackend();
  outcome.record = record;
  outcome.localError = await storeLocally(record);
  if (outcome.localError !== null) console.warn('local save err:', outcome.localError);
  rememberVersion(record, false);
  storeDraft();
  console.log('=== Enviando para Supabase ===');
  console.log('Payload:', JSON.stringify(record, null, 2));
  try {
    const answer = await window.nativeBridge.invoke('sb_salvar_fechamento', { estado: record });
    console.log('Supabase resposta:', JSON.stringify(answer));
    return answer;
  } catch (e) {
    console.error('Erro sb_salvar_fechamento:', JSON.stringify(e));
    console.error('Payload que falhou:', JSON.stringify(record));
    throw e;
  }
}

/* serverClosingInTheWay(): before anything is written, the hosted closing
** that the send would replace: the row under the key the send writes, when
** it holds no version of the form's closing that this till knows
** (knowsServerVersion): another closing, or this one as changed since by
** another till or a correction made elsewhere. The key names no shift and
** the send merges on it, so such a row would be lost unasked. Resolves
** with that row or null; rejects with the lookup's error. */
async function serverClosingInTheWay() {
  if (bindUuid()) storeDraft();
  const row = await window.nativeBridge.invoke('sb_buscar_por_id_fechamento', { idFechamento: sendKey() });
  return row && typeof row === 'object' && !knowsServerVersion(row) ? row : null;
}

/* askServerReplace(row): ask before the send replaces the hosted closing
** row; settles to true to replace it. */
function askServerReplace(row) {
  const changed = serverChangeLines(row).flatMap(line => [line, el('br')]);
  return askInOverlay({ overlay: 'server-replace-modal', cancel: 'server-replace-cancel', confirm: 'server-replace-confirm' },
    '⚠️ Substituir no Servidor',
    ['O servidor já tem o fechamento de ', el('b', { text: hostedClosingName(row) }), '.', el('br'), ...changed,
      'Ele guarda um fechamento por loja, data e operador: enviar este irá ',
      el('b', { text: 'substituir o fechamento do servidor' }), '.'], 'Substituir');
}

/* hostedClosingName(row): a hosted closing as the operator knows it:
** operator, date and shift. */
function hostedClosingName(row) {
  const r = objectOf(row);
  const shift = Array.from(document.getElementById('f-turno').options)
    .find(o => o.value !== '' && keyForm(o.value, false) === keyForm(r.turno, false));
  return [asText(r.operador), dateText(r.data), shift ? shift.textContent : asText(r.turno)].join(' — ');
}

/* notSentText(row, unsaved): the alert when the operator kept the server's
** closing; unsaved is the local store's error text when the closing could
** not be stored locally (null when it was). */
function notSentText(row, unsaved) {
  return ['⚠️ Fechamento não enviado.', '', 'O servidor continua com o fechamento de ' + hostedClosingName(row) + '.',
    '', unsaved == null ? 'Este fechamento ficou salvo localmente.' : LOCAL_SAVE_FAILED + unsaved].join('\n');
}

/* sendResultText(ok, message, unsaved): the alert after a send; unsaved
** is the local store's error text when the closing could not be stored
** locally (null or undefined when it was). */
function sendResultText(ok, message, unsaved) {
  const server = '🌐 Servidor: ' + serverHost();
  const notStored = unsaved == null ? null : LOCAL_SAVE_FAILED + unsaved;
  if (ok) {
    const lines = ['✅ Enviado com sucesso!', '', '📋 Tabela: fechamentos_web', server, '',
      'Abra o Supabase Studio para verificar.'];
    if (notStored) lines.push('', notStored);
    return lines.join('\n');
  }
  return ['⚠️ Erro ao enviar para o Supabase.', '', '📋 Tabela: fechamentos_web', server, '',
    'O servidor pode estar offline. ' + (notStored || 'Dados salvos localmente.'), '', 'Erro: ' + message].join('\n');
}

/* serverHost(): the host the send messages name: the one the shell gives,
** else the fixed one. */
function serverHost() {
  return (typeof window.nativeServerHost === 'string' && window.nativeServerHost) || HOSTED_SERVER_HOST;
}

/* sendClosing(): the confirmed send: close the dialog, hold the send
** button, look at what the server holds under the closing's key (another
** closing there is replaced only when the operator agrees), send; mark the
** draft "synced" on success, save locally once more on failure or when
** nothing was sent; tell the operator either way. A close of the window
** waits for all of it, and for the operator to close the message of a
** closing not sent or not stored here. */
async function sendClosing() {
  closeConfirmModal();
  // The hold spans the question and both calls.
  const release = holdButton(document.getElementById('btn-enviar'), SENDING_TEXT);
  const work = holdCloseForWork();
  const outcome = { localError: undefined };
  try {
    await nextPaint();
    const other = await serverClosingInTheWay();
    if (other && !(await work.ask(askServerReplace(other), 'sb_buscar_por_id_fechamento'))) {
      tellFailure(notSentText(other, await nativeSaveLocal()));
      return;
    }
    await nativeEnviar(outcome);
    estado.sync_status = 'synced';
    markOnServer(outcome.record);
    rememberVersion(outcome.record, true);
    saveState();
    const told = sendResultText(true, '', outcome.localError);
    if (outcome.localError === null) alert(told);
    else tellFailure(told, 'sb_salvar_fechamento');
  } catch (e) {
    // The alert names a local failure only when neither local save stored
    // the closing (the one before the send may not have run at all).
    const again = await nativeSaveLocal();
    const stored = outcome.localError === null || again == null;
    tellFailure(sendResultText(false, errorMessage(e), stored ? null : again),
      outcome.record ? 'sb_salvar_fechamento' : 'sb_buscar_por_id_fechamento');
  } finally {
    // The closed confirmation gave the focus to this button: it takes it
    // back, also from a question that closed meanwhile.
    release();
    work.done();
  }
}

/* printSummaryReport(): the summary report of the form's closing in the
** print preview, above the send confirmation. */
function printSummaryReport() {
  let data;
  try {
    data = buildReciboData();
  } catch (e) {
    console.error('Erro ao montar dados do recibo:', e);
    alert('Erro ao montar dados do recibo.');
    return;
  }
  openPrintPreview(data, 'report');
}

/* ---- Buttons ---- */

/* attachSendHandlers(): the send button (a fresh plain one in place of the
** markup's) and the confirmation dialog. */
function attachSendHandlers() {
  const old = document.getElementById('btn-enviar');
  const send = document.createElement('button');
  send.type = 'button';
  send.id = 'btn-enviar';
  send.className = 'btn';
  send.textContent = SEND_BUTTON_TEXT;
  send.addEventListener('click', openConfirmModal);
  old.replaceWith(send);

  const overlay = document.getElementById('modal-confirm');
  closeOnClickBeside(overlay, closeConfirmModal);
  document.getElementById('confirm-close').addEventListener('click', closeConfirmModal);
  document.getElementById('confirm-cancel').addEventListener('click', closeConfirmModal);
  document.getElementById('confirm-print').addEventListener('click', printSummaryReport);
  // One send per opening of the confirmation, however often it is pressed.
  document.getElementById('confirm-send').addEventListener('click', dialogAction(overlay, sendClosing));
}
